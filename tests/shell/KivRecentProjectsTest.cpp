// The recent-projects file: reading, the default marker, the order of the
// list, the menu texts and writing back.
#include "shell/core/KivRecentProjects.h"
#include "tests/shell/KivShellTestUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class KivRecentProjectsTest : public ::testing::Test
{
protected:
    void SetUp() override { recent.SetFilePath(CStdPath((temp / "Tool.cfg").c_str())); }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const CStdPath& path : recent.GetList())
            names.push_back(path.GetFileName().Str());
        return names;
    }

    migrix_test::TempDir temp;
    CKivRecentProjects recent;
    bool bDefaults = true;
};

TEST_F(KivRecentProjectsTest, MissingFileIsAnEmptyList)
{
    recent.Read(bDefaults);
    EXPECT_FALSE(bDefaults);
    EXPECT_EQ(recent.GetCount(), 0);
    EXPECT_TRUE(recent.GetStartProject().IsEmpty());
    CStdString::CStringArray texts;
    EXPECT_FALSE(recent.GetMenuTexts(texts));    // the menu shows "Empty"
    EXPECT_EQ(texts.GetSize(), 0);
}

TEST_F(KivRecentProjectsTest, MarkerCountsOnlyOnTheFirstLine)
{
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "Tool.cfg", "[Default]\r\nC:\\p\\one.xml\r\n  \r\nC:\\p\\two.xml\r\n"));
    recent.Read(bDefaults);
    EXPECT_TRUE(bDefaults);
    EXPECT_EQ(Names(), (std::vector<std::string> { "one.xml", "two.xml" }));
    EXPECT_EQ(recent.GetStartProject().GetFileName(), "one.xml");

    ASSERT_TRUE(migrix_test::WriteBytes(temp / "Tool.cfg", "C:\\p\\one.xml\n[Default]\n"));
    recent.Read(bDefaults);
    EXPECT_FALSE(bDefaults);
    ASSERT_EQ(recent.GetCount(), 2);
    EXPECT_EQ(recent.GetEntry(1).GetPath(), "[Default]");   // a later marker is a path

    // A byte-order mark stays in front of the first line, which is then no marker.
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "Tool.cfg", "\xEF\xBB\xBF[Default]\nC:\\p\\one.xml\n"));
    recent.Read(bDefaults);
    EXPECT_FALSE(bDefaults);
    EXPECT_EQ(recent.GetCount(), 2);
}

TEST_F(KivRecentProjectsTest, TwelveEntriesGiveTenMenuItemsAndAreAllWrittenBack)
{
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "C:\\p\\p" + std::to_string(i) + ".xml\n";
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "Tool.cfg", text));
    recent.Read(bDefaults);
    ASSERT_EQ(recent.GetCount(), 12);

    CStdString::CStringArray texts;
    ASSERT_TRUE(recent.GetMenuTexts(texts));
    ASSERT_EQ(texts.GetSize(), 10);
    EXPECT_EQ(texts[0], "&0 p0.xml");
    EXPECT_EQ(texts[9], "&9 p9.xml");

    recent.Add(CStdPath("C:\\p\\new.xml"));
    ASSERT_TRUE(recent.Write(CStdPath("C:\\p\\new.xml")));
    EXPECT_EQ(migrix_test::ReadBytes(temp / "Tool.cfg"), "C:\\p\\new.xml\n" + text);
}

TEST_F(KivRecentProjectsTest, AddMovesTheFirstEqualEntryToTheTop)
{
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "Tool.cfg", "C:\\a.xml\nC:\\b.xml\nC:\\c.xml\nC:\\d.xml\nC:\\b.xml\n"));
    recent.Read(bDefaults);
    recent.Add(CStdPath("c:\\D.XML"));     // paths compare without regard to case
    EXPECT_EQ(Names(), (std::vector<std::string> { "D.XML", "a.xml", "b.xml", "c.xml", "b.xml" }));
    recent.Add(CStdPath("C:\\b.xml"));     // only the first of two equal entries goes
    EXPECT_EQ(Names(), (std::vector<std::string> { "b.xml", "D.XML", "a.xml", "c.xml", "b.xml" }));
    recent.Add(CStdPath());                // an empty path changes nothing
    EXPECT_EQ(recent.GetCount(), 5);
    EXPECT_EQ(recent.GetStartProject().GetFileName(), "a.xml");   // as read
}

TEST_F(KivRecentProjectsTest, ANeverSavedProjectWritesTheMarkerFirst)
{
    recent.Add(CStdPath("C:\\a.xml"));
    ASSERT_TRUE(recent.Write(CStdPath()));
    EXPECT_EQ(migrix_test::ReadBytes(temp / "Tool.cfg"), "[Default]\nC:\\a.xml\n");
    recent.Read(bDefaults);
    EXPECT_TRUE(bDefaults);
}

TEST_F(KivRecentProjectsTest, FileIsNamedAfterTheApplicationInTheWorkingDirectory)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_TRUE(recent.InitFilePath("VelderMigrix"));
    const std::string expected = std::string(cwd) + "/VelderMigrix.cfg";
    EXPECT_TRUE(recent.GetFilePath().IsEqual(CStdPath(expected.c_str())));
}

} // namespace
