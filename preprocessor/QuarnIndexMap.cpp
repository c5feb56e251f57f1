#include "preprocessor/QuarnIndexMap.h"

#include "base/StdTextFile.h"
#include "platform/HostFileSystem.h"
#include "preprocessor/QuarnIncludeTree.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace {

const char* const kInternalError = "Internal error!";
const char* const kLoadInconsistent = "Index map file holds inconsistent data!";

// Writes every node's expanded start into its record: each chain starts
// where its parent starts (0 below the root) and continues by the lengths.
void WriteExpStarts(CQuarnIndexMapTree& tree)
{
    const int root = tree.GetRoot();
    if (!tree.IsNode(root))
        return;
    std::vector<std::pair<int, int>> stack;    // (parent, start of its chain)
    stack.emplace_back(root, 0);
    while (!stack.empty())
    {
        const auto [parent, start] = stack.back();
        stack.pop_back();
        int running = start;
        for (int c = tree.FirstChild(parent); c != -1; c = tree.NextSibling(c))
        {
            CQuarnIndexMapNode& item = tree.ItemAt(c);
            item.iExpStart = running;
            if (tree.FirstChild(c) != -1)
                stack.emplace_back(c, running);
            running += item.iExpLength;
        }
    }
}

bool IsValidNodeType(int type)
{
    return type >= QUARN_NODE_NORMAL && type <= QUARN_NODE_REPLACED;
}

} // namespace

// ============================================================================
// CQuarnIndexMapNode
// ============================================================================

void CQuarnIndexMapNode::InitRoot()
{
    Init(QUARN_NODE_ROOT, -1, -1, -1, -1, -1);
}

void CQuarnIndexMapNode::InitNormal(int resource, int srcStart, int srcLength, int expStart, int expLength)
{
    Init(QUARN_NODE_NORMAL, resource, srcStart, srcLength, expStart, expLength);
}

void CQuarnIndexMapNode::InitInserted(int resource, int srcStart, int expStart, int expLength)
{
    Init(QUARN_NODE_INSERTED, resource, srcStart, 0, expStart, expLength);
}

void CQuarnIndexMapNode::InitDeleted(int resource, int srcStart, int srcLength)
{
    Init(QUARN_NODE_DELETED, resource, srcStart, srcLength, -1, -1);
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

int CQuarnIndexMapNode::SrcToExpStart(int position, bool& exact) const noexcept
{
    exact = IsNormal();
    return exact ? position + iExpStart - iSrcStart : iExpStart;
}

int CQuarnIndexMapNode::SrcToExpEnd(int position, bool& exact) const noexcept
{
    exact = IsNormal();
    return exact ? position + iExpStart - iSrcStart : GetExpEnd();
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

bool CQuarnIndexMapTree::LoadItem(CStdSerializer& serializer, CQuarnIndexMapNode& item)
{
    unsigned char reserved[8];
    return serializer.ReadBytes(reserved, 8) && serializer.ReadInt32(item.iSrcStart) &&
           serializer.ReadInt32(item.iExpStart) && serializer.ReadInt32(item.iSrcLength) &&
           serializer.ReadInt32(item.iExpLength) && serializer.ReadInt32(item.iResource) &&
           serializer.ReadInt32(item.iType);
}

namespace {

unsigned char* PackInt32(unsigned char* out, int value) noexcept
{
    const auto v = static_cast<uint32_t>(value);
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
    return out + 4;
}

} // namespace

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
    if (p[n - 1] != '\n')
        lines.GetData()[k] = CQuarnTextLine{start, n - 1};
}

void CQuarnTextProp::Assign(const CStdString& text)
{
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
    const int b = lineOf(a, end);
    if (b < 0)
        return false;
    firstLine = a;
    firstColumn = start - aLines.GetData()[a].iStart;
    lastLine = b;
    lastColumn = end - aLines.GetData()[b].iStart;
    return true;
}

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

CQuarnIndexMap::CQuarnIndexMap(const CQuarnIndexMap& other)
    : CStdSerializableObject(other)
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

void CQuarnIndexMap::CopyFrom(const CQuarnIndexMap& other)
{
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
    m_chains = other.m_chains;
    m_bStartsWritten = other.m_bStartsWritten;
    m_bIntroOrderStale = false;
    m_introLookup = other.m_introLookup;
    m_aiFileResource = other.m_aiFileResource;
    m_aiTextResource = other.m_aiTextResource;
}

void CQuarnIndexMap::SetIdentity()
{
    SetObjectIdentity(OBJECT_NAME, OBJECT_VERSION);
}

CStdString CQuarnIndexMap::ImplodeFirstFile(int resource, const CStdPath& directory, const CStdPath& path,
                                            const CStdString& statement, CStdPath& outPath,
                                            CStdString& outStatement)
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
    return ImplodeFirstFile(resource, directory, path, statement, outPath, outStatement);
}

CStdString CQuarnIndexMap::ImplodeVariationFile(int resource, const CStdPath& directory, int earlier,
                                                const CStdPath& path, const CStdString& statement,
                                                CStdPath& outPath, CStdString& outStatement)
{
    (void)resource;
    (void)directory;
    CStdString name;
    name.Format("%s%3.3i%s", path.GetTitle().GetString(), earlier, path.GetExtension(true).GetString());
    outPath = CStdPath(path.GetDirectory() + name);
    outStatement = statement;
    if (outStatement.Replace(path.GetPath(), outPath.GetPath()) == 0)
        outStatement = "<<Include Target Changed!>>";
    return CStdString();
}

void CQuarnIndexMap::Trace(const char* format, ...) const
{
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
    m_astrFilePaths.SetCaseSensitive(false);
    m_astrIntroTexts.SetCaseSensitive(true);
    m_chains.Clear();
    m_bStartsWritten = false;
    m_bIntroOrderStale = false;
    m_introLookup.clear();
    m_aiFileResource.clear();
    m_aiTextResource.clear();
}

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
    Trace("CQuarnIndexMap::Create('%s', Length(string) = %i)\n", sourcePath.GetPath().GetString(),
          sourceText.GetLength());
    Reset();
    Clear();
    CQuarnIndexMapNode rootData;
    rootData.InitRoot();
    const int root = NewNode(rootData);
    LinkNode(root, -1, TREE_LAST_CHILD);
    const int r = AddFile(sourcePath, sourceText, 1);
    if (m_strMessage.IsEmpty() && r >= 0)
    {
        // The length of the text the map holds for the source: when no text
        // was given, the file's own text was read.
        const int length = m_astrFileTexts[1].GetLength();
        CQuarnIndexMapNode data;
        data.InitNormal(r, 0, length, 0, length);
        const int node = NewNode(data);
        LinkNode(node, root, TREE_FIRST_CHILD);
        m_iLastSrcPos = length - 1;
        UpdateExpEnd();
    }
    return m_strMessage;
}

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
    m_chains.ResetSlot(node);
    m_chains.SetLengths(-1, node, data.iSrcLength, data.iExpLength);
    m_bStartsWritten = false;
    return node;
}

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
    m_chains.ResetSlot(root);
    const CQuarnIndexMapNode& item = Item(root);
    m_chains.SetLengths(-1, root, item.iSrcLength, item.iExpLength);
    RebuildChainsBelow(root);
}

int CQuarnIndexMap::CopyTopNodesUnder(const CQuarnIndexMap& other, int target)
{
    const int first = other.GetFirstTopNode();
    if (first == -1)
        return -1;
    const int copy = m_tree.CopyNodes(other.m_tree, first, target, TREE_FIRST_CHILD);
    RebuildChainsBelow(target);
    return copy;
}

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

void CQuarnIndexMap::MaterializeExpStarts()
{
    if (m_bStartsWritten)
        return;
    WriteExpStarts(m_tree);
    m_bStartsWritten = true;
}

int CQuarnIndexMap::ChainStart(int parent) const
{
    return parent == m_tree.GetRoot() ? 0 : GetNodeExpStart(parent);
}

int CQuarnIndexMap::LastTopNode() const
{
    const int root = m_tree.GetRoot();
    return root == -1 ? -1 : m_tree.LastChild(root);
}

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
        if (p == -1)
            return item.iExpStart;
        sum += m_chains.PrefixExp(p, x);
        x = p;
    }
    return static_cast<int>(sum);
}

CQuarnIndexMapNode CQuarnIndexMap::GetNode(int node) const
{
    CQuarnIndexMapNode copy = m_tree.GetNode(node).item;
    if (m_tree.IsNode(node) && node != m_tree.GetRoot())
        copy.iExpStart = GetNodeExpStart(node);
    return copy;
}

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

// ============================================================================
// Resources
// ============================================================================

int CQuarnIndexMap::AppendResource(int type, int lookup)
{
    const int index = m_aResources.Add(CQuarnResource{lookup, type});
    std::vector<int>* table = type == QUARN_RESOURCE_FILE   ? &m_aiFileResource
                              : type == QUARN_RESOURCE_TEXT ? &m_aiTextResource
                                                            : nullptr;
    if (table != nullptr && lookup >= 0)
    {
        if (static_cast<std::size_t>(lookup) >= table->size())
            table->resize(static_cast<std::size_t>(lookup) + 1, -1);
        if ((*table)[static_cast<std::size_t>(lookup)] == -1)
            (*table)[static_cast<std::size_t>(lookup)] = index;
    }
    return index;
}

void CQuarnIndexMap::RebuildLookups()
{
    m_aiFileResource.clear();
    m_aiTextResource.clear();
    for (int i = 0; i < m_aResources.GetSize(); ++i)
    {
        const CQuarnResource& r = m_aResources[i];
        std::vector<int>* table = r.iType == QUARN_RESOURCE_FILE   ? &m_aiFileResource
                                  : r.iType == QUARN_RESOURCE_TEXT ? &m_aiTextResource
                                                                   : nullptr;
        if (table == nullptr || r.iLookup < 0)
            continue;
        if (static_cast<std::size_t>(r.iLookup) >= table->size())
            table->resize(static_cast<std::size_t>(r.iLookup) + 1, -1);
        if ((*table)[static_cast<std::size_t>(r.iLookup)] == -1)
            (*table)[static_cast<std::size_t>(r.iLookup)] = i;
    }
    m_introLookup.clear();
    m_introLookup.reserve(static_cast<std::size_t>(m_astrIntroTexts.GetSize()));
    for (int i = 0; i < m_astrIntroTexts.GetSize(); ++i)
        m_introLookup.emplace(m_astrIntroTexts.aElements[i].Str(), i);
}

void CQuarnIndexMap::EnsureIntroOrder() const
{
    if (!m_bIntroOrderStale)
        return;
    m_astrIntroTexts.Sort();
    m_bIntroOrderStale = false;
}

int CQuarnIndexMap::FindResource(int type, int lookup) const
{
    const std::vector<int>* table = type == QUARN_RESOURCE_FILE   ? &m_aiFileResource
                                    : type == QUARN_RESOURCE_TEXT ? &m_aiTextResource
                                                                  : nullptr;
    if (table != nullptr)
    {
        if (lookup < 0 || static_cast<std::size_t>(lookup) >= table->size())
            return -1;
        return (*table)[static_cast<std::size_t>(lookup)];
    }
    for (int i = 0; i < m_aResources.GetSize(); ++i)
    {
        if (m_aResources[i].iType == type && m_aResources[i].iLookup == lookup)
            return i;
    }
    return -1;
}

