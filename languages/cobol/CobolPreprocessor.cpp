#include "languages/cobol/CobolPreprocessor.h"

#include "base/StdTextFile.h"
#include "parser/RumaRegEx.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

bool IsBlankOrTab(char c) noexcept
{
    return c == ' ' || c == '\t';
}

bool IsWhite(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsWordChar(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

char Upper(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// First position at or after start where the upper-case word occurs without
// regard to case, -1 when none.
int FindNoCase(const std::string& text, const char* word, size_t start = 0)
{
    const size_t n = std::char_traits<char>::length(word);
    if (n == 0 || text.size() < n)
        return -1;
    const char first = word[0];
    const char firstLower = static_cast<char>(first >= 'A' && first <= 'Z' ? first - 'A' + 'a' : first);
    for (size_t i = start; i + n <= text.size(); ++i)
    {
        const char c = text[i];
        if (c != first && c != firstLower)
            continue;
        size_t k = 1;
        while (k < n && Upper(text[i + k]) == word[k])
            ++k;
        if (k == n)
            return static_cast<int>(i);
    }
    return -1;
}

// Whether the upper-case word stands in the text as a word of its own.
bool ContainsWordNoCase(const std::string& text, const char* word)
{
    const size_t n = std::char_traits<char>::length(word);
    for (int at = FindNoCase(text, word); at != -1; at = FindNoCase(text, word, static_cast<size_t>(at) + 1))
    {
        const size_t end = static_cast<size_t>(at) + n;
        if ((at == 0 || !IsWordChar(text[static_cast<size_t>(at) - 1])) && (end >= text.size() || !IsWordChar(text[end])))
            return true;
    }
    return false;
}

bool IsNamedNode(const CRumaParseTree& tree, int node, const char* name)
{
    return tree.IsNode(node) && tree.GetNode(node).item.iName >= 0 && tree.GetNodeName(node) == name;
}

CStdString TrimQuotes(CStdString text)
{
    text.TrimLeft("'\"");
    text.TrimRight("'\"");
    return text;
}

// The communication areas of the SQL precompiler: an EXEC SQL INCLUDE of
// these names that finds no member is left to the SQL grammar.
bool IsSqlArea(const CStdString& name)
{
    return name.CompareNoCase("SQLCA") == 0 || name.CompareNoCase("SQLDA") == 0;
}

} // namespace

CCobolPreprocessor::CCobolPreprocessor()
{
    Reset();
}

CCobolPreprocessor::~CCobolPreprocessor() = default;

void CCobolPreprocessor::Reset()
{
    CQuarnPreprocessor::Reset();
    bFixedFormat = true;
    iRightMargin = kDefaultRightMargin;
    nTabWidth = kDefaultTabWidth;
    aiLineStarts.RemoveAll();
    aiLineKinds.RemoveAll();
    aIncludeStack.RemoveAll();
    strSourceName.Empty();
    astrNotes.RemoveAll();
    m_lookups.clear();
}

CQuarnPreprocessor* CCobolPreprocessor::Clone() const
{
    CCobolPreprocessor* clone = new CCobolPreprocessor();
    *clone = *this;
    return clone;
}

// ============================================================================
// The program
// ============================================================================

void CCobolPreprocessor::BeginSource(const CStdPath& sourcePath)
{
    strMessage.Empty();
    strSourceName = sourcePath.GetFileName();
    aIncludeStack.RemoveAll();
    astrNotes.RemoveAll();
    m_lookups.clear();
}

bool CCobolPreprocessor::Preprocess(CStdPath& sourcePath, const CStdPath& outputPath, const CStdPath& indexMapPath)
{
    BeginSource(sourcePath);
    if (pathBase.IsEmpty())
    {
        CStdPath dir(sourcePath);
        dir.SetFileName(CStdString());
        pathBase = dir;
    }
    indexMap.SetBasePath(pathBase);
    CStdString text;
    const CCobolReplacementArray noPairs;
    const bool bExpanded = ExpandFile(sourcePath, text, indexMap, noPairs, 0);
    const bool bReplaced = ProcessReplaceStatements(sourcePath, text, indexMap);
    const bool bWritten = WriteResult(outputPath, indexMapPath, text);
    return bWritten && bExpanded && bReplaced && strMessage.IsEmpty();
}

int CCobolPreprocessor::CountOnIncludeStack(const CStdPath& path) const
{
    int count = 0;
    for (int i = 0; i < aIncludeStack.GetSize(); ++i)
        count += aIncludeStack[i].IsEqual(path) ? 1 : 0;
    return count;
}

void CCobolPreprocessor::PopInclude()
{
    if (aIncludeStack.GetSize() > 0)
        aIncludeStack.SetSize(aIncludeStack.GetSize() - 1);
}

bool CCobolPreprocessor::ExpandFile(const CStdPath& path, CStdString& text, CQuarnIndexMap& map,
                                    const CCobolReplacementArray& pairs, int depth)
{
    map.Reset();
    if (CountOnIncludeStack(path) > 0)
    {
        strMessage.AppendFormat("Possible circular inclusion of '%s' ('%s')!\n", path.GetPath().GetString(),
                                strSourceName.GetString());
        return false;
    }
    PushInclude(path);
    const bool bOk = ExpandPushed(path, text, map, pairs, depth);
    // The stack holds exactly the chain of files being expanded.
    PopInclude();
    return bOk;
}

bool CCobolPreprocessor::ExpandPushed(const CStdPath& path, CStdString& text, CQuarnIndexMap& map,
                                      const CCobolReplacementArray& pairs, int depth)
{
    const CStdString fullPath = path.GetPath();
    CStdTextFile file;
    if (!file.Read(path, false, true))
    {
        AddError(file.GetError());
        return false;
    }
    CStdString work = file.GetText();
    file.ClearText();
    if (depth == 0)
        InsertCicsCopy(work);
    map.SetBasePath(pathBase);
    const CStdString created = map.Create(path, work);
    if (!created.IsEmpty())
    {
        strMessage += created;
        strMessage += "\n";
        strMessage.AppendFormat("Could not create index map for '%s'!\n", fullPath.GetString());
        map.Reset();
        return false;
    }
    map.SetEditMode(iEditMode);
    ExpandTabs(map, work, path);
    NormalizeColumns(map, work);
    ApplyReplacements(map, work, pairs, 0, work.GetLength());
    if (depth > 0)
        AddCopybookComments(map, work, path);
    text = work;
    if (!ParseStatements(work))
    {
        strMessage.AppendFormat("Parsing failed on '%s' ('%s')!\n", fullPath.GetString(), strSourceName.GetString());
        strMessage += parser.GetMessage();
        strMessage += "\n";
        return false;
    }
    std::vector<SCopyStatement> statements;
    CollectStatements("copy", statements);
    if (statements.empty())
        return true;

    // The COPY statements are located in the text as parsed; the result is
    // built in one sweep, and a running shift moves each statement to its
    // place in the map's current expanded text.
    const std::string& source = work.Str();
    std::string out;
    out.reserve(source.size() + source.size() / 2);
    int copied = 0;   // source text up to here is in out
    int shift = 0;
    for (SCopyStatement& statement : statements)
    {
        CStdPath copybook;
        if (!FindCopybook(statement.strFile, statement.strLibrary, copybook))
        {
            if (!(statement.bSqlInclude && IsSqlArea(statement.strFile)))
                FindInclude(fullPath, statement.strFile);
            continue;
        }
        int start = statement.iOffset;
        int end = statement.iOffset + statement.iLength;
        while (start > copied && IsBlankOrTab(source[static_cast<size_t>(start) - 1]))
            --start;
        while (end < static_cast<int>(source.size()) && IsBlankOrTab(source[static_cast<size_t>(end)]))
            ++end;
        if (end < static_cast<int>(source.size()) && source[static_cast<size_t>(end)] == '.' &&
            IsBlankOrTab(source[static_cast<size_t>(end) - 1]) && end - 1 >= statement.iOffset + statement.iLength)
            --end;   // the period keeps one blank in front of it

        // The statement's own pairs first, then the inherited ones.
        CCobolReplacementArray nestedPairs = statement.aPairs;
        nestedPairs.Append(pairs);
        CQuarnIndexMap nested;
        CStdString nestedText;
        ExpandFile(copybook, nestedText, nested, nestedPairs, depth + 1);
        const int length = end - start;
        // An expansion that stopped before the copybook's text entered its
        // map replaces the statement by nothing.
        const CStdString& inserted = nested.IsEmpty() ? CStdString() : nestedText;
        if (!map.ReplaceExp(start + shift, length, nested))
        {
            strMessage.AppendFormat("Could not record the expansion of '%s' in '%s'!\n", copybook.GetPath().GetString(),
                                    fullPath.GetString());
            continue;
        }
        out.append(source, static_cast<size_t>(copied), static_cast<size_t>(start - copied));
        out.append(inserted.Str());
        copied = end;
        shift += inserted.GetLength() - length;
    }
    out.append(source, static_cast<size_t>(copied), std::string::npos);
    text = CStdString(std::move(out));
    return true;
}

// ============================================================================
// Statement windows
// ============================================================================
//
// Only COPY, REPLACE and EXEC SQL INCLUDE statements matter to the parse, yet
// every word of a program would become a token and a tree node. A statement
// starts with its keyword (COPY, REPLACE, EXEC) and ends with a separator
// period outside pseudo-text and literals; the lines from a keyword's line to
// that period are its window (comment lines inside it included), and every
// other line is blanked before parsing. The positions stay those of the text.
// A window cut short cannot hide a statement: the statement's period would
// be missing and the parse fail, which makes the whole text parsed.

namespace {

// Position of the first statement keyword (COPY, REPLACE, EXEC) that stands
// as a word in [begin, end), -1 when none.
int FindKeyword(const std::string& text, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
    {
        const char c = Upper(text[i]);
        if ((c != 'C' && c != 'R' && c != 'E') || (i > 0 && IsWordChar(text[i - 1])))
            continue;
        size_t j = i;
        while (j < end && IsWordChar(text[j]))
            ++j;
        const size_t n = j - i;
        for (const char* word : {"COPY", "REPLACE", "EXEC"})
        {
            if (std::char_traits<char>::length(word) != n)
                continue;
            size_t k = 0;
            while (k < n && Upper(text[i + k]) == word[k])
                ++k;
            if (k == n)
                return static_cast<int>(i);
        }
        i = j;
    }
    return -1;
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

bool CCobolPreprocessor::MaskForStatements(const std::string& text, std::string& masked)
{
    masked.assign(text.size(), ' ');
    bool bAny = false;
    bool bOpen = false;     // a statement window is open
    bool bPseudo = false;
    for (size_t begin = 0; begin < text.size();)
    {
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
                    const int keyword = FindKeyword(text, from, end);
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
            masked.replace(begin, end - begin, text, begin, end - begin);
        }
        if (end < text.size())
            masked[end] = '\n';
        begin = end + 1;
    }
    return bAny;
}

bool CCobolPreprocessor::ParseStatements(const CStdString& text)
{
    std::string masked;
    if (!MaskForStatements(text.Str(), masked))
        masked.assign(text.GetLength(), ' ');
    if (parser.Parse(CStdString(std::move(masked))))
        return true;
    return parser.Parse(text);
}

void CCobolPreprocessor::CollectStatements(const char* label, std::vector<SCopyStatement>& out) const
{
    CRumaParseTree tree;
    parser.GetParseTree(tree);
    for (int node = tree.GetRoot(); node != -1; node = tree.NextSibling(node))
    {
        if (!IsNamedNode(tree, node, label))
            continue;
        SCopyStatement statement;
        statement.iOffset = tree.GetNodeOffset(node);
        statement.iLength = tree.GetNodeLength(node);
        const int first = tree.FirstChild(node);
        statement.bSqlInclude = first != -1 && tree.GetNodeName(first).Left(4).CompareNoCase("EXEC") == 0;
        ParseCopyStatement(tree, node, statement.strFile, statement.strLibrary, statement.aPairs);
        out.push_back(std::move(statement));
    }
}

void CCobolPreprocessor::ParseCopyStatement(const CRumaParseTree& tree, int node, CStdString& file,
                                            CStdString& library, CCobolReplacementArray& pairs) const
{
    file.Empty();
    library.Empty();
    pairs.RemoveAll();
    const CStdString& source = tree.GetSourceText();
    for (int child = tree.FirstChild(node); child != -1; child = tree.NextSibling(child))
    {
        if (IsNamedNode(tree, child, "file"))
            file = TrimQuotes(tree.GetLeafText(child));
        else if (IsNamedNode(tree, child, "library"))
            library = TrimQuotes(tree.GetLeafText(child));
        else if (IsNamedNode(tree, child, "replacing"))
        {
            const int from = tree.FirstChild(child);
            const int to = tree.NextSibling(from);
            if (from == -1 || to == -1)
                continue;   // not from the grammar: no pair
            int last = to;
            int mode = COBOL_MATCH_TOKENS;
            for (int k = to; k != -1; k = tree.NextSibling(k))
            {
                if (IsNamedNode(tree, k, "type"))
                {
                    const CStdString kind = tree.GetLeafText(k);
                    mode = kind.CompareNoCase("LEADING") == 0    ? COBOL_MATCH_LEADING
                           : kind.CompareNoCase("TRAILING") == 0 ? COBOL_MATCH_TRAILING
                                                                 : COBOL_MATCH_TOKENS;
                }
                else
                    last = k;
            }
            const int toStart = tree.GetNodeOffset(to);
            const int toEnd = tree.GetNodeOffset(last) + tree.GetNodeLength(last);
            CCobolReplacement pair;
            pair.Reset();
            pair.SetMode(mode);
            pair.Set(tree.GetNodeName(from), source.Mid(toStart, toEnd - toStart));
            pairs.Add(pair);
        }
    }
}

// ============================================================================
// Copybook lookup and frame
// ============================================================================

bool CCobolPreprocessor::FindCopybook(const CStdString& name, const CStdString& library, CStdPath& path) const
{
    path = CStdPath();
    if (name.IsEmpty())
        return false;
    const std::string key = name.Str() + '\n' + library.Str();
    const auto known = m_lookups.find(key);
    if (known != m_lookups.end())
    {
        if (known->second.empty())
            return false;
        path = CStdPath(CStdString(known->second));
        return true;
    }
    const bool bFound = LookUpCopybook(name, library, path);
    m_lookups[key] = bFound ? path.GetPath().Str() : std::string();
    return bFound;
}

bool CCobolPreprocessor::LookUpCopybook(const CStdString& name, const CStdString& library, CStdPath& path) const
{
    // A name from the program text never leads outside the include directories.
    if (!IsContainedName(name) || (!library.IsEmpty() && !IsContainedName(library)))
        return false;
    CStdArray<CStdString> extensions;
    extensions.Add(CStdString(".cpy"));
    extensions.Add(CStdString(".txt"));
    CStdString upper = name;
    upper.MakeUpper();
    if (upper.Left(3) == "DD-")
        upper = CStdString("DDS-") + upper.Mid(3);
    else if (upper.Left(4) == "DDR-")
        upper = CStdString("DDS-") + upper.Mid(4);
    else if (upper.Left(5) == "DDSR-")
        upper = CStdString("DDS-") + upper.Mid(5);
    if (upper.GetLength() >= 7 && upper.Right(7) == "-FORMAT")
        upper += "S";
    CStdString fileName = library.IsEmpty() ? upper : library + "\\" + upper;
    const int dot = fileName.Find('.');
    if (dot >= 0)
    {
        extensions.Add(fileName.Mid(dot + 1));
        fileName = fileName.Left(dot);
    }
    // Portfolios also keep members as program files.
    extensions.Add(CStdString(".cbl"));
    for (int d = 0; d < astrIncludeDirs.GetSize(); ++d)
    {
        CStdString dir = astrIncludeDirs[d];
        if (dir.IsEmpty())
            continue;
        const char lastChar = dir[dir.GetLength() - 1];
        if (lastChar != '\\' && lastChar != '/')
            dir += "\\";
        CStdPath candidate(dir + fileName);
        if (candidate.Exists())
        {
            path = candidate;
            return true;
        }
        for (int e = 0; e < extensions.GetSize(); ++e)
        {
            candidate.SetExtension(extensions[e]);
            if (candidate.Exists())
            {
                path = candidate;
                return true;
            }
        }
    }
    path = CStdPath();
    return false;
}

void CCobolPreprocessor::AddCopybookComments(CQuarnIndexMap& map, CStdString& text, const CStdPath& copybookPath)
{
    CStdString comment = CStdString("COPYBOOK ") + copybookPath.GetFileName();
    const int levels = copybookPath.GetDirDepth() - pathBase.GetDirDepth() - 1;
    CStdString library;
    for (int level = levels - 1; level >= 0; --level)
    {
        if (!library.IsEmpty())
            library += ".";
        library += copybookPath.GetDirName(level);
    }
    if (!library.IsEmpty())
        comment += CStdString(" OF ") + library;
    comment += ".";
    CStdString line;
    line.Format("\n* %s\n", comment.GetString());
    InsertText(map, text, 0, line);
    line.Format("\n* (%s)\n", comment.GetString());
    InsertText(map, text, text.GetLength(), line);
}

void CCobolPreprocessor::InsertCicsCopy(CStdString& text) const
{
    const std::string& raw = text.Str();
    if (FindNoCase(raw, " CICS") == -1 || FindNoCase(raw, " EIB") == -1)
        return;
    CRumaRegEx copy("COPY +DFHEIBLC");
    copy.bCaseSensitive = false;
    int start = 0;
    int length = 0;
    if (copy.Find(text, start, length))
        return;
    const int storage = FindNoCase(raw, "WORKING-STORAGE");
    if (storage == -1)
        return;
    const int section = FindNoCase(raw, "SECTION.", static_cast<size_t>(storage));
    if (section == -1)
        return;
    text.Insert(section + 8, "\n\n       COPY  DFHEIBLC.");
}

// ============================================================================
// Columns
// ============================================================================

bool CCobolPreprocessor::DeleteRanges(CQuarnIndexMap& map, CStdString& text, std::vector<std::pair<int, int>>& ranges)
{
    if (ranges.empty())
        return true;
    // Sorted by start, then touching or overlapping ranges made one.
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;   // start, end (exclusive)
    for (const auto& r : ranges)
    {
        if (r.second <= r.first)
            continue;
        if (!merged.empty() && r.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    // From the back, so that every position is still the original one.
    std::vector<char> accepted(merged.size(), 0);
    bool bAll = true;
    for (size_t i = merged.size(); i-- > 0;)
    {
        accepted[i] = map.DeleteExp(merged[i].first, merged[i].second - merged[i].first) ? 1 : 0;
        bAll = bAll && accepted[i];
    }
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
    const std::string& source = text.Str();
    struct STab
    {
        int position;
        int blanks;
    };
    std::vector<STab> tabs;
    int line = 1;
    int column = 0;   // zero-based column in the expanded line
    const int indicator = kSequenceColumns;   // zero-based column of the indicator
    for (size_t i = 0; i < source.size(); ++i)
    {
        const char c = source[i];
        if (c == '\n')
        {
            ++line;
            column = 0;
            continue;
        }
        if (c != '\t')
        {
            ++column;
            continue;
        }
        const int blanks = nTabWidth - column % nTabWidth;
        if (column <= indicator && column + blanks > indicator)
        {
            CStdString note;
            note.Format("Tab in the indicator area of line %d of '%s'.", line, path.GetPath().GetString());
            astrNotes.Add(note);
        }
        tabs.push_back(STab{static_cast<int>(i), blanks});
        column += blanks;
    }
    std::vector<char> made(tabs.size(), 0);
    for (size_t k = tabs.size(); k-- > 0;)
        made[k] = map.ReplaceExp(tabs[k].position, 1, CStdString(' ', tabs[k].blanks)) ? 1 : 0;
    std::string out;
    out.reserve(source.size() + tabs.size() * static_cast<size_t>(nTabWidth));
    size_t copied = 0;
    for (size_t k = 0; k < tabs.size(); ++k)
    {
        if (!made[k])
            continue;
        out.append(source, copied, static_cast<size_t>(tabs[k].position) - copied);
        out.append(static_cast<size_t>(tabs[k].blanks), ' ');
        copied = static_cast<size_t>(tabs[k].position) + 1;
    }
    out.append(source, copied, std::string::npos);
    text = CStdString(std::move(out));
}

void CCobolPreprocessor::NormalizeColumns(CQuarnIndexMap& map, CStdString& text)
{
    aiLineStarts.RemoveAll();
    aiLineKinds.RemoveAll();
    const std::string& source = text.Str();
    const int size = static_cast<int>(source.size());
    // Per recorded line (original positions): the line start, where its
    // program text starts (the indicator) and where it ends after the cut.
    std::vector<int> contentStart;
    std::vector<int> contentEnd;
    std::vector<std::pair<int, int>> deletions;
    const int width = iRightMargin < 0 ? -1 : iRightMargin - 1 - kSequenceColumns;   // columns 7 .. margin - 1
    for (int start = 0; start < size;)
    {
        int end = start;
        while (end < size && source[static_cast<size_t>(end)] != '\n')
            ++end;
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
    // Continuations, from the last line to the first.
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
    DeleteRanges(map, text, deletions);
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
    std::vector<int> next(static_cast<size_t>(count), -1);    // original positions
    std::vector<int> length(static_cast<size_t>(count), 1);
    std::string out;       // the region as replaced so far
    int copied = start;    // original text before this is in out
    int cursor = start;
    int delta = 0;         // change of length so far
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
        const bool bMade = replacement.IsEmpty() ? map.DeleteExp(at + delta, n)
                                                 : map.ReplaceExp(at + delta, n, replacement);
        cursor = at + n;
        if (!bMade)
        {
            // The match stays; the search goes on behind it.
            AddReplacingError(pairs[winner], at + delta);
            next[static_cast<size_t>(winner)] = -1;
            continue;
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
        return end;   // nothing replaced
    std::string whole;
    whole.reserve(source.size() + out.size() + static_cast<size_t>(end - copied));
    whole.append(source, 0, static_cast<size_t>(start));
    whole.append(out);
    whole.append(source, static_cast<size_t>(copied), std::string::npos);
    text = CStdString(std::move(whole));
    return end + delta;
}

bool CCobolPreprocessor::ProcessReplaceStatements(const CStdPath& sourcePath, CStdString& text, CQuarnIndexMap& map)
{
    // Without the word REPLACE there is no REPLACE statement: the parse of
    // the whole text would find none.
    if (!ContainsWordNoCase(text.Str(), "REPLACE"))
        return true;
    if (!ParseStatements(text))
    {
        strMessage.AppendFormat("Parsing failed on '%s' ('%s'): REPLACE statements are not applied!\n",
                                sourcePath.GetPath().GetString(), strSourceName.GetString());
        strMessage += parser.GetMessage();
        strMessage += "\n";
        return false;
    }
    std::vector<SCopyStatement> statements;
    CollectStatements("replace", statements);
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
            shift += newEnd - e;
            e = newEnd;
        }
        current = statement.aPairs;
        if (DeleteText(map, text, e, h))
            shift -= h;
        regionStart = e;
    }
    if (regionStart >= 0 && current.GetSize() > 0)
        ApplyReplacements(map, text, current, regionStart, text.GetLength());
    return true;
}

// ============================================================================
// Paired edits
// ============================================================================

bool CCobolPreprocessor::DeleteText(CQuarnIndexMap& map, CStdString& text, int position, int length)
{
    if (length <= 0)
        return true;
    if (!map.DeleteExp(position, length))
        return false;
    text.Delete(position, length);
    return true;
}

bool CCobolPreprocessor::InsertText(CQuarnIndexMap& map, CStdString& text, int position, const CStdString& insert)
{
    if (insert.IsEmpty())
        return true;
    if (!map.InsertExp(position, insert))
        return false;
    text.Insert(position, insert.GetString());
    return true;
}

bool CCobolPreprocessor::InsertExpansion(CQuarnIndexMap& map, CStdString& text, int position, CQuarnIndexMap& other)
{
    if (other.IsEmpty() || other.GetExpLength() == 0)
        return true;
    if (!map.InsertExp(position, other))
        return false;
    text.Insert(position, other.GetExpText().GetString());
    return true;
}

bool CCobolPreprocessor::ReplaceByText(CQuarnIndexMap& map, CStdString& text, int position, int length,
                                       const CStdString& insert, int offset)
{
    const bool bMade = insert.IsEmpty() ? map.DeleteExp(position, length) : map.ReplaceExp(position, length, insert);
    if (!bMade)
        return false;
    text.Delete(position - offset, length);
    text.Insert(position - offset, insert.GetString());
    return true;
}

bool CCobolPreprocessor::ReplaceByExpansion(CQuarnIndexMap& map, CStdString& text, int position, int length,
                                            CQuarnIndexMap& other)
{
    const CStdString inserted = other.IsEmpty() ? CStdString() : other.GetExpText();
    if (!map.ReplaceExp(position, length, other))
        return false;
    text.Delete(position, length);
    text.Insert(position, inserted.GetString());
    return true;
}

// ============================================================================
// Text scanning
// ============================================================================

int CCobolPreprocessor::SkipPseudoText(const CStdString& text, int position)
{
    if (text.SafeGetAt(position) != '=' || text.SafeGetAt(position + 1) != '=')
        return position;
    const int close = text.Find("==", position + 2);
    return close == -1 ? text.GetLength() : close + 2;
}

int CCobolPreprocessor::SkipBlanks(const CStdString& text, int position)
{
    while (IsWhite(text.SafeGetAt(position)))
        ++position;
    return position;
}

int CCobolPreprocessor::SkipLiteral(const CStdString& text, int position)
{
    const char quote = text.SafeGetAt(position);
    if (quote != '\'' && quote != '"')
        return position;
    for (int p = position + 1; p < text.GetLength(); ++p)
    {
        if (text[p] != quote)
            continue;
        if (text.SafeGetAt(p + 1) == quote)
        {
            ++p;   // a doubled quote stays inside
            continue;
        }
        return p + 1;
    }
    return text.GetLength();
}

int CCobolPreprocessor::SkipWord(const CStdString& text, int position)
{
    if (position < 0)
        position = 0;
    while (position < text.GetLength() && !IsWhite(text[position]) && text[position] != '.')
        ++position;
    return position;
}
