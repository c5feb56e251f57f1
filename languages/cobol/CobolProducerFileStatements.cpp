// CCobolProducer: the file statements (OPEN, CLOSE, READ, WRITE, REWRITE,
// DELETE, START), the sort statements (SORT and MERGE, RETURN, RELEASE),
// the report statements (INITIATE, GENERATE, TERMINATE) and the
// FILE-CONTROL entry SELECT.
#include "languages/cobol/CobolProducer.h"

#include "model/kernel/TorvaModel.h"

namespace {

// The OPEN mode words by the mode's value.
struct SMode
{
    const char* value;
    const char* word;
};
// A mode missing from this table is written as its value in upper case. The entry for input-output
// is the one that needs the table, since its COBOL word is I-O.
constexpr SMode kOpenModes[] = {
    {"input", "INPUT"}, {"output", "OUTPUT"}, {"input-output", "I-O"}, {"extend", "EXTEND"}};

// The START comparison words by the comparison's value.
constexpr SMode kComparisons[] = {{"equal", "="},         {"greater-than", ">"},   {"greater-equal", ">="},
                                  {"less-than", "<"},     {"less-equal", "<="},    {"not-equal", "NOT ="},
                                  {"not-less-than", "NOT <"}, {"not-greater-than", "NOT >"}};

} // namespace

// Keeps the order of the children, in which each mode stands before its files, so one statement
// can hold several groups: OPEN INPUT A B OUTPUT C. As in the other writers here, the whole text
// goes to IndentStatement at once, with a leading blank and a closing newline.
CStdString CCobolProducer::WriteOpen(int object, int level)
{
    CStdString text(" OPEN");
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        if (Is(sub, m_sym.usage))
        {
            CStdString word = Upper(Value(sub));
            for (const SMode& mode : kOpenModes)
                if (Value(sub) == mode.value)
                    word = mode.word;
            text += " " + word;
        }
        else
            text += " " + WriteExpression(sub);
    }
    return IndentStatement(text + "\n", level);
}

// Serves two statements: whatever is not statClose is written as CANCEL, so the caller must send
// no other statement here.
CStdString CCobolProducer::WriteFileVerb(int object, int level)
{
    CStdString text = Is(object, m_sym.statClose) ? CStdString(" CLOSE") : CStdString(" CANCEL");
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
        text += " " + (Is(sub, m_sym.word) ? Value(sub) : WriteExpression(sub));
    return IndentStatement(text + "\n", level);
}

// Writes the phrases in the order of the children and leaves the exception phrases for the end,
// because they contain statements and must follow the complete READ.
CStdString CCobolProducer::WriteRead(int object, int level)
{
    CStdString text(" READ");
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        // The exception children are passed over in this chain, as WriteExceptionPhrases writes
        // them below; otherwise they would reach WriteExpression and appear twice.
        const int s = SymbolOf(sub);
        if (s == m_sym.next)
            text += " NEXT RECORD";
        else if (s == m_sym.previous)
            text += " PREVIOUS RECORD";
        else if (s == m_sym.into)
            text += " INTO " + WriteSubExpression(sub, 0);
        else if (s == m_sym.key)
            text += " KEY IS " + WriteSubExpression(sub, 0);
        else if (s != m_sym.exceptionAtEnd && s != m_sym.exceptionInvalid)
            text += " " + WriteExpression(sub);
    }
    CStdString phrases;
    const bool any = WriteExceptionPhrases(object, level, phrases);
    text = IndentStatement(text + "\n", level) + phrases;
    // END-READ closes the statements inside the exception phrases; without it the statements after
    // the READ would belong to the last phrase. A READ without such phrases needs no end.
    return any ? text + IndentStatement(CStdString(" END-READ\n"), level) : text;
}

// Serves WRITE, REWRITE and DELETE, the last being the fallback. The verb is kept apart from the
// text because the closing word is formed from it too, as in END-REWRITE.
CStdString CCobolProducer::WriteWrite(int object, int level)
{
    const char* verb = Is(object, m_sym.statWrite) ? "WRITE" : Is(object, m_sym.statRewrite) ? "REWRITE" : "DELETE";
    CStdString text = CStdString(" ") + verb;
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        const int s = SymbolOf(sub);
        if (s == m_sym.from)
            text += " FROM " + WriteSubExpression(sub, 0);
        else if (s == m_sym.beforeAdvancing)
            text += " BEFORE ADVANCING " + WriteAdvancing(sub);
        else if (s == m_sym.afterAdvancing)
            text += " AFTER ADVANCING " + WriteAdvancing(sub);
        else if (s != m_sym.exception && s != m_sym.exceptionInvalid)
            text += " " + WriteExpression(sub);
    }
    // RECORD belongs after the file name, so it is added when the children have been written and
    // before the exception phrases.
    if (Is(object, m_sym.statDelete))
        text += " RECORD";
    CStdString phrases;
    const bool any = WriteExceptionPhrases(object, level, phrases);
    text = IndentStatement(text + "\n", level) + phrases;
    return any ? text + IndentStatement(CStdString(" END-") + verb + "\n", level) : text;
}

