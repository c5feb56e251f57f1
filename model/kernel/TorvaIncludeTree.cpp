/*
 * Keeps the include hierarchy of a model's expanded text as a tree whose nodes name their files by
 * index into one shared path list. The tree is filled by InitRoot and later AddIncludeNode calls,
 * by BuildFromIndexMap from the preprocessor's map, or by Load from a stream. Paths are stored
 * through MakeStored, which rewrites them against the base directory, so that directory has to be
 * set before files are added. Lookups by name, pattern or offset read the nodes and check each
 * file index against the list before using it.
 */
#include "model/kernel/TorvaIncludeTree.h"

#include "parser/RumaRegEx.h"
#include "preprocessor/QuarnIncludeTree.h"
#include "preprocessor/QuarnIndexMap.h"

#include <algorithm>
#include <utility>
#include <vector>

CTorvaIncludeTree::~CTorvaIncludeTree() = default;

void CTorvaIncludeTree::RemoveAll()
{
    ClearTree();
    m_baseDir.Clear();
    m_aFiles.RemoveAll();
}

bool CTorvaIncludeTree::Load(CStdSerializer& serializer)
{
    // Old content goes first, so a failed load leaves whatever was read up to the failure, not the
    // former tree.
    RemoveAll();
    if (!m_baseDir.Load(serializer))
        return false;
    int nFiles = 0;
    if (!serializer.ReadInt32(nFiles))
        return false;
    // The count is checked before memory is taken for it: each file is reckoned at 4 bytes or
    // more, so 1000 files need at least 4000 bytes left. A negative GetRemaining skips this test.
    // The product is 64 bit because 600000000 files times 4 would not fit an int.
    if (nFiles < 0 || (serializer.GetRemaining() >= 0 && serializer.GetRemaining() < 4LL * nFiles))
        return serializer.SetError("Could not read data!");
    if (nFiles > 0 && m_aFiles.SetSize(nFiles) != NStdArrayArray::STDARRAY_OK)
        return serializer.SetError("Could not allocate memory!");
    for (int i = 0; i < nFiles; ++i)
    {
        if (!m_aFiles[i].Load(serializer))
            return false;
    }
    // The tree body comes last, as Save writes it; its node data is read back through LoadItem.
    return CTree::Load(serializer);
}

bool CTorvaIncludeTree::Save(CStdSerializer& serializer) const
{
    if (!m_baseDir.Save(serializer) || !serializer.WriteInt32(m_aFiles.GetSize()))
        return false;
    for (const CStdPath& file : m_aFiles)
    {
        if (!file.Save(serializer))
            return false;
    }
    return CTree::Save(serializer);
}

void CTorvaIncludeTree::GetNodeLabel(int node, const CTorvaIncludeNode& item, CStdString& label) const
{
    (void)node;
    label = item.idFile >= 0 && item.idFile < m_aFiles.GetSize() ? m_aFiles[item.idFile].GetFileName() : CStdString();
}

bool CTorvaIncludeTree::LoadItem(CStdSerializer& serializer, CTorvaIncludeNode& item)
{
    return item.Load(serializer);
}

bool CTorvaIncludeTree::SaveItem(CStdSerializer& serializer, const CTorvaIncludeNode& item) const
{
    return item.Save(serializer);
}

CStdPath CTorvaIncludeTree::MakeStored(const CStdPath& path, bool bRelative) const
{
    if (!bRelative)
        return path;
    // MakeRelative empties a path it cannot rewrite: work on a copy.
    CStdPath relative(path);
    return relative.MakeRelative(m_baseDir) ? relative : path;
}

void CTorvaIncludeTree::InitRoot(const CStdPath& baseDir, const CStdPath& sourcePath)
{
    RemoveAll();
    // Must come after RemoveAll, which clears the directory, and before AddFile, which makes the
    // source path relative to it.
    m_baseDir = baseDir;
    const int file = AddFile(sourcePath, true);
    // The root gets start -1 and length -1. No offset is both at least -1 and below -2, so
    // FindInnermostNodeAt does not report such a node.
    AddIncludeNode(-1, file, -1, -1);
}

int CTorvaIncludeTree::AddFile(const CStdPath& path, bool bRelative)
{
    return m_aFiles.Add(MakeStored(path, bRelative));
}

