// CLegacyOoCrSqlInlineCursor: DECLARE CURSOR, OPEN, FETCH and CLOSE become
// call chains on a DbCursor variable.
#include "conversion/legacy_oo/LegacyOoCrSqlCursor.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoSqlConverter.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "languages/java/OoModel.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kCursorClass = "DbCursor";
constexpr const char* kCursorFactory = "newDbCursor";
constexpr const char* kFetchMethod = "fetch";
constexpr const char* kNameSuffix = "Cursor";

} // namespace

bool CLegacyOoCrSqlInlineCursor::Convert()
{
    m_hosts.clear();
    m_names.clear();
    m_sql.clear();
    m_sqlAtOpen.clear();
    m_declarations.clear();
    const COoModel& target = *GetTargetModel();
    for (int cursor : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_CURSOR)))
    {
        if (target.IsDeclaration(cursor))
            ConvertDeclare(cursor);
    }
    for (int statement : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_PLSQL_STAT_OPEN)))
        ConvertOpen(statement);
    for (int statement : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_PLSQL_STAT_CLOSE)))
        ConvertClose(statement);
    for (int statement : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_PLSQL_STAT_FETCH)))
        ConvertFetch(statement);
    // The declarations served every OPEN (their host variables were copied).
    COoModel& model = *GetTargetModel();
    for (int declaration : m_declarations)
    {
        if (model.GetObjectConst(declaration).IsUsed())
            model.DeleteObject(declaration);
    }
    return true;
}

int CLegacyOoCrSqlInlineCursor::FindBlock(int statement) const
{
    const COoModel& target = *GetTargetModel();
    const int symExecSql = GetSymbolId(LEGACY_SYM_EXEC_SQL);
    int up = target.GetParent(statement);
    for (int level = 0; up >= 0 && level < 2; ++level, up = target.GetParent(up))
    {
        if (target.GetSymbolId(up) == symExecSql)
            return up;
    }
    return -1;
}

int CLegacyOoCrSqlInlineCursor::FindDeclaration(int reference) const
{
    const int declaration = GetTargetModel()->GetLinkedObject(reference);
    return m_names.count(declaration) != 0 ? declaration : -1;
}

CStdString CLegacyOoCrSqlInlineCursor::GetCursorVariableName(int object)
{
    const COoModel& target = *GetTargetModel();
    if (!target.IsDeclaration(object))
    {
        const int declaration = FindDeclaration(object);
        return declaration >= 0 ? m_names[declaration] : Parm().GetVariableName(target.GetValueText(object));
    }
    CStdString name = Parm().GetVariableName(target.GetValueText(object));
    // A variable of that name already (a data item, say): the cursor's own
    // gets the suffix.
    for (int variable : LiveUsersOf(target, OO_SYM_VARIABLE))
    {
        if (target.IsDeclaration(variable) && target.GetValueText(variable) == name)
        {
            name += kNameSuffix;
            break;
        }
    }
    m_names[object] = name;
    return name;
}

bool CLegacyOoCrSqlInlineCursor::IsUpdatedInPlace(int cursor) const
{
    const COoModel& target = *GetTargetModel();
    CStdArray<int> links;
    target.GetDownlinks(cursor, links, true);
    const int symWhere = GetSymbolId(LEGACY_SYM_WHERE);
    const int symCurrentOf = GetSymbolId(LEGACY_SYM_CURRENT_OF);
    for (int link : links)
    {
        const int parent = target.GetParent(link);
        const int symbol = target.GetSymbolId(parent);
        if (parent >= 0 && ((symbol == symWhere && symWhere >= 0) || (symbol == symCurrentOf && symCurrentOf >= 0)))
            return true;
    }
    return false;
}

