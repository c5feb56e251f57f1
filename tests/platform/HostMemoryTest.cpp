// The allocator settings of the workers: freed large blocks stay with the
// process until they are handed back.
#include "platform/HostMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

// (The sanitizers bring an allocator of their own, which the settings do
// not reach.)
#ifndef MIGRIX_SANITIZED
namespace {

// Resident memory of the process in KiB (-1 when unknown).
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// The size of the writable mapping that holds the address (0 when none).
size_t WritableMappingSize(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        unsigned long from = 0;
        unsigned long to = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) != 3)
            continue;
        if (at >= from && at < to)
            return perms[0] == 'r' && perms[1] == 'w' ? to - from : 0;
    }
    return 0;
}

#if defined(MIGRIX_MIMALLOC)
// The flags ("VmFlags:") of the mapping that holds the address, from
// /proc/self/smaps ("" when none).
std::string MappingFlags(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool bInside = false;
    while (std::getline(smaps, line))
    {
        unsigned long from = 0;
        unsigned long to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(':') > line.find(' '))
            bInside = at >= from && at < to;
        else if (bInside && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8) + " ";
    }
    return "";
}
#endif

// The program sets its heaps up first thing, before any thread starts
// (app/main.cpp); so does this test binary, whichever of its tests runs
// first. A thread that ran before would leave memory of the allocator's
// own behind, which the next thread takes over instead of the heaps' range.
const bool g_bHeapsSetUp = host_memory::SetUpHeaps();

} // namespace

// A worker's heap is made writable in one large step when it is created,
// not page by page as its top is used up (each step a change of the
// mappings that holds up the other threads' page faults).
TEST(HostMemory, AWorkersHeapIsMadeWritableInOneLargeStep)
{
    ASSERT_TRUE(g_bHeapsSetUp);
    size_t writable = 0;
    std::thread worker([&writable] {
        void* block = std::malloc(64);
        ASSERT_NE(block, nullptr);
        writable = WritableMappingSize(block);
        std::free(block);
    });
    worker.join();
    EXPECT_GE(writable, size_t{32} << 20);
}

#if defined(MIGRIX_MIMALLOC)
// The heaps take their memory from a range the system may back with huge
// pages ("hg": the mapping is advised so), small blocks and large ones.
TEST(HostMemory, TheHeapsMemoryMayBeBackedByHugePages)
{
    ASSERT_TRUE(g_bHeapsSetUp);
    std::string smallFlags;
    std::string largeFlags;
    std::thread worker([&] {
        void* small = std::malloc(160);
        void* large = std::malloc(size_t{3} << 20);
        ASSERT_NE(small, nullptr);
        ASSERT_NE(large, nullptr);
        smallFlags = MappingFlags(small);
        largeFlags = MappingFlags(large);
        std::free(large);
        std::free(small);
    });
    worker.join();
    EXPECT_NE(smallFlags.find(" hg "), std::string::npos) << smallFlags;
    EXPECT_NE(largeFlags.find(" hg "), std::string::npos) << largeFlags;
}
#endif

// The blocks of a file's text, map and output: some megabytes each.
TEST(HostMemory, FreedBlocksAreKeptUntilTheFreeMemoryIsReleased)
{
    constexpr size_t kBlock = 4u << 20;
    constexpr int kBlocks = 16;
    constexpr long kAllKiB = static_cast<long>(kBlock * kBlocks >> 10);
    ASSERT_TRUE(g_bHeapsSetUp);
    host_memory::ReleaseFreedBlocks();
    ASSERT_TRUE(host_memory::KeepFreedBlocks());
    const long before = ResidentKiB();
    ASSERT_GT(before, 0);
    char* blocks[kBlocks] = {};
    for (char*& block : blocks)
    {
        block = static_cast<char*>(std::malloc(kBlock));
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, kBlock);
        asm volatile("" : : "r"(block) : "memory"); // the block is used: kept
    }
    for (char* block : blocks)
        std::free(block);
    // Longer than the allocator waits before it hands free pages back.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 4; ++i)
        std::free(std::malloc(kBlock / 2));
    EXPECT_GT(ResidentKiB() - before, kAllKiB / 2);
    host_memory::ReleaseFreedBlocks();
    EXPECT_LT(ResidentKiB() - before, kAllKiB / 4);
}
#endif
