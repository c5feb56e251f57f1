// Index map data model and edits: the documented examples in the three edit
// modes, and long random edit sequences checked against a plain-string model.
#include "QuarnTestUtil.h"

#include "preprocessor/QuarnIndexMap.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using quarn_test::EveryPositionMapped;
using quarn_test::TempDir;

namespace {

// Fixture with one map and its own directory. Tests call Create to give the map a text and an edit
// mode, change it, and then compare the expanded text, the order of the top-level nodes and the
// result of the consistency check.
class IndexMapTest : public ::testing::Test
{
protected:
    void SetUp() override { map.SetBasePath(dir.Base()); }

    // May be called repeatedly in one test, since Create starts the map afresh. A failed assertion
    // in here leaves this helper but not the calling test, which would then go on with a map whose
    // mode was not set.
    void Create(const char* text, int mode = 1)
    {
        ASSERT_EQ(map.Create(CStdPath(CStdString(dir.File("prog.cbl"))), text), "");
        map.SetEditMode(mode);
    }
    std::string Text() { return map.GetExpText().Str(); }
    // Types of the top-level nodes in order.
    std::vector<int> TopTypes()
    {
        std::vector<int> types;
        const CQuarnIndexMapTree& tree = map.GetTree();
        for (int n = map.GetFirstTopNode(); n != -1; n = tree.NextSibling(n))
            types.push_back(tree.GetNode(n).item.iType);
        return types;
    }
    // Walks the same siblings as TopTypes, so entry i here is the node whose type is entry i
    // there, as long as no edit comes between the two calls.
    std::vector<int> TopNodes()
    {
        std::vector<int> nodes;
        const CQuarnIndexMapTree& tree = map.GetTree();
        for (int n = map.GetFirstTopNode(); n != -1; n = tree.NextSibling(n))
            nodes.push_back(n);
        return nodes;
    }

    TempDir dir;
    CQuarnIndexMap map;
};

// Short forms that let the expected node sequences below be read like the text itself, such as {N,
// D, N}.
constexpr int N = QUARN_NODE_NORMAL;
constexpr int D = QUARN_NODE_DELETED;
constexpr int I = QUARN_NODE_INSERTED;
constexpr int R = QUARN_NODE_REPLACED;

} // namespace

// ---- data model ---------------------------------------------------------------

TEST_F(IndexMapTest, ClearReservesTwoFileSlotsWithBaseSourceAsResourceZero)
{
    map.Clear();
    ASSERT_EQ(map.GetResourceCount(), 2);
    // The numbering is crossed: resource 0, the base source, uses file slot 1, while slot 0 stands
    // for texts that come from no file. That is why the inserted text below reports file index 0,
    // and why later tests read the base source with GetFileText(1).
    EXPECT_EQ(map.GetResourceFileIndex(0), 1);
    EXPECT_EQ(map.GetResourceFileIndex(1), 0);
    EXPECT_EQ(map.GetFileCount(), 2);
    EXPECT_TRUE(map.IsEmpty());

    Create("ABC");
    EXPECT_FALSE(map.IsEmpty());
    EXPECT_EQ(map.GetSourcePath().GetPath(), "prog.cbl");
    EXPECT_EQ(map.GetResourceFileIndex(map.AddIntroText("t")), 0);
    // An invalid resource index is answered with -1.
    EXPECT_EQ(map.GetResourceFileIndex(-1), -1);
}

TEST_F(IndexMapTest, AddFileKeepsFirstTextAndComparesPathsWithLetterCase)
{
    Create("ABC");
    const int a = map.AddFile(CStdPath("copy/A.cpy"), "first");
    ASSERT_GE(a, 0);
    // Adding a known path again gives back the existing resource, and the text passed with it is
    // ignored.
    EXPECT_EQ(map.AddFile(CStdPath("copy/A.cpy"), "second"), a);
    EXPECT_EQ(map.GetResourceText(a, 0), "first");
    // After Create both lists compare with letter case.
    const int b = map.AddFile(CStdPath("copy/a.cpy"), "other");
    EXPECT_NE(b, a);
    EXPECT_NE(map.AddIntroText("Text"), map.AddIntroText("TEXT"));
    EXPECT_EQ(map.AddIntroText("Text"), map.FindTextResource("Text"));
    // The backslash matches the slash under which the file was added.
    EXPECT_EQ(map.FindFileResource(CStdString("copy\\A.cpy")), a);

    // A path the map cannot resolve is refused with the reason.
    CQuarnIndexMap noBase;
    noBase.Clear();
    EXPECT_EQ(noBase.AddFile(CStdPath("x.cpy"), "x"), -1);
    EXPECT_EQ(noBase.GetMessage(), "Invalid base path!: ''");
    // With an empty text the content would have to come from the file, which does not exist in the
    // directory. The message then names the path.
    EXPECT_EQ(map.AddFile(CStdPath("missing.cpy"), ""), -1);
    EXPECT_NE(map.GetMessage().Find("missing.cpy"), -1);
}

TEST(QuarnTextProp, LinesEndAtLineFeeds)
{
    // Both ends of a line are inclusive, and the line feed belongs to the line it closes: "a\nb"
    // gives 0 to 1 and 2 to 2. A line feed at the very end opens no further line, and an empty
    // text has no lines at all.
    struct Case
    {
        const char* text;
        std::vector<std::pair<int, int>> lines;
    } cases[] = {{"a\nb", {{0, 1}, {2, 2}}}, {"a\n", {{0, 1}}}, {"", {}}, {"\n\nab", {{0, 0}, {1, 1}, {2, 3}}}};
    for (const Case& c : cases)
    {
        CStdArray<CQuarnTextLine> lines;
        CQuarnTextProp::SetText(c.text, lines);
        ASSERT_EQ(lines.GetSize(), static_cast<int>(c.lines.size())) << c.text;
        for (int i = 0; i < lines.GetSize(); ++i)
        {
            EXPECT_EQ(lines[i].iStart, c.lines[static_cast<std::size_t>(i)].first);
            EXPECT_EQ(lines[i].iEnd, c.lines[static_cast<std::size_t>(i)].second);
        }
    }
    CQuarnTextProp prop;
    prop.Assign("\nab\ncd");
    int fl, fc, ll, lc;
    ASSERT_TRUE(prop.GetLineColumns(0, 1, fl, fc, ll, lc));
    EXPECT_EQ(std::vector<int>({fl, fc, ll, lc}), std::vector<int>({0, 0, 0, 0}));
    ASSERT_TRUE(prop.GetLineColumns(2, 3, fl, fc, ll, lc));
    EXPECT_EQ(std::vector<int>({fl, fc, ll, lc}), std::vector<int>({1, 1, 2, 0}));
    // Positions 5 and 6 are asked for, but the text ends at 5. The call fails and sets the output
    // to -1.
    EXPECT_FALSE(prop.GetLineColumns(5, 2, fl, fc, ll, lc));
    EXPECT_EQ(fl, -1);
}

