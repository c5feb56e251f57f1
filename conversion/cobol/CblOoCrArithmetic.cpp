// CCblOoCrArithmetic and CCblOoCrStatCompute: COBOL arithmetic statements
// become calls of the runtime's decimal methods on their receivers.
#include "conversion/cobol/CblOoCrArithmetic.h"

#include "conversion/cobol/CblOoConversionParm.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"
#include "model/lang/LangCommentView.h"

namespace {

using M = CCobolModel;

// The statements of one kind, listed before any of them changes.
CStdArray<int> UsersOf(const COoModel& target, int symbol)
{
    // A symbol of -1 has no users and gives an empty list. The list is returned by value, so a
    // caller can create and delete statements while it walks through it.
    if (symbol == -1)
        return CStdArray<int>();
    return target.GetSymbolTable().GetUsers(symbol);
}

// The runtime method keys of a statement kind: plain, CORRESPONDING, GIVING.
struct SMethods
{
    // The source symbol of the statement, by which MethodsOf finds the row. The three texts are
    // keys for GetMethodName, not the Java names themselves.
    int kind;
    const char* plain;
    const char* corresponding;
    const char* giving;
};

// COBOL has CORRESPONDING for ADD and SUBTRACT but not for DIVIDE and MULTIPLY, hence the null
// keys there.
constexpr SMethods kMethods[] = {
    {M::SYM_STAT_ADD, "add", "add_corresponding", "add_giving"},
    {M::SYM_STAT_SUBTRACT, "subtract", "subtract_corresponding", "subtract_giving"},
    {M::SYM_STAT_DIVIDE, "divide", nullptr, "divide_giving"},
    {M::SYM_STAT_MULTIPLY, "multiply", nullptr, "multiply_giving"},
};

// A kind without a row gets the ADD row. Convert passes just the four kinds listed, so a new kind
// there needs a row here as well.
const SMethods& MethodsOf(int kind)
{
    for (const SMethods& methods : kMethods)
    {
        if (methods.kind == kind)
            return methods;
    }
    return kMethods[0];
}

} // namespace

// ============================================================================
// Size error
// ============================================================================

void TakeSourceRange(COoModel& target, int made, int statement)
{
    // The new statement answers for the same source tokens as the one it is made from.
    const CTorvaObject& source = target.GetObjectConst(statement);
    target.GetObject(made).SetTokenRange(source.GetTokenBegin(), source.GetTokenEnd());
}

// ADD 1 TO A B with a SIZE ERROR clause gives if (!a.trySetValue(..) | !b.trySetValue(..)) {
// clause }; with the NOT clause alone it gives if (a.trySetValue(..) & b.trySetValue(..)) { clause
// }. The returned nodes are the empty value arguments, one per receiver in the same order, and the
// caller has to fill them. The old statement stays in the model and is the caller's to delete.
std::vector<int> BuildSizeErrorIf(CCblOoConversionRule& rule, int statement,
                                  const std::vector<std::pair<int, bool>>& receivers, const std::vector<int>& clauses)
{
    COoModel* pTarget = rule.GetTargetModel();
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(statement, parent, position);
    int onError = -1;
    int notOnError = -1;
    for (int clause : clauses)
    {
        // A NOT clause is known by an ELSE node as its first child, and its statements lie one
        // level deeper, below that node. In the other form the first child is already the content.
        const int marker = pTarget->GetFirstChild(clause);
        if (pTarget->GetSymbolId(marker) == OO_SYM_ELSE)
            notOnError = pTarget->GetFirstChild(marker);
        else
            onError = marker;
    }
    // Created at the statement's own position, so the if stands directly before it until the
    // caller deletes it.
    const int ifStatement = pTarget->CreateDefinition(parent, OO_SYM_STAT_IF, -1, position);
    TakeSourceRange(*pTarget, ifStatement, statement);
    pTarget->GetCommentView().TransferComment(statement, ifStatement, -1, false);
    // Every receiver is tried, whatever the one before it gave: | and &
    // evaluate both sides, left to right.
    const int join = onError != -1 ? OO_SYM_EXPR_BIT_OR : OO_SYM_EXPR_BIT_AND;
    int holder = pTarget->CreateDefinition(ifStatement, OO_SYM_EXPR_CONDITION);
    std::vector<int> values;
    for (size_t i = 0; i < receivers.size(); ++i)
    {
        // All receivers but the last open a further join inside the previous one: three give a |
        // (b | c). A single receiver gets no join and sits directly in the condition.
        if (i + 1 < receivers.size())
            holder = pTarget->CreateDefinition(holder, join);
        // With an error clause each call is negated, so one failing receiver makes the condition
        // true. With the NOT clause alone the calls stand as they are and all must succeed.
        const int test = onError != -1 ? pTarget->CreateDefinition(holder, OO_SYM_EXPR_NOT) : holder;
        const int target = pTarget->CopyObject(test, receivers[i].first, -1, true, false);
        const int call = pTarget->AppendMethodCall(target, "trySetValue");
        // The value argument is created before the rounding flag, which fixes the order
        // trySetValue(value, true) although the value is filled in later.
        values.push_back(pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol()));
        if (receivers[i].second)
            pTarget->AddBoolArgument(call, true, -1);
    }
    // The then branch takes the error clause if there is one, otherwise the NOT clause; an else
    // branch arises only when both are there.
    const int first = onError != -1 ? onError : notOnError;
    const int second = onError != -1 ? notOnError : -1;
    // Moved, not copied: the clause leaves the old statement and so survives its deletion.
    if (first != -1)
        pTarget->MoveObject(first, pTarget->CreateDefinition(ifStatement, OO_SYM_THEN), -1);
    if (second != -1)
        pTarget->MoveObject(second, pTarget->CreateDefinition(ifStatement, OO_SYM_ELSE), -1);
    return values;
}

