/*
 * Keeps ordered sequences of nodes as splay trees whose links are indices into one shared vector
 * of slots. A slot serves two roles: its tree links and sums place the node in the chain it
 * belongs to, while chainRoot leads to the chain the node is parent of. Edits and lookups bring
 * the node concerned to the top with Splay, after which one or two links and a Pull finish the
 * work. ResetSlot must have made the slots of both the node and the chain's parent before an edit
 * uses them.
 */
#include "preprocessor/QuarnChainIndex.h"

#include <algorithm>
#include <utility>

void CQuarnChainIndex::Clear()
{
    m_slots.clear();
}

// Slots skipped between the old end and node are created in their default state. Neighbours are
// not relinked, so a node that is still in a chain has to be removed before its slot is reset.
void CQuarnChainIndex::ResetSlot(int node)
{
    if (node < 0)
        return;
    if (Index(node) >= m_slots.size())
    {
        // Grow geometrically: maps with millions of nodes add them one by one.
        if (Index(node) >= m_slots.capacity())
            m_slots.reserve(std::max<std::size_t>(Index(node) + 1, m_slots.capacity() * 2));
        m_slots.resize(Index(node) + 1);
    }
    m_slots[Index(node)] = Slot();
}

// Both children must already hold correct sums, so callers pull from the bottom up. The sums are
// 64-bit because many int lengths can add up to more than an int holds.
void CQuarnChainIndex::Pull(int x)
{
    Slot& s = m_slots[Index(x)];
    s.sumExp = s.ownExp + SumExp(s.left) + SumExp(s.right);
    s.sumSrc = s.ownSrc + SumSrc(s.left) + SumSrc(s.right);
}

// Lifts x above its parent p, which must exist, without changing the chain's order. The subtree b
// lies between x and p in the sequence, so it changes hands from x to p. The sums of g and above
// stay right, as the same nodes remain below them.
void CQuarnChainIndex::RotateUp(int chain, int x)
{
    Slot& sx = m_slots[Index(x)];
    const int p = sx.up;
    Slot& sp = m_slots[Index(p)];
    const int g = sp.up;
    if (sp.left == x)
    {
        const int b = sx.right;
        sp.left = b;
        if (b >= 0)
            m_slots[Index(b)].up = p;
        sx.right = p;
    }
    else
    {
        const int b = sx.left;
        sp.right = b;
        if (b >= 0)
            m_slots[Index(b)].up = p;
        sx.left = p;
    }
    sp.up = x;
    sx.up = g;
    if (g >= 0)
    {
        Slot& sg = m_slots[Index(g)];
        if (sg.left == p)
            sg.left = x;
        else
            sg.right = x;
    }
    else
    {
        m_slots[Index(chain)].chainRoot = x;
    }
    // p is now a child of x, so its sums must be ready before x adds them up.
    Pull(p);
    Pull(x);
}

void CQuarnChainIndex::Splay(int chain, int x)
{
    for (;;)
    {
        const int p = m_slots[Index(x)].up;
        if (p < 0)
            break;
        const int g = m_slots[Index(p)].up;
        if (g < 0)
        {
            RotateUp(chain, x);
            break;
        }
        // When x and p hang on the same side, p is rotated first; otherwise x is rotated twice.
        // Rotating x alone in both cases would also bring it to the top, but would lose the
        // amortised logarithmic bound.
        const bool bZigZig = (m_slots[Index(g)].left == p) == (m_slots[Index(p)].left == x);
        RotateUp(chain, bZigZig ? p : x);
        RotateUp(chain, x);
    }
    m_slots[Index(chain)].chainRoot = x;
}

int CQuarnChainIndex::Rightmost(int x) const
{
    while (m_slots[Index(x)].right >= 0)
        x = m_slots[Index(x)].right;
    return x;
}

void CQuarnChainIndex::SetLengths(int chain, int node, int srcLength, int expLength)
{
    // With the node at the top, no other node's sum includes its lengths, so the single Pull below
    // brings the whole tree up to date.
    if (chain >= 0 && m_slots[Index(node)].bLinked)
        Splay(chain, node);
    Slot& s = m_slots[Index(node)];
    s.ownSrc = srcLength;
    s.ownExp = expLength;
    Pull(node);
}

