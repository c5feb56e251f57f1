// Old outputs moved aside and deleted behind the run: every entry but the
// marker leaves the folder at once, the folder beside it is gone once the
// deletions are waited for, and a folder left by an earlier run is deleted
// only when it carries the marker.
#include "shell/core/KivOutputRemoval.h"
#include "tests/common/FileTestUtil.h"
#include "tests/shell/KivShellTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

CStdPath Folder(const std::filesystem::path& dir)
{
    return CStdPath(CStdString((dir.string() + "/").c_str()), true);
}

} // namespace

TEST(KivOutputRemoval, EntriesLeaveAtOnceAndTheFolderBesideIsDeletedBehind)
{
    migrix_test::TempDir temp;
    const std::filesystem::path out = temp / "work/out";
    ASSERT_TRUE(migrix_test::WriteBytes(out / "Test.marker", "m"));
    ASSERT_TRUE(migrix_test::WriteBytes(out / "a.mod", "a"));
    ASSERT_TRUE(migrix_test::WriteBytes(out / "F001/b.cbl", "b"));
    ASSERT_TRUE(migrix_test::WriteBytes(out / "F001/deep/c.ixm", "c"));
    // Left by a killed run: with the marker it goes, without it stays.
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "work/.Test-old-1-1/Test.marker", "m"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "work/.Test-old-1-1/x.mod", "x"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "work/.Test-old-2-1/mine.txt", "kept"));

    CStdString::CStringArray failures;
    {
        CKivOutputRemoval removal("Test.marker", "Test-old-", "moved aside\n");
        CStdString error;
        EXPECT_TRUE(removal.MoveAside(Folder(out), error)) << error.Str();
        EXPECT_EQ(kivtest::Entries(out), "Test.marker");
        removal.Wait(failures);
        EXPECT_EQ(failures.GetSize(), 0);
        EXPECT_EQ(kivtest::Entries(temp / "work"), ".Test-old-2-1;out");
        EXPECT_EQ(migrix_test::ReadBytes(temp / "work/.Test-old-2-1/mine.txt"), "kept");

        // A second emptying of the same folder, then nothing waited for:
        // the removal's end waits.
        ASSERT_TRUE(migrix_test::WriteBytes(out / "again.mod", "a"));
        EXPECT_TRUE(removal.MoveAside(Folder(out), error)) << error.Str();
        EXPECT_EQ(kivtest::Entries(out), "Test.marker");
    }
    EXPECT_EQ(kivtest::Entries(temp / "work"), ".Test-old-2-1;out");
}

TEST(KivOutputRemoval, AFolderWithoutParentOrThatCannotBeEmptiedIsRefused)
{
    CKivOutputRemoval removal("Test.marker", "Test-old-", "moved aside\n");
    CStdString error;
    EXPECT_FALSE(removal.MoveAside(CStdPath(CStdString("/"), true), error));
    EXPECT_FALSE(error.IsEmpty());
    // The home folder is never emptied, so never moved aside either.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    {
        EXPECT_FALSE(removal.MoveAside(CStdPath(CStdString((std::string(home) + "/").c_str()), true), error));
    }
    CStdString::CStringArray failures;
    removal.Wait(failures);
    EXPECT_EQ(failures.GetSize(), 0);
}

TEST(KivOutputRemoval, AFolderNamedInAnotherCaseHasEveryEntryMovedEvenNamesThatDifferInCaseOnly)
{
    migrix_test::TempDir temp;
    const std::filesystem::path out = temp / "work/out";
    ASSERT_TRUE(migrix_test::WriteBytes(out / "Test.marker", "m"));
    ASSERT_TRUE(migrix_test::WriteBytes(out / "a.mod", "a"));
    ASSERT_TRUE(migrix_test::WriteBytes(out / "A.mod", "A"));
    ASSERT_TRUE(migrix_test::WriteBytes(out / "Sub/b.cbl", "b"));
    CKivOutputRemoval removal("Test.marker", "Test-old-", "moved aside\n");
    CStdString error;
    EXPECT_TRUE(removal.MoveAside(Folder(temp / "WORK/Out"), error)) << error.Str();
    EXPECT_EQ(kivtest::Entries(out), "Test.marker");
    CStdString::CStringArray failures;
    removal.Wait(failures);
    EXPECT_EQ(failures.GetSize(), 0);
    EXPECT_EQ(kivtest::Entries(temp / "work"), "out");
}
