// CLegacyOoCrLiterals: legacy literals become object-oriented literals.
#include "conversion/legacy_oo/LegacyOoCrLiterals.h"

#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "languages/java/OoModel.h"

#include <cerrno>
#include <cstdlib>

namespace {

// The largest int plus one: from here on a number needs a long, except as
// the operand of a negation (-2147483648 is the smallest int).
constexpr unsigned long long kIntLimit = 2147483648ULL;
// The largest long: beyond it a number needs a BigInteger.
constexpr unsigned long long kLongMax = 9223372036854775807ULL;
// Below this an integer's text reads the same in Java with leading zeros
// (which mark an octal number there).
constexpr unsigned long long kOctalSafe = 8;

// The name serves twice: as the class reference in the new expression and, behind kMathPackage, as
// the import.
constexpr const char kBigInteger[] = "BigInteger";
constexpr const char kBigDecimal[] = "BigDecimal";
// Ends in a dot so that MakeNewFromString can append the class name directly.
constexpr const char kMathPackage[] = "java.math.";

// The digits of the text as a number; "overflow" when it exceeds the range
// of unsigned long long.
unsigned long long ReadUnsigned(const CStdString& digits, bool& bOverflow)
{
    bOverflow = false;
    unsigned long long n = 0;
    for (int i = 0; i < digits.GetLength(); ++i)
    {
        const char c = digits[i];
        // Reading stops at the first character that is no digit, so an empty text or one without
        // leading digits reads as 0.
        if (c < '0' || c > '9')
            break;
        const unsigned long long digit = static_cast<unsigned long long>(c - '0');
        // Tested before the multiplication, because unsigned arithmetic would wrap silently. With
        // n = 1844674407370955161 the digit 5 still passes and gives 18446744073709551615, the
        // largest value; for the digit 6 the bound drops to 1844674407370955160 and the number
        // overflows.
        if (n > (~0ULL - digit) / 10)
        {
            bOverflow = true;
            return ~0ULL;
        }
        n = n * 10 + digit;
    }
    return n;
}

} // namespace

bool CLegacyOoCrLiterals::Convert()
{
    COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr)
        return true;
    // The count is read at every step: objects made on the way are visited.
    for (int object = 0; object < pTarget->GetObjectCount(); ++object)
    {
        // The conversions delete objects while this loop runs, so an index may stand for an object
        // no longer in use.
        if (!pTarget->GetObjectConst(object).IsUsed())
            continue;
        switch (GetSymbolNumber(pTarget->GetSymbolId(object)))
        {
        case LEGACY_SYM_LIT_BIT:
            ConvertBitLiteral(object);
            break;
        case LEGACY_SYM_LIT_CONSTANT:
            ConvertConstantLiteral(object);
            break;
        case LEGACY_SYM_LIT_HEX:
            ConvertHexLiteral(object);
            break;
        case LEGACY_SYM_LIT_INTEGER:
            ConvertIntegerLiteral(object);
            break;
        case LEGACY_SYM_LIT_REAL:
            ConvertRealLiteral(object);
            break;
        case LEGACY_SYM_LIT_STRING:
            // Goes through the virtual method, so that a derived rule sees the text with its
            // prefix letter before ConvertStringLiteral decodes it.
            ConvertPrefixedLiteral(object);
            break;
        case LEGACY_SYM_LIT_Z:
            ConvertZLiteral(object);
            break;
        default:
            break;
        }
    }
    return true;
}

// Callers must go on with the returned index: the literal's own is gone once a child has taken its
// place. A literal without a child is returned itself and is then rewritten in place.
int CLegacyOoCrLiterals::TakeValueObject(int literal)
{
    COoModel* pTarget = GetTargetModel();
    const int value = pTarget->GetFirstChild(literal);
    if (value == -1)
        return literal;
    pTarget->DeleteObjectKeepChildren(literal);
    return value;
}

bool CLegacyOoCrLiterals::IsInsideAnnotation(int object) const
{
    return GetTargetModel()->FindAncestorBySymbol(object, OO_SYM_ANNOTATION) != -1;
}