bool CTorvaIncludeTree::SetFilePath(int fileIndex, const CStdPath& path, bool bRelative)
{
    if (fileIndex < 0 || fileIndex >= m_aFiles.GetSize())
        return false;
    m_aFiles[fileIndex] = MakeStored(path, bRelative);
    return true;
}

void CTorvaIncludeTree::SetNodeFileName(int node, const CStdString& fileName, bool bNewFile)
{
    CTorvaIncludeNode* item = GetIncludeNode(node);
    if (item == nullptr || item->idFile < 0 || item->idFile >= m_aFiles.GetSize())
        return;
    if (bNewFile)
    {
        // Works on a copy and appends it, so other nodes with the old index keep the old name;
        // only this node's index moves to the new entry.
        CStdPath path(m_aFiles[item->idFile]);
        path.SetFileName(fileName);
        item->idFile = m_aFiles.Add(path);
        return;
    }
    m_aFiles[item->idFile].SetFileName(fileName);
}

int CTorvaIncludeTree::AddIncludeNode(int parent, int fileIndex, int start, int length)
{
    CTorvaIncludeNode item;
    item.idFile = fileIndex;
    item.iStart = start;
    item.nLength = length;
    return AddNode(item, parent, TREE_LAST_CHILD);
}

CStdPath CTorvaIncludeTree::GetFilePath(int fileIndex, bool bAbsolute) const
{
    if (fileIndex < 0 || fileIndex >= m_aFiles.GetSize())
        return CStdPath();
    const CStdPath& file = m_aFiles[fileIndex];
    // A path kept absolute (another drive, or rooted) stays as it is.
    if (!bAbsolute || !file.IsDriveEmpty() || file.IsRooted())
        return file;
    CStdPath path(m_baseDir);
    path.Append(file);
    return path;
}

CStdString CTorvaIncludeTree::GetNodeFileName(int node) const
{
    const CTorvaIncludeNode* item = GetIncludeNode(node);
    if (item == nullptr || item->idFile < 0 || item->idFile >= m_aFiles.GetSize())
        return CStdString();
    return m_aFiles[item->idFile].GetFileName();
}

void CTorvaIncludeTree::FindNodesByFileName(const CStdString& name, CStdArray<int>& nodes) const
{
    nodes.RemoveAll();
    // Nodes are gathered in pre-order, which is why FindNodeByFileName can take the first entry.
    // Nodes without a valid file give an empty name and are passed over, even when the name sought
    // is empty.
    WalkPreOrder(iRoot, [&](int node, int) {
        const CStdString file = GetNodeFileName(node);
        if (!file.IsEmpty() && file.CompareNoCase(name) == 0)
            nodes.Add(node);
    });
}

int CTorvaIncludeTree::FindNodeByFileName(const CStdString& name) const
{
    CStdArray<int> nodes;
    FindNodesByFileName(name, nodes);
    return nodes.IsEmpty() ? -1 : nodes[0];
}

void CTorvaIncludeTree::FindNodesByPattern(const CStdString& pattern, CStdArray<int>& nodes) const
{
    nodes.RemoveAll();
    CRumaRegEx rx;
    rx = pattern;
    rx.bCaseSensitive = false;
    WalkPreOrder(iRoot, [&](int node, int) {
        const CStdString file = GetNodeFileName(node);
        if (!file.IsEmpty() && rx.MatchesWhole(file))
            nodes.Add(node);
    });
}

int CTorvaIncludeTree::FindNodeByPattern(const CStdString& pattern) const
{
    CStdArray<int> nodes;
    FindNodesByPattern(pattern, nodes);
    return nodes.IsEmpty() ? -1 : nodes[0];
}

int CTorvaIncludeTree::FindInnermostNodeAt(int offset) const
{
    int found = -1;
    int length = -1;
    // Goes through the slots, not the links; free slots give null and are skipped. With ranges 0
    // to 99 and 20 to 29, offset 25 first finds the node of length 100, then replaces it by the
    // one of length 10. The <= lets a later slot win a tie.
    for (int n = 0; n < GetSlotCount(); ++n)
    {
        const CTorvaIncludeNode* pNode = GetIncludeNode(n);
        if (pNode != nullptr && offset >= pNode->iStart && offset < pNode->iStart + pNode->nLength &&
            (length == -1 || pNode->nLength <= length))
        {
            found = n;
            length = pNode->nLength;
        }
    }
    return found;
}

