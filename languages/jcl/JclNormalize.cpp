// CJclPreprocessor::Normalize: one JCL statement per line, in-stream data
// kept as written.
//
// One pass builds the text front to back, line by line of the member: the
// text before the current line is final, the current line is being edited,
// and everything after it is still the member as read. So an edit of the
// current line (or of the lines it joins) lies at the final text's length
// plus its offset in the line, a character of the member further on at
// that plus the line's length plus its distance from where the line ended
// in the member, and the text is never shifted as a whole. Every edit is
// made in the index map at that position.
//
// A line is read through the column rule (columns 73 on cut, an X in
// column 72 joins the next line without its first character) as it is
// taken, so that the records of in-stream data, which follow a DD statement
// only once it is complete, are never touched by it: after a DD statement
// that announces data (CJclInStreamData), every record up to the one that
// ends the data is copied as it stands. A record that begins with "//" or
// "/*" (DD DATA, DLM=) is preceded by one blank, recorded in the map as
// inserted text, so that the grammar reads it as a data line and not as a
// statement, comment or delimiter.
#include "languages/jcl/JclInStreamData.h"
#include "languages/jcl/JclPreprocessor.h"

#include <algorithm>

namespace {

// What goes before a data record that the grammar would read as a
// statement, comment or delimiter.
constexpr const char* kDataRecordMark = " ";
// The statement characters a continuation line of a comma-continued or IF
// statement needs ("//" and one more).
constexpr size_t kMinContinuationLength = 3;

bool IsKeywordEnd(char c)
{
    return c == ' ' || c == '\n';
}

class CJclNormalizer
{
public:
    CJclNormalizer(CQuarnIndexMap& map, const std::string& in, const CStdPath& source)
        : m_map(map), m_in(in), m_source(source)
    {
        m_out.reserve(in.size());
    }

    // The normalised text; the open strings found on the way in errors.
    std::string Run(CStdArray<CStdString>& errors);

private:
    size_t LineEnd(size_t p) const
    {
        const size_t nl = m_in.find('\n', p);
        return nl == std::string::npos ? m_in.size() : nl;
    }
    size_t NextLine(size_t p) const { return std::min(LineEnd(p) + 1, m_in.size()); }
    // The raw line at p carries a continuation mark in column 72.
    bool IsMarked(size_t p) const
    {
        return LineEnd(p) - p >= JCL_STATEMENT_COLUMNS && m_in[p + JCL_MARK_COLUMN] == 'X';
    }
    // Past the line at p and the lines its marks join to it.
    size_t NextJoinedLine(size_t p) const;
    // The line at p through the column rule, with the lines its marks
    // join, as the map records it: the line starts at map position at and
    // the member follows it unchanged. p moves past the lines taken.
    std::string TakeColumns(size_t& p, int at);
    // One statement: its comment field goes and its continuation lines are
    // joined; line is the statement's first line (through the column rule),
    // at map position base.
    void NormaliseStatement(std::string& line, int base);
    // The raw line at p goes on with a string that the line before left
    // open: columns 3 to 15 blank, the string going on from column 16 (its
    // blanks included) with something more than blanks.
    bool ContinuesString(size_t p) const;
    // A continued string holds its line up to column 71, the blanks that a
    // shorter line leaves out included (inserted text of the map); column
    // 72 is the mark of its continuation. lineStart is where column 1 of
    // the line lies in line, end the line's end there; the new end.
    int EndStringAtColumn71(std::string& line, int base, int lineStart, int end);
    // The apostrophe that opens a string still open at the operand's end,
    // -1 when every string is closed.
    static int OpenApostrophe(const std::string& line, int start, int end);
    void ReportOpenString(int at);

