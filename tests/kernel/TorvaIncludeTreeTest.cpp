/*
 * Checks the tree of included files and the small meta information record saved on the same object
 * stream. The tree keeps a list of files apart from its nodes, and a node refers to its file by
 * index, so several nodes can share one file and a rename may affect them all. The tests build
 * trees by hand or from an index map, then compare paths, dumps, searches and node fields. Round
 * trips load into an object with other contents where replacement matters, and compare the saved
 * bytes to catch what the visible checks miss.
 */
#include "model/kernel/TorvaIncludeTree.h"
#include "model/kernel/TorvaMetaInfo.h"
#include "preprocessor/QuarnIndexMap.h"

#include "ModelTestUtil.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

TEST(TorvaIncludeTree, RootAndRelativePaths)
{
    CTorvaIncludeTree t;
    t.InitRoot(CStdPath("C:\\src\\", true), CStdPath("C:\\src\\prog\\A.cbl"));
    EXPECT_EQ(t.GetCount(), 1);
    EXPECT_EQ(t.GetFileCount(), 1);
    // File 0 is the source itself. Without the flag the path comes back relative to the base
    // directory, with it in full.
    EXPECT_EQ(t.GetFilePath(0, false).GetPath(), "prog\\A.cbl");
    EXPECT_EQ(t.GetFilePath(0, true).GetPath(), "C:\\src\\prog\\A.cbl");
    // An index without a file gives an empty path instead of failing.
    EXPECT_TRUE(t.GetFilePath(3, true).IsEmpty());
    const CTorvaIncludeNode* root = t.GetIncludeNode(t.GetRoot());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->idFile, 0);
    // The root is not included by anything and has no object yet, so both its object and its start
    // are -1.
    EXPECT_EQ(root->idObj, -1);
    EXPECT_EQ(root->iStart, -1);

    const int other = t.AddFile(CStdPath("D:\\lib\\B.cpy"), true);
    EXPECT_EQ(t.GetFilePath(other, false).GetPath(), "D:\\lib\\B.cpy"); // other drive: absolute
    EXPECT_EQ(t.GetFilePath(other, true).GetPath(), "D:\\lib\\B.cpy");
    EXPECT_TRUE(t.SetFilePath(other, CStdPath("C:\\src\\cpy\\B.cpy"), true));
    EXPECT_EQ(t.GetFilePath(other, false).GetPath(), "cpy\\B.cpy");
    EXPECT_FALSE(t.SetFilePath(7, CStdPath("x"), true));
}

// A source including C1 and then C2, where C1 includes C3.
struct SIncludes
{
    CTorvaIncludeTree tree;
    int root, c1, c2, c3;
    SIncludes()
    {
        tree.InitRoot(CStdPath("C:\\src\\", true), CStdPath("C:\\src\\main.cbl"));
        root = tree.GetRoot();
        // Nodes and files are added in step, so each node has the same number as its file: c3 is
        // node 3 with file 3.
        c1 = tree.AddIncludeNode(root, tree.AddFile(CStdPath("C:\\src\\C1.CPY"), true), 10, 5);
        c2 = tree.AddIncludeNode(root, tree.AddFile(CStdPath("C:\\src\\C2.cpy"), true), 30, 5);
        c3 = tree.AddIncludeNode(c1, tree.AddFile(CStdPath("C:\\src\\sub\\C3.cpy"), true), 12, 2);
    }
};

