// Trees: CStdTree and CStdTreeList.
//
// An ordered tree (any number of top-level nodes, each with an ordered list
// of children) whose nodes live in one growable array and are addressed by
// int32 indexes, never by pointers. A deleted node leaves its slot behind and
// its index goes on a stack of free indexes from which later nodes are taken
// (last freed, first reused); so an index stays valid for the life of its
// node, and a tree copies, saves and loads as plain arrays with the same slot
// numbers. Index -1 means "no node" everywhere.
//
// Reading operations answer -1 or false for -1, for an index outside the
// slot array and for a free slot. Structural operations refuse what would
// corrupt the tree (linking a free slot, linking a node below itself) by
// doing nothing. The walks are iterative, so a deep tree needs no deep stack.
//
// Stored body (object stream): int32 root, int32 nodes in use, the free
// stack as an int array (bottom first), int32 slot count N, then per slot the
// in-use byte, six int32 (next, previous, first child, last child, parent,
// user) and the item as SaveItem writes it. A loaded tree is checked (links
// in range, consistent, free of cycles, counts matching) before it is kept.
#pragma once

#include "base/StdArray.h"
#include "base/StdArrayEx.h"
#include "base/StdStream.h"
#include "base/StdString.h"

#include <cstdio>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

// Position codes of CStdTree::LinkNode.
enum : int
{
    TREE_LAST_CHILD = -2,      // last child of the target; no target: after the last top-level node
    TREE_FIRST_CHILD = -3,     // first child of the target; no target: before the root, as new root
    TREE_PARENT = -6,          // takes the target's place and becomes its parent; no target: parent of all
    TREE_AFTER = -7,           // next sibling of the target
    TREE_BEFORE = -8,          // previous sibling of the target
    TREE_FIRST_SIBLING = -9,   // first node of the target's sibling chain
    TREE_LAST_SIBLING = -10    // last node of the target's sibling chain
};

// Orders of CStdTree::CollectNodes.
enum : int
{
    TREE_PRE_ORDER = 0,        // node, then each child's subtree
    TREE_IN_ORDER = 1,         // first child's subtree, node, the other children's subtrees
    TREE_POST_ORDER = 2        // every child's subtree, then the node
};

template <class T>
class CStdTree : public CStdSerializableObject
{
public:
    struct TreeNode
    {
        bool bUsed = false;     // true while the slot holds a node of the tree
        int iNext = -1;         // next sibling
        int iPrevious = -1;     // previous sibling
        int iFirstChild = -1;
        int iLastChild = -1;
        int iParent = -1; // -1 for a top-level node
        int iUser = -1;   // value given when the node was taken
        T item{};
    };

    int nCount = 0;             // nodes in use
    int iRoot = -1;             // first top-level node
    int nGrowBy = -1;           // -1: the arrays' own growth
    CStdArray<int> aiFree;      // stack of free slot indexes, top last
    CStdArray<TreeNode> aNodes; // the slots

    CStdTree() = default;
    CStdTree(const CStdTree&) = default;
    CStdTree& operator=(const CStdTree&) = default;
    // Moving takes the slot arrays: no node is copied.
    CStdTree(CStdTree&&) noexcept = default;
    CStdTree& operator=(CStdTree&&) noexcept = default;
    ~CStdTree() override = default;

    // ---- virtual operations of derived trees ---------------------------------

