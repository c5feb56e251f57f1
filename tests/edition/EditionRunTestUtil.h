// The client program started on a copy of the bundled sample portfolio for
// the end-to-end tests, as ./scripts/run.sh starts it, with the shipped
// grammars, built-ins, queries and configuration tables beside it in the
// checkout's layout.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/common/FileTestUtil.h"

extern char** environ;

namespace edition_test {

namespace fs = std::filesystem;

struct SProgramRun
{
    int exitCode = -1;
    std::string out, err, summary;
};

// Copies the sample portfolio and the shipped grammars, built-ins, queries
// and configuration tables into the checkout's layout below the temporary
// folder: the copy's project file finds them as the sample's does. Returns
// the copy of the portfolio, whose project file a test may run without
// touching the checkout or another test's run.
fs::path CopySamplePortfolio(const migrix_test::TempDir& temp);

// Copies the program beside the sample (CopySamplePortfolio); change may
// alter the copy of the portfolio (and of the production folder beside it)
// afterwards.
void CopySample(const migrix_test::TempDir& temp, const std::function<void(const fs::path&)>& change = nullptr);

// Holds a run of the portfolio in its patch command: the command makes the
// file started, then waits until the file go is made (at most the hang
// limit).
void HoldInPatchCommand(const fs::path& portfolio, const fs::path& started, const fs::path& go);

// Starts the copied program in the temporary folder on the portfolio's
// project file (or another, given relative to the working directory), its
// output and errors into the files of the given names there; the process
// id, or -1.
inline pid_t StartSample(const migrix_test::TempDir& temp, const std::string& outName = "out.txt",
                         const std::string& errName = "err.txt",
                         const std::string& projectFile = "samples/portfolio/project.xml")
{
    const std::string program = temp / "bin" / "VelderMigrix";
    const std::string outPath = temp / outName;
    const std::string errPath = temp / errName;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, temp.Path().c_str());
    std::string project = projectFile;
    char* argv[] = {const_cast<char*>(program.c_str()), project.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Waits for the program StartSample started and reads what it wrote.
inline SProgramRun FinishSample(const migrix_test::TempDir& temp, pid_t pid, const std::string& outName = "out.txt",
                                const std::string& errName = "err.txt")
{
    SProgramRun run;
    if (pid <= 0)
        return run;
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = migrix_test::ReadBytes(temp / outName);
    run.err = migrix_test::ReadBytes(temp / errName);
    run.summary = migrix_test::ReadBytes(temp / "bin" / "VelderMigrix.out");
    return run;
}

// CopySample, then a run of the copy (StartSample, FinishSample).
inline SProgramRun RunSample(const migrix_test::TempDir& temp,
                             const std::function<void(const fs::path&)>& change = nullptr)
{
    CopySample(temp, change);
    return FinishSample(temp, StartSample(temp));
}

// Sets the value of the named option in the copy's project file.
inline void SetProjectValue(const fs::path& portfolio, const std::string& name, const std::string& value)
{
    const fs::path file = portfolio / "project.xml";
    std::string text = migrix_test::ReadBytes(file);
    const std::string key = "<option name=\"" + name + "\"";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << name;
    const size_t start = text.find("value=\"", at) + 7;
    const size_t end = text.find('"', start);
    text.replace(start, end - start, value);
    ASSERT_TRUE(migrix_test::WriteBytes(file, text));
}

// Switches the named job of the copy's project file on or off (its boolean
// option, not a group of the same name).
inline void SetProjectSwitch(const fs::path& portfolio, const std::string& name, bool on)
{
    const fs::path file = portfolio / "project.xml";
    std::string text = migrix_test::ReadBytes(file);
    const std::string key = "<option name=\"" + name + "\" type=\"boolean\" value=\"";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << name;
    const size_t start = at + key.size();
    text.replace(start, text.find('"', start) - start, on ? "true" : "false");
    ASSERT_TRUE(migrix_test::WriteBytes(file, text));
}

} // namespace edition_test