TEST_F(IndexMapTest, ConsistencyCheckNamesTheFault)
{
    // The map has not been created yet, so it has no tree that could match a source.
    EXPECT_EQ(map.CheckConsistency(), "Index-map tree does not match base source text properties!");

    // An empty text without a path: nothing is read.
    ASSERT_EQ(map.Create(CStdPath(), ""), "");
    // The last position is -1 for an empty text, yet the map keeps one Normal node, which gives
    // later edits something to attach to.
    EXPECT_EQ(map.GetLastSrcPos(), -1);
    EXPECT_EQ(map.GetLastExpPos(), -1);
    EXPECT_EQ(TopTypes(), std::vector<int>({N}));
    // An empty text with a path: the file's own text is the source.
    dir.Write("prog.cbl", "XYZ");
    Create("");
    EXPECT_EQ(Text(), "XYZ");
    EXPECT_EQ(map.GetLastSrcPos(), 2);

    Create("ABCDEF");
    EXPECT_EQ(map.CheckConsistency(), "");
    // An empty replacement is a deletion, which leaves a sound tree.
    ASSERT_TRUE(map.ReplaceExp(1, 2, ""));
    EXPECT_EQ(Text(), "ADEF");
    // "A", the deleted "BC" and "DEF": a deletion splits the Normal node and keeps the removed
    // source range as a node of its own.
    EXPECT_EQ(TopTypes(), std::vector<int>({N, D, N}));
    EXPECT_EQ(map.CheckConsistency(), "");

    // A Replaced node with children but no expanded length, made with the
    // building block under the edits, is named by the check.
    struct RawMap : CQuarnIndexMap
    {
        using CQuarnIndexMap::ReplaceExpByResource;
    } raw;
    raw.SetBasePath(dir.Base());
    ASSERT_EQ(raw.Create(CStdPath(CStdString(dir.File("prog.cbl"))), "ABCDEF"), "");
    // The call returns a node below the new Replaced node, so the Replaced node itself is reached
    // through the parent.
    const int replaced = raw.GetTree().GetParent(raw.ReplaceExpByResource(1, 2, raw.AddIntroText("")));
    ASSERT_NE(replaced, -1);
    const int child = raw.GetTree().FirstChild(replaced);
    ASSERT_NE(child, -1);
    EXPECT_EQ(raw.GetNode(child).iExpLength, 0);
    CStdString expected;
    // The number in the message is that of the Replaced node, not that of its child without
    // length.
    expected.Format("Node %i is an invalid Normal node!", replaced);
    EXPECT_EQ(raw.CheckConsistency(), expected);
}

// A reset map is the map of nothing: the source of the map before is gone
// with its text.
TEST_F(IndexMapTest, ResetForgetsTheSourceOfTheMapBefore)
{
    Create("ABCDEF");
    ASSERT_EQ(map.GetLastSrcPos(), 5);
    map.Reset();
    EXPECT_EQ(map.GetLastSrcPos(), -1);
    EXPECT_EQ(map.GetSrcLength(), 0);
    EXPECT_EQ(map.GetExpLength(), 0);
}

// ---- edits: the documented examples ----------------------------------------------

TEST_F(IndexMapTest, InsertExpAtStartEndAndInsideInsertedText)
{
    Create("ABCDEF");
    EXPECT_EQ(Text(), "ABCDEF");
    ASSERT_TRUE(map.InsertExp(0, "x"));
    // The text is 7 characters long after the first insertion, so position 7 means behind the last
    // one.
    ASSERT_TRUE(map.InsertExp(7, "y"));
    EXPECT_EQ(Text(), "xABCDEFy");
    EXPECT_EQ(TopTypes(), std::vector<int>({I, N, I}));

    // Position 4 lies between C and D. The Normal node is split, and the new text stands between
    // its halves.
    ASSERT_TRUE(map.InsertExp(4, "12345"));
    EXPECT_EQ(Text(), "xABC12345DEFy");
    // Position 6 is inside "12345", which occupies 4 to 8, so the new text goes behind "12" and
    // the outer node grows from 5 to 6.
    ASSERT_TRUE(map.InsertExp(6, "Q"));
    EXPECT_EQ(Text(), "xABC12Q345DEFy");
    // Nested under the first inserted text, whose node grew.
    const std::vector<int> top = TopNodes();
    ASSERT_EQ(TopTypes(), std::vector<int>({I, N, I, N, I}));
    EXPECT_EQ(map.GetNode(top[2]).iExpLength, 6);
    CStdArray<int> chain;
    // Position 6 holds the Q. The chain runs from the outside inwards: the base file, "12345",
    // then "Q".
    ASSERT_TRUE(map.GetResourceChain(6, chain));
    ASSERT_EQ(chain.GetSize(), 3);
    EXPECT_EQ(chain[0], 0);
    EXPECT_EQ(map.GetIntroText(chain[1]), "12345");
    EXPECT_EQ(map.GetIntroText(chain[2]), "Q");
    EXPECT_EQ(map.GetIntroTextIndex(chain[0]), -1) << "the file is no inserted text";
    EXPECT_GE(map.GetIntroTextIndex(chain[1]), 0);
    EXPECT_NE(map.GetIntroTextIndex(chain[1]), map.GetIntroTextIndex(chain[2]));
    // The expanded text of the grown node, and the nodes of a range.
    CStdString nodeText;
    ASSERT_TRUE(map.GetNodeExpText(top[2], nodeText));
    EXPECT_EQ(nodeText, "12Q345");
    EXPECT_FALSE(map.GetNodeExpText(-1, nodeText));
    int first = -1;
    int last = -1;
    // Positions 4 to 9 are exactly the grown inserted text, so both ends fall on the same
    // top-level node.
    ASSERT_TRUE(map.FindExpNodes(4, 6, first, last));
    EXPECT_EQ(first, top[2]);
    EXPECT_EQ(last, top[2]);
    // Positions 1 to 4 cover "ABC1". With the last argument set, the search goes down to the
    // leaves, and the two ends differ.
    ASSERT_TRUE(map.FindExpNodes(1, 4, first, last, true));
    EXPECT_NE(first, last) << "a source leaf, then a leaf of the inserted text";
    // A range of length 0 is refused, and the outputs are reset to -1 instead of keeping the
    // values found above.
    EXPECT_FALSE(map.FindExpNodes(4, 0, first, last));
    EXPECT_EQ(first, -1);
    // The text has 14 characters, so 10 to 14 runs one past the last position.
    EXPECT_FALSE(map.FindExpNodes(10, 5, first, last)) << "past the end";
    // Insertions into the expanded text leave the source positions as they were.
    EXPECT_EQ(map.GetLastSrcPos(), 5);
    EXPECT_EQ(map.CheckConsistency(), "");
    EXPECT_TRUE(EveryPositionMapped(map));

    EXPECT_FALSE(map.InsertExp(-1, "z"));
    // 14 would still be allowed as the end of the text, while 15 is beyond it.
    EXPECT_FALSE(map.InsertExp(15, "z"));
    EXPECT_FALSE(map.InsertExp(3, ""));
    EXPECT_EQ(map.AppendExp("!"), true);
    EXPECT_EQ(Text(), "xABC12Q345DEFy!");
}

