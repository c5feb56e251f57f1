// The model handler and model locks under several threads. The stress test
// runs a fixed amount of work (no timing), so it is bounded and repeatable;
// under ThreadSanitizer it shows whether every shared access is locked.
#include "LangHyperTestUtil.h"

#include "model/lang/LangHyperModelHandler.h"
#include "tests/common/WaitTestUtil.h"

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>
#include <vector>

using namespace langtest;
using M = CTestLangModel;

// These tests drive one model handler over a temporary workspace from several threads and check
// that registration, per-model locking and reloading stay consistent. Worker threads go through
// the handler and take model locks, while the main thread keeps the shared workspace and handler
// alive until they have finished. The first test races to register the same paths, the second uses
// promises to hold one model locked at a known point, and the last mixes reads, writes, unloads
// and registrations. Results collected per thread are compared with the handler's state only after
// the joins.
TEST(LangModelHandlerConcurrency, TwoThreadsAskingForTheSameNewModelAddItOnce)
{
    SLangWorkspace ws;
    CLangHyperModelHandler handler(&ws.hm);
    constexpr int kPaths = 20;
    constexpr int kThreads = 4;
    // Each thread writes only its own row and the rows are read after the joins, so the results
    // need no lock of their own.
    std::vector<std::vector<int>> ids(kThreads, std::vector<int>(kPaths, -2));
    std::vector<std::vector<int>> added(kThreads, std::vector<int>(kPaths, 0));
    // The latch lets no thread go on until all four have arrived, so that their requests for the
    // same path overlap.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int p = 0; p < kPaths; ++p)
            {
                bool bAdded = false;
                // Half the threads name the source, half the model file.
                const std::string name = "P" + std::to_string(p) + (t % 2 == 0 ? ".cbl" : ".cbl.mod");
                ids[static_cast<size_t>(t)][static_cast<size_t>(p)] =
                    handler.FindOrAddModel(TORVA_LANGUAGE_COBOL, ws.Source(name), bAdded);
                added[static_cast<size_t>(t)][static_cast<size_t>(p)] = bAdded ? 1 : 0;
            }
        });
    for (std::thread& t : threads)
        t.join();
    // Threads 0 and 2 ask for P0.cbl, threads 1 and 3 for P0.cbl.mod. A count of 20 rather than 40
    // shows that both spellings lead to one model.
    EXPECT_EQ(handler.GetModelCount(), kPaths);
    EXPECT_EQ(handler.GetModelLockCount(), kPaths);
    for (int p = 0; p < kPaths; ++p)
    {
        int adders = 0;
        for (int t = 0; t < kThreads; ++t)
        {
            EXPECT_EQ(ids[static_cast<size_t>(t)][static_cast<size_t>(p)], ids[0][static_cast<size_t>(p)]) << p;
            adders += added[static_cast<size_t>(t)][static_cast<size_t>(p)];
        }
        EXPECT_EQ(adders, 1) << "path " << p;
        EXPECT_NE(ids[0][static_cast<size_t>(p)], -1);
    }
}

TEST(LangModelHandlerConcurrency, AWriterBlocksOnlyTheModelItHolds)
{
    SLangWorkspace ws;
    CLangHyperModelHandler handler(&ws.hm);
    bool added = false;
    const int a = handler.FindOrAddModel(TORVA_LANGUAGE_COBOL, ws.Source("A.cbl"), added);
    const int b = handler.FindOrAddModel(TORVA_LANGUAGE_COBOL, ws.Source("B.cbl"), added);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> holding;
    std::thread writer([&] {
        CLangModelLock lock(handler, a, true);
        // Signalled only after the lock is constructed, so once the main thread passes its wait,
        // model a is certainly held.
        holding.set_value();
        released.wait();
    });
    holding.get_future().wait();

    // Readers and writers of the other model, and the handler's own queries,
    // go through while model a is held.
    auto other = std::async(std::launch::async, [&] {
        {
            // The inner block ends the read hold before the write lock on b is requested.
            CLangModelLock read(handler, b, false);
        }
        CLangModelLock write(handler, b, true);
        return handler.GetModel(b)->GetModelId();
    });
    ASSERT_EQ(other.wait_for(migrix_test::kHangLimit), std::future_status::ready);
    EXPECT_EQ(other.get(), b);

    // A reader of model a waits for the writer.
    std::atomic<bool> bRead{false};
    // The async policy matters: a deferred task would make wait_for report deferred instead of
    // timeout or ready.
    auto reader = std::async(std::launch::async, [&] {
        CLangModelLock read(handler, a, false);
        bRead = true;
    });
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    EXPECT_FALSE(bRead.load());
    // The release must come before the join, because the writer keeps waiting on this promise
    // while it holds the lock.
    release.set_value();
    writer.join();
    ASSERT_EQ(reader.wait_for(migrix_test::kHangLimit), std::future_status::ready);
    EXPECT_TRUE(bRead.load());
}

