/*
 * Checks parse trees and lists of parse trees against small hand-made examples. The fixture fills
 * a token stream, builds nodes over it and sets their token ranges by hand, so the expected
 * offsets, lengths and names can be worked out from the source text in SetUp. Its tests cover
 * extents, searches, moving, copying, dumping, and the refusal of damaged files on loading. The
 * list tests need no tokens: they follow node numbers and entry numbers, which are separate,
 * through detaching, splitting, copying and deleting.
 */
#include "parser/RumaParseTree.h"

#include "tests/common/FileTestUtil.h"
#include "tests/parser/ParserTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace ruma_test;
using migrix_test::TempDir;

// Makes a token that lies on one line, so the end line equals the start line. Offsets, lines and
// columns count from 0.
CRumaTokElm Token(int id, int offset, int length, int line, int column)
{
    CRumaTokElm t;
    t.idToken = id;
    t.iOffset = offset;
    t.nLength = length;
    t.iLine = line;
    t.iEndLine = line;
    t.iColumn = column;
    return t;
}

// Joins the node names with commas, so that one string comparison checks both the content and the
// order of a result.
std::string Names(const CRumaParseTree& tree, const CStdArray<int>& nodes)
{
    std::string s;
    for (int n : nodes)
        s += (s.empty() ? "" : ",") + tree.GetNodeName(n).Str();
    return s;
}

// Text "MOVE a  TO 12 *> x\ny" under the tree
//   prog (0..5)
//     stmt (0..3): MOVE, a, <to> (2..3): TO, 12
//     empty (no tokens)
//     a#b (5, no last token)
class RumaParseTreeFixture : public ::testing::Test
{
protected:
    // The offsets must match the text: "MOVE" fills 0 to 3, "a" is at 5, "TO" at 8, "12" at 11,
    // the comment at 14 and "y" at 19, after the line break at 18.
    void SetUp() override
    {
        CRumaTokenStream& s = tree.tokens;
        MakeDefinitions(s.tokenDefs.Edit());
        s.strText = "MOVE a  TO 12 *> x\ny";
        s.Add(Token(ID_KEYWORD, 0, 4, 0, 0));
        s.Add(Token(ID_IDENT, 5, 1, 0, 5));
        s.Add(Token(ID_KEYWORD, 8, 2, 0, 8));
        s.Add(Token(ID_LITERAL, 11, 2, 0, 11));
        // Token 4 is in the stream but gets no leaf, which the token searches rely on.
        s.Add(Token(ID_COMMENT, 14, 4, 0, 14));
        s.Add(Token(ID_IDENT, 19, 1, 1, 0));

        prog = tree.AddNamedNode("prog", -1, TREE_LAST_CHILD);
        stmt = tree.AddNamedNode("stmt", prog, TREE_LAST_CHILD);
        leaf0 = Leaf(0, stmt);
        leaf1 = Leaf(1, stmt);
        to = tree.AddNamedNode("<to>", stmt, TREE_LAST_CHILD);
        leaf2 = Leaf(2, to);
        leaf3 = Leaf(3, to);
        empty = tree.AddNamedNode("empty", prog, TREE_LAST_CHILD);
        hash = tree.AddNamedNode("a#b", prog, TREE_LAST_CHILD);
        // Named nodes start without tokens, so their ranges are set here; empty is left out on
        // purpose to have a node that covers nothing.
        Range(prog, 0, 5);
        Range(stmt, 0, 3);
        Range(to, 2, 3);
        // A first token without a last one is a case of its own: some queries accept it and others
        // refuse it.
        Range(hash, 5, -1);
    }

    // A leaf has the name index -1 and covers one token, so its name is the text of that token.
    int Leaf(int token, int parent)
    {
        const int node = tree.NewNode(CRumaParseTreeNode(-1, token, token));
        tree.LinkNode(node, parent, TREE_LAST_CHILD);
        return node;
    }

    void Range(int node, int first, int last)
    {
        tree.ItemAt(node).iFirstToken = first;
        tree.ItemAt(node).iLastToken = last;
    }

