// CCobolPreprocessor: tabs and columns (sequence area, right margin,
// continuation lines), each pass in one sweep over the text.
#include "languages/cobol/CobolPreprocessor.h"

#include "languages/cobol/CobolText.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

using cobol_text::IsBlankOrTab;
using cobol_text::IsWhite;

// ============================================================================
// Columns
// ============================================================================

bool CCobolPreprocessor::DeleteRanges(CQuarnIndexMap& map, CStdString& text, std::vector<std::pair<int, int>>& ranges)
{
    if (ranges.empty())
        return true;
    // Sorted by start (mostly sorted already: a check first), then touching
    // or overlapping ranges made one.
    if (!std::is_sorted(ranges.begin(), ranges.end()))
        std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged; // start, end (exclusive)
    for (const auto& r : ranges)
    {
        if (r.second <= r.first)
            continue;
        if (!merged.empty() && r.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    // Applied from the back, so that every position is still the original one.
    std::vector<char> accepted;
    const bool bAll = map.DeleteExpRanges(merged, accepted);
    const std::string& source = text.Str();
    std::string out;
    out.reserve(source.size());
    size_t copied = 0;
    for (size_t i = 0; i < merged.size(); ++i)
    {
        if (!accepted[i])
            continue;
        out.append(source, copied, static_cast<size_t>(merged[i].first) - copied);
        copied = static_cast<size_t>(merged[i].second);
    }
    out.append(source, copied, std::string::npos);
    text = CStdString(std::move(out));
    if (!bAll)
        AddError(CStdString("Could not record a deletion in the index map"));
    return bAll;
}

void CCobolPreprocessor::ExpandTabs(CQuarnIndexMap& map, CStdString& text, const CStdPath& path)
{
    if (!bFixedFormat || nTabWidth <= 0 || text.Find('\t') == -1)
        return;
    std::vector<STabExpansion> tabs;
    if (const int pushedLine = FindTabs(text.Str(), path, tabs); pushedLine > 0)
        WarnTabsPastMargin(path, pushedLine);
    // From the back, so that every position is still the original one. A tab
    // whose blanks reach across a column where the lines are cut becomes
    // two nodes of the map, split at that column: the cut removes whole
    // nodes.
    std::vector<int> made(tabs.size(), 0); // blanks the map holds for each tab
    for (size_t k = tabs.size(); k-- > 0;)
    {
        const STabExpansion& tab = tabs[k];
        const int head = tab.nHead > 0 ? tab.nHead : tab.nBlanks;
        if (!map.ReplaceExp(tab.iPosition, 1, CStdString(' ', head)))
            continue;
        made[k] = head;
        if (head < tab.nBlanks && map.InsertExp(tab.iPosition + head, CStdString(' ', tab.nBlanks - head)))
            made[k] = tab.nBlanks;
    }
    const std::string& source = text.Str();
    std::string out;
    out.reserve(source.size() + tabs.size() * static_cast<size_t>(nTabWidth));
    size_t copied = 0;
    for (size_t k = 0; k < tabs.size(); ++k)
    {
        if (made[k] == 0)
            continue;
        out.append(source, copied, static_cast<size_t>(tabs[k].iPosition) - copied);
        out.append(static_cast<size_t>(made[k]), ' ');
        copied = static_cast<size_t>(tabs[k].iPosition) + 1;
    }
    out.append(source, copied, std::string::npos);
    text = CStdString(std::move(out));
}

int CCobolPreprocessor::FindTabs(const std::string& source, const CStdPath& path, std::vector<STabExpansion>& tabs)
{
    // The columns where the column pass cuts the lines: after the sequence
    // area and at the right margin (zero-based).
    const int cuts[] = {kSequenceColumns, iRightMargin > 0 ? iRightMargin - 1 : -1};
    int line = 1;
    int column = 0;     // zero-based column in the expanded line
    int written = 0;    // columns of the line as written so far
    int pushedLine = 0; // the first line whose tabs push text past the margin
    for (size_t i = 0; i < source.size(); ++i)
    {
        const char c = source[i];
        if (c == '\n')
        {
            ++line;
            column = 0;
            written = 0;
            continue;
        }
        ++written;
        if (c != '\t')
        {
            // Text the margin cuts only because tabs stand before it.
            if (pushedLine == 0 && iRightMargin > 0 && column >= iRightMargin - 1 && written < iRightMargin &&
                c != ' ' && c != '\r')
                pushedLine = line;
            ++column;
            continue;
        }
        const int blanks = nTabWidth - column % nTabWidth;
        if (column <= kSequenceColumns && column + blanks > kSequenceColumns)
        {
            CStdString note;
            note.Format("Tab in the indicator area of line %d of '%s'.", line, path.GetHostText().GetString());
            astrNotes.Add(note);
        }
        int head = 0;
        for (const int cut : cuts)
        {
            if (head == 0 && column < cut && cut < column + blanks)
                head = cut - column;
        }
        tabs.push_back(STabExpansion{static_cast<int>(i), blanks, head});
        column += blanks;
    }
    return pushedLine;
}

void CCobolPreprocessor::WarnTabsPastMargin(const CStdPath& path, int line)
{
    // Once per file and program: a copybook copied again says nothing new.
    const std::string key = path.GetPath().Str();
    if (std::find(m_aTabWarned.begin(), m_aTabWarned.end(), key) != m_aTabWarned.end())
        return;
    m_aTabWarned.push_back(key);
    CStdString warning;
    warning.Format("Tabs expanded to stops every %d columns push text past column %d in line %d of '%s' (the "
                   "first such line), and the text there is cut: was the file written with another tab width?",
                   nTabWidth, iRightMargin - 1, line, path.GetHostText().GetString());
    AddWarning(warning);
}

bool CCobolPreprocessor::IsKnownIndicator(char c) noexcept
{
    switch (c)
    {
    case ' ':
    case '-':
    case '*':
    case '/':
    case 'D':
    case 'd':
    case '$':
    case '\f':
    case 'A':
    case 'B':
    case 'C':
        return true;
    default:
        return false;
    }
}

void CCobolPreprocessor::CheckIndicators(const CStdString& text, const CStdPath& path)
{
    // The indicator is column 7 in fixed format (when the margin leaves it),
    // the first column otherwise.
    const int indicator = bFixedFormat ? kSequenceColumns : 0;
    if (bFixedFormat && iRightMargin >= 0 && iRightMargin <= indicator + 1)
        return;
    const std::string& source = text.Str();
    int line = 1;
    int nFound = 0;
    for (size_t start = 0; start < source.size(); ++line)
    {
        size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        const size_t at = start + static_cast<size_t>(indicator);
        if (at < end && !IsKnownIndicator(source[at]) && ++nFound <= kMaxIndicatorErrors)
        {
            const unsigned char c = static_cast<unsigned char>(source[at]);
            CStdString shown;
            if (c > ' ' && c != 0x7F)
                shown.Format("'%c'", static_cast<char>(c));
            else
                shown.Format("the byte 0x%02X", c);
            CStdString error;
            error.Format("Line %d of '%s': the indicator area (column %d) holds %s, which marks no kind of line in "
                         "any COBOL dialect; the line is read as a comment",
                         line, path.GetHostText().GetString(), indicator + 1, shown.GetString());
            AddError(error);
        }
        start = end + 1;
    }
    if (nFound > kMaxIndicatorErrors)
    {
        CStdString error;
        error.Format("%d more lines of '%s' with such an indicator", nFound - kMaxIndicatorErrors,
                     path.GetHostText().GetString());
        AddError(error);
    }
}

namespace {

// Whether a fixed-format line's program text (from its indicator to its
// end) leaves an alphanumeric literal open. A literal continuation line opens
// its literal again with its first apostrophe or quotation mark.
bool EndsInsideLiteral(const std::string& source, int content, int end)
{
    int p = content + 1;
    char open = 0;
    if (content < end && source[static_cast<size_t>(content)] == '-')
    {
        while (p < end && (source[static_cast<size_t>(p)] == ' ' || source[static_cast<size_t>(p)] == '\t'))
            ++p;
        if (p < end && (source[static_cast<size_t>(p)] == '\'' || source[static_cast<size_t>(p)] == '"'))
            open = source[static_cast<size_t>(p++)];
    }
    for (; p < end; ++p)
    {
        const char c = source[static_cast<size_t>(p)];
        if (open != 0 && c == open)
            open = 0; // a doubled delimiter closes and opens again
        else if (open == 0 && (c == '\'' || c == '"'))
            open = c;
    }
    return open != 0;
}

} // namespace

void CCobolPreprocessor::PadContinuedLiterals(CQuarnIndexMap& map, CStdString& text)
{
    // A literal left open at the end of a line runs through the last column
    // before the right margin. A line that stops short of it (its trailing
    // blanks trimmed, as many editors do) gets those blanks back, so that the
    // joined literal holds what the compiler reads.
    if (!bFixedFormat || iRightMargin < 0)
        return;
    const int width = iRightMargin - 1 - kSequenceColumns; // columns 7 .. margin - 1
    const std::string& source = text.Str();
    const int size = static_cast<int>(source.size());
    std::vector<std::pair<int, int>> pads; // position, blanks
    int openEnd = -1;                      // end of the last code line when it left a literal open
    int openShort = 0;
    for (int start = 0; start < size;)
    {
        const size_t lineBreak = source.find('\n', static_cast<size_t>(start));
        int end = lineBreak == std::string::npos ? size : static_cast<int>(lineBreak);
        const int lineEnd = end;
        if (end > start && source[static_cast<size_t>(end) - 1] == '\r')
            --end;
        const int content = std::min(start + kSequenceColumns, end);
        const int stop = std::min(end, content + width);
        const char indicator = content < end ? source[static_cast<size_t>(content)] : '\n';
        if (indicator == ' ' || indicator == '-')
        {
            if (indicator == '-' && openEnd >= 0 && openShort > 0)
                pads.emplace_back(openEnd, openShort);
            const bool bOpen = content < stop && EndsInsideLiteral(source, content, stop);
            openEnd = bOpen ? stop : -1;
            openShort = bOpen ? width - (stop - content) : 0;
        }
        start = lineEnd + 1;
    }
    for (auto it = pads.rbegin(); it != pads.rend(); ++it)
    {
        const std::string blanks(static_cast<size_t>(it->second), ' ');
        if (map.InsertExp(it->first, CStdString(blanks.c_str())))
            text.Insert(it->first, blanks.c_str());
    }
}

void CCobolPreprocessor::NormalizeColumns(CQuarnIndexMap& map, CStdString& text)
{
    PadContinuedLiterals(map, text);
    aiLineStarts.RemoveAll();
    aiLineKinds.RemoveAll();
    const std::string& source = text.Str();
    const int size = static_cast<int>(source.size());
    // Per recorded line (original positions): the line start, where its
    // program text starts (the indicator) and where it ends after the cut.
    std::vector<int> contentStart;
    std::vector<int> contentEnd;
    std::vector<std::pair<int, int>> deletions;
    const size_t lineCount = cobol_text::CountLineBreaks(source) + 1;
    contentStart.reserve(lineCount);
    contentEnd.reserve(lineCount);
    deletions.reserve(2 * lineCount);
    aiLineStarts.AddCapacity(static_cast<int>(lineCount));
    aiLineKinds.AddCapacity(static_cast<int>(lineCount));
    const int width = iRightMargin < 0 ? -1 : iRightMargin - 1 - kSequenceColumns; // columns 7 .. margin - 1
    for (int start = 0; start < size;)
    {
        const size_t lineBreak = source.find('\n', static_cast<size_t>(start));
        const int end = lineBreak == std::string::npos ? size : static_cast<int>(lineBreak);
        // Empty lines are recorded too, as "other" lines, so that a
        // continuation joins across them.
        int content = start;
        int stop = end;
        if (bFixedFormat)
        {
            content = std::min(start + kSequenceColumns, end);
            if (content > start)
                deletions.emplace_back(start, content);
            if (width >= 0 && stop - content > width)
            {
                deletions.emplace_back(content + width, stop);
                stop = content + width;
            }
        }
        const char c = content < end ? source[static_cast<size_t>(content)] : '\n';
        aiLineStarts.Add(start);
        aiLineKinds.Add(c == ' ' ? COBOL_LINE_NORMAL : c == '-' ? COBOL_LINE_CONTINUATION : COBOL_LINE_OTHER);
        contentStart.push_back(content);
        contentEnd.push_back(stop);
        start = end + 1;
    }
    // Continuations, from the last line to the first; their deletions are
    // merged into the sorted ones of the first pass.
    const size_t firstPass = deletions.size();
    const int lines = aiLineStarts.GetSize();
    for (int l = lines - 1; l >= 0; --l)
    {
        if (aiLineKinds[l] != COBOL_LINE_CONTINUATION)
            continue;
        const int lineStart = aiLineStarts[l];
        int p = contentStart[static_cast<size_t>(l)] + 1;
        while (p < contentEnd[static_cast<size_t>(l)] && IsBlankOrTab(source[static_cast<size_t>(p)]))
            ++p;
        bool bLiteral = false;
        if (p < contentEnd[static_cast<size_t>(l)] &&
            (source[static_cast<size_t>(p)] == '\'' || source[static_cast<size_t>(p)] == '"'))
        {
            ++p;
            bLiteral = true;
        }
        // The indicator and the blanks (and the quote), and the line break before.
        deletions.emplace_back(lineStart > 0 ? lineStart - 1 : lineStart, p);
        int k = l - 1;
        for (; k >= 0 && aiLineKinds[k] == COBOL_LINE_OTHER; --k)
            deletions.emplace_back(aiLineStarts[k] > 0 ? aiLineStarts[k] - 1 : aiLineStarts[k], aiLineStarts[k + 1]);
        if (k >= 0 && !bLiteral)
        {
            int ws = contentEnd[static_cast<size_t>(k)];
            while (ws > contentStart[static_cast<size_t>(k)] + 1 && IsWhite(source[static_cast<size_t>(ws) - 1]))
                --ws;
            deletions.emplace_back(ws, contentEnd[static_cast<size_t>(k)]);
        }
    }
    std::sort(deletions.begin() + static_cast<std::ptrdiff_t>(firstPass), deletions.end());
    std::inplace_merge(deletions.begin(), deletions.begin() + static_cast<std::ptrdiff_t>(firstPass), deletions.end());
    DeleteRanges(map, text, deletions);
}
