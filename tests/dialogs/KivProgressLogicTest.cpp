// The progress dialog's logic: the job and file rows, counts and message
// rows as a run fills the store, level filters, cancelling, Done and Save,
// and real runs of the shell's test project on the worker thread.
#include "shell/core/KivRunTimeInfo.h"
#include "shell/dialogs/KivProgressLogic.h"
#include "tests/common/FileTestUtil.h"
#include "tests/common/WaitTestUtil.h"
#include "tests/dialogs/KivDialogsTestUtil.h"
#include "tests/shell/fixtures/KivProjectTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace kivdlg;

namespace {

class ProgressLogicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CKivRunTimeInfo::GetShell().ResetShell();
        project.InitForTest();
        logic.SetProject(&project, &owner);
        logic.SetHost(&host);
        logic.Attach();
    }
    void TearDown() override
    {
        logic.WaitForWorker();
        CKivRunTimeInfo::GetShell().ResetShell();
    }

    // Ticks as the dialog's timer does until the condition holds; a failure
    // naming what was waited for if it does not within the hang limit.
    testing::AssertionResult TickUntil(const std::function<bool()>& condition, const char* what)
    {
        const auto deadline = std::chrono::steady_clock::now() + migrix_test::kHangLimit;
        while (std::chrono::steady_clock::now() < deadline)
        {
            logic.Tick();
            if (condition())
                return testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return testing::AssertionFailure() << "waited " << migrix_test::kHangLimit.count() << " s for: " << what;
    }
    std::vector<std::string> RowTexts() const
    {
        std::vector<std::string> texts;
        for (const SKivProgressRow& row : logic.GetRows())
            texts.push_back(row.text.GetString());
        return texts;
    }
    bool HasRow(const std::string& text) const
    {
        for (const std::string& row : RowTexts())
            if (row.find(text) != std::string::npos)
                return true;
        return false;
    }
    // A file that a started process makes shows up (within the hang limit).
    static testing::AssertionResult WaitForFile(const std::string& path)
    {
        const auto deadline = std::chrono::steady_clock::now() + migrix_test::kHangLimit;
        while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (std::filesystem::exists(path))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "waited " << migrix_test::kHangLimit.count() << " s for the file " << path;
    }
    // Input files of the "files" jobs.
    void MakeInput()
    {
        std::filesystem::create_directories(temp / "in");
        migrix_test::WriteBytes(temp / "in/a.cbl", "12345");
        migrix_test::WriteBytes(temp / "in/b.cbl", std::string(3000, 'x'));
        project.SetGroupPath(CKivTestProject::InputGroup(), CStdString((temp / "in/").c_str()));
    }

    migrix_test::TempDir temp;
    CKivTestProject project;
    CRecordingHost host;
    COwner owner;
    CKivProgressLogic logic;
};

