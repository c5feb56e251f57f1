#include "platform/HostMemory.h"

#include <malloc.h>

#include <mutex>

namespace host_memory {

namespace {

// Blocks up to this size come from the heap, and freed memory at the heap's
// top is kept up to it: 1 GiB, above the largest buffer of a program of some
// millions of lines.
constexpr int kKeptBytes = 1 << 30;

} // namespace

bool KeepFreedBlocks()
{
    static std::once_flag once;
    static bool bDone = false;
    std::call_once(once, [] {
#if defined(__GLIBC__)
        bDone = mallopt(M_MMAP_THRESHOLD, kKeptBytes) == 1 && mallopt(M_TRIM_THRESHOLD, kKeptBytes) == 1;
#else
        bDone = false;
#endif
    });
    return bDone;
}

void ReleaseFreedBlocks()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace host_memory
