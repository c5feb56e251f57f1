// The main dialog's logic: menus, accelerators and buttons, the save
// question's branches, Save As, the recent menu, the option dialogs'
// restore on Cancel, and what a running execution locks.
#include "shell/core/KivProjectFile.h"
#include "shell/core/KivRunTimeInfo.h"
#include "shell/dialogs/KivMainLogic.h"
#include "shell/dialogs/KivPropertiesLogic.h"
#include "shell/dialogs/KivSettingsLogic.h"
#include "shell/dialogs/KivSwitchListLogic.h"
#include "tests/common/FileTestUtil.h"
#include "tests/dialogs/KivDialogsTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace kivdlg;

namespace {

// Records what the main dialog asks of its windows.
class CRecordingView : public IKivMainView
{
public:
    bool bSettingsVisible = false;
    int nProgressStarts = 0;
    int nEnded = 0;
    std::vector<std::pair<bool, int>> optionDialogs;    // tabs, subtype
    // Runs inside RunOptionDialog, so a test can edit the tree while the main logic believes the
    // dialog is open. Its result stands for the user's choice: true applies, false cancels.
    std::function<bool(bool, int, int)> onOptionDialog; // the "user" in the dialog
    std::vector<std::string> propertiesRows;

    // Panes in the order in which the focus was requested.
    std::vector<int> focused;

    void ShowSettingsWindow(bool bShow) override { bSettingsVisible = bShow; }
    void FocusSettingsPane(int nPane) override { focused.push_back(nPane); }
    bool IsSettingsWindowVisible() const override { return bSettingsVisible; }
    bool RunOptionDialog(bool bTabs, int nType, int nSubtype) override
    {
        optionDialogs.emplace_back(bTabs, nSubtype);
        // Calling an empty std::function throws, so without a callback the dialog counts as
        // cancelled.
        return onOptionDialog ? onOptionDialog(bTabs, nType, nSubtype) : false;
    }
    std::vector<CKivSwitchListLogic> switchLists;
    bool bSwitchListOk = false;
    bool RunSwitchList(CKivSwitchListLogic& list) override
    {
        // Keeps a copy, so a test can look at the list as it was handed over even after the
        // caller's own list is gone.
        switchLists.push_back(list);
        return bSwitchListOk;
    }
    void RunProperties(CKivPropertiesLogic& properties) override
    {
        // Flattens each row to "property=value" so that a test can compare it as one string.
        for (int r = 0; r < properties.GetCount(); ++r)
            propertiesRows.push_back(std::string(properties.RowProperty(r).GetString()) + "=" +
                                     properties.RowValue(r).GetString());
    }
    void ShowHelp() override {}
    void ShowAbout() override {}
    // Merely counts the request. Nothing here reports the end of a run, so a run lasts until the
    // test sends that message itself.
    void StartProgress() override { ++nProgressStarts; }
    void EndDialog() override { ++nEnded; }
    void Update(int) override {}
};

class MainLogicTest : public ::testing::Test
{
protected:
    // Links the two logics both ways: the settings logic gets the main logic as its owner, and the
    // main logic gets the settings logic to lock and update. Create is left to the tests, because
    // some must first write the recent file it reads.
    void SetUp() override
    {
        logic.SetProject(&project, 128, -1);
        logic.SetHost(&host);
        logic.SetView(&view);
        settings.SetProject(&project, &logic);
        settings.SetHost(&host);
        logic.SetSettings(&settings);
        // The recent list lives in the temporary folder, so no test reads or writes a list outside
        // it.
        logic.SetRecentFile(CStdPath((temp / "Migrix.cfg").c_str()));
    }
    // The shell information is reached through a static accessor and outlives the fixture, so it
    // is reset here to keep one test's project from showing up in the next.
    void TearDown() override { CKivRunTimeInfo::GetShell().ResetShell(); }

    // Writes a valid project file from a separate sample, so that the project under test is
    // neither changed nor given a file. EXPECT is used because an ASSERT cannot stand in a
    // function that returns a value.
    std::string SavedProject(const char* name)
    {
        CSampleProject other;
        const std::string path = temp / name;
        EXPECT_TRUE(other.Save(CStdPath(path.c_str())));
        return path;
    }
    static std::string Text(const CStdString& text) { return text.GetString(); }

