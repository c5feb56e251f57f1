// Old outputs moved aside and deleted behind the run: every entry but the
// marker leaves the folder at once, the folder beside it is gone once the
// deletions are waited for, and a folder left by an earlier run is deleted
// only when it carries the marker.
#include "shell/core/KivOutputRemoval.h"
#include "tests/common/FileTestUtil.h"
#include "tests/shell/KivShellTestUtil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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
    // Left by a killed run (its process id one no process has): with the
    // marker it goes, without it stays.
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "work/.Test-old-4194305-1/Test.marker", "m"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "work/.Test-old-4194305-1/x.mod", "x"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "work/.Test-old-4194306-1/mine.txt", "kept"));

    CStdString::CStringArray failures;
    {
        CKivOutputRemoval removal("Test.marker", "Test-old-", "moved aside\n");
        CStdString error;
        EXPECT_TRUE(removal.MoveAside(Folder(out), error)) << error.Str();
        EXPECT_EQ(kivtest::Entries(out), "Test.marker");
        removal.Wait(failures);
        EXPECT_EQ(failures.GetSize(), 0);
        EXPECT_EQ(kivtest::Entries(temp / "work"), ".Test-old-4194306-1;out");
        EXPECT_EQ(migrix_test::ReadBytes(temp / "work/.Test-old-4194306-1/mine.txt"), "kept");

        // A second emptying of the same folder, then nothing waited for:
        // the removal's end waits.
        ASSERT_TRUE(migrix_test::WriteBytes(out / "again.mod", "a"));
        EXPECT_TRUE(removal.MoveAside(Folder(out), error)) << error.Str();
        EXPECT_EQ(kivtest::Entries(out), "Test.marker");
    }
    EXPECT_EQ(kivtest::Entries(temp / "work"), ".Test-old-4194306-1;out");
}

// A run killed while it moved entries aside or deleted them leaves a folder
// of the name MoveAside gives, with its marker or holding no file (the
// marker goes last): each is deleted. A folder of another name, one that
// holds a file and no marker, or a file of that name, is the user's.
TEST(KivOutputRemoval, WhatAKilledRunLeftIsDeletedAndNothingElse)
{
    const struct
    {
        const char* entry; // below work/; a trailing '/' makes a folder
        bool bDeleted;
    } cases[] = {
        {".Test-old-4194307-1/", true},                 // killed before the marker was in
        {".Test-old-4194307-2/F001/deep/", true},       // killed while the folders went
        {".Test-old-4194307-3/Test.marker", true},      // killed before the deletion
        {".Test-old-4194307-4/mine.txt", false},        // a file and no marker
        {".Test-old-notes/", false},                    // another name
        {".Test-old-4194307-5x/", false},               // another name
        {".Test-old--1/", false},                       // no process id
        {"Test-old-7-6/", false},                       // not hidden
        {".Test-old-4194307-7", false},                 // a file
        {".Test-old-4194307-8/sub/Test.marker", false}, // the marker not in the folder itself
    };
    migrix_test::TempDir temp;
    for (const auto& c : cases)
    {
        const std::string entry = c.entry;
        if (entry.back() == '/')
            std::filesystem::create_directories(temp / "work" / entry);
        else
            ASSERT_TRUE(migrix_test::WriteBytes(temp / "work" / entry, "x"));
    }
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "work/.Test-old-4194307-3/F001/a.mod", "a"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "work/out/Test.marker", "m"));

    // Emptying a folder beside them looks for them, as every run does.
    CKivOutputRemoval removal("Test.marker", "Test-old-", "moved aside\n");
    CStdString error;
    EXPECT_TRUE(removal.MoveAside(Folder(temp / "work/out"), error)) << error.Str();
    CStdString::CStringArray failures;
    removal.Wait(failures);
    EXPECT_EQ(failures.GetSize(), 0);
    EXPECT_EQ(kivtest::Entries(temp / "work/out"), "Test.marker");
    for (const auto& c : cases)
    {
        const std::string entry = c.entry;
        const std::string top = entry.substr(0, entry.find('/'));
        EXPECT_EQ(std::filesystem::exists(temp / "work" / top), !c.bDeleted) << entry;
        if (!c.bDeleted && entry.back() != '/')
        {
            EXPECT_EQ(migrix_test::ReadBytes(temp / "work" / entry), "x") << entry;
        }
    }
}

