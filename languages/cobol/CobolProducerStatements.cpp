// CCobolProducer: the statement dispatch, code blocks, the exception
// phrases of conditional statements, and the control-flow statements (IF,
// EVALUATE, PERFORM, GO TO, SEARCH and the one-word statements).
//
// A statement is written with every clause its object holds. Conditional
// statements get their scope terminator whenever they carry a phrase with
// statements (ON SIZE ERROR, AT END, ...), so that the phrase ends where the
// model's block ends. A statement of a kind the producer does not know, or
// one whose text holds a marker of something the producer could not write,
// is written as comment lines and reported with its source file and line.
#include "languages/cobol/CobolProducer.h"

#include "model/kernel/TorvaModel.h"
#include "model/lang/LangModel.h"

#include <algorithm>
#include <utility>

namespace {

// The phrase words of an exception block by its symbol.
struct SPhrase
{
    // Words for the plain form, used when the statements hang directly under the exception object.
    // Null marks a child that is no exception phrase at all.
    const char* yes;
    // Words for the NOT form, used when the first child of the exception object is an else_
    // object.
    const char* no;
};

} // namespace

// Fills m_aWriters, which is indexed by symbol number so that WriteStatement finds a writer with
// one lookup. m_sym and m_pModel must be set before this runs, because the rows take their symbol
// numbers from the first and the table its size from the second.
void CCobolProducer::BuildWriterTable()
{
    // The writer of each statement symbol the producer knows.
    const SCobolProducerSymbols& y = m_sym;
    // A statement kind without a row here is written by WriteStatement as a comment line and
    // reported. Several symbols may share a writer, which then has to tell them apart by the
    // object's symbol, as WriteSimple does. If two rows carry the same symbol number, the later
    // one wins.
    const std::pair<int, StatementWriter> writers[] = {{y.code, &CCobolProducer::WriteCodeBlock},
                                                       {y.statIf, &CCobolProducer::WriteIfStatement},
                                                       {y.statEvaluate, &CCobolProducer::WriteEvaluate},
                                                       {y.statPerform, &CCobolProducer::WritePerform},
                                                       {y.statGoto, &CCobolProducer::WriteGoTo},
                                                       {y.statSearch, &CCobolProducer::WriteSearch},
                                                       {y.statComment, &CCobolProducer::WriteCommentStatement},
                                                       {y.statVerbatim, &CCobolProducer::WriteVerbatim},
                                                       {y.statAccept, &CCobolProducer::WriteAccept},
                                                       {y.statDisplay, &CCobolProducer::WriteDisplay},
                                                       {y.statAdd, &CCobolProducer::WriteArithmetic},
                                                       {y.statSubtract, &CCobolProducer::WriteArithmetic},
                                                       {y.statMultiply, &CCobolProducer::WriteArithmetic},
                                                       {y.statDivide, &CCobolProducer::WriteArithmetic},
                                                       {y.statCompute, &CCobolProducer::WriteCompute},
                                                       {y.statMove, &CCobolProducer::WriteMove},
                                                       {y.statSet, &CCobolProducer::WriteSet},
                                                       {y.statInitialize, &CCobolProducer::WriteInitialize},
                                                       {y.statInspect, &CCobolProducer::WriteInspect},
                                                       {y.statString, &CCobolProducer::WriteString},
                                                       {y.statUnstring, &CCobolProducer::WriteUnstring},
                                                       {y.statCall, &CCobolProducer::WriteCall},
                                                       {y.statOpen, &CCobolProducer::WriteOpen},
                                                       {y.statClose, &CCobolProducer::WriteFileVerb},
                                                       {y.statCancel, &CCobolProducer::WriteFileVerb},
                                                       {y.statRead, &CCobolProducer::WriteRead},
                                                       {y.statWrite, &CCobolProducer::WriteWrite},
                                                       {y.statRewrite, &CCobolProducer::WriteWrite},
                                                       {y.statDelete, &CCobolProducer::WriteWrite},
                                                       {y.statStart, &CCobolProducer::WriteStart},
                                                       {y.statSort, &CCobolProducer::WriteSort},
                                                       {y.statReturn, &CCobolProducer::WriteReturn},
                                                       {y.statRelease, &CCobolProducer::WriteRelease},
                                                       {y.statInitiate, &CCobolProducer::WriteReportVerb},
                                                       {y.statGenerate, &CCobolProducer::WriteReportVerb},
                                                       {y.statTerminate, &CCobolProducer::WriteReportVerb},
                                                       {y.statDisable, &CCobolProducer::WriteCommunicationVerb},
                                                       {y.statEnable, &CCobolProducer::WriteCommunicationVerb},
                                                       {y.statPurge, &CCobolProducer::WriteCommunicationVerb},
                                                       {y.statSend, &CCobolProducer::WriteCommunicationVerb},
                                                       {y.statReceive, &CCobolProducer::WriteCommunicationVerb},
                                                       {y.execSql, &CCobolProducer::WriteExecSql},
                                                       {y.sql, &CCobolProducer::WriteExecSql},
                                                       {y.execCics, &CCobolProducer::WriteExecCics},
                                                       {y.dliExec, &CCobolProducer::WriteExecDli},
                                                       {y.entry, &CCobolProducer::WriteEntry},
                                                       {y.statAlter, &CCobolProducer::WriteAlter},
                                                       {y.statUse, &CCobolProducer::WriteUse},
                                                       {y.statContinue, &CCobolProducer::WriteSimple},
                                                       {y.statStopRun, &CCobolProducer::WriteSimple},
                                                       {y.statGoBack, &CCobolProducer::WriteSimple},
                                                       {y.statExit, &CCobolProducer::WriteSimple},
                                                       {y.statExitProgram, &CCobolProducer::WriteSimple},
                                                       {y.statExitPerform, &CCobolProducer::WriteSimple},
                                                       {y.statExitPerformCycle, &CCobolProducer::WriteSimple},
                                                       {y.statExitSection, &CCobolProducer::WriteSimple},
                                                       {y.statNextSentence, &CCobolProducer::WriteSimple}};
    // The count is held at zero or above, since a negative one would become a huge size once cast
    // to size_t. assign also resets old entries to null, so building the table again leaves no
    // stale writers.
    m_aWriters.assign(static_cast<size_t>(std::max(m_pModel->GetSymbolTable().GetCount(), 0)), nullptr);
    // A symbol number outside the table is skipped instead of being written past its ends. With
    // 300 symbols, 299 still gets its writer, while 300 or -1 gets none.
    for (const auto& [symbol, writer] : writers)
        if (symbol >= 0 && symbol < static_cast<int>(m_aWriters.size()))
            m_aWriters[static_cast<size_t>(symbol)] = writer;
}

