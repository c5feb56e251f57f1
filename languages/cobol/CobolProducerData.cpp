// CCobolProducer: the data division (file, working-storage, linkage and
// report sections, FD, SD and RD entries, data description entries).
//
// A data entry's level number stands in area A at depth 0 and moves right
// with its depth (column 12, 15, ...); its clauses follow in the order the
// model holds them (the order written), the first from column 48 and each
// further one after a blank, on a line of its own at the clause level when
// it does not fit.
#include "languages/cobol/CobolProducer.h"

#include "model/kernel/TorvaModel.h"

namespace {

// The USAGE words of the predefined usage values.
struct SUsage
{
    const char* value;
    const char* word;
};
// WriteDataClause scans this table in order and takes the first equal value, so "computational-3"
// is written as COMP-3. A usage missing here is not lost: it is written as its own value in upper
// case.
constexpr SUsage kUsages[] = {{"binary", "BINARY"},
                              {"computational", "COMP"},
                              {"computational-1", "COMP-1"},
                              {"computational-2", "COMP-2"},
                              {"computational-3", "COMP-3"},
                              {"computational-4", "COMP-4"},
                              {"computational-5", "COMP-5"},
                              {"display", "DISPLAY"},
                              {"index", "INDEX"},
                              {"packed-decimal", "PACKED-DECIMAL"},
                              {"pointer", "POINTER"}};

// Levels below this one (01 and 1) get two blanks before the name, the
// others one.
constexpr int kOneBlankLevel = 2;

} // namespace

// ---- sections ------------------------------------------------------------------------------------

CStdString CCobolProducer::WriteFileSection(int section)
{
    // The blank in front of FILE is the indicator column, so the heading itself starts in area A.
    CStdString text = WriteLeadingComments(section, 0) + " FILE SECTION.\n";
    CStdArray<int> subs;
    Children(section, subs);
    for (int sub : subs)
    {
        // True means the child belongs to another include node. WriteCopyOnce has then added the
        // COPY statement to the text if it was due, and writing the child as well would repeat the
        // copybook's content.
        if (WriteCopyOnce(sub, 0, text))
            continue;
        // Level -1 lets WriteDataEntry work out the depth from the entry's ancestors. A record
        // directly below the section or below a file has no data entry above it and gets depth 0.
        if (Is(sub, m_sym.variable))
            text += WriteDataEntry(sub, -1);
        else if (Is(sub, m_sym.file))
            text += ChildValue(sub, m_sym.type) == "sort-description" ? WriteSortDescription(sub, 0)
                                                                      : WriteFileDescription(sub, 0);
        else
            text += WriteDataSectionItem(sub);
    }
    return text;
}

// The name is passed without the word SECTION, which WriteDataSection adds together with the
// period.
CStdString CCobolProducer::WriteWorkingStorageSection(int section)
{
    return WriteDataSection(CStdString("WORKING-STORAGE"), section);
}

CStdString CCobolProducer::WriteLinkageSection(int section)
{
    return WriteDataSection(CStdString("LINKAGE"), section);
}

// Shared body of the working-storage and linkage sections. Data entries go to WriteDataEntry with
// a counted depth, everything else to WriteDataSectionItem, in the order the model holds them.
CStdString CCobolProducer::WriteDataSection(const CStdString& name, int section)
{
    CStdString text = WriteLeadingComments(section, 0) + IndentStatement(" " + name + " SECTION.\n", 0);
    CStdArray<int> subs;
    Children(section, subs);
    for (int sub : subs)
    {
        if (WriteCopyOnce(sub, 0, text))
        {
            // The COPY statement stands for the copybook's entry, but entries below it may belong
            // to the node being written. They are not in the copybook's text, so they have to
            // follow the COPY here.
            text += WriteOwnSubEntries(sub);
            continue;
        }
        if (Is(sub, m_sym.variable) || Is(sub, m_sym.symbCond))
            text += WriteDataEntry(sub, -1);
        else
            text += WriteDataSectionItem(sub);
    }
    return text;
}

