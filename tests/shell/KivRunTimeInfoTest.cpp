// The shell's run-time store: application and job notifications, their
// messages and the run messages posted to the receiver.
#include "base/StdPipe.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/shell/KivShellTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

class KivRunTimeInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store.ResetShell();
        store.SetProgressWindow(&receiver);
    }
    void TearDown() override { store.ResetShell(); }

    CStdRunTimeMessage Last() const
    {
        CStdRunTimeMessageArray messages;
        store.GetMessages(0, messages, true);
        return messages.IsEmpty() ? CStdRunTimeMessage() : messages[messages.GetSize() - 1];
    }
    // The text of a level-0 message without its time prefix "[...] ".
    static std::string Bare(const CStdRunTimeMessage& message)
    {
        const std::string text = message.GetText().Str();
        const size_t close = text.find("] ");
        return close == std::string::npos ? text : text.substr(close + 2);
    }

    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    kivtest::RecordingReceiver receiver;
};

TEST_F(KivRunTimeInfoTest, ShellStoreIsTheCurrentStore)
{
    EXPECT_EQ(CStdRunTimeInfo::s_pCurrent, &store);
    CKivRunTimeInfo other; // any store built publishes the shell's one
    EXPECT_EQ(CStdRunTimeInfo::s_pCurrent, &store);
}

TEST_F(KivRunTimeInfoTest, StartApplicationNamesTheJobCountAndRefusesASecondStart)
{
    ASSERT_TRUE(store.StartApplication(1));
    EXPECT_EQ(Bare(Last()), "Starting application (1 job)...");
    EXPECT_EQ(Last().GetLevel(), STDMSG_AUTO);
    EXPECT_EQ(store.GetRunState(), CStdRunTimeInfo::Running);
    EXPECT_EQ(store.GetJobCount(), 1);

    const int nCount = store.GetMessageCount();
    EXPECT_FALSE(store.StartApplication(20));
    EXPECT_EQ(store.GetMessageCount(), nCount);

    ASSERT_TRUE(store.StopApplication(true));
    ASSERT_TRUE(store.StartApplication(20)); // Stopped accepts a new start
    EXPECT_EQ(Bare(Last()), "Starting application (20 jobs)...");

    receiver.Dispatch();
    ASSERT_EQ(receiver.received.size(), 3u);
    EXPECT_EQ(receiver.received[0].nMessage, KIVWM_RUN_START);
    EXPECT_EQ(receiver.received[0].wParam, 1);
    EXPECT_EQ(receiver.received[2].wParam, 20);
}

TEST_F(KivRunTimeInfoTest, StopCountsWarningsErrorsAndFatalsOutsideAnyJob)
{
    EXPECT_FALSE(store.StopApplication(true)); // Idle: refused
    EXPECT_EQ(store.GetMessageCount(), 0);

    store.StartApplication(2);
    store.StartJob("Model");
    store.Warning("w1");
    store.Warning("w2");
    store.Error("e1");
    ASSERT_TRUE(store.StopApplication(false));

    const CStdRunTimeMessage last = Last();
    EXPECT_EQ(Bare(last), "Stopped (warnings: 2, errors: 1, fatals: 0).");
    EXPECT_EQ(last.GetJob(), -1);
    EXPECT_EQ(store.GetJobNumber(), -1);
    EXPECT_EQ(store.GetRunState(), CStdRunTimeInfo::Stopped);
    receiver.Dispatch();
    ASSERT_FALSE(receiver.received.empty());
    EXPECT_EQ(receiver.received.back().nMessage, KIVWM_RUN_STOP);
    EXPECT_EQ(receiver.received.back().wParam, 0);
}

