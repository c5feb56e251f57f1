// CCblOoCrStatMove: MOVE becomes receiver.mset(sender) and its kin.
#include "conversion/cobol/CblOoCrStatMove.h"

#include "conversion/cobol/CblOoConversionParm.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"

namespace {

using M = CCobolModel;

} // namespace

// MOVE statements are converted in two passes. The first gives every receiver a statement of its
// own, and the second turns each statement into an expression statement with a call on its
// receiver, the FROM part becoming the call's parameter. The second pass takes the first TO it
// finds, so it relies on the split being complete.
bool CCblOoCrStatMove::Convert()
{
    COoModel* pTarget = GetTargetModel();
    const int move = GetSymbolId(M::SYM_STAT_MOVE);
    const CStdArray<int> statements = pTarget->GetSymbolTable().GetUsers(move);
    for (int statement : statements)
        SplitReceivers(statement);
    // Again: now with the copies the split made.
    const CStdArray<int> single = pTarget->GetSymbolTable().GetUsers(move);
    for (int statement : single)
        ConvertStatement(statement);
    return true;
}

void CCblOoCrStatMove::SplitReceivers(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const int from = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_FROM));
    CStdArray<int> receivers;
    if (from == -1 || pTarget->FindChildrenBySymbol(statement, GetSymbolId(M::SYM_TO), receivers, true) < 2)
        return;
    int previous = statement;
    // The statement itself keeps receivers[0]. For MOVE X TO A B C the copy for B goes behind the
    // statement and the copy for C behind that of B, so the moves run in the order A, B, C.
    for (int i = 1; i < receivers.GetSize(); ++i)
    {
        const int copy = pTarget->CopyObjectAfter(statement, previous, false, true);
        pTarget->CopyTokenRange(statement, copy);
        const int corresponding = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_CORRESPONDING));
        if (corresponding != -1)
            pTarget->CopyObject(copy, corresponding, -1, true, true);
        pTarget->CopyObject(copy, from, -1, true, true);
        // The TO part is moved, not copied, so the original ends with one receiver.
        pTarget->MoveObject(receivers[i], copy, -1);
        previous = copy;
    }
}

void CCblOoCrStatMove::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    CCblOoConversionParm& parm = GetParm();
    const int from = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_FROM));
    const int to = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_TO));
    const int receiver = pTarget->GetFirstChild(to);
    const int sender = pTarget->GetFirstChild(from);
    // Leaving before the symbol changes keeps an incomplete MOVE a COBOL statement.
    if (receiver == -1 || sender == -1)
        return;
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    if (GetValueNumber(pTarget->GetValueId(receiver)) == M::VAL_RETURN_CODE)
    {
        pTarget->DeleteObject(to);
        // The FROM part dissolves and leaves the sender directly under the statement, where the
        // call is put around it.
        pTarget->DeleteObjectKeepChildren(from);
        pTarget->WrapInCall(sender, parm.GetMethodName("set_exit_code"));
        return;
    }
    CStdString method = parm.GetMethodName("mset");
    const int corresponding = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_CORRESPONDING));
    if (corresponding != -1)
    {
        method = parm.GetMethodName("mset_by_name");
        pTarget->DeleteObject(corresponding);
    }
    if (pTarget->GetSymbolId(sender) == GetSymbolId(M::SYM_LIT_REAL))
    {
        // A decimal comma (DECIMAL-POINT IS COMMA) is Java's decimal point,
        // in this literal and wherever the same literal occurs.
        const CStdString text = pTarget->GetValueText(pTarget->GetFirstChild(sender));
        CStdString point = text;
        point.Replace(",", ".");
        if (point != text)
            pTarget->ReplaceValueText(text, point);
    }
    else if (TakeAllLiteral(from))
        method = parm.GetMethodName("mset_all");
    // From here on the code uses from and not sender: after TakeAllLiteral has returned true, the
    // object sender names is deleted.
    const int call = pTarget->AppendMethodCall(receiver, method);
    pTarget->MoveObject(from, call, -1);
    SetSymbol(from, OO_SYM_PARAMETER);
    pTarget->DeleteObjectKeepChildren(to);
}

bool CCblOoCrStatMove::TakeAllLiteral(int from)
{
    COoModel* pTarget = GetTargetModel();
    const int constant = pTarget->GetFirstChild(from);
    const int all = pTarget->GetFirstChild(constant);
    // For ALL 'A' the constant holds exactly the ALL marker and then the literal. Nothing is
    // changed unless the whole shape matches; afterwards the literal hangs directly under the FROM
    // part.
    if (pTarget->GetSymbolId(constant) != GetSymbolId(M::SYM_LIT_CONSTANT) ||
        pTarget->GetSymbolId(all) != GetSymbolId(M::SYM_ALL) || pTarget->GetChildCount(constant) != 2)
        return false;
    pTarget->DeleteObject(all);
    pTarget->DeleteObjectKeepChildren(constant);
    return true;
}
