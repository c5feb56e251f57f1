// The SET, VALUES INTO, dynamic SQL, transaction, DDL and SQLCA rules.
#include "conversion/legacy_oo/LegacyOoCrSqlStat.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoLibrary.h"
#include "conversion/legacy_oo/LegacyOoSqlConverter.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "conversion/legacy_oo/LegacyOoTypeEvaluator.h"
#include "languages/java/OoModel.h"

#include <vector>

namespace {

// The variable and the runtime's names of a value read by a query of its
// own (NEXT VALUE FOR).
constexpr const char* kSelectVariable = "sel";
// These two are Java method names written straight into the output, while the other runtime calls
// go through Parm().GetMethodName with a key. If the runtime renames one of them, it has to be
// changed here.
constexpr const char* kHasData = "hasData";
constexpr const char* kEndInto = "endInto";

// The statement's EXEC SQL block, when the statement is the block's own
// (not one nested in another statement); -1 otherwise.
int BlockOf(const CLegacyOoConversionRule& rule, int statement)
{
    const CTorvaModel& target = *rule.GetTargetModel();
    // An object that is no longer in use is refused before its parent is read, because the
    // conversions delete statements as they go.
    if (!target.GetObjectConst(statement).IsUsed())
        return -1;
    const int block = target.GetParent(statement);
    // The block matters because the conversions turn it into the Java statement. A statement with
    // another parent, such as one inside an IF, gets -1 and its callers leave it alone.
    return block >= 0 && target.GetSymbolId(block) == rule.GetSymbolId(LEGACY_SYM_EXEC_SQL) ? block : -1;
}

// The Java class whose value an SQL expression is read as, by the type
// code of the host variable that receives it. A type without a class of
// its own is read as an Object, which the field's set converts.
const char* ValueClassName(int type)
{
    // Only SET assignments choose their class here. A receiver with type code 9, for example,
    // makes Decimal.class the first argument of the evaluation call. VALUES INTO names String
    // itself.
    switch (type)
    {
    case 4:
        return "Integer";
    case 5:
        return "Long";
    case 9:
        return "Decimal";
    case 10:
        return "String";
    default:
        return "Object";
    }
}

// The variable of a host entry: the host variable itself, or the first of a
// variable and its indicator.
int HostVariable(const CTorvaModel& target, int entry, int symHost)
{
    // The entry is unwrapped only when it is a host node. The test on symHost keeps an
    // unregistered symbol (a negative id) from matching an entry that has no symbol either.
    return target.GetSymbolId(entry) == symHost && symHost >= 0 ? target.GetChild(entry, 0) : entry;
}

} // namespace

// ============================================================================
// CLegacyOoCrSqlInlineStatSet
// ============================================================================

bool CLegacyOoCrSqlInlineStatSet::Convert()
{
    COoModel& target = *GetTargetModel();
    // VALUES INTO statements carry this same symbol, so both rules walk the same list and tell
    // their statements apart by the children.
    const int symAssign = target.GetSymbolTable().FindSymbol("sql-stat", "assign");
    const int symSet = target.GetSymbolTable().FindSymbol("set", "");
    for (int statement : LiveUsersOf(target, symAssign))
    {
        if (BlockOf(*this, statement) < 0)
            continue;
        // A SET child holds assignments to host variables. Without one, a statement of two
        // children is taken as a special register and its value. VALUES with INTO can also have
        // two children, so the INTO test keeps those for CLegacyOoCrSqlInlineValuesInto.
        const int set = target.FindChildBySymbol(statement, symSet);
        if (set >= 0 && target.GetChildCount(set) >= 1)
            ConvertSet(statement, set);
        else if (set < 0 && target.GetChildCount(statement) == 2 &&
                 target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_INTO)) < 0)
            ConvertRegister(statement);
    }
    // The result is true even when nothing matched or a statement was left as it stands, so it
    // does not tell whether anything was converted.
    return true;
}