// ============================================================================
// CCblOoCrArithmetic
// ============================================================================

bool CCblOoCrArithmetic::Convert()
{
    const COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr)
        return true;
    // The converted statements are deleted together at the end: one by one,
    // each would be searched for among all the statements of its paragraph
    // and all the uses of its items.
    CStdArray<int> converted;
    // DeleteConverted collects into this local array while the member points to it. The member
    // must be null again before the function ends, or it would point to an array that is gone.
    m_pConverted = &converted;
    for (int kind : {M::SYM_STAT_ADD, M::SYM_STAT_SUBTRACT, M::SYM_STAT_DIVIDE, M::SYM_STAT_MULTIPLY})
    {
        // Each kind is listed when its turn comes. The statements converted so far are still in
        // the model then, as they are deleted after the last kind.
        for (int statement : UsersOf(*pTarget, GetSymbolId(kind)))
            ConvertStatement(statement, kind);
    }
    m_pConverted = nullptr;
    GetTargetModel()->DeleteObjects(converted);
    return true;
}

// A clause may hold a node of its own symbol around the operand, as TO over TO over the item; the
// loop steps down through these. An empty clause gives -1.
int CCblOoCrArithmetic::ClauseOperand(int clause) const
{
    const COoModel* pTarget = GetTargetModel();
    int operand = pTarget->GetFirstChild(clause);
    while (operand != -1 && pTarget->GetSymbolId(operand) == pTarget->GetSymbolId(clause))
        operand = pTarget->GetFirstChild(operand);
    return operand;
}

// ROUNDED belongs to the single receiver: in ADD A TO B ROUNDED C it counts for B and not for C.
bool CCblOoCrArithmetic::IsRounded(int clause) const
{
    return GetTargetModel()->FindChildBySymbol(clause, GetSymbolId(M::SYM_ROUNDED)) != -1;
}

