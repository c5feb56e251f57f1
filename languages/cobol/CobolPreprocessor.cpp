// CCobolPreprocessor: the object, the expansion of one file, the statement
// nodes, copybook lookup and frame, the CICS rule, paired edits and text
// scanning. Columns: CobolPreprocessorColumns.cpp; replacements, REPLACE
// and statement windows: CobolPreprocessorReplace.cpp.
#include "languages/cobol/CobolPreprocessor.h"

#include "base/StdTextFile.h"
#include "languages/cobol/CobolText.h"
#include "parser/RumaRegEx.h"
#include "platform/HostMemory.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <utility>

using cobol_text::FindNoCase;
using cobol_text::IsWhite;

namespace {

using cobol_text::IsBlankOrTab;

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
    m_expansions.clear();
    m_aFilesRead.clear();
    m_aTabWarned.clear();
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
    BeginMessages();
    strSourceName = sourcePath.GetFileName();
    aIncludeStack.RemoveAll();
    astrNotes.RemoveAll();
    m_expansions.clear();
    m_expansionSizes.clear();
    m_aFilesRead.clear();
    m_aTabWarned.clear();
    m_nOuterLength = 0;
    m_nOuterNodes = 0;
    m_nPeakLength = 0;
    m_nPeakNodes = 0;
}

bool CCobolPreprocessor::Preprocess(CStdPath& sourcePath, const CStdPath& outputPath, const CStdPath& indexMapPath)
{
    // The worker goes on with the next program: the large blocks of this one
    // serve it again.
    host_memory::KeepFreedBlocks();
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
    const bool bReplaced = !IsStopped() && ProcessReplaceStatements(sourcePath, text, indexMap);
    if (IsStopped())
    {
        // A program given up leaves nothing behind, and holds no memory.
        m_expansions.clear();
        indexMap.Reset();
        return false;
    }
    // A program without a map (it could not be read, or is empty) has
    // nothing to write.
    if (indexMap.IsEmpty())
        return false;
    // A source that holds several programs gives each its own text; one
    // with a single program header holds one (its words are not walked).
    const std::vector<SCobolProgramSpan> programs =
        HasSeveralProgramHeaders(text) ? FindPrograms(text, bFixedFormat) : std::vector<SCobolProgramSpan>();
    const std::vector<int> separate = SeparatePrograms(programs);
    const bool bWritten = separate.size() > 1 ? WritePrograms(outputPath, indexMapPath, text, programs, separate)
                                              : WriteResult(outputPath, indexMapPath, std::move(text));
    return bWritten && bExpanded && bReplaced && strMessage.IsEmpty();
}

CStdString CCobolPreprocessor::IncludeStackText(const CStdPath& next) const
{
    CStdString chain;
    for (int i = 0; i < aIncludeStack.GetSize(); ++i)
        chain += (i > 0 ? " > " : "") + aIncludeStack[i].GetFileName();
    if (!next.IsEmpty())
        chain += (chain.IsEmpty() ? "" : " > ") + next.GetFileName();
    // After the expansion (the REPLACE pass) the program alone.
    return chain.IsEmpty() ? strSourceName : chain;
}

void CCobolPreprocessor::StopProgram(const CStdString& reason, const CStdPath& next)
{
    StopExpansion(strSourceName, reason, IncludeStackText(next));
}

void CCobolPreprocessor::NoteHeld(std::int64_t length, std::int64_t nodes)
{
    m_nPeakLength = std::max(m_nPeakLength, m_nOuterLength + length);
    m_nPeakNodes = std::max(m_nPeakNodes, m_nOuterNodes + nodes);
}

