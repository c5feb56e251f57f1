// CCblOoCrStatSort: SORT becomes a chain of calls on the sort builder.
#include "conversion/cobol/CblOoCrStatSort.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoCrStatFile.h"
#include "conversion/cobol/CblOoProcedureFlow.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"

namespace {

using M = CCobolModel;

// The statements after which a procedure does not go on to the next one.
constexpr int kJumps[] = {M::SYM_STAT_GOTO, M::SYM_STAT_EXIT_PROGRAM, M::SYM_STAT_GO_BACK, M::SYM_STAT_STOP_RUN};

} // namespace

// Does nothing and still returns true when there is no target model or the SORT symbol has no id
// in it. A statement that ConvertStatement refuses does not stop the loop or change the result.
bool CCblOoCrStatSort::Convert()
{
    COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(M::SYM_STAT_SORT);
    if (pTarget == nullptr || symbol == -1)
        return true;
    for (int statement : pTarget->GetSymbolTable().GetUsers(symbol))
        ConvertStatement(statement);
    return true;
}

// Looks through the whole statement before ConvertStatement changes it, so a refused SORT keeps
// all its phrases. One unknown phrase is enough to refuse it, because dropping that phrase from
// the chain would change what the sort does.
bool CCblOoCrStatSort::IsConvertible(int statement) const
{
    const COoModel* pTarget = GetTargetModel();
    for (int child : pTarget->GetObjectConst(statement).GetSubObjects())
    {
        if (HasSourceSymbol(child, M::SYM_CODE_BLOCK))
        {
            // The code block groups the procedure phrases. ConvertStatement treats everything in
            // it that is not INPUT as OUTPUT, so any other child has to be refused here.
            for (int procedure : pTarget->GetObjectConst(child).GetSubObjects())
            {
                if (!HasSourceSymbol(procedure, M::SYM_INPUT) && !HasSourceSymbol(procedure, M::SYM_OUTPUT))
                    return false;
            }
            continue;
        }
        bool bKnown = false;
        for (int symbol : {M::SYM_FILE, M::SYM_ON_ASCENDING_KEY, M::SYM_ON_DESCENDING_KEY, M::SYM_WITH_DUPLICATES,
                           M::SYM_USING, M::SYM_GIVING})
            bKnown = bKnown || HasSourceSymbol(child, symbol);
        if (!bKnown)
            return false;
    }
    // The chain needs its work file: a statement whose phrases are all known but which names no
    // sort file is left alone too.
    return pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_FILE)) != -1;
}

void CCblOoCrStatSort::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    CCblOoConversionParm& parm = GetParm();
    if (!IsConvertible(statement))
        return;
    // The statement node itself is kept and turned into the expression statement. The builder goes
    // in at position 0, in front of the phrases, which are then taken out one by one and hung on
    // the chain.
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    const int builder = pTarget->CreateReference(statement, "SortBuilder", OO_SYM_VARIABLE, -1, 0);
    int call = pTarget->AppendMethodCall(builder, parm.GetMethodName("sort"));
    pTarget->CreateReference(pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol()), "this", OO_SYM_VARIABLE);
    // The list is copied because the loop moves and deletes the very children it walks over.
    const CStdArray<int> phrases = pTarget->GetObjectConst(statement).GetSubObjects();
    for (int phrase : phrases)
    {
        if (HasSourceSymbol(phrase, M::SYM_FILE))
        {
            // The variable call holds the outermost call so far, and each phrase is chained on it.
            // SORT SF ASCENDING KEY K1 GIVING F2 therefore grows from sort(this) to workFile(sf),
            // ascendingKey(k1) and giving(f2), in source order.
            call = pTarget->AppendMethodCall(call, parm.GetMethodName("work_file"));
            CCblOoCrFileStatement::MakeFileVariable(pTarget, parm, phrase);
            pTarget->MoveObject(phrase, call, -1);
            // The phrase is moved under the call first and wrapped afterwards, so the argument
            // node is inserted where the phrase now stands.
            pTarget->InsertParent(phrase, pTarget->GetArgumentSymbol());
        }
        else if (HasSourceSymbol(phrase, M::SYM_ON_ASCENDING_KEY))
            call = ChainPhrase(call, "ascending_key", phrase);
        else if (HasSourceSymbol(phrase, M::SYM_ON_DESCENDING_KEY))
            call = ChainPhrase(call, "descending_key", phrase);
        else if (HasSourceSymbol(phrase, M::SYM_WITH_DUPLICATES))
            call = ChainPhrase(call, "duplicates", phrase);
        else if (HasSourceSymbol(phrase, M::SYM_USING))
            call = ChainPhrase(call, "using", phrase);
        else if (HasSourceSymbol(phrase, M::SYM_GIVING))
            call = ChainPhrase(call, "giving", phrase);
        else if (HasSourceSymbol(phrase, M::SYM_CODE_BLOCK))
        {
            const CStdArray<int> procedures = pTarget->GetObjectConst(phrase).GetSubObjects();
            for (int procedure : procedures)
                call = ChainProcedure(call, HasSourceSymbol(procedure, M::SYM_INPUT) ? "input" : "output", procedure);
            // ChainProcedure has deleted each procedure phrase by now, so only the empty group is
            // left to remove.
            pTarget->DeleteObject(phrase);
        }
    }
    pTarget->AppendMethodCall(call, parm.GetMethodName("exec"));
}

