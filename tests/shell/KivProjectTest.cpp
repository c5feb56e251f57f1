// The project: execution and its exit code, the application start and stop,
// output preparation, file collection and the command-line file.
#include "base/StdThread.h"
#include "platform/HostFileLock.h"
#include "shell/core/KivOutputRemoval.h"
#include "shell/core/KivProject.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/shell/KivShellTestUtil.h"
#include "tests/shell/fixtures/KivProjectTestUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

class KivProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project.InitForTest();
        store.SetProgressWindow(&receiver);
    }
    void TearDown() override { store.ResetShell(); }

    // The message texts of the run without the time prefix of progress messages.
    std::vector<std::string> Texts() const
    {
        CStdRunTimeMessageArray messages;
        store.GetMessages(0, messages, true);
        std::vector<std::string> texts;
        for (const CStdRunTimeMessage& message : messages)
        {
            std::string text = message.GetText().Str();
            const size_t close = message.GetLevel() == STDMSG_AUTO ? text.find("] ") : std::string::npos;
            texts.push_back(close == std::string::npos ? text : text.substr(close + 2));
        }
        return texts;
    }
    // "1" for each job that was executed, "0" for the others.
    std::string Executed() const
    {
        std::string result;
        for (CKivJob* pJob : project.GetJobs())
            result += static_cast<CKivTestJob*>(pJob)->m_nExecuted > 0 ? '1' : '0';
        return result;
    }
    // For a run refused at its start: it failed and ran no job; its
    // messages, one a line.
    std::string RefusedRunMessages()
    {
        EXPECT_TRUE(project.HasStartFailed());
        EXPECT_EQ(project.GetExitCode(), KIVEXIT_FAILED);
        EXPECT_EQ(Executed(), "0");
        std::string messages;
        for (const std::string& text : Texts())
            messages += text + "\n";
        return messages;
    }
    static CStdString Dir(const std::string& hostPath) { return CStdString((hostPath + "/").c_str()); }
    static std::string Entries(const std::filesystem::path& dir) { return kivtest::Entries(dir); }

    CKivTestProject project;
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    kivtest::RecordingReceiver receiver;
};

TEST_F(KivProjectTest, ExitCodeFollowsTheHighestLevelOrTheJobThatEndedTheRun)
{
    struct Case
    {
        const char* plan;
        int nSwitchedOff; // step switched off, 0 for none
        int nExitCode;
        const char* executed; // per job
        std::int64_t nStopFlag;
    };
    const Case cases[] = {
        {"", 0, KIVEXIT_SUCCESS, "", 1},
        {"ok,warn,warn", 0, KIVEXIT_SUCCESS, "111", 1},
        {"ok,error,ok", 0, KIVEXIT_ERRORS, "111", 1},
        {"fatal,ok", 0, KIVEXIT_FAILED, "11", 1},
        {"fail,ok", 0, KIVEXIT_FAILED, "10", 0},
        {"checkfail,ok", 0, KIVEXIT_FAILED, "00", 0},
        {"fail,ok", 1, KIVEXIT_SUCCESS, "01", 1},             // a switched-off job changes nothing
        {"ok,selfcancel,ok", 0, KIVEXIT_CANCELLED, "110", 0}, // cancelled between jobs
        {"ok,ok,selfcancel", 0, KIVEXIT_CANCELLED, "111", 0}, // cancelled during the last job
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.plan);
        project.SetDefaults();
        project.SetStringOption(CKivTestProject::PlanOption(), c.plan);
        if (c.nSwitchedOff > 0)
            project.SetBoolOption(CKivTestProject::StepSwitch(c.nSwitchedOff), false);
        receiver.Dispatch();
        receiver.received.clear();

        project.Execute();

        EXPECT_EQ(project.GetExitCode(), c.nExitCode);
        EXPECT_EQ(Executed(), c.executed);
        EXPECT_FALSE(project.HasStartFailed());
        EXPECT_EQ(store.GetRunState(), CStdRunTimeInfo::Stopped);
        receiver.Dispatch();
        ASSERT_FALSE(receiver.received.empty());
        EXPECT_EQ(receiver.received.front().nMessage, KIVWM_RUN_START);
        EXPECT_EQ(receiver.received.back().nMessage, KIVWM_RUN_STOP);
        EXPECT_EQ(receiver.received.back().wParam, c.nStopFlag);
    }
}