int CQuarnIndexMap::AddFile(const CStdPath& path, const CStdString& text, int slot)
{
    m_strMessage.Empty();
    if (slot >= 0)
    {
        m_astrFilePaths.SetAt(slot, path.GetPath());
        if (m_astrFileTexts.GetSize() <= slot)
            m_astrFileTexts.SetSize(slot + 1);
        m_astrFileTexts[slot] = text;
        if (FindResource(QUARN_RESOURCE_FILE, slot) == -1)
            AppendResource(QUARN_RESOURCE_FILE, slot);
        if (path.IsEmpty())
            return FindResource(QUARN_RESOURCE_FILE, slot);
    }
    if (!m_pathBase.IsRooted() || !m_pathBase.IsDirPath())
    {
        m_strMessage.Format("Invalid base path!: '%s'", m_pathBase.GetHostText().GetString());
        return -1;
    }
    CStdPath absolute(path);
    if (!absolute.IsRooted() && !absolute.MakeAbsolute(m_pathBase))
    {
        m_strMessage.Format("Invalid relative path specified: '%s'!", path.GetHostText().GetString());
        return -1;
    }
    CStdPath stored(absolute);
    if (!stored.MakeRelative(m_pathBase))
        stored = absolute;
    const CStdString storedText = stored.GetPath();
    int resource;
    if (slot < 0)
    {
        const int known = m_astrFilePaths.Find(storedText);
        if (known >= 0)
            return FindResource(QUARN_RESOURCE_FILE, known);
        slot = m_astrFilePaths.FindOrAdd(storedText);
        if (slot < 0)
        {
            m_strMessage = "Could not allocate memory!";
            return -1;
        }
        m_astrFileTexts.SetSize(m_astrFilePaths.GetSize());
        resource = AppendResource(QUARN_RESOURCE_FILE, slot);
    }
    else
    {
        resource = FindResource(QUARN_RESOURCE_FILE, slot);
        m_astrFilePaths.SetAt(slot, storedText);
    }
    if (!text.IsEmpty())
    {
        m_astrFileTexts[slot] = text;
        return resource;
    }
    CStdTextFile file;
    if (!file.Read(absolute, false, true))
    {
        m_strMessage = file.GetError();
        return -1;
    }
    m_astrFileTexts[slot] = file.GetText();
    return resource;
}

int CQuarnIndexMap::AddIntroText(const CStdString& text)
{
    const auto it = m_introLookup.find(text.Str());
    if (it != m_introLookup.end())
        return FindResource(QUARN_RESOURCE_TEXT, it->second);
    // Appended without touching the order index: it is sorted once when it
    // is needed, which gives the same order as inserting each text.
    const int index = m_astrIntroTexts.aElements.Add(text);
    if (index < 0)
        return -1;
    m_introLookup.emplace(text.Str(), index);
    m_bIntroOrderStale = true;
    return AppendResource(QUARN_RESOURCE_TEXT, index);
}

void CQuarnIndexMap::ImportResources(const CQuarnIndexMap& other, CStdArray<int>& mapping)
{
    if (&other == this)
    {
        const CQuarnIndexMap copy(other);
        ImportResources(copy, mapping);
        return;
    }
    mapping.SetSize(other.m_aResources.GetSize());
    const bool bSameBase = m_pathBase.GetPath() == other.m_pathBase.GetPath() && !m_pathBase.IsEmpty();
    for (int i = 0; i < other.m_aResources.GetSize(); ++i)
    {
        const CQuarnResource& r = other.m_aResources[i];
        int mapped = -1;
        if (r.iType == QUARN_RESOURCE_FILE && r.iLookup >= 0 && r.iLookup < other.m_astrFilePaths.GetSize())
        {
            // Under the same base path a file's stored form is the same text
            // in both maps: a file registered here already needs no path
            // arithmetic (AddFile would find it the same way).
            const CStdString& stored = other.m_astrFilePaths[r.iLookup];
            const int known = bSameBase && !stored.IsEmpty() ? m_astrFilePaths.Find(stored) : -1;
            if (known >= 0)
            {
                m_strMessage.Empty();
                mapped = FindResource(QUARN_RESOURCE_FILE, known);
            }
            else
            {
                const CStdString text =
                    r.iLookup < other.m_astrFileTexts.GetSize() ? other.m_astrFileTexts[r.iLookup] : CStdString();
                mapped = AddFile(CStdPath(stored), text, -1);
            }
        }
        else if (r.iType == QUARN_RESOURCE_TEXT && r.iLookup >= 0 && r.iLookup < other.m_astrIntroTexts.GetSize())
        {
            mapped = AddIntroText(other.m_astrIntroTexts[r.iLookup]);
        }
        mapping[i] = mapped;
    }
}

void CQuarnIndexMap::RemapResources(int node, const CStdArray<int>& mapping)
{
    if (!m_tree.IsNode(node))
        return;
    // node, its following siblings and all their descendants.
    const int parent = m_tree.GetParent(node);
    for (int n = node; n != -1;)
    {
        CQuarnIndexMapNode& item = m_tree.ItemAt(n);
        // A resource the mapping does not cover names nothing here.
        item.iResource = item.iResource >= 0 && item.iResource < mapping.GetSize() ? mapping[item.iResource] : -1;
        if (m_tree.FirstChild(n) != -1)
        {
            n = m_tree.FirstChild(n);
            continue;
        }
        while (n != -1 && m_tree.NextSibling(n) == -1)
        {
            n = m_tree.GetParent(n);
            if (n == parent)
                n = -1;
        }
        if (n != -1)
            n = m_tree.NextSibling(n);
    }
}

// ============================================================================
// Texts
// ============================================================================

const CStdString* CQuarnIndexMap::ResourceString(int resource) const
{
    if (resource < 0 || resource >= m_aResources.GetSize())
        return nullptr;
    const CQuarnResource& r = m_aResources[resource];
    if (r.iType == QUARN_RESOURCE_FILE)
        return r.iLookup >= 0 && r.iLookup < m_astrFileTexts.GetSize() ? &m_astrFileTexts[r.iLookup] : nullptr;
    if (r.iType == QUARN_RESOURCE_TEXT)
        return r.iLookup >= 0 && r.iLookup < m_astrIntroTexts.GetSize() ? &m_astrIntroTexts.aElements[r.iLookup]
                                                                          : nullptr;
    return nullptr;
}

CStdString CQuarnIndexMap::GetResourceText(int resource, int start, int length) const
{
    const CQuarnResource& r = m_aResources[resource];
    const CStdString* text = nullptr;
    if (r.iType == QUARN_RESOURCE_FILE)
        text = &m_astrFileTexts[r.iLookup];
    else if (r.iType == QUARN_RESOURCE_TEXT)
        text = &m_astrIntroTexts.aElements[r.iLookup];
    else
        return CStdString();
    if (length == -1)
        return text->Mid(start);
    return text->Mid(start, length);
}

int CQuarnIndexMap::GetResourceLength(int resource)
{
    if (resource < 0 || resource >= m_aResources.GetSize())
        return -1;
    const CQuarnResource& r = m_aResources[resource];
    if (r.iType != QUARN_RESOURCE_FILE && r.iType != QUARN_RESOURCE_TEXT)
    {
        m_strMessage = kInternalError;
        return -1;
    }
    const CStdString* text = ResourceString(resource);
    return text == nullptr ? -1 : text->GetLength();
}

void CQuarnIndexMap::BuildExpTextInto(CStdString& out) const
{
    out.Empty();
    const int root = m_tree.GetRoot();
    if (root == -1 || m_tree.FirstChild(root) == -1)
        return;
    out.Preallocate(m_iLastExpPos + 1);
    int n = m_tree.FirstChild(root);
    while (n != -1)
    {
        const CQuarnIndexMapNode& item = Item(n);
        const bool bDescend = (item.iType == QUARN_NODE_INSERTED || item.iType == QUARN_NODE_REPLACED) &&
                              m_tree.FirstChild(n) != -1;
        if (bDescend)
        {
            n = m_tree.FirstChild(n);
            continue;
        }
        if (item.iType == QUARN_NODE_NORMAL)
        {
            const int before = out.GetLength();
            const CStdString* text = ResourceString(item.iResource);
            if (text != nullptr && item.iSrcStart >= 0 && item.iSrcLength > 0 && item.iSrcStart < text->GetLength())
                out.Append(text->GetString() + item.iSrcStart,
                           std::min(item.iSrcLength, text->GetLength() - item.iSrcStart));
            // A resource text shorter than the node (a file changed since)
            // is padded, so that positions keep matching the tree.
            const int missing = item.iExpLength - (out.GetLength() - before);
            if (missing > 0)
                out.Append(CStdString(' ', missing));
        }
        while (n != -1 && m_tree.NextSibling(n) == -1)
        {
            n = m_tree.GetParent(n);
            if (n == root)
                n = -1;
        }
        if (n != -1)
            n = m_tree.NextSibling(n);
    }
}

void CQuarnIndexMap::RefreshExpText()
{
    if (m_strExpText.IsEmpty())
        BuildExpTextInto(m_strExpText);
}

CStdString CQuarnIndexMap::GetExpText()
{
    RefreshExpText();
    return m_strExpText;
}

char CQuarnIndexMap::ExpCharAt(int position) const
{
    if (!m_strExpText.IsEmpty())
        return m_strExpText.SafeGetAt(position);
    const int leaf = FindLeafAtExp(position, true);
    if (leaf == -1)
        return ' ';
    const CQuarnIndexMapNode node = GetNode(leaf);
    const CStdString* text = ResourceString(node.iResource);
    if (text == nullptr || position < node.iExpStart || position > node.GetExpEnd())
        return ' ';
    const int at = node.iSrcStart + position - node.iExpStart;
    return text->IsValidIndex(at) ? text->GetString()[at] : ' ';
}

bool CQuarnIndexMap::GetNodeExpText(int node, CStdString& text)
{
    if (node == -1)
        return false;
    RefreshExpText();
    const CQuarnIndexMapNode item = GetNode(node);
    text = m_strExpText.Mid(item.iExpStart, item.iExpLength);
    return true;
}

bool CQuarnIndexMap::GetNodeSrcText(int node, CStdString& text) const
{
    if (node == -1)
        return false;
    const CQuarnIndexMapNode& item = m_tree.GetNode(node).item;
    const CStdString* source = ResourceString(item.iResource);
    text = source == nullptr ? CStdString() : source->Mid(item.iSrcStart, item.iSrcLength);
    return true;
}

CStdString CQuarnIndexMap::GetIntroText(int resource) const
{
    if (GetResourceType(resource) != QUARN_RESOURCE_TEXT)
        return CStdString();
    const CStdString* text = ResourceString(resource);
    return text == nullptr ? CStdString() : *text;
}

int CQuarnIndexMap::GetIntroTextIndex(int resource) const
{
    return GetResourceType(resource) == QUARN_RESOURCE_TEXT ? m_aResources[resource].iLookup : -1;
}

int CQuarnIndexMap::GetResourceType(int resource) const
{
    if (resource < 0 || resource >= m_aResources.GetSize())
        return -1;
    return m_aResources[resource].iType;
}

int CQuarnIndexMap::GetResourceFileIndex(int resource) const
{
    if (resource < 0 || resource >= m_aResources.GetSize())
        return -1;
    const CQuarnResource& r = m_aResources[resource];
    return r.iType == QUARN_RESOURCE_FILE ? r.iLookup : 0;
}

CStdPath CQuarnIndexMap::GetResourcePath(int resource) const
{
    // An unknown resource gives slot -1, which names no path.
    return GetFilePath(GetResourceFileIndex(resource));
}

CStdPath CQuarnIndexMap::GetSourcePath() const
{
    return m_aResources.IsEmpty() ? CStdPath() : GetResourcePath(0);
}

CStdPath CQuarnIndexMap::GetFilePath(int slot) const
{
    if (slot < 0 || slot >= m_astrFilePaths.GetSize())
        return CStdPath();
    return CStdPath(m_astrFilePaths[slot]);
}