    // Declared first and so destroyed last: the folder is still there while the logics and the
    // project are taken down.
    migrix_test::TempDir temp;
    CSampleProject project;
    CRecordingHost host;
    CRecordingView view;
    CKivSettingsLogic settings;
    CKivMainLogic logic;
};

TEST_F(MainLogicTest, MenusAcceleratorsAndButtonsCarryTheirTextsAndCommands)
{
    ASSERT_TRUE(logic.Create("Migrix"));
    const std::vector<SKivMainMenu> menus = logic.GetMenus();
    std::vector<std::string> titles;
    for (const SKivMainMenu& menu : menus)
        titles.push_back(Text(menu.title));
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&View", "&Settings", "&Project", "&Tools", "&Help"}));

    // Every command of the table, with its text, in its menu.
    const std::vector<std::pair<int, std::string>> commands = {{KIVCMD_NEW_PROJECT, "&New Project"},
                                                               {KIVCMD_OPEN_PROJECT, "&Open Project...\tCtrl+O"},
                                                               {KIVCMD_SAVE_PROJECT, "&Save Project\tCtrl+S"},
                                                               {KIVCMD_SAVE_AS, "Save Project &As..."},
                                                               {KIVCMD_CLOSE_PROJECT, "&Close Project"},
                                                               {KIVCMD_EXIT, "E&xit\tCtrl+X"},
                                                               {KIVCMD_SETTINGS, "Project &Settings...\tCtrl+V"},
                                                               {KIVCMD_PROPERTIES, "Project &Properties..."},
                                                               {KIVCMD_INPUT, "&Input..."},
                                                               {KIVCMD_IO, "Input&/Output..."},
                                                               {KIVCMD_OUTPUT, "&Output..."},
                                                               {KIVCMD_OPTIONS, "O&ptions..."},
                                                               {KIVCMD_DEFAULTS, "Set &Defaults\tCtrl+D"},
                                                               {KIVCMD_EXECUTE, "&Execute\tCtrl+G"},
                                                               {KIVCMD_CHECK_IO, "Check I/O &Structure..."},
                                                               {KIVCMD_CREATE_IO, "&Create I/O Structure..."},
                                                               {KIVCMD_HELP, "&General"},
                                                               {KIVCMD_ABOUT, "&About..."}};
    // Collects the texts by command number. Entries with command 0 carry no command and are left
    // out; they would all fall on the same key.
    std::map<int, std::string> found;
    for (const SKivMainMenu& menu : menus)
        for (const SKivMainMenuItem& item : menu.items)
            if (item.nCommand != 0)
                found[item.nCommand] = Text(item.text);
    // Indexing the map adds an empty text for a command that was not found, so a missing command
    // shows up as a wrong text here.
    for (const auto& [nCommand, text] : commands)
        EXPECT_EQ(found[nCommand], text) << nCommand;
    // The recent submenu is the seventh entry of the File menu.
    EXPECT_EQ(Text(menus[0].items[6].text), "Recent &Projects");

    // Each accelerator's key stands after the tab of its command's text.
    for (const SKivAccelerator& accelerator : CKivMainLogic::ACCELERATORS)
        EXPECT_NE(found[accelerator.nCommand].find(std::string("\t") + accelerator.key), std::string::npos)
            << accelerator.key;

    const std::vector<SKivMainButton> buttons = logic.GetButtons();
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_EQ(Text(buttons[0].text), "&Cancel");
    EXPECT_EQ(Text(buttons[0].tip), "Quit application");
    EXPECT_EQ(Text(buttons[1].tip), "Set project defaults");
    // This tip is put together with the project's title, unlike the fixed tips of the other
    // buttons.
    EXPECT_EQ(Text(buttons[2].tip), "Execute: Q7 | Velder Migrix");
    EXPECT_EQ(Text(buttons[3].text), "D&one");
}

TEST_F(MainLogicTest, TitleAndPropertiesFollowTheProjectFileAndModifiedFlag)
{
    ASSERT_TRUE(logic.Create("Migrix"));
    EXPECT_EQ(Text(logic.GetTitle()), "Q7 | Velder Migrix - Default");
    logic.SetModified(true);
    EXPECT_EQ(Text(logic.GetTitle()), "Q7 | Velder Migrix - Default *");
    // Only the beginning is compared, because the home folder that follows depends on where the
    // test runs. Without a project file the path is empty.
    EXPECT_TRUE(Text(logic.GetPropertiesText()).starts_with("Configuration = \"Default\"\nPath = \"\"\nHome = \""));

    // Loading ends the modified state set above, so the title shows the new file name without the
    // star.
    ASSERT_TRUE(logic.LoadProject(CStdPath(SavedProject("work.xml").c_str())));
    EXPECT_EQ(Text(logic.GetTitle()), "Q7 | Velder Migrix - work.xml");
    logic.OnCommand(KIVCMD_PROPERTIES);
    ASSERT_EQ(view.propertiesRows.size(), 3u);
    EXPECT_EQ(view.propertiesRows[0], "Configuration=\"work.xml\"");
    // Folders as the host writes them.
    EXPECT_EQ(view.propertiesRows[1], "Path=\"" + temp.Path() + "/\"");
    // Once a project is loaded, its folder is the home folder too.
    EXPECT_EQ(view.propertiesRows[2], "Home=\"" + temp.Path() + "/\"");
}

TEST_F(MainLogicTest, AskSaveChangedFollowsTheAnswer)
{
    // One file serves each case that needs a project with a file; saving to it in one case leaves
    // it loadable for the next.
    const std::string existing = SavedProject("existing.xml");
    struct Case
    {
        const char* name;
        bool bModified;
        bool bHasFile;
        // Replies the host gives, in order; empty where no question may be asked.
        std::vector<int> answers;
        bool bFileChosen; // Save As dialog confirmed
        bool bExpected;
        bool bStillModified;
    };
    const Case cases[] = {
        {"unmodified: no question", false, true, {}, false, true, false},
        {"No: go on unsaved", true, true, {KIVANS_NO}, false, true, true},
        {"Cancel: stay", true, true, {KIVANS_CANCEL}, false, false, true},
        {"Yes with a file: saved", true, true, {KIVANS_YES}, false, true, false},
        {"Yes without a file, name given: saved", true, false, {KIVANS_YES}, true, true, false},
        {"Yes without a file, dialog cancelled: stay", true, false, {KIVANS_YES}, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.bHasFile)
            ASSERT_TRUE(logic.LoadProject(CStdPath(existing.c_str())));
        else
            logic.ResetProject();
        // Set after the project is loaded or reset, since that would overwrite the flag.
        logic.SetModified(c.bModified);
        host.questions.clear();
        // Replaces the whole queue, so a reply left over from one case cannot answer the question
        // of the next.
        host.answers.assign(c.answers.begin(), c.answers.end());
        host.bFileAnswer = c.bFileChosen;
        host.fileAnswer = CStdPath((temp / "chosen.xml").c_str());
        // True means the caller may go on, not that the project was saved: after No it is true and
        // the project is still modified. A cancelled file dialog turns Yes into staying.
        EXPECT_EQ(logic.AskSaveChanged(), c.bExpected);
        EXPECT_EQ(project.IsModified(), c.bStillModified);
        EXPECT_EQ(host.questions.size(), c.bModified ? 1u : 0u);
        if (c.bModified)
        {
            EXPECT_EQ(host.questions[0], "Confirm: Save changed project?");
        }
    }
    // The name chosen in the file dialog is also set for the cases that must not save there; the
    // one that confirms the dialog has to have written it.
    EXPECT_TRUE(std::filesystem::exists(temp / "chosen.xml"));
}

// Error boxes say what failed, where (the file as the host writes it, the
// line and column in a malformed file) and why (the system's reason).
TEST_F(MainLogicTest, ErrorBoxesSayWhatFailedWhereAndWhy)
{
    ASSERT_TRUE(logic.Create("Migrix"));
    // Gives the project a state that a failed load or save could disturb; the last two checks look
    // for it.
    logic.SetModified(true);
    // An ordinary file used as a folder in a path makes the system answer "Not a directory" and
    // not "No such file or directory".
    migrix_test::WriteBytes(temp / "plain.txt", "not a folder");
    migrix_test::WriteBytes(temp / "broken.xml",
                            "<?xml version=\"1.0\"?>\n<kiv type=\"ExecPro\">\n  <option name=\"a\"\n");
    struct SCase
    {
        bool bSave;
        std::string path;
        std::string caption;
        std::string what;
        std::string why;
    };
    const std::vector<SCase> cases = {
        {true, temp / "missing-dir/x.xml", "File Save Error", "Could not save the project",
         "No such file or directory"},
        {true, temp / "plain.txt/x.xml", "File Save Error", "Could not save the project", "Not a directory"},
        {false, temp / "missing.xml", "File Open Error", "Could not open the project",
         "Could not read settings! (no such file)"},
        {false, temp / "broken.xml", "File Open Error", "Could not open the project", "(line 3, column 3)"}};
    for (const SCase& c : cases)
    {
        host.messages.clear();
        EXPECT_FALSE(c.bSave ? logic.SaveProject(CStdPath(c.path.c_str()))
                             : logic.LoadProject(CStdPath(c.path.c_str())));
        // One failure must give one box, not a second from a deeper level.
        ASSERT_EQ(host.messages.size(), 1u) << c.path;
        EXPECT_EQ(host.messages[0].caption, c.caption);
        // The start of the message is fixed to the letter, with the path in quotes. The reason
        // after the blank line is just searched for, as more text may stand around it.
        EXPECT_TRUE(host.LastMessage().starts_with(c.what + " '" + c.path + "'!\n\n")) << host.LastMessage();
        EXPECT_NE(host.LastMessage().find(c.why), std::string::npos) << host.LastMessage();
    }
    // The project stays as it was: modified, without a file.
    EXPECT_TRUE(project.IsModified());
    EXPECT_TRUE(project.GetFile().IsEmpty());
}

TEST_F(MainLogicTest, SaveAsGivesANameWithoutExtensionTheXmlExtension)
{
    ASSERT_TRUE(logic.Create("Migrix"));
    // Any extension the user typed is kept, even one that is not xml; "plain" has none and becomes
    // "plain.xml".
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"plain", "plain.xml"}, {"config.txt", "config.txt"}, {"ready.xml", "ready.xml"}};
    for (const auto& [chosen, written] : cases)
    {
        host.bFileAnswer = true;
        host.fileAnswer = CStdPath((temp / chosen).c_str());
        logic.OnCommand(KIVCMD_SAVE_AS);
        EXPECT_TRUE(std::filesystem::exists(temp / written)) << chosen;
        EXPECT_EQ(Text(project.GetFile().GetFileName()), written);
    }
    // The extension has to be added before the file is written, or a file under the bare name
    // would be left behind.
    EXPECT_FALSE(std::filesystem::exists(temp / "plain"));
    // Searching backwards from position 0 can match at the very start alone, so this tests a
    // prefix and leaves the rest of the record open.
    EXPECT_EQ(host.browsed.back().rfind("file:Save Project XML File:", 0), 0u);
}

