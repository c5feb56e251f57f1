// CSqlProducer: statements, queries, data definitions and expressions.
#include "languages/sql/SqlProducer.h"

#include "languages/sql/SqlModel.h"
#include "model/kernel/TorvaModel.h"
#include "platform/PlatformErrors.h"

namespace {

// The symbols an SQL model must have for the precedence table.
constexpr int kMinimumSymbols = 87;

// Higher numbers bind tighter. Symbols missing here keep the -1 that InitPrecedence enters, and
// Operand then adds no parentheses on account of binding. Concatenation and LIKE, IN, BETWEEN and
// IS are missing too, but Level recognizes them by symbol text.
const struct
{
    int symbol;
    int precedence;
} kPrecedence[] = {{SQL_SYM_EXPR_OR, 0},
                   {SQL_SYM_EXPR_AND, 1},
                   {SQL_SYM_EXPR_NOT, 2},
                   {SQL_SYM_EXPR_NOT_EQUAL, 3},
                   {SQL_SYM_EXPR_EQUAL, 3},
                   {SQL_SYM_EXPR_GREATER_EQUAL, 3},
                   {SQL_SYM_EXPR_GREATER, 3},
                   {SQL_SYM_EXPR_LESS_EQUAL, 3},
                   {SQL_SYM_EXPR_LESS, 3},
                   {SQL_SYM_EXPR_ADD, 4},
                   {SQL_SYM_EXPR_SUBTRACT, 5},
                   {SQL_SYM_EXPR_MULTIPLY, 6},
                   {SQL_SYM_EXPR_DIVIDE, 7},
                   {SQL_SYM_EXPR_POWER, 8},
                   {SQL_SYM_EXPR_NEGATIVE, 9},
                   {SQL_SYM_EXPR_POSITIVE, 9},
                   {SQL_SYM_SQL_OP_ACCESS, 10}};

// Binding levels for parentheses: the precedence with addition and
// subtraction, and multiplication and division, on one level each.
int LevelOf(int precedence)
{
    // Addition and subtraction share level 4. With the raw numbers, (A + B) - C would get needless
    // parentheses because 4 is below 5, and A + (B - C) would lose its own because 5 is above 4.
    if (precedence == 5)
        return 4;
    // Multiplication and division share level 6, so in A * (B / C) the right operand is on an
    // equal level and Operand keeps its parentheses. Raw 7 against 6 would give A * B / C, which
    // can differ in integer arithmetic.
    if (precedence == 7)
        return 6;
    return precedence;
}

// The level of the comparison operators (LIKE, IN, BETWEEN, IS).
constexpr int kComparisonLevel = 3;
// The level that + and - have after LevelOf, used for concatenation. It lies one above the
// comparisons, so a sum or a concatenation stands without parentheses as an operand of IS, IN or
// BETWEEN.
constexpr int kAddLevel = 4;

// Works on a copy and removes any of the given characters from both ends. ProduceInsert uses it to
// drop the separator that its loops leave after the last item.
CStdString TrimEnds(const CStdString& text, const char* chars)
{
    CStdString result(text);
    result.TrimLeft(chars);
    result.TrimRight(chars);
    return result;
}

} // namespace

CSqlProducer::CSqlProducer()
{
    ResetSettings();
}

CSqlProducer::CSqlProducer(const CSqlProducer& other) : CTorvaProducer(other) {}

CSqlProducer& CSqlProducer::operator=(const CSqlProducer& other)
{
    if (this != &other)
        CopySettings(other);
    return *this;
}

CSqlProducer::~CSqlProducer() = default;

// Gives no text for a single object; ProduceModelText is the entry point that writes SQL.
CStdString CSqlProducer::ProduceObject(int /*object*/)
{
    return CStdString();
}

CStdString CSqlProducer::ProduceModelText(CTorvaModel& model)
{
    // The pointer is kept after the call and the other methods read it, so the model has to
    // outlive any later use of the producer on it.
    m_pModel = &model;
    // Has to run before the first expression is written, because Level reads the table it fills.
    // It runs for each model, as the table's length follows the model's symbol count.
    InitPrecedence();
    return ProduceStatement(model.GetRoot(), 0);
}

void CSqlProducer::InitPrecedence()
{
    // A missing model counts as zero symbols and so ends in the same exception as a vocabulary
    // that is too short.
    const int count = m_pModel != nullptr ? m_pModel->GetSymbolTable().GetCount() : 0;
    if (count < kMinimumSymbols)
        throw CInvalidArgException();
    m_aPrecedence.RemoveAll();
    // Each symbol starts at -1, meaning no precedence; the entries of kPrecedence then overwrite
    // their own positions. The minimum checked above is there to keep those positions inside the
    // array.
    for (int i = 0; i < count; ++i)
        m_aPrecedence.Add(-1);
    for (const auto& p : kPrecedence)
        m_aPrecedence[p.symbol] = p.precedence;
}

int CSqlProducer::GetPrecedence(int object) const
{
    if (m_pModel == nullptr || !m_pModel->IsValidObjectId(object))
        return -1;
    const int symbol = m_pModel->GetSymbolId(object);
    // The range check covers symbols beyond the table, which simply have no precedence.
    return symbol >= 0 && symbol < m_aPrecedence.GetSize() ? m_aPrecedence[symbol] : -1;
}

// The binding strength that Operand compares, or -1 for something that is not an operator, such as
// a name, a literal or a call. ProduceBinary and ProduceUnary use it for the parent, Operand for
// the child.
int CSqlProducer::Level(int object) const
{
    if (m_pModel == nullptr || !m_pModel->IsValidObjectId(object))
        return -1;
    const CStdString symbol = m_pModel->GetSymbolText(object);
    // Concatenation has no entry in kPrecedence. Without this case its level would be -1, and (A
    // || B) * C would be written without its parentheses.
    if (symbol == "sql-expr::concat")
        return kAddLevel;
    if (symbol == "sql-expr::like" || symbol == "sql-expr::not-like" || symbol == "sql-expr::in" ||
        symbol == "sql-expr::not-in" || symbol == "sql-expr::between" || symbol == "sql-expr::not-between" ||
        symbol == "sql-expr::is" || symbol == "sql-expr::is-not")
        return kComparisonLevel;
    return LevelOf(GetPrecedence(object));
}

// Puts the pad before the first line and after each line break. The text "A\nB\n" with width 1
// becomes "   A\n   B\n". Width 0 returns the text unchanged, trailing blanks included.
CStdString CSqlProducer::IndentBlock(const CStdString& text, int width)
{
    if (width == 0)
        return text;
    CStdString pad;
    // The field width is a minimum in printf formatting, so width 1 still yields the full three
    // blanks of the argument.
    pad.Format("%*s", width, "   ");
    CStdString result = pad + text;
    result.Replace("\n", (CStdString("\n") + pad).GetString());
    // A text that ends in a line break has just received a pad after it. Removing that pad lets
    // the caller's next piece, often a closing parenthesis, start in the first column.
    result.TrimRight(" ");
    return result;
}

// Looks up a symbol by its text for parts that are not compared through a SQL_SYM_ constant here.
// The result is meant for Child, which accepts -1 as a symbol that does not exist. The model must
// be set.
int CSqlProducer::Symbol(const char* text) const
{
    return m_pModel->GetSymbolTable().FindSymbol(CStdString(text), CStdString());
}

