// CCblOoCrExpr: relations, class and sign conditions.
#include "conversion/cobol/CblOoCrExpr.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoTypeEvaluator.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"
#include "model/lang/LangDataView.h"

namespace {

using M = CCobolModel;

// The class and sign conditions and the runtime methods that test them.
struct SClassCondition
{
    // The word as the condition spells it; it is compared without regard to case.
    const char* value;
    // Written in snake case; Parm().GetMethodName turns it into the Java name, so is_numeric ends
    // as isNumeric.
    const char* method;
};

// Each word stands here once, because the search runs through the whole table and keeps the last
// match.
constexpr SClassCondition kClassConditions[] = {
    {"NUMERIC", "is_numeric"},
    {"ALPHABETIC", "is_alphabetic"},
    {"ALPHABETIC-LOWER", "is_alphabetic_lower"},
    {"ALPHABETIC-UPPER", "is_alphabetic_upper"},
    {"POSITIVE", "is_positive"},
    {"NEGATIVE", "is_negative"},
    {"ZERO", "is_zero"},
    {"ZEROS", "is_zero"},
    {"ZEROES", "is_zero"},
};

// Type pairs (left, right) Java compares as COBOL does.
bool IsComparable(int left, int right)
{
    // Equal codes are not enough: two operands without a primitive type both give -1 and must
    // still go through the runtime.
    if (left == right)
    {
        return left == EXPR_TYPE_BOOLEAN || left == EXPR_TYPE_INT || left == EXPR_TYPE_LONG ||
               left == EXPR_TYPE_FLOAT || left == EXPR_TYPE_DOUBLE;
    }
    return (left == EXPR_TYPE_LONG && right == EXPR_TYPE_INT) || (left == EXPR_TYPE_INT && right == EXPR_TYPE_LONG) ||
           (left == EXPR_TYPE_DOUBLE && right == EXPR_TYPE_INT);
}

} // namespace

bool CCblOoCrExpr::IsGroupOperand(int operand) const
{
    CLangModel* pSource = GetSourceLangModel();
    const COoModel* pTarget = GetTargetModel();
    const int external = pTarget->GetExternalId(operand);
    // An operand that the conversion made itself has no source object to look up and counts as no
    // group.
    if (pSource == nullptr || external < 0 || !pSource->IsValidObjectId(external))
        return false;
    const int item = pSource->GetLinkedObject(external);
    if (item < 0)
        return false;
    // The layout is known for the declared item, not for its use, hence the step over the linked
    // object first.
    const int carrier = pSource->GetDataView().FindCarrier(item, pSource->GetModelId());
    return carrier > 0 && pSource->GetDataView().GetCarrierConst(carrier).IsGroup();
}

int CCblOoCrExpr::GetPrimitiveType(int operand) const
{
    const COoModel* pTarget = GetTargetModel();
    // A runtime call (an arithmetic result, a function) gives an object.
    const int symbol = pTarget->GetSymbolId(operand);
    // Convert rewrites arithmetic before the conditions and figurative constants after them, so
    // here A + B is already the call plus(A, B), while SPACES is still a COBOL constant. Both give
    // -1, which sends their comparison to the runtime.
    if (symbol == OO_SYM_OP_CALL || symbol == OO_SYM_EXPR_NEW || symbol == GetSymbolId(M::SYM_LIT_CONSTANT) ||
        IsGroupOperand(operand))
        return -1;
    return Parm().GetTypeEvaluator().GetTargetType(operand);
}

void CCblOoCrExpr::ConvertComparison(int condition)
{
    COoModel* pTarget = GetTargetModel();
    if (pTarget->GetChildCount(condition) != 2)
        return;
    // NOT >= is <, NOT <= is >.
    const int symbol = pTarget->GetSymbolId(condition);
    // The symbol changes before the test for primitives, so that a relation that stays Java's also
    // gets a Java operator.
    if (symbol == GetSymbolId(M::SYM_EXPR_NOT_GREATER_EQUAL))
        SetSymbol(condition, OO_SYM_EXPR_LESS_THAN);
    else if (symbol == GetSymbolId(M::SYM_EXPR_NOT_LESS_EQUAL))
        SetSymbol(condition, OO_SYM_EXPR_GREATER_THAN);
    const int left = pTarget->GetChild(condition, 0);
    const int right = pTarget->GetChild(condition, 1);
    if (IsComparable(GetPrimitiveType(left), GetPrimitiveType(right)))
        return;
    const bool bEquality =
        pTarget->HasSymbol(condition, OO_SYM_EXPR_EQUAL) || pTarget->HasSymbol(condition, OO_SYM_EXPR_NOT_EQUAL);
    // The call takes the place of the left operand and then receives the right one, which leaves
    // the condition with a single child. What happens to the condition depends on its kind: A = B
    // shrinks to equalsTo(A, B), A NOT = B becomes the negation of that call, and A > B gets a 0
    // as its new right side, compareTo(A, B) > 0.
    const int call = pTarget->WrapInCall(left, bEquality ? "equalsTo" : "compareTo");
    pTarget->InsertParent(left, pTarget->GetArgumentSymbol());
    pTarget->MoveObject(right, call, -1);
    pTarget->InsertParent(right, pTarget->GetArgumentSymbol());
    if (!bEquality)
        pTarget->AddIntLiteral(condition, 0, -1);
    else if (pTarget->HasSymbol(condition, OO_SYM_EXPR_EQUAL))
        pTarget->DeleteObjectKeepChildren(condition);
    else
        SetSymbol(condition, OO_SYM_EXPR_NOT);
}

bool CCblOoCrExpr::ConvertClassCondition(int condition)
{
    COoModel* pTarget = GetTargetModel();
    const int left = pTarget->GetChild(condition, 0);
    const int right = pTarget->GetChild(condition, 1);
    if (pTarget->GetChildCount(condition) != 2 || pTarget->GetSymbolId(right) != GetSymbolId(M::SYM_LIT_CONSTANT))
        return false;
    // The word is read before its object is deleted below; the method found for it points into the
    // table and outlives that object.
    const CStdString value = pTarget->GetValueText(pTarget->GetFirstChild(right));
    const char* method = nullptr;
    for (const SClassCondition& c : kClassConditions)
    {
        if (value.CompareNoCase(c.value) == 0)
            method = c.method;
    }
    if (method == nullptr)
        return false;
    pTarget->DeleteObject(right);
    pTarget->WrapInCall(left, Parm().GetMethodName(method));
    pTarget->InsertParent(left, pTarget->GetArgumentSymbol());
    // With its right side gone the condition holds just the call: X IS NOT NUMERIC turns into a
    // negation of isNumeric(X), X IS NUMERIC into the call alone.
    if (pTarget->GetSymbolId(condition) == GetSymbolId(M::SYM_EXPR_IS_NOT))
        SetSymbol(condition, OO_SYM_EXPR_NOT);
    else
        pTarget->DeleteObjectKeepChildren(condition);
    return true;
}
