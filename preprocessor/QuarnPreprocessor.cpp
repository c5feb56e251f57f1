/*
 * Expands a source text by carrying out its "copy" and "replace" statements and writes the result
 * together with an index map. An Init call loads the grammar and the include directories;
 * Preprocess then reads the source, builds the index map and starts Parse, which calls itself
 * through DoCopy and DoInclude for each member put in. Parse trees give offsets in the original
 * text, and each edit is a replacement pair that ApplySourcePair applies to the map, so earlier
 * edits do not shift later offsets. The include chain, the pairs in effect, the message text and
 * the stop flag are shared by all levels of the recursion. Once the stop flag is set, the levels
 * unwind and the result is dropped.
 */
#include "preprocessor/QuarnPreprocessor.h"

#include "base/StdTextFile.h"
#include "platform/HostFileSystem.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// A path in a message: as the user's shell writes it.
CStdString Shown(const CStdString& pathText)
{
    return CStdPath(pathText).GetHostText();
}

bool IsSeparatorChar(char ch)
{
    return ch == '\\' || ch == '/';
}

// A named parse-tree node (not a token leaf, whose label is its text).
bool IsNamedNode(const CRumaParseTree& tree, int node)
{
    return tree.IsNode(node) && tree.ItemAt(node).iName >= 0;
}

// The check for a named node matters: a token leaf's label is its source text, so a plain word
// "copy" in the source would otherwise pass for a statement.
bool HasNamedLabel(const CRumaParseTree& tree, int node, const char* label)
{
    return IsNamedNode(tree, node) && tree.GetNodeName(node) == label;
}

// The pieces are joined without a separator, since blanks between words are pieces of their own.
// Used here for messages.
CStdString JoinPieces(const CStdArray<CStdString>& pieces)
{
    CStdString text;
    for (int i = 0; i < pieces.GetSize(); ++i)
        text += pieces[i];
    return text;
}

// True when an earlier edit changed part of the source range already (a
// Replaced or removed part, or a range the map cannot place): such text is
// no longer there to be matched.
bool IsChangedSrcRange(const CQuarnIndexMap& map, int start, int length)
{
    // The walk goes node by node, not byte by byte: look up the node at pos, then jump to its end.
    // For start 10 and length 10 with a Normal node over 0 to 15, the second lookup is at 15.
    const int end = start + length;
    for (int pos = start; pos < end;)
    {
        int first = -1;
        int last = -1;
        if (!map.FindSrcRange(pos, 1, first, last))
            return true;
        const CQuarnIndexMapNode node = map.GetNode(first);
        if (node.iType != QUARN_NODE_NORMAL)
            return true;
        // A node that does not reach past pos would keep the loop on the spot, so it counts as
        // changed.
        const int next = node.iSrcStart + node.iSrcLength;
        if (next <= pos)
            return true;
        pos = next;
    }
    return false;
}

// True when the source range is now exactly one Replaced node: the proof
// that a replacement was made rather than refused.
bool IsReplacedExactly(const CQuarnIndexMap& map, int start, int length)
{
    // One node has to cover the range with the same start and length; a Replaced node that is
    // larger, or a range split over two nodes, is no proof.
    int first = -1;
    int last = -1;
    if (!map.FindSrcRange(start, length, first, last) || first != last)
        return false;
    const CQuarnIndexMapNode node = map.GetNode(first);
    return node.iType == QUARN_NODE_REPLACED && node.iSrcStart == start && node.iSrcLength == length;
}

// Deletes a source range. A range that holds parts deleted before (removed
// tokens inside a statement) has its remaining Normal parts deleted one by
// one; any other kind of node in it refuses the deletion.
bool DeleteSrcRange(CQuarnIndexMap& map, int start, int length)
{
    // The whole range is tried first, and the walk below is needed only when the map refuses that.
    if (map.DeleteSrc(start, length))
        return true;
    const int end = start + length;
    // The parts are collected before any is deleted: deleting changes the nodes the walk reads,
    // and a node of a refusing kind is found while the map is still as it was. With range 10 to 20
    // over Normal 5 to 15, Deleted 15 to 17 and Normal 17 to 30, the parts are (10, 5) and (17,
    // 3): both ends are clipped to the range.
    std::vector<std::pair<int, int>> parts;
    for (int pos = start; pos < end;)
    {
        int first = -1;
        int last = -1;
        if (!map.FindSrcRange(pos, 1, first, last))
            return false;
        const CQuarnIndexMapNode node = map.GetNode(first);
        const int next = node.iSrcStart + node.iSrcLength;
        if (next <= pos)
            return false;
        if (node.iType == QUARN_NODE_NORMAL)
            parts.emplace_back(pos, std::min(next, end) - pos);
        else if (node.iType != QUARN_NODE_DELETED)
            return false;
        pos = next;
    }
    for (const auto& part : parts)
    {
        if (!map.DeleteSrc(part.first, part.second))
            return false;
    }
    return true;
}

} // namespace

// ============================================================================
// Construction and assignment
// ============================================================================

CQuarnPreprocessor::CQuarnPreprocessor()
{
    // Missing names are kept without regard to case, so a member asked for in two spellings is
    // listed once. The chain compares with case, as its entries are paths with the case found on
    // disk.
    astrMissing.SetCaseSensitive(false);
    astrIncludeChain.SetCaseSensitive(true);
}

// The default constructor runs first to set up the case rules and the state CopyFrom leaves out.
CQuarnPreprocessor::CQuarnPreprocessor(const CQuarnPreprocessor& other) : CQuarnPreprocessor()
{
    CopyFrom(other);
}

CQuarnPreprocessor& CQuarnPreprocessor::operator=(const CQuarnPreprocessor& other)
{
    if (&other != this)
        CopyFrom(other);
    return *this;
}

CQuarnPreprocessor::~CQuarnPreprocessor() = default;

// Copies the setup, the message text and the map. The error count, the warnings and the stop flag
// are not taken over; BeginMessages sets them anew at the next Preprocess.
void CQuarnPreprocessor::CopyFrom(const CQuarnPreprocessor& other)
{
    bAuxFlag = other.bAuxFlag;
    bWriteOnError = other.bWriteOnError;
    iEditMode = other.iEditMode;
    pathBase = other.pathBase;
    pathAuxDir = other.pathAuxDir;
    tblSettings = other.tblSettings;
    strMessage = other.strMessage;
    astrIncludeDirs = other.astrIncludeDirs;
    aastrLibraries = other.aastrLibraries;
    astrMissing = other.astrMissing;
    parser = other.parser;
    indexMap = other.indexMap;
    // Both objects share one cache from here on. SetIncludeDirs, InitRest and Reset give their own
    // object a new cache instead of emptying the shared one, so the other object keeps its
    // entries.
    m_pIncludeCache = other.m_pIncludeCache;
    m_nMaxNesting = other.m_nMaxNesting;
    m_nMaxLength = other.m_nMaxLength;
    m_nMaxNodes = other.m_nMaxNodes;
    // The recursion list belongs to the expansion running in this object.
}

// Returns to the default limits and edit mode and drops the loaded grammar, so a new Init has to
// follow before a text can be parsed with one.
void CQuarnPreprocessor::Reset()
{
    bAuxFlag = true;
    bWriteOnError = true;
    pathBase.Clear();
    tblSettings.Clear();
    strMessage.Empty();
    astrIncludeDirs.RemoveAll();
    aastrLibraries.RemoveAll();
    astrMissing.RemoveAll();
    astrMissing.SetCaseSensitive(false);
    parser.Reset();
    indexMap.Reset();
    iEditMode = 1;
    m_aReplaceInEffect.RemoveAll();
    m_pIncludeCache = std::make_shared<CQuarnIncludeCache>();
    m_nErrors = 0;
    m_astrWarnings.RemoveAll();
    m_bStopped = false;
    m_nMaxNesting = kMaxIncludeNesting;
    m_nMaxLength = kMaxExpandedLength;
    m_nMaxNodes = kMaxIndexMapNodes;
}

