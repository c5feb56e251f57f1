// CJavaProducer: the writers of expressions: operators with Java's
// precedence, concatenations, lambdas, object creation, calls with their
// argument lists, member and array access, casts and literals.
#include "languages/java/JavaProducer.h"

#include "languages/java/JavaIndent.h"

#include "languages/java/JavaModel.h"
#include "languages/java/JavaText.h"

#include <iterator>

namespace {

enum EOperatorForm
{
    FORM_NONE,      // written by its own writer
    FORM_BINARY,    // "a op b"
    FORM_PREFIX,    // "op a"
    FORM_POSTFIX    // "a op"
};

// Every operator of the vocabulary: its text, how it is written and its
// level of precedence. The one table the writers and the precedence table
// are made from.
struct SJavaOperator
{
    int symbol;
    const char* text;
    EOperatorForm form;
    EJavaPrecedence level;
};

// The FORM_NONE entries are needed too, since GetPrecedence takes their levels from here. A symbol
// may stand here once only: both tables are indexed by it, and a second entry would replace the
// first. A symbol without an entry keeps the level JAVA_PREC_NONE.
constexpr SJavaOperator kOperators[] = {
    {OO_SYM_EXPR_ASSIGN, "=", FORM_NONE, JAVA_PREC_ASSIGNMENT},
    {OO_SYM_EXPR_ASSIGN_ADD, "+=", FORM_BINARY, JAVA_PREC_ASSIGNMENT},
    {OO_SYM_EXPR_ASSIGN_DIV, "/=", FORM_BINARY, JAVA_PREC_ASSIGNMENT},
    {OO_SYM_EXPR_ASSIGN_MOD, "%=", FORM_BINARY, JAVA_PREC_ASSIGNMENT},
    {OO_SYM_EXPR_ASSIGN_MUL, "*=", FORM_BINARY, JAVA_PREC_ASSIGNMENT},
    {OO_SYM_EXPR_ASSIGN_SUB, "-=", FORM_BINARY, JAVA_PREC_ASSIGNMENT},
    {OO_SYM_EXPR_LAMBDA, "->", FORM_NONE, JAVA_PREC_ASSIGNMENT},
    {OO_SYM_EXPR_OR, "||", FORM_BINARY, JAVA_PREC_LOGICAL_OR},
    {OO_SYM_EXPR_AND, "&&", FORM_BINARY, JAVA_PREC_LOGICAL_AND},
    {OO_SYM_EXPR_BIT_OR, "|", FORM_BINARY, JAVA_PREC_BIT_OR},
    {OO_SYM_EXPR_BIT_AND, "&", FORM_BINARY, JAVA_PREC_BIT_AND},
    {OO_SYM_EXPR_EQUAL, "==", FORM_BINARY, JAVA_PREC_EQUALITY},
    {OO_SYM_EXPR_NOT_EQUAL, "!=", FORM_BINARY, JAVA_PREC_EQUALITY},
    {OO_SYM_EXPR_GREATER_EQUAL, ">=", FORM_BINARY, JAVA_PREC_RELATIONAL},
    {OO_SYM_EXPR_GREATER_THAN, ">", FORM_BINARY, JAVA_PREC_RELATIONAL},
    {OO_SYM_EXPR_LESS_EQUAL, "<=", FORM_BINARY, JAVA_PREC_RELATIONAL},
    {OO_SYM_EXPR_LESS_THAN, "<", FORM_BINARY, JAVA_PREC_RELATIONAL},
    {JAVA_SYM_EXPR_INSTANCEOF, "instanceof", FORM_BINARY, JAVA_PREC_RELATIONAL},
    {OO_SYM_EXPR_BIT_SHIFT_LEFT, "<<", FORM_BINARY, JAVA_PREC_SHIFT},
    {OO_SYM_EXPR_BIT_SHIFT_RIGHT, ">>", FORM_BINARY, JAVA_PREC_SHIFT},
    {OO_SYM_EXPR_ADD, "+", FORM_NONE, JAVA_PREC_ADDITIVE},
    {OO_SYM_EXPR_SUBTRACT, "-", FORM_BINARY, JAVA_PREC_ADDITIVE},
    {OO_SYM_EXPR_MULTIPLY, "*", FORM_BINARY, JAVA_PREC_MULTIPLICATIVE},
    {OO_SYM_EXPR_DIVIDE, "/", FORM_BINARY, JAVA_PREC_MULTIPLICATIVE},
    {OO_SYM_EXPR_MODULO, "%", FORM_BINARY, JAVA_PREC_MULTIPLICATIVE},
    {OO_SYM_EXPR_NEGATIVE, "-", FORM_PREFIX, JAVA_PREC_UNARY},
    {OO_SYM_EXPR_POSITIVE, "+", FORM_PREFIX, JAVA_PREC_UNARY},
    {OO_SYM_EXPR_NOT, "!", FORM_PREFIX, JAVA_PREC_UNARY},
    {OO_SYM_OP_CAST, "()", FORM_NONE, JAVA_PREC_UNARY},
    {OO_SYM_EXPR_DECREMENT, "--", FORM_POSTFIX, JAVA_PREC_POSTFIX},
    {OO_SYM_EXPR_INCREMENT, "++", FORM_POSTFIX, JAVA_PREC_POSTFIX},
    {OO_SYM_OP_ACCESS, ".", FORM_NONE, JAVA_PREC_PRIMARY},
    {OO_SYM_OP_ARRAY, "[]", FORM_NONE, JAVA_PREC_PRIMARY},
    {OO_SYM_OP_CALL, "()", FORM_NONE, JAVA_PREC_PRIMARY},
};

// The operator of every symbol of the Java vocabulary, by symbol id.
struct SOperatorIndex
{
    // Null marks a symbol that is no operator. The pointers lead into kOperators, so that table
    // has to live as long as this one.
    const SJavaOperator* apOperator[JAVA_SYMBOL_COUNT] = {};

