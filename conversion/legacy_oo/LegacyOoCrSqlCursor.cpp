// CLegacyOoCrSqlInlineCursor: DECLARE CURSOR, OPEN, FETCH and CLOSE become
// call chains on a DbCursor variable, PREPARE an assignment of a
// DbPreparedStatement field.
#include "conversion/legacy_oo/LegacyOoCrSqlCursor.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoSqlConverter.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "languages/java/OoModel.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Rewrites the cursor statements of embedded SQL in the target model into calls on a cursor
// variable. Convert handles PREPARE first, then the cursor declarations, which fill tables of
// names, SQL texts and host variables keyed by the cursor's object id. OPEN, CLOSE and FETCH come
// after them and act on a cursor found in those tables. Each conversion turns the exec-sql block
// into an expression statement, builds the call chain in it, moves the operands it needs out of
// the old statement and then deletes that. A statement that fails its checks is left as it was.
constexpr const char* kCursorClass = "DbCursor";
constexpr const char* kCursorFactory = "newDbCursor";
constexpr const char* kFetchMethod = "fetch";
constexpr const char* kFetchUsingMethod = "fetchUsing";
constexpr const char* kOpenUsingMethod = "openUsing";
constexpr const char* kOrderMethod = "order";
constexpr const char* kSetStatementMethod = "setStatement";
constexpr const char* kNameSuffix = "Cursor";
constexpr const char* kStatementClass = "DbPreparedStatement";
// The runtime's fetch orientations: the type and its import.
constexpr const char* kModeClass = "Mode";
constexpr const char* kModeImport = "nl.hollowbrook.sql.CursorFetchBuilder.Mode";

// The orientations of FETCH the runtime has a mode for, and whether each
// takes a row count (ABSOLUTE n, RELATIVE n).
struct SOrientation
{
    const char* word;
    // CanOrder demands a row count exactly when this is true and refuses one when it is false.
    bool bCounted;
};
// A word missing here leaves its FETCH unconverted. The word also becomes the name of the Mode
// constant, by way of GetConstantName, so a new entry needs a matching constant in the runtime.
constexpr SOrientation kOrientations[] = {
    {"NEXT", false},   {"PRIOR", false}, {"FIRST", false},   {"LAST", false},    {"CURRENT", false},
    {"BEFORE", false}, {"AFTER", false}, {"ABSOLUTE", true}, {"RELATIVE", true},
};

// The orientation word's entry; null for a word the runtime has no mode for.
const SOrientation* FindOrientation(const CStdString& word)
{
    for (const SOrientation& orientation : kOrientations)
    {
        if (word.CompareNoCase(orientation.word) == 0)
            return &orientation;
    }
    return nullptr;
}

// The SQL text a string literal of the program holds: its quotes taken
// off, a doubled quote inside it made single.
CStdString SqlStringContent(const CStdString& literal)
{
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    // Text without enclosing single quotes comes back unchanged; 'A = ''X''' becomes A = 'X'.
    if (literal.GetLength() < 2 || literal[0] != '\'' || literal[literal.GetLength() - 1] != '\'')
        return literal;
    CStdString text = literal.Mid(1, literal.GetLength() - 2);
    text.Replace("''", "'");
    return text;
}

// The first object with the symbol in the subtree of the object (itself
// included), in pre-order; -1.
int FindDescendantBySymbol(const CTorvaModel& model, int object, int symbol)
{
    // A symbol the table does not know has a negative id, so the search ends here with "not found"
    // instead of comparing against it.
    if (object < 0 || symbol < 0)
        return -1;
    if (model.GetSymbolId(object) == symbol)
        return object;
    for (int i = 0; i < model.GetChildCount(object); ++i)
    {
        const int found = FindDescendantBySymbol(model, model.GetChild(object, i), symbol);
        if (found >= 0)
            return found;
    }
    return -1;
}

} // namespace

