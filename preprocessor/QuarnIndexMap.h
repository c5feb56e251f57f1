// CQuarnIndexMap: how the expanded text of one preprocessed source is made.
//
// Every character of the expanded text belongs to exactly one leaf of a node
// tree, and every node maps a range of the expanded text to a range of a
// resource: a file (the base source, an included file) or a text that an
// edit inserted. The preprocessors build a map per source with Create and
// change it only through the edits (Insert/Delete/Replace, Src forms taking
// base-source positions, Exp forms taking expanded positions), so that every
// later stage can point from the expanded text back to the line it came from.
//
// Shape of the tree: a Root node whose children (the top-level nodes)
// describe the base source (resource 0) and the expanded text from position
// 0 on. Normal nodes show a resource range unchanged; Deleted nodes stand for
// a source range absent from the expanded text; Inserted nodes (source length
// 0) and Replaced nodes carry, as children, the description of the text put
// in. In every sibling chain each node continues where the one before ended,
// in source and in expanded positions.
//
// Positions are zero-based character offsets; a range is a start and a
// length; the last position of a text is its length minus 1 (-1 when empty);
// node and resource indexes use -1 for none.
//
// Expanded starts are not stored in the nodes while the map is edited: they
// follow from the lengths (see CQuarnChainIndex), so an edit costs time
// logarithmic in the size of the map instead of shifting every node behind
// it. GetNode hands out records with their current starts, and GetTree
// writes the starts into the records before it hands the tree out.
#pragma once

#include "base/StdArray.h"
#include "base/StdArrayEx.h"
#include "base/StdPath.h"
#include "base/StdStream.h"
#include "base/StdString.h"
#include "base/StdTree.h"
#include "preprocessor/QuarnChainIndex.h"
#include "preprocessor/QuarnReplacement.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CQuarnIncludeTree;

enum EQuarnResourceType : int
{
    QUARN_RESOURCE_INVALID = -1,
    QUARN_RESOURCE_FILE = 0,
    QUARN_RESOURCE_TEXT = 1
};

enum EQuarnNodeType : int
{
    QUARN_NODE_ROOT = 0,
    QUARN_NODE_NORMAL = 1,
    QUARN_NODE_DELETED = 2,
    QUARN_NODE_INSERTED = 3,
    QUARN_NODE_REPLACED = 4
};

// Relation of an expanded position to a node (GetExpRelation).
enum : int
{
    QUARN_REL_OUTSIDE = 0,
    QUARN_REL_AT_START = 1,
    QUARN_REL_INSIDE = 2,
    QUARN_REL_AT_END = 3
};

// One resource that nodes refer to.
struct CQuarnResource
{
    int iLookup = -1; // file slot (File) or intro-text index (Text)
    int iType = QUARN_RESOURCE_INVALID;
};

// A plain record of six ints: the node pool moves by plain byte copies. The
// stored form (33 bytes a node) is written field by field by the tree.
class CQuarnIndexMapNode
{
public:
    int iSrcStart = -1;
    int iExpStart = -1;
    int iSrcLength = -1;
    int iExpLength = -1;
    int iResource = -1;
    int iType = -1;

    void InitRoot();
    void InitNormal(int resource, int srcStart, int srcLength, int expStart, int expLength);
    void InitInserted(int resource, int srcStart, int expStart, int expLength);
    void Init(int type, int resource, int srcStart, int srcLength, int expStart, int expLength);

    int GetExpEnd() const noexcept { return iExpStart + iExpLength - 1; }
    int GetSrcEnd() const noexcept { return iSrcStart + iSrcLength - 1; }
    // QUARN_REL_...: outside, at the start, strictly inside, at the end.
    int GetExpRelation(int position) const noexcept;
    bool IsNormal() const noexcept { return iType == QUARN_NODE_NORMAL; }

    // Position conversions; exact is true when the position maps one to one.
    int ExpToSrcStart(int position, bool& exact) const noexcept;
    int ExpToSrcEnd(int position, bool& exact) const noexcept;

    // "Root", "Normal", "Deleted", "Inserted", "Replaced" or "Unknown".
    static const char* GetTypeName(int type) noexcept;
    const char* GetTypeName() const noexcept { return GetTypeName(iType); }
};

static_assert(std::is_trivially_copyable_v<CQuarnIndexMapNode> && sizeof(CQuarnIndexMapNode) == 24);