TEST_F(IndexMapTest, InsertAfterDeletedTakesTheNextSourceStart)
{
    Create("ABCDEF");
    ASSERT_TRUE(map.DeleteExp(2, 2));
    EXPECT_EQ(Text(), "ABEF");
    // Expanded position 2 is shared by the Deleted node, which has no expanded length, and by the
    // start of "EF". The insertion goes behind the Deleted node and takes source start 4, where
    // "EF" begins.
    ASSERT_TRUE(map.InsertExp(2, "x"));
    EXPECT_EQ(Text(), "ABxEF");
    const std::vector<int> top = TopNodes();
    ASSERT_EQ(TopTypes(), std::vector<int>({N, D, I, N}));
    EXPECT_EQ(map.GetNode(top[2]).iSrcStart, 4);
    EXPECT_EQ(map.GetLastSrcPos(), 5);
    EXPECT_EQ(map.CheckConsistency(), "");
}

TEST_F(IndexMapTest, LaterInsertSrcAtTheSamePositionStandsFirst)
{
    Create("ABCDEF");
    ASSERT_TRUE(map.InsertSrc(3, "1"));
    // Source position 3 lies directly before D. Each insertion there is put in front of what
    // earlier ones left: first "ABC1DEF", then "ABC21DEF".
    ASSERT_TRUE(map.InsertSrc(3, "2"));
    ASSERT_TRUE(map.AppendSrc("3"));
    EXPECT_EQ(Text(), "ABC21DEF3");
    // The source has 6 characters, so position 7 is out of range. An empty text is refused as
    // well.
    EXPECT_FALSE(map.InsertSrc(7, "x"));
    EXPECT_FALSE(map.InsertSrc(2, ""));
    EXPECT_EQ(map.CheckConsistency(), "");
    EXPECT_TRUE(EveryPositionMapped(map));
}

TEST_F(IndexMapTest, DeleteExpOverInsertedTextDependsOnEditMode)
{
    for (int mode = 0; mode <= 2; ++mode)
    {
        SCOPED_TRACE(mode);
        Create("ABCDEF", mode);
        ASSERT_TRUE(map.InsertExp(3, "xyz"));
        ASSERT_EQ(Text(), "ABCxyzDEF");
        if (mode == 0)
        {
            // The range 2 to 6 covers "CxyzD". Mode 0 refuses a range that reaches over inserted
            // text, and a refusal must leave both text and tree as they were.
            EXPECT_FALSE(map.DeleteExp(2, 5));
            EXPECT_EQ(Text(), "ABCxyzDEF");
            EXPECT_EQ(map.CheckConsistency(), "");
            continue;
        }
        ASSERT_TRUE(map.DeleteExp(2, 5));
        EXPECT_EQ(Text(), "ABEF");
        const std::vector<int> top = TopNodes();
        // The inserted node is gone without a trace, and C and D on its two sides end up in a
        // single Deleted node with source start 2 and length 2.
        ASSERT_EQ(TopTypes(), std::vector<int>({N, D, N}));
        EXPECT_EQ(map.GetNode(top[1]).iSrcStart, 2);
        EXPECT_EQ(map.GetNode(top[1]).iSrcLength, 2);
        EXPECT_EQ(map.CheckConsistency(), "");
    }
}

TEST_F(IndexMapTest, EditModeTwoWidensOverBlankInsertedText)
{
    // The inserted text stands at 3 to 5 and the range is 4 to 7, so its start cuts into that
    // text. In mode 2 the one blank at 3 is added to the range, and 3 to 7 goes, leaving "abcf".
    // An "x" at 3 would be lost by this, so the deletion is refused.
    struct Case
    {
        int mode;
        const char* inserted;
        bool ok;
        const char* result;
    } cases[] = {
        {2, "   ", true, "abcf"},         // start widened back to the inserted text's start
        {2, "x  ", false, "abcx  def"},   // a non-blank character before the range
        {1, "   ", false, "abc   def"},   // no widening: the range cuts the inserted node
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.inserted);
        Create("abcdef", c.mode);
        ASSERT_TRUE(map.InsertExp(3, c.inserted));
        EXPECT_EQ(map.DeleteExp(4, 4), c.ok);
        EXPECT_EQ(Text(), c.result);
        EXPECT_EQ(map.CheckConsistency(), "");
        EXPECT_TRUE(EveryPositionMapped(map));
    }
    // Replacing widens the same way.
    Create("abcdef", 2);
    ASSERT_TRUE(map.InsertExp(3, "   "));
    // The range 4 to 6 is widened to 3 to 6, which takes all three blanks and the d.
    ASSERT_TRUE(map.ReplaceExp(4, 3, "Z"));
    EXPECT_EQ(Text(), "abcZef");
    EXPECT_EQ(map.CheckConsistency(), "");
}

TEST_F(IndexMapTest, DeleteSrcSplitsNormalNodesAndRefusesOthers)
{
    Create("ABCDEFGH", 1);
    // The source positions of later edits still count the deleted characters: G is at 6 below,
    // although it stands at 3 in the expanded text.
    ASSERT_TRUE(map.DeleteSrc(2, 3));
    EXPECT_EQ(Text(), "ABFGH");
    EXPECT_EQ(TopTypes(), std::vector<int>({N, D, N}));
    // D and E are deleted already, only F is left. A range that is only partly available is
    // refused as a whole.
    EXPECT_FALSE(map.DeleteSrc(3, 3)); // touches the Deleted node
    ASSERT_TRUE(map.ReplaceSrc(6, 1, "zz"));
    EXPECT_EQ(Text(), "ABFzzH");
    EXPECT_FALSE(map.DeleteSrc(5, 2)); // touches the Replaced node
    EXPECT_FALSE(map.DeleteSrc(-1, 2));
    EXPECT_FALSE(map.DeleteSrc(1, 0));
    EXPECT_EQ(Text(), "ABFzzH");
    // Deleted and replaced characters still count, so the source keeps its 8 positions.
    EXPECT_EQ(map.GetLastSrcPos(), 7);
    EXPECT_EQ(map.CheckConsistency(), "");
    EXPECT_TRUE(EveryPositionMapped(map));
}