TEST_F(KivProjectTest, ABranchRunsBesideTheOtherJobsAndEachMessageCarriesTheNumberOfItsOwnJob)
{
    if (CStdThread::GetProcessorCount() < 2)
        GTEST_SKIP() << "one processor: every job runs in list order";
    // After job 1 the jobs 4 and 5 run beside jobs 2 and 3; job 2 and job 4
    // meet, so each waits until the other runs.
    project.m_iBranchAfter = 0;
    project.m_iBranchFirst = 3;
    project.m_iBranchLast = 4;
    project.SetStringOption(CKivTestProject::PlanOption(), "ok,meet,warn,meet,ok");
    project.Execute();

    EXPECT_EQ(project.GetExitCode(), KIVEXIT_SUCCESS);
    EXPECT_EQ(Executed(), "11111");
    CStdRunTimeMessageArray messages;
    store.GetMessages(0, messages, true);
    int nJobMessages = 0;
    for (const CStdRunTimeMessage& message : messages)
    {
        // Every line names its job ("Starting job 'Step 4'...", "Job 'Step 4' met ...").
        const std::string text = message.GetText().Str();
        const size_t at = text.find("'Step ");
        if (at == std::string::npos)
            continue;
        ++nJobMessages;
        EXPECT_EQ(message.GetJob() + 1, text[at + 6] - '0') << text;
    }
    // Start and stop of each job and its own line.
    EXPECT_EQ(nJobMessages, 15);
    EXPECT_EQ(store.GetJobNumber(), -1);
}

TEST_F(KivProjectTest, ABranchEndsTheRunWithTheWorseResultOfTheTwo)
{
    if (CStdThread::GetProcessorCount() < 2)
        GTEST_SKIP() << "one processor: every job runs in list order";
    struct Case
    {
        const char* plan; // the branch is the last two jobs, after the first
        int nExitCode;
        const char* executed;
    };
    const Case cases[] = {
        {"ok,fail,ok,ok", KIVEXIT_FAILED, "1111"},    // the other jobs fail: the branch still ends
        {"ok,ok,fail,ok", KIVEXIT_FAILED, "1110"},    // the branch fails: its next job does not run
        {"fail,ok,ok,ok", KIVEXIT_FAILED, "1000"},    // the job before the branch fails: no branch
        {"ok,warn,error,ok", KIVEXIT_ERRORS, "1111"}, // the highest level of both
        // A cancel request while both run ends both: the waiting job and
        // the branch before its next job.
        {"ok,cancel,meetcancel,ok", KIVEXIT_CANCELLED, "1110"},
        // A failure is worse than a cancel.
        {"ok,cancel,meetcancelfail,ok", KIVEXIT_FAILED, "1110"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.plan);
        project.SetDefaults();
        project.m_iBranchAfter = 0;
        project.m_iBranchFirst = 2;
        project.m_iBranchLast = 3;
        project.SetStringOption(CKivTestProject::PlanOption(), c.plan);
        project.Execute();
        EXPECT_EQ(project.GetExitCode(), c.nExitCode);
        EXPECT_EQ(Executed(), c.executed);
        EXPECT_EQ(store.GetRunState(), CStdRunTimeInfo::Stopped);
    }
}

TEST_F(KivProjectTest, RunIsFramedByTheStartAndStopMessages)
{
    project.SetStringOption(CKivTestProject::PlanOption(), "warn,error");
    project.AddRunWarning("Obsolete options: '\\Old\\'");
    project.Execute();

    const std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Obsolete options: '\\Old\\'"); // added after the reset, before the start
    EXPECT_EQ(texts[1], "Starting application (2 jobs)...");
    EXPECT_EQ(texts[2], "Starting job 'Step 1'...");
    EXPECT_EQ(texts[texts.size() - 2], "Stopping application...");
    EXPECT_EQ(texts.back(), "Stopped (warnings: 2, errors: 1, fatals: 0).");
    EXPECT_EQ(project.GetExitCode(), KIVEXIT_ERRORS);

    // A second run starts from a clean store and builds its jobs again.
    project.SetStringOption(CKivTestProject::PlanOption(), "ok");
    project.Execute();
    EXPECT_EQ(Texts()[0], "Starting application (1 job)...");
    EXPECT_EQ(project.GetJobs().GetSize(), 1);
    EXPECT_EQ(project.GetExitCode(), KIVEXIT_SUCCESS);
}

TEST_F(KivProjectTest, FailedApplicationStartRunsNoJobAndIsNoSuccess)
{
    migrix_test::TempDir temp;
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "blocker", "a file where the log directory should go"));
    project.SetGroupPath(CKivTestProject::LoggingGroup(), Dir(temp / "blocker/log"));
    project.SetStringOption(CKivTestProject::PlanOption(), "ok,ok");

    project.Execute();

    EXPECT_TRUE(project.HasStartFailed());
    EXPECT_EQ(project.GetExitCode(), KIVEXIT_FAILED);
    EXPECT_EQ(Executed(), "00");
    EXPECT_EQ(store.GetRunState(), CStdRunTimeInfo::Stopped);
    const std::vector<std::string> texts = Texts();
    bool bReported = false;
    for (const std::string& text : texts)
        bReported = bReported || kivtest::Contains(text, "Could not create logging directory '");
    EXPECT_TRUE(bReported);
    EXPECT_EQ(texts.back(), "Stopped (warnings: 0, errors: 1, fatals: 0).");
}

