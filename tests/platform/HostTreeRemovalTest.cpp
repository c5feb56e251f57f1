// Deleting a folder tree never walks through a link: links below it go
// themselves and what they lead to stays; a folder that is itself a link is
// refused and left with its target.
#include "platform/HostTreeRemoval.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(HostTreeRemoval, LinksBelowGoThemselvesAndTheirTargetsStay)
{
    migrix_test::TempDir temp;
    const fs::path tree = temp / "tree";
    const fs::path outside = temp / "outside";
    ASSERT_TRUE(migrix_test::WriteBytes(outside / "keep.txt", "keep"));
    ASSERT_TRUE(migrix_test::WriteBytes(outside / "sub/deep.txt", "deep"));
    ASSERT_TRUE(migrix_test::WriteBytes(tree / "marker", "m"));
    ASSERT_TRUE(migrix_test::WriteBytes(tree / "a/b/c/file.txt", "x"));
    fs::create_directory_symlink(outside, tree / "folder-link");
    fs::create_directory_symlink(outside, tree / "a/b/nested-link");
    fs::create_symlink(outside / "keep.txt", tree / "a/file-link");
    fs::create_symlink(temp / "missing", tree / "dangling");
    fs::create_hard_link(outside / "keep.txt", tree / "a/hard-link");

    std::string error;
    EXPECT_TRUE(CHostTreeRemoval::Remove(tree.string().c_str(), "marker", error)) << error;
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(migrix_test::ReadBytes(outside / "keep.txt"), "keep");
    EXPECT_EQ(migrix_test::ReadBytes(outside / "sub/deep.txt"), "deep");
    EXPECT_FALSE(fs::exists(temp / "missing"));
}

TEST(HostTreeRemoval, AFolderThatIsALinkOrNoFolderIsRefusedAndLeft)
{
    const struct
    {
        const char* name;
        bool bFolderLink; // a link to a folder, else a file
    } cases[] = {
        {"a link to a folder", true},
        {"a file", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        migrix_test::TempDir temp;
        const fs::path outside = temp / "outside";
        ASSERT_TRUE(migrix_test::WriteBytes(outside / "marker", "m"));
        ASSERT_TRUE(migrix_test::WriteBytes(outside / "keep.txt", "keep"));
        const fs::path named = temp / "aside";
        if (c.bFolderLink)
            fs::create_directory_symlink(outside, named);
        else
            ASSERT_TRUE(migrix_test::WriteBytes(named, "file"));
        EXPECT_FALSE(CHostTreeRemoval::IsRealFolder(named.string().c_str()));

        std::string error;
        EXPECT_FALSE(CHostTreeRemoval::Remove(named.string().c_str(), "marker", error));
        EXPECT_NE(error.find(named.string()), std::string::npos) << error;
        EXPECT_TRUE(fs::exists(fs::symlink_status(named)));
        EXPECT_EQ(migrix_test::ReadBytes(outside / "keep.txt"), "keep");
        EXPECT_EQ(migrix_test::ReadBytes(outside / "marker"), "m");
    }
    migrix_test::TempDir temp;
    fs::create_directories(temp / "real");
    EXPECT_TRUE(CHostTreeRemoval::IsRealFolder((temp / "real").string().c_str()));
    EXPECT_TRUE(CHostTreeRemoval::IsRealFolder((temp / "real/").string().c_str()));
}
