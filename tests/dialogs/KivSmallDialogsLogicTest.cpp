// The logic of the smaller windows: the properties list's sort cycle, the
// switch list, the help markup and search, the about box's lines and the
// option list dialogs.
#include "shell/core/KivOption.h"
#include "shell/dialogs/KivAboutLogic.h"
#include "shell/dialogs/KivHelpLogic.h"
#include "shell/dialogs/KivOptionListDlgLogic.h"
#include "shell/dialogs/KivPropertiesLogic.h"
#include "shell/dialogs/KivSwitchListLogic.h"
#include "tests/dialogs/KivDialogsTestUtil.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// The program has to declare this POSIX variable itself. RunForOutput passes it on, so a started
// program gets the same environment as this test.
extern char** environ;

using namespace kivdlg;

namespace {

// Gives an owned copy as std::string, so that checks compare characters rather than addresses, and
// the text stays valid after a temporary CStdString is gone.
std::string S(const CStdString& text)
{
    return text.GetString();
}

// ---- properties ---------------------------------------------------------------------------

std::vector<std::string> Rows(const CKivPropertiesLogic& logic)
{
    // One "property=value" text per row, in the order shown: r is a position in the sorted list,
    // not the index an item had in SetItems.
    std::vector<std::string> rows;
    for (int r = 0; r < logic.GetCount(); ++r)
        rows.push_back(S(logic.RowProperty(r)) + "=" + S(logic.RowValue(r)));
    return rows;
}

TEST(PropertiesLogicTest, HeaderClicksCycleMarkAscendingDescendingAndBack)
{
    CKivPropertiesLogic logic;
    logic.SetItems({"Path", "Configuration", "Home"}, {"b", "c", "a"});
    // The order in which SetItems got the items, which the list shows while no sorting is active.
    const std::vector<std::string> own = {"Path=b", "Configuration=c", "Home=a"};
    EXPECT_EQ(Rows(logic), own);
    EXPECT_EQ(logic.HeaderBitmap(0), 0);

    struct Step
    {
        int nColumn;
        int nBitmap;
        std::vector<std::string> rows;
    };
    // The steps build on each other, because one logic object takes all the clicks; moving or
    // removing a row changes what the later ones must expect. A column goes through 3003, 3001 and
    // 3002 and then returns to 3003.
    const Step steps[] = {
        {1, 3003, own},                                            // marked, not sorted
        {1, 3001, {"Home=a", "Path=b", "Configuration=c"}},        // by value ascending
        {1, 3002, {"Configuration=c", "Path=b", "Home=a"}},        // descending
        {1, 3003, own},                                            // own order again
        {0, 3003, own},                                            // another column: marked only
        {0, 3001, {"Configuration=c", "Home=a", "Path=b"}},
        {0, 3002, {"Path=b", "Home=a", "Configuration=c"}},
    };
    for (const Step& step : steps)
    {
        logic.ClickColumn(step.nColumn);
        EXPECT_EQ(logic.HeaderBitmap(step.nColumn), step.nBitmap);
        // There are just the columns 0 and 1, so 1 - nColumn is the other one. It must lose its
        // mark: the fifth step clicks column 0 while column 1 still shows 3003.
        EXPECT_EQ(logic.HeaderBitmap(1 - step.nColumn), 0);
        EXPECT_EQ(Rows(logic), step.rows);
    }
    // Sorted descending by name: the first row is the greatest name.
    logic.Accept(0);
    // The selection is reported as an index into the items as SetItems got them. The last step
    // left "Path=b" on top, and "Path" was given first, hence 0.
    EXPECT_EQ(logic.GetSelectedProperty(), 0); // "Path"
}

TEST(PropertiesLogicTest, OkWithoutARowLeavesNoSelectionAndWidthsFollowTheWeights)
{
    CKivPropertiesLogic logic;
    logic.SetItems({"a"}, {"1"});
    logic.Accept(-1);
    EXPECT_EQ(logic.GetSelectedProperty(), -1);
    // The widths share the total in the ratio of the weights: of 400 pixels, 1 of 4 parts is 100
    // and 3 of 4 parts are 300.
    logic.SetColumnWeights(1, 3);
    int nWidth0 = 0;
    int nWidth1 = 0;
    logic.ColumnWidths(400, nWidth0, nWidth1);
    EXPECT_EQ(nWidth0, 100);
    EXPECT_EQ(nWidth1, 300);
}

// ---- switch list ------------------------------------------------------------------------------

TEST(SwitchListLogicTest, ButtonsAndClicksSpareFixedSwitchesAndOnlyOkKeepsThem)
{
    CKivSwitchListLogic logic;
    logic.m_labels = {"a", "b", "c"};
    // 0 is off, 1 is on and 2 is a fixed switch that keeps its value whatever is called. Labels
    // and states are filled in before Init, which also sets the default texts checked below.
    logic.m_states = {0, 1, 2};
    logic.Init();
    EXPECT_EQ(S(logic.m_caption), "Switch List");
    EXPECT_EQ(S(logic.m_columnTitle), "Switches");
    EXPECT_EQ(S(logic.m_listTip), "Set switches on/off by clicking on them");
    EXPECT_EQ(S(logic.m_invertAllTip), "Invert all switches on/off");

    // The calls change the shown states, not m_states. From {0, 1, 2} inverting swaps the first
    // two and leaves the 2 alone.
    logic.InvertAll();
    EXPECT_EQ(logic.GetShown(), (std::vector<int>{1, 0, 2}));
    logic.SelectAll();
    EXPECT_EQ(logic.GetShown(), (std::vector<int>{1, 1, 2}));
    // After clearing, the shown states are {0, 0, 2}. The click on the fixed switch 2 changes
    // nothing, and the click on switch 0 turns it on, which gives {1, 0, 2}.
    logic.ClearAll();
    logic.Click(2);
    logic.Click(0);
    EXPECT_EQ(logic.GetShown(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(logic.m_states, (std::vector<int>{0, 1, 2})); // not before OK
    logic.Accept();
    EXPECT_EQ(logic.m_states, (std::vector<int>{1, 0, 2}));

    CKivSwitchListLogic fixed;
    fixed.m_labels = {"a", "b"};
    fixed.m_states = {0, 1};
    fixed.m_bSwitching = false;
    fixed.Init();
    fixed.InvertAll();
    fixed.SelectAll();
    fixed.Click(0);
    fixed.Accept();
    EXPECT_EQ(fixed.m_states, (std::vector<int>{0, 1}));
}

// ---- help -------------------------------------------------------------------------------------------

TEST(HelpLogicTest, MarkupBecomesFormattedText)
{
    struct Case
    {
        const char* markup;
        const char* text;
        // Counted in characters of the rendered text, without the tags: in "xboldy" position 1 is
        // the "b", although the markup has "<B>" before it.
        int nProbe;            // a position of the rendered text
        SKivHelpFormat format; // its expected format
    };
    SKivHelpFormat bold;
    bold.bBold = true;
    SKivHelpFormat header;
    // Twips are twentieths of a point, so 240 is the 12 pt of a header.
    header.nTwips = 240;
    SKivHelpFormat headerBold = header;
    headerBold.bBold = true;
    SKivHelpFormat alt;
    alt.face = "Courier";
    alt.nColour = CKivHelpLogic::BLUE;
    SKivHelpFormat red;
    red.nColour = CKivHelpLogic::RED;
    // Tags have short and long names that may be mixed: in the last case "</under>" ends what
    // "<u>" began, so the "y" at position 1 is plain again.
    const Case cases[] = {
        {"x<B>bold</b>y", "xboldy", 1, bold},                       // names ignore case
        {"<lt>tag<gt>", "<tag>", 1, SKivHelpFormat()},              // brackets change no style
        {"a<q>b", "a<q>b", 1, SKivHelpFormat()},                     // unknown tag stays
        {"a<b c", "a<b c", 2, SKivHelpFormat()},                    // "<" without ">" stays
        {"<h>T<b>B</b></h>n", "TBn", 1, headerBold},                // style inside a header keeps 12 pt
        {"<h>T<b>B</b></h>n", "TBn", 2, SKivHelpFormat()},          // 10 pt after the header
        {"<header>T</header>", "T", 0, header},
        {"<alt>code</alt>", "code", 0, alt},
        {"<red>x</red>y", "xy", 0, red},
        {"<u>x</under>y<italic>z", "xyz", 1, SKivHelpFormat()},
    };
    for (const Case& c : cases)
    {
        const SKivHelpDocument document = CKivHelpLogic::Render(c.markup);
        EXPECT_EQ(S(document.text), c.text) << c.markup;
        // EXPECT_TRUE cannot show the two formats, so the markup and the position are added to
        // tell which case failed.
        EXPECT_TRUE(document.FormatAt(c.nProbe) == c.format) << c.markup << " at " << c.nProbe;
    }
    // A tag that is not closed still formats the text after it, up to the end.
    EXPECT_TRUE(CKivHelpLogic::Render("<i>z").FormatAt(0).bItalic);
}

TEST(HelpLogicTest, SearchFindsEveryOccurrenceWhateverItsCase)
{
    EXPECT_EQ(CKivHelpLogic::FindAll("Tab, TAB and tab", "tab"), (std::vector<int>{0, 5, 13}));
    // A hit does not use up its characters: the next one may begin a single position later, so
    // "aa" is found at 0, 1 and 2.
    EXPECT_EQ(CKivHelpLogic::FindAll("aaaa", "aa"), (std::vector<int>{0, 1, 2})); // overlapping
    // An empty search text gives no hits, rather than one at each position.
    EXPECT_TRUE(CKivHelpLogic::FindAll("text", "").empty());
}

TEST(HelpLogicTest, TheBuiltInHelpNamesTheProgramAndTheRecentFile)
{
    const CStdString markup = CKivHelpLogic::BuildHelpText("Migrix", CStdPath("/home/user/.config/Migrix/Migrix.cfg"));
    // The markup is rendered first, so that the phrases are looked up in the text a user reads,
    // with no tags in between.
    const std::string text = S(CKivHelpLogic::Render(markup).text);
    for (const char* part :
         {"Introduction", "Main Menu", "File Menu",
          "'Migrix.cfg' in the configuration folder '/home/user/.config/Migrix/'", "This file may be edited.",
          "Main Dialog", "CTRL-G", "Option Tree", "Option Array's", "Progress Dialog", "Migrix has"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(text.find("working directory"), std::string::npos);
    // Render leaves an unknown tag or an unclosed "<" in the text, so a "<" found here points to a
    // mistyped tag in the built-in help. It also means that the help cannot show a literal "<"
    // without changing this check.
    EXPECT_EQ(text.find('<'), std::string::npos);
}

// ---- about --------------------------------------------------------------------------------------------

// Runs the program with the arguments in folder; its standard output, and
// false when it could not start or did not end with code 0.
bool RunForOutput(const std::vector<std::string>& args, const std::string& folder, std::string& out)
{
    migrix_test::TempDir temp;
    const std::string outPath = temp / "out.txt";
    std::vector<char*> argv;
    // argv needs writable characters, which the const args cannot give. The copy is complete
    // before pointers into it are taken and is not changed in size afterwards, so they stay valid
    // until the program has started.
    std::vector<std::string> texts = args;
    for (std::string& text : texts)
        argv.push_back(text.data());
    // The argument list must end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to a file and not to a pipe, so it can be read after the wait: a program with
    // much output cannot block on a full pipe.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Changes the folder of the started program only; this process keeps its own. The actions run
    // in the order they were added, so the output file is opened before the change.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    // The result is an error number, with 0 for success; errno is not the place to look.
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // pid is valid only if the start succeeded, so the wait must come second. Waiting also keeps
    // the ended program from staying behind as a zombie.
    if (started != 0 || ::waitpid(pid, &status, 0) != pid)
        return false;
    // From here on out is filled even if the program ended with another code than 0 and the result
    // is false.
    out = migrix_test::ReadBytes(outPath);
    // Without its line ends the output can be used directly as a path or as part of an expected
    // line.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    // The exit code has a meaning only after a normal end, not after a signal.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The about box names the commit the program was built from and its date,
// as git gives them for the checkout it was built from; a source that is
// no git checkout of its own gives "UNKNOWN" and the compiler's date.
TEST(AboutLogicTest, TheBuildLineNamesTheCommitAndItsDate)
{
    std::string top;
    std::string log;
    // The order matters: the folder that git names is compared only once git has given one.
    // equivalent compares the folders themselves, so links or another spelling do no harm. If the
    // source lies inside some other project's checkout, git names that project's folder and
    // "UNKNOWN" is expected.
    if (RunForOutput({"git", "rev-parse", "--show-toplevel"}, KIV_SOURCE_DIR, top) &&
        std::filesystem::equivalent(top, KIV_SOURCE_DIR) &&
        RunForOutput({"git", "log", "-1", "--format=%h %ci"}, KIV_SOURCE_DIR, log))
        EXPECT_EQ(S(CKivAboutLogic::BuildLine()), "BuildNr: " + log);
    else
        EXPECT_EQ(S(CKivAboutLogic::BuildLine()).rfind("BuildNr: UNKNOWN ", 0), 0u);
    EXPECT_EQ(S(CKivAboutLogic::BuildLine("0261d8d", "2026-12-16 13:20:11 +0000")),
              "BuildNr: 0261d8d 2026-12-16 13:20:11 +0000");
    const std::string unknown = S(CKivAboutLogic::BuildLine("", ""));
    EXPECT_EQ(unknown.rfind("BuildNr: UNKNOWN ", 0), 0u);
    // The compiler's date differs from build to build, so only the length is compared. It is
    // constant, because a day below 10 is padded with a space, as in "Oct  1".
    EXPECT_EQ(unknown.size(), std::string("BuildNr: UNKNOWN Oct  1 2021 02:43:38").size());
}

// The build writes the source of the commit at every build, but rewrites
// it only when the commit changed (so nothing compiles again); outside a
// checkout the commit is empty.
TEST(AboutLogicTest, TheBuildInfoSourceIsRewrittenOnlyWhenTheCommitChanges)
{
    migrix_test::TempDir temp;
    const std::string script = std::string(KIV_SOURCE_DIR) + "/cmake/BuildInfo.cmake";
    const std::string file = temp / "info.cpp";
    // Runs the script with cmake and returns what the file holds afterwards. The -D settings must
    // stand before -P, or the script does not see them. Each call uses the same output file, so a
    // later call meets the result of the earlier one.
    auto generate = [&](const std::string& source) {
        std::string out;
        EXPECT_TRUE(RunForOutput({KIV_CMAKE_COMMAND, "-DSOURCE_DIR=" + source, "-DOUTPUT=" + file, "-P", script},
                                 temp.Path(), out))
            << out;
        return migrix_test::ReadBytes(file);
    };
    std::filesystem::create_directories(temp / "unpacked");
    const std::string outside = generate(temp / "unpacked");
    // The line breaks and the indentation are part of the search text, so a change of layout in
    // the script needs a change here too.
    EXPECT_NE(outside.find("KivBuildCommit()\n{\n    return \"\";"), std::string::npos) << outside;
    EXPECT_NE(outside.find("KivBuildDate()\n{\n    return \"\";"), std::string::npos) << outside;

    std::string log;
    if (!RunForOutput({"git", "log", "-1", "--format=%h"}, KIV_SOURCE_DIR, log))
        return; // no git here: only the case outside a checkout can be shown
    const std::string inside = generate(KIV_SOURCE_DIR);
    EXPECT_NE(inside.find("return \"" + log + "\";"), std::string::npos) << inside;
    // The same commit again: the file is left as it is.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // Read back instead of taken from the value just set, as the file system may store times more
    // coarsely.
    const auto written = std::filesystem::last_write_time(file);
    EXPECT_EQ(generate(KIV_SOURCE_DIR), inside);
    // A rewrite would set the time to about now, an hour later than the stored one, so even a
    // coarse file time would show it.
    EXPECT_EQ(std::filesystem::last_write_time(file), written);
}

TEST(AboutLogicTest, LinesHaveTheirDefaults)
{
    CKivAboutLogic empty;
    empty.Init();
    // The name is put after "About ", so an empty name leaves the space at the end.
    EXPECT_EQ(S(empty.m_caption), "About ");
    EXPECT_EQ(S(empty.m_nameLine), "Application");
    EXPECT_EQ(S(empty.m_versionLine), "Version 1.0");
    EXPECT_EQ(S(empty.m_platformLine1), "Built on:");
    EXPECT_EQ(S(empty.m_platformLine2), "Q7 Software Platform");
    EXPECT_EQ(S(empty.m_secondLine), "");
    EXPECT_EQ(S(empty.m_linkText), "");
    EXPECT_EQ(S(empty.m_shellLabel), "[KIV 1.3]");
    EXPECT_EQ(empty.m_nIcon, 3050);
    EXPECT_EQ(empty.m_buildLine, CKivAboutLogic::BuildLine());

    CKivAboutLogic about;
    about.m_applicationName = "Migrix";
    about.m_version = "2.1";
    about.m_aboutTexts[3] = "Made for:";
    about.m_nIconId = 128;
    about.Init();
    EXPECT_EQ(S(about.m_caption), "About Migrix");
    EXPECT_EQ(S(about.m_versionLine), "Version 2.1");
    EXPECT_EQ(S(about.m_platformLine1), "Made for:");
    // A text of its own replaces both default lines: without a line break the second one is empty
    // and does not fall back to the default.
    EXPECT_EQ(S(about.m_platformLine2), "");
    EXPECT_EQ(about.m_nIcon, 128);
    // The text is split at the line break into the two platform lines. Init works them out from
    // the fields, so it must run again after a change.
    about.m_aboutTexts[3] = "Made for:\nThe Lab";
    about.Init();
    EXPECT_EQ(S(about.m_platformLine2), "The Lab");
}

// ---- option list dialogs --------------------------------------------------------------------------------

TEST(OptionListDialogLogicTest, TabsPerGroupOrTheMessageWhenThereIsNone)
{
    CSampleProject project;
    CRecordingHost host;
    COwner owner;

    CKivOptionListDlgLogic output;
    output.SetHost(&host);
    output.SetProject(&project, &owner, KIVOPT_GROUP, KIVSUB_OUTPUT, true);
    ASSERT_TRUE(output.Init());
    EXPECT_EQ(S(output.GetCaption()), "Q7 | Velder Migrix - Output Settings");
    EXPECT_EQ(output.GetIcon(), 3048);
    ASSERT_EQ(output.GetTabNames().size(), 2u);
    EXPECT_EQ(S(output.GetTabNames()[0]), "Logging");
    EXPECT_EQ(S(output.GetTabNames()[1]), "Java Output");
    // Copied before the tab changes, because the list then shows the rows of the other group.
    const std::string first = S(output.List().GetRows().at(0).name);
    output.SelectTab(1);
    // Tabs and group nodes have the same order, so tab 1 filters the list by node 1.
    EXPECT_EQ(output.List().GetFilterArgument(), output.GetGroupNodes()[1]);
    EXPECT_EQ(S(output.List().GetRows().at(0).name), "Java Output Directory");
    EXPECT_EQ(first, "Logging Directory");

    output.View();
    ASSERT_EQ(owner.received.size(), 1u);
    EXPECT_EQ(owner.received[0].nMessage, KIVWM_SHOW_SETTINGS);
    // 1 asks the owner to show the settings window; closing that window sends the same message
    // with 0.
    EXPECT_EQ(owner.received[0].wParam, 1);

    // A project without output groups: the dialog says so and ends.
    CKivProject bare;
    // This project has an option tree but no output group, so Init returns false after giving the
    // message through the host.
    bare.Init(KIVPRJ_EXECPRO, "Bare", "", "1.0");
    bare.BuildOptionTree();
    CKivOptionListDlgLogic none;
    none.SetHost(&host);
    none.SetProject(&bare, &owner, KIVOPT_GROUP, KIVSUB_OUTPUT, true);
    EXPECT_FALSE(none.Init());
    EXPECT_EQ(host.LastMessage(), "There are no output settings!");

    CKivOptionListDlgLogic list;
    list.SetHost(&host);
    // With -1 in place of a subtype and no tabs asked for, the caption is the general "Settings"
    // and a single list holds the values.
    list.SetProject(&project, &owner, KIVOPT_ANY_VALUE, -1, false);
    ASSERT_TRUE(list.Init());
    EXPECT_EQ(S(list.GetCaption()), "Q7 | Velder Migrix - Settings");
    EXPECT_GT(list.List().GetRows().size(), 10u);

    int nWidth = 0;
    int nHeight = 0;
    // A static function that returns both sizes through its last two arguments, so it needs no
    // project or host.
    CKivOptionListDlgLogic::MinimumSize(10, 6, 80, 24, nWidth, nHeight);
    EXPECT_EQ(nWidth, 272);
    EXPECT_EQ(nHeight, 104);
}

} // namespace