void CTorvaIncludeTree::DumpChain(CStdString& text, int node, int depth) const
{
    for (int n = node; IsNode(n); n = NextSibling(n))
    {
        const CTorvaIncludeNode& item = aNodes.GetData()[n].item;
        // A node whose text is not from a file ends its chain.
        if (item.idFile < 0)
            return;
        // The width 3 * depth pads an empty string, so depth 2 indents by six blanks. The path is
        // printed as stored, not joined to the base directory.
        text.AppendFormat("%*s%s (itn = %d, idFile = %d, idObj = %d)\n", 3 * depth, "",
                          GetFilePath(item.idFile, false).GetPath().GetString(), n, item.idFile, item.idObj);
        DumpChain(text, FirstChild(n), depth + 1);
    }
}

CStdString CTorvaIncludeTree::Dump(int node, int depth) const
{
    CStdString text;
    DumpChain(text, node == -1 ? iRoot : node, depth);
    return text;
}

CStdString CTorvaIncludeTree::StatementLine(const CQuarnIndexMap& map, const CQuarnIncludeNode& item)
{
    // The statement from the start of its first line, so that a language's
    // columns can be told (the text the map keeps starts at the statement).
    const CQuarnIndexMapNode node = map.GetNode(item.iMapNode);
    // Without a resource, or with the statement at its very start, there is no text before it to
    // add.
    if (node.iResource < 0 || node.iSrcStart <= 0)
        return item.strText;
    constexpr int kLookBack = 256;
    // Reads at most 256 characters back: a statement at 300 is looked at from 44 on, one at 100
    // from 0 on.
    const int from = std::max(0, node.iSrcStart - kLookBack);
    const CStdString before = map.GetResourceText(node.iResource, from, node.iSrcStart - from);
    // ReverseFind gives -1 when there is no line break, which makes lineStart 0. If the window
    // also starts after 0, the line begins before it and the statement is returned alone; if the
    // window starts at 0, the resource's first line is meant and all of it is kept.
    const int lineStart = before.ReverseFind('\n') + 1;
    if (lineStart == 0 && from > 0)
        return item.strText;
    return before.Mid(lineStart) + item.strText;
}

void CTorvaIncludeTree::BuildFromIndexMap(CQuarnIndexMap& map)
{
    RemoveAll();
    SetBaseDir(map.GetBasePath());
    CStdArray<CStdString> paths;
    map.GetFilePaths(paths);
    // Position 0 of the map's list is left out, so path 1 becomes file 0. The index taken from
    // GetResourceFileIndex below is lowered by one for the same reason.
    for (int i = 1; i < paths.GetSize(); ++i)
        AddFile(CStdPath(paths[i]), true);
    CQuarnIncludeTree source;
    map.GetIncludeTree(source);
    const int root = source.GetRoot();
    if (!source.IsNode(root))
        return;
    // (source node, parent here) pairs; a node's next sibling waits below
    // its subtree so that children keep the map's order. The budget stops a
    // damaged link chain from looping.
    std::vector<std::pair<int, int>> stack{{root, -1}};
    // Each node is copied once and pushes at most a sibling and a child, so a sound tree of 3
    // slots stays within the 8 turns this allows.
    long long budget = 2LL * source.GetSlotCount() + 2;
    while (!stack.empty() && --budget >= 0)
    {
        const auto [node, parent] = stack.back();
        stack.pop_back();
        if (!source.IsNode(node))
            continue;
        // Pushed before the child, so the child is popped first and the whole subtree is copied
        // before the sibling. Siblings of the root are not followed.
        if (node != root)
            stack.emplace_back(source.NextSibling(node), parent);
        const CQuarnIncludeNode& item = source.ItemAt(node);
        const int file = map.GetResourceFileIndex(item.iResource) - 1;
        // File index 0 gives -1 and an index of -1 gives -2; both end as -1, the mark for text
        // that is not from a registered file.
        const int copy = AddIncludeNode(parent, file < -1 ? -1 : file, item.iExpStart, item.iExpLength);
        if (node != root && item.iMapNode != -1 && !item.strText.IsEmpty())
            ItemAt(copy).properties.SetValue(CStdString(STATEMENT_PROPERTY), StatementLine(map, item));
        stack.emplace_back(source.FirstChild(node), copy);
    }
}
