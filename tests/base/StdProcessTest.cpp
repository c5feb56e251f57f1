/*
 * Runs real child processes through CStdProcessBuilder and checks the exit codes, error texts and
 * files they leave behind. A builder collects the program, command line or argument list and
 * working directory, and Spawn turns them into a CStdProcess whose strError is empty on success.
 * Waiting or asking for the exit code follows, with -1 standing for a run that failed or was
 * cancelled. Command lines are split by the builder's own quoting rules, so several tests compare
 * the split with what a started script receives.
 */
#include "base/StdArray.h"
#include "base/StdProcess.h"

#include "tests/common/FileTestUtil.h"
#include "tests/common/WaitTestUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using migrix_test::ReadBytes;
using migrix_test::TempDir;
using migrix_test::WriteBytes;

// Copies the split result into standard strings, so that a whole row can be compared with one
// expectation and printed when it differs.
std::vector<std::string> Split(const CStdString& commandLine)
{
    CStdString::CStringArray arguments;
    CStdProcessBuilder::SplitCommandLine(commandLine, arguments);
    std::vector<std::string> result;
    for (int i = 0; i < arguments.GetSize(); ++i)
        result.push_back(arguments[i].Str());
    return result;
}

// ---------------------------------------------------------------------------
// Errors of the builder
// ---------------------------------------------------------------------------

TEST(StdProcessTest, NothingToRunIsAnErrorAndWaitReturnsMinusOne)
{
    // A failed Spawn still returns an object. It has process id 0 and can be waited for without
    // blocking, so callers may check the error late.
    CStdProcess process = CStdProcessBuilder().Spawn();
    EXPECT_EQ(process.strError,
              "Must call at least one of WithApplication and WithCommandLine with a non-empty string.");
    EXPECT_EQ(process.GetProcessId(), 0);
    EXPECT_EQ(process.WaitForExitCode(), -1);
    EXPECT_EQ(process.GetExitCode(), -1);
    // The first error stays.
    EXPECT_EQ(process.strError,
              "Must call at least one of WithApplication and WithCommandLine with a non-empty string.");

    // Three blanks are a non-empty text and pass the check that failed above. The error comes
    // later, when splitting finds no first argument to run.
    CStdProcess blanks = CStdProcessBuilder().WithCommandLine("   ").Spawn();
    EXPECT_EQ(blanks.strError, "Error 'The command line names no program' spawning '   '");
    EXPECT_EQ(blanks.WaitForExitCode(), -1);
}

TEST(StdProcessTest, MissingProgramGivesSpawnErrorWithSystemReason)
{
    // The error text repeats the command line exactly as given, quotes included, so the expected
    // message below contains the same inner quotes.
    const CStdString commandLine = "no-such-program-7f3a \"some arg\"";
    CStdProcess process = CStdProcessBuilder().WithCommandLine(commandLine).Spawn();
    EXPECT_EQ(process.strError, "Error 'No such file or directory' spawning 'no-such-program-7f3a \"some arg\"'");
    EXPECT_EQ(process.WaitForExitCode(), -1);

    // A path to nothing, and an application name alone (no command line).
    CStdProcess byPath = CStdProcessBuilder().WithApplication("/nonexistent/dir/prog").Spawn();
    // Only the command line is quoted in the message. With an application alone that part is
    // empty, even though a path was given.
    EXPECT_EQ(byPath.strError, "Error 'No such file or directory' spawning ''");
    EXPECT_EQ(byPath.WaitForExitCode(), -1);
}

TEST(StdProcessTest, MissingWorkingDirectoryIsASpawnError)
{
    // The program itself exists, so the failure can only come from the directory. The message
    // still names the command, not the directory.
    CStdProcess process =
        CStdProcessBuilder().WithCommandLine("true").WithWorkingDirectory("/nonexistent/dir-7f3a").Spawn();
    EXPECT_EQ(process.strError, "Error 'No such file or directory' spawning 'true'");
    EXPECT_EQ(process.WaitForExitCode(), -1);
}

