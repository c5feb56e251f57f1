/*
 * Exercises the thread class, the reader/writer lock and the processor count with real threads.
 * Pool workers are cloned from a template, numbered, started and then waited for; only after that
 * does the test read their fields, with no lock of its own. The lock tests go forward step by
 * step: WaitUntil holds the test back until a thread is known to be waiting or inside, and the
 * checks follow from that state. The affinity test narrows the processors of a helper thread, so
 * the thread running the tests keeps its own set.
 */
#include "base/StdThread.h"

#include "tests/common/WaitTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

// A broken lock fails the test at the hang limit instead of hanging it.
using migrix_test::WaitUntil;

// The shared work queue of a pool, as the jobs keep it.
struct SQueue
{
    // Guards iNext alone. nItems is fixed before the workers start, and each element of aiTakenBy
    // belongs to the worker that drew its index.
    std::mutex mutex;
    // Runs past nItems, because each worker draws one index beyond the end before it stops: 500
    // items and 4 workers leave it at 504.
    int iNext = 0;
    int nItems = 0;
    std::vector<int> aiTakenBy; // per item: the thread number that processed it
};

class CQueueWorker : public CStdThread
{
public:
    CQueueWorker() { Reset(); }

    void Reset() override
    {
        CStdThread::Reset();
        m_nDone = 0;
    }

    CStdThread* Clone() const override
    {
        // The caller owns the copy. Assignment brings the queue pointer and label across, while
        // the pool test expects the clone's m_iThreadNr to be 0 again.
        auto* pClone = new CQueueWorker;
        *pClone = *this;
        return pClone;
    }

    uint32_t Run() override
    {
        for (;;)
        {
            int i;
            {
                std::lock_guard<std::mutex> lock(m_pQueue->mutex);
                // Taking and advancing the index under one lock gives every index to one worker
                // only; the item itself is handled outside the lock.
                i = m_pQueue->iNext++;
            }
            if (i >= m_pQueue->nItems)
                break;
            m_pQueue->aiTakenBy[i] = m_iThreadNr;
            ++m_nDone;
        }
        // Ties the exit code to the thread, so that mixed-up codes show: worker 2 returns 1002.
        return 1000 + static_cast<uint32_t>(m_iThreadNr);
    }

    SQueue* m_pQueue = nullptr;  // configuration, shared by the clones
    std::string m_strLabel;      // configuration
    int m_nDone = 0;             // per-run state
};

// Runs the pool protocol: clone the template, number the clones, start all,
// wait for each in order. Returns the workers for the owner to read.
std::vector<std::unique_ptr<CQueueWorker>> RunPool(const CStdThread& templ, int nThreads)
{
    std::vector<std::unique_ptr<CQueueWorker>> apWorkers;
    for (int i = 0; i < nThreads; ++i)
    {
        apWorkers.emplace_back(static_cast<CQueueWorker*>(templ.Clone()));
        // Set before Start, since Run reads the number without a lock.
        apWorkers.back()->m_iThreadNr = i;
    }
    for (auto& pWorker : apWorkers)
        EXPECT_TRUE(pWorker->Start()) << pWorker->GetError();
    for (auto& pWorker : apWorkers)
        pWorker->Wait();
    return apWorkers;
}

TEST(StdThread, ConcurrencyPoolTakesEveryItemOnceAndKeepsThreadNumbers)
{
    ASSERT_GE(CStdThread::GetProcessorCount(), 1);
    // Pool sizes: a single worker, and the "processors + 1" of the jobs.
    for (int nThreads : {1, CStdThread::GetProcessorCount() + 1})
    {
        SCOPED_TRACE(nThreads);
        SQueue queue;
        queue.nItems = 500;
        queue.aiTakenBy.assign(queue.nItems, -1);

        CQueueWorker prototype;
        prototype.m_pQueue = &queue;
        prototype.m_strLabel = "cobol";
        prototype.m_iThreadNr = 7; // must not reach the clones
        std::unique_ptr<CStdThread> pTemplate(prototype.Clone());
        EXPECT_EQ(0, pTemplate->m_iThreadNr);

        auto apWorkers = RunPool(*pTemplate, nThreads);
        ASSERT_EQ(static_cast<size_t>(nThreads), apWorkers.size());

        int nDone = 0;
        for (int i = 0; i < nThreads; ++i)
        {
            EXPECT_EQ(i, apWorkers[i]->m_iThreadNr);
            EXPECT_EQ(&queue, apWorkers[i]->m_pQueue);
            EXPECT_EQ("cobol", apWorkers[i]->m_strLabel);
            EXPECT_EQ(1000u + static_cast<uint32_t>(i), apWorkers[i]->GetExitCode());
            nDone += apWorkers[i]->m_nDone;
        }
        // A sum of 500 together with the check that no item was left out means that none was
        // processed twice.
        EXPECT_EQ(queue.nItems, nDone);
        for (int iItem = 0; iItem < queue.nItems; ++iItem)
        {
            ASSERT_GE(queue.aiTakenBy[iItem], 0) << "item " << iItem;
            ASSERT_LT(queue.aiTakenBy[iItem], nThreads) << "item " << iItem;
        }
        if (nThreads == 1)
        {
            EXPECT_EQ(500, apWorkers[0]->m_nDone);
        }

        for (auto& pWorker : apWorkers)
        {
            pWorker->Reset();
            EXPECT_EQ(0, pWorker->m_nDone);
        }
    }
}

