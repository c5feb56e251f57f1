// CJavaProducer: the writers of statements, blocks and control statements.
#include "languages/java/JavaProducer.h"

#include "languages/java/JavaIndent.h"

#include "base/StdRunTimeInfo.h"
#include "languages/java/JavaModel.h"

// Turns statement objects of the model into Java text by recursion. WriteStatements joins the
// children of a block, WriteStatement handles the comments of one child, and WriteStatementText
// picks the text by symbol. The writers of control statements come back to WriteStatements for
// their bodies and indent the result with JavaIndented, so each nesting level adds its own indent
// on the way out. Objects are passed as int ids, with -1 for none.
CStdString CJavaProducer::WriteStatements(int block)
{
    CStdString text;
    const CTorvaObject& o = Model().GetObjectConst(block);
    for (int i = 0; i < o.GetSubObjectCount(); ++i)
    {
        if (i > 0)
            text += "\n";
        text += WriteStatement(o.GetSubObject(i));
    }
    return text;
}

CStdString CJavaProducer::WriteStatement(int statement)
{
    // Callers pass the result of GetFirstChild unchecked, so an empty then part arrives here as -1
    // and gives empty text.
    if (statement == -1)
        return CStdString();
    COoModel& model = Model();
    const int symbol = model.GetSymbolId(statement);
    const CStdString namePart = model.GetSymbolTable().GetName(symbol);
    // These symbols are recognised by the prefix of their name, ahead of the switch on symbol ids.
    // Each one leaves a Java line comment in the statement's place and raises the count in
    // m_nBroken.
    if (namePart.StartsWith("sql-") || namePart.StartsWith("plsql-"))
    {
        // Embedded SQL that no conversion rule turned into Java.
        ++m_nBroken;
        return CStdString::StdFormat("// Todo: SQL %s;", model.GetSymbolTable().GetSubname(symbol).GetString());
    }
    const CStdString leading = WriteLeadingComments(statement);
    // The terminator is a parameter because WriteVariable also writes loop variables and try
    // resources, which take none. A variable that is no declaration gives empty text.
    if (symbol == OO_SYM_VARIABLE)
        return model.IsDeclaration(statement) ? WriteVariable(statement, ";") : CStdString();
    CStdString text = WriteStatementText(statement);
    const CStdString inner = WriteInnerComments(statement);
    // Inner comments go to the end of the first line of a longer text: "while (a) {" followed by
    // more lines becomes "while (a) { // note". Text of a single line gets them appended without
    // an extra blank.
    const int lineEnd = text.Find('\n');
    if (lineEnd != -1 && !inner.IsEmpty())
        text.Insert(lineEnd, (" " + inner).GetString());
    else
        text += inner;
    return leading + text + WriteTrailingComments(statement);
}

// The label is the value text of the first child: "outer" gives "break outer;", an empty text
// plain "break;".
CStdString CJavaProducer::WriteJump(int statement, const char* keyword)
{
    const CStdString label = Model().GetValueText(Model().GetFirstChild(statement));
    return CStdString(keyword) + (label.IsEmpty() ? "" : " " + label) + ";";
}