    CRumaParseTree tree;
    int prog = -1, stmt = -1, leaf0 = -1, leaf1 = -1, to = -1, leaf2 = -1, leaf3 = -1, empty = -1, hash = -1;
};

} // namespace

TEST_F(RumaParseTreeFixture, NodeTextsAndExtents)
{
    EXPECT_EQ(tree.GetNodeName(leaf1).Str(), "a");
    EXPECT_EQ(tree.GetNodeName(to).Str(), "<to>");
    EXPECT_EQ(tree.GetNodeName(999).Str(), "");
    EXPECT_EQ(tree.GetNodeName(-1).Str(), "");

    // A valid node without tokens has length 0, while an invalid node number gives -1 below.
    EXPECT_EQ(tree.GetNodeOffset(empty), -1);
    EXPECT_EQ(tree.GetNodeLength(empty), 0);
    // Without a last token the length is that of the first token, here the single "y".
    EXPECT_EQ(tree.GetNodeLength(hash), 1);
    // Measured in the text from the first token's start to the last one's end, gaps included: 11 +
    // 2 - 0 = 13.
    EXPECT_EQ(tree.GetNodeLength(stmt), 13);
    EXPECT_EQ(tree.GetNodeLength(-1), -1);
    EXPECT_EQ(tree.GetNodeOffset(to), 8);
    EXPECT_EQ(tree.GetNodeLine(hash), 1);
    EXPECT_EQ(tree.GetNodeColumn(leaf3), 11);
    EXPECT_EQ(tree.GetNodeColumn(empty), -1);

    int offset = 0, length = 0, line = 0, endLine = 0;
    EXPECT_TRUE(tree.GetNodeExtent(prog, offset, length, line, endLine, false));
    EXPECT_EQ(offset, 0);
    // The last token starts at 19 and is 1 long, so prog spans 20 characters, including the
    // comment that has no leaf.
    EXPECT_EQ(length, 20);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(endLine, 1);
    // With the last argument true, prog is refused while the leaf below is accepted. A refusal
    // overwrites the results with -1 and a length of 0, so no values of the earlier call remain.
    EXPECT_FALSE(tree.GetNodeExtent(prog, offset, length, line, endLine, true));
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(endLine, -1);
    EXPECT_TRUE(tree.GetNodeExtent(leaf2, offset, length, line, endLine, true));
    EXPECT_EQ(length, 2);
    // An extent needs both ends of the range, although GetNodeLength answers for the same node.
    EXPECT_FALSE(tree.GetNodeExtent(hash, offset, length, line, endLine, false));

    CRumaTokElm a, b;
    tree.GetTokenElements(hash, a, b);
    EXPECT_EQ(a.iOffset, 19);
    // The missing last token comes back as an unset element, not as a repeat of the first.
    EXPECT_EQ(b.iOffset, -1);
    EXPECT_EQ(b.idToken, -1);

    // An inner node gives the text of its first leaf; a node without any leaf falls back to its
    // own name.
    EXPECT_EQ(tree.GetLeafText(stmt).Str(), "MOVE");
    EXPECT_EQ(tree.GetLeafText(empty).Str(), "empty");
    EXPECT_EQ(tree.GetFirstLeaf(prog), leaf0);
    // A leaf is not its own first leaf; the search looks below the node only.
    EXPECT_EQ(tree.GetFirstLeaf(leaf0), -1);
    EXPECT_EQ(tree.GetTokenName(1).Str(), "t_identifier");
    EXPECT_EQ(tree.GetTokenText(3).Str(), "12");
    EXPECT_EQ(tree.GetSourceText().Str(), "MOVE a  TO 12 *> x\ny");
}