// Writes what stands between the data entries of a section. SQL blocks, verbatim text and CD
// entries have their own forms; anything else goes through the statement dispatcher at level 1,
// which is area B.
CStdString CCobolProducer::WriteDataSectionItem(int item)
{
    if (Is(item, m_sym.execSql) || Is(item, m_sym.sql))
    {
        CStdString block = WriteExecSql(item, 1);
        // The line ends come off first so that the period follows the block's last character.
        // Otherwise it would stand alone on the next line.
        block.TrimRight("\n");
        return block + ".\n";
    }
    if (Is(item, m_sym.statVerbatim))
        return WriteLeadingComments(item, 0) + WriteVerbatim(item, 0);
    if (Is(item, m_sym.cd))
    {
        // The name is written from the entry's own value, so its name object is passed over here
        // to avoid writing it twice. The other children follow on the same line, one blank before
        // each; FormatLines wraps the line if it gets too long.
        CStdString words;
        for (int i = 0; i < ChildCount(item); ++i)
            if (!IsNameObject(ChildAt(item, i)))
                words += " " + WriteExpression(ChildAt(item, i));
        return WriteLeadingComments(item, 0) + " CD  " + Value(item) + words + ".\n";
    }
    return WriteStatement(item, 1);
}

// ---- FD, SD and RD --------------------------------------------------------------------------------------

CStdString CCobolProducer::WriteFileDescription(int file, int level)
{
    // Clauses are collected before the heading is built because the entry's one period must follow
    // the last of them. Each clause starts with its own line end and an indicator blank, so an
    // entry without clauses stays on one line, such as " FD  NAME.".
    CStdString clauses;
    CStdString words; // a clause kept as its words, one line for the run
    CStdArray<int> subs;
    Children(file, subs);
    for (int sub : subs)
    {
        if (Is(sub, m_sym.word))
        {
            // Neighbouring word children form one clause line: BLOCK, CONTAINS and 10 become
            // "BLOCK CONTAINS 10". The run ends at the next child that is not a word.
            words += (words.IsEmpty() ? "" : " ") + Value(sub);
            continue;
        }
        if (!words.IsEmpty())
            clauses += IndentEntry("\n " + words, 1);
        // Emptying the run keeps its words from being written again before the next clause.
        words.Empty();
        CStdString clause;
        if (Is(sub, m_sym.record))
            clause = WriteRecordClause(sub);
        else if (Is(sub, m_sym.labelRecord))
            clause = "LABEL RECORDS ARE " + Value(sub);
        else if (Is(sub, m_sym.recordingMode))
            clause = "RECORDING MODE IS " + Value(sub);
        else if (Is(sub, m_sym.report))
            clause = "REPORT IS " + Value(sub);
        // A child that matches no branch, such as the type that is read below for the entry's
        // kind, leaves the clause empty and must not produce a blank line.
        if (!clause.IsEmpty())
            clauses += IndentEntry("\n " + clause, 1);
    }
    // A run of words at the end of the children has no later child to flush it.
    if (!words.IsEmpty())
        clauses += IndentEntry("\n " + words, 1);
    const char* kind = ChildValue(file, m_sym.type) == "sort-description" ? "SD" : "FD";
    return WriteLeadingComments(file, level) +
           CStdString::StdFormat(" %s  %s%s.\n", kind, Value(file).GetString(), clauses.GetString());
}

// Sort files share the writer of the FD entry, which picks SD from the same type value that
// WriteFileSection tests. A derived producer can still override the two separately.
CStdString CCobolProducer::WriteSortDescription(int file, int level)
{
    return WriteFileDescription(file, level);
}

CStdString CCobolProducer::WriteRecordClause(int record)
{
    // The first child decides the form of the clause and an optional second child is the DEPENDING
    // ON operand. An interval of 20 and 80 gives "RECORD CONTAINS 20 TO 80 CHARACTERS"; a child
    // that is neither varying nor an interval gives its value as a single size.
    const int r = ChildAt(record, 0);
    CStdString clause;
    if (Is(r, m_sym.varying))
        clause = "RECORD IS VARYING IN SIZE";
    else if (Is(r, m_sym.exprInterval))
        clause =
            "RECORD CONTAINS " + WriteLiteral(ChildAt(r, 0)) + " TO " + WriteLiteral(ChildAt(r, 1)) + " CHARACTERS";
    else
        clause = "RECORD CONTAINS " + Value(r) + " CHARACTERS";
    if (ChildCount(record) > 1)
        clause += " DEPENDING ON " + WriteSubExpression(record, 1);
    return clause;
}

CStdString CCobolProducer::WriteReportSection(int section)
{
    CStdString text = WriteLeadingComments(section, 0) + IndentStatement(CStdString(" REPORT SECTION.\n"), 0);
    CStdArray<int> subs;
    Children(section, subs);
    for (int sub : subs)
    {
        if (WriteCopyOnce(sub, 0, text))
            continue;
        if (Is(sub, m_sym.report))
            text += WriteReportDescription(sub);
    }
    return text;
}

