/*
 * Checks the tree that holds the options of a project, and the I/O groups that are built into it.
 * Options are added below a root and addressed by node number or by absolute path; lookups ignore
 * case, while array positions are worked out from the order of the nodes. Values pass in and out
 * in plain, display or absolute form, the last by following base options and an anchor. Merge
 * carries the values of a loaded tree into a built one, whose structure stays decisive. Small
 * helpers and a ready-made tree keep the expectations to paths and texts.
 */
#include "shell/core/KivIoGroup.h"
#include "shell/core/KivOptionTree.h"

#include <gtest/gtest.h>

namespace {

// Returns the new node, or -1 if the tree has no root yet. A parent of -1 stands for the root.
int AddString(CKivOptionTree& tree, const char* name, const char* value, int parent, bool readOnly = false)
{
    CKivOption option;
    option.SetString(name, value);
    option.SetReadOnly(readOnly);
    return tree.AddChild(option, parent);
}

int AddInteger(CKivOptionTree& tree, const char* name, int value, int parent)
{
    CKivOption option;
    option.SetInteger(name, value);
    return tree.AddChild(option, parent);
}

// Reads by path, so a value is checked where a lookup finds it and not at a node number kept from
// earlier. A path that leads nowhere fails the test with its name and gives an empty text.
CStdString Value(const CKivOptionTree& tree, const char* path)
{
    CKivOption option;
    EXPECT_TRUE(tree.GetItem(tree.FindNode(path), option)) << path;
    return option.GetValueText();
}

// ASSERT_TRUE returns from the function it stands in, which must therefore be void. It ends this
// helper and not the test that called it.
void SetValue(CKivOptionTree& tree, const char* path, const char* value)
{
    ASSERT_TRUE(tree.SetValueText(tree.FindNode(path), value, KIVTEXT_PLAIN)) << path;
}

// Joins the full paths in the order of the array, each followed by a semicolon, so one comparison
// covers count, order and names.
CStdString Paths(const CKivOptionTree& tree, const CKivNodeArray& nodes)
{
    CStdString text;
    for (int node : nodes)
        text += tree.GetPath(node).GetText() + ";";
    return text;
}

// \General\ (Threads, Name), \Steps\ an array group of (Command), \Input\ a
// group whose members the tests look up in another case.
struct Fixture
{
    CKivOptionTree tree;
    int general = -1;
    // The end-of-array node "\Steps []\". It exists even when the array has no elements, and its
    // contents are the pattern for new ones.
    int stepsEnd = -1;
    Fixture()
    {
        tree.CreateRoot();
        general = tree.AddGroup("General", KIVSUB_NORMAL, false, -1);
        AddInteger(tree, "Threads", 4, general);
        AddString(tree, "Name", "default", general);
        // The array flag creates just the end node; an element comes into being when a test calls
        // DuplicateArrayElement.
        stepsEnd = tree.AddGroup("Steps", KIVSUB_NORMAL, true, -1);
        AddString(tree, "Command", "run", stepsEnd);
        const int input = tree.AddGroup("Input", KIVSUB_INPUT, false, -1);
        AddString(tree, "Filter", "*.cbl", input);
    }
};

} // namespace

// Without a root, -1 names no parent and additions fail. With one, GetPath and the adding calls
// take -1 as the root, while GetNodeName(-1) still gives an empty text.
TEST(KivOptionTree, EmptyTreeAndRoot)
{
    CKivOptionTree tree;
    EXPECT_EQ(-1, tree.FindNode("\\"));
    EXPECT_TRUE(tree.GetPath(-1).IsEmpty());
    EXPECT_EQ(-1, tree.AddGroup("G", KIVSUB_NORMAL, false, -1));
    EXPECT_EQ(-1, AddString(tree, "S", "v", -1));
    EXPECT_TRUE(tree.IsEmpty());

    const int root = tree.CreateRoot();
    EXPECT_EQ(root, tree.FindNode("\\"));
    EXPECT_EQ(CStdString("Options"), tree.GetNodeName(root));
    EXPECT_EQ(CKivOptionPath("\\"), tree.GetPath(root));
    EXPECT_EQ(CKivOptionPath("\\"), tree.GetPath(-1));
    EXPECT_TRUE(tree.GetNodeName(-1).IsEmpty());
    EXPECT_EQ(-1, tree.FindNode("General")); // relative paths address nothing
    EXPECT_EQ(-1, tree.FindNode(""));
}

// Neither case nor a closing separator matters for a lookup. GetPath goes the other way and
// returns the names as they were defined, with the separator, whatever spelling found the node.
TEST(KivOptionTree, LookupIgnoresCase)
{
    Fixture f;
    const int input = f.tree.FindNode("\\Input\\");
    ASSERT_NE(-1, input);
    EXPECT_EQ(input, f.tree.FindNode("\\input\\"));
    EXPECT_EQ(input, f.tree.FindNode("\\INPUT"));
    EXPECT_EQ(f.tree.FindNode("\\Input\\Filter\\"), f.tree.FindNode("\\iNpUt\\FILTER"));
    EXPECT_EQ(-1, f.tree.FindNode("\\Input\\Missing\\"));
    EXPECT_EQ(CKivOptionPath("\\General\\Threads\\"), f.tree.GetPath(f.tree.FindNode("\\general\\threads")));
}

