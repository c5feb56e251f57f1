// A name that holds a backslash cannot be one name of the program's paths:
// no listing gives it, and CHostUnusableNames names it where it lies.
#include "platform/HostFileSystem.h"
#include "platform/HostUnusableNames.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Keeps the listing's order, so comparing the result checks the order of the entries too.
std::vector<std::string> Names(const std::vector<CHostDirEntry>& entries)
{
    std::vector<std::string> names;
    for (const CHostDirEntry& entry : entries)
        names.push_back(entry.name);
    return names;
}

} // namespace

TEST(HostUnusableNames, AListingLeavesOutEveryNameWithABackslashAndKeepsTheOthersAsTheyAre)
{
    migrix_test::TempDir temp;
    const fs::path dir = temp / "dir";
    // The backslash is an ordinary character to the file system here, so even "..\..\x.cbl" is one
    // file lying directly in dir.
    for (const char* name : {"..\\..\\x.cbl", "a\\b", "\\", "plain.cbl", "...", ". ", "C:x", "*", "caf\xe9"})
        ASSERT_TRUE(migrix_test::WriteBytes(dir / name, "x")) << name;
    fs::create_directory(dir / "..\\sub");
    fs::create_directory(dir / "sub");

    std::vector<CHostDirEntry> entries;
    ASSERT_EQ(CHostFileSystem::FindEntries((dir.string() + "/*").c_str(), entries), 0);
    // Names come in byte order: "*" (0x2A) before "." (0x2E), and ". " before "..." as a space is
    // 0x20. Folder "sub" stays although "..\sub" is dropped.
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"*", ". ", "...", "C:x", "caf\xe9", "plain.cbl", "sub"}));
    // A pattern that a backslash name would match gives nothing more.
    ASSERT_EQ(CHostFileSystem::FindEntries((dir.string() + "/a*").c_str(), entries), 0);
    // The seven entries of the first call must be gone. front() is evaluated only when the check
    // fails, so never on an empty vector.
    EXPECT_TRUE(entries.empty()) << Names(entries).front();
    // Only "..\..\x.cbl" ends this way; "plain.cbl" has an "n" before the dot.
    ASSERT_EQ(CHostFileSystem::FindEntries((dir.string() + "/*x.cbl").c_str(), entries), 0);
    EXPECT_TRUE(entries.empty());
}

TEST(HostUnusableNames, CollectNamesThemWhereAListingEntersAndNeverThroughALink)
{
    migrix_test::TempDir temp;
    const fs::path dir = temp / "dir";
    ASSERT_TRUE(migrix_test::WriteBytes(dir / "..\\..\\ESC41.cbl", "x"));
    ASSERT_TRUE(migrix_test::WriteBytes(dir / "batch/a\\b.cbl", "x"));
    ASSERT_TRUE(migrix_test::WriteBytes(dir / "batch/ok.cbl", "x"));
    // Below a folder of such a name, and below a link, nothing is looked at.
    ASSERT_TRUE(migrix_test::WriteBytes(dir / "..\\up/c\\d.cbl", "x"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "elsewhere/e\\f.cbl", "x"));
    fs::create_directory_symlink(temp / "elsewhere", dir / "link");

    const std::string host = dir.string();
    std::vector<std::string> found;
    // Without recursion batch is not entered, so its "a\b.cbl" is missing from the result.
    CHostUnusableNames::Collect(host.c_str(), false, found);
    EXPECT_EQ(found, (std::vector<std::string>{host + "/..\\..\\ESC41.cbl", host + "/..\\up"}));
    // The trailing slash is not doubled in the results, and found is replaced: appending would
    // list the first two names twice.
    CHostUnusableNames::Collect((host + "/").c_str(), true, found);
    EXPECT_EQ(found,
              (std::vector<std::string>{host + "/..\\..\\ESC41.cbl", host + "/..\\up", host + "/batch/a\\b.cbl"}));
    // A missing folder also clears the three earlier results.
    CHostUnusableNames::Collect((temp / "missing").string().c_str(), true, found);
    EXPECT_TRUE(found.empty());

    // The path is split at its last slash, never at a backslash, so the name stays whole.
    EXPECT_EQ(CHostUnusableNames::Warning(host + "/batch/a\\b.cbl"),
              "'a\\b.cbl' in folder '" + host +
                  "/batch' is skipped: a name that holds a backslash cannot be read as "
                  "one name.");
}
