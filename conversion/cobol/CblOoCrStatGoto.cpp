// CCblOoCrStatGoback and CCblOoCrStatGoto: GOBACK, EXIT PROGRAM, EXIT
// SECTION and GO TO become returns, calls and loops.
#include "conversion/cobol/CblOoCrStatGoto.h"

#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoProcedureFlow.h"
#include "languages/java/OoModel.h"

namespace {

using M = CCobolModel;

} // namespace

// ============================================================================
// CCblOoCrStatGoback
// ============================================================================

bool CCblOoCrStatGoback::Convert()
{
    COoModel* pTarget = GetTargetModel();
    // Both statements end the program and share one conversion; only the comment left at the call
    // tells them apart.
    for (int statement : pTarget->GetSymbolTable().GetUsers(GetSymbolId(M::SYM_STAT_GO_BACK)))
        ConvertToGoBackCall(statement, "GO BACK");
    for (int statement : pTarget->GetSymbolTable().GetUsers(GetSymbolId(M::SYM_STAT_EXIT_PROGRAM)))
        ConvertToGoBackCall(statement, "EXIT PROGRAM");
    const CStdArray<int> exits = pTarget->GetSymbolTable().GetUsers(GetSymbolId(M::SYM_STAT_EXIT_SECTION));
    const int dispatch = CCblOoProcedureFlow::FindDispatchMethod(*pTarget, GetMainClassBody());
    // The flow of the source is built only when there is a dispatch method and at least one EXIT
    // SECTION to use it for.
    if (dispatch != -1 && GetCobolSource() != nullptr && !exits.IsEmpty())
    {
        // In the dispatch form the end of the section has a number of its
        // own: a PERFORM up to a paragraph before it does not end there.
        const CCblOoProcedureFlow flow(*GetCobolSource());
        const int field = CCblOoProcedureFlow::FindJumpField(*pTarget, dispatch);
        for (int statement : exits)
        {
            // The flow knows source objects, so the external id is passed and not the target id. A
            // statement without a section end, or one that does not stand beside the dispatch,
            // becomes a plain return.
            const int end = flow.SectionEndOf(pTarget->GetExternalId(statement));
            if (end != -1 && CCblOoProcedureFlow::IsBesideDispatch(*pTarget, statement, dispatch))
                CCblOoProcedureFlow::MakeTransfer(*pTarget, statement, field, end, "EXIT SECTION");
            else
                SetSymbol(statement, OO_SYM_STAT_RETURN);
        }
        return true;
    }
    // Without a dispatch method, leaving the method the statement stands in is all that is done.
    for (int statement : exits)
        SetSymbol(statement, OO_SYM_STAT_RETURN);
    return true;
}

void CCblOoCrStatGoback::ConvertToGoBackCall(int statement, const char* comment)
{
    COoModel* pTarget = GetTargetModel();
    // At the tail a return is enough. Anywhere else it would only go back to the calling method
    // and the program would run on, so the call to the go_back method is used instead.
    if (IsTailStatement(statement))
    {
        SetSymbol(statement, OO_SYM_STAT_RETURN);
        return;
    }
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    pTarget->AddCall(statement, GetParm().GetMethodName("go_back"), -1);
    pTarget->AddComment(statement, comment);
}

// ============================================================================
// CCblOoCrStatGoto
// ============================================================================

