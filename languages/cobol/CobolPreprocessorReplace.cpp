// CCobolPreprocessor: the replacement pass of COPY REPLACING and REPLACE,
// the REPLACE statements of the expanded program, and the statement windows
// that keep the preprocessor's parses small.
#include "languages/cobol/CobolPreprocessor.h"

#include "languages/cobol/CobolText.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using cobol_text::ContainsWordNoCase;
using cobol_text::IsWhite;
using cobol_text::Upper;

// ============================================================================
// Statement windows
// ============================================================================
//
// Only COPY, REPLACE and EXEC SQL INCLUDE statements matter to the parse, yet
// every word of a program would become a token and a tree node. A statement
// starts with its keyword (COPY, REPLACE, EXEC) and ends with a separator
// period outside pseudo-text and literals; the lines from a keyword's line to
// that period are its window (comment lines inside it included), and only
// the window lines are parsed, each run of consecutive ones as it stands;
// the statements found are placed back at their positions in the text.
// A window cut short cannot hide a statement: the statement's period would
// be missing and the parse fail, which makes the whole text parsed.

namespace {

// The places of the statement keywords (COPY, REPLACE, EXEC) that stand as
// words of their own in the text, in text order. Each keyword is searched by
// its rarest letter (cobol_text::ForEachNoCase), so that the text is not
// read word by word: most of a program holds none of them.
std::vector<size_t> FindKeywords(const std::string& text)
{
    std::vector<size_t> places;
    for (const char* word : {"COPY", "REPLACE", "EXEC"})
    {
        const size_t n = std::char_traits<char>::length(word);
        cobol_text::ForEachNoCase(text, word, 0, [&](size_t at) {
            if (cobol_text::IsWholeWordAt(text, at, n))
                places.push_back(at);
            return true;
        });
    }
    std::sort(places.begin(), places.end());
    return places;
}

// Position of the separator period that ends a statement in [begin, end),
// -1 when none; bPseudo carries an open pseudo-text from line to line.
int FindStatementEnd(const std::string& text, size_t begin, size_t end, bool& bPseudo)
{
    char quote = 0;
    for (size_t i = begin; i < end; ++i)
    {
        const char c = text[i];
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '=' && i + 1 < end && text[i + 1] == '=')
        {
            bPseudo = !bPseudo;
            ++i;
            continue;
        }
        if (bPseudo)
            continue;
        if (c == '\'' || c == '"')
            quote = c;
        else if (c == '.' && (i + 1 >= end || IsWhite(text[i + 1])))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

namespace {

// Calls keep(begin, end) for every line [begin, end) of the text that lies
// in a statement window, in text order; false when there is none.
template <typename Keep>
bool ForEachWindowLine(const std::string& text, Keep keep)
{
    // The first keyword in [from, end), -1 when none; from never goes back.
    const std::vector<size_t> keywords = FindKeywords(text);
    size_t nextKeyword = 0;
    const auto FindKeyword = [&](size_t from, size_t end) {
        while (nextKeyword < keywords.size() && keywords[nextKeyword] < from)
            ++nextKeyword;
        return nextKeyword < keywords.size() && keywords[nextKeyword] < end ? static_cast<int>(keywords[nextKeyword])
                                                                            : -1;
    };
    bool bAny = false;
    bool bOpen = false; // a statement window is open
    bool bPseudo = false;
    for (size_t begin = 0; begin < text.size();)
    {
        if (!bOpen)
        {
            // Outside a window the lines before the next keyword's line hold
            // nothing to keep: the walk goes on at that line.
            while (nextKeyword < keywords.size() && keywords[nextKeyword] < begin)
                ++nextKeyword;
            if (nextKeyword == keywords.size())
                break;
            const size_t lineBreak = text.rfind('\n', keywords[nextKeyword]);
            if (lineBreak != std::string::npos && lineBreak >= begin)
                begin = lineBreak + 1;
        }
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        // A comment line (its indicator neither blank nor '-') holds no
        // statement and ends none; inside a window it is kept.
        const char indicator = begin < end ? text[begin] : ' ';
        const bool bComment = indicator != ' ' && indicator != '-' && indicator != '\t' && indicator != '\r';
        bool bKeep = bOpen;
        if (!bComment)
        {
            size_t from = begin;
            for (;;)
            {
                if (!bOpen)
                {
                    const int keyword = FindKeyword(from, end);
                    if (keyword == -1)
                        break;
                    bOpen = true;
                    bKeep = true;
                    bPseudo = false;
                    from = static_cast<size_t>(keyword);
                }
                const int period = FindStatementEnd(text, from, end, bPseudo);
                if (period == -1)
                    break;
                bOpen = false;
                from = static_cast<size_t>(period) + 1;
            }
        }
        if (bKeep)
        {
            bAny = true;
            keep(begin, end);
        }
        begin = end + 1;
    }
    return bAny;
}

} // namespace

bool CCobolPreprocessor::MaskForStatements(const std::string& text, std::string& masked, size_t* keptEnd)
{
    size_t lastKeptEnd = 0;
    masked.assign(text.size(), ' ');
    // Line breaks stay where they are.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        masked[at] = '\n';
    const bool bAny = ForEachWindowLine(text, [&](size_t begin, size_t end) {
        masked.replace(begin, end - begin, text, begin, end - begin);
        lastKeptEnd = end;
    });
    if (keptEnd != nullptr)
        *keptEnd = lastKeptEnd;
    return bAny;
}

bool CCobolPreprocessor::CompactForStatements(const std::string& text, std::string& compact,
                                              std::vector<std::pair<size_t, size_t>>& runs)
{
    compact.clear();
    runs.clear();
    size_t runEnd = std::string::npos; // end of the last kept line
    const bool bAny = ForEachWindowLine(text, [&](size_t begin, size_t end) {
        if (runEnd != std::string::npos)
            compact += '\n';
        // A line that follows the last kept one directly continues its run.
        if (runEnd == std::string::npos || begin != runEnd + 1)
            runs.emplace_back(compact.size(), begin);
        compact.append(text, begin, end - begin);
        runEnd = end;
    });
    // The last line keeps its line break.
    if (bAny && runEnd < text.size())
        compact += '\n';
    return bAny;
}

bool CCobolPreprocessor::FindStatements(const char* label, const CStdString& text, std::vector<SCopyStatement>& out)
{
    out.clear();
    // Without a statement keyword outside comment lines every token of the
    // grammar is plain text: the parse could find nothing and cannot fail.
    std::string compact;
    std::vector<std::pair<size_t, size_t>> runs;
    if (!CompactForStatements(text.Str(), compact, runs))
        return true;
    if (parser.Parse(CStdString(std::move(compact))))
    {
        CollectStatements(label, out);
        // Back to the places in the text: a statement lies within one run.
        for (SCopyStatement& statement : out)
        {
            auto run = std::upper_bound(runs.begin(), runs.end(),
                                        std::make_pair(static_cast<size_t>(statement.iOffset), std::string::npos));
            if (run != runs.begin())
                --run;
            statement.iOffset = static_cast<int>(run->second + (static_cast<size_t>(statement.iOffset) - run->first));
        }
        return true;
    }
    if (!parser.Parse(text))
        return false;
    CollectStatements(label, out);
    return true;
}

// ============================================================================
// Replacements
// ============================================================================

void CCobolPreprocessor::AddReplacingError(const CCobolReplacement& pair, int position)
{
    strMessage.AppendFormat("Error in replacing '%s' at %d in '%s'!\n", pair.strFrom.GetString(), position,
                            strSourceName.GetString());
}

int CCobolPreprocessor::ApplyReplacements(CQuarnIndexMap& map, CStdString& text, const CCobolReplacementArray& pairs,
                                          int start, int end)
{
    const int count = pairs.GetSize();
    if (count == 0 || start < 0 || end > text.GetLength() || start >= end)
        return end;
    // Matching reads the unchanged text: replaced text lies before the
    // cursor and is never searched again, so only the character in front of
    // the cursor can differ, and it is handed to the search. Every match is
    // recorded in the map on its own, in a region as in a whole text, so
    // that the text around the matches keeps its place in its file.
    const std::string& source = text.Str();
    const char* data = source.c_str();
    std::vector<int> next(static_cast<size_t>(count), -1); // original positions
    std::vector<int> length(static_cast<size_t>(count), 1);
    std::string out;    // the text as replaced so far, from its start
    int copied = start; // original text before this is in out
    int cursor = start;
    int delta = 0; // change of length so far
    while (cursor < end)
    {
        // The character in front of the cursor in the text as replaced so far.
        char before = '\0';
        if (cursor != copied)
            before = data[cursor - 1];
        else if (!out.empty())
            before = out.back();
        else if (start > 0)
            before = data[start - 1];
        for (int i = 0; i < count; ++i)
        {
            if (next[static_cast<size_t>(i)] >= cursor)
                continue;
            int at = -1;
            int n = 0;
            if (pairs[i].Find(data, end, cursor, before, at, n) && n > 0)
            {
                next[static_cast<size_t>(i)] = at;
                length[static_cast<size_t>(i)] = n;
            }
            else
            {
                next[static_cast<size_t>(i)] = end;
                length[static_cast<size_t>(i)] = 0;
            }
        }
        int winner = -1;
        for (int i = 0; i < count; ++i)
        {
            if (next[static_cast<size_t>(i)] < end && length[static_cast<size_t>(i)] >= 1 &&
                (winner == -1 || next[static_cast<size_t>(i)] < next[static_cast<size_t>(winner)]))
                winner = i;
        }
        if (winner == -1)
            break;
        const int at = next[static_cast<size_t>(winner)];
        const int n = length[static_cast<size_t>(winner)];
        const CStdString& replacement = pairs[winner].strTo;
        // Every replacement adds nodes to the map, and one longer than its
        // match grows the text: never beyond the limits (a short word
        // replaced many times by a long text).
        if (!CheckSize(static_cast<std::int64_t>(source.size()) + delta + replacement.GetLength() - n,
                       static_cast<std::int64_t>(map.GetNodeCount()) + kNodesPerEdit, CStdPath()))
            break;
        const bool bMade =
            replacement.IsEmpty() ? map.DeleteExp(at + delta, n) : map.ReplaceExp(at + delta, n, replacement);
        cursor = at + n;
        if (!bMade)
        {
            // The match stays; the search goes on behind it.
            AddReplacingError(pairs[winner], at + delta);
            next[static_cast<size_t>(winner)] = -1;
            continue;
        }
        if (out.empty())
        {
            out.reserve(source.size() + static_cast<size_t>(end - start) / 4);
            out.append(source, 0, static_cast<size_t>(start));
        }
        out.append(source, static_cast<size_t>(copied), static_cast<size_t>(at - copied));
        out.append(replacement.Str());
        copied = at + n;
        delta += replacement.GetLength() - n;
        // Pairs whose match overlaps the replaced text search again.
        for (int i = 0; i < count; ++i)
        {
            if (next[static_cast<size_t>(i)] < cursor)
                next[static_cast<size_t>(i)] = -1;
        }
    }
    if (copied == start)
        return end; // nothing replaced
    out.append(source, static_cast<size_t>(copied), std::string::npos);
    text = CStdString(std::move(out));
    return end + delta;
}

bool CCobolPreprocessor::ProcessReplaceStatements(const CStdPath& sourcePath, CStdString& text, CQuarnIndexMap& map)
{
    // Without the word REPLACE there is no REPLACE statement: the parse of
    // the whole text would find none.
    if (!ContainsWordNoCase(text.Str(), "REPLACE"))
        return true;
    std::vector<SCopyStatement> statements;
    if (!FindStatements("replace", text, statements))
    {
        strMessage.AppendFormat("Parsing failed on '%s' ('%s'): REPLACE statements are not applied!\n",
                                sourcePath.GetHostText().GetString(), strSourceName.GetString());
        strMessage += parser.GetMessage();
        strMessage += "\n";
        return false;
    }
    int shift = 0;
    int regionStart = -1;
    CCobolReplacementArray current;
    for (SCopyStatement& statement : statements)
    {
        int e = statement.iOffset + shift;
        const int h = statement.iLength;
        if (regionStart >= 0 && current.GetSize() > 0)
        {
            const int newEnd = ApplyReplacements(map, text, current, regionStart, e);
            if (IsStopped())
                return false;
            shift += newEnd - e;
            e = newEnd;
        }
        current = statement.aPairs;
        if (!CheckSize(text.GetLength(), static_cast<std::int64_t>(map.GetNodeCount()) + kNodesPerEdit, CStdPath()))
            return false;
        if (DeleteText(map, text, e, h))
            shift -= h;
        regionStart = e;
    }
    if (regionStart >= 0 && current.GetSize() > 0)
        ApplyReplacements(map, text, current, regionStart, text.GetLength());
    return true;
}