TEST(TorvaIncludeTree, DumpAndSearch)
{
    SIncludes s;
    CTorvaIncludeTree& t = s.tree;
    // The dump goes depth first with three blanks for each level, so node 3 under C1 comes before
    // node 2.
    EXPECT_EQ(t.Dump(-1, 0), "main.cbl (itn = 0, idFile = 0, idObj = -1)\n"
                             "   C1.CPY (itn = 1, idFile = 1, idObj = -1)\n"
                             "      sub\\C3.cpy (itn = 3, idFile = 3, idObj = -1)\n"
                             "   C2.cpy (itn = 2, idFile = 2, idObj = -1)\n");
    // A node not from a file ends its chain of siblings.
    t.GetIncludeNode(s.c1)->idFile = -1;
    // C1 is the first child, so C3 below it and C2 after it disappear from the dump as well.
    EXPECT_EQ(t.Dump(-1, 0), "main.cbl (itn = 0, idFile = 0, idObj = -1)\n");
    // Restored because the searches below expect C1 to have its file again.
    t.GetIncludeNode(s.c1)->idFile = 1;

    // The search by file name ignores case, unlike the label search that follows.
    EXPECT_EQ(t.FindNodeByFileName("c1.cpy"), s.c1);
    CStdArray<int> nodes;
    t.FindNodesByLabel("c1.cpy", nodes);
    EXPECT_TRUE(nodes.IsEmpty()); // the label search is exact
    t.FindNodesByLabel("C1.CPY", nodes);
    EXPECT_EQ(Ids(nodes), (std::vector<int>{s.c1}));
    EXPECT_EQ(t.FindNodeByPattern("c[0-9].cpy"), s.c1);
    t.FindNodesByPattern("c[0-9].cpy", nodes);
    // The pattern ignores case and is matched against the file name without its directory, so
    // sub\C3.cpy is found. The result is in tree order, and C1, still in the array from the search
    // before, is not listed twice.
    EXPECT_EQ(Ids(nodes), (std::vector<int>{s.c1, s.c3, s.c2}));
    EXPECT_EQ(t.FindNodeByPattern("c1"), -1); // only part of a name
    EXPECT_EQ(t.GetNodeFileName(s.c3), "C3.cpy");
    t.DeleteNode(s.c3);
    // A deleted node and a number that was never a node both give an empty name.
    EXPECT_EQ(t.GetNodeFileName(s.c3), "");
    EXPECT_EQ(t.GetNodeFileName(77), "");
}

TEST(TorvaIncludeTree, RenameSharedFile)
{
    SIncludes s;
    CTorvaIncludeTree& t = s.tree;
    t.GetIncludeNode(s.c2)->idFile = t.GetIncludeNode(s.c1)->idFile; // both nodes share C1
    // With false the file entry itself is renamed, so the other node sharing it shows the new name
    // too.
    t.SetNodeFileName(s.c1, "X.cpy", false);
    EXPECT_EQ(t.GetNodeFileName(s.c2), "X.cpy");
    // With true the node gets a file entry of its own: C1 keeps X.cpy and the count goes from 4 to
    // 5.
    t.SetNodeFileName(s.c2, "Y.cpy", true);
    EXPECT_EQ(t.GetNodeFileName(s.c1), "X.cpy");
    EXPECT_EQ(t.GetNodeFileName(s.c2), "Y.cpy");
    EXPECT_EQ(t.GetFileCount(), 5);
    // There is no node -1, so no file entry may be added for it.
    t.SetNodeFileName(-1, "Z", true);
    EXPECT_EQ(t.GetFileCount(), 5);
}