// ============================================================================
// Initialisers and setters
// ============================================================================

bool CQuarnPreprocessor::InitRest(const CStdArray<CStdString>& includeDirs,
                                  const CStdArray<CStdArray<CStdString>>& libraries, const CStdPropValueTable& settings,
                                  bool bAux, bool bWriteOnErrorFlag)
{
    // Common end of Init and InitFromText. It is reached only after the grammar has loaded, so a
    // failed load leaves the earlier directories and settings in place.
    SetIncludeDirs(includeDirs, libraries);
    // The grammar may have changed: nothing parsed before applies.
    m_pIncludeCache = std::make_shared<CQuarnIncludeCache>();
    tblSettings = settings;
    bAuxFlag = bAux;
    bWriteOnError = bWriteOnErrorFlag;
    return true;
}

bool CQuarnPreprocessor::Init(const CStdString& grammarPath, const CStdArray<CStdString>& includeDirs,
                              const CStdPropValueTable& settings, bool bCompiled, bool bAux, bool bWriteOnErrorFlag)
{
    // The empty library list makes SetIncludeDirs set up one empty list per directory.
    return Init(grammarPath, includeDirs, CStdArray<CStdArray<CStdString>>(), settings, bCompiled, bAux,
                bWriteOnErrorFlag);
}

bool CQuarnPreprocessor::Init(const CStdString& grammarPath, const CStdArray<CStdString>& includeDirs,
                              const CStdArray<CStdArray<CStdString>>& libraries, const CStdPropValueTable& settings,
                              bool bCompiled, bool bAux, bool bWriteOnErrorFlag)
{
    // Without a grammar in use, grammarPath and bCompiled are ignored and the parser is left
    // alone. A load error goes to strMessage without raising m_nErrors, and the next Preprocess
    // empties strMessage, so it must be read before that.
    if (UsesGrammar() && !parser.Load(grammarPath, bCompiled))
    {
        strMessage.AppendFormat("%s\n", parser.GetMessage().GetString());
        return false;
    }
    return InitRest(includeDirs, libraries, settings, bAux, bWriteOnErrorFlag);
}

// Same steps as Init, but the token definitions and the grammar come as text, and no libraries can
// be given.
bool CQuarnPreprocessor::InitFromText(const CStdString& tokenDefinitionText, const CStdString& grammarText,
                                      const CStdArray<CStdString>& includeDirs, const CStdPropValueTable& settings,
                                      bool bAux, bool bWriteOnErrorFlag)
{
    if (UsesGrammar() && !parser.Create(tokenDefinitionText, grammarText, ACTION_MODE_EXPLICIT, false))
    {
        strMessage.AppendFormat("%s\n", parser.GetMessage().GetString());
        return false;
    }
    return InitRest(includeDirs, CStdArray<CStdArray<CStdString>>(), settings, bAux, bWriteOnErrorFlag);
}

// A path set here keeps Preprocess from deriving a base directory from its arguments.
void CQuarnPreprocessor::SetBasePath(const CStdPath& path)
{
    pathBase = path;
    indexMap.SetBasePath(pathBase);
}

void CQuarnPreprocessor::SetIncludeDirs(const CStdArray<CStdString>& includeDirs,
                                        const CStdArray<CStdArray<CStdString>>& libraries)
{
    // Candidates are made by plain concatenation, so every directory ends
    // with a separator.
    m_pIncludeCache = std::make_shared<CQuarnIncludeCache>();
    astrIncludeDirs.RemoveAll();
    for (int i = 0; i < includeDirs.GetSize(); ++i)
    {
        CStdString dir = includeDirs[i];
        // An empty entry stays empty: a separator added to it would turn the current directory
        // into the root. "inc" gets a separator, "inc/" is kept as it is.
        if (!dir.IsEmpty() && !IsSeparatorChar(dir[dir.GetLength() - 1]))
            dir += "\\";
        astrIncludeDirs.Add(dir);
    }
    if (libraries.IsEmpty())
    {
        // Keeps the library array as long as the directory array, with an empty list for each
        // directory.
        aastrLibraries.RemoveAll();
        aastrLibraries.SetSize(astrIncludeDirs.GetSize());
    }
    else
    {
        aastrLibraries = libraries;
    }
}

// m_nErrors counts what passes through here. Other messages are appended to strMessage directly:
// they do not raise the count, but they still make Preprocess return false.
void CQuarnPreprocessor::AddError(const CStdString& text)
{
    strMessage.AppendFormat("Error: %s\n", text.GetString());
    ++m_nErrors;
}

// Starts a run. astrMissing is left alone, so missing names add up over several Preprocess calls
// until ClearMessages or Reset empties it.
void CQuarnPreprocessor::BeginMessages()
{
    strMessage.Empty();
    m_nErrors = 0;
    m_astrWarnings.RemoveAll();
    m_bStopped = false;
}

// A value of zero or less leaves that limit as it is, so a caller can change one of the three
// alone.
void CQuarnPreprocessor::SetExpansionLimits(int nMaxNesting, int nMaxLength, int nMaxNodes)
{
    if (nMaxNesting > 0)
        m_nMaxNesting = nMaxNesting;
    if (nMaxLength > 0)
        m_nMaxLength = nMaxLength;
    if (nMaxNodes > 0)
        m_nMaxNodes = nMaxNodes;
}

CStdString CQuarnPreprocessor::NestingReason() const
{
    CStdString reason;
    reason.Format("members nested more than %d levels deep", m_nMaxNesting);
    return reason;
}

CStdString CQuarnPreprocessor::SizeReason() const
{
    CStdString reason;
    reason.Format("the expanded text would pass %d characters or its index map %d nodes", m_nMaxLength, m_nMaxNodes);
    return reason;
}

// The first stop is the one reported; later calls return at once while the recursion unwinds.
// Setting m_bStopped makes Parse, DoInclude and DoCopy return early, and Preprocess then resets
// the map and writes nothing.
void CQuarnPreprocessor::StopExpansion(const CStdString& source, const CStdString& reason, const CStdString& chain)
{
    if (m_bStopped)
        return;
    m_bStopped = true;
    CStdString text;
    text.Format("The expansion of '%s' stops: %s: %s; nothing is written for it.", Shown(source).GetString(),
                reason.GetString(), chain.GetString());
    AddError(text);
}

// Returns the offset of the first control byte other than tab, line feed, form feed and carriage
// return, or -1. Bytes from 0x80 up pass, so UTF-8 and 8-bit code pages count as text.
int CQuarnPreprocessor::FindNonTextByte(const CStdString& text)
{
    const std::string& bytes = text.Str();
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // fall under the 0x20 test.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || c == 0x7F)
            return static_cast<int>(i);
    }
    return -1;
}

int CQuarnPreprocessor::FindNonText(const CStdTextFile& file)
{
    // The position of a NUL comes from the file object, and it wins even when another control byte
    // stands earlier in the text.
    const int nul = file.GetFirstNulPosition();
    return nul >= 0 ? nul : FindNonTextByte(file.GetText());
}