TEST(KivOptionTree, ArraysNamesPositionsAndEditing)
{
    Fixture f;
    CKivOptionTree& tree = f.tree;
    // The end-of-array node alone; appending copies it with its defaults.
    const int first = tree.DuplicateArrayElement(f.stepsEnd);
    ASSERT_NE(-1, first);
    EXPECT_EQ(CStdString("Steps [0]"), tree.GetNodeName(first));
    SetValue(tree, "\\Steps [0]\\Command\\", "one");
    // Duplicating element 0 makes a new element 0 in front of it.
    const int copy = tree.DuplicateArrayElement(first);
    EXPECT_EQ(CStdString("Steps [0]"), tree.GetNodeName(copy));
    // The node number in "first" still names the same element, now at position 1. Numbers stay
    // with their nodes while names follow the position, so a path kept from before an insertion
    // may address another element.
    EXPECT_EQ(CStdString("Steps [1]"), tree.GetNodeName(first));
    EXPECT_EQ(CStdString("one"), Value(tree, "\\Steps [0]\\Command\\"));
    SetValue(tree, "\\Steps [0]\\Command\\", "zero");
    EXPECT_EQ(CStdString("one"), Value(tree, "\\Steps [1]\\Command\\")); // subtrees are separate copies
    EXPECT_EQ(CStdString("run"), Value(tree, "\\Steps []\\Command\\"));

    // A name without a bracket leads to the end node, not to element 0.
    EXPECT_EQ(f.stepsEnd, tree.FindNode("\\Steps\\"));
    EXPECT_EQ(f.stepsEnd, tree.FindNode("\\steps []"));
    EXPECT_EQ(first, tree.FindNode("\\Steps [1]\\"));
    EXPECT_EQ(-1, tree.FindNode("\\Steps [2]\\"));
    EXPECT_EQ(CKivOptionPath("\\Steps [1]\\Command\\"), tree.GetPath(tree.FirstChild(first)));

    const int nodes[] = {copy, first, f.stepsEnd};
    const int positions[] = {0, 1, -1};
    for (int i = 0; i < 3; ++i)
    {
        // Both start at 99 so that the checks prove they were written. The count leaves out the
        // end node, whose position is -1: two elements here, although the run has three nodes.
        int position = 99;
        int count = 99;
        EXPECT_TRUE(tree.GetArrayIndex(nodes[i], position, count));
        EXPECT_EQ(positions[i], position);
        EXPECT_EQ(2, count);
    }
    int position = 99;
    int count = 99;
    // A group that is no array still overwrites both results, with -1 and 0, so a caller does not
    // go on with old numbers.
    EXPECT_FALSE(tree.GetArrayIndex(f.general, position, count));
    EXPECT_EQ(-1, position);
    EXPECT_EQ(0, count);
    CKivNodeArray run;
    // Starting from a node in the middle gives the whole run from its first element, the end node
    // last.
    tree.GetArrayNodes(run, first);
    ASSERT_EQ(3, run.GetSize());
    EXPECT_EQ(copy, run[0]);
    EXPECT_EQ(f.stepsEnd, run[2]);

    // The end node and everything below it are the pattern, not real settings; this check
    // separates them from the elements.
    EXPECT_TRUE(tree.IsOutsideArrayEnd(tree.FirstChild(first)));
    EXPECT_FALSE(tree.IsOutsideArrayEnd(f.stepsEnd));
    EXPECT_FALSE(tree.IsOutsideArrayEnd(tree.FirstChild(f.stepsEnd)));
    EXPECT_EQ(-1, tree.DuplicateArrayElement(f.general));

    const int count0 = tree.GetCount();
    // The end node cannot be deleted, because the array would lose its pattern and its place in
    // the tree.
    EXPECT_EQ(-1, tree.DeleteArrayElement(f.stepsEnd));
    EXPECT_EQ(count0, tree.GetCount());
    // Returns the node that moved up into the freed position. The count falls by 2: the element
    // and its Command.
    EXPECT_EQ(first, tree.DeleteArrayElement(copy));
    EXPECT_EQ(CStdString("Steps [0]"), tree.GetNodeName(first));
    EXPECT_EQ(count0 - 2, tree.GetCount());
    EXPECT_TRUE(tree.IsConsistent());
}