int CSqlProducer::Child(int object, int symbol) const
{
    // Accepting -1 for the object as well as the symbol lets calls be chained: ProduceFetch asks
    // for the INDEX child of an INTO part that may be absent and simply gets -1.
    if (symbol == -1 || !m_pModel->IsValidObjectId(object))
        return -1;
    return m_pModel->FindChildBySymbol(object, symbol);
}

// An absent child gives an empty text, so a clause that is not there leaves a gap in the format
// instead of failing.
CStdString CSqlProducer::ChildValue(int object, int symbol) const
{
    const int child = Child(object, symbol);
    return child != -1 ? m_pModel->GetValueText(child) : CStdString();
}

// Joins the children from position first onwards. The separator is tied to first and not to 0, so
// a list that starts at child 1, as for IN, does not begin with a comma.
CStdString CSqlProducer::ProduceList(int holder, const char* separator, int first)
{
    CStdString text;
    for (int i = first; i < m_pModel->GetChildCount(holder); ++i)
    {
        if (i > first)
            text += separator;
        text += ProduceExpression(m_pModel->GetChild(holder, i));
    }
    return text;
}

// Like ProduceList, but writes the bare value of each child. Names therefore appear as they stand,
// without the colon that ProduceExpression puts before a variable.
CStdString CSqlProducer::ProduceNames(int holder, int first)
{
    CStdString text;
    for (int i = first; i < m_pModel->GetChildCount(holder); ++i)
        text += (i > first ? ", " : "") + m_pModel->GetValueText(m_pModel->GetChild(holder, i));
    return text;
}

CStdString CSqlProducer::ProduceUsing(int usingList)
{
    // Callers pass the result of Child directly and append what comes back, so an absent list must
    // give an empty text.
    if (usingList == -1)
        return CStdString();
    // USING DESCRIPTOR :D: using(descriptor(host)).
    const int descriptor = m_pModel->GetChild(usingList, 0);
    if (descriptor != -1 && m_pModel->GetSymbolText(descriptor) == "descriptor")
        return " USING DESCRIPTOR " + ProduceList(descriptor, ", ");
    return " USING " + ProduceList(usingList, ", ");
}

// ---- statements ---------------------------------------------------------------------------

CStdString CSqlProducer::ProduceStatement(int object, int width)
{
    if (m_pModel == nullptr || !m_pModel->IsValidObjectId(object))
        return CStdString();
    CTorvaModel& m = *m_pModel;
    CStdString text;
    const CStdString symbol = m.GetSymbolText(object);
    switch (m.GetSymbolId(object))
    {
    case SQL_SYM_SQL:
        // A whole source: every statement, each ended by ";".
        for (int i = 0; i < m.GetChildCount(object); ++i)
        {
            // Statement texts that end in a line break put the ";" on a line of its own: COMMIT
            // becomes "COMMIT\n;\n".
            const CStdString statement = ProduceStatement(m.GetChild(object, i), width);
            // A statement that no branch can write comes back empty; it is left out together with
            // its ";".
            if (!statement.IsEmpty())
                text += statement + ";\n";
        }
        return text;
    case SQL_SYM_SELECT:
        return ProduceSelect(object, width);
    case SQL_SYM_STAT_CLOSE:
        text.Format("CLOSE %s\n", ChildValue(object, SQL_SYM_CURSOR).GetString());
        return text;
    case SQL_SYM_STAT_CONNECT:
        text.Format("CONNECT TO %s\n", ChildValue(object, SQL_SYM_IDENT).GetString());
        return text;
    case SQL_SYM_STAT_DECLARE:
    {
        // The first child decides the form: a cursor, a property followed by names, or a table.
        // Children P, A, B with P a property give "DECLARE A, B P".
        const int first = m.GetChild(object, 0);
        if (first != -1 && m.GetSymbolId(first) == SQL_SYM_CURSOR)
            return ProduceDeclareCursor(first, width);
        if (first != -1 && m.GetSymbolId(first) == SQL_SYM_PROPERTY)
            return "DECLARE " + ProduceNames(object, 1) + " " + m.GetValueText(first) + "\n";
        if (first != -1 && (m.GetSymbolId(first) == SQL_SYM_TABLE || m.GetObjectConst(first).IsConnection()))
        {
            // A qualified table stands inside a connection. It is fetched from there, and
            // QualifiedName then finds the database name by going back to the parent.
            const int table = m.GetSymbolId(first) == SQL_SYM_TABLE ? first : Child(first, SQL_SYM_TABLE);
            if (table != -1)
            {
                text.Format("DECLARE %s TABLE\n(\n%s)\n", QualifiedName(table).GetString(),
                            IndentBlock(ProduceTableElements(table), 1).GetString());
                return text;
            }
        }
        return "DECLARE <UNKNOWN>\n";
    }
    case SQL_SYM_STAT_DISCONNECT:
        text.Format("DISCONNECT %s\n", ChildValue(object, SQL_SYM_IDENT).GetString());
        return text;
    case SQL_SYM_STAT_FETCH:
        return ProduceFetch(object, width);
    case SQL_SYM_STAT_INSERT:
        return ProduceInsert(object);
    case SQL_SYM_STAT_OPEN:
    {
        text.Format("OPEN %s", ChildValue(object, SQL_SYM_CURSOR).GetString());
        // The cursor name is followed by the host variables or the descriptor, if there are any:
        // "OPEN C1 USING :A".
        return text + ProduceUsing(Child(object, Symbol("using"))) + "\n";
    }
    case SQL_SYM_STAT_SELECT:
    {
        // The query, and an ORDER BY and FETCH FIRST of the statement itself.
        for (int i = 0; i < m.GetChildCount(object); ++i)
        {
            // The clauses start with their own line break because ProduceQuery does not have to
            // end in one. They belong to the statement as a whole, for example to a union, and not
            // to one of its selects.
            const int child = m.GetChild(object, i);
            if (m.GetSymbolId(child) == SQL_SYM_ORDER_BY)
                text += "\n" + ProduceOrderBy(child);
            else if (m.GetSymbolText(child) == "fetch-first")
                text += "\n" + ProduceFetchFirst(child);
            else
                text += ProduceQuery(child, width);
        }
        return text + "\n";
    }
    case SQL_SYM_STAT_UPDATE:
        return ProduceUpdate(object);
    case SQL_SYM_STAT_DELETE:
        return ProduceDelete(object);
    case SQL_SYM_SQL_STRING:
    {
        // The statement is kept as plain text in the first child and is returned as it is, without
        // an added line break.
        const int first = m.GetChild(object, 0);
        return first != -1 ? m.GetValueText(first) : CStdString();
    }
    default:
        break;
    }
    if (symbol == "sql-stat::create")
        return ProduceCreate(m.GetChild(object, 0));
    if (symbol == "sql-stat::commit")
        return "COMMIT\n";
    if (symbol == "sql-stat::rollback")
    {
        const int label = m.GetChild(object, 0);
        if (label != -1)
        {
            text.Format("ROLLBACK TO SAVEPOINT %s\n", m.GetValueText(label).GetString());
            return text;
        }
        return "ROLLBACK\n";
    }
    if (symbol == "sql-stat::include")
    {
        text.Format("INCLUDE %s\n", ChildValue(object, Symbol("source")).GetString());
        return text;
    }
    if (symbol == "plsql-stat::whenever")
    {
        const int condition = m.GetChild(object, 0);
        const int action = m.GetChild(object, 1);
        // A reference is a label to jump to and gets GOTO in front; any other action is a word
        // written as it stands.
        const CStdString what = action != -1 && m.GetObjectConst(action).IsReference()
                                    ? "GOTO " + m.GetValueText(action)
                                    : (action != -1 ? m.GetValueText(action) : CStdString());
        text.Format("WHENEVER %s %s\n", condition != -1 ? m.GetValueText(condition).GetString() : "", what.GetString());
        return text;
    }
    if (symbol == "sql-stat::comment")
    {
        const int on = m.GetChild(object, 0);
        const int target = on != -1 ? m.GetChild(on, 0) : -1;
        // A name qualified by a database is a table, as in X.T; any other qualified name is a
        // column, as in T.C. In X.T.C the first child is itself an access and not a database, so
        // it also counts as a column. An unqualified name is a table.
        const bool bColumn = target != -1 && m.GetSymbolId(target) == SQL_SYM_SQL_OP_ACCESS &&
                             m.GetSymbolId(m.GetChild(target, 0)) != SQL_SYM_DATABASE;
        text.Format("COMMENT ON %s %s IS %s\n", bColumn ? "COLUMN" : "TABLE", ProduceExpression(target).GetString(),
                    ProduceExpression(m.GetChild(object, 1)).GetString());
        return text;
    }
    if (symbol == "plsql-stat::drop")
    {
        text.Format("DROP TABLE %s\n", ProduceExpression(m.GetChild(object, 0)).GetString());
        return text;
    }
    // Reached by symbols that neither the switch nor the comparisons above handle.
    return ProduceDynamicStatement(object);
}

