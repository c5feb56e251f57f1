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
    if (parts.GetSize() < 3 || HasOtherFigurative(statement))
        return false;
    for (int part : parts)
    {
        if (pTarget->GetObjectConst(part).IsDefinition() && !Is(part, "lit::string") && !Is(part, "lit::constant") &&
            !Is(part, "op::array") && !Is(part, "op::substring"))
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
    for (int i = 1; i < parts.GetSize(); ++i)
    {
        const int part = parts[i];
        if (Is(part, "initial") || Is(part, "for"))
            continue;
        if (Is(part, "tallying") || Is(part, "replacing") || Is(part, "converting"))
        {
            const bool bAfterTallying = Is(part, "replacing") && std::strcmp(pExec, "exec_tallying") == 0 && i > 2;
            if (bAfterTallying)
                call = Chain(call, "exec_tallying_and");
            pExec = Is(part, "tallying")    ? "exec_tallying"
                    : Is(part, "replacing") ? "exec_replacing"
                                            : "exec_converting";
            if (Is(part, "replacing"))
                call = Chain(call, "replacing");
            if (Is(part, "converting"))
                pPending = "converting";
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
        // constant, or (in TALLYING) the next counter.
        int operand = part;
        const char* pKey = pPending;
        if (pKey == nullptr && Is(part, "lit::constant"))
        {
            pKey = "all";
            operand = TakeAllOperand(part);
        }
        else if (pKey == nullptr)
            pKey = "tallying";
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

int CCblOoCrStatInspect::TakeAllOperand(int constant)
{
    COoModel* pTarget = GetTargetModel();
    pTarget->DeleteObject(FindChild(constant, "all"));
    const int inner = pTarget->GetFirstChild(constant);
    return pTarget->GetObjectConst(inner).IsValue() ? constant : inner;
}