// ---------------------------------------------------------------------------
// Exit codes
// ---------------------------------------------------------------------------

TEST(StdProcessTest, ExitCodesArePassedThrough)
{
    // The expected code is 64 bits wide, like the value that WaitForExitCode returns.
    struct SCase
    {
        const char* commandLine;
        std::int64_t nExpected;
    };
    // Exit codes up to 255 come through unchanged. A process ended by a signal reports 128 plus
    // the signal number, so signal 9 gives 137. The "$$" is expanded by the started sh, which
    // therefore kills itself.
    const SCase cases[] = {
        {"true", 0},
        {"false", 1},
        {"sh -c \"exit 3\"", 3},
        {"sh -c \"exit 255\"", 255},
        {"sh -c \"kill -9 $$\"", 128 + 9}, // ended by a signal
    };
    for (const SCase& c : cases)
    {
        CStdProcess process = CStdProcessBuilder().WithCommandLine(c.commandLine).Spawn();
        // A failed start would also return -1 from the wait, so the start is checked first and its
        // reason printed.
        ASSERT_TRUE(process.strError.IsEmpty()) << c.commandLine << ": " << process.strError.GetString();
        EXPECT_GT(process.GetProcessId(), 0);
        EXPECT_EQ(process.WaitForExitCode(), c.nExpected) << c.commandLine;
        EXPECT_TRUE(process.strError.IsEmpty()) << c.commandLine << ": " << process.strError.GetString();
        // Asking again gives the same code.
        EXPECT_EQ(process.GetExitCode(), c.nExpected) << c.commandLine;
    }
}

TEST(StdProcessTest, ApplicationNameWithCommandLineAndAlone)
{
    // The application is the program; the command line is its whole
    // argument vector, starting with the name the program sees.
    CStdProcess both = CStdProcessBuilder().WithApplication("/bin/sh").WithCommandLine("sh -c \"exit 7\"").Spawn();
    EXPECT_EQ(both.WaitForExitCode(), 7) << both.strError.GetString();

    // With no command line the application name has to supply the argument list too. A bare name
    // is enough: "true" is found without a directory.
    CStdProcess alone = CStdProcessBuilder().WithApplication("true").Spawn();
    EXPECT_EQ(alone.WaitForExitCode(), 0) << alone.strError.GetString();
}

TEST(StdProcessTest, RunningProcessReportsStillActiveAndCancelKillsIt)
{
    CStdProcess process = CStdProcessBuilder().WithCommandLine("sleep 30").Spawn();
    ASSERT_TRUE(process.strError.IsEmpty()) << process.strError.GetString();
    // GetExitCode doesn't wait. For a running process it returns the STILL_ACTIVE marker and sets
    // no error, so a caller must not take the value for a real exit code.
    EXPECT_EQ(process.GetExitCode(), CStdProcess::STILL_ACTIVE);
    EXPECT_TRUE(process.strError.IsEmpty());

    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> nPolls{0};
    // The wait calls this function repeatedly and gives up once it returns true. The counter makes
    // the first three calls return false and the fourth cancel.
    const std::int64_t nCode = process.WaitForExitCode([&nPolls]() { return ++nPolls > 3; });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(nCode, -1);
    EXPECT_TRUE(process.strError.StartsWith("WaitForExit: the run was cancelled")) << process.strError.GetString();
    // The child would sleep for 30 seconds, so returning in less than 10 shows that the cancel
    // ended the wait and not the child's own exit.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

// ---------------------------------------------------------------------------
// Argument splitting: values can never change what runs
// ---------------------------------------------------------------------------

TEST(StdProcessTest, SplitCommandLineTable)
{
    // One split row: the command line and the arguments expected from it, with the program name
    // first.
    struct SCase
    {
        const char* text;
        std::vector<std::string> expected;
    };
    // Blanks and tabs separate arguments only outside double quotes. The quotes are dropped and
    // the pieces next to them join, so a"b c"d becomes the single argument "ab cd". An empty pair
    // gives an empty argument, and a missing closing quote lets the run reach the end of the text.
    // Characters such as ; | $ and > have no special meaning.
    const SCase cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"prog", {"prog"}},
        {"  prog   a\tb  ", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"prog \"\" x", {"prog", "", "x"}},
        {"prog \"a b\"c d", {"prog", "a bc", "d"}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog \"a; rm -rf x\"", {"prog", "a; rm -rf x"}},
        {"prog a;b", {"prog", "a;b"}},
        {"prog a|b $(x) `y` >z", {"prog", "a|b", "$(x)", "`y`", ">z"}},
        {"prog a\\\" b", {"prog", "a\\ b"}}, // backslash is literal, the quote opens a run
        {"prog \"unterminated arg", {"prog", "unterminated arg"}},
        {"prog \"$proddir/apply.bat\"", {"prog", "$proddir/apply.bat"}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Split(c.text), c.expected) << "'" << c.text << "'";
}