CStdString CSqlProducer::ProduceDynamicStatement(int object)
{
    // SET and VALUES INTO, PREPARE, EXECUTE, DESCRIBE, RELEASE SAVEPOINT.
    CTorvaModel& m = *m_pModel;
    const CStdString symbol = m.GetSymbolText(object);
    CStdString text;
    if (symbol == "sql-stat::assign")
    {
        // An assignment comes in three shapes: a set part with pairs, a property with the value as
        // child 1, or values with an into part. They are tested in the order set, property,
        // values, and the first one found is written.
        const int set = Child(object, Symbol("set"));
        const int values = Child(object, Symbol("values"));
        const int property = Child(object, SQL_SYM_PROPERTY);
        if (set != -1)
        {
            for (int i = 0; i < m.GetChildCount(set); ++i)
            {
                const int pair = m.GetChild(set, i);
                // Only the first pair brings the keyword: two pairs give "SET :A = 1, :B = 2".
                text += (i == 0 ? "SET " : ", ") + ProduceExpression(m.GetChild(pair, 0)) + " = " +
                        ProduceExpression(m.GetChild(pair, 1));
            }
        }
        else if (property != -1)
            text = "SET CURRENT " + m.GetValueText(property) + " = " + ProduceExpression(m.GetChild(object, 1));
        else if (values != -1)
        {
            const CStdString list = ProduceList(values, ", ");
            // Parentheses are needed only around several values: "VALUES (1, 2) INTO :A, :B", but
            // "VALUES 1 INTO :A".
            text = "VALUES " + (m.GetChildCount(values) > 1 ? "(" + list + ")" : list) + " INTO " +
                   ProduceList(Child(object, Symbol("into")), ", ");
        }
        // An assignment with none of the three parts stays empty without a line break, because
        // ProduceStatement would otherwise write a lone ";" for it.
        return text.IsEmpty() ? text : text + "\n";
    }
    if (symbol == "sql-stat::prepare")
    {
        const int into = Child(object, Symbol("into"));
        text = "PREPARE " + m.GetValueText(m.GetChild(object, 0));
        // INTO is optional and has to come between the statement name and FROM.
        if (into != -1)
            text += " INTO " + ProduceList(into, ", ");
        return text + " FROM " + ProduceList(Child(object, Symbol("from")), ", ") + "\n";
    }
    if (symbol == "sql-stat::execute")
    {
        // A property child marks the immediate form, whose statement text is child 1. Otherwise
        // child 0 is the name of a prepared statement, and USING may follow.
        if (Child(object, SQL_SYM_PROPERTY) != -1)
            return "EXECUTE IMMEDIATE " + ProduceExpression(m.GetChild(object, 1)) + "\n";
        text = "EXECUTE " + m.GetValueText(m.GetChild(object, 0));
        return text + ProduceUsing(Child(object, Symbol("using"))) + "\n";
    }
    if (symbol == "sql-stat::describe")
        return "DESCRIBE " + m.GetValueText(m.GetChild(object, 0)) + " INTO " +
               ProduceList(Child(object, Symbol("into")), ", ") + "\n";
    if (symbol == "sql-stat::release")
        return "RELEASE SAVEPOINT " + m.GetValueText(m.GetChild(object, 0)) + "\n";
    // An unknown statement gives an empty text, which the loop over a whole source leaves out.
    return CStdString();
}

// A query: a select, or a set operator over two queries.
CStdString CSqlProducer::ProduceQuery(int object, int width)
{
    CTorvaModel& m = *m_pModel;
    const CStdString symbol = m.GetSymbolText(object);
    if (symbol == "sql-expr::union" || symbol == "sql-expr::union-all")
    {
        CStdString text;
        // Both sides go through ProduceQuery again, so a chain of unions is written one query
        // after the other with the operator on a line between them.
        text.Format("%s\nUNION%s\n%s", ProduceQuery(m.GetChild(object, 0), width).GetString(),
                    symbol == "sql-expr::union" ? "" : " ALL", ProduceQuery(m.GetChild(object, 1), width).GetString());
        return text;
    }
    if (m.GetSymbolId(object) == SQL_SYM_SELECT)
        return ProduceSelect(object, width);
    return CStdString();
}

// Each key holds its expression as child 0 and may have a property with the direction. Keys A and
// B with DESC on the second give "ORDER BY A, B DESC". No line break is added at either end, since
// callers place the clause differently.
CStdString CSqlProducer::ProduceOrderBy(int orderBy)
{
    CTorvaModel& m = *m_pModel;
    CStdString keys;
    const int symProperty = SQL_SYM_PROPERTY;
    for (int i = 0; i < m.GetChildCount(orderBy); ++i)
    {
        const int key = m.GetChild(orderBy, i);
        if (i > 0)
            keys += ", ";
        keys += ProduceExpression(m.GetChild(key, 0));
        const int direction = Child(key, symProperty);
        if (direction != -1)
            keys += " " + m.GetValueText(direction);
    }
    CStdString text;
    text.Format("ORDER BY %s", keys.GetString());
    return text;
}

// Child 0 is the row count. The plural ROWS is used for any count, so 1 gives "FETCH FIRST 1 ROWS
// ONLY".
CStdString CSqlProducer::ProduceFetchFirst(int fetchFirst)
{
    const CStdString rows = ProduceExpression(m_pModel->GetChild(fetchFirst, 0));
    CStdString text;
    text.Format("FETCH FIRST %s ROWS ONLY", rows.GetString());
    return text;
}