// "Z" is not among the choices, so the option is invalid. AddChild still creates the node but
// leaves it undefined, which means that a returned node number does not prove the option was
// accepted.
TEST(KivOptionTree, StoresOnlyValidOptions)
{
    Fixture f;
    CKivStringArray choices;
    choices.Add("A");
    CKivOption choice;
    choice.SetChoice("Mode", choices, CStdString("Z"));
    const int node = f.tree.AddChild(choice, f.general);
    ASSERT_NE(-1, node);
    CKivOption stored;
    ASSERT_TRUE(f.tree.GetItem(node, stored));
    EXPECT_TRUE(stored.IsUndefined());

    const int threads = f.tree.FindNode("\\General\\Threads\\");
    // A refused text leaves the old value in place. SetItem likewise refuses an invalid option,
    // and a group takes no text at all. Here -1 is simply no node, unlike in the adding calls,
    // where it means the root.
    EXPECT_FALSE(f.tree.SetValueText(threads, "many", KIVTEXT_PLAIN));
    EXPECT_EQ(CStdString("4"), Value(f.tree, "\\General\\Threads\\"));
    EXPECT_FALSE(f.tree.SetItem(choice, threads));
    EXPECT_FALSE(f.tree.SetValueText(f.general, "", KIVTEXT_PLAIN));
    EXPECT_FALSE(f.tree.SetValueText(-1, "1", KIVTEXT_PLAIN));
    EXPECT_TRUE(f.tree.GetValueText(f.general, KIVTEXT_DISPLAY).IsEmpty());
}

TEST(KivOptionTree, DisplayFormRoundTrips)
{
    CKivOptionTree tree;
    tree.CreateRoot();
    const int text = AddString(tree, "Title", "say \"hi\"", -1);
    // A String is shown in quotes with its inner quotes escaped by a backslash; a choice is shown
    // in braces and a Boolean bare.
    EXPECT_EQ(CStdString("\"say \\\"hi\\\"\""), tree.GetValueText(text, KIVTEXT_DISPLAY));
    const CStdString shown = tree.GetValueText(text, KIVTEXT_DISPLAY);
    // The value is changed in between; otherwise the round trip would pass even if writing the
    // display form did nothing.
    ASSERT_TRUE(tree.SetValueText(text, "x", KIVTEXT_PLAIN));
    ASSERT_TRUE(tree.SetValueText(text, shown, KIVTEXT_DISPLAY));
    EXPECT_EQ(CStdString("say \"hi\""), tree.GetValueText(text, KIVTEXT_PLAIN));

    CKivStringArray choices;
    choices.Add("Fast");
    choices.Add("Full");
    CKivOption choice;
    choice.SetChoice("Mode", choices, 1);
    const int mode = tree.AddChild(choice, -1);
    EXPECT_EQ(CStdString("{Full}"), tree.GetValueText(mode, KIVTEXT_DISPLAY));
    ASSERT_TRUE(tree.SetValueText(mode, "{Fast}", KIVTEXT_DISPLAY));
    EXPECT_EQ(CStdString("Fast"), tree.GetValueText(mode, KIVTEXT_PLAIN));

    CKivOption flag;
    flag.SetBoolean("Flag", true);
    const int boolean = tree.AddChild(flag, -1);
    EXPECT_EQ(CStdString("true"), tree.GetValueText(boolean, KIVTEXT_DISPLAY));
}

// Three options in a chain: Log lies below Work, Work below Root, and Root has no base. The base
// of Log is spelled "\work\" although the option is named Work, so base paths ignore case like
// other lookups.
TEST(KivOptionTree, RelativePathsResolveThroughTheirBases)
{
    CKivOptionTree tree;
    tree.CreateRoot();
    CKivOption option;
    option.SetDirectory("Root", CKivOptionPath(), "C:\\Proj\\");
    tree.AddChild(option, -1);
    option.SetDirectory("Work", CKivOptionPath("\\Root\\"), "work\\");
    tree.AddChild(option, -1);
    option.SetFile("Log", CKivOptionPath("\\work\\"), "log\\run.csv");
    const int log = tree.AddChild(option, -1);

    // ResolveBase stops before the option's own value: Root gives "C:\Proj\" and Work adds
    // "work\". The absolute form then appends "log\run.csv". The display form leaves the base
    // unresolved and shows its option path in angle brackets.
    EXPECT_EQ(CStdString("C:\\Proj\\work\\"), tree.ResolveBase(log));
    EXPECT_EQ(CStdString("C:\\Proj\\work\\log\\run.csv"), tree.GetValueText(log, KIVTEXT_ABSOLUTE));
    EXPECT_EQ(CStdString("\"<\\work\\>log\\run.csv\""), tree.GetValueText(log, KIVTEXT_DISPLAY));
    // Writing the absolute form takes the resolved base off the front, so "C:\Proj\work\other.csv"
    // is stored as "other.csv" and keeps following its base when that changes.
    ASSERT_TRUE(tree.SetValueText(log, "C:\\Proj\\work\\other.csv", KIVTEXT_ABSOLUTE));
    EXPECT_EQ(CStdString("other.csv"), tree.GetValueText(log, KIVTEXT_PLAIN));
    ASSERT_TRUE(tree.SetValueText(log, "\"<\\work\\>x.csv\"", KIVTEXT_DISPLAY));
    EXPECT_EQ(CStdString("x.csv"), tree.GetValueText(log, KIVTEXT_PLAIN));
    // Another drive has no relative form: the text is kept as given.
    ASSERT_TRUE(tree.SetValueText(log, "D:\\x.csv", KIVTEXT_ABSOLUTE));
    EXPECT_EQ(CStdString("D:\\x.csv"), tree.GetValueText(log, KIVTEXT_PLAIN));

    // A base that is not found resolves to nothing: shown below \<empty>\.
    option.SetFile("Lost", CKivOptionPath("\\Nowhere\\"), "a.txt");
    const int lost = tree.AddChild(option, -1);
    EXPECT_TRUE(tree.ResolveBase(lost).IsEmpty());
    // The placeholder takes the place of the base that was not found. It is removed again on
    // writing, so a value shown this way and handed back does not pick it up.
    EXPECT_EQ(CStdString("\\<empty>\\a.txt"), tree.GetValueText(lost, KIVTEXT_ABSOLUTE));
    ASSERT_TRUE(tree.SetValueText(lost, "\\<empty>\\b.txt", KIVTEXT_ABSOLUTE));
    EXPECT_EQ(CStdString("b.txt"), tree.GetValueText(lost, KIVTEXT_PLAIN));

    // Bases that lead back in a circle resolve to nothing instead of
    // running forever.
    option.SetDirectory("A", CKivOptionPath("\\B\\"), "a\\");
    const int a = tree.AddChild(option, -1);
    option.SetDirectory("B", CKivOptionPath("\\A\\"), "b\\");
    tree.AddChild(option, -1);
    // A needs B and B needs A. The whole base becomes empty, not just the part where the circle
    // closes.
    EXPECT_TRUE(tree.ResolveBase(a).IsEmpty());
}

