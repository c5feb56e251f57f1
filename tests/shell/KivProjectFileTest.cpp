/*
 * Checks how an option tree travels through a project file: saved as XML, read back into a
 * separate imported tree, then merged into a tree that already holds the defaults. BuildTree
 * supplies the same reference tree to both ends, and ExpectSameTree compares the results node by
 * node. Read decides whether a file is accepted at all, by its XML, its identity and its option
 * elements; Merge then takes the values that fit and lists the rest in a report. The tests write
 * their files to the fixture's temporary directory, and the expected messages, line numbers and
 * columns are matched literally.
 */
#include "shell/core/KivIoGroup.h"
#include "shell/core/KivProjectFile.h"

#include "base/StdTextFile.h"
#include "platform/HostFileSystem.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The type handed to Save and Read. It appears in the file as type="execpro", and a Read that asks
// for type 1 instead is refused with 'Exec' as the expected type.
constexpr int EXEC_PRO = 2;

// The project's own tree as a project builds it: a few plain options, an
// I/O group, a read-only option, an array group and a relative path.
void BuildTree(CKivOptionTree& tree, bool withExtra = false, bool withoutName = false)
{
    tree.CreateRoot();
    // Parent -1 puts the group directly below the root, so its path is '\General\'. The returned
    // node index is the parent for the options that follow.
    const int general = tree.AddGroup("General", KIVSUB_NORMAL, false, -1);
    // One option object is refilled for each child, so every setter has to run before the AddChild
    // that uses its result.
    CKivOption option;
    option.SetInteger("Threads", 4);
    tree.AddChild(option, general);
    if (!withoutName)
    {
        // The value mixes markup characters with a literal "&amp;". Only a writer that escapes the
        // ampersand of "&amp;" as well, and a reader that undoes exactly one level, bring the same
        // text back.
        option.SetString("Name", "a <b> & \"c\" &amp;");
        tree.AddChild(option, general);
    }
    option.SetBoolean("Verbose", false);
    tree.AddChild(option, general);
    option.SetFloatingPoint("Ratio", 0.5);
    tree.AddChild(option, general);
    CKivStringArray choices;
    choices.Add("Fast");
    choices.Add("Full");
    // Index 0 selects "Fast" as the default. Tests that expect "Full" therefore see a value that
    // was set or loaded, not the one built here.
    option.SetChoice("Mode", choices, 0);
    tree.AddChild(option, general);
    option.SetString("Edition", "1");
    // Read-only makes Merge keep this "1" whatever the file says;
    // ValuesThatDoNotFitAreReportedAndNotTaken offers "2" and expects "1".
    option.SetReadOnly(true);
    tree.AddChild(option, general);
    // Root has to be writable although the same object was flagged read-only just before:
    // DriveRelativeValues expects Merge to take its value from the file.
    option.SetDirectory("Root", CKivOptionPath(), "C:\\Proj\\");
    tree.AddChild(option, general);
    if (withExtra)
    {
        option.SetString("Added", "new");
        tree.AddChild(option, general);
    }

    CKivIoGroup group;
    group.DefineInputDirectory("Sources", KIVIO_SUBDIRS | KIVIO_INCLUDE);
    // The base names the Root option added above. In the file it turns into relpath="true"
    // base="\General\Root\" on the option "Sources Directory".
    group.SetBasePath("\\General\\Root\\");
    tree.AddIoGroup(group, false, -1);

    // The third argument makes this an array group. It starts without elements and holds only the
    // end node, saved as "Steps []", from which elements are duplicated.
    const int steps = tree.AddGroup("Steps", KIVSUB_NORMAL, true, -1);
    option.SetString("Command", "run");
    tree.AddChild(option, steps);
}

