// The job protocol: Check, Execute and Finish, the result codes, binding to
// the project, inputs and outputs.
#include "shell/core/KivJob.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/shell/KivShellTestUtil.h"
#include "tests/shell/fixtures/KivProjectTestUtil.h"

#include <gtest/gtest.h>

namespace {

// Runs single jobs against a started application, without a batch run around them. The project
// supplies the switches and groups, the store collects the messages and the receiver records the
// start and stop notifications of the jobs.
class KivJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project.InitForTest();
        // Registered before StartApplication, so the receiver may already hold notifications when
        // a test begins; a test that counts them has to empty it first.
        store.SetProgressWindow(&receiver);
        project.StartApplication(3);
    }
    // Runs while the receiver member still exists; the store was given a pointer to it and lives
    // on after the fixture.
    void TearDown() override { store.ResetShell(); }

    // Gives the newest message without its leading bracket: everything up to and including the
    // first "] " is cut off, so the varying prefix does not matter. A text without "] " comes back
    // whole, and an empty store gives an empty string.
    std::string LastText() const
    {
        CStdRunTimeMessageArray messages;
        store.GetMessages(0, messages, true);
        if (messages.IsEmpty())
            return std::string();
        const std::string text = messages[messages.GetSize() - 1].GetText().Str();
        const size_t close = text.find("] ");
        return close == std::string::npos ? text : text.substr(close + 2);
    }

    CKivTestProject project;
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    kivtest::RecordingReceiver receiver;
};

// The job is of the kind "fail" so that an Execute called by mistake would also change the result
// of Run. The name "Step 1" comes from the switch option the job is bound to.
TEST_F(KivJobTest, SwitchedOffJobIsSkippedWithoutExecuteOrFinish)
{
    project.SetBoolOption(CKivTestProject::StepSwitch(1), false);
    CKivTestJob job("fail");
    ASSERT_TRUE(job.Init(&project, CKivTestProject::StepSwitch(1), -1));
    EXPECT_EQ(job.GetName(), "Step 1");

    EXPECT_EQ(job.Run(), KIVJOB_NOT_RUN);
    EXPECT_EQ(job.m_nExecuted, 0);
    EXPECT_EQ(job.m_nFinished, 0);
    EXPECT_EQ(LastText(), "Skipping job 'Step 1'...");
    EXPECT_EQ(store.GetJobNumber(), 0); // the skipped job took a number
}