TEST_F(RumaParseTreeFixture, MovingATreeTakesItsStorageWithoutCopying)
{
    const std::string dump = tree.Dump(-1, 0).Str();
    // The addresses are taken before the move; finding them again afterwards shows that the blocks
    // changed hands and were not copied.
    const void* nodes = tree.aNodes.GetData();
    const void* tokens = tree.tokens.aTokens.GetData();
    const void* names = tree.astrNodeNames->GetData();
    CRumaParseTree moved(std::move(tree));
    EXPECT_EQ(moved.aNodes.GetData(), nodes);
    EXPECT_EQ(moved.tokens.aTokens.GetData(), tokens);
    EXPECT_EQ(moved.astrNodeNames->GetData(), names);
    EXPECT_EQ(moved.Dump(-1, 0).Str(), dump);
    EXPECT_EQ(tree.aNodes.GetSize(), 0);

    CRumaParseTree target;
    target = std::move(moved);
    EXPECT_EQ(target.aNodes.GetData(), nodes);
    EXPECT_EQ(target.tokens.aTokens.GetData(), tokens);
    // Node numbers are indexes into the moved block, so those of the fixture stay valid in the new
    // tree.
    EXPECT_EQ(target.GetNodeName(stmt).Str(), "stmt");
    EXPECT_EQ(target.GetLeafText(leaf1).Str(), "a");

    // The stream can be taken out of the tree alone and carries its text with it, so token texts
    // still resolve.
    CRumaTokenStream stream(std::move(target.tokens));
    EXPECT_EQ(stream.aTokens.GetData(), tokens);
    EXPECT_EQ(stream.GetTokenText(3).Str(), "12");
    tree = std::move(target); // the fixture's tree back, now without tokens
}

TEST_F(RumaParseTreeFixture, Searches)
{
    int node = prog;
    // The node argument goes both ways: the parent on entry, the child found or -1 on return.
    tree.FindChild(CStdString("stmt"), node);
    EXPECT_EQ(node, stmt);
    node = leaf0;
    tree.FindChild(CStdString("MOVE"), node);
    EXPECT_EQ(node, -1);

    CStdArray<int> out;
    // A leftover value that shows whether a search clears the list or appends to it.
    out.Add(77);
    tree.FindChildren(CStdString("empty"), out, -1);
    EXPECT_EQ(Names(tree, out), "empty");
    tree.FindChildren(CStdString("prog"), out, -1); // the root's children, not the root
    EXPECT_EQ(out.GetSize(), 0);

    node = -1;
    // A start of -1 means the root.
    tree.FindFirst(CStdString("<to>"), node);
    EXPECT_EQ(node, to);
    node = stmt;
    tree.FindFirst(CStdString("a#b"), node); // following siblings are searched too
    EXPECT_EQ(node, hash);
    node = to;
    // MOVE comes before <to>, and a search covers only the start's subtree and what follows it, so
    // nothing is found.
    tree.FindFirst(CStdString("MOVE"), node);
    EXPECT_EQ(node, -1);

    out.RemoveAll();
    out.Add(77);
    tree.FindNodes(CStdString("TO"), out, tree.GetRoot()); // appends
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out[0], 77);
    EXPECT_EQ(out[1], leaf2);

    EXPECT_EQ(tree.FindTokenLeaf(2), leaf2);
    EXPECT_EQ(tree.FindTokenLeaf(4), -1);

    // Replaces the list, 77 included, and names the nodes from the root down to the leaf.
    tree.FindNodesAtToken(2, out);
    EXPECT_EQ(Names(tree, out), "prog,stmt,<to>,TO");
    // The whole span must lie inside a node: the leaf TO covers token 2 but not 3 and drops out.
    tree.FindNodesCovering(2, 3, out);
    EXPECT_EQ(Names(tree, out), "prog,stmt,<to>");
    // The search starts at <to>, which covers tokens 2 to 3; token 1 lies outside, and the old
    // result is cleared.
    tree.FindNodesCovering(1, 1, out, to);
    EXPECT_EQ(Names(tree, out), "");

    // The classes expected here are 0 for the root and for an invalid node, 1 for a plain name and
    // for a leaf, 2 for a name in angle brackets and 3 for a name with "#".
    EXPECT_EQ(tree.ClassifyNode(prog), 0);
    EXPECT_EQ(tree.ClassifyNode(stmt), 1);
    EXPECT_EQ(tree.ClassifyNode(to), 2);
    EXPECT_EQ(tree.ClassifyNode(hash), 3);
    EXPECT_EQ(tree.ClassifyNode(leaf1), 1);
    EXPECT_EQ(tree.ClassifyNode(-1), 0);
}