// Gives the statement without its own comments, which WriteStatement adds. The block and condition
// are looked up for every symbol and may be -1; only the loops below use them.
CStdString CJavaProducer::WriteStatementText(int statement)
{
    COoModel& model = Model();
    const int first = model.GetFirstChild(statement);
    const int block = model.Child(statement, OO_SYM_CODE_BLOCK);
    const int condition = model.Child(statement, OO_SYM_EXPR_CONDITION);
    switch (model.GetSymbolId(statement))
    {
    case OO_SYM_CODE_BLOCK:
        // The line break after the brace is in addition to the one WriteStatements puts between
        // statements, so a blank line follows a nested block.
        return "{\n" + JavaIndented(*this, WriteStatements(statement), 1) + "\n}\n";
    case OO_SYM_LABEL:
    case JAVA_SYM_STAT_LABEL:
    {
        const CTorvaObject& o = model.GetObjectConst(statement);
        // The labelled statement is the last child. It goes through WriteStatement rather than
        // WriteStatementText so that its comments are written too.
        return model.GetValueText(statement) + ":\n" + WriteStatement(o.GetSubObject(o.GetSubObjectCount() - 1));
    }
    case OO_SYM_STAT_BREAK:
        return WriteJump(statement, "break");
    case OO_SYM_STAT_CONTINUE:
        return WriteJump(statement, "continue");
    case OO_SYM_STAT_DO_WHILE:
        return "do {\n" + JavaIndented(*this, WriteStatements(block), 1) + "\n} while (" + WriteExpression(condition) +
               ");";
    case OO_SYM_STAT_EMPTY:
        return ";";
    case OO_SYM_STAT_EXPR:
        return WriteExpression(first);
    case OO_SYM_STAT_FOR:
        return WriteFor(statement);
    case OO_SYM_STAT_FOREACH:
        return WriteForEach(statement);
    case OO_SYM_STAT_IF:
        return WriteIf(statement);
    case OO_SYM_STAT_IMPORT:
        return WriteImport(statement);
    case OO_SYM_STAT_RETURN:
        return first == -1 ? CStdString("return;") : "return " + WriteExpression(first) + ";";
    case OO_SYM_STAT_SWITCH:
        return WriteSwitch(statement);
    case OO_SYM_STAT_THROW:
        return first == -1 ? CStdString("throw;") : "throw " + WriteExpression(first) + ";";
    case OO_SYM_STAT_TRY:
        return WriteTry(statement);
    case OO_SYM_STAT_VERBATIM:
    {
        // The text as it stands, without the indentation of its lines.
        CStdString text = model.GetValueText(statement);
        text.Trim();
        // One pass removes a single blank after each line break, so a line indented by three
        // blanks needs three passes; the loop ends when a pass replaces nothing. Tabs stay.
        while (text.Replace("\n ", "\n") > 0)
        {
        }
        return text;
    }
    case OO_SYM_STAT_WHILE:
        return "while (" + WriteExpression(condition) + ") {\n" + JavaIndented(*this, WriteStatements(block), 1) +
               "\n}";
    // These children have no text as statements; without this case they would end up in
    // WriteUnsupported.
    case OO_SYM_ACCESS:
    case OO_SYM_NAME:
        return CStdString();
    default:
        // A goto among them: Java has no goto.
        return WriteUnsupported(statement);
    }
}

// Gives the extra line break for a blank line after a loop or if. WriteStatements adds one break
// between statements, so "}" plus this one makes two. The name of the next sibling's symbol must
// be exactly "stat"; a longer name that starts so does not count.
CStdString CJavaProducer::BlankLineAfter(int statement)
{
    COoModel& model = Model();
    const int next = model.GetNextSibling(statement);
    return next != -1 && model.GetSymbolTable().GetName(model.GetSymbolId(next)) == "stat" ? "\n" : "";
}

// Collects the parts by symbol, so their order in the model does not matter, and a later part of
// the same kind replaces an earlier one. Parts that are absent stay empty: with none of the three
// in the header it reads "for (; ; ) {".
CStdString CJavaProducer::WriteFor(int statement)
{
    COoModel& model = Model();
    CStdString body;
    CStdString condition;
    CStdString init;
    CStdString step;
    for (int child : model.GetObjectConst(statement).GetSubObjects())
    {
        switch (model.GetSymbolId(child))
        {
        case OO_SYM_CODE_BLOCK:
            body = JavaIndented(*this, WriteStatements(child), 1);
            break;
        case OO_SYM_EXPR_CONDITION:
            condition = WriteExpression(child);
            break;
        case OO_SYM_EXPR_INIT:
            init = WriteExpression(child);
            break;
        case OO_SYM_ITERATOR:
            step = WriteExpression(model.GetFirstChild(child));
            break;
        default:
            break;
        }
    }
    return "for (" + init + "; " + condition + "; " + step + ") {\n" + body + "\n}" + BlankLineAfter(statement);
}

