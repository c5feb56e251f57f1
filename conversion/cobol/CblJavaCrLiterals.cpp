// CCblJavaCrLiterals: COBOL's hexadecimal, Z and alphanumeric-integer
// literals in Java.
#include "conversion/cobol/CblJavaCrLiterals.h"

#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "conversion/legacy_oo/LegacyOoTypeEvaluator.h"
#include "languages/java/OoModel.h"

namespace {

using M = CCobolModel;

// The field class whose items are numeric-edited: a literal meeting it
// stays a number.
constexpr const char kPictureField[] = "FieldPicture";

} // namespace

// Reduces the literal to its upper-case digits and then picks one of three forms: a string inside
// an annotation, a Java hexadecimal number for a text ending in 'B, or otherwise a string wrapped
// in the runtime call.
void CCblJavaCrLiterals::ConvertHexLiteral(int literal)
{
    COoModel* pTarget = GetTargetModel();
    const CStdString method = Parm().GetMethodName("hex");
    const int value = TakeValueObject(literal);
    CStdString text = pTarget->GetValueText(value);
    // Trimming works on both ends only, so X'c1f0' becomes c1f0. For X'0F'B it stops at the B and
    // leaves 0F'B, which is how the suffix can still be recognised further down.
    text.TrimChars("\"'xX ");
    text.MakeUpper();
    // Java accepts only constant expressions as annotation values, so a method call cannot stand
    // here. This test has to come before the wrapping.
    if (pTarget->GetSymbolId(pTarget->GetParent(value)) == OO_SYM_ANNOTATION)
    {
        pTarget->SetSymbolAndLinked(value, OO_SYM_LITERAL_STRING);
        pTarget->SetValueTextAndLinked(value, text);
        return;
    }
    if (text.GetLength() >= 2 && text.Right(2) == "'B")
    {
        pTarget->SetSymbolAndLinked(value, OO_SYM_LITERAL_HEXADECIMAL);
        pTarget->SetValueTextAndLinked(value, "0x" + text.Left(text.GetLength() - 2));
        return;
    }
    pTarget->SetSymbolAndLinked(value, OO_SYM_LITERAL_STRING);
    pTarget->SetValueTextAndLinked(value, text);
    pTarget->WrapInCall(value, method);
}

void CCblJavaCrLiterals::ConvertPrefixedLiteral(int literal)
{
    COoModel* pTarget = GetTargetModel();
    const int value = pTarget->GetFirstChild(literal);
    const CStdString text = pTarget->GetValueText(value);
    // The second character must be a quote for the first one to count as a prefix. Texts shorter
    // than three characters get '\0' and so go to the plain string conversion.
    const char delimiter = text.GetLength() >= 3 ? text[1] : '\0';
    if (delimiter != '\'' && delimiter != '"')
    {
        ConvertStringLiteral(literal);
        return;
    }
    switch (text[0])
    {
    case 'X':
    case 'x':
        ConvertHexLiteral(literal);
        return;
    case 'Z':
    case 'z':
        ConvertZLiteral(literal);
        return;
    case 'N':
    case 'n':
    case 'G':
    case 'g':
        // Dropping the letter turns N'abc' into 'abc', which the string conversion below can treat
        // as an ordinary literal.
        pTarget->SetValueTextAndLinked(value, text.Mid(1));
        break;
    default:
        break;
    }
    ConvertStringLiteral(literal);
}

void CCblJavaCrLiterals::ConvertZLiteral(int literal)
{
    COoModel* pTarget = GetTargetModel();
    const CStdString method = Parm().GetMethodName("convert_modifier_z");
    const int value = pTarget->GetFirstChild(literal);
    // Z'abc': the letter and the delimiters off.
    CStdString text = pTarget->GetValueText(value).Mid(1);
    text = DecodeString(text);
    pTarget->SetSymbolAndLinked(value, OO_SYM_LITERAL_STRING);
    pTarget->SetValueTextAndLinked(value, text);
    // The call is put around the literal node first, and then that node is removed while its child
    // stays. The value thus ends up directly as the argument of the call.
    pTarget->WrapInCall(literal, method);
    pTarget->DeleteObjectKeepChildren(literal);
}

int CCblJavaCrLiterals::GetTextOperand(int literal) const
{
    COoModel* pTarget = GetTargetModel();
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(literal, parent, position);
    // For an equality the result is the other operand: position 0 yields child 1, and any other
    // position yields child 0.
    if (HasSourceSymbol(parent, M::SYM_EXPR_EQUAL) || HasSourceSymbol(parent, M::SYM_EXPR_NOT_EQUAL))
        return pTarget->GetChild(parent, position == 0 ? 1 : 0);
    // The statement as the source had it: the rules before may have moved it.
    const CTorvaModel* pSource = GetSourceModel();
    const int external = pTarget->GetExternalId(literal);
    if (pSource == nullptr || external == -1)
        return -1;
    // The literal sits two levels below its statement in the source, hence the double GetParent.
    const int move = pSource->GetParent(pSource->GetParent(external));
    if (pSource->GetSymbolId(move) != M::SYM_STAT_MOVE)
        return -1;
    CStdString digits = pTarget->GetValueText(pTarget->GetFirstChild(literal));
    // The sign is ignored when looking for leading zeros: 007 and -05 qualify, while 0 and 12 do
    // not and stay integers.
    digits.TrimLeft('-');
    digits.TrimLeft('+');
    if (digits.GetLength() <= 1 || digits[0] != '0')
        return -1;
    return pSource->GetFirstChild(pSource->GetChild(move, 1));
}

bool CCblJavaCrLiterals::IsAlphanumericOperand(int operand) const
{
    // A MOVE's receiver is named by its source id, which the target's copy
    // of it keeps.
    COoModel* pTarget = GetTargetModel();
    // The type alone is not enough, since a picture-edited field also passes this test. The
    // declared class name is compared afterwards to rule it out.
    if (Parm().GetTypeEvaluator().GetTargetType(operand) != EXPR_TYPE_STRING)
        return false;
    const int declaration = pTarget->GetLinkedObject(operand);
    const int typeObject = pTarget->FindChildBySymbol(declaration, OO_SYM_TYPE);
    return pTarget->GetValueText(pTarget->GetFirstChild(typeObject)) != kPictureField;
}

void CCblJavaCrLiterals::ConvertIntegerLiteral(int literal)
{
    const int operand = GetTextOperand(literal);
    if (operand == -1 || !IsAlphanumericOperand(operand))
    {
        CLegacyOoCrLiterals::ConvertIntegerLiteral(literal);
        return;
    }
    COoModel* pTarget = GetTargetModel();
    // Literal and value are relabelled as strings before the string conversion sees them. The text
    // itself is not touched, so the zeros of 007 survive.
    pTarget->SetSymbolAndLinked(literal, GetSymbolId(LEGACY_SYM_LIT_STRING));
    pTarget->SetSymbolAndLinked(pTarget->GetFirstChild(literal), GetSymbolId(LEGACY_SYM_STRING));
    ConvertStringLiteral(literal);
}