bool CLegacyOoCrSqlInlineCursor::Convert()
{
    // The tables are keyed by object ids and names of one model; entries left from an earlier
    // conversion could match unrelated objects.
    m_hosts.clear();
    m_names.clear();
    m_sql.clear();
    m_sqlAtOpen.clear();
    m_declarations.clear();
    m_heldStatements.clear();
    m_preparedFields.clear();
    const COoModel& target = *GetTargetModel();
    // Has to precede ConvertPrepare, which looks up here whether to prepare with hold, while the
    // cursors themselves are converted after it.
    CollectHeldStatements();
    for (int statement : LiveUsersOf(target, target.GetSymbolTable().FindSymbol("sql-stat", "prepare")))
        ConvertPrepare(statement);
    for (int cursor : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_CURSOR)))
    {
        // References to a cursor carry the same symbol as its declaration, so they are filtered
        // out.
        if (target.IsDeclaration(cursor))
            ConvertDeclare(cursor);
    }
    for (int statement : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_PLSQL_STAT_OPEN)))
        ConvertOpen(statement);
    for (int statement : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_PLSQL_STAT_CLOSE)))
        ConvertClose(statement);
    for (int statement : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_PLSQL_STAT_FETCH)))
        ConvertFetch(statement);
    DeleteStatementDeclarations();
    // The declarations served every OPEN (their host variables were copied).
    COoModel& model = *GetTargetModel();
    for (int declaration : m_declarations)
    {
        // ConvertDeclare may record both a declaration and the block around it, so deleting one
        // entry can already have removed another.
        if (model.GetObjectConst(declaration).IsUsed())
            model.DeleteObject(declaration);
    }
    return true;
}

// Looks at the parent and the grandparent and no higher. The callers that convert a statement
// leave it alone on -1.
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

// Follows the link to the declaration and accepts it if m_names has an entry, which ConvertDeclare
// adds. A cursor whose declaration was not converted therefore yields -1, and its OPEN, FETCH and
// CLOSE stay as they are, since there is no variable to call.
int CLegacyOoCrSqlInlineCursor::FindDeclaration(int reference) const
{
    const int declaration = GetTargetModel()->GetLinkedObject(reference);
    return m_names.count(declaration) != 0 ? declaration : -1;
}

// Works in two ways: for a declaration it chooses the name and records it in m_names, for a
// reference it returns the recorded name. A reference without a converted declaration gets a name
// derived from its own text.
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
        // With a variable c1 already present, a cursor that would be c1 becomes c1Cursor. The
        // comparison is exact, case included.
        if (target.IsDeclaration(variable) && target.GetValueText(variable) == name)
        {
            name += kNameSuffix;
            break;
        }
    }
    m_names[object] = name;
    return name;
}

// Collects the cursor references that stand directly under a WHERE or CURRENT OF node, which are
// the positioned updates and deletes. ConvertDeclare uses the list twice: to decide on for_update
// and to link the references to the new variable.
CStdArray<int> CLegacyOoCrSqlInlineCursor::FindCurrentOfReferences(int cursor) const
{
    const COoModel& target = *GetTargetModel();
    const int symCursor = GetSymbolId(LEGACY_SYM_CURSOR);
    const int symWhere = GetSymbolId(LEGACY_SYM_WHERE);
    const int symCurrentOf = GetSymbolId(LEGACY_SYM_CURRENT_OF);
    CStdArray<int> references;
    for (int reference : LiveUsersOf(target, symCursor))
    {
        const int parent = target.GetParent(reference);
        const int symbol = target.GetSymbolId(parent);
        if (target.IsDeclaration(reference) || parent < 0 ||
            !((symbol == symWhere && symWhere >= 0) || (symbol == symCurrentOf && symCurrentOf >= 0)))
            continue;
        // The model links WHERE CURRENT OF to its cursor where both stand in
        // one paragraph; from another the reference names the cursor only
        // by its name, which no other cursor of the program has.
        const int linked = target.GetLinkedObject(reference);
        // The name, compared without case, counts just where the reference has no link or its link
        // leads to something other than a cursor. A reference linked to another cursor is rejected
        // even if the names agree.
        if (linked == cursor || ((linked == -1 || target.GetSymbolId(linked) != symCursor) &&
                                 target.GetValueText(reference).CompareNoCase(target.GetValueText(cursor)) == 0))
            references.Add(reference);
    }
    return references;
}

bool CLegacyOoCrSqlInlineCursor::IsUpdatedInPlace(int cursor) const
{
    return !FindCurrentOfReferences(cursor).IsEmpty();
}