TEST_F(KivProjectTest, RunWithALogWritesEveryMessageToTheCsvFile)
{
    migrix_test::TempDir temp;
    project.SetGroupPath(CKivTestProject::LoggingGroup(), Dir(temp / "log"));
    project.SetStringOption(CKivTestProject::PlanOption(), "ok");
    project.Execute();
    ASSERT_TRUE(store.IsLogging());

    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(temp / "log"))
        if (entry.path().extension() == ".csv")
            log = migrix_test::ReadBytes(entry.path().string());
    EXPECT_EQ(log.rfind("Level;Time;Message\n", 0), 0u);
    EXPECT_TRUE(kivtest::Contains(log, "1;\"@ 00:00:0"));
    EXPECT_TRUE(kivtest::Contains(log, "Starting application (1 job)..."));
    EXPECT_TRUE(kivtest::Contains(log, "\"Job 'Step 1' did its work.\""));
    EXPECT_TRUE(kivtest::Contains(log, "Stopped (warnings: 0, errors: 0, fatals: 0).\"\n"));
}

TEST_F(KivProjectTest, PrepareOutputCreatesCleansOrRefuses)
{
    migrix_test::TempDir temp;
    const CKivOptionPath logging = CKivTestProject::LoggingGroup();

    project.SetGroupPath(logging, CStdString());
    EXPECT_FALSE(project.PrepareOutput(logging));
    EXPECT_EQ(project.GetLastError(), "Path is empty");

    project.SetCreatePath(logging, false);
    project.SetGroupPath(logging, Dir(temp / "out/x"));
    EXPECT_FALSE(project.PrepareOutput(logging));
    EXPECT_TRUE(kivtest::Contains(project.GetLastError().Str(), "/out/x/ does not exist!"));

    project.SetCreatePath(logging, true);
    EXPECT_TRUE(project.PrepareOutput(logging));
    EXPECT_TRUE(project.GetLastError().IsEmpty());
    EXPECT_TRUE(std::filesystem::is_directory(temp / "out/x"));

    // Cleaning empties the directory the program made, files and
    // sub-directories; its marker stays.
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "out/x/a.txt", "a"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "out/x/sub/b.txt", "b"));
    project.SetCleanupPath(logging, true);
    EXPECT_TRUE(project.PrepareOutput(logging)) << project.GetLastError().Str();
    EXPECT_EQ(Entries(temp / "out/x"), CKivProject::GetOutputMarkerName());

    // A directory close to the root is never cleaned, wherever the
    // temporary folder lies: its ancestor two levels below the root (the
    // folder itself when it lies no deeper), spelled from it with "..".
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "keep.txt", "k"));
    const std::filesystem::path base = std::filesystem::weakly_canonical(temp.Path());
    const std::filesystem::path below = base.relative_path();
    const long levels = std::distance(below.begin(), below.end());
    std::string shallow = base.string();
    for (long climb = levels; climb > 2; --climb)
        shallow += "/..";
    project.SetGroupPath(logging, Dir(shallow));
    EXPECT_FALSE(project.PrepareOutput(logging));
    EXPECT_TRUE(kivtest::Contains(project.GetLastError().Str(), "should have extra sub-directory!"))
        << project.GetLastError().Str();
    EXPECT_TRUE(std::filesystem::exists(temp / "keep.txt"));
}

TEST_F(KivProjectTest, AnOutputFolderIsEmptiedOnlyWhenItIsEmptyOrCarriesTheMarker)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> before; // files, and folders ending in '/'
        bool bCleanup;
        bool bPrepared;
        const char* after; // the folder's entries afterwards
    };
    const Case cases[] = {
        {"a missing folder is made and marked", {}, true, true, "VelderMigrix.marker"},
        {"an empty folder is marked", {""}, true, true, "VelderMigrix.marker"},
        {"a marked folder is emptied",
         {"VelderMigrix.marker", "a.txt", "sub/b.txt", "d/"},
         true,
         true,
         "VelderMigrix.marker"},
        {"a foreign file is kept", {"a.txt"}, true, false, "a.txt"},
        {"a foreign folder is kept", {"sub/b.txt"}, true, false, "sub"},
        {"a folder that is not emptied is left as it is", {"a.txt"}, false, true, "a.txt"},
        // A name with a backslash is one name: no path of the program
        // reaches it, yet it counts and goes like any other entry.
        {"a foreign entry named with parent steps is kept", {"..\\..\\a.txt"}, true, false, "..\\..\\a.txt"},
        {"a marked folder loses its entries named with parent steps",
         {"VelderMigrix.marker", "..\\..\\a.txt", "..\\d/", "sub/..\\..\\b.txt"},
         true,
         true,
         "VelderMigrix.marker"},
    };
    const CKivOptionPath logging = CKivTestProject::LoggingGroup();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        migrix_test::TempDir temp;
        const std::filesystem::path out = temp / "work/out";
        // What the names above would reach as paths.
        ASSERT_TRUE(migrix_test::WriteBytes(temp / "a.txt", "outside"));
        ASSERT_TRUE(migrix_test::WriteBytes(temp / "work/d/c.txt", "beside"));
        ASSERT_TRUE(migrix_test::WriteBytes(temp / "work/b.txt", "beside"));
        for (const char* entry : c.before)
        {
            const std::string name = entry;
            if (name.empty() || name.back() == '/')
                std::filesystem::create_directories(out / name);
            else
                ASSERT_TRUE(migrix_test::WriteBytes(out / name, "x"));
        }
        project.SetGroupPath(logging, Dir(out.string()));
        project.SetCreatePath(logging, true);
        project.SetCleanupPath(logging, c.bCleanup);

        EXPECT_EQ(project.PrepareOutput(logging), c.bPrepared);
        EXPECT_EQ(Entries(out), c.after);
        EXPECT_EQ(migrix_test::ReadBytes(temp / "a.txt"), "outside");
        EXPECT_EQ(migrix_test::ReadBytes(temp / "work/d/c.txt"), "beside");
        EXPECT_EQ(migrix_test::ReadBytes(temp / "work/b.txt"), "beside");
        if (!c.bPrepared)
        {
            // The reason names the folder and the option that points there.
            const std::string error = project.GetLastError().Str();
            EXPECT_TRUE(kivtest::Contains(error, out.string() + "/ is not empty")) << error;
            EXPECT_TRUE(kivtest::Contains(error, "'\\Logging\\Logging Directory\\'")) << error;
        }
    }

    // The marker of an output folder is no input of the job that reads it.
    migrix_test::TempDir temp;
    const CKivOptionPath input = CKivTestProject::InputGroup();
    project.SetGroupPath(logging, Dir((temp / "work/out").string()));
    project.SetCleanupPath(logging, true);
    ASSERT_TRUE(project.PrepareOutput(logging));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "work/out/a.cbl", "a"));
    project.SetGroupPath(input, Dir((temp / "work/out").string()));
    EXPECT_EQ(project.CountFiles(input), 1);
}

