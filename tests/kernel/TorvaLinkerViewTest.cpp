// Linker views: node table operations, queries, sort and lookup, the text
// dump and the stored form with its checks.
#include "ParseTreeTestUtil.h"

#include "tests/common/FileTestUtil.h"

#include "model/kernel/TorvaCompareSpec.h"
#include "model/kernel/TorvaHyperPath.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/kernel/TorvaObject.h"
#include "model/kernel/TorvaSymbolTable.h"
#include "model/kernel/TorvaValueTable.h"
#include "platform/PlatformErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using migrix_test::ReadBytes;
using migrix_test::TempDir;
using migrix_test::WriteBytes;

namespace {

// The five ids go in as given and no mark is set, so a node made from the bare result counts
// neither as a declaration nor as a scope. The value -1 stands for no value.
CTorvaObject MakeObject(int kind, int subKind, int model, int object, int symbol, int value = -1)
{
    CTorvaObject o;
    o.SetKind(kind);
    o.SetSubKind(subKind);
    o.SetModelId(model);
    o.SetObjectId(object);
    o.SetSymbolId(symbol);
    o.SetValueId(value);
    return o;
}

// The kind alone does not make a declaration: the mark set here does, and the scope mark is
// separate. The queries below tell nodes apart by these two marks, so a plain definition from
// MakeObject behaves differently although it has the same kind.
CTorvaObject Declaration(int model, int object, int symbol, int value = -1, bool scope = false)
{
    CTorvaObject o = MakeObject(TORVA_KIND_DEFINITION, TORVA_SUB_DEFINITION, model, object, symbol, value);
    o.SetDeclaration(true);
    o.SetScope(scope);
    return o;
}

CTorvaObject Reference(int subKind, int model, int object, int symbol, int value = -1)
{
    return MakeObject(TORVA_KIND_REFERENCE, subKind, model, object, symbol, value);
}

std::vector<int> Ids(const CStdArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

// A program with a paragraph and a group:
// 0 root
//   1 #program: (sym 1)
//     2 para (sym 4, plain definition)
//       3 #var (sym 2)
//       4 ref& (sym 2) -> indirect 5
//         5 ref&^ (sym 3)
//     6 #group: (sym 2, scope)
struct SProgramNodes
{
    // The tests unpack these ids with structured bindings, which go by the order of the members
    // and not by their names. A change of order here would silently swap the ids in each test that
    // unpacks them.
    int prog, para, var, ref, ind, group;

    // The nodes are added in pre-order to a view holding the root alone, so the ids run from 1 to
    // 6 and equal the object ids given.
    explicit SProgramNodes(CTorvaLinkerView& view)
    {
        view.Init();
        prog = view.AddNode(0, Declaration(0, 1, 1, -1, true));
        // Without a declaration or scope mark this node is transparent: climbing searches pass it
        // by and collections go on into its sub-nodes.
        para = view.AddNode(prog, MakeObject(TORVA_KIND_DEFINITION, 0, 0, 2, 4));
        var = view.AddNode(para, Declaration(0, 3, 2));
        ref = view.AddNode(para, Reference(TORVA_SUB_REFERENCE, 0, 4, 2));
        ind = view.AddNode(ref, Reference(TORVA_SUB_INDIRECT, 0, 5, 3));
        group = view.AddNode(prog, Declaration(0, 6, 2, -1, true));
    }
};

} // namespace

TEST(LinkerView, NodesAreAddedRemovedAndTheirIdsReused)
{
    CTorvaLinkerView view;
    view.Init();
    ASSERT_EQ(view.GetNodeCount(), 1);
    EXPECT_TRUE(view.GetNode(0).IsUsed());
    const int a = view.AddNode(0, Declaration(0, 10, 1, -1, true));
    const int b = view.AddNode(a, Reference(TORVA_SUB_REFERENCE, 0, 11, 2));
    const int c = view.AddNode(a, Reference(TORVA_SUB_REFERENCE, 0, 12, 2));
    const int d = view.AddNode(c, Reference(TORVA_SUB_REFERENCE, 0, 13, 3));
    EXPECT_EQ(Ids(view.GetNode(a).aidNodSub), (std::vector<int>{b, c}));
    CStdArray<int> subs;
    EXPECT_EQ(view.CollectSubNodes(a, subs, -1), 2);
    // The last argument filters by symbol, with -1 taking all sub-nodes. The list still holds b
    // and c from the call before and ends up with d alone, so a call replaces the former content.
    EXPECT_EQ(view.CollectSubNodes(c, subs, 3), 1);
    EXPECT_EQ(Ids(subs), (std::vector<int>{d}));
    EXPECT_EQ(view.CollectSubNodes(c, subs, 2), 0);
    EXPECT_EQ(view.CollectSubNodes(-1, subs, -1), 0);
    EXPECT_EQ(view.GetNode(d).idNodeBase, c);
    EXPECT_EQ(view.GetNode(b).idObj, 11);

    // An id outside the table reads as a cleared, unused leaf.
    CTorvaNode& none = view.GetNode(-1);
    EXPECT_FALSE(none.IsUsed());
    EXPECT_EQ(none.idNodeBase, -1);
    EXPECT_EQ(none.GetSubNodeCount(), 0);
    // An invalid node and a leaf give the same answer, so -1 does not tell a caller which of the
    // two it had.
    EXPECT_EQ(view.FindSubNode(-1, -1), -1);
    EXPECT_EQ(view.FindSubNode(d, -1), -1);
    // Unlike the reads above, removing an id outside the table is an error and throws.
    EXPECT_THROW(view.RemoveNode(99), CInvalidArgException);

    // Removal takes the subtree, last sub-node first; ids come back last
    // removed first.
    view.RemoveNode(c);
    EXPECT_FALSE(view.GetNode(c).IsUsed());
    EXPECT_FALSE(view.GetNode(d).IsUsed());
    // The free list is a stack. Removing c frees d first and then c, and AddNode takes from the
    // end, so the next two nodes get c and then d.
    EXPECT_EQ(Ids(view.GetFreeNodeIds()), (std::vector<int>{d, c}));
    EXPECT_EQ(Ids(view.GetNode(a).aidNodSub), (std::vector<int>{b}));
    EXPECT_EQ(view.AddNode(a, Reference(TORVA_SUB_REFERENCE, 0, 14, 2)), c);
    EXPECT_EQ(view.AddNode(a, Reference(TORVA_SUB_REFERENCE, 0, 15, 2)), d);
    // Both new nodes went into freed entries, so the table stays at the root and four nodes.
    EXPECT_EQ(view.GetNodeCount(), 5);
}

TEST(LinkerView, QueriesWalkTheNodeTree)
{
    CTorvaLinkerView view;
    const auto [prog, para, var, ref, ind, group] = SProgramNodes(view);

    // The climb goes from ind over ref and para to prog, the first node with a scope mark. The
    // root answers for itself.
    EXPECT_EQ(view.FindScopeNode(ind), prog);
    EXPECT_EQ(view.FindScopeNode(0), 0);
    EXPECT_EQ(view.FindEnclosingDeclaration(var), var);
    // The start node counts too, as var shows one line up, but ref has neither mark and para has
    // none either, so prog is the nearest.
    EXPECT_EQ(view.FindEnclosingDeclarationOrScope(ref), prog);
    // Never the node itself, never the root.
    EXPECT_EQ(view.FindAncestorWithSymbol(ind, 2), ref);
    // The symbol of ref is 2 itself, yet above it there are only para with 4 and prog with 1.
    EXPECT_EQ(view.FindAncestorWithSymbol(ref, 2), -1);
    EXPECT_EQ(view.FindAncestorWithSymbol(prog, -1), -1);
    // Only direct sub-nodes are looked at. The node var also has symbol 2 and comes earlier in the
    // tree, but it is one level too deep.
    EXPECT_EQ(view.FindSubNode(prog, 2), group);

    CStdArray<int> list;
    // The start node is a declaration as well but is not listed. The walk finds var by going
    // through the unmarked para.
    view.CollectDeclarations(prog, list);
    EXPECT_EQ(Ids(list), (std::vector<int>{var, group}));
    list.RemoveAll();
    view.CollectDeclarationsAndScopes(prog, list);
    EXPECT_EQ(Ids(list), (std::vector<int>{var, group}));
    list.RemoveAll();
    view.CollectIndirectReferences(prog, list);
    EXPECT_EQ(Ids(list), (std::vector<int>{ind}));

    // With true as the last argument the list starts afresh, so ind, left from the call before,
    // does not show up twice.
    view.CollectNodes(0, TORVA_NODES_PRE, list, true);
    EXPECT_EQ(Ids(list), (std::vector<int>{0, prog, para, var, ref, ind, group}));
    // In-order means the first sub-node's subtree, then the node, then its other sub-nodes. For
    // prog that is the subtree of para (var, para, ind, ref), then prog, then group.
    view.CollectNodes(0, TORVA_NODES_IN, list, true);
    EXPECT_EQ(Ids(list), (std::vector<int>{var, para, ind, ref, prog, group, 0}));
    view.CollectNodes(0, TORVA_NODES_POST, list, true);
    EXPECT_EQ(Ids(list), (std::vector<int>{var, ind, ref, para, group, prog, 0}));

    // The whole subtree is searched, since ind lies two levels below para. A reference without a
    // declaration node counts as unresolved, and group has nothing below it.
    EXPECT_TRUE(view.HasIndirectReference(para));
    EXPECT_TRUE(view.HasUnresolvedReference(para));
    EXPECT_FALSE(view.HasUnresolvedReference(group));

    CTorvaHyperPath path;
    view.GetPath(ind, path);
    EXPECT_EQ(Ids(path.GetIds()), (std::vector<int>{0, prog, para, ref, ind}));

    CTorvaCompareSpec pattern;
    // Both conditions must hold: ref has symbol 2 too, but its kind keeps it out.
    pattern.SetEqual(TORVA_ATTR_SYMBOL_ID, 2).SetEqual(TORVA_ATTR_KIND, TORVA_KIND_DEFINITION);
    view.CollectMatching(pattern, 0, list, true);
    EXPECT_EQ(Ids(list), (std::vector<int>{var, group}));
    // Seen from para, the sibling group is a relative, while var, which lies below para, is not.
    // The old content of the list is dropped here without a flag.
    view.CollectMatchingRelatives(pattern, para, list);
    EXPECT_EQ(Ids(list), (std::vector<int>{group}));
    EXPECT_EQ(view.FindMatchingSubNode(para, pattern), var);
}

// A walk names every node whose sub-nodes it read, with the stamp it read:
// a cache of its result (the linker's scope lists) sees a node added below
// any of them, and only those.
TEST(LinkerView, CollectionsNameTheNodesTheyRead)
{
    // The program's nodes, with 7 x below #var and 8 y below #group.
    CTorvaLinkerView view;
    const auto [prog, para, var, ref, ind, group] = SProgramNodes(view);
    // These two nodes lie below declarations. A collection that takes a declaration without
    // entering it must not name var or group as read, and with empty nodes there that would be
    // less telling.
    view.AddNode(var, MakeObject(TORVA_KIND_DEFINITION, 0, 0, 7, 5));
    view.AddNode(group, MakeObject(TORVA_KIND_DEFINITION, 0, 0, 8, 5));

    using Collect = void (CTorvaLinkerView::*)(int, CStdArray<int>&, CTorvaLinkerView::CWalkedNodes*) const;
    const struct
    {
        Collect collect;
        // The nodes whose sub-node lists the walk reads, in the order it reads them. A node can be
        // a hit and still be entered, as ind is in the third case, whereas var and group are not
        // entered in any of them.
        std::vector<int> read;
    } cases[] = {
        {&CTorvaLinkerView::CollectDeclarations, {prog, para}},
        {&CTorvaLinkerView::CollectDeclarationsAndScopes, {prog, para}},
        {&CTorvaLinkerView::CollectIndirectReferences, {prog, para, ref, ind}},
    };
    for (const auto& c : cases)
    {
        // The first walk runs without a record, to show that keeping one does not change what is
        // collected.
        CStdArray<int> plain, ids;
        (view.*c.collect)(prog, plain, nullptr);
        CTorvaLinkerView::CWalkedNodes walked;
        (view.*c.collect)(prog, ids, &walked);
        EXPECT_EQ(Ids(ids), Ids(plain));
        std::vector<int> read;
        for (const auto& [id, stamp] : walked)
        {
            read.push_back(id);
            // Nothing was added between the walk and this check, so the recorded stamp must still
            // be the current one. A cache would compare the two in the same way to learn whether
            // its list is out of date.
            EXPECT_EQ(stamp, view.GetSubStamp(id)) << id;
        }
        EXPECT_EQ(read, c.read);
    }
    CTorvaLinkerView::CWalkedNodes none;
    CStdArray<int> ids;
    view.CollectDeclarations(view.GetNodeCount() + 5, ids, &none);
    EXPECT_TRUE(none.empty()) << "an invalid start reads nothing";
}

TEST(LinkerView, SortedLookupByModelAndObject)
{
    CTorvaLinkerView view;
    view.Init();
    // Nodes of two models in mixed order.
    const int pairs[][2] = {{1, 5}, {0, 9}, {1, 2}, {0, 3}, {2, 0}, {0, 7}};
    std::vector<int> nodes;
    for (const auto& p : pairs)
        nodes.push_back(view.AddNode(0, Declaration(p[0], p[1], 1)));
    CStdArray<int> sorted;
    view.SortNodeArray(sorted);
    // The sorted array has an entry for each node of the table, the root included.
    ASSERT_EQ(sorted.GetSize(), view.GetNodeCount());
    for (int i = 1; i < sorted.GetSize(); ++i)
    {
        const CTorvaNode& a = view.GetNodeConst(sorted[i - 1]);
        const CTorvaNode& b = view.GetNodeConst(sorted[i]);
        EXPECT_TRUE(a.idMod < b.idMod || (a.idMod == b.idMod && a.idObj <= b.idObj));
    }
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        // Mind the argument order: FindNode takes the model before the object, FindNodeByObject
        // the object before the model. Swapped ids would compile and find the wrong node or none.
        EXPECT_EQ(view.FindNode(sorted, pairs[i][0], pairs[i][1]), nodes[i]);
        EXPECT_EQ(view.FindNodeByObject(pairs[i][1], pairs[i][0]), nodes[i]);
    }
    // Object 4 falls into the gap between 3 and 7 of model 0, and model 3 lies behind the last
    // one, so the search has to fail both inside and past the array.
    EXPECT_EQ(view.FindNode(sorted, 0, 4), -1);
    EXPECT_EQ(view.FindNode(sorted, 3, 0), -1);
    // Model -1 matches whichever model has the object. Object 2 occurs in model 1 only, so the
    // answer is unambiguous.
    EXPECT_EQ(view.FindNodeByObject(2, -1), nodes[2]);
    CTorvaLinkerView empty;
    // This view was never given a root. Sorting it must also empty the array, which still holds
    // the ids of the other view.
    empty.SortNodeArray(sorted);
    EXPECT_TRUE(sorted.IsEmpty());
    EXPECT_EQ(empty.FindNode(sorted, 0, 0), -1);
}

