// CLegacyOoCrSqlInlineUpdate and CLegacyOoCrSqlInlineSelectInto.
#include "conversion/legacy_oo/LegacyOoCrSqlInline.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoSqlConverter.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "languages/java/OoModel.h"

#include <vector>

namespace {

// Converts every object of the symbol listed before the first change that
// is still in the model when its turn comes.
template <class Convert>
void ForEachUser(const CTorvaModel& model, int symbol, Convert convert)
{
    for (int object : LiveUsersOf(model, symbol))
    {
        if (model.GetObjectConst(object).IsUsed())
            convert(object);
    }
}

// The first descendant of the object with the symbol, in pre-order; -1.
int FindDescendant(const CTorvaModel& model, int object, int symbol)
{
    for (int i = 0; i < model.GetChildCount(object); ++i)
    {
        const int child = model.GetChild(object, i);
        if (model.GetSymbolId(child) == symbol)
            return child;
        const int found = FindDescendant(model, child, symbol);
        if (found >= 0)
            return found;
    }
    return -1;
}

// The characters of a quoted SQL literal: the quotes off, a doubled quote
// inside single.
CStdString UnquoteSqlString(const CStdString& text)
{
    if (text.GetLength() < 2 || text[0] != '\'' || text[text.GetLength() - 1] != '\'')
        return text;
    CStdString inner = text.Mid(1, text.GetLength() - 2);
    inner.Replace("''", "'");
    return inner;
}

} // namespace

// ============================================================================
// CLegacyOoCrSqlInlineUpdate
// ============================================================================

bool CLegacyOoCrSqlInlineUpdate::Convert()
{
    for (int position : {LEGACY_SYM_SQL_STAT_DELETE, LEGACY_SYM_SQL_STAT_INSERT, LEGACY_SYM_SQL_STAT_UPDATE})
        ForEachUser(*GetTargetModel(), GetSymbolId(position), [this](int statement) { ConvertStatement(statement); });
    return true;
}

void CLegacyOoCrSqlInlineUpdate::ConvertStatement(int statement)
{
    COoModel& target = *GetTargetModel();
    const int block = target.GetParent(statement);
    // A data-change statement inside a query, or one outside an EXEC SQL
    // block, is not a statement of its own.
    if (block < 0 || target.GetSymbolId(block) != GetSymbolId(LEGACY_SYM_EXEC_SQL))
        return;
    for (int up = target.GetParent(statement); up >= 0; up = target.GetParent(up))
    {
        if (target.GetSymbolId(up) == GetSymbolId(LEGACY_SYM_FROM))
            return;
    }
    if (ConvertInsertRecord(statement) || ConvertUpdateCurrentOf(statement) || ConvertDeleteCurrentOf(statement))
        return;
    CLegacyOoSqlConverter(*this).ConvertToCallChain(statement, Parm().GetMethodName("sql"));
}

int CLegacyOoCrSqlInlineUpdate::FindRecordClass(int record) const
{
    const COoModel& target = *GetTargetModel();
    const int declaration = record >= 0 ? target.GetLinkedObject(record) : -1;
    const int type = declaration >= 0 ? target.FindChildBySymbol(declaration, OO_SYM_TYPE) : -1;
    const int name = type >= 0 ? target.GetFirstChild(type) : -1;
    if (name < 0)
        return -1;
    const int linked = target.GetLinkedObject(name);
    if (linked >= 0)
        return target.GetSymbolId(linked) == OO_SYM_CLASS ? linked : -1;
    // A class the conversion declared names its type by value only: the
    // class of that name, the one nearest the record's declaration.
    const CStdString className = target.GetValueText(name);
    int found = -1;
    int foundDepth = -1;
    for (int cls : LiveUsersOf(target, OO_SYM_CLASS))
    {
        if (!target.IsDeclaration(cls) || target.GetValueText(cls) != className)
            continue;
        int depth = 0;
        for (int up = target.GetParent(cls); up >= 0 && !target.IsAncestor(up, declaration); up = target.GetParent(up))
            ++depth;
        if (found < 0 || depth < foundDepth)
        {
            found = cls;
            foundDepth = depth;
        }
    }
    return found;
}

