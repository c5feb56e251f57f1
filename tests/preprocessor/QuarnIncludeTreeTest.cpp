// Include trees and transition arrays derived from an index map with nested
// inclusions.
#include "QuarnTestUtil.h"

#include "preprocessor/QuarnIncludeTree.h"
#include "preprocessor/QuarnIndexMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quarn_test::EveryPositionMapped;
using quarn_test::TempDir;

namespace {

// prog.cbl includes X.cpy at "COPY X.", which includes Y.cpy at "COPY Y.":
//   AAA xx yyy xx BBB\nCCC
//       ^4 ^7  ^10 ^13
class IncludeTreeTest : public ::testing::Test
{
protected:
    // Builds the maps from the innermost outwards. y has to be complete before it replaces the
    // statement in x, and x before it goes into base, because base can take over only the nesting
    // that x already has at that moment.
    void SetUp() override
    {
        for (CQuarnIndexMap* m : {&base, &x, &y})
            m->SetBasePath(dir.Base());
        ASSERT_EQ(y.Create(CStdPath("Y.cpy"), "yyy"), "");
        ASSERT_EQ(x.Create(CStdPath("X.cpy"), "xx COPY Y. xx"), "");
        // In "xx COPY Y. xx" the statement starts at 3 and has 7 characters. The same length at
        // offset 4 of prog.cbl takes out "COPY X.".
        ASSERT_TRUE(x.ReplaceSrc(3, 7, y));
        ASSERT_EQ(base.Create(CStdPath("prog.cbl"), "AAA COPY X. BBB\nCCC"), "");
        ASSERT_TRUE(base.ReplaceSrc(4, 7, x));
        ASSERT_EQ(base.GetExpText(), "AAA xx yyy xx BBB\nCCC");
    }

    // Declared before the maps, so it is destroyed after them.
    TempDir dir;
    CQuarnIndexMap base, x, y;
};

} // namespace

TEST_F(IncludeTreeTest, NestedInclusionsNestInTheTree)
{
    EXPECT_EQ(base.CheckConsistency(), "");
    EXPECT_TRUE(EveryPositionMapped(base));
    CQuarnIncludeTree tree;
    base.GetIncludeTree(tree);
    const int root = tree.GetRoot();
    ASSERT_NE(root, -1);
    const CQuarnIncludeNode& r = tree.GetNode(root).item;
    EXPECT_EQ(r.iKind, CD_INT_BASE);
    EXPECT_EQ(r.iMapNode, base.GetRootNode());
    EXPECT_EQ(r.iExpStart, 0);
    // The root spans the whole expanded text, line feed included: 4 + 9 + 4 + 4 = 21.
    EXPECT_EQ(r.iExpLength, 21);
    EXPECT_EQ(r.path.GetPath(), "prog.cbl");

    const int xn = tree.FirstChild(root);
    ASSERT_NE(xn, -1);
    EXPECT_EQ(tree.NextSibling(xn), -1);
    const CQuarnIncludeNode& xi = tree.GetNode(xn).item;
    EXPECT_EQ(xi.iKind, CD_INT_INCLUDE);
    EXPECT_EQ(xi.iExpStart, 4);
    // The length of an include node counts the text nested in it: "xx yyy xx" is 2 + 1 + 3 + 1 + 2
    // = 9 characters, so Y.cpy lies inside this range and is not cut out of it.
    EXPECT_EQ(xi.iExpLength, 9);
    EXPECT_EQ(xi.path.GetPath(), "X.cpy");
    // strText holds the statement that was replaced, not the text of the member that took its
    // place.
    EXPECT_EQ(xi.strText, "COPY X.");
    EXPECT_EQ(base.GetNode(xi.iMapNode).iType, QUARN_NODE_REPLACED);

    const int yn = tree.FirstChild(xn);
    ASSERT_NE(yn, -1);
    const CQuarnIncludeNode& yi = tree.GetNode(yn).item;
    EXPECT_EQ(yi.iExpStart, 7);
    EXPECT_EQ(yi.iExpLength, 3);
    EXPECT_EQ(yi.path.GetPath(), "Y.cpy");
    EXPECT_EQ(yi.strText, "COPY Y.");

    // The innermost node wins. 7 and 9 are the first and last characters of "yyy", 5 and 12 lie in
    // X.cpy on either side of it, and 1 and 15 are base text. 100 is past the end of the 21
    // characters and still gives the root, not -1.
    struct Case
    {
        int position;
        int node;
    } cases[] = {{8, yn}, {7, yn}, {9, yn}, {5, xn}, {12, xn}, {1, root}, {15, root}, {100, root}};
    for (const Case& c : cases)
        EXPECT_EQ(tree.FindNodeAtExp(c.position), c.node) << c.position;

    // Position 8 is in "yyy", so the chain has one entry per nesting level, three in all, and the
    // paths run from the outermost file to the innermost.
    CStdArray<int> chain;
    ASSERT_TRUE(base.GetResourceChain(8, chain));
    ASSERT_EQ(chain.GetSize(), 3);
    CStdArray<CStdPath> paths;
    ASSERT_TRUE(base.GetIncludePaths(8, paths));
    ASSERT_EQ(paths.GetSize(), 3);
    EXPECT_EQ(paths[0].GetPath(), "prog.cbl");
    EXPECT_EQ(paths[1].GetPath(), "X.cpy");
    EXPECT_EQ(paths[2].GetPath(), "Y.cpy");

    // Building from a null map leaves a tree without a root, and a search in it answers -1.
    CQuarnIncludeTree none;
    none.Build(nullptr, false);
    EXPECT_EQ(none.GetRoot(), -1);
    EXPECT_EQ(none.FindNodeAtExp(3), -1);
}

