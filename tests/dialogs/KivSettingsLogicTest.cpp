// The settings window's logic: title, selection, status text, read-only
// mode and closing.
#include "shell/core/KivOptionTree.h"
#include "shell/dialogs/KivSettingsLogic.h"
#include "shell/dialogs/KivWindowPlace.h"
#include "tests/common/FileTestUtil.h"
#include "tests/dialogs/KivDialogsTestUtil.h"

#include <gtest/gtest.h>

using namespace kivdlg;

namespace {

class SettingsLogicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.SetProject(&project, &owner);
        settings.SetHost(&host);
        owner.pSettings = &settings;
        owner.pProject = &project;
        settings.RefillTree();
        owner.Clear();
    }

    CSampleProject project;
    COwner owner;
    CRecordingHost host;
    CKivSettingsLogic settings;
};

TEST_F(SettingsLogicTest, TitleShowsFileModifiedAndReadOnly)
{
    struct Case
    {
        const char* file;
        bool bModified;
        bool bReadOnly;
        const char* title;
    };
    const Case cases[] = {
        {"", false, false, "Q7 | Velder Migrix - Default"},
        {"", true, false, "Q7 | Velder Migrix - Default *"},
        {"", true, true, "Q7 | Velder Migrix - Default * (Read-Only)"},
        {"", false, true, "Q7 | Velder Migrix - Default (Read-Only)"},
    };
    for (const Case& c : cases)
    {
        project.SetModified(c.bModified);
        settings.SetReadOnly(c.bReadOnly);
        EXPECT_EQ(settings.GetTitle(), c.title);
    }
    // A saved project shows its file's name.
    migrix_test::TempDir dir;
    ASSERT_TRUE(project.Save(CStdPath(dir.File("portfolio.xml"))));
    settings.SetReadOnly(false);
    project.SetModified(false);
    EXPECT_EQ(settings.GetTitle(), "Q7 | Velder Migrix - portfolio.xml");
}

TEST_F(SettingsLogicTest, ReadOnlyReachesBothControls)
{
    settings.SetReadOnly(true);
    EXPECT_TRUE(settings.Tree().IsReadOnly());
    EXPECT_TRUE(settings.List().IsReadOnly());
    settings.SetReadOnly(false);
    EXPECT_FALSE(settings.Tree().IsReadOnly());
    EXPECT_FALSE(settings.List().IsReadOnly());
}

TEST_F(SettingsLogicTest, SelectingAGroupShowsItsChildrenAndItsPath)
{
    settings.SelectNode(project.Node("\\Work\\"));
    EXPECT_EQ(settings.Tree().GetSelectedNode(), project.Node("\\Work\\"));
    EXPECT_EQ(settings.GetStatusText(), "\\Work\\");
    ASSERT_EQ(settings.List().GetRows().size(), 3u);
    EXPECT_EQ(settings.List().GetRows()[0].name, "Work Directory");
    EXPECT_EQ(settings.List().GetDepth(), 0);
    // The tree's selection reached the owner, which answered with SelectNode.
    EXPECT_EQ(owner.Numbers(), std::vector<int>({KIVWM_SELECT_NODE}));
}

TEST_F(SettingsLogicTest, SelectingAnOptionKeepsTheTreeAndEmptiesTheList)
{
    settings.SelectNode(project.Node("\\Steps\\"));
    settings.SelectNode(project.Node("\\Steps\\Parse\\"));
    EXPECT_EQ(settings.Tree().GetSelectedNode(), project.Node("\\Steps\\"));
    EXPECT_TRUE(settings.List().GetRows().empty());
    EXPECT_EQ(settings.GetStatusText(), "\\Steps\\");
    // -1 shows the group of the selected item again.
    settings.SelectNode(-1);
    EXPECT_EQ(settings.List().GetRows().size(), 4u);
}

TEST_F(SettingsLogicTest, ClosingAsksTheOwnerToHideAndKeepsTheSelection)
{
    settings.SelectNode(project.Node("\\Conversion\\"));
    owner.Clear();
    EXPECT_FALSE(settings.OnClose());
    ASSERT_EQ(owner.Numbers(), std::vector<int>({KIVWM_SHOW_SETTINGS}));
    EXPECT_EQ(owner.received[0].wParam, 0);
    EXPECT_EQ(settings.Tree().GetSelectedNode(), project.Node("\\Conversion\\"));
    // Without an owner the window hides itself.
    CKivSettingsLogic alone;
    alone.SetProject(&project, nullptr);
    EXPECT_TRUE(alone.OnClose());
}