// Tells whether the cursor reads a single table in a form that could be updated, and whether the
// program also changes that table. The first checks rule out queries by their structure; the loop
// at the end looks for an INSERT, UPDATE or DELETE around another mention of the table.
// ConvertDeclare asks this for cursors with isolation UR.
bool CLegacyOoCrSqlInlineCursor::IsUpdatableRead(int cursor) const
{
    const COoModel& target = *GetTargetModel();
    const CTorvaSymbolTable& symbols = target.GetSymbolTable();
    const int select = target.FindChildBySymbol(cursor, GetSymbolId(LEGACY_SYM_SELECT));
    const int from = select >= 0 ? target.FindChildBySymbol(select, GetSymbolId(LEGACY_SYM_FROM)) : -1;
    // A cursor without a select directly below it ends here as well, as does a FROM with several
    // entries.
    if (from < 0 || target.GetChildCount(from) != 1)
        return false;
    for (const char* clause : {"order-by", "group-by"})
    {
        const int symbol = symbols.FindSymbol(clause, "");
        // The clause can hang under the cursor or under its select, so both places are searched.
        if (symbol >= 0 &&
            (target.FindChildBySymbol(cursor, symbol) >= 0 || target.FindChildBySymbol(select, symbol) >= 0))
            return false;
    }
    const int forClause = target.FindChildBySymbol(cursor, symbols.FindSymbol("for", ""));
    const CStdString readOnly =
        forClause >= 0 ? target.GetChildValueTextByName(forClause, "property", "") : CStdString();
    if (readOnly.CompareNoCase("READ ONLY") == 0 || readOnly.CompareNoCase("FETCH ONLY") == 0 ||
        target.GetChildValueTextByName(select, "property", "").CompareNoCase("DISTINCT") == 0)
        return false;
    // The table the query reads, and whether a statement changes it.
    const int symTable = GetSymbolId(LEGACY_SYM_TABLE);
    // The first table in pre-order below the FROM entry, as the entry may wrap it.
    const int read = FindDescendantBySymbol(target, target.GetChild(from, 0), symTable);
    const CStdString table = read >= 0 ? target.GetValueText(read) : CStdString();
    if (table.IsEmpty())
        return false;
    for (int user : LiveUsersOf(target, symTable))
    {
        // The query's own mention is skipped, so that the cursor does not count as a change of its
        // table. Names are compared without case.
        if (user == read || target.GetValueText(user).CompareNoCase(table) != 0)
            continue;
        // Climbs to the root, so the table may stand at any depth inside the changing statement.
        for (int up = target.GetParent(user); up >= 0; up = target.GetParent(up))
        {
            const int symbol = target.GetSymbolId(up);
            if (symbol == GetSymbolId(LEGACY_SYM_SQL_STAT_INSERT) ||
                symbol == GetSymbolId(LEGACY_SYM_SQL_STAT_UPDATE) || symbol == GetSymbolId(LEGACY_SYM_SQL_STAT_DELETE))
                return true;
        }
    }
    return false;
}

// Records the names of prepared statements that a cursor declared WITH HOLD runs. The hold has to
// be known when the statement is prepared, so it is carried from the cursor to the PREPARE under
// the name from GetPreparedStatementName, which ConvertPrepare uses for its lookup too.
void CLegacyOoCrSqlInlineCursor::CollectHeldStatements()
{
    const COoModel& target = *GetTargetModel();
    CLegacyOoSqlConverter sql(*this);
    for (int cursor : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_CURSOR)))
    {
        const int statement =
            target.IsDeclaration(cursor) ? target.FindChildBySymbol(cursor, GetSymbolId(LEGACY_SYM_SQL_STATEMENT)) : -1;
        if (statement >= 0 && target.GetChildValueTextByName(cursor, "with", "").CompareNoCase("HOLD") == 0)
            m_heldStatements.insert(sql.GetPreparedStatementName(statement));
    }
}

void CLegacyOoCrSqlInlineCursor::DeleteStatementDeclarations()
{
    COoModel& target = *GetTargetModel();
    const int symProperty = target.GetSymbolTable().FindSymbol("property", "");
    for (int declare : LiveUsersOf(target, target.GetSymbolTable().FindSymbol("plsql-stat", "declare")))
    {
        const int first = target.GetChild(declare, 0);
        // Just the form DECLARE ... STATEMENT goes, recognised by its first child; it declares a
        // name that the DbPreparedStatement field replaces. Other declarations are kept.
        if (first < 0 || target.GetSymbolId(first) != symProperty ||
            target.GetValueText(first).CompareNoCase("STATEMENT") != 0)
            continue;
        const int block = FindBlock(declare);
        // With nothing else in the block, the whole block goes, so that no empty one remains;
        // otherwise its other content has to survive.
        target.DeleteObject(block >= 0 && target.GetChildCount(block) == 1 ? block : declare);
    }
}

