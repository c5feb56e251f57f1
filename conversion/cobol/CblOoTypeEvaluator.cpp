// CCblOoTypeEvaluator: accessor calls, declared types and COBOL data items.
#include "conversion/cobol/CblOoTypeEvaluator.h"

#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "languages/cobol/CobolMemoryHandler.h"
#include "languages/cobol/CobolPicture.h"
#include "languages/java/OoModel.h"

namespace {

// The PICTURE analysis of the conversion: the period is the decimal point,
// the currency sign '$'.
constexpr int kDecimalPointMode = 1;
constexpr char kCurrencySign = '$';
// Digit bits per digit.
constexpr int kBitsPerDigit = 8;

} // namespace

// The new evaluator is built from the given parameters alone; nothing is carried over from this
// one.
CLegacyOoTypeEvaluator* CCblOoTypeEvaluator::CloneFor(CLegacyOoConversionParm* pParm) const
{
    return new CCblOoTypeEvaluator(pParm);
}

int CCblOoTypeEvaluator::GetTypeOfFieldClass(const CStdString& className) const
{
    return className == "int" ? EXPR_TYPE_INT : CLegacyOoTypeEvaluator::GetTypeOfFieldClass(className);
}

// Reads the class name below the declaration's type sub-object and translates it with
// GetTypeOfFieldClass. It does not test the target model for null, so GetTargetType does that
// before calling it.
int CCblOoTypeEvaluator::GetDeclaredType(int declaration)
{
    const COoModel* pTarget = Parm().GetOoTarget();
    const int type = pTarget->FindChildBySymbol(declaration, OO_SYM_TYPE);
    return GetTypeOfFieldClass(pTarget->GetValueText(pTarget->GetFirstChild(type)));
}

int CCblOoTypeEvaluator::GetTargetType(int object)
{
    const COoModel* pTarget = Parm().GetOoTarget();
    if (pTarget == nullptr)
        return EXPR_TYPE_UNKNOWN;
    const int symbol = pTarget->GetSymbolId(object);
    const int linked = pTarget->GetLinkedObject(object);
    if (symbol == OO_SYM_OP_CALL)
    {
        // A link to a declared method comes first, so a method named like the get accessor still
        // answers with its own declared type.
        if (linked != -1 && pTarget->GetSymbolId(linked) == OO_SYM_METHOD)
            return GetDeclaredType(linked);
        // In x.get() the call's first child is the member access, and the first child of that is
        // x. The recursion gives the type of x.
        if (pTarget->GetValueText(object) == Parm().GetMethodName("get"))
            return GetTargetType(pTarget->GetFirstChild(pTarget->GetFirstChild(object)));
    }
    // An external id or a missing link leaves no declaration in this model to read, so such
    // variables go to the base class.
    if (symbol == OO_SYM_VARIABLE && pTarget->IsReference(object) && pTarget->GetExternalId(object) == -1 &&
        linked != -1)
        return GetDeclaredType(linked);
    return CLegacyOoTypeEvaluator::GetTargetType(object);
}

int CCblOoTypeEvaluator::GetSourceType(int object)
{
    const CTorvaModel* pSource = Parm().GetSourceModel();
    // Part of an item is text even when the item itself is numeric, so the data carrier is not
    // asked.
    if (pSource != nullptr && pSource->GetSymbolId(object) == CCobolModel::SYM_OP_SUBSTRING)
        return EXPR_TYPE_STRING;
    return CLegacyOoTypeEvaluator::GetSourceType(object);
}

// A digit counts as 8 bits. Signed, 8 digits make 64 bits and an int, and 9 make 72 and a long.
// Unsigned, 5 digits make 40 bits, which already is a long, and 10 make 80, a BigInteger.
int CCblOoTypeEvaluator::GetBinaryType(int digitBits, bool bSigned, int decimals) const
{
    if (decimals > 0)
        return EXPR_TYPE_DECIMAL;
    const int intBits = bSigned ? SIGNED_INT_BITS : UNSIGNED_INT_BITS;
    const int longBits = bSigned ? SIGNED_LONG_BITS : UNSIGNED_LONG_BITS;
    if (digitBits <= intBits)
        return EXPR_TYPE_INT;
    return digitBits <= longBits ? EXPR_TYPE_LONG : EXPR_TYPE_BIG_INTEGER;
}

// The sign plays no part here; the signed limits apply to both kinds. 8 digits are 64 bits and an
// int, 18 are 144 and a long, 19 are 152 and a BigInteger.
int CCblOoTypeEvaluator::GetPackedType(int digitBits, int decimals)
{
    if (decimals > 0)
        return EXPR_TYPE_DECIMAL;
    if (digitBits <= SIGNED_INT_BITS)
        return EXPR_TYPE_INT;
    return digitBits <= SIGNED_LONG_BITS ? EXPR_TYPE_LONG : EXPR_TYPE_BIG_INTEGER;
}

int CCblOoTypeEvaluator::GetCarrierType(int carrier)
{
    const CLangModel* pSource = Parm().GetSourceLangModel();
    if (pSource == nullptr)
        return EXPR_TYPE_UNKNOWN;
    const CLangDataCarrier& c = GetSourceCarrier(carrier);
    CCobolPicture picture;
    const int item = c.idObj;
    const int pictureObject = pSource->FindChildBySymbol(item, CCobolModel::SYM_PICTURE);
    // Without a PICTURE clause the object keeps its initial values, which the cases below still
    // read.
    if (pictureObject != -1)
        picture.Analyse(pSource->GetValueText(pictureObject), kDecimalPointMode, kCurrencySign);
    int type = EXPR_TYPE_UNKNOWN;
    switch (c.iType)
    {
    case CCobolMemoryHandler::TYPE_BINARY:
    case CCobolMemoryHandler::TYPE_COMP:
    case CCobolMemoryHandler::TYPE_COMP4:
    case CCobolMemoryHandler::TYPE_COMP5:
    case CCobolMemoryHandler::TYPE_INDEX:
        type = GetBinaryType(CCobolMemoryHandler::GetDigitBits(c), picture.bSign, c.nDecimals);
        break;
    case CCobolMemoryHandler::TYPE_COMP3:
    case CCobolMemoryHandler::TYPE_COMP6:
    case CCobolMemoryHandler::TYPE_PACKED:
        // The carrier's logical length is passed on as digit bits without scaling, while the
        // DISPLAY case multiplies its count of digits by 8.
        type = GetPackedType(c.nLengthLog, c.nDecimals);
        break;
    case CCobolMemoryHandler::TYPE_DISPLAY:
    case -1:
        // PIC 9(5) gives 40 bits and so an int, PIC 9(5)V99 has decimals and is a decimal, and PIC
        // X(5) is a string.
        if (picture.iCategory == CCobolPicture::CATEGORY_NUMERIC || picture.iCategory == CCobolPicture::CATEGORY_NONE)
            type = GetPackedType(kBitsPerDigit * picture.nLength, picture.nDecimals);
        else
            type = EXPR_TYPE_STRING;
        break;
    case CCobolMemoryHandler::TYPE_POINTER:
        type = EXPR_TYPE_ADDRESS;
        break;
    default:
        // Returning here keeps the array flag off an unknown type, so callers can compare with
        // EXPR_TYPE_UNKNOWN directly.
        return EXPR_TYPE_UNKNOWN;
    }
    return IsArrayCarrier(carrier) ? type | EXPR_TYPE_ARRAY : type;
}
