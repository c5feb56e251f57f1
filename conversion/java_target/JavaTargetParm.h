// CJavaTargetParm: the parameter of the conversions that write Java job and
// display classes from a mainframe member (JCL, BMS).
//
// The engine's parameter of one work item (source and target model ids, the
// handler, paths) plus the naming rules of the generated Java: every name a
// member gives the Java code (a class, a method, a variable) goes through
// MakeIdentifier, so that what is written is always a Java identifier:
//  - the characters the mainframe allows in names and Java does not are
//    spelled out ("@" "at_", "#" "hash_", "$" "dlr_"), '-' and every other
//    character that cannot stand in a Java identifier become '_';
//  - with the case folded (the JCL rule), the text is put in lower case
//    first; without (the BMS rule), its letters keep their case;
//  - an underscore followed by a digit, and one at the end, stays; any
//    other goes and the character after it becomes a capital, so PAY-ROLL
//    gives payRoll (PayRoll as a class name) and PAY-ROLL_01 payRoll_01;
//  - a name that would begin with a digit gets "_" in front;
//  - a Java reserved word (and "closeFiles", the method the runtime's job
//    classes have) gets "my" in front of its capitalised form: FOR gives
//    myFor, and a class name that Java keeps for itself (Var) MyVar.
// The reserved words are fixed: every parameter, new or copied, knows them.
#pragma once

#include "conversion/engine/UvoConversionRule.h"

class CJavaTargetParm : public CUvoConversionParm
{
public:
    // The run method of the job classes.
    static constexpr const char* RUN_METHOD = "run";

    CJavaTargetParm() = default;
    CJavaTargetParm(const CJavaTargetParm& other) = default;
    CJavaTargetParm& operator=(const CJavaTargetParm& other) = default;
    ~CJavaTargetParm() override;

    // Empty here: a derived parameter names its own base package.
    virtual CStdString GetBasePackage() const;
    // The Java identifier of the name (see above); empty for an empty name.
    virtual CStdString MakeIdentifier(const CStdString& name, bool bCapitalise) const = 0;
    // Words no identifier may be: Java's reserved words and "closeFiles".
    virtual bool IsReservedWord(const CStdString& word) const;

    // MakeIdentifier capitalised, and a type name Java keeps for itself
    // (var, record, ...) with "My" in front.
    CStdString GetClassName(const CStdString& name) const;
    CStdString GetMethodName(const CStdString& name) const { return MakeIdentifier(name, false); }
    CStdString GetRunMethodName() const { return GetMethodName(RUN_METHOD); }
    CStdString GetPackageSegment(const CStdString& name) const { return MakeIdentifier(name, true); }
    CStdString GetVariableName(const CStdString& name) const { return MakeIdentifier(name, false); }
    // The base parameter's Clear.
    void Reset() { Clear(); }

    // The identifier rules with the case rule chosen: with bLowerCase the
    // text is put in lower case first (the JCL rule); without, the letters
    // keep their case (the BMS rule: CUST-NAME becomes CUSTNAME).
    static CStdString MakeJavaIdentifier(const CStdString& name, bool bLowerCase, bool bCapitalise);
    // The reserved words of the generated Java.
    static bool IsReservedName(const CStdString& word);
    // The words that are not Java's own but are reserved all the same.
    static const char* const* RuntimeReservedWords(int& count);
};