void CLegacyOoCrSqlInlineCursor::ConvertPrepare(int statement)
{
    COoModel& target = *GetTargetModel();
    const int block = FindBlock(statement);
    const int name = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_SQL_STATEMENT));
    const int from = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_FROM));
    const int operand = from >= 0 ? target.GetChild(from, 0) : -1;
    // PREPARE ... INTO :descriptor describes the prepared statement into the
    // descriptor as well.
    const int into = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_INTO));
    const int descriptor = into >= 0 ? FindDescriptor(into) : -1;
    // All operands are checked before the first change, so a refused PREPARE stays whole. An INTO
    // whose descriptor is not a host variable refuses it too, because converting the rest would
    // lose the description.
    if (block < 0 || name < 0 || operand < 0 || (into >= 0 && descriptor < 0))
        return;
    CLegacyOoSqlConverter sql(*this);
    // The text is a data item's or a literal's; any other expression is left.
    const bool bFromData = sql.IsHostVariable(operand);
    const int symString = GetSymbolId(LEGACY_SYM_LIT_STRING);
    if (!bFromData && !(target.GetSymbolId(operand) == symString && symString >= 0))
        return;
    const CStdString variable = sql.GetPreparedStatementName(name);
    if (bFromData)
        sql.ReportTextFromData(block, operand, "PREPARE");
    // s1Prep = prepareStatement(text)
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    const int assign = target.CreateDefinition(block, OO_SYM_EXPR_ASSIGN);
    target.CreateArrayReference(assign, variable, OO_SYM_VARIABLE);
    // A cursor over a prepared statement gets no with_hold call of its own, so the choice of
    // method here is what carries its hold.
    const bool bHold = m_heldStatements.count(variable) != 0;
    const int call =
        target.AddCall(assign, Parm().GetMethodName(bHold ? "prepare_statement_with_hold" : "prepare_statement"), -1);
    // The operand is moved, not copied, so it must leave the statement before that is deleted
    // below. A literal is passed as a new string argument without its SQL quotes.
    if (bFromData)
        target.MoveObject(operand, target.CreateDefinition(call, target.GetArgumentSymbol()), -1);
    else
        target.AddStringArgument(call, SqlStringContent(target.GetValueText(target.GetChild(operand, 0))), -1);
    DeclarePreparedStatement(variable);
    if (descriptor >= 0)
    {
        // s1Prep.describeInto(sqlda), right after the assignment.
        int parent = -1;
        int position = -1;
        // The position is read after the block has become the assignment; position + 1 puts the
        // describe call behind it, when the field already holds the prepared statement.
        target.GetParentAndIndex(block, parent, position);
        const int describe = target.CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, position + 1);
        target.CopyTokenRange(block, describe);
        const int describeCall = target.AppendMethodCall(
            target.CreateArrayReference(describe, variable, OO_SYM_VARIABLE), Parm().GetMethodName("describe_into"));
        target.MoveObject(descriptor, target.CreateDefinition(describeCall, target.GetArgumentSymbol()), -1);
    }
    // Comes last, because the operand and the descriptor were still inside the statement until
    // they were moved.
    target.DeleteObject(statement);
}

void CLegacyOoCrSqlInlineCursor::DeclarePreparedStatement(const CStdString& name)
{
    // Several PREPAREs may name the same statement: the first adds the field, the later ones just
    // assign to it.
    if (!m_preparedFields.insert(name).second)
        return;
    COoModel& target = *GetTargetModel();
    const int body = GetMainClassBody();
    if (body < 0)
        return;
    int position = 0;
    // Finds the place after the last variable directly in the body: with two variables followed by
    // a method the result is 2, with no variable it is 0.
    for (int i = 0; i < target.GetChildCount(body); ++i)
    {
        if (target.GetSymbolId(target.GetChild(body, i)) == OO_SYM_VARIABLE)
            position = i + 1;
    }
    const int field = target.AddVariable(body, name, kStatementClass, CStdString(), position);
    // The field starts as null and gets its value where the converted PREPARE runs.
    target.CreateValue(target.CreateDefinition(field, OO_SYM_EXPR_INIT), "null", OO_SYM_LITERAL_CONSTANT);
}

