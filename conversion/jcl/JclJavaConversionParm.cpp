// CJclJavaConversionParm: the JCL naming rule and the package of the job
// classes; the JCL rule base.
#include "conversion/jcl/JclJavaConversionParm.h"

#include "conversion/jcl/JclJavaConversionRule.h"

CJclJavaConversionParm::~CJclJavaConversionParm() = default;

CUvoConversionParm* CJclJavaConversionParm::Clone() const
{
    return new CJclJavaConversionParm(*this);
}

CStdString CJclJavaConversionParm::MakeIdentifier(const CStdString& name, bool bCapitalise) const
{
    return MakeJavaIdentifier(name, true, bCapitalise);
}

CStdString CJclJavaConversionParm::GetJobPackage() const
{
    const CStdString base = GetBasePackage();
    return base.IsEmpty() ? CStdString(JOB_PACKAGE_SEGMENT) : base + "." + JOB_PACKAGE_SEGMENT;
}

CJclJavaConversionRule::~CJclJavaConversionRule() = default;