TEST_F(IndexMapTest, ReplaceSrcReportsSuccessByEditMode)
{
    struct Case
    {
        int mode;
        int start, length;
        const char* text;
        bool result;
    } cases[] = {
        // The result says whether the edit was made, in every mode.
        {1, 5, 10, "x", false}, {2, 5, 10, "x", false}, {0, 5, 10, "x", false}, // beyond the source
        {1, 1, 2, "", false},   {2, 1, 2, "", false},   {0, 1, 2, "", false},   // empty text
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " '" << c.text << "'");
        Create("ABCDEFGH", c.mode);
        EXPECT_EQ(map.ReplaceSrc(c.start, c.length, c.text), c.result);
        EXPECT_EQ(Text(), "ABCDEFGH");
        // The text was registered as a resource even though the edit was refused, and this holds
        // for the empty text too.
        EXPECT_NE(map.FindTextResource(c.text), -1);
    }
    // In mode 1 a replacement merges whatever the range covers.
    Create("ABCDEFGH", 1);
    ASSERT_TRUE(map.InsertSrc(3, "++"));
    // The source range covers C, D and E, with "++" standing between C and D. All of it gives way
    // to the "#".
    ASSERT_TRUE(map.ReplaceSrc(2, 3, "#"));
    EXPECT_EQ(Text(), "AB#FGH");
    EXPECT_EQ(map.CheckConsistency(), "");
    // The mode can be changed on a map that already has edits. The source range F to H now has
    // "++" between F and G, which mode 0 does not replace.
    map.SetEditMode(0);
    ASSERT_TRUE(map.InsertSrc(6, "++"));
    EXPECT_FALSE(map.ReplaceSrc(5, 3, "#"));
}

TEST_F(IndexMapTest, EditsThatMakeNothingSayNoAndEmptiedTextLeavesASoundTree)
{
    // A source replacement over text a deletion took already is not made,
    // in the merging modes as in mode 0.
    for (int mode : {0, 1, 2})
    {
        SCOPED_TRACE(mode);
        Create("abcdef", mode);
        ASSERT_TRUE(map.DeleteSrc(2, 2));
        // The range is d and e. Since d is already deleted, nothing is replaced, and e stays in
        // place.
        EXPECT_FALSE(map.ReplaceSrc(3, 2, "Q"));
        EXPECT_EQ(Text(), "abef");
        EXPECT_EQ(map.CheckConsistency(), "");
    }
    // Each case is a chain of edits that has to succeed as a whole, with the text that must be
    // left. For "inserted text with its neighbours" the text is first "ABCxyDEFGH", and removing 2
    // to 5 takes "CxyD". For "whole replacement text" the replaced D and E do not come back when
    // their replacement is deleted.
    struct Case
    {
        const char* what;
        std::function<bool(CQuarnIndexMap&)> edit;
        const char* text;
    } cases[] = {
        {"empty replacement", [](CQuarnIndexMap& m) { return m.ReplaceExp(2, 3, ""); }, "ABFGH"},
        {"empty map replacement", [](CQuarnIndexMap& m) { return m.ReplaceExp(2, 3, CQuarnIndexMap()); }, "ABFGH"},
        {"whole inserted text", [](CQuarnIndexMap& m) { return m.InsertExp(3, "xy") && m.DeleteExp(3, 2); },
         "ABCDEFGH"},
        {"inserted text with its neighbours",
         [](CQuarnIndexMap& m) { return m.InsertExp(3, "xy") && m.DeleteExp(2, 4); }, "ABEFGH"},
        {"whole replacement text", [](CQuarnIndexMap& m) { return m.ReplaceExp(3, 2, "xyz") && m.DeleteExp(3, 3); },
         "ABCFGH"},
        {"nested inserted texts",
         [](CQuarnIndexMap& m) { return m.InsertExp(3, "xy") && m.InsertExp(4, "q") && m.DeleteExp(3, 3); },
         "ABCDEFGH"},
        {"inserted text at the end", [](CQuarnIndexMap& m) { return m.InsertExp(8, "xy") && m.DeleteExp(8, 2); },
         "ABCDEFGH"},
    };
    for (int mode : {1, 2, 0})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.what << " mode " << mode);
            Create("ABCDEFGH", mode);
            const bool ok = c.edit(map);
            if (mode == 0 && !ok)
                continue; // mode 0 refuses ranges over inserted text
            EXPECT_TRUE(ok);
            EXPECT_EQ(Text(), c.text);
            EXPECT_EQ(map.CheckConsistency(), "");
            EXPECT_TRUE(EveryPositionMapped(map));
        }
    }
}

TEST_F(IndexMapTest, ReplaceAndInsertWithAnotherMap)
{
    Create("AB COPY X. CD");
    CQuarnIndexMap member;
    member.SetBasePath(dir.Base());
    ASSERT_EQ(member.Create(CStdPath("x.cpy"), "XY\nZ"), "");
    // The member goes into the map already edited: its expanded text is "X\nZ", while its file
    // still has the Y.
    ASSERT_TRUE(member.DeleteSrc(1, 1));
    ASSERT_TRUE(map.ReplaceSrc(3, 7, member));
    EXPECT_EQ(Text(), "AB X\nZ CD");
    // The same member is included a second time, in front of the B, so the inclusion made first
    // moves from 3 to 6.
    ASSERT_TRUE(map.InsertExp(1, member));
    EXPECT_EQ(Text(), "AX\nZB X\nZ CD");
    EXPECT_EQ(map.CheckConsistency(), "");
    EXPECT_TRUE(EveryPositionMapped(map));
    // The member's characters point into the member's file.
    int start = 0;
    int length = 0;
    const int leaf = map.GetLeafAtExp(6, start, length);
    ASSERT_NE(leaf, -1);
    EXPECT_EQ(map.GetResourcePath(map.GetNode(leaf).iResource).GetPath(), "x.cpy");
    int slot = -1;
    // Positions 6 to 8 are "X\nZ" of the second inclusion. In the file this reaches from 0 to 3,
    // because the deleted Y between the ends counts, so a length of 3 becomes 4.
    start = 6;
    length = 3;
    ASSERT_TRUE(map.ExpToFileRange(slot, start, length));
    EXPECT_EQ(map.GetFilePath(slot).GetPath(), "x.cpy");
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 4);
    // Replacing an expanded range by a map.
    ASSERT_TRUE(map.ReplaceExp(0, 1, member));
    EXPECT_EQ(Text(), "X\nZX\nZB X\nZ CD");
    EXPECT_EQ(map.CheckConsistency(), "");
    EXPECT_TRUE(EveryPositionMapped(map));
}