// Works in two passes. The first only checks and collects, so its early return leaves the tree
// untouched. The second writes one Java statement per assignment, in the order of the SQL.
void CLegacyOoCrSqlInlineStatSet::ConvertSet(int statement, int set)
{
    COoModel& target = *GetTargetModel();
    CLegacyOoSqlConverter sql(*this);
    std::vector<int> assignments;
    for (int i = 0; i < target.GetChildCount(set); ++i)
    {
        const int assignment = target.GetChild(set, i);
        // Every assignment must have a host variable on its left, or the
        // statement stays as it is (and is reported), not half converted.
        const int left = target.GetChild(assignment, 0);
        if (left < 0 || target.GetChild(assignment, 1) < 0 || !sql.IsHostVariable(left))
            return;
        assignments.push_back(assignment);
    }
    // The symbol may be unknown to the table. The test for a negative id below then treats every
    // assignment as a plain expression.
    const int symNextValue = target.GetSymbolTable().FindSymbol("sql-expr", "next-value");
    const int block = target.GetParent(statement);
    const int parent = target.GetParent(block);
    int previous = -1;
    for (int assignment : assignments)
    {
        const bool bNextValue = symNextValue >= 0 && target.GetSymbolId(target.GetChild(assignment, 1)) == symNextValue;
        // NEXT VALUE FOR needs a query variable of its own, which is declared on a try statement.
        // Any other value fits into a single expression statement.
        const int symbol = bNextValue ? OO_SYM_STAT_TRY : OO_SYM_STAT_EXPR;
        int stat = block;
        // The first assignment reuses the EXEC SQL block, and each later one is inserted right
        // behind the one before. With the block at index 5, SET :A = 1, :B = 2 puts A at 5 and B
        // at 6. Inserting at a fixed index would reverse the later ones.
        if (previous < 0)
            target.SetSymbolAndLinked(block, symbol);
        else
            stat = target.CreateDefinition(parent, symbol, -1, target.GetChildIndex(previous) + 1);
        if (bNextValue)
            ConvertNextValue(stat, assignment);
        else
            ConvertAssignment(stat, assignment);
        previous = stat;
    }
    // The statement goes last: until here it still holds the assignments, and each conversion
    // moves its host variables out of them.
    target.DeleteObject(statement);
}

// Builds a set call on the receiver. With a receiver of type code 4, SET :X = :A + 1 becomes
// x.set(evalQueryColumnExpression(Integer.class, "? + 1", a)).
void CLegacyOoCrSqlInlineStatSet::ConvertAssignment(int stat, int assignment)
{
    COoModel& target = *GetTargetModel();
    CLegacyOoSqlConverter sql(*this);
    const int left = target.GetChild(assignment, 0);
    const int right = target.GetChild(assignment, 1);
    // The expression's text keeps a "?" for each host variable in it; the
    // values are passed beside the text, never formatted into it.
    CStdArray<int> hosts;
    // The text has to be taken while the expression is still complete, since the loop below moves
    // its host variables away. The same call fills hosts with the entries behind the markers.
    const CStdString text = sql.GetExpressionText(right, hosts);
    const CStdString type = ValueClassName(Parm().GetTypeEvaluator().GetTargetType(left));
    // The receiver is moved into the new statement first and the call is added beside it.
    // MakeSetCall at the end joins the two into one set call.
    target.MoveObject(left, stat, -1);
    const int eval = target.AddCall(stat, Parm().GetMethodName("eval_query_column_expression"), -1);
    // The arguments must be added in this order: the class, the text, then the host variables. The
    // class is written as a field access, such as Integer.class.
    target.AddAccess(target.CreateDefinition(eval, target.GetArgumentSymbol()), type, "class", -1, OO_SYM_CLASS,
                     OO_SYM_CLASS);
    target.AddStringArgument(eval, text, -1);
    const int symHost = GetSymbolId(LEGACY_SYM_HOST);
    // The values have to follow the order of the markers in the text, because a "?" carries no
    // name to match them by.
    for (int entry : hosts)
    {
        const int variable = HostVariable(target, entry, symHost);
        target.MoveObject(variable, target.CreateDefinition(eval, target.GetArgumentSymbol()), -1);
    }
    Parm().GetLibrary().MakeSetCall(left, eval);
}