    CQuarnIndexMap& m_map;
    const std::string& m_in;
    const CStdPath& m_source;
    std::string m_out;
    size_t m_pos = 0;
    CStdArray<CStdString> m_errors;
};

std::string CJclNormalizer::Run(CStdArray<CStdString>& errors)
{
    CJclInStreamData data;
    while (m_pos < m_in.size())
    {
        const size_t next = NextLine(m_pos);
        if (data.IsAnnounced())
        {
            if (!data.EndsAt(m_in.data() + m_pos, LineEnd(m_pos) - m_pos))
            {
                // A record of the data: as written.
                if (CJclInStreamData::LooksLikeStatement(m_in.data() + m_pos, LineEnd(m_pos) - m_pos))
                {
                    m_map.InsertExp(static_cast<int>(m_out.size()), kDataRecordMark);
                    m_out += kDataRecordMark;
                }
                m_out.append(m_in, m_pos, next - m_pos);
                m_pos = next;
                continue;
            }
            data = CJclInStreamData();
        }
        const int kind = CJclPreprocessor::GetLineKind(m_in, static_cast<int>(m_pos));
        if (kind == JCL_LINE_DATA)
        {
            // Data no DD statement announces: whole as written as well.
            m_out.append(m_in, m_pos, next - m_pos);
            m_pos = next;
            continue;
        }
        const int base = static_cast<int>(m_out.size());
        std::string line = TakeColumns(m_pos, base);
        if (kind == JCL_LINE_STATEMENT)
        {
            NormaliseStatement(line, base);
            data = CJclInStreamData::FromStatement(line);
        }
        m_out += line;
    }
    errors = m_errors;
    return std::move(m_out);
}

size_t CJclNormalizer::NextJoinedLine(size_t p) const
{
    bool bMarkable = CJclPreprocessor::GetLineKind(m_in, static_cast<int>(p)) != JCL_LINE_DATA;
    for (;;)
    {
        const bool bMarked = bMarkable && IsMarked(p);
        p = NextLine(p);
        bMarkable = true;
        if (!bMarked || p >= m_in.size())
            return p;
    }
}

std::string CJclNormalizer::TakeColumns(size_t& p, int at)
{
    std::string line;
    for (bool bFirst = true;; bFirst = false)
    {
        const size_t length = LineEnd(p) - p;
        // A joined line loses its first character and the line end before it.
        const size_t skip = bFirst || length == 0 ? 0 : 1;
        if (!bFirst)
            m_map.DeleteExp(at + static_cast<int>(line.size()), static_cast<int>(1 + skip));
        const size_t kept = std::min<size_t>(length, JCL_STATEMENT_COLUMNS);
        if (length > kept)
            m_map.DeleteExp(at + static_cast<int>(line.size() + kept - skip), static_cast<int>(length - kept));
        const bool bMarked = IsMarked(p);
        line.append(m_in, p + skip, kept - skip);
        p = NextLine(p);
        if (!bMarked || p >= m_in.size())
            break;
    }
    // The member always ends with a line end (ReadForNormalize).
    line += '\n';
    return line;
}

void CJclNormalizer::NormaliseStatement(std::string& line, int base)
{
    // Where column 1 of the statement's last line lies in line; valid while
    // that line holds no line joined by a mark.
    int lastLineStart = 0;
    for (;;)
    {
        const int lineEnd = static_cast<int>(line.size()) - 1; // the "\n"
        int i = 2;
        while (!IsKeywordEnd(line[static_cast<size_t>(i)]))
            ++i; // name field
        while (line[static_cast<size_t>(i)] == ' ')
            ++i;
        const int opStart = i;
        while (!IsKeywordEnd(line[static_cast<size_t>(i)]))
            ++i;
        const int keyword = CJclPreprocessor::GetStatementKind(
            line.substr(static_cast<size_t>(opStart), static_cast<size_t>(i - opStart)));
        if (keyword == -1)
            return;
        if (keyword == JCL_STMT_EEND || keyword == JCL_STMT_ELSE || keyword == JCL_STMT_ENDIF ||
            keyword == JCL_STMT_PEND)
        {
            if (lineEnd > i)
            {
                m_map.DeleteExp(base + i, lineEnd - i);
                line.erase(static_cast<size_t>(i), static_cast<size_t>(lineEnd - i));
            }
            return;
        }
        while (line[static_cast<size_t>(i)] == ' ')
            ++i;
        int continuation = JCL_CONT_NONE;
        const int operandEnd = CJclPreprocessor::ScanOperand(line, i, keyword, continuation, m_pos >= m_in.size());
        if (lineEnd > operandEnd)
        {
            m_map.DeleteExp(base + operandEnd, lineEnd - operandEnd);
            line.erase(static_cast<size_t>(operandEnd), static_cast<size_t>(lineEnd - operandEnd));
        }
        const int open = keyword == JCL_STMT_IF ? -1 : OpenApostrophe(line, i, operandEnd);
        if (continuation == JCL_CONT_NONE)
        {
            if (open != -1)
                ReportOpenString(base + open);
            return;
        }
        // Comment, delimiter and data lines are passed over to the next
        // statement line.
        size_t q = m_pos;
        while (q < m_in.size() && CJclPreprocessor::GetLineKind(m_in, static_cast<int>(q)) != JCL_LINE_STATEMENT)
            q = NextJoinedLine(q);
        const bool bString = continuation == JCL_CONT_STRING;
        if (bString && (q >= m_in.size() || !ContinuesString(q)))
        {
            // The member is not changed to close it: the string stays open,
            // and the line after it stands as written.
            ReportOpenString(base + open);
            return;
        }
        if (q >= m_in.size() || m_in.size() - q < kMinContinuationLength)
            return;
        // The continuation line, through the column rule, where the map
        // has it: after this line and the lines passed over.
        size_t after = q;
        const std::string next = TakeColumns(after, base + static_cast<int>(line.size() + (q - m_pos)));
        size_t skip = bString ? static_cast<size_t>(JCL_CONTINUE_COLUMN) : 2;
        if (continuation == JCL_CONT_COMMA)
            while (skip < next.size() && next[skip] == ' ')
                ++skip;
        // A continuation line of blanks only keeps its "\n".
        skip = std::min(skip, next.size() - 1);
        const int end = bString ? EndStringAtColumn71(line, base, lastLineStart, operandEnd) : operandEnd;
        m_map.DeleteExp(base + end, static_cast<int>(1 + (q - m_pos) + skip));
        line.erase(static_cast<size_t>(end));
        line.append(next, skip, std::string::npos);
        lastLineStart = end - static_cast<int>(skip);
        m_pos = after;
        // The joined statement is scanned again.
    }
}

int CJclNormalizer::EndStringAtColumn71(std::string& line, int base, int lineStart, int end)
{
    const int length = end - lineStart;
    if (length > JCL_STATEMENT_COLUMNS)
        return end; // lines joined by marks: no column of its own
    if (length == JCL_STATEMENT_COLUMNS)
    {
        m_map.DeleteExp(base + end - 1, 1);
        line.erase(static_cast<size_t>(end - 1), 1);
        return end - 1;
    }
    const std::string blanks(static_cast<size_t>(JCL_MARK_COLUMN - length), ' ');
    if (!blanks.empty())
    {
        m_map.InsertExp(base + end, blanks.c_str());
        line.insert(static_cast<size_t>(end), blanks);
    }
    return end + static_cast<int>(blanks.size());
}

bool CJclNormalizer::ContinuesString(size_t p) const
{
    // A line of blanks after "//" is a null statement, and one with
    // anything in columns 3 to 15 a statement of its own.
    const size_t end = std::min(LineEnd(p), p + JCL_MARK_COLUMN);
    if (end <= p + JCL_CONTINUE_COLUMN)
        return false;
    for (size_t c = p + 2; c < p + JCL_CONTINUE_COLUMN; ++c)
    {
        if (m_in[c] != ' ')
            return false;
    }
    return m_in.find_first_not_of(' ', p + JCL_CONTINUE_COLUMN) < end;
}

int CJclNormalizer::OpenApostrophe(const std::string& line, int start, int end)
{
    int open = -1;
    for (int i = start; i < end; ++i)
    {
        if (line[static_cast<size_t>(i)] != '\'')
            continue;
        if (open == -1)
            open = i;
        else if (i + 1 < end && line[static_cast<size_t>(i) + 1] == '\'')
            ++i; // two apostrophes inside a string stand for one
        else
            open = -1;
    }
    return open;
}

void CJclNormalizer::ReportOpenString(int at)
{
    // The apostrophe's line and column in the member, through the map.
    int line = 0;
    int column = 0;
    const int leaf = m_map.FindLeafAtExp(at, true);
    if (leaf != -1 && !m_map.IsTextResource(m_map.GetNode(leaf).iResource))
    {
        const CQuarnIndexMapNode node = m_map.GetNode(leaf);
        const int source = node.iSrcStart + std::max(0, at - node.iExpStart);
        line = 1 + static_cast<int>(std::count(m_in.begin(), m_in.begin() + source, '\n'));
        const size_t lineStart = m_in.rfind('\n', static_cast<size_t>(std::max(0, source - 1)));
        column = source - (source == 0 || lineStart == std::string::npos ? 0 : static_cast<int>(lineStart) + 1) + 1;
    }
    m_errors.Add(
        CStdString::StdFormat("%s:%d:%d: the string that this apostrophe opens is still open at the end of its "
                              "statement, and no line continues it (blank in columns 3 to 15, the string "
                              "going on from column 16): the statement is left as written",
                              m_source.GetHostText().GetString(), line, column));
}

} // namespace

CStdString CJclPreprocessor::Normalize(const CStdPath& sourcePath)
{
    std::string text;
    if (!ReadForNormalize(*this, sourcePath, text) || text.empty())
        return CStdString();
    CStdArray<CStdString> errors;
    text = CJclNormalizer(indexMap, text, sourcePath).Run(errors);
    for (const CStdString& error : errors)
        AddError(error);
    return CStdString(std::move(text));
}