    // Object stream, layout above.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    // The label FindNodes compares; the default is "<no label>".
    virtual void GetNodeLabel(int node, const T& item, CStdString& label) const
    {
        (void)node;
        (void)item;
        label = "<no label>";
    }
    // One item on the stream. The default transfers the item's plain bytes,
    // which suits plain-data items only (other item types fail here and need
    // an override); such files are read back by the same build only.
    virtual bool LoadItem(CStdSerializer& serializer, T& item)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
            return serializer.ReadBytes(&item, static_cast<int>(sizeof(T)));
        else
            return serializer.SetError("Item type has no stream layout!");
    }
    virtual bool SaveItem(CStdSerializer& serializer, const T& item) const
    {
        if constexpr (std::is_trivially_copyable_v<T>)
            return serializer.WriteBytes(&item, static_cast<int>(sizeof(T)));
        else
            return serializer.SetError("Item type has no stream layout!");
    }
    // Text dump of the tree; the default does nothing and succeeds.
    virtual bool DumpToFile(CStdString path) const
    {
        (void)path;
        return true;
    }
    // Lines describing one node for DumpToFile; the default adds none.
    virtual void DumpNode(const TreeNode& node, CStdArray<CStdString>& lines) const
    {
        (void)node;
        (void)lines;
    }
    // No nodes, no slots, empty free stack (the grow-by stays).
    virtual void RemoveAll() { ClearTree(); }
    void Clear() { RemoveAll(); }
    // Room for n slots in all, so that adding nodes up to there moves none.
    void ReserveSlots(int n)
    {
        if (n > aNodes.GetCapacity())
            aNodes.AddCapacity(n - aNodes.GetCapacity());
    }
    // Renumbers the nodes in use densely in slot order, cuts the slot array
    // to them and empties the free stack. map receives, for every old slot,
    // its new index (-1 for a free slot).
    virtual void Compact(CStdArray<int>& map);

    // ---- size and access ------------------------------------------------------

    int GetCount() const noexcept { return nCount; }
    int GetRoot() const noexcept { return iRoot; }
    int GetSlotCount() const noexcept { return aNodes.GetSize(); }
    bool IsEmpty() const noexcept { return nCount == 0; }
    // True for the index of a slot in use.
    bool IsNode(int node) const noexcept
    {
        return node >= 0 && node < aNodes.GetSize() && aNodes.GetData()[node].bUsed;
    }
    // The slot record (checked index; free slots are returned as they are).
    const TreeNode& GetNode(int node) const { return aNodes[node]; }
    TreeNode& GetNode(int node) { return aNodes[node]; }
    // The item of a slot, for reading and editing in place (checked index).
    T& ItemAt(int node) { return aNodes[node].item; }
    const T& ItemAt(int node) const { return aNodes[node].item; }
    // Copies the item of a node into out; false for -1, an index outside the
    // slot array or a free slot.
    bool GetItem(T& out, int node) const
    {
        if (!IsNode(node))
            return false;
        out = aNodes.GetData()[node].item;
        return true;
    }
    int GetUser(int node) const { return IsNode(node) ? aNodes.GetData()[node].iUser : -1; }

    // ---- navigation (-1 for no node) -----------------------------------------

    int GetParent(int node) const { return IsNode(node) ? aNodes.GetData()[node].iParent : -1; }
    int NextSibling(int node) const { return IsNode(node) ? aNodes.GetData()[node].iNext : -1; }
    int PreviousSibling(int node) const { return IsNode(node) ? aNodes.GetData()[node].iPrevious : -1; }
    int FirstChild(int node) const { return IsNode(node) ? aNodes.GetData()[node].iFirstChild : -1; }
    int LastChild(int node) const { return IsNode(node) ? aNodes.GetData()[node].iLastChild : -1; }
    // The last node of the node's sibling chain.
    int GetLastSibling(int node) const;
    // The next leaf after the node in pre-order (its own first leaf when it
    // has children), -1 at the end.
    int GetNextLeaf(int node) const;
    // The nearest proper ancestor of both nodes; -1 when there is none.
    int GetCommonAncestor(int a, int b) const;
    // True when `node` is `ancestor` or lies below it.
    bool IsInSubtree(int node, int ancestor) const;

    // ---- building --------------------------------------------------------------

    // Takes a slot (the one freed last, else a new one at the end), stores
    // item and user, marks it in use. The node starts unlinked: all five
    // links -1. Returns its index, -1 when the slot array cannot grow.
    int NewNode(const T& item, int user = -1);
    int AddNode(const T& item, int user = -1) { return NewNode(item, user); }
    // Links a node relative to a target by a position code (TREE_...). A
    // node that is already linked is first taken out of its place with its
    // subtree, so LinkNode also moves nodes. Nothing happens for a node that
    // is not in use, a target inside the node's own subtree, or an unknown
    // code (unless the tree is empty and there is no target: then the node
    // becomes the root whatever the code).
    void LinkNode(int node, int target, int position);
    void Insert(int node, int target, int position) { LinkNode(node, target, position); }
    // Moves a node with its subtree; false when nothing was done.
    bool MoveNode(int node, int target, int position);
    // NewNode, then LinkNode. Returns the node.
    int AddNode(const T& item, int target, int position, int user = -1)
    {
        const int node = NewNode(item, user);
        if (node >= 0)
            LinkNode(node, target, position);
        return node;
    }
    // Takes the node out of its sibling chain (its subtree stays with it).
    void UnlinkNode(int node);

    // ---- removing --------------------------------------------------------------

    // Unlinks the node and frees it with its whole subtree; -1 means the
    // root. A root's next sibling becomes the root.
    void DeleteNode(int node);
    // Deletes the siblings from first through last with their subtrees; a
    // last of -1 (or not in the chain) deletes to the end of the chain.
    void RemoveSiblings(int first, int last);
    // Frees one slot: not in use, index pushed on the free stack, one node
    // less. Links are not touched. A slot not in use is left alone.
    void FreeNode(int node);
    // Frees a sibling chain with all subtrees, children before their parent.
    void FreeSubtree(int node);

    // ---- copying ---------------------------------------------------------------

    // Copies the children of source with their subtrees as the children of
    // parent (same tree).
    void CopyChildren(int source, int parent);
    // Copies start and its following siblings with their subtrees from
    // other (which may be this tree): the first copy is linked at (target,
    // position), every following one as last child of target. start -1 means
    // other's root. Returns the first copy, -1 when nothing was copied.
    int CopyNodes(const CStdTree& other, int start, int target, int position);

    // ---- searching and listing -------------------------------------------------

    // Appends every node of the chain from start, and of their subtrees, in
    // pre-order, whose label equals the text exactly.
    void FindNodes(const CStdString& label, CStdArray<int>& out, int start) const;
    // Empties out and searches the chain from start (-1: the whole tree).
    void FindNodesByLabel(const CStdString& label, CStdArray<int>& out, int start = -1) const
    {
        out.RemoveAll();
        FindNodes(label, out, start == -1 ? iRoot : start);
    }
    // Appends the node and its subtree in the given order (TREE_..._ORDER).
    // A node without children, a free slot or an index outside the slot
    // array is appended alone.
    void CollectNodes(CStdArray<int>& out, int order, int node) const;

    // ---- checks ----------------------------------------------------------------

    // True when the slots form a sound forest: links in range and naming
    // nodes in use, siblings and parents consistent, no cycles, the root a
    // first top-level node, nCount matching the slots in use and the free
    // stack naming distinct free slots.
    bool IsConsistent() const;