    constexpr SOperatorIndex()
    {
        for (const SJavaOperator& op : kOperators)
            apOperator[op.symbol] = &op;
    }
};

// Being constexpr, the index is filled at compile time, and an operator whose symbol lies outside
// JAVA_SYMBOL_COUNT stops the build instead of writing past the array.
constexpr SOperatorIndex kOperatorIndex;

const SJavaOperator* FindOperator(int symbol)
{
    // A negative id, or one beyond the Java vocabulary, gives null, so callers can pass the symbol
    // of whatever object they have.
    return symbol >= 0 && symbol < JAVA_SYMBOL_COUNT ? kOperatorIndex.apOperator[symbol] : nullptr;
}

// Operators whose right operand of the same operator needs no
// parentheses: (a && b) && c is a && (b && c) in value and evaluation.
bool IsAssociative(int symbol)
{
    // Plus and times are left out, because regrouping can change their result: "s" + (1 + 2)
    // differs from "s" + 1 + 2, and floating-point sums and products depend on the order of
    // rounding.
    return symbol == OO_SYM_EXPR_AND || symbol == OO_SYM_EXPR_OR || symbol == OO_SYM_EXPR_BIT_AND ||
           symbol == OO_SYM_EXPR_BIT_OR;
}

// The comparisons an assignment's right side is parenthesised for, so that
// x = (a == b) reads as a test.
bool IsComparison(int symbol)
{
    return symbol == OO_SYM_EXPR_EQUAL || symbol == OO_SYM_EXPR_GREATER_EQUAL || symbol == OO_SYM_EXPR_GREATER_THAN ||
           symbol == OO_SYM_EXPR_LESS_EQUAL || symbol == OO_SYM_EXPR_LESS_THAN;
}

// Characters of a number literal's text; anything else is not a number.
bool IsNumberText(const CStdString& text)
{
    // Checks characters, not syntax. Letters pass for the sake of hexadecimal digits, exponents,
    // prefixes and suffixes, as in 0x1F, 1e-5 or 10L, so abc passes as well. A blank, quote or
    // semicolon fails, and so does an empty text.
    if (text.IsEmpty())
        return false;
    for (char ch : text.Str())
    {
        const bool ok = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '.' ||
                        ch == '_' || ch == '+' || ch == '-';
        if (!ok)
            return false;
    }
    return true;
}

CStdString Parenthesized(const CStdString& text, bool bParentheses)
{
    return bParentheses ? "(" + text + ")" : text;
}

} // namespace

// ---- precedence -------------------------------------------------------------------------------------

void CJavaProducer::BuildPrecedenceTable()
{
    // Has to run before expressions are written. GetPrecedence answers JAVA_PREC_NONE for symbols
    // beyond the table's size, so with an empty table no operand would get parentheses for its
    // level.
    const int count = Model().GetSymbolTable().GetCount();
    // Takes the larger of the two counts. A model with fewer symbols than the vocabulary still
    // leaves room for the operators set below, and one with more gets entries for its additional
    // symbols.
    m_aPrecedence.SetSize(count < JAVA_SYMBOL_COUNT ? JAVA_SYMBOL_COUNT : count);
    for (int i = 0; i < m_aPrecedence.GetSize(); ++i)
        m_aPrecedence[i] = JAVA_PREC_NONE;
    for (const SJavaOperator& op : kOperators)
        m_aPrecedence[op.symbol] = op.level;
}

