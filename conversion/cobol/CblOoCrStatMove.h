// CCblOoCrStatMove: the conversion rule "stat_move".
//
// A MOVE becomes a call of the runtime's move method on the receiving field,
// which does what COBOL's MOVE does between the two items (truncation,
// padding, editing, the numeric and alphanumeric forms): receiver.mset(x).
// MOVE CORRESPONDING calls msetByName, MOVE ALL literal msetAll, and a MOVE
// to RETURN-CODE the function setExitCode(x).
//
// A MOVE to several receivers is first split into one MOVE per receiver,
// in source order, each with its own copy of the sending operand; then
// every MOVE is converted. The operands stay COBOL operands under the call:
// the literal, expression and qualification rules convert them later.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

class CCblOoCrStatMove : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "stat_move";

    CCblOoCrStatMove() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatMove(*this); }
    bool Convert() override;

private:
    // MOVE X TO A B C becomes MOVE X TO A, MOVE X TO B, MOVE X TO C.
    void SplitReceivers(int statement);
    // One MOVE with one receiver becomes its call.
    void ConvertStatement(int statement);
    // The sending operand of MOVE ALL literal becomes the literal alone;
    // false when the operand is no ALL literal.
    bool TakeAllLiteral(int from);
};