// Builds a try statement that declares sel with the query. Its body runs the query and, if there
// is a row, lets sel set the receiver and then calls endInto.
void CLegacyOoCrSqlInlineStatSet::ConvertNextValue(int stat, int assignment)
{
    COoModel& target = *GetTargetModel();
    CLegacyOoSqlConverter sql(*this);
    const int left = target.GetChild(assignment, 0);
    // The right side is the next-value node and its first child names the sequence. That name is
    // read from the source model through the external id, not from the target tree.
    const int sequence = target.GetChild(target.GetChild(assignment, 1), 0);
    // The sequence as the program names it, with its schema: the runtime's
    // default schema need not be the sequence's.
    const CStdString name = GetSourceModel()->GetSourceText(target.GetExternalId(sequence));
    // SYSIBM.SYSDUMMY1 is the Db2 table of exactly one row, so the query draws one value from the
    // sequence. For S.SEQ1 the select list reads (NEXTVAL FOR S.SEQ1).
    const CStdString text = "SELECT (NEXTVAL FOR " + name + ")\nFROM SYSIBM.SYSDUMMY1";
    const int body = target.CreateDefinition(stat, OO_SYM_CODE_BLOCK);
    sql.AddDbSelectVariable(stat, kSelectVariable, text);
    target.AddQualifiedCall(target.CreateDefinition(body, OO_SYM_STAT_EXPR), kSelectVariable,
                            Parm().GetMethodName("execute_query_into"), -1, OO_SYM_VARIABLE);
    // The receiver is only touched when hasData is true; without a row it keeps the value it had.
    const int test = target.CreateDefinition(body, OO_SYM_STAT_IF);
    target.AppendMethodCall(target.CreateArrayReference(target.CreateDefinition(test, OO_SYM_EXPR_CONDITION),
                                                        kSelectVariable, OO_SYM_VARIABLE),
                            kHasData);
    const int then = target.CreateDefinition(target.CreateDefinition(test, OO_SYM_THEN), OO_SYM_CODE_BLOCK);
    // Here the receiver is the argument and the query variable does the setting, the reverse of
    // ConvertAssignment. The method's name depends on the receiver, so it is asked for before the
    // receiver is moved.
    const int setField = target.AddQualifiedCall(target.CreateDefinition(then, OO_SYM_STAT_EXPR), kSelectVariable,
                                                 sql.GetSetFieldMethodName(left), -1, OO_SYM_VARIABLE);
    target.MoveObject(left, target.CreateDefinition(setField, target.GetArgumentSymbol()), -1);
    // endInto belongs in the same branch, behind the set call, so it too runs only when a row was
    // found.
    target.AddQualifiedCall(target.CreateDefinition(then, OO_SYM_STAT_EXPR), kSelectVariable, kEndInto, -1,
                            OO_SYM_VARIABLE);
}

void CLegacyOoCrSqlInlineStatSet::ConvertRegister(int statement)
{
    // SET CURRENT register = value: the statement runs as it stands, a host
    // variable as its value bound to the marker.
    COoModel& target = *GetTargetModel();
    CLegacyOoSqlConverter sql(*this);
    CStdArray<int> hosts;
    CStdArray<int> intos;
    // The whole statement is the text, not just its right side. SET CURRENT SQLID = :ID passes
    // "SET CURRENT SQLID = ?" followed by id. As above, the text is taken before the host
    // variables are moved.
    const CStdString text = sql.GetSqlText(statement, hosts, intos);
    const int block = target.GetParent(statement);
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    const int call = target.AddCall(block, Parm().GetMethodName("exec_set_query"), -1);
    target.AddStringArgument(call, text, -1);
    const int symHost = GetSymbolId(LEGACY_SYM_HOST);
    for (int entry : hosts)
    {
        const int variable = HostVariable(target, entry, symHost);
        target.MoveObject(variable, target.CreateDefinition(call, target.GetArgumentSymbol()), -1);
    }
    target.DeleteObject(statement);
}

// ============================================================================
// CLegacyOoCrSqlInlineValuesInto
// ============================================================================

