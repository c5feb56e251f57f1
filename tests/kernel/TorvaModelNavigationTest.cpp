/*
 * Checks how a model's object tree is read: steps to children, siblings and ancestors, whole
 * walks, links between objects, and searches by pattern. Except for the empty model and the last
 * test, the cases share one sample shape, built anew in each test, so a test may change its copy.
 * Failed lookups are as much the subject as successful ones: -1 stands for "no object", and list
 * results show whether earlier content was kept or replaced. The last test takes the compare spec
 * by itself and applies it to a single object outside any model, which explains what the searches
 * accept.
 */
#include "model/kernel/TorvaModel.h"

#include "SampleModelTestUtil.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

using VM = CVocabularyModel;

// Where an object id is asked for, -1 means "start at the root". With no root these calls must
// find nothing and still return normally.
TEST(TorvaModelNavigation, EdgesOfAnEmptyModel)
{
    CTorvaModel m;
    EXPECT_EQ(m.GetFirstChild(-1), -1);
    EXPECT_EQ(m.GetChildCount(-1), 0);
    CStdArray<int> ids;
    ids.Add(5);
    // No root: nothing found, so the count is 0 whatever the list held; the
    // list is left as it was unless clearing was asked for.
    EXPECT_EQ(m.GetDescendants(-1, ids, false), 0);
    EXPECT_EQ(Ids(ids), (std::vector<int>{5}));
    EXPECT_EQ(m.FindDescendantsBySymbol(-1, 0, ids, false), 0);
    EXPECT_EQ(Ids(ids), (std::vector<int>{5}));
    EXPECT_EQ(m.GetDescendants(-1, ids, true), 0);
    EXPECT_TRUE(ids.IsEmpty());
    // A spec without conditions matches any object, so -1 here comes from the model having none.
    EXPECT_EQ(m.FindObject(CTorvaCompareSpec(), -1), -1);
    EXPECT_EQ(m.GetHeight(-1), 0);
    EXPECT_FALSE(m.WasScratchWritten());
}

// The sample tree, as the expected values show it: program holds p1, p2 and data; p1 holds s1 and
// s2; s1 holds r1; p2 holds s3; data holds ident.
TEST(TorvaModelNavigation, ChildrenAndSiblings)
{
    SSampleModel s;
    const CTorvaModel& m = s.model;
    // The child at the position must also have the symbol asked for. p1 is a paragraph, so asking
    // for a statement gives -1 and does not move on to a later child; -1 as symbol accepts any.
    EXPECT_EQ(m.GetChild(s.program, 0, VM::SYM_STAT), -1);
    EXPECT_EQ(m.GetChild(s.program, 0, -1), s.p1);
    EXPECT_EQ(m.GetChild(s.program, 0, VM::SYM_PARA), s.p1);
    EXPECT_EQ(m.GetChild(s.program, 7), -1);
    EXPECT_EQ(m.GetFirstChild(s.p1), s.s1);
    EXPECT_EQ(m.GetFirstChild(s.s2), -1);
    EXPECT_EQ(m.GetChildAfter(s.program, 0), s.p2);
    EXPECT_EQ(m.GetChildAfter(s.program, 2), -1);
    EXPECT_EQ(m.GetChildBefore(s.program, 0), -1);
    EXPECT_EQ(m.GetChildIndex(s.data), 2);
    EXPECT_EQ(m.GetChildIndex(s.program), -1);
    EXPECT_EQ(m.GetChildIndex(99), -1);
    // Both start at 0, so the -1 expected after the call with a bad id shows that it writes its
    // outputs even when it fails.
    int parent = 0, position = 0;
    EXPECT_EQ(m.GetParentAndIndex(s.s2, parent, position), s.p1);
    EXPECT_EQ(position, 1);
    m.GetParentAndIndex(-3, parent, position);
    EXPECT_EQ(parent, -1);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(m.FindChildPosition(s.program, s.p2), 1);
    EXPECT_TRUE(m.HasChildAt(s.program, 2));
    EXPECT_FALSE(m.HasChildAt(s.program, 3));

    EXPECT_EQ(m.GetNextSibling(s.program), -1);
    EXPECT_EQ(m.GetNextSibling(s.s2), -1);
    EXPECT_EQ(m.GetNextSibling(s.s1), s.s2);
    EXPECT_EQ(m.GetPreviousSibling(s.p1), -1);
    EXPECT_EQ(m.GetPreviousSibling(s.data), s.p2);
    EXPECT_EQ(m.GetFollowingObject(s.s2), s.p2);  // last child: the parent's next sibling
    EXPECT_EQ(m.GetFollowingObject(s.ident), -1); // the last leaf of the tree
    // s3 is the first child of p2, so the step goes to the sibling before p2. It ends at p1 itself
    // and does not go down to p1's last child s2.
    EXPECT_EQ(m.GetPrecedingObject(s.s3), s.p1);
    EXPECT_EQ(m.GetPrecedingObject(s.s1), -1);
    // Goes down the given number of levels as long as each object has exactly one child. p1 has
    // two, which gives -1; zero levels give the start object back.
    EXPECT_EQ(m.DescendOnlyChildren(s.p2, 1), s.s3);
    EXPECT_EQ(m.DescendOnlyChildren(s.p1, 1), -1);
    EXPECT_EQ(m.DescendOnlyChildren(s.s1, 0), s.s1);
    EXPECT_EQ(m.DescendOnlyChildren(99, 1), -1);
}