// Worker that stops inside Run until the test lets it go. A latch cannot be copied or rearmed, so
// Clone makes a fresh object and one object serves a single run.
class CGateWorker : public CStdThread
{
public:
    CStdThread* Clone() const override { return new CGateWorker; }
    uint32_t Run() override
    {
        m_started.count_down();
        m_release.wait();
        return 5;
    }
    std::latch m_started{1};
    std::latch m_release{1};
};

TEST(StdThread, StartWaitProtocol)
{
    EXPECT_EQ(0u, CStdThread::ThreadEntry(nullptr));

    CGateWorker worker;
    worker.Wait(); // never started: returns at once
    worker.m_iThreadNr = 3;
    ASSERT_TRUE(worker.Start()) << worker.GetError();
    // From here the thread is inside Run and cannot leave, so the second Start is sure to meet a
    // running thread.
    worker.m_started.wait();

    // A second start while the first thread runs is refused, not undefined.
    EXPECT_FALSE(worker.Start());
    EXPECT_EQ("Thread 3 is already running!", std::string(worker.GetError()));

    // Has to come before Wait, which would otherwise block on a Run that is itself waiting for
    // this latch.
    worker.m_release.count_down();
    worker.Wait();
    EXPECT_EQ(5u, worker.GetExitCode());
    worker.Wait(); // already joined: returns at once
}

// ---------------------------------------------------------------------------

TEST(StdMultiReaderSingleWriter, ConcurrencyWaitingWriterKeepsNewReadersOut)
{
    CStdMultiReaderSingleWriter lock;
    std::mutex mutexLog;
    std::vector<std::string> astrLog;
    auto log = [&](const std::string& str) {
        std::lock_guard<std::mutex> guard(mutexLog);
        astrLog.push_back(str);
    };
    auto logged = [&] {
        std::lock_guard<std::mutex> guard(mutexLog);
        return astrLog;
    };

    // Two readers inside at once.
    std::atomic<bool> bSecondInside = false;
    lock.LockRead();
    // This thread ends without unlocking; the test thread gives back both read locks later, so the
    // lock must count holders rather than remember threads.
    std::thread second([&] {
        lock.LockRead();
        bSecondInside = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return bSecondInside.load(); }));
    second.join();
    EXPECT_EQ(2, lock.GetReaderCount());

    // A writer arrives and must wait for both.
    std::latch releaseWriter(1);
    int nReadersSeenByWriter = -1;
    std::thread writer([&] {
        lock.LockWrite();
        // A plain int is enough: the mutex inside log orders this write before the test thread
        // sees "W" and reads the value.
        nReadersSeenByWriter = lock.GetReaderCount();
        log("W");
        releaseWriter.wait();
        // Logged before the unlock, so an "R" ahead of it would mean a reader got in while the
        // writer still held the lock.
        log("W-unlock");
        lock.UnlockWrite();
    });
    // IsWriterActive is expected to be true already for a writer that is still waiting, as the
    // waiting count of 1 shows.
    ASSERT_TRUE(WaitUntil([&] { return lock.IsWriterActive(); }));
    EXPECT_EQ(1, lock.GetWaitingWriterCount());

    // A reader arriving now waits although only readers hold the lock.
    std::thread lateReader([&] {
        lock.LockRead();
        log("R");
        lock.UnlockRead();
    });
    ASSERT_TRUE(WaitUntil([&] { return lock.GetWaitingReaderCount() == 1; }));
    EXPECT_TRUE(logged().empty());

    lock.UnlockRead();
    EXPECT_EQ(1, lock.GetReaderCount());
    EXPECT_EQ(1, lock.GetWaitingWriterCount());
    lock.UnlockRead();

    ASSERT_TRUE(WaitUntil([&] { return logged().size() == 1; }));
    EXPECT_EQ(0, nReadersSeenByWriter);
    // The writer holds the lock: the late reader is still out.
    EXPECT_EQ(1, lock.GetWaitingReaderCount());
    EXPECT_EQ(std::vector<std::string>{"W"}, logged());

    releaseWriter.count_down();
    writer.join();
    lateReader.join();
    EXPECT_EQ((std::vector<std::string>{"W", "W-unlock", "R"}), logged());
    EXPECT_EQ(0, lock.GetReaderCount());
    EXPECT_FALSE(lock.IsWriterActive());
}

