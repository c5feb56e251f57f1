// End-to-end: the program started on a project file, as a user or a script
// starts it. The shell with the test project (its jobs chosen by the file's
// plan) and the shell's generic program (the program's name and identity,
// a project without jobs; the client edition's program is tested with the
// edition) are copied into a temporary directory, so the
// summary file each leaves next to itself belongs to this test alone, and
// started there with posix_spawn; the test reads what they printed and
// wrote and their exit codes.
#include "shell/core/KivGenericApp.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/common/WaitTestUtil.h"
#include "tests/shell/KivShellTestUtil.h"
#include "tests/shell/fixtures/KivProjectTestUtil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

extern char** environ;

namespace {

struct RunResult
{
    int nExitCode = -1; // -1 when the program did not end normally
    std::string out;
    std::string err;
};

// The environment of the started program: pBase (this process's environment
// when null), with the user's configuration folder in the given directory, so
// that no test writes into the real one.
std::vector<std::string> ProgramEnvironment(const std::string& configDir, const std::vector<std::string>* pBase)
{
    std::vector<std::string> env;
    auto keep = [&env](const std::string& entry) {
        if (entry.rfind("XDG_CONFIG_HOME=", 0) != 0)
            env.push_back(entry);
    };
    if (pBase != nullptr)
    {
        for (const std::string& entry : *pBase)
            keep(entry);
    }
    else
    {
        for (char** e = environ; e != nullptr && *e != nullptr; ++e)
            keep(*e);
    }
    env.push_back("XDG_CONFIG_HOME=" + configDir);
    return env;
}

// This process's environment without the variables that name a display,
// so that a program started without a project file finds none.
std::vector<std::string> EnvironmentWithoutDisplay()
{
    std::vector<std::string> variables;
    for (char** p = environ; *p != nullptr; ++p)
    {
        const std::string variable(*p);
        if (variable.rfind("DISPLAY=", 0) != 0 && variable.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            variable.rfind("QT_QPA_PLATFORM=", 0) != 0)
            variables.push_back(variable);
    }
    return variables;
}

// Starts the program in directory cwd with its output in files and its
// configuration folder at cwd/config; while it runs, whileRunning may act on
// it (given its pid and the output path). pEnvironment replaces this
// process's environment when given.
RunResult Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                const std::function<void(pid_t, const std::string&)>& whileRunning = {},
                const std::vector<std::string>* pEnvironment = nullptr)
{
    std::vector<std::string> env = ProgramEnvironment(cwd + "/config", pEnvironment);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string outPath = cwd + "/stdout.txt";
    const std::string errPath = cwd + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    RunResult result;
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
    {
        ADD_FAILURE() << "posix_spawn failed: " << rc;
        return result;
    }
    if (whileRunning)
        whileRunning(pid, outPath);

    int status = 0;
    if (!migrix_test::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) != 0; }))
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "waited " << migrix_test::kHangLimit.count() << " s for the program to end; it wrote:\n"
                      << migrix_test::ReadBytes(outPath);
    }
    if (WIFEXITED(status))
        result.nExitCode = WEXITSTATUS(status);
    result.out = migrix_test::ReadBytes(outPath);
    result.err = migrix_test::ReadBytes(errPath);
    return result;
}

// Waits until the output file holds the text; a failure naming the text and
// what the file holds if it does not within the hang limit.
testing::AssertionResult WaitForOutput(const std::string& path, const std::string& text)
{
    if (migrix_test::WaitUntil([&] { return kivtest::Contains(migrix_test::ReadBytes(path), text); }))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "waited " << migrix_test::kHangLimit.count() << " s for '" << text
                                       << "' in the output:\n"
                                       << migrix_test::ReadBytes(path);
}

std::string CopyProgram(const char* source, const migrix_test::TempDir& temp, const std::string& name)
{
    const std::string target = temp / name;
    std::filesystem::copy_file(source, target);
    std::filesystem::permissions(target, std::filesystem::perms::owner_all);
    return target;
}

class KivBatchRunE2ETest : public ::testing::Test
{
protected:
    void SetUp() override { program = CopyProgram(KIV_E2E_APP, temp, "shell_e2e_app"); }
    void TearDown() override { CKivRunTimeInfo::GetShell().ResetShell(); }