TEST_F(RumaParseTreeFixture, DumpSaveAndLoad)
{
    EXPECT_EQ(tree.Dump(-1, 0).Str(),
              "prog\n   stmt\n      MOVE\n      a\n      <to>\n         TO\n         12\n   empty\n   a#b\n");

    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const CStdString path = dir.File("tree.bin");
    ASSERT_TRUE(tree.Export(path));
    CRumaParseTree loaded;
    // Import has to replace what the tree held, so neither this node nor its name may survive.
    loaded.AddNamedNode("junk", -1, TREE_LAST_CHILD);
    ASSERT_TRUE(loaded.Import(path));
    EXPECT_EQ(loaded.Dump(-1, 0), tree.Dump(-1, 0));
    EXPECT_EQ(loaded.GetNodeLength(stmt), 13);
    // Token definitions travel with the tree; without them the loaded tokens would have no names.
    EXPECT_EQ(loaded.tokens.GetTokenName(ID_LITERAL).Str(), "number");
    EXPECT_EQ(loaded.astrNodeNames->GetSize(), tree.astrNodeNames->GetSize());
    EXPECT_TRUE(loaded.IsConsistent());

    const CStdString dumpPath = dir.File("dump.txt");
    ASSERT_TRUE(tree.DumpToFile(dumpPath));
    // The file is exactly as long as the dump, so nothing is added or converted in writing.
    EXPECT_EQ(std::filesystem::file_size(dumpPath.Str()), static_cast<uintmax_t>(tree.Dump(-1, 0).GetLength()));

    // A cut file fails.
    std::filesystem::resize_file(path.Str(), 30);
    EXPECT_FALSE(loaded.Import(path));
}

