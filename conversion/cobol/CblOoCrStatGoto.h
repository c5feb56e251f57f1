// CCblOoCrStatGoback and CCblOoCrStatGoto: the conversion rules
// "stat_goback" and "stat_goto", the jumps Java does not have.
//
// After the program rule every paragraph and section is a method.
// GOBACK and EXIT PROGRAM that end the run (the last statement of the run
// method, or of a method called from one place that is itself such a
// statement) become return; elsewhere they become the runtime call goBack()
// with the comment "GO BACK" or "EXIT PROGRAM". EXIT SECTION becomes return.
//
// GO TO P becomes p(); return; (a bare return when P's method is empty or
// returns at once), and at the top level of a method body the statements
// after it, which no run reaches, go. A paragraph that jumps back to its
// own start becomes a loop: do { ...; continue; ...; break; } while (true).
// GO TO P1 P2 ... DEPENDING ON X chooses by X: it becomes one if statement
// per target, if (x == k) { pk(); return; }, so an X out of range falls
// through to the next statement as in COBOL.
//
// In a program of the dispatch form (CCblOoProcedureFlow) a GO TO is a
// transfer, "goTo = n; return;" to the number of its target, and EXIT
// SECTION the same to the end of its section; the loop of a paragraph
// that jumps to its own start stays.
//
// A GO TO whose target is no method (a procedure of the DECLARATIVES, a
// name not linked) stays as it is and is reported as not converted.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

class CCblOoProcedureFlow;

class CCblOoCrStatGoback : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "stat_goback";

    CCblOoCrStatGoback() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatGoback(*this); }
    bool Convert() override;

private:
    // return at the end of a run, else goBack() with the comment.
    void ConvertToGoBackCall(int statement, const char* comment);
};

class CCblOoCrStatGoto : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "stat_goto";

    CCblOoCrStatGoto() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatGoto(*this); }
    bool Convert() override;

private:
    // GO TO ... DEPENDING ON becomes one if statement with a plain GO TO per
    // target, before the statement, which goes.
    void SplitDepending(int statement);
    void ConvertStatement(int statement);
    // In the dispatch form: "goTo = n; return;" (a loop when the GO TO
    // goes to the start of its own procedure).
    void ConvertTransfer(int statement, const CCblOoProcedureFlow& flow, int field);
    // A GO TO the start of its own paragraph: the paragraph's loop; false
    // when the GO TO leaves its method or the loop cannot be built.
    bool ConvertLoop(int statement);
    // The method the GO TO's target became; -1 when it is no method.
    int TargetMethod(int statement) const;
    bool IsGoto(int object) const;
};