protected:
    // Takes the node out of its chain: neighbours, parent ends and the root
    // no longer name it. The node's own links stay as they are.
    void BridgeGap(int node);
    // The links of LinkNode, one position code each: the node is unlinked,
    // the target (where there is one) is in use and outside its subtree.
    void LinkAsLastSibling(int node, int target);
    void LinkAsFirstSibling(int node, int target);
    void LinkBefore(int node, int target);
    void LinkAfter(int node, int target);
    void LinkAsParent(int node, int target);
    void LinkAsParentOfAll(int node); // no target: parent of the top-level nodes
    void LinkAsFirstChild(int node, int target);
    void LinkAsRoot(int node); // no target: before the first top-level node
    void LinkAsLastChild(int node, int target);
    void LinkAsLastTop(int node); // no target: after the last top-level node

    // Empties the tree's own members only (derived lists keep theirs).
    void ClearTree()
    {
        iRoot = -1;
        nCount = 0;
        aiFree.RemoveAll();
        aNodes.RemoveAll();
    }

    // Calls visit(node, depth) for start and its following siblings, each
    // followed by its subtree (pre-order). A free slot or -1 ends a chain.
    template <class VISIT>
    void WalkPreOrder(int start, VISIT&& visit) const;

    // The copies' common part: pre-order list of (node, depth) of `from`
    // beginning at the chain from `start`.
    static void Snapshot(const CStdTree& from, int start, std::vector<std::pair<int, int>>& list);

    // True when a free stack holds distinct indexes below nSlots, none of
    // them in use.
    template <class USED>
    static bool IsFreeStackSound(const CStdArray<int>& stack, int nSlots, USED&& isUsed)
    {
        std::vector<unsigned char> seen(static_cast<std::size_t>(nSlots), 0);
        for (int k = 0; k < stack.GetSize(); ++k)
        {
            const int f = stack.GetData()[k];
            if (f < 0 || f >= nSlots || isUsed(f) || seen[static_cast<std::size_t>(f)])
                return false;
            seen[static_cast<std::size_t>(f)] = 1;
        }
        return true;
    }

    static bool IsPositionCode(int position) noexcept
    {
        return position == TREE_LAST_CHILD || position == TREE_FIRST_CHILD || position == TREE_PARENT ||
               (position <= TREE_AFTER && position >= TREE_LAST_SIBLING);
    }
};

// CStdTreeList: a tree plus a list of separate trees (entries) whose nodes
// share the slot array. An entry's nodes are linked among themselves but not
// to the root's chain until the entry is merged into the tree. Stored before
// the tree: entry roots (int array), entry flags (int32 count, one byte
// each), free entry stack (int array).
template <class T>
class CStdTreeList : public CStdTree<T>
{
public:
    using CTree = CStdTree<T>;
    using CTree::aNodes;
    using CTree::IsNode;
    using CTree::LinkNode;
    using CTree::NewNode;

    CStdArray<bool> abEntryUsed;   // one flag per entry
    CStdArray<int> aiEntryRoot;    // first node of each entry's chain, -1 for a removed entry
    CStdArray<int> aiFreeEntries;  // stack of free entry numbers, top last

    CStdTreeList() = default;
    CStdTreeList(const CStdTreeList&) = default;
    CStdTreeList& operator=(const CStdTreeList&) = default;
    CStdTreeList(CStdTreeList&&) noexcept = default;
    CStdTreeList& operator=(CStdTreeList&&) noexcept = default;
    ~CStdTreeList() override = default;

    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    void RemoveAll() override
    {
        CTree::ClearTree();
        abEntryUsed.RemoveAll();
        aiEntryRoot.RemoveAll();
        aiFreeEntries.RemoveAll();
    }
    void Compact(CStdArray<int>& map) override;

    // Takes an entry (the one freed last, else a new one) for the chain that
    // starts at root. Returns the entry number, -1 when the lists cannot grow.
    int AddTree(int root);
    // A new unlinked node as the whole chain of a new entry.
    int AddTreeNode(const T& item, int user = -1)
    {
        const int node = NewNode(item, user);
        return node < 0 ? -1 : AddTree(node);
    }
    // Links the entry's chain into the tree: the first node at (target,
    // position), each following one after the one before; then removes the
    // entry. An entry not in use does nothing.
    void MergeTree(int entry, int target, int position);
    // Forgets the entry (its nodes stay where they are).
    void RemoveTree(int entry);
    bool IsTree(int entry) const noexcept
    {
        return entry >= 0 && entry < abEntryUsed.GetSize() && abEntryUsed.GetData()[entry];
    }
    // The first node of an entry in use, else -1.
    int GetTreeRoot(int entry) const { return IsTree(entry) ? aiEntryRoot.GetData()[entry] : -1; }
    int GetTreeCount() const noexcept { return abEntryUsed.GetSize(); }

    // The tree's checks, plus: both entry arrays of one size, every entry in
    // use starting a separate top-level chain (or naming a free slot, when its
    // first node was deleted), free entries distinct and not in use.
    bool IsListConsistent() const;
};

// ============================================================================
// CStdTree
// ============================================================================

template <class T>
int CStdTree<T>::NewNode(const T& item, int user)
{
    int node;
    const int nFree = aiFree.GetSize();
    if (nFree > 0)
    {
        node = aiFree.GetData()[nFree - 1];
        // Popped without a resize to 0, which would give the stack's block
        // back only to ask for a new one at the next free.
        aiFree.RemoveAt(nFree - 1);
        TreeNode& slot = aNodes[node];
        slot.item = item;
    }
    else
    {
        node = aNodes.GetSize();
        if (node == aNodes.GetCapacity() && node > 0)
        {
            // The item may live in this very array, which growing moves.
            const TreeNode* pData = aNodes.GetData();
            std::less<const void*> less;
            if (!less(static_cast<const void*>(&item), pData) &&
                less(static_cast<const void*>(&item), pData + aNodes.GetSize()))
            {
                const T copy(item);
                return NewNode(copy, user);
            }
            if (node == 2147483647 || aNodes.SetSize(node + 1) != NStdArrayArray::STDARRAY_OK)
                return -1;
        }
        else if (aNodes.SetSize(node + 1) != NStdArrayArray::STDARRAY_OK)
        {
            return -1;
        }
        aNodes.GetData()[node].item = item;
    }
    TreeNode& slot = aNodes.GetData()[node];
    // A reused slot still holds its old links; a new node starts unlinked.
    slot.iNext = slot.iPrevious = slot.iFirstChild = slot.iLastChild = slot.iParent = -1;
    slot.iUser = user;
    slot.bUsed = true;
    ++nCount;
    return node;
}

