// CCobolProducer: expressions, conditions, literals and references.
//
// Precedence (a higher level binds more strongly): OR 0, AND 1, NOT 3, the
// relations and class tests 4, + and - 8, * and / 9, ** 10, unary + and -
// 11. The grammar nests OR, +, -, * and / to the left and AND and ** to the
// right, so an operand gets parentheses when it binds less strongly than
// its operator, and also when it binds equally and stands on the side the
// grammar does not nest to: A - (B - C), (A AND B) AND C, (A ** B) ** C.
// The left operand of ** is a primary (a name, a literal or a parenthesised
// expression), the operands of a relation are arithmetic. A negative
// operand after another in a list of subscripts or arguments is put in
// parentheses, so that it is not read as a subtraction.
#include "languages/cobol/CobolProducer.h"

#include "model/kernel/TorvaModel.h"
#include "model/lang/LangModel.h"

namespace {

// The writers only compare these levels for order and equality, so the gaps between the numbers
// carry no meaning. A new level must keep that order, because some tests compare with kAdd or
// kPower and not with the operator at hand.
constexpr int kOr = 0;
constexpr int kAnd = 1;
constexpr int kNot = 3;
constexpr int kRelation = 4;
constexpr int kAdd = 8;
constexpr int kMultiply = 9;
constexpr int kPower = 10;
constexpr int kUnary = 11;
// Ranks subscripted and qualified names above every operator. They need a level of their own
// because the left operand of ** gets parentheses for any level except this one and -1.
constexpr int kReference = 12;

} // namespace

// Prepares the two things the expression writers depend on: m_sym, whose fields they compare with
// an object's symbol, and the level for each symbol that GetPrecedence reads. It therefore has to
// run for a model before expressions of that model are written. The symbol lookup is repeated only
// when the model has changed; the level table is rebuilt on every call.
void CCobolProducer::BuildPrecedenceTable()
{
    // The symbol count is compared as well as the pointer, because symbols added to the same model
    // since the last call must be looked up too. Both remembered values are set again inside the
    // block, so that a second call with nothing changed skips it.
    if (m_pResolvedFor != m_pModel || m_nResolvedSymbols != m_pModel->GetSymbolTable().GetCount())
    {
        m_sym.Resolve(*m_pModel);
        // The cast gives null when the model is not a CLangModel, so users of m_pLangModel must
        // allow for that.
        m_pLangModel = dynamic_cast<const CLangModel*>(m_pModel);
        m_pResolvedFor = m_pModel;
        m_nResolvedSymbols = m_pModel->GetSymbolTable().GetCount();
        IndexComments();
        IndexKeptCopies();
        BuildWriterTable();
    }
    // Every symbol starts at -1, meaning no level. Names, literals and function calls keep that
    // value, and the writers take it as a sign that the operand needs no parentheses.
    m_aPrecedence.RemoveAll();
    m_aPrecedence.SetSize(m_pModel->GetSymbolTable().GetCount());
    for (int i = 0; i < m_aPrecedence.GetSize(); ++i)
        m_aPrecedence[i] = -1;
    // The range check lets the lists below name symbols whose id is negative: those are passed
    // over and do not write outside the array.
    const auto set = [this](int symbol, int level) {
        if (symbol >= 0 && symbol < m_aPrecedence.GetSize())
            m_aPrecedence[symbol] = level;
    };
    // The abbreviated forms, which carry their relation with them, share the level of the plain
    // connective. WriteAbbreviated relies on this to tell its AND forms from its OR forms.
    for (int symbol : {m_sym.exprOr, m_sym.exprOrEqual, m_sym.exprOrNotEqual, m_sym.exprOrGreaterThan,
                       m_sym.exprOrGreaterEqual, m_sym.exprOrLessThan, m_sym.exprOrLessEqual})
        set(symbol, kOr);
    for (int symbol : {m_sym.exprAnd, m_sym.exprAndEqual, m_sym.exprAndNotEqual, m_sym.exprAndGreaterThan,
                       m_sym.exprAndGreaterEqual, m_sym.exprAndLessThan, m_sym.exprAndLessEqual})
        set(symbol, kAnd);
    set(m_sym.exprNot, kNot);
    for (int symbol : {m_sym.exprEqual, m_sym.exprNotEqual, m_sym.exprGreaterEqual, m_sym.exprGreaterThan,
                       m_sym.exprLessEqual, m_sym.exprLessThan, m_sym.exprIs, m_sym.exprIsNot})
        set(symbol, kRelation);
    set(m_sym.exprAdd, kAdd);
    set(m_sym.exprSubtract, kAdd);
    set(m_sym.exprMultiply, kMultiply);
    set(m_sym.exprDivide, kMultiply);
    set(m_sym.exprPower, kPower);
    set(m_sym.exprNegative, kUnary);
    set(m_sym.exprPositive, kUnary);
    set(m_sym.opArray, kReference);
    set(m_sym.opAccess, kReference);
}

