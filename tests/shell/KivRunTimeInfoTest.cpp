// The shell's run-time store: application and job notifications, their
// messages and the run messages posted to the receiver.
#include "shell/core/KivRunTimeInfo.h"
#include "tests/shell/KivShellTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
    CKivRunTimeInfo other;     // any store built publishes the shell's one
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
    ASSERT_TRUE(store.StartApplication(20));    // Stopped accepts a new start
    EXPECT_EQ(Bare(Last()), "Starting application (20 jobs)...");

    receiver.Dispatch();
    ASSERT_EQ(receiver.received.size(), 3u);
    EXPECT_EQ(receiver.received[0].nMessage, KIVWM_RUN_START);
    EXPECT_EQ(receiver.received[0].wParam, 1);
    EXPECT_EQ(receiver.received[2].wParam, 20);
}

TEST_F(KivRunTimeInfoTest, StopCountsWarningsErrorsAndFatalsOutsideAnyJob)
{
    EXPECT_FALSE(store.StopApplication(true));   // Idle: refused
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
    EXPECT_EQ(store.GetJobNumber(), 2);    // stays until the next job

    EXPECT_EQ(receiver.Numbers(),
              (std::vector<int> { KIVWM_RUN_START, KIVWM_JOB_START, KIVWM_JOB_STOP, KIVWM_JOB_START,
                                  KIVWM_JOB_STOP, KIVWM_JOB_START, KIVWM_JOB_STOP }));
    // The job-start messages carry the job's name as it was when posted.
    EXPECT_EQ(receiver.received[1].text, "Alpha");
    EXPECT_EQ(receiver.received[3].text, "Beta");
    EXPECT_EQ(receiver.received[4].wParam, 1);     // skipped counts as success
    EXPECT_EQ(receiver.received[5].text, "Gamma");
    EXPECT_EQ(receiver.received[6].wParam, 0);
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
    EXPECT_FALSE(receiver.WaitForMessage(5));    // nothing more: times out
    receiver.Wake();
    EXPECT_TRUE(receiver.WaitForMessage(-1));   // a wake-up ends the wait
    EXPECT_EQ(receiver.Dispatch(), 0);
}

} // namespace
