// CCblOoCrExpr: COBOL arithmetic becomes calls of the runtime's decimal
// operator methods.
#include "conversion/cobol/CblOoCrExpr.h"

#include "languages/java/OoModel.h"

#include <vector>

namespace {

// The arithmetic operations and the runtime methods that compute them.
struct SOperator
{
    int symbol;
    const char* method;
};

constexpr SOperator kOperators[] = {
    {OO_SYM_EXPR_ADD, "plus"},
    {OO_SYM_EXPR_SUBTRACT, "subtract"},
    {OO_SYM_EXPR_MULTIPLY, "multiply"},
    {OO_SYM_EXPR_DIVIDE, "divide"},
};

// A concatenation of string literals (the text of an embedded statement,
// one literal per source line) is Java's "+", not COBOL arithmetic.
bool IsStringConcatenation(const COoModel& model, int object)
{
    if (model.GetSymbolId(object) == OO_SYM_LITERAL_STRING)
        return true;
    if (model.GetSymbolId(object) != OO_SYM_EXPR_ADD || model.GetChildCount(object) != 2)
        return false;
    return IsStringConcatenation(model, model.GetChild(object, 0)) &&
           IsStringConcatenation(model, model.GetChild(object, 1));
}

} // namespace

bool CCblOoCrExpr::Convert()
{
    COoModel* pTarget = GetTargetModel();
    // The operations first, then the rewrite: a call keeps the ids of its
    // operands, so nested operations are found where they moved.
    std::vector<std::pair<int, const char*>> operations;
    const int count = pTarget->GetObjectCount();
    for (int object = 1; object < count; ++object)
    {
        const CTorvaObject& o = pTarget->GetObjectConst(object);
        if (!o.IsUsed() || pTarget->GetChildCount(object) != 2 || IsStringConcatenation(*pTarget, object))
            continue;
        for (const SOperator& op : kOperators)
        {
            if (o.GetSymbolId() == op.symbol)
                operations.emplace_back(object, op.method);
        }
    }
    for (const auto& [operation, method] : operations)
        ConvertArithmetic(operation, method);
    return true;
}

void CCblOoCrExpr::ConvertArithmetic(int operation, const char* method)
{
    COoModel* pTarget = GetTargetModel();
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(operation, parent, position);
    const int call = pTarget->AddCall(parent, method, position);
    const int left = pTarget->GetChild(operation, 0);
    const int right = pTarget->GetChild(operation, 1);
    for (int operand : {left, right})
    {
        pTarget->MoveObject(operand, call, -1);
        pTarget->InsertParent(operand, pTarget->GetArgumentSymbol());
    }
    pTarget->DeleteObject(operation);
}
