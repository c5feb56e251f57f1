// CQuarnChainIndex: position index over the sibling chains of an index map.
//
// In an index map every sibling chain concatenates: a node's expanded start
// is the chain's start plus the expanded lengths of the nodes before it, and
// the same holds for source positions. Storing the starts in the nodes would
// make every edit shift all following nodes, so a long run of edits would
// cost time quadratic in the size of the text. Instead each chain keeps a
// search tree ordered by chain position over its nodes that carries the sums
// of both lengths per subtree. Inserting, removing and re-sizing a node,
// finding the node at an offset and the offset of a node all take amortised
// logarithmic time.
//
// The trees are splay trees: every access moves the node to the top of its
// chain's tree. Preprocessors edit in text order, and with splaying an
// access near the previous one costs amortised constant time, so a whole
// expansion stays proportional to the size of the text. Reading therefore
// changes the trees' shapes (never the chains): the index is used by one
// thread at a time, like the map that owns it.
//
// Slots are addressed by the index-map node index; a chain is addressed by
// the node index of its parent. The index knows nothing about node types or
// resources; the map keeps it in step with its node tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CQuarnChainIndex
{
public:
    CQuarnChainIndex() = default;

    // Forgets every slot and chain.
    void Clear();
    // Makes room for a node slot and resets it: no chain of its own, member
    // of no chain, both lengths 0.
    void ResetSlot(int node);
    int GetSlotCount() const noexcept { return static_cast<int>(m_slots.size()); }
    // Room for n slots in all, so that adding slots up to there moves none.
    void Reserve(int n)
    {
        if (n > 0 && static_cast<std::size_t>(n) > m_slots.capacity())
            m_slots.reserve(static_cast<std::size_t>(n));
    }

    // Sets a node's own lengths; when it is in a chain (named by its
    // parent; -1 for a node in none) the sums above it follow.
    void SetLengths(int chain, int node, int srcLength, int expLength);
    int GetSrcLength(int node) const { return m_slots[Index(node)].ownSrc; }
    int GetExpLength(int node) const { return m_slots[Index(node)].ownExp; }

    // Chain edits. A chain is named by its parent node; target is a member
    // of that chain; node must be in no chain.
    void PushBack(int chain, int node);
    void PushFront(int chain, int node);
    void InsertAfter(int chain, int target, int node);
    void InsertBefore(int chain, int target, int node);
    void Remove(int chain, int node);
    // Replaces the chain by the given nodes in this order (none in a chain).
    void Build(int chain, const std::vector<int>& nodes);

    // Sums of the lengths of the nodes before node in its chain.
    int64_t PrefixExp(int chain, int node);
    // Totals of a chain (0 for an empty chain).
    int64_t TotalExp(int chain) const;
    int64_t TotalSrc(int chain) const;
    // The first node of the chain whose running total of lengths (its own
    // included) exceeds offset: the node that holds the offset counted from
    // the chain's start. Nodes of length 0 are never the result. -1 when the
    // chain is shorter.
    int FindExp(int chain, int64_t offset);
    int FindSrc(int chain, int64_t offset);

    // Self-check: the chain's in-order sequence is `order`, every link and
    // sum agrees. For the map's consistency check.
    bool CheckChain(int chain, const std::vector<int>& order) const;

private:
    struct Slot
    {
        int left = -1;
        int right = -1;
        int up = -1;        // parent in the search tree; -1 for a chain's top
        int chainRoot = -1; // top of the chain whose parent this node is
        int ownSrc = 0;
        int ownExp = 0;
        int64_t sumSrc = 0;
        int64_t sumExp = 0;
        bool bLinked = false; // member of a chain
    };

    static std::size_t Index(int node) { return static_cast<std::size_t>(node); }
    int64_t SumExp(int x) const { return x < 0 ? 0 : m_slots[Index(x)].sumExp; }
    int64_t SumSrc(int x) const { return x < 0 ? 0 : m_slots[Index(x)].sumSrc; }
    void Pull(int x);
    // Build's balanced tree over nodes[lo, hi) below parent; its top.
    int BuildRange(const int* nodes, int lo, int hi, int parent);
    void RotateUp(int chain, int x);
    // Moves x to the top of its chain's tree.
    void Splay(int chain, int x);
    int Find(int chain, int64_t offset, bool bExp);
    int Rightmost(int x) const;
    void PushAtEnd(int chain, int node, int Slot::*toward, int Slot::*away);
    void InsertBeside(int chain, int target, int node, int Slot::*toward, int Slot::*away);

    std::vector<Slot> m_slots;
};