// The table holds pointers to methods that take an object and a level, and WriteIf has a third
// parameter, so this adapter fits it in. An IF reached through the table therefore gets its END-IF
// in every case.
CStdString CCobolProducer::WriteIfStatement(int object, int level)
{
    return WriteIf(object, level, true);
}

// Writes one statement with its comments: leading comments, the body from the writer in the table,
// then the trailing text. The finished text is checked last, so that a simple statement which
// could not be written in full ends up as comment lines and not as half a statement among the
// code.
CStdString CCobolProducer::WriteStatement(int object, int level)
{
    CStdString text = WriteLeadingComments(object, level);
    const int s = SymbolOf(object);
    const SCobolProducerSymbols& y = m_sym;
    // A symbol outside the table gives null, just as a symbol without a row does, so both take the
    // same path for unknown statements below.
    const StatementWriter writer =
        s >= 0 && s < static_cast<int>(m_aWriters.size()) ? m_aWriters[static_cast<size_t>(s)] : nullptr;
    CStdString body;
    if (writer != nullptr)
        body = (this->*writer)(object, level);
    else
    {
        // The comment line names the statement's symbol and its place in the source, so a reader
        // of the output can find the original. WriteStatementTail follows outside that line and is
        // added to the body as it comes.
        body =
            WriteCommentLine(CStdString::StdFormat("<<<statement %s (%s)>>>", Model().GetSymbolText(object).GetString(),
                                                   Model().GetLineDescription(object).GetString()),
                             level) +
            WriteStatementTail(object, level);
        ReportUnwritten(object, "the statement " + Model().GetSymbolText(object));
    }
    // An unknown statement has already been reported above; this flag keeps it from being reported
    // and commented out a second time below.
    const bool known = writer != nullptr;
    text += body + WriteTrailingText(object, 0);
    // A statement that failed inside (not a compound one: its parts are
    // checked one by one) becomes comment lines, and is reported.
    CTorvaModel::CIntArray blocks;
    // A code block, an EVALUATE, an IF, or any statement with a code object below it is left as
    // code: its inner statements came through this method themselves, and commenting out the whole
    // would take the good ones along. So PERFORM P1 is checked here, but a PERFORM with an inline
    // body is not. WriteIf checks its own condition for the same reason.
    if (known && s != y.code && s != y.statEvaluate && s != y.statIf &&
        Model().FindDescendantsBySymbol(object, y.code, blocks, true) == 0 && HasProducerMarkers(object, text))
    {
        ReportUnwritten(object, "the statement " + Model().GetSymbolText(object));
        // The whole text is turned into comments, leading comments and trailing text included, so
        // no line of the failed statement remains active.
        text = CommentOutLines(text);
    }
    return text;
}

