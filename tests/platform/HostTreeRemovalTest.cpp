// Deleting a folder tree never walks through a link: links below it go
// themselves and what they lead to stays; a folder that is itself a link is
// refused and left with its target.
#include "platform/HostTreeRemoval.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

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

namespace {

// The state of the tree below the folder, without the entry skip names.
std::map<std::string, std::string> TreeState(const fs::path& root, const fs::path& skip = fs::path())
{
    return migrix_test::TreeState(
        root, [&](const fs::directory_entry& entry) { return !skip.empty() && entry.path() == skip; });
}

// A folder three levels down, with what its entries' names would reach if
// they were read as paths beside it and above it.
struct SEmptyFixture
{
    migrix_test::TempDir temp;
    fs::path folder = temp / "p/q/r/out";

    SEmptyFixture()
    {
        fs::create_directories(folder);
        for (const char* file : {"p/q/r/kept.txt", "p/q/kept.txt", "outside47/notes.txt", "outside47/deep/more.txt",
                                 "p/q/r/sibling/keep.txt", "file.txt"})
            EXPECT_TRUE(migrix_test::WriteBytes(temp / file, file));
    }
};

} // namespace

// The names a careless or hostile portfolio gives: each is one name, and the
// emptying removes that entry and nothing its name would reach as a path.
TEST(HostTreeRemoval, EmptyTakesEachEntryAsOneNameAndNeverLeavesTheFolder)
{
    const struct
    {
        const char* name;
        bool bFolder;
    } cases[] = {
        {"..\\..\\..\\outside47", true},
        {"..\\..\\..\\outside47", false},
        {"..\\sibling", true},
        {"..\\kept.txt", false},
        {"..\\..\\..\\file.txt", false},
        {"..\\", true},
        {"\\", false},
        {"a\\..\\..\\..\\..\\outside47\\notes.txt", false},
        {"...", true},
        {". ", false},
        {".. ", false},
        {"C:..\\x", false},
        {"*", false},
        {"?.*", true},
        {"name\nwith line", false},
        {"caf\xe9", false},
        {" lead and trail ", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.bFolder ? " (folder)" : " (file)"));
        SEmptyFixture fx;
        const fs::path entry = fx.folder / c.name;
        if (c.bFolder)
        {
            fs::create_directory(entry);
            ASSERT_TRUE(migrix_test::WriteBytes(entry / "inner.txt", "inner"));
        }
        else
            ASSERT_TRUE(migrix_test::WriteBytes(entry, "x"));
        const auto before = TreeState(fx.temp.Path(), fx.folder);
        for (const bool bFilesOnly : {true, false})
        {
            std::string error;
            EXPECT_TRUE(CHostTreeRemoval::Empty(fx.folder.string().c_str(), bFilesOnly, {}, error)) << error;
            EXPECT_EQ(TreeState(fx.temp.Path(), fx.folder), before) << "nothing outside the folder changes";
        }
        EXPECT_TRUE(fs::is_empty(fx.folder));
    }
}

