// CCblOoCrStatCall and CCblOoCrStatCancel: the conversion rules "stat_call"
// and "stat_cancel".
//
// A CALL becomes a call of the runtime's call function with the called
// program, the program context and the USING arguments:
//  - a literal name of a program the conversion knows (one the linker found
//    among the programs of the portfolio) is named by the interface of its
//    converted class: call(IProga.class, ProgramContext, ...);
//  - a data item holding the name, and a literal no program of the portfolio
//    has, go through the runtime's registry of converted programs by name:
//    callByName(wsPgm, ProgramContext, ...), which raises the error ON
//    EXCEPTION catches when no converted program has that name; the unknown
//    literal is reported with its file and line. The data never chooses a
//    class on its own.
// The arguments keep how COBOL passes them: BY REFERENCE gives the item
// itself, BY CONTENT a copy the called program cannot change through
// (Arguments.byContent(this, x)), BY VALUE its value
// (Arguments.byValue(this, x)); literals and LENGTH OF are values already
// (Arguments.toInt, Arguments.toString). A phrase holds for the operands
// after it up to the next phrase, as COBOL reads it.
// ON EXCEPTION and ON OVERFLOW become a try/catch of the runtime's
// MethodImportNotFoundError. A CALL with RETURNING or an OMITTED argument
// stays unconverted and is counted with the other constructs the conversion
// leaves.
//
// A CANCEL becomes one cancel(program) per program it names.
#pragma once

#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoConversionRule.h"

#include <set>

class CCblOoCrStatCall : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "stat_call";

    CCblOoCrStatCall() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatCall(*this); }
    bool Convert() override;

    // False when the statement is left unconverted.
    bool ConvertStatement(int statement);

private:
    // How an argument is passed.
    enum EMode
    {
        MODE_REFERENCE,
        MODE_CONTENT,
        MODE_VALUE
    };

    // The called program as the call's first argument; the call.
    int AddProgram(int statement, int program);
    // The packages of the interface and of the class of the program a CALL
    // names: those of the callee's own folder.
    CCblOoConversionParm::SProgramPackages GetCalleePackages(int program);
    // A test module's tests run with the programs it calls:
    // @WithSiblings(Callee.class) on its class, once for each callee.
    void AddSibling(const CStdString& className, const CStdString& package);
    // The phrase written in front of an argument's operands, or the one
    // before it when none is written.
    EMode ModeOf(int argument, EMode previous) const;
    void AddArgument(int call, int operand, EMode mode);
    // An argument written OMITTED, which the model does not hold.
    bool HasOmittedArgument(int statement) const;
    // The program is nested in this source and left in it (not converted):
    // it is called by its name.
    bool IsKeptNestedProgram(int program) const;
    // Whether the linker found the called program in the portfolio.
    bool IsKnownProgram(int program) const;

    // The classes the test module's class names as siblings so far.
    std::set<CStdString> m_siblings;
};

class CCblOoCrStatCancel : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "stat_cancel";

    CCblOoCrStatCancel() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatCancel(*this); }
    bool Convert() override;
};
