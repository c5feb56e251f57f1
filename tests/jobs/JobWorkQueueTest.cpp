// The worker pool: every item taken exactly once whatever the number of
// workers, list order with one worker, invalid thread counts and cancel.
#include "jobs/JobWorkQueue.h"
#include "JobProjectTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

struct SSeen
{
    std::mutex mutex;
    std::vector<std::string> items;
    std::vector<int> indices; // the list index TakeNext gave for each item
    std::vector<int> threads;
};

class CCountingThread : public CStdThread
{
public:
    SJobWorkQueue* pQueue = nullptr;
    SSeen* pSeen = nullptr;
    int nCancelAfter = -1; // requests cancel after treating that many items (all workers together)
    std::atomic<int>* pTreated = nullptr;

    CStdThread* Clone() const override
    {
        auto* p = new CCountingThread();
        p->pQueue = pQueue;
        p->pSeen = pSeen;
        p->nCancelAfter = nCancelAfter;
        p->pTreated = pTreated;
        return p;
    }
    uint32_t Run() override
    {
        CStdPath item;
        int index = -1;
        while (pQueue->TakeNext(item, &index))
        {
            if (CKivRunTimeInfo::GetShell().IsCancelRequested())
                break;
            {
                std::lock_guard<std::mutex> lock(pSeen->mutex);
                pSeen->items.push_back(item.GetPath().Str());
                pSeen->indices.push_back(index);
                pSeen->threads.push_back(GetThreadNr());
            }
            if (pTreated != nullptr && ++*pTreated == nCancelAfter)
                CKivRunTimeInfo::GetShell().RequestCancel();
        }
        return 1;
    }
};

CStdArray<CStdPath> Items(int n)
{
    CStdArray<CStdPath> items;
    for (int i = 0; i < n; ++i)
        items.Add(CStdPath(CStdString::StdFormat("\\src\\P%04d.cbl", i)));
    return items;
}

class JobWorkQueueTest : public ::testing::Test
{
protected:
    jobtest::CJobTestProject project;
    CKivJob job;
    void SetUp() override { ASSERT_TRUE(job.Init(&project, jobtest::CJobTestProject::Switch(), -1)); }
};

} // namespace

TEST_F(JobWorkQueueTest, EveryItemIsTakenExactlyOnceForEachThreadCount)
{
    const int processors = CStdThread::GetProcessorCount();
    struct Case
    {
        int nThreads;
        int nItems;
        int nWorkers;
    };
    const Case cases[] = {{1, 50, 1}, {4, 200, 4}, {-1, 97, processors + 1}, {16, 3, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nThreads);
        SSeen seen;
        SJobWorkQueue queue;
        CCountingThread prototype;
        prototype.pQueue = &queue;
        prototype.pSeen = &seen;
        CStdString error;
        EXPECT_EQ(queue.Run(job, prototype, c.nThreads, Items(c.nItems), error), c.nWorkers);
        EXPECT_TRUE(error.IsEmpty()) << error.Str();
        EXPECT_EQ(queue.GetWorkerCount(), c.nWorkers);
        EXPECT_EQ(CKivRunTimeInfo::GetShell().GetFileCount(), c.nItems);
        std::map<std::string, int> counts;
        for (const std::string& item : seen.items)
            ++counts[item];
        EXPECT_EQ(static_cast<int>(seen.items.size()), c.nItems);
        EXPECT_EQ(static_cast<int>(counts.size()), c.nItems);
        for (const auto& entry : counts)
            EXPECT_EQ(entry.second, 1) << entry.first;
        for (int t : seen.threads)
            EXPECT_TRUE(t >= 0 && t < c.nWorkers) << t;
        if (c.nThreads == 1)
        {
            const CStdArray<CStdPath> items = Items(c.nItems);
            for (int i = 0; i < c.nItems; ++i)
                EXPECT_EQ(seen.items[i], items[i].GetPath().Str());
        }
    }
}

TEST_F(JobWorkQueueTest, ThreadCountsBelowOneOtherThanMinusOneAreErrors)
{
    for (int n : {0, -2, -7})
    {
        SCOPED_TRACE(n);
        SSeen seen;
        SJobWorkQueue queue;
        CCountingThread prototype;
        prototype.pQueue = &queue;
        prototype.pSeen = &seen;
        CStdString error;
        EXPECT_EQ(queue.Run(job, prototype, n, Items(5), error), 0);
        EXPECT_EQ(error.Str(), "Thread count " + std::to_string(n) + " is not valid!");
        EXPECT_TRUE(seen.items.empty());
        EXPECT_EQ(queue.GetWorkerCount(), 0);
    }
    EXPECT_EQ(SJobWorkQueue::ResolveThreadCount(-1), CStdThread::GetProcessorCount() + 1);
    EXPECT_EQ(SJobWorkQueue::ResolveThreadCount(3), 3);
}

TEST_F(JobWorkQueueTest, CancelStopsEveryWorkerAfterItsNextTake)
{
    SSeen seen;
    SJobWorkQueue queue;
    std::atomic<int> treated{0};
    CCountingThread prototype;
    prototype.pQueue = &queue;
    prototype.pSeen = &seen;
    prototype.pTreated = &treated;
    prototype.nCancelAfter = 10;
    CStdString error;
    EXPECT_EQ(queue.Run(job, prototype, 4, Items(1000), error), 4);
    EXPECT_TRUE(CKivRunTimeInfo::GetShell().IsCancelRequested());
    // Each of the other three workers may finish the item it had started.
    EXPECT_GE(static_cast<int>(seen.items.size()), 10);
    EXPECT_LE(static_cast<int>(seen.items.size()), 13);
    // The index moved on by at most one item per worker after the cancel.
    EXPECT_LE(queue.nNextIndex, 13 + 4);
}

