#include "platform/HostMemory.h"

#include <malloc.h>

#include <atomic>
#include <mutex>

#if defined(MIGRIX_MIMALLOC)
#include <mimalloc.h>
#endif

namespace host_memory {

namespace {

#if defined(MIGRIX_MIMALLOC)

// Set while freed pages stay committed (KeepFreedBlocks until
// ReleaseFreedBlocks).
std::atomic<bool> g_bKeeping{false};

#else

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

// The C library's heaps: large blocks from the heap, kept at its top when
// freed, every heap grown in large steps. Once per process.
bool SetUpCHeaps()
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

#endif

} // namespace

bool SetUpHeaps()
{
#if defined(MIGRIX_MIMALLOC)
    // Its thread heaps take whole segments of reserved memory.
    return true;
#else
    return SetUpCHeaps();
#endif
}

bool KeepFreedBlocks()
{
#if defined(MIGRIX_MIMALLOC)
    // Freed pages are otherwise decommitted a few milliseconds after they
    // fall free, which a worker's next file would take again as fresh pages.
    if (!g_bKeeping.exchange(true))
        mi_option_disable(mi_option_allow_decommit);
    return true;
#else
    return SetUpCHeaps();
#endif
}

void ReleaseFreedBlocks()
{
#if defined(MIGRIX_MIMALLOC)
    // Only what was kept: a forced collection after every pool takes the
    // pages the next pool would reuse (the allocator hands back the free
    // pages of its heaps by itself, a few milliseconds after they fall free).
    if (g_bKeeping.exchange(false))
    {
        mi_option_enable(mi_option_allow_decommit);
        // Forced: the heaps of the threads that have ended are taken over
        // and their free pages handed back too.
        mi_collect(true);
    }
#elif defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace host_memory