TEST_F(MainLogicTest, RecentMenuShowsTenEntriesOrOneGrayedEmpty)
{
    ASSERT_TRUE(logic.Create("Migrix"));
    // The placeholder is a disabled entry that still carries the first recent command, so the
    // submenu is not empty.
    std::vector<SKivMainMenuItem> items = logic.GetRecentMenu();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Text(items[0].text), "Empty");
    EXPECT_FALSE(items[0].bEnabled);
    EXPECT_EQ(items[0].nCommand, KIVCMD_RECENT_FIRST);

    // Added from p11 down to p0 because a new entry goes to the top. After twelve additions p0
    // leads, p9 is tenth, and p10 and p11 fall outside the menu.
    for (int i = 11; i >= 0; --i)
        logic.AddRecentProject(CStdPath((temp / ("p" + std::to_string(i) + ".xml")).c_str()));
    items = logic.GetRecentMenu();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(Text(items[0].text), "&0 p0.xml");
    EXPECT_EQ(Text(items[9].text), "&9 p9.xml");
    EXPECT_EQ(items[9].nCommand, KIVCMD_RECENT_LAST);
    EXPECT_TRUE(items[9].bEnabled);

    // Opening an entry moves it to the top.
    SavedProject("p3.xml");
    logic.OnCommand(KIVCMD_RECENT_FIRST + 3);
    EXPECT_EQ(Text(logic.GetRecentMenu()[0].text), "&0 p3.xml");
    EXPECT_EQ(Text(project.GetFile().GetFileName()), "p3.xml");
}