// A list part of a query: "KEYWORD line" for one entry, "KEYWORD\n" and
// the indented lines for more.
static CStdString ListPart(const char* keyword, const CStdString& lines, int count)
{
    // A count of 0 leaves the text empty, so a clause that is not there loses its keyword too. The
    // lines carry their own line breaks, the last one included.
    CStdString text;
    if (count == 1)
        text.Format("%s %s", keyword, lines.GetString());
    else if (count > 1)
        text.Format("%s\n%s", keyword, CSqlProducer::IndentBlock(lines, 1).GetString());
    return text;
}

CStdString CSqlProducer::ProduceSelect(int object, int width)
{
    CTorvaModel& m = *m_pModel;
    CStdString selectLines, intoLines, fromLines, wherePart, orderPart, extraPart, fetchPart;
    int nSelect = 0, nInto = 0, nFrom = 0;
    CStdString distinct;
    // The parts are collected by symbol and put together after the loop, so clauses come out in
    // SQL order whatever the order of the children. GROUP BY and HAVING share one text and keep
    // the order in which they are met.
    for (int i = 0; i < m.GetChildCount(object); ++i)
    {
        const int part = m.GetChild(object, i);
        const int count = m.GetChildCount(part);
        switch (m.GetSymbolId(part))
        {
        case SQL_SYM_PROPERTY:
            // The blank in front belongs to the word, so that "SELECT" and the word can be joined
            // directly and a select without it shows no gap.
            distinct = " " + m.GetValueText(part);
            break;
        case SQL_SYM_COLUMNS:
            for (int k = 0; k < count; ++k)
            {
                const int column = m.GetChild(part, k);
                const int expression = m.GetChild(column, 1);
                selectLines += ProduceExpression(expression);
                // A column with a name of its own.
                const int identifier = m.GetObjectConst(column).GetIdentifierId();
                // The AS part is written only for a column that is declared with a valid
                // identifier and value, and whose value id differs from that of its expression. A
                // column A over the name A is just "A"; a column B over it is "A AS B".
                if (m.IsDeclaration(column) && m.IsValidObjectId(identifier) && m.GetValueId(column) != -1 &&
                    m.GetValueId(column) != m.GetValueId(expression))
                    selectLines += " AS " + m.GetValueText(column);
                // A comma ends each line but the last; the line break after the last one lets the
                // next clause start on a new line.
                selectLines += k + 1 < count ? ",\n" : "\n";
            }
            nSelect += count;
            break;
        case SQL_SYM_INTO:
            for (int k = 0; k < count; ++k)
                intoLines += ProduceExpression(m.GetChild(part, k)) + (k + 1 < count ? ",\n" : "\n");
            nInto += count;
            break;
        case SQL_SYM_FROM:
            for (int k = 0; k < count; ++k)
                fromLines += ProduceFromItem(m.GetChild(part, k), 0) + (k + 1 < count ? ",\n" : "\n");
            nFrom += count;
            break;
        case SQL_SYM_WHERE:
            // The condition is indented below the keyword and has no line break after it. GROUP
            // BY, HAVING and FETCH FIRST therefore bring their own in front.
            wherePart.Format("WHERE\n%s", IndentBlock(ProduceExpression(m.GetChild(part, 0)), 1).GetString());
            break;
        case SQL_SYM_ORDER_BY:
            orderPart = ProduceOrderBy(part);
            break;
        default:
        {
            const CStdString name = m.GetSymbolText(part);
            if (name == "group-by")
                extraPart += "\n  GROUP BY " + ProduceList(part, ", ");
            else if (name == "having")
                extraPart += "\n  HAVING " + ProduceExpression(m.GetChild(part, 0));
            else if (name == "fetch-first")
                fetchPart = "\n  " + ProduceFetchFirst(part);
            break;
        }
        }
    }
    CStdString selectKeyword = "SELECT" + distinct;
    CStdString text;
    // The blanks belong to the format, not to the clauses, and stay when a clause is empty. A
    // select of A from T where B = 1 gives "  SELECT A", "    FROM T", "  WHERE" and "   B = 1":
    // FROM has four blanks because the two meant for INTO come before it.
    text.Format("  %s  %s  %s  %s%s  %s%s", ListPart(selectKeyword.GetString(), selectLines, nSelect).GetString(),
                ListPart("INTO", intoLines, nInto).GetString(), ListPart("FROM", fromLines, nFrom).GetString(),
                wherePart.GetString(), extraPart.GetString(), orderPart.GetString(), fetchPart.GetString());
    return IndentBlock(text, width);
}

CStdString CSqlProducer::ProduceFromItem(int object, int width)
{
    CTorvaModel& m = *m_pModel;
    const int alias = m.GetChild(object, 0);
    // A from item must start with an alias object, even if the source has no alias of its own;
    // otherwise nothing is written.
    if (alias == -1 || m.GetSymbolId(alias) != SQL_SYM_ALIAS)
        return CStdString();
    const int source = m.GetChild(alias, 1);
    CStdString text = ProduceExpression(source);
    // The alias is written when it differs from the name it stands for.
    int named = source;
    // Follows a qualified name down to its last part: child 1 when the right side lies in the
    // left, child 0 when it is the other way round, the same choice as in ProduceAccess. For X.T
    // this ends at T.
    while (named != -1 && m.GetObjectConst(named).IsInclusionReference())
        named = m.GetChild(named, m.GetObjectConst(named).IsRightInLeftReference() ? 1 : 0);
    // Value ids are compared. The table X.T under the alias T is written "X.T", and under the
    // alias E "X.T AS E". If no named part was found, the alias is written as well.
    if (m.GetValueId(alias) != -1 && (named == -1 || m.GetValueId(alias) != m.GetValueId(named)))
        text += " AS " + m.GetValueText(alias);
    return IndentBlock(text, width);
}

// "DECLARE name CURSOR [WITH HOLD] FOR" and the query; the cursor's own
// ORDER BY, FETCH FIRST and FOR UPDATE OF follow it.
CStdString CSqlProducer::ProduceDeclareCursor(int cursor, int width)
{
    CTorvaModel& m = *m_pModel;
    CStdString withPart, query, tail;
    // The parts may come in any order as far as the query is concerned, while the clauses after it
    // are added to tail in the order they are met. Each of them begins with a line break, since
    // the query may not end in one.
    for (int i = 0; i < m.GetChildCount(cursor); ++i)
    {
        const int part = m.GetChild(cursor, i);
        const int symbol = m.GetSymbolId(part);
        const CStdString name = m.GetSymbolText(part);
        if (symbol == SQL_SYM_WITH)
        {
            withPart = " WITH " + m.GetValueText(part);
            withPart.MakeUpper();
        }
        else if (symbol == SQL_SYM_SELECT || name == "sql-expr::union" || name == "sql-expr::union-all")
        {
            query = ProduceQuery(part, 0);
        }
        else if (symbol == SQL_SYM_ORDER_BY)
        {
            tail += "\n" + ProduceOrderBy(part);
        }
        else if (name == "fetch-first")
        {
            tail += "\n" + ProduceFetchFirst(part);
        }
        else if (name == "for")
        {
            const int property = Child(part, SQL_SYM_PROPERTY);
            // Without a property the clause is taken as FOR UPDATE. The remaining children are the
            // columns, and OF appears only if there is at least one.
            tail += "\nFOR " + (property != -1 ? m.GetValueText(property) : CStdString("UPDATE"));
            CStdString columns;
            for (int k = 0; k < m.GetChildCount(part); ++k)
            {
                const int c = m.GetChild(part, k);
                // The property is the word already written after FOR, not a column.
                if (c == property)
                    continue;
                columns += (columns.IsEmpty() ? "" : ", ") + ProduceExpression(c);
            }
            if (!columns.IsEmpty())
                tail += " OF " + columns;
        }
        else if (m.GetObjectConst(part).IsReference())
        {
            // A reference in place of a select is the name of a prepared statement, so only its
            // value is written. This test comes last because the clauses above have to be
            // recognized by their symbols first.
            query = m.GetValueText(part); // a prepared statement
        }
    }
    CStdString text;
    text.Format("DECLARE %s CURSOR%s FOR\n%s%s\n", m.GetValueText(cursor).GetString(), withPart.GetString(),
                query.GetString(), tail.GetString());
    return IndentBlock(text, width);
}

