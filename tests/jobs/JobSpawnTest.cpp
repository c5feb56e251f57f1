// The patch command job: parameters replaced inside arguments, the program
// started without a shell in the production directory, failures (errors of
// the run that let the chain go on) and a missing script, cancel.
#include "jobs/JobSpawn.h"
#include "JobProjectTestUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

using jobtest::CJobTestProject;
using jobtest::Has;

namespace {

class JobSpawnTest : public ::testing::Test
{
protected:
    // Declared before the job, so the project whose address the job receives in Init is destroyed
    // after it.
    CJobTestProject project;
    CJobSpawn job;

    void SetUp() override
    {
        ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
        job.AddOutput(CJobTestProject::Logging());
    }
    // The "#!/bin/sh" line and the execute permission are both needed, since the job starts the
    // file directly as a program.
    void Script(const std::string& relative, const std::string& body)
    {
        project.Write(relative, "#!/bin/sh\n" + body);
        ::chmod((project.temp / relative).c_str(), 0755);
    }
    // Can be called several times in one test; messages and error counts then add up in the shell.
    int RunCommand(const std::string& command)
    {
        job.SetCommand(CJobTestProject::Prod(), CStdString(command.c_str()));
        return job.Run();
    }
};

} // namespace

TEST_F(JobSpawnTest, ParametersAreReplacedOnlyWhenKnownAndLowerCase)
{
    const std::string prod = project.temp.Path();
    const std::string parent = std::filesystem::path(prod).parent_path().string();
    struct Case
    {
        const char* text;
        bool ok;
        std::string expanded;
    };
    // A name runs on over the letters that follow, so "$proddirs" is one unknown name and not
    // "$proddir" plus "s". A slash, a backslash or another '$' ends it. "$projdir" gives the
    // parent of the production directory, and a doubled '$' leaves the text as it is.
    const Case cases[] = {
        {"patch.sh -v", true, "patch.sh -v"},
        {"$proddir/apply.sh", true, prod + "/apply.sh"},
        {"$proddir\\apply.bat", true, prod + "\\apply.bat"},
        {"x$projdir/y", true, "x" + parent + "/y"},
        {"$$proddir/a", true, "$$proddir/a"},
        {"$PRODDIR/a", true, "$PRODDIR/a"},
        {"$proddir$proddir", true, prod + prod},
        {"$proddirs/a", false, ""},
        {"$home", false, ""},
    };
    // Only the directory option matters here; the command stays empty because each case passes its
    // own text to ExpandParameters.
    job.SetCommand(CJobTestProject::Prod(), CStdString());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CStdString text(c.text);
        EXPECT_EQ(job.ExpandParameters(text), c.ok);
        if (c.ok)
        {
            EXPECT_EQ(text.Str(), c.expanded);
        }
    }
    const std::string messages = jobtest::Messages();
    EXPECT_TRUE(Has(messages, "Shell command parameter '$proddirs' is unknown!")) << messages;
    EXPECT_TRUE(Has(messages, "Shell command parameter '$home' is unknown!")) << messages;
}

TEST_F(JobSpawnTest, UnknownParameterAndEmptyDirectoryFailTheJob)
{
    // A parameter that cannot be replaced gives KIVJOB_ERROR, unlike a command that starts and
    // fails, which gives KIVJOB_SUCCESS.
    EXPECT_EQ(RunCommand("\"$proddir/x.sh\" $unknown"), KIVJOB_ERROR);
    // With an empty production directory even the known name "$proddir" is reported as unknown.
    project.SetPathOption(CJobTestProject::Prod(), CStdPath());
    CStdString text("$proddir/x.sh");
    EXPECT_FALSE(job.ExpandParameters(text));
    EXPECT_TRUE(Has(jobtest::Messages(), "Shell command parameter '$proddir' is unknown!"));
}

TEST_F(JobSpawnTest, DefaultScriptMissingIsAWarningAndTheJobIsSkipped)
{
    // No test script has been written, so the default command finds no file. The error count below
    // must stay 0, as this is not an error of the run.
    EXPECT_EQ(RunCommand(CJobSpawn::DEFAULT_COMMAND), KIVJOB_SUCCESS);
    const std::string messages = jobtest::Messages();
    EXPECT_TRUE(Has(messages, "apply_output_patches.sh' does not exist; the job is skipped.")) << messages;
    EXPECT_EQ(CKivRunTimeInfo::GetShell().GetLevelCount(STDMSG_ERROR), 0);
}

TEST_F(JobSpawnTest, ArgumentsStayWholeAndAFailingCommandIsAnErrorThatLetsTheChainGoOn)
{
    // The script records its first argument and its working directory. Had the argument been split
    // at the blank, $1 would be only "a"; the relative name args.txt also puts the file in the
    // folder the program runs in.
    Script("apply_output_patches.sh", "printf '%s|%s' \"$1\" \"$(pwd)\" > args.txt\nexit 0\n");
    EXPECT_EQ(RunCommand(std::string(CJobSpawn::DEFAULT_COMMAND) + " \"a b; echo no\""), KIVJOB_SUCCESS)
        << jobtest::Messages();
    // One argument with its blank and ';', and the program ran in the
    // production directory.
    EXPECT_EQ(project.Read("args.txt"), "a b; echo no|" + project.temp.Path());
    EXPECT_EQ(CKivRunTimeInfo::GetShell().GetLevelCount(STDMSG_ERROR), 0);
    EXPECT_TRUE(Has(jobtest::Messages(), "Running '")) << jobtest::Messages();

    // A script that ends with 1: an error of the run (its exit code), but
    // the job's result lets the next job run.
    Script("fail.sh", "exit 1\n");
    // The result alone does not show the failure; the message and the error count, up from 0 to 1,
    // do.
    EXPECT_EQ(RunCommand("$proddir/fail.sh"), KIVJOB_SUCCESS);
    EXPECT_TRUE(Has(jobtest::Messages(), "JobSpawn failed: exit-code=1; error=''")) << jobtest::Messages();
    EXPECT_EQ(CKivRunTimeInfo::GetShell().GetLevelCount(STDMSG_ERROR), 1);
}

TEST_F(JobSpawnTest, ACommandThatCannotStartOrIsEmptyIsAnErrorThatLetsTheChainGoOn)
{
    // Exit code -1 marks a program that never started, as opposed to the 1 returned by a script.
    EXPECT_EQ(RunCommand("no-such-program-of-the-job-tests --x"), KIVJOB_SUCCESS);
    EXPECT_TRUE(Has(jobtest::Messages(), "JobSpawn failed: exit-code=-1; error='Error '")) << jobtest::Messages();
    EXPECT_EQ(RunCommand(""), KIVJOB_SUCCESS);
    // One error for the unknown program and one for the empty command.
    EXPECT_EQ(CKivRunTimeInfo::GetShell().GetLevelCount(STDMSG_ERROR), 2);
}

TEST_F(JobSpawnTest, CancelEndsTheRunningCommand)
{
    Script("slow.sh", "exec sleep 30\n"); // exec: the process the job ends is the sleeper itself
    // Run blocks this thread, so the cancel has to come from another one; the delay gives the
    // command time to start.
    std::thread canceller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CKivRunTimeInfo::GetShell().RequestCancel();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCommand("$proddir/slow.sh"), KIVJOB_CANCELLED);
    // The thread must be joined before its object is destroyed, or the process would terminate.
    canceller.join();
    // The limit lies well below the 30 seconds of the sleep, so passing it means the command was
    // ended early, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}