TEST(TorvaModelNavigation, FindingChildrenAndAncestors)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    // A child of p2 without a symbol. It makes -1 a symbol that can be found, which the next
    // lookups rely on.
    const int nameless = m.CreateDefinition(s.p2, -1);
    EXPECT_EQ(m.FindChildBySymbol(s.program, VM::SYM_DATA), s.data);
    EXPECT_EQ(m.FindChildBySymbol(-1, VM::SYM_DATA), -1);
    EXPECT_EQ(m.FindChildBySymbol(s.p2, -1), nameless);
    // A name missing from the symbol table resolves to -1, and that is just what the child without
    // a symbol carries.
    EXPECT_EQ(m.FindChildByName(s.p2, "unknown", ""), nameless);
    EXPECT_EQ(m.FindChildByName(s.p2, "stat::move", ""), s.s3);
    EXPECT_EQ(m.GetSymbolTable().FindSymbol("unknown", ""), -1); // nothing added
    const int wsa = m.GetValueTable().FindValue("WS-A");
    EXPECT_EQ(m.FindChildByValue(s.s1, wsa), s.r1);
    // The value fits r1 but the symbol does not: both have to match when both are given.
    EXPECT_EQ(m.FindChildByValue(s.s1, wsa, VM::SYM_DATA), -1);
    CStdArray<int> ids;
    EXPECT_EQ(m.FindChildrenBySymbol(s.program, VM::SYM_PARA, ids, true), 2);
    EXPECT_EQ(Ids(ids), (std::vector<int>{s.p1, s.p2}));
    EXPECT_EQ(m.GetChildValueText(s.s1, VM::SYM_REF), "WS-A");
    EXPECT_EQ(m.GetChildValueText(s.s1, VM::SYM_LIT), "");
    EXPECT_EQ(m.GetChildValueTextByName(s.data, "name", ""), "WS-A");
    EXPECT_EQ(m.GetChildValueId(s.s1, VM::SYM_LIT), -1);
    EXPECT_EQ(m.FindAncestorBySymbol(s.r1, VM::SYM_PARA), s.p1);
    EXPECT_EQ(m.FindAncestorBySymbol(s.r1, VM::SYM_DATA), -1);
    // The search begins at the parent, so the start object is no answer, and the root has nothing
    // above it.
    EXPECT_EQ(m.FindAncestorBySymbol(s.program, VM::SYM_PROGRAM), -1);
    EXPECT_TRUE(m.IsAncestor(s.program, s.r1));
    EXPECT_FALSE(m.IsAncestor(s.r1, s.r1));
    EXPECT_FALSE(m.IsAncestor(s.p2, s.r1));
    EXPECT_FALSE(m.IsAncestor(99, s.r1));
}

