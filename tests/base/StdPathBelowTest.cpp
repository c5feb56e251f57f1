// Paths joined from a folder and a name stay in the folder, whatever the
// name spells.
#include "base/StdPathBelow.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The paths are judged by their text; the test creates none of them. A folder counts as below
// itself, case is ignored, and whole levels are compared, so "outside" is not below "out". Steps
// are followed to the end: "a\..\..\out\x.java" leaves the folder but comes back, and passes.
TEST(StdPathBelow, LiesBelowTakesTheStepsAsWritten)
{
    const struct
    {
        const char* folder;
        const char* path;
        bool bBelow;
    } cases[] = {
        {"\\p\\out\\", "\\p\\out\\a\\b.java", true},
        {"\\p\\out\\", "\\p\\out\\", true},
        {"\\p\\out", "\\p\\x.java", true}, // "out" is the folder's file name, not one of its levels
        {"\\p\\out\\", "\\p\\OUT\\x.java", true},
        {"\\p\\out\\", "\\p\\out\\a\\..\\x.java", true},
        {"\\p\\out\\", "\\p\\out\\.\\x.java", true},
        {"\\p\\out\\", "\\p\\out\\..\\x.java", false},
        {"\\p\\out\\", "\\p\\out\\a\\..\\..\\out\\x.java", true},
        {"\\p\\out\\", "\\p\\out\\..\\..\\..\\..\\etc\\x", false},
        {"\\p\\out\\", "\\p\\outside\\x.java", false},
        {"\\p\\out\\", "\\p\\x.java", false},
        {"\\p\\out\\", "/p/out/x.java", true},
        {"\\p\\out\\", "p\\out\\x.java", false},
        {"C:\\p\\", "C:\\p\\x", true},
        {"C:\\p\\", "c:\\p\\x", true},
        {"C:\\p\\", "D:\\p\\x", false},
        {"C:\\p\\", "\\p\\x", false},
        {"rel\\", "rel\\x", true},
        {"rel\\", "..\\rel\\x", false},
        {"\\", "\\x", true},
        {"\\p\\out\\", "", false},
    };
    for (const auto& c : cases)
    {
        // The trace names the pair being tested, since the failing line is the same for all the
        // rows.
        SCOPED_TRACE(std::string(c.folder) + " | " + c.path);
        EXPECT_EQ(CStdPathBelow::LiesBelow(CStdPath(c.folder), CStdPath(c.path)), c.bBelow);
    }
}

TEST(StdPathBelow, JoinRefusesANameThatClimbsOutOrIsRootedWithTheFolderAndTheName)
{
    const CStdPath folder("\\p\\out\\");
    const struct
    {
        const char* name;
        const char* joined; // nullptr: refused
    } cases[] = {
        {"a\\b.java", "\\p\\out\\a\\b.java"},
        {"a\\..\\b.java", "\\p\\out\\a\\..\\b.java"},
        {"x.java", "\\p\\out\\x.java"},
        {"..\\x.java", nullptr},
        {"..\\..\\..\\..\\ESC41.cbl", nullptr},
        {"a\\..\\..\\x", nullptr},
        {"\\etc\\passwd", nullptr},
        {"C:\\x", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A known value in the output shows that a refused join leaves the caller's path
        // unchanged.
        CStdPath joined("\\untouched\\");
        CStdString error;
        const bool bJoined = CStdPathBelow::Join(folder, CStdPath(c.name), joined, error);
        if (c.joined != nullptr)
        {
            EXPECT_TRUE(bJoined) << error.GetString();
            // Join and LiesBelow must agree: whatever Join accepts has to pass the other check as
            // well.
            EXPECT_TRUE(CStdPathBelow::LiesBelow(folder, joined));
            // The steps are joined as written, not shortened: "a\..\b.java" keeps its ".." in the
            // result.
            EXPECT_EQ(CStdPath(c.joined).GetPath(), joined.GetPath()) << joined.GetPath().GetString();
        }
        else
        {
            EXPECT_FALSE(bJoined) << joined.GetPath().GetString();
            EXPECT_EQ(joined.GetPath(), CStdPath("\\untouched\\").GetPath());
            // The message must hold both the folder and the name in host form, hence "/p/out/"
            // with forward slashes.
            EXPECT_NE(error.Find("/p/out/"), -1) << error.GetString();
            EXPECT_NE(error.Find(CStdPath(c.name).GetHostText().GetString()), -1) << error.GetString();
        }
    }
}

TEST(StdPathBelow, MirrorCarriesAPlaceOverOnlyFromBelowTheSourceFolder)
{
    migrix_test::TempDir temp;
    // The source folder is not created, so Mirror has to work out the place from the paths alone.
    const CStdPath source(CStdString(temp.Path() + "/src/"));
    const CStdPath target(CStdString(temp.Path() + "/out/"));
    CStdPath result;
    CStdString error;
    ASSERT_TRUE(
        CStdPathBelow::Mirror(source, CStdPath(CStdString(temp.Path() + "/src/batch/P.cbl")), target, result, error))
        << error.GetString();
    EXPECT_EQ(result.GetHostText(), CStdString(temp.Path() + "/out/batch/P.cbl"));
    // Mirror also creates the folder the result lies in, so a caller can write the file straight
    // away.
    EXPECT_TRUE(std::filesystem::is_directory(temp / "out/batch"));

    // The first file starts below src, but its two parent steps lead out again to P.cbl beside it;
    // the second lies in another folder; the third climbs above the temporary directory.
    for (const std::string file : {"/src/batch/../../P.cbl", "/elsewhere/P.cbl", "/src/../../P.cbl"})
    {
        SCOPED_TRACE(file);
        EXPECT_FALSE(CStdPathBelow::Mirror(source, CStdPath(CStdString(temp.Path() + file)), target, result, error));
        EXPECT_NE(error.Find("does not lie inside the folder"), -1) << error.GetString();
    }
    // The refused calls must not leave anything behind, neither in the target folder nor beside
    // the temporary directory.
    EXPECT_FALSE(std::filesystem::exists(temp / "out/P.cbl"));
    EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/../out"));
}

TEST(StdPathBelow, ARelativePathStaysInsideWhenNoStepClimbsAboveItsStart)
{
    // A path must not climb above its start at any step: "a\..\b.mod" goes one down and one up and
    // passes, while "a\..\..\b.mod" goes one too far. Rooted paths, paths with a drive and those
    // that end in a folder or a parent step are refused as well.
    const struct
    {
        const char* path;
        bool bInside;
    } cases[] = {
        {"a\\b.mod", true},       {"a/b.mod", true},     {"a\\..\\b.mod", true},
        {".\\b.mod", true},       {"..\\b.mod", false},  {"a\\..\\..\\b.mod", false},
        {"a/../../b.mod", false}, {"\\a\\b.mod", false}, {"C:a\\b.mod", false},
        {"a\\", false},           {"a\\..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStdPathBelow::StaysInside(CStdPath(c.path)), c.bInside) << c.path;
}