TEST_F(MainLogicTest, StartUpOpensTheMostRecentProjectUnlessTheFileAsksForDefaults)
{
    const std::string path = SavedProject("recent.xml");
    // Written before Create, which reads the list and opens its first entry.
    migrix_test::WriteBytes(temp / "Migrix.cfg", path + "\n");
    ASSERT_TRUE(logic.Create("Migrix"));
    EXPECT_EQ(Text(project.GetFile().GetFileName()), "recent.xml");

    // A second project and logic start from nothing, so the project opened above cannot be
    // mistaken for one opened here. No view or settings logic is attached, and Create has to
    // manage without them.
    CSampleProject second;
    CKivMainLogic other;
    other.SetProject(&second, -1, -1);
    other.SetHost(&host);
    other.SetRecentFile(CStdPath((temp / "Migrix.cfg").c_str()));
    // The marker in the first line keeps the start on the default settings, but the path after it
    // is still read and offered in the menu.
    migrix_test::WriteBytes(temp / "Migrix.cfg", "[Default]\n" + path + "\n");
    ASSERT_TRUE(other.Create("Migrix"));
    EXPECT_TRUE(second.GetFile().IsEmpty());
    EXPECT_EQ(other.GetRecentMenu().size(), 1u);
}

TEST_F(MainLogicTest, CancelAfterOpeningAnotherProjectAsksWhetherToRememberIt)
{
    const std::string first = SavedProject("first.xml");
    const std::string second = SavedProject("second.xml");
    // Create opens the first project from this list. Loading the second then makes the open
    // project differ from the remembered one, and that difference is what the question is about.
    migrix_test::WriteBytes(temp / "Migrix.cfg", first + "\n");
    ASSERT_TRUE(logic.Create("Migrix"));
    ASSERT_TRUE(logic.LoadProject(CStdPath(second.c_str())));

    // Cancel answers the question by staying in the dialog, so OnCancel returns false and no end
    // is requested.
    host.answers = {KIVANS_CANCEL};
    EXPECT_FALSE(logic.OnCancel());
    EXPECT_EQ(host.questions.back(), "Confirm: Remember opened project configuration?");
    host.answers = {KIVANS_NO};
    EXPECT_TRUE(logic.OnCancel());
    EXPECT_EQ(view.nEnded, 1);
    // After No the dialog ends, but the file must still name the first project although the second
    // was opened.
    EXPECT_EQ(migrix_test::ReadBytes(temp / "Migrix.cfg"), first + "\n");
}