CStdString CCobolProducer::WriteAdvancing(int advancing)
{
    // PAGE, a mnemonic name, or a number of lines.
    const int what = ChildAt(advancing, 0);
    // A variable is taken for a mnemonic name and gets no LINES. The word is optional in COBOL, so
    // a variable that holds a count is still valid without it. A number such as 2 becomes 2 LINES.
    if (Is(what, m_sym.litConstant) || Is(what, m_sym.variable))
        return WriteExpression(what);
    return WriteExpression(what) + " LINES";
}

// Writes the file and the KEY phrase, with the exception phrases and END-START handled as in
// WriteRead.
CStdString CCobolProducer::WriteStart(int object, int level)
{
    CStdString text(" START");
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        if (Is(sub, m_sym.key))
        {
            // Equality stands when the key has no type child or its value is not in the table.
            // Otherwise the last match sets the operator, so greater-equal gives KEY IS >= K.
            CStdString op("=");
            const CStdString comparison = ChildValue(sub, m_sym.type);
            for (const SMode& mode : kComparisons)
                if (comparison == mode.value)
                    op = mode.word;
            text += " KEY IS " + op + " " + WriteSubExpression(sub, 0);
        }
        else if (!Is(sub, m_sym.exceptionInvalid))
            text += " " + WriteExpression(sub);
    }
    CStdString phrases;
    const bool any = WriteExceptionPhrases(object, level, phrases);
    text = IndentStatement(text + "\n", level) + phrases;
    return any ? text + IndentStatement(CStdString(" END-START\n"), level) : text;
}

CStdString CCobolProducer::WriteSort(int object, int level)
{
    // The marker is looked up before the loop because the verb comes first in the text, wherever
    // the child stands. In the loop the marker is skipped, since it has no text of its own.
    const bool merge = Child(object, m_sym.merge) != -1;
    CStdString text = merge ? CStdString(" MERGE") : CStdString(" SORT");
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        const int s = SymbolOf(sub);
        // Each key phrase becomes a line of its own in the order of the children. That order must
        // be kept, as it ranks the keys from major to minor.
        if (s == m_sym.onAscendingKey)
            text += "\n    ON ASCENDING KEY " + JoinExpressions(sub);
        else if (s == m_sym.onDescendingKey)
            text += "\n    ON DESCENDING KEY " + JoinExpressions(sub);
        else if (s == m_sym.withDuplicates)
            text += "\n    WITH DUPLICATES IN ORDER";
        else if (s == m_sym.collating)
            text += "\n    COLLATING SEQUENCE IS " + JoinExpressions(sub);
        else if (s == m_sym.using_)
            text += "\n    USING " + JoinExpressions(sub);
        else if (s == m_sym.giving)
            text += "\n    GIVING " + JoinExpressions(sub);
        else if (s == m_sym.code)
        {
            // One holder can carry both procedures. A child that is not input is written as the
            // output procedure.
            for (int i = 0; i < ChildCount(sub); ++i)
            {
                const int procedure = ChildAt(sub, i);
                text += Is(procedure, m_sym.input) ? "\n    INPUT PROCEDURE IS " : "\n    OUTPUT PROCEDURE IS ";
                text += WriteProcedureRange(procedure);
            }
        }
        else if (s != m_sym.merge)
            text += " " + WriteExpression(sub);
    }
    return IndentStatement(text + "\n", level);
}

// The first child names the start of the range. The end is the first child of the through holder,
// and without that holder the range is a single procedure.
CStdString CCobolProducer::WriteProcedureRange(int object)
{
    CStdString text = WriteSubExpression(object, 0);
    const int through = Child(object, m_sym.through);
    if (through != -1)
        text += " THRU " + WriteSubExpression(through, 0);
    return text;
}