// Clauses and groups are kept apart because the RD entry's period stands between them. A clause
// that follows a group in the model is therefore still written inside the RD entry.
CStdString CCobolProducer::WriteReportDescription(int report)
{
    CStdString clauses;
    CStdString groups;
    CStdArray<int> subs;
    Children(report, subs);
    for (int sub : subs)
    {
        if (IsNameObject(sub))
            continue;
        if (Is(sub, m_sym.control))
            clauses += IndentEntry("\n CONTROLS ARE " + JoinExpressions(sub), 1);
        else if (Is(sub, m_sym.page))
            clauses += IndentEntry("\n PAGE" + WritePageClause(sub), 1);
        else if (Is(sub, m_sym.reportGroup))
            groups += WriteReportGroup(sub, 1);
    }
    return WriteLeadingComments(report, 0) +
           CStdString::StdFormat(" RD  %s%s.\n", Value(report).GetString(), clauses.GetString()) + groups;
}

CStdString CCobolProducer::WritePageClause(int page)
{
    CStdString text;
    CStdArray<int> subs;
    Children(page, subs);
    for (int sub : subs)
    {
        if (Is(sub, m_sym.lines))
            text += " LIMIT IS " + Value(sub) + " LINES";
        else if (Is(sub, m_sym.heading))
            text += " HEADING " + Value(sub);
        else if (Is(sub, m_sym.firstDetail))
            text += " FIRST DETAIL " + Value(sub);
        else if (Is(sub, m_sym.footing))
            text += " FOOTING " + Value(sub);
    }
    return text;
}

// Writes the group's own clauses on one line and closes it with a period before any nested group.
// The nested groups are collected on the side, one level deeper, and appended after that period,
// so a group comes before its parts wherever they stand among its children.
CStdString CCobolProducer::WriteReportGroup(int group, int level)
{
    CStdString text = WriteLeadingComments(group, level);
    CStdString line = " " + ChildValue(group, m_sym.level);
    const CStdString name = Value(group);
    // FILLER stands for a group without a name.
    if (!name.IsEmpty() && name.CompareNoCase("FILLER") != 0)
        line += " " + name;
    CStdString subgroups;
    CStdArray<int> subs;
    Children(group, subs);
    for (int sub : subs)
    {
        CStdString clause;
        if (Is(sub, m_sym.line))
            clause = "LINE " + Value(sub);
        else if (Is(sub, m_sym.nextPage))
            clause = "LINE NEXT PAGE";
        else if (Is(sub, m_sym.column))
            clause = "COLUMN " + Value(sub);
        else if (Is(sub, m_sym.type))
            clause = "TYPE " + WriteReportGroupType(group, sub);
        else if (Is(sub, m_sym.picture))
            clause = "PIC " + Value(sub);
        else if (Is(sub, m_sym.source))
            clause = "SOURCE " + WriteSubExpression(sub, 0);
        else if (Is(sub, m_sym.sum))
            clause = "SUM " + JoinExpressions(sub);
        else if (Is(sub, m_sym.exprInit))
            clause = "VALUE " + JoinExpressions(sub);
        else if (Is(sub, m_sym.reportGroup))
            subgroups += WriteReportGroup(sub, level + 1);
        // Nested groups leave the clause empty, as they have already gone to the subgroups; no
        // stray blank is added for them.
        if (!clause.IsEmpty())
            line += " " + clause;
    }
    return text + IndentEntry(line + ".\n", level) + subgroups;
}

CStdString CCobolProducer::WriteReportGroupType(int group, int type)
{
    // CONTROL HEADING and FOOTING name their control beside the type.
    CStdString kind = Upper(Value(type));
    // The model's value joins the words with hyphens while COBOL wants them separate, so
    // "control-heading" becomes CONTROL HEADING. The control is a child of the group, not of the
    // type, which is why both are passed in.
    kind.Replace("-", " ");
    const int control = Child(group, m_sym.control);
    if (control != -1)
        kind += " " + WriteSubExpression(control, 0);
    return kind;
}

// ---- data description entries ----------------------------------------------------------------------------