TEST_F(IncludeTreeTest, DeletedStatementsAndIntroTexts)
{
    // A deleted COPY statement gives no include node; inserted texts only
    // when asked for.
    CQuarnIndexMap other;
    other.SetBasePath(dir.Base());
    ASSERT_EQ(other.Create(CStdPath("p2.cbl"), "A COPY Z. B"), "");
    ASSERT_TRUE(other.DeleteSrc(2, 7));
    ASSERT_TRUE(other.InsertSrc(2, "\n"));
    CQuarnIncludeTree tree;
    other.GetIncludeTree(tree);
    EXPECT_EQ(tree.GetCount(), 1);
    // The same tree object is built again, so Build has to replace the earlier content. The second
    // node is the inserted line feed, which the tree above left out.
    tree.Build(&other, true);
    ASSERT_EQ(tree.GetCount(), 2);
    const CQuarnIncludeNode& intro = tree.GetNode(tree.FirstChild(tree.GetRoot())).item;
    EXPECT_EQ(intro.iKind, CD_INT_INTRO_TEXT);
    EXPECT_TRUE(intro.path.IsEmpty());
    EXPECT_EQ(other.GetNode(intro.iMapNode).iType, QUARN_NODE_NORMAL);

    // Index 3 is one past the last kind. It gets the same fallback name as the negative value
    // below.
    const char* names[] = {"CD_INT_BASE", "CD_INT_INCLUDE", "CD_INT_INTRO_TEXT", "<INVALID>"};
    for (int k = 0; k < 4; ++k)
        EXPECT_STREQ(CQuarnIncludeTree::GetKindName(k), names[k]);
    EXPECT_STREQ(CQuarnIncludeTree::GetKindName(-1), "<INVALID>");
}

