// The command-line run inside the process: the console output of a run, the
// opening of the project file and the cancel request.
#include "shell/core/KivApplication.h"
#include "shell/core/KivBatchRun.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/shell/KivShellTestUtil.h"
#include "tests/shell/fixtures/KivProjectTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

// A stream whose text the test reads back.
class CapturedStream
{
public:
    // std::tmpfile opens an unnamed file for writing and reading that vanishes when it is closed,
    // so captured output leaves nothing behind on disk.
    CapturedStream() : m_pFile(std::tmpfile()) {}
    ~CapturedStream()
    {
        if (m_pFile != nullptr)
            std::fclose(m_pFile);
    }
    std::FILE* Get() const { return m_pFile; }
    std::string Text() const
    {
        // Output may still sit in the stream's buffer, and a read may follow a write on the same
        // stream only after a flush or a reposition. Going back to byte 0 also makes a repeated
        // call return the full text and not just what came last.
        std::fflush(m_pFile);
        std::rewind(m_pFile);
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_pFile)) > 0)
            text.append(buffer, n);
        return text;
    }

private:
    // Owned here and closed in the destructor; Get() only lends it out.
    std::FILE* m_pFile;
};

class KivBatchRunTest : public ::testing::Test
{
protected:
    void SetUp() override { project.InitForTest(); }
    // The store comes from a static accessor and outlives the test, so messages or a cancel
    // request left in it would reach the next one. CancelActsOnlyOnARunningRun, for instance,
    // expects a message count of 0 at its start.
    void TearDown() override { CKivRunTimeInfo::GetShell().ResetShell(); }

    CKivTestProject project;
    CapturedStream out;
    CapturedStream err;
    migrix_test::TempDir temp;
};

// Each word of the plan makes one job, so "ok,warn,error" gives Step 1 to Step 3. The bracket
// holds the job's number counted from 0, which is why Step 1 prints as [0]. Execute returns true
// although a job reported an error; that error shows in the exit code.
TEST_F(KivBatchRunTest, ConsoleShowsLevelJobAndSentenceFromNotificationsUp)
{
    project.SetStringOption(CKivTestProject::PlanOption(), "ok,warn,error");
    CKivBatchRun run(project, "tool", out.Get(), err.Get());
    ASSERT_TRUE(run.Execute());

    EXPECT_EQ(out.Text(), "Notify [0] Job 'Step 1' did its work.\n"
                          "Warning [1] Job 'Step 2' skipped a file.\n"
                          "Error [2] Job 'Step 3' could not convert a file!\n");
    // Messages of jobs, errors included, go to the output stream; a project file that cannot be
    // opened is what writes to this one.
    EXPECT_EQ(err.Text(), "");
    EXPECT_EQ(project.GetExitCode(), KIVEXIT_ERRORS);
    EXPECT_EQ(CKivRunTimeInfo::GetShell().GetProgressWindow(), nullptr); // the receiver is gone
}

TEST_F(KivBatchRunTest, ConsoleCanShowProgressMessagesToo)
{
    project.SetStringOption(CKivTestProject::PlanOption(), "ok");
    CKivBatchRun run(project, "tool", out.Get(), err.Get());
    // Lowers the threshold of the console. Without this call the Auto lines are left out, as the
    // exact text in the previous test shows.
    run.SetMinLevel(STDMSG_AUTO);
    ASSERT_TRUE(run.Execute());
    const std::string text = out.Text();
    // rfind limited to position 0 can match only at the start of the text, so this is a
    // starts-with check. [-] stands where a message belongs to no job, [0] where it belongs to the
    // first one.
    EXPECT_EQ(text.rfind("Auto [-] [", 0), 0u);
    EXPECT_TRUE(kivtest::Contains(text, "] Starting application (1 job)...\n"));
    EXPECT_TRUE(kivtest::Contains(text, "Auto [0] ["));
    EXPECT_TRUE(kivtest::Contains(text, "] Stopped (warnings: 0, errors: 0, fatals: 0).\n"));
}

TEST_F(KivBatchRunTest, FailedOpenKeepsTheProjectAsItWas)
{
    project.SetStringOption(CKivTestProject::PlanOption(), "ok,ok");
    // Set beforehand so that the check below can tell an untouched flag from one that a failed
    // load cleared.
    project.SetModified(true);
    CKivBatchRun run(project, "tool", out.Get(), err.Get());
    const std::string missing = temp / "missing.xml";
    EXPECT_FALSE(run.LoadProject(CStdPath(missing.c_str())));
    EXPECT_EQ(project.GetStringOption(CKivTestProject::PlanOption()), "ok,ok");
    EXPECT_TRUE(project.IsModified());
    // The console shows the path as the host writes it, and why it failed.
    EXPECT_EQ(err.Text(), "File Open Error ('" + missing + "'): Could not read settings! (no such file)\n");
    EXPECT_EQ(run.GetRecentProjects().GetCount(), 0);
}