// Levels are compared as numbers, and the higher one binds tighter. JAVA_PREC_NONE stands outside
// that order, so callers have to test for it before they compare.
int CJavaProducer::GetPrecedence(int object) const
{
    COoModel& model = Model();
    // Holders that are written as their first child bind as it does.
    for (int budget = model.GetObjectCount() + 1; budget > 0; --budget)
    {
        const int symbol = model.GetSymbolId(object);
        // A condition holder around a || b has to count as ||, or its parentheses would be lost in
        // a larger expression. The budget is one more than the number of objects, enough for any
        // real chain of holders, and ends the loop if they form a circle.
        if (symbol != OO_SYM_EXPR_CONDITION && symbol != OO_SYM_EXPR_INIT)
            break;
        object = model.GetFirstChild(object);
    }
    const int symbol = model.GetSymbolId(object);
    return symbol >= 0 && symbol < m_aPrecedence.GetSize() ? m_aPrecedence[symbol] : JAVA_PREC_NONE;
}

CStdString CJavaProducer::Operand(int operand, bool bParentheses)
{
    return Parenthesized(WriteExpression(operand), bParentheses);
}

// Adds parentheses where the text would otherwise be read with another grouping than the tree has.
// The level of each operand is compared with that of the operator, and equal levels are decided by
// the side the operand is on.
CStdString CJavaProducer::WriteBinaryOperation(int object, const char* op)
{
    COoModel& model = Model();
    const CTorvaObject& o = model.GetObjectConst(object);
    if (o.GetSubObjectCount() != 2)
        return WriteUnsupported(object);
    const int left = o.GetSubObject(0);
    const int right = o.GetSubObject(1);
    const int p = GetPrecedence(object);
    const int l = GetPrecedence(left);
    const int r = GetPrecedence(right);
    // Assignments group from the right, the other binary operators from the left. So a += b += c
    // needs no parentheses, while an assignment on the left side of another one does.
    const bool bRightAssociative = p == JAVA_PREC_ASSIGNMENT;
    const bool bSameOperator = model.GetSymbolId(right) == o.GetSymbolId() && IsAssociative(o.GetSymbolId());
    // In (a + b) * c the sum has a lower level than the product and keeps its parentheses. In (a -
    // b) - c the levels are equal and the left side needs none.
    const bool bLeft = l != JAVA_PREC_NONE && (l < p || (l == p && bRightAssociative));
    // On the right an equal level does need them: a - (b - c) must not become a - b - c. The
    // exception is the same associative operator on both levels, so a && (b && c) is written
    // without.
    const bool bRight = r != JAVA_PREC_NONE && (r < p || (r == p && !bRightAssociative && !bSameOperator));
    return Operand(left, bLeft) + " " + op + " " + Operand(right, bRight);
}

// Writes the operator before or behind its one operand, as bAfter says. An operand of a lower
// level is put in parentheses: the negative of a + b is -(a + b), not -a + b.
CStdString CJavaProducer::WriteUnaryOperation(int object, const char* op, bool bAfter)
{
    COoModel& model = Model();
    const CTorvaObject& o = model.GetObjectConst(object);
    if (o.GetSubObjectCount() != 1)
        return WriteUnsupported(object);
    const int operand = o.GetSubObject(0);
    const int e = GetPrecedence(operand);
    const int d = GetPrecedence(object);
    CStdString text = WriteExpression(operand);
    bool bParentheses = e != JAVA_PREC_NONE && e < d;
    // -(-a) is not --a, +(+a) not ++a.
    if (!bAfter && !text.IsEmpty() && (op[0] == '-' || op[0] == '+') && text[0] == op[0])
        bParentheses = true;
    // The sign test above looks at the written text and not at the operand's symbol, so it also
    // catches a literal that carries its sign in its value: the negative of -1 becomes -(-1).
    text = Parenthesized(text, bParentheses);
    return bAfter ? text + op : op + text;
}

