// The BMS-to-Java parameter, rule base and converter thread.
#include "languages/bms/conversion/BmsJavaConverter.h"

#include "languages/bms/conversion/BmsJavaCreate.h"
#include "languages/jcl/conversion/JclJavaConverter.h"

CBmsJavaConversionParm::~CBmsJavaConversionParm() = default;

CUvoConversionParm* CBmsJavaConversionParm::Clone() const
{
    return new CBmsJavaConversionParm(*this);
}

CStdString CBmsJavaConversionParm::MakeIdentifier(const CStdString& name, bool) const
{
    // The flag passed by the caller has no effect: names take the same path with both options off.
    return MakeJavaIdentifier(name, false, false);
}

CBmsJavaConversionRule::~CBmsJavaConversionRule() = default;

CBmsJavaConverter::~CBmsJavaConverter() = default;

CStdThread* CBmsJavaConverter::Clone() const
{
    return new CBmsJavaConverter(*this);
}

int CBmsJavaConverter::GetTargetLanguage(int)
{
    // The requested target is ignored; the language is looked up in the converter's own language
    // list.
    return CJclJavaConverter::FindJavaLanguage(GetLanguages(), "BMS");
}

CUvoConversionParm* CBmsJavaConverter::CreateParm()
{
    auto* pParm = new CBmsJavaConversionParm();
    // The parameter object gets this converter's handler before the caller sees it.
    pParm->SetHandler(GetHandler());
    return pParm;
}

void CBmsJavaConverter::RegisterConversionRules()
{
    // BmsJavaCreate is the one rule registered here.
    AddConversionRule(new CBmsJavaCreate());
}

// Overridden with an empty body, so this step leaves comments alone.
void CBmsJavaConverter::ConvertComments() {}