TEST_F(ProgressLogicTest, JobAndFileRowsFollowTheStoreAsTheWorkerFillsIt)
{
    // This thread plays the worker: it fills the store as jobs do.
    const std::string big = temp / "big.dat";
    migrix_test::WriteBytes(big, std::string(2500000, 'x'));
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    store.ResetForRun();
    ASSERT_TRUE(store.StartApplication(2));
    ASSERT_TRUE(store.StartJob("Reader"));
    ASSERT_TRUE(store.SetFileCount(2));
    store.AddFile(CStdPath((temp / "small.txt").c_str())); // missing: 0 kB
    store.AddFile(CStdPath(big.c_str()));
    store.Notify("Read two files.");
    store.Warning("One file was empty.");
    logic.Tick();

    EXPECT_EQ(std::string(logic.m_jobName.GetString()), "Reader");
    EXPECT_EQ(std::string(logic.m_jobCounter.GetString()), "1/2");
    EXPECT_EQ(logic.m_jobBar.nRange, 2);
    EXPECT_EQ(logic.m_jobBar.nPosition, 1);
    EXPECT_EQ(std::string(logic.m_fileCounter.GetString()), "2/2");
    EXPECT_EQ(logic.m_fileBar.nPosition, 2);
    EXPECT_EQ(std::string(logic.m_fileName.GetString()), "big.dat");
    EXPECT_EQ(std::string(logic.m_size.GetString()), "2.442 kB");
    // The folder row shows the folder as the host writes it, as the messages do.
    EXPECT_EQ(std::string(logic.m_directory.GetString()), temp.Path() + "/");
    EXPECT_EQ(std::string(logic.m_countTexts[STDMSG_NOTIFY].GetString()), "1");
    EXPECT_EQ(std::string(logic.m_countTexts[STDMSG_WARNING].GetString()), "1");
    EXPECT_TRUE(HasRow("Read two files."));
    EXPECT_EQ(logic.m_nIcon, CKivProgressLogic::RUNNING_ICON + 0);

    store.SetInfoText("pass 2");
    logic.Tick();
    EXPECT_EQ(std::string(logic.m_jobName.GetString()), "Reader - pass 2");

    // A file beyond the announced count raises the count with it.
    store.AddFile(CStdPath(big.c_str()));
    logic.Tick();
    EXPECT_EQ(std::string(logic.m_fileCounter.GetString()), "3/3");
    EXPECT_EQ(logic.m_fileBar.nRange, 3);

    // The ended job's files stay in the store until the next job: the
    // cleared file row does not take them again.
    ASSERT_TRUE(store.StopJob(true));
    logic.Tick();
    logic.Tick();
    EXPECT_EQ(std::string(logic.m_fileCounter.GetString()), "-/-");
    EXPECT_EQ(std::string(logic.m_fileName.GetString()), "");

    // A skipped job moves the job row on and clears the file row.
    ASSERT_TRUE(store.SkipJob("Writer"));
    logic.Tick();
    EXPECT_EQ(std::string(logic.m_jobCounter.GetString()), "2/2");
    EXPECT_EQ(logic.m_jobBar.nPosition, 2);
    EXPECT_EQ(std::string(logic.m_fileCounter.GetString()), "-/-");
    EXPECT_EQ(std::string(logic.m_fileName.GetString()), "");

    // The end: the last job, counts that agree, the run's time; Cancel has
    // nothing left to stop.
    ASSERT_TRUE(store.StopApplication(true));
    logic.Tick();
    EXPECT_EQ(std::string(logic.m_jobName.GetString()), "Writer");
    EXPECT_EQ(std::string(logic.m_jobCounter.GetString()), "2/2");
    EXPECT_EQ(logic.m_jobBar.nPosition, logic.m_jobBar.nRange);
    EXPECT_EQ(std::string(logic.m_totalTime.GetString()).substr(0, 6), "00:00:");
    EXPECT_EQ(std::string(logic.m_jobTime.GetString()).substr(0, 6), "00:00:");
    EXPECT_FALSE(logic.m_bCancelEnabled);
    EXPECT_TRUE(logic.m_bSaveEnabled);
    EXPECT_TRUE(logic.m_bDoneEnabled);
    EXPECT_FALSE(logic.m_bScrollEnabled);
    EXPECT_EQ(owner.Numbers(), std::vector<int>{KIVWM_RUN_STOP});
    EXPECT_EQ(logic.m_nIcon, CKivProgressLogic::STOPPED_ICONS[1]); // a warning was the worst
}

TEST_F(ProgressLogicTest, HiddenLevelsLeaveTheListAndComeBackInMessageOrder)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    store.ResetForRun();
    ASSERT_TRUE(store.StartApplication(1));
    store.Notify("first");
    store.Warning("second");
    store.Notify("third");
    store.Error("fourth");
    logic.Tick();
    const std::vector<std::string> all = RowTexts();
    ASSERT_GE(all.size(), 5u);

    logic.ToggleLevel(STDMSG_NOTIFY);
    EXPECT_FALSE(logic.IsLevelShown(STDMSG_NOTIFY));
    EXPECT_EQ(logic.GetLevelIcon(STDMSG_NOTIFY), 3070);
    EXPECT_FALSE(HasRow("first"));
    EXPECT_FALSE(HasRow("third"));
    EXPECT_TRUE(HasRow("second"));
    logic.ToggleLevel(STDMSG_AUTO);
    for (const SKivProgressRow& row : logic.GetRows())
        EXPECT_GE(row.nLevel, STDMSG_WARNING);

    // A message of a hidden level is counted but not listed.
    store.Notify("fifth");
    logic.Tick();
    EXPECT_EQ(std::string(logic.m_countTexts[STDMSG_NOTIFY].GetString()), "3");
    EXPECT_FALSE(HasRow("fifth"));

    logic.ToggleLevel(STDMSG_AUTO);
    logic.ToggleLevel(STDMSG_NOTIFY);
    std::vector<std::string> expected = all;
    expected.push_back("fifth.");
    EXPECT_EQ(RowTexts(), expected);
    store.StopApplication(true);
}