class CQuarnIndexMapTree : public CStdTree<CQuarnIndexMapNode>
{
public:
    CQuarnIndexMapTree() = default;
    CQuarnIndexMapTree(const CQuarnIndexMapTree&) = default;
    CQuarnIndexMapTree& operator=(const CQuarnIndexMapTree&) = default;
    CQuarnIndexMapTree(CQuarnIndexMapTree&&) noexcept = default;
    CQuarnIndexMapTree& operator=(CQuarnIndexMapTree&&) noexcept = default;
    ~CQuarnIndexMapTree() override = default;

    // "Root", or "%d,%d -> %d,%d (%d)": source start and length, expanded
    // start and length, resource.
    void GetNodeLabel(int node, const CQuarnIndexMapNode& item, CStdString& label) const override;
    // 33 bytes per node: 8 reserved bytes, then the six fields.
    bool LoadItem(CStdSerializer& serializer, CQuarnIndexMapNode& item) override;
    bool SaveItem(CStdSerializer& serializer, const CQuarnIndexMapNode& item) const override;
    // The 32 stored bytes of a record, as SaveItem writes them.
    static constexpr int kStoredItemSize = 32;
    static void PackItem(const CQuarnIndexMapNode& item, unsigned char* out) noexcept;
    // Every node in use: "id = %d", the four detail lines, an empty line.
    bool DumpToFile(CStdString path) const override;
    void DumpNode(const TreeNode& node, CStdArray<CStdString>& lines) const override;
    // The four detail lines of a node.
    static void GetNodeDetails(const CQuarnIndexMapNode& item, CStdArray<CStdString>& lines);
};

struct CQuarnTextLine
{
    int iStart = 0; // offset of the line's first character
    int iEnd = 0;   // offset of its line feed (or of the text's last character)
};

class CQuarnTextProp
{
public:
    int iLength = 0;
    CStdArray<CQuarnTextLine> aLines;

    CQuarnTextProp() = default;
    CQuarnTextProp(const CQuarnTextProp&) = default;
    CQuarnTextProp& operator=(const CQuarnTextProp&) = default;
    virtual ~CQuarnTextProp() = default;

    void Reset();
    // The lines of a text: each line feed closes a line; a last line without
    // line feed ends at the text's last character; an empty text has none.
    static void SetText(const CStdString& text, CStdArray<CQuarnTextLine>& lines);
    // Length and lines of a text.
    void Assign(const CStdString& text);
    // Zero-based line and column of a range's first and last character;
    // false (all -1) for a range outside the text.
    bool GetLineColumns(int start, int length, int& firstLine, int& firstColumn, int& lastLine, int& lastColumn) const;
};

struct CQuarnImplosionInstance
{
    int nUseCount = 1;
    CStdPath path;              // the file written for this instance
    CStdString strWritten;      // statement that stands for it in the including text
    CStdString strExpanded;     // its content, which identifies it
};

class CQuarnImplodedResource
{
public:
    int iResource = -1;
    CStdArray<CQuarnImplosionInstance> aInstances;

    CQuarnImplodedResource() = default;
    CQuarnImplodedResource(const CQuarnImplodedResource&) = default;
    CQuarnImplodedResource& operator=(const CQuarnImplodedResource&) = default;
    virtual ~CQuarnImplodedResource() = default;

    // The instance whose content equals the text exactly, -1 when none.
    int FindInstance(const CStdString& expanded) const;
    int AddInstance(const CQuarnImplosionInstance& instance) { return aInstances.Add(instance); }
};

class CQuarnIndexMap : public CStdSerializableObject
{
public:
    static constexpr const char* OBJECT_NAME = "QuarnIndexMap";
    static constexpr int OBJECT_VERSION = 20101027;

    CQuarnIndexMap();
    CQuarnIndexMap(const CQuarnIndexMap& other);
    CQuarnIndexMap& operator=(const CQuarnIndexMap& other);
    ~CQuarnIndexMap() override;

    // ---- object identity and stream body -------------------------------------
    SStdObjectIdentity GetIdentity() const override;
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;

    // ---- implosion of included files ----------------------------------------------
    // Writes every included file of the map below the directory, identical
    // instances once; returns the message, empty when every file was written.
    CStdString Implode(const CStdPath& directory);
    const CStdPath& GetImplosionDir() const { return m_pathImplosionDir; }
    const CStdArray<CQuarnImplodedResource>& GetImplodedResources() const { return m_aImplodedResources; }