// A run holds its output folders: one that another run holds stops the
// run before any job when it is there at the start, or is not prepared when
// it appears later, and the reason names the folder, its option and the
// run that holds it. Once that run lets go the folder is the run's, until
// the run stops.
TEST_F(KivProjectTest, AnOutputFolderAnotherRunHoldsIsNotWritten)
{
    const std::string holder = "process 4242\nproject /p/other.xml\nstarted now\n";
    const std::string held = "' is in use by another run: process 4242 of the project '/p/other.xml', started now!";
    migrix_test::TempDir temp;
    const std::filesystem::path log = temp / "work/log";
    const std::filesystem::path out = temp / "work/out";
    ASSERT_TRUE(migrix_test::WriteBytes(log / "VelderMigrix.marker", "m"));
    ASSERT_TRUE(migrix_test::WriteBytes(log / "old.txt", "old"));
    project.SetStringOption(CKivTestProject::PlanOption(), "ok");
    project.SetGroupPath(CKivTestProject::LoggingGroup(), Dir(log.string()));
    project.SetCleanupPath(CKivTestProject::LoggingGroup(), true);
    project.SetGroupPath(CKivTestProject::WorkGroup(), Dir(out.string()));
    CHostFileLock other;
    std::string text;
    ASSERT_EQ(other.Take((log / "VelderMigrix.lock").c_str(), holder, text), CHostFileLock::LOCK_TAKEN);

    project.Execute();
    const std::string errors = RefusedRunMessages();
    EXPECT_TRUE(kivtest::Contains(errors, "Folder '" + log.string() + "/' of '\\Logging\\Logging Directory\\" + held))
        << errors;
    EXPECT_TRUE(kivtest::Contains(errors, "No job is run: another run holds an output folder")) << errors;
    EXPECT_EQ(kivtest::Entries(log), "VelderMigrix.lock;VelderMigrix.marker;old.txt");

    other.Release();
    project.Execute();
    EXPECT_EQ(project.GetExitCode(), KIVEXIT_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(log / "VelderMigrix.lock"));
    EXPECT_FALSE(std::filesystem::exists(log / "old.txt"));

    // The work folder, made by another after the start: not prepared while
    // that one holds it.
    project.SetGroupPath(CKivTestProject::LoggingGroup(), CStdString());
    project.StartApplication(1);
    ASSERT_TRUE(migrix_test::WriteBytes(out / "mine.txt", "mine"));
    ASSERT_EQ(other.Take((out / "VelderMigrix.lock").c_str(), holder, text), CHostFileLock::LOCK_TAKEN);
    EXPECT_FALSE(project.PrepareOutput(CKivTestProject::WorkGroup()));
    EXPECT_EQ(project.GetLastError().Str(), "Folder '" + out.string() + "/' of '\\Work\\Work Directory\\" + held);
    other.Release();
    EXPECT_TRUE(project.PrepareOutput(CKivTestProject::WorkGroup())) << project.GetLastError().Str();
    EXPECT_EQ(kivtest::Entries(out), "VelderMigrix.lock;mine.txt");
    project.StopApplication(true);
    EXPECT_EQ(kivtest::Entries(out), "mine.txt");
}

