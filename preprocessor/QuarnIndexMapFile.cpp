// CQuarnIndexMap: the index map file, written and read field by field.

#include "preprocessor/QuarnIndexMap.h"
#include "preprocessor/QuarnIndexMapInternal.h"

#include "platform/HostFileSystem.h"

#include <climits>
#include <cstdint>
#include <utility>

using namespace QuarnIndexMapInternal;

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
    WalkExpStarts(m_tree, [&expStarts](int node, int start) { expStarts[static_cast<std::size_t>(node)] = start; });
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
    std::vector<std::pair<int, int64_t>> stack; // (parent, start of its chain)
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
    m_iLastSrcPos = root == -1 || m_tree.FirstChild(root) == -1 ? -1 : static_cast<int>(m_chains.TotalSrc(root)) - 1;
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
    const CStdString reason = serializer.GetSystemReason();
    if (!reason.IsEmpty())
        m_strMessage.AppendFormat(" (%s)", reason.GetString());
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
