// CCblOoCrUnitTest: the conversion rule "unittest".
//
// A reference-test module is a COBOL program that calls the runtime's test
// start routine Q7START; its main line is CALL 'Q7START', one PERFORM per
// test and CALL 'Q7EXIT'. The rule turns such a module into a JUnit test
// class: the class name gets "Test" in front (unless it begins with it),
// SQLCODE is read as sqlca.getCode(), the main line goes (the test runner
// calls the tests) and every performed procedure is annotated "ASCII" and
// "Test", so the program rule makes it a public test method; the trace
// calls of Q7TEST go.
//
// In a test module and in any program that calls them, the CALLs of the
// runtime's assertion modules (Q7ASDIFF, Q7ASEQ.., Q7ASSUC) become calls of
// the assertion methods with the arguments the module compares. Q7ASFAI,
// Q7ASPTR, DISPLHEX and HEXDUMP stay CALL statements for the CALL rule, as
// does an assertion CALL whose arguments are not of the form the module
// takes.
//
// The rule runs second, on the target model while it is still a copy of
// the COBOL model, before the program rule builds the class.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

class CCblOoCrUnitTest : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "unittest";

    CCblOoCrUnitTest() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrUnitTest(*this); }
    bool Convert() override;

private:
    void RenameTestClass();
    void ConvertSqlCode();
    void ConvertMainLine();
    void DeleteTraceCalls();
    void ConvertAssertions();

    // The CALL statements whose program name is the value (COBOL value
    // position), in model order.
    CStdArray<int> CallsOf(int valuePosition) const;
    // The operand of a USING argument (BY REFERENCE/CONTENT dropped).
    int OperandOf(int argument) const;
    // Moves the operand under the call as its next parameter.
    void AddParameter(int call, int operand);
    // The call of one assertion module; false when its arguments do not
    // have the module's form (the statement is left unchanged).
    bool ConvertAssertion(int statement, int valuePosition);
    // The number the first two USING literals give (12 and 500: 12.5).
    bool GetDecimalText(int first, int second, CStdString& text) const;
    // A literal of the symbol and text under a new parameter of the call.
    void AddLiteralParameter(int call, int symbol, const CStdString& text);
};