// Writes the statements of a block in model order, each through WriteStatement, which may come
// back here for nested blocks. The caller chooses the level and writes the lines around the block.
// WriteEvaluate passes -1 when a WHEN has no code child.
CStdString CCobolProducer::WriteCodeBlock(int object, int level)
{
    CStdString text;
    CStdArray<int> subs;
    Children(object, subs);
    // When WriteCopyOnce returns true, a COPY statement stands for the object, and writing the
    // statement as well would duplicate what the copybook brings in.
    for (int sub : subs)
        if (!WriteCopyOnce(sub, level, text))
            text += WriteStatement(sub, level);
    // A kept COPY statement after the block's last statement stays in it.
    if (!subs.IsEmpty())
        text += WriteKeptCopiesAfter(subs[subs.GetSize() - 1], level);
    return text;
}

// Writes the statements that consist of fixed words, chosen by the object's symbol. A symbol whose
// row in BuildWriterTable points here needs a branch here too; without one the text stays empty
// and only a line end is written.
CStdString CCobolProducer::WriteSimple(int object, int level)
{
    const int s = SymbolOf(object);
    const SCobolProducerSymbols& y = m_sym;
    CStdString text;
    // STOP is the one case with two forms: with a child, that child is the operand, as in STOP 16;
    // without children it is STOP RUN.
    if (s == y.statContinue)
        text = " CONTINUE";
    else if (s == y.statStopRun)
        text = ChildCount(object) > 0 ? " STOP " + WriteSubExpression(object, 0) : CStdString(" STOP RUN");
    else if (s == y.statGoBack)
        text = " GOBACK";
    else if (s == y.statExit)
        text = " EXIT";
    else if (s == y.statExitProgram)
        text = " EXIT PROGRAM";
    else if (s == y.statExitPerform)
        text = " EXIT PERFORM";
    else if (s == y.statExitPerformCycle)
        text = " EXIT PERFORM CYCLE";
    else if (s == y.statExitSection)
        text = " EXIT SECTION";
    else if (s == y.statNextSentence)
        text = " NEXT SENTENCE";
    // No period is added, here or in the other control-flow writers. WriteStatementList closes the
    // sentence, because a period inside an IF or PERFORM would end the enclosing statement too
    // early.
    return IndentStatement(text + "\n", level);
}

// ---- exception phrases ------------------------------------------------------------------------

