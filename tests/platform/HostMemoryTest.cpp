// The allocator settings of the workers: freed large blocks stay with the
// process until they are handed back.
#include "platform/HostMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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

} // namespace

TEST(HostMemory, AFreedBlockIsKeptUntilTheFreeMemoryIsReleased)
{
    constexpr size_t kBlock = 64u << 20;
    constexpr long kBlockKiB = static_cast<long>(kBlock >> 10);
    ASSERT_TRUE(host_memory::KeepFreedBlocks());
    host_memory::ReleaseFreedBlocks();
    const long before = ResidentKiB();
    ASSERT_GT(before, 0);
    char* block = static_cast<char*>(std::malloc(kBlock));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kBlock);
    asm volatile("" : : "r"(block) : "memory"); // the block is used: kept
    std::free(block);
    EXPECT_GT(ResidentKiB() - before, kBlockKiB / 2);
    host_memory::ReleaseFreedBlocks();
    EXPECT_LT(ResidentKiB() - before, kBlockKiB / 4);
}
#endif