TEST_F(IndexMapTest, DirectSubstSrcOverwritesTheSourceOnly)
{
    Create("ABCDEF");
    ASSERT_TRUE(map.DeleteSrc(0, 1));
    // Overwrites characters of the stored source in place without adding a node, so the number of
    // source positions does not change. The last argument decides whether the node at that
    // position is respected: with true a Deleted node is refused, with false it is overwritten.
    EXPECT_TRUE(map.DirectSubstSrc(2, "xy", true));
    EXPECT_EQ(map.GetFileText(1), "ABxyEF");
    EXPECT_EQ(map.GetLastSrcPos(), 5);
    EXPECT_FALSE(map.DirectSubstSrc(0, "q", true)); // a Deleted node
    EXPECT_TRUE(map.DirectSubstSrc(0, "q", false));
    EXPECT_FALSE(map.DirectSubstSrc(5, "qq", false)); // runs past the end
    EXPECT_EQ(map.GetFileText(1), "qBxyEF");
    // The file texts can be emptied; their slots stay.
    const int files = map.GetFileCount();
    // The slots have to stay, because resources refer to files by slot index.
    map.ClearFileTexts();
    EXPECT_EQ(map.GetFileCount(), files);
    EXPECT_TRUE(map.GetFileText(1).IsEmpty());
}

// ---- queries ---------------------------------------------------------------------

TEST_F(IndexMapTest, ExpandedToSourceExactAndApproximate)
{
    Create("ABCDEFGH");
    ASSERT_TRUE(map.InsertExp(4, "xyz")); // ABCDxyzEFGH
    // The result is 0 for an exact answer, 1 for an approximate one and -1 for a failure, which
    // also sets both outputs to -1. In "ABCDxyzEFGH", (2, 3) ends on the x and shrinks to the
    // source part "CD". (3, 5) covers "DxyzE" but counts as exact, since both ends are base text,
    // and gives D and E with length 2.
    struct Case
    {
        int start, length;
        int result;
        int srcStart, srcLength;
    } cases[] = {
        {0, 2, 0, 0, 2},      // inside base text: exact
        {9, 2, 0, 6, 2},      // ends on the last expanded character
        {2, 3, 1, 2, 2},      // base text into the inserted text: approximate
        {4, 3, 1, 4, 0},      // exactly the inserted text: length 0 at the insertion point
        {5, 1, 1, 4, 0},
        {3, 5, 0, 3, 2},      // across the inserted text, both ends in base text
        {10, 2, -1, -1, -1},  // runs past the end
        {-1, 1, -1, -1, -1},
        {0, 0, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << "," << c.length);
        int start = c.start;
        int length = c.length;
        EXPECT_EQ(map.ExpToSrc(start, length), c.result);
        EXPECT_EQ(start, c.srcStart);
        EXPECT_EQ(length, c.srcLength);
    }
    int s = -1;
    int l = -1;
    // The last position is 10. A failed lookup resets the start to -1 and the length to 0.
    EXPECT_EQ(map.GetLeafAtExp(11, s, l), -1);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(l, 0);

    CStdArray<int> resources;
    // Positions 2 to 5 touch the base and the inserted text, so there are two resources, in the
    // order in which they are met.
    ASSERT_TRUE(map.CollectResources(2, 4, resources));
    ASSERT_EQ(resources.GetSize(), 2);
    EXPECT_EQ(resources[0], 0);
    EXPECT_TRUE(map.IsTextResource(resources[1]));
    EXPECT_FALSE(map.CollectResources(8, 3, resources)); // must end before the last position

    // The base source was never written: the text properties cannot be built.
    const CStdString message = map.BuildTextProps();
    EXPECT_TRUE(message.StartsWith("Failed to load file '")) << message.GetString();
    EXPECT_NE(message.Find("prog.cbl"), -1);
}

// ---- the invariant under long random edit sequences ---------------------------------

namespace {

// Where one character of the expanded text comes from.
struct Origin
{
    int kind = 0;                 // 0 base source, 1 inserted text, 2 member file
    int src = 0;                  // base position, or offset in the text or file
    std::string text;             // inserted text or member path
    // The numbers serve only to tell groups apart. Common compares them to find shared nesting,
    // and CheckOrigins uses just their count as the expected depth.
    std::vector<int> groups;      // inserted or replaced nodes it lies in, outermost first
};

// Applies the same random edits to an index map and to a list with one Origin per expanded
// character. The list is simple enough to be right by inspection, and after a step that reaches
// its end, text, tree and the origin of each position must agree with it. The generator is seeded
// by the caller, so a failing run can be repeated.
class RandomEdits
{
public:
    RandomEdits(int mode, unsigned seed) : m_mode(mode), m_rng(seed) {}