void CLegacyOoCrSqlInlineCursor::ConvertDeclare(int cursor)
{
    COoModel& target = *GetTargetModel();
    const CTorvaModel& source = *GetSourceModel();
    CLegacyOoSqlConverter sql(*this);
    // The query, or the prepared statement the cursor runs.
    const int statement = target.FindChildBySymbol(cursor, GetSymbolId(LEGACY_SYM_SQL_STATEMENT));
    const int query = statement >= 0 ? statement : sql.FindCursorQuery(cursor);
    // The program rule takes declarations out of their place; the block
    // stays where the source has it (a target object keeps its source id).
    const int block = sql.FindSourceBlock(cursor);
    if (query < 0 || block < 0 || block == target.GetExternalId(cursor))
        return;
    // The block's id comes from the source, so the target object has to be checked: it must still
    // exist, still be an exec-sql block and lie inside a method. If one of these fails, the query
    // is handed to the cursor at each OPEN instead.
    const bool bInCode = target.IsValidObjectId(block) && target.GetObjectConst(block).IsUsed() &&
                         target.GetSymbolId(block) == GetSymbolId(LEGACY_SYM_EXEC_SQL) &&
                         target.FindAncestorBySymbol(block, OO_SYM_METHOD) >= 0;
    const int method = bInCode ? target.FindAncestorBySymbol(block, OO_SYM_METHOD) : -1;
    // Used only in its own method (not the run method): a local variable.
    bool bField = method < 0 || method == GetRunMethod();
    CStdArray<int> links;
    // A single reference from another method is enough to make the variable a field, because a
    // local one would be out of reach there.
    target.GetDownlinks(cursor, links, true);
    for (int link : links)
        bField = bField || target.FindAncestorBySymbol(link, OO_SYM_METHOD) != method;
    const int holder = bField ? GetMainClassBody() : target.FindChildBySymbol(method, OO_SYM_CODE_BLOCK);
    if (holder < 0)
        return;
    int position = 0;
    // New variables go behind the existing ones of the holder, as in DeclarePreparedStatement.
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
        // The variable must be declared before the block that uses it. If the last variable sits
        // at index 3 and the block at index 2, the position drops from 4 to 2.
        position = std::min(position, blockIndex);
    }
    // Must run before AddVariable below: the name search would otherwise find the cursor's own
    // variable and add the suffix. It also makes the entry in m_names by which OPEN, FETCH and
    // CLOSE recognise the cursor.
    const CStdString name = GetCursorVariableName(cursor);
    // Filled once here and read by AddSetSql, either at the end of this method or later for each
    // OPEN. The host variables that GetSqlText gathers go to m_hosts, from where ConvertOpen binds
    // them.
    SCursorSql& cursorSql = m_sql[cursor];
    CStdArray<int> intos;
    if (statement >= 0)
        cursorSql.statement = sql.GetPreparedStatementName(statement);
    else
        cursorSql.text = sql.GetSqlText(cursor, m_hosts[cursor], intos);
    // A prepared statement is held by its preparation.
    cursorSql.bWithHold =
        statement < 0 && target.GetChildValueTextByName(cursor, "with", "").CompareNoCase("HOLD") == 0;
    // Two cases ask for an updatable cursor: a statement that uses WHERE CURRENT OF on it, or
    // isolation UR on a query that IsUpdatableRead accepts.
    cursorSql.bForUpdate =
        IsUpdatedInPlace(cursor) ||
        (target.GetChildValueTextByName(cursor, "isolation", "").CompareNoCase("UR") == 0 && IsUpdatableRead(cursor));
    // The attributes before CURSOR are not in the model: the source says
    // whether the cursor scrolls.
    CStdString head = source.GetSourceText(block).Left(
        std::max(0, source.GetSourceOffset(target.GetExternalId(query)) - source.GetSourceOffset(block)));
    // Upper case, and blanks for line breaks, let the search find the word between blanks even
    // when it starts a new line. The text ends where the query starts, so a SCROLL inside the
    // query does not count.
    head.MakeUpper();
    head.Replace("\n", " ");
    head.Replace("\r", " ");
    cursorSql.bScrollable = head.Find(" SCROLL ") >= 0;

    // The variable is made at once, so that no path reaches its use with a
    // null: a field as well as a local one.
    const int variable = target.AddVariable(holder, name, kCursorClass, CStdString(), position);
    const int factory = target.AddCall(target.CreateDefinition(variable, OO_SYM_EXPR_INIT), kCursorFactory, -1);
    target.AddStringArgument(factory, name, -1);
    // UPDATE and DELETE ... WHERE CURRENT OF, converted by a later rule,
    // find the cursor's variable through their link (the declaration goes).
    for (int reference : FindCurrentOfReferences(cursor))
        target.LinkObject(reference, variable);
    const int declare = target.GetParent(cursor);
    // A wrapper that holds nothing but the cursor is deleted with it. The block is excluded here,
    // because in code it lives on as the statement that sets the SQL.
    m_declarations.insert(declare >= 0 && declare != block && target.GetChildCount(declare) == 1 ? declare : cursor);
    if (!bInCode)
    {
        // Declared among the data: the query is given to the cursor at each
        // OPEN, where the statement runs.
        if (target.IsValidObjectId(block) && target.GetObjectConst(block).IsUsed() &&
            target.GetSymbolId(block) == GetSymbolId(LEGACY_SYM_EXEC_SQL))
            m_declarations.insert(block);
        // Tells ConvertOpen to put the statement that sets the SQL in front of every OPEN of this
        // cursor.
        m_sqlAtOpen.insert(cursor);
        return;
    }
    // The block keeps its place in the method; the old declaration still inside it is deleted at
    // the end of Convert.
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    AddSetSql(block, cursor);
}