TEST_F(KivRunTimeInfoTest, JobsAreNumberedInOrderIncludingSkippedOnes)
{
    store.StartApplication(3);
    ASSERT_TRUE(store.StartJob("Alpha"));
    EXPECT_EQ(store.GetJobNumber(), 0);
    EXPECT_EQ(Bare(Last()), "Starting job 'Alpha'...");
    EXPECT_EQ(Last().GetJob(), 0);
    ASSERT_TRUE(store.StopJob(true));
    ASSERT_TRUE(store.SkipJob("Beta"));
    EXPECT_EQ(Bare(Last()), "Skipping job 'Beta'...");
    EXPECT_EQ(Last().GetJob(), 1);
    ASSERT_TRUE(store.StartJob("Gamma"));
    EXPECT_EQ(store.GetJobNumber(), 2);
    ASSERT_TRUE(store.StopJob(false));
    EXPECT_EQ(Bare(Last()), "Stopping job 'Gamma'...");
    EXPECT_EQ(store.GetJobNumber(), 2); // stays until the next job

    EXPECT_EQ(receiver.Numbers(), (std::vector<int>{KIVWM_RUN_START, KIVWM_JOB_START, KIVWM_JOB_STOP, KIVWM_JOB_START,
                                                    KIVWM_JOB_STOP, KIVWM_JOB_START, KIVWM_JOB_STOP}));
    // The job-start messages carry the job's name as it was when posted.
    EXPECT_EQ(receiver.received[1].text, "Alpha");
    EXPECT_EQ(receiver.received[3].text, "Beta");
    EXPECT_EQ(receiver.received[4].wParam, 1); // skipped counts as success
    EXPECT_EQ(receiver.received[5].text, "Gamma");
    EXPECT_EQ(receiver.received[6].wParam, 0);
}

TEST_F(KivRunTimeInfoTest, EachLaneKeepsItsCurrentJobAndTheThreadsItStartsReportForIt)
{
    store.StartApplication(6);
    ASSERT_TRUE(store.StartJob("Convert"));
    store.SetFileCount(3);
    store.AddFile(CStdPath("a.cbl"));
    std::thread branch([this] {
        CStdRunTimeInfo::SetThreadLane(1);
        store.SetLaneJob(1, 3);
        store.StartJob("Dump");
        store.SetFileCount(1);
        store.AddFile(CStdPath("m.model"));
        store.Notify("%s", "branch line");
        // The threads a lane's job starts report for that lane.
        CStdPipe pipe;
        pipe.Run(
            this,
            [](CStdPipe* pPipe, void*) {
                CStdRunTimeInfo::Current().Notify("%s", "producer line");
                pPipe->Push(nullptr);
            },
            [](void*, void*) { CStdRunTimeInfo::Current().Notify("%s", "consumer line"); }, 1);
        EXPECT_EQ(store.GetJobName(), "Dump");
        EXPECT_EQ(store.GetFileCount(), 1);
        EXPECT_EQ(store.GetProcessedFiles(), 1);
        store.StopJob(true);
        CStdRunTimeInfo::SetThreadLane(0);
    });
    branch.join();
    store.Notify("%s", "main line");
    // The run's own lane is where it was.
    EXPECT_EQ(store.GetJobNumber(), 0);
    EXPECT_EQ(store.GetJobName(), "Convert");
    EXPECT_EQ(store.GetFileCount(), 3);
    CStdPathArray files;
    store.GetFiles(0, files, true);
    ASSERT_EQ(files.GetSize(), 1);
    EXPECT_EQ(files[0].GetPath(), "a.cbl");

    std::map<std::string, int> jobOf;
    CStdRunTimeMessageArray messages;
    store.GetMessages(0, messages, true);
    for (const CStdRunTimeMessage& message : messages)
        jobOf[Bare(message)] = message.GetJob();
    EXPECT_EQ(jobOf["Starting job 'Dump'..."], 4);
    EXPECT_EQ(jobOf["Setting job 'Dump' (1 file)..."], 4);
    EXPECT_EQ(jobOf["branch line"], 4);
    EXPECT_EQ(jobOf["producer line"], 4);
    EXPECT_EQ(jobOf["consumer line"], 4);
    EXPECT_EQ(jobOf["Stopping job 'Dump'..."], 4);
    EXPECT_EQ(jobOf["main line"], 0);
    EXPECT_EQ(jobOf["Setting job 'Convert' (3 files)..."], 0);
}