CStdString CSqlProducer::ProduceFetch(int object, int width)
{
    CTorvaModel& m = *m_pModel;
    const int from = Child(object, SQL_SYM_FROM);
    const int cursor = from != -1 ? m.GetChild(from, 0) : -1;
    const int into = Child(object, SQL_SYM_INTO);
    // The targets may stand one level lower, inside an index part of INTO. If there is one its
    // children are written, otherwise those of INTO itself. With no INTO both stay -1 and the
    // count is 0.
    const int index = Child(into, SQL_SYM_INDEX);
    const int targets = index != -1 ? index : into;
    CStdString lines;
    const int count = targets != -1 ? m.GetChildCount(targets) : 0;
    for (int k = 0; k < count; ++k)
        lines += ProduceExpression(m.GetChild(targets, k)) + (k + 1 < count ? ",\n" : "\n");
    // The orientation word, and the row count of ABSOLUTE n or RELATIVE n
    // that follows it.
    CStdString orientation;
    const int property = Child(object, SQL_SYM_PROPERTY);
    if (property != -1)
    {
        orientation = m.GetValueText(property) + " ";
        const int next = m.GetChild(object, 1);
        // Child 1 is a row count only if it is neither the FROM nor the INTO part. A property
        // ABSOLUTE followed by 5 gives "FETCH ABSOLUTE 5 FROM C1"; NEXT followed by FROM gives
        // "FETCH NEXT FROM C1".
        if (next != -1 && next != from && next != into)
            orientation += ProduceExpression(next) + " ";
    }
    const CStdString head = "FETCH " + orientation + "FROM " + (cursor != -1 ? m.GetValueText(cursor) : CStdString());
    CStdString text;
    // Without INTO the row goes to what USING names, and if that is absent too the statement ends
    // after the cursor.
    if (into == -1)
        text = head + ProduceUsing(Child(object, Symbol("using"))) + "\n";
    else
        text = head + " INTO\n" + IndentBlock(lines, 1);
    return IndentBlock(text, width);
}

CStdString CSqlProducer::ProduceInsert(int object)
{
    CTorvaModel& m = *m_pModel;
    CStdString intoPart, valuesPart;
    for (int i = 0; i < m.GetChildCount(object); ++i)
    {
        const int part = m.GetChild(object, i);
        const CStdString name = m.GetSymbolText(part);
        if (m.GetSymbolId(part) == SQL_SYM_INTO)
        {
            CStdString columns = "(";
            // Child 0 of the INTO part is the table, so the columns start at 1.
            for (int k = 1; k < m.GetChildCount(part); ++k)
                columns += ProduceExpression(m.GetChild(part, k)) + ", ";
            // Columns A and B first give "(A, B, ", which is trimmed to "(A, B" and then closed.
            columns = TrimEnds(columns, ", ");
            // A lone "(" means that no columns were listed, and the parentheses are dropped
            // altogether.
            columns = columns == "(" ? CStdString() : columns + ")";
            intoPart.Format("INTO %s%s", ProduceExpression(m.GetChild(part, 0)).GetString(), columns.GetString());
        }
        else if (m.GetSymbolId(part) == SQL_SYM_VALUES)
        {
            CStdString lines;
            for (int k = 0; k < m.GetChildCount(part); ++k)
                lines += ProduceExpression(m.GetChild(part, k)) + ",\n";
            // Each value line ends in a comma and a line break. Trimming both from the end lets
            // the closing parenthesis follow the last value: 1 and 2 give "VALUES(", "   1," and "
            // 2)".
            valuesPart = TrimEnds("VALUES(\n" + IndentBlock(lines, 1), " ,\n") + ")";
        }
        else if (m.GetSymbolId(part) == SQL_SYM_SELECT || name == "sql-expr::union" || name == "sql-expr::union-all")
        {
            // An insert from a query takes the place of the VALUES part, so the final format is
            // the same for both.
            valuesPart = ProduceQuery(part, 0);
        }
    }
    CStdString text;
    text.Format("INSERT %s\n%s\n", intoPart.GetString(), valuesPart.GetString());
    return text;
}

// "UPDATE table" with its correlation name, "SET" and one indented line per
// assignment, then the WHERE part (WHERE CURRENT OF for a cursor).
CStdString CSqlProducer::ProduceUpdate(int object)
{
    CTorvaModel& m = *m_pModel;
    CStdString table, assignments, where;
    for (int i = 0; i < m.GetChildCount(object); ++i)
    {
        const int part = m.GetChild(object, i);
        const CStdString name = m.GetSymbolText(part);
        if (name == "table-item")
        {
            // The target is written like an entry of a FROM clause, so a correlation name that
            // differs from the table name follows as AS.
            table = ProduceFromItem(part, 0);
        }
        else if (name == "set")
        {
            const int count = m.GetChildCount(part);
            for (int k = 0; k < count; ++k)
            {
                const int assignment = m.GetChild(part, k);
                // Each assignment is a pair of target and value. Both go through
                // ProduceExpression, and the comma is left out after the last pair.
                assignments += ProduceExpression(m.GetChild(assignment, 0)) + " = " +
                               ProduceExpression(m.GetChild(assignment, 1)) + (k + 1 < count ? ",\n" : "\n");
            }
        }
        else if (m.GetSymbolId(part) == SQL_SYM_WHERE)
        {
            const int condition = m.GetChild(part, 0);
            // A cursor as the condition stands for the row it is on, so its bare name follows
            // CURRENT OF instead of an indented expression.
            if (condition != -1 && m.GetSymbolId(condition) == SQL_SYM_CURSOR)
                where = "WHERE CURRENT OF " + m.GetValueText(condition) + "\n";
            else
                where = "WHERE\n" + IndentBlock(ProduceExpression(condition), 1) + "\n";
        }
    }
    CStdString text;
    text.Format("UPDATE %s\nSET\n%s%s", table.GetString(), IndentBlock(assignments, 1).GetString(), where.GetString());
    return text;
}

CStdString CSqlProducer::ProduceDelete(int object)
{
    CTorvaModel& m = *m_pModel;
    CStdString table, where;
    for (int i = 0; i < m.GetChildCount(object); ++i)
    {
        const int part = m.GetChild(object, i);
        // Without a WHERE part, where stays empty and the statement ends after the table's line.
        if (m.GetSymbolText(part) == "table-item")
            table = ProduceFromItem(part, 0);
        else if (m.GetSymbolId(part) == SQL_SYM_WHERE)
        {
            const int condition = m.GetChild(part, 0);
            if (condition != -1 && m.GetSymbolId(condition) == SQL_SYM_CURSOR)
                where = "WHERE CURRENT OF " + m.GetValueText(condition) + "\n";
            else
                where = "WHERE\n" + IndentBlock(ProduceExpression(condition), 1) + "\n";
        }
    }
    CStdString text;
    text.Format("DELETE FROM %s\n%s", table.GetString(), where.GetString());
    return text;
}