// Appends to the statement the chain that gives the cursor its query and attributes.
// ConvertDeclare must have filled m_sql and m_names for the cursor before, since the lookups here
// would otherwise create empty entries.
void CLegacyOoCrSqlInlineCursor::AddSetSql(int statement, int cursor)
{
    COoModel& target = *GetTargetModel();
    const SCursorSql& cursorSql = m_sql[cursor];
    int chain = target.CreateArrayReference(statement, m_names[cursor], OO_SYM_VARIABLE);
    // ConvertDeclare sets either the statement name or the SQL text, so a non-empty name means a
    // prepared statement.
    if (!cursorSql.statement.IsEmpty())
    {
        // c1.setStatement(() -> s1Prep): the statement as prepared when the
        // cursor opens.
        chain = target.AppendMethodCall(chain, kSetStatementMethod);
        const int lambda =
            target.CreateDefinition(target.CreateDefinition(chain, target.GetArgumentSymbol()), OO_SYM_EXPR_LAMBDA);
        target.CreateArrayReference(lambda, cursorSql.statement, OO_SYM_VARIABLE);
    }
    else
    {
        chain = target.AppendMethodCall(chain, Parm().GetMethodName("set_sql"));
        CLegacyOoSqlConverter(*this).AddSqlTextArgument(target.CreateDefinition(chain, target.GetArgumentSymbol()),
                                                        cursorSql.text);
    }
    // Each call is appended to the result of the one before, so the attributes follow the query in
    // the order scrollable, with_hold, for_update.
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
    const int usingClause = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_USING));
    // OPEN ... USING DESCRIPTOR: the descriptor gives the values of the
    // statement's markers.
    const int descriptorClause =
        usingClause >= 0 ? target.FindChildBySymbol(usingClause, GetSymbolId(LEGACY_SYM_DESCRIPTOR)) : -1;
    const int descriptor = descriptorClause >= 0 ? FindDescriptor(descriptorClause) : -1;
    // A USING DESCRIPTOR that yields no host variable leaves the OPEN unconverted, so that its
    // values are not dropped unnoticed.
    if (block < 0 || declaration < 0 || (descriptorClause >= 0 && descriptor < 0))
        return;
    const CStdString name = GetCursorVariableName(reference);
    if (m_sqlAtOpen.count(declaration) != 0)
    {
        int parent = -1;
        int position = -1;
        target.GetParentAndIndex(block, parent, position);
        // Inserted at the block's own position, which moves the block one place back, so the SQL
        // is set right before the cursor opens. This happens for each OPEN, as each may lie on a
        // different path through the program.
        const int setSql = target.CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, position);
        target.CopyTokenRange(block, setSql);
        AddSetSql(setSql, declaration);
    }
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    int chain = target.CreateArrayReference(block, name, OO_SYM_VARIABLE);
    if (descriptor >= 0)
    {
        // c1.openUsing(sqlda)
        chain = target.AppendMethodCall(chain, kOpenUsingMethod);
        target.MoveObject(descriptor, target.CreateDefinition(chain, target.GetArgumentSymbol()), -1);
        target.DeleteObject(statement);
        return;
    }
    chain = target.AppendMethodCall(chain, Parm().GetMethodName("open"));
    CLegacyOoSqlConverter sql(*this);
    // Values written after USING take the place of the query's own host variables. The latter are
    // shared by every OPEN of the cursor, so they are copied for each instead of being moved.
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
    // Follows the bind calls, because the hosts of a USING clause are children of this statement.
    target.DeleteObject(statement);
}