// Returns -1 for an object without a symbol, for a symbol outside the table and for one without a
// level. Callers must test for -1 before they compare: it is lower than kOr, so a plain name would
// otherwise look like the weakest operand and be put in parentheses.
int CCobolProducer::GetPrecedence(int object) const
{
    const int symbol = SymbolOf(object);
    return symbol >= 0 && symbol < m_aPrecedence.GetSize() ? m_aPrecedence[symbol] : -1;
}

CStdString CCobolProducer::WriteSubExpression(int object, int position)
{
    return WriteExpression(ChildAt(object, position));
}

// Chooses the form by the object's symbol and recurses through the special writers, which call
// back here for their operands. Parentheses are not added here but by the writer of the enclosing
// operator, since only that one knows both levels. An invalid id gives empty text, while a symbol
// that no branch handles gives a visible marker in the output.
CStdString CCobolProducer::WriteExpression(int object)
{
    if (!Model().IsValidObjectId(object))
        return CStdString();
    const int s = SymbolOf(object);
    const SCobolProducerSymbols& y = m_sym;
    // Symbol -1 has to leave before the comparisons below, or it would match a field of m_sym that
    // is -1 itself.
    if (s == -1)
        return CStdString();
    if (s == y.program)
        return QuoteName(Value(object));
    // A name: a linked reference carries its declaration's symbol (a
    // condition name, a file, an index, ...).
    const CTorvaObject& o = Model().GetObjectConst(object);
    // References are recognised by the kind of object, whatever their symbol. Qualified and
    // subscripted names must be kept out of this test, as they may be references too and would
    // lose their qualifier or subscripts if just the value were written.
    if (s == y.variable || s == y.file || s == y.paragraph || s == y.section || s == y.report || s == y.cursor ||
        s == y.statVerbatim || s == y.name || s == y.word ||
        ((o.IsNormalReference() || o.IsIndirectReference()) && s != y.opAccess && s != y.opArray))
        return Value(object);
    if (s == y.litString || s == y.litInteger || s == y.litReal || s == y.litConstant || s == y.litHex)
        return WriteLiteral(object);
    // These holders add no text of their own; their first child is written in their place.
    if (s == y.exprLhs || s == y.exprRhs || s == y.parmFormal || s == y.parmActual || s == y.condition)
        return WriteExpression(ChildAt(object, 0));
    if (s == y.opAccess)
        return WriteQualification(object);
    if (s == y.opArray)
        return WriteSubscript(object);
    if (s == y.opSubstring)
        return WriteReferenceModification(object);
    if (s == y.function)
        return WriteFunctionCall(object);
    if (s == y.exprAddress)
        return WriteUnaryPhrase(object, "ADDRESS OF", "");
    if (s == y.exprLength || s == y.lengthOf)
        return WriteUnaryPhrase(object, "LENGTH OF", "");
    if (s == y.exprNot)
        return WriteUnaryPhrase(object, "NOT", "");
    if (s == y.exprNegative)
        return WriteUnaryPhrase(object, "-", "");
    if (s == y.exprPositive)
        return WriteUnaryPhrase(object, "+", "");
    if (s == y.exprInterval)
        return WriteExpression(ChildAt(object, 0)) + " THRU " + WriteExpression(ChildAt(object, 1));
    if (s == y.all)
        return CStdString("ALL");
    if (s == y.size)
        return CStdString("SIZE");
    if (s == y.cicsCall)
        return ChildValue(object, y.name) + "(" + WriteLiteral(Child(object, y.litConstant)) + ")";
    struct SOperator
    {
        int symbol;
        const char* text;
    };
    // Each operator listed here also needs a level in BuildPrecedenceTable. Without one its own
    // level is -1, no operand compares as weaker, and the text loses the parentheses that keep its
    // grouping.
    const SOperator binary[] = {{y.exprOr, "OR"},          {y.exprAnd, "AND"},         {y.exprEqual, "="},
                                {y.exprNotEqual, "NOT ="}, {y.exprGreaterEqual, ">="}, {y.exprGreaterThan, ">"},
                                {y.exprLessEqual, "<="},   {y.exprLessThan, "<"},      {y.exprAdd, "+"},
                                {y.exprSubtract, "-"},     {y.exprMultiply, "*"},      {y.exprDivide, "/"},
                                {y.exprPower, "**"},       {y.exprIs, "IS"},           {y.exprIsNot, "IS NOT"}};
    for (const SOperator& op : binary)
        if (s == op.symbol)
            return WriteBinaryOperation(object, op.text);
    // In these forms the second child is just the object of the relation, as the subject is taken
    // over from the condition before: A = B OR > C. The connective and the relation are therefore
    // written as one text.
    const SOperator abbreviated[] = {
        {y.exprOrEqual, "OR ="},           {y.exprOrNotEqual, "OR NOT ="},   {y.exprOrGreaterThan, "OR >"},
        {y.exprOrGreaterEqual, "OR >="},   {y.exprOrLessThan, "OR <"},       {y.exprOrLessEqual, "OR <="},
        {y.exprAndEqual, "AND ="},         {y.exprAndNotEqual, "AND NOT ="}, {y.exprAndGreaterThan, "AND >"},
        {y.exprAndGreaterEqual, "AND >="}, {y.exprAndLessThan, "AND <"},     {y.exprAndLessEqual, "AND <="}};
    for (const SOperator& op : abbreviated)
        if (s == op.symbol)
            return WriteAbbreviated(object, op.text, "");
    return CStdString::StdFormat("<<<expression %s (%s)>>>", Model().GetSymbolText(object).GetString(),
                                 Model().GetLineDescription(object).GetString());
}