CStdString CCobolProducer::WriteDataEntry(int entry, int level)
{
    // A level of 0 or more is taken as the depth. With -1 the parents are counted as long as they
    // are data entries, so an 05 directly below an 01 gets depth 1. Parents from a copybook count
    // too, which WriteOwnSubEntries relies on.
    int depth = level;
    if (depth < 0)
    {
        depth = 0;
        for (int p = Model().GetParent(entry); Is(p, m_sym.variable) || Is(p, m_sym.symbCond); p = Model().GetParent(p))
            ++depth;
    }
    CStdString text = WriteLeadingComments(entry, depth);
    CStdString line = " " + ChildValue(entry, m_sym.level);
    // Level 01 gives " 01  NAME" and level 05 gives " 05 NAME".
    line += ChildValue(entry, m_sym.level).ToInt() < kOneBlankLevel ? "  " : " ";
    line += Value(entry);
    // The indentation must be in place before the first clause is added, because AppendClause
    // measures the line as it stands to find the clause column.
    line = IndentEntry(line, depth);
    CStdString below;
    CStdArray<int> subs;
    Children(entry, subs);
    for (int sub : subs)
    {
        if (IsNameObject(sub) || Is(sub, m_sym.level))
            continue;
        if (Model().IsReference(sub))
        {
            // RENAMES a [THRU b]: the references stand in the entry.
            const int previous = Model().GetPreviousSibling(sub);
            // A reference right after another reference is the end of the range; the first one
            // opens the clause. Two references A and B give "RENAMES A THRU B".
            const bool thru = previous != -1 && Model().IsReference(previous);
            AppendClause(line, (thru ? "THRU " : "RENAMES ") + WriteExpression(sub),
                         GetLayoutValue(LAYOUT_CLAUSE_COLUMN), GetLayoutValue(LAYOUT_LINE_LENGTH), depth + 1);
            continue;
        }
        // Subordinate entries go to a separate text because this entry's period has to be written
        // first, after its last clause. For an entry from a copybook, the entries below it that
        // belong to the node being written still follow the COPY statement.
        if (Is(sub, m_sym.variable) || Is(sub, m_sym.symbCond))
        {
            if (!WriteCopyOnce(sub, depth + 1, below))
                below += WriteDataEntry(sub, depth + 1);
            else
                below += WriteOwnSubEntries(sub);
            continue;
        }
        if (Is(sub, m_sym.statVerbatim))
        {
            below += WriteVerbatim(sub, depth + 1);
            continue;
        }
        if (WriteCopyOnce(sub, depth + 1, below))
            continue;
        AppendClause(line, WriteDataClause(sub), GetLayoutValue(LAYOUT_CLAUSE_COLUMN),
                     GetLayoutValue(LAYOUT_LINE_LENGTH), depth + 1);
    }
    // The order matters: leading comments, the entry with its clauses and period, then the entries
    // below it, and last the trailing text.
    return text + line + ".\n" + below + WriteTrailingText(entry, 0);
}

CStdString CCobolProducer::WriteOwnSubEntries(int entry)
{
    // The entries of the node being written below an entry of a copybook
    // (a copybook that ends with an 01 whose items follow the COPY).
    CStdString text;
    CTorvaModel::CIntArray subs;
    Children(entry, subs);
    for (int sub : subs)
    {
        // Clauses are passed over, since they are part of the copybook's entry and stand in its
        // text.
        if (!Is(sub, m_sym.variable) && !Is(sub, m_sym.symbCond))
            continue;
        // An entry of the node being written is written whole, and -1 gives it the depth below its
        // copybook parents: an 05 after the COPY of an 01 gets depth 1. An entry of another node
        // is not written but searched further down in the same way.
        if (Model().GetIncludeTreeNode(sub) == GetIncludeNode())
            text += WriteDataEntry(sub, -1);
        else
            text += WriteOwnSubEntries(sub);
    }
    return text;
}

CStdString CCobolProducer::WriteDataClause(int clause)
{
    const int s = SymbolOf(clause);
    if (s == m_sym.picture)
        return "PIC " + Value(clause);
    if (s == m_sym.type)
    {
        // The table comes first because some usages are written in a shorter form than the model's
        // value, such as COMP for "computational".
        for (const SUsage& usage : kUsages)
            if (Value(clause) == usage.value)
                return CStdString(usage.word);
        return Upper(Value(clause));
    }
    if (s == m_sym.redefines)
        return "REDEFINES " + WriteSubExpression(clause, 0);
    if (s == m_sym.exprInit)
        return "VALUE " + JoinExpressions(clause);
    if (s == m_sym.exprOccurs)
        return WriteOccurs(clause);
    if (s == m_sym.external)
        return CStdString("EXTERNAL");
    if (s == m_sym.global)
        return CStdString("GLOBAL");
    if (s == m_sym.word)
        return Value(clause);
    if (s == m_sym.sign || s == m_sym.justified || s == m_sym.synchronized || s == m_sym.blankWhenZero)
        return WriteWordClause(clause);
    // An unknown clause stays in the text as a marker with its symbol and source line.
    // HasProducerMarkers looks for the "<<<", so the failure can be noticed instead of the clause
    // vanishing.
    return CStdString::StdFormat("<<<clause %s (%s)>>>", Model().GetSymbolText(clause).GetString(),
                                 Model().GetLineDescription(clause).GetString());
}