// A link named like the lock file in an output folder is never followed:
// the run is refused before any job with a message naming the lock file,
// the file it leads to keeps its text (a dangling one makes none), and a
// folder that holds only such a link is not taken for an empty one.
TEST_F(KivProjectTest, ALinkNamedLikeTheLockFileIsRefusedAndItsTargetKept)
{
    const CKivOptionPath logging = CKivTestProject::LoggingGroup();
    const struct
    {
        const char* name;
        bool bMarked;   // the folder carries the marker
        bool bHardLink; // else a symbolic link
        bool bDangling;
    } cases[] = {
        {"a symbolic link in a marked folder", true, false, false},
        {"a hard link in a marked folder", true, true, false},
        {"a dangling link in a marked folder", true, false, true},
        {"a symbolic link alone", false, false, false},
        {"a hard link alone", false, true, false},
        {"a dangling link alone", false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        migrix_test::TempDir temp;
        const std::filesystem::path out = temp / "work/out";
        const std::filesystem::path source = temp / "in/A.cbl";
        std::filesystem::create_directories(out);
        if (!c.bDangling)
        {
            ASSERT_TRUE(migrix_test::WriteBytes(source, "source\n"));
        }
        if (c.bMarked)
        {
            ASSERT_TRUE(migrix_test::WriteBytes(out / "VelderMigrix.marker", "m"));
        }
        if (c.bHardLink)
            std::filesystem::create_hard_link(source, out / "VelderMigrix.lock");
        else
            std::filesystem::create_symlink(source, out / "VelderMigrix.lock");
        project.SetStringOption(CKivTestProject::PlanOption(), "ok");
        project.SetGroupPath(logging, Dir(out.string()));
        project.SetCreatePath(logging, true);
        project.SetCleanupPath(logging, true);

        project.Execute();
        const std::string errors = RefusedRunMessages();
        if (c.bMarked)
        {
            EXPECT_TRUE(kivtest::Contains(errors, "The lock file '" + out.string() +
                                                      "/VelderMigrix.lock' of the folder '" + out.string() +
                                                      "/' of '\\Logging\\Logging Directory\\' is not taken"))
                << errors;
            EXPECT_TRUE(kivtest::Contains(errors, "No job is run: the lock file of an output folder")) << errors;
        }
        else
        {
            // Not empty: the job that would empty it refuses, naming the folder.
            const std::string error = project.GetLastError().Str();
            EXPECT_TRUE(kivtest::Contains(error, out.string() + "/ is not empty")) << error;
        }
        if (c.bDangling)
        {
            EXPECT_FALSE(std::filesystem::exists(source));
        }
        else
        {
            EXPECT_EQ(migrix_test::ReadBytes(source), "source\n");
        }
        EXPECT_TRUE(std::filesystem::is_symlink(out / "VelderMigrix.lock") || c.bHardLink);
        EXPECT_EQ(Entries(out), c.bMarked ? "VelderMigrix.lock;VelderMigrix.marker" : "VelderMigrix.lock");
        EXPECT_EQ(Entries(temp / "in"), c.bDangling ? "-" : "A.cbl");
    }
}

// The old entries of an output folder go into a folder beside it, deleted
// behind the run and gone when the run has stopped; where that folder would
// lie inside a folder of the project's groups (a job could read it), they
// are deleted in place.
TEST_F(KivProjectTest, OldOutputsAreMovedAsideOnlyWhereNoGroupsFolderHoldsThem)
{
    const CKivOptionPath logging = CKivTestProject::LoggingGroup();
    const CKivOptionPath work = CKivTestProject::WorkGroup();
    const auto asideIn = [](const std::filesystem::path& dir) {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            n += entry.path().filename().string().rfind(".VelderMigrix-old-", 0) == 0 ? 1 : 0;
        return n;
    };
    for (const bool bInsideWork : {false, true})
    {
        SCOPED_TRACE(bInsideWork ? "beside it lies in the work folder" : "beside it lies in no group's folder");
        migrix_test::TempDir temp;
        const std::filesystem::path out = temp / "work/out";
        project.SetGroupPath(logging, Dir(out.string()));
        project.SetCreatePath(logging, true);
        project.SetCleanupPath(logging, true);
        project.SetGroupPath(work, Dir((temp / (bInsideWork ? "work" : "in")).string()));
        std::filesystem::create_directories(temp / "in");
        ASSERT_TRUE(project.PrepareOutput(logging)) << project.GetLastError().Str();
        ASSERT_TRUE(migrix_test::WriteBytes(out / "old.txt", "old"));
        ASSERT_TRUE(migrix_test::WriteBytes(out / "sub/old.txt", "old"));

        project.SetStringOption(CKivTestProject::PlanOption(), "ok");
        project.Execute();
        EXPECT_EQ(asideIn(temp / "work"), 0);
        EXPECT_FALSE(std::filesystem::exists(out / "old.txt"));
        EXPECT_FALSE(std::filesystem::exists(out / "sub"));
        EXPECT_EQ(Texts().back(), "Stopped (warnings: 0, errors: 0, fatals: 0).") << [this] {
            std::string all;
            for (const std::string& text : Texts())
                all += text + "\n";
            return all;
        }();

        // Emptied outside a run (no run waits for a deletion behind it):
        // deleted in place.
        ASSERT_TRUE(migrix_test::WriteBytes(out / "old.txt", "old"));
        ASSERT_TRUE(project.PrepareOutput(logging)) << project.GetLastError().Str();
        EXPECT_FALSE(std::filesystem::exists(out / "old.txt"));
        EXPECT_EQ(asideIn(temp / "work"), 0);
    }
}

TEST_F(KivProjectTest, AnOutputFolderOverAnInputFolderOrTheProjectFileStopsTheRunBeforeAnyJob)
{
    // Work (I/O, never emptied) and Logging (emptied) against the input
    // folder in/ and the project file in proj/.
    struct Case
    {
        const char* work;    // below the temporary folder; empty: its own folder
        const char* logging; // below the temporary folder; null: none
        const char* problem; // part of the first error; null: the run goes on
    };
    const Case cases[] = {
        {"in", nullptr, "is the input folder"},
        {"x/../IN", nullptr, "is the input folder"}, // another spelling of in/
        {"link", nullptr, "is the input folder"},    // a symbolic link to in/
        {"in/sub", nullptr, "lies inside the input folder"},
        {"in/./sub/..", nullptr, "is the input folder"},
        {"", nullptr, "contains the input folder"},
        {"out", "Proj", "is emptied and holds the project file"},
        {"out", "proj/../", "contains the input folder"},
        {"in2", "log", nullptr}, // a name that only starts like in/
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.work) + " / " + (c.logging != nullptr ? c.logging : "-"));
        migrix_test::TempDir temp;
        ASSERT_TRUE(migrix_test::WriteBytes(temp / "in/a.cbl", "a"));
        std::filesystem::create_directory_symlink(temp / "in", temp / "link");
        std::filesystem::create_directories(temp / "proj");
        ASSERT_TRUE(project.Save(CStdPath((temp / "proj/project.xml").c_str())));
        project.SetStringOption(CKivTestProject::PlanOption(), "ok");
        project.SetGroupPath(CKivTestProject::InputGroup(), Dir((temp / "in").string()));
        project.SetGroupPath(CKivTestProject::WorkGroup(), Dir((temp / c.work).string()));
        project.SetGroupPath(CKivTestProject::LoggingGroup(),
                             c.logging != nullptr ? Dir((temp / c.logging).string()) : CStdString());
        project.SetCleanupPath(CKivTestProject::LoggingGroup(), true);

        project.Execute();

        EXPECT_TRUE(std::filesystem::exists(temp / "in/a.cbl"));
        EXPECT_TRUE(std::filesystem::exists(temp / "proj/project.xml"));
        if (c.problem == nullptr)
        {
            EXPECT_EQ(project.GetExitCode(), KIVEXIT_SUCCESS);
            EXPECT_EQ(Executed(), "1");
            continue;
        }
        const std::string errors = RefusedRunMessages();
        EXPECT_TRUE(kivtest::Contains(errors, c.problem)) << errors;
        EXPECT_TRUE(kivtest::Contains(errors, c.logging != nullptr ? "'\\Logging\\Logging Directory\\'"
                                                                   : "'\\Work\\Work Directory\\'"))
            << errors;
        if (std::string(c.problem) != "is emptied and holds the project file")
        {
            EXPECT_TRUE(kivtest::Contains(errors, "'\\Input\\Input Directory\\'")) << errors;
        }
        EXPECT_TRUE(kivtest::Contains(errors, "No job is run")) << errors;
    }
}