// The arity marker: "<<<non-binary: expr::add (line 5) [lit::integer,...]>>>".
static CStdString ArityMarker(const CTorvaModel& model, int object, int count)
{
    // The count is the number of operands expected, not the number found; what was found is listed
    // by symbol between the brackets.
    CStdString kind = count == 1   ? CStdString("non-unary")
                      : count == 2 ? CStdString("non-binary")
                                   : CStdString::StdFormat("non-%d-ary", count);
    CStdString text =
        CStdString::StdFormat("<<<%s: %s (%s) [", kind.GetString(), model.GetSymbolText(object).GetString(),
                              model.GetLineDescription(object).GetString());
    for (int i = 0; i < model.GetChildCount(object); ++i)
    {
        if (i > 0)
            text += ",";
        text += model.GetSymbolText(model.GetChild(object, i));
    }
    return text + "]>>>";
}

// Writes both operands and decides for each side whether it needs parentheses. With subtraction at
// level 8, a subtraction on the right is equal and gives A - (B - C), while one on the left stays
// bare as A - B - C. A wrong number of children yields the arity marker in place of a guess.
CStdString CCobolProducer::WriteBinaryOperation(int object, const char* op)
{
    if (ChildCount(object) != 2)
        return ArityMarker(Model(), object, 2);
    const int p = GetPrecedence(object);
    const int left = ChildAt(object, 0);
    const int right = ChildAt(object, 1);
    const int pl = GetPrecedence(left);
    const int pr = GetPrecedence(right);
    bool leftParens = pl != -1 && pl < p;
    bool rightParens = pr != -1 && pr < p;
    if (p == kAnd || p == kPower)
        leftParens = leftParens || (pl != -1 && pl == p); // they nest to the right
    else
        rightParens = rightParens || (pr != -1 && pr == p);
    // Replaces the result of the general rule. A unary minus has level 11 and would pass as
    // stronger than ** at 10, but it is no primary, so it becomes (- A) ** B. A subscripted name
    // stays bare.
    if (p == kPower)
        leftParens = pl != -1 && pl != kReference; // a primary only
    // Replaces the general rule on both sides: anything below + and - is a condition and gets
    // parentheses, so a relation inside a relation is enclosed on the left as well as on the
    // right.
    if (p == kRelation)
    {
        leftParens = pl != -1 && pl < kAdd;
        rightParens = pr != -1 && pr < kAdd;
    }
    CStdString l = WriteExpression(left);
    CStdString r = WriteExpression(right);
    if (leftParens)
        l = "(" + l + ")";
    if (rightParens)
        r = "(" + r + ")";
    return l + " " + op + " " + r;
}