void CLegacyOoCrSqlInlineCursor::ConvertDeclare(int cursor)
{
    COoModel& target = *GetTargetModel();
    const CTorvaModel& source = *GetSourceModel();
    CLegacyOoSqlConverter sql(*this);
    const int query = sql.FindCursorQuery(cursor);
    // The program rule takes declarations out of their place; the block
    // stays where the source has it (a target object keeps its source id).
    const int block = sql.FindSourceBlock(cursor);
    // A cursor over a prepared statement has no query of its own.
    if (query < 0 || block < 0 || block == target.GetExternalId(cursor))
        return;
    const bool bInCode = target.IsValidObjectId(block) && target.GetObjectConst(block).IsUsed() &&
                         target.GetSymbolId(block) == GetSymbolId(LEGACY_SYM_EXEC_SQL) &&
                         target.FindAncestorBySymbol(block, OO_SYM_METHOD) >= 0;
    const int method = bInCode ? target.FindAncestorBySymbol(block, OO_SYM_METHOD) : -1;
    // Used only in its own method (not the run method): a local variable.
    bool bField = method < 0 || method == GetRunMethod();
    CStdArray<int> links;
    target.GetDownlinks(cursor, links, true);
    for (int link : links)
        bField = bField || target.FindAncestorBySymbol(link, OO_SYM_METHOD) != method;
    const int holder = bField ? GetMainClassBody() : target.FindChildBySymbol(method, OO_SYM_CODE_BLOCK);
    if (holder < 0)
        return;
    int position = 0;
    for (int i = 0; i < target.GetChildCount(holder); ++i)
    {
        if (target.GetSymbolId(target.GetChild(holder, i)) == OO_SYM_VARIABLE)
            position = i + 1;
    }
    if (bInCode && target.GetParent(block) == holder)
    {
        int blockIndex = 0;
        int parent = -1;
        target.GetParentAndIndex(block, parent, blockIndex);
        position = std::min(position, blockIndex);
    }
    const CStdString name = GetCursorVariableName(cursor);
    SCursorSql& cursorSql = m_sql[cursor];
    CStdArray<int> intos;
    cursorSql.text = sql.GetSqlText(cursor, m_hosts[cursor], intos);
    cursorSql.bWithHold = target.GetChildValueTextByName(cursor, "with", "").CompareNoCase("HOLD") == 0;
    cursorSql.bForUpdate = IsUpdatedInPlace(cursor);
    // The attributes before CURSOR are not in the model: the source says
    // whether the cursor scrolls.
    CStdString head = source.GetSourceText(block).Left(
        std::max(0, source.GetSourceOffset(target.GetExternalId(query)) - source.GetSourceOffset(block)));
    head.MakeUpper();
    head.Replace("\n", " ");
    head.Replace("\r", " ");
    cursorSql.bScrollable = head.Find(" SCROLL ") >= 0;

    // The variable is made at once, so that no path reaches its use with a
    // null: a field as well as a local one.
    const int variable = target.AddVariable(holder, name, kCursorClass, CStdString(), position);
    const int factory = target.AddCall(target.CreateDefinition(variable, OO_SYM_EXPR_INIT), kCursorFactory, -1);
    target.AddStringArgument(factory, name, -1);
    const int declare = target.GetParent(cursor);
    m_declarations.insert(declare >= 0 && declare != block && target.GetChildCount(declare) == 1 ? declare : cursor);
    if (!bInCode)
    {
        // Declared among the data: the query is given to the cursor at each
        // OPEN, where the statement runs.
        if (target.IsValidObjectId(block) && target.GetObjectConst(block).IsUsed() &&
            target.GetSymbolId(block) == GetSymbolId(LEGACY_SYM_EXEC_SQL))
            m_declarations.insert(block);
        m_sqlAtOpen.insert(cursor);
        return;
    }
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    AddSetSql(block, cursor);
}