TEST(LinkerView, MergeRemoveIncompleteAndAppend)
{
    CTorvaLinkerView view;
    view.Init();
    const int def = view.AddNode(0, Declaration(0, 1, 1));
    const int defSub = view.AddNode(def, Declaration(0, 2, 2));
    CTorvaObject connection = MakeObject(TORVA_KIND_CONNECTION, TORVA_SUB_CONNECTION, 0, 3, 1);
    const int conn = view.AddNode(0, connection);
    const int connSub = view.AddNode(conn, Declaration(0, 4, 3));
    // Merging needs a declaration.
    view.MergeConnection(conn);
    // Without a declaration there is nothing to merge into, so the connection stays where it was,
    // under the root.
    EXPECT_EQ(view.GetNode(conn).idNodeBase, 0);
    view.GetNode(conn).SetDeclaration(view.GetNode(def));
    view.GetNode(conn).SetDeclaration(view.GetNode(def)); // listed twice
    EXPECT_EQ(Ids(view.GetNode(def).aidNodeRef), (std::vector<int>{conn, conn}));
    view.MergeConnection(conn);
    // The moved sub-nodes are put behind the definition's own, which keeps the order of the
    // source.
    EXPECT_EQ(Ids(view.GetNode(def).aidNodSub), (std::vector<int>{defSub, connSub}));
    EXPECT_EQ(view.GetNode(connSub).idNodeBase, def);
    // The merged connection leaves the tree but stays a used node, so its link to the definition
    // survives the merge.
    EXPECT_TRUE(view.GetNode(conn).IsUsed());
    EXPECT_EQ(view.GetNode(conn).idNodeBase, -1);
    // One call takes out one entry, so a reference listed twice is still listed once afterwards.
    view.GetNode(conn).ClearDeclaration(view.GetNode(def));
    EXPECT_EQ(Ids(view.GetNode(def).aidNodeRef), (std::vector<int>{conn}));

    // Incomplete references: inclusion with one or three operands, array
    // and multiple without; a parent left empty goes as well.
    const int ril1 = view.AddNode(def, Reference(TORVA_SUB_RIGHT_IN_LEFT, 0, 5, 4));
    view.AddNode(ril1, Reference(TORVA_SUB_REFERENCE, 0, 6, 4));
    const int ril3 = view.AddNode(def, Reference(TORVA_SUB_LEFT_IN_RIGHT, 0, 7, 4));
    for (int i = 0; i < 3; ++i)
        view.AddNode(ril3, Reference(TORVA_SUB_REFERENCE, 0, 8 + i, 4));
    const int ok = view.AddNode(def, Reference(TORVA_SUB_RIGHT_IN_LEFT, 0, 11, 4));
    view.AddNode(ok, Reference(TORVA_SUB_REFERENCE, 0, 12, 4));
    view.AddNode(ok, Reference(TORVA_SUB_REFERENCE, 0, 13, 4));
    // The multiple reference inside has no operands and goes first. That leaves the array
    // reference empty, so it goes too, which takes a removal working from the inside out.
    const int outer = view.AddNode(def, Reference(TORVA_SUB_ARRAY, 0, 14, 4));
    view.AddNode(outer, Reference(TORVA_SUB_MULTIPLE, 0, 15, 4));
    // The four are ril1, ril3, the multiple and the array reference. The operands of ril1 and ril3
    // vanish with their parents and are not counted.
    EXPECT_EQ(view.RemoveIncompleteReferences(), 4);
    EXPECT_FALSE(view.GetNode(ril1).IsUsed());
    EXPECT_FALSE(view.GetNode(ril3).IsUsed());
    EXPECT_FALSE(view.GetNode(outer).IsUsed());
    EXPECT_TRUE(view.GetNode(ok).IsUsed());

    // Appending: the other root is an unused entry, its top-level nodes go
    // under this root, ids move by the old count.
    CTorvaLinkerView other;
    other.Init();
    const int od = other.AddNode(0, Declaration(1, 1, 1));
    const int orf = other.AddNode(od, Reference(TORVA_SUB_REFERENCE, 1, 2, 1));
    // A link inside the appended view, so that both of its ends have to be moved along with the
    // ids.
    other.GetNode(orf).SetDeclaration(other.GetNode(od));
    // Old ids become base + id, so od = 1 lands on base + 1 and orf = 2 on base + 2. This holds
    // only because appended nodes do not take the ids freed by the removals above.
    const int base = view.GetNodeCount();
    view.AppendView(other);
    EXPECT_EQ(view.GetNodeCount(), base + 3);
    EXPECT_FALSE(view.GetNode(base).IsUsed());
    EXPECT_EQ(view.GetNode(base + od).idNodeBase, 0);
    EXPECT_EQ(view.GetNode(0).aidNodSub[view.GetNode(0).GetSubNodeCount() - 1], base + od);
    EXPECT_EQ(view.GetNode(base + orf).idNodeBase, base + od);
    EXPECT_EQ(view.GetNode(base + orf).idNodeDecl, base + od);
    EXPECT_EQ(Ids(view.GetNode(base + od).aidNodeRef), (std::vector<int>{base + orf}));
}