// Every operand becomes an argument of its own, so ASCENDING KEY K1 K2 gives ascendingKey(k1, k2),
// and a phrase without operands gives a call without arguments. The caller must go on with the
// returned call, or the next phrase would be chained in the wrong place.
int CCblOoCrStatSort::ChainPhrase(int call, const char* key, int phrase)
{
    COoModel* pTarget = GetTargetModel();
    const int chained = pTarget->AppendMethodCall(call, GetParm().GetMethodName(key));
    const CStdArray<int> operands = pTarget->GetObjectConst(phrase).GetSubObjects();
    for (int operand : operands)
    {
        if (HasSourceSymbol(operand, M::SYM_FILE))
            CCblOoCrFileStatement::MakeFileVariable(pTarget, GetParm(), operand);
        pTarget->MoveObject(operand, chained, -1);
        pTarget->InsertParent(operand, pTarget->GetArgumentSymbol());
    }
    // The operands have been moved out before this, so the deletion takes only the phrase node.
    pTarget->DeleteObject(phrase);
    return chained;
}

// Produces one of two arguments: a lambda that performs the range through the dispatch method, or
// a method reference to the first procedure. The lambda is tried first; when one of its conditions
// fails, nothing but the chained call has been added and the second form takes over.
int CCblOoCrStatSort::ChainProcedure(int call, const char* key, int phrase)
{
    COoModel* pTarget = GetTargetModel();
    const int chained = pTarget->AppendMethodCall(call, GetParm().GetMethodName(key));
    const int procedure = pTarget->GetFirstChild(phrase);
    const int through = pTarget->FindChildBySymbol(phrase, GetSymbolId(M::SYM_THROUGH));
    const int first = pTarget->GetLinkedObject(procedure);
    const int dispatch = CCblOoProcedureFlow::FindDispatchMethod(*pTarget, GetMainClassBody());
    if (CCblOoProcedureFlow::IsBesideDispatch(*pTarget, call, dispatch) && GetCobolSource() != nullptr)
    {
        // () -> perform(first, last): the loop runs the range.
        const CCblOoProcedureFlow flow(*GetCobolSource());
        // Without THRU the range is a single procedure, so its first and last are the same.
        const int last = through == -1 ? first : pTarget->GetLinkedObject(pTarget->GetFirstChild(through));
        // Both ends of the range must be known to the flow. If either is -1, the method reference
        // below is used instead.
        if (flow.EntryOf(first) != -1 && flow.ExitOf(last) != -1)
        {
            const int lambda = pTarget->CreateDefinition(
                pTarget->CreateDefinition(chained, pTarget->GetArgumentSymbol()), OO_SYM_EXPR_LAMBDA);
            CCblOoProcedureFlow::AddPerformCall(*pTarget, lambda, dispatch, flow.EntryOf(first), flow.ExitOf(last));
            pTarget->DeleteObject(phrase);
            return chained;
        }
    }
    if (through != -1)
    {
        // The THRU node is still needed here to find the last procedure, so it is deleted only
        // after the methods have been chained.
        ChainProcedures(first, pTarget->GetLinkedObject(pTarget->GetFirstChild(through)));
        pTarget->DeleteObject(through);
    }
    SetSymbol(procedure, OO_SYM_METHOD);
    // The name is wrapped in the reference node, this is put in front of it, and the whole is
    // moved under the call. It has to leave the phrase before the phrase is deleted below.
    const int reference = pTarget->InsertParent(procedure, OO_SYM_EXPR_METHOD_REFERENCE);
    pTarget->CreateReference(reference, "this", OO_SYM_VARIABLE, -1, 0);
    pTarget->MoveObject(reference, chained, -1);
    pTarget->InsertParent(reference, pTarget->GetArgumentSymbol());
    pTarget->DeleteObject(phrase);
    return chained;
}

