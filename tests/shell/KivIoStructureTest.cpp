// The I/O directory check: which groups are listed and how many directories
// are missing.
#include "shell/core/KivIoStructure.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/shell/KivShellTestUtil.h"
#include "tests/shell/fixtures/KivProjectTestUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(KivIoStructureTest, ListsInputIoAndOutputDirectoriesAndCountsTheMissingOnes)
{
    migrix_test::TempDir temp;
    std::filesystem::create_directories(temp / "in");
    CKivTestProject project;
    project.InitForTest();
    project.SetGroupPath(CKivTestProject::InputGroup(), CStdString((temp / "in/").c_str()));
    project.SetGroupPath(CKivTestProject::WorkGroup(), CStdString((temp / "work/").c_str()));
    project.SetGroupPath(CKivTestProject::LoggingGroup(), CStdString((temp / "log/").c_str()));

    // An array of output groups with two elements: the elements are listed,
    // the array's own node is not.
    CKivIoGroup extra;
    extra.DefineOutputDirectory("Extra", 0);
    const CKivOptionPath array = project.AddIoGroup("\\", extra, true);
    project.SetArrayCount(array, 2);
    project.SetGroupPath("\\Extra [0]\\", CStdString((temp / "e0/").c_str()));
    project.SetGroupPath("\\Extra [1]\\", CStdString((temp / "in/").c_str()));
    project.SetGroupPath("\\Extra []\\", CStdString((temp / "never/").c_str()));

    CKivIoEntryArray entries;
    CKivIoStructure::Collect(project, entries);
    std::vector<std::string> lines;
    for (const SKivIoEntry& entry : entries)
        lines.push_back(CKivIoStructure::FormatEntry(entry).Str());
    ASSERT_EQ(lines.size(), 5u);
    // The directory as the host writes it, the option path as the tree does.
    EXPECT_EQ(lines[0], "Input: '" + temp.Path() + "/in/' (\\Input\\)");
    EXPECT_EQ(lines[1].rfind("I/O: '", 0), 0u);
    EXPECT_EQ(lines[2].rfind("Output: '", 0), 0u);
    EXPECT_TRUE(kivtest::Contains(lines[3], "(\\Extra [0]\\)"));
    EXPECT_TRUE(kivtest::Contains(lines[4], "(\\Extra [1]\\)"));
    EXPECT_EQ(CKivIoStructure::CountMissing(entries), 3);
    EXPECT_EQ(CKivIoStructure::CountExisting(entries), 2);

    CStdString error;
    EXPECT_TRUE(CKivIoStructure::CreateDirectory(entries[1], error));
    EXPECT_EQ(CKivIoStructure::CountMissing(project), 2);

    // A group whose path is empty or names an existing file is no directory
    // to check.
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "log/file.txt", "x"));
    project.SetGroupPath(CKivTestProject::WorkGroup(), CStdString());
    project.SetGroupPath(CKivTestProject::LoggingGroup(), CStdString((temp / "log/file.txt").c_str()));
    CKivIoStructure::Collect(project, entries);
    EXPECT_EQ(entries.GetSize(), 3);
    CKivRunTimeInfo::GetShell().ResetShell();
}

} // namespace