void CQuarnPreprocessor::RefuseNonText(const CStdString& pathText, const CStdTextFile& file, int position)
{
    const CStdString& text = file.GetText();
    int line = 1;
    int column = 1;
    for (int i = 0; i < position && i < text.GetLength(); ++i)
    {
        column = text[i] == '\n' ? 1 : column + 1;
        line += text[i] == '\n' ? 1 : 0;
    }
    // At the NUL position the value is known to be 0 and is not looked up in the text.
    const unsigned char byte =
        position == file.GetFirstNulPosition() ? 0 : static_cast<unsigned char>(text.SafeGetAt(position));
    CStdString reason;
    reason.Format("'%s' is no text file (byte 0x%02X at line %d, column %d): it is not read",
                  Shown(pathText).GetString(), byte, line, column);
    AddError(reason);
}

// Lists the whole set of pairs, because ApplySourcePairs returns -1 without telling which pair
// failed.
void CQuarnPreprocessor::ReportReplacingError(const CQuarnReplacementArray& pairs, const CStdString& pathText)
{
    strMessage += "Error in replacing:\n";
    for (int i = 0; i < pairs.GetSize(); ++i)
        strMessage.AppendFormat("- %s -> %s\n", JoinPieces(pairs[i].astrFrom).GetString(),
                                JoinPieces(pairs[i].astrTo).GetString());
    strMessage.AppendFormat("In %s\n", Shown(pathText).GetString());
}

void CQuarnPreprocessor::ReportReplacingError(const CQuarnReplacement& pair, const CStdString& pathText)
{
    strMessage += "Error in replacing:\n";
    strMessage.AppendFormat("- %s -> %s\n", JoinPieces(pair.astrFrom).GetString(), JoinPieces(pair.astrTo).GetString());
    strMessage.AppendFormat("In %s\n", Shown(pathText).GetString());
}

bool CQuarnPreprocessor::WriteResult(const CStdPath& outputPath, const CStdPath& indexMapPath, CStdString expandedText)
{
    // Holding back the output because of messages is no write failure, so the result is true;
    // Preprocess still returns false, as strMessage is not empty.
    if (!bWriteOnError && !strMessage.IsEmpty())
        return true;
    CStdTextFile output;
    output.SetText(std::move(expandedText));
    // The text is written before the map: when this fails, no map is exported that would describe
    // a text that is not there.
    if (!output.Write(outputPath, false, false))
    {
        CStdString text;
        text.Format("Failed to write pre-processed source as '%s': %s", outputPath.GetHostText().GetString(),
                    output.GetError().GetString());
        AddError(text);
        return false;
    }
    if (indexMapPath.IsEmpty())
        return true;
    if (!indexMap.Export(indexMapPath))
    {
        CStdString text;
        // The map's own message names the file it wrote and why it failed.
        CStdString detail = indexMap.GetMessage();
        // Keeps the map's message on one line inside the error text.
        detail.Replace("\n", " ");
        text.Format("Failed export index map '%s': %s", indexMapPath.GetHostText().GetString(), detail.GetString());
        AddError(text);
        return false;
    }
    // Set only after a successful export, so path and count describe maps that were written.
    m_pathExportedMap = CQuarnIndexMap::ExportPath(indexMapPath);
    ++m_nExportedMaps;
    return true;
}

// ============================================================================
// Virtual operations
// ============================================================================

CQuarnPreprocessor* CQuarnPreprocessor::Clone() const
{
    // The caller owns the new object. A derived class has to override this, or a clone would lose
    // its derived part.
    return new CQuarnPreprocessor(*this);
}

const CStdPathArray& CQuarnPreprocessor::GetReferencedIncludes() const
{
    // This class keeps no list of its own. The static object lets the reference stay valid after
    // the call.
    static const CStdPathArray none;
    return none;
}

// Unlike BeginMessages, this also empties the list of missing names, and it leaves the stop flag
// as it is.
void CQuarnPreprocessor::ClearMessages()
{
    astrMissing.RemoveAll();
    astrMissing.SetCaseSensitive(false);
    strMessage.Empty();
    m_nErrors = 0;
    m_astrWarnings.RemoveAll();
}

// Returns true only when the result was handled and no message of any kind was added. On success
// of the map creation, sourcePath is changed to the path as the map holds it.
bool CQuarnPreprocessor::Preprocess(CStdPath& sourcePath, const CStdPath& outputPath, const CStdPath& indexMapPath)
{
    BeginMessages();
    if (pathBase.IsEmpty())
    {
        // The base directory is that of the index map file, or of the source when no map is asked
        // for. It is stored in pathBase, so later calls use the same one until it is set or reset.
        CStdPath dir(indexMapPath.IsEmpty() ? sourcePath : indexMapPath);
        dir.SetFileName(CStdString());
        pathBase = dir;
    }
    indexMap.SetBasePath(pathBase);

    CStdTextFile source;
    if (!source.Read(sourcePath, false, true))
    {
        AddError(source.GetError());
        return false;
    }
    const int nonText = FindNonText(source);
    if (nonText >= 0)
    {
        RefuseNonText(sourcePath.GetPath(), source, nonText);
        m_bStopped = true;
        return false;
    }
    const CStdString text = source.GetText();

    indexMap.SetEditMode(iEditMode);
    // Create returns the reason for a failure; an empty text means success.
    const CStdString created = indexMap.Create(sourcePath, text);
    if (!created.IsEmpty())
    {
        strMessage.AppendFormat("Cannot create index map for file '%s': %s\n", sourcePath.GetHostText().GetString(),
                                created.GetString());
        return false;
    }
    // Creating a map starts it in the default edit mode.
    indexMap.SetEditMode(iEditMode);

    // ApplySourcePair looks the text up in the map by its path and fails when the path is unknown,
    // so Parse must get the map's own spelling.
    sourcePath = indexMap.GetSourcePath();
    // Kept expansions and use counts belong to one source file; entries from an earlier run must
    // not be offered in this one.
    m_expansions.clear();
    m_expansionUses.clear();
    m_visitedKeys.clear();
    CQuarnReplacementArray pairs;
    m_aReplaceInEffect.RemoveAll();
    Parse(sourcePath.GetPath(), text, indexMap, pairs, 0);
    m_aReplaceInEffect.RemoveAll();
    m_expansions.clear();
    if (m_bStopped)
    {
        // Drops the half-expanded map, so that a caller cannot take it for a result.
        indexMap.Reset();
        return false;
    }

    const bool bWritten = WriteResult(outputPath, indexMapPath, indexMap.GetExpText());
    return bWritten && strMessage.IsEmpty();
}

// Applies the three kinds of edits to map in a fixed order: generated tokens out, replacements,
// then members in. Members come last because their text has already had its pairs applied by its
// own Parse call and must not be matched again by this text's pairs. When parsing fails, a message
// is added and the map stays unedited, so the text goes on unexpanded.
void CQuarnPreprocessor::Parse(const CStdString& pathText, const CStdString& text, CQuarnIndexMap& map,
                               CQuarnReplacementArray& pairs, int depth)
{
    if (m_bStopped)
        return;
    // A member copied before is not parsed again: its tree depends on its
    // text and the grammar alone (the pairs in force are applied to the map).
    std::shared_ptr<const CRumaParseTree> parsed;
    // The top text is neither looked up nor stored in the cache; only members can be copied more
    // than once.
    if (depth > 0)
        parsed = m_pIncludeCache->FindTree(pathText, text);
    if (!parsed)
    {
        if (!parser.Parse(text))
        {
            strMessage.AppendFormat("Failed to parse '%s': %s\n", Shown(pathText).GetString(),
                                    parser.GetMessage().GetString());
            return;
        }
        // The tree is taken out of the parser because DoCopy parses members with the same parser
        // while this tree is still being walked. Shared ownership keeps it alive even if the cache
        // lets go of it.
        auto fresh = std::make_shared<CRumaParseTree>();
        parser.TakeParseTree(*fresh);
        parsed = fresh;
        if (depth > 0)
            m_pIncludeCache->StoreTree(pathText, parsed);
    }
    const CRumaParseTree& tree = *parsed;
    CollectReplacements(tree, pathText, text, map);
    DoReplace(tree, pathText, text, map, pairs);
    DoCopy(tree, pathText, text, map, pairs, depth);
}