// Every node of expected has a node of the same path and the same option in
// actual, and the trees have as many nodes.
void ExpectSameTree(const CKivOptionTree& expected, const CKivOptionTree& actual)
{
    // The loop below only looks from expected to actual, so the equal count is what reveals
    // surplus nodes in actual.
    EXPECT_EQ(expected.GetCount(), actual.GetCount());
    CKivNodeArray nodes;
    expected.CollectNodes(nodes, TREE_PRE_ORDER, expected.GetRoot());
    for (int node : nodes)
    {
        const CKivOptionPath path = expected.GetPath(node);
        const int other = actual.FindNode(path);
        // Stops before -1 is used as a node index. ASSERT leaves only this helper, so the calling
        // test still continues after a failure here.
        ASSERT_NE(-1, other) << path.GetText().GetString();
        // Confirms that the lookup landed on the node of that very path, which matters for array
        // groups, whose elements and end node differ only in the index part of the name.
        EXPECT_EQ(actual.GetPath(other), path);
        EXPECT_TRUE(expected.ItemAt(node) == actual.ItemAt(other)) << path.GetText().GetString();
    }
}

// Gives each test its own temporary directory and the helpers to write, read and load files in it.
class KivProjectFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.IsValid()); }
    // Drive roots are set through static calls and would outlast the test that set them. Resetting
    // them here also covers a test that an ASSERT ended early.
    void TearDown() override { CHostFileSystem::ResetDriveRoots(); }
    CStdPath PathOf(const char* name) const { return CStdPath(CStdString((m_dir / name).string())); }
    void WriteText(const char* name, const CStdString& text) const
    {
        CStdTextFile file;
        file.SetText(text);
        // ASSERT returns from this helper only. A test whose file could not be written goes on and
        // fails again at its Read.
        ASSERT_TRUE(file.Write(PathOf(name)));
    }
    CStdString ReadText(const CStdPath& path) const
    {
        CStdTextFile file;
        // ASSERT needs a function returning void, so a failed read is recorded with EXPECT and
        // whatever text the object holds is returned.
        EXPECT_TRUE(file.Read(path));
        return file.GetText();
    }
    // Read and merge as the project's Load does.
    bool Load(const CStdPath& path, CKivOptionTree& tree, CStdString& report, const char* name = "App",
              const char* version = "1.0", bool withExtra = false, bool withoutName = false)
    {
        // Read fills a separate tree, so a refused file leaves the caller's tree unbuilt and Merge
        // is not reached.
        CKivOptionTree imported;
        if (!CKivProjectFile::Read(path, EXEC_PRO, name, version, imported, report))
            return false;
        // The defaults must stand before Merge, which compares them with the imported options to
        // find missing, obsolete and unfitting ones.
        BuildTree(tree, withExtra, withoutName);
        CKivProjectFile::Merge(tree, imported, report);
        return true;
    }

    migrix_test::TempDir m_dir;
};

// A file of the given body inside a well-formed "kiv" document.
CStdString Document(const char* body, const char* kiv = "type=\"execpro\" name=\"App\" version=\"1.0\"")
{
    return CStdString::StdFormat("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<kiv %s>\n%s</kiv>\n", kiv, body);
}

} // namespace