// Token indexes, offsets and lengths are bounded on loading, so that no
// later query walks far outside the tree or overflows a sum of offsets.
TEST_F(RumaParseTreeFixture, TokensAndNodesOutsideTheirTextAreRefusedOnLoading)
{
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const CStdString path = dir.File("tree.bin");
    // Each case spoils one value in a copy of the tree; reason is a part of the message that
    // loading must give.
    struct Case
    {
        const char* what;
        std::function<void(CRumaParseTree&)> craft;
        const char* reason;
    };
    // The text has 20 characters and the stream has tokens 0 to 5. A length of 2 at offset 19 ends
    // at 21, one too far, and INT32_MAX added to offset 11 does not fit in 32 bits. The node cases
    // use the fixture's node numbers, which a copy keeps.
    const Case cases[] = {
        {"offset past the text", [](CRumaParseTree& t) { t.tokens.aTokens[1].iOffset = 21; },
         "Token 1 lies outside its text!"},
        {"negative offset", [](CRumaParseTree& t) { t.tokens.aTokens[0].iOffset = -7; },
         "Token 0 lies outside its text!"},
        {"unset offset with a length", [](CRumaParseTree& t) { t.tokens.aTokens[0].iOffset = -1; },
         "Token 0 lies outside its text!"},
        {"length running past the text", [](CRumaParseTree& t) { t.tokens.aTokens[5].nLength = 2; },
         "Token 5 lies outside its text!"},
        {"length overflowing the offset", [](CRumaParseTree& t) { t.tokens.aTokens[3].nLength = INT32_MAX; },
         "Token 3 lies outside its text!"},
        {"line far past the text", [](CRumaParseTree& t) { t.tokens.aTokens[2].iLine = 1700000000; },
         "Token 2 lies outside its text!"},
        {"first token far past the stream", [this](CRumaParseTree& t) { t.ItemAt(stmt).iFirstToken = 1700000000; },
         "names a token or name outside the tree!"},
        {"last token one past the stream", [this](CRumaParseTree& t) { t.ItemAt(to).iLastToken = 6; },
         "names a token or name outside the tree!"},
        {"name outside the table", [this](CRumaParseTree& t) { t.ItemAt(hash).iName = 99; },
         "names a token or name outside the tree!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRumaParseTree crafted(tree);
        c.craft(crafted);
        // Saving accepts the spoiled tree; the check belongs to loading.
        ASSERT_TRUE(crafted.Export(path));
        CRumaParseTree loaded;
        CStdSerializer serializer;
        EXPECT_FALSE(serializer.Load(loaded, path));
        // Comparing the message makes sure that the intended check refused the file and not some
        // other one.
        EXPECT_NE(serializer.GetError().Find(c.reason), -1) << serializer.GetError().GetString();
        // A refused load leaves the target empty, without nodes or tokens read before the error.
        EXPECT_EQ(loaded.GetCount(), 0);
        EXPECT_EQ(loaded.tokens.GetCount(), 0);
    }
    // The bounds themselves are allowed: a token ending at the text's end,
    // an unset token, a node without a last token.
    CRumaParseTree edge(tree);
    // Offset 19 plus length 1 is 20, exactly the length of the text.
    edge.tokens.aTokens[5].nLength = 1;
    // A default token has no offset and no length; the unset offset was refused above because its
    // length was still 4.
    edge.tokens.Add(CRumaTokElm());
    ASSERT_TRUE(edge.Export(path));
    CRumaParseTree loaded;
    CStdSerializer serializer;
    EXPECT_TRUE(serializer.Load(loaded, path)) << serializer.GetError().GetString();
    EXPECT_EQ(loaded.GetNodeLength(hash), 1);
}

TEST_F(RumaParseTreeFixture, CopyLabelsMakesNamedNodesWithoutTokens)
{
    CRumaParseTree copy;
    const int first = copy.CopyLabels(tree, stmt, -1, TREE_LAST_CHILD);
    ASSERT_GE(first, 0);
    // The node, its following siblings and all their subtrees.
    EXPECT_EQ(copy.Dump(-1, 0).Str(), "stmt\n   MOVE\n   a\n   <to>\n      TO\n      12\nempty\na#b\n");
    // Only names are copied: even MOVE, a token leaf in the source, becomes a named node without a
    // range.
    EXPECT_EQ(copy.GetNodeOffset(first), -1);
    EXPECT_EQ(copy.GetNodeLength(copy.FirstChild(first)), 0);
    EXPECT_TRUE(copy.IsConsistent());

    CRumaParseTree none;
    // With nothing to copy the result is -1.
    EXPECT_EQ(copy.CopyLabels(none, -1, -1, TREE_LAST_CHILD), -1);

    // Into a tree under a node of its own.
    const int at = tree.CopyLabels(tree, to, empty, TREE_LAST_CHILD);
    // Source and target are the same tree here, so its node array grows while it is being read.
    // <to> has no following siblings, so only it and its two leaves are copied.
    EXPECT_EQ(tree.GetParent(at), empty);
    EXPECT_EQ(tree.GetNodeName(tree.FirstChild(at)).Str(), "TO");
    EXPECT_TRUE(tree.IsConsistent());
}

TEST_F(RumaParseTreeFixture, LeadingCommentsStopAtTheNearestTToken)
{
    // "/*a*/ x /*b*/ 1 /*c*/ y": comment, t_ identifier, comment, literal,
    // comment, identifier.
    CRumaTokenStream& s = tree.tokens;
    // The tokens are replaced but the nodes keep their token numbers: hash still starts at token
    // 5, now the last "y", and leaf1 at token 1, now "x".
    s.Clear();
    s.strText = "/*a*/ x /*b*/ 1 /*c*/ y";
    s.Add(Token(ID_COMMENT, 0, 5, 0, 0));
    s.Add(Token(ID_IDENT, 6, 1, 0, 6));
    s.Add(Token(ID_COMMENT, 8, 5, 0, 8));
    s.Add(Token(ID_LITERAL, 14, 1, 0, 14));
    s.Add(Token(ID_COMMENT, 16, 5, 0, 16));
    s.Add(Token(ID_IDENT, 22, 1, 0, 22));
    CStdArray<CStdString> out;
    tree.GetLeadingComments(hash, out); // first token 5
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out[0].Str(), "/*b*/");
    EXPECT_EQ(out[1].Str(), "/*c*/");
    // A node without a first token has no comments, and the old result is cleared.
    tree.GetLeadingComments(empty, out);
    EXPECT_EQ(out.GetSize(), 0);
    tree.GetLeadingComments(leaf1, out); // token 1: the comment before it
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_EQ(out[0].Str(), "/*a*/");
}