    // Writes the project file with the plan; the logging directory exists
    // unless told otherwise.
    std::string WriteProject(const std::string& plan, bool bCreateLogDir = true)
    {
        if (bCreateLogDir)
            std::filesystem::create_directories(temp / "log");
        CKivTestProject project;
        project.InitForTest();
        project.SetStringOption(CKivTestProject::PlanOption(), plan.c_str());
        project.SetGroupPath(CKivTestProject::LoggingGroup(), CStdString((temp / "log/").c_str()));
        const std::string path = temp / "project.xml";
        EXPECT_TRUE(project.Save(CStdPath(path.c_str())));
        return path;
    }
    std::string Summary() const { return migrix_test::ReadBytes(temp / "shell_e2e_app.out"); }
    std::string CsvLog() const
    {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(temp / "log"))
            if (entry.path().filename().string().rfind("Log", 0) == 0)
                text += migrix_test::ReadBytes(entry.path().string());
        return text;
    }

    migrix_test::TempDir temp;
    std::string program;
};

TEST_F(KivBatchRunE2ETest, RunsTheProjectAndReportsOnConsoleSummaryAndLog)
{
    struct Case
    {
        const char* plan;
        int nExitCode;
        const char* console;        // a line the console shows
        const char* summary;        // the summary's last lines
        const char* logLine;        // a line of the CSV log (after its level and time)
    };
    const Case cases[] = {
        {"ok,warn", 0, "Warning [1] Job 'Step 2' skipped a file.\n",
         "Stopping application...\nStopped (warnings: 1, errors: 0, fatals: 0).\n",
         ";\"Job 'Step 2' skipped a file.\"\n"},
        {"ok,error", 1, "Error [1] Job 'Step 2' could not convert a file!\n",
         "Job 'Step 2' could not convert a file!\nStopping job 'Step 2'...\nStopping application...\n"
         "Stopped (warnings: 0, errors: 1, fatals: 0).\n",
         ";\"Job 'Step 2' could not convert a file!\"\n"},
        {"fail,ok", 2, "Error [0] Job 'Step 1' failed!\n",
         "Job 'Step 1' failed!\nStopping job 'Step 1'...\nStopping application...\n"
         "Stopped (warnings: 0, errors: 1, fatals: 0).\n",
         "3;\"@ 00:00:0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.plan);
        std::filesystem::remove_all(temp / "log");
        const std::string project = WriteProject(c.plan);
        const RunResult run = Spawn(program, {project}, temp.Path());

        EXPECT_EQ(run.nExitCode, c.nExitCode);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(kivtest::Contains(run.out, "Notify [0] Job 'Step 1' did its work.\n") == (c.plan[0] == 'o'));
        EXPECT_TRUE(kivtest::Contains(run.out, c.console)) << run.out;
        EXPECT_FALSE(kivtest::Contains(run.out, "Auto [")); // progress messages are not shown

        const std::string summary = Summary();
        EXPECT_EQ(summary.rfind("Tool: Shell Test\nStarting application (2 jobs)...\nStarting job 'Step 1'...\n", 0),
                  0u)
            << summary;
        EXPECT_TRUE(summary.size() >= std::string(c.summary).size() &&
                    summary.compare(summary.size() - std::string(c.summary).size(), std::string::npos, c.summary) == 0)
            << summary;

        const std::string log = CsvLog();
        EXPECT_EQ(log.rfind("Level;Time;Message\n0;\"@ 00:00:0", 0), 0u) << log;
        EXPECT_TRUE(kivtest::Contains(log, c.logLine)) << log;
    }
    // The run remembered its project in the user's configuration folder.
    EXPECT_EQ(migrix_test::ReadBytes(temp / "config/shell_e2e_app/shell_e2e_app.cfg"),
              CStdPath((temp / "project.xml").c_str()).GetHostText().Str() + "\n");
    EXPECT_FALSE(std::filesystem::exists(temp / "shell_e2e_app.cfg"));
}

TEST_F(KivBatchRunE2ETest, InterruptCancelsTheRunningJob)
{
    const std::string project = WriteProject("cancel,ok");
    const RunResult run = Spawn(program, {project}, temp.Path(), [](pid_t pid, const std::string& out) {
        ASSERT_TRUE(WaitForOutput(out, "is waiting for cancel"));
        ::kill(pid, SIGINT);
    });
    EXPECT_EQ(run.nExitCode, 3);
    EXPECT_TRUE(kivtest::Contains(run.out, "Fatal [0] Application is cancelled!\n")) << run.out;
    EXPECT_FALSE(kivtest::Contains(run.out, "Step 2"));
    const std::string summary = Summary();
    EXPECT_TRUE(kivtest::Contains(summary, "\nApplication is cancelled!\nPlease wait...\nStopping application...\n"))
        << summary;
    EXPECT_TRUE(kivtest::Contains(summary, "Stopped (warnings: 0, errors: 0, fatals: 1).\n"));
    EXPECT_FALSE(kivtest::Contains(summary, "Step 2"));
}

// A job that never looks at the cancel flag does not hold the program: a
// termination signal, or a second interrupt, ends it within the grace
// period with the exit code of a cancelled run.
TEST_F(KivBatchRunE2ETest, ACancelledRunThatDoesNotStopEndsTheProgramWithinSeconds)
{
    const std::string project = WriteProject("busy,ok");
    for (const bool bTwice : {false, true})
    {
        SCOPED_TRACE(bTwice ? "interrupted twice" : "terminated once");
        const auto start = std::chrono::steady_clock::now();
        const RunResult run = Spawn(program, {project}, temp.Path(), [bTwice](pid_t pid, const std::string& out) {
            ASSERT_TRUE(WaitForOutput(out, "is busy"));
            ::kill(pid, bTwice ? SIGINT : SIGTERM);
            if (bTwice)
            {
                ASSERT_TRUE(WaitForOutput(out, "Application is cancelled!"));
                ::kill(pid, SIGINT);
            }
        });
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(run.nExitCode, 3);
        // The job sleeps two minutes.
        EXPECT_LT(seconds, 30);
        EXPECT_TRUE(kivtest::Contains(run.out, "Fatal [0] Application is cancelled!\n")) << run.out;
        EXPECT_TRUE(kivtest::Contains(run.err, bTwice ? "The run was cancelled a second time: the program ends"
                                                      : "seconds after the cancel request: the program ends"))
            << run.err;
        EXPECT_FALSE(kivtest::Contains(run.out, "was not stopped"));
        EXPECT_FALSE(kivtest::Contains(run.out, "Step 2"));
    }
}

TEST_F(KivBatchRunE2ETest, MissingDirectoriesAreCountedAndNamedOnStandardErrorAndTheRunGoesOn)
{
    // Neither the logging directory (made by the run) nor the work directory exists.
    CKivTestProject project;
    project.InitForTest();
    project.SetStringOption(CKivTestProject::PlanOption(), "ok");
    project.SetGroupPath(CKivTestProject::LoggingGroup(), CStdString((temp / "log/").c_str()));
    project.SetGroupPath(CKivTestProject::WorkGroup(), CStdString((temp / "work/").c_str()));
    const std::string path = temp / "project.xml";
    ASSERT_TRUE(project.Save(CStdPath(path.c_str())));

    const RunResult run = Spawn(program, {path}, temp.Path());
    EXPECT_EQ(run.err, "Found 2 missing directories. Continuing anyway.\n"
                       "  I/O: '" +
                           temp.Path() +
                           "/work/' (\\Work\\Work Directory\\)\n"
                           "  Output: '" +
                           temp.Path() + "/log/' (\\Logging\\Logging Directory\\)\n");
    EXPECT_EQ(run.nExitCode, 0);
    EXPECT_TRUE(kivtest::Contains(run.out, "Notify [0] Job 'Step 1' did its work.\n"));
}

TEST_F(KivBatchRunE2ETest, AnOutputFolderThatIsAnInputFolderSpelledAnotherWayIsRefusedBeforeAnyJob)
{
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "src/a.cbl", "a"));
    CKivTestProject project;
    project.InitForTest();
    project.SetStringOption(CKivTestProject::PlanOption(), "ok");
    project.SetGroupPath(CKivTestProject::InputGroup(), CStdString((temp / "src/").c_str()));
    project.SetGroupPath(CKivTestProject::WorkGroup(), CStdString((temp / "log/..\\SRC\\").c_str()));
    project.SetGroupPath(CKivTestProject::LoggingGroup(), CStdString((temp / "log/").c_str()));
    project.SetCleanupPath(CKivTestProject::LoggingGroup(), true);
    const std::string path = temp / "project.xml";
    ASSERT_TRUE(project.Save(CStdPath(path.c_str())));

    const RunResult run = Spawn(program, {path}, temp.Path());
    EXPECT_EQ(run.nExitCode, 2);
    const std::string clash = "Error [-] Output folder '" + temp.Path() +
                              "/log/../SRC/' of '\\Work\\Work Directory\\' "
                              "is the input folder '" +
                              temp.Path() + "/src/' of '\\Input\\Input Directory\\'!\n";
    EXPECT_TRUE(kivtest::Contains(run.out, clash)) << run.out;
    EXPECT_FALSE(kivtest::Contains(run.out, "Step 1")) << run.out;
    EXPECT_TRUE(kivtest::Contains(run.err, "Could not start the application: No job is run: ")) << run.err;
    EXPECT_TRUE(std::filesystem::exists(temp / "src/a.cbl"));
}

