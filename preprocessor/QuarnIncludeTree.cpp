/*
 * Derives two views from the tree of an index map. CQuarnIncludeTree::Build walks the map with its
 * own stack and makes a node where an inserted or replaced node holds a nested run from a file, or
 * from a text if asked; FindNodeAtExp goes back to the map through iMapNode.
 * CQuarnTransitionArray::Build flattens the map into entries sorted by expanded start, which
 * FindByExpPos scans. The include tree depends on the map and its node numbers for later searches,
 * while the transition array holds plain copies.
 */
#include "preprocessor/QuarnIncludeTree.h"

#include "preprocessor/QuarnIndexMap.h"

#include <algorithm>
#include <utility>
#include <vector>

// ============================================================================
// CQuarnIncludeTree
// ============================================================================

void CQuarnIncludeTree::Clear()
{
    RemoveAll();
    pMap = nullptr;
}

void CQuarnIncludeTree::Build(CQuarnIndexMap* map, bool bWithIntroTexts)
{
    Clear();
    if (map == nullptr)
        return;
    pMap = map;
    const int mapRoot = map->GetRootNode();
    CQuarnIncludeNode base;
    base.iKind = CD_INT_BASE;
    base.iMapNode = mapRoot;
    base.iExpStart = 0;
    // The map's root record is set up with -1 in its ranges, so the base takes its range from 0
    // and the whole expanded length.
    base.iExpLength = map->GetExpLength();
    base.iResource = 0;
    base.path = map->GetResourcePath(0);
    const int root = AddNode(base, -1);
    LinkNode(root, -1, TREE_LAST_CHILD);
    if (mapRoot == -1)
        return;

    // GetTree also writes the current expanded starts into the nodes, which the ranges copied
    // below rely on.
    const CQuarnIndexMapTree& mapTree = map->GetTree();
    // Depth first, as the inclusions nest: (map node, include parent).
    // After a node its nested run is walked before its next sibling.
    std::vector<std::pair<int, int>> stack;
    stack.emplace_back(mapTree.FirstChild(mapRoot), root);
    while (!stack.empty())
    {
        const auto [c, parent] = stack.back();
        stack.pop_back();
        if (!mapTree.IsNode(c))
            continue;
        // Pushed before the nested run so that it is popped after it; TREE_LAST_CHILD then links
        // the include nodes in text order.
        stack.emplace_back(mapTree.NextSibling(c), parent);
        const CQuarnIndexMapNode& node = mapTree.GetNode(c).item;
        const int d = mapTree.FirstChild(c);
        if ((node.iType != QUARN_NODE_INSERTED && node.iType != QUARN_NODE_REPLACED) || d == -1)
            continue;
        // The resource comes from the first nested node, because c itself carries the resource of
        // the text in which the statement stands.
        const int r = mapTree.GetNode(d).item.iResource;
        const int type = map->GetResourceType(r);
        CQuarnIncludeNode include;
        include.iExpStart = node.iExpStart;
        include.iExpLength = node.iExpLength;
        include.iResource = r;
        if (type == QUARN_RESOURCE_FILE)
        {
            include.iKind = CD_INT_INCLUDE;
            include.iMapNode = c;
            include.path = map->GetResourcePath(r);
            map->GetNodeSrcText(c, include.strText);
        }
        else if (type == QUARN_RESOURCE_TEXT && bWithIntroTexts)
        {
            include.iKind = CD_INT_INTRO_TEXT;
            // For a text the map node is the first node of the nested run, so FindNodeAtExp tests
            // the range of d here, but that of c for an included file.
            include.iMapNode = d;
            map->GetNodeSrcText(c, include.strText);
        }
        else
        {
            // An inserted text is no node of the tree, but what was included
            // into it (a COPY statement the preprocessor inserted) is.
            if (type == QUARN_RESOURCE_TEXT)
                stack.emplace_back(d, parent);
            continue;
        }
        const int n = AddNode(include, -1);
        LinkNode(n, parent, TREE_LAST_CHILD);
        stack.emplace_back(d, n);
    }
}