CStdString CJavaProducer::WriteForEach(int statement)
{
    COoModel& model = Model();
    const CTorvaObject& o = model.GetObjectConst(statement);
    const int block = model.Child(statement, OO_SYM_CODE_BLOCK);
    const int variable = model.Child(statement, OO_SYM_VARIABLE);
    // With exactly three children, of which one is the block and one the variable, the one left
    // over must be the iterated expression. Any other shape is written as unsupported.
    if (o.GetSubObjectCount() != 3 || block == -1 || variable == -1)
        return WriteUnsupported(statement);
    // Keeps the child that is neither block nor variable, wherever it stands: for children 10, 11
    // and 12 with variable 10 and block 12 it ends as 11.
    int iterated = -1;
    for (int child : o.GetSubObjects())
        iterated = child != block && child != variable ? child : iterated;
    return "for (" + WriteVariable(variable, "") + ": " + WriteExpression(iterated) + ") {\n" +
           JavaIndented(*this, WriteStatements(block), 1) + "\n}" + BlankLineAfter(statement);
}

// Writes braces around the then part even when the model holds a single statement there. The else
// part comes from WriteElse, which also supplies the brace that closes the then part.
CStdString CJavaProducer::WriteIf(int statement)
{
    COoModel& model = Model();
    CStdString condition;
    CStdString thenPart;
    CStdString elsePart;
    for (int child : model.GetObjectConst(statement).GetSubObjects())
    {
        const int symbol = model.GetSymbolId(child);
        const int v = model.GetFirstChild(child);
        if (symbol == OO_SYM_EXPR_CONDITION)
        {
            condition = WriteExpression(child);
        }
        else if (symbol == OO_SYM_THEN && model.HasSymbol(v, OO_SYM_CODE_BLOCK))
        {
            // WriteStatements writes only the children of the block, so comments attached to the
            // block itself are put ahead of them here. A single statement brings its own through
            // WriteStatement.
            const CStdString comments =
                HasCommentContent(v) ? WriteLeadingComments(child) + WriteTrailingComments(v) + "\n" : CStdString();
            thenPart = JavaIndented(*this, comments + WriteStatements(v), 1);
        }
        else if (symbol == OO_SYM_THEN)
        {
            thenPart = JavaIndented(*this, WriteStatement(v), 1);
        }
        else if (symbol == OO_SYM_ELSE)
        {
            elsePart = WriteElse(child);
        }
    }
    // Catches both a missing condition child and one whose expression is written as empty text.
    if (condition.IsEmpty())
        CStdRunTimeInfo::Current().Error("Producing if without condition: obj=%d src='%s'", statement,
                                         CStdPath(model.GetSourcePath()).GetHostText().GetString());
    // The closing brace is added only without an else part, as the text of WriteElse begins with
    // "}"; adding it in both cases would close the if twice.
    return "if (" + condition + ") {\n" + thenPart + "\n" + elsePart + (elsePart.IsEmpty() ? "}" : "") +
           BlankLineAfter(statement);
}

// The result starts with the brace that closes the then part, so it can only follow an open then
// block as WriteIf leaves it.
CStdString CJavaProducer::WriteElse(int elsePart)
{
    COoModel& model = Model();
    const int v = model.GetFirstChild(elsePart);
    const bool bElseIf = model.HasSymbol(v, OO_SYM_STAT_IF);
    CStdString body = model.HasSymbol(v, OO_SYM_CODE_BLOCK) ? WriteStatements(v) : WriteStatement(v);
    CStdString comment = WriteLeadingComments(elsePart);
    comment.Trim();
    CStdString text;
    if (comment.IsEmpty())
    {
        text = "} else ";
    }
    else if (comment.Find('\n') == -1)
    {
        comment.TrimLeft(" /");
        text = "} /* " + comment + " */ else ";
    }
    else
    {
        // A comment of several lines stands on its own lines between the brace and "else", which
        // Java allows.
        text = "}\n" + JavaIndented(*this, comment, 1) + "\nelse ";
    }
    // Only an else-if whose inner if has no comments goes without braces, giving "} else if (b) {"
    // instead of one more nesting level for each link of the chain.
    if (!bElseIf || HasCommentContent(v))
    {
        CStdString trailing = WriteTrailingComments(v);
        trailing.Trim();
        if (!trailing.IsEmpty())
            trailing += "\n";
        body = "{\n" + JavaIndented(*this, trailing + body, 1) + "\n}";
    }
    return text + body + WriteTrailingComments(elsePart);
}