// The two ends, and the two sides of a target, mirror each other: `toward` is
// the side of the new node that takes the nodes it joins (left when going
// after them), `away` the other side.
void CQuarnChainIndex::PushAtEnd(int chain, int node, int Slot::*toward, int Slot::*away)
{
    // The new node becomes the top with the whole chain on its `toward` side.
    Slot& s = m_slots[Index(node)];
    // An empty chain has root -1, which then simply becomes the new node's missing child.
    const int root = m_slots[Index(chain)].chainRoot;
    s.*toward = root;
    s.*away = -1;
    s.up = -1;
    s.bLinked = true;
    if (root >= 0)
        m_slots[Index(root)].up = node;
    Pull(node);
    m_slots[Index(chain)].chainRoot = node;
}

void CQuarnChainIndex::InsertBeside(int chain, int target, int node, int Slot::*toward, int Slot::*away)
{
    // With target on top, its away side holds exactly the nodes beyond it. Inserting N after B in
    // A B C: N takes B as its left child and C as its right, B keeps A, and the order becomes A B
    // N C.
    Splay(chain, target);
    Slot& t = m_slots[Index(target)];
    Slot& s = m_slots[Index(node)];
    s.*toward = target;
    s.*away = t.*away;
    s.up = -1;
    s.bLinked = true;
    if (t.*away >= 0)
        m_slots[Index(t.*away)].up = node;
    t.*away = -1;
    t.up = node;
    // target is now below node, so it is summed first.
    Pull(target);
    Pull(node);
    m_slots[Index(chain)].chainRoot = node;
}

void CQuarnChainIndex::PushBack(int chain, int node)
{
    PushAtEnd(chain, node, &Slot::left, &Slot::right);
}

void CQuarnChainIndex::PushFront(int chain, int node)
{
    PushAtEnd(chain, node, &Slot::right, &Slot::left);
}

void CQuarnChainIndex::InsertAfter(int chain, int target, int node)
{
    InsertBeside(chain, target, node, &Slot::left, &Slot::right);
}

void CQuarnChainIndex::InsertBefore(int chain, int target, int node)
{
    InsertBeside(chain, target, node, &Slot::right, &Slot::left);
}

void CQuarnChainIndex::Remove(int chain, int node)
{
    // Removing a node that is in no chain does nothing, so a repeated call is harmless.
    if (node < 0 || Index(node) >= m_slots.size() || !m_slots[Index(node)].bLinked)
        return;
    Splay(chain, node);
    Slot& s = m_slots[Index(node)];
    const int left = s.left;
    const int right = s.right;
    s.left = s.right = s.up = -1;
    s.bLinked = false;
    // Without children the sums fall back to the node's own lengths, which are kept, so it can be
    // inserted again as it is.
    Pull(node);
    if (right >= 0)
        m_slots[Index(right)].up = -1;
    // Nothing came before the node, so the right part is the whole chain, or -1 when the node was
    // its sole member.
    if (left < 0)
    {
        m_slots[Index(chain)].chainRoot = right;
        return;
    }
    // Join: the last node of the left part comes to its top and takes the
    // right part as its right subtree.
    m_slots[Index(left)].up = -1;
    // The left part must stand as a tree of its own, with its top detached and recorded, before
    // Splay works on it.
    m_slots[Index(chain)].chainRoot = left;
    const int m = Rightmost(left);
    Splay(chain, m);
    // As the last node of the left part, m has no right child once it is on top, so this link is
    // free.
    m_slots[Index(m)].right = right;
    if (right >= 0)
        m_slots[Index(right)].up = m;
    Pull(m);
}

void CQuarnChainIndex::Build(int chain, const std::vector<int>& nodes)
{
    // A balanced tree over the sequence, the middle of each range on top,
    // made and summed in one walk.
    m_slots[Index(chain)].chainRoot = BuildRange(nodes.data(), 0, static_cast<int>(nodes.size()), -1);
}