template <class T>
void CStdTree<T>::BridgeGap(int node)
{
    TreeNode* p = aNodes.GetData();
    TreeNode& n = p[node];
    if (n.iParent != -1)
    {
        TreeNode& parent = p[n.iParent];
        if (parent.iLastChild == node)
            parent.iLastChild = n.iPrevious;
        if (parent.iFirstChild == node)
            parent.iFirstChild = n.iNext;
    }
    if (n.iNext != -1)
        p[n.iNext].iPrevious = n.iPrevious;
    if (n.iPrevious != -1)
        p[n.iPrevious].iNext = n.iNext;
    if (iRoot == node)
        iRoot = n.iNext;
}

template <class T>
void CStdTree<T>::UnlinkNode(int node)
{
    if (!IsNode(node))
        return;
    BridgeGap(node);
    TreeNode& n = aNodes.GetData()[node];
    n.iNext = n.iPrevious = n.iParent = -1;
}

template <class T>
void CStdTree<T>::LinkNode(int node, int target, int position)
{
    if (!IsNode(node))
        return;
    bool bTarget = IsNode(target);
    if (!IsPositionCode(position) && !(iRoot == -1 && !bTarget))
        return;
    // A node linked below itself would make a cycle. A node without
    // children has nothing below it but itself.
    if (bTarget && (target == node || (aNodes.GetData()[node].iFirstChild != -1 && IsInSubtree(target, node))))
        return;

    {
        const TreeNode& n = aNodes.GetData()[node];
        if (n.iParent != -1 || n.iNext != -1 || n.iPrevious != -1 || iRoot == node)
            UnlinkNode(node);
    }

    if (!bTarget)
    {
        if (iRoot == -1)
        {
            TreeNode& n = aNodes.GetData()[node];
            iRoot = node;
            n.iParent = n.iNext = n.iPrevious = -1;
            return;
        }
        // Without a target the sibling codes take the top-level chain.
        if (position <= TREE_AFTER && position >= TREE_LAST_SIBLING)
        {
            target = iRoot;
            bTarget = true;
        }
    }

    switch (position)
    {
    case TREE_LAST_SIBLING:
        LinkAsLastSibling(node, target);
        break;
    case TREE_FIRST_SIBLING:
        LinkAsFirstSibling(node, target);
        break;
    case TREE_BEFORE:
        LinkBefore(node, target);
        break;
    case TREE_AFTER:
        LinkAfter(node, target);
        break;
    case TREE_PARENT:
        if (bTarget)
            LinkAsParent(node, target);
        else
            LinkAsParentOfAll(node);
        break;
    case TREE_FIRST_CHILD:
        if (bTarget)
            LinkAsFirstChild(node, target);
        else
            LinkAsRoot(node);
        break;
    case TREE_LAST_CHILD:
        if (bTarget)
            LinkAsLastChild(node, target);
        else
            LinkAsLastTop(node);
        break;
    default:
        break;
    }
}

template <class T>
void CStdTree<T>::LinkAsLastSibling(int node, int target)
{
    TreeNode* p = aNodes.GetData();
    TreeNode& n = p[node];
    const int parent = p[target].iParent;
    int last;
    if (parent != -1)
    {
        last = p[parent].iLastChild;
        p[parent].iLastChild = node;
    }
    else
    {
        last = target;
        while (p[last].iNext != -1)
            last = p[last].iNext;
    }
    p[last].iNext = node;
    n.iPrevious = last;
    n.iNext = -1;
    n.iParent = parent;
}

template <class T>
void CStdTree<T>::LinkAsFirstSibling(int node, int target)
{
    TreeNode* p = aNodes.GetData();
    TreeNode& n = p[node];
    const int parent = p[target].iParent;
    int first;
    if (parent != -1)
    {
        first = p[parent].iFirstChild;
        p[parent].iFirstChild = node;
    }
    else
    {
        first = target;
        while (p[first].iPrevious != -1)
            first = p[first].iPrevious;
        if (first == iRoot)
            iRoot = node;
    }
    p[first].iPrevious = node;
    n.iNext = first;
    n.iPrevious = -1;
    n.iParent = parent;
}

template <class T>
void CStdTree<T>::LinkBefore(int node, int target)
{
    TreeNode* p = aNodes.GetData();
    TreeNode& n = p[node];
    TreeNode& t = p[target];
    n.iPrevious = t.iPrevious;
    n.iParent = t.iParent;
    n.iNext = target;
    t.iPrevious = node;
    if (n.iPrevious != -1)
        p[n.iPrevious].iNext = node;
    else if (n.iParent != -1)
        p[n.iParent].iFirstChild = node;
    else if (target == iRoot)
        iRoot = node;
}

template <class T>
void CStdTree<T>::LinkAfter(int node, int target)
{
    TreeNode* p = aNodes.GetData();
    TreeNode& n = p[node];
    TreeNode& t = p[target];
    n.iNext = t.iNext;
    n.iParent = t.iParent;
    n.iPrevious = target;
    t.iNext = node;
    if (n.iNext != -1)
        p[n.iNext].iPrevious = node;
    else if (n.iParent != -1)
        p[n.iParent].iLastChild = node;
}