void CQuarnIndexMap::GetFilePaths(CStdArray<CStdString>& paths) const
{
    paths = m_astrFilePaths.aElements;
}

int CQuarnIndexMap::FindFileResource(const CStdString& pathText) const
{
    const int slot = m_astrFilePaths.Find(pathText);
    return slot < 0 ? -1 : FindResource(QUARN_RESOURCE_FILE, slot);
}

int CQuarnIndexMap::FindTextResource(const CStdString& text)
{
    const auto it = m_introLookup.find(text.Str());
    return it == m_introLookup.end() ? -1 : FindResource(QUARN_RESOURCE_TEXT, it->second);
}

// ============================================================================
// Building blocks of the edits
// ============================================================================

int CQuarnIndexMap::ComputeLastExpPos() const
{
    const int root = m_tree.GetRoot();
    if (root == -1 || m_tree.FirstChild(root) == -1)
        return -1;
    return static_cast<int>(m_chains.TotalExp(root)) - 1;
}

void CQuarnIndexMap::UpdateExpEnd()
{
    m_iLastExpPos = ComputeLastExpPos();
    m_strExpText.Empty();
}

// The nearest sibling of n in the given direction that has expanded text;
// -1 when there is none.
int CQuarnIndexMap::NextSiblingWithExp(int n, bool bForward) const
{
    for (int m = bForward ? m_tree.NextSibling(n) : m_tree.PreviousSibling(n); m != -1;
         m = bForward ? m_tree.NextSibling(m) : m_tree.PreviousSibling(m))
    {
        if (Item(m).iExpLength > 0)
            return m;
    }
    return -1;
}

int CQuarnIndexMap::FindLeafAtExp(int position, bool bForward) const
{
    const int root = m_tree.GetRoot();
    if (root == -1)
        return -1;
    int parent = root;
    int64_t chainStart = 0;
    for (;;)
    {
        const int first = m_tree.FirstChild(parent);
        if (first == -1)
            return -1;
        // The first node of the chain whose expanded end is at or after the
        // position.
        const int n = position < chainStart ? first : m_chains.FindExp(parent, position - chainStart);
        if (n == -1)
            return -1;
        const CQuarnIndexMapNode& item = Item(n);
        if (item.iExpLength > 0)
        {
            if (m_tree.FirstChild(n) != -1)
            {
                chainStart += m_chains.PrefixExp(parent, n);
                parent = n;
                continue;
            }
            return item.iType == QUARN_NODE_NORMAL ? n : -1;
        }
        return NextSiblingWithExp(n, bForward);
    }
}

int CQuarnIndexMap::FindTopNodeAtExp(int position, bool bForward) const
{
    const int root = m_tree.GetRoot();
    if (root == -1)
        return -1;
    const int first = m_tree.FirstChild(root);
    if (first == -1)
        return -1;
    const int n = position < 0 ? first : m_chains.FindExp(root, position);
    if (n == -1)
        return -1;
    if (Item(n).iExpLength > 0)
        return n;
    return NextSiblingWithExp(n, bForward);
}

bool CQuarnIndexMap::FindSrcRange(int start, int length, int& first, int& last) const
{
    first = last = -1;
    const int root = m_tree.GetRoot();
    if (root == -1 || start < 0)
        return false;
    // Top-level nodes concatenate in source positions from 0 on, so the
    // node holding a source position is found through the running totals;
    // Inserted nodes (source length 0) never hold one.
    const int f = m_chains.FindSrc(root, start);
    if (f == -1)
        return false;
    const int end = start + length - 1;
    const int l = end <= start ? f : m_chains.FindSrc(root, end);
    if (l == -1)
        return false;
    const int tf = Item(f).iType;
    const int tl = Item(l).iType;
    if ((tf != QUARN_NODE_NORMAL && tf != QUARN_NODE_DELETED && tf != QUARN_NODE_REPLACED) || !IsValidNodeType(tl))
        return false;
    first = f;
    last = l;
    return true;
}

bool CQuarnIndexMap::SplitAt(int node, int position, bool bExp, int& left, int& right)
{
    left = right = -1;
    if (!m_tree.IsNode(node))
        return false;
    const CQuarnIndexMapNode item = GetNode(node);
    const int start = bExp ? item.iExpStart : item.iSrcStart;
    const int end = bExp ? item.GetExpEnd() : item.GetSrcEnd();
    if (position == start)
    {
        left = m_tree.PreviousSibling(node);
        right = node;
        return true;
    }
    if (position == end + 1)
    {
        left = node;
        right = m_tree.NextSibling(node);
        return true;
    }
    // Only a Normal node can be cut, and only inside itself.
    if (item.iType != QUARN_NODE_NORMAL || position < start || position > end)
        return false;
    const int k = position - start;
    CQuarnIndexMapNode rest;
    rest.Init(item.iType, item.iResource, item.iSrcStart + k, item.iSrcLength - k, item.iExpStart + k,
              item.iExpLength - k);
    SetNodeLengths(node, k, k);
    const int n = NewNode(rest);
    if (n < 0)
        return false;
    LinkNode(n, node, TREE_AFTER);
    left = node;
    right = n;
    return true;
}

bool CQuarnIndexMap::SplitAtExp(int node, int position, int& left, int& right)
{
    return SplitAt(node, position, true, left, right);
}

bool CQuarnIndexMap::SplitAtSrc(int node, int position, int& left, int& right)
{
    return SplitAt(node, position, false, left, right);
}

bool CQuarnIndexMap::LiftRange(int start, int end, int& first, int& last)
{
    const int ancestor = m_tree.GetCommonAncestor(first, last);
    if (ancestor == -1)
    {
        m_strMessage = kInternalError;
        return false;
    }
    int left = -1;
    int right = -1;
    for (int n = first;;)
    {
        if (!SplitAtExp(n, start, left, right) || right == -1)
            return false;
        const int parent = m_tree.GetParent(right);
        if (parent == ancestor)
        {
            first = right;
            break;
        }
        if (parent == -1)
            return false;
        n = parent;
    }
    for (int n = last;;)
    {
        if (!SplitAtExp(n, end + 1, left, right) || left == -1)
            return false;
        const int parent = m_tree.GetParent(left);
        if (parent == ancestor)
        {
            last = left;
            break;
        }
        if (parent == -1)
            return false;
        n = parent;
    }
    return true;
}

bool CQuarnIndexMap::AreAllNormal(int first, int last) const
{
    for (int n = first; n != -1; n = m_tree.NextSibling(n))
    {
        if (Item(n).iType != QUARN_NODE_NORMAL)
            return false;
        if (n == last)
            break;
    }
    return true;
}

int CQuarnIndexMap::MergeSiblings(int first, int last, bool bAnyTypes)
{
    if (first == -1 && last == -1)
        return -1;
    if (first == -1)
    {
        const int parent = m_tree.GetParent(last);
        first = parent == -1 ? m_tree.GetRoot() : m_tree.FirstChild(parent);
    }
    if (last == -1)
    {
        const int parent = m_tree.GetParent(first);
        last = parent == -1 ? m_tree.GetLastSibling(first) : m_tree.LastChild(parent);
    }
    if (!m_tree.IsNode(first) || !m_tree.IsNode(last))
        return -1;
    if (!bAnyTypes && !AreAllNormal(first, last))
        return -1;
    const CQuarnIndexMapNode f = GetNode(first);
    const CQuarnIndexMapNode l = GetNode(last);
    CQuarnIndexMapNode merged;
    merged.Init(-1, f.iResource, f.iSrcStart, l.GetSrcEnd() + 1 - f.iSrcStart, f.iExpStart,
                l.GetExpEnd() + 1 - f.iExpStart);
    const int n = NewNode(merged);
    if (n < 0)
        return -1;
    LinkNode(n, last, TREE_AFTER);
    RemoveSiblingRange(first, last);
    return n;
}

int CQuarnIndexMap::IsolateExpRange(int start, int length)
{
    const int end = start + length - 1;
    if (length <= 0 || start < 0 || end > m_iLastExpPos)
        return -1;
    const int d = FindLeafAtExp(start, true);
    const int f = FindLeafAtExp(end, false);
    if (d == -1 || f == -1)
        return -1;
    int first = -1;
    int last = -1;
    int left = -1;
    int right = -1;
    if (d == f)
    {
        if (!SplitAtExp(d, start, left, right) || right == -1)
            return -1;
        if (!SplitAtExp(right, start + length, left, right) || left == -1)
            return -1;
        first = last = left;
    }
    else if (m_tree.GetParent(d) == m_tree.GetParent(f))
    {
        if (!SplitAtExp(d, start, left, right) || right == -1)
            return -1;
        first = right;
        if (!SplitAtExp(f, start + length, left, right) || left == -1)
            return -1;
        last = left;
    }
    else
    {
        first = d;
        last = f;
        if (!LiftRange(start, end, first, last))
            return -1;
    }
    switch (m_iEditMode)
    {
    case 0:
        if (!AreAllNormal(first, last))
            return -1;
        break;
    case 1:
    case 2:
        break;
    default:
        m_strMessage = kInternalError;
        return -1;
    }
    return MergeSiblings(first, last, m_iEditMode != 0);
}

bool CQuarnIndexMap::IsBlankExpRange(int first, int last) const
{
    if (m_strBlanks.IsEmpty() || last == first - 1)
        return true;
    if (last - first + 1 < 0 || first < 0 || last > m_iLastExpPos)
        return false;
    const int a = FindLeafAtExp(first, true);
    const int b = FindLeafAtExp(last, false);
    if (a == -1 || b == -1)
        return false;
    for (int n = a; n != -1; n = m_tree.GetNextLeaf(n))
    {
        if (Item(n).iType == QUARN_NODE_NORMAL)
        {
            const CQuarnIndexMapNode leaf = GetNode(n);
            const CStdString* text = ResourceString(leaf.iResource);
            const int lo = std::max(first, leaf.iExpStart);
            const int hi = std::min(last, leaf.GetExpEnd());
            for (int p = lo; p <= hi; ++p)
            {
                const int at = leaf.iSrcStart + p - leaf.iExpStart;
                const char ch = text != nullptr && text->IsValidIndex(at) ? text->GetString()[at] : ' ';
                if (m_strBlanks.FindChar(ch) < 0)
                    return false;
            }
        }
        if (n == b)
            break;
    }
    return true;
}

bool CQuarnIndexMap::WidenExpRange(int& start, int& length)
{
    if (m_iEditMode != 2)
        return true;
    const int end = start + length - 1;
    if (length <= 0 || start < 0 || end > m_iLastExpPos)
        return false;
    const int d = FindLeafAtExp(start, true);
    const int f = FindLeafAtExp(end, false);
    if (d == -1 || f == -1)
        return false;
    const int ancestor = m_tree.GetCommonAncestor(d, f);
    if (ancestor == -1)
    {
        m_strMessage = kInternalError;
        return false;
    }
    int newStart = start;
    for (int n = d; n != -1 && n != ancestor; n = m_tree.GetParent(n))
    {
        const CQuarnIndexMapNode node = GetNode(n);
        if (node.iType != QUARN_NODE_NORMAL && node.GetExpRelation(newStart) == QUARN_REL_INSIDE)
        {
            if (!IsBlankExpRange(node.iExpStart, newStart))
                return false;
            newStart = node.iExpStart;
        }
    }
    int newEnd = end;
    for (int n = f; n != -1 && n != ancestor; n = m_tree.GetParent(n))
    {
        const CQuarnIndexMapNode node = GetNode(n);
        if (node.iType != QUARN_NODE_NORMAL && node.GetExpRelation(newEnd) == QUARN_REL_INSIDE)
        {
            if (!IsBlankExpRange(newEnd, node.GetExpEnd()))
                return false;
            newEnd = node.GetExpEnd();
        }
    }
    start = newStart;
    length = newEnd - newStart + 1;
    return true;
}

