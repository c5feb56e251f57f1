// CJclJavaConversionParm: the parameter of the JCL-to-Java conversion.
//
// The naming rules of CJavaTargetParm with the JCL case rule: JCL names
// are written in capitals, so they are put in lower case before the words
// are joined (PAY-ROLL gives payRoll, PayRoll as a class name).
//
// The generated classes lie in the package "<base package>.job"; a
// parameter without a base package (this one) puts them in "job".
#pragma once

#include "conversion/java_target/JavaTargetParm.h"

class CJclJavaConversionParm : public CJavaTargetParm
{
public:
    // The last segment of the package of the job classes.
    static constexpr const char* JOB_PACKAGE_SEGMENT = "job";

    CJclJavaConversionParm() = default;
    CJclJavaConversionParm(const CJclJavaConversionParm& other) = default;
    CJclJavaConversionParm& operator=(const CJclJavaConversionParm& other) = default;
    ~CJclJavaConversionParm() override;

    CUvoConversionParm* Clone() const override;
    // The JCL rule: lower case first.
    CStdString MakeIdentifier(const CStdString& name, bool bCapitalise) const override;

    // "<base>.job", or "job" when the base package is empty.
    CStdString GetJobPackage() const;

    // The configuration tables folder, which holds the shipped settings of
    // the conversion (JclParms.h); empty for none.
    void SetConfigFolder(const CStdPath& folder) { m_configFolder = folder; }
    const CStdPath& GetConfigFolder() const noexcept { return m_configFolder; }

private:
    CStdPath m_configFolder;
};