TEST_F(KivRunTimeInfoTest, FileProgressAndItsEndAfterACancelRequest)
{
    store.StartApplication(1);
    store.StartJob("Parse");
    ASSERT_TRUE(store.SetFileCount(1));
    EXPECT_EQ(Bare(Last()), "Setting job 'Parse' (1 file)...");
    ASSERT_TRUE(store.SetFileCount(2));
    EXPECT_EQ(Bare(Last()), "Setting job 'Parse' (2 files)...");
    store.AddFile(CStdPath("C:\\src\\a.cbl"));
    store.AddFile(CStdPath("C:\\src\\b.cbl"));
    EXPECT_EQ(store.GetProcessedFiles(), 2);
    EXPECT_EQ(store.GetFileCount(), 2);
    CStdPathArray files;
    store.GetFiles(1, files, true);
    ASSERT_EQ(files.GetSize(), 1);
    EXPECT_EQ(files[0].GetFileName(), "b.cbl");
    store.SetInfoText("rule stat_move");
    EXPECT_EQ(store.GetInfoText(), "rule stat_move");

    store.RequestCancel();
    const int nCount = store.GetMessageCount();
    receiver.Dispatch();
    const size_t nPosted = receiver.received.size();
    EXPECT_FALSE(store.SetFileCount(5));
    EXPECT_FALSE(store.StartJob("Next"));
    EXPECT_FALSE(store.SkipJob("Next"));
    EXPECT_FALSE(store.StopJob(true));
    EXPECT_EQ(store.GetMessageCount(), nCount);
    receiver.Dispatch();
    EXPECT_EQ(receiver.received.size(), nPosted);
    // The stop still completes the run.
    EXPECT_TRUE(store.StopApplication(false));
    EXPECT_EQ(store.GetRunState(), CStdRunTimeInfo::Stopped);
}

TEST_F(KivRunTimeInfoTest, ProgressMessagesCarryTheirTimeAndEveryMessageItsJob)
{
    store.StartApplication(1);
    store.StartJob("Link");
    store.Auto("progress\nsecond line");
    store.Notify("note");

    CStdRunTimeMessageArray messages;
    store.GetMessages(0, messages, true);
    ASSERT_GE(messages.GetSize(), 3);
    const CStdRunTimeMessage& first = messages[messages.GetSize() - 3];
    const CStdRunTimeMessage& second = messages[messages.GetSize() - 2];
    const CStdRunTimeMessage& note = messages[messages.GetSize() - 1];
    // "[YYYY-MM-DD HH:MM:SS] progress"
    const std::string text = first.GetText().Str();
    ASSERT_EQ(text.size(), 22u + 8u);
    EXPECT_EQ(text[0], '[');
    EXPECT_EQ(text[5], '-');
    EXPECT_EQ(text[11], ' ');
    EXPECT_EQ(text.substr(20), "] progress");
    EXPECT_EQ(Bare(second), "second line");
    EXPECT_EQ(note.GetText(), "note");
    EXPECT_EQ(first.GetJob(), 0);
    EXPECT_EQ(note.GetJob(), 0);
}

TEST_F(KivRunTimeInfoTest, ResetForRunClearsTheRunButKeepsTheStateAndTheReceiver)
{
    store.StartApplication(1);
    store.StartJob("A");
    store.AddFile(CStdPath("x.txt"));
    store.ResetForRun();
    EXPECT_EQ(store.GetMessageCount(), 0);
    EXPECT_EQ(store.GetJobNumber(), -1);
    EXPECT_EQ(store.GetJobCount(), -1);
    EXPECT_EQ(store.GetProcessedFiles(), -1);
    EXPECT_TRUE(store.GetJobName().IsEmpty());
    EXPECT_EQ(store.GetRunState(), CStdRunTimeInfo::Running);
    EXPECT_EQ(store.GetProgressWindow(), &receiver);

    // Without a receiver the notifications still act.
    store.SetProgressWindow(nullptr);
    store.StopApplication(true);
    receiver.Dispatch();
    const size_t nPosted = receiver.received.size();
    EXPECT_TRUE(store.StartApplication(4));
    receiver.Dispatch();
    EXPECT_EQ(receiver.received.size(), nPosted);
}

