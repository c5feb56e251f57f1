// CCblOoConversionRule: the operations the COBOL statement rules share.
#include "conversion/cobol/CblOoConversionRule.h"

#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "languages/java/OoModel.h"
#include "model/lang/LangCommentView.h"

CCblOoConversionParm& CCblOoConversionRule::GetParm() const
{
    // The cast is unchecked: rules of this class must run under a CCblOoConversionParm or a class
    // derived from it.
    return static_cast<CCblOoConversionParm&>(Parm());
}

// Null when the source model is of another class, so callers have to test the result.
CCblOoCobolModel* CCblOoConversionRule::GetCobolSource() const
{
    return dynamic_cast<CCblOoCobolModel*>(GetSourceModel());
}

// Removes a node but not what it holds: a leaf is deleted outright, any other node leaves its
// children in the tree.
void CCblOoConversionRule::Dissolve(int object)
{
    COoModel* pTarget = GetTargetModel();
    if (pTarget->GetChildCount(object) == 0)
        pTarget->DeleteObject(object);
    else
        pTarget->DeleteObjectKeepChildren(object);
}

// Works on a copy of the condition, so the original operand stays where it is in the statement.
int CCblOoConversionRule::AddConditionCall(int parent, int condition, const CStdString& method)
{
    COoModel* pTarget = GetTargetModel();
    const int copy = pTarget->CopyObject(parent, condition, -1, true, false);
    return pTarget->AppendMethodCall(copy, method);
}

// Turns the exception clauses of a statement into an if behind it. Plain clauses form the then
// part and NOT clauses the else part; if there are only NOT clauses, the condition is negated and
// they form the then part. Without clauses nothing changes.
void CCblOoConversionRule::ConvertExceptionToIf(int statement, int clausePosition, int condition,
                                                const CStdString& method)
{
    COoModel* pTarget = GetTargetModel();
    CStdArray<int> clauses;
    if (pTarget == nullptr || pTarget->FindChildrenBySymbol(statement, GetSymbolId(clausePosition), clauses, true) == 0)
        return;
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(statement, parent, position);
    // Both blocks are created right behind the statement, as siblings: with the statement at index
    // 3, the else block gets 4 and the then block 5. They serve as collecting places until it is
    // known which of them stay empty.
    const int elseBlock = pTarget->CreateDefinition(parent, OO_SYM_CODE_BLOCK, -1, position + 1);
    const int thenBlock = pTarget->CreateDefinition(parent, OO_SYM_CODE_BLOCK, -1, position + 2);
    for (int clause : clauses)
    {
        // The NOT form holds its statements under an "else"; the plain form
        // holds them directly (or under a "then").
        const int marker = pTarget->GetFirstChild(clause);
        const bool bNot = pTarget->GetSymbolId(marker) == OO_SYM_ELSE;
        const int block = bNot ? elseBlock : thenBlock;
        pTarget->MoveObject(clause, block, -1);
        // The marker is dissolved before its clause, so the statements rise level by level and end
        // up directly in the block.
        if (pTarget->GetSymbolId(marker) == OO_SYM_ELSE || pTarget->GetSymbolId(marker) == OO_SYM_THEN)
            Dissolve(marker);
        Dissolve(clause);
    }
    for (int block : {elseBlock, thenBlock})
    {
        // Takes a copy of the list, because dissolving a nested block changes the sub-objects
        // being walked.
        const CStdArray<int> inner = pTarget->GetObjectConst(block).GetSubObjects();
        for (int object : inner)
        {
            if (pTarget->GetSymbolId(object) == OO_SYM_CODE_BLOCK)
                Dissolve(object);
        }
    }
    int ifStatement = -1;
    if (pTarget->GetChildCount(thenBlock) == 0)
        pTarget->DeleteObject(thenBlock);
    else
    {
        ifStatement = pTarget->InsertParent(thenBlock, OO_SYM_STAT_IF);
        // The condition is created at index 0 because the if already holds the then block, and the
        // condition has to stand before it.
        AddConditionCall(pTarget->CreateDefinition(ifStatement, OO_SYM_EXPR_CONDITION, -1, 0), condition, method);
        pTarget->MoveObject(thenBlock, pTarget->CreateDefinition(ifStatement, OO_SYM_THEN), -1);
    }
    // Three cases: an empty block is removed, a filled one joins the existing if as its else, and
    // one without a then part gets an if of its own with the negated test.
    if (pTarget->GetChildCount(elseBlock) == 0)
        pTarget->DeleteObject(elseBlock);
    else if (ifStatement != -1)
        pTarget->MoveObject(elseBlock, pTarget->CreateDefinition(ifStatement, OO_SYM_ELSE), -1);
    else
    {
        const int negated = pTarget->InsertParent(elseBlock, OO_SYM_STAT_IF);
        const int test = pTarget->CreateDefinition(negated, OO_SYM_EXPR_CONDITION, -1, 0);
        AddConditionCall(pTarget->CreateDefinition(test, OO_SYM_EXPR_NOT), condition, method);
        pTarget->MoveObject(elseBlock, pTarget->CreateDefinition(negated, OO_SYM_THEN), -1);
    }
}