bool CCobolPreprocessor::CheckSize(std::int64_t length, std::int64_t nodes, const CStdPath& next)
{
    if (IsWithinLimits(m_nOuterLength + length, m_nOuterNodes + nodes))
        return true;
    StopProgram(SizeReason(), next);
    return false;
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
    if (IsStopped())
        return false;
    if (CountOnIncludeStack(path) > 0)
    {
        strMessage.AppendFormat("Possible circular inclusion of '%s' ('%s')!\n", path.GetHostText().GetString(),
                                strSourceName.GetString());
        return false;
    }
    if (depth > GetMaxIncludeNesting())
    {
        StopProgram(NestingReason(), path);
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
    m_aFilesRead.push_back(path);
    CStdString work;
    if (!ReadExpansionSource(path, depth, work) || !PrepareExpansion(path, work, map, pairs, depth))
        return false;
    std::vector<SCopyStatement> statements;
    if (!FindStatements("copy", work, statements))
    {
        text = std::move(work); // the prepared text, its COPY statements unexpanded
        strMessage.AppendFormat("Parsing failed on '%s' ('%s')!\n", path.GetHostText().GetString(),
                                strSourceName.GetString());
        strMessage += parser.GetMessage();
        strMessage += "\n";
        return false;
    }
    if (statements.empty())
    {
        text = std::move(work);
        return true;
    }
    return ExpandCopyStatements(path, work, statements, map, pairs, depth, text);
}

bool CCobolPreprocessor::ReadExpansionSource(const CStdPath& path, int depth, CStdString& work)
{
    const CStdString fullPath = path.GetPath();
    // A copybook's text is read once per run; the program's every time.
    if (depth == 0 || !m_pIncludeCache->FindText(fullPath, work))
    {
        CStdTextFile file;
        if (!file.Read(path, false, true))
        {
            AddError(file.GetError());
            return false;
        }
        // A file that is no text is not read as lines: a program is given
        // up, the COPY of a copybook is replaced by nothing.
        const int nonText = FindNonText(file);
        if (nonText >= 0)
        {
            RefuseNonText(fullPath, file, nonText);
            if (depth == 0)
                StopExpansion(strSourceName, CStdString("its file is no text"), IncludeStackText(CStdPath()));
            return false;
        }
        work = file.TakeText();
        if (depth > 0 && !work.IsEmpty())
            m_pIncludeCache->StoreText(fullPath, work);
    }
    // An empty file has no text for a map to stand on: it expands to
    // nothing, and says so.
    if (work.IsEmpty())
    {
        strMessage.AppendFormat("File '%s' is empty ('%s')!\n", fullPath.GetString(), strSourceName.GetString());
        return false;
    }
    return CheckSize(work.GetLength(), 0, CStdPath());
}

bool CCobolPreprocessor::PrepareExpansion(const CStdPath& path, CStdString& work, CQuarnIndexMap& map,
                                          const CCobolReplacementArray& pairs, int depth)
{
    map.SetBasePath(pathBase);
    const CStdString created = map.Create(path, work);
    if (!created.IsEmpty())
    {
        strMessage += created;
        strMessage += "\n";
        strMessage.AppendFormat("Could not create index map for '%s'!\n", path.GetHostText().GetString());
        map.Reset();
        return false;
    }
    map.SetEditMode(iEditMode);
    // The column pass leaves about four nodes a line, a program's copybooks
    // one more: room for them now, so that the node array is not moved as
    // it grows.
    const std::string& raw = work.Str();
    const std::size_t lines = cobol_text::CountLineBreaks(raw) + 1;
    if (lines < 100000000)
        map.ReserveNodes(static_cast<int>(lines) * (depth == 0 ? 5 : 4) + 16);
    ExpandTabs(map, work, path);
    if (!CheckSize(work.GetLength(), map.GetNodeCount(), CStdPath()))
        return false;
    CheckIndicators(work, path);
    NormalizeColumns(map, work);
    if (depth == 0)
        InsertCicsCopy(map, work);
    if (!CheckSize(work.GetLength(), map.GetNodeCount(), CStdPath()))
        return false;
    ApplyReplacements(map, work, pairs, 0, work.GetLength());
    if (IsStopped())
        return false;
    if (depth > 0)
        AddCopybookComments(map, work, path);
    return true;
}

namespace {

// The part of the source a COPY statement's expansion replaces: the
// statement with the blanks around it (not before `copied`), a period after
// it keeping one blank in front of it.
std::pair<int, int> ReplacedSpan(const std::string& source, int offset, int length, int copied)
{
    int start = offset;
    int end = offset + length;
    while (start > copied && IsBlankOrTab(source[static_cast<size_t>(start) - 1]))
        --start;
    while (end < static_cast<int>(source.size()) && IsBlankOrTab(source[static_cast<size_t>(end)]))
        ++end;
    if (end < static_cast<int>(source.size()) && source[static_cast<size_t>(end)] == '.' &&
        IsBlankOrTab(source[static_cast<size_t>(end) - 1]) && end - 1 >= offset + length)
        --end; // the period keeps one blank in front of it
    return {start, end};
}

} // namespace

bool CCobolPreprocessor::ExpandCopyStatements(const CStdPath& path, const CStdString& work,
                                              std::vector<SCopyStatement>& statements, CQuarnIndexMap& map,
                                              const CCobolReplacementArray& pairs, int depth, CStdString& text)
{
    // The COPY statements are located in the text as parsed; the result is
    // built in one sweep, and a running shift moves each statement to its
    // place in the map's current expanded text.
    const CStdString fullPath = path.GetPath();
    const std::string& source = work.Str();
    std::string out;
    out.reserve(source.size() + source.size() / 2);
    int copied = 0; // source text up to here is in out
    int shift = 0;
    for (SCopyStatement& statement : statements)
    {
        CStdPath copybook;
        if (!FindCopybook(statement.strFile, statement.strLibrary, copybook))
        {
            if (!(statement.bSqlInclude && IsSqlArea(statement.strFile)))
                ReportMissingCopybook(fullPath, map, statement.iOffset + shift, statement.strFile);
            continue;
        }
        // The file is named by the path it is read from: one found in an
        // include directory given relative to the current directory is
        // named from there, not from the map's base (the program's folder).
        if (!copybook.IsRooted())
        {
            CStdPath current;
            if (current.SetToCurrentDir())
                copybook.MakeAbsolute(current);
        }
        const auto [start, end] = ReplacedSpan(source, statement.iOffset, statement.iLength, copied);

        // The statement's own pairs first, then the inherited ones.
        CCobolReplacementArray nestedPairs = statement.aPairs;
        nestedPairs.Append(pairs);
        const int length = end - start;
        const std::string key = ExpansionKey(copybook, nestedPairs);
        // A copybook expanded before in this program is refused at once when
        // its expansion would not fit again: nothing is spent on it.
        const auto size = m_expansionSizes.find(key);
        if (size != m_expansionSizes.end() &&
            !CheckSize(static_cast<std::int64_t>(map.GetExpLength()) - length + size->second.nLength,
                       static_cast<std::int64_t>(map.GetNodeCount()) + size->second.nNodes, copybook))
            break;
        CQuarnIndexMap fresh;
        CStdString freshText;
        const SExpansion* known = ExpandNested(copybook, nestedPairs, key, depth, map, length, freshText, fresh);
        if (IsStopped())
            break;
        const CQuarnIndexMap& nested = known != nullptr ? known->map : fresh;
        // An expansion that stopped before the copybook's text entered its
        // map replaces the statement by nothing.
        static const CStdString noText;
        const CStdString& inserted = nested.IsEmpty() ? noText : known != nullptr ? known->strText : freshText;
        // While it is put in, the expansion is held twice: in this file's
        // map and text, and in its own.
        if (!CheckSize(static_cast<std::int64_t>(map.GetExpLength()) - length + 2 * inserted.GetLength(),
                       static_cast<std::int64_t>(map.GetNodeCount()) + 2 * nested.GetNodeCount(), copybook))
            break;
        if (!map.ReplaceExp(start + shift, length, nested))
        {
            strMessage.AppendFormat("Could not record the expansion of '%s' in '%s'!\n",
                                    copybook.GetHostText().GetString(), CStdPath(fullPath).GetHostText().GetString());
            continue;
        }
        out.append(source, static_cast<size_t>(copied), static_cast<size_t>(start - copied));
        out.append(inserted.Str());
        NoteHeld(static_cast<std::int64_t>(out.size()) + inserted.GetLength(),
                 static_cast<std::int64_t>(map.GetNodeCount()) + nested.GetNodeCount());
        copied = end;
        shift += inserted.GetLength() - length;
    }
    if (IsStopped())
        return false;
    out.append(source, static_cast<size_t>(copied), std::string::npos);
    text = CStdString(std::move(out));
    return true;
}

void CCobolPreprocessor::ReportMissingCopybook(const CStdString& includingPath, const CQuarnIndexMap& map, int position,
                                               const CStdString& name)
{
    // The line of the COPY statement in the file that holds it (none for a
    // statement that a replacement made).
    int line = 0;
    const int leaf = map.FindLeafAtExp(position, true);
    if (leaf != -1)
    {
        const CQuarnIndexMapNode node = map.GetNode(leaf);
        if (!map.IsTextResource(node.iResource))
        {
            const std::string source = map.GetResourceText(node.iResource, 0).Str();
            const size_t offset =
                std::min(source.size(), static_cast<size_t>(std::max(0, node.iSrcStart + position - node.iExpStart)));
            line = static_cast<int>(
                       std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(offset), '\n')) +
                   1;
        }
    }
    const CStdString shown = CStdPath(includingPath).GetHostText();
    if (line > 0)
        strMessage.AppendFormat("Could not find '%s' (included from '%s', line %d)\n", name.GetString(),
                                shown.GetString(), line);
    else
        strMessage.AppendFormat("Could not find '%s' (included from '%s')\n", name.GetString(), shown.GetString());
    astrMissing.FindOrAdd(name);
}