TEST_F(KivBatchRunTest, DifferencesOfTheFileBecomeWarningsAndTheFileStaysAsItIs)
{
    // A file written by a version of the tool that had one more option.
    const std::string file = temp / "project.xml";
    {
        CKivTestProject older;
        older.InitForTest();
        CKivOption option;
        option.SetString("Old Option", "x");
        older.AddOption("\\", option, false);
        older.SetStringOption(CKivTestProject::PlanOption(), "ok");
        ASSERT_TRUE(older.Save(CStdPath(file.c_str())));
    }
    // Taken before the load, so the comparison at the end covers both LoadProject and Execute:
    // neither may write the adapted options back.
    const std::string before = migrix_test::ReadBytes(file);

    CKivBatchRun run(project, "tool", out.Get(), err.Get());
    ASSERT_TRUE(run.LoadProject(CStdPath(file.c_str())));
    EXPECT_FALSE(project.IsModified());
    EXPECT_EQ(project.GetStringOption(CKivTestProject::PlanOption()), "ok");
    ASSERT_TRUE(run.Execute());

    const std::string text = out.Text();
    EXPECT_TRUE(kivtest::Contains(text, "Warning [-] Project file '"));
    EXPECT_TRUE(kivtest::Contains(text, "Warning [-] Obsolete options: '\\Old Option\\'."));
    EXPECT_TRUE(kivtest::Contains(text, "Notify [0] Job 'Step 1' did its work."));
    EXPECT_EQ(migrix_test::ReadBytes(file), before);
    // The warnings about the file do not count against the run: its one job succeeded, so the exit
    // code is success.
    EXPECT_EQ(project.GetExitCode(), KIVEXIT_SUCCESS);
    EXPECT_EQ(run.GetRecentProjects().GetEntry(0).GetFileName(), "project.xml");
}

TEST_F(KivBatchRunTest, CancelActsOnlyOnARunningRun)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    EXPECT_FALSE(CKivBatchRun::RequestCancel(store));
    EXPECT_EQ(store.GetMessageCount(), 0);
    store.StartApplication(1);
    EXPECT_TRUE(CKivBatchRun::RequestCancel(store));
    EXPECT_TRUE(store.IsCancelRequested());
    CStdRunTimeMessageArray messages;
    // Reading starts at index 1 because index 0 holds the message of StartApplication. The
    // accepted request adds exactly two, the fatal one first.
    store.GetMessages(1, messages, true);
    ASSERT_EQ(messages.GetSize(), 2);
    EXPECT_EQ(messages[0].GetLevel(), STDMSG_FATAL);
    EXPECT_EQ(messages[0].GetText(), "Application is cancelled!");
    EXPECT_TRUE(kivtest::Contains(messages[1].GetText().Str(), "] Please wait..."));
    EXPECT_FALSE(CKivBatchRun::RequestCancel(store)); // already requested
}

// The first entry is the program's own name and is passed over, as is "-v" with its leading dash.
// "/data/p.xml" is taken and the later "q.xml" ignored. With a count of 0 the null array must not
// be read.
TEST(KivApplicationTest, OnlyTheFirstArgumentThatIsNoFlagNamesTheProject)
{
    char program[] = "tool";
    char flag[] = "-v";
    char file[] = "/data/p.xml";
    char other[] = "q.xml";
    char* none[] = {program, flag};
    char* args[] = {program, flag, file, other};
    EXPECT_EQ(CKivApplication::ParseCommandLine(2, none), "");
    EXPECT_EQ(CKivApplication::ParseCommandLine(4, args), "/data/p.xml");
    EXPECT_EQ(CKivApplication::ParseCommandLine(0, nullptr), "");
}

TEST(KivApplicationTest, CommandLinePathIsResolvedAgainstTheWorkingDirectory)
{
    // The expected values are built from the real working directory, so the test passes wherever
    // it is started. "./a/../p.xml" loses its dot steps, while "a/b/" keeps its closing slash.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    const std::string here(cwd);
    const struct
    {
        const char* argument;
        std::string expected;
    } cases[] = {
        {"p.xml", here + "/p.xml"},
        {"./a/../p.xml", here + "/p.xml"},
        {"a/b/", here + "/a/b/"},
        {"/data/x/../p.xml", "/data/p.xml"},
        {"\\data\\p.xml", "\\data\\p.xml"},     // rooted in the program's form: as it is
        {"C:\\data\\p.xml", "C:\\data\\p.xml"}, // a drive: as it is
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKivApplication::ResolveCommandLinePath(c.argument).Str(), c.expected) << c.argument;
}

} // namespace