TEST_F(MainLogicTest, DoneWritesTheRecentFileWithTheDefaultMarkerForANeverSavedProject)
{
    ASSERT_TRUE(logic.Create("Migrix"));
    // The path need not exist: the list remembers it without opening it, so the project remains
    // without a file.
    logic.AddRecentProject(CStdPath("C:\\Work\\a.xml"));
    EXPECT_TRUE(logic.OnOK());
    EXPECT_EQ(migrix_test::ReadBytes(temp / "Migrix.cfg"), "[Default]\n/Work/a.xml\n"); // as the host writes it
}

TEST_F(MainLogicTest, OptionDialogsRestoreTheTreeUnlessApplied)
{
    ASSERT_TRUE(logic.Create("Migrix"));
    // The nodes are looked up once and used after the restore too, so the restored tree has to
    // keep its numbering.
    const int nPackage = project.Node("\\Conversion\\Package\\");
    const int nLength = project.Node("\\Conversion\\Line Length\\");
    // A copy, since the dialog edits the live tree in place and there would be nothing left to
    // compare with.
    const CKivOptionTree before = project.GetOptionTree();
    auto edit = [&](bool bApply) {
        return [&, bApply](bool, int, int) {
            // The dialog's list edits in place and tells the owner.
            CKivOptionTree& tree = project.GetOptionTree();
            // While the dialog is open the settings window must not change the same tree, since a
            // Cancel would throw its changes away as well.
            EXPECT_TRUE(settings.IsReadOnly());
            tree.SetValueText(nPackage, "org.changed", 0);
            tree.SetValueText(nLength, "99", 0);
            // Two values were changed but one is reported. The check of both after Cancel shows
            // that the restore does not depend on which nodes were announced.
            KivSendToOwner(&logic, KIVWM_OPTION_CHANGED, nPackage);
            return bApply;
        };
    };
    view.onOptionDialog = edit(false);
    logic.OnCommand(KIVCMD_OPTIONS);
    EXPECT_EQ(view.optionDialogs.back(), std::make_pair(false, -1));
    EXPECT_EQ(Text(project.GetOptionTree().GetValueText(nPackage, 0)), Text(before.GetValueText(nPackage, 0)));
    EXPECT_EQ(Text(project.GetOptionTree().GetValueText(nLength, 0)), Text(before.GetValueText(nLength, 0)));
    // The change message marked the project as modified during the dialog, so Cancel has to take
    // back the flag as well as the values.
    EXPECT_FALSE(project.IsModified());
    EXPECT_FALSE(settings.IsReadOnly());

    view.onOptionDialog = edit(true);
    logic.OnCommand(KIVCMD_INPUT);
    // The input command uses the tabbed form with its own subtype, where the general options
    // command above passes no tabs and -1. The cast makes the pair's type match the recorded one.
    EXPECT_EQ(view.optionDialogs.back(), std::make_pair(true, static_cast<int>(KIVSUB_INPUT)));
    EXPECT_EQ(Text(project.GetOptionTree().GetValueText(nPackage, 0)), "org.changed");
    EXPECT_TRUE(project.IsModified());
}