bool CCobolProducer::WriteExceptionPhrases(int object, int level, CStdString& text)
{
    const SCobolProducerSymbols& y = m_sym;
    // The general exception symbol has two meanings: on a WRITE it is the end-of-page phrase, on
    // other statements it is ON EXCEPTION. Only statWrite counts here, not REWRITE or DELETE,
    // although they share WriteWrite.
    const bool isWrite = Is(object, y.statWrite);
    bool any = false;
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        // Starts as null for each child, so the words of one phrase cannot carry over to the next
        // child.
        SPhrase phrase{nullptr, nullptr};
        const int s = SymbolOf(sub);
        if (s == y.exceptionSizeError)
            phrase = {"ON SIZE ERROR", "NOT ON SIZE ERROR"};
        else if (s == y.exceptionAtEnd)
            phrase = {"AT END", "NOT AT END"};
        else if (s == y.exceptionInvalid)
            phrase = {"INVALID KEY", "NOT INVALID KEY"};
        else if (s == y.exceptionOverflow)
            phrase = {"ON OVERFLOW", "NOT ON OVERFLOW"};
        else if (s == y.exception)
            phrase =
                isWrite ? SPhrase{"AT END-OF-PAGE", "NOT AT END-OF-PAGE"} : SPhrase{"ON EXCEPTION", "NOT ON EXCEPTION"};
        // Operands and other clauses of the statement are children as well; they are passed over
        // here without any output.
        if (phrase.yes == nullptr)
            continue;
        any = true;
        int block = ChildAt(sub, 0);
        const char* words = phrase.yes;
        // The plain form holds its block directly, while the NOT form has an else_ object in
        // between, so the block lies one step deeper. An exceptionAtEnd with an else_ child thus
        // becomes NOT AT END. One exception object gives one phrase; a statement with both forms
        // needs two of them.
        if (Is(block, y.else_))
        {
            words = phrase.no;
            block = ChildAt(block, 0);
        }
        // The phrase is indented one level below its statement and the statements one more: for a
        // READ at level 1, AT END is at level 2 and its block at level 3.
        text += IndentStatement(CStdString(" ") + words + "\n", level + 1);
        text += WriteCodeBlock(block, level + 2);
    }
    // True if at least one phrase was added to text; with false, text is unchanged. This lets a
    // caller decide whether a scope terminator is needed.
    return any;
}

// ---- IF, EVALUATE, PERFORM, GO TO, SEARCH ------------------------------------------------------------------

CStdString CCobolProducer::WriteIf(int object, int level, bool bEndIf)
{
    // The condition and the branches are gathered separately, because the IF line in front of them
    // is settled only after the loop: it may become a COPY statement or get a comment line before
    // it.
    CStdString condition;
    CStdString parts;
    CStdArray<int> subs;
    Children(object, subs);
    bool first = true;
    for (int sub : subs)
    {
        if (Is(sub, m_sym.then) && ChildCount(ChildAt(sub, 0)) == 0 && !m_aiKeptCopies.empty())
        {
            // An empty THEN: the kept COPY statements up to ELSE or END-IF
            // (past THEN) are all it holds.
            int end = NextCodeToken(Model().GetObjectConst(ChildAt(object, 0)).GetTokenEnd());
            // THEN is optional in COBOL, so it is stepped over only if it is there, in upper or
            // lower case. The count is tested first because no code token may follow the
            // condition, and the text of a token past the end must not be asked for.
            if (end < Model().GetTokenStream().GetCount() &&
                Model().GetTokenStream().GetTokenText(end).CompareNoCase("THEN") == 0)
                end = NextCodeToken(end);
            parts += WriteKeptCopiesBefore(end, level + 1);
        }
        else if (Is(sub, m_sym.then))
            parts += WriteCodeBlock(ChildAt(sub, 0), level + 1);
        else if (Is(sub, m_sym.else_))
            parts += IndentStatement(CStdString(" ELSE\n"), level) + WriteCodeBlock(ChildAt(sub, 0), level + 1);
        else if (first)
            condition = WriteExpression(sub);
        // Cleared after every child, whatever its kind, so only the very first child can become
        // the condition.
        first = false;
    }
    CStdString head;
    // A copybook that holds the IF and its condition: its COPY statement
    // stands for the IF line.
    CStdString copy;
    // This return comes before the marker check, since the condition is then supplied by the
    // copybook and its text is not written here. The branches and END-IF still are.
    if (WriteCopyOnce(ChildAt(object, 0), level, copy))
        return copy + parts + (bEndIf ? IndentStatement(CStdString(" END-IF\n"), level) : CStdString());
    // WriteStatement leaves IF out of its own check, so a condition that could not be written is
    // caught here. Only the condition is replaced, by a fixed word; the IF, its branches and
    // END-IF remain, which keeps the nesting intact.
    if (HasProducerMarkers(object, condition))
    {
        // The condition as far as it could be written stays as a comment.
        ReportUnwritten(object, CStdString("the condition of an IF statement"));
        head = WriteCommentLine("OrigCond: " + condition, level);
        condition = "Q7-BROKEN-CONDITION";
    }
    CStdString text = head + IndentStatement(" IF " + condition + "\n", level) + parts;
    // With bEndIf false the text stops after the last branch, and the caller has to see to it that
    // the IF is ended.
    if (bEndIf)
        text += IndentStatement(CStdString(" END-IF\n"), level);
    return text;
}