TEST_F(SettingsLogicTest, ResizingRecomputesTheColumnWidths)
{
    settings.SelectNode(project.Node("\\Conversion\\"));
    settings.OnResize(900);
    EXPECT_EQ(settings.List().GetColumnWidths()[2], 280);
    EXPECT_EQ(settings.List().GetColumnWidths()[3], 580);
    settings.OnResize(450);
    EXPECT_EQ(settings.List().GetColumnWidths()[0], 20);
    EXPECT_EQ(settings.List().GetColumnWidths()[1], 20);
    EXPECT_EQ(settings.List().GetColumnWidths()[2], 130);
    EXPECT_EQ(settings.List().GetColumnWidths()[3], 280);
    EXPECT_EQ(settings.List().GetRows().size(), 7u);
}

TEST_F(SettingsLogicTest, DeletingAnElementInTheTreeSelectsWhatFollows)
{
    CKivOptionTree& tree = project.GetOptionTree();
    tree.DuplicateArrayElement(project.Node("\\Sources []\\"));
    tree.DuplicateArrayElement(project.Node("\\Sources []\\"));
    settings.RefillTree();
    settings.SelectNode(project.Node("\\Sources [0]\\"));
    owner.Clear();
    settings.Tree().OnKey(KIVKEY_DELETE);
    EXPECT_EQ(project.GetArrayCount("\\Sources []\\"), 1);
    EXPECT_EQ(settings.Tree().Items().GetText(settings.Tree().Items().GetSelected()), "Sources [0]");
    EXPECT_EQ(settings.GetStatusText(), "\\Sources [0]\\");
}

// The tree pane takes what its items need, up to half the window, and
// beyond half what the list does not need; never more than its items need.
TEST(SettingsPanesTest, TheTreeTakesTheRoomTheListDoesNotNeed)
{
    struct SCase
    {
        int nBoth, nTree, nList, nExpected;
    };
    const SCase cases[] = {
        {500, 180, 600, 180}, // a narrow tree leaves the rest to a list that needs it
        {500, 300, 600, 250}, // both need more: the tree stops at half
        {500, 300, 230, 270}, // the list needs little: the tree takes the rest
        {500, 300, 150, 300}, // room for both: the tree takes no more than it needs
        {500, 0, 100, 0},     {0, 100, 100, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CKivSettingsLogic::FitTreePane(c.nBoth, c.nTree, c.nList), c.nExpected)
            << c.nBoth << " " << c.nTree << " " << c.nList;
}

TEST(WindowPlaceTest, AWindowOpensCentredAndNoLargerThanTheScreen)
{
    struct Case
    {
        const char* name;
        SKivRect available;
        SKivRect place;
    };
    // The settings window (800 x 400) with a frame of 2 x 30 pixels.
    const Case cases[] = {
        {"fits: centred", {0, 0, 1280, 800}, {239, 185, 800, 400}},
        {"scale factor 2 on 800 x 800: as large as the area", {0, 0, 400, 400}, {0, 0, 398, 370}},
        {"a panel on top and left: inside what is left", {40, 24, 600, 700}, {40, 159, 598, 400}},
        {"a second screen to the right", {1920, 0, 1024, 768}, {2031, 169, 800, 400}},
    };
    for (const Case& c : cases)
    {
        const SKivRect place = KivPlaceOnScreen(800, 400, c.available, 2, 30);
        EXPECT_EQ(place.nLeft, c.place.nLeft) << c.name;
        EXPECT_EQ(place.nTop, c.place.nTop) << c.name;
        EXPECT_EQ(place.nWidth, c.place.nWidth) << c.name;
        EXPECT_EQ(place.nHeight, c.place.nHeight) << c.name;
        // All of it, frame included, is on the available area.
        EXPECT_LE(place.nLeft + place.nWidth + 2, c.available.nLeft + c.available.nWidth) << c.name;
        EXPECT_LE(place.nTop + place.nHeight + 30, c.available.nTop + c.available.nHeight) << c.name;
    }
}

} // namespace
