// CCblOoCrArithmetic and CCblOoCrStatCompute: the conversion rules
// "arithmetic" (ADD, SUBTRACT, MULTIPLY, DIVIDE) and "stat_compute".
//
// Every receiving operand becomes a statement of its own that calls the
// runtime's method of the statement on that receiver, in the order of the
// receivers: ADD A B TO X ROUNDED Y gives x.add(a + b, true); y.add(a + b);
// the runtime computes in decimal, truncates what the receiver cannot hold
// and rounds when the last argument says so. The operands stay COBOL
// operands under the calls; the literal, expression and qualification rules
// convert them later.
//
// ON SIZE ERROR keeps its meaning: the receiver is given its new value by
// trySetValue, which stores nothing and answers false when the value does not
// fit, so the statement becomes if (!x.trySetValue(value)) { ... } else
// { ... }, with the value written as the COBOL arithmetic it stands for
// (ADD A TO X: x + a) and ROUNDED as a last argument true; with several
// receivers every one is tried and the branch runs once. A statement whose
// size error cannot be written so (CORRESPONDING, REMAINDER) stays
// unconverted and is counted with the other constructs the conversion leaves.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

#include <utility>
#include <vector>

class COoModel;

class CCblOoCrArithmetic : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "arithmetic";

    CCblOoCrArithmetic() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrArithmetic(*this); }
    bool Convert() override;

    // One ADD, SUBTRACT, MULTIPLY or DIVIDE (its COBOL symbol position);
    // false when it is left unconverted.
    bool ConvertStatement(int statement, int kind);

private:
    // The parts of one statement, by the clauses the grammar builds.
    struct SParts
    {
        int kind = -1;
        int operands = -1;          // "add", "subtract", "multiply", "divide"
        std::vector<int> receivers; // the receiving clauses in order
        int second = -1;            // TO / FROM / BY / INTO operand beside GIVING
        int divisor = -1;           // BY operand of DIVIDE ... BY ... GIVING
        int remainder = -1;         // REMAINDER clause
        bool bGiving = false;
        bool bCorresponding = false;
        std::vector<int> sizeErrors; // ON SIZE ERROR and NOT ON SIZE ERROR
    };

    SParts ReadParts(int statement, int kind) const;
    // The operand of a receiving clause (CORRESPONDING wraps it twice).
    int ClauseOperand(int clause) const;
    bool IsRounded(int clause) const;
    // A copy of the operand, or the right-nested sum of the operands of a
    // list, under the parent.
    void AddCopy(int parent, int operand);
    void AddSum(int parent, int list);
    // The runtime method and its arguments for one receiver: a statement
    // after the given one, or in its place (bReplace: it is the statement
    // converted, which goes).
    int AddReceiverStatement(const SParts& parts, int receiver, int after, bool bReplace);
    // The value the COBOL arithmetic gives the receiver, under the parent.
    void AddValue(const SParts& parts, int receiver, int parent);
    void AddRemainderStatement(const SParts& parts, int giving, int quotient);
    bool ConvertSizeError(int statement, const SParts& parts);

    // While Convert runs, the statements converted, deleted together when it
    // ends (none is freed before, so no id is given to another object).
    CStdArray<int>* m_pConverted = nullptr;
    void DeleteConverted(int statement);
};

class CCblOoCrStatCompute : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "stat_compute";

    CCblOoCrStatCompute() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatCompute(*this); }
    bool Convert() override;

    // One COMPUTE; false when it is left unconverted.
    bool ConvertStatement(int statement);
};

// The made statement covers the source text of the COBOL statement it stands
// for, so a note about it quotes that text and names its line.
void TakeSourceRange(COoModel& target, int made, int statement);

// if (!x.trySetValue(value[, true]) | !y.trySetValue(value[, true])) { ON SIZE
// ERROR } else { NOT ON SIZE ERROR } in the statement's place, one test per
// receiver (its operand and whether it rounds): every receiver takes its
// value or keeps its own, and the branch runs once when any did not fit.
// Only a NOT ON SIZE ERROR gives if (x.trySetValue(..) & y.trySetValue(..)).
// The clauses' statements move into the branches; the caller builds each
// value under the "parameter" returned for its receiver.
std::vector<int> BuildSizeErrorIf(CCblOoConversionRule& rule, int statement,
                                  const std::vector<std::pair<int, bool>>& receivers, const std::vector<int>& clauses);