TEST_F(ProgressLogicTest, SelectingARowStopsScrollingAndScrollDeselects)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    store.ResetForRun();
    ASSERT_TRUE(store.StartApplication(1));
    logic.Tick();
    logic.SetScroll(true);
    logic.SetSelectedRow(0);
    store.Notify("more");
    logic.Tick();
    EXPECT_FALSE(logic.m_bScroll);
    logic.SetScroll(true);
    EXPECT_TRUE(logic.m_bScroll);
    store.Notify("again");
    logic.Tick();
    EXPECT_TRUE(logic.m_bScroll);
    store.StopApplication(true);
}

TEST_F(ProgressLogicTest, BarsTakeCountsBeyondSixteenBits)
{
    logic.Post(KIVWM_RUN_START, 70000);
    logic.Post(KIVWM_JOB_START, 1, "Huge");
    logic.Post(KIVWM_FILE_COUNT, 100000);
    logic.Tick();
    EXPECT_EQ(logic.m_jobBar.nRange, 70000);
    EXPECT_EQ(logic.m_fileBar.nRange, 100000);
    EXPECT_EQ(std::string(logic.m_jobCounter.GetString()), "1/70000");
    EXPECT_EQ(std::string(logic.m_fileCounter.GetString()), "0/100000");
}

TEST_F(ProgressLogicTest, ARunOfTheProjectShowsItsJobsFilesAndMessages)
{
    MakeInput();
    project.SetStringOption(CKivTestProject::PlanOption(), "ok,files,warn");
    ASSERT_TRUE(logic.Start());
    EXPECT_FALSE(logic.m_bDoneEnabled);
    EXPECT_TRUE(logic.m_bScroll);
    EXPECT_EQ(std::string(logic.m_caption.GetString()), "Shell Test - Default");
    ASSERT_TRUE(TickUntil([this] { return logic.IsRunEnded(); }, "the end of the run"));

    EXPECT_TRUE(HasRow("Starting application (3 jobs)..."));
    EXPECT_TRUE(HasRow("Starting job 'Step 2'..."));
    EXPECT_TRUE(HasRow("Setting job 'Step 2' (2 files)..."));
    EXPECT_TRUE(HasRow("Read 'a.cbl'."));
    EXPECT_TRUE(HasRow("Read 'b.cbl'."));
    EXPECT_EQ(std::string(logic.m_countTexts[STDMSG_WARNING].GetString()), "1");
    EXPECT_EQ(logic.GetLevelCount(STDMSG_ERROR) + logic.GetLevelCount(STDMSG_FATAL), 0);
    // Job numbers: "-" outside jobs, the job's number inside.
    bool bJobRow = false;
    for (const SKivProgressRow& row : logic.GetRows())
        bJobRow |= std::string(row.text.GetString()) == "Read 'a.cbl'." && std::string(row.job.GetString()) == "1";
    EXPECT_TRUE(bJobRow);
    EXPECT_EQ(std::string(logic.GetRows().front().job.GetString()), "-");
    EXPECT_EQ(owner.Numbers(), std::vector<int>{KIVWM_RUN_STOP});

    // Done without a log asks; No stays, Yes closes and tells the owner.
    EXPECT_FALSE(logic.OnDone());
    EXPECT_EQ(host.questions.back(), "Confirm: Quit without saving log file?");
    host.answers = {KIVANS_YES};
    EXPECT_TRUE(logic.OnDone());
    EXPECT_EQ(owner.Numbers(), (std::vector<int>{KIVWM_RUN_STOP, KIVWM_PROGRESS_DONE}));
}