// Writes the operand with a word before or after it; an empty prefix or suffix adds nothing, not
// even a blank.
CStdString CCobolProducer::WriteUnaryPhrase(int object, const char* prefix, const char* suffix)
{
    if (ChildCount(object) != 1)
        return ArityMarker(Model(), object, 1);
    const int operand = ChildAt(object, 0);
    const int p = GetPrecedence(object);
    const int po = GetPrecedence(operand);
    CStdString text = WriteExpression(operand);
    // NOT takes a relation or an operand; - and + a factor.
    const bool parens = p == -1 ? false : p == kNot ? (po != -1 && po < kNot) : (po != -1 && po < kPower);
    if (parens)
        text = "(" + text + ")";
    if (*prefix != '\0')
        text = CStdString(prefix) + " " + text;
    if (*suffix != '\0')
        text += CStdString(" ") + suffix;
    return text;
}

// Writes the condition so far, then the connective, which already contains the relation, and
// leaves the object and what follows it to WriteActerm.
CStdString CCobolProducer::WriteAbbreviated(int object, const char* connective, const char* /*op*/)
{
    if (ChildCount(object) != 2)
        return ArityMarker(Model(), object, 2);
    const int left = ChildAt(object, 0);
    const int pl = GetPrecedence(left);
    CStdString l = WriteExpression(left);
    // After OR the whole condition so far, after AND one factor.
    const bool isAnd = GetPrecedence(object) == kAnd;
    // After OR the test cannot hold, since kOr is the lowest level, so the left side stays bare.
    // After AND a left side at level 0 or 1 is enclosed: (A = B OR C = D) AND > E.
    if (pl != -1 && (isAnd ? pl <= kAnd : pl < kOr))
        l = "(" + l + ")";
    return l + " " + connective + " " + WriteActerm(ChildAt(object, 1));
}

// Decides whether an AND on the right continues the abbreviated condition or is a condition of its
// own. For A = B OR > C AND D the object is the AND of C and D, and its text is written without
// parentheses.
CStdString CCobolProducer::WriteActerm(int object)
{
    // The rest after an abbreviated object: the object, then AND and what
    // follows up to the next OR.
    const int p = GetPrecedence(object);
    const int first = ChildAt(object, 0);
    const int pf = GetPrecedence(first);
    // A first operand without a level or with an arithmetic one can be the object of the
    // abbreviated relation. If it is a relation or another condition, the AND is a full condition
    // and takes the parentheses at the end.
    const bool arithmeticFirst = pf == -1 || pf >= kAdd;
    if (p == kAnd && arithmeticFirst && ChildCount(object) == 2)
    {
        if (Is(object, m_sym.exprAnd))
        {
            const int second = ChildAt(object, 1);
            const int ps = GetPrecedence(second);
            CStdString r = WriteExpression(second);
            // Only an OR is weaker than AND, so it alone is enclosed here; a further AND nests to
            // the right and continues the chain.
            if (ps != -1 && ps < kAnd)
                r = "(" + r + ")";
            return WriteExpression(first) + " AND " + r;
        }
        // AND with its operator: the text of the abbreviated writer.
        return WriteExpression(object);
    }
    CStdString text = WriteExpression(object);
    // Conditions get parentheses, while arithmetic such as C + D stays bare, its level being kAdd
    // or higher.
    if (p != -1 && p < kAdd)
        text = "(" + text + ")";
    return text;
}

// The two kinds of reference hold their children in opposite order. Both branches write the inner
// name first and its group last, as COBOL requires. OF and IN mean the same there, so the option
// changes only the wording.
CStdString CCobolProducer::WriteQualification(int object)
{
    const CTorvaObject& o = Model().GetObjectConst(object);
    const char* word = IsOptionOn(OPTION_QUALIFY_WITH_OF) ? "OF" : "IN";
    if (o.IsLeftInRightReference())
        return WriteSubExpression(object, 0) + " " + word + " " + WriteSubExpression(object, 1);
    if (o.IsRightInLeftReference())
        return WriteSubExpression(object, 1) + " " + word + " " + WriteSubExpression(object, 0);
    return CStdString("<<<Invalid op::access>>>");
}