    void Run(int steps)
    {
        m_map.SetBasePath(m_dir.Base());
        std::string base;
        // The pattern has 12 characters and is used ten times, giving 120 characters. Step relies
        // on this when it expects 119 as the last source position.
        for (int i = 0; i < 120; ++i)
            base += "ABCDEFGHIJ \n"[i % 12];
        ASSERT_EQ(m_map.Create(CStdPath(CStdString(m_dir.File("base.cbl"))), base.c_str()), "");
        m_map.SetEditMode(m_mode);
        // Base characters start without groups, since they lie in no inserted or replaced node.
        for (int i = 0; i < static_cast<int>(base.size()); ++i)
            m_model.push_back(Origin{0, i, "", {}});
        // The texts have to match those in MemberText, from which the model takes its characters.
        m_members[0] = MakeMember("m1.cpy", "MEMBER-ONE\n");
        m_members[1] = MakeMember("m2.cpy", "two");
        for (int step = 0; step < steps; ++step)
        {
            Step();
            // An assertion that fails in Step leaves only Step. Without this check the run would
            // go on with map and model out of step and report follow-up failures.
            if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure())
            {
                ADD_FAILURE() << "at step " << step;
                return;
            }
        }
        // Guards against a map that refuses nearly everything, which would otherwise agree with
        // the model easily. With 700 steps more than 233 edits have to succeed.
        EXPECT_GT(m_successes, steps / 3);
    }

private:
    // Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value.
    CQuarnIndexMap MakeMember(const char* path, const char* text)
    {
        CQuarnIndexMap member;
        member.SetBasePath(m_dir.Base());
        EXPECT_EQ(member.Create(CStdPath(path), text), "");
        return member;
    }
    // Both bounds are inclusive, so lo must not be greater than hi.
    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    // None of the texts is empty, so the insertions in Step can be expected to succeed.
    std::string RandomText()
    {
        static const char* texts[] = {"a", "bc", "  ", "\n", "xyz", "LONG TEXT", "q\nr"};
        return texts[Rand(0, 6)];
    }
    // Base characters are read from file slot 1 of the map by source position. Inserted and member
    // characters come from the model's own strings.
    std::string ModelText() const
    {
        std::string s;
        for (const Origin& o : m_model)
        {
            if (o.kind == 0)
                s += m_map.GetFileText(1)[o.src];
            else if (o.kind == 1)
                s += o.text[static_cast<std::size_t>(o.src)];
            else
                s += MemberText(o.text)[static_cast<std::size_t>(o.src)];
        }
        return s;
    }
    std::string MemberText(const std::string& path) const { return path == "m1.cpy" ? "MEMBER-ONE\n" : "two"; }
    // Gives one Origin per character, with the offset in the text as its source position. An empty
    // text gives an empty list.
    std::vector<Origin> Chars(const std::string& text, int kind, const std::string& name,
                              const std::vector<int>& groups) const
    {
        std::vector<Origin> out;
        for (int i = 0; i < static_cast<int>(text.size()); ++i)
            out.push_back(Origin{kind, i, name, groups});
        return out;
    }
    // Groups both ends share (the node a merge happens below).
    static std::vector<int> Common(const std::vector<int>& a, const std::vector<int>& b)
    {
        std::vector<int> c;
        for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
            c.push_back(a[i]);
        return c;
    }
    // Index of base character p when p..p+n-1 stand together in the text.
    int BaseRun(int p, int n) const
    {
        for (int i = 0; i < static_cast<int>(m_model.size()); ++i)
        {
            if (m_model[static_cast<std::size_t>(i)].kind == 0 && m_model[static_cast<std::size_t>(i)].src == p)
            {
                for (int k = 0; k < n; ++k)
                {
                    const std::size_t j = static_cast<std::size_t>(i + k);
                    if (j >= m_model.size() || m_model[j].kind != 0 || m_model[j].src != p + k)
                        return -1;
                }
                return i;
            }
        }
        return -1;
    }

    // Makes one random edit on the map, repeats it on the model and compares the two. Deletions
    // and replacements change the model only if the map accepted them, so a refusal must leave the
    // text as it was before.
    void Step()
    {
        const int len = static_cast<int>(m_model.size());
        const std::string before = m_map.GetExpText().Str();
        const int op = Rand(0, 9);
        bool ok = false;
        // An empty text takes this branch whatever was drawn, because Rand(0, len - 1) further
        // down would get an upper bound below the lower one.
        if (op <= 1 || len == 0)
        {
            const int p = Rand(0, len);
            const std::string t = RandomText();
            ok = m_map.InsertExp(p, t.c_str());
            EXPECT_TRUE(ok);
            // The new text lies in the same groups as the character it is put in front of, plus
            // one of its own. At the end of the text there is no such character, and it stands
            // directly below the base.
            std::vector<int> groups = p < len ? m_model[static_cast<std::size_t>(p)].groups : std::vector<int>();
            groups.push_back(++m_group);
            const auto chars = Chars(t, 1, t, groups);
            m_model.insert(m_model.begin() + p, chars.begin(), chars.end());
        }
        else if (op <= 3)
        {
            const int s = Rand(0, len - 1);
            // Up to 6 characters, but never past the end of the text.
            const int n = Rand(1, std::min(6, len - s));
            // Deleting the whole text of an inserted or replacing group
            // removes the group: the map keeps no node without text.
            ok = m_map.DeleteExp(s, n);
            if (ok)
                m_model.erase(m_model.begin() + s, m_model.begin() + s + n);
        }
        else if (op <= 5)
        {
            const int s = Rand(0, len - 1);
            const int n = Rand(1, std::min(6, len - s));
            // About one replacement in four uses a member map. Of the others, about one in six has
            // an empty text.
            const bool bMember = Rand(0, 3) == 0;
            const int which = Rand(0, 1);
            // An empty replacement text is a deletion.
            const std::string t = bMember           ? MemberText(which == 0 ? "m1.cpy" : "m2.cpy")
                                  : Rand(0, 5) == 0 ? std::string()
                                                    : RandomText();
            ok = bMember ? m_map.ReplaceExp(s, n, m_members[which]) : m_map.ReplaceExp(s, n, t.c_str());
            if (ok)
            {
                EXPECT_TRUE(ok || !t.empty()) << "an empty replacement is a deletion";
                // The new node hangs below the innermost group that holds both ends of the range.
                // If one end is base text, or the ends lie in different outer groups, it goes
                // directly below the base.
                std::vector<int> groups = Common(m_model[static_cast<std::size_t>(s)].groups,
                                                 m_model[static_cast<std::size_t>(s + n - 1)].groups);
                groups.push_back(++m_group);
                const auto chars =
                    bMember ? Chars(t, 2, which == 0 ? "m1.cpy" : "m2.cpy", groups) : Chars(t, 1, t, groups);
                m_model.erase(m_model.begin() + s, m_model.begin() + s + n);
                // For an empty replacement there are no characters to insert, so the model just
                // loses the range.
                m_model.insert(m_model.begin() + s, chars.begin(), chars.end());
            }
        }
        else if (op == 6)
        {
            const int p = Rand(0, len);
            const int which = Rand(0, 1);
            ok = m_map.InsertExp(p, m_members[which]);
            EXPECT_TRUE(ok);
            std::vector<int> groups = p < len ? m_model[static_cast<std::size_t>(p)].groups : std::vector<int>();
            groups.push_back(++m_group);
            const std::string name = which == 0 ? "m1.cpy" : "m2.cpy";
            const auto chars = Chars(MemberText(name), 2, name, groups);
            m_model.insert(m_model.begin() + p, chars.begin(), chars.end());
        }
        else if (op == 7)
        {
            // Deleting source text works exactly when the source range
            // stands unchanged and in one piece in the expanded text.
            const int p = Rand(0, m_map.GetLastSrcPos());
            const int n = Rand(1, 4);
            const int at = BaseRun(p, n);
            ok = m_map.DeleteSrc(p, n);
            EXPECT_EQ(ok, at != -1);
            if (ok)
                m_model.erase(m_model.begin() + at, m_model.begin() + at + n);
        }
        else if (op == 8)
        {
            const int p = Rand(0, m_map.GetLastSrcPos());
            const int n = Rand(1, 4);
            const int at = BaseRun(p, n);
            const std::string t = RandomText();
            // In mode 0 this case goes on to the normal path below, where a refusal is expected.
            if (at == -1 && m_mode != 0)
            {
                // Merges whatever stands there (not modelled): on a copy, the
                // result must say whether the text changed, and the copy
                // must stay sound.
                CQuarnIndexMap probe(m_map);
                const bool made = probe.ReplaceSrc(p, n, t.c_str());
                const std::string probed = probe.GetExpText().Str();
                if (made)
                    EXPECT_NE(probed.find(t), std::string::npos) << "a made replacement shows its text";
                else
                    EXPECT_EQ(probed, before) << "a refused replacement changed the text";
                ASSERT_EQ(probe.CheckConsistency(), "");
                ASSERT_TRUE(EveryPositionMapped(probe));
                return;
            }
            ok = m_map.ReplaceSrc(p, n, t.c_str());
            EXPECT_EQ(ok, at != -1);
            if (ok)
            {
                // One group is enough, because the replaced base characters lie in no group
                // themselves.
                const auto chars = Chars(t, 1, t, {++m_group});
                m_model.erase(m_model.begin() + at, m_model.begin() + at + n);
                m_model.insert(m_model.begin() + at, chars.begin(), chars.end());
            }
        }
        else
        {
            // Inserting source text between two neighbouring base characters.
            const int p = Rand(1, m_map.GetLastSrcPos());
            const int at = BaseRun(p - 1, 2);
            if (at == -1)
                return;
            const std::string t = RandomText();
            ok = m_map.InsertSrc(p, t.c_str());
            EXPECT_TRUE(ok);
            const auto chars = Chars(t, 1, t, {++m_group});
            // at is the index of character p - 1, so the new text goes one behind it.
            m_model.insert(m_model.begin() + at + 1, chars.begin(), chars.end());
        }
        m_successes += ok ? 1 : 0;
        const std::string after = m_map.GetExpText().Str();
        if (!ok)
        {
            EXPECT_EQ(after, before) << "a failed edit changed the text";
        }
        ASSERT_EQ(after, ModelText());
        // No edit changes the length of the source: deleted and replaced characters keep their
        // positions.
        ASSERT_EQ(m_map.GetLastSrcPos(), 119);
        ASSERT_EQ(m_map.CheckConsistency(), "") << "after edit kind " << op;
        ASSERT_TRUE(EveryPositionMapped(m_map));
        CheckOrigins();
    }

