// The option tree control's logic: which items it shows with which
// pictures, and which requests its keys, menu and commands send the owner.
#include "shell/core/KivOptionTree.h"
#include "shell/dialogs/KivOptionTreeLogic.h"
#include "tests/dialogs/KivDialogsTestUtil.h"

#include <gtest/gtest.h>

#include <set>

using namespace kivdlg;

namespace {

class OptionTreeLogicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        logic.SetProject(&project, &owner);
        logic.SetHost(&host);
        logic.RefillTree();
        owner.Clear();
    }

    // Texts of the items in pre-order, indented by depth.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> lines;
        std::function<void(int, int)> walk = [&](int nParent, int nDepth) {
            for (int nItem : logic.Items().GetChildren(nParent))
            {
                lines.push_back(std::string(nDepth * 2, ' ') + logic.Items().GetText(nItem).GetString());
                walk(nItem, nDepth + 1);
            }
        };
        walk(KIVITEM_ROOT, 0);
        return lines;
    }

    void SelectNode(const char* path) { logic.SelectNodeItem(project.Node(path)); }

    CSampleProject project;
    COwner owner;
    CRecordingHost host;
    CKivOptionTreeLogic logic;
};

TEST_F(OptionTreeLogicTest, ShowsTheGroupsOnlyWithArrayPostfixes)
{
    const std::vector<std::string> expected = {"Options", "  Logging",     "  Sources []", "  Copybooks",
                                               "  Work",  "  Java Output", "  Conversion", "  Steps"};
    EXPECT_EQ(Shown(), expected);
    // Each item's data is its node, and the item table answers for it.
    for (int nItem : logic.Items().GetChildren(logic.Items().GetFirstChild(KIVITEM_ROOT)))
        EXPECT_EQ(logic.GetNodeItem(static_cast<int>(logic.Items().GetData(nItem))), nItem);
    // Options that are not groups have no item.
    EXPECT_EQ(logic.GetNodeItem(project.Node("\\Conversion\\Package\\")), 0);
}

TEST_F(OptionTreeLogicTest, RefillOpensTwoLevelsAndSelectsTheRoot)
{
    const int nRoot = logic.Items().GetFirstChild(KIVITEM_ROOT);
    EXPECT_TRUE(logic.Items().IsExpanded(nRoot));
    EXPECT_EQ(logic.Items().GetSelected(), nRoot);
    EXPECT_EQ(logic.GetSelectedNode(), project.GetOptionTree().GetRoot());
    // The groups below the root have no group children: nothing to open.
    EXPECT_FALSE(logic.Items().IsExpanded(logic.GetNodeItem(project.Node("\\Conversion\\"))));
}

TEST_F(OptionTreeLogicTest, ATreeWithoutGroupsShowsTheRootAlone)
{
    CKivProject bare;
    bare.Init(KIVPRJ_EXECPRO, "Bare", "", "1.0");
    bare.BuildOptionTree();
    CKivOption option;
    option.SetInteger("Count", 1);
    bare.AddOption("\\", option, false);
    CKivOptionTreeLogic bareLogic;
    bareLogic.SetProject(&bare, nullptr);
    bareLogic.RefillTree();
    ASSERT_EQ(bareLogic.Items().GetCount(), 1);
    EXPECT_EQ(bareLogic.Items().GetText(bareLogic.Items().GetFirstChild(KIVITEM_ROOT)), "Options");
}

TEST_F(OptionTreeLogicTest, PicturesFollowKindArrayAndParser)
{
    CKivOptionTree& tree = project.GetOptionTree();
    // An input group without its parser file member shows the plain input pictures.
    const int nPlainInput = tree.FindNode(CKivOptionPath("\\Copybooks\\"));
    struct Case
    {
        int nNode;
        int nImage;
        int nSelected;
    };
    const Case cases[] = {
        {tree.GetRoot(), 0, 0},
        {project.Node("\\Conversion\\"), 1, 3},
        {project.Node("\\Sources []\\"), 8, 12}, // input, parser, array
        {nPlainInput, 5, 9},
        {project.Node("\\Work\\"), 13, 17},
        {project.Node("\\Logging\\"), 21, 23},
        {project.Node("\\Conversion\\Package\\"), -1, -1},
    };
    for (const Case& c : cases)
    {
        int nImage = 0;
        int nSelected = 0;
        CKivOptionTreeLogic::GroupImages(tree, c.nNode, nImage, nSelected);
        EXPECT_EQ(nImage, c.nImage) << tree.GetPath(c.nNode).GetText().GetString();
        EXPECT_EQ(nSelected, c.nSelected) << tree.GetPath(c.nNode).GetText().GetString();
    }
    // The parser test is exact: a member named "parser file" does not count.
    CKivOption group;
    group.SetIoGroup("Lower");
    const CKivOptionPath lower = project.AddOption("\\", group, true);
    CKivOption member;
    member.SetString("parser file", "");
    project.AddOption(lower, member, false);
    int nImage = 0;
    int nSelected = 0;
    CKivOptionTreeLogic::GroupImages(tree, tree.FindNode(lower), nImage, nSelected);
    EXPECT_EQ(nImage, 14);
    EXPECT_EQ(nSelected, 18);
}

