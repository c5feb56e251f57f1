// Code view, data transfers and the statement sequence.
#include "LangTestUtil.h"

#include "model/kernel/TorvaHyperPath.h"

using namespace langtest;

// Checks the linking rules and the stored byte layout of three record types: the code view, the
// data transfer and the sequence list. The two containers start with Reset, which leaves one root
// at index 0, so the first added entry gets index 1. Linking tests read the parent id and the
// child lists together, because a move has to change both ends. Storage tests compare the saved
// bytes with joined Int32 values, then load them back whole, and also cut short to see the load
// fail. Reads through an invalid index yield a blank record, whatever was written through such an
// index before.
TEST(LangCodeView, StatementsLinkUnderTheirParentAndTheRootNeverMoves)
{
    CLangCodeView view;
    view.Reset();
    EXPECT_EQ(view.AddStatement(0, 3, 10, -1), 1);
    EXPECT_EQ(view.AddStatement(0, 3, 11, -1), 2);
    EXPECT_EQ(Ids(view.GetStatement(0).aidChildren), (std::vector<int>{1, 2}));

    // The move takes 2 out of the root's list and puts it into the list of 1, so a statement
    // stands in one child list at a time.
    view.SetParent(2, 1);
    EXPECT_EQ(Ids(view.GetStatement(0).aidChildren), (std::vector<int>{1}));
    EXPECT_EQ(Ids(view.GetStatement(1).aidChildren), (std::vector<int>{2}));
    EXPECT_EQ(view.GetStatement(2).idParent, 1);

    // Linking the root below its own child would close a cycle; the call changes neither the
    // root's parent -1 nor the parent of 1.
    view.SetParent(0, 1);
    EXPECT_EQ(view.GetStatement(0).idParent, -1);
    EXPECT_EQ(view.GetStatement(1).idParent, 0);

    view.DetachStatement(2);
    EXPECT_EQ(view.GetStatement(2).idParent, -1);
    EXPECT_TRUE(view.GetStatement(1).aidChildren.IsEmpty());

    // The lowest statement of an object; invalid ids read the scratch.
    view.AddStatement(0, 3, 10, -1);
    EXPECT_EQ(view.FindStatement(10), 1);
    EXPECT_EQ(view.FindStatement(99), -1);
    // The view now holds statements 0 to 3, so -1 lies below the range and 7 above it.
    EXPECT_EQ(view.GetStatement(-1).idObj, -1);
    EXPECT_EQ(view.GetStatement(7).idObj, -1);
    // A write through an invalid id is not seen by the next reader.
    view.GetStatement(-1).idObj = 5;
    // Statement 9 does not exist, so nothing may be added to the list of 1, which was emptied by
    // the detach.
    view.SetParent(9, 1);
    EXPECT_EQ(view.GetStatement(8).idObj, -1);
    EXPECT_EQ(view.GetStatementConst(8).idParent, -1);
    EXPECT_EQ(Ids(view.GetStatement(1).aidChildren), (std::vector<int>{}));
    // With an invalid new parent the statement still leaves its old one: 3 ends with parent -1,
    // and the root keeps only 1.
    view.SetParent(3, 9);
    EXPECT_EQ(view.GetStatement(3).idParent, -1);
    EXPECT_EQ(Ids(view.GetStatement(0).aidChildren), (std::vector<int>{1}));
}

TEST(LangCodeView, StoredFormKeepsFiveIntsPerStatementAndNoChildLists)
{
    CLangCodeView view;
    view.Reset();
    view.AddStatement(0, 4, 9, 17);
    // After the count come type, own index, parent, model and object for each statement: -1, 0,
    // -1, -1, -1 for the root and 17, 1, 0, 4, 9 for the added one, 44 bytes in all.
    EXPECT_EQ(SavedBytes(view), Int32(2) + Int32(-1) + Int32(0) + Int32(-1) + Int32(-1) + Int32(-1) + Int32(17) +
                                    Int32(1) + Int32(0) + Int32(4) + Int32(9));
    CLangCodeView loaded;
    ASSERT_TRUE(RoundTrip(view, loaded));
    ASSERT_EQ(loaded.GetStatementCount(), 2);
    const CLangCodeStatement& s = loaded.GetStatement(1);
    EXPECT_EQ(s.iType, 17);
    EXPECT_EQ(s.idParent, 0);
    EXPECT_EQ(s.idModel, 4);
    EXPECT_EQ(s.idObj, 9);
    // Statement 1 still names 0 as its parent, but loading does not rebuild the child lists from
    // the parent ids.
    EXPECT_TRUE(loaded.GetStatement(0).aidChildren.IsEmpty());

    // A negative count reads as an empty view.
    CLangCodeView negative;
    EXPECT_TRUE(LoadBytes(Int32(-3), negative));
    EXPECT_EQ(negative.GetStatementCount(), 0);
    // A cut statement fails.
    EXPECT_FALSE(LoadBytes(Int32(1) + Int32(-1), negative));
}

