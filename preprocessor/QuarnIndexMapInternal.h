#pragma once

// What the files that implement CQuarnIndexMap share and nobody else uses:
// the message of a broken invariant, the message of an index map file whose
// records contradict each other, the test of a stored node type, the
// little-endian packing of the records and the walk that computes the
// expanded starts, which are not stored.

#include "preprocessor/QuarnIndexMap.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace QuarnIndexMapInternal {

inline constexpr const char* kInternalError = "Internal error!";
inline constexpr const char* kLoadInconsistent = "Index map file holds inconsistent data!";

inline bool IsValidNodeType(int type) noexcept
{
    return type >= QUARN_NODE_NORMAL && type <= QUARN_NODE_REPLACED;
}

// Writes value as 4 little-endian bytes; returns the position after them.
inline unsigned char* PackInt32(unsigned char* out, int value) noexcept
{
    const auto v = static_cast<uint32_t>(value);
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
    return out + 4;
}

// Gives every node its expanded start, visit(node, start): each chain starts
// where its parent starts (0 below the root) and continues by the lengths.
template <class Visit>
void WalkExpStarts(const CQuarnIndexMapTree& tree, Visit visit)
{
    const int root = tree.GetRoot();
    if (!tree.IsNode(root))
        return;
    std::vector<std::pair<int, int>> stack; // (parent, start of its chain)
    stack.emplace_back(root, 0);
    while (!stack.empty())
    {
        const auto [parent, start] = stack.back();
        stack.pop_back();
        int running = start;
        for (int c = tree.FirstChild(parent); c != -1; c = tree.NextSibling(c))
        {
            visit(c, running);
            if (tree.FirstChild(c) != -1)
                stack.emplace_back(c, running);
            running += tree.ItemAt(c).iExpLength;
        }
    }
}

} // namespace QuarnIndexMapInternal