TEST_F(OptionTreeLogicTest, SelectingAnItemAsksTheOwnerToSelectItsNode)
{
    SelectNode("\\Work\\");
    ASSERT_EQ(owner.Numbers(), std::vector<int>({KIVWM_SELECT_NODE}));
    EXPECT_EQ(owner.received[0].wParam, project.Node("\\Work\\"));
    // Selecting the same item again is no change.
    SelectNode("\\Work\\");
    EXPECT_EQ(owner.received.size(), 1u);
}

TEST_F(OptionTreeLogicTest, KeysMoveTheFocusOrAskForElements)
{
    const int nSources = project.Node("\\Sources []\\");
    struct Case
    {
        const char* select;
        int nKey;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"\\Work\\", KIVKEY_TAB, {KIVWM_FOCUS}},
        {"\\Work\\", KIVKEY_RIGHT, {KIVWM_FOCUS}},   // a leaf item
        {"\\", KIVKEY_RIGHT, {}},                    // has children: the view opens it
        {"\\Work\\", KIVKEY_INSERT, {}},             // not an array
        {"\\Work\\", KIVKEY_DELETE, {}},
        {"\\Sources []\\", KIVKEY_INSERT, {KIVWM_INSERT_ELEMENT}},
        {"\\Work\\", KIVKEY_ENTER, {KIVWM_FOCUS}},
        {"\\Work\\", KIVKEY_F2, {}},
    };
    for (const Case& c : cases)
    {
        SelectNode(c.select);
        owner.Clear();
        logic.OnKey(c.nKey);
        EXPECT_EQ(owner.Numbers(), c.expected) << c.select << " key " << c.nKey;
        if (!owner.received.empty() && owner.received[0].nMessage == KIVWM_FOCUS)
        {
            EXPECT_EQ(owner.received[0].wParam, 1);
        }
        if (c.nKey == KIVKEY_INSERT && !c.expected.empty())
        {
            EXPECT_EQ(owner.received[0].wParam, nSources);
        }
    }
}

TEST_F(OptionTreeLogicTest, DeleteAsksForTheElementThenForItsNextSibling)
{
    CKivOptionTree& tree = project.GetOptionTree();
    const int nElement = tree.DuplicateArrayElement(project.Node("\\Sources []\\"));
    logic.RefillTree();
    logic.SelectNodeItem(nElement);
    owner.Clear();
    logic.OnKey(KIVKEY_DELETE);
    ASSERT_EQ(owner.Numbers(), std::vector<int>({KIVWM_DELETE_ELEMENT, KIVWM_SELECT_NODE}));
    EXPECT_EQ(owner.received[0].wParam, nElement);
    EXPECT_EQ(owner.received[1].wParam, project.Node("\\Sources []\\"));
    // The control itself changed nothing.
    EXPECT_EQ(project.GetArrayCount("\\Sources []\\"), 1);
}

TEST_F(OptionTreeLogicTest, ContextMenuOffersWhatTheNodeAllows)
{
    CKivOptionTree& tree = project.GetOptionTree();
    const int nElement = tree.DuplicateArrayElement(project.Node("\\Sources []\\"));
    logic.RefillTree();
    struct Case
    {
        int nNode;
        bool bInsert;
        bool bDelete;
    };
    const Case cases[] = {
        {project.Node("\\Work\\"), false, false},
        {project.Node("\\Sources []\\"), true, false}, // the end-of-array node cannot be deleted
        {nElement, true, true},
    };
    for (const Case& c : cases)
    {
        const CKivMenu menu = logic.ContextMenu(logic.GetNodeItem(c.nNode));
        ASSERT_EQ(menu.size(), 3u);
        EXPECT_EQ(menu[0].text, "&Open");
        EXPECT_EQ(menu[0].nCommand, KIVCMD_MODIFY);
        EXPECT_EQ(menu[1].bEnabled, c.bInsert) << c.nNode;
        EXPECT_EQ(menu[2].bEnabled, c.bDelete) << c.nNode;
        // A right click on an item selects it first.
        EXPECT_EQ(logic.GetSelectedNode(), c.nNode);
        EXPECT_EQ(logic.GetContextNode(), c.nNode);
    }
}

