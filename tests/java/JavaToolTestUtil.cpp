/*
 * Runs compilers and the programs they build as child processes and turns the outcome into text
 * the tests can compare. Each helper builds an argument list and passes it to RunTool, which waits
 * for the child and reads its output file back. The two compile-and-run helpers start the program
 * after the compiler has returned exit code 0, otherwise they return the compiler's report behind
 * a prefix. The one state kept between calls is the cached answer of HaveCobc.
 */
#include "JavaToolTestUtil.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace javatest {

SToolRun RunTool(const std::vector<std::string>& arguments, const std::string& outputFile,
                 const std::string& workingDir)
{
    SToolRun run;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The spawned program finds the end of its arguments by this null pointer. The other entries
    // point into the caller's strings, which must stay alive until the spawn.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so descriptor 2 joins the file already open
    // as 1. Sharing one file offset keeps errors and output from overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Added after the open, so a relative output path still counts from the test's own directory.
    if (!workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return run;
    run.bStarted = true;
    int status = 0;
    // A child ended by a signal leaves the exit code at -1, which callers treat like any other
    // failure.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.nExitCode = WEXITSTATUS(status);
    std::ifstream in(outputFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

bool HaveJdk()
{
    const std::string scratch = (std::filesystem::temp_directory_path() / "migrix-jdk-version.txt").string();
    const bool ok =
        RunTool({"javac", "-version"}, scratch).nExitCode == 0 && RunTool({"java", "-version"}, scratch).nExitCode == 0;
    std::error_code ec;
    std::filesystem::remove(scratch, ec);
    return ok;
}

std::string ParseErrors(const std::vector<std::string>& files, const std::string& scratchDir)
{
    std::vector<std::string> arguments = {"javac", "-XDshould-stop.ifNoError=PARSE", "-XDshould-stop.ifError=PARSE",
                                          "-d", scratchDir + "/classes"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const SToolRun run = RunTool(arguments, scratchDir + "/javac-parse.txt");
    if (!run.bStarted)
        return "javac could not be started (scripts/setup.sh installs openjdk-17-jdk-headless)";
    // Empty text means success here, so a failure that printed nothing needs a text of its own.
    return run.nExitCode == 0 ? std::string() : run.output.empty() ? std::string("javac failed") : run.output;
}

std::string CompileAndRun(const std::vector<std::string>& files, const std::string& classDir,
                          const std::string& mainClass)
{
    std::vector<std::string> arguments = {"javac", "-nowarn", "-d", classDir};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const SToolRun compiled = RunTool(arguments, classDir + "/javac.txt");
    if (compiled.nExitCode != 0)
        return "javac: " + compiled.output;
    return RunTool({"java", "-cp", classDir, mainClass}, classDir + "/java.txt").output;
}

bool HaveCobc()
{
    static const bool have = RunTool({"cobc", "--version"}, "/dev/null").nExitCode == 0;
    return have;
}

std::string CobcCompileAndRun(const std::string& source, const std::string& dir,
                              const std::vector<std::string>& options)
{
    const std::filesystem::path path(source);
    const std::string binary = (std::filesystem::path(dir) / path.stem()).string();
    const std::string log = binary + ".log";
    std::vector<std::string> arguments = {"cobc", "-x", "-o", binary};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(source);
    const SToolRun compiled = RunTool(arguments, log);
    if (compiled.nExitCode != 0)
        return "cobc: " + compiled.output;
    // This run truncates the compiler's log; its text is already held in compiled.
    const SToolRun ran = RunTool({binary}, log, dir);
    if (ran.nExitCode != 0)
        return "cobc: exit code " + std::to_string(ran.nExitCode) + "\n" + ran.output;
    return ran.output;
}

} // namespace javatest