TEST_F(KivBatchRunE2ETest, ProjectFileThatCannotBeOpenedEndsWithAnError)
{
    const std::string missing = temp / "missing.xml";
    RunResult run = Spawn(program, {missing}, temp.Path());
    EXPECT_EQ(run.nExitCode, 2);
    // The path as the host writes it, and the reason.
    EXPECT_EQ(run.err, "File Open Error ('" + missing + "'): Could not read settings! (no such file)\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(temp / "shell_e2e_app.out"));
    EXPECT_FALSE(std::filesystem::exists(temp / "config"));

    // A file of another application is refused as well.
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "other.xml",
                                        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                        "<kiv type=\"execpro\" name=\"Other\" version=\"1.0\" description=\"\">\n"
                                        "   <option name=\"Options\" type=\"group\" subtype=\"normal\"/>\n"
                                        "</kiv>\n"));
    run = Spawn(program, {temp / "other.xml"}, temp.Path());
    EXPECT_EQ(run.nExitCode, 2);
    EXPECT_TRUE(kivtest::Contains(run.err, "Invalid application name, 'Shell Test' expected!")) << run.err;
}

TEST_F(KivBatchRunE2ETest, ApplicationThatCannotStartEndsWithAnError)
{
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "blocker", "a file where the log directory should go"));
    CKivTestProject project;
    project.InitForTest();
    project.SetStringOption(CKivTestProject::PlanOption(), "ok");
    project.SetGroupPath(CKivTestProject::LoggingGroup(), CStdString((temp / "blocker/log/").c_str()));
    const std::string path = temp / "project.xml";
    ASSERT_TRUE(project.Save(CStdPath(path.c_str())));

    const RunResult run = Spawn(program, {path}, temp.Path());
    EXPECT_EQ(run.nExitCode, 2);
    EXPECT_TRUE(kivtest::Contains(run.err, "Could not start the application: Could not create logging directory '"))
        << run.err;
    EXPECT_FALSE(kivtest::Contains(run.out, "did its work"));
    EXPECT_TRUE(kivtest::Contains(Summary(), "Stopped (warnings: 0, errors: 1, fatals: 0).\n"));
}