TEST(StdMultiReaderSingleWriter, ConcurrencyWritersAreSerialised)
{
    CStdMultiReaderSingleWriter lock;
    lock.LockWrite();
    std::atomic<bool> bFirstHolds = true;
    std::atomic<bool> bSecondSawFirst = false;
    std::atomic<bool> bSecondInside = false;
    std::thread second([&] {
        lock.LockWrite();
        bSecondSawFirst = bFirstHolds.load();
        bSecondInside = true;
        lock.UnlockWrite();
    });
    std::thread reader([&] {
        lock.LockRead();
        lock.UnlockRead();
    });
    ASSERT_TRUE(WaitUntil([&] { return lock.GetWaitingWriterCount() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return lock.GetWaitingReaderCount() == 1; }));
    EXPECT_FALSE(bSecondInside.load());

    // Cleared before the unlock; the other way round the second writer could enter first and read
    // true although the lock works.
    bFirstHolds = false;
    lock.UnlockWrite();
    second.join();
    reader.join();
    EXPECT_TRUE(bSecondInside.load());
    EXPECT_FALSE(bSecondSawFirst.load());
    EXPECT_FALSE(lock.IsWriterActive());
    EXPECT_EQ(0, lock.GetReaderCount());
}

TEST(StdMultiReaderSingleWriter, StressManyThreadsKeepExclusion)
{
    CStdMultiReaderSingleWriter lock;
    std::atomic<int> nReadersInside = 0;
    std::atomic<int> nWritersInside = 0;
    std::atomic<int> nViolations = 0;
    long nShared = 0; // written only under the write lock
    const int nReaders = 6, nWriters = 3, nRounds = 2000;

    std::vector<std::thread> aThreads;
    for (int i = 0; i < nReaders; ++i)
        aThreads.emplace_back([&] {
            for (int r = 0; r < nRounds; ++r)
            {
                lock.LockRead();
                // Raised after entering and lowered before leaving, so the counter never includes
                // a thread that is still outside the lock.
                ++nReadersInside;
                if (nWritersInside.load() != 0)
                    ++nViolations;
                volatile long nRead = nShared;
                (void)nRead;
                --nReadersInside;
                lock.UnlockRead();
            }
        });
    for (int i = 0; i < nWriters; ++i)
        aThreads.emplace_back([&] {
            for (int r = 0; r < nRounds; ++r)
            {
                lock.LockWrite();
                if (++nWritersInside != 1 || nReadersInside.load() != 0)
                    ++nViolations;
                // An ordinary long, so two writers at once could lose an increment; the expected
                // total is 3 * 2000 = 6000.
                ++nShared;
                --nWritersInside;
                lock.UnlockWrite();
            }
        });
    for (auto& thread : aThreads)
        thread.join();

    EXPECT_EQ(0, nViolations.load());
    EXPECT_EQ(static_cast<long>(nWriters) * nRounds, nShared);
    EXPECT_EQ(0, lock.GetReaderCount());
    EXPECT_FALSE(lock.IsWriterActive());
}

} // namespace

TEST(StdThread, ProcessorCountFollowsTheCpuAffinity)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    // Allowed processors need not be numbered from 0 or without gaps: with 2 and 5 allowed, wanted
    // = 1 picks processor 2.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all))
            cpus.push_back(cpu);
    ASSERT_FALSE(cpus.empty());
    EXPECT_EQ(CStdThread::GetProcessorCount(), static_cast<int>(cpus.size()));
    // A thread confined to one or two of the processors (it keeps the
    // confinement to itself) sees only those.
    for (size_t wanted : {size_t{1}, size_t{2}})
    {
        if (wanted > cpus.size())
            continue;
        SCOPED_TRACE(wanted);
        // Stays -1 when the affinity cannot be set, which fails the comparison below.
        int seen = -1;
        std::thread confined([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (size_t i = 0; i < wanted; ++i)
                CPU_SET(cpus[i], &some);
            if (sched_setaffinity(0, sizeof some, &some) == 0)
                seen = CStdThread::GetProcessorCount();
        });
        confined.join();
        EXPECT_EQ(seen, static_cast<int>(wanted));
    }
}
