// The edit-option dialog's logic: controls per type, writing the value back,
// validation texts, browsing and browse-at-once.
#include "edition/PrjVelderMigrix.h"
#include "shell/core/KivOptionTree.h"
#include "shell/dialogs/KivDirBrowserLogic.h"
#include "shell/dialogs/KivEditOptionLogic.h"
#include "tests/common/FileTestUtil.h"
#include "tests/dialogs/KivDialogsTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kivdlg;

namespace {

// GoogleTest builds a new fixture object for each test, so an edit to the sample's tree in one
// test cannot reach the next. The dialog keeps a pointer to the project's tree and to the host;
// both are declared before it and therefore destroyed after it.
class EditOptionLogicTest : public ::testing::Test
{
protected:
    // Points the one dialog at the option with this path and loads it. Init comes last because it
    // fills the controls from the option set just before. Tests call this again to read back from
    // the tree what an earlier Apply wrote.
    CKivEditOptionLogic& Open(const char* path, bool bBrowseAtOnce = false)
    {
        dialog.SetOption(&project.GetOptionTree(), project.Node(path), bBrowseAtOnce);
        dialog.SetHost(&host);
        dialog.Init();
        return dialog;
    }

    // Adds a path option without a base below Conversion and returns its node. The node is looked
    // up after the insertion, from what AddOption returns.
    int AddPath(const char* name, const char* value)
    {
        CKivOption option;
        option.SetPath(name, CKivOptionPath(), value);
        return project.GetOptionTree().FindNode(project.AddOption("\\Conversion\\", option, false));
    }