// Nested additions are written as one flat sum in a loop, so a long concatenation does not recurse
// once for each plus along its left side.
CStdString CJavaProducer::WriteConcatenation(int object)
{
    COoModel& model = Model();
    // The operands of the left-nested additions: (a + b) + c is a + b + c,
    // while a + (b + c) keeps its parentheses ("s" + (1 + 2) is "s3").
    CStdArray<int> operands;
    int leftmost = object;
    for (int budget = model.GetObjectCount() + 1;
         model.HasSymbol(leftmost, OO_SYM_EXPR_ADD) && model.GetChildCount(leftmost) == 2 && budget > 0; --budget)
    {
        // The walk goes from the last plus to the first, so each right operand is put in front:
        // for (a + b) + c the list is c, then b, c, and the leftmost a is added after the loop.
        operands.InsertAt(0, model.GetChild(leftmost, 1));
        leftmost = model.GetChild(leftmost, 0);
    }
    // An addition left over here does not have exactly two children, or the budget ran out on a
    // circle. Neither can be written as a sum.
    if (model.HasSymbol(leftmost, OO_SYM_EXPR_ADD))
        return WriteUnsupported(leftmost);
    operands.InsertAt(0, leftmost);
    CStdString text;
    for (int i = 0; i < operands.GetSize(); ++i)
    {
        const int operand = operands[i];
        const int level = GetPrecedence(operand);
        // The first operand needs parentheses only below the additive level, since (a - b) + c
        // reads the same without them. Later operands need them at that level too, as in a + (b -
        // c).
        const bool bParentheses =
            level != JAVA_PREC_NONE && (level < JAVA_PREC_ADDITIVE || (i > 0 && level == JAVA_PREC_ADDITIVE));
        const CStdString part = Operand(operand, bParentheses);
        if (i == 0)
        {
            // A first operand longer than the string width starts on a new line of its own,
            // indented by one level.
            text = part.GetLength() > m_settings.nStringWidth ? IndentLines("\n" + part, 1) : part;
            continue;
        }
        text += " +";
        // Only two string literals next to each other break the line. A literal followed by a
        // variable or a call stays on the same line.
        if (IsStringLiteral(operand) && IsStringLiteral(operands[i - 1]))
            text += IndentLines("\n" + part, 1);
        else
            text += " " + part;
    }
    return text;
}

bool CJavaProducer::IsStringLiteral(int object) const
{
    return Model().HasSymbol(object, OO_SYM_LITERAL_STRING);
}

// The last child is the body and the ones before it are the parameters, so a single child is a
// lambda without parameters.
CStdString CJavaProducer::WriteLambda(int object)
{
    COoModel& model = Model();
    const CTorvaObject& o = model.GetObjectConst(object);
    const int n = o.GetSubObjectCount();
    if (n == 1)
        return "() -> " + WriteExpression(o.GetSubObject(0));
    // A single parameter that is a plain name needs no parentheses, as in x -> x.a(). The binary
    // writer uses the lambda's level, that of an assignment, for both sides.
    if (n == 2 && !model.HasSymbol(o.GetSubObject(0), OO_SYM_PARAMETER))
        return WriteBinaryOperation(object, "->");
    CStdString parameters;
    // Stops one short of the end, because the last child is the body.
    for (int i = 0; i + 1 < n; ++i)
    {
        const int p = o.GetSubObject(i);
        CStdString text;
        if (model.HasSymbol(p, OO_SYM_PARAMETER))
            text = WriteParameter(p);
        else if (model.HasSymbol(p, OO_SYM_VARIABLE) && model.IsDeclaration(p))
            text = WriteVariable(p, "");
        else
            text = WriteExpression(p);
        parameters += (i > 0 ? ", " : "") + text;
    }
    return "(" + parameters + ") -> " + WriteExpression(o.GetSubObject(n - 1));
}

// Parameter children are the arguments, and another child is the type. Arguments and type are
// collected separately and joined at the end, so their order among the children does not matter.
CStdString CJavaProducer::WriteNew(int object)
{
    COoModel& model = Model();
    CStdString arguments;
    CStdString type;
    bool bArray = false;
    for (int child : model.GetObjectConst(object).GetSubObjects())
    {
        if (model.HasSymbol(child, OO_SYM_PARAMETER))
        {
            arguments += WriteExpression(child) + ", ";
            continue;
        }
        type = WriteType(child);
        // The array may sit inside a type holder, so the test looks one level down in that case.
        const int shape = model.HasSymbol(child, OO_SYM_TYPE) ? model.GetFirstChild(child) : child;
        bArray = model.HasSymbol(shape, OO_SYM_ARRAY);
    }
    arguments.TrimRight(", ");
    // An array's size or values are already part of the type text, as in new int[5], and
    // parentheses behind it would not be Java.
    return bArray ? "new " + type : "new " + type + "(" + arguments + ")";
}

// ---- calls --------------------------------------------------------------------------------------------