// Sorts the clauses by role and changes nothing. ADD A TO B has B as receiver; ADD A TO B GIVING C
// has C as receiver and B as second operand. DIVIDE A INTO B GIVING C sets second to B, while
// DIVIDE A BY B GIVING C sets divisor to B and leaves second at -1.
CCblOoCrArithmetic::SParts CCblOoCrArithmetic::ReadParts(int statement, int kind) const
{
    const COoModel* pTarget = GetTargetModel();
    SParts parts;
    parts.kind = kind;
    const int operandSymbol = kind == M::SYM_STAT_ADD        ? M::SYM_ADD
                              : kind == M::SYM_STAT_SUBTRACT ? M::SYM_SUBTRACT
                              : kind == M::SYM_STAT_MULTIPLY ? M::SYM_MULTIPLY
                                                             : M::SYM_DIVIDE;
    const int secondSymbol = kind == M::SYM_STAT_ADD        ? M::SYM_TO
                             : kind == M::SYM_STAT_SUBTRACT ? M::SYM_FROM
                             : kind == M::SYM_STAT_MULTIPLY ? M::SYM_BY
                                                            : M::SYM_INTO;
    const int giving = GetSymbolId(M::SYM_GIVING);
    for (int child : pTarget->GetObjectConst(statement).GetSubObjects())
    {
        const int symbol = pTarget->GetSymbolId(child);
        if (symbol == GetSymbolId(operandSymbol))
            parts.operands = child;
        else if (symbol == giving)
        {
            parts.bGiving = true;
            parts.receivers.push_back(child);
        }
        else if (symbol == GetSymbolId(M::SYM_CORRESPONDING))
            parts.bCorresponding = true;
        else if (symbol == GetSymbolId(M::SYM_REMAINDER))
            parts.remainder = child;
        else if (symbol == GetSymbolId(M::SYM_EXCEPTION_SIZE_ERROR))
            parts.sizeErrors.push_back(child);
    }
    // The TO, FROM, BY or INTO clauses are collected apart because their role depends on GIVING,
    // which is known once all children have been seen.
    std::vector<int> seconds;
    for (int child : pTarget->GetObjectConst(statement).GetSubObjects())
    {
        if (pTarget->GetSymbolId(child) == GetSymbolId(secondSymbol))
            seconds.push_back(child);
        else if (kind == M::SYM_STAT_DIVIDE && pTarget->GetSymbolId(child) == GetSymbolId(M::SYM_BY))
            parts.divisor = child;
    }
    // With GIVING these clauses are just read, and ADD A B GIVING C has none at all, which gives
    // -1. Without GIVING they are the items that change.
    if (parts.bGiving)
        parts.second = seconds.empty() ? -1 : seconds.front();
    else
        parts.receivers = seconds;
    return parts;
}

// Operands are copied because several receivers may need the same one; the original stays with the
// old statement. An operand of -1 adds nothing.
void CCblOoCrArithmetic::AddCopy(int parent, int operand)
{
    if (operand != -1)
        GetTargetModel()->CopyObject(parent, operand, -1, true, false);
}

// A list of one operand adds that operand without a sum, and an empty list adds nothing. The last
// operand goes into the innermost sum, beside the one before it.
void CCblOoCrArithmetic::AddSum(int parent, int list)
{
    COoModel* pTarget = GetTargetModel();
    const CStdArray<int> operands = pTarget->GetObjectConst(list).GetSubObjects();
    int holder = parent;
    for (int i = 0; i < operands.GetSize(); ++i)
    {
        // a + (b + (c + d)): every operand but the last opens a sum.
        if (i + 1 < operands.GetSize())
        {
            holder = pTarget->CreateDefinition(holder, OO_SYM_EXPR_ADD);
        }
        AddCopy(holder, operands[i]);
    }
}