// Children that are neither WHEN nor WHEN OTHER are subjects. They are collected apart from the
// branches and joined by ALSO, so subjects A and B give EVALUATE A ALSO B, with branches such as
// WHEN 1 ALSO 2. The position of an object in a WHEN has to match that of its subject, so the
// child order must be kept.
CStdString CCobolProducer::WriteEvaluate(int object, int level)
{
    CStdArray<int> subs;
    Children(object, subs);
    CStdString subjects;
    CStdString branches;
    for (int sub : subs)
    {
        if (Is(sub, m_sym.when))
        {
            CStdString objects;
            // Stays -1 if the WHEN has no code child; WriteCodeBlock is called even then.
            int block = -1;
            for (int i = 0; i < ChildCount(sub); ++i)
            {
                const int part = ChildAt(sub, i);
                if (Is(part, m_sym.code))
                    block = part;
                else
                    objects += (objects.IsEmpty() ? "" : " ALSO ") + WriteExpression(part);
            }
            // A WHEN does not pass through WriteStatement, so its leading comments have to be
            // fetched here or they would be lost.
            branches += WriteLeadingComments(sub, level) + IndentStatement(" WHEN " + objects + "\n", level);
            branches += WriteCodeBlock(block, level + 1);
        }
        else if (Is(sub, m_sym.whenOther))
        {
            branches += WriteLeadingComments(sub, level) + IndentStatement(CStdString(" WHEN OTHER\n"), level);
            branches += WriteCodeBlock(Child(sub, m_sym.code), level + 1);
        }
        else
            subjects += (subjects.IsEmpty() ? "" : " ALSO ") + WriteExpression(sub);
    }
    return IndentStatement(" EVALUATE " + subjects + "\n", level) + branches +
           IndentStatement(CStdString(" END-EVALUATE\n"), level);
}

// Serves both PERFORM UNTIL and the end of a VARYING phrase. It gives no leading blank; the
// callers add it.
CStdString CCobolProducer::WriteUntil(int until)
{
    return "UNTIL " + WriteSubExpression(until, 0);
}

// Gives the phrase without its VARYING or AFTER, which WritePerform puts in front, for example I
// FROM 1 BY 1 UNTIL I > 10. The parts are looked up by symbol, so they come out in the order COBOL
// requires whatever their order in the model, and an absent part is left out.
CStdString CCobolProducer::WriteVaryingPhrase(int varying)
{
    CStdString text = WriteSubExpression(varying, 0);
    const int from = Child(varying, m_sym.from);
    const int by = Child(varying, m_sym.by);
    const int until = Child(varying, m_sym.until);
    if (from != -1)
        text += " FROM " + WriteSubExpression(from, 0);
    if (by != -1)
        text += " BY " + WriteSubExpression(by, 0);
    if (until != -1)
        text += " " + WriteUntil(until);
    return text;
}

// Builds the PERFORM line from the children in model order and keeps the code child back as the
// inline body. Whether that body exists decides between the one-line form and the form closed by
// END-PERFORM.
CStdString CCobolProducer::WritePerform(int object, int level)
{
    if (ChildCount(object) == 0)
    {
        ReportUnwritten(object, CStdString("a PERFORM statement without parts"));
        return CStdString("* <<<Perform statement is in wrong format!>>>\n");
    }
    CStdString line(" PERFORM");
    int body = -1;
    // Set by the first varying child, so that later ones are written as AFTER: two of them give
    // VARYING I ... AFTER J ..., where J is the inner loop.
    bool varying = false;
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        const int s = SymbolOf(sub);
        if (s == m_sym.code)
            body = sub;
        else if (s == m_sym.through)
            line += " THRU " + WriteSubExpression(sub, 0);
        else if (s == m_sym.performTest)
            line += " WITH TEST " + ChildValue(sub, m_sym.test);
        else if (s == m_sym.times)
            line += " " + WriteSubExpression(sub, 0) + " TIMES";
        else if (s == m_sym.until)
            line += " " + WriteUntil(sub);
        else if (s == m_sym.varying)
        {
            line += (varying ? " AFTER " : " VARYING ") + WriteVaryingPhrase(sub);
            varying = true;
        }
        else
            line += " " + WriteExpression(sub);
    }
    // Without a code child this performs a named procedure, as in PERFORM P1 THRU P2, and
    // END-PERFORM must not follow. A code child that is empty still counts as a body and takes the
    // path below.
    if (body == -1)
        return IndentStatement(line + "\n", level);
    CStdString text = IndentStatement(line + "\n", level);
    text += WriteCodeBlock(body, level + 1);
    // The kept COPY statements before END-PERFORM are the body's, the only
    // ones of an empty body too.
    text += WriteKeptCopiesBefore(Model().GetObjectConst(object).GetTokenEnd(), level + 1);
    return text + IndentStatement(CStdString(" END-PERFORM\n"), level);
}

