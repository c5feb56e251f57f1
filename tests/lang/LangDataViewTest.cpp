// Data carriers and the data view: the tree, moves, removal, lookups and the
// stored form.
#include "LangTestUtil.h"

#include "base/StdRunTimeInfo.h"
#include "platform/PlatformErrors.h"

using namespace langtest;

namespace {

// root 0
//   1 (obj 10)
//     2 (obj 11)
//       3 (obj 12)
//     4 (obj 13)
//   5 (obj 14)
struct SView
{
    CLangDataView view;
    SView()
    {
        // Reset creates the root as carrier 0, so it has to run before the adds that hang carriers
        // under it. Ids follow the order of the adds: objects 10 to 14 become carriers 1 to 5, and
        // reordering these lines would shift the ids the tests below expect.
        view.Reset();
        view.AddCarrierById(0, 10, 0, -1);
        view.AddCarrierById(0, 11, 1, -1);
        view.AddCarrierById(0, 12, 2, -1);
        view.AddCarrierById(0, 13, 1, -1);
        view.AddCarrierById(0, 14, 0, -1);
    }
};

// Returns the ids in pre-order, so one comparison covers both which carriers are reachable from
// the start and their order. A detached start gives an empty list.
std::vector<int> Pre(const CLangDataView& view, int id = 0)
{
    CStdArray<int> out;
    view.CollectCarriers(id, LANG_WALK_PRE, out, true);
    return Ids(out);
}

// Keeps the texts in the order the store returns them, so a test can compare the exact wording and
// sequence of several refusals at once.
std::vector<std::string> Errors(const modeltest::CTestStore& store)
{
    CStdRunTimeMessageArray messages;
    store.GetMessages(0, messages, true);
    std::vector<std::string> out;
    for (const CStdRunTimeMessage& m : messages)
        out.push_back(m.GetText().Str());
    return out;
}

} // namespace

TEST(LangDataView, ResetLeavesOneAttachedRootCarrier)
{
    CLangDataView view;
    view.Reset();
    ASSERT_EQ(view.GetCarrierCount(), 1);
    const CLangDataCarrier& root = view.GetCarrierConst(0);
    EXPECT_EQ(root.idCarrier, 0);
    EXPECT_EQ(root.idBase, -1);
    EXPECT_EQ(root.iAddrAbs, -1);
    EXPECT_EQ(root.nLength, 0);
    EXPECT_EQ(root.nAlignment, 1);
    EXPECT_TRUE(root.IsAttached());
    EXPECT_TRUE(root.IsElementary());
    EXPECT_EQ(view.GetDataEnd(), 0);
    // The two bad ids are treated differently: -2 throws, while -1 is accepted and yields a
    // carrier whose own id is -1. Removed carriers read the same way later on.
    EXPECT_THROW(view.GetCarrier(-2), CInvalidArgException);
    EXPECT_EQ(view.GetCarrier(-1).idCarrier, -1);
}