bool CQuarnIndexMap::FindInsertPoint(int position, int& left, int& right)
{
    left = right = -1;
    if (position == m_iLastExpPos + 1)
    {
        // Appending needs a node to append to.
        left = LastTopNode();
        return left != -1;
    }
    const int h = FindLeafAtExp(position, true);
    if (h == -1 || Item(h).iType != QUARN_NODE_NORMAL)
        return false;
    return SplitAtExp(h, position, left, right) && (left != -1 || right != -1);
}

void CQuarnIndexMap::AddNormalChild(int parent, int resource, int length)
{
    CQuarnIndexMapNode data;
    data.InitNormal(resource, 0, length, GetNodeExpStart(parent), length);
    const int child = NewNode(data);
    if (child >= 0)
        LinkNode(child, parent, TREE_FIRST_CHILD);
}

int CQuarnIndexMap::InsertSrcNode(int position, int length)
{
    const int root = m_tree.GetRoot();
    if (position < 0 || position > m_iLastSrcPos + 1 || length <= 0 || root == -1)
        return -1;
    // The walk over the top-level nodes stops at the first Normal, Deleted
    // or Replaced node ending at or after the position, or at the first
    // Inserted node standing at it. Every node ending before position - 1
    // is passed over by the running totals.
    int n = position == 0 ? m_tree.FirstChild(root) : m_chains.FindSrc(root, position - 1);
    int found = -1;
    for (; n != -1; n = m_tree.NextSibling(n))
    {
        const CQuarnIndexMapNode& item = Item(n);
        if (item.iType == QUARN_NODE_INSERTED)
        {
            if (item.iSrcStart == position)
            {
                found = n;
                break;
            }
        }
        else if (item.iType == QUARN_NODE_NORMAL || item.iType == QUARN_NODE_DELETED ||
                 item.iType == QUARN_NODE_REPLACED)
        {
            if (item.GetSrcEnd() >= position)
            {
                found = n;
                break;
            }
        }
        else
        {
            return -1;
        }
    }
    int left = -1;
    int right = -1;
    CQuarnIndexMapNode data;
    if (found != -1)
    {
        if (!SplitAtSrc(found, position, left, right) || right == -1)
            return -1;
        const CQuarnIndexMapNode r = GetNode(right);
        data.Init(QUARN_NODE_INSERTED, r.iResource, r.iSrcStart, 0, r.iExpStart, length);
    }
    else
    {
        left = LastTopNode();
        if (left == -1)
            return -1;
        const CQuarnIndexMapNode l = GetNode(left);
        data.Init(QUARN_NODE_INSERTED, l.iResource, l.GetSrcEnd() + 1, 0, l.GetExpEnd() + 1, length);
    }
    const int node = NewNode(data);
    if (node < 0)
        return -1;
    if (left != -1)
        LinkNode(node, left, TREE_AFTER);
    else
        LinkNode(node, right, TREE_BEFORE);
    return node;
}

int CQuarnIndexMap::ReplaceExpRange(int start, int length, int newLength)
{
    if (!WidenExpRange(start, length))
        return -1;
    const int end = start + length - 1;
    if (length <= 0 || start < 0 || end > m_iLastExpPos || FindLeafAtExp(start, true) == -1 ||
        FindLeafAtExp(end, false) == -1)
        return -1;
    const int n = IsolateExpRange(start, length);
    if (n == -1)
        return -1;
    const CQuarnIndexMapNode& item = Item(n);
    const int delta = newLength - item.iExpLength;
    // A range of inserted text only stands for no source: what replaces it
    // is inserted text as well.
    SetNodeType(n, item.iSrcLength == 0 ? QUARN_NODE_INSERTED : QUARN_NODE_REPLACED);
    SetNodeLengths(n, item.iSrcLength, newLength);
    GrowAncestors(n, delta);
    return n;
}

int CQuarnIndexMap::ReplaceByResource(int start, int length, int resource, bool bExp)
{
    const int newLength = GetResourceLength(resource);
    if (newLength == -1)
        return -1;
    const int n = bExp ? ReplaceExpRange(start, length, newLength) : ReplaceSrcRange(start, length, newLength);
    if (n == -1)
        return -1;
    AddNormalChild(n, resource, newLength);
    UpdateExpEnd();
    return m_tree.FirstChild(n);
}

int CQuarnIndexMap::ReplaceExpByResource(int start, int length, int resource)
{
    return ReplaceByResource(start, length, resource, true);
}

// Splits the nodes at both ends of the source range so that it is covered by
// whole sibling nodes, rangeFirst to rangeLast.
bool CQuarnIndexMap::SplitSrcRange(int start, int length, int& rangeFirst, int& rangeLast)
{
    int first = -1;
    int last = -1;
    if (!FindSrcRange(start, length, first, last))
        return false;
    int left = -1;
    int right = -1;
    if (!SplitAtSrc(first, start, left, right) || right == -1)
        return false;
    rangeFirst = right;
    // A range inside one node: its end lies in the part split off on the right.
    if (!SplitAtSrc(first == last ? right : last, start + length, left, right) || left == -1)
        return false;
    rangeLast = left;
    return true;
}

int CQuarnIndexMap::ReplaceSrcRange(int start, int length, int newLength)
{
    if (start < 0 || start > m_iLastSrcPos || length <= 0 || start + length - 1 > m_iLastSrcPos || newLength <= 0)
        return -1;
    int rangeFirst = -1;
    int rangeLast = -1;
    if (!SplitSrcRange(start, length, rangeFirst, rangeLast))
        return -1;
    const int h = MergeSiblings(rangeFirst, rangeLast, m_iEditMode == 1 || m_iEditMode == 2);
    if (h == -1)
        return -1;
    SetNodeLengths(h, Item(h).iSrcLength, newLength);
    SetNodeType(h, QUARN_NODE_REPLACED);
    return h;
}

int CQuarnIndexMap::ReplaceSrcByResource(int start, int length, int resource)
{
    return ReplaceByResource(start, length, resource, false);
}

// ============================================================================
// Edits
// ============================================================================

// An Inserted node of the given expanded length, linked in at the expanded
// position; it takes the resource and source position of its neighbour.
// -1 when there is no place for it.
int CQuarnIndexMap::NewInsertedNode(int position, int length)
{
    int left = -1;
    int right = -1;
    if (!FindInsertPoint(position, left, right))
        return -1;
    const CQuarnIndexMapNode at = right != -1 ? Item(right) : Item(left);
    const int srcStart = right != -1 ? at.iSrcStart : at.GetSrcEnd() + 1;
    CQuarnIndexMapNode data;
    data.InitInserted(at.iResource, srcStart, position, length);
    const int n = NewNode(data);
    if (n < 0)
        return -1;
    if (left != -1)
        LinkNode(n, left, TREE_AFTER);
    else
        LinkNode(n, right, TREE_BEFORE);
    return n;
}

void CQuarnIndexMap::ImportMapUnder(const CQuarnIndexMap& other, int target)
{
    CStdArray<int> mapping;
    ImportResources(other, mapping);
    const int copy = CopyTopNodesUnder(other, target);
    if (copy != -1)
        RemapResources(copy, mapping);
}

// Replaces an expanded (bExp) or source range by a copy of another map, which
// is not this one.
bool CQuarnIndexMap::ReplaceByMap(int start, int length, const CQuarnIndexMap& other, bool bExp)
{
    const int newLength = other.m_iLastExpPos + 1;
    if (bExp && newLength == 0)
        return DeleteExp(start, length);
    const int n = bExp ? ReplaceExpRange(start, length, newLength) : ReplaceSrcRange(start, length, newLength);
    if (n == -1)
        return false;
    ImportMapUnder(other, n);
    UpdateExpEnd();
    return true;
}

bool CQuarnIndexMap::InsertExp(int position, const CStdString& text)
{
    Trace("CQuarnIndexMap::InsertExp(%i,Length(string) = %i)\n", position, text.GetLength());
    if (position < 0 || position > m_iLastExpPos + 1 || text.IsEmpty())
        return false;
    const int r = AddIntroText(text);
    const int n = NewInsertedNode(position, text.GetLength());
    if (n < 0)
        return false;
    AddNormalChild(n, r, text.GetLength());
    GrowAncestors(n, text.GetLength());
    UpdateExpEnd();
    return true;
}

bool CQuarnIndexMap::InsertExp(int position, const CQuarnIndexMap& other)
{
    if (&other == this)
    {
        const CQuarnIndexMap copy(other);
        return InsertExp(position, copy);
    }
    Trace("CQuarnIndexMap::InsertExp(%i,CQuarnIndexMap)\n", position);
    const int length = other.m_iLastExpPos + 1;
    if (position < 0 || position > m_iLastExpPos + 1)
        return false;
    const int n = NewInsertedNode(position, length);
    if (n < 0)
        return false;
    ImportMapUnder(other, n);
    GrowAncestors(n, length);
    UpdateExpEnd();
    return true;
}

bool CQuarnIndexMap::InsertSrc(int position, const CStdString& text)
{
    Trace("CQuarnIndexMap::InsertSrc(%i, Lenght(string) = %i)\n", position, text.GetLength());
    if (text.IsEmpty())
        return false;
    const int r = AddIntroText(text);
    const int n = InsertSrcNode(position, text.GetLength());
    if (n == -1)
        return false;
    AddNormalChild(n, r, text.GetLength());
    UpdateExpEnd();
    return true;
}

bool CQuarnIndexMap::DeleteExp(int start, int length)
{
    Trace("CQuarnIndexMap::DeleteExp(%i,%i)\n", start, length);
    if (length <= 0)
        return false;
    if (!WidenExpRange(start, length))
        return false;
    const int n = IsolateExpRange(start, length);
    if (n == -1)
        return false;
    const int removed = Item(n).iExpLength;
    SetNodeType(n, QUARN_NODE_DELETED);
    SetNodeLengths(n, Item(n).iSrcLength, 0);
    GrowAncestors(n, -removed);
    DropEmptiedNodes(n);
    UpdateExpEnd();
    return true;
}

// A deletion can leave nodes without expanded text that a map may not hold:
// a Deleted node without source (it merged inserted text only), an Inserted
// node whose text is gone, a Replaced node whose replacement is gone. The
// first two are removed (they stand for no source), the last becomes a
// Deleted node; the same then holds one level up.
void CQuarnIndexMap::DropEmptiedNodes(int node)
{
    const int root = m_tree.GetRoot();
    while (node != -1 && node != root && Item(node).iExpLength == 0)
    {
        const int parent = m_tree.GetParent(node);
        if (Item(node).iSrcLength == 0)
        {
            // The top-level chain keeps at least one node: it carries the base source.
            if (parent == root && m_tree.PreviousSibling(node) == -1 && m_tree.NextSibling(node) == -1)
                return;
            RemoveSiblingRange(node, node);
        }
        else
        {
            const int child = m_tree.FirstChild(node);
            if (child != -1)
                RemoveSiblingRange(child, m_tree.LastChild(node));
            SetNodeType(node, QUARN_NODE_DELETED);
        }
        node = parent;
    }
}

bool CQuarnIndexMap::DeleteExpRanges(const std::vector<std::pair<int, int>>& ranges, std::vector<char>& accepted)
{
    accepted.assign(ranges.size(), 0);
    if (!DeleteExpRangesOfWhole(ranges, accepted))
    {
        for (size_t i = ranges.size(); i-- > 0;)
            accepted[i] = DeleteExp(ranges[i].first, ranges[i].second - ranges[i].first) ? 1 : 0;
    }
    return std::all_of(accepted.begin(), accepted.end(), [](char a) { return a != 0; });
}

