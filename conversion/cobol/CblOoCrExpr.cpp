// CCblOoCrExpr: COBOL expressions and conditions become Java expressions
// and calls of the runtime; the arithmetic part and the order of the passes.
#include "conversion/cobol/CblOoCrExpr.h"

#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"

#include <algorithm>
#include <vector>

namespace {

using M = CCobolModel;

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
// one literal per source line) is Java's "+", not COBOL arithmetic: by
// object id, whether the object is a string literal or an addition of two
// concatenations. Found for every object in one pass over each tree, sub-
// objects first, so that a chain of additions thousands of levels deep
// costs no walk down from each of its levels.
std::vector<char> FindStringConcatenations(const COoModel& model)
{
    const int count = model.GetObjectCount();
    std::vector<char> concatenation(static_cast<size_t>(std::max(count, 0)), 0);
    CStdArray<int> objects;
    for (int root = 0; root < count; ++root)
    {
        if (!model.GetObjectConst(root).IsUsed() || model.GetParent(root) != -1)
            continue;
        model.GetSubtreeObjects(root, TORVA_ORDER_POST, objects, true);
        for (int object : objects)
        {
            const int symbol = model.GetSymbolId(object);
            const auto isConcatenation = [&](int child) {
                return child >= 0 && child < count && concatenation[static_cast<size_t>(child)] != 0;
            };
            concatenation[static_cast<size_t>(object)] =
                symbol == OO_SYM_LITERAL_STRING ||
                (symbol == OO_SYM_EXPR_ADD && model.GetChildCount(object) == 2 &&
                 isConcatenation(model.GetChild(object, 0)) && isConcatenation(model.GetChild(object, 1)));
        }
    }
    return concatenation;
}

// A Java int that the conversion wrote itself: an int literal, or the int
// count parameter of a PERFORM THRU range ("n"). An operation of two of
// them stays Java's: a GO TO inside the range passes n - 2.
bool IsJavaInt(const COoModel& model, int operand)
{
    if (model.GetSymbolId(operand) == OO_SYM_LITERAL_INT)
        return true;
    const int declaration = model.GetLinkedObject(operand);
    if (declaration == -1 || model.GetSymbolId(declaration) != OO_SYM_PARAMETER)
        return false;
    const int type = model.GetTypeObject(declaration);
    return type != -1 && model.GetValueText(model.GetFirstChild(type)) == "int";
}

bool IsJavaIntOperation(const COoModel& model, int object)
{
    return (model.GetSymbolId(object) == OO_SYM_EXPR_ADD || model.GetSymbolId(object) == OO_SYM_EXPR_SUBTRACT) &&
           IsJavaInt(model, model.GetChild(object, 0)) && IsJavaInt(model, model.GetChild(object, 1)) &&
           (model.GetSymbolId(model.GetChild(object, 0)) != OO_SYM_LITERAL_INT ||
            model.GetSymbolId(model.GetChild(object, 1)) != OO_SYM_LITERAL_INT);
}

} // namespace

bool CCblOoCrExpr::Convert()
{
    COoModel* pTarget = GetTargetModel();
    // The operations first, then the rewrite: a call keeps the ids of its
    // operands, so nested operations are found where they moved.
    std::vector<std::pair<int, const char*>> operations;
    const int power = GetSymbolId(M::SYM_EXPR_POWER);
    const int count = pTarget->GetObjectCount();
    const std::vector<char> concatenations = FindStringConcatenations(*pTarget);
    for (int object = 1; object < count; ++object)
    {
        const CTorvaObject& o = pTarget->GetObjectConst(object);
        if (!o.IsUsed() || pTarget->GetChildCount(object) != 2 || concatenations[static_cast<size_t>(object)] != 0 ||
            IsJavaIntOperation(*pTarget, object))
            continue;
        for (const SOperator& op : kOperators)
        {
            if (o.GetSymbolId() == op.symbol)
                operations.emplace_back(object, op.method);
        }
        if (power != -1 && o.GetSymbolId() == power)
            operations.emplace_back(object, "power");
    }
    for (const auto& [operation, method] : operations)
        ConvertArithmetic(operation, method);
    for (int symbol : {OO_SYM_EXPR_NEGATIVE, OO_SYM_EXPR_POSITIVE})
    {
        for (int operation : CollectOperands(symbol))
            ConvertUnary(operation);
    }

    // The operands before the conditions that compare them: the reference
    // modification of FUNCTION CURRENT-DATE before the function.
    for (int substring : CollectOperands(GetSymbolId(M::SYM_OP_SUBSTRING)))
        ConvertReferenceModification(substring);
    for (int function : CollectOperands(GetSymbolId(M::SYM_FUNCTION)))
        ConvertFunctionCall(function);
    for (int length : CollectOperands(GetSymbolId(M::SYM_EXPR_LENGTH)))
        ConvertLengthOf(length);
    for (int address : CollectOperands(GetSymbolId(M::SYM_EXPR_ADDRESS)))
        ConvertAddressOf(address);
    for (int builtin : CollectOperands(GetSymbolId(M::SYM_CICS_STAT_CALL)))
        ConvertCicsBuiltin(builtin);

    for (int symbol : {GetSymbolId(M::SYM_EXPR_IS), GetSymbolId(M::SYM_EXPR_IS_NOT)})
    {
        for (int condition : CollectOperands(symbol))
            ConvertClassCondition(condition);
    }
    const int relations[] = {OO_SYM_EXPR_EQUAL,
                             OO_SYM_EXPR_NOT_EQUAL,
                             OO_SYM_EXPR_GREATER_EQUAL,
                             OO_SYM_EXPR_GREATER_THAN,
                             OO_SYM_EXPR_LESS_EQUAL,
                             OO_SYM_EXPR_LESS_THAN,
                             GetSymbolId(M::SYM_EXPR_NOT_GREATER_EQUAL),
                             GetSymbolId(M::SYM_EXPR_NOT_LESS_EQUAL)};
    for (int symbol : relations)
    {
        for (int condition : CollectOperands(symbol))
            ConvertComparison(condition);
    }

    for (int constant : CollectOperands(GetSymbolId(M::SYM_LIT_CONSTANT)))
        ConvertFigurativeConstant(constant);
    ConvertSpecialRegister("RETURN-CODE", "get_exit_code");
    ConvertSpecialRegister("SORT-RETURN", "get_sort_return");
    return true;
}

