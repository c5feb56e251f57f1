/*
 * Maps expanded text to its sources as a tree of nodes, each with a source range and an expanded
 * range. m_chains mirrors the sibling runs and sums the lengths before a node, so an edit changes
 * lengths only and the starts stored in the nodes may be out of date until GetTree writes them;
 * m_bStartsWritten tells which holds. NewNode, LinkNode, SetNodeLengths and RemoveSiblingRange
 * change tree and chains together, and a direct change to the tree needs a rebuild of the chains.
 * Node storage, line lookup and the default naming for the implosion are here as well.
 */
#include "preprocessor/QuarnIndexMap.h"
#include "preprocessor/QuarnIndexMapInternal.h"

#include "base/StdTextFile.h"
#include "platform/HostFileSystem.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <utility>

using namespace QuarnIndexMapInternal;

namespace {

// Writes every node's expanded start into its record.
void WriteExpStarts(CQuarnIndexMapTree& tree)
{
    WalkExpStarts(tree, [&tree](int node, int start) { tree.ItemAt(node).iExpStart = start; });
}

} // namespace

// ============================================================================
// CQuarnIndexMapNode
// ============================================================================

void CQuarnIndexMapNode::InitRoot()
{
    // The root has no range of its own; code that needs its start or lengths must treat it apart,
    // as ChainStart and GrowAncestors do.
    Init(QUARN_NODE_ROOT, -1, -1, -1, -1, -1);
}

void CQuarnIndexMapNode::InitNormal(int resource, int srcStart, int srcLength, int expStart, int expLength)
{
    Init(QUARN_NODE_NORMAL, resource, srcStart, srcLength, expStart, expLength);
}

void CQuarnIndexMapNode::InitInserted(int resource, int srcStart, int expStart, int expLength)
{
    // An inserted text uses up no source, hence the source length 0; srcStart only marks the place
    // where it stands.
    Init(QUARN_NODE_INSERTED, resource, srcStart, 0, expStart, expLength);
}

void CQuarnIndexMapNode::Init(int type, int resource, int srcStart, int srcLength, int expStart, int expLength)
{
    iType = type;
    iResource = resource;
    iSrcStart = srcStart;
    iSrcLength = srcLength;
    iExpStart = expStart;
    iExpLength = expLength;
}

// Both ends belong to the node: with start 10 and end 19, position 10 is at the start, 19 at the
// end and 20 outside. If start and end are the same position, the start wins; if the end lies
// before the start, no position is in the node.
int CQuarnIndexMapNode::GetExpRelation(int position) const noexcept
{
    const int end = GetExpEnd();
    if (position < iExpStart || position > end)
        return QUARN_REL_OUTSIDE;
    if (position == iExpStart)
        return QUARN_REL_AT_START;
    if (position == end)
        return QUARN_REL_AT_END;
    return QUARN_REL_INSIDE;
}

// Only a normal node maps character by character: with source start 200 and expanded start 50,
// position 53 gives 53 + 200 - 50 = 203. Elsewhere the result is the nearer edge of the source
// range and exact is false.
int CQuarnIndexMapNode::ExpToSrcStart(int position, bool& exact) const noexcept
{
    const bool bInside = GetExpRelation(position) != QUARN_REL_OUTSIDE;
    if (bInside && IsNormal())
    {
        exact = true;
        return position + iSrcStart - iExpStart;
    }
    exact = false;
    if (bInside || position < iExpStart)
        return iSrcStart;
    return GetSrcEnd();
}

// Differs from ExpToSrcStart only inside a node that is not normal, where it gives the source end.
// Together the two bracket the whole statement: with a source range of 200 to 211, a position
// inside gives 200 there and 211 here.
int CQuarnIndexMapNode::ExpToSrcEnd(int position, bool& exact) const noexcept
{
    if (GetExpRelation(position) != QUARN_REL_OUTSIDE && IsNormal())
    {
        exact = true;
        return position + iSrcStart - iExpStart;
    }
    exact = false;
    if (position < iExpStart)
        return iSrcStart;
    return GetSrcEnd();
}