// ADD A B TO C D makes two statements, c.add(a + b) and d.add(a + b), with the method names of the
// parameter. With bReplace the new statement takes the place of the one given in after, otherwise
// it follows it. The new statement is returned so that the next receiver can be placed behind it.
int CCblOoCrArithmetic::AddReceiverStatement(const SParts& parts, int receiver, int after, bool bReplace)
{
    COoModel* pTarget = GetTargetModel();
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(after, parent, position);
    const SMethods& methods = MethodsOf(parts.kind);
    // GIVING is asked first, so it decides the method even where CORRESPONDING is set too.
    const char* key = parts.bGiving ? methods.giving : parts.bCorresponding ? methods.corresponding : methods.plain;
    // The statement that replaces the converted one takes its place, and the
    // converted one waits at the end of the list until it goes: inserting
    // beside it would shift the rest of a paragraph of thousands for each.
    const int statement = pTarget->CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, bReplace ? -1 : position + 1);
    // After the exchange the new statement stands at the old position and the converted one is
    // last under the parent. From then on positions have to be taken from the new statement.
    if (bReplace)
        pTarget->ExchangeObjects(statement, after, position);
    // For later receivers the range comes from the statement made before, which took it from the
    // original, so all of them carry the same range.
    TakeSourceRange(*pTarget, statement, after);
    const int target = pTarget->CopyObject(statement, ClauseOperand(receiver), -1, true, false);
    const int call = pTarget->AppendMethodCall(target, GetParm().GetMethodName(key));
    auto argument = [&]() { return pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol()); };
    const bool bSum = parts.kind == M::SYM_STAT_ADD || parts.kind == M::SYM_STAT_SUBTRACT;
    // SUBTRACT A B FROM C GIVING D passes c first and a + b second. The general branch below would
    // pass them the other way round, which is harmless for a sum or a product but not for a
    // difference.
    if (parts.kind == M::SYM_STAT_SUBTRACT && parts.bGiving)
    {
        // The minuend, then every subtrahend: c - (a + b).
        AddCopy(argument(), ClauseOperand(parts.second));
        AddSum(argument(), parts.operands);
    }
    else if (parts.kind == M::SYM_STAT_DIVIDE && parts.bGiving)
    {
        // Dividend, divisor: INTO names the dividend, BY the divisor.
        const int divide = pTarget->GetFirstChild(parts.operands);
        // DIVIDE A INTO B GIVING C passes (b, a), DIVIDE A BY B GIVING C passes (a, b). A divisor
        // is set for the BY form alone, so it tells the two apart.
        AddCopy(argument(), parts.divisor != -1 ? divide : ClauseOperand(parts.second));
        AddCopy(argument(), parts.divisor != -1 ? ClauseOperand(parts.divisor) : divide);
    }
    else
    {
        // ADD and SUBTRACT can list several operands and pass their sum as one argument; MULTIPLY
        // and DIVIDE take the first operand.
        if (bSum)
            AddSum(argument(), parts.operands);
        else
            AddCopy(argument(), pTarget->GetFirstChild(parts.operands));
        if (parts.bGiving && parts.second != -1)
            AddCopy(argument(), ClauseOperand(parts.second));
    }
    // The flag is the last argument and is left out when the receiver is not rounded.
    if (IsRounded(receiver))
        pTarget->AddBoolArgument(call, true, -1);
    return statement;
}

// DIVIDE 17 BY 5 GIVING Q REMAINDER R stores 3 in Q and 17 - 5 * 3 = 2 in R. The remainder gets a
// statement of its own beside the quotient's.
void CCblOoCrArithmetic::AddRemainderStatement(const SParts& parts, int giving, int quotient)
{
    // r.divideRemainder(dividend, divisor, quotient): the remainder is the
    // dividend less the divisor times the quotient as the quotient's item
    // holds it before rounding; the item gives the runtime its digits.
    COoModel* pTarget = GetTargetModel();
    // The same reading of BY and INTO as in AddReceiverStatement; the two have to agree, or
    // quotient and remainder would come from different divisions.
    const int divide = pTarget->GetFirstChild(parts.operands);
    const int dividend = parts.divisor != -1 ? divide : ClauseOperand(parts.second);
    const int divisor = parts.divisor != -1 ? ClauseOperand(parts.divisor) : divide;
    const int receiver = ClauseOperand(parts.remainder);
    // The quotient's item may be an operand: the remainder is computed first,
    // from the operands' values before the quotient is stored.
    const CTorvaModel* pSource = GetSourceModel();
    // Follows an operand through its external id to the object it is linked to in the source
    // model, so two mentions of one item compare equal. Without a source model or an operand the
    // answer is -1.
    auto itemOf = [&](int operand) {
        return pSource != nullptr && operand != -1 ? pSource->GetLinkedObject(pTarget->GetExternalId(operand)) : -1;
    };
    const int item = itemOf(ClauseOperand(giving));
    // In DIVIDE A BY B GIVING A with A = 17 and B = 5, storing the quotient first would leave 3 in
    // A and spoil the dividend. The test against -1 keeps two operands without a linked item from
    // counting as the same.
    const bool bBefore = item != -1 && (itemOf(dividend) == item || itemOf(divisor) == item);
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(quotient, parent, position);
    // Inserting at the quotient's own position pushes the quotient statement one place back, so
    // the remainder runs first.
    const int statement = pTarget->CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, bBefore ? position : position + 1);
    TakeSourceRange(*pTarget, statement, quotient);
    const int target = pTarget->CopyObject(statement, receiver, -1, true, false);
    const int call = pTarget->AppendMethodCall(target, GetParm().GetMethodName("divide_remainder"));
    for (int operand : {dividend, divisor, ClauseOperand(giving)})
        AddCopy(pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol()), operand);
}

