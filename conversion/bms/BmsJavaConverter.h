// The BMS-to-Java conversion: its parameter, rule base and converter thread.
//
// CBmsJavaConversionParm: the naming rules of CJavaTargetParm with the BMS
// case rule: names keep the case of the map source (CUST-NAME gives
// CUSTNAME, A_1 stays A_1) and are never capitalised; legacy characters,
// invalid characters, leading digits and reserved words are treated as for
// JCL, so every class and field name is a Java identifier.
//
// CBmsJavaConversionRule: the Java writer base, for rules that read BMS
// models.
//
// CBmsJavaConverter: the converter thread of BMS map sets. A map set is not
// refactored; its target (a Java model, a copy of the map set) keeps the
// comments as they are; its one conversion rule is the display-file writer
// (CBmsJavaCreate). Its target files are mapped by the engine below the
// target prefix, sub-folders kept.
#pragma once

#include "conversion/java_target/JavaTargetConverter.h"
#include "conversion/java_target/JavaTargetParm.h"
#include "conversion/java_target/JavaTargetRule.h"

class CBmsJavaConversionParm : public CJavaTargetParm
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

class CBmsJavaConversionRule : public CJavaTargetRule
{
public:
    explicit CBmsJavaConversionRule(const CStdString& name) : CJavaTargetRule(name) {}
    CBmsJavaConversionRule(const CBmsJavaConversionRule& other) = default;
    CBmsJavaConversionRule& operator=(const CBmsJavaConversionRule& other) = default;
    ~CBmsJavaConversionRule() override;
};

class CBmsJavaConverter : public CJavaTargetConverter
{
public:
    CBmsJavaConverter() = default;
    CBmsJavaConverter(const CBmsJavaConverter& other) : CJavaTargetConverter(other) {}
    CBmsJavaConverter& operator=(const CBmsJavaConverter& other) = default;
    ~CBmsJavaConverter() override;

    CStdThread* Clone() const override;
    const char* GetSourceLanguageName() const override { return "BMS"; }
    // A new CBmsJavaConversionParm with the thread's handler.
    CUvoConversionParm* CreateParm() override;
    // The display-file writer.
    void RegisterConversionRules() override;
    // Nothing: the comments stay as the map source has them.
    void ConvertComments() override;
};