void CLegacyOoCrSqlInlineCursor::ConvertFetch(int statement)
{
    COoModel& target = *GetTargetModel();
    const int block = FindBlock(statement);
    const int from = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_FROM));
    const int into = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_INTO));
    const int usingClause = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_USING));
    const int descriptorClause =
        usingClause >= 0 ? target.FindChildBySymbol(usingClause, GetSymbolId(LEGACY_SYM_DESCRIPTOR)) : -1;
    const int descriptor = descriptorClause >= 0 ? target.GetChild(descriptorClause, 0) : -1;
    const int reference = from >= 0 ? target.GetChild(from, 0) : -1;
    CLegacyOoSqlConverter sql(*this);
    // INTO has precedence: the descriptor matters just when there is no INTO, and then it must be
    // a host variable. With neither, the FETCH has no place for its row and stays as it is.
    if (block < 0 || reference < 0 || FindDeclaration(reference) < 0 ||
        (into < 0 && (descriptor < 0 || !sql.IsHostVariable(descriptor))))
        return;
    // The orientation word, and the row count that may follow it.
    const int orientation = target.FindChildBySymbol(statement, target.GetSymbolTable().FindSymbol("property", ""));
    int count = -1;
    if (orientation >= 0)
    {
        // The node after the orientation is a row count unless it is one of the clauses. FETCH
        // RELATIVE 5 FROM c1 gives the node of 5; in FETCH NEXT FROM c1 the next node is the FROM
        // clause, so the count is -1.
        const int next = target.GetChild(statement, target.GetChildIndex(orientation) + 1);
        count = next != from && next != into && next != usingClause ? next : -1;
    }
    // Tested before the block is changed, since a refused orientation must leave the FETCH whole.
    if (orientation >= 0 && !CanOrder(orientation, count))
        return;
    const CStdString name = GetCursorVariableName(reference);
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    int chain = target.CreateArrayReference(block, name, OO_SYM_VARIABLE);
    if (into < 0)
    {
        // c1.fetchUsing(d), with an orientation c1.fetchUsing(d, Mode.X[, n])
        chain = target.AppendMethodCall(chain, kFetchUsingMethod);
        // Moved out before the statement is deleted. It becomes the first argument, ahead of the
        // mode and the count.
        target.MoveObject(descriptor, target.CreateDefinition(chain, target.GetArgumentSymbol()), -1);
        if (orientation >= 0)
            AddOrderArguments(chain, orientation, count);
        target.DeleteObject(statement);
        return;
    }
    CStdArray<int> intos;
    for (int i = 0; i < target.GetChildCount(into); ++i)
        intos.Add(target.GetChild(into, i));
    chain = target.AppendMethodCall(chain, kFetchMethod);
    // The order call stands between fetch and the calls for the INTO targets.
    if (orientation >= 0)
        chain = AddOrder(chain, orientation, count);
    sql.AddIntoCalls(chain, intos);
    target.AppendMethodCall(chain, Parm().GetMethodName("execute"));
    target.DeleteObject(statement);
}

// Decides whether the runtime can express the orientation, so AddOrderArguments can rely on a
// known word and a usable count.
bool CLegacyOoCrSqlInlineCursor::CanOrder(int orientation, int count) const
{
    const COoModel& target = *GetTargetModel();
    const SOrientation* mode = FindOrientation(target.GetValueText(orientation));
    // ABSOLUTE without a count and NEXT with one are both refused, as bCounted has to agree with
    // the presence of a count.
    if (mode == nullptr || mode->bCounted != (count >= 0))
        return false;
    // The value of a host variable is known at run time, so there is nothing to check here.
    if (count < 0 || CLegacyOoSqlConverter(*this).IsHostVariable(count))
        return true;
    // A whole number, or its negative, of up to nine digits: an int of Java.
    constexpr int kMaxDigits = 9;
    const int number = CountNumber(count);
    // Nine digits reach at most 999999999, below the int limit of 2147483647, while ten could
    // exceed it. Checking the length also keeps the atoi in AddOrderArguments within range.
    return number >= 0 && target.GetChild(number, 0) >= 0 &&
           target.GetValueText(target.GetChild(number, 0)).GetLength() <= kMaxDigits;
}