// ---- data definitions --------------------------------------------------------------------------

CStdString CSqlProducer::QualifiedName(int declaration)
{
    CTorvaModel& m = *m_pModel;
    const int parent = m.GetParent(declaration);
    // Only a connection whose symbol is a database supplies a qualifier: T inside a connection for
    // X gives "X.T". A table below any other parent keeps its plain name.
    if (parent != -1 && m.GetObjectConst(parent).IsConnection() && m.GetSymbolId(parent) == SQL_SYM_DATABASE)
        return m.GetValueText(parent) + "." + m.GetValueText(declaration);
    return m.GetValueText(declaration);
}

CStdString CSqlProducer::ProduceDataType(int datatype)
{
    CTorvaModel& m = *m_pModel;
    CStdString type = ChildValue(datatype, SQL_SYM_TYPE);
    // The type is stored as LONG in any letter case and written out in full as LONG VARCHAR.
    if (type.CompareNoCase("long") == 0)
        type = "LONG VARCHAR";
    const int length = Child(datatype, Symbol("length"));
    const int decimals = Child(datatype, Symbol("decimals"));
    if (length != -1)
    {
        type += "(" + ProduceExpression(m.GetChild(length, 0));
        // Decimals are written only inside the parentheses of a length: length 9 and decimals 2
        // give "(9, 2)", a length of 9 alone gives "(9)".
        if (decimals != -1)
            type += ", " + ProduceExpression(m.GetChild(decimals, 0));
        type += ")";
    }
    return type;
}

CStdString CSqlProducer::ProduceColumnDef(int field)
{
    CTorvaModel& m = *m_pModel;
    CStdString text = m.GetValueText(field);
    // The parts follow the column name in the order in which the model holds them. Parts with
    // other symbols are passed over without a trace.
    for (int i = 0; i < m.GetChildCount(field); ++i)
    {
        const int part = m.GetChild(field, i);
        const CStdString name = m.GetSymbolText(part);
        if (name == "datatype")
            text += " " + ProduceDataType(part);
        else if (name == "property")
            text += " " + m.GetValueText(part);
        else if (name == "default")
            text += " DEFAULT " + ProduceExpression(m.GetChild(part, 0));
        else if (name == "for")
            text += " FOR " + ChildValue(part, SQL_SYM_PROPERTY) + " DATA";
        else if (name == "references")
            text += " REFERENCES " + ProduceConstraint(part);
    }
    return text;
}

// The references part of a constraint or the whole table constraint.
CStdString CSqlProducer::ProduceConstraint(int constraint)
{
    CTorvaModel& m = *m_pModel;
    CStdString text;
    // This branch returns the text without the word REFERENCES. ProduceColumnDef and the table
    // constraint below put it in front, so both can share the branch.
    if (m.GetSymbolText(constraint) == "references")
    {
        text = ProduceExpression(m.GetChild(constraint, 0));
        const int columns = Child(constraint, SQL_SYM_COLUMNS);
        if (columns != -1)
        {
            CStdString names;
            // The columns of the parent table are written by value alone, while the constraint's
            // own columns further down go through ProduceExpression.
            for (int k = 0; k < m.GetChildCount(columns); ++k)
                names += (k > 0 ? ", " : "") + m.GetValueText(m.GetChild(columns, k));
            text += " (" + names + ")";
        }
        // The rules of deleting and updating a parent row.
        for (int k = 0; k < m.GetChildCount(constraint); ++k)
        {
            const int rule = m.GetChild(constraint, k);
            if (m.GetSymbolId(rule) == SQL_SYM_PROPERTY)
                text += " " + m.GetValueText(rule);
        }
        return text;
    }
    const int name = Child(constraint, Symbol("name"));
    // The name is optional. A constraint N with the property PRIMARY KEY on column A gives
    // "CONSTRAINT N PRIMARY KEY (A)".
    if (name != -1)
        text = "CONSTRAINT " + m.GetValueText(name) + " ";
    text += ChildValue(constraint, SQL_SYM_PROPERTY);
    const int columns = Child(constraint, SQL_SYM_COLUMNS);
    if (columns != -1)
        text += " (" + ProduceList(columns, ", ") + ")";
    const int references = Child(constraint, Symbol("references"));
    if (references != -1)
        text += " REFERENCES " + ProduceConstraint(references);
    return text;
}

CStdString CSqlProducer::ProduceTableElements(int table)
{
    CTorvaModel& m = *m_pModel;
    CStdString lines;
    for (int i = 0; i < m.GetChildCount(table); ++i)
    {
        const int part = m.GetChild(table, i);
        CStdString line;
        if (m.GetSymbolId(part) == SQL_SYM_FIELD)
            line = ProduceColumnDef(part);
        else if (m.GetSymbolText(part) == "constraint")
            line = ProduceConstraint(part);
        else
            continue;
        // The separator is written before a line and not after it, because children that are
        // neither fields nor constraints are skipped and the last written line is not known in
        // advance.
        if (!lines.IsEmpty())
            lines += ",\n";
        lines += line;
    }
    // The line break at the end puts the caller's closing parenthesis on a line of its own once
    // IndentBlock has dropped the pad after it.
    return lines + "\n";
}

// Physical clauses in the order they were written.
CStdString CSqlProducer::ProduceOptions(int attributes)
{
    CTorvaModel& m = *m_pModel;
    CStdString text;
    for (int i = 0; i < m.GetChildCount(attributes); ++i)
    {
        const int item = m.GetChild(attributes, i);
        const CStdString name = m.GetSymbolText(item);
        CStdString word;
        if (name == "attributes")
        {
            // A nested attributes part is a parenthesized list, and its entries are separated by
            // commas. The items of the outer level are separated by blanks only.
            CStdString inner;
            for (int k = 0; k < m.GetChildCount(item); ++k)
            {
                inner += (k > 0 ? ", " : "") + ProduceExpression(m.GetChild(item, k));
            }
            word = "(" + inner + ")";
        }
        else if (name == "property")
            word = m.GetValueText(item);
        else if (name == "stogroup")
            word = "STOGROUP " + m.GetValueText(item);
        else if (name == "in")
            word = "IN " + ProduceExpression(m.GetChild(item, 0));
        else
            word = ProduceExpression(item);
        text += (text.IsEmpty() ? "" : " ") + word;
    }
    return text;
}