const char* CQuarnIndexMapNode::GetTypeName(int type) noexcept
{
    switch (type)
    {
    case QUARN_NODE_ROOT:
        return "Root";
    case QUARN_NODE_NORMAL:
        return "Normal";
    case QUARN_NODE_DELETED:
        return "Deleted";
    case QUARN_NODE_INSERTED:
        return "Inserted";
    case QUARN_NODE_REPLACED:
        return "Replaced";
    default:
        return "Unknown";
    }
}

// ============================================================================
// CQuarnIndexMapTree
// ============================================================================

void CQuarnIndexMapTree::GetNodeLabel(int node, const CQuarnIndexMapNode& item, CStdString& label) const
{
    (void)node;
    if (item.iType == QUARN_NODE_ROOT)
        label = "Root";
    else
        label.Format("%d,%d -> %d,%d (%d)", item.iSrcStart, item.iSrcLength, item.iExpStart, item.iExpLength,
                     item.iResource);
}

// The order of the fields is the stored format and differs from the order in Init; it must stay
// the same as in PackItem. A read that fails leaves the item partly filled.
bool CQuarnIndexMapTree::LoadItem(CStdSerializer& serializer, CQuarnIndexMapNode& item)
{
    unsigned char reserved[8];
    return serializer.ReadBytes(reserved, 8) && serializer.ReadInt32(item.iSrcStart) &&
           serializer.ReadInt32(item.iExpStart) && serializer.ReadInt32(item.iSrcLength) &&
           serializer.ReadInt32(item.iExpLength) && serializer.ReadInt32(item.iResource) &&
           serializer.ReadInt32(item.iType);
}

// Writes 8 zero bytes and six 32-bit integers in the order LoadItem reads them. The caller
// provides room for kStoredItemSize bytes.
void CQuarnIndexMapTree::PackItem(const CQuarnIndexMapNode& item, unsigned char* out) noexcept
{
    // Readers skip the first 8 bytes; they are written as zeros.
    std::memset(out, 0, 8);
    out = PackInt32(out + 8, item.iSrcStart);
    out = PackInt32(out, item.iExpStart);
    out = PackInt32(out, item.iSrcLength);
    out = PackInt32(out, item.iExpLength);
    out = PackInt32(out, item.iResource);
    PackInt32(out, item.iType);
}

bool CQuarnIndexMapTree::SaveItem(CStdSerializer& serializer, const CQuarnIndexMapNode& item) const
{
    unsigned char bytes[kStoredItemSize];
    PackItem(item, bytes);
    return serializer.WriteBytes(bytes, kStoredItemSize);
}

void CQuarnIndexMapTree::GetNodeDetails(const CQuarnIndexMapNode& item, CStdArray<CStdString>& lines)
{
    CStdString line;
    line.Format("Type = %s", item.GetTypeName());
    lines.Add(line);
    line.Format("Src: iStart = %i, iEnd = %i, len = %i", item.iSrcStart, item.GetSrcEnd(), item.iSrcLength);
    lines.Add(line);
    line.Format("Exp: iStart = %i, iEnd = %i, len = %i", item.iExpStart, item.GetExpEnd(), item.iExpLength);
    lines.Add(line);
    line.Format("Res = %i", item.iResource);
    lines.Add(line);
}

void CQuarnIndexMapTree::DumpNode(const TreeNode& node, CStdArray<CStdString>& lines) const
{
    GetNodeDetails(node.item, lines);
}