// The test goes through the external id to the source model, because the target statement may
// already carry a new symbol: a converted STOP RUN is an expression statement there but still a
// jump in the source. A missing statement, as in an empty body, is no jump.
bool CCblOoCrStatSort::IsJump(int statement) const
{
    const CTorvaModel* pSource = GetSourceModel();
    const COoModel* pTarget = GetTargetModel();
    if (pSource == nullptr || statement == -1 || pTarget->GetExternalId(statement) == -1)
        return false;
    const int symbol = pSource->GetSymbolId(pTarget->GetExternalId(statement));
    for (int jump : kJumps)
    {
        if (symbol == jump)
            return true;
    }
    return false;
}

// For P1 THRU P3, p1 gets a call of p2 at its end and p2 a call of p3, while p3 is left as it is.
// When first and last are the same, the loop does not run and no method changes.
void CCblOoCrStatSort::ChainProcedures(int first, int last)
{
    COoModel* pTarget = GetTargetModel();
    // The procedures are methods of the main class in the order of the
    // source; the walk ends at the last one or where the methods end.
    for (int current = first; current != -1 && current != last;)
    {
        const int next = pTarget->GetNextSibling(current);
        const int body = pTarget->FindChildBySymbol(current, OO_SYM_CODE_BLOCK);
        const int nextBody = pTarget->FindChildBySymbol(next, OO_SYM_CODE_BLOCK);
        if (next == -1 || !pTarget->HasSymbol(next, OO_SYM_METHOD) || body == -1 || nextBody == -1)
        {
            // The range's procedures after this one would not run from it.
            CStdRunTimeInfo::Current().Error("idObjCb = -1!");
            CStdRunTimeInfo::Current().Notify("'%s': the SORT procedure range is not chained past '%s'.",
                                              pTarget->GetSourceFileName().GetString(),
                                              pTarget->GetValueText(current).GetString());
            return;
        }
        const int count = pTarget->GetChildCount(body);
        // An empty body has no tail. IsJump then answers false, so such a procedure can still get
        // the call of the next one.
        const int tail = count == 0 ? -1 : pTarget->GetChild(body, count - 1);
        const int tailCall = pTarget->GetFirstChild(tail);
        // A call of the next procedure that is already there ends the walk.
        if (pTarget->HasSymbol(tail, OO_SYM_STAT_EXPR) && pTarget->HasSymbol(tailCall, OO_SYM_OP_CALL) &&
            pTarget->GetLinkedObject(tailCall) == next)
            return;
        const int head = pTarget->GetFirstChild(nextBody);
        const bool bNextJumps = head == -1 || IsJump(head) || HasSourceSymbol(head, M::SYM_STAT_EXIT);
        if (!bNextJumps && !IsJump(tail))
        {
            const int statement = pTarget->CreateDefinition(body, OO_SYM_STAT_EXPR);
            const int call = pTarget->AddCall(statement, pTarget->GetValueText(next), -1);
            // The link on the call node is what the test above reads, so a later SORT over the
            // same range finds this call and adds no second one.
            pTarget->LinkObject(call, next);
            pTarget->LinkObject(pTarget->GetFirstChild(call), next);
        }
        current = next;
    }
}