bool CLegacyOoCrSqlInlineValuesInto::Convert()
{
    COoModel& target = *GetTargetModel();
    const int symAssign = target.GetSymbolTable().FindSymbol("sql-stat", "assign");
    const int symValues = target.GetSymbolTable().FindSymbol("values", "");
    for (int statement : LiveUsersOf(target, symAssign))
    {
        if (BlockOf(*this, statement) < 0)
            continue;
        const int values = target.FindChildBySymbol(statement, symValues);
        // Both clauses are required, so the SET forms that share the symbol drop out here.
        const int into = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_INTO));
        // One value per receiving host variable; any other form is left as
        // it stands.
        if (values >= 0 && into >= 0 && target.GetChildCount(values) == target.GetChildCount(into) &&
            target.GetChildCount(into) > 0)
            ConvertValuesInto(statement, values, into);
    }
    return true;
}

void CLegacyOoCrSqlInlineValuesInto::ConvertValuesInto(int statement, int values, int into)
{
    // Each value becomes hv.set(evalQueryColumnExpression(String.class,
    // text, hosts...)): the value's text with a "?" per host variable and the
    // host variables passed beside it.
    COoModel& target = *GetTargetModel();
    CLegacyOoSqlConverter sql(*this);
    const int block = target.GetParent(statement);
    int parent = -1;
    int position = -1;
    // The place of the block is noted before anything is inserted, because the statements of the
    // later values are positioned relative to it.
    target.GetParentAndIndex(block, parent, position);
    // Values and receivers are collected first. Moving a receiver out of the INTO clause shifts
    // the ones behind it, and reading by index during the conversion would pair values with the
    // wrong variables.
    std::vector<int> items;
    std::vector<int> receivers;
    for (int i = 0; i < target.GetChildCount(values); ++i)
    {
        items.push_back(target.GetChild(values, i));
        receivers.push_back(target.GetChild(into, i));
    }
    const int symHost = GetSymbolId(LEGACY_SYM_HOST);
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    for (size_t i = 0; i < items.size(); ++i)
    {
        CStdArray<int> hosts;
        const CStdString text = sql.GetExpressionText(items[i], hosts);
        // Value 0 takes over the block and value i goes i places behind it. With the block at
        // index 3, three values end up at 3, 4 and 5, in their SQL order.
        const int holder =
            i == 0 ? block : target.CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, position + static_cast<int>(i));
        // A receiver may come with an indicator; only the variable itself can carry the set call.
        const int receiver = HostVariable(target, receivers[i], symHost);
        target.MoveObject(receiver, holder, -1);
        const int eval = target.AddCall(holder, Parm().GetMethodName("eval_query_column_expression"), -1);
        // Every value is requested as a String, whatever the receiver's type. The SET rule picks
        // the class by that type instead.
        target.AddAccess(target.CreateDefinition(eval, target.GetArgumentSymbol()), "String", "class", -1, OO_SYM_CLASS,
                         OO_SYM_CLASS);
        target.AddStringArgument(eval, text, -1);
        for (int entry : hosts)
        {
            const int variable = HostVariable(target, entry, symHost);
            target.MoveObject(variable, target.CreateDefinition(eval, target.GetArgumentSymbol()), -1);
        }
        Parm().GetLibrary().MakeSetCall(receiver, eval);
    }
    target.DeleteObject(statement);
}

// ============================================================================
// CLegacyOoCrSqlInlineDescribe
// ============================================================================

bool CLegacyOoCrSqlInlineDescribe::Convert()
{
    COoModel& target = *GetTargetModel();
    for (int statement : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_SQL_STAT_DESCRIBE)))
    {
        // This and the lookups below only read the tree, so a statement that lacks one of the
        // parts is skipped unchanged.
        const int block = BlockOf(*this, statement);
        const int name = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_SQL_STATEMENT));
        const int into = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_INTO));
        const int descriptor = into >= 0 ? target.GetChild(into, 0) : -1;
        if (block < 0 || name < 0 || descriptor < 0)
            continue;
        // stmt1Prep.describeInto(sqlda)
        target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
        // The variable's name comes from GetPreparedStatementName, as it does for EXECUTE. Both
        // rules have to use it so that they refer to the same Java variable.
        const int variable = target.CreateArrayReference(
            block, CLegacyOoSqlConverter(*this).GetPreparedStatementName(name), OO_SYM_VARIABLE);
        const int call = target.AppendMethodCall(variable, Parm().GetMethodName("describe_into"));
        target.MoveObject(HostVariable(target, descriptor, GetSymbolId(LEGACY_SYM_HOST)),
                          target.CreateDefinition(call, target.GetArgumentSymbol()), -1);
        target.DeleteObject(statement);
    }
    return true;
}