TEST(TorvaModelNavigation, WalksAndPaths)
{
    SSampleModel s;
    const CTorvaModel& m = s.model;
    CStdArray<int> ids;
    m.GetSubtreeObjects(s.p1, TORVA_ORDER_PRE, ids, true);
    EXPECT_EQ(Ids(ids), (std::vector<int>{s.p1, s.s1, s.r1, s.s2}));
    // In-order for objects with more than two children: the first child's subtree, then the
    // object, then its other children. For p1 that is r1, s1, then p1, then s2.
    m.GetSubtreeObjects(s.p1, TORVA_ORDER_IN, ids, true);
    EXPECT_EQ(Ids(ids), (std::vector<int>{s.r1, s.s1, s.p1, s.s2}));
    m.GetSubtreeObjects(s.p1, TORVA_ORDER_POST, ids, true);
    EXPECT_EQ(Ids(ids), (std::vector<int>{s.r1, s.s1, s.s2, s.p1}));
    // An unknown order walks nothing, yet the list is still cleared.
    m.GetSubtreeObjects(s.p1, 7, ids, true);
    EXPECT_TRUE(ids.IsEmpty());
    // The start id is put out without a check that it exists, so callers must not take the result
    // as proof of an object.
    m.GetSubtreeObjects(42, TORVA_ORDER_PRE, ids, true);
    EXPECT_EQ(Ids(ids), (std::vector<int>{42}));

    // The start object is not counted: the sample has nine objects and the root is left out.
    EXPECT_EQ(m.GetDescendants(-1, ids, true), 8);
    EXPECT_EQ(m.FindDescendantsBySymbol(-1, VM::SYM_STAT, ids, true), 3);
    EXPECT_EQ(Ids(ids), (std::vector<int>{s.s1, s.s2, s.s3}));

    // The path holds child positions from the root down: s3 is child 0 of p2, which is child 1 of
    // program. The root's own path is empty, and here -1 gives an empty path too.
    m.GetPositionPath(s.s3, ids);
    EXPECT_EQ(Ids(ids), (std::vector<int>{1, 0}));
    m.GetPositionPath(s.program, ids);
    EXPECT_TRUE(ids.IsEmpty());
    m.GetPositionPath(-1, ids);
    EXPECT_TRUE(ids.IsEmpty());
    EXPECT_EQ(m.GetHeight(-1), 3);
    EXPECT_EQ(m.GetHeight(s.s2), 0);

    CStdArray<int> a, b;
    // The first argument of SetValues is the number of values that follow, so this compares [1]
    // with [1, 0]. A path that is the start of another comes first, which puts an object before
    // its descendants. Next, [0, 5] comes before [1], as the first difference decides and not the
    // length.
    a.SetValues(1, 1);
    b.SetValues(2, 1, 0);
    EXPECT_EQ(CTorvaModel::CompareTreePaths(a, b), -1);
    a.SetValues(2, 0, 5);
    b.SetValues(1, 1);
    EXPECT_EQ(CTorvaModel::CompareTreePaths(a, b), -1);
    EXPECT_EQ(CTorvaModel::CompareTreePaths(b, a), 1);
    EXPECT_EQ(CTorvaModel::CompareTreePaths(a, a), 0);

    CStdArray<int> order;
    order.SetValues(5, s.ident, s.s1, s.program, s.s3, s.p1);
    m.SortByTreeOrder(order);
    EXPECT_EQ(Ids(order), (std::vector<int>{s.program, s.p1, s.s1, s.s3, s.ident}));
}

TEST(TorvaModelNavigation, LinksAndValues)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    // Starts as 7 to show that the call overwrites it; -1 is the model id of a link inside the
    // same model.
    int idModel = 7;
    EXPECT_EQ(m.GetUplink(s.r1, idModel), s.data);
    EXPECT_EQ(idModel, -1);
    EXPECT_EQ(m.GetUplink(50, idModel), -1);
    CStdArray<int> ids;
    EXPECT_EQ(m.GetDownlinks(s.data, ids, true), 1);
    EXPECT_EQ(Ids(ids), (std::vector<int>{s.r1}));
    // An unknown object gives -1, unlike 0 for an object without back-links, and the list is
    // cleared all the same.
    EXPECT_EQ(m.GetDownlinks(50, ids, true), -1);
    EXPECT_TRUE(ids.IsEmpty());
    EXPECT_EQ(m.CountDirectReferences(s.data), 1);

    // A back-link from another model is skipped; a link into another model
    // counts as none.
    CStdArray<CTorvaHyperLink> links(m.GetObjectConst(s.data).GetDownlinks());
    links.Add(CTorvaHyperLink(4, 2, 0));
    m.GetObject(s.data).SetDownlinks(links);
    EXPECT_EQ(m.GetDownlinks(s.data, ids, true), 1);
    // GetLinkedObject returns an object id alone. An id from model 4 would look like one of this
    // model, so it gives -1.
    m.GetObject(s.s2).SetUplink(CTorvaHyperLink(4, 7, 0));
    EXPECT_EQ(m.GetLinkedObject(s.s2), -1);

    EXPECT_TRUE(m.HasSameValue(s.data, s.r1));
    EXPECT_TRUE(m.HaveEqualNames(s.r1, s.data));
    EXPECT_FALSE(m.HasSameValue(s.p1, s.p1)); // no identifier: no name
    EXPECT_FALSE(m.HasSameValue(s.r1, 99));
    EXPECT_EQ(m.GetSourceFileName(), "prog");
    EXPECT_EQ(m.GetSourceFilePath(), "C:\\src\\prog.cbl");
}