    // ---- naming hooks of the implosion ------------------------------------------
    // Each returns a message, empty for success.
    virtual CStdString ImplodeFirstFile(int resource, const CStdPath& directory, const CStdPath& path,
                                        const CStdString& statement, CStdPath& outPath, CStdString& outStatement);
    virtual CStdString ImplodeIdenticalFile(int resource, const CStdPath& directory, const CStdPath& path,
                                            const CStdString& statement, CStdPath& outPath, CStdString& outStatement);
    virtual CStdString ImplodeVariationFile(int resource, const CStdPath& directory, int earlier, const CStdPath& path,
                                            const CStdString& statement, CStdPath& outPath, CStdString& outStatement);

    // ---- lifecycle ---------------------------------------------------------------
    // Empties the map (no root): edit mode 1, blanks " \r\n\t", file paths
    // compared without letter case. Keeps the last source position, the base
    // path and the text properties.
    void Reset();
    // Empties the sources and registers the two reserved file slots:
    // resource 0 is slot 1 (the base source), resource 1 is slot 0.
    void Clear();
    // True while the tree has no root.
    bool IsEmpty() const noexcept { return m_tree.GetRoot() == -1; }
    // Starts the map from a base source: a root and one Normal node over the
    // whole text. An empty text is read from the file. Returns the message,
    // empty on success.
    CStdString Create(const CStdPath& sourcePath, const CStdString& sourceText);
    // Create from a file read relative to the base path.
    CStdString CreateFromFile(const CStdPath& path);
    // Room for n nodes in all, for a caller that knows how many its edits
    // will make: the node array and the chain index then grow (and move) no
    // more.
    void ReserveNodes(int n)
    {
        m_tree.ReserveSlots(n);
        m_chains.Reserve(n);
    }

    // ---- edits (false on failure) ---------------------------------------------
    bool InsertExp(int position, const CStdString& text);
    bool InsertExp(int position, const char* text) { return InsertExp(position, CStdString(text)); }
    bool InsertExp(int position, const CQuarnIndexMap& other);
    bool InsertSrc(int position, const CStdString& text);
    bool InsertSrc(int position, const char* text) { return InsertSrc(position, CStdString(text)); }
    bool DeleteExp(int start, int length);
    bool DeleteSrc(int start, int length);
    // Deletes several expanded ranges (start, end exclusive), each given in
    // the positions before any of them is deleted: sorted, none overlapping
    // the next. The result, text and map, is that of DeleteExp on each range
    // from the last to the first; accepted receives whether each was made.
    // A map still one Normal node over its source is cut in one walk.
    bool DeleteExpRanges(const std::vector<std::pair<int, int>>& ranges, std::vector<char>& accepted);
    bool ReplaceExp(int start, int length, const CStdString& text);
    bool ReplaceExp(int start, int length, const char* text) { return ReplaceExp(start, length, CStdString(text)); }
    bool ReplaceExp(int start, int length, const CStdPath& path);
    bool ReplaceExp(int start, int length, const CQuarnIndexMap& other);
    bool ReplaceSrc(int start, int length, const CStdString& text);
    bool ReplaceSrc(int start, int length, const char* text) { return ReplaceSrc(start, length, CStdString(text)); }
    bool ReplaceSrc(int start, int length, const CStdPath& path);
    bool ReplaceSrc(int start, int length, const CQuarnIndexMap& other);
    // Overwrites characters of the base source text in place; the tree and
    // the expanded text stay as they are.
    bool DirectSubstSrc(int position, const CStdString& text, bool bCheck);
    bool AppendExp(const CStdString& text) { return InsertExp(m_iLastExpPos + 1, text); }
    bool AppendSrc(const CStdString& text) { return InsertSrc(m_iLastSrcPos + 1, text); }

    // 0: ranges must consist of Normal nodes; 1: any nodes, their sub-trees
    // discarded; 2: as 1, and Exp deletions and replacements widen over
    // blank text.
    void SetEditMode(int mode) noexcept { m_iEditMode = mode; }
    int GetEditMode() const noexcept { return m_iEditMode; }
    void SetTrace(bool bTrace) noexcept { m_bTrace = bTrace; }
    bool GetTrace() const noexcept { return m_bTrace; }
    void SetBlankSet(const CStdString& blanks) { m_strBlanks = blanks; }
    const CStdString& GetBlankSet() const noexcept { return m_strBlanks; }