TEST(TorvaIncludeTree, RecordRoundTrip)
{
    SIncludes s;
    s.tree.GetIncludeNode(s.c2)->properties.SetValue("member", "C2");
    s.tree.GetIncludeNode(s.c2)->idObj = 14;
    CTorvaIncludeTree loaded;
    // The target starts with another base directory and source, so anything left over from it
    // after loading would show.
    loaded.InitRoot(CStdPath("C:\\x\\", true), CStdPath("C:\\x\\y.cbl"));
    ASSERT_TRUE(RoundTrip(s.tree, loaded));
    EXPECT_EQ(loaded.Dump(-1, 0), s.tree.Dump(-1, 0));
    EXPECT_EQ(loaded.GetBaseDir().GetPath(), "C:\\src\\");
    CStdString value;
    // The node number of the source tree is used on the loaded one, so the numbers have to survive
    // the stream.
    EXPECT_TRUE(loaded.GetIncludeNode(s.c2)->properties.GetValue("member", value));
    EXPECT_EQ(value, "C2");
    // Covers what the dump does not print, such as the start and length of a node.
    EXPECT_EQ(SavedBytes(loaded), SavedBytes(s.tree));

    // A new node saves as four -1 and an empty property table.
    const CTorvaIncludeNode node;
    const std::string bytes = SavedBytes(node);
    // Four numbers of four bytes make 16 bytes; everything after them is the property table.
    EXPECT_EQ(bytes.substr(0, 16), Int32(-1) + Int32(-1) + Int32(-1) + Int32(-1));
    CTorvaIncludeNode init;
    init.properties.SetValue("a", "b");
    init.Init(3);
    EXPECT_EQ(init.idFile, 3);
    EXPECT_EQ(init.properties.GetCount(), 0);
    // Init must drop the old property, so the table part equals that of a new node although the
    // file index differs.
    EXPECT_EQ(SavedBytes(init).substr(16), bytes.substr(16));
}

TEST(TorvaIncludeTree, BuildFromIndexMapCopiesTheIncludeHierarchy)
{
    // prog.cbl "AAA COPY X. BBB COPY Z." includes X.cpy "x COPY Y. x" (which
    // includes Y.cpy "yy") and then Z.cpy "zzz".
    const CStdPath base("C:\\src\\", true);
    CQuarnIndexMap map, x, y, z;
    for (CQuarnIndexMap* m : {&map, &x, &y, &z})
        m->SetBasePath(base);
    ASSERT_EQ(y.Create(CStdPath("cpy\\Y.cpy"), "yy"), "");
    ASSERT_EQ(x.Create(CStdPath("cpy\\X.cpy"), "x COPY Y. x"), "");
    // Offset 2 and length 7 cover "COPY Y.", which leaves "x yy x". This happens before X goes
    // into the program, so that X brings Y along.
    ASSERT_TRUE(x.ReplaceSrc(2, 7, y));
    ASSERT_EQ(z.Create(CStdPath("Z.cpy"), "zzz"), "");
    ASSERT_EQ(map.Create(CStdPath("prog.cbl"), "AAA COPY X. BBB COPY Z."), "");
    // The later statement is replaced first, so the offset 4 of the earlier one is still right
    // afterwards.
    ASSERT_TRUE(map.ReplaceSrc(16, 7, z));
    ASSERT_TRUE(map.ReplaceSrc(4, 7, x));
    ASSERT_EQ(map.GetExpText(), "AAA x yy x BBB zzz");

    CTorvaIncludeTree t;
    // Starts from an unrelated tree to show that building replaces the base directory and the
    // files instead of adding to them.
    t.InitRoot(CStdPath("D:\\old\\", true), CStdPath("D:\\old\\gone.cbl"));
    t.BuildFromIndexMap(map);
    EXPECT_EQ(t.GetBaseDir().GetPath(), "C:\\src\\");
    // The map's files from position 1 on, in its order.
    CStdArray<CStdString> paths;
    map.GetFilePaths(paths);
    // Entry 0 of the map has no counterpart in the tree, so file i of the map is file i - 1 here.
    ASSERT_EQ(t.GetFileCount(), paths.GetSize() - 1);
    for (int i = 1; i < paths.GetSize(); ++i)
        EXPECT_EQ(t.GetFilePath(i - 1, false).GetPath(), CStdPath(paths[i]).GetPath()) << i;

    // Root, then X with Y under it, then Z: children in inclusion order,
    // each with its file (the map's index minus one) and expanded range.
    const int root = t.GetRoot();
    // X comes first although Z was put into the map before it: the order follows the text, not the
    // calls.
    const int nx = t.FirstChild(root);
    const int ny = t.FirstChild(nx);
    const int nz = t.NextSibling(nx);
    // Stops here if the shape is wrong, since the checks below need all three nodes.
    ASSERT_TRUE(t.IsNode(nx) && t.IsNode(ny) && t.IsNode(nz));
    EXPECT_EQ(t.NextSibling(nz), -1);
    EXPECT_EQ(t.FirstChild(nz), -1);
    EXPECT_EQ(t.GetNodeFileName(nx), "X.cpy");
    EXPECT_EQ(t.GetNodeFileName(ny), "Y.cpy");
    EXPECT_EQ(t.GetNodeFileName(nz), "Z.cpy");
    // Each keeps the statement that included it, from the start of its line.
    const struct
    {
        // Positions count in the whole expanded text "AAA x yy x BBB zzz". Y starts at 6, not at
        // its offset 2 within X. Z starts at 15 instead of 16 because the six characters of X
        // replaced a statement of seven.
        int node, start, length;
        const char* path;
        const char* statement;
    } expected[] = {{nx, 4, 6, "cpy\\X.cpy", "AAA COPY X."},
                    {ny, 6, 2, "cpy\\Y.cpy", "x COPY Y."},
                    {nz, 15, 3, "Z.cpy", "AAA COPY X. BBB COPY Z."}};
    for (const auto& e : expected)
    {
        const CTorvaIncludeNode* node = t.GetIncludeNode(e.node);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->iStart, e.start) << e.path;
        EXPECT_EQ(node->nLength, e.length) << e.path;
        EXPECT_EQ(node->idObj, -1) << e.path;
        CStdString name, statement;
        // The statement must be the only property, so that entry 0 below is certain to be it.
        ASSERT_EQ(node->properties.GetCount(), 1) << e.path;
        ASSERT_TRUE(node->properties.GetAt(0, name, statement));
        EXPECT_EQ(name, CTorvaIncludeTree::STATEMENT_PROPERTY);
        // The statement comes from the text before expansion: the one for Z still shows "COPY X."
        // although X was replaced as well.
        EXPECT_EQ(statement, e.statement) << e.path;
        EXPECT_EQ(map.GetFilePath(node->idFile + 1).GetPath(), e.path);
    }
}