TEST(LinkerView, DumpWritesHeaderAndOneLinePerReachedNode)
{
    CTorvaSymbolTable symbols;
    CStdArray<CStdString> names;
    for (const char* s : {"program", "var", "ref", "stat::move"})
        names.Add(CStdString(s));
    symbols.SetSymbolNames(names);
    CTorvaValueTable values;
    const int wsA = values.FindOrAddValue("WS-A");
    CTorvaLinkerView view;
    view.Init();
    const int prog = view.AddNode(0, Declaration(0, 0, 0, -1, true));
    const int var = view.AddNode(prog, Declaration(0, 1, 1, wsA));
    const int ref = view.AddNode(prog, Reference(TORVA_SUB_ARRAY, 0, 2, 2, wsA));
    view.GetNode(ref).SetDeclaration(view.GetNode(var));
    view.GetNode(ref).SetDeclaration(view.GetNode(var));
    const CStdString text = view.DumpText(&symbols, &values);
    // The last number in the brackets has two meanings. For #var, a declaration, 2 is the count of
    // its references, as the same one was linked twice; for ref&[] the 2 is the id of its
    // declaration node. An id of -1 for the value leaves the name brackets empty.
    const std::string expected =
        "// Format: Declarations: symbol [value] (idNode, idNodeBase, idMod:idObj, idVal, |aidNodeRef|) "
        "[idNodSub...]\n"
        "// Format: Others:       symbol [value] (idNode, idNodeBase, idMod:idObj, idVal, idNodeDecl) []\n"
        " [] (0, -1, -1:-1, -1, -1) [1]\n"
        "   #program: [] (1, 0, 0:0, -1, 0) [2, 3]\n"
        "      #var [WS-A] (2, 1, 0:1, 0, 2) []\n"
        "      ref&[] [WS-A] (3, 1, 0:2, 0, 2) []\n";
    EXPECT_EQ(text.Str(), expected);

    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    ASSERT_TRUE(view.Dump(dir.File("view.txt"), &symbols, &values));
    EXPECT_EQ(ReadBytes(dir / "view.txt"), expected);

    // A view whose root is unused writes the header lines only.
    view.RemoveNode(0);
    // The position just behind the second line break, where the two header lines end.
    const size_t headerEnd = expected.find('\n', expected.find('\n') + 1) + 1;
    EXPECT_EQ(view.DumpText(&symbols, &values).Str(), expected.substr(0, headerEnd));
}

