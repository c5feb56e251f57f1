// Binding a model's objects to the include tree built from its index map.
#include "ParseTreeTestUtil.h"

#include "tests/common/FileTestUtil.h"

#include "model/kernel/TorvaModel.h"
#include "preprocessor/QuarnIndexMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using buildtest::CTreeBuilder;
using migrix_test::TempDir;
using migrix_test::WriteBytes;

namespace {

// prog.cbl "AAA COPY X. BBB\nCCC" includes X.cpy "xx COPY Y. xx", which
// includes Y.cpy "yyy": expanded "AAA xx yyy xx BBB\nCCC", X at 4 (9
// characters), Y at 7 (3 characters).
class ModelIncludeTest : public ::testing::Test
{
protected:
    // The parent given to each Node and Leaf fixes the pre-order ids, which the tests use as plain
    // numbers. Seven inner nodes and six leaves make 13 objects. A failed ASSERT in SetUp keeps
    // the test body from running on a wrong tree.
    void SetUp() override
    {
        ASSERT_TRUE(dir.IsValid());
        base = CStdPath(CStdString(dir.Path() + "/"));
        // Objects in pre-order: 0 prog, 1 a, 2 AAA, 3 inc, 4 x1, 5 xx,
        // 6 y, 7 yyy, 8 x2, 9 xx, 10 b, 11 BBB, 12 CCC.
        CTreeBuilder b("prog.cbl");
        const int prog = b.Node("prog");
        b.Leaf("AAA", b.Node("a", prog));
        const int inc = b.Node("inc", prog);
        b.Leaf("xx", b.Node("x1", inc));
        b.Leaf("yyy", b.Node("y", inc));
        b.Leaf("xx", b.Node("x2", inc));
        const int last = b.Node("b", prog);
        b.Leaf("BBB", last);
        b.Leaf("CCC", last);
        b.Finish();
        model.CreateFromParser(b.tree, -1, CStdString(), false);
        ASSERT_EQ(model.GetObjectCount(), 13);
    }

    // Writes the three sources, builds their maps from the innermost outwards and returns the path
    // of the exported file. The checks are EXPECTs because ASSERT cannot be used in a function
    // that returns a value.
    std::string ExportIndexMap()
    {
        // Importing a map reads the files it names.
        EXPECT_TRUE(WriteBytes(dir / "prog.cbl", "AAA COPY X. BBB\nCCC"));
        EXPECT_TRUE(WriteBytes(dir / "X.cpy", "xx COPY Y. xx"));
        EXPECT_TRUE(WriteBytes(dir / "Y.cpy", "yyy"));
        CQuarnIndexMap map, x, y;
        for (CQuarnIndexMap* m : {&map, &x, &y})
            m->SetBasePath(base);
        EXPECT_EQ(y.Create(CStdPath("Y.cpy"), "yyy"), "");
        EXPECT_EQ(x.Create(CStdPath("X.cpy"), "xx COPY Y. xx"), "");
        // The arguments are offset and length in the including text: "COPY Y." starts at 3 in "xx
        // COPY Y. xx" and has 7 characters. X becomes "xx yyy xx", 9 characters, and then goes
        // into the program at 4, which puts Y at 4 + 3 = 7.
        EXPECT_TRUE(x.ReplaceSrc(3, 7, y));
        EXPECT_EQ(map.Create(CStdPath("prog.cbl"), "AAA COPY X. BBB\nCCC"), "");
        EXPECT_TRUE(map.ReplaceSrc(4, 7, x));
        EXPECT_EQ(map.GetExpText(), "AAA xx yyy xx BBB\nCCC");
        const std::string path = dir / "prog.ixm";
        EXPECT_TRUE(map.Export(CStdPath(CStdString(path)))) << map.GetMessage().GetString();
        return path;
    }

    // The index in the result is the object id, so one comparison checks the binding of the whole
    // model.
    std::vector<int> Nodes() const
    {
        std::vector<int> nodes;
        for (int id = 0; id < model.GetObjectCount(); ++id)
            nodes.push_back(model.GetIncludeTreeNode(id));
        return nodes;
    }

    TempDir dir;
    CStdPath base;
    CTorvaModel model;
};

} // namespace