TEST(StdProcessTest, JoinCommandLineQuotesBlanksAndEmptyArguments)
{
    CStdString::CStringArray arguments;
    arguments.Add("prog");
    arguments.Add("a b");
    arguments.Add("");
    // This argument has no blank and isn't empty, so the joined line leaves it without quotes.
    arguments.Add("x;y");
    EXPECT_EQ(CStdProcessBuilder::JoinCommandLine(arguments), "prog \"a b\" \"\" x;y");
    CStdString::CStringArray again;
    // Splitting the joined line has to give the same four arguments back. Without its quotes the
    // empty one would vanish and "a b" would become two.
    CStdProcessBuilder::SplitCommandLine(CStdProcessBuilder::JoinCommandLine(arguments), again);
    ASSERT_EQ(again.GetSize(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(again[i], arguments[i]);
}

// The program receives exactly the arguments the split gives; shell syntax
// inside them is inert.
TEST(StdProcessTest, ArgumentsReachTheProgramUnchanged)
{
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    // The script writes each argument in brackets on its own line, into out.txt beside itself. It
    // finds that folder through "$0", so the test doesn't depend on the working directory.
    const fs::path script = dir / "args.sh";
    ASSERT_TRUE(WriteBytes(
        script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$(dirname \"$0\")/out.txt\"\n"));
    // The script is started directly as a program, so the file needs its execute permission first.
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    const fs::path marker = dir / "MARK";

    // The unquoted "$(touch ...)" is split at its blank into two arguments. Single quotes are
    // ordinary characters while the double quotes inside them are dropped, so the fourth piece
    // arrives as 'q'. The last argument is a backslash and an n, not a line break.
    const CStdString commandLine = CStdString::StdFormat("\"%s\" \"a b\" \"x; touch %s\" $(touch %s) '\"q\"' \\n",
                                                         script.c_str(), marker.c_str(), marker.c_str());
    CStdProcess process = CStdProcessBuilder().WithCommandLine(commandLine).Spawn();
    ASSERT_EQ(process.WaitForExitCode(), 0) << process.strError.GetString();
    const std::string expected =
        "[a b]\n[x; touch " + marker.string() + "]\n[$(touch]\n[" + marker.string() + ")]\n['q']\n[\\n]\n";
    EXPECT_EQ(ReadBytes(dir / "out.txt"), expected);
    // The marker would exist if a shell had run either touch command.
    EXPECT_FALSE(fs::exists(marker));

    // A value with blanks and quotes substituted into an argument of the
    // split template stays one argument.
    CStdString::CStringArray arguments;
    // The template is split before the value goes in. Replacing first would let the value's blanks
    // and quotes take part in the split and change the number of arguments.
    CStdProcessBuilder::SplitCommandLine(CStdString::StdFormat("\"%s\" \"$value/end\"", script.c_str()), arguments);
    arguments[1].Replace("$value", "dir with \"quotes\"; rm");
    CStdProcess substituted = CStdProcessBuilder().WithArguments(arguments).Spawn();
    ASSERT_EQ(substituted.WaitForExitCode(), 0) << substituted.strError.GetString();
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "[dir with \"quotes\"; rm/end]\n");
}

TEST(StdProcessTest, WorkingDirectoryIsUsedAndRelativeProgramIsTheCallers)
{
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    CStdProcess process = CStdProcessBuilder()
                              .WithCommandLine("sh -c \"pwd > here.txt\"")
                              .WithWorkingDirectory(dir.Path().c_str())
                              .Spawn();
    ASSERT_EQ(process.WaitForExitCode(), 0) << process.strError.GetString();
    // The canonical form is used because pwd may print the directory with symbolic links resolved,
    // while the temporary path may still contain one.
    EXPECT_EQ(ReadBytes(dir / "here.txt"), fs::canonical(dir.Path()).string() + "\n");

    // A relative program path is resolved against the caller's directory.
    const fs::path cwd = fs::current_path();
    // The process id in the name keeps test processes that share this directory from using each
    // other's script.
    const fs::path script = cwd / ("migrix-proc-rel-" + std::to_string(getpid()) + ".sh");
    ASSERT_TRUE(WriteBytes(script, "#!/bin/sh\nexit 5\n"));
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    const std::string relative = "./" + script.filename().string();
    // The script lies in the caller's directory and not in the working directory given here, so
    // exit code 5 can only come from resolving "./" before the change of directory.
    CStdProcess rel =
        CStdProcessBuilder().WithCommandLine(relative.c_str()).WithWorkingDirectory(dir.Path().c_str()).Spawn();
    EXPECT_EQ(rel.WaitForExitCode(), 5) << rel.strError.GetString();
    // The script lies outside the temporary directory, so it has to be removed separately.
    fs::remove(script);
}

TEST(StdProcessTest, BuilderWithOperationsLeaveTheOriginalUnchanged)
{
    // The With calls return a new builder, so one base can serve several variants. The const
    // objects and the empty fields checked below hold them to that.
    const CStdProcessBuilder base = CStdProcessBuilder().WithCommandLine("a b");
    const CStdProcessBuilder other = base.WithWorkingDirectory("/tmp").WithApplication("x");
    EXPECT_EQ(base.GetCommandLine(), "a b");
    EXPECT_TRUE(base.GetWorkingDirectory().IsEmpty());
    EXPECT_TRUE(base.GetApplication().IsEmpty());
    EXPECT_EQ(other.GetCommandLine(), "a b");
    EXPECT_EQ(other.GetWorkingDirectory(), "/tmp");
    EXPECT_EQ(other.GetApplication(), "x");
}

TEST(StdProcessTest, ProcessNotWaitedForRunsOnAndIsReleased)
{
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const fs::path done = dir / "done";
    {
        // With "sh -c" the argument after the script text becomes "$0". The path reaches touch
        // that way and needs no quoting inside the script.
        CStdString::CStringArray arguments;
        arguments.Add("sh");
        arguments.Add("-c");
        arguments.Add("sleep 0.2; touch \"$0\"");
        arguments.Add(done.c_str());
        CStdProcess process = CStdProcessBuilder().WithArguments(arguments).Spawn();
        ASSERT_TRUE(process.strError.IsEmpty()) << process.strError.GetString();
        // Gives up the process while it still sleeps. The id drops to 0 at once, and the child has
        // to carry on without its object.
        process.CloseHandles();
        EXPECT_EQ(process.GetProcessId(), 0);
    }
    // Nothing is left to wait on, so the file is the only sign that the child finished. The
    // temporary directory is declared outside the inner block and has to outlive this wait, or
    // touch would have nowhere to write.
    EXPECT_TRUE(migrix_test::WaitUntil([&] { return fs::exists(done); }))
        << "waited " << migrix_test::kHangLimit.count() << " s for the detached process to make " << done;
}

} // namespace
