#include "platform/HostMemory.h"

#include <malloc.h>

#include <mutex>

namespace host_memory {

namespace {

// Blocks up to this size come from the heap, and freed memory at the heap's
// top is kept up to it: 1 GiB, above the largest buffer of a program of some
// millions of lines.
constexpr int kKeptBytes = 1 << 30;

// What a heap grows by beyond the request: 64 MiB, the whole of a thread's
// heap, so that it is made writable once when it is created. By default a
// thread's heap grows page by page as its top is used up, each step a
// change of the process's mappings that stops the page faults of every other
// thread meanwhile (some 30,000 steps in a run of 64,000 lines on eight
// workers). The pages are only reserved: the resident memory grows as they
// are used, as before.
constexpr int kGrowthBytes = 64 << 20;

} // namespace

bool KeepFreedBlocks()
{
    static std::once_flag once;
    static bool bDone = false;
    std::call_once(once, [] {
#if defined(__GLIBC__)
        bDone = mallopt(M_MMAP_THRESHOLD, kKeptBytes) == 1 && mallopt(M_TRIM_THRESHOLD, kKeptBytes) == 1 &&
                mallopt(M_TOP_PAD, kGrowthBytes) == 1;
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