bool CLegacyOoCrSqlInlineUpdate::ConvertInsertRecord(int statement)
{
    COoModel& target = *GetTargetModel();
    if (target.GetSymbolId(statement) != GetSymbolId(LEGACY_SYM_SQL_STAT_INSERT))
        return false;
    CStdArray<int> hosts;
    CStdArray<int> intos;
    CLegacyOoSqlConverter(*this).GetSqlText(statement, hosts, intos);
    if (hosts.GetSize() != 1)
        return false;
    // The one value is a record, alone or with its indicator array.
    int record = hosts[0];
    int indicator = -1;
    if (target.GetSymbolId(record) == GetSymbolId(LEGACY_SYM_HOST))
    {
        indicator = target.GetChild(record, 1);
        record = target.GetChild(record, 0);
    }
    // INSERT INTO T VALUES (:REC): the values are the record alone, not an
    // expression of it or a column list's single value.
    const int values = target.FindChildBySymbol(statement, target.GetSymbolTable().FindSymbol("values", ""));
    const int into = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_INTO));
    if (values < 0 || into < 0 || target.GetChildCount(values) != 1 || target.GetChild(values, 0) != hosts[0] ||
        target.GetChildCount(into) != 1)
        return false;
    const int cls = FindRecordClass(record);
    if (cls < 0)
        return false;
    // The table the record's class is an entity of (its Table annotation).
    CStdString classTable;
    for (int i = 0; i < target.GetChildCount(cls); ++i)
    {
        const int child = target.GetChild(cls, i);
        const int type =
            target.GetSymbolId(child) == OO_SYM_ANNOTATION ? target.FindChildBySymbol(child, OO_SYM_TYPE) : -1;
        if (type >= 0 && target.GetFirstChild(type) >= 0 && target.GetValueText(target.GetFirstChild(type)) == "Table")
        {
            const int literal = target.FindChildBySymbol(child, OO_SYM_LITERAL_STRING);
            if (literal >= 0)
                classTable = target.GetValueText(literal);
        }
    }
    if (classTable.IsEmpty())
        return false;
    const int tableRef = target.GetFirstChild(into);
    const CStdString table = GetSourceModel()->GetSourceText(target.GetExternalId(tableRef));

    // Another table than the record's is named first; the runtime inserts
    // into one with special fields by a call of its own.
    const bool bOtherTable = table.CompareNoCase(classTable) != 0;
    const bool bSpecial = bOtherTable && Parm().HasSpecialFields(table);
    if (bSpecial)
        CStdRunTimeInfo::Current().Error("Table '%s' has special fields.", table.GetString());
    const int block = target.GetParent(statement);
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    const int call =
        target.AddCall(block, Parm().GetMethodName(bSpecial ? "insert_record_special" : "insert_record"), 0);
    if (bOtherTable)
        target.AddStringArgument(call, table, -1);
    target.MoveObject(record, target.CreateDefinition(call, target.GetArgumentSymbol()), -1);
    if (indicator >= 0)
        target.MoveObject(indicator, target.CreateDefinition(call, target.GetArgumentSymbol()), -1);
    target.DeleteObject(statement);
    return true;
}

int CLegacyOoCrSqlInlineUpdate::FindCurrentOfCursor(int statement) const
{
    const COoModel& target = *GetTargetModel();
    const int where = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_WHERE));
    if (where < 0)
        return -1;
    // WHERE CURRENT OF c: the cursor is the clause's only sub-object.
    const int first = target.GetChild(where, 0);
    if (first >= 0 && target.GetSymbolId(first) == GetSymbolId(LEGACY_SYM_CURSOR))
        return first;
    const int currentOf = FindDescendant(target, where, GetSymbolId(LEGACY_SYM_CURRENT_OF));
    return currentOf >= 0 ? FindDescendant(target, currentOf, GetSymbolId(LEGACY_SYM_CURSOR)) : -1;
}