const CCobolPreprocessor::SExpansion* CCobolPreprocessor::ExpandNested(const CStdPath& copybook,
                                                                       const CCobolReplacementArray& nestedPairs,
                                                                       const std::string& key, int depth,
                                                                       const CQuarnIndexMap& map, int length,
                                                                       CStdString& freshText, CQuarnIndexMap& fresh)
{
    // The copybook's expansion counts together with what this file and
    // the files around it hold already: the limits bound all of it.
    const std::int64_t outerLength = m_nOuterLength;
    const std::int64_t outerNodes = m_nOuterNodes;
    m_nOuterLength += map.GetExpLength() - length;
    m_nOuterNodes += map.GetNodeCount();
    const SExpansion* known = ExpandCopybook(copybook, nestedPairs, key, depth + 1, freshText, fresh);
    m_nOuterLength = outerLength;
    m_nOuterNodes = outerNodes;
    return known;
}

void CCobolPreprocessor::KeepFirstOfEach(std::vector<CStdPath>& files, size_t from)
{
    std::unordered_set<std::string> seen;
    size_t kept = from;
    for (size_t i = from; i < files.size(); ++i)
    {
        if (seen.insert(files[i].GetPath().Str()).second)
        {
            if (kept != i)
                files[kept] = std::move(files[i]);
            ++kept;
        }
    }
    files.resize(kept);
}