CStdString CCobolProducer::WriteWordClause(int clause)
{
    // A clause kept as its keyword and the words after it.
    CStdString text;
    if (Is(clause, m_sym.sign))
        text = "SIGN";
    else if (Is(clause, m_sym.justified))
        text = "JUSTIFIED";
    else if (Is(clause, m_sym.synchronized))
        text = "SYNCHRONIZED";
    else
        text = "BLANK WHEN ZERO";
    CStdArray<int> subs;
    Children(clause, subs);
    // A child that is a value contributes that value; any other child stands for a keyword and
    // contributes its symbol's text.
    for (int sub : subs)
        text += " " + (Model().GetObjectConst(sub).IsValue() ? Upper(Value(sub)) : Upper(Model().GetSymbolText(sub)));
    return text;
}

CStdString CCobolProducer::WriteOccurs(int occurs)
{
    CStdString text("OCCURS");
    CStdArray<int> subs;
    Children(occurs, subs);
    CStdString indexes;
    for (int sub : subs)
    {
        if (Is(sub, m_sym.exprInterval))
            text += " " + WriteLiteral(ChildAt(sub, 0)) + " TO " + WriteLiteral(ChildAt(sub, 1)) + " TIMES";
        else if (Is(sub, m_sym.litInteger))
            text += " " + WriteLiteral(sub) + " TIMES";
        else if (Is(sub, m_sym.depending))
            text += " DEPENDING ON " + WriteSubExpression(sub, 0);
        else if (Is(sub, m_sym.onAscendingKey))
            text += " ASCENDING KEY " + JoinExpressions(sub);
        else if (Is(sub, m_sym.onDescendingKey))
            text += " DESCENDING KEY " + JoinExpressions(sub);
        else if (Is(sub, m_sym.variable))
            indexes += " " + Value(sub);
    }
    if (!indexes.IsEmpty())
        text += " INDEXED BY" + indexes;
    return text;
}

// ---- clause placement ------------------------------------------------------------------------------------

void CCobolProducer::PadToColumn(CStdString& text, int column) const
{
    if (column <= 1 || column >= GetLayoutValue(LAYOUT_LINE_LENGTH))
        return;
    // ReverseFind gives -1 when the text has no line end, so the start is 0 and the first line
    // needs no special case.
    const int lineStart = text.ReverseFind('\n') + 1;
    int i = text.GetLength() - lineStart;
    // A line already filled that far is closed and the padding starts on a new one. For column 42,
    // a line of 20 characters gets 21 blanks, while one of 50 gets a line end and 41 blanks.
    if (i >= column - 1)
    {
        text += "\n";
        i = 0;
    }
    if (i < column - 1)
        text += CStdString(' ', column - 1 - i);
}

// Adds one clause to an entry whose last line may be partly filled: at the clause column, after
// the previous clause, or on a new line. The period is left to the caller, so more clauses can
// follow. A column or line length of -1 turns the placement off and the clause simply follows
// after a blank.
void CCobolProducer::AppendClause(CStdString& text, const CStdString& clause, int column, int lineLength,
                                  int level) const
{
    if (clause.IsEmpty())
        return;
    // The position, counted from 1, that the next character would take in the last line. It also
    // holds for a text without a line end, where ReverseFind gives -1.
    const int d = text.GetLength() - text.ReverseFind('\n');
    if (column != -1 && lineLength != -1)
    {
        const int length = clause.GetLength();
        // Pads when the line is still short of the column, or when the clause would not fit here
        // but would at the column. With column 42 and length 66, a 12-character clause at position
        // 55 moves to a new line, since 55 + 12 + 2 reaches 66 and 42 + 12 does not.
        if (d < column || (d + length + 2 >= lineLength && column + length < lineLength))
            PadToColumn(text, column);
        // Too long even when it starts at the clause column, so it gets a line at the entry
        // level's indentation, further left. If that is still too long, FormatLines wraps it.
        if (column + length >= lineLength)
        {
            text += IndentEntry("\n " + clause, level);
            return;
        }
        // A clause that does not fit after the others goes on a line of its own.
        const int now = text.GetLength() - text.ReverseFind('\n');
        // Measured again because PadToColumn may have changed the line. It can also have left it
        // alone, as it does for a column of 1, and then the clause may still not fit.
        if (now + length + 1 > lineLength)
        {
            text += "\n" + CStdString(' ', column - 1) + clause;
            return;
        }
    }
    // A padded line already ends in a blank; another one would push the clause off its column.
    if (!text.EndsWith(" "))
        text += " ";
    text += clause;
}