TEST_F(OptionTreeLogicTest, ReadOnlyRefusesMenuInsertAndDeleteWithOneMessage)
{
    logic.SetReadOnly(true);
    SelectNode("\\Sources []\\");
    owner.Clear();
    EXPECT_TRUE(logic.ContextMenu(logic.GetNodeItem(project.Node("\\Work\\"))).empty());
    logic.OnKey(KIVKEY_INSERT);
    logic.OnKey(KIVKEY_DELETE);
    logic.OnCommand(KIVCMD_INSERT);
    ASSERT_EQ(host.messages.size(), 4u);
    for (const SShownMessage& message : host.messages)
    {
        EXPECT_EQ(message.text, "Settings tree is read-only!");
        EXPECT_EQ(message.caption, "Notification");
        EXPECT_EQ(message.nIcon, KIVMB_INFORMATION);
    }
    EXPECT_TRUE(owner.received.empty());
    // The refused right click did not move the selection.
    EXPECT_EQ(logic.GetSelectedNode(), project.Node("\\Sources []\\"));
}

TEST_F(OptionTreeLogicTest, OpenExpandsTheItemAndItsSiblingsAndFocusesTheList)
{
    const int nRootItem = logic.Items().GetFirstChild(KIVITEM_ROOT);
    logic.Items().Expand(nRootItem, false);
    owner.Clear();
    logic.OnCommand(KIVCMD_MODIFY);
    EXPECT_TRUE(logic.Items().IsExpanded(nRootItem));
    EXPECT_EQ(logic.Items().TakeVisibleRequest(), nRootItem);
    EXPECT_EQ(owner.Numbers(), std::vector<int>({KIVWM_FOCUS}));
}

TEST_F(OptionTreeLogicTest, AScrollRequestIsCarriedOutOnceNotOnEveryLaterChange)
{
    // The refill asked to show the first item; the view takes that once.
    EXPECT_EQ(logic.Items().TakeVisibleRequest(), logic.Items().GetFirstChild(KIVITEM_ROOT));
    // The user scrolls and clicks another group: nothing scrolls back.
    SelectNode("\\Steps\\");
    EXPECT_EQ(logic.Items().TakeVisibleRequest(), 0);
    EXPECT_EQ(logic.GetSelectedNode(), project.Node("\\Steps\\"));
}

TEST_F(OptionTreeLogicTest, DeleteItemsClearsTheTableForWholeSiblingChains)
{
    const int nRootItem = logic.Items().GetFirstChild(KIVITEM_ROOT);
    const int nWork = project.Node("\\Work\\");
    // A single item goes alone.
    logic.DeleteItems(logic.GetNodeItem(nWork), true);
    EXPECT_EQ(logic.GetNodeItem(nWork), 0);
    EXPECT_NE(logic.GetNodeItem(project.Node("\\Steps\\")), 0);
    // From the first child on, every sibling goes.
    logic.DeleteItems(logic.Items().GetFirstChild(nRootItem), false);
    EXPECT_FALSE(logic.Items().HasChildren(nRootItem));
    EXPECT_EQ(logic.GetNodeItem(project.Node("\\Steps\\")), 0);
    EXPECT_EQ(logic.Items().GetCount(), 1);
}

} // namespace

namespace {

// The item store under the views.
TEST(ItemTreeTest, SortsSelectsAndForgetsDeletedItems)
{
    CKivItemTree items;
    std::vector<int> selections;
    int nChanges = 0;
    items.SetSelectionHook([&](int nItem) { selections.push_back(nItem); });
    items.SetChangeHook([&] { ++nChanges; });
    const int nTop = items.InsertItem(KIVITEM_ROOT, "top", 0, 0, 7);
    for (const char* text : {"beta", "Alpha", "gamma", "alpha"})
        items.InsertItem(nTop, text, 0, 0, 0, KIVITEM_SORT);
    std::vector<std::string> texts;
    for (int nItem : items.GetChildren(nTop))
        texts.push_back(items.GetText(nItem).GetString());
    // Case is ignored; equal texts keep their insertion order.
    EXPECT_EQ(texts, std::vector<std::string>({"Alpha", "alpha", "beta", "gamma"}));
    EXPECT_EQ(items.InsertItem(999, "orphan", 0, 0, 0), 0);

    const int nBeta = items.GetChildren(nTop)[2];
    items.Select(nBeta);
    items.Select(nBeta);
    EXPECT_EQ(selections, std::vector<int>({nBeta}));
    // Bracketed updates report one change.
    nChanges = 0;
    items.BeginUpdate();
    items.Expand(nTop);
    items.SetItem(nBeta, "Beta", 1, 2);
    items.EndUpdate();
    EXPECT_EQ(nChanges, 1);
    // Deleting the branch with the selection deselects it; ids are not reused.
    items.DeleteItem(nTop);
    EXPECT_EQ(items.GetSelected(), 0);
    EXPECT_EQ(items.GetCount(), 0);
    EXPECT_FALSE(items.IsItem(nBeta));
    EXPECT_GT(items.InsertItem(KIVITEM_ROOT, "again", 0, 0, 0), nBeta);
    EXPECT_EQ(items.GetData(nBeta), -1);
}

} // namespace
