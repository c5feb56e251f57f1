// The BMS-to-Java conversion: its parameter, rule base and converter thread.
//
// CBmsJavaConversionParm: the JCL parameter's naming rules with the BMS case
// rule: names keep the case of the map source (CUST-NAME gives CUSTNAME,
// A_1 stays A_1) and are never capitalised; legacy characters, invalid
// characters, leading digits and reserved words are treated as for JCL, so
// every class and field name is a Java identifier.
//
// CBmsJavaConversionRule: the JCL rule base, for rules that read BMS models.
//
// CBmsJavaConverter: the converter thread of BMS map sets. A map set is not
// refactored; its target (a Java model, a copy of the map set) keeps the
// comments as they are; its one conversion rule is the display-file writer
// (CBmsJavaCreate). Its target files are mapped by the engine below the
// target prefix, sub-folders kept.
#pragma once

#include "conversion/engine/UvoConverterThread.h"
#include "conversion/jcl/JclJavaConversionParm.h"
#include "conversion/jcl/JclJavaConversionRule.h"

class CBmsJavaConversionParm : public CJclJavaConversionParm
{
public:
    CBmsJavaConversionParm() = default;
    CBmsJavaConversionParm(const CBmsJavaConversionParm& other) = default;
    CBmsJavaConversionParm& operator=(const CBmsJavaConversionParm& other) = default;
    ~CBmsJavaConversionParm() override;

    CUvoConversionParm* Clone() const override;
    // The BMS rule; the capitalise flag has no effect.
    CStdString MakeIdentifier(const CStdString& name, bool bCapitalise) const override;
};

class CBmsJavaConversionRule : public CJclJavaConversionRule
{
public:
    explicit CBmsJavaConversionRule(const CStdString& name) : CJclJavaConversionRule(name) {}
    CBmsJavaConversionRule(const CBmsJavaConversionRule& other) = default;
    CBmsJavaConversionRule& operator=(const CBmsJavaConversionRule& other) = default;
    ~CBmsJavaConversionRule() override;
};

class CBmsJavaConverter : public CUvoConverterThread
{
public:
    CBmsJavaConverter() = default;
    CBmsJavaConverter(const CBmsJavaConverter& other) : CUvoConverterThread(other) {}
    CBmsJavaConverter& operator=(const CBmsJavaConverter& other) = default;
    ~CBmsJavaConverter() override;

    CStdThread* Clone() const override;
    // The index of Java; -1, reported, without one.
    int GetTargetLanguage(int idSource) override;
    // A new CBmsJavaConversionParm with the thread's handler.
    CUvoConversionParm* CreateParm() override;
    // The display-file writer.
    void RegisterConversionRules() override;
    // Nothing: the comments stay as the map source has them.
    void ConvertComments() override;
};