TEST_F(KivProjectFile, SavedFileLoadsBackToTheSameTree)
{
    CKivOptionTree saved;
    BuildTree(saved);
    // Three elements with values of their own, and changed values.
    const int end = saved.FindNode("\\Steps\\");
    // Each duplication of the end node adds one element, giving Steps [0] to Steps [2], while the
    // end node itself remains. Its index is reused for all three calls.
    for (int i = 0; i < 3; ++i)
        saved.DuplicateArrayElement(end);
    for (int i = 0; i < 3; ++i)
    {
        const CStdString path = CStdString::StdFormat("\\Steps [%d]\\Command\\", i);
        ASSERT_TRUE(saved.SetValueText(saved.FindNode(path), CStdString::StdFormat("step %d", i), KIVTEXT_PLAIN));
    }
    // A hexadecimal spelling, to show that the file keeps the text as entered: value="0x10", not
    // 16.
    ASSERT_TRUE(saved.SetValueText(saved.FindNode("\\General\\Threads\\"), "0x10", KIVTEXT_PLAIN));
    ASSERT_TRUE(saved.SetValueText(saved.FindNode("\\General\\Mode\\"), "Full", KIVTEXT_PLAIN));
    ASSERT_TRUE(saved.SetValueText(saved.FindNode("\\Sources\\Sources Directory\\"), "src\\", KIVTEXT_PLAIN));

    const CStdPath file = PathOf("project.xml");
    ASSERT_TRUE(CKivProjectFile::Save(file, saved, EXEC_PRO, "App", "1.0", "The app"));

    const CStdString text = ReadText(file);
    // Pins the attribute order, the three-space indentation and the root, which is written as the
    // group "Options" although option paths leave it out.
    EXPECT_TRUE(text.StartsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<kiv type=\"execpro\" name=\"App\" version=\"1.0\" description=\"The app\">\n"
                                "   <option name=\"Options\" type=\"group\" subtype=\"normal\">\n"
                                "      <option name=\"General\" type=\"group\" subtype=\"normal\">\n"
                                "         <option name=\"Threads\" type=\"integer\" value=\"0x10\"/>\n"))
        << text.GetString();
    EXPECT_NE(-1, text.Find("<option name=\"Edition\" type=\"string\" readonly=\"true\" value=\"1\"/>"));
    EXPECT_NE(-1, text.Find("<option name=\"Sources Directory\" type=\"path\" subtype=\"dir\" value=\"src\\\" "
                            "relpath=\"true\" base=\"\\General\\Root\\\"/>"));
    // Three elements are numbered from 0, so [2] is the last one. The end node is written as well,
    // as "Steps []".
    EXPECT_NE(-1, text.Find("<option name=\"Steps [2]\" type=\"group\" subtype=\"normal\" array=\"true\">"));
    EXPECT_NE(-1, text.Find("<option name=\"Steps []\" type=\"group\" subtype=\"normal\" array=\"true\">"));

    CKivOptionTree loaded;
    // The preset text shows that a successful load clears the report instead of adding to it.
    CStdString report = "stale";
    ASSERT_TRUE(Load(file, loaded, report)) << report.GetString();
    EXPECT_TRUE(report.IsEmpty()) << report.GetString();
    // The tree built inside Load has no elements in Steps, so equal counts also prove that Merge
    // created the three elements found in the file.
    ExpectSameTree(saved, loaded);
}

TEST_F(KivProjectFile, IdentityChecks)
{
    CKivOptionTree tree;
    BuildTree(tree);
    const CStdPath file = PathOf("p.xml");
    ASSERT_TRUE(CKivProjectFile::Save(file, tree, EXEC_PRO, "App", "1.0", ""));

    CKivOptionTree imported;
    CStdString report;
    // Each refused call changes a single identity value, so the message shows which check failed.
    // The name compares with case: 'APP' does not match 'App'.
    EXPECT_FALSE(CKivProjectFile::Read(file, EXEC_PRO, "APP", "1.0", imported, report));
    EXPECT_EQ(CStdString("Invalid application name, 'APP' expected!"), report);
    EXPECT_FALSE(CKivProjectFile::Read(file, EXEC_PRO, "App", "2.0", imported, report));
    EXPECT_EQ(CStdString("Invalid application version, '2.0' expected!"), report);
    EXPECT_FALSE(CKivProjectFile::Read(file, 1, "App", "1.0", imported, report));
    EXPECT_EQ(CStdString("Invalid application type, 'Exec' expected!"), report);
    EXPECT_TRUE(imported.IsEmpty()); // nothing taken from a refused file

    // The type compares ignoring case; a name with "%" is no format.
    WriteText("upper.xml", Document("   <option name=\"Options\" type=\"group\"/>\n",
                                    "type=\"EXECPRO\" name=\"100%s\" version=\"1.0\""));
    EXPECT_TRUE(CKivProjectFile::Read(PathOf("upper.xml"), EXEC_PRO, "100%s", "1.0", imported, report));
    EXPECT_TRUE(report.IsEmpty());
    // The expected name reaches the message unchanged. Used as a format, its "%d" would be
    // replaced by something else.
    EXPECT_FALSE(CKivProjectFile::Read(PathOf("upper.xml"), EXEC_PRO, "100%d", "1.0", imported, report));
    EXPECT_EQ(CStdString("Invalid application name, '100%d' expected!"), report);
}