// The tree steps of DeleteExp on the first top-level node, made in the same
// order (so that the node slots, and with them the stored map, are the
// same), without the position index, which is built once at the end. The
// node to cut always starts at 0: every range after it is already gone.
bool CQuarnIndexMap::DeleteExpRangesOfWhole(const std::vector<std::pair<int, int>>& ranges,
                                            std::vector<char>& accepted)
{
    if (ranges.empty() || m_bTrace || m_iEditMode < 0 || m_iEditMode > 2)
        return false;
    const int root = m_tree.GetRoot();
    if (!m_tree.IsNode(root))
        return false;
    const int top = m_tree.FirstChild(root);
    if (top == -1 || m_tree.NextSibling(top) != -1 || m_tree.FirstChild(top) != -1)
        return false;
    const CQuarnIndexMapNode whole = Item(top);
    const int total = m_iLastExpPos + 1;
    if (whole.iType != QUARN_NODE_NORMAL || whole.iSrcLength != total || whole.iExpLength != total || total <= 0)
        return false;
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        const auto [s, e] = ranges[i];
        if (s < 0 || e <= s || e > total || (i + 1 < ranges.size() && e > ranges[i + 1].first))
            return false;
    }
    const int resource = whole.iResource;
    const int srcBase = whole.iSrcStart;
    const int cur = top;
    int curLength = total;
    for (size_t i = ranges.size(); i-- > 0;)
    {
        const auto [s, e] = ranges[i];
        int cut = cur;
        if (s > 0)
        {
            CQuarnIndexMapNode rest;
            rest.Init(QUARN_NODE_NORMAL, resource, srcBase + s, curLength - s, s, curLength - s);
            CQuarnIndexMapNode& item = m_tree.ItemAt(cur);
            item.iSrcLength = item.iExpLength = s;
            cut = m_tree.AddNode(rest, -1);
            if (cut < 0)
            {
                m_strMessage = kInternalError;
                break;
            }
            m_tree.Insert(cut, cur, TREE_AFTER);
        }
        if (e < curLength)
        {
            CQuarnIndexMapNode rest;
            rest.Init(QUARN_NODE_NORMAL, resource, srcBase + e, curLength - e, e, curLength - e);
            CQuarnIndexMapNode& item = m_tree.ItemAt(cut);
            item.iSrcLength = item.iExpLength = e - s;
            const int after = m_tree.AddNode(rest, -1);
            if (after < 0)
            {
                m_strMessage = kInternalError;
                break;
            }
            m_tree.Insert(after, cut, TREE_AFTER);
        }
        CQuarnIndexMapNode gone;
        gone.Init(QUARN_NODE_DELETED, resource, srcBase + s, e - s, s, 0);
        const int deleted = m_tree.AddNode(gone, -1);
        if (deleted < 0)
        {
            m_strMessage = kInternalError;
            break;
        }
        m_tree.Insert(deleted, cut, TREE_AFTER);
        m_tree.RemoveSiblings(cut, cut);
        accepted[i] = 1;
        curLength = s;
    }
    RebuildAllChains();
    UpdateExpEnd();
    return true;
}

bool CQuarnIndexMap::DeleteSrc(int start, int length)
{
    Trace("CQuarnIndexMap::DeleteSrc(%i, %i)\n", start, length);
    if (length <= 0 || start < 0)
        return false;
    int rangeFirst = -1;
    int rangeLast = -1;
    if (!SplitSrcRange(start, length, rangeFirst, rangeLast))
        return false;
    if (!AreAllNormal(rangeFirst, rangeLast))
        return false;
    for (int n = rangeFirst; n != -1; n = m_tree.NextSibling(n))
    {
        SetNodeType(n, QUARN_NODE_DELETED);
        SetNodeLengths(n, Item(n).iSrcLength, 0);
        if (n == rangeLast)
            break;
    }
    UpdateExpEnd();
    return true;
}

bool CQuarnIndexMap::ReplaceExp(int start, int length, const CStdString& text)
{
    Trace("CQuarnIndexMap::ReplaceExp(%i,%i, Length(string) = %i)\n", start, length, text.GetLength());
    // Nothing in place of the range is a deletion: a Replaced node without
    // text is no valid node.
    if (text.IsEmpty())
        return DeleteExp(start, length);
    return ReplaceExpByResource(start, length, AddIntroText(text)) != -1;
}

bool CQuarnIndexMap::ReplaceExp(int start, int length, const CStdPath& path)
{
    Trace("CQuarnIndexMap::ReplaceExp(%i,%i,'%s')\n", start, length, path.GetPath().GetString());
    CStdPath probe(path);
    if (probe.GetFileLength() == -1)
        return false;
    const int r = AddFile(path, CStdString(), -1);
    return r != -1 && ReplaceExpByResource(start, length, r) != -1;
}

bool CQuarnIndexMap::ReplaceExp(int start, int length, const CQuarnIndexMap& other)
{
    if (&other == this)
    {
        const CQuarnIndexMap copy(other);
        return ReplaceExp(start, length, copy);
    }
    Trace("CQuarnIndexMap::ReplaceExp(%i,%i,CQuarnIndexMap)\n", start, length);
    return ReplaceByMap(start, length, other, true);
}

bool CQuarnIndexMap::ReplaceSrc(int start, int length, const CStdString& text)
{
    Trace("CQuarnIndexMap::ReplaceSrc(%i, %i, Lenght(string) = %i)\n", start, length, text.GetLength());
    // In every edit mode the result says whether the edit was made.
    return ReplaceSrcByResource(start, length, AddIntroText(text)) != -1;
}

bool CQuarnIndexMap::ReplaceSrc(int start, int length, const CStdPath& path)
{
    Trace("CQuarnIndexMap::ReplaceSrc(%i, %i, '%s')\n", start, length, path.GetPath().GetString());
    // In every edit mode the result says whether the edit was made.
    return ReplaceSrcByResource(start, length, AddFile(path, CStdString(), -1)) != -1;
}

bool CQuarnIndexMap::ReplaceSrc(int start, int length, const CQuarnIndexMap& other)
{
    if (&other == this)
    {
        const CQuarnIndexMap copy(other);
        return ReplaceSrc(start, length, copy);
    }
    Trace("CQuarnIndexMap::ReplaceSrc(%i, %i, CQuarnIndexMap)\n", start, length);
    return ReplaceByMap(start, length, other, false);
}

bool CQuarnIndexMap::DirectSubstSrc(int position, const CStdString& text, bool bCheck)
{
    Trace("CQuarnIndexMap::DirectSubstSrc(%i, Length(string) = %i, %i)\n", position, text.GetLength(),
          bCheck ? 1 : 0);
    if (text.IsEmpty())
        return true;
    const int length = text.GetLength();
    if (position < 0 || position > m_iLastSrcPos || position + length - 1 > m_iLastSrcPos ||
        m_astrFileTexts.GetSize() < 2)
        return false;
    if (bCheck)
    {
        int first = -1;
        int last = -1;
        if (!FindSrcRange(position, length, first, last) || !AreAllNormal(first, last))
            return false;
    }
    CStdString& source = m_astrFileTexts[1];
    for (int i = 0; i < length && position + i < source.GetLength(); ++i)
        source.SetAt(position + i, text.GetString()[i]);
    return true;
}

// ============================================================================
// Text properties
// ============================================================================

void CQuarnIndexMap::ClearFileTexts()
{
    for (CStdString& text : m_astrFileTexts)
        text.Empty();
}

CStdString CQuarnIndexMap::LoadFileTexts()
{
    m_astrFileTexts.RemoveAll();
    m_astrFileTexts.SetSize(m_astrFilePaths.GetSize());
    if (m_pathBase.IsEmpty())
        return CStdString("Invalid base directory!");
    for (int slot = 1; slot < m_astrFilePaths.GetSize(); ++slot)
    {
        const CStdPath stored(m_astrFilePaths[slot]);
        // A path kept absolute (it could not be made relative) stands by itself.
        CStdPath full(m_pathBase);
        if (stored.IsRooted() || !stored.GetDrive().IsEmpty())
            full = stored;
        else
            full.AppendPath(stored);
        CStdTextFile file;
        if (!file.Read(full, false, true))
        {
            CStdString shown = full.GetHostText();
            shown.Replace("%", "%%");
            CStdString message;
            message.Format("Failed to load file '%s': %s", shown.GetString(), file.GetError().GetString());
            return message;
        }
        m_astrFileTexts[slot] = file.GetText();
    }
    return CStdString();
}

CStdString CQuarnIndexMap::BuildTextProps()
{
    m_aResTextProps.RemoveAll();
    const CStdString message = LoadFileTexts();
    if (!message.IsEmpty())
        return message;
    BuildTextPropsOfTexts();
    return CStdString();
}

void CQuarnIndexMap::BuildTextPropsOfTexts()
{
    m_aResTextProps.RemoveAll();
    m_aResTextProps.SetSize(m_aResources.GetSize());
    for (int i = 0; i < m_aResources.GetSize(); ++i)
    {
        const CStdString* text = ResourceString(i);
        CQuarnTextProp& prop = m_aResTextProps[i];
        prop.iLength = GetResourceLength(i);
        CQuarnTextProp::SetText(text == nullptr ? CStdString() : *text, prop.aLines);
    }
    RefreshExpText();
    m_expTextProp.Assign(m_strExpText);
}

bool CQuarnIndexMap::GetExpLineColumns(int start, int length, int& firstLine, int& firstColumn, int& lastLine,
                                       int& lastColumn) const
{
    return m_expTextProp.GetLineColumns(start, length, firstLine, firstColumn, lastLine, lastColumn);
}

bool CQuarnIndexMap::GetResourceLineColumns(int resource, int start, int length, int& firstLine, int& firstColumn,
                                            int& lastLine, int& lastColumn) const
{
    if (resource < 0 || resource >= m_aResTextProps.GetSize())
    {
        firstLine = firstColumn = lastLine = lastColumn = -1;
        return false;
    }
    return m_aResTextProps[resource].GetLineColumns(start, length, firstLine, firstColumn, lastLine, lastColumn);
}

// ============================================================================
// Checks and dumps
// ============================================================================