// Despite its name this edits the map: each token whose definition name starts with "x_" becomes a
// pair without replacement text, which ApplySourcePair carries out as a deletion.
void CQuarnPreprocessor::CollectReplacements(const CRumaParseTree& tree, const CStdString& pathText,
                                             const CStdString& text, CQuarnIndexMap& map)
{
    (void)text;
    const CRumaTokenStream& stream = tree.tokens;
    const int nDefinitions = stream.tokenDefs->GetTokenCount();
    // Bucket of each generated definition, in definition order; the pairs
    // go by definition, and within one by stream order.
    std::vector<int> bucketOf(static_cast<size_t>(nDefinitions), -1);
    int nBuckets = 0;
    // The names are tested once per definition, not once per token. For the definitions word, X_a
    // and x_b, bucketOf becomes -1, 0, 1 and there are two buckets.
    for (int id = 0; id < nDefinitions; ++id)
    {
        if (IsGeneratedName(tree, stream.tokenDefs->GetTokenName(id)))
            bucketOf[static_cast<size_t>(id)] = nBuckets++;
    }
    if (nBuckets == 0)
        return;
    std::vector<std::vector<int>> buckets(static_cast<size_t>(nBuckets));
    for (int t = 0; t < stream.GetCount(); ++t)
    {
        const int id = stream.aTokens.GetData()[t].idToken;
        // Ids outside the definition table are passed over, as they would index beyond bucketOf.
        if (id >= 0 && id < nDefinitions && bucketOf[static_cast<size_t>(id)] >= 0)
            buckets[static_cast<size_t>(bucketOf[static_cast<size_t>(id)])].push_back(t);
    }
    // One pair per token, made in place.
    std::size_t nPairs = 0;
    for (const std::vector<int>& bucket : buckets)
        nPairs += bucket.size();
    CQuarnReplacementArray pairs;
    if (nPairs > 0 && pairs.SetSize(static_cast<int>(nPairs)) != NStdArrayArray::STDARRAY_OK)
        return;
    // k runs on across the buckets and ends at nPairs, the size the array was given.
    int k = 0;
    for (const std::vector<int>& bucket : buckets)
    {
        for (const int t : bucket)
            pairs[k++].SetSourceAt(stream.aTokens.GetData()[t].iOffset, stream.GetTokenText(t));
    }
    if (!pairs.IsEmpty() && ApplySourcePairs(map, pairs, pathText) == -1)
        ReportReplacingError(pairs, pathText);
}

void CQuarnPreprocessor::DoReplace(const CRumaParseTree& tree, const CStdString& pathText, const CStdString& text,
                                   CQuarnIndexMap& map, CQuarnReplacementArray& pairs)
{
    // The REPLACING pairs of the COPY statements that led here apply to the
    // whole text, before any REPLACE.
    if (!pairs.IsEmpty() && ApplySourcePairs(map, pairs, pathText) == -1)
    {
        ReportReplacingError(pairs, pathText);
        return;
    }

    CStdArray<int> statements;
    FindNamedNodes(tree, "replace", statements);

    // The REPLACE in effect at the COPY statement that included this text
    // holds up to the text's own first REPLACE statement.
    const int firstOffset = statements.IsEmpty() ? -1 : tree.GetNodeOffset(statements[0]);
    // An end of 0 in SetRange means no end. So a first REPLACE at offset 0 must be kept out here,
    // or the inherited pairs would cover the whole text instead of none of it. With the first
    // REPLACE at 120 the range is 0 to 120; without any it is 0 to 0, the whole text.
    if (!m_aReplaceInEffect.IsEmpty() && firstOffset != 0)
    {
        // The ranges are set on a copy: DoCopy still needs the unrestricted pairs to pass them on
        // to members.
        CQuarnReplacementArray inherited = m_aReplaceInEffect;
        for (int i = 0; i < inherited.GetSize(); ++i)
            inherited[i].SetRange(0, firstOffset > 0 ? firstOffset : 0);
        if (ApplySourcePairs(map, inherited, pathText) == -1)
        {
            ReportReplacingError(inherited, pathText);
            return;
        }
    }

    // Pairs of all REPLACE statements are gathered first and applied after the loop. By then the
    // statements themselves are deleted, so no pair can rewrite the operands of a REPLACE.
    CQuarnReplacementArray local;
    for (int k = 0; k < statements.GetSize(); ++k)
    {
        const int node = statements[k];
        const int o = tree.GetNodeOffset(node);
        const int l = tree.GetNodeLength(node);
        if (o < 0 || l <= 0)
            continue;
        // Each REPLACE holds up to the next one (which may switch it off).
        int end = 0;
        // Finds the first later statement that starts at or after this one's end. With statements
        // at 0 (length 40) and at 200, the first holds from 40 to 200; the last one keeps end 0
        // and holds to the end of the text.
        for (int n = k + 1; n < statements.GetSize() && end == 0; ++n)
        {
            const int next = tree.GetNodeOffset(statements[n]);
            if (next >= o + l)
                end = next;
        }
        DoReplacing(local, tree, node, pathText, text, o + l, end);
        // The statement itself is removed from the result, also when it has no operands.
        CQuarnReplacement erase = MakeDeletePair(text, o, l);
        ApplyOrReport(map, erase, pathText);
    }
    if (!local.IsEmpty() && ApplySourcePairs(map, local, pathText) == -1)
        ReportReplacingError(local, pathText);
}

void CQuarnPreprocessor::DoCopy(const CRumaParseTree& tree, const CStdString& pathText, const CStdString& text,
                                CQuarnIndexMap& map, CQuarnReplacementArray& pairs, int depth)
{
    CStdArray<int> statements;
    FindNamedNodes(tree, "copy", statements);
    if (statements.IsEmpty())
        return;
    CStdArray<int> replaces;
    FindNamedNodes(tree, "replace", replaces);

    // A member gets the REPLACE in effect where its COPY statement stands:
    // the last REPLACE before it in this text, else the one this text got.
    const CQuarnReplacementArray inherited = m_aReplaceInEffect;
    // Begins with what this text was given and changes as REPLACE statements are passed.
    CQuarnReplacementArray current = inherited;
    int nextReplace = 0;
    for (int i = 0; i < statements.GetSize(); ++i)
    {
        const int node = statements[i];
        const int offset = tree.GetNodeOffset(node);
        if (offset < 0)
            continue;
        // Both lists are in text order, so nextReplace moves forward only and each REPLACE is
        // evaluated once. One at or after the COPY stays for a later COPY.
        for (; nextReplace < replaces.GetSize(); ++nextReplace)
        {
            const int r = replaces[nextReplace];
            const int at = tree.GetNodeOffset(r);
            if (at >= offset)
                break;
            if (at < 0)
                continue;
            // A REPLACE takes the place of the one before instead of adding to it; one without
            // pairs leaves current empty, which switches replacing off. The range 0 to 0 lets the
            // pairs cover the whole member.
            current.RemoveAll();
            DoReplacing(current, tree, r, pathText, text, 0, 0);
        }
        // Each COPY in the top text starts a new chain. On deeper levels DoInclude cuts the chain
        // back to the level's own length.
        if (depth == 0)
            astrIncludeChain.RemoveAll();
        // Has to be set before DoInclude, which uses it in the expansion key and whose nested
        // Parse reads it in DoReplace.
        m_aReplaceInEffect = current;
        DoInclude(tree, pathText, text, map, node, pairs, depth);
        if (m_bStopped)
            break;

        CQuarnReplacement lineBreak;
        // A line feed is put in at the statement's offset, whether or not a member was found. The
        // pair matches nothing, so its length is 0 and ApplySourcePair takes its insertion branch.
        lineBreak.SetInsertAt(offset, "\n", pathText, -1);
        if (ApplySourcePair(map, lineBreak, pathText) == -1)
        {
            ReportReplacingError(lineBreak, pathText);
            break;
        }
    }
    // Also reached after a break, so the caller's level finds its own pairs again.
    m_aReplaceInEffect = inherited;
}