CStdString CJavaProducer::WriteCall(int call)
{
    COoModel& model = Model();
    if (model.GetChildCount(call) == 0)
    {
        // Not Java: the file is reported as an error.
        ++m_nBroken;
        return CStdString::StdFormat("<<<Wrong call [%d]>>>", call);
    }
    // A chain is laid out over several lines only when the whole call is a side of an assignment,
    // a statement or an argument. The inner calls of a chain have a member access as their parent,
    // so they fail this test and are written on one line.
    const int parent = model.GetParent(call);
    if (model.HasSymbol(parent, OO_SYM_EXPR_ASSIGN) || model.HasSymbol(parent, OO_SYM_STAT_EXPR) ||
        model.HasSymbol(parent, OO_SYM_PARAMETER))
    {
        // a.b().e().f(): the calls of a fluent chain, outermost first.
        CStdArray<int> chain;
        chain.Add(call);
        for (int budget = model.GetObjectCount() + 1; budget > 0; --budget)
        {
            // One step inwards: the first child of a call is the access with the dot, and the
            // first child of that is the call before it.
            const int access = model.GetFirstChild(chain[chain.GetSize() - 1]);
            const int inner = model.GetFirstChild(access);
            if (!model.HasSymbol(access, OO_SYM_OP_ACCESS) || !model.HasSymbol(inner, OO_SYM_OP_CALL))
                break;
            chain.Add(inner);
        }
        // a.b().e().f() has three calls and is split, while a.b().e() has two and stays on one
        // line.
        if (chain.GetSize() > 2)
            return WriteCallChain(chain);
    }
    return WriteExpression(model.GetFirstChild(call)) + "(" + WriteArguments(call) + ")";
}

// Expects the calls outermost first, as WriteCall collects them, and goes through them backwards.
// For a.b().e().f() the last entry gives a.b(), and then .e() and .f() follow on lines of their
// own. Each entry but the last must have a member access as its first child.
CStdString CJavaProducer::WriteCallChain(const CStdArray<int>& chain)
{
    COoModel& model = Model();
    CStdString text = WriteExpression(chain[chain.GetSize() - 1]);
    for (int i = chain.GetSize() - 2; i >= 0; --i)
    {
        const int access = model.GetFirstChild(chain[i]);
        // Arguments of several lines move in with their call. The first line continues right
        // behind the opening parenthesis, so its indentation is taken off again.
        CStdString arguments = IndentLines(WriteArguments(chain[i]), 1);
        arguments.TrimLeft();
        text += "\n   ." + WriteExpression(model.GetChild(access, 1)) + "(" + arguments + ")";
    }
    return text;
}

// Writes the arguments first and then joins them, breaking lines at comments and at the line
// width. The result has no parentheses, which are the caller's part.
CStdString CJavaProducer::WriteArguments(int call)
{
    COoModel& model = Model();
    CStdArray<CStdString> arguments;
    for (int child : model.GetObjectConst(call).GetSubObjects())
    {
        // The call's first child is what is called. Filtering by the argument symbol keeps it out
        // of the list.
        if (model.HasSymbol(child, model.GetArgumentSymbol()))
            arguments.Add(WriteExpression(child));
    }
    const int width = m_settings.nLineWidth;
    const CStdString indent(' ', m_settings.nContinuationIndent);
    // ReverseFind gives -1 without a line feed, which makes this the whole length: abc gives 3 - 1
    // + 1 = 3. For ab, a line feed and c it is 4 - 1 - 2 = 1.
    const auto lastLineLength = [](const CStdString& text) { return text.GetLength() - 1 - text.ReverseFind('\n'); };
    CStdString list;
    bool bAfterComment = false;
    const int n = arguments.GetSize();
    for (int i = 1; i <= n; ++i)
    {
        CStdString e = arguments[i - 1];
        const int o = FindOutsideQuotes(e, " /*");
        const int r = e.ReverseFind('\n');
        // Applies to an argument with more behind it whose block comment is on its last line. One
        // that ends in a closing parenthesis is excluded, because its comment may belong to
        // something inside a nested call.
        if (i < n && o != -1 && o > r && !e.EndsWith(")"))
        {
            // The comma goes before the argument's comment, which ends the line.
            e.Insert(o, ",");
            list += e + "\n" + indent;
            bAfterComment = true;
            continue;
        }
        if (o != -1 && bAfterComment)
        {
            list += e + "\n" + indent;
            continue;
        }
        // Breaks when the current line has reached the width, or when an argument of one line,
        // other than the first, is that wide by itself. An argument that has line feeds of its own
        // is not counted as wide.
        const bool bLong = lastLineLength(list) >= width || (r == -1 && i > 1 && e.GetLength() >= width);
        // A last argument whose final line has fewer than four characters stays on the full line,
        // so that something like 0 does not end up on a line alone.
        if (bLong && (i < n || lastLineLength(e) >= 4))
            list += "\n" + indent;
        list += e + ", ";
    }
    list.TrimRight(", ");
    // Happens when the last argument ended its line because of a comment. The trim above took the
    // indent away, and leaving exactly one line feed puts the caller's closing parenthesis on the
    // next line.
    if (list.EndsWith("\n"))
    {
        list.TrimRight(", \n");
        list += "\n";
    }
    return list;
}

