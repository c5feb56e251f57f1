// CCblOoCrConstZero: the conversion rule "convert_literals".
//
// The first conversion rule of the COBOL-to-Java list. With the type
// information the refactoring step did not have, it decides which of the
// figurative constants ZERO left in comparisons and conditions stand for
// the number 0: ZERO compared with an operand that is neither a String nor
// a group item, and ZERO as the value of a condition name of an item that is
// no String, becomes the integer literal 0, in the target model and in the
// source model alike, so every later rule and type question sees a number.
// ZERO in a MOVE stays a figurative constant for the MOVE rule.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

class CCblOoCrConstZero : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "convert_literals";

    CCblOoCrConstZero() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrConstZero(*this); }
    bool Convert() override;

    void ConvertZero(int constant);

private:
    // The operand refers to a group item of the source.
    bool IsGroupOperand(int operand) const;
};