// Writes out the new value as an expression, since trySetValue takes a finished value and not the
// operands of an add or divide method. Without GIVING the receiver's present value is one of the
// operands.
void CCblOoCrArithmetic::AddValue(const SParts& parts, int receiver, int parent)
{
    COoModel* pTarget = GetTargetModel();
    const int target = ClauseOperand(receiver);
    const int first = pTarget->GetFirstChild(parts.operands);
    if (parts.kind == M::SYM_STAT_ADD)
    {
        // x + (a + b), or with GIVING (a + b) + c.
        const int sum = pTarget->CreateDefinition(parent, OO_SYM_EXPR_ADD);
        if (!parts.bGiving)
            AddCopy(sum, target);
        AddSum(sum, parts.operands);
        if (parts.bGiving)
            AddCopy(sum, ClauseOperand(parts.second));
        // ADD A B GIVING C has no TO operand, so the outer sum holds just the inner a + b. An
        // addition with one side is no expression, so the outer node is removed and its child
        // stays.
        if (pTarget->GetChildCount(sum) == 1)
            pTarget->DeleteObjectKeepChildren(sum);
    }
    else if (parts.kind == M::SYM_STAT_SUBTRACT)
    {
        const int difference = pTarget->CreateDefinition(parent, OO_SYM_EXPR_SUBTRACT);
        // The minuend goes in first, as the order of the children is the order of the operands:
        // SUBTRACT A B FROM C gives c - (a + b).
        AddCopy(difference, parts.bGiving ? ClauseOperand(parts.second) : target);
        AddSum(difference, parts.operands);
    }
    else if (parts.kind == M::SYM_STAT_MULTIPLY)
    {
        const int product = pTarget->CreateDefinition(parent, OO_SYM_EXPR_MULTIPLY);
        AddCopy(product, first);
        AddCopy(product, parts.bGiving ? ClauseOperand(parts.second) : target);
    }
    else
    {
        const int quotient = pTarget->CreateDefinition(parent, OO_SYM_EXPR_DIVIDE);
        // The BY form divides the first operand by the divisor. The INTO form turns them round:
        // DIVIDE 4 INTO X with X = 12 gives x / 4, which is 3.
        if (parts.divisor != -1)
        {
            AddCopy(quotient, first);
            AddCopy(quotient, ClauseOperand(parts.divisor));
        }
        else
        {
            AddCopy(quotient, parts.bGiving ? ClauseOperand(parts.second) : target);
            AddCopy(quotient, first);
        }
    }
}

// CORRESPONDING and REMAINDER are turned down before anything is created, so the statement then
// stays in the model as it was.
bool CCblOoCrArithmetic::ConvertSizeError(int statement, const SParts& parts)
{
    if (parts.bCorresponding || parts.remainder != -1)
        return false;
    std::vector<std::pair<int, bool>> receivers;
    for (int receiver : parts.receivers)
        receivers.emplace_back(ClauseOperand(receiver), IsRounded(receiver));
    // The value nodes run parallel to parts.receivers, so one index serves both. They are filled
    // before the statement is given up, because AddValue copies its operands.
    const std::vector<int> values = BuildSizeErrorIf(*this, statement, receivers, parts.sizeErrors);
    for (size_t i = 0; i < values.size(); ++i)
        AddValue(parts, parts.receivers[i], values[i]);
    DeleteConverted(statement);
    return true;
}

// During Convert the statement is just noted and stays readable; without a running Convert it is
// deleted at once.
void CCblOoCrArithmetic::DeleteConverted(int statement)
{
    if (m_pConverted != nullptr)
        m_pConverted->Add(statement);
    else
        GetTargetModel()->DeleteObject(statement);
}

// False means that no operand or no receiver was found, or that the size error form was turned
// down; the statement is then neither changed nor deleted.
bool CCblOoCrArithmetic::ConvertStatement(int statement, int kind)
{
    COoModel* pTarget = GetTargetModel();
    const SParts parts = ReadParts(statement, kind);
    if (parts.operands == -1 || parts.receivers.empty())
        return false;
    if (!parts.sizeErrors.empty())
        return ConvertSizeError(statement, parts);
    // Starts at the old statement, which the first receiver's statement replaces. Each later one
    // goes behind the one made before, so ADD 1 TO A B C keeps the order a, b, c.
    int after = statement;
    for (int receiver : parts.receivers)
    {
        const int made = AddReceiverStatement(parts, receiver, after, after == statement);
        // The source comment goes to the first new statement alone, or it would appear once per
        // receiver.
        if (after == statement)
            pTarget->GetCommentView().TransferComment(statement, made, -1, false);
        after = made;
        // One remainder belongs to the whole statement, so it is made once, with the first
        // receiver's quotient.
        if (parts.remainder != -1 && receiver == parts.receivers.front())
            AddRemainderStatement(parts, receiver, made);
    }
    DeleteConverted(statement);
    return true;
}