// The test project whose application start holds until the test lets it
// go: the run is running, and no job has started yet.
class CHeldStartProject : public CKivTestProject
{
public:
    std::atomic<bool> bRelease{false};
    void StartApplication(int nJobCount) override
    {
        CKivTestProject::StartApplication(nJobCount);
        while (!bRelease)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

TEST_F(ProgressLogicTest, ARunStartsFromZeroTimesWithoutTheRowsOfACancelledRun)
{
    CHeldStartProject held;
    held.InitForTest();
    logic.SetProject(&held, &owner);
    // However the test ends, the worker is let go and waited for first.
    struct SRelease
    {
        CHeldStartProject& project;
        CKivProgressLogic& logic;
        ~SRelease()
        {
            project.bRelease = true;
            logic.WaitForWorker();
        }
    } release{held, logic};
    MakeInput();
    held.SetGroupPath(CKivTestProject::InputGroup(), CStdString((temp / "in/").c_str()));
    held.SetStringOption(CKivTestProject::PlanOption(), "fileswait");
    auto started = [this] { return std::string(logic.m_jobCounter.GetString()) == "0/1"; };
    auto fromZero = [this] {
        EXPECT_EQ(std::string(logic.m_totalTime.GetString()).substr(0, 7), "00:00:0");
        EXPECT_EQ(std::string(logic.m_jobTime.GetString()).substr(0, 7), "00:00:0");
    };

    // The first run, before its first job: the times count from its start.
    ASSERT_TRUE(logic.Start());
    ASSERT_TRUE(TickUntil(started, "the run to start"));
    fromZero();
    held.bRelease = true;
    ASSERT_TRUE(TickUntil([this] { return std::string(logic.m_fileName.GetString()) == "b.cbl"; },
                          "std::string(logic.m_fileName.GetString()) == \"b.cbl\""));
    host.answers = {KIVANS_YES};
    logic.OnCancel();
    ASSERT_TRUE(TickUntil([this] { return logic.IsRunEnded(); }, "the end of the run"));
    // A cancelled run keeps showing where it stopped...
    EXPECT_EQ(std::string(logic.m_fileName.GetString()), "b.cbl");

    // ...until the next run starts: its rows start empty.
    held.bRelease = false;
    held.SetStringOption(CKivTestProject::PlanOption(), "ok");
    ASSERT_TRUE(logic.Start());
    for (const CStdString* pText : {&logic.m_fileName, &logic.m_directory, &logic.m_size, &logic.m_jobName})
        EXPECT_EQ(std::string(pText->GetString()), "");
    EXPECT_EQ(std::string(logic.m_fileCounter.GetString()), "-/-");
    EXPECT_EQ(logic.m_fileBar.nRange, 0);
    ASSERT_TRUE(TickUntil(started, "the run to start"));
    fromZero();
    EXPECT_EQ(std::string(logic.m_fileName.GetString()), "");
    held.bRelease = true;
    ASSERT_TRUE(TickUntil([this] { return logic.IsRunEnded(); }, "the end of the run"));
}

TEST_F(ProgressLogicTest, CancelAsksThenLogsTheCancelAndWaitsForTheRunToStop)
{
    project.SetStringOption(CKivTestProject::PlanOption(), "cancel,ok");
    ASSERT_TRUE(logic.Start());
    ASSERT_TRUE(TickUntil([this] { return HasRow("is waiting for cancel"); }, "HasRow(\"is waiting for cancel\")"));

    host.answers = {KIVANS_NO};
    logic.OnCancel();
    EXPECT_EQ(host.questions.back(), "Confirm: Cancel application?");
    EXPECT_EQ(CKivRunTimeInfo::GetShell().GetRunState(), CStdRunTimeInfo::Running);

    host.answers = {KIVANS_YES};
    logic.OnCancel();
    ASSERT_TRUE(TickUntil([this] { return logic.IsRunEnded(); }, "the end of the run"));
    const std::vector<std::string> rows = RowTexts();
    const auto cancelled = std::find(rows.begin(), rows.end(), "Application is cancelled!");
    ASSERT_NE(cancelled, rows.end());
    ASSERT_NE(cancelled + 1, rows.end());
    EXPECT_NE(cancelled[1].find("Please wait..."), std::string::npos);
    EXPECT_FALSE(HasRow("Starting job 'Step 2'"));
    EXPECT_EQ(logic.GetLevelCount(STDMSG_FATAL), 1);
    logic.Tick();
    EXPECT_EQ(logic.m_nIcon, CKivProgressLogic::STOPPED_ICONS[2]);

    // After the stop, Cancel is Done: it asks about the log.
    host.questions.clear();
    logic.OnCancel();
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0], "Confirm: Quit without saving log file?");
}