// AT END is a required phrase of RETURN, so END-RETURN is written without looking at the result of
// WriteExceptionPhrases, unlike in WriteRead.
CStdString CCobolProducer::WriteReturn(int object, int level)
{
    CStdString text(" RETURN");
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        const int s = SymbolOf(sub);
        if (s == m_sym.into)
            text += " INTO " + WriteSubExpression(sub, 0);
        else if (s == m_sym.next)
            text += " NEXT";
        else if (s == m_sym.key)
            text += " KEY IS " + WriteSubExpression(sub, 0);
        else if (s != m_sym.exceptionAtEnd)
            text += " " + WriteExpression(sub);
    }
    CStdString phrases;
    WriteExceptionPhrases(object, level, phrases);
    return IndentStatement(text + "\n", level) + phrases + IndentStatement(CStdString(" END-RETURN\n"), level);
}

CStdString CCobolProducer::WriteRelease(int object, int level)
{
    CStdString text(" RELEASE");
    CStdArray<int> subs;
    Children(object, subs);
    // The FROM phrase holds its source as a child, so that child is written; the record itself is
    // an expression.
    for (int sub : subs)
        text += Is(sub, m_sym.from) ? " FROM " + WriteSubExpression(sub, 0) : " " + WriteExpression(sub);
    return IndentStatement(text + "\n", level);
}

// Anything that is neither INITIATE nor GENERATE comes out as TERMINATE. The operands are plain
// expressions, joined in their order.
CStdString CCobolProducer::WriteReportVerb(int object, int level)
{
    const char* verb = Is(object, m_sym.statInitiate)   ? " INITIATE"
                       : Is(object, m_sym.statGenerate) ? " GENERATE"
                                                        : " TERMINATE";
    return IndentStatement(CStdString(verb) + " " + JoinExpressions(object) + "\n", level);
}

// Writes just the value of each direct child, without going through WriteExpression, so each word
// has to stand in a child of its own. RECEIVE is the fallback verb.
CStdString CCobolProducer::WriteCommunicationVerb(int object, int level)
{
    const int s = SymbolOf(object);
    CStdString text(s == m_sym.statDisable  ? " DISABLE"
                    : s == m_sym.statEnable ? " ENABLE"
                    : s == m_sym.statPurge  ? " PURGE"
                    : s == m_sym.statSend   ? " SEND"
                                            : " RECEIVE");
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
        text += " " + Value(sub);
    return IndentStatement(text + "\n", level);
}

// Upper alone would give LINE-SEQUENTIAL with its hyphen, which is not the COBOL phrase. Values of
// one word, such as indexed, need just the capitals.
CStdString CCobolProducer::OrganizationText(const CStdString& organization)
{
    // The model's value names are words; LINE SEQUENTIAL is two.
    return organization == "line-sequential" ? CStdString("LINE SEQUENTIAL") : Upper(organization);
}

CStdString CCobolProducer::WriteSelect(int object, int level)
{
    CStdString text(" SELECT");
    // OPTIONAL must stand before the file name, so it is looked up first and not left to the order
    // of the children.
    if (Child(object, m_sym.optional) != -1)
        text += " OPTIONAL";
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        // Unlike the statement writers, this chain has no fallback to WriteExpression: a child
        // with another symbol adds no text, which also keeps the optional marker from being
        // written again. Key and status clauses write their first child as an expression, the
        // others their own value. WITH DUPLICATES is looked up under each alternate key, so every
        // key has its own setting.
        const int s = SymbolOf(sub);
        if (s == m_sym.file)
            text += " " + Value(sub);
        else if (s == m_sym.logFile)
            text += "\n    ASSIGN TO " + Value(sub);
        else if (s == m_sym.organization)
            text += "\n    ORGANIZATION IS " + OrganizationText(Value(sub));
        else if (s == m_sym.accessMode)
            text += "\n    ACCESS MODE IS " + Upper(Value(sub));
        else if (s == m_sym.recordKey)
            text += "\n    RECORD KEY IS " + WriteSubExpression(sub, 0);
        else if (s == m_sym.alternateRecordKey)
            text += "\n    ALTERNATE RECORD KEY IS " + WriteSubExpression(sub, 0) +
                    (Child(sub, m_sym.withDuplicates) != -1 ? CStdString(" WITH DUPLICATES") : CStdString());
        else if (s == m_sym.relativeKey)
            text += "\n    RELATIVE KEY IS " + WriteSubExpression(sub, 0);
        else if (s == m_sym.fileStatus)
            text += "\n    FILE STATUS IS " + WriteSubExpression(sub, 0);
        else if (s == m_sym.word)
            text += " " + Value(sub);
    }
    // The period ends the entry, as the FILE-CONTROL paragraph requires. The statement writers
    // above add none.
    return IndentStatement(text + ".\n", level);
}
