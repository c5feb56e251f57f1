// CCblOoCrStatPerform: the conversion rule "stat_perform".
//
// After the program rule every paragraph and section is a method, so a
// PERFORM of a procedure becomes a call of its method, procedure(); a
// PERFORM A THRU C calls A's method, which runs the range, and passes it the
// number of procedures of the range when that method takes a count (the
// counted ranges of CblOoPerformThru.cpp); where that range begins with a
// section, the log says so at the statement ("Perform-thru statement DOES
// apply to a section."). The loop forms wrap that call, or
// the statements of an inline PERFORM, in Java loops:
//  - TIMES: for (int times = count; times > 0; times--) { ... }. The count
//    is read once, before the first run, as in COBOL: a body that changes
//    the count field does not change the number of runs. A TIMES loop
//    inside another one declares times2, times3 ... so no nested loop
//    declares a name again, and no name of a field is taken;
//  - UNTIL: while (!(c)) { ... }, with TEST AFTER do { ... } while (!(c));
//  - VARYING v FROM f BY b UNTIL c: for (v.set(f); !(c); v.add(b)) { ... };
//    a negative literal step gives v.subtract(step). Each AFTER phrase is a
//    loop inside the one before, on the fields' own set and add calls, and
//    after it the AFTER field is set to its FROM value again, as COBOL does
//    before it tests the outer condition. With TEST AFTER the loops are
//    do { ... } while (true) that end with if (!(c)) { v.add(b); } else {
//    break; }, after the fields are set to their FROM values.
// An inline PERFORM without a loop gives its statements to its place.
// After all statements the methods of the main class that are empty (or
// return at once) and that nothing calls are removed.
//
// In a program of the dispatch form (CCblOoProcedureFlow) a PERFORM of a
// procedure is a call of the loop with its range, perform(first, last).
//
// A PERFORM whose procedure is no method, or whose parts a form needs are
// missing, stays as it is and is reported as not converted. Conditions and
// operands stay COBOL operands: the expression, literal and qualification
// rules convert them later.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

#include <memory>
#include <unordered_map>

class CCblOoProcedureFlow;

class CCblOoCrStatPerform : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "stat_perform";

    CCblOoCrStatPerform() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatPerform(*this); }
    bool Convert() override;

private:
    // The parts of one VARYING or AFTER phrase.
    struct SVarying
    {
        int variable = -1;
        int from = -1;
        int by = -1;
        int until = -1;
    };

    void ConvertStatement(int statement);
    void ConvertCall(int statement);
    void ConvertUntil(int statement);
    void ConvertTimes(int statement);
    void ConvertVarying(int statement, const CStdArray<SVarying>& phrases);
    void ConvertVaryingAfter(int statement, const CStdArray<SVarying>& phrases);
    void RemoveUncalledEmptyMethods();
    // In the dispatch form: the cases of procedures without statements do
    // nothing and call no method (which then goes as uncalled).
    void DropEmptyProcedures();
    int CaseNumber(int item) const;
    // A case of the dispatch loop that does nothing.
    bool IsIdleCase(int item) const;

    // The performed procedure ("section" first, else "paragraph"); -1.
    int FindProcedure(int statement) const;
    // The count argument the procedure's method takes for the THRU range: 0
    // when it takes none, -1 when the range cannot be counted.
    int RangeCount(int statement) const;
    // The last method a range up to the procedure runs: a section's last
    // paragraph that is a method, else the procedure itself.
    int RangeEnd(int procedure) const;
    // The statement can be converted: its procedure is a method, its THRU
    // range can be counted, and it has a body for its loop.
    bool CanConvert(int statement) const;
    // A statement "procedure(count);" appended to the block.
    void AppendProcedureCall(int block, int statement);
    // The loop's body: the inline statements, or a new block with the call.
    int TakeBody(int statement);
    // The phrase's parts; false when one is missing.
    bool ReadVarying(int phrase, SVarying& parts) const;
    bool IsTestAfter(int statement) const;
    // variable.set(value) at the position of the parent.
    void AddAssignment(int parent, int variable, int value, int position);

    // The dispatch method and the numbers of the procedures while a program
    // of the dispatch form converts; -1 and none otherwise.
    int m_dispatch = -1;
    std::shared_ptr<const CCblOoProcedureFlow> m_pFlow;
    // While the rule converts: the place of each member of the class body.
    std::unordered_map<int, int> m_positions;
    // A copy of the variable stepped by the BY operand (moved): add or,
    // for a negative literal step, subtract.
    void AddStep(int parent, int variable, int by);
    // The loop variable of a TIMES loop: a name no enclosing TIMES loop and
    // no field of the program has.
    CStdString TimesVariable(int statement) const;
    // A field (or property) of the program is declared with the name.
    bool IsFieldName(const CStdString& name) const;
    // Removes the PERFORM's own phrases once the loop is built.
    void DeletePhrases(int statement);
};