template <class T>
void CStdTree<T>::LinkAsParent(int node, int target)
{
    TreeNode* p = aNodes.GetData();
    TreeNode& n = p[node];
    TreeNode& t = p[target];
    n.iPrevious = t.iPrevious;
    n.iNext = t.iNext;
    n.iParent = t.iParent;
    if (n.iPrevious != -1)
        p[n.iPrevious].iNext = node;
    else if (n.iParent != -1)
        p[n.iParent].iFirstChild = node;
    if (n.iNext != -1)
        p[n.iNext].iPrevious = node;
    else if (n.iParent != -1)
        p[n.iParent].iLastChild = node;
    if (target == iRoot)
        iRoot = node;
    t.iParent = node;
    t.iNext = -1;
    // Children the node already has stay in front of the target.
    t.iPrevious = n.iLastChild;
    if (n.iLastChild != -1)
        p[n.iLastChild].iNext = target;
    else
        n.iFirstChild = target;
    n.iLastChild = target;
}

template <class T>
void CStdTree<T>::LinkAsParentOfAll(int node)
{
    // Parent of every top-level node, and the only one itself.
    TreeNode* p = aNodes.GetData();
    TreeNode& n = p[node];
    int last = iRoot;
    p[last].iParent = node;
    while (p[last].iNext != -1)
    {
        last = p[last].iNext;
        p[last].iParent = node;
    }
    p[iRoot].iPrevious = n.iLastChild;
    if (n.iLastChild != -1)
        p[n.iLastChild].iNext = iRoot;
    else
        n.iFirstChild = iRoot;
    n.iLastChild = last;
    n.iParent = n.iNext = n.iPrevious = -1;
    iRoot = node;
}

template <class T>
void CStdTree<T>::LinkAsFirstChild(int node, int target)
{
    TreeNode* p = aNodes.GetData();
    TreeNode& n = p[node];
    TreeNode& t = p[target];
    n.iNext = t.iFirstChild;
    n.iPrevious = -1;
    n.iParent = target;
    if (t.iFirstChild != -1)
        p[t.iFirstChild].iPrevious = node;
    else
        t.iLastChild = node;
    t.iFirstChild = node;
}

template <class T>
void CStdTree<T>::LinkAsRoot(int node)
{
    TreeNode* p = aNodes.GetData();
    TreeNode& n = p[node];
    p[iRoot].iPrevious = node;
    n.iNext = iRoot;
    n.iPrevious = -1;
    n.iParent = -1;
    iRoot = node;
}

template <class T>
void CStdTree<T>::LinkAsLastChild(int node, int target)
{
    TreeNode* p = aNodes.GetData();
    TreeNode& n = p[node];
    TreeNode& t = p[target];
    n.iPrevious = t.iLastChild;
    n.iNext = -1;
    n.iParent = target;
    if (t.iLastChild != -1)
        p[t.iLastChild].iNext = node;
    else
        t.iFirstChild = node;
    t.iLastChild = node;
}

template <class T>
void CStdTree<T>::LinkAsLastTop(int node)
{
    TreeNode* p = aNodes.GetData();
    TreeNode& n = p[node];
    int last = iRoot;
    while (p[last].iNext != -1)
        last = p[last].iNext;
    p[last].iNext = node;
    n.iPrevious = last;
    n.iNext = -1;
    n.iParent = -1;
}

template <class T>
bool CStdTree<T>::MoveNode(int node, int target, int position)
{
    if (!IsNode(node) || (IsNode(target) && IsInSubtree(target, node)))
        return false;
    if (!IsPositionCode(position) && !(iRoot == -1 && !IsNode(target)))
        return false;
    LinkNode(node, target, position);
    return true;
}

template <class T>
bool CStdTree<T>::IsInSubtree(int node, int ancestor) const
{
    if (!IsNode(node) || !IsNode(ancestor))
        return false;
    // Bounded by the slot count, so even a damaged parent chain ends.
    const TreeNode* p = aNodes.GetData();
    for (int steps = aNodes.GetSize(); node != -1 && steps >= 0; --steps)
    {
        if (node == ancestor)
            return true;
        node = p[node].iParent;
    }
    return false;
}

template <class T>
void CStdTree<T>::FreeNode(int node)
{
    if (!IsNode(node))
        return;
    aNodes.GetData()[node].bUsed = false;
    aiFree.Add(node);
    --nCount;
}

template <class T>
void CStdTree<T>::FreeSubtree(int node)
{
    // Post-order over the chain from node: children before their parent,
    // each child chain in order (so the node freed last is reused first).
    if (!IsNode(node))
        return;
    const TreeNode* p = aNodes.GetData();
    int depth = 0;
    int n = node;
    for (;;)
    {
        while (IsNode(p[n].iFirstChild))
        {
            n = p[n].iFirstChild;
            ++depth;
        }
        for (;;)
        {
            const int next = p[n].iNext;
            const int parent = p[n].iParent;
            FreeNode(n);
            p = aNodes.GetData();
            if (IsNode(next))
            {
                n = next;
                break;
            }
            if (depth == 0)
                return;
            --depth;
            n = parent;
        }
    }
}

template <class T>
void CStdTree<T>::DeleteNode(int node)
{
    if (node == -1)
        node = iRoot;
    if (!IsNode(node))
        return;
    // The freed slot keeps its links as they were.
    BridgeGap(node);
    const int child = aNodes.GetData()[node].iFirstChild;
    if (child != -1)
        FreeSubtree(child);
    FreeNode(node);
}

template <class T>
void CStdTree<T>::RemoveSiblings(int first, int last)
{
    int n = first;
    while (IsNode(n))
    {
        const int next = aNodes.GetData()[n].iNext;
        DeleteNode(n);
        if (n == last)
            break;
        n = next;
    }
}

template <class T>
int CStdTree<T>::GetLastSibling(int node) const
{
    if (!IsNode(node))
        return -1;
    const TreeNode* p = aNodes.GetData();
    for (int steps = aNodes.GetSize(); p[node].iNext != -1 && steps > 0; --steps)
        node = p[node].iNext;
    return node;
}