CStdString CQuarnIndexMap::CheckChain(int first, int& srcStart, int& srcLength, int& expStart, int& expLength)
{
    srcStart = srcLength = expStart = expLength = -1;
    if (first == -1)
        return CStdString();
    const int root = m_tree.GetRoot();

    // One frame per chain being checked; a chain below an Inserted or
    // Replaced node is checked completely before its parent chain goes on.
    struct Frame
    {
        int first = -1;
        int owner = -1;       // the node whose children the chain is; -1 for the checked chain itself
        int current = -1;     // node of the second pass
        int64_t running = 0;  // expanded start of `current`
        int64_t srcSum = 0;
        int64_t expSum = 0;
        int firstSrc = -1;
        int firstExp = -1;
    };
    CStdString message;
    // First pass over a chain: fields, boundaries, concatenation, sums.
    auto firstPass = [&](Frame& f, int chainStart, bool bTopLevel) -> bool {
        int64_t running = chainStart;
        f.firstSrc = Item(f.first).iSrcStart;
        f.firstExp = chainStart;
        for (int n = f.first; n != -1; n = m_tree.NextSibling(n))
        {
            const CQuarnIndexMapNode& item = Item(n);
            const int64_t exp = running;
            if (item.iType == -1)
            {
                message.Format("Node %i has invalid type!: %i", n, item.iType);
                return false;
            }
            if (item.iResource == -1)
            {
                message.Format("Node %i has invalid resource!: %i", n, item.iResource);
                return false;
            }
            if (item.iSrcLength < 0)
            {
                message.Format("Node %i has source length!: %i", n, item.iSrcLength);
                return false;
            }
            if (item.iExpLength < 0)
            {
                message.Format("Node %i has source length!: %i", n, item.iExpLength);
                return false;
            }
            // Top-level nodes lie in the base source; a chain below an
            // inclusion lies in its own resource.
            const int64_t lastSrc =
                bTopLevel ? m_iLastSrcPos : static_cast<int64_t>(GetResourceLength(item.iResource)) - 1;
            if (item.iSrcStart < 0 || item.GetSrcEnd() > lastSrc)
            {
                message.Format("Node %i has invalid source boundaries!", n);
                return false;
            }
            if (exp < 0 || exp + item.iExpLength - 1 > m_iLastExpPos)
            {
                message.Format("Node %i has invalid expanded boundaries!", n);
                return false;
            }
            const int m = m_tree.NextSibling(n);
            if (m != -1 && Item(m).iSrcStart != item.GetSrcEnd() + 1)
            {
                message.Format("Node %i and %i do not concatenate!", n, m);
                return false;
            }
            f.srcSum += item.iSrcLength;
            f.expSum += item.iExpLength;
            running += item.iExpLength;
        }
        return true;
    };

    std::vector<Frame> stack;
    {
        Frame top;
        top.first = first;
        top.current = first;
        const int parent = m_tree.GetParent(first);
        const int start = parent == -1 ? 0 : ChainStart(parent);
        top.running = start;
        if (!firstPass(top, start, parent == root))
            return message;
        stack.push_back(top);
    }
    for (;;)
    {
        Frame& f = stack.back();
        if (f.current == -1)
        {
            const Frame done = f;
            stack.pop_back();
            if (stack.empty())
            {
                srcStart = done.firstSrc;
                expStart = done.firstExp;
                srcLength = static_cast<int>(done.srcSum);
                expLength = static_cast<int>(done.expSum);
                return CStdString();
            }
            Frame& p = stack.back();
            const int owner = p.current;
            if (done.firstExp != p.running || done.expSum != Item(owner).iExpLength)
            {
                message.Format("Node %i has invalid sub-tree!", owner);
                return message;
            }
            p.running += Item(owner).iExpLength;
            p.current = m_tree.NextSibling(owner);
            continue;
        }
        const int n = f.current;
        const CQuarnIndexMapNode& item = Item(n);
        const bool bChildren = m_tree.FirstChild(n) != -1;
        switch (item.iType)
        {
        case QUARN_NODE_NORMAL:
            if (bChildren)
                message.Format("Node %i has invalid sub-tree!", n);
            else if ((item.iSrcLength == 0 || item.iExpLength == 0) && !IsEmptySourceNode(n))
                message.Format("Node %i is an invalid Normal node!", n);
            break;
        case QUARN_NODE_DELETED:
            if (bChildren)
                message.Format("Node %i has invalid sub-tree!", n);
            else if (item.iSrcLength == 0 || item.iExpLength != 0)
                message.Format("Node %i is an invalid Delete node!", n);
            break;
        case QUARN_NODE_INSERTED:
            if (!bChildren)
                message.Format("Node %i is missing a sub-tree!", n);
            else if (item.iSrcLength != 0 || item.iExpLength == 0)
                message.Format("Node %i is an invalid Insert node!", n);
            break;
        case QUARN_NODE_REPLACED:
            if (!bChildren)
                message.Format("Node %i is missing a sub-tree!", n);
            else if (item.iSrcLength == 0 || item.iExpLength == 0)
                message.Format("Node %i is an invalid Normal node!", n);
            break;
        default:
            message.Format("Node %i has invalid type!: %i", n, item.iType);
            break;
        }
        if (!message.IsEmpty())
            return message;
        if (bChildren)
        {
            Frame child;
            child.first = m_tree.FirstChild(n);
            child.owner = n;
            child.current = child.first;
            child.running = f.running;
            if (!firstPass(child, static_cast<int>(f.running), false))
                return message;
            stack.push_back(child);
            continue;
        }
        f.running += item.iExpLength;
        f.current = m_tree.NextSibling(n);
    }
}

bool CQuarnIndexMap::IsEmptySourceNode(int node) const
{
    const CQuarnIndexMapNode& item = Item(node);
    return item.iSrcLength == 0 && item.iExpLength == 0 && m_iLastSrcPos == -1 && m_iLastExpPos == -1 &&
           m_tree.GetParent(node) == m_tree.GetRoot() && m_tree.FirstChild(m_tree.GetRoot()) == node &&
           m_tree.NextSibling(node) == -1;
}

CStdString CQuarnIndexMap::CheckConsistency()
{
    const int root = m_tree.GetRoot();
    const int first = root == -1 ? -1 : m_tree.FirstChild(root);
    int srcStart = -1;
    int srcLength = -1;
    int expStart = -1;
    int expLength = -1;
    CStdString message = CheckChain(first, srcStart, srcLength, expStart, expLength);
    if (!message.IsEmpty())
        return message;
    if (srcStart != 0 || expStart != 0 || srcLength != m_iLastSrcPos + 1 || expLength != m_iLastExpPos + 1)
        return CStdString("Index-map tree does not match base source text properties!");
    // The position index must describe the same chains with the same lengths.
    std::vector<int> stack;
    std::vector<int> order;
    stack.push_back(root);
    while (!stack.empty())
    {
        const int p = stack.back();
        stack.pop_back();
        order.clear();
        for (int c = m_tree.FirstChild(p); c != -1; c = m_tree.NextSibling(c))
        {
            order.push_back(c);
            if (m_chains.GetSrcLength(c) != Item(c).iSrcLength || m_chains.GetExpLength(c) != Item(c).iExpLength)
            {
                message.Format("Position index out of step at node %i!", c);
                return message;
            }
            if (m_tree.FirstChild(c) != -1)
                stack.push_back(c);
        }
        if (!m_chains.CheckChain(p, order))
        {
            message.Format("Position index out of step below node %i!", p);
            return message;
        }
    }
    return CStdString();
}

CStdString CQuarnIndexMap::DumpResources() const
{
    CStdString text;
    for (int i = 0; i < m_aResources.GetSize(); ++i)
    {
        const CQuarnResource& r = m_aResources[i];
        const char* type = "<Unknown!>";
        CStdString data;
        switch (r.iType)
        {
        case QUARN_RESOURCE_FILE:
            type = "File";
            data.Format("path: '%s'",
                        r.iLookup >= 0 && r.iLookup < m_astrFilePaths.GetSize()
                            ? m_astrFilePaths[r.iLookup].GetString()
                            : "");
            break;
        case QUARN_RESOURCE_TEXT:
            type = "Text";
            data.Format("intro-text: '%s'",
                        r.iLookup >= 0 && r.iLookup < m_astrIntroTexts.GetSize()
                            ? m_astrIntroTexts[r.iLookup].GetString()
                            : "");
            break;
        case QUARN_RESOURCE_INVALID:
            type = "Invalid";
            data = "<invalid!>";
            break;
        default:
            break;
        }
        text.AppendFormat("[%i]: type: %s, lookup: %i, data: %s\n", i, type, r.iLookup, data.GetString());
    }
    return text;
}

bool CQuarnIndexMap::DumpToFile(const CStdString& path, bool bDebugOutput)
{
    MaterializeExpStarts();
    bool bOk = m_tree.DumpToFile(path);
    const CStdString resources = DumpResources();
    if (!path.IsEmpty())
    {
        CStdTextFile file;
        file.SetText(resources);
        bOk = file.AppendFile(path) && bOk;
    }
    if (bDebugOutput)
        CHostFileSystem::DebugOutput(resources.GetString());
    return bOk;
}

// ============================================================================
// Files
// ============================================================================

// Writes the tree as CStdTree::Save would write a compacted copy of it with
// the current expanded starts, without making that copy: slots in use are
// renumbered in order as they are written, free slots are left out.
bool CQuarnIndexMap::SaveCompactedTree(CStdSerializer& serializer) const
{
    const int nSlots = m_tree.aNodes.GetSize();
    const CQuarnIndexMapTree::TreeNode* nodes = m_tree.aNodes.GetData();
    std::vector<int> renumbered(static_cast<std::size_t>(nSlots), -1);
    std::vector<int> expStarts(static_cast<std::size_t>(nSlots), -1);
    int nUsed = 0;
    for (int i = 0; i < nSlots; ++i)
    {
        if (nodes[i].bUsed)
            renumbered[static_cast<std::size_t>(i)] = nUsed++;
        expStarts[static_cast<std::size_t>(i)] = nodes[i].item.iExpStart;
    }
    // The expanded starts, as WriteExpStarts would set them.
    const int root = m_tree.GetRoot();
    if (m_tree.IsNode(root))
    {
        std::vector<std::pair<int, int>> stack; // (parent, start of its chain)
        stack.emplace_back(root, 0);
        while (!stack.empty())
        {
            const auto [parent, start] = stack.back();
            stack.pop_back();
            int running = start;
            for (int c = m_tree.FirstChild(parent); c != -1; c = m_tree.NextSibling(c))
            {
                expStarts[static_cast<std::size_t>(c)] = running;
                if (m_tree.FirstChild(c) != -1)
                    stack.emplace_back(c, running);
                running += nodes[c].item.iExpLength;
            }
        }
    }
    const auto translate = [&](int link) {
        return link >= 0 && link < nSlots ? renumbered[static_cast<std::size_t>(link)] : -1;
    };
    if (!serializer.WriteInt32(translate(root)) || !serializer.WriteInt32(nUsed) ||
        !serializer.WriteIntArray(CStdArray<int>()) || !serializer.WriteInt32(nUsed))
        return false;
    // Each node: the used flag, five links, the user value, the record;
    // packed into blocks of nodes, each block written at once.
    constexpr int kNodeSize = 1 + 6 * 4 + CQuarnIndexMapTree::kStoredItemSize;
    constexpr int kBlockNodes = 256;
    std::vector<unsigned char> block(static_cast<std::size_t>(kNodeSize * kBlockNodes));
    unsigned char* out = block.data();
    const auto flush = [&]() {
        const int bytes = static_cast<int>(out - block.data());
        out = block.data();
        return bytes == 0 || serializer.WriteBytes(block.data(), bytes);
    };
    for (int i = 0; i < nSlots; ++i)
    {
        const CQuarnIndexMapTree::TreeNode& n = nodes[i];
        if (!n.bUsed)
            continue;
        CQuarnIndexMapNode item = n.item;
        item.iExpStart = expStarts[static_cast<std::size_t>(i)];
        *out++ = 1;
        out = PackInt32(out, translate(n.iNext));
        out = PackInt32(out, translate(n.iPrevious));
        out = PackInt32(out, translate(n.iFirstChild));
        out = PackInt32(out, translate(n.iLastChild));
        out = PackInt32(out, translate(n.iParent));
        out = PackInt32(out, n.iUser);
        CQuarnIndexMapTree::PackItem(item, out);
        out += CQuarnIndexMapTree::kStoredItemSize;
        if (out == block.data() + block.size() && !flush())
            return false;
    }
    return flush();
}

bool CQuarnIndexMap::Save(CStdSerializer& serializer) const
{
    CStdString expanded;
    if (m_strExpText.IsEmpty())
        BuildExpTextInto(expanded);
    EnsureIntroOrder();
    if (!serializer.WriteInt32(m_iEditMode) ||
        !serializer.WriteString(m_strExpText.IsEmpty() ? expanded : m_strExpText) ||
        !m_astrFilePaths.Save(serializer) || !m_astrIntroTexts.Save(serializer) || !SaveCompactedTree(serializer) ||
        !serializer.WriteInt32(m_aResources.GetSize()))
        return false;
    for (const CQuarnResource& r : m_aResources)
    {
        if (!serializer.WriteInt32(r.iLookup) || !serializer.WriteInt32(r.iType))
            return false;
    }
    return true;
}