TEST_F(ProgressLogicTest, ALogThatFailsToSaveIsReportedAndDoneStillAsks)
{
    project.SetStringOption(CKivTestProject::PlanOption(), "ok");
    ASSERT_TRUE(logic.Start());
    ASSERT_TRUE(TickUntil([this] { return logic.IsRunEnded(); }, "the end of the run"));

    EXPECT_FALSE(logic.SaveLog(CStdPath((temp / "no-such-dir/log.csv").c_str())));
    EXPECT_FALSE(logic.IsLogSaved());
    EXPECT_EQ(host.messages.back().caption, "Error");
    EXPECT_EQ(host.LastMessage(), "Could not save the log file '" + temp.Path() + "/no-such-dir/log.csv'!");
    EXPECT_FALSE(logic.OnDone());
    EXPECT_EQ(host.questions.back(), "Confirm: Quit without saving log file?");

    const std::string path = temp / "log.csv";
    EXPECT_TRUE(logic.SaveLog(CStdPath(path.c_str())));
    EXPECT_NE(migrix_test::ReadBytes(path).find("Job 'Step 1' did its work."), std::string::npos);
    host.questions.clear();
    EXPECT_TRUE(logic.OnDone());
    EXPECT_TRUE(host.questions.empty());
}

// Save's file dialog opens in the run's project folder, not in the folder a
// file dialog used last (another project's): the working folder while the
// project has no file, the project file's folder once it has one.
TEST_F(ProgressLogicTest, SaveOpensInTheRunsProjectFolder)
{
    CStdPath working;
    ASSERT_TRUE(working.SetToCurrentDir());
    EXPECT_EQ(logic.GetSaveFolder().GetHostText().Str(), working.GetHostText().Str()) << "a project without a file";
    for (const char* pszFolder : {"alpha/", "beta/nested/"})
    {
        const std::filesystem::path folder = temp / "projects" / pszFolder;
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(project.Save(CStdPath(CStdString((folder / "project.xml").c_str()))));
        EXPECT_EQ(logic.GetSaveFolder().GetHostText().Str(), folder.string());
    }
}

// Save asks before it writes over a file: No keeps the file as it was and
// the log unsaved (so Done still asks), Yes replaces it; a new file is
// written without a question.
TEST_F(ProgressLogicTest, SaveAsksBeforeItReplacesAFile)
{
    project.SetStringOption(CKivTestProject::PlanOption(), "ok");
    ASSERT_TRUE(logic.Start());
    ASSERT_TRUE(TickUntil([this] { return logic.IsRunEnded(); }, "the end of the run"));
    const std::string path = temp / "old.csv";
    ASSERT_TRUE(migrix_test::WriteBytes(path, "kept"));
    host.questions.clear();
    host.answers = {KIVANS_NO};
    EXPECT_FALSE(logic.SaveLog(CStdPath(path.c_str())));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0], "Confirm: The file '" + path + "' exists already. Replace it?");
    EXPECT_EQ(migrix_test::ReadBytes(path), "kept");
    EXPECT_FALSE(logic.IsLogSaved());
    EXPECT_FALSE(logic.OnDone());

    host.answers = {KIVANS_YES};
    EXPECT_TRUE(logic.SaveLog(CStdPath(path.c_str())));
    EXPECT_NE(migrix_test::ReadBytes(path).find("Job 'Step 1' did its work."), std::string::npos);
    EXPECT_TRUE(logic.IsLogSaved());

    host.questions.clear();
    const std::string fresh = temp / "new.csv";
    EXPECT_TRUE(logic.SaveLog(CStdPath(fresh.c_str())));
    EXPECT_TRUE(host.questions.empty());
    EXPECT_NE(migrix_test::ReadBytes(fresh).find("Job 'Step 1' did its work."), std::string::npos);
}