// Links and long names below the folder: a link goes itself (files only
// keeps one that leads to a folder, as it keeps the folders), what it leads
// to stays; the kept names stay at the top only.
TEST(HostTreeRemoval, EmptyRemovesLinksThemselvesAndKeepsWhatItIsTold)
{
    SEmptyFixture fx;
    const std::string longName(255, 'n');
    ASSERT_TRUE(migrix_test::WriteBytes(fx.folder / longName, "long"));
    ASSERT_TRUE(migrix_test::WriteBytes(fx.folder / "sub" / longName / "x.txt", "deep"));
    ASSERT_TRUE(migrix_test::WriteBytes(fx.folder / "KEEP.Marker", "m"));
    ASSERT_TRUE(migrix_test::WriteBytes(fx.folder / "sub/keep.marker", "m"));
    fs::create_directory_symlink(fx.temp / "outside47", fx.folder / "to-outside");
    fs::create_directory_symlink(fx.temp / "outside47", fx.folder / "sub/..\\to-outside");
    fs::create_symlink(fx.temp / "file.txt", fx.folder / "to-file");
    fs::create_symlink(fx.temp / "missing", fx.folder / "dangling");
    fs::create_hard_link(fx.temp / "file.txt", fx.folder / "hard");
    const auto before = TreeState(fx.temp.Path(), fx.folder);

    std::string error;
    ASSERT_TRUE(CHostTreeRemoval::Empty(fx.folder.string().c_str(), true, {"keep.marker"}, error)) << error;
    EXPECT_EQ(TreeState(fx.temp.Path(), fx.folder), before);
    EXPECT_EQ(TreeState(fx.folder), (std::map<std::string, std::string>{
                                        {"KEEP.Marker", "m"},
                                        {"sub", "<dir>"},
                                        {"sub/" + longName, "<dir>"},
                                        {"sub/..\\to-outside", "<link " + (fx.temp / "outside47").string() + ">"},
                                        {"to-outside", "<link " + (fx.temp / "outside47").string() + ">"},
                                    }));

    ASSERT_TRUE(CHostTreeRemoval::Empty(fx.folder.string().c_str(), false, {"keep.marker"}, error)) << error;
    EXPECT_EQ(TreeState(fx.temp.Path(), fx.folder), before);
    EXPECT_EQ(TreeState(fx.folder), (std::map<std::string, std::string>{{"KEEP.Marker", "m"}}));

    // A folder that is not there is a failure that names it.
    EXPECT_FALSE(CHostTreeRemoval::Empty((fx.temp / "missing").string().c_str(), false, {}, error));
    EXPECT_NE(error.find((fx.temp / "missing").string()), std::string::npos) << error;
}

// Fuzzed names of backslashes, dots, spaces and odd bytes, as files,
// folders and links at random depths: whatever they spell, the emptying
// leaves everything outside the folder as it was and the folder empty.
TEST(HostTreeRemoval, EmptyOfFuzzedNamesLeavesEverythingOutsideAsItWas)
{
    const char alphabet[] = {'\\', '\\', '.', '.', '.', 'a', ' ', ':', '*', '\xe9', '/'};
    std::mt19937 engine(88);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        SEmptyFixture fx;
        std::vector<fs::path> folders{fx.folder};
        for (int i = 0; i < 40; ++i)
        {
            std::string name;
            const size_t length = 1 + engine() % 24;
            for (size_t k = 0; k < length; ++k)
            {
                const char ch = alphabet[engine() % sizeof alphabet];
                name += ch == '/' ? '\\' : ch;
            }
            if (engine() % 8 == 0)
                name = std::string(200 + engine() % 56, '.');
            if (name == "." || name == "..")
                continue;
            const fs::path where = folders[engine() % folders.size()] / name;
            std::error_code ec;
            if (fs::exists(fs::symlink_status(where)))
                continue;
            switch (engine() % 4)
            {
            case 0:
                if (fs::create_directory(where, ec))
                    folders.push_back(where);
                break;
            case 1:
                fs::create_directory_symlink(fx.temp / "outside47", where, ec);
                break;
            default:
                EXPECT_TRUE(migrix_test::WriteBytes(where, name));
                break;
            }
        }
        const auto before = TreeState(fx.temp.Path(), fx.folder);
        std::string error;
        EXPECT_TRUE(CHostTreeRemoval::Empty(fx.folder.string().c_str(), round % 2 == 0, {}, error)) << error;
        EXPECT_EQ(TreeState(fx.temp.Path(), fx.folder), before);
        EXPECT_TRUE(CHostTreeRemoval::Empty(fx.folder.string().c_str(), false, {}, error)) << error;
        EXPECT_EQ(TreeState(fx.temp.Path(), fx.folder), before);
        EXPECT_TRUE(fs::is_empty(fx.folder));
    }
}
