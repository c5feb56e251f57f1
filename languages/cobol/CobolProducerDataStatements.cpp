// CCobolProducer: the statements that move and compute data: ACCEPT,
// DISPLAY, MOVE, the arithmetic statements and COMPUTE, SET, INITIALIZE,
// INSPECT, STRING, UNSTRING and CALL.
//
// Every operand the model holds is written, in the model's order: all
// operands of ADD and SUBTRACT, every receiving item with its ROUNDED, the
// phrases with their statements and the scope terminator when there are
// such phrases.
#include "languages/cobol/CobolProducer.h"

#include "model/kernel/TorvaModel.h"

namespace {

// The keyword before the items of an arithmetic clause, by its role.
struct SClause
{
    // An id to compare with SymbolOf. An entry whose id is -1 matches nothing, because the loops
    // over these tables test for -1 before they compare.
    int symbol;
    const char* keyword;
};

} // namespace

// Works for a plain item and for the nested one that CORRESPONDING gives. A holder without
// sub-objects gives an empty string, and the caller adds the blank or keyword in front.
CStdString CCobolProducer::WriteItem(int holder)
{
    // An item of a clause: its operands, ROUNDED after them.
    CStdString text;
    // ROUNDED is only remembered while the loop runs and is added at the return, so its place
    // among the sub-objects does not matter: ROUNDED, X and X, ROUNDED both give "X ROUNDED".
    bool rounded = false;
    for (int i = 0; i < ChildCount(holder); ++i)
    {
        const int item = ChildAt(holder, i);
        if (Is(item, m_sym.rounded))
        {
            rounded = true;
            continue;
        }
        // ADD and SUBTRACT CORRESPONDING hold their receiving item twice.
        if (SymbolOf(item) == SymbolOf(holder))
        {
            // The nested item has the holder's own symbol, so it is unwrapped by a second call;
            // that call puts a ROUNDED found inside it right after the inner operand.
            text += (text.IsEmpty() ? "" : " ") + WriteItem(item);
            continue;
        }
        if (!text.IsEmpty())
            text += " ";
        text += WriteExpression(item);
    }
    return rounded ? text + " ROUNDED" : text;
}

CStdString CCobolProducer::WriteAccept(int object, int level)
{
    CStdString text(" ACCEPT");
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        if (Is(sub, m_sym.from))
            text += " FROM " + JoinExpressions(sub);
        else
            text += " " + WriteExpression(sub);
    }
    CStdString phrases;
    // The phrases come back already laid out for this level, so they are appended after
    // IndentStatement has run on the statement's own line and must not go through it again. The
    // result tells whether END-ACCEPT is needed: without it, the statements that follow would
    // belong to the last phrase.
    const bool any = WriteExceptionPhrases(object, level, phrases);
    text = IndentStatement(text + "\n", level) + phrases;
    return any ? text + IndentStatement(CStdString(" END-ACCEPT\n"), level) : text;
}

CStdString CCobolProducer::WriteDisplay(int object, int level)
{
    CStdString text(" DISPLAY");
    CStdString written;
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        // If a kept COPY statement stands before this operand, the line so far and the COPY go to
        // written and text starts again empty. DISPLAY A, a COPY, then B thus gives three pieces
        // in that order, the last holding only B.
        BreakAtKeptCopies(sub, level, written, text);
        // The device is either a sub-object or the value of the UPON object itself; the child
        // count decides which one is read.
        if (Is(sub, m_sym.upon))
            text += " UPON " + (ChildCount(sub) > 0 ? JoinExpressions(sub) : Value(sub));
        else if (Is(sub, m_sym.noAdvancing))
            text += " WITH NO ADVANCING";
        else
            text += " " + WriteExpression(sub);
    }
    // What was broken off earlier comes first, then the rest of the statement; without a break,
    // written is empty and text holds the whole statement.
    return written + IndentStatement(text + "\n", level);
}