// The anchor is the folder that relative values without a base are taken from. It reaches Work
// only through Root: "\srv\proj\" and "." give the anchor itself, and Work adds "work\" to that.
TEST(KivOptionTree, ARelativeValueWithoutABaseStandsBelowTheAnchorAndStaysRelative)
{
    CKivOptionTree tree;
    tree.CreateRoot();
    CKivOption option;
    option.SetDirectory("Root", CKivOptionPath(), ".\\");
    const int root = tree.AddChild(option, -1);
    option.SetDirectory("Work", CKivOptionPath("\\Root\\"), "work\\");
    const int work = tree.AddChild(option, -1);
    // Set after the options were added, which shows that it is applied on reading and not when a
    // value is stored.
    tree.SetAnchor("\\srv\\proj\\");

    // Resolved when used; the stored values stay as they are.
    EXPECT_EQ(CStdString("\\srv\\proj\\"), tree.GetValueText(root, KIVTEXT_ABSOLUTE));
    EXPECT_EQ(CStdString("\\srv\\proj\\work\\"), tree.GetValueText(work, KIVTEXT_ABSOLUTE));
    EXPECT_EQ(CStdString(".\\"), tree.GetValueText(root, KIVTEXT_PLAIN));
    // Writing back the absolute form keeps the relative value; a folder
    // below the anchor stays relative to it, one elsewhere is absolute.
    struct Case
    {
        const char* absolute;
        const char* stored;
    };
    const Case cases[] = {{"\\srv\\proj\\", ".\\"},
                          {"\\srv\\proj\\sub\\", "sub\\"},
                          {"\\data\\bank\\", "\\data\\bank\\"}};
    for (const Case& c : cases)
    {
        // The value must be relative again before each case, because the stored value decides how
        // an absolute text is written: a relative one is kept relative where possible, an absolute
        // one is replaced as it stands.
        ASSERT_TRUE(tree.SetValueText(root, ".\\", KIVTEXT_PLAIN));
        ASSERT_TRUE(tree.SetValueText(root, c.absolute, KIVTEXT_ABSOLUTE));
        EXPECT_EQ(CStdString(c.stored), tree.GetValueText(root, KIVTEXT_PLAIN)) << c.absolute;
    }
    // A value that is absolute takes what is written as it stands.
    ASSERT_TRUE(tree.SetValueText(root, "\\srv\\proj\\sub\\", KIVTEXT_ABSOLUTE));
    EXPECT_EQ(CStdString("\\srv\\proj\\sub\\"), tree.GetValueText(root, KIVTEXT_PLAIN));
}