bool CQuarnIndexMapTree::DumpToFile(CStdString path) const
{
    CStdArray<CStdString> lines;
    CStdString line;
    for (int i = 0; i < aNodes.GetSize(); ++i)
    {
        // Free slots are skipped, so the ids in the dump can have gaps; an id is the slot index
        // that the tree's methods take as the node number.
        if (!aNodes.GetData()[i].bUsed)
            continue;
        line.Format("id = %d", i);
        lines.Add(line);
        DumpNode(aNodes.GetData()[i], lines);
        lines.Add(CStdString());
    }
    CStdString text;
    for (int i = 0; i < lines.GetSize(); ++i)
    {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    CStdTextFile file;
    file.SetText(text);
    return file.WriteFile(path);
}

// ============================================================================
// CQuarnTextProp, CQuarnImplodedResource
// ============================================================================

void CQuarnTextProp::Reset()
{
    iLength = 0;
    aLines.RemoveAll();
}

void CQuarnTextProp::SetText(const CStdString& text, CStdArray<CQuarnTextLine>& lines)
{
    lines.RemoveAll();
    const int n = text.GetLength();
    if (n == 0)
        return;
    const char* p = text.GetString();
    int count = 0;
    for (int i = 0; i < n; ++i)
        count += p[i] == '\n' ? 1 : 0;
    // Text after the last newline is a line too, although no newline closes it.
    if (p[n - 1] != '\n')
        ++count;
    lines.SetSize(count);
    int k = 0;
    int start = 0;
    for (int i = 0; i < n; ++i)
    {
        if (p[i] == '\n')
        {
            lines.GetData()[k++] = CQuarnTextLine{start, i};
            start = i + 1;
        }
    }
    // k now stands at the last entry, the one counted for the unclosed line.
    if (p[n - 1] != '\n')
        lines.GetData()[k] = CQuarnTextLine{start, n - 1};
}

void CQuarnTextProp::Assign(const CStdString& text)
{
    // The length must belong to the same text as the lines, because GetLineColumns checks its
    // range against it.
    iLength = text.GetLength();
    SetText(text, aLines);
}

bool CQuarnTextProp::GetLineColumns(int start, int length, int& firstLine, int& firstColumn, int& lastLine,
                                    int& lastColumn) const
{
    firstLine = firstColumn = lastLine = lastColumn = -1;
    if (start < 0 || length <= 0 || start + length - 1 >= iLength)
        return false;
    const int end = start + length - 1;
    // Lines are in text order: the first line ending at or after a position
    // holds it.
    auto lineOf = [&](int from, int position) {
        int lo = from;
        int hi = aLines.GetSize();
        while (lo < hi)
        {
            const int mid = lo + (hi - lo) / 2;
            if (aLines.GetData()[mid].iEnd >= position)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo < aLines.GetSize() ? lo : -1;
    };
    const int a = lineOf(0, start);
    if (a < 0)
        return false;
    // The end cannot lie on an earlier line than the start, so the search begins at line a.
    const int b = lineOf(a, end);
    if (b < 0)
        return false;
    firstLine = a;
    firstColumn = start - aLines.GetData()[a].iStart;
    lastLine = b;
    lastColumn = end - aLines.GetData()[b].iStart;
    return true;
}

// Compares the whole expanded texts. ImplodeResource adds an instance only when this finds none,
// so at most one can match there.
int CQuarnImplodedResource::FindInstance(const CStdString& expanded) const
{
    for (int i = 0; i < aInstances.GetSize(); ++i)
    {
        if (aInstances[i].strExpanded == expanded)
            return i;
    }
    return -1;
}

// ============================================================================
// CQuarnIndexMap: construction, identity, implosion hooks
// ============================================================================

CQuarnIndexMap::CQuarnIndexMap()
{
    Reset();
}

CQuarnIndexMap::CQuarnIndexMap(const CQuarnIndexMap& other) : CStdSerializableObject(other)
{
    Reset();
    CopyFrom(other);
}

CQuarnIndexMap& CQuarnIndexMap::operator=(const CQuarnIndexMap& other)
{
    if (&other != this)
        CopyFrom(other);
    return *this;
}

CQuarnIndexMap::~CQuarnIndexMap() = default;

// The copy constructor and the assignment both rely on this list, so a new member that is part of
// the map's state has to be added here.
void CQuarnIndexMap::CopyFrom(const CQuarnIndexMap& other)
{
    // The order of the other map's inserted texts is settled before anything is copied; that is
    // why the copy can mark its own order as not stale.
    other.EnsureIntroOrder();
    m_strMessage = other.m_strMessage;
    m_tree = other.m_tree;
    m_bTrace = other.m_bTrace;
    m_iLastSrcPos = other.m_iLastSrcPos;
    m_iLastExpPos = other.m_iLastExpPos;
    m_iEditMode = other.m_iEditMode;
    m_pathBase = other.m_pathBase;
    m_pathImplosionDir = other.m_pathImplosionDir;
    m_strExpText = other.m_strExpText;
    m_strBlanks = other.m_strBlanks;
    m_astrFileTexts = other.m_astrFileTexts;
    m_astrFilePaths = other.m_astrFilePaths;
    m_astrIntroTexts = other.m_astrIntroTexts;
    m_aImplodedResources = other.m_aImplodedResources;
    m_aResources = other.m_aResources;
    m_expTextProp = other.m_expTextProp;
    m_aResTextProps = other.m_aResTextProps;
    // Tree, chains and m_bStartsWritten describe one state and are copied together; a tree with
    // foreign chains would give wrong starts.
    m_chains = other.m_chains;
    m_bStartsWritten = other.m_bStartsWritten;
    m_bIntroOrderStale = false;
    m_introLookup = other.m_introLookup;
    m_aiFileResource = other.m_aiFileResource;
    m_aiTextResource = other.m_aiTextResource;
}

SStdObjectIdentity CQuarnIndexMap::GetIdentity() const
{
    return {OBJECT_NAME, OBJECT_VERSION};
}

// The default naming keeps path and statement as they are. An empty result means success; other
// text ends the implosion as its error.
CStdString CQuarnIndexMap::ImplodeFirstFile(int resource, const CStdPath& directory, const CStdPath& path,
                                            const CStdString& statement, CStdPath& outPath, CStdString& outStatement)
{
    (void)resource;
    (void)directory;
    outPath = path;
    outStatement = statement;
    return CStdString();
}

CStdString CQuarnIndexMap::ImplodeIdenticalFile(int resource, const CStdPath& directory, const CStdPath& path,
                                                const CStdString& statement, CStdPath& outPath,
                                                CStdString& outStatement)
{
    // The path passed in is the one recorded for the same text, so by default it comes back
    // unchanged and ImplodeResource writes nothing.
    return ImplodeFirstFile(resource, directory, path, statement, outPath, outStatement);
}

CStdString CQuarnIndexMap::ImplodeVariationFile(int resource, const CStdPath& directory, int earlier,
                                                const CStdPath& path, const CStdString& statement, CStdPath& outPath,
                                                CStdString& outStatement)
{
    (void)resource;
    (void)directory;
    CStdString name;
    // The number is padded to three digits: title "a", earlier 1 and extension ".cpy" give
    // "a001.cpy".
    name.Format("%s%3.3i%s", path.GetTitle().GetString(), earlier, path.GetExtension(true).GetString());
    outPath = CStdPath(path.GetDirectory() + name);
    outStatement = statement;
    // The statement can be redirected only if it contains the path exactly as the map holds it.
    // Otherwise it would still lead to the first version of the file, so a visible marker takes
    // its place and the implosion goes on.
    if (outStatement.Replace(path.GetPath(), outPath.GetPath()) == 0)
        outStatement = "<<Include Target Changed!>>";
    return CStdString();
}

void CQuarnIndexMap::Trace(const char* format, ...) const
{
    // Tested first so that the arguments are formatted only while tracing is on.
    if (!m_bTrace)
        return;
    CStdString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    CHostFileSystem::DebugOutput(text.GetString());
}

// ============================================================================
// Lifecycle
// ============================================================================

void CQuarnIndexMap::Reset()
{
    // Reset also restores the settings, such as tracing, edit mode and blanks, which Clear leaves
    // alone. The base path is not touched, and CreateFromFile depends on that.
    m_bTrace = false;
    m_strMessage.Empty();
    m_iEditMode = 1;
    m_strBlanks = " \r\n\t";
    m_strExpText.Empty();
    m_astrFilePaths.RemoveAll();
    m_astrFileTexts.RemoveAll();
    m_tree.Clear();
    m_aResources.RemoveAll();
    m_astrIntroTexts.RemoveAll();
    m_iLastSrcPos = -1;
    m_iLastExpPos = -1;
    // File paths that differ only in case count as equal in this list, while inserted texts must
    // match exactly.
    m_astrFilePaths.SetCaseSensitive(false);
    m_astrIntroTexts.SetCaseSensitive(true);
    m_chains.Clear();
    m_bStartsWritten = false;
    m_bIntroOrderStale = false;
    m_introLookup.clear();
    m_aiFileResource.clear();
    m_aiTextResource.clear();
}

// Empties the content but keeps the settings. Unlike Reset, it leaves the map with its two initial
// empty file entries, so Create and CreateFromFile call it after Reset.
void CQuarnIndexMap::Clear()
{
    m_tree.Clear();
    m_chains.Clear();
    m_bStartsWritten = false;
    m_strMessage.Empty();
    m_strExpText.Empty();
    m_iLastSrcPos = -1;
    m_iLastExpPos = -1;
    m_aResources.RemoveAll();
    m_astrFilePaths.RemoveAll();
    m_astrIntroTexts.RemoveAll();
    m_astrFileTexts.RemoveAll();
    m_bIntroOrderStale = false;
    m_introLookup.clear();
    m_aiFileResource.clear();
    m_aiTextResource.clear();
    AddFile(CStdPath(), CStdString(), 1);
    AddFile(CStdPath(), CStdString(), 0);
}

CStdString CQuarnIndexMap::Create(const CStdPath& sourcePath, const CStdString& sourceText)
{
    // Traced before Reset, which switches tracing off.
    Trace("CQuarnIndexMap::Create('%s', Length(string) = %i)\n", sourcePath.GetPath().GetString(),
          sourceText.GetLength());
    Reset();
    Clear();
    CQuarnIndexMapNode rootData;
    rootData.InitRoot();
    const int root = NewNode(rootData);
    // The root is linked first because the node for the source is placed below it; as it has no
    // parent, it enters no chain.
    LinkNode(root, -1, TREE_LAST_CHILD);
    const int r = AddFile(sourcePath, sourceText, 1);
    // Reset and Clear emptied the message, so text in it now comes from adding the file. In that
    // case the map keeps a root without children and the caller gets the message.
    if (m_strMessage.IsEmpty() && r >= 0)
    {
        // The length of the text the map holds for the source: when no text
        // was given, the file's own text was read.
        const int length = m_astrFileTexts[1].GetLength();
        CQuarnIndexMapNode data;
        // A new map is one normal node that maps the source onto itself: for 500 characters both
        // ranges start at 0 with length 500, and the last source position is 499. For an empty
        // source that position is -1.
        data.InitNormal(r, 0, length, 0, length);
        const int node = NewNode(data);
        LinkNode(node, root, TREE_FIRST_CHILD);
        m_iLastSrcPos = length - 1;
        UpdateExpEnd();
    }
    return m_strMessage;
}

// The base path must be set before the call and is checked even when the path given is absolute.
CStdString CQuarnIndexMap::CreateFromFile(const CStdPath& path)
{
    m_strMessage.Empty();
    Reset();
    Clear();
    if (!m_pathBase.IsRooted() || !m_pathBase.IsDirPath())
    {
        m_strMessage.Format("Invalid base path!: '%s'", m_pathBase.GetHostText().GetString());
        return m_strMessage;
    }
    CStdPath absolute(path);
    if (!absolute.IsRooted() && !absolute.MakeAbsolute(m_pathBase))
    {
        m_strMessage.Format("Invalid relative path specified: '%s'!", path.GetHostText().GetString());
        return m_strMessage;
    }
    CStdTextFile file;
    if (!file.Read(absolute, false, true))
    {
        m_strMessage = file.GetError();
        return m_strMessage;
    }
    // Create's own failure is the result too: an empty result means a map.
    return Create(path, file.GetText());
}

// ============================================================================
// Tree changes that keep the position index in step
// ============================================================================

int CQuarnIndexMap::NewNode(const CQuarnIndexMapNode& data)
{
    const int node = m_tree.AddNode(data, -1);
    if (node < 0)
        return -1;
    // Clears whatever the chains still hold under this slot number before the new lengths go in.
    m_chains.ResetSlot(node);
    m_chains.SetLengths(-1, node, data.iSrcLength, data.iExpLength);
    m_bStartsWritten = false;
    return node;
}

// For TREE_AFTER and TREE_BEFORE target is a sibling, for the child positions it is the parent.
// The tree is changed first, because the parent that the chains need is read back from it.
void CQuarnIndexMap::LinkNode(int node, int target, int position)
{
    m_tree.Insert(node, target, position);
    m_bStartsWritten = false;
    const int parent = m_tree.GetParent(node);
    if (parent == -1)
        return;
    switch (position)
    {
    case TREE_AFTER:
        m_chains.InsertAfter(parent, target, node);
        break;
    case TREE_BEFORE:
        m_chains.InsertBefore(parent, target, node);
        break;
    case TREE_FIRST_CHILD:
        m_chains.PushFront(parent, node);
        break;
    case TREE_LAST_CHILD:
        m_chains.PushBack(parent, node);
        break;
    default:
        // The map links nodes with the four codes above only.
        RebuildChainsBelow(parent);
        break;
    }
}

// Lengths are held twice, in the node and in the chains, and have to change together. The
// ancestors are not adjusted here; that is the work of GrowAncestors.
void CQuarnIndexMap::SetNodeLengths(int node, int srcLength, int expLength)
{
    CQuarnIndexMapNode& item = m_tree.ItemAt(node);
    item.iSrcLength = srcLength;
    item.iExpLength = expLength;
    m_chains.SetLengths(m_tree.GetParent(node), node, srcLength, expLength);
    m_bStartsWritten = false;
}

void CQuarnIndexMap::RemoveSiblingRange(int first, int last)
{
    const int parent = m_tree.GetParent(first);
    // The chains are cut before the tree, while the sibling links of the range can still be
    // followed.
    for (int n = first; m_tree.IsNode(n); n = m_tree.NextSibling(n))
    {
        if (parent != -1)
            m_chains.Remove(parent, n);
        if (n == last)
            break;
    }
    m_tree.RemoveSiblings(first, last);
    m_bStartsWritten = false;
}

void CQuarnIndexMap::RebuildChainsBelow(int node)
{
    // node keeps its own place; every chain at or below it is rebuilt.
    std::vector<int> stack;
    std::vector<int> children;
    stack.push_back(node);
    while (!stack.empty())
    {
        const int p = stack.back();
        stack.pop_back();
        children.clear();
        for (int c = m_tree.FirstChild(p); c != -1; c = m_tree.NextSibling(c))
        {
            m_chains.ResetSlot(c);
            const CQuarnIndexMapNode& item = Item(c);
            // The lengths are entered with parent -1, since the child belongs to no chain until
            // Build links the run.
            m_chains.SetLengths(-1, c, item.iSrcLength, item.iExpLength);
            children.push_back(c);
        }
        // ResetSlot on a child forgot the child's own chain; it is rebuilt
        // when the child is taken from the stack.
        m_chains.Build(p, children);
        for (const int c : children)
        {
            if (m_tree.FirstChild(c) != -1)
                stack.push_back(c);
        }
    }
    m_bStartsWritten = false;
}

void CQuarnIndexMap::RebuildAllChains()
{
    m_chains.Clear();
    const int root = m_tree.GetRoot();
    if (!m_tree.IsNode(root))
        return;
    // RebuildChainsBelow resets children only, so the root's own slot is set up here.
    m_chains.ResetSlot(root);
    const CQuarnIndexMapNode& item = Item(root);
    m_chains.SetLengths(-1, root, item.iSrcLength, item.iExpLength);
    RebuildChainsBelow(root);
}

// Puts the top nodes of the other map, without its root, in front of the children of target.
// Returns the first copy, or -1 if the other map has no top nodes. The lengths of target are not
// changed.
int CQuarnIndexMap::CopyTopNodesUnder(const CQuarnIndexMap& other, int target)
{
    const int first = other.GetFirstTopNode();
    if (first == -1)
        return -1;
    // Room for the copies at once: a large map put in grows the arrays to
    // what they hold, where growing them step by step would leave up to
    // twice that; many small ones still grow them by half each time.
    const int capacity = m_tree.aNodes.GetCapacity();
    const int needed = m_tree.aNodes.GetSize() + other.m_tree.GetCount();
    // Example: with capacity 1000, a need of 1010 reserves 1500, while a need of 5990 reserves
    // just 5990.
    if (needed > capacity)
        ReserveNodes(std::max(needed, capacity + capacity / 2));
    const int copy = m_tree.CopyNodes(other.m_tree, first, target, TREE_FIRST_CHILD);
    // CopyNodes changes the tree without the chains, so they are rebuilt for everything below
    // target.
    RebuildChainsBelow(target);
    return copy;
}

// Passes a change of expanded length on to the enclosing nodes: 5 more characters inside two
// nested nodes lengthen both by 5, and a negative delta shortens them. The node itself must be
// changed by the caller, and the root is left out because it holds no lengths.
void CQuarnIndexMap::GrowAncestors(int node, int delta)
{
    if (delta == 0)
        return;
    const int root = m_tree.GetRoot();
    for (int a = m_tree.GetParent(node); a != -1 && a != root; a = m_tree.GetParent(a))
    {
        const CQuarnIndexMapNode& item = Item(a);
        SetNodeLengths(a, item.iSrcLength, item.iExpLength + delta);
    }
}

// After an edit the starts are written in one walk; further calls cost nothing until a change
// clears the flag again.
void CQuarnIndexMap::MaterializeExpStarts()
{
    if (m_bStartsWritten)
        return;
    WriteExpStarts(m_tree);
    m_bStartsWritten = true;
}

int CQuarnIndexMap::ChainStart(int parent) const
{
    // The root stores -1 as its start, but its children begin at expanded position 0.
    return parent == m_tree.GetRoot() ? 0 : GetNodeExpStart(parent);
}

int CQuarnIndexMap::LastTopNode() const
{
    const int root = m_tree.GetRoot();
    return root == -1 ? -1 : m_tree.LastChild(root);
}

// Adds up, level by level, the expanded lengths of the siblings before the node. Example: if the
// top nodes have lengths 10 and 30, and the second holds children of 4, 6 and 20, the last child
// starts at (4 + 6) + 10 = 20.
int CQuarnIndexMap::GetNodeExpStart(int node) const
{
    const CQuarnIndexMapNode& item = m_tree.GetNode(node).item;
    const int root = m_tree.GetRoot();
    if (!m_tree.IsNode(node) || node == root)
        return item.iExpStart;
    int64_t sum = 0;
    for (int x = node; x != root;)
    {
        const int p = m_tree.GetParent(x);
        // A node that is not linked below the root has no computed place, so its stored start is
        // returned.
        if (p == -1)
            return item.iExpStart;
        sum += m_chains.PrefixExp(p, x);
        x = p;
    }
    return static_cast<int>(sum);
}

// Gives a copy with the current start and leaves the tree unchanged, so it can be used between
// edits without the walk that GetTree may need.
CQuarnIndexMapNode CQuarnIndexMap::GetNode(int node) const
{
    CQuarnIndexMapNode copy = m_tree.GetNode(node).item;
    if (m_tree.IsNode(node) && node != m_tree.GetRoot())
        copy.iExpStart = GetNodeExpStart(node);
    return copy;
}

// The starts seen through the reference are current only until the next edit; call this again
// after a change instead of keeping the reference.
const CQuarnIndexMapTree& CQuarnIndexMap::GetTree()
{
    MaterializeExpStarts();
    return m_tree;
}

int CQuarnIndexMap::GetFirstTopNode() const
{
    const int root = m_tree.GetRoot();
    return root == -1 ? -1 : m_tree.FirstChild(root);
}