CStdString CCobolProducer::WriteArithmetic(int object, int level)
{
    const SCobolProducerSymbols& y = m_sym;
    // DIVIDE is the fallback for whatever is not one of the three tested statements, so a caller
    // must pass only the four arithmetic ones. The same word later builds the scope terminator.
    const char* verb = Is(object, y.statAdd)        ? "ADD"
                       : Is(object, y.statSubtract) ? "SUBTRACT"
                       : Is(object, y.statMultiply) ? "MULTIPLY"
                                                    : "DIVIDE";
    // The four clauses with an empty keyword hold the operands that follow the verb directly.
    // Sub-objects add A, add B, to C therefore give "ADD A B TO C".
    const SClause clauses[] = {{y.add, ""},          {y.subtract, ""},          {y.multiply, ""}, {y.divide, ""},
                               {y.to, "TO"},         {y.from, "FROM"},          {y.by, "BY"},     {y.into, "INTO"},
                               {y.giving, "GIVING"}, {y.remainder, "REMAINDER"}};
    CStdString text = CStdString(" ") + verb;
    // Holds the symbol of the last clause written. It starts at -1, which no matched clause can
    // have, so the first clause with a keyword always writes it.
    int previous = -1;
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        const int s = SymbolOf(sub);
        // CORRESPONDING has no operand of its own, and previous stays as it was, so the word does
        // not count as a clause between two items.
        if (s == y.corresponding)
        {
            text += " CORRESPONDING";
            continue;
        }
        for (const SClause& clause : clauses)
        {
            // A sub-object that matches no entry leaves the loop without adding text.
            if (clause.symbol == -1 || s != clause.symbol)
                continue;
            // Items of the same clause one after the other share its keyword.
            if (s != previous && *clause.keyword != '\0')
                text += CStdString(" ") + clause.keyword;
            text += " " + WriteItem(sub);
            // Remembered for the next sub-object: two TO items X and Y, the second rounded, give
            // "TO X Y ROUNDED", not a second TO.
            previous = s;
            break;
        }
    }
    CStdString phrases;
    const bool any = WriteExceptionPhrases(object, level, phrases);
    text = IndentStatement(text + "\n", level) + phrases;
    if (any)
        text += IndentStatement(CStdString(" END-") + verb + "\n", level);
    return text;
}

CStdString CCobolProducer::WriteCompute(int object, int level)
{
    CStdString targets;
    CStdString expression;
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        // Each receiving item ends with a blank, so the equals sign can follow directly: A and a
        // rounded B give "COMPUTE A B ROUNDED = " before the expression.
        if (Is(sub, m_sym.exprLhs))
            targets += WriteItem(sub) + " ";
        else if (Is(sub, m_sym.exprRhs))
            expression = WriteSubExpression(sub, 0);
    }
    CStdString phrases;
    const bool any = WriteExceptionPhrases(object, level, phrases);
    CStdString text = IndentStatement(" COMPUTE " + targets + "= " + expression + "\n", level) + phrases;
    // The option asks for the terminator even where no phrase needs it; with phrases it is written
    // whatever the option says.
    if (any || IsOptionOn(OPTION_END_COMPUTE))
        text += IndentStatement(CStdString(" END-COMPUTE\n"), level);
    return text;
}

CStdString CCobolProducer::WriteMove(int object, int level)
{
    CStdString text(" MOVE");
    if (Child(object, m_sym.corresponding) != -1)
        text += " CORRESPONDING";
    // The source is looked up by its symbol, not by its position, so it comes before TO wherever
    // the model holds it.
    text += " " + WriteSubExpression(Child(object, m_sym.from), 0) + " TO";
    CStdArray<int> targets;
    Model().FindChildrenBySymbol(object, m_sym.to, targets, true);
    CStdString written;
    for (int target : targets)
    {
        BreakAtKeptCopies(target, level, written, text);
        text += " " + WriteSubExpression(target, 0);
    }
    return written + IndentStatement(text + "\n", level);
}

CStdString CCobolProducer::WriteSet(int object, int level)
{
    CStdString text(" SET");
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        const int s = SymbolOf(sub);
        // The keyword is taken from the symbol and the value from the first sub-object below it.
        // Other sub-objects are the items to set, written in their order, as in "SET I J UP BY 1".
        if (s == m_sym.to)
            text += " TO " + WriteSubExpression(sub, 0);
        else if (s == m_sym.exprUpBy)
            text += " UP BY " + WriteSubExpression(sub, 0);
        else if (s == m_sym.exprDownBy)
            text += " DOWN BY " + WriteSubExpression(sub, 0);
        else
            text += " " + WriteExpression(sub);
    }
    return IndentStatement(text + "\n", level);
}