CStdString CSqlProducer::ProduceCreate(int object)
{
    CTorvaModel& m = *m_pModel;
    if (!m.IsValidObjectId(object))
        return CStdString();
    // A qualified object stands in a connection of its creator.
    if (m.GetObjectConst(object).IsConnection())
        return ProduceCreate(m.GetChild(object, 1));
    const CStdString name = QualifiedName(object);
    const int attributes = Child(object, Symbol("attributes"));
    // The options bring their own line break in front, so a definition without an attributes part
    // ends directly after its name or its closing parenthesis.
    const CStdString options = attributes != -1 ? "\n" + IndentBlock(ProduceOptions(attributes), 1) : CStdString();
    CStdString text;
    switch (m.GetSymbolId(object))
    {
    case SQL_SYM_TABLE:
        text.Format("CREATE TABLE %s\n(\n%s)%s\n", name.GetString(),
                    IndentBlock(ProduceTableElements(object), 1).GetString(), options.GetString());
        return text;
    case SQL_SYM_INDEX:
    {
        const CStdString unique = ChildValue(object, SQL_SYM_PROPERTY);
        const int on = Child(object, SQL_SYM_ON);
        const int columns = Child(object, SQL_SYM_COLUMNS);
        CStdString keys;
        // The test for -1 is part of the loop condition, so an index without a columns part gets
        // an empty key list.
        for (int k = 0; columns != -1 && k < m.GetChildCount(columns); ++k)
        {
            const int key = m.GetChild(columns, k);
            // Each key holds its expression as child 0 and an optional direction as a property, as
            // in ProduceOrderBy.
            keys += (k > 0 ? ", " : "") + ProduceExpression(m.GetChild(key, 0));
            const int direction = Child(key, SQL_SYM_PROPERTY);
            if (direction != -1)
                keys += " " + m.GetValueText(direction);
        }
        text.Format("CREATE %sINDEX %s\n   ON %s (%s)%s\n", unique.IsEmpty() ? "" : (unique + " ").GetString(),
                    name.GetString(), ProduceExpression(on != -1 ? m.GetChild(on, 0) : -1).GetString(),
                    keys.GetString(), options.GetString());
        return text;
    }
    case SQL_SYM_VIEW:
    {
        CStdString columns;
        for (int k = 0; k < m.GetChildCount(object); ++k)
        {
            const int c = m.GetChild(object, k);
            // Only the view's own attributes form the column list. Without any, the parentheses
            // are left out and the columns take their names from the query.
            if (m.GetSymbolId(c) == SQL_SYM_ATTRIBUTE)
                columns += (columns.IsEmpty() ? "" : ", ") + m.GetValueText(c);
        }
        const int def = Child(object, SQL_SYM_TABLE_DEF);
        text.Format("CREATE VIEW %s%s AS\n%s\n", name.GetString(),
                    columns.IsEmpty() ? "" : (" (" + columns + ")").GetString(),
                    ProduceQuery(def != -1 ? m.GetChild(def, 0) : -1, 0).GetString());
        return text;
    }
    case SQL_SYM_ALIAS:
    {
        // Synonyms and aliases share one symbol, and the property tells them apart. Child 1 is the
        // object that the new name stands for.
        const bool bSynonym = ChildValue(object, SQL_SYM_PROPERTY) == "SYNONYM";
        text.Format("CREATE %s %s FOR %s\n", bSynonym ? "SYNONYM" : "ALIAS", name.GetString(),
                    ProduceExpression(m.GetChild(object, 1)).GetString());
        return text;
    }
    case SQL_SYM_DATABASE:
        text.Format("CREATE DATABASE %s%s\n", name.GetString(), options.GetString());
        return text;
    default:
        break;
    }
    const CStdString symbol = m.GetSymbolText(object);
    if (m.GetSymbolId(object) == SQL_SYM_TABLESPACE || symbol == "stogroup")
    {
        // The symbol's text doubles as the SQL keyword once it is in upper case: "stogroup"
        // becomes "STOGROUP".
        CStdString keyword = symbol;
        keyword.MakeUpper();
        text.Format("CREATE %s %s%s\n", keyword.GetString(), name.GetString(), options.GetString());
        return text;
    }
    return CStdString();
}

// ---- expressions ------------------------------------------------------------------------------

CStdString CSqlProducer::Operand(int operand, int parentLevel, bool bRight)
{
    CStdString text = ProduceExpression(operand);
    const int level = Level(operand);
    // In A - (B - C) both operators are at level 4 and the right one keeps its parentheses; (A -
    // B) - C is written without them. In (A OR B) AND C, level 0 is below 1, so the parentheses
    // stay on the left too.
    if (level != -1 && (level < parentLevel || (bRight && level == parentLevel)))
        text = "(" + text + ")";
    // A query as an operand is always parenthesized.
    if (m_pModel->IsValidObjectId(operand) && m_pModel->GetSymbolId(operand) == SQL_SYM_SELECT)
        text = "(" + text + ")";
    return text;
}