// Wraps the statement in a try. Plain clauses become the body of one catch of exceptionClass; NOT
// clauses follow the statement inside the try, so they run only if it did not throw.
void CCblOoConversionRule::ConvertExceptionToTryCatch(int statement, int clausePosition,
                                                      const CStdString& exceptionClass)
{
    COoModel* pTarget = GetTargetModel();
    CStdArray<int> clauses;
    if (pTarget == nullptr || pTarget->FindChildrenBySymbol(statement, GetSymbolId(clausePosition), clauses, true) == 0)
        return;
    const int tryStatement = pTarget->InsertParent(statement, OO_SYM_STAT_TRY);
    // The comment moves to the try, so that it stands before the whole construct and not inside
    // its body.
    pTarget->GetCommentView().TransferComment(statement, tryStatement, -1, false);
    // The second insertion goes between the try and the statement, which gives try, block,
    // statement from the outside in.
    const int body = pTarget->InsertParent(statement, OO_SYM_CODE_BLOCK);
    const int handler = pTarget->CreateDefinition(tryStatement, OO_SYM_CATCH);
    pTarget->AddVariable(handler, "e", exceptionClass, CStdString(), -1);
    const int catchBody = pTarget->CreateDefinition(handler, OO_SYM_CODE_BLOCK);
    for (int clause : clauses)
    {
        const int marker = pTarget->GetFirstChild(clause);
        if (pTarget->GetSymbolId(marker) == OO_SYM_ELSE)
        {
            pTarget->MoveObject(clause, body, -1);
            Dissolve(marker);
        }
        else
        {
            // The marker must leave the clause before the clause is dissolved below, as its
            // content belongs in the catch and not in the guarded statement.
            pTarget->MoveObject(marker, catchBody, -1);
            if (pTarget->GetSymbolId(marker) == OO_SYM_CODE_BLOCK || pTarget->GetSymbolId(marker) == OO_SYM_THEN)
                Dissolve(marker);
        }
        Dissolve(clause);
    }
    for (int block : {body, catchBody})
    {
        const CStdArray<int> inner = pTarget->GetObjectConst(block).GetSubObjects();
        for (int object : inner)
        {
            if (pTarget->GetSymbolId(object) == OO_SYM_CODE_BLOCK)
                Dissolve(object);
        }
    }
}

bool CCblOoConversionRule::IsTailStatement(int statement) const
{
    std::set<int> visited;
    return IsTail(statement, visited);
}

// A statement is a tail if it is the last one in a method's outermost block and that method is the
// run method, or is called once by a statement that is itself a tail. If run ends with A() and A
// ends with B(), the last statement of B is a tail.
bool CCblOoConversionRule::IsTail(int statement, std::set<int>& visited) const
{
    const COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr)
        return false;
    const int block = pTarget->GetParent(statement);
    const int method = pTarget->GetParent(block);
    if (pTarget->GetSymbolId(block) != OO_SYM_CODE_BLOCK || pTarget->GetSymbolId(method) != OO_SYM_METHOD ||
        pTarget->GetChild(block, pTarget->GetChildCount(block) - 1) != statement)
        return false;
    if (method == GetRunMethod())
        return true;
    // A method met again is a cycle of single callers: no tail of a run.
    if (!visited.insert(method).second)
        return false;
    int caller = -1;
    int calls = 0;
    for (const CTorvaHyperLink& link : pTarget->GetObjectConst(method).GetDownlinks())
    {
        const int user = link.GetObjectId();
        // A link without a model id lies in this model. Users in other models are not counted as
        // calls.
        const bool bHere = link.GetModelId() == -1 || link.GetModelId() == pTarget->GetModelId();
        if (bHere && pTarget->GetObjectConst(user).IsArrayReference())
        {
            caller = user;
            ++calls;
        }
    }
    // No call or several calls give false. The caller's parent must be the call's own statement;
    // for a call nested deeper in an expression, the block test of the next round fails.
    return calls == 1 && IsTail(pTarget->GetParent(caller), visited);
}

// Expects the operand as object, wrapper, value. If the value is SPACE or SPACES, it becomes the
// string literal " " and the wrapper goes; any other operand stays as it is.
void CCblOoConversionRule::ConvertSpacesOperand(int object)
{
    COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr)
        return;
    const int wrapper = pTarget->GetFirstChild(object);
    const int value = pTarget->GetFirstChild(wrapper);
    // SPACE and SPACES both stand for one space (as many as the context
    // needs, which the runtime fills in).
    const int number = value == -1 ? -1 : GetValueNumber(pTarget->GetValueId(value));
    CStdString text = value == -1 ? CStdString() : pTarget->GetValueText(value);
    text.MakeUpper();
    // The value is accepted by its number or by its text, and the text was put in upper case, so
    // "Spaces" matches too. A missing value has number -1 and empty text and ends here, before it
    // could be changed.
    if (number != CCobolModel::VAL_SPACES && number != CCobolModel::VAL_SPACE && text != "SPACES" && text != "SPACE")
        return;
    SetValue(value, " ");
    SetSymbol(value, OO_SYM_LITERAL_STRING);
    Dissolve(wrapper);
}

// Searches the subtree at any depth and stops at the first code block or expression statement; an
// id of -1 holds none.
bool CCblOoConversionRule::HoldsStatements(int object) const
{
    const COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr || object == -1)
        return false;
    CStdArray<int> inside;
    pTarget->GetSubtreeObjects(object, TORVA_ORDER_PRE, inside, true);
    for (int x : inside)
    {
        const int symbol = pTarget->GetSymbolId(x);
        if (symbol == OO_SYM_CODE_BLOCK || symbol == OO_SYM_STAT_EXPR)
            return true;
    }
    return false;
}