template <class T>
int CStdTree<T>::GetNextLeaf(int node) const
{
    if (!IsNode(node))
        return -1;
    const TreeNode* p = aNodes.GetData();
    int n = node;
    if (p[n].iFirstChild == -1)
    {
        // Climb to the first ancestor-or-self with a next sibling.
        while (n != -1 && p[n].iNext == -1)
            n = p[n].iParent;
        if (n == -1)
            return -1;
        n = p[n].iNext;
    }
    while (p[n].iFirstChild != -1)
        n = p[n].iFirstChild;
    return n;
}

template <class T>
int CStdTree<T>::GetCommonAncestor(int a, int b) const
{
    if (!IsNode(a) || !IsNode(b))
        return -1;
    const TreeNode* p = aNodes.GetData();
    // The nearest common node of the two parent chains (each inclusive).
    int x = p[a].iParent;
    int y = p[b].iParent;
    auto depth = [&](int n) {
        int d = 0;
        while (n != -1 && d <= aNodes.GetSize())
        {
            n = p[n].iParent;
            ++d;
        }
        return d;
    };
    int dx = depth(x);
    int dy = depth(y);
    while (dx > dy)
    {
        x = p[x].iParent;
        --dx;
    }
    while (dy > dx)
    {
        y = p[y].iParent;
        --dy;
    }
    while (x != y && x != -1 && y != -1)
    {
        x = p[x].iParent;
        y = p[y].iParent;
    }
    return x == y ? x : -1;
}

template <class T>
template <class VISIT>
void CStdTree<T>::WalkPreOrder(int start, VISIT&& visit) const
{
    int n = start;
    int depth = 0;
    while (IsNode(n))
    {
        visit(n, depth);
        const TreeNode* p = aNodes.GetData();
        if (IsNode(p[n].iFirstChild))
        {
            n = p[n].iFirstChild;
            ++depth;
            continue;
        }
        for (;;)
        {
            const int next = p[n].iNext;
            if (IsNode(next))
            {
                n = next;
                break;
            }
            if (depth == 0)
                return;
            --depth;
            n = p[n].iParent;
            if (!IsNode(n))
                return;
        }
    }
}

template <class T>
void CStdTree<T>::Snapshot(const CStdTree& from, int start, std::vector<std::pair<int, int>>& list)
{
    list.clear();
    from.WalkPreOrder(start, [&](int node, int depth) { list.emplace_back(node, depth); });
}

template <class T>
void CStdTree<T>::CopyChildren(int source, int parent)
{
    if (!IsNode(source) || !IsNode(parent))
        return;
    // The source's nodes are listed before the first copy is made, so a
    // parent inside the source's subtree cannot make the copy run forever.
    std::vector<std::pair<int, int>> list;
    Snapshot(*this, aNodes.GetData()[source].iFirstChild, list);
    std::vector<int> last; // last copy made at each depth, deeper ones cut
    for (const auto& [node, depth] : list)
    {
        const int copy = NewNode(aNodes[node].item, aNodes[node].iUser);
        if (copy < 0)
            return;
        const int up = depth == 0 ? parent : last[static_cast<std::size_t>(depth - 1)];
        if (static_cast<int>(last.size()) > depth)
            LinkNode(copy, last[static_cast<std::size_t>(depth)], TREE_AFTER);
        else
            LinkNode(copy, up, TREE_FIRST_CHILD);
        last.resize(static_cast<std::size_t>(depth) + 1);
        last[static_cast<std::size_t>(depth)] = copy;
    }
}

template <class T>
int CStdTree<T>::CopyNodes(const CStdTree& other, int start, int target, int position)
{
    if (start == -1)
        start = other.iRoot;
    if (!other.IsNode(start))
        return -1;
    std::vector<std::pair<int, int>> list;
    Snapshot(other, start, list);
    std::vector<int> last;
    int first = -1;
    // Without a target the further top-level copies go after the last
    // top-level node: found once, then followed, so a long chain is linear.
    int lastTop = -1;
    for (const auto& [node, depth] : list)
    {
        const int copy = NewNode(other.aNodes[node].item, other.aNodes[node].iUser);
        if (copy < 0)
            break;
        if (depth == 0)
        {
            if (first == -1)
            {
                first = copy;
                LinkNode(copy, target, position);
            }
            else if (IsNode(target))
            {
                LinkNode(copy, target, TREE_LAST_CHILD);
            }
            else
            {
                if (lastTop == -1)
                {
                    lastTop = iRoot;
                    while (aNodes[lastTop].iNext != -1)
                        lastTop = aNodes[lastTop].iNext;
                }
                LinkNode(copy, lastTop, TREE_AFTER);
                lastTop = copy;
            }
        }
        else
        {
            const int up = last[static_cast<std::size_t>(depth - 1)];
            LinkNode(copy, up, static_cast<int>(last.size()) > depth ? TREE_LAST_CHILD : TREE_FIRST_CHILD);
        }
        last.resize(static_cast<std::size_t>(depth) + 1);
        last[static_cast<std::size_t>(depth)] = copy;
    }
    return first;
}

template <class T>
void CStdTree<T>::FindNodes(const CStdString& label, CStdArray<int>& out, int start) const
{
    CStdString text;
    WalkPreOrder(start, [&](int node, int) {
        text.Empty();
        GetNodeLabel(node, aNodes.GetData()[node].item, text);
        if (text == label)
            out.Add(node);
    });
}