TEST(KivProgramE2ETest, RealProgramShowsUsageRefusesMissingFilesAndRunsItsProject)
{
    migrix_test::TempDir temp;
    const std::string program = CopyProgram(KIV_GENERIC_APP, temp, "VelderMigrix");

    // Without a display there is no main dialog: the usage line.
    const std::vector<std::string> noDisplay = EnvironmentWithoutDisplay();
    RunResult run = Spawn(program, {}, temp.Path(), {}, &noDisplay);
    EXPECT_EQ(run.nExitCode, 2);
    EXPECT_EQ(run.err, "Usage: VelderMigrix [--help] PROJECT-FILE\n");

    run = Spawn(program, {temp / "missing.xml"}, temp.Path());
    EXPECT_EQ(run.nExitCode, 2);
    EXPECT_TRUE(kivtest::Contains(run.err, "File Open Error ('")) << run.err;

    // A project file of the program itself: the generic project has no jobs.
    const std::string path = temp / "project.xml";
    {
        CKivGenericProject project;
        project.Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
        project.BuildOptionTree();
        project.SetDefaults();
        ASSERT_TRUE(project.Save(CStdPath(path.c_str())));
    }
    run = Spawn(program, {path}, temp.Path());
    EXPECT_EQ(run.nExitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(migrix_test::ReadBytes(temp / "VelderMigrix.out"), "Tool: Q7 | Velder Migrix\n"
                                                                 "Starting application (0 jobs)...\n"
                                                                 "Stopping application...\n"
                                                                 "Stopped (warnings: 0, errors: 0, fatals: 0).\n");
    CKivRunTimeInfo::GetShell().ResetShell();
}

TEST(KivProgramE2ETest, CommandLineIsCheckedAndHelpTellsExitCodesAndWhereTheSummaryGoes)
{
    migrix_test::TempDir temp;
    const std::string program = CopyProgram(KIV_GENERIC_APP, temp, "VelderMigrix");
    const std::string usage = "Usage: VelderMigrix [--help] PROJECT-FILE\n";
    const struct
    {
        std::vector<std::string> args;
        int nExitCode;
        std::string err; // standard error, exactly
    } refusals[] = {
        {{"-v"}, 2, "VelderMigrix: unknown option '-v'\n" + usage},
        {{"--bogus", "project.xml"}, 2, "VelderMigrix: unknown option '--bogus'\n" + usage},
        {{"project.xml", "--bogus"}, 2, "VelderMigrix: unknown option '--bogus'\n" + usage},
        {{"a.xml", "b.xml"}, 2, "VelderMigrix: only one project file can be given ('b.xml' is one too many)\n" + usage},
    };
    for (const auto& r : refusals)
    {
        const RunResult run = Spawn(program, r.args, temp.Path());
        EXPECT_EQ(run.nExitCode, r.nExitCode) << r.args[0];
        EXPECT_EQ(run.err, r.err);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(temp / "VelderMigrix.out"));

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--bogus", "--help", "x.xml"}})
    {
        const RunResult run = Spawn(program, args, temp.Path());
        EXPECT_EQ(run.nExitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind(usage, 0), 0u) << run.out;
        EXPECT_TRUE(kivtest::Contains(run.out, "The summary of a run is written to " +
                                                   (temp / "VelderMigrix.out").string() + ".\n"))
            << run.out;
        EXPECT_TRUE(
            kivtest::Contains(run.out, "kept in " + (temp / "config/VelderMigrix/VelderMigrix.cfg").string() + ".\n"))
            << run.out;
        EXPECT_TRUE(kivtest::Contains(run.out, "Exit codes:\n  0 ")) << run.out;
        EXPECT_TRUE(kivtest::Contains(run.out, "  3  the run was cancelled")) << run.out;
    }
    // A file named "-x.xml" after "--" is a file, not an option.
    const RunResult dashed = Spawn(program, {"--", "-x.xml"}, temp.Path());
    EXPECT_EQ(dashed.nExitCode, 2);
    EXPECT_TRUE(kivtest::Contains(dashed.err, "/-x.xml'): Could not read settings! (no such file)\n")) << dashed.err;
}

TEST(KivProgramE2ETest, RelativeProjectPathIsTheUsersAndAFailedStartLeavesNoSummary)
{
    // The program lives in bin/, the user works in work/.
    migrix_test::TempDir temp;
    std::filesystem::create_directories(temp / "bin");
    std::filesystem::create_directories(temp / "work/sub");
    const std::string program = CopyProgram(KIV_GENERIC_APP, temp, "bin/VelderMigrix");
    {
        CKivGenericProject project;
        project.Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
        project.BuildOptionTree();
        project.SetDefaults();
        ASSERT_TRUE(project.Save(CStdPath((temp / "work/project.xml").c_str())));
    }
    const std::string work = temp / "work";
    const std::string summary = temp / "bin/VelderMigrix.out";
    for (const char* relative : {"project.xml", "./project.xml", "sub/../project.xml"})
    {
        std::filesystem::remove(summary);
        const RunResult run = Spawn(program, {relative}, work);
        EXPECT_EQ(run.nExitCode, 0) << relative << ": " << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(std::filesystem::exists(summary)) << relative;
        // The recent-projects file holds the absolute path of the file used.
        EXPECT_EQ(migrix_test::ReadBytes(work + "/config/VelderMigrix/VelderMigrix.cfg"),
                  CStdPath((work + "/project.xml").c_str()).GetHostText().Str() + "\n")
            << relative;
    }
    EXPECT_FALSE(std::filesystem::exists(temp / "bin/VelderMigrix.cfg"));
    EXPECT_FALSE(std::filesystem::exists(work + "/VelderMigrix.cfg"));

    // A project file that is named like the summary and lies beside the
    // program is neither removed as an earlier summary nor written over.
    const std::string named = temp / "bin/VelderMigrix.out";
    std::filesystem::copy_file(work + "/project.xml", named, std::filesystem::copy_options::overwrite_existing);
    const std::string projectBytes = migrix_test::ReadBytes(named);
    const RunResult itself = Spawn(program, {"../bin/VelderMigrix.out"}, work);
    EXPECT_EQ(itself.nExitCode, 0) << itself.err;
    EXPECT_EQ(migrix_test::ReadBytes(named), projectBytes);
    std::filesystem::remove(named);
    ASSERT_EQ(Spawn(program, {"project.xml"}, work).nExitCode, 0);

    // A run that cannot open its project leaves no summary of the run before.
    ASSERT_TRUE(std::filesystem::exists(summary));
    const RunResult failed = Spawn(program, {"missing.xml"}, work);
    EXPECT_EQ(failed.nExitCode, 2);
    EXPECT_EQ(failed.err, "File Open Error ('" + work + "/missing.xml'): Could not read settings! (no such file)\n");
    EXPECT_FALSE(std::filesystem::exists(summary));
    CKivRunTimeInfo::GetShell().ResetShell();
}

} // namespace
