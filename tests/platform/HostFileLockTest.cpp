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

// A lock name that is a link, or a file with other names, is refused and
// nothing is written, truncated or made through it: the file it leads to
// keeps its text, a dangling link makes no file, and the name stays as it
// was.
TEST(HostFileLock, ALinkOfTheLockNameIsRefusedAndNothingIsWrittenThroughIt)
{
    enum Shape
    {
        SYMLINK_TO_FILE,
        DANGLING_SYMLINK,
        HARD_LINK,
        SYMLINK_TO_FOLDER
    };
    const struct
    {
        const char* name;
        Shape shape;
        const char* reason;
    } cases[] = {
        {"a symbolic link to a file", SYMLINK_TO_FILE, "symbolic link"},
        {"a dangling symbolic link", DANGLING_SYMLINK, "symbolic link"},
        {"a hard link of a file", HARD_LINK, "other names"},
        {"a symbolic link to a folder", SYMLINK_TO_FOLDER, "symbolic link"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        migrix_test::TempDir temp;
        const std::filesystem::path target = temp / "elsewhere/source.cbl";
        const std::filesystem::path lock = temp / "out/run.lock";
        std::filesystem::create_directories(temp / "out");
        std::filesystem::create_directories(temp / "elsewhere/folder");
        if (c.shape != DANGLING_SYMLINK)
        {
            ASSERT_TRUE(migrix_test::WriteBytes(target, "mine\n"));
        }
        switch (c.shape)
        {
        case SYMLINK_TO_FILE:
        case DANGLING_SYMLINK:
            std::filesystem::create_symlink(target, lock);
            break;
        case HARD_LINK:
            std::filesystem::create_hard_link(target, lock);
            break;
        case SYMLINK_TO_FOLDER:
            std::filesystem::create_directory_symlink(temp / "elsewhere/folder", lock);
            break;
        }
        EXPECT_FALSE(CHostFileLock::IsPlainSingleFile(lock.string().c_str()));

        CHostFileLock taker;
        std::string text;
        EXPECT_EQ(taker.Take(lock.string().c_str(), "taker\n", text), CHostFileLock::LOCK_REFUSED);
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_FALSE(taker.IsHeld());
        taker.Release();
        if (c.shape == DANGLING_SYMLINK)
        {
            EXPECT_FALSE(std::filesystem::exists(target));
        }
        else
        {
            EXPECT_EQ(migrix_test::ReadBytes(target), "mine\n");
        }
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(lock)));
        EXPECT_TRUE(std::filesystem::is_empty(temp / "elsewhere/folder"));
    }

    // The lock file a holder made is one.
    migrix_test::TempDir temp;
    const std::string file = (temp / "run.lock").string();
    CHostFileLock holder;
    std::string text;
    ASSERT_EQ(holder.Take(file.c_str(), "holder\n", text), CHostFileLock::LOCK_TAKEN) << text;
    EXPECT_TRUE(CHostFileLock::IsPlainSingleFile(file.c_str()));
}
