// The recent-projects file: reading, the default marker, the order of the
// list, the menu texts and writing back.
#include "shell/core/KivRecentProjects.h"
#include "tests/common/EnvTestUtil.h"
#include "tests/shell/KivShellTestUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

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
    EXPECT_FALSE(recent.GetMenuTexts(texts)); // the menu shows "Empty"
    EXPECT_EQ(texts.GetSize(), 0);
}

TEST_F(KivRecentProjectsTest, MarkerCountsOnlyOnTheFirstLine)
{
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "Tool.cfg", "[Default]\r\nC:\\p\\one.xml\r\n  \r\nC:\\p\\two.xml\r\n"));
    recent.Read(bDefaults);
    EXPECT_TRUE(bDefaults);
    EXPECT_EQ(Names(), (std::vector<std::string>{"one.xml", "two.xml"}));
    EXPECT_EQ(recent.GetStartProject().GetFileName(), "one.xml");

    ASSERT_TRUE(migrix_test::WriteBytes(temp / "Tool.cfg", "C:\\p\\one.xml\n[Default]\n"));
    recent.Read(bDefaults);
    EXPECT_FALSE(bDefaults);
    ASSERT_EQ(recent.GetCount(), 2);
    EXPECT_EQ(recent.GetEntry(1).GetPath(), "[Default]"); // a later marker is a path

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
    // Written back as the host writes the paths (C: is the host's root).
    std::string host = "/p/new.xml\n";
    for (int i = 0; i < 12; ++i)
        host += "/p/p" + std::to_string(i) + ".xml\n";
    EXPECT_EQ(migrix_test::ReadBytes(temp / "Tool.cfg"), host);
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
    EXPECT_EQ(recent.GetStartProject().GetFileName(), "a.xml"); // as read
}

TEST_F(KivRecentProjectsTest, ANeverSavedProjectWritesTheMarkerFirst)
{
    recent.Add(CStdPath("C:\\a.xml"));
    ASSERT_TRUE(recent.Write(CStdPath()));
    EXPECT_EQ(migrix_test::ReadBytes(temp / "Tool.cfg"), "[Default]\n/a.xml\n");
    recent.Read(bDefaults);
    EXPECT_TRUE(bDefaults);
}

// Projects of one name (every project of the numbered layout is a
// project.xml) are told apart by as many folders as it takes, with the
// whole path as the tip; a file of the program's form of the paths is read
// once and written back in the host's form.
TEST_F(KivRecentProjectsTest, EntriesOfOneNameAreToldApartByTheirFolders)
{
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "Tool.cfg", "C:\\data\\bank\\01\\project.xml\r\n"
                                                           "/data/cards/01/project.xml\n"
                                                           "/data/bank/02/project.xml\n"
                                                           "/data/readme.xml\n"));
    recent.Read(bDefaults);
    CStdString::CStringArray texts;
    CStdString::CStringArray tips;
    ASSERT_TRUE(recent.GetMenuTexts(texts, tips));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"&0 bank/01/project.xml", "/data/bank/01/project.xml"},
        {"&1 cards/01/project.xml", "/data/cards/01/project.xml"},
        {"&2 02/project.xml", "/data/bank/02/project.xml"},
        {"&3 readme.xml", "/data/readme.xml"}};
    ASSERT_EQ(texts.GetSize(), static_cast<int>(expected.size()));
    for (int i = 0; i < texts.GetSize(); ++i)
    {
        EXPECT_EQ(texts[i].Str(), expected[i].first);
        EXPECT_EQ(tips[i].Str(), expected[i].second);
    }
    // The same file in the other form is the same entry.
    recent.Add(CStdPath("\\data\\bank\\01\\project.xml"));
    EXPECT_EQ(recent.GetCount(), 4);
    ASSERT_TRUE(recent.Write(CStdPath("/data/bank/01/project.xml")));
    EXPECT_EQ(migrix_test::ReadBytes(temp / "Tool.cfg"), "/data/bank/01/project.xml\n/data/cards/01/project.xml\n"
                                                         "/data/bank/02/project.xml\n/data/readme.xml\n");
}

TEST_F(KivRecentProjectsTest, FileLivesInTheUsersConfigurationFolderNamedAfterTheApplication)
{
    const std::string xdg = temp / "xdg";
    const std::string home = temp / "home";
    const struct
    {
        const char* xdg;
        const char* home;
        std::string expected; // empty: no file
    } cases[] = {
        {xdg.c_str(), home.c_str(), xdg + "/VelderMigrix/VelderMigrix.cfg"},
        {"relative/config", home.c_str(), home + "/.config/VelderMigrix/VelderMigrix.cfg"},
        {"", home.c_str(), home + "/.config/VelderMigrix/VelderMigrix.cfg"},
        {nullptr, home.c_str(), home + "/.config/VelderMigrix/VelderMigrix.cfg"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        migrix_test::ScopedEnv xdgEnv("XDG_CONFIG_HOME", c.xdg);
        migrix_test::ScopedEnv homeEnv("HOME", c.home);
        EXPECT_EQ(recent.InitFilePath("VelderMigrix"), !c.expected.empty());
        EXPECT_TRUE(recent.GetFilePath().IsEqual(CStdPath(c.expected.c_str())))
            << recent.GetFilePath().GetPath().GetString();
    }

    // Writing makes the folder; the entries are absolute, a relative one is
    // taken from the working directory.
    migrix_test::ScopedEnv xdgEnv("XDG_CONFIG_HOME", xdg.c_str());
    ASSERT_TRUE(recent.InitFilePath("Tool"));
    recent.Add(CStdPath("sub/p.xml"));
    ASSERT_TRUE(recent.Write(recent.GetEntry(0)));
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(migrix_test::ReadBytes(xdg + "/Tool/Tool.cfg"),
              CStdPath((std::string(cwd) + "/sub/p.xml").c_str()).GetHostText().Str() + "\n");
    recent.Add(CStdPath((std::string(cwd) + "/sub/p.xml").c_str()));
    EXPECT_EQ(recent.GetCount(), 1);
}

} // namespace