template <class T>
void CStdTree<T>::CollectNodes(CStdArray<int>& out, int order, int node) const
{
    if (!IsNode(node) || aNodes.GetData()[node].iFirstChild == -1)
    {
        out.Add(node);
        return;
    }
    struct Frame
    {
        int node;
        int child; // child being walked; -2 before the first
    };
    std::vector<Frame> stack;
    stack.push_back({node, -2});
    while (!stack.empty())
    {
        Frame& f = stack.back();
        const TreeNode& n = aNodes.GetData()[f.node];
        if (f.child == -2)
        {
            if (order != TREE_IN_ORDER && order != TREE_POST_ORDER)
                out.Add(f.node);
            f.child = n.iFirstChild;
            if (!IsNode(f.child))
            {
                if (order == TREE_IN_ORDER || order == TREE_POST_ORDER)
                    out.Add(f.node);
                stack.pop_back();
                continue;
            }
            const int child = f.child;
            stack.push_back({child, -2});
            continue;
        }
        if (order == TREE_IN_ORDER && f.child == n.iFirstChild)
            out.Add(f.node);
        const int next = aNodes.GetData()[f.child].iNext;
        if (!IsNode(next))
        {
            if (order == TREE_POST_ORDER)
                out.Add(f.node);
            stack.pop_back();
            continue;
        }
        f.child = next;
        stack.push_back({next, -2});
    }
}

template <class T>
void CStdTree<T>::Compact(CStdArray<int>& map)
{
    const int nSlots = aNodes.GetSize();
    map.SetSize(nSlots);
    int nNew = 0;
    for (int i = 0; i < nSlots; ++i)
        map[i] = aNodes.GetData()[i].bUsed ? nNew++ : -1;
    auto translate = [&](int link) { return link >= 0 && link < nSlots ? map.GetData()[link] : -1; };
    CStdArray<TreeNode> nodes;
    nodes.SetSize(nNew);
    for (int i = 0; i < nSlots; ++i)
    {
        TreeNode& from = aNodes.GetData()[i];
        if (!from.bUsed)
            continue;
        TreeNode& to = nodes.GetData()[map.GetData()[i]];
        to.bUsed = true;
        to.iNext = translate(from.iNext);
        to.iPrevious = translate(from.iPrevious);
        to.iFirstChild = translate(from.iFirstChild);
        to.iLastChild = translate(from.iLastChild);
        to.iParent = translate(from.iParent);
        to.iUser = from.iUser;
        to.item = std::move(from.item);
    }
    aNodes = std::move(nodes);
    iRoot = translate(iRoot);
    aiFree.RemoveAll();
    nCount = nNew;
}

template <class T>
bool CStdTree<T>::IsConsistent() const
{
    const int nSlots = aNodes.GetSize();
    const TreeNode* p = aNodes.GetData();
    auto isLink = [&](int link) { return link == -1 || (link >= 0 && link < nSlots && p[link].bUsed); };

    int nUsed = 0;
    for (int i = 0; i < nSlots; ++i)
    {
        const TreeNode& n = p[i];
        if (!n.bUsed)
            continue;
        ++nUsed;
        if (!isLink(n.iNext) || !isLink(n.iPrevious) || !isLink(n.iFirstChild) || !isLink(n.iLastChild) ||
            !isLink(n.iParent))
            return false;
        if (n.iNext != -1 && (p[n.iNext].iPrevious != i || p[n.iNext].iParent != n.iParent))
            return false;
        if (n.iPrevious != -1 && (p[n.iPrevious].iNext != i || p[n.iPrevious].iParent != n.iParent))
            return false;
        if ((n.iFirstChild == -1) != (n.iLastChild == -1))
            return false;
        if (n.iFirstChild != -1 && (p[n.iFirstChild].iParent != i || p[n.iFirstChild].iPrevious != -1 ||
                                    p[n.iLastChild].iParent != i || p[n.iLastChild].iNext != -1))
            return false;
        if (n.iParent != -1)
        {
            if (n.iPrevious == -1 && p[n.iParent].iFirstChild != i)
                return false;
            if (n.iNext == -1 && p[n.iParent].iLastChild != i)
                return false;
        }
    }
    if (nUsed != nCount)
        return false;
    if (iRoot != -1 && (!isLink(iRoot) || p[iRoot].iParent != -1 || p[iRoot].iPrevious != -1))
        return false;

    // Every node in use must be reached exactly once from the chain heads
    // (top-level nodes without a previous sibling); anything else is a cycle.
    std::vector<unsigned char> seen(static_cast<std::size_t>(nSlots), 0);
    std::vector<int> stack;
    int nSeen = 0;
    for (int h = 0; h < nSlots; ++h)
    {
        if (!p[h].bUsed || p[h].iParent != -1 || p[h].iPrevious != -1)
            continue;
        stack.push_back(h);
        while (!stack.empty())
        {
            const int n = stack.back();
            stack.pop_back();
            if (seen[static_cast<std::size_t>(n)])
                return false;
            seen[static_cast<std::size_t>(n)] = 1;
            ++nSeen;
            if (p[n].iNext != -1)
                stack.push_back(p[n].iNext);
            if (p[n].iFirstChild != -1)
                stack.push_back(p[n].iFirstChild);
        }
    }
    if (nSeen != nUsed)
        return false;

    // The free stack hands out free slots only, each once.
    return IsFreeStackSound(aiFree, nSlots, [p](int f) { return p[f].bUsed; });
}

template <class T>
bool CStdTree<T>::Save(CStdSerializer& serializer) const
{
    if (!serializer.WriteInt32(iRoot) || !serializer.WriteInt32(nCount) || !serializer.WriteIntArray(aiFree) ||
        !serializer.WriteInt32(aNodes.GetSize()))
        return false;
    for (const TreeNode& n : aNodes)
    {
        if (!serializer.WriteChar(n.bUsed) || !serializer.WriteInt32(n.iNext) || !serializer.WriteInt32(n.iPrevious) ||
            !serializer.WriteInt32(n.iFirstChild) || !serializer.WriteInt32(n.iLastChild) ||
            !serializer.WriteInt32(n.iParent) || !serializer.WriteInt32(n.iUser) || !SaveItem(serializer, n.item))
            return false;
    }
    return true;
}