TEST(TorvaModelNavigation, PatternSearches)
{
    SSampleModel s;
    const CTorvaModel& m = s.model;
    CTorvaCompareSpec stat;
    stat.SetEqual(TORVA_ATTR_SYMBOL_ID, VM::SYM_STAT);
    CStdArray<int> ids;
    for (int order : {TORVA_ORDER_ID, TORVA_ORDER_PRE, TORVA_ORDER_IN, TORVA_ORDER_POST})
    {
        // The arguments after the order are the start object, the highest number of hits (-1 for
        // no limit) and whether to clear the list. Three statements match, so a size of 1 shows
        // that the limit works in each order.
        m.SearchObjects(stat, ids, order, -1, 1, true);
        EXPECT_EQ(ids.GetSize(), 1) << order;
    }
    m.SearchObjects(stat, ids, TORVA_ORDER_IN, s.s2, -1, true);
    EXPECT_EQ(Ids(ids), (std::vector<int>{s.s2})); // a leaf once, never outside its subtree
    m.SearchObjects(stat, ids, TORVA_ORDER_POST, -1, -1, true);
    EXPECT_EQ(Ids(ids), (std::vector<int>{s.s1, s.s2, s.s3}));
    m.SearchObjects(stat, ids, TORVA_ORDER_CHILDREN, s.p1, -1, true);
    EXPECT_EQ(Ids(ids), (std::vector<int>{s.s1, s.s2}));
    // In id order the start is the first id to look at and not a subtree: s3 is found although it
    // is not below s2.
    m.SearchObjects(stat, ids, TORVA_ORDER_ID, s.s2, -1, true);
    EXPECT_EQ(Ids(ids), (std::vector<int>{s.s2, s.s3}));
    // A full list stops the search before it starts.
    m.SearchObjects(stat, ids, TORVA_ORDER_ID, -1, 2, false);
    EXPECT_EQ(ids.GetSize(), 2);

    m.FindObjectsInIdOrder(stat, ids, true);
    EXPECT_EQ(ids.GetSize(), 3);
    // No clear flag here: the three earlier hits are gone, so the call replaces the list.
    m.FindObjectsPreOrder(stat, ids, s.p2);
    EXPECT_EQ(Ids(ids), (std::vector<int>{s.s3}));
    m.FindMatchingChildren(stat, ids, s.p1);
    EXPECT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(m.FindMatchingSlots(stat, ids, true), 3);

    CTorvaCompareSpec para;
    para.SetEqual(TORVA_ATTR_SYMBOL_ID, VM::SYM_PARA);
    EXPECT_EQ(m.FindObject(para, s.p1), -1); // never the start object
    // Unlike FindObject, this one also tests the start object, and p1 is the single hit.
    EXPECT_EQ(m.FindObjects(para, s.p1, ids, true), 1);
    EXPECT_EQ(m.FindObject(stat, -1), s.s1);
    // Looks into the subtrees of the object's siblings and leaves out its own, so s1 and s2 are
    // missing. The root has no siblings, which gives 0 below.
    EXPECT_EQ(m.FindMatchingRelatives(stat, s.p1, ids), 1); // s3 in p2's subtree
    EXPECT_EQ(Ids(ids), (std::vector<int>{s.s3}));
    EXPECT_EQ(m.FindMatchingRelatives(stat, s.program, ids), 0);

    CTorvaCompareSpec unlinked;
    unlinked.SetEqual(TORVA_ATTR_KIND, TORVA_KIND_REFERENCE).SetNone(TORVA_ATTR_UPLINK_OBJECT_ID);
    EXPECT_EQ(m.FindObjects(unlinked, -1, ids, true), 0);
}

