// End-to-end: the client program started on a copy of the bundled sample
// portfolio, as ./scripts/run.sh starts it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "tests/common/TestFiles.h"

extern char** environ;

namespace {

TEST(EditionProgramE2ETest, RunsTheSamplePortfolioInBatchAndLeavesItsLogAndSummary)
{
    namespace fs = std::filesystem;
    migrix_test::TempDir temp;
    fs::create_directories(temp / "bin");
    const std::string program = temp / "bin" / "VelderMigrix";
    fs::copy_file(KIV_MAIN_APP, program);
    fs::copy(fs::path(KIV_SAMPLES_DIR) / "portfolio", temp / "portfolio", fs::copy_options::recursive);
    fs::remove_all(temp / "portfolio" / "9 - Logging");  // of an earlier run in the checkout

    const std::string outPath = temp / "out.txt";
    const std::string errPath = temp / "err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, temp.Path().c_str());
    std::string project = "portfolio/project.xml";  // relative to the working directory
    char* argv[] = {const_cast<char*>(program.c_str()), project.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string err = migrix_test::ReadBytes(errPath);
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    // The project file matches the program's options: nothing to report
    // but the folders that the jobs would create.
    EXPECT_EQ(err.find("does not match"), std::string::npos) << err;
    EXPECT_EQ(migrix_test::ReadBytes(temp / "bin" / "VelderMigrix.out"),
              "Tool: Q7 | Velder Migrix\n"
              "Starting application (0 jobs)...\n"
              "Stopping application...\n"
              "Stopped (warnings: 0, errors: 0, fatals: 0).\n");
    // The logging folder lies in the project's own production environment.
    bool bLog = false;
    for (const auto& entry : fs::directory_iterator(temp / "portfolio" / "9 - Logging"))
        bLog = bLog || entry.path().extension() == ".csv";
    EXPECT_TRUE(bLog);
}

} // namespace