// Two output folders that are one folder, or one inside another that its
// job empties, stop the run before any job, naming both options: the
// emptying would move the inner folder's output away, and one folder would
// mix the outputs of two jobs. Inside a folder that is not emptied the
// inner one is left alone.
TEST_F(KivProjectTest, TwoOutputFoldersThatAreOneOrNestInOneThatIsEmptiedStopTheRunBeforeAnyJob)
{
    // Work (I/O, never emptied) and Logging, each below the temporary folder.
    struct Case
    {
        const char* work;
        const char* logging;
        bool bLoggingEmptied;
        const char* problem; // the error after "Output folder " ({t}: the temporary folder); null: none
    };
    const Case cases[] = {
        {"out", "out", false,
         "'{t}/out/' of '\\Work\\Work Directory\\' is the output folder '{t}/out/' of '\\Logging\\Logging Directory\\'!"},
        {"out", "x/../OUT", true,
         "'{t}/out/' of '\\Work\\Work Directory\\' is the output folder '{t}/x/../OUT/' of '\\Logging\\Logging "
         "Directory\\'!"},
        {"out/sub", "out", true,
         "'{t}/out/sub/' of '\\Work\\Work Directory\\' lies inside the output folder '{t}/out/' of '\\Logging\\Logging "
         "Directory\\', which is emptied!"},
        {"out/sub", "out", false, nullptr}, // the outer folder is not emptied
        {"out", "out/sub", true, nullptr},  // nor here: the emptied one is inside
        {"out", "out2", true, nullptr},     // a name that only starts like out/
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.work) + " / " + c.logging);
        migrix_test::TempDir temp;
        ASSERT_TRUE(migrix_test::WriteBytes(temp / "in/a.cbl", "a"));
        project.SetStringOption(CKivTestProject::PlanOption(), "ok");
        project.SetGroupPath(CKivTestProject::InputGroup(), Dir((temp / "in").string()));
        project.SetGroupPath(CKivTestProject::WorkGroup(), Dir((temp / c.work).string()));
        project.SetGroupPath(CKivTestProject::LoggingGroup(), Dir((temp / c.logging).string()));
        project.SetCleanupPath(CKivTestProject::LoggingGroup(), c.bLoggingEmptied);

        project.Execute();

        if (c.problem == nullptr)
        {
            EXPECT_EQ(project.GetExitCode(), KIVEXIT_SUCCESS);
            EXPECT_EQ(Executed(), "1");
            continue;
        }
        const std::string errors = RefusedRunMessages();
        std::string problem = std::string("Output folder ") + c.problem;
        for (size_t at = problem.find("{t}"); at != std::string::npos; at = problem.find("{t}"))
            problem.replace(at, 3, temp.Path());
        EXPECT_TRUE(kivtest::Contains(errors, problem)) << problem << "\n" << errors;
        EXPECT_TRUE(kivtest::Contains(errors, "No job is run")) << errors;
    }
}

