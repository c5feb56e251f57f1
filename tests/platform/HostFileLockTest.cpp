// The lock one holder at a time takes on a file: held, it is refused to
// every other taker with the holder's text; released, the file is gone and
// the next taker gets it; a holder killed while it holds it leaves the file
// but not the lock.
#include "platform/HostFileLock.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

TEST(HostFileLock, OneHolderAtATimeAndTheFileGoesWithTheLock)
{
    migrix_test::TempDir temp;
    const std::string file = (temp / "out/run.lock").string();
    std::filesystem::create_directories(temp / "out");

    CHostFileLock first;
    std::string text;
    ASSERT_EQ(first.Take(file.c_str(), "first\n", text), CHostFileLock::LOCK_TAKEN) << text;
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(migrix_test::ReadBytes(file), "first\n");

    // Another taker, in this process too, finds it held and reads who holds it.
    CHostFileLock second;
    EXPECT_EQ(second.Take(file.c_str(), "second\n", text), CHostFileLock::LOCK_HELD);
    EXPECT_EQ(text, "first\n");
    EXPECT_FALSE(second.IsHeld());

    first.Release();
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(second.Take(file.c_str(), "second\n", text), CHostFileLock::LOCK_TAKEN) << text;
    EXPECT_EQ(migrix_test::ReadBytes(file), "second\n");
    second.Release();
    {
        // A holder that goes releases its lock.
        CHostFileLock third;
        EXPECT_EQ(third.Take(file.c_str(), "third\n", text), CHostFileLock::LOCK_TAKEN);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(second.Take(file.c_str(), "second\n", text), CHostFileLock::LOCK_TAKEN);

    // A folder that cannot hold the file: the reason.
    CHostFileLock none;
    EXPECT_EQ(none.Take((temp / "missing/run.lock").string().c_str(), "x\n", text), CHostFileLock::LOCK_FAILED);
    EXPECT_FALSE(text.empty());
}

TEST(HostFileLock, AHolderKilledLeavesTheFileButNotTheLock)
{
    migrix_test::TempDir temp;
    const std::string file = (temp / "run.lock").string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        CHostFileLock lock;
        std::string text;
        const bool bTaken = lock.Take(file.c_str(), "killed\n", text) == CHostFileLock::LOCK_TAKEN;
        const char byte = bTaken ? '1' : '0';
        if (::write(ready[1], &byte, 1) != 1 || !bTaken)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(byte, '1');

    CHostFileLock lock;
    std::string text;
    EXPECT_EQ(lock.Take(file.c_str(), "next\n", text), CHostFileLock::LOCK_HELD);
    EXPECT_EQ(text, "killed\n");
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(lock.Take(file.c_str(), "next\n", text), CHostFileLock::LOCK_TAKEN) << text;
    EXPECT_EQ(migrix_test::ReadBytes(file), "next\n");
}