TEST(RumaParseTree, EmptyTreeAndClear)
{
    CRumaParseTree tree;
    CStdArray<int> out;
    out.Add(1);
    tree.FindChildren(CStdString("x"), out, -1);
    // The list is cleared even when the tree has no root to search.
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_EQ(tree.FindTokenLeaf(0), -1);
    int node = -1;
    tree.FindFirst(CStdString("x"), node);
    EXPECT_EQ(node, -1);
    EXPECT_EQ(tree.Dump(-1, 0).Str(), "");

    // Clear must also drop the source text and the name table, so both are filled first.
    tree.tokens.strText = "x";
    tree.AddNamedNode("n", -1, TREE_LAST_CHILD);
    tree.Clear();
    EXPECT_EQ(tree.GetCount(), 0);
    EXPECT_EQ(tree.astrNodeNames->GetSize(), 0);
    EXPECT_TRUE(tree.GetSourceText().IsEmpty());
}

TEST(RumaParseTreeList, EntriesDetachSplitCopyAndDelete)
{
    CRumaParseTreeList list;
    // The node arguments are the name index and the first and last token. NewEntry returns an
    // entry number; the node behind it comes from GetEntryRoot.
    const int e0 = list.NewEntry(CRumaParseTreeNode(0, 0, 2), -1);
    const int a = list.GetEntryRoot(e0);
    const int b = list.NewNode(CRumaParseTreeNode(1, 0, 0));
    const int c = list.NewNode(CRumaParseTreeNode(2, 1, 1));
    list.LinkNode(b, a, TREE_LAST_CHILD);
    list.LinkNode(c, a, TREE_LAST_CHILD);
    EXPECT_EQ(list.FindEntry(a), e0);
    // Only the root of a value has an entry; a child gives -1.
    EXPECT_EQ(list.FindEntry(b), -1);
    EXPECT_EQ(list.GetEntryRoot(99), -1);

    // A child detached becomes a value of its own.
    const int eb = list.DetachAsEntry(b);
    EXPECT_NE(eb, e0);
    EXPECT_EQ(list.GetEntryRoot(eb), b);
    EXPECT_EQ(list.GetParent(b), -1);
    // Detaching b unlinks it from its old parent, so c moves up to first child.
    EXPECT_EQ(list.FirstChild(a), c);
    // A node that is an entry root already keeps its entry, and no second one is made.
    EXPECT_EQ(list.DetachAsEntry(a), e0);
    EXPECT_EQ(list.DetachAsEntry(-1), -1);

    // A chain of three split into single-node values; the first keeps its entry.
    const int x = list.NewNode(CRumaParseTreeNode(3, -1, -1));
    const int y = list.NewNode(CRumaParseTreeNode(4, -1, -1));
    const int ex = list.AddEntry(x);
    // The entry was made for x alone; nodes linked after its root become part of the same value.
    list.LinkNode(y, x, TREE_AFTER);
    const int z = list.NewNode(CRumaParseTreeNode(5, -1, -1));
    list.LinkNode(z, y, TREE_AFTER);
    CStdArray<int> parts;
    list.SplitEntry(x, parts);
    ASSERT_EQ(parts.GetSize(), 3);
    EXPECT_EQ(parts[0], ex);
    EXPECT_EQ(list.GetEntryRoot(parts[1]), y);
    EXPECT_EQ(list.GetEntryRoot(parts[2]), z);
    // Splitting also cuts the sibling links, otherwise each part would still drag the rest along.
    EXPECT_EQ(list.NextSibling(x), -1);
    EXPECT_EQ(list.NextSibling(y), -1);

    // Copies.
    const int ec = list.CopyEntry(e0);
    const int ca = list.GetEntryRoot(ec);
    EXPECT_NE(ca, a);
    EXPECT_EQ(list.ItemAt(ca).iName, 0);
    // b was detached before the copy, so the first child of the copied root is the copy of c.
    EXPECT_EQ(list.ItemAt(list.FirstChild(ca)).iName, 2);
    EXPECT_EQ(list.CopyEntry(99), -1);
    const int single = list.CopyAsEntry(c);
    EXPECT_EQ(list.ItemAt(list.GetEntryRoot(single)).iFirstToken, 1);
    EXPECT_EQ(list.NextSibling(list.GetEntryRoot(single)), -1);

    // x has no siblings left after the split, so a single node is copied, and it becomes the child
    // of b.
    const int under = list.CopyNodeList(x, b);
    EXPECT_EQ(list.FirstChild(b), under);
    EXPECT_EQ(list.ItemAt(under).iName, 3);
    EXPECT_TRUE(list.IsListConsistent());

    // Deleting a value frees its nodes.
    const int before = list.GetCount();
    list.DeleteEntry(ec);
    // The copied entry held two nodes, the copies of a and c.
    EXPECT_EQ(list.GetCount(), before - 2);
    EXPECT_EQ(list.GetEntryRoot(ec), -1);
    list.RemoveEntry(ex);
    EXPECT_EQ(list.GetEntryRoot(ex), -1);
    EXPECT_TRUE(list.IsListConsistent());

    // Searching by names the caller resolves.
    CStdArray<CStdString> wanted;
    wanted.Add(CStdString("n2"));
    wanted.Add(CStdString("n0"));
    CStdArray<int> found;
    // The list stores name indexes only, so the callback turns a node into its name, for instance
    // index 2 into "n2".
    list.FindNodesByNames(wanted, found, a,
                          [](int, const CRumaParseTreeNode& item) { return CStdString::StdFormat("n%d", item.iName); });
    ASSERT_EQ(found.GetSize(), 2);
    // Matches come in tree order, starting node included, and not in the order of the wanted
    // names.
    EXPECT_EQ(found[0], a);
    EXPECT_EQ(found[1], c);
}