// A list of subscripts or arguments: a negative one after another goes in
// parentheses.
static CStdString JoinList(CCobolProducer& producer, const CTorvaModel& model, int object, int from,
                           const SCobolProducerSymbols& sym)
{
    CStdString text;
    for (int i = from; i < model.GetChildCount(object); ++i)
    {
        const int item = model.GetChild(object, i);
        CStdString part = producer.WriteExpression(item);
        const int symbol = model.GetSymbolId(item);
        if (i > from)
        {
            text += ", ";
            // COBOL treats the comma like a blank, so A, - 1 could be taken for A minus 1; it is
            // written A, (- 1). The first item has nothing before it and stays bare.
            if (symbol == sym.exprNegative || symbol == sym.exprPositive)
                part = "(" + part + ")";
        }
        text += part;
    }
    return text;
}

// Child 0 is the table name and the subscripts start at child 1, giving T (I, J).
CStdString CCobolProducer::WriteSubscript(int object)
{
    return WriteSubExpression(object, 0) + " (" + JoinList(*this, Model(), object, 1, m_sym) + ")";
}

CStdString CCobolProducer::WriteFunctionCall(int object)
{
    CStdString text = "FUNCTION " + ChildValue(object, m_sym.name);
    // The arguments follow the name.
    const int first = ChildAt(object, 0) != -1 && Is(ChildAt(object, 0), m_sym.name) ? 1 : 0;
    if (ChildCount(object) > first)
        text += " (" + JoinList(*this, Model(), object, first, m_sym) + ")";
    return text;
}

// The children are the item, the start and an optional length. The colon is written in either
// case, as COBOL needs it: X (3:2), or X (3:) for the rest of the item.
CStdString CCobolProducer::WriteReferenceModification(int object)
{
    CStdString text = WriteSubExpression(object, 0) + " (" + WriteSubExpression(object, 1) + ":";
    if (ChildCount(object) > 2)
        text += WriteSubExpression(object, 2);
    return text + ")";
}

// Finds the text in one of several places. An ALL literal comes first because its text is made up
// from children: a string, else a nested constant, else the value of the constant child. Other
// literals give their own value, then that of a value sub-object, and last that of the first
// child.
CStdString CCobolProducer::WriteLiteral(int object)
{
    const int s = SymbolOf(object);
    if (s == m_sym.litConstant && Child(object, m_sym.all) != -1)
    {
        int literal = Child(object, m_sym.litString);
        if (literal == -1)
            literal = Child(object, m_sym.litConstant);
        if (literal == -1)
            return "ALL " + ChildValue(object, m_sym.constant);
        return "ALL " + WriteLiteral(literal);
    }
    if (Model().GetValueId(object) != -1)
        return Value(object);
    // The text stands in the literal's value sub-object.
    for (int i = 0; i < ChildCount(object); ++i)
    {
        const int sub = ChildAt(object, i);
        if (Model().GetObjectConst(sub).IsValue())
            return Value(sub);
    }
    return Value(ChildAt(object, 0));
}

// A name that already starts with a quote is returned unchanged, so quoting twice does no harm.
// Otherwise inner apostrophes are doubled, as COBOL requires within a literal: A'B becomes 'A''B'.
CStdString CCobolProducer::QuoteName(const CStdString& name)
{
    if (name.StartsWith("'") || name.StartsWith("\""))
        return name;
    CStdString quoted(name);
    quoted.Replace("'", "''");
    return "'" + quoted + "'";
}

CStdString CCobolProducer::JoinExpressions(int holder, const char* separator)
{
    CStdArray<int> items;
    Children(holder, items);
    return JoinExpressionsOf(items, separator);
}

// The separator depends on the position alone, so an object that yields empty text still gets one.
// An empty list gives empty text.
CStdString CCobolProducer::JoinExpressionsOf(const CStdArray<int>& objects, const char* separator)
{
    CStdString text;
    for (int i = 0; i < objects.GetSize(); ++i)
    {
        if (i > 0)
            text += separator;
        text += WriteExpression(objects[i]);
    }
    return text;
}