    // ---- replacement pairs --------------------------------------------------------
    // Applies the pairs in order; the sum of their applications, or -1 at
    // the first failure. Source mode (bExpanded false) admits only pairs for
    // a file the map holds (pathText).
    int ApplyReplacements(CQuarnReplacementArray& pairs, bool bExpanded, const CStdString& pathText);
    // Number of applications of one pair, or -1.
    int ApplyReplacement(CQuarnReplacement& pair, bool bExpanded, const CStdString& pathText);
    // Applies a pair to a given range without matching; change receives the
    // length change.
    bool ApplyReplacementAt(const CQuarnReplacement& pair, int start, int length, bool bExpanded, int& change);
    // Whether the pair matches at a position, and the matched length.
    bool MatchReplacement(const CQuarnReplacement& pair, int position, int& length, bool bExpanded);
    // The first position from start on where the pair matches, -1 when none.
    int FindReplacementMatch(const CQuarnReplacement& pair, int start, int& length, bool bExpanded);
    static bool IsDelimiter(char ch) noexcept;
    static bool IsBlankChar(char ch) noexcept;

    // ---- resources ----------------------------------------------------------------
    // Registers a file (slot -1: a new slot unless the path is known) and
    // returns its resource, -1 on failure (message set).
    int AddFile(const CStdPath& path, const CStdString& text, int slot = -1);
    int AddIntroText(const CStdString& text);
    int FindResource(int type, int lookup) const;
    void ImportResources(const CQuarnIndexMap& other, CStdArray<int>& mapping);
    void RemapResources(int node, const CStdArray<int>& mapping);

    // ---- texts --------------------------------------------------------------------
    CStdString GetExpText();
    void RefreshExpText();
    CStdString GetResourceText(int resource, int start, int length = -1) const;
    int GetResourceLength(int resource);
    // The node's part of the expanded text; false for -1. Kept for the
    // class's interface; the program itself does not call it.
    bool GetNodeExpText(int node, CStdString& text);
    bool GetNodeSrcText(int node, CStdString& text) const;
    CStdString GetFileText(int slot) const { return m_astrFileTexts[slot]; }
    int GetFileCount() const noexcept { return m_astrFileTexts.GetSize(); }
    CStdString GetIntroText(int resource) const;
    // The intro-text lookup of a Text resource, else -1. Kept for the class's
    // interface; the program itself does not call it.
    int GetIntroTextIndex(int resource) const;
    int GetIntroTextCount() const noexcept { return m_astrIntroTexts.GetSize(); }

    // ---- resource and file queries ------------------------------------------
    int GetResourceCount() const noexcept { return m_aResources.GetSize(); }
    int GetResourceType(int resource) const;
    bool IsTextResource(int resource) const { return GetResourceType(resource) == QUARN_RESOURCE_TEXT; }
    int GetResourceFileIndex(int resource) const;
    CStdPath GetResourcePath(int resource) const;
    CStdPath GetSourcePath() const;
    CStdPath GetFilePath(int slot) const;
    void GetFilePaths(CStdArray<CStdString>& paths) const;
    int FindFileResource(const CStdPath& path) const { return FindFileResource(path.GetPath()); }
    int FindFileResource(const CStdString& pathText) const;
    int FindTextResource(const CStdString& text);
    CStdPath GetBasePath() const { return m_pathBase; }
    void SetBasePath(const CStdPath& path) { m_pathBase = path; }