// ============================================================================
// CCblOoCrStatCompute
// ============================================================================

bool CCblOoCrStatCompute::Convert()
{
    const COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr)
        return true;
    // The statements are deleted one at a time during this loop, which the list returned by value
    // allows.
    for (int statement : UsersOf(*pTarget, GetSymbolId(M::SYM_STAT_COMPUTE)))
        ConvertStatement(statement);
    return true;
}

// COMPUTE A B = X + 1 becomes one assignment per receiver, or a single if statement when there are
// size error clauses. False leaves the statement untouched, when a receiver or the value is
// missing.
bool CCblOoCrStatCompute::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    std::vector<int> receivers;
    std::vector<int> sizeErrors;
    int value = -1;
    for (int child : pTarget->GetObjectConst(statement).GetSubObjects())
    {
        const int symbol = pTarget->GetSymbolId(child);
        if (symbol == GetSymbolId(M::SYM_EXPR_LHS))
            receivers.push_back(child);
        else if (symbol == GetSymbolId(M::SYM_EXPR_RHS))
            value = pTarget->GetFirstChild(child);
        else if (symbol == GetSymbolId(M::SYM_EXCEPTION_SIZE_ERROR))
            sizeErrors.push_back(child);
    }
    if (receivers.empty() || value == -1)
        return false;
    const int rounded = GetSymbolId(M::SYM_ROUNDED);
    if (!sizeErrors.empty())
    {
        std::vector<std::pair<int, bool>> targets;
        for (int receiver : receivers)
            targets.emplace_back(pTarget->GetFirstChild(receiver), pTarget->FindChildBySymbol(receiver, rounded) != -1);
        const std::vector<int> values = BuildSizeErrorIf(*this, statement, targets, sizeErrors);
        // The last receiver takes the value itself, the others a copy.
        for (size_t i = 0; i + 1 < values.size(); ++i)
            pTarget->CopyObject(values[i], value, -1, true, false);
        // There is one value node per receiver, and the receivers were found not empty above, so
        // back() exists. Moving the value out also keeps it from going with the statement in the
        // next line.
        pTarget->MoveObject(value, values.back(), -1);
        pTarget->DeleteObject(statement);
        return true;
    }
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(statement, parent, position);
    for (size_t i = 0; i < receivers.size(); ++i)
    {
        const int receiver = receivers[i];
        const int target = pTarget->GetFirstChild(receiver);
        // The new statements are inserted before the old one in receiver order: at position 4 with
        // two receivers they take 4 and 5, and the COMPUTE moves to 6 until it is deleted.
        const int made = pTarget->CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, position + static_cast<int>(i));
        TakeSourceRange(*pTarget, made, statement);
        if (i == 0)
            pTarget->GetCommentView().TransferComment(statement, made, -1, false);
        // The last receiver takes the value itself, the others a copy.
        const int operand = i + 1 < receivers.size() ? pTarget->CopyObject(made, value, -1, true, false)
                                                     : (pTarget->MoveObject(value, made, -1), value);
        // Index 0 puts the target before the value already there, so that the left side comes
        // first.
        const int copy = pTarget->CopyObject(made, target, 0, true, false);
        // SORT-RETURN is a special register of COBOL, not a declared item, so it is set through a
        // runtime call around the value and the copied target goes. The name is compared without
        // regard to case.
        if (pTarget->GetValueText(copy).CompareNoCase("SORT-RETURN") == 0)
        {
            pTarget->DeleteObject(copy);
            pTarget->WrapInCall(operand, GetParm().GetMethodName("set_sort_return"));
        }
        else if (pTarget->FindChildBySymbol(receiver, rounded) != -1)
        {
            // A rounded receiver becomes target.rounded(value) in place of an assignment.
            const int call = pTarget->AppendMethodCall(copy, "rounded");
            pTarget->MoveObject(operand, pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol()), -1);
        }
        else
            GetParm().MakeAssignment(copy, operand);
    }
    // The value was moved into the last receiver's statement by now, so it does not go with the
    // old one.
    pTarget->DeleteObject(statement);
    return true;
}