TEST(LangModelHandlerStress, ThreadsReadAndWriteOverlappingModels)
{
    SLangWorkspace ws;
    CLangHyperModelHandler handler(&ws.hm);
    constexpr int kModels = 4;
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    bool added = false;
    // The threads below use 0 to 3 directly as model ids, which relies on a new handler numbering
    // its models from 0 in the order they are added.
    for (int i = 0; i < kModels; ++i)
        handler.FindOrAddModel(TORVA_LANGUAGE_COBOL, ws.Source("M" + std::to_string(i) + ".cbl"), added);

    // Writes per thread and model, so the final object counts can be checked.
    std::vector<std::vector<int>> writes(kThreads, std::vector<int>(kModels, 0));
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // The seed depends only on the thread number, so each thread makes the same choices in
            // every run and only the interleaving varies.
            unsigned state = 12345u + 977u * static_cast<unsigned>(t);
            const auto next = [&state] {
                state = state * 1103515245u + 12345u;
                // Keeps 15 bits, 0 to 32767, so the remainders taken below are never negative.
                return static_cast<int>((state >> 16) & 0x7FFF);
            };
            for (int round = 0; round < kRounds; ++round)
            {
                const int id = next() % kModels;
                // Of ten values, 0 to 4 read, 5 to 7 write, 8 saves and unloads, and 9 queries and
                // registers.
                const int action = next() % 10;
                if (action < 5)
                {
                    // Read: walk the model's objects.
                    CLangModelLock lock(handler, id, false);
                    // Fetched only under the lock, since another thread may unload the model and a
                    // pointer taken earlier could go stale.
                    CTorvaModel* m = handler.GetModel(id);
                    CStdArray<int> objects;
                    if (m->GetRoot() != -1)
                        m->GetSubtreeObjects(m->GetRoot(), TORVA_ORDER_PRE, objects, true);
                    // Every object hangs below the one root, so the walk must find them all. A
                    // model not yet written has root -1 and gives 0 on both sides.
                    EXPECT_EQ(objects.GetSize(), m->GetObjectCount());
                }
                else if (action < 8)
                {
                    // Write: add an object, then read it back under the same
                    // thread's write hold.
                    CLangModelLock lock(handler, id, true);
                    CTorvaModel* m = handler.GetModel(id);
                    // Test and creation share one write hold, so two threads cannot both create a
                    // root. Either branch adds exactly one object, matching the single increment
                    // below.
                    if (m->GetRoot() == -1)
                        m->CreateScope(-1, M::SYM_PROGRAM);
                    else
                        m->CreateDefinition(m->GetRoot(), M::SYM_PARA);
                    ++writes[static_cast<size_t>(t)][static_cast<size_t>(id)];
                    CLangModelLock reread(handler, id, false);
                    EXPECT_GT(handler.GetModel(id)->GetObjectCount(), 0);
                }
                else if (action < 9)
                {
                    // Save and unload under the write lock; the next access
                    // loads the model again.
                    CLangModelLock lock(handler, id, true);
                    // Saving comes first because the model is later read back from its file;
                    // unsaved objects would be missing from the final totals.
                    EXPECT_TRUE(handler.SaveModel(id));
                    EXPECT_TRUE(handler.UnloadModel(id));
                }
                else
                {
                    // Workspace queries and a registration that other
                    // threads may make at the same time.
                    CStdPath path;
                    EXPECT_TRUE(handler.GetModelPath(id, path));
                    EXPECT_EQ(handler.GetModelLanguageId(id), TORVA_LANGUAGE_COBOL);
                    bool bAdded = false;
                    // The names are only X0, X1 and X2, so however many rounds get here, three
                    // models are added, with ids after the first four.
                    const int extra = handler.FindOrAddModel(
                        TORVA_LANGUAGE_COBOL, ws.Source("X" + std::to_string(round % 3) + ".cbl"), bAdded);
                    EXPECT_GE(extra, kModels);
                }
            }
        });
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(handler.GetModelCount(), kModels + 3);
    EXPECT_EQ(handler.GetModelLockCount(), kModels + 3);
    for (int id = 0; id < kModels; ++id)
    {
        int total = 0;
        for (int t = 0; t < kThreads; ++t)
            total += writes[static_cast<size_t>(t)][static_cast<size_t>(id)];
        // A model whose last action was an unload is loaded again here, so the total also covers
        // what was saved.
        EXPECT_EQ(handler.GetModel(id)->GetObjectCount(), total) << "model " << id;
    }
}