// ============================================================================
// CLegacyOoCrSqlInlineExecute
// ============================================================================

bool CLegacyOoCrSqlInlineExecute::Convert()
{
    COoModel& target = *GetTargetModel();
    const int symProperty = target.GetSymbolTable().FindSymbol("property", "");
    for (int statement : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_SQL_STAT_EXECUTE)))
    {
        if (BlockOf(*this, statement) < 0)
            continue;
        // The first child decides the form: a statement name means a prepared statement, the
        // property IMMEDIATE means that the second child supplies the text. Any other form is left
        // as it stands.
        const int first = target.GetChild(statement, 0);
        if (first < 0)
            continue;
        const int usingClause = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_USING));
        // The descriptor has to be tested before the plain form. Both start with a statement name,
        // so USING DESCRIPTOR would otherwise be handled as a list of host variables.
        const int descriptor =
            usingClause >= 0 ? target.FindChildBySymbol(usingClause, GetSymbolId(LEGACY_SYM_DESCRIPTOR)) : -1;
        if (target.GetSymbolId(first) == GetSymbolId(LEGACY_SYM_SQL_STATEMENT) && descriptor >= 0)
            ConvertExecuteUsingDescriptor(statement, first, target.GetChild(descriptor, 0));
        else if (target.GetSymbolId(first) == GetSymbolId(LEGACY_SYM_SQL_STATEMENT))
            ConvertExecuteUsingHosts(statement, first);
        else if (target.GetSymbolId(first) == symProperty && symProperty >= 0 &&
                 target.GetValueText(first).CompareNoCase("IMMEDIATE") == 0)
            ConvertExecuteImmediate(statement, target.GetChild(statement, 1));
    }
    return true;
}

// EXECUTE STMT1 without USING gives the same chain with no bind calls, so execute is called twice
// in a row.
void CLegacyOoCrSqlInlineExecute::ConvertExecuteUsingHosts(int statement, int name)
{
    // stmt1Prep.execute().bind(a).bind(b, bInd).execute()
    COoModel& target = *GetTargetModel();
    CLegacyOoSqlConverter sql(*this);
    const int block = target.GetParent(statement);
    CStdArray<int> hosts;
    const int symHost = GetSymbolId(LEGACY_SYM_HOST);
    const int usingClause = target.FindChildBySymbol(statement, GetSymbolId(LEGACY_SYM_USING));
    // The test on usingClause sits in the loop condition so that a statement without the clause
    // simply collects nothing.
    for (int i = 0; usingClause >= 0 && i < target.GetChildCount(usingClause); ++i)
    {
        const int entry = target.GetChild(usingClause, i);
        // An entry is either a host node, which may hold a variable with its indicator, or a bare
        // host variable. The entry is kept whole so that the bind call can include the indicator.
        if (target.GetSymbolId(entry) == symHost || sql.IsHostVariable(entry))
            hosts.Add(entry);
    }
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    const int variable = target.CreateArrayReference(block, sql.GetPreparedStatementName(name), OO_SYM_VARIABLE);
    // The first execute opens the chain and the last one runs it. The bind calls must stand
    // between them, in the order of the USING list.
    int chain = target.AppendMethodCall(variable, Parm().GetMethodName("execute"));
    sql.AddBindCalls(chain, hosts);
    target.AppendMethodCall(chain, Parm().GetMethodName("execute"));
    target.DeleteObject(statement);
}

void CLegacyOoCrSqlInlineExecute::ConvertExecuteUsingDescriptor(int statement, int name, int descriptor)
{
    // stmt1Prep.executeUpdateUsing(sqlda)
    COoModel& target = *GetTargetModel();
    CLegacyOoSqlConverter sql(*this);
    // Checked before the block is changed, so a refused statement stays entirely as it was.
    if (descriptor < 0 || !sql.IsHostVariable(descriptor))
        return;
    const int block = target.GetParent(statement);
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    const int variable = target.CreateArrayReference(block, sql.GetPreparedStatementName(name), OO_SYM_VARIABLE);
    const int call = target.AppendMethodCall(variable, Parm().GetMethodName("execute_update_using"));
    target.MoveObject(descriptor, target.CreateDefinition(call, target.GetArgumentSymbol()), -1);
    target.DeleteObject(statement);
}