CStdString CCobolProducer::WriteInitialize(int object, int level)
{
    CStdString text(" INITIALIZE");
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        if (Is(sub, m_sym.replacing))
        {
            // REPLACING category BY value, one pair per item.
            text += " REPLACING";
            for (int i = 0; i < ChildCount(sub); ++i)
            {
                const int pair = ChildAt(sub, i);
                // In a pair, sub-object 0 is the category and sub-object 1 the new value, so
                // NUMERIC and 0 give "NUMERIC DATA BY 0". REPLACING itself is written once, before
                // the loop.
                text += " " + WriteSubExpression(pair, 0) + " DATA BY " + WriteSubExpression(pair, 1);
            }
        }
        else
            text += " " + WriteExpression(sub);
    }
    return IndentStatement(text + "\n", level);
}

CStdString CCobolProducer::WriteInspect(int object, int level)
{
    // The words as the model holds them, in the order written.
    const SCobolProducerSymbols& y = m_sym;
    const SClause words[] = {{y.tallying, "TALLYING"},
                             {y.replacing, "REPLACING"},
                             {y.converting, "CONVERTING"},
                             {y.for_, "FOR"},
                             {y.characters, "CHARACTERS"},
                             {y.all, "ALL"},
                             {y.leading, "LEADING"},
                             {y.first, "FIRST"},
                             {y.by, "BY"},
                             {y.before, "BEFORE"},
                             {y.after, "AFTER"},
                             {y.initial, "INITIAL"},
                             {y.to, "TO"}};
    CStdString text(" INSPECT");
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        const int s = SymbolOf(sub);
        const char* word = nullptr;
        // Only an object without sub-objects counts as a bare word. One with the same symbol but
        // something below it goes whole to WriteExpression, since writing just the keyword would
        // drop its operands.
        for (const SClause& entry : words)
            if (entry.symbol != -1 && s == entry.symbol && ChildCount(sub) == 0)
                word = entry.keyword;
        text += " ";
        text += word != nullptr ? CStdString(word) : WriteExpression(sub);
    }
    return IndentStatement(text + "\n", level);
}

CStdString CCobolProducer::WriteString(int object, int level)
{
    CStdString text(" STRING");
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        const int s = SymbolOf(sub);
        // Model order matters here: each DELIMITED BY must follow the sending items it applies to.
        // The overflow phrase is passed over in this loop and left to WriteExceptionPhrases, or it
        // would be written among the operands.
        if (s == m_sym.delimited)
            text += " DELIMITED BY " + WriteSubExpression(sub, 0);
        else if (s == m_sym.into)
            text += " INTO " + WriteSubExpression(sub, 0);
        else if (s == m_sym.pointer)
            text += " WITH POINTER " + WriteSubExpression(sub, 0);
        else if (s != m_sym.exceptionOverflow)
            text += " " + WriteExpression(sub);
    }
    CStdString phrases;
    const bool any = WriteExceptionPhrases(object, level, phrases);
    text = IndentStatement(text + "\n", level) + phrases;
    return any ? text + IndentStatement(CStdString(" END-STRING\n"), level) : text;
}

