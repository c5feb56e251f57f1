// The refactoring rules of the JCL conversion.
#include "conversion/jcl/JclJavaRefactor.h"

#include "conversion/jcl/JclStatementReader.h"

namespace {

constexpr const char* kLibraryDdNames[] = {"COPYIB", "STEPLIB", "JOBLIB"};

// The users of the symbol, copied: the rules delete and move while they walk.
CStdArray<int> UsersOf(const CJclModel& model, int symbol)
{
    return model.GetSymbolTable().GetUsers(symbol);
}

bool IsUsed(const CJclModel& model, int object)
{
    return model.IsValidObjectId(object) && !model.GetObjectConst(object).IsUnused();
}

// The DD statement a data line belongs to: its parent, or the parent of its
// in-stream document.
int OwningDd(const CJclModel& model, int line)
{
    int parent = model.GetParent(line);
    if (model.GetSymbolId(parent) == JCL_SYM_HERE_DOCUMENT)
        parent = model.GetParent(parent);
    return model.GetSymbolId(parent) == JCL_SYM_STAT_DD ? parent : -1;
}

// The data line ends the DD's in-stream data with the DD's own delimiter:
// it is the first of the DD's lines that begins with it.
bool IsOwnDelimiter(const CJclModel& model, int line)
{
    const int dd = OwningDd(model, line);
    if (dd == -1)
        return false;
    CJclStatementReader reader(model);
    const CStdString delimiter = CJclStatementReader::StripApostrophes(reader.KeywordSource(dd, "DLM"));
    if (delimiter.IsEmpty())
        return false;
    CStdArray<int> lines;
    reader.DataLinesOf(dd, lines);
    for (int other : lines)
    {
        if (model.GetValueText(other).StartsWith(delimiter.GetString()))
            return other == line;
    }
    return false;
}

} // namespace

// ============================================================================
// refactor_card_data
// ============================================================================

bool CJclJavaRefactorCardData::Apply()
{
    if (CJclModel* pModel = GetModel())
        RemoveDelimiters(*pModel);
    return true;
}

void CJclJavaRefactorCardData::RemoveDelimiters(CJclModel& model)
{
    for (int symbol : {JCL_SYM_DATA, JCL_SYM_TEXT_DATA})
    {
        for (int line : UsersOf(model, symbol))
        {
            if (!IsUsed(model, line))
                continue;
            CStdString text = model.GetValueText(line);
            text.Trim();
            if (text != DELIMITER && !(symbol == JCL_SYM_TEXT_DATA && IsOwnDelimiter(model, line)))
                continue;
            const int parent = model.GetParent(line);
            model.DeleteObject(line);
            if (parent != -1 && parent != model.GetRoot() && model.GetChildCount(parent) == 0)
                model.DeleteObject(parent);
        }
    }
}

// ============================================================================
// refactor_data_definitions
// ============================================================================

bool CJclJavaRefactorDataDefinitions::Apply()
{
    if (CJclModel* pModel = GetModel())
    {
        for (const char* name : kLibraryDdNames)
            RemoveLibraryDd(*pModel, name);
    }
    return true;
}

void CJclJavaRefactorDataDefinitions::RemoveLibraryDd(CJclModel& model, const char* ddName)
{
    CJclStatementReader reader(model);
    for (int dd : UsersOf(model, JCL_SYM_STAT_DD))
    {
        if (!IsUsed(model, dd) || reader.DdNameOf(dd).CompareNoCase(ddName) != 0)
            continue;
        for (int next = model.GetNextSibling(dd);
             next != -1 && model.GetSymbolId(next) == JCL_SYM_STAT_DD && reader.DdNameOf(next).IsEmpty();
             next = model.GetNextSibling(dd))
            model.DeleteObject(next);
        model.DeleteObject(dd);
    }
}

const char* const* CJclJavaRefactorDataDefinitions::LibraryDdNames(int& count)
{
    count = static_cast<int>(sizeof(kLibraryDdNames) / sizeof(kLibraryDdNames[0]));
    return kLibraryDdNames;
}

// ============================================================================
// refactor_hierarchy
// ============================================================================

bool CJclJavaRefactorHierarchy::Apply()
{
    if (CJclModel* pModel = GetModel())
    {
        NestIfBlocks(*pModel);
        NestInstreamData(*pModel);
        NestStepStatements(*pModel);
    }
    return true;
}

