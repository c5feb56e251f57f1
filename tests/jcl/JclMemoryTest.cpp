// The memory a JCL member with in-stream data costs the preprocessor: every
// C++ allocation of this test program is counted, and the peak while one
// member is preprocessed is held against the member's size.
#include "JclTestUtil.h"

#include "languages/jcl/JclPreprocessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <malloc.h>

#ifndef MIGRIX_SANITIZED
// (The sanitizers bring operators of their own.)

namespace {

std::atomic<long long> g_nHeld{0};
std::atomic<long long> g_nPeak{0};

void* Counted(void* p)
{
    if (p != nullptr)
    {
        const long long held = g_nHeld += static_cast<long long>(malloc_usable_size(p));
        long long peak = g_nPeak.load();
        while (held > peak && !g_nPeak.compare_exchange_weak(peak, held))
        {
        }
    }
    return p;
}

void Uncounted(void* p) noexcept
{
    if (p != nullptr)
        g_nHeld -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

void* Allocate(std::size_t n)
{
    void* p = Counted(std::malloc(n == 0 ? 1 : n));
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* AllocateAligned(std::size_t n, std::align_val_t align)
{
    const std::size_t a = static_cast<std::size_t>(align);
    void* p = Counted(std::aligned_alloc(a, (n + a - 1) / a * a));
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(std::malloc(n == 0 ? 1 : n)); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(std::malloc(n == 0 ? 1 : n)); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return AllocateAligned(n, a);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Uncounted(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Uncounted(p); }

// A job whose one DD statement carries some megabytes of in-stream data
// (lines as long as a card, so that no column is cut). The preprocessor
// keeps the member in its index map and gives the normalised text back; at
// its peak it holds these and at most one more copy, and no token per data
// line (the data sets are read from the statement lines).
TEST(JclPreprocessorMemory, InStreamDataCostsAFewCopiesOfTheMemberAtMost)
{
    std::string member = "//BIG      JOB (ACCT),'DATA',CLASS=A\n//STEP1    EXEC PGM=LOADER\n//IN       DD *\n";
    for (int line = 0; member.size() < (4u << 20); ++line)
    {
        char record[96];
        std::snprintf(record, sizeof record, "REC%07d %-61s", line, "SOME DATA OF THE RECORD");
        member += record;
        member += '\n';
    }
    member += "/*\n//OUT      DD DSN=PROD.OUT,DISP=SHR\n";
    const long long size = static_cast<long long>(member.size());

    jcl_test::PreRun<CJclPreprocessor> run;
    ASSERT_TRUE(run.pre.Init(MIGRIX_GRAMMAR_DIR "/IbmJclPre", CStdArray<CStdString>(), CStdPropValueTable(), false,
                             true, true));
    ASSERT_TRUE(run.Run("//WARM     JOB\n//X DD DSN=A.B,DISP=SHR\n", "WARM"));
    const long long before = g_nHeld;
    g_nPeak = before;
    ASSERT_TRUE(run.Run(member, "BIG")) << run.Message();
    const long long peak = g_nPeak - before;
    EXPECT_LE(peak, 4 * size) << "peak " << peak << " bytes for a member of " << size;
    EXPECT_EQ(run.pre.GetDataSets().GetSize(), 2);
}

#endif