// A folder value names that folder however it is spelled, never the folder
// that holds it, and the check before the run compares the folders that
// would be emptied. The project folder proj/ holds the input folder, the
// project file, a configuration folder and the marker of a copied template;
// values are relative to it.
TEST_F(KivProjectTest, AnOutputFolderIsTheFolderItsValueNamesHoweverItIsSpelled)
{
    struct Case
    {
        const char* logging; // emptied; null: none
        const char* work;    // written by the job "output"; null: none
        const char* problem; // part of the first error; null: the run goes on
        const char* made;    // when the run goes on: the folder below temp it made
    };
    const Case cases[] = {
        {"out", nullptr, nullptr, "proj/out"},
        {"..\\x", nullptr, nullptr, "x"},
        {"sub\\..\\out", nullptr, nullptr, "proj/out"},
        {".", nullptr, "contains the input folder", nullptr},
        {".\\", nullptr, "contains the input folder", nullptr},
        {"..", nullptr, "contains the input folder", nullptr},
        {"in\\.", nullptr, "is the input folder", nullptr},
        {"tables", nullptr, "is the input folder '", nullptr},
        {"out", "tables\\sub", "lies inside the input folder", nullptr},
        {nullptr, "", "Output folder of '\\Work\\Work Directory\\' is not set!", nullptr},
        {nullptr, "work", nullptr, "proj/work"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.logging != nullptr ? c.logging : "-") + " / " + (c.work != nullptr ? c.work : "-"));
        migrix_test::TempDir temp;
        const std::filesystem::path proj = temp / "proj";
        for (const char* file : {"in/a.cbl", "tables/t.csv", "keep.txt", "VelderMigrix.marker"})
            ASSERT_TRUE(migrix_test::WriteBytes(proj / file, "x"));
        ASSERT_TRUE(migrix_test::WriteBytes(temp / "VelderMigrix.marker", "x"));
        ASSERT_TRUE(project.Save(CStdPath((proj / "project.xml").c_str())));
        project.SetStringOption(CKivTestProject::PlanOption(), c.work != nullptr ? "output" : "ok");
        project.SetGroupPath(CKivTestProject::InputGroup(), CStdString("in\\"));
        project.SetPathOption(CKivTestProject::TablesOption(), CStdPath("tables"));
        project.SetGroupPath(CKivTestProject::LoggingGroup(), CStdString(c.logging != nullptr ? c.logging : ""));
        project.SetCleanupPath(CKivTestProject::LoggingGroup(), true);
        project.SetGroupPath(CKivTestProject::WorkGroup(), CStdString(c.work != nullptr ? c.work : ""));
        project.SetCreatePath(CKivTestProject::WorkGroup(), true);

        project.Execute();

        for (const char* file : {"in/a.cbl", "tables/t.csv", "keep.txt", "VelderMigrix.marker", "project.xml"})
            EXPECT_TRUE(std::filesystem::exists(proj / file)) << file;
        std::string messages;
        for (const std::string& text : Texts())
            messages += text + "\n";
        if (c.problem == nullptr)
        {
            EXPECT_EQ(project.GetExitCode(), KIVEXIT_SUCCESS) << messages;
            EXPECT_EQ(Executed(), "1");
            EXPECT_TRUE(std::filesystem::exists(temp / c.made / CKivProject::GetOutputMarkerName())) << messages;
            continue;
        }
        EXPECT_TRUE(project.HasStartFailed()) << messages;
        EXPECT_EQ(Executed(), "0");
        EXPECT_TRUE(kivtest::Contains(messages, c.problem)) << messages;
        EXPECT_TRUE(kivtest::Contains(messages, "No job is run")) << messages;
    }

    // A folder value that names an existing file: the file's folder is not
    // emptied.
    migrix_test::TempDir temp;
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "work/out/keep.txt", "x"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "work/out/VelderMigrix.marker", "x"));
    project.SetGroupPath(CKivTestProject::LoggingGroup(), CStdString((temp / "work/out/keep.txt").c_str()));
    EXPECT_FALSE(project.PrepareOutput(CKivTestProject::LoggingGroup()));
    EXPECT_TRUE(kivtest::Contains(project.GetLastError().Str(), "is a file, not a folder!"));
    EXPECT_TRUE(std::filesystem::exists(temp / "work/out/keep.txt"));
}