int CQuarnChainIndex::BuildRange(const int* nodes, int lo, int hi, int parent)
{
    if (lo >= hi)
        return -1;
    // For five nodes the top is position 2, with positions 1 and 4 as its children, so the
    // recursion goes only about log2(n) deep.
    const int mid = lo + (hi - lo) / 2;
    const int x = nodes[mid];
    const int left = BuildRange(nodes, lo, mid, x);
    const int right = BuildRange(nodes, mid + 1, hi, x);
    Slot& s = m_slots[Index(x)];
    s.left = left;
    s.right = right;
    s.up = parent;
    s.bLinked = true;
    // Both subtrees are complete here, so their sums can be read. Lengths set before Build are
    // thus counted without a SetLengths call afterwards.
    s.sumExp = s.ownExp + SumExp(left) + SumExp(right);
    s.sumSrc = s.ownSrc + SumSrc(left) + SumSrc(right);
    return x;
}

int64_t CQuarnChainIndex::PrefixExp(int chain, int node)
{
    // Once node is on top, its left subtree holds exactly the nodes before it.
    Splay(chain, node);
    return SumExp(m_slots[Index(node)].left);
}

int64_t CQuarnChainIndex::TotalExp(int chain) const
{
    if (chain < 0 || Index(chain) >= m_slots.size())
        return 0;
    return SumExp(m_slots[Index(chain)].chainRoot);
}

int64_t CQuarnChainIndex::TotalSrc(int chain) const
{
    if (chain < 0 || Index(chain) >= m_slots.size())
        return 0;
    return SumSrc(m_slots[Index(chain)].chainRoot);
}

// Walks down from the top, making offset relative to the subtree entered. With lengths 3, 0, 4 and
// the middle node on top, offset 3 becomes 0 past the left part, is not below the middle's length
// 0, and ends in the third node. Offset 7 runs off the right end and gives -1.
int CQuarnChainIndex::Find(int chain, int64_t offset, bool bExp)
{
    if (chain < 0 || Index(chain) >= m_slots.size() || offset < 0)
        return -1;
    int t = m_slots[Index(chain)].chainRoot;
    int last = -1;
    int found = -1;
    while (t >= 0)
    {
        last = t;
        const Slot& s = m_slots[Index(t)];
        const int64_t left = bExp ? SumExp(s.left) : SumSrc(s.left);
        const int64_t own = bExp ? s.ownExp : s.ownSrc;
        if (offset < left)
        {
            t = s.left;
            continue;
        }
        offset -= left;
        if (offset < own)
        {
            found = t;
            break;
        }
        offset -= own;
        t = s.right;
    }
    // The node reached comes to the top, so that the next access nearby is cheap.
    if (last >= 0)
        Splay(chain, found >= 0 ? found : last);
    return found;
}

int CQuarnChainIndex::FindExp(int chain, int64_t offset)
{
    return Find(chain, offset, true);
}

int CQuarnChainIndex::FindSrc(int chain, int64_t offset)
{
    return Find(chain, offset, false);
}

bool CQuarnChainIndex::CheckChain(int chain, const std::vector<int>& order) const
{
    if (chain < 0 || Index(chain) >= m_slots.size())
        return order.empty();
    const int root = m_slots[Index(chain)].chainRoot;
    if (root < 0)
        return order.empty();
    if (Index(root) >= m_slots.size() || m_slots[Index(root)].up != -1)
        return false;
    // In-order walk without recursion, checking links and sums.
    std::vector<int> seen;
    seen.reserve(order.size());
    std::vector<int> stack;
    int x = root;
    while (x >= 0 || !stack.empty())
    {
        while (x >= 0)
        {
            // The limits on stack and seen end the walk even if damaged links form a cycle.
            if (Index(x) >= m_slots.size() || stack.size() > order.size())
                return false;
            stack.push_back(x);
            x = m_slots[Index(x)].left;
        }
        x = stack.back();
        stack.pop_back();
        const Slot& s = m_slots[Index(x)];
        if (!s.bLinked)
            return false;
        for (const int c : {s.left, s.right})
        {
            if (c >= 0 && (Index(c) >= m_slots.size() || m_slots[Index(c)].up != x))
                return false;
        }
        // Each node is checked only against its direct children; as this holds at every node, the
        // totals at the top are right too.
        if (s.sumExp != s.ownExp + SumExp(s.left) + SumExp(s.right) ||
            s.sumSrc != s.ownSrc + SumSrc(s.left) + SumSrc(s.right))
            return false;
        seen.push_back(x);
        if (seen.size() > order.size())
            return false;
        x = s.right;
    }
    return seen == order;
}
