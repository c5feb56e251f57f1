// The BMS-to-Java parameter, rule base and converter thread.
#include "conversion/bms/BmsJavaConverter.h"

#include "conversion/bms/BmsJavaCreate.h"

// Supplies the BMS-specific parameter, naming and single conversion rule that the Java target base
// classes ask for through virtual calls.
CBmsJavaConversionParm::~CBmsJavaConversionParm() = default;

CUvoConversionParm* CBmsJavaConversionParm::Clone() const
{
    return new CBmsJavaConversionParm(*this);
}

CStdString CBmsJavaConversionParm::MakeIdentifier(const CStdString& name, bool) const
{
    return MakeJavaIdentifier(name, false, false);
}

CBmsJavaConversionRule::~CBmsJavaConversionRule() = default;

CBmsJavaConverter::~CBmsJavaConverter() = default;

CStdThread* CBmsJavaConverter::Clone() const
{
    // The copy constructor passes on just the base part, which is enough while the class has no
    // fields; a new field must be copied there too.
    return new CBmsJavaConverter(*this);
}

CUvoConversionParm* CBmsJavaConverter::CreateParm()
{
    auto* pParm = new CBmsJavaConversionParm();
    pParm->SetHandler(GetHandler());
    return pParm;
}

void CBmsJavaConverter::RegisterConversionRules()
{
    AddConversionRule(new CBmsJavaCreate());
}

void CBmsJavaConverter::ConvertComments() {}