// Writes the label one level deep and the body two levels deep, relative to the switch. The gap is
// either empty or a line break that puts a blank line above the label.
CStdString CJavaProducer::WriteCase(int item, const CStdString& gap)
{
    COoModel& model = Model();
    const int block = model.Child(item, OO_SYM_CODE_BLOCK);
    const bool bCase = model.HasSymbol(item, OO_SYM_CASE);
    const CStdString label =
        bCase ? "case " + WriteExpression(model.Child(item, OO_SYM_EXPR_CONDITION)) + ":" : CStdString("default:");
    CStdString text =
        JavaIndented(*this, gap + WriteLeadingComments(item) + label + WriteTrailingComments(item) + "\n", 1);
    // A case without a block is a label only, so that "case 1:" and "case 2:" can stand above one
    // shared body.
    if (block == -1 && bCase)
        return text;
    CStdString body = WriteStatements(block);
    // All case groups of a Java switch share one scope. Keeping the braces of a scope block lets
    // two cases each declare a variable of the same name.
    if (bCase && model.GetObjectConst(block).IsScope())
        body = "{\n" + JavaIndented(*this, body, 1) + "\n}";
    return text + JavaIndented(*this, body, 2) + "\n";
}

CStdString CJavaProducer::WriteSwitch(int statement)
{
    COoModel& model = Model();
    CStdString text = "switch (" + WriteExpression(model.Child(statement, OO_SYM_EXPR_CONDITION)) + ") {\n";
    const int block = model.Child(statement, OO_SYM_CODE_BLOCK);
    // The cases may stand in a block below the switch or directly below the switch itself.
    const CTorvaObject& holder = model.GetObjectConst(block != -1 ? block : statement);
    for (int i = 0; i < holder.GetSubObjectCount(); ++i)
    {
        const int item = holder.GetSubObject(i);
        if (!model.HasSymbol(item, OO_SYM_CASE) && !model.HasSymbol(item, OO_SYM_DEFAULT))
            continue;
        // Only a preceding item with a body gets a blank line after it. For case 1 without a
        // block, case 2 with one and a default, the gap comes before the default alone.
        const bool bGap = i > 0 && model.Child(holder.GetSubObject(i - 1), OO_SYM_CODE_BLOCK) != -1;
        text += WriteCase(item, bGap ? "\n" : "");
    }
    return text + "}";
}

// Starts with a blank because WriteTry appends it directly behind a closing brace.
CStdString CJavaProducer::WriteCatch(int handler)
{
    COoModel& model = Model();
    const int caught = model.GetFirstChild(handler);
    CStdString type;
    if (model.HasSymbol(caught, OO_SYM_TYPE))
        type = WriteType(caught) + " e"; // Java needs a name for the exception
    else if (model.HasSymbol(caught, OO_SYM_VARIABLE))
        type = WriteType(model.Child(caught, OO_SYM_TYPE)) + " " + model.GetValueText(caught);
    return " catch (" + type + ") {\n" +
           JavaIndented(*this, WriteStatements(model.Child(handler, OO_SYM_CODE_BLOCK)), 1) + "\n}";
}

// Resources, handlers and blocks are told apart by symbol. Handlers keep their order in the model,
// which matters because Java takes the first catch that matches.
CStdString CJavaProducer::WriteTry(int statement)
{
    COoModel& model = Model();
    CStdArray<int> blocks;
    model.FindChildrenBySymbol(statement, OO_SYM_CODE_BLOCK, blocks, true);
    CStdString resources;
    CStdString handlers;
    for (int child : model.GetObjectConst(statement).GetSubObjects())
    {
        // Resources are written without a terminator and joined here, so two of them give "try (a;
        // b) {" with no semicolon at the end.
        if (model.HasSymbol(child, OO_SYM_VARIABLE))
            resources += (resources.IsEmpty() ? "" : "; ") + WriteVariable(child, "");
        else if (model.HasSymbol(child, OO_SYM_CATCH))
            handlers += WriteCatch(child);
    }
    const int body = blocks.IsEmpty() ? -1 : blocks[0];
    CStdString text = resources.IsEmpty() ? CStdString("try {\n") : "try (" + resources + ") {\n";
    text += JavaIndented(*this, WriteStatements(body), 1) + "\n}" + handlers;
    // A second block is the finally block.
    if (blocks.GetSize() > 1)
        text += " finally {\n" + JavaIndented(*this, WriteStatements(blocks[1]), 1) + "\n}";
    return text;
}