TEST(TorvaModelNavigation, SiblingComparisons)
{
    SSampleModel s;
    const CTorvaModel& m = s.model;
    // The result is 1 for before, 2 for the same object, 3 for after and 0 when the two have
    // different parents. CompareSiblingRange uses the same numbers, with 2 for inside the range,
    // both ends included.
    EXPECT_EQ(m.CompareSiblingOrder(s.p1, s.p1), 2);
    EXPECT_EQ(m.CompareSiblingOrder(s.p1, s.data), 1);
    EXPECT_EQ(m.CompareSiblingOrder(s.data, s.p1), 3);
    EXPECT_EQ(m.CompareSiblingOrder(s.s1, s.p2), 0);
    EXPECT_EQ(m.CompareSiblingRange(s.p2, s.p1, s.data), 2);
    EXPECT_EQ(m.CompareSiblingRange(s.p1, s.p2, s.data), 1);
    EXPECT_EQ(m.CompareSiblingRange(s.data, s.p1, s.p2), 3);
    EXPECT_EQ(m.CompareSiblingRange(s.s1, s.p1, s.p2), 0);
    EXPECT_TRUE(m.IsBetweenSiblings(s.p2, s.p1, s.data));
    EXPECT_TRUE(m.IsBetweenSiblings(s.p1, s.p1, s.p1));
    EXPECT_FALSE(m.IsBetweenSiblings(s.data, s.p1, s.p2));
}

TEST(TorvaCompareSpec, OperatorsAndAttributes)
{
    CTorvaObject o;
    o.SetObjectId(6); // binary 110
    o.SetKind(TORVA_KIND_REFERENCE);
    o.SetSymbolId(5);
    EXPECT_TRUE(CTorvaCompareSpec().Matches(o));
    CTorvaCompareSpec p;
    // Conditions on several attributes must all hold, so changing the kind alone makes the match
    // fail below.
    p.SetEqual(TORVA_ATTR_SYMBOL_ID, 5).SetEqual(TORVA_ATTR_KIND, TORVA_KIND_REFERENCE);
    EXPECT_TRUE(p.Matches(o));
    o.SetKind(TORVA_KIND_VALUE);
    EXPECT_FALSE(p.Matches(o));

    CTorvaCompareSpec bits;
    bits.SetBitSet(TORVA_ATTR_OBJECT_ID, 2);
    EXPECT_TRUE(bits.Matches(o));
    bits.SetBitClear(TORVA_ATTR_OBJECT_ID, 2);
    EXPECT_FALSE(bits.Matches(o));
    CTorvaCompareSpec ignored;
    // An attribute number the spec does not know is dropped: its operator reads back as "any" and
    // the spec still matches everything.
    ignored.SetCondition(29, TORVA_CMP_EQUAL, 3);
    EXPECT_EQ(ignored.GetOperator(29), TORVA_CMP_ANY);
    EXPECT_TRUE(ignored.Matches(o));
    CTorvaCompareSpec none;
    none.SetNone(TORVA_ATTR_UPLINK_MODEL_ID);
    EXPECT_TRUE(none.Matches(o));
    none.SetCondition(TORVA_ATTR_DOWNLINK_COUNT, TORVA_CMP_GREATER_EQUAL, 1);
    EXPECT_FALSE(none.Matches(o));
    CTorvaCompareSpec scope;
    scope.SetEqual(TORVA_ATTR_SCOPE, 1);
    o.SetScope(true); // a value cannot be a scope: the test reads 0
    EXPECT_FALSE(scope.Matches(o));
    struct SCase
    {
        int actual, op, value;
        bool result;
    };
    // The equal pairs show which operators include equality, and -2 against -1 that the comparison
    // is signed. NOT_NONE fails for -1, the value for "none". In the last case both numbers are 7,
    // so the false result comes from the unknown operator 12 alone.
    const SCase cases[] = {{3, TORVA_CMP_NOT_EQUAL, 4, true},     {3, TORVA_CMP_GREATER, 3, false},
                           {3, TORVA_CMP_GREATER_EQUAL, 3, true}, {-2, TORVA_CMP_LESS, -1, true},
                           {4, TORVA_CMP_LESS_EQUAL, 3, false},   {-1, TORVA_CMP_NOT_NONE, 0, false},
                           {7, TORVA_CMP_IGNORE, 0, true},        {7, 12, 7, false}};
    for (const SCase& c : cases)
        EXPECT_EQ(CTorvaCompareSpec::Compare(c.actual, c.op, c.value), c.result) << c.op;
}

} // namespace