TEST_F(MainLogicTest, ARunLocksEveryChangeOfTheTreeUntilItEnds)
{
    ASSERT_TRUE(logic.Create("Migrix"));
    // The sample's directories do not exist: Cancel stays, No runs anyway.
    logic.OnCommand(KIVCMD_EXECUTE);
    // The question comes before the progress dialog, so a Cancel leaves nothing started that would
    // have to be stopped.
    EXPECT_EQ(view.nProgressStarts, 0);
    ASSERT_FALSE(host.questions.empty());
    // The question names the missing directories, as the host writes them.
    EXPECT_EQ(host.questions.back(), "Confirm: Found 3 missing directories. Create them now?\n\n/Portfolio/Work/\n"
                                     "/Portfolio/Logs/\n/Portfolio/Java/");
    host.answers = {KIVANS_NO};
    logic.OnCommand(KIVCMD_EXECUTE);
    // The remaining checks are about a run in progress and mean nothing without one, so the test
    // stops here if it did not start.
    ASSERT_EQ(view.nProgressStarts, 1);
    EXPECT_TRUE(settings.IsReadOnly());
    // These would replace or edit the tree, start a second run or leave the dialog. Menu commands
    // and buttons are listed separately because they have different numbers for the same action.
    const int locked[] = {
        KIVCMD_NEW_PROJECT, KIVCMD_OPEN_PROJECT, KIVCMD_CLOSE_PROJECT, KIVCMD_DEFAULTS, KIVBTN_DEFAULTS, KIVCMD_INPUT,
        KIVCMD_IO,          KIVCMD_OUTPUT,       KIVCMD_OPTIONS,       KIVCMD_EXECUTE,  KIVBTN_EXECUTE,  KIVCMD_EXIT,
        KIVID_OK,           KIVID_CANCEL,        KIVCMD_RECENT_FIRST};
    for (int nCommand : locked)
        EXPECT_FALSE(logic.IsCommandEnabled(nCommand)) << nCommand;
    // Save As is not part of the lock and stays available during the run.
    EXPECT_TRUE(logic.IsCommandEnabled(KIVCMD_SAVE_AS));

    // Commands, array edits and leaving are refused while the worker runs.
    logic.OnCommand(KIVCMD_EXECUTE);
    EXPECT_EQ(view.nProgressStarts, 1);
    logic.OnCommand(KIVCMD_OPTIONS);
    EXPECT_TRUE(view.optionDialogs.empty());
    const int nElement = project.Node("\\Sources []\\");
    ASSERT_GE(nElement, 0);
    // A refused insertion returns nothing to look at, so the size of the tree shows whether it
    // took place.
    const int nNodes = project.GetOptionTree().GetCount();
    KivSendToOwner(&logic, KIVWM_INSERT_ELEMENT, nElement);
    EXPECT_EQ(project.GetOptionTree().GetCount(), nNodes);
    EXPECT_FALSE(logic.OnOK());
    EXPECT_EQ(view.nEnded, 0);

    // The run ended: the tree is free again and Execute comes back; the
    // dialog can be left once the progress dialog was closed.
    KivSendToOwner(&logic, KIVWM_RUN_STOP, 1);
    // The lock opens in two steps. The end of the run frees the tree and Execute, but OK stays
    // disabled until the progress dialog reports that it is closed.
    EXPECT_FALSE(settings.IsReadOnly());
    EXPECT_TRUE(logic.IsCommandEnabled(KIVBTN_EXECUTE));
    EXPECT_FALSE(logic.IsCommandEnabled(KIVID_OK));
    KivSendToOwner(&logic, KIVWM_PROGRESS_DONE, 0);
    EXPECT_TRUE(logic.IsCommandEnabled(KIVID_OK));
    // The same message that was refused during the run now has to enlarge the tree, which shows
    // that the lock and not the message was the obstacle.
    KivSendToOwner(&logic, KIVWM_INSERT_ELEMENT, nElement);
    EXPECT_GT(project.GetOptionTree().GetCount(), nNodes);
    EXPECT_TRUE(project.IsModified());
}