TEST_F(ModelIncludeTest, WithoutIndexMapEveryObjectComesFromTheSource)
{
    CStdString error;
    EXPECT_TRUE(model.BuildIncludeTree(base, error));
    EXPECT_TRUE(error.IsEmpty());
    const CTorvaIncludeTree& tree = model.GetIncludeTree();
    ASSERT_EQ(tree.GetCount(), 1);
    const CTorvaIncludeNode* root = tree.GetIncludeNode(tree.GetRoot());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->idObj, 0);
    EXPECT_EQ(root->iStart, 0);
    // With no map there is nothing to divide the text by, so the single node has to span all of
    // it.
    EXPECT_EQ(root->nLength, model.GetTokenStream().strText.GetLength());
    EXPECT_EQ(tree.GetNodeFileName(tree.GetRoot()), "prog.cbl");
    EXPECT_EQ(Nodes(), std::vector<int>(13, tree.GetRoot()));
}

TEST_F(ModelIncludeTest, AnIndexMapThatCannotBeReadFailsWithItsReason)
{
    const std::string garbage = dir / "bad.ixm";
    EXPECT_TRUE(WriteBytes(garbage, "not an index map"));
    // One file exists with unusable content, the other does not exist, and both must end in the
    // same kind of message. string() gives the two entries one type, which the braced list needs
    // for its element type to be deduced.
    for (const std::string& path : {garbage, (dir / "missing.ixm").string()})
    {
        SCOPED_TRACE(path);
        model.SetIndexMapPath(CStdPath(CStdString(path)));
        CStdString error;
        EXPECT_FALSE(model.BuildIncludeTree(base, error));
        EXPECT_NE(error.Find("Could not import"), -1) << error.GetString();
        // The model is still bound, to a tree of the source alone.
        EXPECT_EQ(model.GetIncludeTree().GetCount(), 1);
        EXPECT_EQ(Nodes(), std::vector<int>(13, model.GetIncludeTree().GetRoot()));
    }
}

TEST_F(ModelIncludeTest, ObjectsGetTheDeepestFileThatHoldsTheirText)
{
    // The path has to be set before BuildIncludeTree, which reads the map from it.
    model.SetIndexMapPath(CStdPath(CStdString(ExportIndexMap())));
    CStdString error;
    ASSERT_TRUE(model.BuildIncludeTree(base, error)) << error.GetString();
    const CTorvaIncludeTree& tree = model.GetIncludeTree();
    const int root = tree.GetRoot();
    const int x = tree.FirstChild(root);
    const int y = tree.FirstChild(x);
    ASSERT_NE(y, -1);
    EXPECT_EQ(tree.GetNodeFileName(root), "prog.cbl");
    EXPECT_EQ(tree.GetNodeFileName(x), "X.cpy");
    EXPECT_EQ(tree.GetNodeFileName(y), "Y.cpy");
    EXPECT_EQ(tree.GetIncludeNode(x)->iStart, 4);
    EXPECT_EQ(tree.GetIncludeNode(x)->nLength, 9);
    // "inc" (4..13) ends exactly where X ends and belongs to it; "b" starts
    // after X and stays with the source.
    EXPECT_EQ(Nodes(), (std::vector<int>{root, root, root, x, x, x, y, y, x, x, root, root, root}));
    // idObj is the first object bound to the node: in the list above, 3 is the first entry with x
    // and 6 the first with y.
    EXPECT_EQ(tree.GetIncludeNode(root)->idObj, 0);
    EXPECT_EQ(tree.GetIncludeNode(x)->idObj, 3);
    EXPECT_EQ(tree.GetIncludeNode(y)->idObj, 6);

    // An object that starts inside X and ends after it keeps the source.
    model.GetObject(4).SetTokenRange(1, 4);
    // The tokens are 0 AAA, 1 xx, 2 yyy, 3 xx, 4 BBB, 5 CCC, and a range names its first and last
    // token. Object 4 now runs from offset 4 to 17, past the end of X at 13, so X no longer holds
    // all of it.
    model.AssignIncludeNodes();
    EXPECT_EQ(model.GetIncludeTreeNode(4), root);

    // Removing every inclusion of X takes Y with it, and their objects.
    model.GetObject(4).SetTokenRange(1, 1);
    // Object 4 is back on its own token and has to be bound to X again, as it is expected among
    // the deleted objects below.
    model.AssignIncludeNodes();
    model.DeleteIncludedFile("X.cpy", false);
    EXPECT_EQ(tree.GetCount(), 1);
    for (int id : {3, 4, 5, 6, 7, 8, 9})
        EXPECT_TRUE(model.GetObjectConst(id).IsUnused()) << id;
    for (int id : {0, 1, 2, 10, 11, 12})
        EXPECT_TRUE(model.GetObjectConst(id).IsUsed()) << id;
    // Of the root's children a, inc and b, only inc came from X.
    EXPECT_EQ(model.GetChildCount(0), 2);
    EXPECT_FALSE(model.DeleteIncludeNode(42));
}