// Handles one COPY statement. The pair starts as a deletion and is turned into a replacement by a
// map when a member yields text, so a member that is missing, unreadable, empty or recursive
// leaves the statement deleted and a message behind. After a stop nothing is applied.
void CQuarnPreprocessor::DoInclude(const CRumaParseTree& tree, const CStdString& pathText, const CStdString& text,
                                   CQuarnIndexMap& map, int node, CQuarnReplacementArray& pairs, int depth)
{
    const int f = tree.GetNodeOffset(node);
    const int g = tree.GetNodeLength(node);
    if (f < 0 || g <= 0)
        return;

    const int fileNode = FindFirstNamed(tree, "file", tree.FirstChild(node));
    CStdString name = fileNode == -1 ? CStdString() : tree.GetNodeName(tree.FirstChild(fileNode));
    NormalizeFileName(name);
    const int libraryNode = FindFirstNamed(tree, "library", tree.FirstChild(node));
    CStdString library = libraryNode == -1 ? CStdString() : tree.GetNodeName(tree.FirstChild(libraryNode));
    // The library now ends in a separator unless it is empty, so library + name is a path in both
    // cases.
    NormalizeDirName(library);

    // The statement's REPLACING pairs, then those of the statements that led
    // here: they apply to this member and what it copies, not to the COPY
    // statements that follow this one.
    CQuarnReplacementArray memberPairs;
    // The order gives the statement's own pairs the first turn: text they replaced is not matched
    // again by pairs from further out.
    DoReplacing(memberPairs, tree, node, pathText, text, 0, 0);
    for (int i = 0; i < pairs.GetSize(); ++i)
        memberPairs.Add(pairs[i]);

    CQuarnReplacement pair = MakeDeletePair(text, f, g);
    // The pair holds a pointer to this map, so it is declared here to live until ApplyOrReport at
    // the end.
    CQuarnIndexMap memberMap;
    if (!IsContainedName(name) || !IsContainedName(library))
    {
        strMessage.AppendFormat("Could not find '%s' (included from '%s'): the name is refused, since a drive, "
                                "a root, a '..' step or a wildcard could reach outside the include directories\n",
                                (library + name).GetString(), Shown(pathText).GetString());
        astrMissing.FindOrAdd(library + name);
    }
    else if (!FindInIncludeDirs(name, library))
    {
        FindInclude(pathText, name);
    }
    else
    {
        // FindInIncludeDirs has changed name to the path it found. The key only identifies the
        // member; the chain and m_visitedKeys must use the same form, since FindExpansion compares
        // them.
        const CStdString key = library.IsEmpty() ? name : library + "\\" + name;
        // Removes what earlier COPY statements of this text left behind. In member A at depth 1,
        // after B and its member C the chain is A, B, C; cut to 1 it is A again, so a second copy
        // of B is not taken for recursion.
        if (depth >= 1 && astrIncludeChain.GetSize() >= depth)
            astrIncludeChain.SetSize(depth);
        // Stays empty when expansions are not reused or a pair cannot be put into a key; the empty
        // key also keeps StoreExpansion from being called.
        std::string expansionKey;
        const SExpansion* pKnown = nullptr;
        if (ReusesExpansions() && MakeExpansionKey(name, memberPairs, expansionKey))
            pKnown = FindExpansion(expansionKey);
        if (astrIncludeChain.Find(key) >= 0)
        {
            // The member is already being expanded further up, so it is left out here and the run
            // goes on.
            strMessage.AppendFormat("Endless recursion of '%s' ('%s')\n", Shown(key).GetString(),
                                    Shown(pathText).GetString());
        }
        else if (depth + 1 > m_nMaxNesting)
        {
            // With a limit of 1, the top text at depth 0 may copy members, but a COPY inside one
            // of them at depth 1 stops the run.
            StopExpansion(indexMap.GetSourcePath().GetPath(), NestingReason(), IncludeChainText(key));
            return;
        }
        else if (pKnown != nullptr)
        {
            // The same member under the same pairs expanded before in this
            // file, without a message: its map is put in as it was.
            astrIncludeChain.FindOrAdd(key);
            // An enclosing member that is stored later must list these members too, as if they had
            // been expanded here.
            m_visitedKeys.insert(m_visitedKeys.end(), pKnown->keys.begin(), pKnown->keys.end());
            if (pKnown->map.GetExpLength() > 0)
                pair.SetSourceMapAt(f, text.Mid(f, g), const_cast<CQuarnIndexMap*>(&pKnown->map));
        }
        else
        {
            astrIncludeChain.FindOrAdd(key);
            // The keys from this index on belong to this member and what it copies.
            const std::size_t nVisited = m_visitedKeys.size();
            m_visitedKeys.push_back(key.Str());
            // Both values are compared after the expansion: one that added a message or a missing
            // name is not kept, because reusing it would leave the message out.
            const int nMessage = strMessage.GetLength();
            const int nMissing = astrMissing.GetSize();
            // A member's text is read once per run.
            CStdString memberText;
            bool bRead = m_pIncludeCache->FindText(name, memberText);
            if (!bRead)
            {
                CStdTextFile file;
                bRead = file.Read(CStdPath(name), false, true);
                if (!bRead)
                    strMessage.AppendFormat("Could not read '%s' (included from '%s'): %s\n", Shown(name).GetString(),
                                            Shown(pathText).GetString(), file.GetError().GetString());
                // A member that is no text is not put in.
                const int nonText = bRead ? FindNonText(file) : -1;
                if (nonText >= 0)
                {
                    RefuseNonText(name, file, nonText);
                    bRead = false;
                }
                else
                {
                    memberText = file.GetText();
                }
                // An unreadable, non-text or empty member is not stored, so each COPY of it reads
                // it again and reports it with its own including file.
                if (bRead && !memberText.IsEmpty())
                    m_pIncludeCache->StoreText(name, memberText);
            }
            if (bRead && memberText.IsEmpty())
            {
                strMessage.AppendFormat("Included file '%s' is empty (included from '%s')\n", Shown(name).GetString(),
                                        Shown(pathText).GetString());
            }
            else if (bRead)
            {
                memberMap.SetEditMode(iEditMode);
                memberMap.SetBasePath(pathBase);
                // A creation error is reported at once, but the test of the map below decides
                // whether the member is parsed.
                const CStdString created = memberMap.Create(CStdPath(name), memberText);
                if (!created.IsEmpty())
                    strMessage.AppendFormat("%s\n", created.GetString());
                memberMap.SetEditMode(iEditMode);
                if (!memberMap.IsEmpty() && memberMap.GetResourceCount() > 0)
                {
                    const CStdString memberPath = memberMap.GetSourcePath().GetPath();
                    // The recursion works on the member's own map, under the path that map knows,
                    // with memberPairs as the pairs that led there.
                    Parse(memberPath, memberText, memberMap, memberPairs, depth + 1);
                    if (m_bStopped)
                        return;
                    if (!expansionKey.empty() && strMessage.GetLength() == nMessage &&
                        astrMissing.GetSize() == nMissing)
                        StoreExpansion(expansionKey, memberMap, nVisited);
                    // A member that expands to nothing leaves no text to
                    // put in: the statement is deleted.
                    if (memberMap.GetExpLength() > 0)
                        pair.SetSourceMapAt(f, text.Mid(f, g), &memberMap);
                }
            }
        }
        // The member's text goes in only while the result stays within the limits.
        if (pair.pMap != nullptr &&
            !IsWithinLimits(static_cast<std::int64_t>(map.GetExpLength()) - g + pair.pMap->GetExpLength(),
                            static_cast<std::int64_t>(map.GetNodeCount()) + pair.pMap->GetNodeCount()))
        {
            // The projected length takes the statement out and the member in: 1000 characters, a
            // statement of 20 and a member of 500 give 1480. The sum is made in 64 bits so that it
            // cannot overflow int, and it is tested before the map is changed.
            StopExpansion(indexMap.GetSourcePath().GetPath(), SizeReason(), IncludeChainText(key));
            return;
        }
    }
    ApplyOrReport(map, pair, pathText);
}

