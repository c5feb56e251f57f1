// CLegacyOoCrLiterals: the conversion rule "literals".
//
// Turns the legacy literals still standing in the target model (bit,
// hexadecimal, integer, real, string and Z literals) into object-oriented
// literal values: the text is rewritten into the form the Java producer
// prints and the symbol becomes one of the "literal::" symbols. The value
// object under a literal takes the literal's place. Figurative constants
// are left to the rules that know their statement or expression.
//
// Numbers keep their meaning: an integer literal is an int while it fits
// one, a long while it fits a long, and beyond that a BigInteger made from
// its digits; a real literal is an exact decimal, a BigDecimal made from
// its digits, never a binary double. Only inside an annotation, where Java
// allows constants alone, a real literal is written as a double literal
// and an integer beyond the long range as a string.
//
// The language's rule (CCblJavaCrLiterals) overrides the conversions that
// depend on it.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

class CLegacyOoCrLiterals : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "literals";

    CLegacyOoCrLiterals() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrLiterals(*this); }
    bool Convert() override;

    virtual void ConvertBitLiteral(int literal);
    virtual void ConvertConstantLiteral(int literal);
    virtual void ConvertHexLiteral(int literal);
    virtual void ConvertZLiteral(int literal);
    virtual void ConvertIntegerLiteral(int literal);
    // A string literal whose text may begin with a letter that gives its
    // kind (the language's hexadecimal or null-terminated forms); here a
    // plain string.
    virtual void ConvertPrefixedLiteral(int literal);
    void ConvertStringLiteral(int literal);
    void ConvertRealLiteral(int literal);

    // The characters of a legacy string literal written with its
    // delimiters: the delimiters off, a doubled delimiter single, the line
    // breaks of a continued literal and the continuation's indentation
    // gone. The model keeps them as they are; the producer escapes them.
    static CStdString DecodeString(const CStdString& text);
    // "0012" -> "12", "+0012" -> "+12"; a text of one digit, or whose digits
    // read below 8, as it is.
    static CStdString StripLeadingZeros(const CStdString& text);

protected:
    // Removes the literal, its first sub-object taking its place; that
    // sub-object (the literal itself when it has none).
    int TakeValueObject(int literal);
    // The object stands inside an annotation, where only constants can.
    bool IsInsideAnnotation(int object) const;
    // The value object becomes new Class("text"); the class is imported.
    void MakeNewFromString(int value, const CStdString& text, const char* className);
};