// Two COPY statements name the same file, so a file name does not identify a node; each inclusion
// must be told apart by its place in the text.
TEST(ModelIncludeTwice, EachInclusionHasItsOwnNodeAndFirstObject)
{
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const CStdPath base(CStdString(dir.Path() + "/"));
    EXPECT_TRUE(WriteBytes(dir / "two.cbl", "AAA COPY Z. BBB COPY Z. CCC"));
    EXPECT_TRUE(WriteBytes(dir / "Z.cpy", "zz"));
    CQuarnIndexMap map, z;
    map.SetBasePath(base);
    z.SetBasePath(base);
    ASSERT_EQ(z.Create(CStdPath("Z.cpy"), "zz"), "");
    ASSERT_EQ(map.Create(CStdPath("two.cbl"), "AAA COPY Z. BBB COPY Z. CCC"), "");
    // The later COPY is replaced first. Putting "zz" in place of the 7 characters at 4 shortens
    // the text by 5; going from back to front, nothing ahead of offset 4 or 16 has changed when it
    // is used.
    ASSERT_TRUE(map.ReplaceSrc(16, 7, z));
    ASSERT_TRUE(map.ReplaceSrc(4, 7, z));
    ASSERT_EQ(map.GetExpText(), "AAA zz BBB zz CCC");
    const std::string path = dir / "two.ixm";
    ASSERT_TRUE(map.Export(CStdPath(CStdString(path)))) << map.GetMessage().GetString();

    // 0 prog, 1 a, 2 AAA, 3 z1, 4 zz, 5 b, 6 BBB, 7 z2, 8 zz, 9 c, 10 CCC
    CTreeBuilder b("two.cbl");
    const int prog = b.Node("prog");
    b.Leaf("AAA", b.Node("a", prog));
    b.Leaf("zz", b.Node("z1", prog));
    b.Leaf("BBB", b.Node("b", prog));
    b.Leaf("zz", b.Node("z2", prog));
    b.Leaf("CCC", b.Node("c", prog));
    b.Finish();
    CTorvaModel model;
    model.CreateFromParser(b.tree, -1, CStdString(), false);
    model.SetIndexMapPath(CStdPath(CStdString(path)));
    CStdString error;
    ASSERT_TRUE(model.BuildIncludeTree(base, error)) << error.GetString();
    const CTorvaIncludeTree& tree = model.GetIncludeTree();
    const int first = tree.FirstChild(tree.GetRoot());
    const int second = tree.NextSibling(first);
    ASSERT_NE(second, -1);
    EXPECT_EQ(tree.GetNodeFileName(first), "Z.cpy");
    EXPECT_EQ(tree.GetNodeFileName(second), "Z.cpy");
    EXPECT_EQ(tree.GetIncludeNode(first)->idObj, 3);
    EXPECT_EQ(tree.GetIncludeNode(second)->idObj, 7);
    // Object 8 has the same text as object 4, so only its position can have led to the second
    // node.
    EXPECT_EQ(model.GetIncludeTreeNode(8), second);

    // One call by file name removes both inclusions. z1 and z2 go with their leaves, while a, b
    // and c stay under the root, hence 3 children.
    model.DeleteIncludedFile("Z.cpy", true);
    EXPECT_EQ(tree.GetCount(), 1);
    EXPECT_EQ(model.GetChildCount(0), 3);
    for (int id : {3, 4, 7, 8})
        EXPECT_TRUE(model.GetObjectConst(id).IsUnused()) << id;
}