TEST(TorvaMetaInfo, DefaultsAndRecord)
{
    CTorvaMetaInfo meta;
    EXPECT_TRUE(meta.bCaseSensitive);
    EXPECT_TRUE(meta.strLanguage.IsEmpty());
    // The opposite of the default, so a load that left the field alone would be noticed.
    meta.bCaseSensitive = false;
    meta.strLanguage = "cobol";
    // Added out of alphabetical order on purpose: entry 0 must still be "zeta" after loading, so
    // the pairs keep their order and are not sorted.
    meta.defRefPairs.SetValue("zeta", "ref");
    meta.defRefPairs.SetValue("alpha", "ref2");
    meta.otherPairs.SetValue("sym", "alias");
    CTorvaMetaInfo loaded;
    ASSERT_TRUE(RoundTrip(meta, loaded));
    EXPECT_FALSE(loaded.bCaseSensitive);
    EXPECT_EQ(loaded.strLanguage, "cobol");
    CStdString name, value;
    ASSERT_TRUE(loaded.defRefPairs.GetAt(0, name, value));
    EXPECT_EQ(name, "zeta");
    EXPECT_EQ(value, "ref");
    EXPECT_EQ(SavedBytes(loaded), SavedBytes(meta));
    // The record begins with the case flag in one byte, which is zero for false.
    EXPECT_EQ(SavedBytes(meta).substr(0, 1), std::string(1, '\0'));
    loaded.Clear();
    // Clear goes back to the default true, not to false.
    EXPECT_TRUE(loaded.bCaseSensitive);
    EXPECT_EQ(loaded.otherPairs.GetCount(), 0);
}

} // namespace