TEST_F(KivProjectFile, RefusedFilesLeaveNothingBehind)
{
    struct Case
    {
        const char* name;
        CStdString text;
        const char* report; // null: the parser's message, not empty
    } cases[] = {
        {"nodecl.xml",
         "<kiv type=\"execpro\" name=\"App\" version=\"1.0\">\n"
         "<option name=\"Options\" type=\"group\"/>\n</kiv>\n",
         "Could not find 'kiv' element!"},
        {"comment.xml",
         Document("<option name=\"Options\" type=\"group\">\n<option name=\"A\" type=\"string\" value=\"x\"/>\n"
                  "<!-- note -->\n</option>\n"),
         "Could not import option tree! Line 5: a comment stands where an option element is expected."},
        {"empty.xml", Document(""), "Could not import option tree! The element 'kiv' holds no option element."},
        {"noname.xml", Document("<option type=\"group\"/>\n"),
         "Could not import option tree! Line 3: the option element has no name."},
        {"badtype.xml", Document("<option name=\"Options\" type=\"table\"/>\n"),
         "Could not import option tree! Line 3: the option '\\Options\\' has the type 'table', which is none of group, "
         "boolean, integer, floating-point, string, path and choice."},
        {"element.xml", Document("<Option name=\"Options\" type=\"group\"/>\n"),
         "Could not import option tree! Line 3: the element 'Option' is not an 'option' element (<option "
         "name=\"...\" type=\"...\">)."},
        // An element of another name among the options, deep in the tree.
        {"unknown.xml",
         Document("<option name=\"Options\" type=\"group\">\n<option name=\"General\" type=\"group\">\n"
                  "<option name=\"Threads\" type=\"integer\" value=\"4\"/>\n<colour value=\"red\"/>\n"
                  "</option>\n</option>\n"),
         "Could not import option tree! Line 6: the element 'colour' is not an 'option' element (<option "
         "name=\"...\" type=\"...\">)."},
        // A switch the program cannot read is not guessed.
        {"boolean.xml",
         Document("<option name=\"Options\" type=\"group\">\n<option name=\"General\" type=\"group\">\n"
                  "<option name=\"Verbose\" type=\"boolean\" value=\"maybe\"/>\n</option>\n</option>\n"),
         "Could not import option tree! Line 5: the option '\\General\\Verbose\\' has the value 'maybe', which is no "
         "Boolean value (true or false, yes or no, on or off, 1 or 0)."},
        {"broken.xml", "<?xml version=\"1.0\"?>\n<kiv type=\"execpro\" name=\"App\" version=\"1.0\">\n<option name=\"",
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteText(c.name, c.text);
        CKivOptionTree imported;
        // The root made beforehand gives a count of 1. A refused Read must neither add nodes to
        // this tree nor clear it, even when the fault lies deep in the file after several good
        // options.
        imported.CreateRoot();
        CStdString report;
        EXPECT_FALSE(CKivProjectFile::Read(PathOf(c.name), EXEC_PRO, "App", "1.0", imported, report));
        if (c.report != nullptr)
            EXPECT_EQ(CStdString(c.report), report);
        else
            EXPECT_FALSE(report.IsEmpty());
        EXPECT_EQ(1, imported.GetCount());
    }

    // The system's texts carry the reason the user can act on.
    ASSERT_TRUE(migrix_test::WriteBytes(m_dir / "binary.xml", std::string("\x7f"
                                                                          "ELF\0\0<kiv",
                                                                          10)));
    ASSERT_TRUE(migrix_test::WriteBytes(m_dir / "empty.xml", ""));
    ASSERT_TRUE(migrix_test::WriteBytes(m_dir / "words.xml", "just some words\n"));
    ASSERT_TRUE(std::filesystem::create_directory(m_dir / "folder.xml"));
    const struct
    {
        CStdPath path;
        const char* report; // the report starts with this text
        const char* reason; // and ends with this one
    } refusals[] = {
        {PathOf("missing.xml"), "Could not read settings!", " (no such file)"},
        {CStdPath(), "Could not read settings!", " (no file given)"},
        {PathOf("folder.xml"), "Could not read settings!", " (a directory)"},
        {PathOf("binary.xml"), "", " (not an XML file)"},
        {PathOf("empty.xml"), "", " (not an XML file)"},
        {PathOf("words.xml"), "Text element not allowed!", " (not an XML file)"},
    };
    for (const auto& r : refusals)
    {
        CKivOptionTree imported;
        CStdString report;
        EXPECT_FALSE(CKivProjectFile::Read(r.path, EXEC_PRO, "App", "1.0", imported, report));
        const std::string text = report.Str();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. An empty prefix always matches, and those rows check the ending alone.
        EXPECT_EQ(text.rfind(r.report, 0), 0u) << text;
        // The strict size comparison demands some text ahead of the reason. It also comes first so
        // that the unsigned subtraction cannot wrap on a short report, which would make compare
        // throw.
        EXPECT_TRUE(text.size() > std::strlen(r.reason) &&
                    text.compare(text.size() - std::strlen(r.reason), std::string::npos, r.reason) == 0)
            << text;
    }

    CKivOptionTree tree;
    BuildTree(tree);
    // Save reports failure by its result for an empty path, for a path that names a directory and
    // for one whose parent directories do not exist; it does not create them.
    EXPECT_FALSE(CKivProjectFile::Save(CStdPath(), tree, EXEC_PRO, "App", "1.0", ""));
    EXPECT_FALSE(CKivProjectFile::Save(PathOf("dir/"), tree, EXEC_PRO, "App", "1.0", ""));
    EXPECT_FALSE(CKivProjectFile::Save(PathOf("no/such/dir/p.xml"), tree, EXEC_PRO, "App", "1.0", ""));
}

// A file that is not well-formed XML is refused with the line and column
// where it breaks the rules, before any of it is taken.
TEST_F(KivProjectFile, AFileThatIsNotWellFormedIsRefusedWithItsLineAndColumn)
{
    const CStdString head = "<?xml version=\"1.0\"?>\n<kiv type=\"execpro\" name=\"App\" version=\"1.0\">\n";
    const struct
    {
        // Columns count from 1. In the second case the text up to the quote takes 14 columns and
        // "Opt" 15 to 17, so the control byte is in column 18. In the fifth, the tag's regular
        // part ends at column 35 and a blank follows, so the quote stands in column 37.
        CStdString text;
        const char* report;
    } cases[] = {
        {Document("<option name=\"Options\" type=\"group\">\n</optio>\n"),
         "End tag '</optio>' does not close the element 'option' (line 4, column 1)!"},
        {Document("<option name=\"Opt\x01ions\" type=\"group\"/>\n"),
         "Control byte 0x01 is not allowed in XML (line 3, column 18)!"},
        {Document("<option name=\"Options\" type=\"group\"/>\n\x02\n"),
         "Control byte 0x02 is not allowed in XML (line 4, column 1)!"},
        {head + "<option name=\"Options\" type=\"group\"/>\n", "Element 'kiv' is not closed (line 2, column 1)!"},
        {Document("<option name=\"Options\" type=\"group\" 'x'/>\n"), "Unexpected text in a tag (line 3, column 37)!"},
        {Document("<option name=\"Options\" type=\"group\"/>\n") + "</kiv>\n",
         "End tag '</kiv>' closes no element (line 5, column 1)!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.report);
        WriteText("bad.xml", c.text);
        CKivOptionTree imported;
        imported.CreateRoot();
        CStdString report;
        EXPECT_FALSE(CKivProjectFile::Read(PathOf("bad.xml"), EXEC_PRO, "App", "1.0", imported, report));
        EXPECT_EQ(report, CStdString(c.report));
        EXPECT_EQ(1, imported.GetCount());
    }
}

TEST_F(KivProjectFile, ReportsMissingAndObsoleteOptions)
{
    // Written by a version whose tree had "Added" and lacked "Name".
    CKivOptionTree older;
    BuildTree(older, true, true);
    // A changed value that both trees know, to show that missing and obsolete options do not stop
    // the others from being taken.
    ASSERT_TRUE(older.SetValueText(older.FindNode("\\General\\Threads\\"), "8", KIVTEXT_PLAIN));
    const CStdPath file = PathOf("older.xml");
    ASSERT_TRUE(CKivProjectFile::Save(file, older, EXEC_PRO, "App", "1.0", ""));

    CKivOptionTree tree;
    CStdString report;
    ASSERT_TRUE(Load(file, tree, report));
    // Missing options come first, then obsolete ones, and a blank line closes each list.
    EXPECT_EQ(CStdString("Missing options:\n- '\\General\\Name\\'\n\nObsolete options:\n- '\\General\\Added\\'\n\n"),
              report);
    EXPECT_EQ(CStdString("8"), tree.GetValueText(tree.FindNode("\\General\\Threads\\"), KIVTEXT_PLAIN));

    // Twelve missing options: ten lines, then "- (...)"; groups are marked.
    WriteText("bare.xml", Document("<option name=\"Options\" type=\"group\"/>\n"));
    CKivOptionTree imported;
    ASSERT_TRUE(CKivProjectFile::Read(PathOf("bare.xml"), EXEC_PRO, "App", "1.0", imported, report));
    CKivOptionTree twelve;
    twelve.CreateRoot();
    twelve.AddGroup("Group", KIVSUB_NORMAL, false, -1);
    CStdString expected = "Missing options:\n- '\\Group\\' (- group)\n";
    CKivOption option;
    // The group and S1 to S11 make twelve options, none of which is in the file.
    for (int i = 1; i < 12; ++i)
    {
        option.SetString(CStdString::StdFormat("S%d", i), "");
        twelve.AddChild(option, -1);
        // The group already took the first of the ten lines, so only S1 to S9 are listed by name;
        // S10 and S11 fall under "- (...)".
        if (i < 10)
            expected.AppendFormat("- '\\S%d\\'\n", i);
    }
    expected += "- (...)\n\n";
    // Emptied so that the exact comparison sees only what this Merge writes.
    report.Empty();
    CKivProjectFile::Merge(twelve, imported, report);
    EXPECT_EQ(expected, report);
}

TEST_F(KivProjectFile, ValuesThatDoNotFitAreReportedAndNotTaken)
{
    // Verbose is declared as a string here. Declared as a boolean, "maybe" would make Read refuse
    // the whole file; this way the value gets as far as Merge, which finds that it does not fit.
    // Other options, such as Ratio, are left out of the file, so the report is searched rather
    // than compared whole.
    WriteText("bad.xml", Document("<option name=\"Options\" type=\"group\">\n"
                                  "<option name=\"General\" type=\"group\">\n"
                                  "<option name=\"Threads\" type=\"integer\" value=\"many\"/>\n"
                                  "<option name=\"Verbose\" type=\"string\" value=\"maybe\"/>\n"
                                  "<option name=\"Edition\" type=\"string\" value=\"2\"/>\n"
                                  "<option name=\"Mode\" type=\"choice\" value=\"Full\"/>\n"
                                  "</option>\n</option>\n"));
    CKivOptionTree tree;
    CStdString report;
    ASSERT_TRUE(Load(PathOf("bad.xml"), tree, report));
    EXPECT_EQ(CStdString("4"), tree.GetValueText(tree.FindNode("\\General\\Threads\\"), KIVTEXT_PLAIN));
    EXPECT_EQ(CStdString("false"), tree.GetValueText(tree.FindNode("\\General\\Verbose\\"), KIVTEXT_PLAIN));
    EXPECT_EQ(CStdString("1"), tree.GetValueText(tree.FindNode("\\General\\Edition\\"), KIVTEXT_PLAIN));
    // The one value that fits is taken, although its neighbours are rejected.
    EXPECT_EQ(CStdString("Full"), tree.GetValueText(tree.FindNode("\\General\\Mode\\"), KIVTEXT_PLAIN));
    // A value that does not fit has a heading of its own, apart from the
    // missing options (Threads of an unknown type counts as missing).
    const int invalid = report.Find("Options with invalid values:\n- '\\General\\Verbose\\'\n\n");
    EXPECT_NE(-1, invalid) << report.GetString();
    // Find returns the first match, so a position behind the heading rules out an earlier mention
    // under the missing options.
    EXPECT_GT(report.Find("Verbose"), invalid); // listed only there
    // Threads is the first option of General, and so it stands directly below the heading.
    EXPECT_NE(-1, report.Find("Missing options:\n- '\\General\\Threads\\'\n"));
    EXPECT_EQ(-1, report.Find("Edition")); // read-only: kept without a word
    EXPECT_EQ(-1, report.Find("Obsolete"));
}

// A Boolean written by hand in one of the usual spellings, in any case and
// with blanks around it, is read as that value and listed nowhere; saved
// again it is "true" or "false".
TEST_F(KivProjectFile, BooleansAreReadInTheirUsualSpellings)
{
    const struct
    {
        const char* written;
        const char* read;
    } cases[] = {{"true", "true"}, {"FALSE", "false"}, {"yes", "true"}, {"No", "false"},
                 {"on", "true"},   {" OFF ", "false"}, {"1", "true"},   {"0", "false"}};
    // Each spelling is merged over both starting values. With one alone, an ignored "yes" over
    // true would pass unnoticed.
    for (const bool bDefault : {false, true})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.written) + (bDefault ? " over true" : " over false"));
            WriteText("spelled.xml", Document(CStdString::StdFormat("<option name=\"Options\" type=\"group\">\n"
                                                                    "<option name=\"General\" type=\"group\">\n"
                                                                    "<option name=\"Verbose\" type=\"boolean\" "
                                                                    "value=\"%s\"/>\n</option>\n</option>\n",
                                                                    c.written)));
            CKivOptionTree imported;
            CStdString report;
            ASSERT_TRUE(CKivProjectFile::Read(PathOf("spelled.xml"), EXEC_PRO, "App", "1.0", imported, report))
                << report.Str();
            // Read and Merge are called separately instead of through Load, because the starting
            // value has to be set between building the tree and merging.
            CKivOptionTree tree;
            BuildTree(tree);
            // The index is used again after Merge, so the test relies on Merge leaving this node
            // in its place.
            const int verbose = tree.FindNode("\\General\\Verbose\\");
            ASSERT_TRUE(tree.SetValueText(verbose, bDefault ? "true" : "false", KIVTEXT_PLAIN));
            CKivProjectFile::Merge(tree, imported, report);
            EXPECT_EQ(CStdString(c.read), tree.GetValueText(verbose, KIVTEXT_PLAIN));
            EXPECT_EQ(-1, report.Find("Verbose")) << report.Str();
            ASSERT_TRUE(CKivProjectFile::Save(PathOf("saved.xml"), tree, EXEC_PRO, "App", "1.0", ""));
            // Saving normalises the spelling: " OFF " in the source file becomes value="false".
            EXPECT_NE(-1, ReadText(PathOf("saved.xml"))
                              .Find(CStdString::StdFormat("name=\"Verbose\" type=\"boolean\" value=\"%s\"", c.read)));
        }
    }
}