// Workers add messages of every level (some of two lines) and poll the cancel
// request while the run steps through jobs and is then cancelled. Every line
// is stored once, the two lines of one call side by side, each with its level
// and the number of the job that was running when it was stored (the job whose
// "Starting job" message precedes it); times never go backwards and a level-0
// text shows its own stored time. Every worker sees the cancel request.
TEST_F(KivRunTimeInfoTest, ConcurrencyMessagesKeepLevelAndJobWhileACancelArrives)
{
    constexpr int nWorkers = 4;
    constexpr int nJobs = 6;
    constexpr int nPerJob = 200; // messages landed before a job stops
    constexpr int nTwoLineEvery = 7;
    ASSERT_TRUE(store.StartApplication(nJobs));

    std::atomic<int> sent{0};
    // The workers write while sent is below this, then only poll: however
    // fast they are, each job still sees its messages, and the run stays small.
    std::atomic<int> allowed{0};
    std::atomic<int> writers{0}; // workers that have written
    std::vector<int> sentBy(nWorkers, 0);
    std::vector<std::thread> workers;
    for (int w = 0; w < nWorkers; ++w)
        workers.emplace_back([&, w] {
            int m = 0;
            while (!store.IsCancelRequested())
            {
                if (sent.load() >= allowed.load())
                {
                    std::this_thread::yield();
                    continue;
                }
                const int nLevel = m % 5;
                if (m % nTwoLineEvery == 0)
                    store.AddFormat(nLevel, "W%d M%d a\nW%d M%d b", w, m, w, m);
                else if (m % 2 == 0)
                    store.AddFormat(nLevel, "W%d M%d", w, m);
                else
                    store.AddMessage(CStdString::StdFormat("W%d M%d", w, m), nLevel);
                if (m++ == 0)
                    writers.fetch_add(1);
                sent.fetch_add(1);
            }
            sentBy[static_cast<size_t>(w)] = m;
        });

    // The run: jobs start and stop while the workers write; the cancel comes
    // once every job has run and the clock has turned at least once.
    const std::int64_t nStart = CStdRunTimeMessage::Now();
    for (int j = 0; j < nJobs; ++j)
    {
        ASSERT_TRUE(store.StartJob(CStdString::StdFormat("J%d", j)));
        const int nTarget = sent.load() + nPerJob;
        // Room for more than the job waits for: the workers go on writing
        // while the job stops and the next one starts.
        allowed.store(nTarget + nPerJob);
        while (sent.load() < nTarget)
            std::this_thread::yield();
        ASSERT_TRUE(store.StopJob(true));
    }
    // Every worker writes at least once, however the threads were scheduled.
    while (writers.load() < nWorkers)
    {
        allowed.store(sent.load() + nWorkers);
        std::this_thread::yield();
    }
    while (CStdRunTimeMessage::Now() == nStart)
        std::this_thread::yield();
    store.RequestCancel();
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_FALSE(store.StartJob("late"));
    EXPECT_TRUE(store.StopApplication(false));
    EXPECT_EQ(store.GetRunState(), CStdRunTimeInfo::Stopped);

    CStdRunTimeMessageArray messages;
    store.GetMessages(0, messages, true);
    std::map<std::pair<int, int>, int> seen; // (worker, message) -> lines
    std::vector<int> next(nWorkers, 0);
    int nJob = -1;
    int nJobsSeen = 0;
    std::int64_t nLastTime = 0;
    // The text of a line without the time prefix a level-0 line must carry.
    const auto Line = [](const CStdRunTimeMessage& message) {
        const std::string text = message.GetText().Str();
        if (message.GetLevel() != STDMSG_AUTO)
            return text;
        const std::string prefix = "[" + message.GetTimeText().Str() + "] ";
        EXPECT_EQ(text.substr(0, prefix.size()), prefix) << text;
        return text.substr(std::min(prefix.size(), text.size()));
    };
    for (int i = 0; i < messages.GetSize(); ++i)
    {
        const CStdRunTimeMessage& message = messages[i];
        ASSERT_GE(message.GetTime(), nLastTime) << "message " << i;
        nLastTime = message.GetTime();
        const std::string text = Line(message);
        int w = -1, m = -1;
        char part = 0;
        const int nFields = std::sscanf(text.c_str(), "W%d M%d %c", &w, &m, &part);
        if (nFields < 2)
        {
            // One of the run's own messages: a job start moves the job on.
            int j = -1;
            if (std::sscanf(text.c_str(), "Starting job 'J%d'", &j) == 1)
            {
                EXPECT_EQ(j, nJobsSeen++);
                nJob = j;
            }
            const bool bRunEnd = text.rfind("Stopping application", 0) == 0 || text.rfind("Stopped", 0) == 0;
            EXPECT_EQ(message.GetJob(), bRunEnd ? -1 : nJob) << text;
            continue;
        }
        ASSERT_TRUE(w >= 0 && w < nWorkers) << text;
        EXPECT_EQ(message.GetLevel(), m % 5) << text;
        EXPECT_EQ(message.GetJob(), nJob) << text;
        EXPECT_EQ(m % nTwoLineEvery == 0, nFields == 3) << text;
        if (nFields == 3)
        {
            // The second line follows the first at once.
            ASSERT_EQ(part, 'a') << text;
            ASSERT_LT(i + 1, messages.GetSize());
            EXPECT_EQ(Line(messages[i + 1]), CStdString::StdFormat("W%d M%d b", w, m).Str());
            EXPECT_EQ(messages[i + 1].GetTime(), message.GetTime());
            EXPECT_EQ(messages[i + 1].GetJob(), nJob);
            EXPECT_EQ(messages[i + 1].GetLevel(), m % 5);
            ++i;
        }
        // Each worker's messages arrive once, in its order.
        EXPECT_EQ(m, next[static_cast<size_t>(w)]) << text;
        next[static_cast<size_t>(w)] = m + 1;
        ++seen[{w, m}];
    }
    EXPECT_EQ(nJobsSeen, nJobs);
    for (int w = 0; w < nWorkers; ++w)
    {
        EXPECT_EQ(next[static_cast<size_t>(w)], sentBy[static_cast<size_t>(w)]) << "worker " << w;
        EXPECT_GT(sentBy[static_cast<size_t>(w)], 0) << "worker " << w;
    }
    int nSent = 0;
    for (int n : sentBy)
        nSent += n;
    EXPECT_EQ(seen.size(), static_cast<size_t>(nSent));
    EXPECT_GT(nLastTime, nStart) << "the run crossed a second";
}

TEST(KivRunTimeReceiverTest, MessagesFromAnotherThreadArriveInOrder)
{
    kivtest::RecordingReceiver receiver;
    std::thread poster([&receiver] {
        for (int i = 0; i < 500; ++i)
            receiver.Post(KIVWM_FILE_COUNT, i);
    });
    while (receiver.received.size() < 500)
    {
        receiver.WaitForMessage(1000);
        receiver.Dispatch();
    }
    poster.join();
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(receiver.received[static_cast<size_t>(i)].wParam, i);
    EXPECT_FALSE(receiver.WaitForMessage(5)); // nothing more: times out
    receiver.Wake();
    EXPECT_TRUE(receiver.WaitForMessage(-1)); // a wake-up ends the wait
    EXPECT_EQ(receiver.Dispatch(), 0);
}

} // namespace