    // Each position names the origin the model expects.
    void CheckOrigins()
    {
        for (int p = 0; p < static_cast<int>(m_model.size()); ++p)
        {
            const Origin& o = m_model[static_cast<std::size_t>(p)];
            const CQuarnIndexMapNode leaf = m_map.GetNode(m_map.FindLeafAtExp(p, true));
            // The distance from the start of the leaf is added to its source start: a leaf at 10
            // with source start 4 maps position 12 to 6.
            const int offset = leaf.iSrcStart + p - leaf.iExpStart;
            ASSERT_EQ(offset, o.src) << p;
            int start = p;
            int length = 1;
            const int exact = m_map.ExpToSrc(start, length);
            CStdArray<int> chain;
            ASSERT_TRUE(m_map.GetResourceChain(p, chain));
            // One entry per group, plus the base file at the front.
            ASSERT_EQ(chain.GetSize(), static_cast<int>(o.groups.size()) + 1) << p;
            ASSERT_EQ(chain[0], 0);
            if (o.kind == 0)
            {
                ASSERT_EQ(leaf.iResource, 0);
                ASSERT_EQ(exact, 0);
                ASSERT_EQ(start, o.src);
            }
            else
            {
                // Text that is not from the base can be given only an approximate source position.
                ASSERT_EQ(exact, 1) << p;
                if (o.kind == 1)
                    ASSERT_EQ(m_map.GetIntroText(leaf.iResource), CStdString(o.text.c_str()));
                else
                    ASSERT_EQ(m_map.GetResourcePath(leaf.iResource).GetPath(), CStdString(o.text.c_str()));
            }
        }
        // The records handed out with the tree carry the same starts.
        const CQuarnIndexMapTree& tree = m_map.GetTree();
        // Goes over the slots and not the nodes, so slots that hold no node have to be passed
        // over.
        for (int n = 0; n < tree.GetSlotCount(); ++n)
        {
            if (tree.IsNode(n))
            {
                ASSERT_EQ(tree.GetNode(n).item.iExpStart, m_map.GetNode(n).iExpStart) << n;
            }
        }
    }

    int m_mode;
    std::mt19937 m_rng;
    TempDir m_dir;
    CQuarnIndexMap m_map;
    // Indexed by the random number which: 0 is m1.cpy and 1 is m2.cpy.
    CQuarnIndexMap m_members[2];
    std::vector<Origin> m_model;
    // Last group number handed out. It is raised before use, so the numbers start at 1 and are not
    // used again.
    int m_group = 0;
    int m_successes = 0;
};

} // namespace

TEST(QuarnIndexMapRandom, EditModeZeroKeepsEveryPositionMapped)
{
    for (unsigned seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        // A fresh object for each seed, so no run depends on the edits of the one before.
        RandomEdits(0, seed).Run(700);
    }
}

TEST(QuarnIndexMapRandom, EditModeOneKeepsEveryPositionMapped)
{
    // The model removes exactly the range it was given, so it does not describe the widening over
    // blanks in mode 2.
    for (unsigned seed : {11u, 12u, 13u})
    {
        SCOPED_TRACE(seed);
        RandomEdits(1, seed).Run(700);
    }
}

TEST_F(IndexMapTest, MapWithoutSourceNodesRefusesEdits)
{
    // A failed Create leaves only the root: edits have nothing to attach to.
    EXPECT_NE(map.Create(CStdPath("missing.cbl"), ""), "");
    // IsEmpty answers false although there is no text, so it cannot be used to tell whether a
    // Create succeeded.
    EXPECT_FALSE(map.IsEmpty());
    EXPECT_FALSE(map.InsertExp(0, "x"));
    EXPECT_FALSE(map.InsertSrc(0, "x"));
    EXPECT_FALSE(map.DeleteExp(0, 1));
    EXPECT_EQ(map.GetExpText(), "");
    // A map on which Create was never called refuses edits in the same way.
    CQuarnIndexMap empty;
    EXPECT_FALSE(empty.InsertExp(0, "x"));
    EXPECT_FALSE(empty.AppendSrc("x"));
}