bool CCblOoCrStatGoto::Convert()
{
    COoModel* pTarget = GetTargetModel();
    const int jump = GetSymbolId(M::SYM_STAT_GOTO);
    // This pass has to come first: it replaces each GO TO ... DEPENDING by plain GO TO statements,
    // which the passes below then find because they ask for the users of the symbol again.
    for (int statement : pTarget->GetSymbolTable().GetUsers(jump))
    {
        if (pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_DEPENDING)) != -1)
            SplitDepending(statement);
    }
    const int dispatch = CCblOoProcedureFlow::FindDispatchMethod(*pTarget, GetMainClassBody());
    const CCblOoCobolModel* pSource = GetCobolSource();
    if (dispatch != -1 && pSource != nullptr)
    {
        const CCblOoProcedureFlow flow(*pSource);
        const int field = CCblOoProcedureFlow::FindJumpField(*pTarget, dispatch);
        // Converting one jump can delete or change others in this list, through the removal of
        // what follows it or through ConvertLoop. ConvertTransfer therefore tests with IsGoto
        // whether there is still a jump.
        for (int statement : pTarget->GetSymbolTable().GetUsers(jump))
            ConvertTransfer(statement, flow, field);
        return true;
    }
    for (int statement : pTarget->GetSymbolTable().GetUsers(jump))
        ConvertStatement(statement);
    return true;
}

void CCblOoCrStatGoto::ConvertTransfer(int statement, const CCblOoProcedureFlow& flow, int field)
{
    COoModel* pTarget = GetTargetModel();
    const int method = TargetMethod(statement);
    // The id of the target method also serves as an id in the source, here and for the name in the
    // comment below, so a paragraph and its method have to share one id.
    const int number = flow.EntryOf(method);
    const int dispatch = CCblOoProcedureFlow::FindDispatchMethod(*pTarget, GetMainClassBody());
    // A jump that is gone, has no entry number, or stands where the dispatch cannot take over goes
    // the way of the form without dispatch.
    if (!IsGoto(statement) || number == -1 || !CCblOoProcedureFlow::IsBesideDispatch(*pTarget, statement, dispatch))
    {
        ConvertStatement(statement);
        return;
    }
    // A jump to the start of its own method becomes a loop there and needs no transfer through the
    // dispatch.
    if (ConvertLoop(statement))
        return;
    const int block = pTarget->GetParent(statement);
    // Holds only for a jump directly in the method's body. A jump inside an IF must not remove
    // what follows the IF, since that still runs when the condition is false.
    if (pTarget->GetSymbolId(pTarget->GetParent(block)) == OO_SYM_METHOD)
    {
        while (pTarget->GetNextSibling(statement) != -1)
            pTarget->DeleteObject(pTarget->GetNextSibling(statement));
    }
    // The comment names the target as the COBOL source does.
    const CStdString name = GetSourceModel()->GetValueText(method);
    CCblOoProcedureFlow::MakeTransfer(*pTarget, statement, field, number, "GO TO " + name);
}

bool CCblOoCrStatGoto::IsGoto(int object) const
{
    const COoModel* pTarget = GetTargetModel();
    // The test for use comes first because the list being worked through may still name objects
    // that were deleted meanwhile.
    return pTarget->GetObjectConst(object).IsUsed() && pTarget->GetSymbolId(object) == GetSymbolId(M::SYM_STAT_GOTO);
}

int CCblOoCrStatGoto::TargetMethod(int statement) const
{
    const COoModel* pTarget = GetTargetModel();
    // The target has to be the first sub-object of the statement. A target that is not linked to a
    // method gives -1, which callers take as not convertible.
    const int method = pTarget->GetLinkedObject(pTarget->GetFirstChild(statement));
    return pTarget->GetSymbolId(method) == OO_SYM_METHOD ? method : -1;
}