std::string CCobolPreprocessor::ExpansionKey(const CStdPath& path, const CCobolReplacementArray& pairs)
{
    std::string key = path.GetPath().Str();
    for (int i = 0; i < pairs.GetSize(); ++i)
    {
        key += '\0';
        key += static_cast<char>('0' + pairs[i].GetMode());
        key += pairs[i].strFrom.Str();
        key += '\0';
        key += pairs[i].strTo.Str();
    }
    return key;
}

const CCobolPreprocessor::SExpansion* CCobolPreprocessor::ExpandCopybook(const CStdPath& path,
                                                                         const CCobolReplacementArray& pairs,
                                                                         const std::string& key, int depth,
                                                                         CStdString& text, CQuarnIndexMap& map)
{
    const auto known = m_expansions.find(key);
    if (known != m_expansions.end())
    {
        bool bCircular = false;
        for (const CStdPath& file : known->second.aFiles)
            bCircular = bCircular || CountOnIncludeStack(file) > 0;
        if (!bCircular)
        {
            m_aFilesRead.insert(m_aFilesRead.end(), known->second.aFiles.begin(), known->second.aFiles.end());
            return &known->second;
        }
    }
    const int nMessage = strMessage.GetLength();
    const int nNotes = astrNotes.GetSize();
    const size_t nRead = m_aFilesRead.size();
    const bool bOk = ExpandFile(path, text, map, pairs, depth);
    // What is asked of the files of an expansion is whether one of them is
    // being expanded: each is listed once, where a copybook copied a
    // million times over would be listed a million times.
    KeepFirstOfEach(m_aFilesRead, nRead);
    if (IsStopped())
        return nullptr;
    SExpansionSize& size = m_expansionSizes[key];
    size.nLength = map.IsEmpty() ? 0 : text.GetLength();
    size.nNodes = map.GetNodeCount();
    // Kept from the second expansion on, and only while small: a copybook
    // copied once (every level of a chain) is not kept at all, and a large
    // one costs as much to copy as to make again.
    ++size.nMade;
    if (known != m_expansions.end() || strMessage.GetLength() != nMessage || astrNotes.GetSize() != nNotes ||
        size.nMade < 2 || size.nLength > kMaxKeptExpansionLength)
        return nullptr;
    SExpansion& entry = m_expansions[key];
    entry.strText = std::move(text);
    entry.map = std::move(map);
    entry.aFiles.assign(m_aFilesRead.begin() + static_cast<std::ptrdiff_t>(nRead), m_aFilesRead.end());
    entry.bOk = bOk;
    return &entry;
}