CStdArray<int> CCblOoCrExpr::CollectOperands(int symbol) const
{
    const COoModel* pTarget = GetTargetModel();
    CStdArray<int> objects;
    if (symbol == -1)
        return objects;
    const int exclude[] = {OO_SYM_ANNOTATION, GetSymbolId(M::SYM_EXEC_CICS), GetSymbolId(M::SYM_EXEC_SQL)};
    const auto isExcluding = [&](int x) {
        const int s = pTarget->GetSymbolId(x);
        return (pTarget->IsDeclaration(x) && s == OO_SYM_VARIABLE) ||
               std::find(std::begin(exclude), std::end(exclude), s) != std::end(exclude);
    };
    // By object id: 1 when the object or one of its ancestors excludes what
    // lies below it, 0 when none does, -1 not known yet. Each walk up stops
    // at a known object and tells the objects it passed, so the operands of
    // an expression thousands of levels deep take one walk between them.
    const int count = pTarget->GetObjectCount();
    std::vector<signed char> excluded(static_cast<size_t>(std::max(count, 0)), -1);
    std::vector<int> path;
    const auto isExcluded = [&](int from) {
        path.clear();
        signed char known = 0;
        for (int x = from; x >= 0 && x < count && static_cast<int>(path.size()) <= count; x = pTarget->GetParent(x))
        {
            if (excluded[static_cast<size_t>(x)] != -1)
            {
                known = excluded[static_cast<size_t>(x)];
                break;
            }
            path.push_back(x);
        }
        // Down the path from its top: an object is excluded below an
        // excluded one or when it excludes itself.
        for (auto it = path.rbegin(); it != path.rend(); ++it)
        {
            known = known != 0 || isExcluding(*it) ? 1 : 0;
            excluded[static_cast<size_t>(*it)] = known;
        }
        return known != 0;
    };
    for (int object : pTarget->GetSymbolTable().GetUsers(symbol))
    {
        if (pTarget->GetObjectConst(object).IsUsed() && !isExcluded(pTarget->GetParent(object)))
            objects.Add(object);
    }
    std::sort(objects.begin(), objects.end());
    return objects;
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

void CCblOoCrExpr::ConvertUnary(int operation)
{
    COoModel* pTarget = GetTargetModel();
    const int operand = pTarget->GetFirstChild(operation);
    if (operand == -1 || pTarget->GetChildCount(operation) != 1)
        return;
    if (pTarget->HasSymbol(operation, OO_SYM_EXPR_POSITIVE))
    {
        pTarget->DeleteObjectKeepChildren(operation);
        return;
    }
    // A negative number as written stays one.
    const int symbol = pTarget->GetSymbolId(operand);
    if (symbol == OO_SYM_LITERAL_INT || symbol == OO_SYM_LITERAL_LONG)
        return;
    // -X is 0 - X in decimal arithmetic: no int overflow, any field type.
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(operation, parent, position);
    const int call = pTarget->AddCall(parent, "subtract", position);
    pTarget->InsertParent(pTarget->AddIntLiteral(call, 0, -1), pTarget->GetArgumentSymbol());
    pTarget->MoveObject(operand, call, -1);
    pTarget->InsertParent(operand, pTarget->GetArgumentSymbol());
    pTarget->DeleteObject(operation);
}

void CCblOoCrExpr::Replace(int object, int replacement)
{
    COoModel* pTarget = GetTargetModel();
    pTarget->MoveObjectBefore(replacement, object);
    pTarget->DeleteObject(object);
}