TEST_F(KivJobTest, ResultOfExecuteReachesFinishAndRun)
{
    struct Case
    {
        const char* kind;
        int nResult;
        std::int64_t nStopFlag;
    };
    // A job that reports an error but goes on ("error") still counts as a success with stop flag
    // 1; "fail" returns KIVJOB_ERROR from Execute and gives flag 0. Finish is called in all three
    // cases and gets the same result that Run returns.
    const Case cases[] = {{"ok", KIVJOB_SUCCESS, 1}, {"error", KIVJOB_SUCCESS, 1}, {"fail", KIVJOB_ERROR, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Delivers what is still queued from the fixture or the previous case and throws it away,
        // so that the count of 2 below covers this job alone.
        receiver.Dispatch();
        receiver.received.clear();
        CKivTestJob job(c.kind);
        ASSERT_TRUE(job.Init(&project, CKivTestProject::StepSwitch(2), -1));
        EXPECT_EQ(job.Run(), c.nResult);
        EXPECT_EQ(job.m_nExecuted, 1);
        EXPECT_EQ(job.m_nFinished, 1);
        EXPECT_EQ(job.m_nFinishResult, c.nResult);
        EXPECT_EQ(LastText(), "Stopping job 'Step 2'...");
        receiver.Dispatch();
        ASSERT_EQ(receiver.received.size(), 2u);
        EXPECT_EQ(receiver.received[0].nMessage, KIVWM_JOB_START);
        EXPECT_EQ(receiver.received[1].nMessage, KIVWM_JOB_STOP);
        EXPECT_EQ(receiver.received[1].wParam, c.nStopFlag);
    }
}

// A failed Check ends the run before Execute, and Finish is not called either, since there is no
// result of Execute to hand on.
TEST_F(KivJobTest, FailedCheckNeitherExecutesNorFinishes)
{
    CKivTestJob job("checkfail");
    ASSERT_TRUE(job.Init(&project, CKivTestProject::StepSwitch(1), -1));
    EXPECT_EQ(job.Run(), KIVJOB_ERROR);
    EXPECT_EQ(job.m_nExecuted, 0);
    EXPECT_EQ(job.m_nFinished, 0);
    EXPECT_EQ(LastText(), "Prerequisite of job 'Step 1' is missing!");
}

TEST_F(KivJobTest, InitNeedsAProjectAndABooleanSwitch)
{
    CKivTestJob job("ok");
    // A successful Init comes first, with 4 threads and one input, so that the checks below can
    // see a failed Init clearing earlier state instead of leaving the old binding in place.
    ASSERT_TRUE(job.Init(&project, CKivTestProject::StepSwitch(1), 4));
    EXPECT_EQ(job.GetThreadCount(), 4);
    job.AddInput(CKivTestProject::InputGroup());

    EXPECT_FALSE(job.Init(nullptr, CKivTestProject::StepSwitch(1), -1));
    EXPECT_FALSE(job.Init(&project, CKivTestProject::StepSwitch(9), -1)); // no such option
    EXPECT_FALSE(job.Init(&project, CKivTestProject::CountOption(), -1)); // an integer
    EXPECT_EQ(job.GetProject(), nullptr);
    EXPECT_EQ(job.GetInputCount(), 0); // reset
    // -1 is the value after a reset and also what the other tests pass when they ask for no
    // particular count.
    EXPECT_EQ(job.GetThreadCount(), -1);
    // An unbound job is never executed.
    EXPECT_EQ(job.Run(), KIVJOB_ERROR);
    EXPECT_EQ(job.m_nExecuted, 0);
}

// The return value is the position in the job's list, or -1 if the group is refused. An I/O group
// such as the work group fits both lists and is counted separately in each: position 1 among the
// inputs, 0 among the outputs. Reading a position out of range gives an empty path.
TEST_F(KivJobTest, InputsAndOutputsMustBeGroupsOfTheRightSubtype)
{
    CKivTestJob job("ok");
    ASSERT_TRUE(job.Init(&project, CKivTestProject::StepSwitch(1), -1));
    EXPECT_EQ(job.AddInput(CKivTestProject::LoggingGroup()), -1);   // output group
    EXPECT_EQ(job.AddInput("\\Steps\\"), -1);                       // normal group
    EXPECT_EQ(job.AddInput(CKivTestProject::PlanOption()), -1);     // no group
    EXPECT_EQ(job.AddInput(CKivTestProject::InputGroup()), 0);
    EXPECT_EQ(job.AddInput(CKivTestProject::WorkGroup()), 1); // I/O
    EXPECT_EQ(job.AddOutput(CKivTestProject::InputGroup()), -1);
    EXPECT_EQ(job.AddOutput(CKivTestProject::WorkGroup()), 0);
    EXPECT_EQ(job.AddOutput(CKivTestProject::LoggingGroup()), 1);
    EXPECT_EQ(job.GetInput(1), CKivTestProject::WorkGroup());
    EXPECT_TRUE(job.GetInput(5).IsEmpty());
    EXPECT_TRUE(job.GetOutput(-1).IsEmpty());
}

TEST_F(KivJobTest, CheckIoWarnsOfEveryMissingInputAndFailsOnlyOnAnOutputWithItsReason)
{
    migrix_test::TempDir temp;
    project.SetGroupPath(CKivTestProject::InputGroup(), CStdString((temp / "missing-in/").c_str()));
    project.SetGroupPath(CKivTestProject::WorkGroup(), CStdString((temp / "missing-work/").c_str()));
    project.SetGroupPath(CKivTestProject::LoggingGroup(), CStdString((temp / "log/").c_str()));
    CKivTestJob job("ok");
    ASSERT_TRUE(job.Init(&project, CKivTestProject::StepSwitch(1), -1));
    job.AddInput(CKivTestProject::InputGroup());
    job.AddOutput(CKivTestProject::WorkGroup());    // no Create Path: fails
    job.AddOutput(CKivTestProject::LoggingGroup()); // Create Path: succeeds

    // The count before the call is the index of the first new message, so only what CheckIo adds
    // is looked at.
    const int nBefore = store.GetMessageCount();
    EXPECT_FALSE(job.CheckIo());
    CStdRunTimeMessageArray messages;
    store.GetMessages(nBefore, messages, true);
    ASSERT_EQ(messages.GetSize(), 2);
    // Both shown on the console: a missing input folder is a warning, an
    // output that cannot be prepared an error with its reason.
    EXPECT_EQ(messages[0].GetLevel(), STDMSG_WARNING);
    EXPECT_TRUE(kivtest::Contains(messages[0].GetText().Str(), "Input path '"));
    EXPECT_TRUE(kivtest::Contains(messages[0].GetText().Str(), "/missing-in/' does not exist!"));
    EXPECT_EQ(messages[1].GetLevel(), STDMSG_ERROR);
    EXPECT_TRUE(kivtest::Contains(messages[1].GetText().Str(), "Failed to prepare '"));
    // The reason is a sentence with its own exclamation mark, set into the outer message, which
    // adds its full stop. Hence the "!." at the end.
    EXPECT_TRUE(kivtest::Contains(messages[1].GetText().Str(), "/missing-work/ does not exist!."));
    EXPECT_TRUE(std::filesystem::is_directory(temp / "log")); // the later output was still prepared

    // The input is still missing: a warning, and the job goes on.
    project.SetCreatePath(CKivTestProject::WorkGroup(), true);
    EXPECT_TRUE(job.CheckIo());
    // CheckInputs by itself does report the missing folder as a failure; CheckIo, just above,
    // returned true in the same state.
    EXPECT_FALSE(job.CheckInputs());
    std::filesystem::create_directories(temp / "missing-in");
    EXPECT_TRUE(job.CheckInputs());
}

TEST_F(KivJobTest, AfterACancelRequestASwitchedOnJobStillRunsAndSeesIt)
{
    CKivTestJob job("cancel");
    ASSERT_TRUE(job.Init(&project, CKivTestProject::StepSwitch(1), -1));
    store.RequestCancel();
    // Counted after the request, because the request itself adds messages to the store.
    const int nBefore = store.GetMessageCount();
    EXPECT_EQ(job.Check(), KIVJOB_SUCCESS);
    EXPECT_EQ(store.GetMessageCount(), nBefore); // the store no longer announces it
    // The "cancel" job notices the request inside Execute. Finish is still called, with
    // KIVJOB_CANCELLED, so a job can clean up after a cancelled run.
    EXPECT_EQ(job.Run(), KIVJOB_CANCELLED);
    EXPECT_EQ(job.m_nFinishResult, KIVJOB_CANCELLED);
}

} // namespace