TEST_F(MainLogicTest, RequestsOfTheSettingsWindowReachTheirTargets)
{
    ASSERT_TRUE(logic.Create("Migrix"));
    // The messages take effect before the call returns, so each check can follow at once without a
    // message loop.
    KivSendToOwner(&logic, KIVWM_SHOW_SETTINGS, 1);
    EXPECT_TRUE(view.bSettingsVisible);
    KivSendToOwner(&logic, KIVWM_FOCUS, 1);
    KivSendToOwner(&logic, KIVWM_FOCUS, 0);
    EXPECT_EQ(view.focused, (std::vector<int>{1, 0}));
    // The selection travels from the main logic to the settings logic, whose status text then
    // shows the path of the node.
    KivSendToOwner(&logic, KIVWM_SELECT_NODE, project.Node("\\Conversion\\"));
    EXPECT_EQ(Text(settings.GetStatusText()), "\\Conversion\\");
    KivSendToOwner(&logic, KIVWM_OPTION_CHANGED, project.Node("\\Conversion\\Package\\"));
    EXPECT_TRUE(project.IsModified());
    EXPECT_EQ(Text(settings.GetTitle()), "Q7 | Velder Migrix - Default *");
    // Closing the settings window asks the owner to hide it.
    EXPECT_FALSE(settings.OnClose());
    EXPECT_FALSE(view.bSettingsVisible);
}

TEST_F(MainLogicTest, IoStructureIsCheckedAndMissingDirectoriesCreated)
{
    ASSERT_TRUE(logic.Create("Migrix"));
    // Just one of the three directories exists, so existing and missing ones can be told apart in
    // the lists below.
    std::filesystem::create_directories(temp / "logs");
    project.SetGroupPath("\\Logging\\", CStdString((temp / "logs/").c_str()));
    project.SetGroupPath("\\Work\\", CStdString((temp / "work/").c_str()));
    project.SetGroupPath("\\Java Output\\", CStdString((temp / "java/deep/").c_str()));
    // Mode 2 returns the number of missing directories without showing a list, here Work and Java
    // Output.
    EXPECT_EQ(logic.CheckIoStructure(2), 2);
    EXPECT_TRUE(view.switchLists.empty());

    // Check: existing ones on, switching off; the summary after OK.
    view.bSwitchListOk = true;
    EXPECT_EQ(logic.CheckIoStructure(0), 2);
    ASSERT_EQ(view.switchLists.size(), 1u);
    // Refers into the recorded vector, which may move its elements when the next list is added, so
    // it must not be used after the next call that shows one.
    const CKivSwitchListLogic& check = view.switchLists[0];
    EXPECT_EQ(Text(check.m_caption), "Check I/O Structure");
    EXPECT_EQ(Text(check.m_columnTitle), "Directory exists:");
    // The check reports what is on the disk, so its switches cannot be changed by the user.
    EXPECT_FALSE(check.m_bSwitching);
    ASSERT_EQ(check.m_labels.size(), 3u);
    EXPECT_EQ(Text(check.m_labels[0]).rfind("I/O: '", 0), 0u); // input, I/O, output in this order
    EXPECT_EQ(check.m_states, (std::vector<int>{0, 1, 0}));    // Work, Logging, Java Output
    EXPECT_EQ(host.LastMessage(),
              "Existing directories: 1\nNon-existing directories: 2\nTotal number of directories: 3\n");

    // Create: missing ones on; OK creates them with every level.
    EXPECT_EQ(logic.CheckIoStructure(1), 2);
    EXPECT_EQ(Text(view.switchLists[1].m_caption), "Create I/O Structure");
    // The opposite of the states in the check: here a switch that is on means the directory is to
    // be created, so the existing one is off.
    EXPECT_EQ(view.switchLists[1].m_states, (std::vector<int>{1, 0, 1}));
    // Neither "java" nor "deep" existed, so creating the output directory has to make the level
    // above it too.
    EXPECT_TRUE(std::filesystem::is_directory(temp / "java/deep"));
    EXPECT_TRUE(std::filesystem::is_directory(temp / "work"));
    EXPECT_NE(host.LastMessage().find("\nDirectories created: 2\n"), std::string::npos);
    EXPECT_EQ(host.messages.back().nIcon, KIVMB_INFORMATION); // a report, not a warning
    // Counts again from the disk; 0 shows that the two directories were really made and not just
    // reported.
    EXPECT_EQ(logic.CheckIoStructure(2), 0);

    // Cancel shows no summary.
    view.bSwitchListOk = false;
    const size_t nMessages = host.messages.size();
    logic.CheckIoStructure(0);
    EXPECT_EQ(host.messages.size(), nMessages);
}