TEST(KivOptionTree, AnAbsoluteValueStandsAsItIsWhereverItSitsInAChainOfBases)
{
    // Root (absolute) <- Grammars <- Parser File, as the production
    // environment, the grammar folder and a group's parser file are chained.
    struct Case
    {
        const char* root;
        const char* grammars;
        const char* parser;
        const char* grammarsAbsolute;
        const char* parserAbsolute;
    };
    // A value that begins with a separator of either kind or with a drive ends the chain: what
    // lies above it is ignored. With "C:\p\" as root and "\x\" below it the result is "\x\" and
    // does not take over the drive. In the last case the parent step is worked off against the
    // base: "\p\q\" and "..\g\" give "\p\g\".
    const Case cases[] = {
        {"\\p\\", "g\\", "Cobol", "\\p\\g\\", "\\p\\g\\Cobol"},
        {"\\p\\", "/x/y/", "Cobol", "\\x\\y\\", "\\x\\y\\Cobol"},
        {"\\p\\", "D:\\x\\", "Cobol", "D:\\x\\", "D:\\x\\Cobol"},
        {"C:\\p\\", "\\x\\", "Cobol", "\\x\\", "\\x\\Cobol"},
        {"\\p\\", "g\\", "/abs/Cobol", "\\p\\g\\", "\\abs\\Cobol"},
        {"\\p\\", "/x/", "D:\\q\\Cobol", "\\x\\", "D:\\q\\Cobol"},
        {"\\p\\q\\", "..\\g\\", "Cobol", "\\p\\g\\", "\\p\\g\\Cobol"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.grammars) + " / " + c.parser);
        CKivOptionTree tree;
        tree.CreateRoot();
        CKivOption option;
        option.SetDirectory("Root", CKivOptionPath(), c.root);
        tree.AddChild(option, -1);
        // The base is set in all cases, so these options count as relative even when their value
        // is absolute. The text of the value has to be looked at as well.
        option.SetDirectory("Grammars", CKivOptionPath("\\Root\\"), c.grammars);
        const int grammars = tree.AddChild(option, -1);
        option.SetFile("Parser", CKivOptionPath("\\Grammars\\"), c.parser);
        const int parser = tree.AddChild(option, -1);

        EXPECT_EQ(tree.GetValueText(grammars, KIVTEXT_ABSOLUTE), CStdString(c.grammarsAbsolute));
        EXPECT_EQ(tree.GetValueText(parser, KIVTEXT_ABSOLUTE), CStdString(c.parserAbsolute));
        // The absolute form given back is stored in a form that reads the same.
        ASSERT_TRUE(tree.SetValueText(parser, c.parserAbsolute, KIVTEXT_ABSOLUTE));
        EXPECT_EQ(tree.GetValueText(parser, KIVTEXT_ABSOLUTE), CStdString(c.parserAbsolute));
    }
}

// Parent steps go up as the host takes them: one past the root of a rooted
// base stays at the root ("/.." is "/"), so a value with more steps than its
// base has levels names the folder the host finds, as an absolute path,
// both for a value below the anchor and for one below a base option.
TEST(KivOptionTree, ParentStepsPastTheRootStayAtTheRootAsTheHostTakesThem)
{
    struct Case
    {
        const char* value;
        const char* absolute;
    };
    // The anchor and Root both name "\srv\proj\", which has two levels. Two steps reach the root,
    // and further ones stay there. In the last case only the leading step is worked off, giving
    // "\srv\"; the steps after "x" are kept in the text as written.
    const Case cases[] = {
        {"..\\..\\out\\", "\\out\\"},                            // exactly the levels of the anchor
        {"..\\..\\..\\out\\", "\\out\\"},                        // one step too many
        {"..\\..\\..\\..\\..\\a\\b\\", "\\a\\b\\"},              // several
        {"..\\..\\..\\", "\\"},                                  // the root itself
        {"..\\x\\..\\..\\..\\y\\", "\\srv\\x\\..\\..\\..\\y\\"}, // later steps are the host's
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        CKivOptionTree tree;
        tree.CreateRoot();
        CKivOption option;
        // The same value is resolved along two ways, from the anchor and from the option Root, and
        // both must agree. Deeper adds a file to see that a result shortened at the root still
        // serves as a base.
        option.SetDirectory("Anchored", CKivOptionPath(), c.value);
        const int anchored = tree.AddChild(option, -1);
        option.SetDirectory("Root", CKivOptionPath(), "\\srv\\proj\\");
        tree.AddChild(option, -1);
        option.SetDirectory("Below", CKivOptionPath("\\Root\\"), c.value);
        const int below = tree.AddChild(option, -1);
        option.SetFile("Deeper", CKivOptionPath("\\Below\\"), "z.txt");
        const int deeper = tree.AddChild(option, -1);
        tree.SetAnchor("\\srv\\proj\\");

        EXPECT_EQ(tree.GetValueText(anchored, KIVTEXT_ABSOLUTE), CStdString(c.absolute));
        EXPECT_EQ(tree.GetValueText(below, KIVTEXT_ABSOLUTE), CStdString(c.absolute));
        EXPECT_EQ(tree.GetValueText(deeper, KIVTEXT_ABSOLUTE), CStdString(c.absolute) + "z.txt");
    }
    // Without a base that resolves there is no root to stop at.
    CKivOptionTree tree;
    tree.CreateRoot();
    CKivOption option;
    // With the placeholder in front the steps are kept as they are: working them off would eat
    // into the placeholder and hide that the base is missing.
    option.SetDirectory("Lost", CKivOptionPath("\\Nowhere\\"), "..\\..\\..\\x\\");
    const int lost = tree.AddChild(option, -1);
    EXPECT_EQ(tree.GetValueText(lost, KIVTEXT_ABSOLUTE), CStdString("\\<empty>\\..\\..\\..\\x\\"));
}