// Writes any expression by its symbol and returns an empty text for an invalid id, so callers may
// pass a child that might be missing. Operators come back here through Operand, which is how
// nested expressions are written.
CStdString CSqlProducer::ProduceExpression(int object)
{
    if (m_pModel == nullptr || !m_pModel->IsValidObjectId(object))
        return CStdString();
    CTorvaModel& m = *m_pModel;
    const CTorvaObject& o = m.GetObjectConst(object);
    const int parent = m.GetParent(object);
    const bool bInQualified = parent != -1 && m.GetObjectConst(parent).IsInclusionReference();
    CStdString text;
    switch (m.GetSymbolId(object))
    {
    case SQL_SYM_TABLE:
        return m.GetValueText(object);
    case SQL_SYM_VARIABLE:
        // Within a qualified name the variable goes without a colon, because ProduceAccess writes
        // one for the name as a whole: ":S.F" and not ":S.:F".
        return bInQualified ? m.GetValueText(object) : ":" + m.GetValueText(object);
    case SQL_SYM_CONDITION:
        // A condition only wraps its one child. It has level -1, so the child's level can never be
        // lower and no parentheses are added for binding.
        return ProduceUnary(object, "", "");
    case SQL_SYM_EXPR_ADD:
        return ProduceBinary(object, "+", false);
    case SQL_SYM_EXPR_AND:
        // AND and OR break the line after the operator, so each partial condition starts a line of
        // its own.
        return ProduceBinary(object, "AND", true);
    case SQL_SYM_EXPR_DIVIDE:
        return ProduceBinary(object, "/", false);
    case SQL_SYM_EXPR_EQUAL:
        return ProduceBinary(object, "=", false);
    case SQL_SYM_EXPR_GREATER:
        return ProduceBinary(object, ">", false);
    case SQL_SYM_EXPR_GREATER_EQUAL:
        return ProduceBinary(object, ">=", false);
    case SQL_SYM_EXPR_LESS:
        return ProduceBinary(object, "<", false);
    case SQL_SYM_EXPR_LESS_EQUAL:
        return ProduceBinary(object, "<=", false);
    case SQL_SYM_EXPR_MULTIPLY:
        return ProduceBinary(object, "*", false);
    case SQL_SYM_EXPR_NEGATIVE:
        return ProduceUnary(object, "-", "");
    case SQL_SYM_EXPR_NOT:
        return ProduceUnary(object, "NOT", "");
    case SQL_SYM_EXPR_NOT_EQUAL:
        return ProduceBinary(object, "<>", false);
    case SQL_SYM_EXPR_OR:
        return ProduceBinary(object, "OR", true);
    case SQL_SYM_EXPR_POSITIVE:
        return ProduceUnary(object, "+", "");
    case SQL_SYM_EXPR_POWER:
        return ProduceBinary(object, "**", false);
    case SQL_SYM_EXPR_SUBTRACT:
        return ProduceBinary(object, "-", false);
    case SQL_SYM_LIT_CONSTANT:
    case SQL_SYM_LIT_INTEGER:
    case SQL_SYM_LIT_REAL:
    case SQL_SYM_LIT_STRING:
    {
        // The literal's text is the value of its first child, not of the literal object itself.
        const int value = m.GetChild(object, 0);
        return value != -1 ? m.GetValueText(value) : CStdString();
    }
    case SQL_SYM_SQL_OP_ACCESS:
    case SQL_SYM_OP_ACCESS:
        return ProduceAccess(object);
    case SQL_SYM_SQL_OP_CALL:
    {
        const int function = m.GetChild(object, 0);
        CStdString args;
        for (int k = 1; k < m.GetChildCount(object); ++k)
        {
            const int a = m.GetChild(object, k);
            // A property among the arguments is a word that belongs to the next argument, so a
            // blank and no comma follows it: "COUNT(DISTINCT A)".
            if (m.GetSymbolId(a) == SQL_SYM_PROPERTY)
            {
                args += m.GetValueText(a) + " ";
                continue;
            }
            args += ProduceExpression(a) + (k + 1 < m.GetChildCount(object) ? ", " : "");
        }
        text.Format("%s(%s)", m.GetValueText(function).GetString(), args.GetString());
        return text;
    }
    case SQL_SYM_SELECT:
        return ProduceSelect(object, 0);
    default:
        break;
    }
    const CStdString symbol = m.GetSymbolText(object);
    // A host variable may be followed directly by a second one as its indicator: ":A:B". Without a
    // second child the second part is empty.
    if (symbol == "host")
        return ProduceExpression(m.GetChild(object, 0)) + ProduceExpression(m.GetChild(object, 1));
    if (symbol == "sql-expr::concat")
        return ProduceBinary(object, "||", false);
    if (symbol == "sql-expr::like" || symbol == "sql-expr::not-like")
        return ProduceBinary(object, symbol == "sql-expr::like" ? "LIKE" : "NOT LIKE", false);
    if (symbol == "sql-expr::is" || symbol == "sql-expr::is-not")
    {
        // The operand is held to one level above the comparisons, so a comparison or a logical
        // expression gets parentheses while A + B does not.
        text.Format("%s %s NULL", Operand(m.GetChild(object, 0), kComparisonLevel + 1, false).GetString(),
                    symbol == "sql-expr::is" ? "IS" : "IS NOT");
        return text;
    }
    if (symbol == "sql-expr::between" || symbol == "sql-expr::not-between")
    {
        // The raised level matters for the limits as well: a limit that is itself an AND
        // expression has level 1 and is put in parentheses, so its AND is not mistaken for the one
        // that belongs to BETWEEN.
        text.Format("%s %s %s AND %s", Operand(m.GetChild(object, 0), kComparisonLevel + 1, false).GetString(),
                    symbol == "sql-expr::between" ? "BETWEEN" : "NOT BETWEEN",
                    Operand(m.GetChild(object, 1), kComparisonLevel + 1, false).GetString(),
                    Operand(m.GetChild(object, 2), kComparisonLevel + 1, false).GetString());
        return text;
    }
    if (symbol == "sql-expr::in" || symbol == "sql-expr::not-in")
    {
        const int first = m.GetChild(object, 1);
        // A query as child 1 is written with ProduceSelect and not through Operand, since the
        // format already supplies the parentheses. A list starts at child 1, because child 0 is
        // the tested operand.
        const bool bQuery = first != -1 && m.GetSymbolId(first) == SQL_SYM_SELECT;
        text.Format("%s %s (%s)", Operand(m.GetChild(object, 0), kComparisonLevel + 1, false).GetString(),
                    symbol == "sql-expr::in" ? "IN" : "NOT IN",
                    bQuery ? ProduceSelect(first, 0).GetString() : ProduceList(object, ", ", 1).GetString());
        return text;
    }
    if (symbol == "sql-expr::exists")
    {
        // ProduceQuery is used here so that a union can be tested as well as a single select.
        text.Format("EXISTS (%s)", ProduceQuery(m.GetChild(object, 0), 0).GetString());
        return text;
    }
    // Comes after the special cases above, so a variable or a table has already been written in
    // its own way. What is left here is a plain name.
    if (o.IsNormalReference())
        return m.GetValueText(object);
    // An expression without a rule leaves a visible marker with its symbol in the text instead of
    // raising an error, so the rest of the statement is still written.
    text.Format("<unknown expression %s>", symbol.GetString());
    return text;
}

CStdString CSqlProducer::ProduceBinary(int object, const char* op, bool bBreak)
{
    CTorvaModel& m = *m_pModel;
    // A wrong number of children gives a marker text and no exception, which also keeps the two
    // GetChild calls below within range.
    if (m.GetChildCount(object) != 2)
        return "<This is not a binary expression!>";
    const int level = Level(object);
    // Only the right operand is passed as such, which makes Operand keep parentheses around an
    // equal level there and drop them on the left.
    const CStdString left = Operand(m.GetChild(object, 0), level, false);
    const CStdString right = Operand(m.GetChild(object, 1), level, true);
    CStdString text;
    text.Format(bBreak ? "%s %s\n%s" : "%s %s %s", left.GetString(), op, right.GetString());
    return text;
}

CStdString CSqlProducer::ProduceUnary(int object, const char* prefix, const char* suffix)
{
    CTorvaModel& m = *m_pModel;
    CStdString text;
    if (m.GetChildCount(object) != 1)
    {
        text.Format("<%s is not a unary expression!>", m.GetSymbolText(object).GetString());
        return text;
    }
    const int level = Level(object);
    text = Operand(m.GetChild(object, 0), level, false);
    // The blank after the prefix is needed for more than NOT: a negated negative is written "- -
    // A", whereas "--" would begin a comment in SQL.
    if (*prefix != '\0')
        text = CStdString(prefix) + " " + text;
    if (*suffix != '\0')
        text += CStdString(" ") + suffix;
    return text;
}

CStdString CSqlProducer::ProduceAccess(int object)
{
    CTorvaModel& m = *m_pModel;
    const CTorvaObject& o = m.GetObjectConst(object);
    int qualifier = -1;
    int member = -1;
    // The two kinds of reference hold their parts in opposite order. Both are written with the
    // qualifier first, so a member F and a qualifier S give "S.F" either way.
    if (o.IsLeftInRightReference())
    {
        qualifier = m.GetChild(object, 1);
        member = m.GetChild(object, 0);
    }
    else if (o.IsRightInLeftReference())
    {
        qualifier = m.GetChild(object, 0);
        member = m.GetChild(object, 1);
    }
    else
    {
        // An access that is neither kind of reference has no known qualifier, so a marker takes
        // its place in the text.
        return "<Invalid op::access>";
    }
    const int parent = m.GetParent(object);
    const bool bInQualified = parent != -1 && m.GetObjectConst(parent).IsInclusionReference();
    // The colon of a host variable is written here, in front of the qualifier, and
    // ProduceExpression leaves it out for the parts. An access inside a larger qualified name adds
    // none, as a colon may not stand in the middle of a name.
    const bool bHost = qualifier != -1 && m.GetSymbolId(qualifier) == SQL_SYM_VARIABLE && !bInQualified;
    CStdString text;
    text.Format("%s%s.%s", bHost ? ":" : "", ProduceExpression(qualifier).GetString(),
                ProduceExpression(member).GetString());
    return text;
}