template <class T>
bool CStdTree<T>::Load(CStdSerializer& serializer)
{
    // Only the tree's own members: a derived list has read its own already.
    ClearTree();
    int nSlots = 0;
    bool bOk = serializer.ReadInt32(iRoot) && serializer.ReadInt32(nCount) && serializer.ReadIntArray(aiFree) &&
               serializer.ReadInt32(nSlots);
    if (bOk && nSlots < 0)
        bOk = serializer.SetError("Invalid tree data!");
    if (bOk && nSlots > 0)
    {
        // Each slot takes at least 25 bytes: refuse a count the file cannot
        // hold before the slots are allocated.
        const long long nRemaining = serializer.GetRemaining();
        if (nRemaining >= 0 && static_cast<long long>(nSlots) * 25 > nRemaining)
            bOk = serializer.SetError("Could not read element!");
        else if (aNodes.SetSize(nSlots) != NStdArrayArray::STDARRAY_OK)
            bOk = serializer.SetError("Could not allocate memory!");
    }
    for (int i = 0; bOk && i < nSlots; ++i)
    {
        TreeNode& n = aNodes.GetData()[i];
        bOk = serializer.ReadChar(n.bUsed) && serializer.ReadInt32(n.iNext) && serializer.ReadInt32(n.iPrevious) &&
              serializer.ReadInt32(n.iFirstChild) && serializer.ReadInt32(n.iLastChild) &&
              serializer.ReadInt32(n.iParent) && serializer.ReadInt32(n.iUser) && LoadItem(serializer, n.item);
    }
    if (bOk && !IsConsistent())
        bOk = serializer.SetError("Invalid tree data!");
    if (!bOk)
        ClearTree();
    return bOk;
}

// ============================================================================
// CStdTreeList
// ============================================================================

template <class T>
int CStdTreeList<T>::AddTree(int root)
{
    int entry;
    const int nFree = aiFreeEntries.GetSize();
    if (nFree > 0)
    {
        entry = aiFreeEntries.GetData()[nFree - 1];
        aiFreeEntries.RemoveAt(nFree - 1);
    }
    else
    {
        entry = aiEntryRoot.GetSize();
        if (aiEntryRoot.Add(-1) < 0)
            return -1;
        if (abEntryUsed.Add(false) < 0)
        {
            aiEntryRoot.SetSize(entry);
            return -1;
        }
    }
    aiEntryRoot[entry] = root;
    abEntryUsed[entry] = true;
    return entry;
}

template <class T>
void CStdTreeList<T>::RemoveTree(int entry)
{
    if (!IsTree(entry))
        return;
    aiEntryRoot.GetData()[entry] = -1;
    abEntryUsed.GetData()[entry] = false;
    aiFreeEntries.Add(entry);
}

template <class T>
void CStdTreeList<T>::MergeTree(int entry, int target, int position)
{
    if (!IsTree(entry))
        return;
    int node = aiEntryRoot[entry];
    int previous = -1;
    while (IsNode(node))
    {
        // Read the next node before linking changes the links.
        const int next = aNodes.GetData()[node].iNext;
        if (previous == -1)
            LinkNode(node, target, position);
        else
            LinkNode(node, previous, TREE_AFTER);
        previous = node;
        node = next;
    }
    RemoveTree(entry);
}

template <class T>
void CStdTreeList<T>::Compact(CStdArray<int>& map)
{
    CTree::Compact(map);
    for (int e = 0; e < aiEntryRoot.GetSize(); ++e)
    {
        const int root = aiEntryRoot.GetData()[e];
        aiEntryRoot.GetData()[e] = root >= 0 && root < map.GetSize() ? map.GetData()[root] : -1;
    }
}

template <class T>
bool CStdTreeList<T>::IsListConsistent() const
{
    if (!CTree::IsConsistent())
        return false;
    const int nEntries = aiEntryRoot.GetSize();
    if (abEntryUsed.GetSize() != nEntries)
        return false;
    std::vector<unsigned char> rootSeen(static_cast<std::size_t>(aNodes.GetSize()), 0);
    for (int e = 0; e < nEntries; ++e)
    {
        if (!abEntryUsed.GetData()[e])
            continue;
        const int root = aiEntryRoot.GetData()[e];
        // An entry whose first node was deleted is harmless: merging it
        // links nothing.
        if (root == -1 || (root >= 0 && root < aNodes.GetSize() && !aNodes.GetData()[root].bUsed))
            continue;
        // The first node of a chain of its own: not the tree's root chain and
        // not shared with another entry.
        if (!IsNode(root) || root == this->iRoot || aNodes.GetData()[root].iParent != -1 ||
            aNodes.GetData()[root].iPrevious != -1 || rootSeen[static_cast<std::size_t>(root)])
            return false;
        rootSeen[static_cast<std::size_t>(root)] = 1;
    }
    return CTree::IsFreeStackSound(aiFreeEntries, nEntries, [this](int e) { return abEntryUsed.GetData()[e]; });
}

template <class T>
bool CStdTreeList<T>::Save(CStdSerializer& serializer) const
{
    return serializer.WriteIntArray(aiEntryRoot) && serializer.WriteBoolArray(abEntryUsed) &&
           serializer.WriteIntArray(aiFreeEntries) && CTree::Save(serializer);
}

template <class T>
bool CStdTreeList<T>::Load(CStdSerializer& serializer)
{
    RemoveAll();
    bool bOk = serializer.ReadIntArray(aiEntryRoot) && serializer.ReadBoolArray(abEntryUsed) &&
               serializer.ReadIntArray(aiFreeEntries) && CTree::Load(serializer);
    if (bOk && !IsListConsistent())
        bOk = serializer.SetError("Invalid tree data!");
    if (!bOk)
        RemoveAll();
    return bOk;
}