TEST_F(IncludeTreeTest, TransitionsListOriginChangesInOrder)
{
    // The three new characters shift the starts known from SetUp by 3: X.cpy from 4 to 7, Y.cpy
    // from 7 to 10.
    ASSERT_TRUE(base.InsertExp(0, "hdr")); // an Inserted node: one entry, children not visited
    CQuarnTransitionArray transitions;
    transitions.Build(base.GetTree());
    struct Entry
    {
        int type, resource, expStart, srcStart;
    };
    const int rx = base.FindFileResource(CStdString("X.cpy"));
    const int ry = base.FindFileResource(CStdString("Y.cpy"));
    // A file that resumes after an inclusion gets a new entry whose source start lies behind the
    // replaced statement: X.cpy goes on at 3 + 7 = 10 and prog.cbl at 4 + 7 = 11. The Inserted
    // entry carries resource 0, that of the base.
    const std::vector<Entry> expected = {
        {QUARN_NODE_INSERTED, 0, 0, 0}, {QUARN_NODE_NORMAL, 0, 3, 0},    {QUARN_NODE_NORMAL, rx, 7, 0},
        {QUARN_NODE_NORMAL, ry, 10, 0}, {QUARN_NODE_NORMAL, rx, 13, 10}, {QUARN_NODE_NORMAL, 0, 16, 11},
    };
    ASSERT_EQ(transitions.GetSize(), static_cast<int>(expected.size()));
    for (int i = 0; i < transitions.GetSize(); ++i)
    {
        const CQuarnTransition& t = transitions[i];
        const Entry& e = expected[static_cast<std::size_t>(i)];
        EXPECT_EQ(std::vector<int>({t.iType, t.iResource, t.iExpStart, t.iSrcStart}),
                  std::vector<int>({e.type, e.resource, e.expStart, e.srcStart}))
            << i;
    }
    // The result is the last entry that starts at or before the position: 12 belongs to entry 3
    // (start 10), 13 opens entry 4, and 500 falls to the last one. The search does not go back:
    // entry 4 starts at 13, so looking for 5 from there fails, as does a start index of 6, past
    // the last entry.
    struct Find
    {
        int position, from, result;
    } finds[] = {
        {-1, -1, -1}, {0, -1, 0}, {11, -1, 3}, {12, 3, 3}, {13, 3, 4}, {500, -1, 5}, {5, 4, -1}, {5, 6, -1},
    };
    for (const Find& f : finds)
        EXPECT_EQ(transitions.FindByExpPos(f.position, f.from), f.result) << f.position << " from " << f.from;

    // Walking positions in order, each search continues from the last result.
    int at = -1;
    for (int p = 0; p < base.GetExpLength(); ++p)
    {
        const int found = transitions.FindByExpPos(p, at);
        // A search without a result keeps the entry of the position before.
        at = found == -1 ? at : found;
        ASSERT_NE(at, -1);
        EXPECT_LE(transitions[at].iExpStart, p);
        EXPECT_TRUE(at + 1 == transitions.GetSize() || transitions[at + 1].iExpStart > p);
    }

    // The array still holds six entries here, so this also shows that Build drops the old ones.
    CQuarnIndexMap empty;
    ASSERT_EQ(empty.Create(CStdPath(), ""), "");
    transitions.Build(empty.GetTree());
    EXPECT_EQ(transitions.GetSize(), 0);
}

// A COPY statement that an edit inserted (the COBOL preprocessor adds one to
// CICS programs) and that was then replaced by its member: the inserted text
// is no node of the tree, the member is, below the base.
TEST_F(IncludeTreeTest, AMemberIncludedIntoInsertedTextIsInTheTree)
{
    // 21 is the length of the expanded text, so this appends. The line feed takes position 21 and
    // the statement 22 to 28, which is the range replaced next.
    ASSERT_TRUE(base.InsertExp(21, "\nCOPY Y."));
    ASSERT_TRUE(base.ReplaceExp(22, 7, y));
    ASSERT_EQ(base.GetExpText(), "AAA xx yyy xx BBB\nCCC\nyyy");
    EXPECT_EQ(base.CheckConsistency(), "");
    // Without intro texts the second Y.cpy moves up to stand directly below the base. With them,
    // the inserted text becomes a node and Y.cpy hangs below it.
    for (const bool bIntroTexts : {false, true})
    {
        SCOPED_TRACE(bIntroTexts);
        CQuarnIncludeTree tree;
        tree.Build(&base, bIntroTexts);
        std::vector<std::string> paths;
        for (int n = tree.FirstChild(tree.GetRoot()); n != -1; n = tree.NextSibling(n))
        {
            const CQuarnIncludeNode& item = tree.GetNode(n).item;
            paths.push_back(item.iKind == CD_INT_INTRO_TEXT ? "text" : item.path.GetPath().Str());
            // A leading blank marks the second level, so one flat list shows the nesting as well
            // as the order. Deeper levels are not collected.
            for (int c = tree.FirstChild(n); c != -1; c = tree.NextSibling(c))
                paths.push_back(" " + tree.GetNode(c).item.path.GetPath().Str());
        }
        const std::vector<std::string> expected = bIntroTexts
                                                      ? std::vector<std::string>{"X.cpy", " Y.cpy", "text", " Y.cpy"}
                                                      : std::vector<std::string>{"X.cpy", " Y.cpy", "Y.cpy"};
        EXPECT_EQ(paths, expected);
    }
}
