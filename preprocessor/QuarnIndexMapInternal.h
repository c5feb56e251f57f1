#pragma once

// What the files that implement CQuarnIndexMap share and nobody else uses:
// the message of a broken invariant, the message of an index map file whose
// records contradict each other, the test of a stored node type and the
// little-endian packing of the records.

#include "preprocessor/QuarnIndexMap.h"

#include <cstdint>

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

} // namespace QuarnIndexMapInternal