bool CQuarnIndexMap::ValidateLoaded(CStdString& error)
{
    error = kLoadInconsistent;
    const int nFiles = m_astrFilePaths.GetSize();
    const int nTexts = m_astrIntroTexts.GetSize();
    const int nResources = m_aResources.GetSize();
    // Each (type, lookup) pair at most once, every lookup within its list.
    std::vector<char> fileSeen(static_cast<size_t>(nFiles), 0);
    std::vector<char> textSeen(static_cast<size_t>(nTexts), 0);
    for (const CQuarnResource& r : m_aResources)
    {
        if (r.iType == QUARN_RESOURCE_FILE && (r.iLookup < 0 || r.iLookup >= nFiles || fileSeen[r.iLookup]++))
            return false;
        if (r.iType == QUARN_RESOURCE_TEXT && (r.iLookup < 0 || r.iLookup >= nTexts || textSeen[r.iLookup]++))
            return false;
        if (r.iType < QUARN_RESOURCE_INVALID || r.iType > QUARN_RESOURCE_TEXT)
            return false;
    }
    const int root = m_tree.GetRoot();
    if (root == -1)
    {
        error.Empty();
        return m_tree.GetCount() == 0;
    }
    if (Item(root).iType != QUARN_NODE_ROOT || m_tree.NextSibling(root) != -1)
        return false;
    // Resource 0 is the base source (file slot 1), resource 1 file slot 0.
    const auto isFile = [this](int resource, int slot) {
        return m_aResources[resource].iType == QUARN_RESOURCE_FILE && m_aResources[resource].iLookup == slot;
    };
    if (nResources < 2 || !isFile(0, 1) || !isFile(1, 0))
        return false;
    // The shape of every node: lengths that fit its type (a Normal node
    // shows its source range unchanged, so both lengths are equal), a
    // resource that names a file or text (the base source for a top-level
    // node), and a source range whose end is a position.
    for (int i = 0; i < m_tree.GetSlotCount(); ++i)
    {
        if (!m_tree.IsNode(i) || i == root)
            continue;
        const CQuarnIndexMapNode& item = Item(i);
        if (!IsValidNodeType(item.iType) || item.iSrcLength < 0 || item.iExpLength < 0 || item.iSrcStart < 0 ||
            static_cast<int64_t>(item.iSrcStart) + item.iSrcLength > INT_MAX || item.iResource < 0 ||
            item.iResource >= nResources || m_aResources[item.iResource].iType == QUARN_RESOURCE_INVALID)
            return false;
        if (item.iType == QUARN_NODE_NORMAL && item.iSrcLength != item.iExpLength)
            return false;
        if (m_tree.GetParent(i) == root && item.iResource != 0)
            return false;
    }
    // Expanded starts must follow from the lengths, the chain below a node
    // must be as long as the node (the expanded text is built from the
    // chains), and the expanded text as long as the tree says. Sums are
    // taken wide, so that no length in the file can overflow them.
    std::vector<std::pair<int, int64_t>> stack;  // (parent, start of its chain)
    stack.emplace_back(root, 0);
    while (!stack.empty())
    {
        const auto [parent, start] = stack.back();
        stack.pop_back();
        int64_t running = start;
        for (int c = m_tree.FirstChild(parent); c != -1; c = m_tree.NextSibling(c))
        {
            const CQuarnIndexMapNode& item = Item(c);
            if (item.iExpStart != running)
                return false;
            if (m_tree.FirstChild(c) != -1)
                stack.emplace_back(c, running);
            running += item.iExpLength;
            if (running > INT_MAX)
                return false;
        }
        // Only the root and nodes with children are on the stack.
        const int64_t length = parent == root ? m_strExpText.GetLength() : Item(parent).iExpLength;
        if (running - start != length)
            return false;
    }
    error.Empty();
    return true;
}

bool CQuarnIndexMap::Load(CStdSerializer& serializer)
{
    Clear();
    int count = 0;
    bool bOk = serializer.ReadInt32(m_iEditMode) && serializer.ReadString(m_strExpText) &&
               m_astrFilePaths.Load(serializer) && m_astrIntroTexts.Load(serializer) && m_tree.Load(serializer) &&
               serializer.ReadInt32(count);
    if (bOk && count < 0)
        bOk = serializer.SetError(kLoadInconsistent);
    if (bOk)
    {
        const long long remaining = serializer.GetRemaining();
        if (remaining >= 0 && static_cast<long long>(count) * 8 > remaining)
            bOk = serializer.SetError("Could not read data!");
    }
    m_aResources.RemoveAll();
    if (bOk)
        m_aResources.SetSize(count);
    for (int i = 0; bOk && i < count; ++i)
        bOk = serializer.ReadInt32(m_aResources[i].iLookup) && serializer.ReadInt32(m_aResources[i].iType);
    if (!bOk)
        return false;
    m_astrFileTexts.RemoveAll();
    m_astrFileTexts.SetSize(m_astrFilePaths.GetSize());
    m_bIntroOrderStale = false;
    CStdString error;
    if (!ValidateLoaded(error))
        return serializer.SetError(error.GetString());
    // The lookups are sized by the values they index: only validated values.
    RebuildLookups();
    RebuildAllChains();
    m_iLastExpPos = ComputeLastExpPos();
    // The base source's length is the sum of the top-level source lengths.
    const int root = m_tree.GetRoot();
    m_iLastSrcPos = root == -1 || m_tree.FirstChild(root) == -1 ? -1
                                                               : static_cast<int>(m_chains.TotalSrc(root)) - 1;
    MaterializeExpStarts();
    // The source files are read again; without them the map cannot answer
    // for its resources, and the reason goes to the caller.
    CStdString message = LoadFileTexts();
    if (!message.IsEmpty())
        return serializer.SetError(message.GetString());
    // A map is taken only when it passes its own check (with the texts
    // read, source ranges are checked against them too); an empty map, the
    // one a preprocessor keeps for an empty source, is taken as it is.
    message = IsEmpty() && m_iLastExpPos == -1 ? CStdString() : CheckConsistency();
    if (!message.IsEmpty())
    {
        const CStdString text = CStdString(kLoadInconsistent) + "\n" + message;
        return serializer.SetError(text.GetString());
    }
    BuildTextPropsOfTexts();
    return true;
}

CStdPath CQuarnIndexMap::ExportPath(const CStdPath& path)
{
    CStdPath target(path);
    target.SetExtension("ixm");
    return target;
}

bool CQuarnIndexMap::Export(const CStdPath& path)
{
    m_strMessage.Empty();
    const CStdPath target = ExportPath(path);
    CStdSerializer serializer;
    if (serializer.Save(*this, target.GetPath()))
        return true;
    m_strMessage.Format("Could not export '%s'!\n", target.GetHostText().GetString());
    m_strMessage += serializer.GetError();
    return false;
}

bool CQuarnIndexMap::Import(const CStdPath& path)
{
    m_strMessage.Empty();
    CStdSerializer serializer;
    if (serializer.Load(*this, path.GetPath()))
        return true;
    m_strMessage.Format("Could not import '%s'!\n", path.GetHostText().GetString());
    m_strMessage += serializer.GetError();
    return false;
}

// ============================================================================
// Position queries
// ============================================================================

bool CQuarnIndexMap::FindExpNodes(int start, int length, int& first, int& last, bool bLeaves) const
{
    first = last = -1;
    const int end = start + length - 1;
    if (length <= 0 || start < 0 || end > m_iLastExpPos)
        return false;
    first = bLeaves ? FindLeafAtExp(start, true) : FindTopNodeAtExp(start, true);
    last = bLeaves ? FindLeafAtExp(end, false) : FindTopNodeAtExp(end, false);
    return first != -1 && last != -1;
}

int CQuarnIndexMap::GetLeafAtExp(int position, int& expStart, int& expLength) const
{
    const int leaf = FindLeafAtExp(position, true);
    if (leaf == -1)
    {
        expStart = -1;
        expLength = 0;
        return -1;
    }
    const CQuarnIndexMapNode node = GetNode(leaf);
    expStart = node.iExpStart;
    expLength = node.iExpLength;
    return leaf;
}

int CQuarnIndexMap::ExpToSrc(int& start, int& length) const
{
    int first = -1;
    int last = -1;
    return ExpToSrc(start, length, first, last);
}

int CQuarnIndexMap::ExpToSrc(int& start, int& length, int& first, int& last) const
{
    const int s = start;
    const int l = length;
    start = length = -1;
    first = last = -1;
    const int end = s + l - 1;
    if (s < 0 || l <= 0 || end > m_iLastExpPos)
        return -1;
    first = FindTopNodeAtExp(s, true);
    last = FindTopNodeAtExp(end, false);
    if (first == -1 || last == -1)
        return -1;
    bool bExactStart = false;
    bool bExactEnd = false;
    const int srcStart = GetNode(first).ExpToSrcStart(s, bExactStart);
    const int srcEnd = GetNode(last).ExpToSrcEnd(end, bExactEnd);
    start = srcStart;
    length = srcEnd - srcStart + 1;
    return bExactStart && bExactEnd ? 0 : 1;
}

bool CQuarnIndexMap::ExpToFileRange(int& slot, int& start, int& length) const
{
    const int s = start;
    const int l = length;
    slot = -1;
    start = -1;
    length = 0;
    const int end = s + l - 1;
    if (l <= 0 || s < 0 || end > m_iLastExpPos)
        return false;
    const int a = FindLeafAtExp(s, true);
    const int b = FindLeafAtExp(end, false);
    if (a == -1 || b == -1)
        return false;
    int firstLeaf = -1;
    for (int n = a; n != -1; n = m_tree.GetNextLeaf(n))
    {
        const int resource = Item(n).iResource;
        if (GetResourceType(resource) == QUARN_RESOURCE_FILE && m_aResources[resource].iLookup >= 1)
        {
            firstLeaf = n;
            slot = m_aResources[resource].iLookup;
            break;
        }
        if (n == b)
            break;
    }
    if (firstLeaf == -1)
    {
        slot = -1;
        return false;
    }
    // Backwards from the end leaf, leaf by leaf in reverse order, to the
    // last leaf of the same file; the first leaf ends the walk at the latest.
    int lastLeaf = b;
    while (lastLeaf != firstLeaf && GetResourceFileIndex(Item(lastLeaf).iResource) != slot)
    {
        int m = lastLeaf;
        while (m != -1 && m_tree.PreviousSibling(m) == -1)
            m = m_tree.GetParent(m);
        if (m == -1)
        {
            lastLeaf = firstLeaf;
            break;
        }
        m = m_tree.PreviousSibling(m);
        while (m_tree.LastChild(m) != -1)
            m = m_tree.LastChild(m);
        lastLeaf = m;
    }
    const CQuarnIndexMapNode f = GetNode(firstLeaf);
    const CQuarnIndexMapNode g = GetNode(lastLeaf);
    const int srcStart = f.IsNormal() && f.GetExpRelation(s) != QUARN_REL_OUTSIDE ? s + f.iSrcStart - f.iExpStart
                                                                                  : f.iSrcStart;
    const int srcEnd = g.IsNormal() && g.GetExpRelation(end) != QUARN_REL_OUTSIDE ? end + g.iSrcStart - g.iExpStart
                                                                                 : g.GetSrcEnd();
    start = srcStart;
    length = srcEnd - srcStart + 1;
    return true;
}