// GO TO A B DEPENDING ON N becomes if (n == 1) GO TO A, then if (n == 2) GO TO B. Any other value
// of N meets no condition and runs on to the next statement, as COBOL has it.
void CCblOoCrStatGoto::SplitDepending(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const int depending = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_DEPENDING));
    const int selector = pTarget->GetFirstChild(depending);
    CStdArray<int> targets;
    // All targets are checked before anything is created, so a statement that cannot be split
    // stays whole.
    for (int child : pTarget->GetObjectConst(statement).GetSubObjects())
    {
        if (child == depending)
            continue;
        const int symbol = pTarget->GetSymbolId(child);
        // A count passed into a counted range belongs to one target only.
        if (symbol != GetSymbolId(M::SYM_PARAGRAPH) && symbol != GetSymbolId(M::SYM_SECTION))
            return;
        if (pTarget->GetSymbolId(pTarget->GetLinkedObject(child)) != OO_SYM_METHOD)
            return;
        targets.Add(child);
    }
    if (selector == -1 || targets.GetSize() == 0)
        return;
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(statement, parent, position);
    for (int k = 0; k < targets.GetSize(); ++k)
    {
        // if (selector == k + 1) GO TO target
        const int choice = pTarget->CreateDefinition(parent, OO_SYM_STAT_IF, -1, position + k);
        pTarget->CopyTokenRange(statement, choice);
        const int equal =
            pTarget->CreateDefinition(pTarget->CreateDefinition(choice, OO_SYM_EXPR_CONDITION), OO_SYM_EXPR_EQUAL);
        // Every IF needs a selector of its own, so it is copied; the original goes when the
        // statement is deleted at the end.
        pTarget->CopyObject(equal, selector, -1, true, true);
        pTarget->AddIntLiteral(equal, k + 1, -1);
        const int block = pTarget->CreateDefinition(pTarget->CreateDefinition(choice, OO_SYM_THEN), OO_SYM_CODE_BLOCK);
        const int jump = pTarget->CreateDefinition(block, GetSymbolId(M::SYM_STAT_GOTO));
        pTarget->CopyTokenRange(statement, jump);
        // The target itself is moved and not copied, and becomes the first sub-object of the new
        // jump, where TargetMethod looks for it.
        pTarget->MoveObject(targets[k], jump, -1);
    }
    pTarget->DeleteObject(statement);
}

void CCblOoCrStatGoto::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const int method = TargetMethod(statement);
    // ConvertLoop stands last because it changes the tree: when it returns true, the jump has
    // already been converted.
    if (!IsGoto(statement) || method == -1 || ConvertLoop(statement))
        return;
    const int block = pTarget->GetParent(statement);
    if (pTarget->GetSymbolId(pTarget->GetParent(block)) == OO_SYM_METHOD)
    {
        // What follows a jump at the top level of a method never runs.
        while (pTarget->GetNextSibling(statement) != -1)
            pTarget->DeleteObject(pTarget->GetNextSibling(statement));
    }
    // The statement itself becomes the return, and the call to the target is put in front of it:
    // GO TO B gives b(); return;
    SetSymbol(statement, OO_SYM_STAT_RETURN);
    // A section's method runs its own statements only: the program rule
    // leaves a GO TO a section in this form only when they end the program.
    const int target = pTarget->GetFirstChild(statement);
    const CStdString name = pTarget->GetValueText(target);
    const int body = pTarget->FindChildBySymbol(method, OO_SYM_CODE_BLOCK);
    const int first = pTarget->GetFirstChild(body);
    if (first == -1 || pTarget->GetSymbolId(first) == OO_SYM_STAT_RETURN)
    {
        // Nothing to run there: a bare return (with no count for it either).
        while (pTarget->GetFirstChild(statement) != -1)
            pTarget->DeleteObject(pTarget->GetFirstChild(statement));
        return;
    }
    // Created at the end of the block and then moved to just before the return, since the call has
    // to run first.
    const int call = pTarget->AddCall(pTarget->CreateDefinition(block, OO_SYM_STAT_EXPR, -1, -1), name, -1);
    pTarget->MoveObjectBefore(pTarget->GetParent(call), statement);
    pTarget->CopyTokenRange(statement, pTarget->GetParent(call));
    pTarget->LinkObject(call, method);
    pTarget->LinkObject(pTarget->GetFirstChild(call), method);
    // The count must be handed to the call before the loop below clears the statement; left there,
    // it would be deleted with the target reference.
    const int count = pTarget->FindChildBySymbol(statement, OO_SYM_PARAMETER);
    if (count != -1)
        pTarget->MoveObject(count, call, -1);
    while (pTarget->GetFirstChild(statement) != -1)
        pTarget->DeleteObject(pTarget->GetFirstChild(statement));
    // One return is enough. At the top level of a method the following statements are already
    // gone, so this can only apply in a nested block.
    if (pTarget->GetSymbolId(pTarget->GetNextSibling(statement)) == OO_SYM_STAT_RETURN)
        pTarget->DeleteObject(statement);
}