TEST(LangDataTransfer, FreshTransferSavesElevenMinusOnesAndRoundTrips)
{
    CLangDataTransfer fresh;
    std::string expected;
    for (int i = 0; i < 11; ++i)
        expected += Int32(-1);
    EXPECT_EQ(SavedBytes(fresh), expected);

    CLangDataTransfer t;
    t.iType = 2;
    t.idTransfer = 5;
    t.idStat = 7;
    t.idObjTo = 9;
    CLangDataTransfer back;
    ASSERT_TRUE(RoundTrip(t, back));
    EXPECT_TRUE(back == t);

    // A cut record leaves the fields it did not reach at -1.
    CLangDataTransfer cut;
    // Set beforehand so that the -1 expected below proves that Load resets the fields before it
    // reads; the two stored ints reach only iType and idTransfer.
    cut.idObjTo = 4;
    EXPECT_FALSE(LoadBytes(Int32(3) + Int32(4), cut));
    EXPECT_EQ(cut.iType, 3);
    EXPECT_EQ(cut.idTransfer, 4);
    EXPECT_EQ(cut.idObjTo, -1);
}

TEST(LangSeqList, EntriesHangBelowTheRootAndCollectInThreeOrders)
{
    CLangSeqList list;
    list.Reset();
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetStatement(0).idSeq, 0);
    EXPECT_EQ(list.GetStatement(0).iType, -1);
    EXPECT_EQ(list.GetStatement(0).idSeqBase, -1);

    EXPECT_EQ(list.AddEntry(0, 10, 0, 3), 1);
    EXPECT_EQ(Ids(list.GetStatement(0).aidSubs), (std::vector<int>{1}));
    EXPECT_EQ(list.AddEntry(0, 11, 1, 4), 2);
    EXPECT_EQ(list.CountSubEntries(0), list.GetCount() - 1);

    // Entries 1 and 2 both hang directly below the root here. Order 3 gives the subs before their
    // parent, order 1 the parent first, order 2 the root alone; 0 and 4 select nothing. Were 2
    // below 1, order 3 would give 2, 1, 0.
    const struct
    {
        int order;
        std::vector<int> ids;
    } cases[] = {{3, {1, 2, 0}}, {1, {0, 1, 2}}, {2, {0}}, {0, {}}, {4, {}}};
    for (const auto& c : cases)
    {
        CStdArray<int> out;
        // The stale 99 shows that the output is emptied first, even for the orders that collect
        // nothing.
        out.Add(99);
        list.CollectEntries(0, c.order, out, true);
        EXPECT_EQ(Ids(out), c.ids) << "order " << c.order;
    }

    list.LinkEntry(0, 5);
    EXPECT_EQ(list.GetStatement(0).idSeqBase, -1);
    // Moves 2 from the root to entry 1, which gives the path below its middle step.
    list.LinkEntry(2, 1);
    EXPECT_EQ(Ids(list.GetStatement(1).aidSubs), (std::vector<int>{2}));
    EXPECT_EQ(Ids(list.GetStatement(0).aidSubs), (std::vector<int>{1}));

    CTorvaHyperPath path;
    list.GetPath(2, path);
    EXPECT_EQ(Ids(path.GetIds()), (std::vector<int>{0, 1, 2}));
    // The path still holds 0, 1, 2 from the call before, so an invalid index has to clear it.
    list.GetPath(-1, path);
    EXPECT_TRUE(path.GetIds().IsEmpty());
}

TEST(LangSeqList, AWriteThroughAnInvalidIndexIsNotSeenByTheNextReader)
{
    CLangSeqList list;
    list.Reset();
    list.GetStatement(-1).idObj = 5;
    // The list inside the blank record needs resetting as well as its plain fields, or the 3 would
    // show up in the next read.
    list.GetStatement(-1).aidSubs.Add(3);
    EXPECT_EQ(list.GetStatement(1).idObj, -1);
    EXPECT_TRUE(list.GetStatement(1).aidSubs.IsEmpty());
    list.GetStatement(7).iType = 1;
    EXPECT_EQ(list.GetStatementConst(-1).iType, -1);
}

TEST(LangSeqList, StoredEntriesKeepTheDeadCodeByteAndBothLists)
{
    CLangSeqList list;
    list.Reset();
    const int e = list.AddEntry(0, 10, 0, 3);
    list.GetStatement(e).bDeadCode = true;
    list.GetStatement(e).nHashCode = 77;
    // The entry has no subs and one next id, the reverse of the root, so swapping the two lists on
    // disk would change the bytes.
    list.GetStatement(e).aidNext.Add(-1);
    const std::string bytes = SavedBytes(list);
    // count, then entry 0: one byte, six ints, sub-list [1], empty next-list
    const std::string root = std::string(1, '\0') + Int32(0) + Int32(-1) + Int32(-1) + Int32(0) + Int32(-1) +
                             Int32(-1) + Int32(1) + Int32(1) + Int32(0);
    const std::string entry = std::string(1, '\1') + Int32(77) + Int32(0) + Int32(10) + Int32(1) + Int32(0) + Int32(3) +
                              Int32(0) + Int32(1) + Int32(-1);
    EXPECT_EQ(bytes, Int32(2) + root + entry);
    CLangSeqList back;
    ASSERT_TRUE(RoundTrip(list, back));
    EXPECT_TRUE(back.GetStatement(1).bDeadCode);
    EXPECT_EQ(Ids(back.GetStatement(1).aidNext), (std::vector<int>{-1}));
    // The count says two entries, but the bytes end after the root.
    EXPECT_FALSE(LoadBytes(Int32(2) + root, back));
}