TEST_F(JobWorkQueueTest, GetThreadOutsideTheWorkersGivesThePrototype)
{
    SSeen seen;
    SJobWorkQueue queue;
    CCountingThread prototype;
    prototype.pQueue = &queue;
    prototype.pSeen = &seen;
    CStdString error;
    queue.Run(job, prototype, 2, Items(2), error);
    EXPECT_NE(queue.GetThread(0), queue.GetThread(1));
    EXPECT_EQ(queue.GetThread(2), queue.pPrototype);
    EXPECT_EQ(queue.GetThread(-1), queue.pPrototype);
    queue.Clear();
    EXPECT_EQ(queue.GetWorkerCount(), 0);
    EXPECT_EQ(queue.nNextIndex, 0);
    EXPECT_NE(queue.pPrototype, nullptr); // the prototype stays
}

// Spread: the first item of each folder (folders in the order the list first
// names them), then the second of each, and so on, each with its list index;
// not spread: list order.
TEST_F(JobWorkQueueTest, SpreadItemsAreTakenFolderByFolderInTurnWithTheirListIndex)
{
    using STaken = std::pair<std::string, int>;
    const struct
    {
        const char* name;
        std::vector<const char*> paths;
        std::vector<STaken> expected; // spread
    } cases[] = {
        {"mixed folders",
         {"\\a\\1", "\\a\\2", "\\b\\1", "\\a\\3", "\\c\\1", "\\b\\2", "\\1"},
         {{"\\a\\1", 0}, {"\\b\\1", 2}, {"\\c\\1", 4}, {"\\1", 6}, {"\\a\\2", 1}, {"\\b\\2", 5}, {"\\a\\3", 3}}},
        // One large folder beside one-item folders; b's second item comes
        // before a's in the list but after it in the turn.
        {"uneven folders",
         {"\\a\\1", "\\b\\1", "\\b\\2", "\\b\\3", "\\c\\1", "\\a\\2", "\\d\\1", "\\b\\4"},
         {{"\\a\\1", 0},
          {"\\b\\1", 1},
          {"\\c\\1", 4},
          {"\\d\\1", 6},
          {"\\a\\2", 5},
          {"\\b\\2", 2},
          {"\\b\\3", 3},
          {"\\b\\4", 7}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CStdArray<CStdPath> items;
        for (const char* path : c.paths)
            items.Add(CStdPath(path));
        for (bool bSpread : {false, true})
        {
            SCOPED_TRACE(bSpread);
            SSeen seen;
            SJobWorkQueue queue;
            queue.bSpreadFolders = bSpread;
            CCountingThread prototype;
            prototype.pQueue = &queue;
            prototype.pSeen = &seen;
            CStdString error;
            ASSERT_EQ(queue.Run(job, prototype, 1, items, error), 1);
            ASSERT_EQ(seen.items.size(), c.expected.size());
            ASSERT_EQ(seen.indices.size(), c.expected.size());
            for (size_t i = 0; i < seen.items.size(); ++i)
            {
                const STaken taken(seen.items[i], seen.indices[i]);
                if (bSpread)
                    EXPECT_EQ(taken, c.expected[i]) << i;
                else
                    EXPECT_EQ(taken, std::make_pair(items[static_cast<int>(i)].GetPath().Str(), static_cast<int>(i)));
            }
        }
    }
}

// Against a plain model: round after round over the folders in the order the
// list first names them, each round taking a folder's next item, on random
// lists of even and very uneven folders.
TEST(JobWorkQueueSpreadTest, SpreadOrderIsTheRoundRobinOverTheFolders)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial)
    {
        SCOPED_TRACE(trial);
        const int nFolders = 1 + static_cast<int>(random() % 12);
        const int nItems = static_cast<int>(random() % 60);
        CStdArray<CStdPath> items;
        std::vector<int> folderOf;
        for (int i = 0; i < nItems; ++i)
        {
            // Folder 0 takes about half of the items when the trial is uneven.
            int folder = static_cast<int>(random() % static_cast<unsigned>(nFolders));
            if (trial % 2 == 1 && random() % 2 == 0)
                folder = 0;
            folderOf.push_back(folder);
            items.Add(CStdPath(CStdString::StdFormat("\\d%d\\f%d", folder, i)));
        }
        std::vector<int> firstNamed; // folders in the order the list first names them
        for (int f : folderOf)
            if (std::find(firstNamed.begin(), firstNamed.end(), f) == firstNamed.end())
                firstNamed.push_back(f);
        std::vector<int> expected;
        for (int round = 0; static_cast<int>(expected.size()) < nItems; ++round)
            for (int f : firstNamed)
            {
                int seen = 0;
                for (int i = 0; i < nItems; ++i)
                    if (folderOf[static_cast<size_t>(i)] == f && seen++ == round)
                        expected.push_back(i);
            }
        const CStdArray<int> order = SJobWorkQueue::SpreadOverFolders(items);
        ASSERT_EQ(order.GetSize(), nItems);
        for (int i = 0; i < nItems; ++i)
            EXPECT_EQ(order[i], expected[static_cast<size_t>(i)]) << i;
    }
}