// ---- expressions ---------------------------------------------------------------------------------------

CStdString CJavaProducer::WriteExpression(int object)
{
    // When bDone comes back true the text is complete: plain references, statements and
    // placeholders that reach the end of WriteExpressionText get neither semicolon nor comments
    // here. Other texts get the tail.
    bool bDone = false;
    CStdString text = WriteExpressionText(object, bDone);
    return bDone ? text : text + WriteExpressionTail(object);
}

CStdString CJavaProducer::WriteExpressionTail(int object)
{
    COoModel& model = Model();
    // Only the outermost expression of a statement has the statement as its parent, so its nested
    // parts get no semicolon.
    CStdString tail = model.HasSymbol(model.GetParent(object), OO_SYM_STAT_EXPR) ? ";" : "";
    CStdString comments;
    for (const CLangCommentString& line : CommentOf(object).aStrings)
    {
        CStdString text = line.strText;
        // The comment's lines are joined into one, so the block comment stays on the line of the
        // expression.
        text.Replace('\n', ' ');
        text.Trim();
        if (!text.IsEmpty())
            comments += (comments.IsEmpty() ? "" : " ") + text;
    }
    if (!comments.IsEmpty())
        tail += " /* " + JavaCommentText(comments) + " */";
    return tail;
}

CStdString CJavaProducer::WriteStatementAsExpression(int statement)
{
    // A statement inside an expression: braces around it, its closing
    // line comment made a block comment.
    CStdString text = WriteStatement(statement);
    // Without a line feed ReverseFind gives -1, and the search starts at 0. Line comments on
    // earlier lines can stay, because their line feed ends them.
    const int lastLine = text.ReverseFind('\n') + 1;
    const int comment = text.Find("//", lastLine);
    if (comment != -1)
    {
        text.Delete(comment, 2);
        text.Insert(comment, "/*");
        text.TrimRight();
        text += "*/";
    }
    return "{ " + text + " }";
}