bool CQuarnIndexMap::CollectResources(int start, int length, CStdArray<int>& resources) const
{
    resources.RemoveAll();
    const int end = start + length - 1;
    if (start < 0 || length <= 0 || end >= m_iLastExpPos)
        return false;
    const int a = FindLeafAtExp(start, true);
    const int b = FindLeafAtExp(end, false);
    if (a == -1 || b == -1)
        return false;
    std::unordered_set<int> seen;
    auto add = [&](int resource) {
        if (seen.insert(resource).second)
            resources.Add(resource);
    };
    // Searches the subtree of n in pre-order: leaves add their resource;
    // meeting the end leaf adds it with its descendants and ends the search.
    auto search = [&](int n) -> bool {
        for (int x = n; x != -1;)
        {
            if (x == b)
            {
                CStdArray<int> below;
                m_tree.CollectNodes(below, TREE_PRE_ORDER, x);
                for (const int y : below)
                    add(Item(y).iResource);
                return true;
            }
            if (m_tree.FirstChild(x) != -1)
            {
                x = m_tree.FirstChild(x);
                continue;
            }
            add(Item(x).iResource);
            if (x == n)
                return false;
            while (x != n && m_tree.NextSibling(x) == -1)
                x = m_tree.GetParent(x);
            x = x == n ? -1 : m_tree.NextSibling(x);
        }
        return false;
    };
    const int root = m_tree.GetRoot();
    for (int level = a; level != -1 && level != root; level = m_tree.GetParent(level))
    {
        for (int n = level; n != -1; n = m_tree.NextSibling(n))
        {
            if (search(n))
                return true;
        }
    }
    return false;
}

bool CQuarnIndexMap::GetResourceChain(int position, CStdArray<int>& resources) const
{
    resources.RemoveAll();
    const int leaf = FindLeafAtExp(position, true);
    if (leaf == -1)
        return false;
    const int root = m_tree.GetRoot();
    std::vector<int> chain;
    for (int n = leaf; n != -1 && n != root; n = m_tree.GetParent(n))
        chain.push_back(Item(n).iResource);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        resources.Add(*it);
    return true;
}

bool CQuarnIndexMap::GetIncludePaths(int position, CStdArray<CStdPath>& paths) const
{
    paths.RemoveAll();
    CStdArray<int> chain;
    if (!GetResourceChain(position, chain))
        return false;
    for (const int resource : chain)
    {
        if (GetResourceType(resource) != QUARN_RESOURCE_FILE)
            continue;
        paths.Add(GetResourcePath(resource));
    }
    return true;
}

void CQuarnIndexMap::GetIncludeTree(CQuarnIncludeTree& tree)
{
    tree.Build(this, false);
}

// ============================================================================
// Replacement pairs
// ============================================================================

bool CQuarnIndexMap::IsDelimiter(char ch) noexcept
{
    static const char kDelimiters[] = " \n\t.,;:(){}[]<>+-*/^%=~|!?@#$&\\'\"";
    for (const char* p = kDelimiters; *p != '\0'; ++p)
    {
        if (*p == ch)
            return true;
    }
    return false;
}

bool CQuarnIndexMap::IsBlankChar(char ch) noexcept
{
    return ch == ' ' || ch == '\t' || ch == '\n';
}

bool CQuarnIndexMap::MatchReplacement(const CQuarnReplacement& pair, int position, int& length, bool bExpanded)
{
    length = 0;
    const int nPieces = pair.astrFrom.GetSize();
    if (nPieces == 0)
        return true;
    // The characters are read from the expanded text (rebuilt only when a
    // whole scan needs it) or from the base source text.
    const CStdString* source = nullptr;
    int last = -1;
    if (bExpanded)
    {
        last = m_iLastExpPos;
        if (!m_strExpText.IsEmpty())
            last = std::min(last, m_strExpText.GetLength() - 1);
    }
    else if (m_astrFileTexts.GetSize() > 1)
    {
        source = &m_astrFileTexts[1];
        last = std::min(m_iLastSrcPos, source->GetLength() - 1);
    }
    if (position < 0 || (!bExpanded && source == nullptr))
        return false;
    auto at = [&](int i) -> char {
        if (bExpanded)
            return ExpCharAt(i);
        return source->GetString()[i];
    };
    const bool bCase = pair.bMatchCase;
    auto fold = [](char c) -> char { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    int d = position;
    for (int k = 0; k < nPieces; ++k)
    {
        const CStdString& piece = pair.astrFrom[k];
        const int n = piece.GetLength();
        if (last - d + 1 < n)
            return false;
        if (pair.iMatchMode == QUARN_MATCH_PSEUDO_TEXT && piece == " ")
        {
            if (!IsBlankChar(at(d)))
                continue;
            if (k != 0 && k != nPieces - 1)
            {
                while (d <= last && IsBlankChar(at(d)))
                    ++d;
            }
            else
            {
                ++d;
            }
            continue;
        }
        for (int i = 0; i < n; ++i)
        {
            const char c = at(d + i);
            const char p = piece.GetString()[i];
            if (bCase ? c != p : fold(c) != fold(p))
                return false;
        }
        if (pair.iMatchMode >= QUARN_MATCH_BLANK_DELIMITED && pair.iMatchMode <= QUARN_MATCH_TRAILING)
        {
            const char before = d == 0 ? ' ' : at(d - 1);
            const char after = d + n > last ? ' ' : at(d + n);
            bool bOk = true;
            switch (pair.iMatchMode)
            {
            case QUARN_MATCH_BLANK_DELIMITED:
                bOk = IsBlankChar(before) && IsBlankChar(after);
                break;
            case QUARN_MATCH_DELIMITED:
                bOk = IsDelimiter(before) && IsDelimiter(after);
                break;
            case QUARN_MATCH_LEADING:
                bOk = IsBlankChar(before);
                break;
            default:
                bOk = IsBlankChar(after);
                break;
            }
            if (!bOk)
                return false;
        }
        d += n;
    }
    length = d - position;
    return true;
}

int CQuarnIndexMap::FindReplacementMatch(const CQuarnReplacement& pair, int start, int& length, bool bExpanded)
{
    length = 0;
    int last = m_iLastSrcPos;
    if (bExpanded)
    {
        // A scan reads most of the text: build it once.
        RefreshExpText();
        last = m_iLastExpPos;
    }
    const int end = pair.iEnd != 0 ? pair.iEnd : last + 1;
    // When the first piece must equal the text, only positions holding its
    // first character can match: the others are passed over cheaply.
    const CStdString* text = bExpanded ? &m_strExpText : m_astrFileTexts.GetSize() > 1 ? &m_astrFileTexts[1] : nullptr;
    const bool bFilter = !pair.astrFrom.IsEmpty() && !pair.astrFrom[0].IsEmpty() && text != nullptr &&
                         !(pair.iMatchMode == QUARN_MATCH_PSEUDO_TEXT && pair.astrFrom[0] == " ");
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const char first = bFilter ? (pair.bMatchCase ? pair.astrFrom[0][0] : fold(pair.astrFrom[0][0])) : '\0';
    const int textLength = text != nullptr ? text->GetLength() : 0;
    for (int c = std::max(start, 0); c < end; ++c)
    {
        if (bFilter)
        {
            if (c >= textLength)
                break;
            const char ch = text->GetString()[c];
            if ((pair.bMatchCase ? ch : fold(ch)) != first)
                continue;
        }
        if (MatchReplacement(pair, c, length, bExpanded))
            return c;
    }
    length = 0;
    return -1;
}

int CQuarnIndexMap::ApplyReplacement(CQuarnReplacement& pair, bool bExpanded, const CStdString& pathText)
{
    if (!bExpanded)
    {
        // Pairs come in long runs for one file: parse its path text once.
        if (pathText != m_strPairPathText || m_strPairPathText.IsEmpty())
        {
            m_strPairPathText = pathText;
            m_strPairPathParsed = CStdPath(pathText).GetPath();
        }
        const int slot = m_astrFilePaths.Find(m_strPairPathParsed);
        if (slot < 0 || FindResource(QUARN_RESOURCE_FILE, slot) == -1)
            return -1;
    }
    if (pair.iStart < 0)
        return 0;
    int count = 0;
    int current = pair.iStart;
    int next = 0;   // next explicit position
    for (;;)
    {
        int c = -1;
        int u = 0;
        if (!pair.aiPositions.IsEmpty())
        {
            if (next >= pair.aiPositions.GetSize())
                return count;
            c = pair.aiPositions[next++];
            if (!MatchReplacement(pair, c, u, bExpanded))
            {
                if (c < 0)
                    return count;
                continue;
            }
        }
        else
        {
            c = FindReplacementMatch(pair, current, u, bExpanded);
            if (c == -1)
                return count;
        }
        int v = 0;
        bool bOk = false;
        if (u > 0 && pair.pMap != nullptr)
        {
            v = pair.pMap->GetExpLength();
            bOk = bExpanded ? ReplaceExp(c, u, *pair.pMap) : ReplaceSrc(c, u, *pair.pMap);
        }
        else if (u > 0)
        {
            const CStdString text = pair.GetToText();
            v = text.GetLength();
            if (text.IsEmpty())
                bOk = bExpanded ? DeleteExp(c, u) : DeleteSrc(c, u);
            else
                bOk = bExpanded ? ReplaceExp(c, u, text) : ReplaceSrc(c, u, text);
        }
        else
        {
            if (pair.pMap != nullptr)
                return -1;
            const CStdString text = pair.GetToText();
            v = text.GetLength();
            bOk = bExpanded ? InsertExp(c, text) : InsertSrc(c, text);
        }
        if (!bOk)
            return -1;
        if (bExpanded && pair.iEnd != 0)
            pair.iEnd = v + pair.iEnd - u;
        ++count;
        // Source positions never move, so the scan goes on behind the match
        // (at least one position on: an empty match would be found again).
        // Expanded positions behind the match moved by v - u: the scan goes
        // on behind the text just put in.
        if (bExpanded)
            current = c + v + (u == 0 ? 1 : 0);
        else
            current = c + std::max(u, 1);
        if (current < 0)
            return count;
    }
}

int CQuarnIndexMap::ApplyReplacements(CQuarnReplacementArray& pairs, bool bExpanded, const CStdString& pathText)
{
    int sum = 0;
    for (int i = 0; i < pairs.GetSize(); ++i)
    {
        const int n = ApplyReplacement(pairs[i], bExpanded, pathText);
        if (n == -1)
            return -1;
        sum += n;
    }
    return sum;
}

bool CQuarnIndexMap::ApplyReplacementAt(const CQuarnReplacement& pair, int start, int length, bool bExpanded,
                                        int& change)
{
    change = 0;
    int v = 0;
    bool bOk = false;
    if (length == 0)
    {
        if (pair.pMap != nullptr)
            return false;
        const CStdString text = pair.GetToText();
        v = text.GetLength();
        bOk = bExpanded ? InsertExp(start, text) : InsertSrc(start, text);
    }
    else if (length > 0 && pair.pMap != nullptr)
    {
        v = pair.pMap->GetExpLength();
        bOk = bExpanded ? ReplaceExp(start, length, *pair.pMap) : ReplaceSrc(start, length, *pair.pMap);
    }
    else if (length > 0)
    {
        const CStdString text = pair.GetToText();
        v = text.GetLength();
        if (text.IsEmpty())
            bOk = bExpanded ? DeleteExp(start, length) : DeleteSrc(start, length);
        else
            bOk = bExpanded ? ReplaceExp(start, length, text) : ReplaceSrc(start, length, text);
    }
    if (!bOk)
        return false;
    change = v - length;
    return true;
}