// Children other than DEPENDING are targets, set apart by blanks: P1, P2 and a depending child on
// N give GO TO P1 P2 DEPENDING ON N. With no children the bare GO TO is written, the form whose
// target an ALTER supplies.
CStdString CCobolProducer::WriteGoTo(int object, int level)
{
    CStdString text(" GO TO");
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        if (Is(sub, m_sym.depending))
            text += " DEPENDING ON " + WriteSubExpression(sub, 0);
        else
            text += " " + WriteExpression(sub);
    }
    return IndentStatement(text + "\n", level);
}

// Gathers the SEARCH line and the branches separately, so the operands stay on the first line even
// if a branch comes between them in the model. Unlike in WriteEvaluate, the branches stand one
// level deeper than the statement.
CStdString CCobolProducer::WriteSearch(int object, int level)
{
    CStdString head(" SEARCH");
    CStdString branches;
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        const int s = SymbolOf(sub);
        // AT END is handled in this chain and not by WriteExceptionPhrases, so its first child is
        // taken straight as the block, with no NOT form. In a WHEN the first child is the
        // condition and the block is found by its symbol.
        if (s == m_sym.all)
            head += " ALL";
        else if (s == m_sym.varying)
            head += " VARYING " + WriteSubExpression(sub, 0);
        else if (s == m_sym.exceptionAtEnd)
            branches +=
                IndentStatement(CStdString(" AT END\n"), level + 1) + WriteCodeBlock(ChildAt(sub, 0), level + 2);
        else if (s == m_sym.when)
            branches += IndentStatement(" WHEN " + WriteSubExpression(sub, 0) + "\n", level + 1) +
                        WriteCodeBlock(Child(sub, m_sym.code), level + 2);
        else
            head += " " + WriteExpression(sub);
    }
    return IndentStatement(head + "\n", level) + branches + IndentStatement(CStdString(" END-SEARCH\n"), level);
}

// The statements inside are written as usual first and turned into comments afterwards, so any
// that cannot be written are still reported by WriteStatement.
CStdString CCobolProducer::WriteCommentStatement(int object, int level)
{
    return CommentOutLines(WriteCodeBlock(object, level));
}

// Returns the stored text unchanged: the level is ignored and no line end is added, so the value
// has to bring its own columns and line breaks.
CStdString CCobolProducer::WriteVerbatim(int object, int /*level*/)
{
    return Value(object);
}

CStdString CCobolProducer::WriteAlter(int object, int level)
{
    // ALTER p1 TO PROCEED TO p2: the pairs in order.
    CStdString text(" ALTER");
    // The pairs lie flat among the children, each target in a to object after its paragraph: P1,
    // to P2, P3, to P4 gives ALTER P1 TO PROCEED TO P2 P3 TO PROCEED TO P4.
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        if (Is(sub, m_sym.to))
            text += " TO PROCEED TO " + WriteSubExpression(sub, 0);
        else
            text += " " + WriteExpression(sub);
    }
    return IndentStatement(text + "\n", level);
}

// Joins the plain values of the children with blanks, without going through WriteExpression, so
// the words appear as the model stores them and in its order.
CStdString CCobolProducer::WriteUse(int object, int level)
{
    CStdString text(" USE");
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
        text += " " + Value(sub);
    return IndentStatement(text + "\n", level);
}