// Tries the symbols with a form of their own first, then the literals, then the operators of the
// table, and last the references and statements. bDone is set only on that last stretch.
CStdString CJavaProducer::WriteExpressionText(int object, bool& bDone)
{
    COoModel& model = Model();
    const CTorvaObject& o = model.GetObjectConst(object);
    const int symbol = o.GetSymbolId();
    // Both children are read before it is known whether they exist, so this relies on GetSubObject
    // accepting an index beyond the last child.
    const int first = o.GetSubObject(0);
    const int second = o.GetSubObject(1);
    switch (symbol)
    {
    case OO_SYM_ARRAY_INITIALIZER:
    {
        // The blank stands behind the opening brace only: 1 and 2 give { 1, 2}, and an empty
        // initializer gives {}.
        CStdString text = "{";
        for (int i = 0; i < o.GetSubObjectCount(); ++i)
            text += (i == 0 ? " " : ", ") + WriteExpression(o.GetSubObject(i));
        return text + "}";
    }
    case OO_SYM_CLASS:
    case OO_SYM_ENUM:
    case OO_SYM_METHOD:
    case JAVA_SYM_CONST:
    case JAVA_SYM_PACKAGE:
        return model.GetValueText(object);
    case OO_SYM_CODE_BLOCK:
        if (o.GetSubObjectCount() == 1)
            return "{ " + WriteStatement(first) + " }";
        return "{\n" + JavaIndented(*this, WriteStatements(object), 1) + "\n}";
    case OO_SYM_EXPR_ADD:
        return WriteConcatenation(object);
    case OO_SYM_EXPR_ASSIGN:
        // No operator of the table binds weaker than an assignment, so the right side needs no
        // parentheses for its level. Those around a comparison are for the reader.
        return WriteExpression(first) + " = " + Operand(second, IsComparison(model.GetSymbolId(second)));
    case OO_SYM_EXPR_BRACED:
        // These parentheses are part of the model. The symbol has no level in the table, so an
        // operator around it does not add a second pair.
        return "(" + WriteExpression(first) + ")";
    case OO_SYM_EXPR_CONDITION:
    case OO_SYM_EXPR_INIT:
    case OO_SYM_ITERATOR:
        return WriteExpression(first);
    case OO_SYM_EXPR_LAMBDA:
        return WriteLambda(object);
    case OO_SYM_EXPR_METHOD_REFERENCE:
        return WriteExpression(first) + "::" + WriteExpression(second);
    case OO_SYM_EXPR_NEW:
        return WriteNew(object);
    case OO_SYM_EXPR_TYPE_OF:
        return WriteExpression(first) + ".class";
    case OO_SYM_OP_ACCESS:
    {
        // These three forms can stand directly before a dot. A left side of another kind gets
        // parentheses, so that in ("a" + b).length() the call applies to the whole sum and not to
        // b.
        const bool bPlain =
            model.HasSymbol(first, OO_SYM_EXPR_NEW) || IsStringLiteral(first) || model.IsReference(first);
        return Operand(first, !bPlain) + "." + WriteExpression(second);
    }
    case OO_SYM_OP_ARRAY:
    {
        CStdString indexes;
        // Child 0 is the array itself, and the indexes start at 1.
        for (int i = 1; i < o.GetSubObjectCount(); ++i)
            indexes += (i > 1 ? ", " : "") + WriteExpression(o.GetSubObject(i));
        return WriteExpression(first) + "[" + indexes + "]";
    }
    case OO_SYM_OP_CALL:
        return WriteCall(object);
    case OO_SYM_OP_CAST:
        // A cast binds tighter than the binary operators, so (int) a + b would cast a alone.
        // Whatever is not a plain reference is put in parentheses, as in (int) (a + b).
        return "(" + WriteType(first) + ") " + Operand(second, !model.IsReference(second));
    case OO_SYM_PARAMETER:
        // The symbol has two uses: a reference names a parameter of the method, and otherwise the
        // object is a holder around an argument, which is written as its content.
        return o.IsReference() ? model.GetValueText(object) : WriteExpression(first);
    case OO_SYM_VARIABLE:
        // A use of the variable is its name, and a declaration is written in full but without a
        // terminator. An object that is neither gives an empty text.
        if (o.IsReference() || o.IsValue())
            return model.GetValueText(object);
        return o.IsDeclaration() ? WriteVariable(object, "") : CStdString();
    default:
        break;
    }
    // Depends on the literal symbols being numbered in one run from the bit to the string literal.
    // A new kind of literal has to be placed within that run to be written.
    if (symbol >= OO_SYM_LITERAL_BIT && symbol <= OO_SYM_LITERAL_STRING && symbol != OO_SYM_LITERAL_DECIMAL)
        return WriteLiteral(object);
    // The operators of FORM_NONE each have a case in the switch above, so the ones that arrive
    // here are covered by the two tests below.
    const SJavaOperator* op = FindOperator(symbol);
    if (op != nullptr && op->form == FORM_BINARY)
        return WriteBinaryOperation(object, op->text);
    if (op != nullptr && (op->form == FORM_PREFIX || op->form == FORM_POSTFIX))
        return WriteUnaryOperation(object, op->text, op->form == FORM_POSTFIX);
    bDone = true;
    if (o.IsNormalReference())
        return model.GetValueText(object);
    if (model.IsStatement(object))
        return WriteStatementAsExpression(object);
    return WriteUnsupported(object);
}

// The placeholder is a Java comment that names the object's symbol, and the counter records that
// part of the model was not written.
CStdString CJavaProducer::WriteUnsupported(int object)
{
    ++m_nUnsupported;
    return "/* <<<" + JavaCommentText(Model().DescribeObject(object, OO_DESCRIBE_SYMBOL)) + ">>> */";
}

// ---- literals --------------------------------------------------------------------------------------------