    // ---- positions and nodes ---------------------------------------------------------
    int GetLastSrcPos() const noexcept { return m_iLastSrcPos; }
    int GetSrcLength() const noexcept { return m_iLastSrcPos + 1; }
    int GetLastExpPos() const noexcept { return m_iLastExpPos; }
    int GetExpLength() const noexcept { return m_iLastExpPos + 1; }
    int GetRootNode() const noexcept { return m_tree.GetRoot(); }
    // Nodes in use, the root included: what the map holds in memory grows
    // with it.
    int GetNodeCount() const noexcept { return m_tree.GetCount(); }
    int GetFirstTopNode() const;
    // A copy of a node record with its current expanded start.
    CQuarnIndexMapNode GetNode(int node) const;
    int GetNodeExpStart(int node) const;
    // The tree with the current expanded start in every record.
    const CQuarnIndexMapTree& GetTree();
    int FindTopNodeAtExp(int position, bool bForward) const;
    int FindLeafAtExp(int position, bool bForward) const;
    bool FindSrcRange(int start, int length, int& first, int& last) const;
    // First and last node of an expanded range: top-level nodes, or leaves.
    // Kept for the class's interface; the program itself does not call it.
    bool FindExpNodes(int start, int length, int& first, int& last, bool bLeaves = false) const;
    int GetLeafAtExp(int position, int& expStart, int& expLength) const;
    // Expanded range -> base source range: 0 exact, 1 approximate, -1 invalid.
    int ExpToSrc(int& start, int& length) const;
    int ExpToSrc(int& start, int& length, int& first, int& last) const;
    // Expanded range -> range in the first file (slot >= 1) it touches.
    bool ExpToFileRange(int& slot, int& start, int& length) const;
    bool CollectResources(int start, int length, CStdArray<int>& resources) const;
    // Resources from the top-level node down to the leaf at a position.
    bool GetResourceChain(int position, CStdArray<int>& resources) const;
    bool GetIncludePaths(int position, CStdArray<CStdPath>& paths) const;
    void GetIncludeTree(CQuarnIncludeTree& tree);
    bool IsBlankExpRange(int first, int last) const;

    // ---- lines and columns (as of the last BuildTextProps) ------------------------
    bool GetExpLineColumns(int start, int length, int& firstLine, int& firstColumn, int& lastLine,
                           int& lastColumn) const;
    bool GetResourceLineColumns(int resource, int start, int length, int& firstLine, int& firstColumn, int& lastLine,
                                int& lastColumn) const;
    const CQuarnTextProp& GetExpTextProp() const noexcept { return m_expTextProp; }

    // ---- text properties, checks, dumps ------------------------------------------
    CStdString BuildTextProps();
    CStdString LoadFileTexts();
    // Empties the file texts, keeping their slots. Kept for the class's
    // interface; the program itself does not call it.
    void ClearFileTexts();
    // Empty when the tree has the shape of a valid map, else the first fault.
    CStdString CheckConsistency();
    // The one Normal node of no length that Create makes for an empty source.
    bool IsEmptySourceNode(int node) const;
    CStdString CheckChain(int first, int& srcStart, int& srcLength, int& expStart, int& expLength);
    // The first fault of one node of a chain (its fields; its type, lengths and
    // sub-tree), empty when there is none.
    CStdString CheckNodeFields(int n, int64_t exp, bool bTopLevel);
    CStdString CheckNodeShape(int n);
    CStdString DumpResources() const;
    bool DumpToFile(const CStdString& path, bool bDebugOutput);

    // ---- files ----------------------------------------------------------------------
    // Writes the map to ExportPath(path).
    bool Export(const CStdPath& path);
    // The file Export writes for the path: the path with the extension "ixm".
    static CStdPath ExportPath(const CStdPath& path);
    // Reads a map file; the base path must be set first, since the source
    // files are read again relative to it.
    bool Import(const CStdPath& path);