    CSampleProject project;
    CRecordingHost host;
    CKivEditOptionLogic dialog;
};

TEST_F(EditOptionLogicTest, ShowsTheControlsOfTheType)
{
    struct Case
    {
        const char* path;
        int nControls;
        const char* caption;
        const char* label;
    };
    // The label is the last part of the path with a colon, so "\Conversion\Tolerance\" gives
    // "Tolerance:". The control flags can be combined, as the path option shows, and a group,
    // array or not, has no value control at all.
    const Case cases[] = {
        {"\\Conversion\\Keep Comments\\", KIVEDIT_SHOW_CHECK, "Edit Boolean Option", "Keep Comments:"},
        {"\\Conversion\\Line Length\\", KIVEDIT_SHOW_TEXT, "Edit Integer Option", "Line Length:"},
        {"\\Conversion\\Tolerance\\", KIVEDIT_SHOW_TEXT, "Edit Floating-point Option", "Tolerance:"},
        {"\\Conversion\\Package\\", KIVEDIT_SHOW_TEXT, "Edit String Option", "Package:"},
        {"\\Conversion\\Report File\\", KIVEDIT_SHOW_TEXT | KIVEDIT_SHOW_BROWSE, "Edit Path Option", "Report File:"},
        {"\\Conversion\\Target\\", KIVEDIT_SHOW_COMBO, "Edit Choice Option", "Target:"},
        {"\\Conversion\\", 0, "Edit Group Option", "Conversion:"},
        {"\\Sources []\\", 0, "Edit Group Option", "Sources []:"},
    };
    for (const Case& c : cases)
    {
        Open(c.path);
        // Compared for equality and not by a mask, so a surplus control fails the test as well as
        // a missing one.
        EXPECT_EQ(dialog.GetControls(), c.nControls) << c.path;
        EXPECT_EQ(dialog.GetCaption(), c.caption);
        EXPECT_EQ(dialog.m_label, c.label);
    }
}

TEST_F(EditOptionLogicTest, TipsNameTheValueControlOfTheType)
{
    Open("\\Conversion\\Keep Comments\\");
    EXPECT_EQ(dialog.GetTip(KIVEDIT_ID_CHECK), "Set boolean option");
    // A boolean has no text control, and asking for the tip of a control its type does not use
    // gives an empty text.
    EXPECT_EQ(dialog.GetTip(KIVEDIT_ID_TEXT), "");
    Open("\\Conversion\\Package\\");
    EXPECT_EQ(dialog.GetTip(KIVEDIT_ID_TEXT), "Edit option value");
    EXPECT_EQ(dialog.GetTip(KIVEDIT_ID_APPLY), "Done - apply new settings");
    EXPECT_EQ(dialog.GetTip(KIVEDIT_ID_CANCEL), "Done - keep old settings");
    EXPECT_EQ(dialog.GetTip(KIVEDIT_ID_BROWSE), "Browse path");
    EXPECT_EQ(dialog.GetTip(KIVEDIT_ID_LABEL), "Option name");
}

TEST_F(EditOptionLogicTest, BooleanAppliesTrueOrFalse)
{
    Open("\\Conversion\\Keep Comments\\");
    EXPECT_EQ(dialog.m_nCheck, 1);
    dialog.m_nCheck = 0;
    ASSERT_TRUE(dialog.Apply());
    EXPECT_EQ(project.GetOptionTree().GetValueText(project.Node("\\Conversion\\Keep Comments\\"), KIVTEXT_PLAIN),
              "false");
    // Opening the option again loads the check box from the tree, so the 0 seen next comes from
    // the value written and not from the member set above.
    Open("\\Conversion\\Keep Comments\\");
    EXPECT_EQ(dialog.m_nCheck, 0);
    dialog.m_nCheck = 1;
    ASSERT_TRUE(dialog.Apply());
    EXPECT_TRUE(project.GetBoolOption("\\Conversion\\Keep Comments\\"));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(EditOptionLogicTest, ARejectedNumberIsExplainedAndTheDialogStays)
{
    Open("\\Conversion\\Line Length\\");
    EXPECT_EQ(dialog.m_value, "72");
    // A refused value must leave two things alone: the text typed, so that the user can correct
    // it, and the 72 in the tree. The same dialog then takes "80" without being opened again.
    dialog.m_value = "seventy";
    EXPECT_FALSE(dialog.Apply());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Option Validation Error");
    EXPECT_EQ(host.messages[0].nIcon, KIVMB_WARNING);
    EXPECT_EQ(host.messages[0].text,
              "Possible cause:\n- Type conflict (not a number).\n- Underflow or overflow.\n- Format error.\n");
    EXPECT_EQ(dialog.m_value, "seventy");
    EXPECT_EQ(project.GetIntOption("\\Conversion\\Line Length\\"), 72);
    dialog.m_value = "80";
    EXPECT_TRUE(dialog.Apply());
    EXPECT_EQ(project.GetIntOption("\\Conversion\\Line Length\\"), 80);
}

TEST_F(EditOptionLogicTest, ValidationTextsByType)
{
    // The text depends on the option type alone, so the function can be called without an open
    // dialog. Types that have no cause listed for them get one of the two "Unknown" texts.
    const std::pair<int, const char*> cases[] = {
        {KIVOPT_INTEGER,
         "Possible cause:\n- Type conflict (not a number).\n- Underflow or overflow.\n- Format error.\n"},
        {KIVOPT_FLOAT, "Possible cause:\n- Type conflict (not a number).\n- Underflow or overflow.\n- Format error.\n"},
        {KIVOPT_PATH, "Possible cause:\n- Path does not exist.\n- Base path and relative path on different drives.\n"},
        {KIVOPT_CHOICE, "Possible cause:\n- No choice made.\n"},
        {KIVOPT_BOOLEAN, "Unknown error!\n"},
        {KIVOPT_STRING, "Unknown error!\n"},
        {KIVOPT_GROUP, "Unknown option type!\n"},
        {KIVOPT_UNDEFINED, "Unknown option type!\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKivEditOptionLogic::ValidationText(c.first), c.second) << c.first;
    // A floating-point option is refused with the number text too.
    Open("\\Conversion\\Tolerance\\");
    // Neither the comma nor the trailing letter is dropped to rescue a number; the whole input is
    // refused.
    dialog.m_value = "1,5x";
    EXPECT_FALSE(dialog.Apply());
    EXPECT_EQ(host.LastMessage(), CKivEditOptionLogic::ValidationText(KIVOPT_FLOAT).GetString());
}

TEST_F(EditOptionLogicTest, ChoiceSelectsByPrefixAndAppliesTheIndex)
{
    Open("\\Conversion\\Target\\");
    ASSERT_EQ(dialog.GetChoices().GetSize(), 2);
    // Choices are counted from 0, so 1 is the second of the two entries and the 0 set next writes
    // the first one, "Java 17".
    EXPECT_EQ(dialog.m_nChoice, 1);
    dialog.m_nChoice = 0;
    ASSERT_TRUE(dialog.Apply());
    EXPECT_EQ(project.GetStringOption("\\Conversion\\Target\\"), "Java 17");
    // The current value selects the first entry that begins with it.
    CKivOption lts;
    CKivStringArray choices;
    choices.Add("Java 21 LTS");
    choices.Add("Java 21");
    // Index 1 stores "Java 21", yet the dialog selects entry 0: the search runs from the top, and
    // "Java 21 LTS" already begins with "Java 21". The longer text has to stand first for the test
    // to show this.
    lts.SetChoice("Runtime", choices, 1);
    const int nRuntime = project.GetOptionTree().FindNode(project.AddOption("\\Conversion\\", lts, false));
    dialog.SetOption(&project.GetOptionTree(), nRuntime, false);
    dialog.Init();
    EXPECT_EQ(dialog.m_nChoice, 0);
    Open("\\Conversion\\Target\\");
    // Nothing chosen: the empty value goes to the tree, which takes it here.
    dialog.m_nChoice = -1;
    EXPECT_TRUE(dialog.Apply());
    EXPECT_EQ(project.GetStringOption("\\Conversion\\Target\\"), "");
    // An empty value selects no entry.
    Open("\\Conversion\\Target\\");
    EXPECT_EQ(dialog.m_nChoice, -1);
}

TEST_F(EditOptionLogicTest, PathRadioButtonsFollowTheSubtypeOrTheValue)
{
    struct Case
    {
        int nNode;
        bool bDir;
        bool bFile;
        bool bEnabled;
    };
    // A directory or file subtype fixes the radio button and disables both. Otherwise the value
    // decides: "C:\data\" ends in a backslash and is a directory, "C:\data\in.cbl" is a file, and
    // an empty value checks neither. The first two nodes are looked up before the other three are
    // added, so the loop relies on insertions leaving existing node numbers valid.
    const Case cases[] = {
        {project.Node("\\Work\\Work Directory\\"), true, false, false},
        {project.Node("\\Conversion\\Report File\\"), false, true, false},
        {AddPath("Named File", "C:\\data\\in.cbl"), false, true, true},
        {AddPath("Named Directory", "C:\\data\\"), true, false, true},
        {AddPath("Nothing Yet", ""), false, false, true},
    };
    for (const Case& c : cases)
    {
        // No host has been set in this test, so Init has to work out the radio buttons without
        // one.
        dialog.SetOption(&project.GetOptionTree(), c.nNode, false);
        dialog.Init();
        const std::string name = project.GetOptionTree().GetNodeName(c.nNode).GetString();
        EXPECT_EQ(dialog.m_bDirChecked, c.bDir) << name;
        EXPECT_EQ(dialog.m_bFileChecked, c.bFile) << name;
        EXPECT_EQ(dialog.m_bRadiosEnabled, c.bEnabled) << name;
    }
}

TEST_F(EditOptionLogicTest, BrowseUsesTheBrowserTheRadioButtonsChoose)
{
    // Paths are shown and browsed in the host's form (C: is the host's root).
    Open("\\Work\\Work Directory\\");
    // The flag is the browser's OK and the path is what the user picked there.
    host.bDirectoryAnswer = true;
    host.directoryAnswer = "/Portfolio/Work2/";
    dialog.Browse();
    ASSERT_EQ(host.browsed.size(), 1u);
    // The record joins the kind of browser, its title and the path it starts on, so one comparison
    // checks all three.
    EXPECT_EQ(host.browsed[0], "dir:Select: Work Directory::/Portfolio/Work/");
    EXPECT_EQ(dialog.m_value, "/Portfolio/Work2/");
    // Nothing is written before Apply.
    EXPECT_EQ(project.GetGroupPathValue("\\Work\\").GetFullPath(), "C:\\Portfolio\\Work\\");
    // The program keeps it on the drive it was on.
    ASSERT_TRUE(dialog.Apply());
    EXPECT_EQ(project.GetGroupPathValue("\\Work\\").GetFullPath(), "C:\\Portfolio\\Work2\\");
    // Puts the old work directory back, because the report file below is relative to it and would
    // otherwise be shown under Work2.
    ASSERT_TRUE(project.GetOptionTree().SetValueText(project.Node("\\Work\\Work Directory\\"), "C:\\Portfolio\\Work\\",
                                                     KIVTEXT_PLAIN));

    // A file browser opens with no file kinds; a relative file starts absolute.
    Open("\\Conversion\\Report File\\");
    EXPECT_EQ(dialog.m_value, "/Portfolio/Work/report.txt");
    host.bFileAnswer = true;
    host.fileAnswer = CStdPath("/Portfolio/Work/out/summary.txt");
    dialog.Browse();
    // The shown value is in the host's form, while the start path reaches the file browser in the
    // drive form. The 0 at the end is the number of file kinds.
    EXPECT_EQ(host.browsed.back(), "file:Select: Report File::C:\\Portfolio\\Work\\report.txt:0");
    EXPECT_EQ(dialog.m_value, "/Portfolio/Work/out/summary.txt");
    // The chosen file lies below the work directory, so Apply can cut that base off:
    // "/Portfolio/Work/out/summary.txt" leaves "out\summary.txt".
    ASSERT_TRUE(dialog.Apply());
    // Stored relative to its base again.
    EXPECT_EQ(project.GetOptionTree().GetValueText(project.Node("\\Conversion\\Report File\\"), KIVTEXT_PLAIN),
              "out\\summary.txt");

    // With neither radio button checked nothing is browsed.
    dialog.SetOption(&project.GetOptionTree(), AddPath("Nothing Yet", ""), false);
    dialog.Init();
    // Drops the records of the two browsers opened above, so that the checks below see just the
    // calls made from here on.
    host.browsed.clear();
    dialog.Browse();
    EXPECT_TRUE(host.browsed.empty());
    // Stands for the user's click on the file button. The same empty option can now be browsed,
    // which shows that the button and not the value picks the browser.
    dialog.m_bFileChecked = true;
    dialog.Browse();
    EXPECT_EQ(host.browsed.size(), 1u);
}

TEST_F(EditOptionLogicTest, BrowseAtOnceAppliesWhatTheBrowserGives)
{
    // Cancelled browser: Apply with the unchanged value still ends with OK.
    Open("\\Logging\\Logging Directory\\", true);
    host.bDirectoryAnswer = false;
    EXPECT_TRUE(dialog.RunAtOnce());
    // The browser did open once, so the result comes from applying after a cancel and not from
    // skipping the browser.
    EXPECT_EQ(host.browsed.size(), 1u);
    EXPECT_EQ(project.GetGroupPathValue("\\Logging\\").GetFullPath(), "C:\\Portfolio\\Logs\\");
    // A chosen directory is written at once.
    Open("\\Logging\\Logging Directory\\", true);
    host.bDirectoryAnswer = true;
    host.directoryAnswer = "/Logs/";
    EXPECT_TRUE(dialog.RunAtOnce());
    EXPECT_EQ(project.GetGroupPathValue("\\Logging\\").GetFullPath(), "C:\\Logs\\");
    // Not a path, or not at once: the dialog shows.
    Open("\\Conversion\\Package\\", true);
    // False tells the caller that nothing was settled and the dialog still has to be shown. Being
    // asked to browse at once is not enough; the option must be a path too.
    EXPECT_FALSE(dialog.RunAtOnce());
    Open("\\Logging\\Logging Directory\\", false);
    host.browsed.clear();
    EXPECT_FALSE(dialog.RunAtOnce());
    EXPECT_TRUE(host.browsed.empty());
}

// A host whose directory browser is the real one, driven as a user does:
// it opens on the start path, the user clicks a sibling folder (when one is
// named) and presses OK.
class CBrowsingHost : public CRecordingHost
{
public:
    // Name of the folder to click beside the start folder. Empty means OK is pressed on the start
    // folder itself.
    std::string sibling;

    // The path goes in as the start folder and comes out as the chosen one. This override does not
    // add to the recorded calls, and it returns true as if the user had confirmed.
    bool BrowseDirectory(CStdString& path, const CStdString& caption) override
    {
        CKivDirBrowserLogic browser;
        browser.m_path = path;
        browser.m_caption = caption;
        // Init needs the path set above: it leaves the start folder selected, and the search for
        // siblings begins at that selection.
        browser.Init();
        CKivItemTree& items = browser.Items();
        for (int nItem : items.GetChildren(items.GetParent(items.GetSelected())))
            if (!sibling.empty() && items.GetText(nItem) == sibling.c_str())
                items.Select(nItem);
        browser.OnOk(browser.m_path);
        path = browser.m_path;
        return true;
    }
};

TEST_F(EditOptionLogicTest, BrowsingKeepsAPathInTheFormTheOptionKeeps)
{
    // The real browser reads the disk, so the folders it is to show must exist there.
    migrix_test::TempDir home;
    for (const char* sub : {"in", "other"})
        std::filesystem::create_directories(home / sub);
    CKivOption option;
    option.SetDirectory("Home", CKivOptionPath(), CStdPath(home.File(""), true).GetFullPath());
    const int nHome = project.GetOptionTree().FindNode(project.AddOption("\\Conversion\\", option, false));
    // Home is added first because Input names it as its base; "in\" therefore means the folder
    // "in" below the temporary directory.
    option.SetDirectory("Input", "\\Conversion\\Home\\", "in\\");
    const int nInput = project.GetOptionTree().FindNode(project.AddOption("\\Conversion\\", option, false));
    CBrowsingHost browsing;
    struct Case
    {
        int nNode;
        const char* sibling;
        std::string shown;
        std::string stored;
    };
    const std::string folder = home.Path() + "/";
    // The cases share one tree, so their order counts. The third expects to start from "in/"
    // again, which holds only if the first left the value alone, and it comes last because it
    // changes Input to "other\".
    const Case cases[] = {
        // Browse and OK on the same folder: the value stays as it was.
        {nInput, "", folder + "in/", "in\\"},
        {nHome, "", folder, CStdPath(home.File(""), true).GetFullPath().GetString()},
        // Another folder below the base stays relative to it.
        {nInput, "other", folder + "in/", "other\\"},
    };
    for (const Case& c : cases)
    {
        dialog.SetOption(&project.GetOptionTree(), c.nNode, false);
        dialog.SetHost(&browsing);
        dialog.Init();
        EXPECT_EQ(dialog.m_value, c.shown.c_str());
        browsing.sibling = c.sibling;
        dialog.Browse();
        ASSERT_TRUE(dialog.Apply());
        // The stored text is compared, not the full path, since an absolute path to the same
        // folder would also be right as a path but would have lost its base.
        EXPECT_EQ(project.GetOptionTree().GetValueText(c.nNode, KIVTEXT_PLAIN), c.stored.c_str()) << c.sibling;
    }
}

TEST(SampleBrowseTest, BrowsingTheSamplesFoldersToThemselvesLeavesTheFileAsItWas)
{
    const std::string sample = std::string(KIV_SAMPLES_DIR) + "/portfolio/project.xml";
    // Read before anything is loaded, as the reference for the comparison at the end.
    const std::string original = migrix_test::ReadBytes(sample);
    CPrjVelderMigrix project;
    project.Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
    CStdString report;
    ASSERT_TRUE(project.Load(CStdPath(sample.c_str()), report)) << report.GetString();
    CBrowsingHost browsing;
    CKivEditOptionLogic dialog;
    // The browsing host has no sibling set, so both directories are confirmed as they stand.
    // RunAtOnce still applies them, which sends their values through the host's form and back.
    for (const char* path : {"\\Production Environment\\", "\\Input\\COBOL\\COBOL Sources\\COBOL Sources Directory\\"})
    {
        dialog.SetOption(&project.GetOptionTree(), project.GetOptionTree().FindNode(path), true);
        dialog.SetHost(&browsing);
        dialog.Init();
        ASSERT_TRUE(dialog.RunAtOnce()) << path;
    }
    migrix_test::TempDir temp;
    // Saved into a temporary folder so that the sample itself is not overwritten.
    ASSERT_TRUE(project.Save(CStdPath(temp.File("project.xml"))));
    // Compares bytes, so a path rewritten in another form would show even if it named the same
    // folder. Comparing inside EXPECT_TRUE keeps both whole files out of a failure report.
    EXPECT_TRUE(migrix_test::ReadBytes(temp / "project.xml") == original);
}

} // namespace