CStdString CCobolProducer::WriteUnstring(int object, int level)
{
    CStdString text(" UNSTRING");
    CStdArray<int> subs;
    Children(object, subs);
    bool into = false;
    for (int sub : subs)
    {
        const int s = SymbolOf(sub);
        if (s == m_sym.delimited)
        {
            text += " DELIMITED BY";
            for (int i = 0; i < ChildCount(sub); ++i)
            {
                const int d = ChildAt(sub, i);
                if (Is(d, m_sym.all))
                {
                    // ALL is a sub-object of its own in front of its delimiter, so the OR that
                    // separates two delimiters has to come before ALL.
                    text += i > 0 ? " OR ALL" : " ALL";
                    continue;
                }
                // After ALL the OR is already written, if one was due. Sub-objects ALL, A, B give
                // "ALL A OR B", and A, ALL, B give "A OR ALL B".
                if (i > 0 && !Is(ChildAt(sub, i - 1), m_sym.all))
                    text += " OR";
                text += " " + WriteExpression(d);
            }
        }
        else if (s == m_sym.into)
        {
            // INTO is written for the first receiving item only; later ones follow after a blank.
            text += into ? " " : " INTO ";
            into = true;
            text += WriteSubExpression(sub, 0);
            // Both belong to this receiving item and are written right after it, DELIMITER IN
            // before COUNT IN, whatever their order in the model.
            const int delimiter = Child(sub, m_sym.delimiter);
            const int count = Child(sub, m_sym.count);
            if (delimiter != -1)
                text += " DELIMITER IN " + WriteSubExpression(delimiter, 0);
            if (count != -1)
                text += " COUNT IN " + WriteSubExpression(count, 0);
        }
        else if (s == m_sym.pointer)
            text += " WITH POINTER " + WriteSubExpression(sub, 0);
        else if (s == m_sym.tallying)
            text += " TALLYING IN " + WriteSubExpression(sub, 0);
        else if (s != m_sym.exceptionOverflow)
            text += " " + WriteExpression(sub);
    }
    CStdString phrases;
    const bool any = WriteExceptionPhrases(object, level, phrases);
    text = IndentStatement(text + "\n", level) + phrases;
    return any ? text + IndentStatement(CStdString(" END-UNSTRING\n"), level) : text;
}

CStdString CCobolProducer::WriteCallArguments(int holder)
{
    // Every argument with its passing mode, one per continuation line.
    CStdString text;
    const bool lines = IsOptionOn(OPTION_CALL_ARGUMENT_LINES);
    CStdArray<int> args;
    Children(holder, args);
    for (int i = 0; i < args.GetSize(); ++i)
    {
        const int arg = args[i];
        CStdString mode;
        int value = arg;
        if (Is(arg, m_sym.reference))
            mode = "BY REFERENCE ";
        else if (Is(arg, m_sym.content))
            mode = "BY CONTENT ";
        else if (Is(arg, m_sym.value))
            mode = "BY VALUE ";
        // A passing mode is an object around the argument, so the argument is its first
        // sub-object. Without a mode the object is the argument itself and no keyword is written.
        if (!mode.IsEmpty())
            value = ChildAt(arg, 0);
        // The break stands only between arguments; the one before the first argument is written by
        // WriteCall together with USING, under the same option.
        if (i > 0)
            text += lines ? "\n   " : " ";
        text += mode + WriteExpression(value);
    }
    return text;
}

CStdString CCobolProducer::WriteProgramName(int object)
{
    // A data item holds the name, or the name is a literal (a program or an
    // entry once linked).
    const int s = SymbolOf(object);
    // These four symbols are references to data, written as expressions without quotes. For any
    // other symbol, the object's value is taken as the literal name.
    if (s == m_sym.variable || s == m_sym.opAccess || s == m_sym.opArray || s == m_sym.opSubstring)
        return WriteExpression(object);
    return QuoteName(Value(object));
}

CStdString CCobolProducer::WriteCall(int object, int level)
{
    // Returning here also protects the code below, which takes sub-object 0 as the called program.
    // The output keeps a comment line where the statement would stand.
    if (ChildCount(object) == 0)
    {
        ReportUnwritten(object, CStdString("a CALL statement without a program"));
        return CStdString("* <<<Call statement is in wrong format!>>>\n");
    }
    // The called program: a literal name (program) or a data item; the
    // programs that the model adds behind a data item are not written.
    const int callee = ChildAt(object, 0);
    CStdString text = " CALL " + WriteProgramName(callee);
    CStdArray<int> subs;
    Children(object, subs);
    // Starts at 1 because sub-object 0 is the callee. Whatever is neither USING nor RETURNING adds
    // no text, which is how the programs added by the model stay out.
    for (int i = 1; i < subs.GetSize(); ++i)
    {
        const int sub = subs[i];
        if (Is(sub, m_sym.using_))
            text += (IsOptionOn(OPTION_CALL_ARGUMENT_LINES) ? " USING\n   " : " USING ") + WriteCallArguments(sub);
        else if (Is(sub, m_sym.returning))
            text += " RETURNING " + WriteSubExpression(sub, 0);
    }
    CStdString phrases;
    const bool any = WriteExceptionPhrases(object, level, phrases);
    text = IndentStatement(text + "\n", level) + phrases;
    return any ? text + IndentStatement(CStdString(" END-CALL\n"), level) : text;
}