TEST(KivOptionTree, FindOptionsByTypeAndParent)
{
    Fixture f;
    CKivNodeArray nodes;
    // The last argument clears the array first. The result follows the order of the tree and
    // includes the Command below the end-of-array node, so callers who want real elements have to
    // filter it out.
    f.tree.FindOptions(nodes, KIVOPT_STRING, -1, -1, true);
    EXPECT_EQ(CStdString("\\General\\Name\\;\\Steps []\\Command\\;\\Input\\Filter\\;"), Paths(f.tree, nodes));
    f.tree.FindOptions(nodes, KIVOPT_GROUP, KIVSUB_INPUT, -1, true);
    EXPECT_EQ(CStdString("\\Input\\;"), Paths(f.tree, nodes));
    f.tree.FindOptions(nodes, KIVOPT_ANY_VALUE, -1, -1, false); // appended
    // The one group from before and the four options with a value: Threads, Name, Command and
    // Filter. Groups do not count as values.
    EXPECT_EQ(5, nodes.GetSize());
    // For this kind of search the argument that otherwise holds the subtype is the parent node.
    f.tree.FindOptions(nodes, KIVOPT_CHILDREN_OF, f.general, -1, true);
    EXPECT_EQ(CStdString("\\General\\Threads\\;\\General\\Name\\;"), Paths(f.tree, nodes));
    // Threads is the only integer, and it stands in front of the start node, so it is not reached.
    f.tree.FindOptions(nodes, KIVOPT_INTEGER, -1, f.stepsEnd, true); // from a node and its following siblings
    EXPECT_EQ(0, nodes.GetSize());
}

TEST(KivOptionTree, MergeTakesValuesAndAdjustsArrays)
{
    Fixture built;
    // The loaded tree: three steps, another name, a read-only change, an
    // unknown option and no Threads.
    Fixture loaded;
    CKivOptionTree& other = loaded.tree;
    // Each call copies the end node and places the copy behind the elements already there, which
    // gives [0] to [2] with the command "run".
    for (int i = 0; i < 3; ++i)
        other.DuplicateArrayElement(loaded.stepsEnd);
    SetValue(other, "\\Steps [0]\\Command\\", "a");
    SetValue(other, "\\Steps [1]\\Command\\", "b");
    SetValue(other, "\\Steps [2]\\Command\\", "c");
    SetValue(other, "\\General\\Name\\", "mine");
    other.DeleteNode(other.FindNode("\\General\\Threads\\"));
    AddString(other, "Retired", "x", loaded.general);

    CKivOptionTree& tree = built.tree;
    // Differs from the loaded "*.cbl", and the check below expects that one: the loaded value wins
    // even when it equals the original setting.
    SetValue(tree, "\\Input\\Filter\\", "*.cob");
    // Read-only in the built tree and changeable in the loaded one. The flag of the built tree
    // counts, so "kept" survives, and the option is not listed as missing.
    AddString(tree, "Fixed", "kept", built.general, true);
    AddString(other, "Fixed", "changed", loaded.general);

    CKivNodeArray missing;
    // Lists the options of this tree that the other one lacks; they keep their values. The built
    // array starts without elements and grows to the three of the other tree, while its end node
    // keeps "run" as the pattern.
    tree.Merge(other, missing);
    EXPECT_EQ(CStdString("\\General\\Threads\\;"), Paths(tree, missing));
    EXPECT_EQ(CStdString("4"), Value(tree, "\\General\\Threads\\"));
    EXPECT_EQ(CStdString("mine"), Value(tree, "\\General\\Name\\"));
    EXPECT_EQ(CStdString("kept"), Value(tree, "\\General\\Fixed\\"));
    EXPECT_EQ(CStdString("*.cbl"), Value(tree, "\\Input\\Filter\\"));
    EXPECT_EQ(CStdString("a"), Value(tree, "\\Steps [0]\\Command\\"));
    EXPECT_EQ(CStdString("b"), Value(tree, "\\Steps [1]\\Command\\"));
    EXPECT_EQ(CStdString("c"), Value(tree, "\\Steps [2]\\Command\\"));
    EXPECT_EQ(CStdString("run"), Value(tree, "\\Steps []\\Command\\"));
    EXPECT_EQ(-1, tree.FindNode("\\General\\Retired\\")); // the structure stays this tree's

    CKivNodeArray obsolete;
    // The opposite direction: options that only the other tree has. The nodes found belong to that
    // tree, so their paths must be read from it.
    tree.CollectObsolete(other, obsolete);
    EXPECT_EQ(CStdString("\\General\\Retired\\;"), Paths(other, obsolete));

    // Fewer elements in the other tree delete the surplus, also down to none.
    Fixture shorter;
    shorter.tree.DuplicateArrayElement(shorter.stepsEnd);
    SetValue(shorter.tree, "\\Steps [0]\\Command\\", "only");
    // The array is filled anew: Threads from the previous merge is gone from it, and Fixed appears
    // because this fixture never had it.
    tree.Merge(shorter.tree, missing);
    EXPECT_EQ(CStdString("\\General\\Fixed\\;"), Paths(tree, missing));
    EXPECT_EQ(CStdString("only"), Value(tree, "\\Steps [0]\\Command\\"));
    EXPECT_EQ(-1, tree.FindNode("\\Steps [1]\\"));
    Fixture none;
    // A tree without elements empties the array as well, so "no steps" in a file is a real setting
    // and not a missing one. The end node remains.
    tree.Merge(none.tree, missing);
    EXPECT_EQ(CStdString("\\General\\Fixed\\;"), Paths(tree, missing));
    EXPECT_EQ(-1, tree.FindNode("\\Steps [0]\\"));
    EXPECT_TRUE(tree.IsConsistent());
}

