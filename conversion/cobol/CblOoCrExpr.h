// CCblOoCrExpr: the conversion rule "expr", its arithmetic.
//
// COBOL arithmetic is decimal: an intermediate result neither overflows a
// machine integer nor drops the fraction of a division before the next
// operator. Java's operators on int and long do both, so every COBOL
// addition, subtraction, multiplication and division becomes a call of the
// runtime operator method of its kind (plus, subtract, multiply, divide),
// which computes with the decimal value of its operands: A / B * C is
// multiply(divide(A, B), C), and the quotient keeps its fraction until the
// result is stored. The operands are converted by the rules before and
// after this one (literals, qualification).
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

class CCblOoCrExpr : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "expr";

    CCblOoCrExpr() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrExpr(*this); }
    bool Convert() override;

private:
    // The operation becomes method(left, right) in its place.
    void ConvertArithmetic(int operation, const char* method);
};