CStdString CJavaProducer::WriteLiteral(int object)
{
    // The value is checked against its kind before it is written, and a value that does not fit
    // becomes a placeholder. The numeric kinds share one check after the first switch and get
    // their prefix or suffix in the second.
    COoModel& model = Model();
    const int symbol = model.GetSymbolId(object);
    CStdString v = model.GetValueText(object);
    switch (symbol)
    {
    case OO_SYM_LITERAL_BOOLEAN:
        // The value may be held by a child instead of the literal itself.
        v = v.IsEmpty() ? model.GetValueText(model.GetFirstChild(object)) : v;
        return v == "true" || v == "false" ? v : WriteUnsupported(object);
    case OO_SYM_LITERAL_CHAR:
    {
        // An empty result means that the value could not be written as a character.
        const CStdString text = JavaCharLiteral(v);
        return text.IsEmpty() ? WriteUnsupported(object) : text;
    }
    case OO_SYM_LITERAL_CONSTANT:
        // A named constant: written as its name.
        v = v.IsEmpty() ? model.GetValueText(model.Child(object, JAVA_SYM_CONST)) : v;
        return IsJavaIdentifier(v) || IsNumberText(v) ? v : WriteUnsupported(object);
    case OO_SYM_LITERAL_STRING:
        return WriteStringLiteral(object);
    case OO_SYM_LITERAL_INT:
    case OO_SYM_LITERAL_LONG:
    case OO_SYM_LITERAL_OCTAL:
        // Leading zeros are gone after this, so the octal case below has to put one back.
        v = WriteIntegerLiteral(object);
        break;
    default:
        break;
    }
    // Every other literal is a number: its text must not be anything else.
    if (!IsNumberText(v))
        return WriteUnsupported(object);
    switch (symbol)
    {
    case OO_SYM_LITERAL_BIT:
        // The prefix or suffix is added only if it is missing: a hexadecimal 1F becomes 0x1F, and
        // 0x1F stays as it is.
        return v.StartsWith("0b", false) ? v : "0b" + v;
    case OO_SYM_LITERAL_FLOAT:
        return v.EndsWith("f") ? v : v + "f";
    case OO_SYM_LITERAL_HEXADECIMAL:
        return v.StartsWith("0x", false) ? v : "0x" + v;
    case OO_SYM_LITERAL_LONG:
        return v.EndsWith("L") ? v : v + "L";
    case OO_SYM_LITERAL_OCTAL:
        // The octal 017 arrives here as 17 and becomes 017 again. Zero arrives as 0 and gets no
        // second digit.
        return v.StartsWith("0") ? v : "0" + v;
    default:
        return v;
    }
}

CStdString CJavaProducer::WriteIntegerLiteral(int object)
{
    COoModel& model = Model();
    CStdString v = model.GetValueText(object);
    // Without a value of its own the literal has its digits in an integer child.
    if (model.GetValueId(object) == -1)
        v = model.GetValueText(model.Child(object, OO_SYM_INTEGER));
    // Java reads a decimal number with a leading zero as octal, so 010 would mean 8. A text of
    // zeros alone is empty after the trim and is set to a single 0.
    if (v.StartsWith("0"))
    {
        v.TrimLeft('0');
        if (v.IsEmpty())
            v = "0";
    }
    return v;
}

CStdString CJavaProducer::WriteStringLiteral(int object)
{
    COoModel& model = Model();
    const CStdString text = model.GetObjectConst(object).IsValue() ? model.GetValueText(object)
                                                                   : model.GetValueText(model.GetFirstChild(object));
    const CStdString literal = JavaStringLiteral(text);
    const int lineFeed = text.Find('\n');
    // Splitting pays only for a literal that reaches the string width and has text behind its
    // first line feed. With one line feed at the very end there would be just a single piece.
    if (literal.GetLength() < m_settings.nStringWidth || lineFeed == -1 || lineFeed == text.GetLength() - 1)
        return literal;
    // A long text with line feeds: one piece per line, each ending with its
    // line feed, on lines of their own.
    CStdString pieces;
    int start = 0;
    while (start < text.GetLength())
    {
        // For ab, a line feed and cd the first piece is taken up to and including the line feed
        // and the second is cd, joined by a plus at the end of the first line. Each round moves
        // start forward by at least one character, so the loop ends.
        const int end = text.Find('\n', start);
        const int stop = end == -1 ? text.GetLength() : end + 1;
        pieces += (start == 0 ? "\n   " : " +\n   ") + JavaStringLiteral(text.Mid(start, stop - start));
        start = stop;
    }
    return pieces;
}

// Writes a single object with a producer of its own, so no counters or settings of another
// producer are touched. The model has to be bound, the precedence table built and the comments
// indexed before the writers are called.
CStdString CJavaProducer::WriteObjectText(CTorvaModel& model, int object)
{
    CJavaProducer producer;
    producer.SetModel(&model);
    if (!producer.BindModel())
        return "???";
    producer.BuildPrecedenceTable();
    producer.IndexComments(true);
    // Not used by name, but it has to live until the writers have returned: their result goes
    // through ExpandJavaIndentMarks, which puts in the indentation.
    const CJavaDeferredIndent deferred;
    const CStdString name = model.GetSymbolTable().GetName(model.GetSymbolId(object));
    if (name == "op" || name == "expr")
        return ExpandJavaIndentMarks(producer.WriteExpression(object), producer.GetIndent());
    if (name == "stat")
        return ExpandJavaIndentMarks(producer.WriteStatement(object), producer.GetIndent());
    return "???";
}