// Set Defaults replaces a saved, unchanged project only when the user says
// so; a changed one gets the save question, a never-saved one none.
TEST_F(MainLogicTest, SetDefaultsAsksBeforeReplacingASavedProject)
{
    ASSERT_TRUE(logic.Create("Migrix"));
    // The project has no file and no changes yet, so there is nothing to lose and nothing to ask.
    logic.OnCommand(KIVCMD_DEFAULTS);
    EXPECT_TRUE(host.questions.empty());
    const std::string path = temp / "saved.xml";
    // Gives the project a file and leaves it unchanged, the one state in which this question and
    // not the save question is asked.
    ASSERT_TRUE(logic.SaveProject(CStdPath(path.c_str())));
    // The menu command and the button have different numbers and must both ask.
    for (int nCommand : {KIVCMD_DEFAULTS, KIVBTN_DEFAULTS})
    {
        host.answers = {KIVANS_NO};
        logic.OnCommand(nCommand);
        EXPECT_EQ(host.questions.back(), "Confirm: Replace the project 'saved.xml' by the default settings?");
        EXPECT_EQ(project.GetFile().GetFileName(), "saved.xml");
    }
    host.answers = {KIVANS_YES};
    logic.OnCommand(KIVCMD_DEFAULTS);
    EXPECT_TRUE(project.GetFile().IsEmpty());
    // Two refusals in the loop and one consent; the first call, before the save, added none.
    EXPECT_EQ(host.questions.size(), 3u);
}

TEST_F(MainLogicTest, OptionDialogsWithoutAProjectOnlySayThereIsNone)
{
    // Never given a project. It shares the fixture's view and host, but the fixture's own logic is
    // not created in this test, so what they record comes from this one.
    CKivMainLogic empty;
    empty.SetHost(&host);
    empty.SetView(&view);
    empty.SetRecentFile(CStdPath((temp / "Migrix.cfg").c_str()));
    EXPECT_TRUE(empty.Create("Migrix"));
    EXPECT_EQ(host.LastMessage(), "No project defined!");
    EXPECT_EQ(host.messages.back().caption, "Error");
    // Create returns true and still asks the view to end the dialog, as there is no project to
    // work on.
    EXPECT_EQ(view.nEnded, 1);
    empty.OnCommand(KIVCMD_OPTIONS);
    EXPECT_TRUE(view.optionDialogs.empty());
    EXPECT_EQ(host.LastMessage(), "No project defined!");
    // The same text as at the start, but as a notification: a command without a project is
    // refused, and at start it is an error.
    EXPECT_EQ(host.messages.back().caption, "Notification");
}

} // namespace