void CLegacyOoCrSqlInlineExecute::ConvertExecuteImmediate(int statement, int operand)
{
    // The statement's text is what the data item holds when the program
    // runs: it is run as it stands, and the site is reported so that the
    // place the text is built can be checked.
    COoModel& target = *GetTargetModel();
    CLegacyOoSqlConverter sql(*this);
    // Only a host variable is accepted as the operand. EXECUTE IMMEDIATE with anything else, such
    // as a literal, is left as it stands.
    if (operand < 0 || !sql.IsHostVariable(operand))
        return;
    const int block = target.GetParent(statement);
    // The report is made while the operand is still in its original place, before the block is
    // rewritten.
    sql.ReportTextFromData(block, operand, "EXECUTE IMMEDIATE");
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    const int call = target.AddCall(block, Parm().GetMethodName("execute_query_update"), -1);
    target.MoveObject(operand, target.CreateDefinition(call, target.GetArgumentSymbol()), -1);
    target.DeleteObject(statement);
}

// ============================================================================
// CLegacyOoCrSqlInlineStat
// ============================================================================

bool CLegacyOoCrSqlInlineStat::Convert()
{
    COoModel& target = *GetTargetModel();
    for (int statement : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_SQL_STAT_COMMIT)))
        ConvertStatement(statement, "execute_commit", false);
    // A DROP can appear under either of two symbols, and both get the same call with the
    // statement's text.
    for (int symbol : {GetSymbolId(LEGACY_SYM_SQL_STAT_DROP), target.GetSymbolTable().FindSymbol("plsql-stat", "drop")})
    {
        for (int statement : LiveUsersOf(target, symbol))
            ConvertStatement(statement, "execute_drop_variable", true);
    }
    for (int statement : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_SQL_STAT_ROLLBACK)))
    {
        // ROLLBACK TO SAVEPOINT names its savepoint: the statement runs as
        // written.
        const bool bToSavepoint = target.GetChildCount(statement) > 0;
        // A plain ROLLBACK has no children and becomes the rollback call without arguments.
        // ROLLBACK TO SAVEPOINT S1 has some, so its text is passed to the general update call.
        ConvertStatement(statement, bToSavepoint ? "execute_query_update" : "execute_rollback", bToSavepoint);
    }
    for (int statement : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_SQL_STAT_SAVEPOINT)))
        ConvertStatement(statement, "execute_query_update", true);
    return true;
}

// The key is looked up in the conversion's parameters to get the Java method name. bText says
// whether the call receives the statement's text or no argument at all.
void CLegacyOoCrSqlInlineStat::ConvertStatement(int statement, const char* key, bool bText)
{
    COoModel& target = *GetTargetModel();
    const int block = BlockOf(*this, statement);
    if (block < 0)
        return;
    CLegacyOoSqlConverter sql(*this);
    CStdArray<int> hosts;
    CStdArray<int> intos;
    // The text is built even when bText is false, because this call is also what finds the host
    // variables tested next.
    const CStdString text = sql.GetSqlText(statement, hosts, intos);
    // These statements name no host variable; one that does is left as it
    // stands rather than run without its values.
    if (hosts.GetSize() > 0)
        return;
    // The tree changes only from here on, after every check has passed.
    target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    const int call = target.AddCall(block, Parm().GetMethodName(key), -1);
    if (bText)
        target.AddStringArgument(call, text, -1);
    target.DeleteObject(statement);
}

// ============================================================================
// CLegacyOoCrSqlInlineCreate
// ============================================================================