// Converts all jumps of a method to its own start at once. For P with A, IF X GO TO P, B the
// result is do { A if (x) { continue; } break; } while (true); B. Statements up to the last jump
// form the loop and the rest stays behind it.
bool CCblOoCrStatGoto::ConvertLoop(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const int method = pTarget->FindAncestorBySymbol(statement, OO_SYM_METHOD);
    if (method == -1 || TargetMethod(statement) != method)
        return false;
    const int body = pTarget->FindChildBySymbol(method, OO_SYM_CODE_BLOCK);
    CStdArray<int> jumps;
    pTarget->FindDescendantsBySymbol(method, GetSymbolId(M::SYM_STAT_GOTO), jumps, true);
    CStdArray<int> loops;
    // Nothing is changed until every jump has passed: a single one inside an inner loop makes the
    // whole method fall back to calling itself.
    for (int jump : jumps)
    {
        if (TargetMethod(jump) != method)
            continue;
        // A continue inside a SEARCH or an inline PERFORM, which become
        // loops of their own, would continue those: such a paragraph
        // calls itself again instead.
        for (int up = pTarget->GetParent(jump); up != body && up >= 0; up = pTarget->GetParent(up))
        {
            const int symbol = pTarget->GetSymbolId(up);
            if (symbol == GetSymbolId(M::SYM_STAT_PERFORM) || symbol == GetSymbolId(M::SYM_STAT_SEARCH) ||
                symbol == OO_SYM_STAT_FOR || symbol == OO_SYM_STAT_WHILE || symbol == OO_SYM_STAT_DO_WHILE)
                return false;
        }
        loops.Add(jump);
    }
    // Climbs from the last jump to the statement of the body that contains it, which is where the
    // loop has to end. This needs the jumps to be listed in the order of the text.
    int top = loops.GetSize() > 0 ? loops[loops.GetSize() - 1] : -1;
    while (top >= 0 && pTarget->GetParent(top) != body)
        top = pTarget->GetParent(top);
    if (top < 0)
        return false;
    for (int jump : loops)
    {
        SetSymbol(jump, OO_SYM_STAT_CONTINUE);
        while (pTarget->GetFirstChild(jump) != -1)
            pTarget->DeleteObject(pTarget->GetFirstChild(jump));
    }
    // Placed at the front, so that all the old statements are its following siblings and can be
    // moved in from there.
    const int loop = pTarget->CreateDefinition(body, OO_SYM_STAT_DO_WHILE, -1, 0);
    pTarget->CreateValue(pTarget->CreateDefinition(loop, OO_SYM_EXPR_CONDITION), "true", OO_SYM_LITERAL_BOOLEAN);
    const int block = pTarget->CreateDefinition(loop, OO_SYM_CODE_BLOCK);
    // Each move brings up a new next sibling, so the loop asks for it afresh. Appending keeps the
    // order, and the statement in top is the last to go in.
    for (int next = pTarget->GetNextSibling(loop); next != -1; next = pTarget->GetNextSibling(loop))
    {
        pTarget->MoveObject(next, block, -1);
        if (next == top)
            break;
    }
    const CCblOoCobolModel* pSource = GetCobolSource();
    const int external = pTarget->GetObjectConst(top).GetExternalId();
    // When the last statement taken in always jumps, a break behind it could never be reached, and
    // Java refuses such statements. Otherwise the break is what lets a pass without a jump leave
    // the loop.
    if (pSource != nullptr && external >= 0 && pSource->EndsWithGoTo(external))
    {
        // The loop never ends but by a jump: nothing after it runs.
        while (pTarget->GetNextSibling(loop) != -1)
            pTarget->DeleteObject(pTarget->GetNextSibling(loop));
    }
    else
        pTarget->CreateDefinition(block, OO_SYM_STAT_BREAK);
    return true;
}
