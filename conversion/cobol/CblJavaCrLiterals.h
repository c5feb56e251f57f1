// CCblJavaCrLiterals: the rule "literals" of the COBOL-to-Java converter.
//
// The language-neutral literal conversion with COBOL's own forms: a
// hexadecimal literal X'C1F0' becomes a call of the runtime's hex function
// with the upper-case digits (a plain string inside an annotation, a Java
// hexadecimal number for the X'..'B form); a Z literal becomes a call that
// adds the terminating zero; an integer literal that meets an alphanumeric
// field (compared with it, or MOVEd to it with leading zeros) stays the
// string it is there: MOVE 007 TO X puts the text 007 into X.
#pragma once

#include "conversion/legacy_oo/LegacyOoCrLiterals.h"

class CCblJavaCrLiterals : public CLegacyOoCrLiterals
{
public:
    CCblJavaCrLiterals() = default;
    CUvoConversionRule* Clone() const override { return new CCblJavaCrLiterals(*this); }

    void ConvertHexLiteral(int literal) override;
    void ConvertZLiteral(int literal) override;
    void ConvertIntegerLiteral(int literal) override;
    // X'..' is hexadecimal, Z'..' null-terminated, N'..' and G'..' national
    // (their characters a plain string); the model keeps them all as string
    // literals with the letter in front.
    void ConvertPrefixedLiteral(int literal) override;

private:
    // The operand the integer literal meets as a text: the other side of an
    // equality, or the first receiver of a MOVE of a literal with leading
    // zeros; -1 for none.
    int GetTextOperand(int literal) const;
    // The operand is an alphanumeric field, not a picture-edited one.
    bool IsAlphanumericOperand(int operand) const;
};