TEST(KivOptionTree, MergeRefusesValuesThatDoNotFit)
{
    Fixture built;
    Fixture loaded;
    // The same option as a String in the other tree, holding a non-number.
    const int threads = loaded.tree.FindNode("\\General\\Threads\\");
    CKivOption text;
    text.SetString("Threads", "many");
    // Replaces the whole option in place, since SetValueText would not store a non-number in an
    // integer option.
    loaded.tree.ItemAt(threads) = text;

    CKivNodeArray missing;
    built.tree.Merge(loaded.tree, missing);
    // The option was found in the other tree, so it is not missing; its value just does not fit.
    // Without the extra list the refusal would go unnoticed by the caller.
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_EQ(CStdString("4"), Value(built.tree, "\\General\\Threads\\"));
    // Refused values are listed apart from the missing options.
    CKivNodeArray refused;
    // An old entry that must be gone after the merge, because the list is cleared and not appended
    // to.
    refused.Add(99);
    built.tree.Merge(loaded.tree, missing, -1, &refused);
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_EQ(CStdString("\\General\\Threads\\;"), Paths(built.tree, refused));

    // Undefined nodes of the other tree are no options and not obsolete.
    loaded.tree.AddChild(CKivOption(), loaded.general);
    CKivNodeArray obsolete;
    built.tree.CollectObsolete(loaded.tree, obsolete);
    EXPECT_TRUE(obsolete.IsEmpty());
}

TEST(KivOptionTree, CopiesAreIndependent)
{
    Fixture f;
    // Copying and assigning both duplicate the nodes and their options: a change in the copy
    // reaches the first tree only with the assignment below.
    CKivOptionTree copy(f.tree);
    SetValue(copy, "\\General\\Name\\", "copy");
    EXPECT_EQ(CStdString("default"), Value(f.tree, "\\General\\Name\\"));
    f.tree = copy;
    EXPECT_EQ(CStdString("copy"), Value(f.tree, "\\General\\Name\\"));
}

// Each definer starts afresh and drops the flags that make no sense for its direction: an output
// group loses Subdirs, an input group loses Create Path and Cleanup Path. An I/O group is both and
// keeps them all.
TEST(KivIoGroup, MembersByKind)
{
    CKivIoGroup group;
    group.DefineOutputDirectory("Logging", KIVIO_SUBDIRS | KIVIO_LANGUAGE | KIVIO_CREATE_PATH);
    EXPECT_EQ(KIVIO_LANGUAGE | KIVIO_CREATE_PATH, group.GetMembers());
    EXPECT_EQ(CStdString("Logging Directory"), group.GetPathOptionName());
    group.DefineInputFile("Source", KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH | KIVIO_LABEL);
    EXPECT_EQ(KIVIO_LABEL, group.GetMembers());
    EXPECT_EQ(CStdString("Source File"), group.GetPathOptionName());
    group.DefineIoPath("Work", 1023);
    EXPECT_EQ(1023, group.GetMembers());
    group.RemoveMember(KIVIO_LABEL);
    EXPECT_FALSE(group.HasMember(KIVIO_LABEL));
    // After a reset the subtype is -1 and not 0, since 0 is itself a subtype.
    group.Reset();
    EXPECT_EQ(-1, group.GetGroupSubtype());
    EXPECT_TRUE(group.GetName().IsEmpty());
}

TEST(KivIoGroup, EveryDefinerGivesItsSubtypesPathNameAndAllowedMembers)
{
    using Definer = void (CKivIoGroup::*)(const CStdString&, int);
    // 1023 has the lowest ten bits set. Asking for all of them makes the result equal to what the
    // direction allows, so the masks of the class can be checked directly.
    constexpr int ALL = 1023;
    constexpr int IN = ALL & ~CKivIoGroup::NOT_INPUT;
    constexpr int OUT = ALL & ~CKivIoGroup::NOT_OUTPUT;
    const struct
    {
        Definer define;
        const char* pathName;
        int groupSubtype, pathSubtype, members;
    } cases[] = {
        {&CKivIoGroup::DefineInputPath, "G Path", KIVSUB_INPUT, KIVSUB_ANY, IN},
        {&CKivIoGroup::DefineInputDirectory, "G Directory", KIVSUB_INPUT, KIVSUB_DIR, IN},
        {&CKivIoGroup::DefineInputFile, "G File", KIVSUB_INPUT, KIVSUB_FILE, IN},
        {&CKivIoGroup::DefineIoPath, "G Path", KIVSUB_IO, KIVSUB_ANY, ALL},
        {&CKivIoGroup::DefineIoDirectory, "G Directory", KIVSUB_IO, KIVSUB_DIR, ALL},
        {&CKivIoGroup::DefineIoFile, "G File", KIVSUB_IO, KIVSUB_FILE, ALL},
        {&CKivIoGroup::DefineOutputPath, "G Path", KIVSUB_OUTPUT, KIVSUB_ANY, OUT},
        {&CKivIoGroup::DefineOutputDirectory, "G Directory", KIVSUB_OUTPUT, KIVSUB_DIR, OUT},
        {&CKivIoGroup::DefineOutputFile, "G File", KIVSUB_OUTPUT, KIVSUB_FILE, OUT},
    };
    for (const auto& c : cases)
    {
        CKivIoGroup group;
        (group.*c.define)("G", ALL);
        EXPECT_EQ(group.GetPathOptionName(), c.pathName);
        EXPECT_EQ(group.GetGroupSubtype(), c.groupSubtype) << c.pathName;
        EXPECT_EQ(group.GetPathSubtype(), c.pathSubtype) << c.pathName;
        EXPECT_EQ(group.GetMembers(), c.members) << c.pathName;
    }
}

