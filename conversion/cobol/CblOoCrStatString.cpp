// CCblOoCrStatString and CCblOoCrStatUnstring: STRING and UNSTRING become
// chains of calls of the runtime's string builders.
#include "conversion/cobol/CblOoCrStatString.h"

#include "conversion/cobol/CblOoConversionParm.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"

namespace {

// The exception the runtime's builders throw on overflow.
constexpr const char* kOverflowException = "OverflowException";

} // namespace

bool CCblOoCrStatString::Convert()
{
    const CStdArray<int> statements =
        GetTargetModel()->GetSymbolTable().GetUsers(GetSymbolId(CCobolModel::SYM_STAT_STRING));
    for (int statement : statements)
        ConvertStatement(statement);
    return true;
}

// The sending items with their DELIMITED phrases come first, then INTO,
// POINTER and the overflow phrases. A DELIMITED phrase holds for every
// item since the one before it (STRING A B DELIMITED BY X): each of them
// gets its own copy, item(a).delimitedBy(x).item(b).delimitedBy(x).
void CCblOoCrStatString::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const int into = FindChild(statement, "into");
    const int receiver = pTarget->GetFirstChild(into);
    if (receiver == -1)
        return;
    const CStdArray<int> parts = pTarget->GetObjectConst(statement).GetSubObjects();
    int call = Chain(pTarget->CopyObject(statement, receiver, -1, true, false), "string_put");
    CStdArray<int> items;
    for (int part : parts)
    {
        if (Is(part, "delimited"))
        {
            for (int i = 0; i < items.GetSize(); ++i)
            {
                AddTextArgument(call = Chain(call, "item"), items[i]);
                const bool bLast = i + 1 == items.GetSize();
                call = ChainDelimiter(call, bLast ? part : pTarget->CopyObject(statement, part, -1, true, false));
            }
            items.RemoveAll();
        }
        else if (Is(part, "pointer"))
        {
            AddArgument(call = Chain(call, "pointer"), pTarget->GetFirstChild(part));
            pTarget->DeleteObject(part);
        }
        else if (part != into && !Is(part, "exception::overflow"))
            items.Add(part);
    }
    for (int item : items)
        AddTextArgument(call = Chain(call, "item"), item);
    call = Chain(call, "exec");
    // The receiver takes the chain's place, the chain becomes its value.
    int top = call;
    while (pTarget->GetParent(top) != statement)
        top = pTarget->GetParent(top);
    pTarget->MoveObject(receiver, statement, 0);
    pTarget->DeleteObject(into);
    GetParm().MakeAssignment(receiver, top);
    MakeExpressionStatement(statement);
    ConvertExceptionToTryCatch(statement, CCobolModel::SYM_EXCEPTION_OVERFLOW, kOverflowException);
}

int CCblOoCrStatString::ChainDelimiter(int call, int delimited)
{
    const int delimiter = GetTargetModel()->GetFirstChild(delimited);
    if (delimiter == -1 || Is(delimiter, "size"))
        call = Chain(call, "delimited_by_size");
    else
        AddTextArgument(call = Chain(call, "delimited_by"), delimiter);
    GetTargetModel()->DeleteObject(delimited);
    return call;
}

bool CCblOoCrStatUnstring::Convert()
{
    const CStdArray<int> statements =
        GetTargetModel()->GetSymbolTable().GetUsers(GetSymbolId(CCobolModel::SYM_STAT_UNSTRING));
    for (int statement : statements)
    {
        if (CanConvert(statement))
            ConvertStatement(statement);
    }
    return true;
}

// COUNT IN needs DELIMITER IN before it: into(field, delimiter, count).
bool CCblOoCrStatUnstring::CanConvert(int statement) const
{
    const COoModel* pTarget = GetTargetModel();
    for (int part : pTarget->GetObjectConst(statement).GetSubObjects())
    {
        if (Is(part, "into") && Is(pTarget->GetChild(part, 1), "count"))
            return false;
    }
    return pTarget->GetChildCount(statement) > 0;
}

void CCblOoCrStatUnstring::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const CStdArray<int> parts = pTarget->GetObjectConst(statement).GetSubObjects();
    int call = Chain(parts[0], "unstring");
    for (int part : parts)
    {
        if (Is(part, "delimited"))
            call = ChainDelimiters(call, part);
        else if (Is(part, "into"))
            call = ChainInto(call, part);
        else if (Is(part, "pointer") || Is(part, "tallying"))
        {
            AddArgument(call = Chain(call, Is(part, "pointer") ? "pointer" : "tallying"), pTarget->GetFirstChild(part));
            pTarget->DeleteObject(part);
        }
    }
    Chain(call, "exec");
    MakeExpressionStatement(statement);
    ConvertExceptionToTryCatch(statement, CCobolModel::SYM_EXCEPTION_OVERFLOW, kOverflowException);
}

// A delimiter after ALL (a node of its own before a data item, or inside
// the figurative constant or literal it qualifies) is delimitedByAll.
int CCblOoCrStatUnstring::ChainDelimiters(int call, int delimited)
{
    COoModel* pTarget = GetTargetModel();
    bool bAll = false;
    const CStdArray<int> delimiters = pTarget->GetObjectConst(delimited).GetSubObjects();
    for (int delimiter : delimiters)
    {
        if (Is(delimiter, "all"))
        {
            bAll = true;
            continue;
        }
        const int marker = FindChild(delimiter, "all");
        int operand = delimiter;
        if (marker != -1 && Is(delimiter, "lit::constant"))
        {
            bAll = true;
            pTarget->DeleteObject(marker);
            // ALL 'X': the literal inside; ALL SPACES: the constant itself.
            if (!pTarget->GetObjectConst(pTarget->GetFirstChild(delimiter)).IsValue())
                operand = pTarget->GetFirstChild(delimiter);
        }
        AddTextArgument(call = Chain(call, bAll ? "delimited_by_all" : "delimited_by"), operand);
        bAll = false;
    }
    pTarget->DeleteObject(delimited);
    return call;
}

int CCblOoCrStatUnstring::ChainInto(int call, int into)
{
    COoModel* pTarget = GetTargetModel();
    const CStdArray<int> parts = pTarget->GetObjectConst(into).GetSubObjects();
    call = Chain(call, "into");
    for (int part : parts)
    {
        const bool bWrapped = Is(part, "delimiter") || Is(part, "count");
        AddArgument(call, bWrapped ? pTarget->GetFirstChild(part) : part);
    }
    pTarget->DeleteObject(into);
    return call;
}