// Gives file names without directories, such as "main > a > b". The next member is added only if
// the chain lacks it: a nesting stop comes before it was added, a size stop after.
CStdString CQuarnPreprocessor::IncludeChainText(const CStdString& next) const
{
    CStdString chain = indexMap.GetSourcePath().GetFileName();
    for (int i = 0; i < astrIncludeChain.GetSize(); ++i)
        chain += " > " + CStdPath(astrIncludeChain[i]).GetFileName();
    if (astrIncludeChain.Find(next) < 0)
        chain += " > " + CStdPath(next).GetFileName();
    return chain;
}

// ---- expansions reused within a file ---------------------------------------------

namespace {

// The length in front keeps neighbouring texts apart: "ab", "c" gives 2:ab1:c, while "a", "bc"
// gives 1:a2:bc.
void AppendKeyText(std::string& key, const CStdString& text)
{
    key += std::to_string(text.GetLength());
    key += ':';
    key += text.Str();
}

// The count comes first and a semicolon ends the list: 3 and 7 give 2,3,7; and an empty list gives
// 0;
void AppendKeyInts(std::string& key, const CStdArray<int>& values)
{
    key += std::to_string(values.GetSize());
    for (const int v : values)
    {
        key += ',';
        key += std::to_string(v);
    }
    key += ';';
}

// Every field of the pairs, in order; false for a pair that carries a map.
bool AppendKeyPairs(std::string& key, const CQuarnReplacementArray& pairs)
{
    // A field added to the pair has to be added here as well, or two different sets of pairs would
    // share one expansion. On false the key is half written, and the caller clears it.
    key += std::to_string(pairs.GetSize());
    key += '[';
    for (const CQuarnReplacement& p : pairs)
    {
        if (p.pMap != nullptr)
            return false;
        key += p.bMatchCase ? 'c' : 'n';
        key += p.bAuxMark ? 'a' : 'n';
        key += std::to_string(p.iMatchMode) + ',' + std::to_string(p.iStart) + ',' + std::to_string(p.iEnd) + ',';
        AppendKeyText(key, p.strOrigin);
        AppendKeyInts(key, p.aiPositions);
        AppendKeyInts(key, p.aiToOffsets);
        key += std::to_string(p.astrFrom.GetSize()) + '<';
        for (const CStdString& t : p.astrFrom)
            AppendKeyText(key, t);
        key += std::to_string(p.astrTo.GetSize()) + '>';
        for (const CStdString& t : p.astrTo)
            AppendKeyText(key, t);
    }
    key += ']';
    return true;
}

} // namespace

// The key holds what the member's expansion is made from: its path, the base path and edit mode
// given to its map, the REPLACING pairs and the REPLACE in effect. DoCopy must have set
// m_aReplaceInEffect for this statement before the call.
bool CQuarnPreprocessor::MakeExpansionKey(const CStdString& path, const CQuarnReplacementArray& memberPairs,
                                          std::string& key) const
{
    key.clear();
    AppendKeyText(key, path);
    AppendKeyText(key, pathBase.GetPath());
    key += std::to_string(iEditMode) + '|';
    if (!AppendKeyPairs(key, memberPairs) || !AppendKeyPairs(key, m_aReplaceInEffect))
    {
        key.clear();
        return false;
    }
    return true;
}

// Returns a pointer into m_expansions, or null. Say A was kept after copying B: when B is now
// being expanded and copies A, the stored keys include B, which is in the chain, and null is
// returned.
const CQuarnPreprocessor::SExpansion* CQuarnPreprocessor::FindExpansion(const std::string& key) const
{
    const auto it = m_expansions.find(key);
    if (it == m_expansions.end())
        return nullptr;
    // A member whose expansion reached a member being expanded now would
    // recurse here: that case takes the ordinary road, which reports it.
    for (const std::string& visited : it->second.keys)
    {
        if (astrIncludeChain.Find(CStdString(visited)) >= 0)
            return nullptr;
    }
    return &it->second;
}

// The first expansion under a key raises the count to 1 and is not kept, the second is stored, and
// the third can be served from the store. When the store is full, no entry makes way for a new
// one.
void CQuarnPreprocessor::StoreExpansion(const std::string& key, const CQuarnIndexMap& memberMap, std::size_t nVisited)
{
    // Kept from its second expansion on, and only while small: a member
    // used once (every level of a chain) is not kept at all.
    if (++m_expansionUses[key] < 2 || memberMap.GetExpLength() > kMaxKeptExpansionLength ||
        m_expansions.size() >= kMaxExpansions)
        return;
    SExpansion& entry = m_expansions[key];
    entry.map = memberMap;
    // The slice starts with the member's own key, followed by those of the members below it.
    entry.keys.assign(m_visitedKeys.begin() + static_cast<std::ptrdiff_t>(nVisited), m_visitedKeys.end());
}