// The definition in CKivIoGroup is only a description; AddIoGroup turns it into a group node with
// one child per member. The path option is built although no flag asked for it, and it comes
// first.
TEST(KivIoGroup, TreeBuildsTheGroupAndItsMembers)
{
    CKivOptionTree tree;
    CKivIoGroup group;
    group.DefineOutputDirectory("Logging", KIVIO_SUBDIRS | KIVIO_LANGUAGE | KIVIO_CREATE_PATH);
    EXPECT_EQ(-1, tree.AddIoGroup(group, false, -1)); // no root yet
    tree.CreateRoot();
    // The read-only flag goes to single members, so Logging Directory becomes read-only and Create
    // Path stays open to changes.
    group.SetMemberReadOnly(KIVIO_PATH | KIVIO_LABEL); // Label is no member: no effect
    const int node = tree.AddIoGroup(group, false, -1);
    ASSERT_NE(-1, node);
    EXPECT_TRUE(tree.ItemAt(node).IsOutputGroup());

    CKivNodeArray children;
    tree.FindOptions(children, KIVOPT_CHILDREN_OF, node);
    EXPECT_EQ(CStdString("\\Logging\\Logging Directory\\;\\Logging\\Language\\;\\Logging\\Create Path\\;"),
              Paths(tree, children));
    const CKivOption& path = tree.ItemAt(children[0]);
    EXPECT_TRUE(path.IsDir());
    EXPECT_FALSE(path.IsRelative());
    EXPECT_TRUE(path.IsReadOnly());
    const CKivOption& language = tree.ItemAt(children[1]);
    EXPECT_TRUE(language.IsChoice());
    // No languages were given, so the choice has an empty list and an empty value; with a list, as
    // in the second group, the first language is preselected.
    EXPECT_TRUE(language.GetValueText().IsEmpty());
    EXPECT_FALSE(tree.ItemAt(children[2]).IsReadOnly());
    EXPECT_EQ(CStdString("false"), tree.ItemAt(children[2]).GetValueText());

    // With a base the path option is relative; languages give the choices;
    // the array flag makes the group the end-of-array node of a run.
    CKivIoGroup input;
    input.DefineInputDirectory("Sources", KIVIO_LANGUAGE | KIVIO_PARSER_FILE | KIVIO_LABEL);
    // The two bases are separate: this one goes to the path option of the group, the next one to
    // Parser File. A group may thus read its sources from one place and its parser from another.
    input.SetBasePath("\\Logging\\Logging Directory\\");
    input.SetParserBasePath("\\Parsers\\");
    CKivStringArray languages;
    languages.Add("Cobol");
    languages.Add("Jcl");
    input.SetLanguages(languages);
    const int sources = tree.AddIoGroup(input, true, -1);
    EXPECT_EQ(sources, tree.FindNode("\\Sources []\\"));
    // Found without a bracket in the path, because a plain array name leads to the end node, and
    // this array has no elements yet.
    const CKivOption& dir = tree.ItemAt(tree.FindNode("\\Sources\\Sources Directory\\"));
    EXPECT_TRUE(dir.IsRelative());
    EXPECT_EQ(CKivOptionPath("\\Logging\\Logging Directory\\"), dir.GetBasePath());
    EXPECT_EQ(CStdString("Cobol"), tree.ItemAt(tree.FindNode("\\Sources\\Language\\")).GetValueText());
    const CKivOption& parser = tree.ItemAt(tree.FindNode("\\Sources\\Parser File\\"));
    EXPECT_TRUE(parser.IsFile());
    EXPECT_EQ(CKivOptionPath("\\Parsers\\"), parser.GetBasePath());
    EXPECT_NE(-1, tree.FindNode("\\Sources\\Label\\"));

    // A member's path is the group's path joined with its name.
    EXPECT_EQ(tree.FindNode("\\Sources\\Label\\"), tree.FindNode(tree.GetPath(sources) + CKivOptionPath("Label")));
}