void CCobolPreprocessor::CollectStatements(const char* label, std::vector<SCopyStatement>& out)
{
    CRumaParseTree tree;
    parser.TakeParseTree(tree);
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

void CCobolPreprocessor::ParseCopyStatement(const CRumaParseTree& tree, int node, CStdString& file, CStdString& library,
                                            CCobolReplacementArray& pairs) const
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
                continue; // not from the grammar: no pair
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
            // A qualified or subscripted from-operand is a node over its
            // tokens: its text is the whole operand.
            CStdString fromText = tree.GetNodeName(from);
            if (tree.FirstChild(from) != -1)
            {
                const int fromStart = tree.GetNodeOffset(tree.FirstChild(from));
                int fromLast = tree.FirstChild(from);
                for (int k = fromLast; k != -1; k = tree.NextSibling(k))
                    fromLast = k;
                fromText =
                    source.Mid(fromStart, tree.GetNodeOffset(fromLast) + tree.GetNodeLength(fromLast) - fromStart);
            }
            pair.Set(fromText, source.Mid(toStart, toEnd - toStart));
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
    // Every name is looked up once per run and list of include directories,
    // in the run's cache (under its own mark, which no directory name can
    // start with: the rules are COBOL's, not the base's).
    std::string key(1, '\0');
    key += "COBOL\n";
    for (int i = 0; i < astrIncludeDirs.GetSize(); ++i)
        key += astrIncludeDirs[i].Str() + '\n';
    key += '\n' + library.Str() + '\n' + name.Str();
    CStdString known;
    bool bKnown = false;
    if (m_pIncludeCache->FindPath(key, known, bKnown))
    {
        if (bKnown)
            path = CStdPath(known);
        return bKnown;
    }
    // A library that is no directory of the include directories leaves the
    // name to be found among them as it stands.
    const bool bFound =
        LookUpCopybook(name, library, path) || (!library.IsEmpty() && LookUpCopybook(name, CStdString(), path));
    m_pIncludeCache->StorePath(key, bFound ? path.GetPath() : CStdString(), bFound);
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
    // Portfolios also keep members as program files (".cbl", ".cob", the
    // other extensions a COBOL compiler tries by default) and DCLGEN
    // members with an extension of their own. The file system finds each in
    // either case.
    for (const char* extension : {".cbl", ".cob", ".dcl"})
        extensions.Add(CStdString(extension));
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

void CCobolPreprocessor::InsertCicsCopy(CQuarnIndexMap& map, CStdString& text)
{
    const std::string& raw = text.Str();
    // EIB first: its B is the rarer letter, and most programs use no EIB field.
    if (FindNoCase(raw, " EIB") == -1 || FindNoCase(raw, " CICS") == -1)
        return;
    // "COPY", one or more blanks, "DFHEIBLC", in any case, anywhere.
    bool bCopied = false;
    cobol_text::ForEachNoCase(raw, "COPY ", 0, [&](size_t at) {
        size_t name = at + 5;
        while (name < raw.size() && raw[name] == ' ')
            ++name;
        static const char kName[] = "DFHEIBLC";
        size_t k = 0;
        while (k < 8 && name + k < raw.size() && cobol_text::Upper(raw[name + k]) == kName[k])
            ++k;
        bCopied = k == 8;
        return !bCopied;
    });
    if (bCopied)
        return;
    const int storage = FindNoCase(raw, "WORKING-STORAGE");
    if (storage == -1)
        return;
    const int section = FindNoCase(raw, "SECTION.", static_cast<size_t>(storage));
    if (section == -1)
        return;
    // A line of its own after the line of SECTION.: that line keeps what
    // follows the period, and every later line its place in the file.
    size_t lineEnd = raw.find('\n', static_cast<size_t>(section) + 8);
    if (lineEnd == std::string::npos)
        lineEnd = raw.size();
    InsertText(map, text, static_cast<int>(lineEnd), CStdString("\n\n COPY  DFHEIBLC."));
}

std::size_t CCobolPreprocessor::GetKeptExpansionLength() const
{
    std::size_t length = 0;
    for (const auto& entry : m_expansions)
        length += static_cast<std::size_t>(entry.second.strText.GetLength());
    return length;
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
            ++p; // a doubled quote stays inside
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