// Adds one pair to out for each "replacing" node under the statement, without clearing out first,
// so that DoReplace can gather several statements. The children are the text to find, the text to
// put in and an optional type. start and end go into the pair's range, with end 0 for no end.
void CQuarnPreprocessor::DoReplacing(CQuarnReplacementArray& out, const CRumaParseTree& tree, int node,
                                     const CStdString& pathText, const CStdString& text, int start, int end)
{
    (void)text;
    int e = tree.FirstChild(node);
    if (e == -1)
        e = tree.GetRoot();
    CStdArray<int> operands;
    FindNamedNodes(tree, "replacing", operands, e);
    for (int i = 0; i < operands.GetSize(); ++i)
    {
        const int r = operands[i];
        const int a = tree.FirstChild(r);
        const int b = tree.NextSibling(a);
        const int t = tree.NextSibling(b);

        CStdArray<CStdString> from;
        CStdArray<CStdString> to;
        CStdArray<int> toOffsets;
        int mode = QUARN_MATCH_PLAIN;

        if (HasNamedLabel(tree, a, "literal-text"))
        {
            int previousEnd = 0;
            for (int c = tree.FirstChild(a); c != -1; c = tree.NextSibling(c))
            {
                // A gap between two children becomes a single blank piece, whatever its width.
                // With the opening delimiter ending at 12, A at 12 to 13 and B at 15 to 16, from
                // is A, blank, B. previousEnd is 0 before the first child, so no blank comes from
                // the text in front.
                const int offset = tree.GetNodeOffset(c);
                if (previousEnd > 0 && previousEnd < offset)
                    from.Add(" ");
                const CStdString label = tree.GetNodeName(c);
                if (label != "==")
                    from.Add(label);
                if (offset >= 0)
                    previousEnd = offset + tree.GetNodeLength(c);
            }
            // Several pieces, blanks included, are matched as pseudo-text; a single piece is
            // matched plainly.
            mode = from.GetSize() > 1 ? QUARN_MATCH_PSEUDO_TEXT : QUARN_MATCH_PLAIN;
        }
        else if (HasNamedLabel(tree, a, "delimited-text"))
        {
            const CStdString word = tree.GetNodeName(tree.FirstChild(a));
            from.Add(word);
            // The length test keeps a lone quote or bracket from counting as both its opening and
            // its closing character.
            const int n = word.GetLength();
            const bool bQuoted = n >= 2 && word[0] == '"' && word[n - 1] == '"';
            const bool bParenthesised = n >= 2 && word[0] == '(' && word[n - 1] == ')';
            mode = bQuoted || bParenthesised ? QUARN_MATCH_PLAIN : QUARN_MATCH_DELIMITED;
        }

        if (HasNamedLabel(tree, b, "literal-text"))
        {
            int first = -1;
            int last = -1;
            // The replacement is read token by token, not child by child, so that generated tokens
            // can be dropped. Neighbouring tokens are glued into one piece; a delimiter or a
            // generated token ends the piece, and the next one starts with its offset noted in
            // toOffsets. Nothing between the delimiters leaves the replacement empty.
            tree.GetTokenRange(b, first, last);
            bool bBreak = false;
            for (int tok = first; tok >= 0 && tok <= last; ++tok)
            {
                const CStdString tokenText = tree.GetTokenText(tok);
                if (IsGeneratedNode(tree, tok) || tokenText == "==")
                {
                    bBreak = true;
                    continue;
                }
                if (bBreak || to.IsEmpty())
                {
                    to.Add(tokenText);
                    if (bBreak)
                        toOffsets.Add(tree.tokens.GetAt(tok).iOffset);
                    bBreak = false;
                }
                else
                {
                    to[to.GetSize() - 1] += tokenText;
                }
            }
        }
        else if (HasNamedLabel(tree, b, "delimited-text"))
        {
            const int word = tree.FirstChild(b);
            to.Add(tree.GetNodeName(word));
            toOffsets.Add(tree.GetNodeOffset(word));
        }

        // The type overrides the mode chosen from the operand; any other word leaves that mode as
        // it is.
        if (HasNamedLabel(tree, t, "type"))
        {
            const CStdString kind = tree.GetLeafText(t);
            if (kind.CompareNoCase("leading") == 0)
                mode = QUARN_MATCH_LEADING;
            else if (kind.CompareNoCase("trailing") == 0)
                mode = QUARN_MATCH_TRAILING;
        }

        CQuarnReplacement pair;
        pair.SetPairs(from, to, pathText, toOffsets);
        pair.SetMatchMode(mode);
        pair.SetRange(start, end);
        out.Add(pair);
    }
}

// Either case of the prefix counts, and the bare prefix is enough.
bool CQuarnPreprocessor::IsGeneratedName(const CRumaParseTree& tree, const CStdString& name) const
{
    (void)tree;
    return name.GetLength() >= 2 && (name[0] == 'x' || name[0] == 'X') && name[1] == '_';
}

// The number is an index into the token stream; one outside it gives false.
bool CQuarnPreprocessor::IsGeneratedNode(const CRumaParseTree& tree, int token) const
{
    if (token < 0 || token >= tree.tokens.GetCount())
        return false;
    return IsGeneratedName(tree, tree.GetTokenName(token));
}

// On success name is changed to the path found; on failure it keeps the text the messages need.
bool CQuarnPreprocessor::FindInIncludeDirs(CStdString& name, const CStdString& library)
{
    if (name.IsEmpty() || !IsContainedName(name) || !IsContainedName(library))
        return false;
    // Every name is looked up once per run and set of directories.
    std::string key;
    // Line feeds set the directories, the library and the name apart, so that the same characters
    // split differently give different keys.
    for (int i = 0; i < astrIncludeDirs.GetSize(); ++i)
        key += astrIncludeDirs[i].Str() + '\n';
    key += '\n' + library.Str() + '\n' + name.Str();
    CStdString known;
    bool bKnown = false;
    if (m_pIncludeCache->FindPath(key, known, bKnown))
    {
        // Failures are remembered too: a name not found before returns false without another look
        // at the disk, until a new cache is made.
        if (bKnown)
            name = known;
        return bKnown;
    }
    const bool bFound = FindInIncludeDirsUncached(name, library);
    m_pIncludeCache->StorePath(key, name, bFound);
    return bFound;
}

// The directories are tried in their given order and the first with a usable file wins. A
// directory that cannot be searched or holds no match is passed over without a message.
bool CQuarnPreprocessor::FindInIncludeDirsUncached(CStdString& name, const CStdString& library)
{
    for (int i = 0; i < astrIncludeDirs.GetSize(); ++i)
    {
        const CStdString candidate = astrIncludeDirs[i] + library + name;
        std::vector<CHostDirEntry> entries;
        if (CHostFileSystem::FindEntries(candidate.GetString(), entries) != 0)
            continue;
        // The entry with the name's own case wins, else the first variant.
        int chosen = -1;
        for (int k = 0; k < static_cast<int>(entries.size()); ++k)
        {
            if (entries[static_cast<size_t>(k)].isDirectory)
                continue;
            if (chosen == -1)
                chosen = k;
            const std::string& entryName = entries[static_cast<size_t>(k)].name;
            // For ITEM.cpy with the entries item.cpy and ITEM.cpy, the first is chosen for the
            // moment and the second then replaces it and ends the search.
            if (candidate.EndsWith(entryName.c_str(), true))
            {
                chosen = k;
                break;
            }
        }
        if (chosen == -1)
            continue;
        // The directory part stays as asked for and the file name is taken from disk: inc\item.cpy
        // with the entry ITEM.CPY gives inc\ITEM.CPY.
        int cut = candidate.GetLength() - 1;
        while (cut >= 0 && !IsSeparatorChar(candidate[cut]))
            --cut;
        const CStdString found =
            candidate.Left(cut + 1) + CStdString(entries[static_cast<size_t>(chosen)].name.c_str());
        // Only ordinary files are taken (a regular file, or a link to one).
        if (CHostFileSystem::GetFileSize(found.GetString()) < 0)
            continue;
        // The file found may differ from the name asked for in case alone; anything else sends the
        // search to the next directory.
        if (found.CompareNoCase(candidate.GetString()) == 0)
        {
            name = found;
            return true;
        }
    }
    return false;
}