// Example: the root covers 0 to 99, A in it 10 to 29, and B in A 15 to 19. Position 17 gives B;
// for position 12 B fails and A is tested next.
int CQuarnIncludeTree::FindNodeAtExp(int position) const
{
    if (pMap == nullptr)
        return -1;
    const int root = GetRoot();
    if (root == -1)
        return -1;
    // The innermost node wins, among siblings the first: search a node's
    // children before testing the node itself.
    auto holds = [&](int n) {
        const int mapNode = aNodes.GetData()[n].item.iMapNode;
        if (mapNode < 0 || mapNode >= pMap->GetTree().GetSlotCount())
            return false;
        // GetNode works out the present expanded start, so the test does not use the range copied
        // when the tree was built.
        const CQuarnIndexMapNode node = pMap->GetNode(mapNode);
        return node.GetExpRelation(position) != QUARN_REL_OUTSIDE;
    };
    struct Frame
    {
        int node;
        bool bChildrenDone;
    };
    std::vector<Frame> stack;
    stack.push_back({root, false});
    while (!stack.empty())
    {
        Frame& f = stack.back();
        if (!f.bChildrenDone)
        {
            f.bChildrenDone = true;
            const int child = FirstChild(f.node);
            if (child != -1)
            {
                // This may move the stack's storage and leave f dangling, so the round ends right
                // after it.
                stack.push_back({child, false});
                continue;
            }
        }
        // The number is copied because f is no longer valid after pop_back.
        const int n = f.node;
        if (holds(n))
            return n;
        stack.pop_back();
        const int next = NextSibling(n);
        if (next != -1)
            stack.push_back({next, false});
    }
    return root;
}

const char* CQuarnIncludeTree::GetKindName(int kind) noexcept
{
    switch (kind)
    {
    case CD_INT_BASE:
        return "CD_INT_BASE";
    case CD_INT_INCLUDE:
        return "CD_INT_INCLUDE";
    case CD_INT_INTRO_TEXT:
        return "CD_INT_INTRO_TEXT";
    default:
        return "<INVALID>";
    }
}

// ============================================================================
// CQuarnTransitionArray
// ============================================================================

void CQuarnTransitionArray::Build(const CQuarnIndexMapTree& tree)
{
    RemoveAll();
    const int root = tree.GetRoot();
    if (root == -1)
        return;
    // Pre-order over the children of the root; only Normal and Replaced
    // nodes are descended into.
    std::vector<int> stack;
    // Children are pushed from last to first so that the first one is popped first.
    for (int c = tree.LastChild(root); c != -1; c = tree.PreviousSibling(c))
        stack.push_back(c);
    std::vector<CQuarnTransition> entries;
    while (!stack.empty())
    {
        const int n = stack.back();
        stack.pop_back();
        const CQuarnIndexMapNode& item = tree.GetNode(n).item;
        // A node without expanded text holds no position, and the text of a replaced node is
        // covered by the entries of its nested nodes.
        if (item.iExpLength > 0 && item.iType != QUARN_NODE_REPLACED)
            entries.push_back(CQuarnTransition{item.iType, item.iResource, item.iExpStart, item.iSrcStart});
        if (item.iType == QUARN_NODE_NORMAL || item.iType == QUARN_NODE_REPLACED)
        {
            for (int c = tree.LastChild(n); c != -1; c = tree.PreviousSibling(c))
                stack.push_back(c);
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const CQuarnTransition& a, const CQuarnTransition& b) { return a.iExpStart < b.iExpStart; });
    SetSize(static_cast<int>(entries.size()));
    for (int i = 0; i < GetSize(); ++i)
        GetData()[i] = entries[static_cast<std::size_t>(i)];
}

// Example: with entries starting at 0, 40 and 60, position 45 stops the scan at index 2 and gives
// 1. A position beyond the last start gives the last entry, as ends are not known here. If entry
// `from` itself starts after the position, the result is -1.
int CQuarnTransitionArray::FindByExpPos(int position, int from) const
{
    const int start = from == -1 ? 0 : from;
    int i = start;
    while (i >= 0 && i < GetSize() && GetData()[i].iExpStart <= position)
        ++i;
    return i == start ? -1 : i - 1;
}