    CStdString GetMessage() const { return m_strMessage; }

protected:
    // ---- building blocks of the edits --------------------------------------------
    void UpdateExpEnd();
    int ComputeLastExpPos() const;
    bool SplitAtExp(int node, int position, int& left, int& right);
    bool SplitAtSrc(int node, int position, int& left, int& right);
    // The two above, cutting at an expanded (bExp) or a source position.
    bool SplitAt(int node, int position, bool bExp, int& left, int& right);
    bool LiftRange(int start, int end, int& first, int& last);
    int IsolateExpRange(int start, int length);
    int MergeSiblings(int first, int last, bool bAnyTypes);
    bool AreAllNormal(int first, int last) const;
    bool WidenExpRange(int& start, int& length);
    int InsertSrcNode(int position, int length);
    int ReplaceExpRange(int start, int length, int newLength);
    int ReplaceExpByResource(int start, int length, int resource);
    int ReplaceSrcRange(int start, int length, int newLength);
    int ReplaceSrcByResource(int start, int length, int resource);

private:
    // The tree part of Save: the compacted tree with current expanded
    // starts, renumbered while it is written.
    bool SaveCompactedTree(CStdSerializer& serializer) const;
    // The shared steps of the Exp and Src edits above and of the edits.
    int ReplaceByResource(int start, int length, int resource, bool bExp);
    bool SplitSrcRange(int start, int length, int& rangeFirst, int& rangeLast);
    // Removes or turns into Deleted nodes the node and its ancestors that an
    // Exp deletion left without expanded text.
    void DropEmptiedNodes(int node);
    // DeleteExpRanges on a map that is one Normal node: false (nothing
    // changed) when the map or the ranges do not allow the one walk.
    bool DeleteExpRangesOfWhole(const std::vector<std::pair<int, int>>& ranges, std::vector<char>& accepted);
    int NewInsertedNode(int position, int length);
    int NextSiblingWithExp(int n, bool bForward) const;
    // Copies the other map's top-level nodes, with the resources they use,
    // under target (which has no children).
    void ImportMapUnder(const CQuarnIndexMap& other, int target);
    bool ReplaceByMap(int start, int length, const CQuarnIndexMap& other, bool bExp);
    // Tree changes, each keeping the position index in step.
    int NewNode(const CQuarnIndexMapNode& data);
    void LinkNode(int node, int target, int position);
    void SetNodeLengths(int node, int srcLength, int expLength);
    void SetNodeType(int node, int type) { m_tree.ItemAt(node).iType = type; }
    void RemoveSiblingRange(int first, int last);
    // Copies the other map's top-level nodes as the children of target
    // (which has none) and returns the first copy.
    int CopyTopNodesUnder(const CQuarnIndexMap& other, int target);
    void RebuildChainsBelow(int node);
    void RebuildAllChains();
    // Adds delta to the expanded length of every ancestor of node below the root.
    void GrowAncestors(int node, int delta);
    // Writes the current expanded starts into the records.
    void MaterializeExpStarts();
    // Derived start of the chain below a node (0 below the root).
    int ChainStart(int parent) const;
    int LastTopNode() const;
    const CQuarnIndexMapNode& Item(int node) const { return m_tree.GetNode(node).item; }
    int AppendResource(int type, int lookup);
    void RebuildLookups();
    void EnsureIntroOrder() const;
    void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    char ExpCharAt(int position) const;
    // The whole text of a resource, null for a resource that names nothing.
    const CStdString* ResourceString(int resource) const;
    void BuildExpTextInto(CStdString& out) const;
    bool FindInsertPoint(int position, int& left, int& right);
    void AddNormalChild(int parent, int resource, int length);
    bool ValidateLoaded(CStdString& error);
    // The text properties of the texts in hand (BuildTextProps without reading).
    void BuildTextPropsOfTexts();
    void CopyFrom(const CQuarnIndexMap& other);

    CStdString m_strMessage;
    CQuarnIndexMapTree m_tree;
    bool m_bTrace = false;
    int m_iLastSrcPos = -1;
    int m_iLastExpPos = -1;
    int m_iEditMode = 1;
    CStdPath m_pathBase;
    CStdPath m_pathImplosionDir;
    CStdString m_strExpText;
    CStdString m_strBlanks;
    CStdArray<CStdString> m_astrFileTexts;
    CStdStringArrayEx m_astrFilePaths;
    // The intro texts' order index is brought up to date only when it is
    // needed (saving): sorting once costs less than inserting into it per text.
    mutable CStdStringArrayEx m_astrIntroTexts;
    CStdArray<CQuarnImplodedResource> m_aImplodedResources;
    CStdArray<CQuarnResource> m_aResources;
    CQuarnTextProp m_expTextProp;
    CStdArray<CQuarnTextProp> m_aResTextProps;

    // Derived lookups, rebuilt from the members above when needed.
    // Reading positions reshapes the index's trees (see CQuarnChainIndex).
    mutable CQuarnChainIndex m_chains;
    bool m_bStartsWritten = false; // records hold the current expanded starts
    mutable bool m_bIntroOrderStale = false;
    std::unordered_map<std::string, int> m_introLookup;  // intro text -> index
    std::vector<int> m_aiFileResource;      // file slot -> first File resource
    std::vector<int> m_aiTextResource;      // intro index -> first Text resource
    CStdString m_strPairPathText;           // last path text of ApplyReplacement...
    CStdString m_strPairPathParsed;         // ...and its parsed form
};