void CLegacyOoCrLiterals::MakeNewFromString(int value, const CStdString& text, const char* className)
{
    // new Class("text"): the value becomes the string argument.
    COoModel* pTarget = GetTargetModel();
    pTarget->SetSymbolAndLinked(value, OO_SYM_LITERAL_STRING);
    pTarget->SetValueTextAndLinked(value, text);
    // Built from the inside out: the value gets a parameter above it and the parameter gets the
    // new expression, which so ends up where the value stood.
    const int parameter = pTarget->InsertParent(value, OO_SYM_PARAMETER);
    const int creation = pTarget->InsertParent(parameter, OO_SYM_EXPR_NEW);
    pTarget->CreateReference(creation, className, OO_SYM_CLASS, -1, 0);
    AddImport(CStdString(kMathPackage) + className);
}

void CLegacyOoCrLiterals::ConvertBitLiteral(int literal)
{
    COoModel* pTarget = GetTargetModel();
    const int value = TakeValueObject(literal);
    CStdString text = pTarget->GetValueText(value);
    // Leaves the bare digits: B'101' becomes 101, and is written as 0b101 below.
    text.TrimChars("'bB ");
    // Asked after TakeValueObject, when the value's parent is the one the literal had. A condition
    // needs a boolean, so the text 1 becomes true and any other text false.
    if (pTarget->GetSymbolId(pTarget->GetParent(value)) == OO_SYM_EXPR_CONDITION)
    {
        pTarget->SetValueTextAndLinked(value, text == "1" ? "true" : "false");
        pTarget->SetSymbolAndLinked(value, OO_SYM_LITERAL_BOOLEAN);
        return;
    }
    pTarget->SetValueTextAndLinked(value, "0b" + text);
    pTarget->SetSymbolAndLinked(value, OO_SYM_LITERAL_BIT);
}

void CLegacyOoCrLiterals::ConvertPrefixedLiteral(int literal)
{
    ConvertStringLiteral(literal);
}

void CLegacyOoCrLiterals::ConvertConstantLiteral(int /*literal*/) {}

void CLegacyOoCrLiterals::ConvertHexLiteral(int literal)
{
    COoModel* pTarget = GetTargetModel();
    const int value = TakeValueObject(literal);
    CStdString text = pTarget->GetValueText(value);
    // None of the trimmed characters is a hexadecimal digit, so X'0B' keeps its 0B and becomes
    // 0x0B.
    text.TrimChars("'xX ");
    pTarget->SetValueTextAndLinked(value, "0x" + text);
    pTarget->SetSymbolAndLinked(value, OO_SYM_LITERAL_HEXADECIMAL);
}

// Does nothing here; Convert calls it virtually, so a derived rule can supply the conversion.
void CLegacyOoCrLiterals::ConvertZLiteral(int /*literal*/) {}

CStdString CLegacyOoCrLiterals::StripLeadingZeros(const CStdString& text)
{
    // The sign is noted before the trimming below removes it, so that it can be put back in front
    // of the stripped digits.
    const char sign = text.IsEmpty() ? '\0' : text[0];
    CStdString digits = text;
    digits.TrimLeft('-');
    digits.TrimLeft('+');
    bool bOverflow = false;
    // A text without digits reads as 0 and also returns here unchanged, as does "007", which means
    // 7 in octal too.
    if (ReadUnsigned(digits, bOverflow) < kOctalSafe && !bOverflow)
        return text;
    digits.TrimLeft('0');
    if (digits.IsEmpty())
        digits = "0";
    if (sign == '+' || sign == '-')
        return CStdString(sign) + digits;
    return digits;
}