TEST(RumaParseTreeList, CopyToTreeMakesRootAndSiblings)
{
    CRumaParseTreeList list;
    const int a = list.GetEntryRoot(list.NewEntry(CRumaParseTreeNode(0, 0, 0), -1));
    const int b = list.NewNode(CRumaParseTreeNode(1, 1, 1));
    // b follows a on the top level and c lies below b, so the copy has to carry over both siblings
    // and children.
    list.LinkNode(b, a, TREE_AFTER);
    const int c = list.NewNode(CRumaParseTreeNode(2, 1, 1));
    list.LinkNode(c, b, TREE_LAST_CHILD);

    CRumaParseTree tree;
    // The copied nodes keep their name indexes 0 to 2, so the target's table needs the names in
    // this order.
    tree.astrNodeNames.Edit().Add(CStdString("A"));
    tree.astrNodeNames.Edit().Add(CStdString("B"));
    tree.astrNodeNames.Edit().Add(CStdString("C"));
    const int first = list.CopyToTree(a, tree, -1);
    // With -1 as the parent, the first copied node becomes the root of the empty tree and its
    // sibling stands beside it.
    EXPECT_EQ(first, tree.GetRoot());
    EXPECT_EQ(tree.Dump(-1, 0).Str(), "A\nB\n   C\n");
    EXPECT_TRUE(tree.IsConsistent());
}
