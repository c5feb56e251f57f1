// CCblOoCrStatEvaluate: the conversion rule "stat_evaluate".
//
// An EVALUATE becomes a Java switch where Java's switch means the same:
// one subject that is an int field and WHEN values that are distinct int
// literals, or one alphanumeric field and WHEN values that are distinct
// literals (the field without its trailing spaces against the literal
// without its own: COBOL pads the shorter operand with spaces). Every other
// EVALUATE (several subjects, TRUE, THRU, ANY, identifiers as values, and
// subjects of long, decimal or any other type, on which Java cannot
// switch) becomes a chain of if statements:
//     EVALUATE X WHEN 1 A WHEN 2 WHEN 3 B WHEN OTHER C
//     if (x == 1) { A } else { if ((x == 2) || (x == 3)) { B } else { C } }
// The comparisons stay COBOL relations here; the rule "expr" converts them.
// A WHEN without statements shares those of the next WHEN; a WHEN whose
// only statement is CONTINUE is a branch of its own, and the CONTINUE
// statements are deleted at the end.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

#include "base/StdArray.h"

class CCblOoCrStatEvaluate : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "stat_evaluate";

    CCblOoCrStatEvaluate() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatEvaluate(*this); }
    bool Convert() override;

private:
    // The parts of one EVALUATE statement.
    struct SEvaluate
    {
        int statement = -1;
        CStdArray<int> subjects;
        CStdArray<int> whens;
        int other = -1;
    };

    void ConvertStatement(int statement);
    bool ConvertToSwitch(const SEvaluate& e);
    // The WHEN values are literals Java can switch on for the subject.
    bool CanSwitch(const SEvaluate& e, bool& bString) const;
    // The WHEN's values against the subjects: one condition in its place.
    void ConvertWhenCondition(const SEvaluate& e, int when);
    int ConvertValue(int value, int subject);
    void BuildIfChain(const SEvaluate& e);
    // The WHEN's values (every part but its statements).
    CStdArray<int> GetValues(int when) const;
    // The WHEN's code block, made when it has none.
    int GetBlock(int when);
    bool IsConstant(int object, const char* text) const;
    // The block's last statement leaves it (GO TO, GOBACK, STOP RUN, return).
    bool EndsWithJump(int block) const;
};
