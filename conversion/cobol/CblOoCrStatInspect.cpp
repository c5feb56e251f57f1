// CCblOoCrStatInspect: INSPECT becomes a chain of calls of the runtime's
// inspect builder.
#include "conversion/cobol/CblOoCrStatInspect.h"

#include "conversion/cobol/CblOoConversionParm.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"

#include <cstring>

namespace {

// The keywords that take the operand after them (INITIAL between them and
// it is a word only), with the runtime key of their call.
struct SKeyword
{
    const char* symbol;
    const char* key;
};

constexpr SKeyword kOperandKeywords[] = {
    {"leading", "leading"}, {"first", "first"},           {"before", "before"}, {"after", "after"},
    {"by", "by"},           {"converting", "converting"}, {"to", "to"},         {"all", "all"},
};

// Keywords without operand; "tallying" has its counter after it, which the
// walk takes as a counter by position.
constexpr const char* kPlainKeywords[] = {"tallying", "replacing", "for", "characters", "initial"};

} // namespace

bool CCblOoCrStatInspect::Convert()
{
    const CStdArray<int> statements =
        GetTargetModel()->GetSymbolTable().GetUsers(GetSymbolId(CCobolModel::SYM_STAT_INSPECT));
    for (int statement : statements)
    {
        if (CanConvert(statement))
            ConvertStatement(statement);
    }
    return true;
}

// Only the phrases' own keywords and operands.
bool CCblOoCrStatInspect::CanConvert(int statement) const
{
    const COoModel* pTarget = GetTargetModel();
    const CStdArray<int> parts = pTarget->GetObjectConst(statement).GetSubObjects();
    if (parts.GetSize() < 3)
        return false;
    for (int part : parts)
    {
        if (pTarget->GetObjectConst(part).IsDefinition() && !Is(part, "lit::string") && !Is(part, "lit::constant") &&
            !IsZeroNumber(part) && !Is(part, "op::array") && !Is(part, "op::substring"))
        {
            bool bKnown = false;
            for (const SKeyword& keyword : kOperandKeywords)
                bKnown = bKnown || Is(part, keyword.symbol);
            for (const char* keyword : kPlainKeywords)
                bKnown = bKnown || Is(part, keyword);
            if (!bKnown)
                return false;
        }
    }
    return true;
}

void CCblOoCrStatInspect::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const CStdArray<int> parts = pTarget->GetObjectConst(statement).GetSubObjects();
    int call = pTarget->WrapInCall(parts[0], Parm().GetMethodName("inspect"));
    const char* pExec = "exec_tallying";
    const char* pPending = nullptr; // a call that takes the next operand
    const char* pItem = nullptr;    // ALL, LEADING or FIRST, for more operands
    bool bTallying = false;
    for (int i = 1; i < parts.GetSize(); ++i)
    {
        const int part = parts[i];
        if (Is(part, "initial"))
            continue;
        if (Is(part, "for") || Is(part, "tallying") || Is(part, "replacing") || Is(part, "converting"))
        {
            pItem = nullptr;
            call = StartPhrase(call, part, bTallying, pExec, pPending);
            continue;
        }
        if (Is(part, "characters"))
        {
            call = Chain(call, "characters");
            continue;
        }
        bool bKeyword = false;
        for (const SKeyword& keyword : kOperandKeywords)
        {
            if (Is(part, keyword.symbol))
            {
                pPending = keyword.key;
                bKeyword = true;
            }
        }
        if (bKeyword)
            continue;
        // An operand: of the pending call, ALL and its operand in one
        // constant, a counter (before its FOR), or one more operand of the
        // last ALL, LEADING or FIRST (ALL 'A' 'B', ALL 'A' BY 'X' 'C' BY 'Y').
        int operand = part;
        const char* pKey = pPending;
        if (pKey == nullptr && Is(part, "lit::constant") && FindChild(part, "all") != -1)
        {
            pKey = "all";
            operand = TakeAllOperand(part);
        }
        else if (pKey == nullptr)
        {
            const bool bCounter = i + 1 < parts.GetSize() && Is(parts[i + 1], "for");
            pKey = bCounter || pItem == nullptr ? "tallying" : pItem;
        }
        for (const char* item : {"all", "leading", "first"})
            pItem = std::strcmp(pKey, item) == 0 ? item : pItem;
        AddTextArgument(call = Chain(call, pKey), operand);
        pPending = nullptr;
    }
    Chain(call, pExec);
    // What the walk left (keywords, emptied constants) goes.
    for (int part : parts)
    {
        if (pTarget->GetParent(part) == statement && pTarget->GetFirstChild(statement) != part)
            pTarget->DeleteObject(part);
    }
    MakeExpressionStatement(statement);
}

int CCblOoCrStatInspect::StartPhrase(int call, int keyword, bool& bTallying, const char*& pExec, const char*& pPending)
{
    if (Is(keyword, "tallying"))
    {
        bTallying = true;
        pExec = "exec_tallying";
    }
    else if (Is(keyword, "replacing"))
    {
        if (bTallying)
            call = Chain(call, "exec_tallying_and");
        pExec = "exec_replacing";
        call = Chain(call, "replacing");
    }
    else if (Is(keyword, "converting"))
    {
        pExec = "exec_converting";
        pPending = "converting";
    }
    return call;
}

int CCblOoCrStatInspect::TakeAllOperand(int constant)
{
    COoModel* pTarget = GetTargetModel();
    pTarget->DeleteObject(FindChild(constant, "all"));
    const int inner = pTarget->GetFirstChild(constant);
    return pTarget->GetObjectConst(inner).IsValue() ? constant : inner;
}