TEST_F(KivProjectFile, DriveRelativeValues)
{
    CKivOptionTree tree;
    BuildTree(tree);
    ASSERT_TRUE(tree.SetValueText(tree.FindNode("\\General\\Root\\"), "D:\\Data\\In\\", KIVTEXT_PLAIN));
    // A plain string that merely looks like a path on D:. It must stay untouched, since only path
    // options follow the drive.
    ASSERT_TRUE(tree.SetValueText(tree.FindNode("\\General\\Name\\"), "D:\\not a path", KIVTEXT_PLAIN));

    const CStdString text = CKivProjectFile::Format(tree, EXEC_PRO, "App", "1.0", "", "D:");
    EXPECT_NE(-1, text.Find("name=\"Root\" type=\"path\" subtype=\"dir\" value=\"CONFDEV:\\Data\\In\\\""));
    EXPECT_NE(-1, text.Find("value=\"D:\\not a path\""));
    EXPECT_EQ(1, text.CountOf("CONFDEV:"));
    // For a file on E: the value lies on another drive, so it keeps its D: and no placeholder is
    // written.
    EXPECT_EQ(-1, CKivProjectFile::Format(tree, EXEC_PRO, "App", "1.0", "", "E:").Find("CONFDEV:"));

    // Saved on drive D:, moved to drive E:, the value follows the drive.
    const std::filesystem::path driveD = m_dir / "d";
    const std::filesystem::path driveE = m_dir / "e";
    std::filesystem::create_directories(driveD);
    std::filesystem::create_directories(driveE);
    // Maps the drive letters to two host directories, so that paths starting with D: and E: can be
    // used in the test.
    ASSERT_TRUE(CHostFileSystem::SetDriveRoot('D', driveD.string().c_str()));
    ASSERT_TRUE(CHostFileSystem::SetDriveRoot('E', driveE.string().c_str()));
    ASSERT_TRUE(CKivProjectFile::Save(CStdPath("D:\\p.xml"), tree, EXEC_PRO, "App", "1.0", ""));
    // Copied through the host file system, the content stays the same; the difference after
    // loading comes only from the drive in the path given to Load.
    std::filesystem::copy_file(driveD / "p.xml", driveE / "p.xml");

    CKivOptionTree loaded;
    CStdString report;
    ASSERT_TRUE(Load(CStdPath("E:\\p.xml"), loaded, report)) << report.GetString();
    EXPECT_EQ(CStdString("E:\\Data\\In\\"), loaded.GetValueText(loaded.FindNode("\\General\\Root\\"), KIVTEXT_PLAIN));
    EXPECT_EQ(CStdString("D:\\not a path"), loaded.GetValueText(loaded.FindNode("\\General\\Name\\"), KIVTEXT_PLAIN));
}

TEST_F(KivProjectFile, SaveReplacesTheWholeFile)
{
    // The old content is far longer than the XML, so a write over it without truncation would
    // leave a tail of x behind the closing tag.
    WriteText("p.xml", CStdString('x', 100000));
    CKivOptionTree tree;
    BuildTree(tree);
    ASSERT_TRUE(CKivProjectFile::Save(PathOf("p.xml"), tree, EXEC_PRO, "App", "1.0", ""));
    EXPECT_TRUE(ReadText(PathOf("p.xml")).EndsWith("</kiv>"));
    // Three in a row are searched because a single x also occurs in regular text such as
    // "execpro"; no value in the tree contains "xxx".
    EXPECT_EQ(-1, ReadText(PathOf("p.xml")).Find("xxx"));
    // No temporary file is left next to it.
    int files = 0;
    // Counts whatever lies in the directory, whatever its name, so a leftover is noticed without
    // knowing how a temporary file would be called.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
    {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(1, files);
}
