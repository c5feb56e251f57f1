// CJclJavaConversionRule: the base of the JCL conversion rules: a Java
// writer (CJavaTargetRule) whose parameter is the JCL parameter.
#pragma once

#include "conversion/java_target/JavaTargetRule.h"
#include "conversion/jcl/JclJavaConversionParm.h"

class CJclJavaConversionRule : public CJavaTargetRule
{
public:
    explicit CJclJavaConversionRule(const CStdString& name) : CJavaTargetRule(name) {}
    CJclJavaConversionRule(const CJclJavaConversionRule& other) = default;
    CJclJavaConversionRule& operator=(const CJclJavaConversionRule& other) = default;
    ~CJclJavaConversionRule() override;

    // The parameter as the JCL parameter; null for another class.
    CJclJavaConversionParm* GetJclParm() const { return dynamic_cast<CJclJavaConversionParm*>(GetParm()); }
};
