// The summary file of a command-line run.
#include "shell/core/KivRunTimeInfo.h"
#include "shell/core/KivSummaryFile.h"
#include "tests/shell/KivShellTestUtil.h"

#include <gtest/gtest.h>

namespace {

// Takes the shell's shared run-time store through one short run, compares the whole summary
// written from it, then checks the default path's file name.
TEST(KivSummaryFileTest, KeepsProgressErrorsAndFatalsWithoutTheTimePrefix)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    store.ResetShell();
    store.StartApplication(1);
    store.Notify("a notification");
    store.Warning("a warning");
    // Brackets inside a text must survive the removal of the time prefix.
    store.Error("Could not read 'a[1]b'!");
    store.Fatal("lost");
    // Stops before the write because the last two expected lines come from the stop; the warning
    // appears there only as a count.
    store.StopApplication(true);

    migrix_test::TempDir temp;
    const std::string path = temp / "tool.out";
    ASSERT_TRUE(CKivSummaryFile::Write(CStdPath(path.c_str()), "Tool X", store));
    EXPECT_EQ(migrix_test::ReadBytes(path), "Tool: Tool X\n"
                                            "Starting application (1 job)...\n"
                                            "Could not read 'a[1]b'!\n"
                                            "lost\n"
                                            "Stopping application...\n"
                                            "Stopped (warnings: 1, errors: 1, fatals: 1).\n");
    // The store outlives this test, so its messages are cleared for the next one.
    store.ResetShell();
}

TEST(KivSummaryFileTest, LivesNextToTheProgramWithTheExtensionOut)
{
    const CStdPath path = CKivSummaryFile::GetDefaultPath();
    // Depends on the test program's own name.
    EXPECT_EQ(path.GetFileName(), "shell_tests.out");
}

} // namespace