TEST(LinkerView, StoredFormRoundTripAndRefusedData)
{
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    CTorvaLinkerView view;
    view.Init();
    const int a = view.AddNode(0, Declaration(0, 1, 1));
    const int b = view.AddNode(a, Reference(TORVA_SUB_REFERENCE, 0, 2, 1));
    const int c = view.AddNode(a, Reference(TORVA_SUB_REFERENCE, 0, 3, 1));
    view.GetNode(b).SetDeclaration(view.GetNode(a));
    // Leaves a free id in the table, so that the free list has something to store.
    view.RemoveNode(c);
    const std::string path = dir / "view.bin";
    CStdSerializer out;
    ASSERT_TRUE(out.Save(view, path.c_str())) << out.GetError().GetString();
    CTorvaLinkerView loaded;
    CStdSerializer in;
    ASSERT_TRUE(in.Load(loaded, path.c_str())) << in.GetError().GetString();
    EXPECT_EQ(loaded.DumpText(nullptr, nullptr), view.DumpText(nullptr, nullptr));
    // The dump shows only nodes reached from the root, so equal dumps say nothing about the free
    // list and it is compared on its own.
    EXPECT_EQ(Ids(loaded.GetFreeNodeIds()), (std::vector<int>{c}));
    EXPECT_EQ(loaded.GetNode(b).idNodeDecl, a);

    // Every truncation fails and leaves the view empty.
    const std::vector<char> bytes = ReadBytes<std::vector<char>>(path);
    // The lengths run from an empty file to one byte short of the whole, which would load.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        WriteBytes(dir / "cut.bin", bytes, n);
        CTorvaLinkerView part;
        CStdSerializer s;
        EXPECT_FALSE(s.Load(part, dir.File("cut.bin"))) << n;
        EXPECT_EQ(part.GetNodeCount(), 0) << n;
    }

    // Links that do not form a sound tree are refused.
    const std::function<void(CTorvaLinkerView&)> crafts[] = {
        [&](CTorvaLinkerView& v) { v.GetNode(a).aidNodSub.Add(99); },
        [&](CTorvaLinkerView& v) { v.GetNode(b).idNodeBase = 99; },
        [&](CTorvaLinkerView& v) { v.GetNode(b).idNodeDecl = 99; },
        [&](CTorvaLinkerView& v) { v.GetNode(a).aidNodeRef.Add(-5); },
        [&](CTorvaLinkerView& v) { v.GetNode(a).aidNodSub.Add(b); }, // listed twice
        [&](CTorvaLinkerView& v) { v.GetNode(b).aidNodSub.Add(a); }, // parent disagrees
        [&](CTorvaLinkerView& v) { v.GetNode(b).idNode = 7; },
        [&](CTorvaLinkerView& v) { // a detached cycle
            // Here a and b name each other as parent and sub-node, so each link agrees with its
            // counterpart. Only the missing way from the root gives the cycle away.
            v.DetachNode(a);
            v.GetNode(a).idNodeBase = b;
            v.GetNode(b).aidNodSub.Add(a);
        },
        [&](CTorvaLinkerView& v) {
            // Removing b also takes it out of the list of a, so it is put back by hand to make a
            // list an unused node.
            v.RemoveNode(b);
            v.GetNode(a).aidNodSub.Add(b);
        }, // unused sub-node
    };
    int index = 0;
    for (const auto& craft : crafts)
    {
        SCOPED_TRACE(index++);
        // Each craft works on its own copy, so the damage of one does not carry over to the next.
        CTorvaLinkerView bad(view);
        craft(bad);
        CStdSerializer o;
        // Saving does not check the links and succeeds even for a damaged view; the refusal comes
        // from loading.
        ASSERT_TRUE(o.Save(bad, path.c_str()));
        CTorvaLinkerView back;
        CStdSerializer i;
        EXPECT_FALSE(i.Load(back, path.c_str()));
        EXPECT_EQ(i.GetError(), "Invalid linker view data!");
        // A refused load must not leave a partly filled table behind.
        EXPECT_EQ(back.GetNodeCount(), 0);
    }
}