// Takes off one minus sign, if there is one, and returns the integer literal beneath; anything
// else gives -1. For -5 the result is the node of 5, which differs from count, and
// AddOrderArguments reads the sign from that difference.
int CLegacyOoCrSqlInlineCursor::CountNumber(int count) const
{
    const COoModel& target = *GetTargetModel();
    const int symInteger = GetSymbolId(LEGACY_SYM_LIT_INTEGER);
    const int symNegative = target.GetSymbolTable().FindSymbol("sql-expr", "negative");
    const int number = target.GetSymbolId(count) == symNegative && symNegative >= 0 ? target.GetChild(count, 0) : count;
    return number >= 0 && target.GetSymbolId(number) == symInteger && symInteger >= 0 ? number : -1;
}

int CLegacyOoCrSqlInlineCursor::AddOrder(int chain, int orientation, int count)
{
    // .order(Mode.ABSOLUTE, 5): the mode, then the row count.
    chain = GetTargetModel()->AppendMethodCall(chain, kOrderMethod);
    AddOrderArguments(chain, orientation, count);
    return chain;
}

// Shared by order and fetchUsing, so both take the mode first and the count after it. The
// orientation and the count must have passed CanOrder.
void CLegacyOoCrSqlInlineCursor::AddOrderArguments(int chain, int orientation, int count)
{
    COoModel& target = *GetTargetModel();
    target.AddAccess(target.CreateDefinition(chain, target.GetArgumentSymbol()), kModeClass,
                     Parm().GetConstantName(target.GetValueText(orientation).MakeUpper()), -1, OO_SYM_CLASS,
                     OO_SYM_VARIABLE);
    AddImport(kModeImport);
    if (count >= 0 && CLegacyOoSqlConverter(*this).IsHostVariable(count))
    {
        // Moved out of the FETCH, which ConvertFetch deletes afterwards.
        target.MoveObject(count, target.CreateDefinition(chain, target.GetArgumentSymbol()), -1);
    }
    else if (count >= 0)
    {
        const int number = CountNumber(count);
        const int digits = atoi(target.GetValueText(target.GetChild(number, 0)).GetString());
        // A count of 5 gives 5; for -5 the literal lies below the minus node, so number differs
        // from count and -5 is passed.
        target.AddIntArgument(chain, number != count ? -digits : digits, -1);
    }
}

// Returns the host variable that stands first in the clause, directly or inside a host node, or -1
// if it is something else. The callers treat -1 as a reason to leave their statement unconverted.
int CLegacyOoCrSqlInlineCursor::FindDescriptor(int clause) const
{
    const COoModel& target = *GetTargetModel();
    int entry = target.GetChild(clause, 0);
    const int symHost = GetSymbolId(LEGACY_SYM_HOST);
    if (entry >= 0 && symHost >= 0 && target.GetSymbolId(entry) == symHost)
        entry = target.GetChild(entry, 0);
    return entry >= 0 && CLegacyOoSqlConverter(*this).IsHostVariable(entry) ? entry : -1;
}

void CLegacyOoCrSqlInlineCursor::ConvertClose(int statement)
{
    COoModel& target = *GetTargetModel();
    const int block = FindBlock(statement);
    const int reference = target.GetChild(statement, 0);
    // Without a converted declaration there is no variable to close, so the CLOSE stays as it is.
    if (block < 0 || reference < 0 || FindDeclaration(reference) < 0)
        return;
    const CStdString name = GetCursorVariableName(reference);
    // The block is reused as the new statement, so the close call runs exactly where the CLOSE
    // stood.
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    const int chain = target.CreateArrayReference(block, name, OO_SYM_VARIABLE);
    target.AppendMethodCall(chain, Parm().GetMethodName("close_cursor"));
    target.DeleteObject(statement);
}