bool CLegacyOoCrSqlInlineCreate::Convert()
{
    COoModel& target = *GetTargetModel();
    const int symIndex = target.GetSymbolTable().FindSymbol("index", "");
    const int symTable = GetSymbolId(LEGACY_SYM_TABLE);
    const int symDatabase = GetSymbolId(LEGACY_SYM_DATABASE);
    for (int statement : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_SQL_STAT_CREATE)))
    {
        const int block = BlockOf(*this, statement);
        int created = target.GetChild(statement, 0);
        // A qualified name puts the declaration below its creator.
        if (created >= 0 && target.GetSymbolId(created) == symDatabase && symDatabase >= 0)
            created = target.GetChild(created, target.GetChildCount(created) - 1);
        // This covers a statement nested in another one as well as a CREATE whose object was not
        // found.
        if (block < 0 || created < 0)
            continue;
        const int symbol = target.GetSymbolId(created);
        // An index or a table is created by running the statement; a view,
        // alias or any other object is left as it stands.
        if (symbol < 0 || (symbol != symIndex && symbol != symTable) || !target.IsDeclaration(created))
            continue;
        CLegacyOoSqlConverter sql(*this);
        CStdArray<int> hosts;
        CStdArray<int> intos;
        const CStdString text = sql.GetSqlText(statement, hosts, intos);
        if (hosts.GetSize() > 0)
            continue;
        target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
        const int call = target.AddCall(block, Parm().GetMethodName("execute_query_update"), -1);
        sql.AddSqlTextArgument(target.CreateDefinition(call, target.GetArgumentSymbol()), text);
        target.DeleteObject(statement);
    }
    return true;
}

// ============================================================================
// CLegacyOoCrSqlVars
// ============================================================================

bool CLegacyOoCrSqlVars::Convert()
{
    // A program that receives the SQLCA as a parameter keeps its variable,
    // typed with the runtime's class; any other loses it.
    const CTorvaModel& source = *GetSourceModel();
    COoModel& target = *GetTargetModel();
    bool bKeep = false;
    // The name is looked up twice, as SQLCA in the source program and further down as sqlca in the
    // Java model.
    const int sourceValue = source.GetValueTable().FindValue("SQLCA");
    if (sourceValue >= 0)
    {
        for (int object : source.GetValueTable().GetUsers(sourceValue))
        {
            // One live use as a formal parameter is enough to keep the variable, so the search
            // stops there.
            if (source.GetObjectConst(object).IsUsed() && Parm().IsFormalParameter(object))
            {
                bKeep = true;
                break;
            }
        }
    }
    const int targetValue = target.GetValueTable().FindValue("sqlca");
    if (targetValue >= 0)
    {
        // The users are held in a local array, so deleting an object inside the loop cannot
        // disturb the iteration.
        const CStdArray<int> users = target.GetValueTable().GetUsers(targetValue);
        for (int object : users)
        {
            if (!target.GetObjectConst(object).IsUsed() || target.GetSymbolId(object) != OO_SYM_VARIABLE ||
                !target.IsDeclaration(object))
                continue;
            // Without such a parameter the first live declaration is deleted and the search ends.
            // With one, the loop goes on and gives each declaration the runtime's class.
            if (!bKeep)
            {
                target.DeleteObject(object);
                break;
            }
            // The class name is the first child of the type node. A declaration without one keeps
            // its type.
            const int type = target.FindChildBySymbol(object, OO_SYM_TYPE);
            if (type >= 0 && target.GetChild(type, 0) >= 0)
                SetValue(target.GetChild(type, 0), "Sqlca");
        }
    }
    // These includes are removed in both cases, whether the variable is kept or not.
    for (const char* name : {"SqldaCpb", "SqlcaCpb", "Sqlca"})
        DeleteInclude(name);
    return true;
}

// Deletes at most one include of the given name and returns after the first match. A name that
// does not occur in the target is no error.
void CLegacyOoCrSqlVars::DeleteInclude(const CStdString& name)
{
    COoModel& target = *GetTargetModel();
    const int value = target.GetValueTable().FindValue(name);
    if (value < 0)
        return;
    const int symInclude = GetSymbolId(LEGACY_SYM_INCLUDE);
    const CStdArray<int> users = target.GetValueTable().GetUsers(value);
    for (int object : users)
    {
        // The name may also be used by other objects, such as the type set to Sqlca above, so only
        // a live declaration with the include symbol qualifies.
        if (target.GetObjectConst(object).IsUsed() && target.IsDeclaration(object) &&
            target.GetSymbolId(object) == symInclude && symInclude >= 0)
        {
            target.DeleteObject(object);
            return;
        }
    }
}