void CLegacyOoCrSqlInlineCursor::AddSetSql(int statement, int cursor)
{
    COoModel& target = *GetTargetModel();
    const SCursorSql& cursorSql = m_sql[cursor];
    int chain = target.CreateArrayReference(statement, m_names[cursor], OO_SYM_VARIABLE);
    chain = target.AppendMethodCall(chain, Parm().GetMethodName("set_sql"));
    CLegacyOoSqlConverter(*this).AddSqlTextArgument(target.CreateDefinition(chain, target.GetArgumentSymbol()),
                                                    cursorSql.text);
    if (cursorSql.bScrollable)
        chain = target.AppendMethodCall(chain, Parm().GetMethodName("scrollable"));
    if (cursorSql.bWithHold)
        chain = target.AppendMethodCall(chain, Parm().GetMethodName("with_hold"));
    if (cursorSql.bForUpdate)
        target.AppendMethodCall(chain, Parm().GetMethodName("for_update"));
}

void CLegacyOoCrSqlInlineCursor::ConvertOpen(int statement)
{
    COoModel& target = *GetTargetModel();
    const int block = FindBlock(statement);
    const int reference = target.GetChild(statement, 0);
    const int declaration = reference >= 0 ? FindDeclaration(reference) : -1;
    if (block < 0 || declaration < 0)
        return;
    const CStdString name = GetCursorVariableName(reference);
    if (m_sqlAtOpen.count(declaration) != 0)
    {
        int parent = -1;
        int position = -1;
        target.GetParentAndIndex(block, parent, position);
        const int setSql = target.CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, position);
        target.CopyTokenRange(block, setSql);
        AddSetSql(setSql, declaration);
    }
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    int chain = target.CreateArrayReference(block, name, OO_SYM_VARIABLE);
    chain = target.AppendMethodCall(chain, Parm().GetMethodName("open"));
    CLegacyOoSqlConverter sql(*this);
    const int usingClause = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_USING));
    if (usingClause >= 0)
    {
        CStdArray<int> hosts;
        for (int i = 0; i < target.GetChildCount(usingClause); ++i)
            hosts.Add(target.GetChild(usingClause, i));
        sql.AddBindCalls(chain, hosts);
    }
    else
    {
        // The values of the query's host variables when the cursor opens.
        sql.AddBindCalls(chain, m_hosts[declaration], true);
    }
    target.AppendMethodCall(chain, Parm().GetMethodName("execute"));
    target.DeleteObject(statement);
}

void CLegacyOoCrSqlInlineCursor::ConvertFetch(int statement)
{
    COoModel& target = *GetTargetModel();
    const int block = FindBlock(statement);
    const int from = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_FROM));
    const int into = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_INTO));
    const int reference = from >= 0 ? target.GetChild(from, 0) : -1;
    if (block < 0 || into < 0 || reference < 0 || FindDeclaration(reference) < 0)
        return;
    // Only the next row: another orientation is left as it is.
    const CStdString orientation = target.GetChildValueTextByName(statement, "property", "");
    if (!orientation.IsEmpty() && orientation.CompareNoCase("NEXT") != 0)
        return;
    const CStdString name = GetCursorVariableName(reference);
    CStdArray<int> intos;
    for (int i = 0; i < target.GetChildCount(into); ++i)
        intos.Add(target.GetChild(into, i));
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    int chain = target.CreateArrayReference(block, name, OO_SYM_VARIABLE);
    chain = target.AppendMethodCall(chain, kFetchMethod);
    CLegacyOoSqlConverter sql(*this);
    sql.AddIntoCalls(chain, intos);
    target.AppendMethodCall(chain, Parm().GetMethodName("execute"));
    target.DeleteObject(statement);
}

void CLegacyOoCrSqlInlineCursor::ConvertClose(int statement)
{
    COoModel& target = *GetTargetModel();
    const int block = FindBlock(statement);
    const int reference = target.GetChild(statement, 0);
    if (block < 0 || reference < 0 || FindDeclaration(reference) < 0)
        return;
    const CStdString name = GetCursorVariableName(reference);
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    const int chain = target.CreateArrayReference(block, name, OO_SYM_VARIABLE);
    target.AppendMethodCall(chain, Parm().GetMethodName("close_cursor"));
    target.DeleteObject(statement);
}