void CLegacyOoCrLiterals::ConvertIntegerLiteral(int literal)
{
    COoModel* pTarget = GetTargetModel();
    // Read before TakeValueObject, which may delete the literal whose parent is asked for. The
    // parent decides below whether 2147483648 can be an int.
    const int parentSymbol = pTarget->GetSymbolId(pTarget->GetParent(literal));
    const int value = TakeValueObject(literal);
    const CStdString text = pTarget->GetValueText(value);
    CStdString digits = text;
    digits.TrimLeft('-');
    digits.TrimLeft('+');
    bool bOverflow = false;
    const unsigned long long number = ReadUnsigned(digits, bOverflow);
    if (bOverflow || number > kLongMax)
    {
        // No Java integer type holds it: its digits make a BigInteger (an
        // annotation takes them as a string).
        CStdString exact = StripLeadingZeros(text);
        // StripLeadingZeros keeps a plus sign; here it goes, so "+0099999999999999999999" yields
        // "99999999999999999999".
        exact.TrimLeft('+');
        if (IsInsideAnnotation(value))
        {
            pTarget->SetSymbolAndLinked(value, OO_SYM_LITERAL_STRING);
            pTarget->SetValueTextAndLinked(value, exact);
            return;
        }
        MakeNewFromString(value, exact, kBigInteger);
        return;
    }
    if (number < kIntLimit)
    {
        pTarget->SetSymbolAndLinked(value, OO_SYM_LITERAL_INT);
        // The text stays as written, sign and leading zeros included, since it means the same
        // number in Java.
        if (number < kOctalSafe)
            return;
    }
    else if (number == kIntLimit && parentSymbol == OO_SYM_EXPR_NEGATIVE)
        pTarget->SetSymbolAndLinked(value, OO_SYM_LITERAL_INT);
    else
        pTarget->SetSymbolAndLinked(value, OO_SYM_LITERAL_LONG);
    // Without this Java would read 0123 as octal, that is 83, instead of 123.
    pTarget->SetValueTextAndLinked(value, StripLeadingZeros(text));
}

void CLegacyOoCrLiterals::ConvertRealLiteral(int literal)
{
    COoModel* pTarget = GetTargetModel();
    const int value = TakeValueObject(literal);
    CStdString text = pTarget->GetValueText(value);
    // A closing point has no digits after it and is dropped: "12." becomes "12".
    if (!text.IsEmpty() && text[text.GetLength() - 1] == '.')
        text.TrimRight('.');
    // A decimal comma becomes the point that Java expects in both forms below.
    text.Replace(',', '.');
    if (IsInsideAnnotation(value))
    {
        pTarget->SetValueTextAndLinked(value, text);
        pTarget->SetSymbolAndLinked(value, OO_SYM_LITERAL_DOUBLE);
        return;
    }
    // A decimal number stays exact: no binary double stands in for it.
    text.TrimLeft('+');
    // The string constructor keeps the digits after the point: "+1,50" ends as new
    // BigDecimal("1.50"), with a scale of two.
    MakeNewFromString(value, text, kBigDecimal);
}

CStdString CLegacyOoCrLiterals::DecodeString(const CStdString& source)
{
    CStdString text = source;
    const int n = text.GetLength();
    const char* doubled = "''";
    const char* single = "'";
    if (n >= 2 && text[0] == '\'' && text[n - 1] == '\'')
        text = text.Mid(1, n - 2);
    else if (n >= 2 && text[0] == '"' && text[n - 1] == '"')
    {
        // The delimiters go before doubled ones are halved; otherwise an opening delimiter could
        // pair with a quote that belongs to the text.
        text = text.Mid(1, n - 2);
        doubled = "\"\"";
        single = "\"";
    }
    // Just the delimiter in use is halved: between double quotes, two apostrophes in a row both
    // stay.
    text.Replace(doubled, single);
    // A literal continued on the next line: the line break and the
    // continuation's indentation are no part of it.
    for (int at = text.Find('\n'); at != -1; at = text.Find('\n', at))
    {
        int end = at + 1;
        while (end < text.GetLength() && text[end] == ' ')
            ++end;
        // What followed moves up to this position, so the search resumes at the same index. "ab",
        // a line break and "   cd" give "abcd"; spaces before the break stay.
        text.Delete(at, end - at);
    }
    return text;
}

void CLegacyOoCrLiterals::ConvertStringLiteral(int literal)
{
    COoModel* pTarget = GetTargetModel();
    // Unlike the numeric conversions, this one keeps the literal object and drops its child, so
    // the child's text must be read before the deletion at the end.
    const int value = pTarget->GetFirstChild(literal);
    const CStdString text = DecodeString(pTarget->GetValueText(value));
    pTarget->SetSymbolAndLinked(literal, OO_SYM_LITERAL_STRING);
    // The literal carries the text itself from here on, so its kind changes to that of a value.
    pTarget->SetObjectKind(literal, TORVA_KIND_VALUE, TORVA_SUB_VALUE);
    pTarget->SetValueTextAndLinked(literal, text);
    if (value != -1)
        pTarget->DeleteObject(value);
}