void CJclJavaRefactorHierarchy::NestIfBlocks(CJclModel& model)
{
    // The last IF first: an IF inside another is nested before its outer
    // one, so each IF walks and moves only its own statements, an inner IF
    // among them as one, while the tree is still shallow. The outcome is
    // that of the first IF first: an IF nested whole holds as many ENDIFs
    // as IFs and no region break, so the outer IF counts the same depth
    // and sees the same breaks.
    const CStdArray<int> statements = UsersOf(model, JCL_SYM_STAT_IF);
    std::unordered_set<int> nested;
    for (int i = statements.GetSize() - 1; i >= 0; --i)
    {
        if (IsUsed(model, statements[i]) && NestIfBlock(model, statements[i], nested))
            nested.insert(statements[i]);
    }
}

bool CJclJavaRefactorHierarchy::NestIfBlock(CJclModel& model, int statement, const std::unordered_set<int>& nested)
{
    int depth = 1;
    bool bRegion = false;
    int elseStatement = -1;
    CStdArray<int> thenPart;
    CStdArray<int> elsePart;
    const int mark = model.FindChildBySymbol(statement, JCL_SYM_STAT_THEN);
    for (int sibling = model.GetNextSibling(statement); sibling != -1; sibling = model.GetNextSibling(sibling))
    {
        const int symbol = model.GetSymbolId(sibling);
        const bool bBreaksRegion = symbol == JCL_SYM_STAT_IF || symbol == JCL_SYM_STAT_ELSE ||
                                   symbol == JCL_SYM_STAT_ENDIF || symbol == JCL_SYM_STAT_EXEC ||
                                   symbol == JCL_SYM_STEP;
        if (bRegion && bBreaksRegion)
        {
            // Left flat; the empty THEN mark would make it look nested.
            if (mark != -1 && model.GetChildCount(mark) == 0)
                model.DeleteObject(mark);
            return false;
        }
        if (symbol == JCL_SYM_PREP_INCLUDE_IF)
            bRegion = true;
        else if (symbol == JCL_SYM_PREP_ENDINCL)
            bRegion = false;
        else if (symbol == JCL_SYM_STAT_IF && nested.count(sibling) == 0)
            ++depth;
        else if (symbol == JCL_SYM_STAT_ELSE && depth == 1)
            elseStatement = sibling;
        else if (symbol == JCL_SYM_STAT_ENDIF && --depth == 0)
        {
            model.DeleteObject(sibling);
            break;
        }
        (elseStatement != -1 ? elsePart : thenPart).Add(sibling);
    }
    const int then =
        mark != -1 && model.GetChildCount(mark) == 0 ? mark : model.CreateDefinition(statement, JCL_SYM_STAT_THEN);
    model.MoveObject(then, statement, -1);
    for (int object : thenPart)
        model.MoveObject(object, then, -1);
    if (elseStatement != -1)
    {
        model.MoveObject(elseStatement, statement, -1);
        for (int object : elsePart)
        {
            if (object != elseStatement)
                model.MoveObject(object, elseStatement, -1);
        }
    }
    return true;
}

void CJclJavaRefactorHierarchy::NestInstreamData(CJclModel& model)
{
    for (int dd : UsersOf(model, JCL_SYM_STAT_DD))
    {
        if (!IsUsed(model, dd))
            continue;
        for (int next = model.GetNextSibling(dd); next != -1 && model.GetSymbolId(next) == JCL_SYM_TEXT_DATA;
             next = model.GetNextSibling(dd))
            model.MoveObject(next, dd, -1);
    }
}

void CJclJavaRefactorHierarchy::NestStepStatements(CJclModel& model)
{
    for (int exec : UsersOf(model, JCL_SYM_STAT_EXEC))
    {
        if (!IsUsed(model, exec))
            continue;
        CStdArray<int> collected;
        bool bOther = false;
        for (int next = model.GetNextSibling(exec); next != -1; next = model.GetNextSibling(next))
        {
            const int symbol = model.GetSymbolId(next);
            if (symbol == JCL_SYM_STAT_EXEC)
                break;
            if (symbol != JCL_SYM_STAT_DD && symbol != JCL_SYM_TEXT_COMMENT && symbol != JCL_SYM_TEXT_DATA)
            {
                bOther = true;
                break;
            }
            collected.Add(next);
        }
        if (bOther)
            continue;
        // Comments at the end stand between the steps.
        while (!collected.IsEmpty() && model.GetSymbolId(collected[collected.GetSize() - 1]) == JCL_SYM_TEXT_COMMENT)
            collected.RemoveAt(collected.GetSize() - 1);
        for (int object : collected)
            model.MoveObject(object, exec, -1);
    }
}