CStdString CLegacyOoCrSqlInlineUpdate::GetCursorVariableName(int cursor) const
{
    // The cursor rule linked the reference to the cursor's variable, whose
    // name differs from the cursor's when a data item has that name.
    const COoModel& target = *GetTargetModel();
    const int variable = target.GetLinkedObject(cursor);
    if (variable != -1 && target.HasSymbol(variable, OO_SYM_VARIABLE) && target.IsDeclaration(variable))
        return target.GetValueText(variable);
    return Parm().GetVariableName(target.GetValueText(cursor));
}

CLegacyOoCrSqlInlineUpdate::EUpdateValue CLegacyOoCrSqlInlineUpdate::ClassifyUpdateValue(int value) const
{
    const COoModel& target = *GetTargetModel();
    const CStdString source = GetSourceModel()->GetSourceText(target.GetExternalId(value));
    const CStdString constant = target.GetValueText(value);
    if (constant.CompareNoCase("NULL") == 0 || source.CompareNoCase("NULL") == 0)
        return EUpdateValue::Null;
    if (target.GetSymbolId(value) == GetSymbolId(LEGACY_SYM_HOST) || CLegacyOoSqlConverter(*this).IsHostVariable(value))
        return EUpdateValue::Host;
    if (source.StartsWith("'"))
        return EUpdateValue::Quoted;
    const CTorvaSymbolTable& symbols = target.GetSymbolTable();
    const int symbol = target.GetSymbolId(value);
    if (symbol >= 0 && (symbol == symbols.FindSymbol("lit", "integer") || symbol == symbols.FindSymbol("lit", "real")))
        return EUpdateValue::Plain;
    // Any other value is SQL the runtime evaluates: a special register, a
    // function, arithmetic of host variables. A column's value is the
    // row's, which only the statement itself could read, and DEFAULT is
    // the table's: neither can be passed.
    const int symColumn = symbols.FindSymbol("ident", "");
    if (source.CompareNoCase("DEFAULT") == 0 || (symColumn >= 0 && symbol == symColumn) ||
        (symColumn >= 0 && FindDescendant(target, value, symColumn) >= 0))
        return EUpdateValue::Unsupported;
    return EUpdateValue::Evaluated;
}

void CLegacyOoCrSqlInlineUpdate::AddEvaluatedValue(int parameter, int value)
{
    // evalQueryColumnExpression(Object.class, "CURRENT TIMESTAMP"): the
    // value's text, a "?" for each host variable, the variables beside it.
    COoModel& target = *GetTargetModel();
    CLegacyOoSqlConverter sql(*this);
    CStdArray<int> hosts;
    const CStdString text = sql.GetExpressionText(value, hosts);
    const int eval = target.AddCall(parameter, Parm().GetMethodName("eval_query_column_expression"), -1);
    target.AddAccess(target.CreateDefinition(eval, target.GetArgumentSymbol()), "Object", "class", -1, OO_SYM_CLASS,
                     OO_SYM_CLASS);
    target.AddStringArgument(eval, text, -1);
    const int symHost = GetSymbolId(LEGACY_SYM_HOST);
    for (int entry : hosts)
    {
        const int variable = target.GetSymbolId(entry) == symHost && symHost >= 0 ? target.GetChild(entry, 0) : entry;
        target.MoveObject(variable, target.CreateDefinition(eval, target.GetArgumentSymbol()), -1);
    }
    target.DeleteObject(value);
}