TEST_F(ProgressLogicTest, ShutdownNeedsACommandAndAConfirmation)
{
    project.SetStringOption(CKivTestProject::PlanOption(), "ok");
    ASSERT_TRUE(logic.Start());
    EXPECT_FALSE(logic.m_bShutdownEnabled);
    logic.OnShutdownClicked();
    EXPECT_FALSE(logic.m_bShutdown);
    ASSERT_TRUE(TickUntil([this] { return logic.IsRunEnded(); }, "the end of the run"));

    // With a command: asked, and run after the run.
    const std::string marker = temp / "shutdown.txt";
    logic.SetShutdownCommand(CStdString("/usr/bin/touch ") + marker.c_str());
    host.answers = {KIVANS_YES};
    ASSERT_TRUE(logic.Start());
    EXPECT_TRUE(logic.m_bShutdownEnabled);
    logic.OnShutdownClicked();
    EXPECT_EQ(host.questions.back(), "Confirm: Shutdown system after completion?\n\nNote: logging will NOT be saved.");
    EXPECT_TRUE(logic.m_bShutdown);
    ASSERT_TRUE(TickUntil([this] { return logic.IsRunEnded(); }, "the end of the run"));
    EXPECT_TRUE(WaitForFile(marker));

    // The next run starts with Shutdown off and runs no command at its end:
    // the choice holds for the run it was confirmed in.
    std::filesystem::remove(marker);
    const size_t nQuestions = host.questions.size();
    ASSERT_TRUE(logic.Start());
    EXPECT_FALSE(logic.m_bShutdown);
    EXPECT_TRUE(logic.m_bShutdownEnabled);
    ASSERT_TRUE(TickUntil([this] { return logic.IsRunEnded(); }, "the end of the run"));
    EXPECT_FALSE(logic.m_bShutdown);
    EXPECT_EQ(host.questions.size(), nQuestions);

    // Confirmed again in a later run, a command runs after that run only; it
    // starts after the unconfirmed run ended, so its file is there after any
    // command that run could have started.
    const std::string later = temp / "later.txt";
    logic.SetShutdownCommand(CStdString("/usr/bin/touch ") + later.c_str());
    host.answers = {KIVANS_YES};
    ASSERT_TRUE(logic.Start());
    EXPECT_FALSE(logic.m_bShutdown);
    logic.OnShutdownClicked();
    EXPECT_TRUE(logic.m_bShutdown);
    ASSERT_TRUE(TickUntil([this] { return logic.IsRunEnded(); }, "the end of the run"));
    EXPECT_TRUE(WaitForFile(later));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ProgressTextsTest, SizesAndTimesAreFormatted)
{
    const std::pair<std::int64_t, const char*> sizes[] = {
        {-1, "0"},   {0, "0"},           {5, "1"},           {1024, "1"},
        {1025, "2"}, {1024000, "1.000"}, {2500000, "2.442"}, {1024LL * 1234567, "1.234.567"}};
    for (const auto& [nBytes, text] : sizes)
        EXPECT_EQ(std::string(CKivProgressLogic::FormatSize(nBytes).GetString()), text) << nBytes;
    EXPECT_EQ(std::string(CKivProgressLogic::FormatTime(0).GetString()), "00:00:00");
    EXPECT_EQ(std::string(CKivProgressLogic::FormatTime(3725).GetString()), "01:02:05");
    EXPECT_EQ(std::string(CKivProgressLogic::FormatTime(100 * 3600 + 59).GetString()), "100:00:59");
}

} // namespace