TEST_F(IndexMapTest, CreateFromFileResolvesAgainstTheBasePath)
{
    dir.Write("p.cbl", "LINE1\nLINE2\n");
    EXPECT_EQ(map.CreateFromFile(CStdPath("p.cbl")), "");
    EXPECT_EQ(Text(), "LINE1\nLINE2\n");
    EXPECT_EQ(map.GetSourcePath().GetPath(), "p.cbl");
    // The message names the file that could not be read. Without a base path the call fails before
    // that, with the message AddFile gives.
    EXPECT_NE(map.CreateFromFile(CStdPath("none.cbl")).Find("none.cbl"), -1);
    CQuarnIndexMap noBase;
    EXPECT_EQ(noBase.CreateFromFile(CStdPath("p.cbl")), "Invalid base path!: ''");
}

TEST_F(IndexMapTest, MembersLongerThanTheirIncludingFileAreConsistent)
{
    // Positions below an inclusion lie in the member, not in the base source.
    Create("A COPY M. B");
    CQuarnIndexMap member;
    member.SetBasePath(dir.Base());
    // The member has 40 characters and the including text 11. Measured against the base, whose
    // last position is 10, most positions in the member would look out of range.
    ASSERT_EQ(member.Create(CStdPath("m.cpy"), "       01 A-LONG-RECORD-NAME PIC X(40).\n"), "");
    ASSERT_TRUE(map.ReplaceSrc(2, 7, member));
    EXPECT_EQ(map.CheckConsistency(), "");
    EXPECT_TRUE(EveryPositionMapped(map));
}

// Several deletions at once make exactly what DeleteExp makes on each range
// from the last to the first: the same text, the same stored map (node slots
// included), a sound tree. Touching ranges, ranges at either end, the whole
// text, maps already edited and overlapping ranges (taken one by one) included.
TEST(QuarnIndexMapRandom, DeleteExpRangesEqualsDeletionsFromTheBack)
{
    TempDir dir;
    // The fixed seed makes the 400 rounds the same on each run with the same library.
    std::mt19937 rng(4711);
    const auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    const CStdPath source(CStdString(dir.File("prog.cbl")));
    for (int round = 0; round < 400; ++round)
    {
        SCOPED_TRACE(round);
        std::string text;
        for (int n = pick(1, 160); n > 0; --n)
            text += pick(0, 9) == 0 ? '\n' : pick(0, 4) == 0 ? ' ' : static_cast<char>('A' + pick(0, 25));
        const int mode = pick(0, 2);
        const bool bEdited = pick(0, 5) == 0;
        const bool bOverlapping = pick(0, 7) == 0;
        CQuarnIndexMap bulk;
        CQuarnIndexMap single;
        // Both maps get exactly the same preparation, since the comparison at the end includes
        // their stored form.
        for (CQuarnIndexMap* m : {&bulk, &single})
        {
            m->SetBasePath(dir.Base());
            ASSERT_EQ(m->Create(source, CStdString(text.c_str())), "");
            m->SetEditMode(mode);
            if (bEdited)
            {
                // The blanks at both ends of this text give ranges that cut into it in mode 2
                // something to widen over.
                ASSERT_TRUE(m->InsertExp(static_cast<int>(text.size()) / 2, "  ins  "));
            }
        }
        const int length = bulk.GetExpLength();
        // Pairs of a start and an end, with the end not included, in ascending order of their
        // starts.
        std::vector<std::pair<int, int>> ranges;
        if (pick(0, 20) == 0)
            ranges.emplace_back(0, length);
        else
        {
            // Half of the rounds start at 0. If the first start is past a very short text, the
            // list stays empty, and an empty list has to count as fully accepted below.
            for (int p = pick(0, 1) == 0 ? 0 : pick(0, 8); p < length;)
            {
                const int end = std::min(length, p + pick(1, 12));
                ranges.emplace_back(p, end);
                // An overlapping list steps back by up to 2 from the last end. Otherwise the next
                // range touches the last one in half of the cases, or leaves a gap of 1 to 15.
                p = end + (bOverlapping ? -pick(0, 2) : pick(0, 1) == 0 ? 0 : pick(1, 15));
                // Keeps the starts rising, without which the loop might not end: after the range 5
                // to 6, a step back of 2 gives 4, which becomes 6.
                if (bOverlapping && p <= ranges.back().first)
                    p = ranges.back().first + 1;
            }
        }
        std::vector<char> accepted;
        const bool bAll = bulk.DeleteExpRanges(ranges, accepted);
        std::vector<char> expected(ranges.size(), 0);
        // Working from the back keeps the positions of the ranges still to come valid. The index
        // is unsigned, so it is tested before it is lowered.
        for (size_t i = ranges.size(); i-- > 0;)
            expected[i] = single.DeleteExp(ranges[i].first, ranges[i].second - ranges[i].first) ? 1 : 0;
        // The flags are compared one by one, so a range refused in one way but accepted in the
        // other shows up even if the texts happen to agree.
        ASSERT_EQ(accepted, expected);
        ASSERT_EQ(bAll, std::all_of(expected.begin(), expected.end(), [](char a) { return a != 0; }));
        ASSERT_EQ(bulk.GetExpText(), single.GetExpText());
        ASSERT_EQ(bulk.GetLastExpPos(), single.GetLastExpPos());
        ASSERT_EQ(bulk.CheckConsistency(), "");
        ASSERT_TRUE(EveryPositionMapped(bulk));
        ASSERT_TRUE(bulk.Export(CStdPath(CStdString(dir.File("bulk").c_str()))));
        ASSERT_TRUE(single.Export(CStdPath(CStdString(dir.File("single").c_str()))));
        // Comparing the exported files covers what the text cannot show, such as the node slots.
        ASSERT_EQ(dir.Read("bulk.ixm"), dir.Read("single.ixm"));
        // The map stays editable: the position index was rebuilt.
        if (bulk.GetExpLength() > 2)
        {
            ASSERT_TRUE(bulk.InsertExp(1, "z"));
            ASSERT_TRUE(single.InsertExp(1, "z"));
            ASSERT_EQ(bulk.GetExpText(), single.GetExpText());
            ASSERT_EQ(bulk.CheckConsistency(), "");
        }
    }
}
