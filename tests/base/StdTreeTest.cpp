/*
 * Checks a tree whose nodes live in numbered slots of one array, with slot numbers as links and -1
 * for no node. The tests build small trees, read the sibling chains back as vectors and compare
 * them. Freed slots go on a stack and are taken again last first, so slot numbers are predictable
 * and many expected values rest on them. The list variant keeps further chains under entry numbers
 * beside the root's chain. The stream tests compose expected or damaged files with Int32 and Slot,
 * and want a failed load to leave an empty tree.
 */
#include "base/StdTree.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using migrix_test::ReadBytes;
using migrix_test::TempDir;
using migrix_test::WriteBytes;

using CIntTree = CStdTree<int>;

std::vector<int> ToVector(const CStdArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

// The chain of children of a node; -1 gives the top-level chain.
template <class TREE>
std::vector<int> Children(const TREE& t, int parent)
{
    std::vector<int> out;
    int n = parent == -1 ? t.iRoot : t.FirstChild(parent);
    // The size limit ends the walk when a broken chain runs in a circle: with 4 slots it stops
    // after 5 entries, and the comparison fails instead of hanging.
    while (n != -1 && out.size() <= static_cast<size_t>(t.GetSlotCount()))
    {
        out.push_back(n);
        n = t.NextSibling(n);
    }
    return out;
}

// Adds an unlinked node holding the value.
int Node(CIntTree& t, int value)
{
    return t.NewNode(value, -1);
}

std::string Int32(int v)
{
    // Low byte first: 258 becomes 2, 1, 0, 0. Going through unsigned gives -1 the bytes FF FF FF
    // FF.
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
    return s;
}

// A stored slot of an int tree.
std::string Slot(bool used, int next, int prev, int first, int last, int parent, int user, int item)
{
    // One flag byte and seven integers, 29 bytes a slot. The order has to match the stored one, as
    // the expected file is compared byte by byte.
    return std::string(1, used ? '\1' : '\0') + Int32(next) + Int32(prev) + Int32(first) + Int32(last) + Int32(parent) +
           Int32(user) + Int32(item);
}

// A tree whose items are strings: label is the text, items stored as strings.
class CTextTree : public CStdTree<CStdString>
{
public:
    // The label is what FindNodesByLabel compares, so this override makes the search look at the
    // text.
    void GetNodeLabel(int, const CStdString& item, CStdString& label) const override { label = item; }
    bool LoadItem(CStdSerializer& s, CStdString& item) override { return s.ReadString(item); }
    bool SaveItem(CStdSerializer& s, const CStdString& item) const override { return s.WriteString(item); }
};

class CTextTreeList : public CStdTreeList<CStdString>
{
public:
    bool LoadItem(CStdSerializer& s, CStdString& item) override { return s.ReadString(item); }
    bool SaveItem(CStdSerializer& s, const CStdString& item) const override { return s.WriteString(item); }
};

template <class TREE>
void ExpectSameTree(const TREE& a, const TREE& b)
{
    // Must stop here on a difference, since the loop indexes both arrays with a's count. Free
    // slots are compared too, with their leftover links and items, and the free stack in its
    // order.
    ASSERT_EQ(a.GetSlotCount(), b.GetSlotCount());
    EXPECT_EQ(a.iRoot, b.iRoot);
    EXPECT_EQ(a.nCount, b.nCount);
    EXPECT_EQ(ToVector(a.aiFree), ToVector(b.aiFree));
    for (int i = 0; i < a.GetSlotCount(); ++i)
    {
        const auto& x = a.aNodes[i];
        const auto& y = b.aNodes[i];
        EXPECT_EQ(x.bUsed, y.bUsed) << i;
        EXPECT_EQ(x.iNext, y.iNext) << i;
        EXPECT_EQ(x.iPrevious, y.iPrevious) << i;
        EXPECT_EQ(x.iFirstChild, y.iFirstChild) << i;
        EXPECT_EQ(x.iLastChild, y.iLastChild) << i;
        EXPECT_EQ(x.iParent, y.iParent) << i;
        EXPECT_EQ(x.iUser, y.iUser) << i;
        EXPECT_EQ(x.item, y.item) << i;
    }
}

// ---- linking ------------------------------------------------------------------

TEST(StdTreeTest, FirstNodeBecomesRootWhateverCodeAndTarget)
{
    const int codes[] = {TREE_LAST_CHILD,    TREE_FIRST_CHILD,  TREE_PARENT, TREE_AFTER, TREE_BEFORE,
                         TREE_FIRST_SIBLING, TREE_LAST_SIBLING, 0,           -4,         17};
    for (int code : codes)
    {
        // The new node sits in slot 0, so 1 and 99 lie outside the slots; with no root yet the
        // target must not matter.
        for (int target : {-1, 1, 99})
        {
            CIntTree t;
            const int n = Node(t, 1);
            t.LinkNode(n, target, code);
            EXPECT_EQ(t.iRoot, n) << code << " " << target;
            EXPECT_EQ(t.GetParent(n), -1);
            EXPECT_EQ(t.NextSibling(n), -1);
            EXPECT_TRUE(t.IsConsistent());
        }
    }
}

// Placement relative to B in P(A, B, C), and at the top level.
TEST(StdTreeTest, PositionCodesPlaceTheNode)
{
    struct Case
    {
        int code;
        // Without a target the code applies to the top level: TREE_AFTER puts X behind the first
        // node, giving 1, 9, 5, while TREE_BEFORE puts it in front, giving 9, 1, 5.
        bool targetB;                    // target B, else -1 (no target)
        std::vector<int> topLevel;       // values of the top-level chain
        std::vector<int> childrenOfP;    // values of P's children
        // Filled only by TREE_PARENT, which puts X in the target's place and the target below X:
        // P's children go from 2, 3, 4 to 2, 9, 4 and X holds 3. With no target X becomes the only
        // top-level node, above 1 and 5.
        std::vector<int> childrenOfX;    // values of X's children
        int parentOfX;                   // value of X's parent, 0 for none
    };
    // Values: P=1, A=2, B=3, C=4, X=9, Q=5 (a second top-level node).
    const Case cases[] = {
        {TREE_LAST_CHILD, true, {1, 5}, {2, 3, 4}, {}, 3},
        {TREE_FIRST_CHILD, true, {1, 5}, {2, 3, 4}, {}, 3},
        {TREE_AFTER, true, {1, 5}, {2, 3, 9, 4}, {}, 1},
        {TREE_BEFORE, true, {1, 5}, {2, 9, 3, 4}, {}, 1},
        {TREE_FIRST_SIBLING, true, {1, 5}, {9, 2, 3, 4}, {}, 1},
        {TREE_LAST_SIBLING, true, {1, 5}, {2, 3, 4, 9}, {}, 1},
        {TREE_PARENT, true, {1, 5}, {2, 9, 4}, {3}, 1},
        {TREE_LAST_CHILD, false, {1, 5, 9}, {2, 3, 4}, {}, 0},
        {TREE_FIRST_CHILD, false, {9, 1, 5}, {2, 3, 4}, {}, 0},
        {TREE_AFTER, false, {1, 9, 5}, {2, 3, 4}, {}, 0},
        {TREE_BEFORE, false, {9, 1, 5}, {2, 3, 4}, {}, 0},
        {TREE_FIRST_SIBLING, false, {9, 1, 5}, {2, 3, 4}, {}, 0},
        {TREE_LAST_SIBLING, false, {1, 5, 9}, {2, 3, 4}, {}, 0},
        {TREE_PARENT, false, {9}, {2, 3, 4}, {1, 5}, 0},
        {0, true, {1, 5}, {2, 3, 4}, {}, 0}, // unknown code: left unlinked
    };
    for (const Case& c : cases)
    {
        CIntTree t;
        const int p = t.AddNode(1, -1, TREE_LAST_CHILD);
        t.AddNode(5, -1, TREE_LAST_CHILD);
        t.AddNode(2, p, TREE_LAST_CHILD);
        const int b = t.AddNode(3, p, TREE_LAST_CHILD);
        t.AddNode(4, p, TREE_LAST_CHILD);
        const int x = Node(t, 9);
        // Linked in a separate step, so that with the unknown code X stays a used node outside all
        // chains, which IsConsistent has to accept.
        t.LinkNode(x, c.targetB ? b : -1, c.code);

        auto values = [&](const std::vector<int>& nodes) {
            std::vector<int> v;
            for (int n : nodes)
                v.push_back(t.ItemAt(n));
            return v;
        };
        const std::string what = "code " + std::to_string(c.code) + (c.targetB ? " target B" : " no target");
        EXPECT_EQ(values(Children(t, -1)), c.topLevel) << what;
        EXPECT_EQ(values(Children(t, p)), c.childrenOfP) << what;
        EXPECT_EQ(values(Children(t, x)), c.childrenOfX) << what;
        const int parent = t.GetParent(x);
        EXPECT_EQ(parent == -1 ? 0 : t.ItemAt(parent), c.parentOfX) << what;
        EXPECT_TRUE(t.IsConsistent()) << what;
        // In these two cases X appears in neither the top level nor P's children; it has to be B's
        // only child.
        if ((c.code == TREE_LAST_CHILD || c.code == TREE_FIRST_CHILD) && c.targetB)
        {
            EXPECT_EQ(Children(t, b), std::vector<int>{x}) << what;
        }
    }
}

TEST(StdTreeTest, LinkingBelowItselfOrAFreeSlotDoesNothing)
{
    CIntTree t;
    const int a = t.AddNode(1, -1, TREE_LAST_CHILD);
    const int b = t.AddNode(2, a, TREE_LAST_CHILD);
    const int c = t.AddNode(3, b, TREE_LAST_CHILD);
    // A snapshot: the refused calls have to leave every link, count and free entry as it was.
    CIntTree before = t;
    // a is an ancestor of c, so this link would close a circle a, b, c, a.
    t.LinkNode(a, c, TREE_LAST_CHILD);
    t.LinkNode(a, a, TREE_AFTER);
    EXPECT_FALSE(t.MoveNode(b, c, TREE_FIRST_CHILD));
    ExpectSameTree(t, before);

    t.DeleteNode(c);
    before = t;
    t.LinkNode(c, a, TREE_LAST_CHILD); // c is free now
    ExpectSameTree(t, before);
}

TEST(StdTreeTest, MoveNodeTakesTheSubtreeAlong)
{
    CIntTree t;
    const int a = t.AddNode(1, -1, TREE_LAST_CHILD);
    const int b = t.AddNode(2, -1, TREE_LAST_CHILD);
    const int a1 = t.AddNode(3, a, TREE_LAST_CHILD);
    const int a11 = t.AddNode(4, a1, TREE_LAST_CHILD);
    EXPECT_TRUE(t.MoveNode(a1, b, TREE_FIRST_CHILD));
    EXPECT_EQ(Children(t, a), std::vector<int>{});
    EXPECT_EQ(Children(t, b), std::vector<int>{a1});
    EXPECT_EQ(Children(t, a1), std::vector<int>{a11});
    EXPECT_TRUE(t.MoveNode(a, b, TREE_AFTER)); // the root moves: b becomes the root
    EXPECT_EQ(Children(t, -1), (std::vector<int>{b, a}));
    EXPECT_TRUE(t.IsConsistent());
}

// ---- deleting and reuse ---------------------------------------------------------

TEST(StdTreeTest, DeleteRootAndReuseFreedSlotsLastFirst)
{
    CIntTree t;
    t.DeleteNode(-1); // empty: nothing
    EXPECT_EQ(t.nCount, 0);

    const int r = t.AddNode(1, -1, TREE_LAST_CHILD);
    const int c1 = t.AddNode(2, r, TREE_LAST_CHILD);
    const int c2 = t.AddNode(3, r, TREE_LAST_CHILD);
    const int s = t.AddNode(4, -1, TREE_LAST_CHILD);
    // -1 stands for the root. Its two children go with it, and the next top-level node takes over
    // as root; the array keeps its 4 slots for reuse.
    t.DeleteNode(-1);
    EXPECT_EQ(t.iRoot, s);
    EXPECT_EQ(t.nCount, 1);
    EXPECT_EQ(t.GetSlotCount(), 4);
    EXPECT_EQ(t.PreviousSibling(s), -1);
    EXPECT_EQ(t.GetParent(c1), -1) << "free slots read as no node";
    EXPECT_TRUE(t.IsConsistent());

    // The children were freed before their parent, c1, c2, then r, and the stack returns them
    // backwards. The fourth call finds it empty and appends slot 4.
    EXPECT_EQ(Node(t, 10), r);
    EXPECT_EQ(Node(t, 11), c2);
    EXPECT_EQ(Node(t, 12), c1);
    EXPECT_EQ(Node(t, 13), 4);
    EXPECT_EQ(t.FirstChild(r), -1) << "a reused slot starts unlinked";
}

TEST(StdTreeTest, LargeTreesGrowTheirSlotsInLargeSteps)
{
    // Slots taken one by one must not copy the whole array every few nodes;
    // the array keeps the grow-by it was given.
    CIntTree t;
    // A grow-by of 7 applied literally would take about 14286 enlargements for 100000 nodes, far
    // above the limit of 40 checked below.
    t.aNodes.SetSize(0, 7);
    int nBlocks = 0;
    const void* block = nullptr;
    for (int i = 0; i < 100000; ++i)
    {
        ASSERT_EQ(Node(t, i), i);
        if (t.aNodes.GetData() != block)
        {
            block = t.aNodes.GetData();
            ++nBlocks;
        }
    }
    EXPECT_LT(nBlocks, 40);
    EXPECT_EQ(t.aNodes.GetGrowBy(), 7);
    EXPECT_EQ(t.GetCount(), 100000);
    EXPECT_EQ(t.ItemAt(99999), 99999);
    // Freed slots come back last first, also after the free stack ran empty.
    t.DeleteNode(5);
    EXPECT_EQ(Node(t, -5), 5);
    // 7 is freed first and 9 second, so 9 returns first; with the stack empty again the next node
    // goes to the end, slot 100000.
    t.DeleteNode(7);
    t.DeleteNode(9);
    EXPECT_EQ(Node(t, -9), 9);
    EXPECT_EQ(Node(t, -7), 7);
    EXPECT_EQ(Node(t, 100000), 100000);
    EXPECT_TRUE(t.IsConsistent());
}

TEST(StdTreeTest, RemoveSiblingsAndFreeNode)
{
    CIntTree t;
    std::vector<int> n;
    for (int v = 0; v < 5; ++v)
        n.push_back(t.AddNode(v, -1, TREE_LAST_CHILD));
    // Goes away with n[2]: the removal of two siblings takes three of the six nodes, which leaves
    // nCount at 3.
    t.AddNode(9, n[2], TREE_LAST_CHILD);
    t.RemoveSiblings(n[1], n[2]);
    EXPECT_EQ(Children(t, -1), (std::vector<int>{n[0], n[3], n[4]}));
    EXPECT_EQ(t.nCount, 3);
    // -1 as the end removes everything from n[3] to the end of the chain.
    t.RemoveSiblings(n[3], -1);
    EXPECT_EQ(Children(t, -1), std::vector<int>{n[0]});
    const int before = t.aiFree.GetSize();
    t.FreeNode(n[1]); // already free: no second entry on the stack
    EXPECT_EQ(t.aiFree.GetSize(), before);
    EXPECT_TRUE(t.IsConsistent());
    t.Clear();
    EXPECT_EQ(t.iRoot, -1);
    EXPECT_EQ(t.GetSlotCount(), 0);
    EXPECT_TRUE(t.aiFree.IsEmpty());
}

// Random building, moving and deleting keep every invariant.
TEST(StdTreeTest, RandomOperationsKeepTheTreeConsistent)
{
    // The fixed seed gives the same numbers in each run, so a failing step can be reached again.
    std::mt19937 rng(7);
    CIntTree t;
    const int codes[] = {TREE_LAST_CHILD, TREE_FIRST_CHILD,   TREE_PARENT,       TREE_AFTER,
                         TREE_BEFORE,     TREE_FIRST_SIBLING, TREE_LAST_SIBLING, 5};
    int maxSlots = 0;
    for (int step = 0; step < 3000; ++step)
    {
        const int slots = t.GetSlotCount();
        // Gives -1 up to the last slot, so free slots and the -1 for no node come up as arguments
        // too: with 10 slots the range is -1 to 9.
        auto anyIndex = [&]() { return slots == 0 ? -1 : static_cast<int>(rng() % (slots + 1)) - 1; };
        // Half of the steps add, a fifth each move and delete, and a tenth copy, so the tree tends
        // to grow.
        const int op = static_cast<int>(rng() % 10);
        if (op < 5)
            t.AddNode(step, anyIndex(), codes[rng() % 8]);
        else if (op < 7)
            t.MoveNode(anyIndex(), anyIndex(), codes[rng() % 8]);
        else if (op < 9)
            t.DeleteNode(anyIndex());
        else
        {
            CIntTree copy;
            copy.CopyNodes(t, -1, -1, TREE_LAST_CHILD);
            t.CopyChildren(anyIndex(), anyIndex());
            ASSERT_TRUE(copy.IsConsistent());
        }
        ASSERT_TRUE(t.IsConsistent()) << "step " << step;
        // Deleting keeps the slots, so their number may only fall through RemoveAll, which is why
        // maxSlots restarts there.
        ASSERT_GE(t.GetSlotCount(), maxSlots);
        maxSlots = t.GetSlotCount();
        if (t.GetSlotCount() > 300)
            t.RemoveAll(), maxSlots = 0;
    }
}

// ---- walking and searching ----------------------------------------------------------

TEST(StdTreeTest, CollectNodesInThreeOrders)
{
    CIntTree t;
    const int n = t.AddNode(0, -1, TREE_LAST_CHILD);
    const int a = t.AddNode(1, n, TREE_LAST_CHILD);
    const int a1 = t.AddNode(2, a, TREE_LAST_CHILD);
    const int b = t.AddNode(3, n, TREE_LAST_CHILD);
    const int b1 = t.AddNode(4, b, TREE_LAST_CHILD);
    const int b2 = t.AddNode(5, b, TREE_LAST_CHILD);
    struct Case
    {
        // In-order here means the first child's subtree, the node, then the other children: b with
        // b1 and b2 gives b1, b, b2, and n comes between the subtrees of a and b.
        int order;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {TREE_PRE_ORDER, {n, a, a1, b, b1, b2}},
        {TREE_IN_ORDER, {a1, a, n, b1, b, b2}},
        {TREE_POST_ORDER, {a1, a, b1, b2, b, n}},
    };
    for (const Case& c : cases)
    {
        CStdArray<int> out;
        out.Add(-5); // appends
        t.CollectNodes(out, c.order, n);
        std::vector<int> expected{-5};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(ToVector(out), expected) << c.order;
        out.RemoveAll();
        t.CollectNodes(out, c.order, a1);
        EXPECT_EQ(ToVector(out), std::vector<int>{a1});
    }
    CStdArray<int> out;
    t.CollectNodes(out, TREE_PRE_ORDER, 77);
    EXPECT_EQ(ToVector(out), std::vector<int>{77}) << "an index outside the slots is listed alone";
}

TEST(StdTreeTest, NavigationHelpers)
{
    CIntTree t;
    const int r = t.AddNode(0, -1, TREE_LAST_CHILD);
    const int a = t.AddNode(1, r, TREE_LAST_CHILD);
    const int a1 = t.AddNode(2, a, TREE_LAST_CHILD);
    const int a2 = t.AddNode(3, a, TREE_LAST_CHILD);
    const int b = t.AddNode(4, r, TREE_LAST_CHILD);
    const int s = t.AddNode(5, -1, TREE_LAST_CHILD);

    EXPECT_EQ(t.GetLastSibling(a), b);
    EXPECT_EQ(t.GetLastSibling(r), s);
    EXPECT_EQ(t.GetLastSibling(-1), -1);

    // From an inner node the walk goes down to the first leaf; from a leaf it moves to the next
    // sibling, climbing while there is none. a2 has none, so its parent a leads to b; b leads
    // through r to s.
    EXPECT_EQ(t.GetNextLeaf(r), a1);
    EXPECT_EQ(t.GetNextLeaf(a1), a2);
    EXPECT_EQ(t.GetNextLeaf(a2), b);
    EXPECT_EQ(t.GetNextLeaf(b), s);
    EXPECT_EQ(t.GetNextLeaf(s), -1);

    // A node does not count as its own ancestor, hence a for the pair a1, a1. r and s have no
    // common parent, so pairs across them give -1.
    EXPECT_EQ(t.GetCommonAncestor(a1, a2), a);
    EXPECT_EQ(t.GetCommonAncestor(a1, b), r);
    EXPECT_EQ(t.GetCommonAncestor(a, a1), r) << "a proper ancestor of both";
    EXPECT_EQ(t.GetCommonAncestor(a1, a1), a);
    EXPECT_EQ(t.GetCommonAncestor(a1, s), -1);
    EXPECT_EQ(t.GetCommonAncestor(-1, a1), -1);

    // Six slots exist, so all three are outside and must read as no node instead of reaching into
    // the array.
    for (int bad : {-1, 99, 1000})
    {
        EXPECT_EQ(t.GetParent(bad), -1);
        EXPECT_EQ(t.NextSibling(bad), -1);
        EXPECT_EQ(t.FirstChild(bad), -1);
        int item = 0;
        EXPECT_FALSE(t.GetItem(item, bad));
    }
    int item = 0;
    EXPECT_TRUE(t.GetItem(item, a2));
    EXPECT_EQ(item, 3);
}

TEST(StdTreeTest, FindNodesByLabelInPreOrder)
{
    CTextTree t;
    const int r = t.AddNode("x", -1, TREE_LAST_CHILD);
    const int y = t.AddNode("y", r, TREE_LAST_CHILD);
    const int x2 = t.AddNode("x", y, TREE_LAST_CHILD);
    const int x3 = t.AddNode("x", -1, TREE_LAST_CHILD);
    t.AddNode("X", x3, TREE_LAST_CHILD);
    CStdArray<int> out;
    t.FindNodesByLabel("x", out);
    EXPECT_EQ(ToVector(out), (std::vector<int>{r, x2, x3}));
    // FindNodesByLabel empties the list first, so only x2 remains; the third argument limits the
    // search to the subtree of y.
    t.FindNodesByLabel("x", out, y);
    EXPECT_EQ(ToVector(out), std::vector<int>{x2});

    CIntTree plain;
    plain.AddNode(1, -1, TREE_LAST_CHILD);
    // FindNodes keeps the x2 found before and adds the node, whose label is the "<no label>" that
    // a tree without its own GetNodeLabel gives.
    plain.FindNodes("<no label>", out, plain.iRoot);
    EXPECT_EQ(out.GetSize(), 2) << "appends to what is there";
}

// ---- copying ------------------------------------------------------------------------

TEST(StdTreeTest, CopyChildrenAndCopyNodes)
{
    CTextTree t;
    const int a = t.AddNode("a", -1, TREE_LAST_CHILD);
    const int a1 = t.AddNode("a1", a, TREE_LAST_CHILD);
    t.AddNode("a11", a1, TREE_LAST_CHILD);
    t.AddNode("a2", a, TREE_LAST_CHILD);
    const int b = t.AddNode("b", -1, TREE_LAST_CHILD);

    auto dump = [](const CTextTree& tree, int node) {
        CStdArray<int> out;
        tree.CollectNodes(out, TREE_PRE_ORDER, node);
        std::string s;
        for (int n : out)
        {
            s += tree.ItemAt(n).Str();
            // Shows only whether there is a parent, -1 or 0, because the slot numbers of copies
            // would tie the text to the slot order.
            s += "(" + std::to_string(tree.GetParent(n) == -1 ? -1 : 0) + ")";
        }
        return s;
    };

    t.CopyChildren(a, b);
    EXPECT_EQ(dump(t, b), "b(-1)a1(0)a11(0)a2(0)");
    // dump does not say which parent a node has; this confirms that the copied a11 hangs below an
    // a1.
    EXPECT_EQ(t.ItemAt(t.GetParent(t.FirstChild(t.FirstChild(b)))), "a1");

    // Copying a node's children into its own child must end.
    t.CopyChildren(a, a1);
    // Only the nodes present before the call are copied, so the inner a1 has a single a11. The
    // copies come ahead of the a11 that a1 already had.
    EXPECT_EQ(dump(t, a1), "a1(0)a1(0)a11(0)a2(0)a11(0)");
    EXPECT_TRUE(t.IsConsistent());

    CTextTree u;
    const int x = u.AddNode("x", -1, TREE_LAST_CHILD);
    // Starting at -1 means the root and its whole chain, each with its subtree; the result is the
    // slot of the first copy.
    const int first = u.CopyNodes(t, -1, x, TREE_LAST_CHILD); // a and its sibling b
    EXPECT_EQ(u.ItemAt(first), "a");
    EXPECT_EQ(Children(u, x).size(), 2u);
    EXPECT_EQ(u.ItemAt(Children(u, x)[1]), "b");
    EXPECT_EQ(dump(u, Children(u, x)[1]), "b(0)a1(0)a11(0)a2(0)");
    EXPECT_TRUE(u.IsConsistent());
    EXPECT_EQ(u.CopyNodes(CTextTree(), -1, x, TREE_LAST_CHILD), -1);

    // From the tree itself, into a node of the copied range.
    const int before = u.nCount;
    // x is the only top-level node, so the copy puts the whole tree below itself once: 12 nodes
    // become 24.
    u.CopyNodes(u, x, x, TREE_LAST_CHILD);
    EXPECT_EQ(u.nCount, before * 2);
    EXPECT_TRUE(u.IsConsistent());
}

// Without a target the copied chain goes after the last top-level node, in
// order, whatever position the first copy took.
TEST(StdTreeTest, CopyNodesToTheTopLevelKeepsTheChainInOrder)
{
    CTextTree source;
    for (int i = 0; i < 2000; ++i)
        source.AddNode(CStdString::StdFormat("n%d", i), -1, TREE_LAST_CHILD);
    // Below n0, so the copy has to bring subtrees along while the top-level chain stays at 2000.
    source.AddNode("child", source.GetRoot(), TREE_LAST_CHILD);

    for (const int position : {TREE_LAST_CHILD, TREE_FIRST_CHILD})
    {
        CTextTree u;
        u.AddNode("old1", -1, TREE_LAST_CHILD);
        u.AddNode("old2", -1, TREE_LAST_CHILD);
        // The position counts for the first copy only. TREE_FIRST_CHILD gives n0, old1, old2, n1
        // and so on: n0 goes to the front, the rest behind old2.
        const int first = u.CopyNodes(source, -1, -1, position);
        ASSERT_NE(first, -1);
        std::vector<std::string> top;
        for (int n = u.GetRoot(); n != -1; n = u.NextSibling(n))
            top.push_back(u.ItemAt(n).Str());
        ASSERT_EQ(top.size(), 2002u);
        if (position == TREE_LAST_CHILD)
        {
            EXPECT_EQ(top[0], "old1");
            EXPECT_EQ(top[1], "old2");
            EXPECT_EQ(top[2], "n0");
        }
        else
        {
            EXPECT_EQ(top[0], "n0");
            EXPECT_EQ(top[1], "old1");
            EXPECT_EQ(top[2], "old2");
        }
        EXPECT_EQ(top.back(), "n1999");
        EXPECT_EQ(top[top.size() - 2], "n1998");
        EXPECT_EQ(u.ItemAt(u.FirstChild(first)), "child");
        EXPECT_TRUE(u.IsConsistent());
    }
}

TEST(StdTreeTest, CompactRenumbersDensely)
{
    CIntTree t;
    const int a = t.AddNode(1, -1, TREE_LAST_CHILD);
    const int b = t.AddNode(2, a, TREE_LAST_CHILD);
    const int c = t.AddNode(3, a, TREE_LAST_CHILD);
    const int d = t.AddNode(4, c, TREE_LAST_CHILD);
    t.DeleteNode(b);
    CStdArray<int> map;
    // map leads from old to new slot numbers, with -1 for the freed b; the gap closes, so c goes
    // from 2 to 1 and d from 3 to 2. Old numbers have to go through map after this.
    t.Compact(map);
    EXPECT_EQ(ToVector(map), (std::vector<int>{0, -1, 1, 2}));
    EXPECT_EQ(t.GetSlotCount(), 3);
    EXPECT_TRUE(t.aiFree.IsEmpty());
    EXPECT_EQ(t.iRoot, map[a]);
    EXPECT_EQ(Children(t, map[a]), std::vector<int>{map[c]});
    EXPECT_EQ(t.ItemAt(map[d]), 4);
    EXPECT_TRUE(t.IsConsistent());
}

// ---- tree lists -----------------------------------------------------------------------

TEST(StdTreeListTest, MergeTreeLinksTheChainAndFreesTheEntry)
{
    CStdTreeList<int> t;
    const int x = t.AddNode(0, -1, TREE_LAST_CHILD);
    t.AddNode(1, x, TREE_LAST_CHILD);
    // Returns an entry number, not a slot; GetTreeRoot gives the slot where that entry's chain
    // starts.
    const int e = t.AddTreeNode(10);
    const int n1 = t.GetTreeRoot(e);
    const int n2 = t.AddNode(11, n1, TREE_AFTER);
    const int n3 = t.AddNode(12, n2, TREE_AFTER);
    t.AddNode(13, n2, TREE_LAST_CHILD);
    EXPECT_EQ(t.iRoot, x) << "entry nodes are not in the root's chain";
    EXPECT_TRUE(t.IsListConsistent());

    // The chain is moved, not copied: the nodes keep their slots, which is why kids can be
    // compared with n1, n2 and n3.
    t.MergeTree(e, x, TREE_LAST_CHILD);
    const std::vector<int> kids = Children(t, x);
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_EQ((std::vector<int>{kids[1], kids[2], kids[3]}), (std::vector<int>{n1, n2, n3}));
    // Slots were handed out in order, 3 for n2, 4 for n3 and 5 for n2's child, hence n2 + 2.
    EXPECT_EQ(t.FirstChild(n2), n2 + 2);
    EXPECT_FALSE(t.IsTree(e));
    EXPECT_EQ(t.GetTreeRoot(e), -1);
    EXPECT_TRUE(t.IsListConsistent());
    EXPECT_EQ(t.AddTreeNode(20), e) << "the entry number is reused";
    t.MergeTree(99, x, TREE_LAST_CHILD); // no such entry: nothing
    t.RemoveTree(e);
    EXPECT_FALSE(t.IsTree(e));
    t.RemoveAll();
    EXPECT_EQ(t.GetTreeCount(), 0);
    EXPECT_EQ(t.GetSlotCount(), 0);
}

// ---- object stream ------------------------------------------------------------------------

TEST(StdTreeStreamTest, StoredLayoutKeepsFreeSlots)
{
    TempDir dir;
    CIntTree t;
    const int r = t.AddNode(7, -1, TREE_LAST_CHILD);
    const int c = t.AddNode(8, r, TREE_LAST_CHILD);
    t.DeleteNode(c);
    CStdSerializer s;
    ASSERT_TRUE(s.Save(t, dir.File("t.bin"))) << s.GetError().Str();
    // Root 0, one used node, one free entry naming slot 1, then two slots. The freed slot still
    // holds its old parent 0 and item 8, so the file is 20 + 2 * 29 = 78 bytes.
    const std::string expected = Int32(0) + Int32(1) + Int32(1) + Int32(1) + Int32(2) +
                                 Slot(true, -1, -1, -1, -1, -1, -1, 7) + Slot(false, -1, -1, -1, -1, 0, -1, 8);
    EXPECT_EQ(ReadBytes(dir.File("t.bin")), expected);

    CIntTree u;
    ASSERT_TRUE(s.Load(u, dir.File("t.bin"))) << s.GetError().Str();
    ExpectSameTree(u, t);
    EXPECT_EQ(u.NewNode(1, -1), c);
}

TEST(StdTreeStreamTest, CraftedTreesAreRefused)
{
    TempDir dir;
    // slots is given separately from the slot bytes that follow, so a case can announce more than
    // the file holds.
    auto header = [](int root, int count, std::vector<int> free, int slots) {
        std::string s = Int32(root) + Int32(count) + Int32(static_cast<int>(free.size()));
        for (int f : free)
            s += Int32(f);
        return s + Int32(slots);
    };
    const std::string leaf0 = Slot(true, -1, -1, -1, -1, -1, -1, 0);
    struct Case
    {
        const char* what;
        // Both cycle cases have links that agree in pairs, for example slot 0 naming slot 1 as
        // parent and child and slot 1 naming slot 0 likewise; comparing neighbours alone would
        // accept them.
        std::string bytes;
    };
    const Case cases[] = {
        {"root out of range", header(5, 1, {}, 1) + leaf0},
        {"root is a free slot", header(0, 0, {}, 1) + Slot(false, -1, -1, -1, -1, -1, -1, 0)},
        {"count does not match", header(0, 2, {}, 1) + leaf0},
        {"link out of range", header(0, 1, {}, 1) + Slot(true, 9, -1, -1, -1, -1, -1, 0)},
        {"link to a free slot",
         header(0, 1, {}, 2) + Slot(true, -1, -1, 1, 1, -1, -1, 0) + Slot(false, -1, -1, -1, -1, 0, -1, 0)},
        {"node its own child", header(0, 1, {}, 1) + Slot(true, -1, -1, 0, 0, 0, -1, 0)},
        {"parent cycle",
         header(-1, 2, {}, 2) + Slot(true, -1, -1, 1, 1, 1, -1, 0) + Slot(true, -1, -1, 0, 0, 0, -1, 0)},
        {"sibling cycle",
         header(-1, 2, {}, 2) + Slot(true, 1, 1, -1, -1, -1, -1, 0) + Slot(true, 0, 0, -1, -1, -1, -1, 0)},
        {"child does not name parent",
         header(0, 2, {}, 2) + Slot(true, -1, -1, 1, 1, -1, -1, 0) + Slot(true, -1, -1, -1, -1, -1, -1, 0)},
        {"free entry in use", header(0, 1, {0}, 1) + leaf0},
        {"free entry twice", header(0, 1, {1, 1}, 2) + leaf0 + Slot(false, -1, -1, -1, -1, -1, -1, 0)},
        {"free entry out of range", header(0, 1, {7}, 1) + leaf0},
        {"negative slot count", header(-1, 0, {}, -1)},
        {"huge slot count", header(-1, 0, {}, 0x7FFFFFFF) + leaf0},
        {"huge free count", Int32(-1) + Int32(0) + Int32(0x7FFFFFFF) + Int32(0)},
    };
    for (const Case& c : cases)
    {
        WriteBytes(dir.File("bad.bin"), c.bytes);
        CIntTree t;
        // Something to lose: the zero checks below would prove little on a tree that was empty
        // before the load.
        t.AddNode(1, -1, TREE_LAST_CHILD);
        CStdSerializer s;
        EXPECT_FALSE(s.Load(t, dir.File("bad.bin"))) << c.what;
        EXPECT_FALSE(s.GetError().IsEmpty()) << c.what;
        EXPECT_EQ(t.GetSlotCount(), 0) << c.what;
        EXPECT_EQ(t.iRoot, -1) << c.what;
        EXPECT_EQ(t.nCount, 0) << c.what;
    }
}

TEST(StdTreeStreamTest, CraftedTreeListEntriesAreRefused)
{
    TempDir dir;
    // One tree node (slot 0, the root) and one entry node (slot 1).
    const std::string tree = Int32(0) + Int32(2) + Int32(0) + Int32(2) + Slot(true, -1, -1, -1, -1, -1, -1, 0) +
                             Slot(true, -1, -1, -1, -1, -1, -1, 0);
    // Three arrays, each with its own length in front, so their sizes can be made to differ; the
    // used flags take one byte each.
    auto lists = [](std::vector<int> roots, std::vector<int> used, std::vector<int> free) {
        std::string s = Int32(static_cast<int>(roots.size()));
        for (int r : roots)
            s += Int32(r);
        s += Int32(static_cast<int>(used.size()));
        for (int u : used)
            s += static_cast<char>(u);
        s += Int32(static_cast<int>(free.size()));
        for (int f : free)
            s += Int32(f);
        return s;
    };
    struct Case
    {
        const char* what;
        std::string bytes;
        bool ok;
    };
    // In the sound case entry 0 owns the chain at slot 1, and entry 1 is unused: root -1, flag 0
    // and listed as free.
    const Case cases[] = {
        {"sound", lists({1, -1}, {1, 0}, {1}) + tree, true},
        {"entry root is the tree root", lists({0}, {1}, {}) + tree, false},
        {"entry root out of range", lists({4}, {1}, {}) + tree, false},
        {"two entries, one chain", lists({1, 1}, {1, 1}, {}) + tree, false},
        {"arrays of different size", lists({1}, {1, 0}, {}) + tree, false},
        {"free entry in use", lists({1}, {1}, {0}) + tree, false},
    };
    for (const Case& c : cases)
    {
        WriteBytes(dir.File("l.bin"), c.bytes);
        CStdTreeList<int> t;
        CStdSerializer s;
        EXPECT_EQ(s.Load(t, dir.File("l.bin")), c.ok) << c.what;
        if (!c.ok)
        {
            EXPECT_FALSE(s.GetError().IsEmpty()) << c.what;
            EXPECT_EQ(t.GetTreeCount(), 0) << c.what;
            EXPECT_EQ(t.GetSlotCount(), 0) << c.what;
        }
    }
}

// Random trees and tree lists survive a save and load unchanged, and every
// cut of their files is refused with an error text and an empty tree.
TEST(StdTreeStreamTest, RoundTripAndEveryTruncationIsRefused)
{
    TempDir dir;
    std::mt19937 rng(99);
    for (int round = 0; round < 8; ++round)
    {
        CTextTreeList t;
        const int n = 3 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i)
        {
            const int slots = t.GetSlotCount();
            // Nodes are added only as last child or after the target, so none is put ahead of an
            // entry's root.
            const int target = slots == 0 ? -1 : static_cast<int>(rng() % slots);
            const CStdString text(std::string(rng() % 4, static_cast<char>('a' + i % 26)));
            if (rng() % 4 == 0)
                t.AddTreeNode(text);
            else
                t.AddNode(text, target, rng() % 2 ? TREE_LAST_CHILD : TREE_AFTER);
            if (rng() % 5 == 0)
            {
                // Entry roots stay: a reused slot would no longer start the entry's chain.
                const int victim = static_cast<int>(rng() % (t.GetSlotCount() + 1)) - 1;
                bool isEntryRoot = false;
                for (int e = 0; e < t.GetTreeCount(); ++e)
                    isEntryRoot = isEntryRoot || t.GetTreeRoot(e) == victim;
                if (!isEntryRoot)
                    t.DeleteNode(victim);
            }
        }
        // Leaves a free entry in some rounds, so that the free entry list is stored with content.
        if (t.GetTreeCount() > 0 && rng() % 2)
            t.RemoveTree(0);
        ASSERT_TRUE(t.IsListConsistent());

        CStdSerializer s;
        ASSERT_TRUE(s.Save(t, dir.File("t.bin"))) << s.GetError().Str();
        CTextTreeList u;
        ASSERT_TRUE(s.Load(u, dir.File("t.bin"))) << s.GetError().Str();
        ExpectSameTree(u, t);
        // ExpectSameTree sees the nodes alone, so the entry arrays are compared here.
        EXPECT_EQ(ToVector(u.aiEntryRoot), ToVector(t.aiEntryRoot));
        EXPECT_EQ(ToVector(u.aiFreeEntries), ToVector(t.aiFreeEntries));
        ASSERT_EQ(u.abEntryUsed.GetSize(), t.abEntryUsed.GetSize());
        for (int e = 0; e < t.abEntryUsed.GetSize(); ++e)
            EXPECT_EQ(u.abEntryUsed[e], t.abEntryUsed[e]);

        const std::string bytes = ReadBytes(dir.File("t.bin"));
        // Every proper prefix is tried, from the empty file to one byte short of the whole.
        for (size_t cut = 0; cut < bytes.size(); ++cut)
        {
            WriteBytes(dir.File("cut.bin"), bytes.substr(0, cut));
            CTextTreeList v;
            v.AddTreeNode("old");
            EXPECT_FALSE(s.Load(v, dir.File("cut.bin"))) << "cut at " << cut;
            EXPECT_FALSE(s.GetError().IsEmpty()) << "cut at " << cut;
            EXPECT_EQ(v.GetSlotCount(), 0) << "cut at " << cut;
            EXPECT_EQ(v.GetTreeCount(), 0) << "cut at " << cut;
        }

        // The plain tree part alone, with raw int items.
        CIntTree plain;
        for (int i = 0; i < n; ++i)
            plain.AddNode(i, plain.GetSlotCount() ? static_cast<int>(rng() % plain.GetSlotCount()) : -1,
                          TREE_LAST_CHILD);
        // Puts free slots into the file. All nodes hang below slot 0, so drawing 0 leaves a tree
        // of free slots only.
        plain.DeleteNode(static_cast<int>(rng() % plain.GetSlotCount()));
        ASSERT_TRUE(s.Save(plain, dir.File("p.bin")));
        CIntTree plain2;
        ASSERT_TRUE(s.Load(plain2, dir.File("p.bin"))) << s.GetError().Str();
        ExpectSameTree(plain2, plain);
        const std::string pbytes = ReadBytes(dir.File("p.bin"));
        for (size_t cut = 0; cut < pbytes.size(); ++cut)
        {
            WriteBytes(dir.File("cut.bin"), pbytes.substr(0, cut));
            CIntTree v;
            EXPECT_FALSE(s.Load(v, dir.File("cut.bin"))) << "cut at " << cut;
            EXPECT_FALSE(s.GetError().IsEmpty()) << "cut at " << cut;
            EXPECT_EQ(v.GetSlotCount(), 0) << "cut at " << cut;
        }
    }
}

} // namespace