// A link named like a folder moved aside, leading to another project's
// output folder with its marker, is neither followed nor removed; a leftover
// whose process still runs (another run emptying its folders beside) stays
// until that process has ended; and the deletion of a leftover removes a
// link in it as a link, never what it leads to.
TEST(KivOutputRemoval, LinksAndTheFoldersOfRunningProcessesAreNotTouched)
{
    migrix_test::TempDir temp;
    const std::filesystem::path work = temp / "work";
    const std::filesystem::path other = temp / "other/out";
    ASSERT_TRUE(migrix_test::WriteBytes(other / "Test.marker", "m"));
    ASSERT_TRUE(migrix_test::WriteBytes(other / "A.java", "other project"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "kept/notes.txt", "mine"));
    ASSERT_TRUE(migrix_test::WriteBytes(work / "out/Test.marker", "m"));
    std::filesystem::create_directories(work);
    std::filesystem::create_directory_symlink(other, work / ".Test-old-4194311-1");
    ASSERT_TRUE(migrix_test::WriteBytes(work / ".Test-old-4194312-1/Test.marker", "m"));
    std::filesystem::create_directory_symlink(temp / "kept", work / ".Test-old-4194312-1/link");
    std::filesystem::create_symlink(temp / "kept/notes.txt", work / ".Test-old-4194312-1/file-link");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        for (;;)
            ::pause();
    }
    const std::string running = ".Test-old-" + std::to_string(child) + "-1";
    ASSERT_TRUE(migrix_test::WriteBytes(work / running / "Test.marker", "m"));
    ASSERT_TRUE(migrix_test::WriteBytes(work / running / "x.mod", "x"));

    CKivOutputRemoval removal("Test.marker", "Test-old-", "moved aside\n");
    CStdString error;
    CStdString::CStringArray failures;
    EXPECT_TRUE(removal.MoveAside(Folder(work / "out"), error)) << error.Str();
    removal.Wait(failures);
    EXPECT_EQ(failures.GetSize(), 0);
    const std::string link = ".Test-old-4194311-1";
    EXPECT_EQ(kivtest::Entries(work), running < link ? running + ";" + link + ";out" : link + ";" + running + ";out");
    EXPECT_TRUE(std::filesystem::is_symlink(work / ".Test-old-4194311-1"));
    EXPECT_EQ(kivtest::Entries(other), "A.java;Test.marker");
    EXPECT_EQ(migrix_test::ReadBytes(other / "A.java"), "other project");
    EXPECT_EQ(kivtest::Entries(temp / "kept"), "notes.txt");
    EXPECT_EQ(migrix_test::ReadBytes(temp / "kept/notes.txt"), "mine");
    EXPECT_EQ(kivtest::Entries(work / running), "Test.marker;x.mod");

    // Once that process has ended its leftover is one like any other.
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(removal.MoveAside(Folder(work / "out"), error)) << error.Str();
    removal.Wait(failures);
    EXPECT_EQ(failures.GetSize(), 0);
    EXPECT_EQ(kivtest::Entries(work), ".Test-old-4194311-1;out");
    EXPECT_EQ(kivtest::Entries(other), "A.java;Test.marker");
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

// An entry whose name holds a backslash has no path to move it by: the
// others go aside, it stays for the caller to delete in place, the answer
// names it, and what its name spells as a path is not touched.
TEST(KivOutputRemoval, AnEntryNamedWithABackslashStaysAndIsNamed)
{
    migrix_test::TempDir temp;
    const std::filesystem::path out = temp / "work/out";
    ASSERT_TRUE(migrix_test::WriteBytes(out / "Test.marker", "m"));
    ASSERT_TRUE(migrix_test::WriteBytes(out / "a.mod", "a"));
    ASSERT_TRUE(migrix_test::WriteBytes(out / "..\\keep", "entry"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "work/keep/x.txt", "beside"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "keep", "outside"));

    CKivOutputRemoval removal("Test.marker", "Test-old-", "moved aside\n");
    CStdString error;
    EXPECT_FALSE(removal.MoveAside(Folder(out), error));
    EXPECT_NE(error.Find((out / "..\\keep").string().c_str()), -1) << error.Str();
    EXPECT_EQ(kivtest::Entries(out), "..\\keep;Test.marker");
    CStdString::CStringArray failures;
    removal.Wait(failures);
    EXPECT_EQ(failures.GetSize(), 0);
    EXPECT_EQ(migrix_test::ReadBytes(temp / "work/keep/x.txt"), "beside");
    EXPECT_EQ(migrix_test::ReadBytes(temp / "keep"), "outside");
}