bool CLegacyOoCrSqlInlineUpdate::ConvertUpdateCurrentOf(int statement)
{
    COoModel& target = *GetTargetModel();
    if (target.GetSymbolId(statement) != GetSymbolId(LEGACY_SYM_SQL_STAT_UPDATE))
        return false;
    const int cursor = FindCurrentOfCursor(statement);
    if (cursor < 0)
        return false;
    // The SET list: the parent of its first assignment.
    const int firstAssignment = FindDescendant(target, statement, GetSymbolId(LEGACY_SYM_SQL_EXPR_SET));
    if (firstAssignment < 0)
        return false;
    const int set = target.GetParent(firstAssignment);
    std::vector<int> assignments;
    for (int i = 0; i < target.GetChildCount(set); ++i)
        assignments.push_back(target.GetChild(set, i));
    // A value the cursor's update cannot be given leaves the statement as
    // it stands (and reported), not half converted.
    for (int assignment : assignments)
    {
        if (ClassifyUpdateValue(target.GetChild(assignment, 1)) == EUpdateValue::Unsupported)
            return true;
    }
    const int block = target.GetParent(statement);
    const CStdString variable = GetCursorVariableName(cursor);
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    int chain = target.CreateArrayReference(block, variable, OO_SYM_VARIABLE);
    for (int assignment : assignments)
    {
        const int column = target.GetChild(assignment, 0);
        const int value = target.GetChild(assignment, 1);
        const CStdString columnName = GetSourceModel()->GetSourceText(target.GetExternalId(column));
        const EUpdateValue kind = ClassifyUpdateValue(value);
        chain =
            target.AppendMethodCall(chain, Parm().GetMethodName(kind == EUpdateValue::Null ? "update_null" : "update"));
        target.AddStringArgument(chain, columnName, -1);
        if (kind == EUpdateValue::Null)
            continue;
        const int parameter = target.CreateDefinition(chain, target.GetArgumentSymbol());
        if (kind == EUpdateValue::Host && target.GetSymbolId(value) == GetSymbolId(LEGACY_SYM_HOST))
        {
            const int indicator = target.GetChild(value, 1);
            target.MoveObject(target.GetChild(value, 0), parameter, -1);
            target.MoveObject(indicator, target.CreateDefinition(chain, target.GetArgumentSymbol()), -1);
        }
        else if (kind == EUpdateValue::Quoted)
        {
            // A quoted SQL literal: its characters, not the quotes.
            const CStdString source = GetSourceModel()->GetSourceText(target.GetExternalId(value));
            target.AddStringLiteral(parameter, UnquoteSqlString(source), -1);
        }
        else if (kind == EUpdateValue::Evaluated)
            AddEvaluatedValue(parameter, value);
        else
            target.MoveObject(value, parameter, -1);
    }
    target.AppendMethodCall(chain, Parm().GetMethodName("update_row"));
    target.DeleteObject(statement);
    return true;
}

bool CLegacyOoCrSqlInlineUpdate::ConvertDeleteCurrentOf(int statement)
{
    COoModel& target = *GetTargetModel();
    if (target.GetSymbolId(statement) != GetSymbolId(LEGACY_SYM_SQL_STAT_DELETE))
        return false;
    const int cursor = FindCurrentOfCursor(statement);
    if (cursor < 0)
        return false;
    const int block = target.GetParent(statement);
    const CStdString variable = GetCursorVariableName(cursor);
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    const int chain = target.CreateArrayReference(block, variable, OO_SYM_VARIABLE);
    target.AppendMethodCall(chain, Parm().GetMethodName("delete_row"));
    target.DeleteObject(statement);
    return true;
}

// ============================================================================
// CLegacyOoCrSqlInlineSelectInto
// ============================================================================

bool CLegacyOoCrSqlInlineSelectInto::Convert()
{
    ForEachUser(*GetTargetModel(), GetSymbolId(LEGACY_SYM_SQL_STAT_SELECT),
                [this](int statement) { ConvertSelectInto(statement); });
    return true;
}

void CLegacyOoCrSqlInlineSelectInto::ConvertSelectInto(int statement)
{
    COoModel& target = *GetTargetModel();
    const int block = target.GetParent(statement);
    if (block < 0 || target.GetSymbolId(block) != GetSymbolId(LEGACY_SYM_EXEC_SQL))
        return;
    const int select = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_SELECT));
    if (select < 0 || target.FindChildBySymbol(select, GetSymbolId(LEGACY_SYM_INTO)) < 0)
        return;
    CLegacyOoSqlConverter(*this).ConvertToCallChain(statement, Parm().GetMethodName("sql_into"));
}
