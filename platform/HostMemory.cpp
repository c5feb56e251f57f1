#include "platform/HostMemory.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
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

// The heaps' memory is one range reserved at the start and handed to the
// allocator, in which the system may back each aligned 2 MB with one huge
// page: a model holds thousands of small objects, and a run holds many
// models, so a run's heap grows by some megabytes for each program. Page by
// page, each 4 KB is a fault the kernel must take and clear; where a page
// fault is dear (a virtual machine: 10-15 microseconds a fault), those
// faults were a third of a run's time. A huge page is one fault for 512
// pages, and it spares the processor's address translation as well.
//
// The range is only reserved: the resident memory grows as it is used, in
// steps of up to 2 MB, and freed memory goes back to the system as before
// (the allocator drops its pages; a huge page partly dropped is split). A
// system that gives no huge pages (switched off, or none at hand) backs the
// range with ordinary pages, as before. When the range is used up, the
// allocator takes more memory from the system as it would without it. The
// largest size that can be reserved is taken.
constexpr std::size_t kArenaSizes[] = {std::size_t{4} << 30, std::size_t{1} << 30, std::size_t{256} << 20};
// The allocator's segments start on this boundary (32 MiB).
constexpr std::size_t kArenaAlignment = std::size_t{32} << 20;

bool ReserveArena()
{
    for (const std::size_t size : kArenaSizes)
    {
        void* const mapped = ::mmap(nullptr, size + kArenaAlignment, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED)
            continue;
        const auto from = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t start = (from + kArenaAlignment - 1) & ~(std::uintptr_t{kArenaAlignment} - 1);
        // The unaligned head and the tail beyond the range go back.
        if (start > from)
            ::munmap(mapped, start - from);
        if (const std::uintptr_t tail = from + size + kArenaAlignment - (start + size); tail > 0)
            ::munmap(reinterpret_cast<void*>(start + size), tail);
        void* const arena = reinterpret_cast<void*>(start);
        // Refused where the kernel has no huge pages at all: ordinary ones.
        ::madvise(arena, size, MADV_HUGEPAGE);
        if (mi_manage_os_memory(arena, size, /*is_committed=*/false, /*is_large=*/false, /*is_zero=*/true,
                                /*numa_node=*/-1))
            return true;
        ::munmap(arena, size);
    }
    return false;
}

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
    // Its thread heaps take whole segments of the reserved range.
    static std::once_flag once;
    static bool bDone = false;
    std::call_once(once, [] { bDone = ReserveArena(); });
    return bDone;
#else
    return SetUpCHeaps();
#endif
}

bool SetUpThreadStacks()
{
#if defined(__GLIBC__)
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0)
        return false;
    std::size_t size = 0;
    bool bSet = pthread_attr_getstacksize(&attributes, &size) == 0;
    if (bSet && size < THREAD_STACK_BYTES)
        bSet = pthread_attr_setstacksize(&attributes, THREAD_STACK_BYTES) == 0 &&
               pthread_setattr_default_np(&attributes) == 0;
    pthread_attr_destroy(&attributes);
    return bSet;
#else
    return false;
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