TEST(LangDataView, AddAndMoveKeepPositionsInTheBaseList)
{
    SView s;
    CLangDataView& v = s.view;
    EXPECT_EQ(Pre(v), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Insert ahead of position 0, append past the end.
    EXPECT_EQ(v.AddCarrierById(0, 15, 1, 0), 6);
    // Carrier 1 starts with {2, 4} and the add before this one makes it {6, 2, 4}. Position 9 lies
    // beyond those three entries, so 7 goes last.
    EXPECT_EQ(v.AddCarrierById(0, 16, 1, 9), 7);
    EXPECT_EQ(Ids(v.GetCarrier(1).aidSubs), (std::vector<int>{6, 2, 4, 7}));
    // Moving within the own base to position 0.
    v.MoveCarrier(4, 1, 0);
    // 4 is taken out of {6, 2, 4, 7} and put in front; the others keep their relative order.
    EXPECT_EQ(Ids(v.GetCarrier(1).aidSubs), (std::vector<int>{4, 6, 2, 7}));
    EXPECT_EQ(v.GetNextSibling(4), 6);
    EXPECT_EQ(v.GetPrevSibling(4), -1);
    EXPECT_EQ(v.GetNextSibling(7), -1);
    // The root is in no base's list, so it has no sibling.
    EXPECT_EQ(v.GetNextSibling(0), -1);
    // To another base.
    v.MoveCarrier(7, 5, -1);
    EXPECT_EQ(v.GetCarrier(7).idBase, 5);
    EXPECT_EQ(Ids(v.GetCarrier(5).aidSubs), (std::vector<int>{7}));
    EXPECT_TRUE(v.IsAncestor(5, 7));
    EXPECT_TRUE(v.IsAncestor(0, 3));
    // The relation is strict: a carrier is not its own ancestor.
    EXPECT_FALSE(v.IsAncestor(3, 3));
    EXPECT_FALSE(v.IsAncestor(2, 4));
}

TEST(LangDataView, AMoveThatWouldMakeACycleIsRefusedAtAnyDepth)
{
    // Has to exist before the refused moves, because their error messages are read back from it.
    modeltest::CTestStore store;
    SView s;
    CLangDataView& v = s.view;
    // Under a grandchild and under itself.
    EXPECT_FALSE(v.MoveCarrier(1, 3, -1));
    EXPECT_FALSE(v.MoveCarrier(1, 1, -1));
    EXPECT_EQ(Errors(store), (std::vector<std::string>{"Can't move a base datacarrier (1) to a sub-datacarrier (3)!",
                                                       "Can't move a base datacarrier (1) to a sub-datacarrier (1)!"}));
    EXPECT_EQ(Pre(v), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // A chain deeper than 255 carriers: moving its top under its bottom is
    // still a cycle.
    CLangDataView deep;
    deep.Reset();
    int last = 0;
    // Each carrier is added under the previous one, so ids 1 to 400 form one chain and last ends
    // at 400.
    for (int i = 0; i < 400; ++i)
        last = deep.AddCarrierById(0, 100 + i, last, -1);
    EXPECT_FALSE(deep.MoveCarrier(1, last, -1));
    EXPECT_EQ(deep.GetCarrier(1).idBase, 0);
    CStdArray<int> all;
    deep.CollectCarriers(0, LANG_WALK_PRE, all, true);
    // 400 chained carriers plus the root; the walk also has to reach the full depth.
    EXPECT_EQ(all.GetSize(), 401);
}

TEST(LangDataView, RemovingACarrierTakesItsSubCarriersAndRedefinitionsWithIt)
{
    SView s;
    CLangDataView& v = s.view;
    // 5 redefines 1; 4 redefines 5.
    v.GetCarrier(5).idRedef = 1;
    // A redefinition is recorded on both sides: idRedef in the redefining carrier and aidRedefs in
    // the redefined one. The test writes both by hand, so they must agree.
    v.GetCarrier(1).aidRedefs.Add(5);
    v.GetCarrier(4).idRedef = 5;
    v.GetCarrier(5).aidRedefs.Add(4);

    v.RemoveCarrier(1);
    // Removal empties the slots but does not shrink the array, so the remaining carriers keep
    // their ids.
    EXPECT_EQ(v.GetCarrierCount(), 6);
    for (int id : {1, 2, 3, 4})
    {
        EXPECT_EQ(v.GetCarrier(id).idCarrier, -1) << id;
        EXPECT_FALSE(v.GetCarrier(id).IsAttached()) << id;
    }
    // 5 redefined 1 but lies outside its subtree, so it stays and just loses the link. Its own
    // list empties because 4, which redefined it, went with 1.
    EXPECT_EQ(v.GetCarrier(5).idRedef, -1);
    EXPECT_TRUE(v.GetCarrier(5).aidRedefs.IsEmpty());
    EXPECT_EQ(Pre(v), (std::vector<int>{0, 5}));
    EXPECT_EQ(v.FindCarrier(12, 0), -1);
    EXPECT_EQ(v.FindCarrier(14, 0), 5);
}

TEST(LangDataView, ADetachedCarrierSurvivesALookupAndCanBeAttachedAgain)
{
    SView s;
    CLangDataView& v = s.view;
    // A base of -1 detaches the carrier. 3 stays below it, so both drop out of the walk from the
    // root.
    v.MoveCarrier(2, -1, -1);
    EXPECT_FALSE(v.GetCarrier(2).IsAttached());
    EXPECT_EQ(Pre(v), (std::vector<int>{0, 1, 4, 5}));
    // The lookup leaves it alone and does not find it.
    EXPECT_EQ(v.FindCarrier(11, 0), -1);
    EXPECT_EQ(v.GetCarrier(2).idCarrier, 2);
    EXPECT_EQ(v.GetCarrier(2).idObj, 11);
    EXPECT_EQ(Ids(v.GetCarrier(2).aidSubs), (std::vector<int>{3}));
    v.MoveCarrier(2, 5, -1);
    // The lookup above ran while 2 was detached, so anything it kept from then is dropped before
    // asking for object 11 again.
    v.ClearLookup();
    EXPECT_EQ(v.FindCarrier(11, 0), 2);
    EXPECT_EQ(Pre(v), (std::vector<int>{0, 1, 4, 5, 2, 3}));
}

TEST(LangDataView, DissolvingAGroupPutsItsSubCarriersInItsPlace)
{
    SView s;
    CLangDataView& v = s.view;
    v.DissolveGroup(2);
    // 2 stood first in {2, 4} and held {3}, so 3 takes over the first position ahead of 4.
    EXPECT_EQ(Ids(v.GetCarrier(1).aidSubs), (std::vector<int>{3, 4}));
    EXPECT_EQ(v.GetCarrier(3).idBase, 1);
    EXPECT_EQ(v.GetCarrier(2).idCarrier, -1);
    // A leaf group is simply removed.
    v.DissolveGroup(4);
    EXPECT_EQ(Ids(v.GetCarrier(1).aidSubs), (std::vector<int>{3}));
}

TEST(LangDataView, FindCarrierUsesTheFirstAttachedModelForModelMinusOne)
{
    CLangDataView v;
    v.Reset();
    v.AddCarrierById(7, 20, 0, -1);
    v.AddCarrierById(7, 21, 0, -1);
    v.AddCarrierById(8, 21, 0, -1);
    EXPECT_EQ(v.FindCarrier(-1, 7), -1);
    // Object 21 exists as carrier 2 in model 7 and as carrier 3 in model 8; without a model the
    // first one wins.
    EXPECT_EQ(v.FindCarrier(21, -1), 2);
    EXPECT_EQ(v.FindCarrier(21, 8), 3);
    EXPECT_EQ(v.FindCarrier(22, 7), -1);
}

TEST(LangDataView, AddressLookupFindsTheOutermostCarrierAtAnAddress)
{
    SView s;
    CLangDataView& v = s.view;
    // Record 1 at 0 (length 8), its first field 2 at 0 (4), field 3 at 0 (2),
    // field 4 at 4 (4), record 5 at 8 (3).
    const int addr[] = {-1, 0, 0, 0, 4, 8};
    const int len[] = {0, 8, 4, 2, 4, 3};
    for (int i = 1; i <= 5; ++i)
    {
        v.GetCarrier(i).iAddrAbs = addr[i];
        v.GetCarrier(i).nLength = len[i];
    }
    // The addresses were written straight into the carriers, so the lookup has to be cleared to
    // take them into account.
    v.ClearLookup();
    CStdArray<int> out;
    EXPECT_EQ(v.FindCarriersAtAddress(0, out, -1), 3);
    // Carriers 1, 2 and 3 all start at 0 and come innermost first, which puts the outermost one
    // last. Passing length 4 below leaves just carrier 2.
    EXPECT_EQ(Ids(out), (std::vector<int>{3, 2, 1}));
    out.RemoveAll();
    EXPECT_EQ(v.FindCarriersAtAddress(0, out, 4), 1);
    EXPECT_EQ(Ids(out), (std::vector<int>{2}));
    EXPECT_EQ(v.FindCarrierAtAddress(0, -1), 1);
    EXPECT_EQ(v.FindCarrierAtAddress(4, -1), 4);
    // Address 5 falls inside carrier 4, which covers 4 to 7, but a carrier matches by its start
    // address alone.
    EXPECT_EQ(v.FindCarrierAtAddress(5, -1), -1);
    // Carrier 5 ends last: 8 + 3 = 11.
    EXPECT_EQ(v.GetDataEnd(), 11);
}

TEST(LangDataView, WalkOrdersSkipDetachedSubtrees)
{
    SView s;
    CLangDataView& v = s.view;
    const struct
    {
        int order;
        std::vector<int> ids;
    } cases[] = {{LANG_WALK_PRE, {0, 1, 2, 3, 4, 5}},
                 {LANG_WALK_IN, {3, 2, 1, 4, 0, 5}},
                 {LANG_WALK_POST, {3, 2, 4, 1, 5, 0}}};
    // In-order visits the first sub-carrier's subtree, then the carrier, then its other
    // sub-carriers: under 1 that gives 3, 2, then 1, then 4.
    for (const auto& c : cases)
    {
        CStdArray<int> out;
        v.CollectCarriers(0, c.order, out, true);
        EXPECT_EQ(Ids(out), c.ids) << c.order;
    }
    CStdArray<int> subs;
    v.CollectSubCarriers(1, subs, true);
    EXPECT_EQ(Ids(subs), (std::vector<int>{2, 3, 4}));
    v.DetachCarrier(1);
    EXPECT_EQ(Pre(v, 1), (std::vector<int>{}));
    EXPECT_EQ(Pre(v), (std::vector<int>{0, 5}));
}

TEST(LangDataView, StoredFormRestoresEveryField)
{
    CLangDataView v;
    v.Reset();
    const int c = v.AddCarrierById(3, 9, 0, -1);
    CLangDataCarrier& k = v.GetCarrier(c);
    k.iMark = 1;
    k.iType = 5;
    k.iAddrAbs = 8;
    k.iAddrRel = 0;
    k.nAlignment = 4;
    k.nArraySize = 3;
    k.nDecimals = 2;
    k.nLength = 12;
    k.nLengthLog = 6;
    // The view has no carrier 7; the id is stored and restored as a plain number.
    k.aidRedefs.Add(7);
    // A record starts with the redefinition list and the sub-carrier list, each as a count
    // followed by its ids. Then come mark, type, absolute and relative address, model, object, own
    // id, base, redefined carrier, alignment, array size, decimals, logical length and length. For
    // the root, 0 means no redefinitions and 1, 1 means one sub-carrier with id 1.
    const std::string root = Int32(0) + Int32(1) + Int32(1) + Int32(0) + Int32(-1) + Int32(-1) + Int32(-1) + Int32(-1) +
                             Int32(-1) + Int32(0) + Int32(-1) + Int32(-1) + Int32(1) + Int32(1) + Int32(0) + Int32(0) +
                             Int32(0);
    const std::string carrier = Int32(1) + Int32(7) + Int32(0) + Int32(1) + Int32(5) + Int32(8) + Int32(0) + Int32(3) +
                                Int32(9) + Int32(1) + Int32(0) + Int32(-1) + Int32(4) + Int32(3) + Int32(2) + Int32(6) +
                                Int32(12);
    // The records follow a leading carrier count, here 2.
    EXPECT_EQ(SavedBytes(v), Int32(2) + root + carrier);
    CLangDataView back;
    ASSERT_TRUE(RoundTrip(v, back));
    ASSERT_EQ(back.GetCarrierCount(), 2);
    const CLangDataCarrier& b = back.GetCarrierConst(1);
    EXPECT_EQ(b.iMark, 1);
    EXPECT_EQ(b.nDecimals, 2);
    EXPECT_EQ(b.nLength, 12);
    EXPECT_EQ(Ids(b.aidRedefs), (std::vector<int>{7}));
    EXPECT_EQ(back.FindCarrier(9, 3), 1);
    // The count promises two carriers but the bytes end after the root, so loading fails.
    EXPECT_FALSE(LoadBytes(Int32(2) + root, back));
}

TEST(LangDataView, TheRootAndIdsOutsideTheViewDoNotMove)
{
    SView s;
    CLangDataView& v = s.view;
    // In turn: the root itself, an id past the last carrier 5, the id -1, and a valid carrier sent
    // to a base that does not exist.
    const struct
    {
        int id, base;
    } cases[] = {{0, 1}, {9, 1}, {-1, 1}, {2, 9}};
    for (const auto& c : cases)
        EXPECT_FALSE(v.MoveCarrier(c.id, c.base, -1)) << c.id << " under " << c.base;
    EXPECT_EQ(Pre(v), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(v.GetCarrier(0).idBase, -1);
    // Dissolving the root changes nothing, since it has no base to take over its sub-carriers.
    v.DissolveGroup(0);
    EXPECT_EQ(v.GetCarrier(0).idCarrier, 0);
    EXPECT_EQ(Pre(v), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// A view read from a damaged file may name bases outside it; its dump, part
// of a model's consistency report, lists every carrier all the same.
TEST(LangDataView, ADumpListsEveryCarrierWhateverBasesTheyName)
{
    SView s;
    // One base is negative and the other past the end, so the dump meets an invalid id on either
    // side of the range.
    s.view.GetCarrier(3).idBase = -7;
    s.view.GetCarrier(4).idBase = 99;
    CLangModel model;
    CStdString text;
    ASSERT_NO_THROW(text = s.view.Dump(model));
    int lines = 0;
    for (const char ch : text.Str())
        lines += ch == '\n' ? 1 : 0;
    // One line per carrier, the root included: 6 for carriers 0 to 5.
    EXPECT_EQ(lines, 6) << text.GetString();
}