// Strips one pair of matching quotes and turns slashes into backslashes, so 'lib/item' becomes
// lib\item. With quotes that do not match, the name keeps them.
void CQuarnPreprocessor::NormalizeFileName(CStdString& name)
{
    const int n = name.GetLength();
    if (n >= 2 && ((name[0] == '"' && name[n - 1] == '"') || (name[0] == '\'' && name[n - 1] == '\'')))
        name = name.Mid(1, n - 2);
    name.Replace("/", "\\");
}

void CQuarnPreprocessor::NormalizeDirName(CStdString& name)
{
    NormalizeFileName(name);
    // An empty library stays empty, since a separator alone would put a root in front of the name.
    if (!name.IsEmpty() && name[name.GetLength() - 1] != '\\')
        name += "\\";
}

// Does no searching: it reports a name that FindInIncludeDirs has already failed to find and notes
// it as missing.
void CQuarnPreprocessor::FindInclude(const CStdString& includingPathText, const CStdString& name)
{
    strMessage.AppendFormat("Could not find '%s' (included from '%s')\n", name.GetString(),
                            Shown(includingPathText).GetString());
    astrMissing.FindOrAdd(name);
}

// ============================================================================
// Helpers
// ============================================================================

bool CQuarnPreprocessor::IsContainedName(const CStdString& name)
{
    const int n = name.GetLength();
    // An empty name passes because a COPY without a library has an empty one; FindInIncludeDirs
    // turns away an empty member name itself.
    if (n == 0)
        return true;
    if (IsSeparatorChar(name[0]))
        return false;
    int stepStart = 0;
    // The loop runs one past the end with a separator made up there, so the last step is tested
    // like the others. For a\.. the step starts at 2 and ends at 4, two dots, and is refused; a..b
    // is a step of four characters and passes.
    for (int i = 0; i <= n; ++i)
    {
        const char ch = i < n ? name[i] : '\\';
        if (ch == ':' || ch == '*' || ch == '?' || ch == '\0')
            return false;
        if (IsSeparatorChar(ch))
        {
            if (i - stepStart == 2 && name[stepStart] == '.' && name[stepStart + 1] == '.')
                return false;
            stepStart = i + 1;
        }
    }
    return true;
}

// Visits start, its later siblings and everything below them, and appends to out without clearing
// it. A match does not end the descent, so nested matches are listed after their parent. Callers
// rely on this order being text order. A start of -1 means the root.
void CQuarnPreprocessor::FindNamedNodes(const CRumaParseTree& tree, const char* label, CStdArray<int>& out, int start)
{
    // Pre-order over the chain from start with an explicit stack: deep
    // trees (long statement lists) must not exhaust the call stack.
    std::vector<int> stack;
    for (int n = start == -1 ? tree.GetRoot() : start; n != -1 && tree.IsNode(n);)
    {
        if (HasNamedLabel(tree, n, label))
            out.Add(n);
        const int child = tree.FirstChild(n);
        if (child != -1)
        {
            // The parent is kept so that the walk can go on with its next sibling once its
            // children are done; the loop below climbs as many levels as have no sibling left.
            stack.push_back(n);
            n = child;
            continue;
        }
        int next = tree.NextSibling(n);
        while (next == -1 && !stack.empty())
        {
            next = tree.NextSibling(stack.back());
            stack.pop_back();
        }
        n = next;
    }
}

int CQuarnPreprocessor::FindFirstNamed(const CRumaParseTree& tree, const char* label, int start)
{
    // FindNamedNodes would take -1 for the root, and a statement without children would then find
    // the file or library of some other statement.
    if (start == -1)
        return -1;
    CStdArray<int> found;
    FindNamedNodes(tree, label, found, start);
    return found.IsEmpty() ? -1 : found[0];
}

// The pair has a position and the text expected there but no replacement text, which
// ApplySourcePair treats as a deletion.
CQuarnReplacement CQuarnPreprocessor::MakeDeletePair(const CStdString& text, int offset, int length)
{
    CQuarnReplacement pair;
    pair.SetSourceAt(offset, text.Mid(offset, length));
    return pair;
}

void CQuarnPreprocessor::ApplyOrReport(CQuarnIndexMap& map, CQuarnReplacement& pair, const CStdString& pathText)
{
    if (ApplySourcePair(map, pair, pathText) == -1)
        ReportReplacingError(pair, pathText);
}

// Applies the pairs in array order, which decides which of two pairs matching the same text gets
// it. Returns the number of edits, or -1 at the first failure; pairs after that one are not tried,
// and edits already made stay.
int CQuarnPreprocessor::ApplySourcePairs(CQuarnIndexMap& map, CQuarnReplacementArray& pairs, const CStdString& pathText)
{
    int sum = 0;
    for (int i = 0; i < pairs.GetSize(); ++i)
    {
        const int n = ApplySourcePair(map, pairs[i], pathText);
        if (n == -1)
            return -1;
        sum += n;
    }
    return sum;
}

// Returns how many places were edited, 0 when there was nothing to do and -1 on failure. A pair
// with explicit positions is tried at those offsets alone; any other pair scans the text from its
// start offset. A match of length 0 is an insertion, any other a replacement or deletion.
int CQuarnPreprocessor::ApplySourcePair(CQuarnIndexMap& map, CQuarnReplacement& pair, const CStdString& pathText)
{
    if (map.FindFileResource(pathText) == -1)
        return -1;
    if (pair.iStart < 0)
        return 0;
    const bool bExplicit = !pair.aiPositions.IsEmpty();
    // A pair with nothing to look for matches everywhere: a scan with it
    // would put its text between every two characters.
    if (!bExplicit && pair.astrFrom.IsEmpty())
        return 0;
    int count = 0;
    int current = pair.iStart;
    int nextPosition = 0;
    for (;;)
    {
        int c = -1;
        int u = 0;
        if (bExplicit)
        {
            if (nextPosition >= pair.aiPositions.GetSize())
                return count;
            c = pair.aiPositions[nextPosition++];
            // A listed position where the text does not match is skipped without an error; a
            // negative one ends the list.
            if (!map.MatchReplacement(pair, c, u, false))
            {
                if (c < 0)
                    return count;
                continue;
            }
        }
        else
        {
            c = map.FindReplacementMatch(pair, current, u, false);
            if (c == -1)
                return count;
        }
        // The scan goes on behind the match: a match at 30 of length 4 continues at 34. A step of
        // at least 1 keeps an empty match from being found again without end.
        current = c + (u > 0 ? u : 1);

        bool bOk = false;
        if (u > 0 && pair.pMap != nullptr)
        {
            // A map without text cannot stand in for the range, so the range is deleted instead.
            bOk = pair.pMap->GetExpLength() > 0 ? map.ReplaceSrc(c, u, *pair.pMap) : DeleteSrcRange(map, c, u);
        }
        else if (u > 0)
        {
            const CStdString replacement = pair.GetToText();
            if (replacement.IsEmpty())
            {
                bOk = DeleteSrcRange(map, c, u);
            }
            else
            {
                // A text an earlier edit replaced or removed is no longer
                // the source text: it is not matched again.
                if (!bExplicit && IsChangedSrcRange(map, c, u))
                    continue;
                // The map may report a refused replacement as made; only a
                // Replaced node over the range proves it.
                bOk = map.ReplaceSrc(c, u, replacement) && IsReplacedExactly(map, c, u);
            }
        }
        else
        {
            // A map needs a source range to take the place of; at a match of length 0 only plain
            // text can be inserted.
            if (pair.pMap != nullptr)
                return -1;
            bOk = map.InsertSrc(c, pair.GetToText());
        }
        if (!bOk)
            return -1;
        ++count;
    }
}
