#include "base/StdPipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

void* ItemOf(std::intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

std::intptr_t NumberOf(void* pItem)
{
    return reinterpret_cast<std::intptr_t>(pItem);
}

// Shared by the two callbacks of one run.
struct SRun
{
    CStdPipe* pPipe = nullptr;
    int nItems = 0;
    int nCapacity = 0;
    std::atomic<int> nProducerCalls{0};
    std::atomic<int> nPushed{0};            // Push calls that have returned
    std::atomic<int> nConsumerStarted{0};   // consumer callbacks begun
    std::atomic<int> nMaxAhead{0};          // the largest lead of the producer seen
    std::atomic<bool> bSlowFirst{false};
    std::vector<std::intptr_t> aConsumed; // touched by the consumer thread only
    std::atomic<bool> bSawEndMarker{false};
    std::atomic<bool> bConcurrentConsumer{false};
    std::atomic<int> nInConsumer{0};
};

// Runs body on a thread of its own and waits for it at most the given time.
// A pipe that lost a wake-up never returns: the binary then reports it and
// ends instead of hanging.
template <class F>
void RunWithWatchdog(const char* name, int nSeconds, F body)
{
    std::mutex mutex;
    std::condition_variable cvDone;
    bool bDone = false;
    std::thread worker([&] {
        body();
        std::lock_guard<std::mutex> lock(mutex);
        bDone = true;
        cvDone.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    if (!cvDone.wait_for(lock, std::chrono::seconds(nSeconds), [&] { return bDone; }))
    {
        std::fprintf(stderr, "%s: a pipe run hung (lost wake-up)\n", name);
        std::fflush(stderr);
        std::_Exit(1);
    }
    lock.unlock();
    worker.join();
}

void ProduceNumbers(CStdPipe* pPipe, void* pUserData)
{
    SRun& run = *static_cast<SRun*>(pUserData);
    ++run.nProducerCalls;
    for (int i = 0; i < run.nItems; ++i)
    {
        // Item 0 is a null pointer: a valid item like any other.
        pPipe->Push(ItemOf(i));
        const int nPushed = ++run.nPushed;
        const int nAhead = nPushed - run.nConsumerStarted.load();
        int nMax = run.nMaxAhead.load();
        while (nAhead > nMax && !run.nMaxAhead.compare_exchange_weak(nMax, nAhead))
        {
        }
    }
}

void ConsumeNumber(void* pItem, void* pUserData)
{
    SRun& run = *static_cast<SRun*>(pUserData);
    ++run.nConsumerStarted;
    if (++run.nInConsumer != 1)
        run.bConcurrentConsumer = true;
    if (run.pPipe != nullptr && run.pPipe->IsEndMarker(pItem))
        run.bSawEndMarker = true;
    if (run.bSlowFirst && run.aConsumed.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    run.aConsumed.push_back(NumberOf(pItem));
    --run.nInConsumer;
}

void ProduceNothing(CStdPipe*, void* pUserData)
{
    ++static_cast<SRun*>(pUserData)->nProducerCalls;
}

TEST(StdPipeTest, InvalidArgumentsRunNothing)
{
    SRun run;
    CStdPipe pipe;
    EXPECT_FALSE(pipe.Run(&run, ProduceNumbers, ConsumeNumber, 0));
    EXPECT_FALSE(pipe.Run(&run, ProduceNumbers, ConsumeNumber, -5));
    EXPECT_FALSE(pipe.Run(&run, nullptr, ConsumeNumber, 1));
    EXPECT_FALSE(pipe.Run(&run, ProduceNumbers, nullptr, 1));
    EXPECT_EQ(run.nProducerCalls, 0);
    EXPECT_EQ(run.nConsumerStarted, 0);
    EXPECT_TRUE(pipe.GetError().IsEmpty());
}

TEST(StdPipeTest, ProducerThatPushesNothingEndsTheRun)
{
    SRun run;
    CStdPipe pipe;
    bool bRan = false;
    RunWithWatchdog("StdPipeTest.ProducerThatPushesNothingEndsTheRun", 60,
                    [&] { bRan = pipe.Run(&run, ProduceNothing, ConsumeNumber, 1); });
    EXPECT_TRUE(bRan);
    EXPECT_EQ(run.nProducerCalls, 1);
    EXPECT_EQ(run.nConsumerStarted, 0);
}

// Capacity 1: items keep their order, the end marker never reaches the
// consumer, and the producer's next Push waits until the consumer has taken
// the previous item, however slow the consumer is.
TEST(StdPipeTest, CapacityOneKeepsOrderAndBound)
{
    for (int nCapacity : {1, 3})
    {
        SRun run;
        CStdPipe pipe;
        run.pPipe = &pipe;
        run.nItems = 50;
        run.nCapacity = nCapacity;
        run.bSlowFirst = true;
        bool bRan = false;
        RunWithWatchdog("StdPipeTest.CapacityOneKeepsOrderAndBound", 60,
                        [&] { bRan = pipe.Run(&run, ProduceNumbers, ConsumeNumber, nCapacity); });
        ASSERT_TRUE(bRan);
        ASSERT_EQ(run.aConsumed.size(), 50u);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(run.aConsumed[static_cast<size_t>(i)], i);
        EXPECT_FALSE(run.bSawEndMarker);
        EXPECT_FALSE(run.bConcurrentConsumer);
        // Queued items plus the one taken but not yet handed over: at most
        // capacity + 1 ahead of the consumer. While the first item sleeps in
        // the consumer the producer must not fill more than the queue.
        EXPECT_LE(run.nMaxAhead, nCapacity + 1);
        EXPECT_GE(run.nMaxAhead, nCapacity);
    }
}

TEST(StdPipeTest, PipeCanBeRunAgain)
{
    CStdPipe pipe;
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        SRun run;
        run.nItems = 10 + nRound;
        bool bRan = false;
        RunWithWatchdog("StdPipeTest.PipeCanBeRunAgain", 60,
                        [&] { bRan = pipe.Run(&run, ProduceNumbers, ConsumeNumber, 2); });
        ASSERT_TRUE(bRan);
        EXPECT_EQ(run.aConsumed.size(), static_cast<size_t>(10 + nRound));
    }
}

// Many short runs with small capacities, so that producer and consumer wait
// on each other constantly. A lost wake-up hangs a run; the watchdog turns
// that into a failure instead of a hung test binary.
TEST(StdPipeTest, StressManyRunsSmallCapacities)
{
    bool bOk = true;
    RunWithWatchdog("StdPipeTest.StressManyRunsSmallCapacities", 120, [&bOk] {
        for (int nCapacity : {1, 2, 3, 8})
        {
            for (int nRepeat = 0; nRepeat < 40; ++nRepeat)
            {
                SRun run;
                run.nItems = 500;
                CStdPipe pipe;
                const bool bRan = pipe.Run(&run, ProduceNumbers, ConsumeNumber, nCapacity);
                bool bInOrder = bRan && run.aConsumed.size() == 500u;
                for (size_t i = 0; bInOrder && i < run.aConsumed.size(); ++i)
                    bInOrder = run.aConsumed[i] == static_cast<std::intptr_t>(i);
                if (!bInOrder || run.nMaxAhead > nCapacity + 1 || run.bConcurrentConsumer)
                    bOk = false;
            }
        }
    });
    EXPECT_TRUE(bOk);
}

} // namespace