TEST_F(KivProjectTest, CollectFilesFiltersADirectoryButTakesANamedFileAsItIs)
{
    migrix_test::TempDir temp;
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "in/a.cbl", "a"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "in/b.txt", "b"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "in/sub/c.cbl", "c"));
    const CKivOptionPath input = CKivTestProject::InputGroup();
    project.SetGroupPath(input, Dir(temp / "in"));
    project.SetIncludeFilter(input, "*.cbl");

    CStdPathArray files;
    ASSERT_TRUE(project.CollectFiles(input, files, true));
    ASSERT_EQ(files.GetSize(), 1);
    EXPECT_EQ(files[0].GetFileName(), "a.cbl");

    project.SetSubDirectories(input, true);
    EXPECT_EQ(project.CountFiles(input), 2);
    EXPECT_EQ(project.CountDirectories(input), 1);
    EXPECT_TRUE(project.InputExists(input));

    project.SetGroupPath(input, CStdString((temp / "in/b.txt").c_str()));
    ASSERT_TRUE(project.CollectFiles(input, files, true));
    ASSERT_EQ(files.GetSize(), 1);
    EXPECT_EQ(files[0].GetFileName(), "b.txt");

    project.SetGroupPath(input, CStdString());
    EXPECT_FALSE(project.CollectFiles(input, files, true));
    EXPECT_FALSE(project.InputExists(input));
    EXPECT_EQ(project.GetLanguage(input), -1); // the group has no "Language"
}

TEST_F(KivProjectTest, BareCommandLineFileNameRefersToTheProgramDirectory)
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    ASSERT_GT(n, 0);
    const std::string exe(buffer, static_cast<size_t>(n));
    const CStdPath program(exe.c_str());

    project.SetCommandLineFile("project.xml");
    EXPECT_TRUE(project.IsFromCommandLine());
    EXPECT_TRUE(project.GetFile().IsEqual(CStdPath(program.GetDirectory() + "project.xml")));

    project.SetCommandLineFile("sub/project.xml"); // a relative directory stays relative
    EXPECT_EQ(project.GetFile().GetPath(), "sub\\project.xml");
    project.SetCommandLineFile("/data/p.xml");
    EXPECT_EQ(project.GetFile().GetPath(), "\\data\\p.xml");
}

TEST_F(KivProjectTest, InitResetsTheProjectAndItsIdentity)
{
    project.SetModified(true);
    project.SetCommandLineFile("/data/p.xml");
    project.Init(KIVPRJ_EXECPRO, "Name", "Description", "2.0");
    EXPECT_FALSE(project.IsModified());
    EXPECT_FALSE(project.IsFromCommandLine());
    EXPECT_TRUE(project.GetFile().IsEmpty());
    EXPECT_EQ(project.GetTypeText(), "ExecPro");
    EXPECT_EQ(project.GetTypeText(true), "execpro");
    EXPECT_EQ(project.GetVersion(), "2.0");
    EXPECT_EQ(project.GetOptionTree().GetCount(), 0);
    project.Reset();
    EXPECT_TRUE(project.IsUndefined());
}

TEST_F(KivProjectTest, TheFourAboutTextsAreSetTogether)
{
    project.SetAboutTexts("one", "two", "three", "four");
    EXPECT_EQ(project.GetAboutText(0), "one");
    EXPECT_EQ(project.GetAboutText(3), "four");
    EXPECT_TRUE(project.GetAboutText(4).IsEmpty());
    EXPECT_TRUE(project.GetAboutText(-1).IsEmpty());
}

TEST_F(KivProjectTest, ArrayCountGrowsWithDefaultsAndShrinksFromTheEnd)
{
    CKivOption option;
    option.SetString("Command", "run");
    const CKivOptionPath commands = project.AddOption("\\", option, true);
    ASSERT_FALSE(commands.IsEmpty());
    EXPECT_EQ(project.GetArrayCount(commands), 0);

    project.SetArrayCount(commands, 3);
    EXPECT_EQ(project.GetArrayCount(commands), 3);
    EXPECT_EQ(project.GetStringOption("\\Command [2]\\"), "run");
    project.SetStringOption("\\Command [0]\\", "first");
    EXPECT_EQ(project.InsertArrayElement("\\Command [0]\\"), 0); // copy inserted before it
    EXPECT_EQ(project.GetArrayCount(commands), 4);

    project.SetArrayCount(commands, 1);
    EXPECT_EQ(project.GetArrayCount(commands), 1);
    EXPECT_EQ(project.GetStringOption("\\Command [0]\\"), "first");
    EXPECT_EQ(project.InsertArrayElement("\\Plan\\"), -1); // no array
}

} // namespace
