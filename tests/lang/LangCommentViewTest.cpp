// The comment view's rows and strings: adding, removing, transferring,
// merging and splitting comments, the dump and the stored form.
#include "LangTestUtil.h"

#include "platform/PlatformErrors.h"
#include "tests/common/VocabularyTestUtil.h"

#include <algorithm>

using namespace langtest;
using M = CTestLangModel;

namespace {

// program (0)
//   para (1)
//     s1 (2)
//     s2 (3)
//       s3 (4)
//   para2 (5)
struct STree
{
    M model;
    // Ids follow the order of creation, from 0 to 5, and the dump tests spell them out, so a new
    // object belongs at the end.
    int program, para, s1, s2, s3, para2;
    STree()
    {
        model.Init("C:\\src\\t.cbl");
        program = model.CreateScope(-1, M::SYM_PROGRAM);
        para = model.CreateDefinition(program, M::SYM_PARA);
        s1 = model.CreateDefinition(para, M::SYM_MOVE);
        s2 = model.CreateDefinition(para, M::SYM_MOVE);
        s3 = model.CreateDefinition(s2, M::SYM_MOVE);
        para2 = model.CreateDefinition(program, M::SYM_PARA);
    }
    CLangCommentView& View() { return model.GetCommentView(); }
    // The first -1 appends the string to the object's row, the second gives no compound gap and
    // the last gives no token to take column and offset from.
    void Add(int object, const char* text, int kind) { View().AddComment(model, object, text, -1, kind, -1, -1); }
};

} // namespace

TEST(LangCommentString, EveryKindNamesItsTexts)
{
    // The macro expands each line of the kinds list into one entry, so a kind added there is
    // checked here without a change to this test.
    const struct
    {
        migrix_test::VocabularyEntry entry;
        const char* shortText;
    } kinds[] = {
#define LANG_COMMENT_KIND(id, shortText, longText) {{LANG_COMMENT_##id, #id, longText}, shortText},
#include "model/lang/LangCommentKinds.def"
#undef LANG_COMMENT_KIND
    };
    for (const auto& kind : kinds)
    {
        EXPECT_TRUE(migrix_test::VocabularyNameFitsText(kind.entry.name, kind.entry.text)) << kind.entry.name;
        EXPECT_EQ(CLangCommentString::GetKindText(kind.entry.id, false).Str(), kind.entry.text);
        EXPECT_EQ(CLangCommentString::GetKindText(kind.entry.id, true).Str(), kind.shortText);
    }
}

// Covers the kind numbers themselves: 0 to 11 run in threes of before, inside and after, and 12 is
// the empty line.
TEST(LangCommentString, SetKeepsTheCompoundGapOnlyForTheMidKindsAndKindsHaveTwoTexts)
{
    CLangCommentString s;
    // Kind 7 is one of the mid kinds, so gap 2 is kept. The same call with kind 4 below drops it
    // to -1, which also shows that Set overwrites what an earlier call left.
    s.Set(7, "* x", 2, 5, 40);
    EXPECT_EQ(s.iCompound, 2);
    EXPECT_EQ(s.iColumn, 5);
    EXPECT_EQ(s.iOffset, 40);
    s.Set(4, "* x", 2, 5, 40);
    EXPECT_EQ(s.iCompound, -1);

    // The index is the kind number, so the order of these texts matters.
    const char* const shortTexts[] = {"|NC", "N|C", "NC|", "|CB", "C|B", "CB|", "|CM",
                                      "C|M", "CM|", "|CE", "C|E", "CE|", "___"};
    for (int k = 0; k <= 12; ++k)
        EXPECT_EQ(CLangCommentString::GetKindText(k, true).Str(), shortTexts[k]) << k;
    EXPECT_EQ(CLangCommentString::GetKindText(9, false).Str(), "before compound end");
    EXPECT_EQ(CLangCommentString::GetKindText(12, false).Str(), "empty line");
    // Numbers outside 0 to 12 get a placeholder text on either side of the range, in the short
    // form as well as in the long one.
    EXPECT_EQ(CLangCommentString::GetKindText(13, true).Str(), "???");
    EXPECT_EQ(CLangCommentString::GetKindText(-1, false).Str(), "unknown");
    // After kinds are the last of each three. The empty line is none of them, although it follows
    // 11 directly.
    for (int k = 0; k <= 12; ++k)
        EXPECT_EQ(CLangCommentString::IsAfterKind(k), k == 2 || k == 5 || k == 8 || k == 11) << k;

    // The arguments are zone begin, zone end, object begin, object end. A valid range has the
    // object inside its zone, here 1 to 3 within 0 to 4. The three below fail because the zone
    // starts behind the object, the object ends before it begins, and a bound is negative.
    CLangTokenRange r(0, 4, 1, 3);
    EXPECT_TRUE(r.IsValid());
    EXPECT_FALSE(CLangTokenRange(2, 4, 1, 3).IsValid());
    EXPECT_FALSE(CLangTokenRange(0, 4, 3, 1).IsValid());
    EXPECT_FALSE(CLangTokenRange(-1, 4, 1, 3).IsValid());
}

TEST(LangCommentView, EmptyLinesAndCommentsGoToOneRowPerObject)
{
    STree t;
    const int row = t.View().AddEmptyLine(t.model, t.s1);
    EXPECT_EQ(row, 0);
    const CLangComment& c = t.View().GetComment(row);
    EXPECT_EQ(c.idComBase, -1);
    ASSERT_EQ(c.aStrings.GetSize(), 1);
    EXPECT_EQ(c.aStrings[0].iKind, 12);
    EXPECT_EQ(c.aStrings[0].strText.Str(), "");
    EXPECT_EQ(c.aStrings[0].iColumn, 0);
    EXPECT_EQ(c.aStrings[0].iCompound, -1);
    EXPECT_EQ(c.aStrings[0].iOffset, -1);
    EXPECT_TRUE(t.View().HasOnlyEmptyLines(row));

    // Insert index 0 puts the text in front of the empty line. The object already has a row, so
    // that row's number comes back and no second row is made.
    EXPECT_EQ(t.View().AddComment(t.model, t.s1, "* two", 0, 0, -1, -1), row);
    EXPECT_EQ(Strings(t.View().GetComment(row)), (std::vector<std::string>{"0:* two", "12:"}));
    EXPECT_FALSE(t.View().HasOnlyEmptyLines(row));
    // No row counts as having only empty lines, so callers may pass the result of a failed search.
    EXPECT_TRUE(t.View().HasOnlyEmptyLines(-1));

    // The scratch comment handed out for an object without comment is reset.
    t.View().FindComment(t.para2).aStrings.Add(CLangCommentString());
    t.View().FindComment(t.para2).idCom = 5;
    EXPECT_EQ(t.View().FindComment(t.para2).idCom, -1);
    EXPECT_TRUE(t.View().FindComment(t.para2).aStrings.IsEmpty());
}

TEST(LangCommentView, NewRowsHangUnderTheNearestCommentedAncestorInSourceOrder)
{
    // The order of these calls fixes the row numbers: para gets 0, s3 gets 1 and s1 gets 2. Adding
    // s3 before s1 makes the sorted insert visible, as plain appending would leave s3 first.
    STree t;
    t.Add(t.para, "* para", 0);
    t.Add(t.s3, "* s3", 0);
    t.Add(t.s1, "* s1", 0);
    const int rowPara = t.View().FindCommentRow(t.para);
    const int rowS1 = t.View().FindCommentRow(t.s1);
    const int rowS3 = t.View().FindCommentRow(t.s3);
    // s1 goes in front of s3: its sub-object position under para is lower.
    EXPECT_EQ(Ids(t.View().GetComment(rowPara).aidSubComs), (std::vector<int>{rowS1, rowS3}));
    // s2 lies between s3 and para but has no comment, so the search for a base passes over it.
    EXPECT_EQ(t.View().GetComment(rowS3).idComBase, rowPara);
    EXPECT_EQ(t.View().FindAncestorRow(t.model, t.s3), rowPara);
    // The only ancestor of para2 is the program, which has no row, and the answer is still 0. A
    // result of 0 alone therefore does not prove that row 0 belongs to an ancestor.
    EXPECT_EQ(t.View().FindAncestorRow(t.model, t.para2), 0);

    // Post-order gives the sub-rows before the row they hang under.
    CStdArray<int> rows;
    t.View().CollectComments(rowPara, LANG_WALK_POST, rows, true);
    EXPECT_EQ(Ids(rows), (std::vector<int>{rowS1, rowS3, rowPara}));

    t.View().LiftSubComments(rowS3); // no sub-comments: nothing
    EXPECT_EQ(t.View().GetComment(rowS3).idComBase, rowPara);

    // The forest dump: row 0 first, then the pre-order of its sub-rows.
    EXPECT_EQ(t.View().Dump().Str(), "idCom = 0, idObj = 1\n+ |NC [* para]\n"
                                     "   idCom = 2, idObj = 2\n   + |NC [* s1]\n"
                                     "   idCom = 1, idObj = 4\n   + |NC [* s3]\n");
}

TEST(LangCommentView, RemovedRowsAreReusedAndTakeTheirSubRowsAlong)
{
    STree t;
    t.Add(t.para, "* para", 0);
    t.Add(t.s1, "* s1", 0);
    t.Add(t.para2, "* p2", 0);
    const int count = t.View().GetCommentCount();
    const int rowPara = t.View().FindCommentRow(t.para);
    t.View().RemoveComment(rowPara);
    EXPECT_EQ(t.View().FindCommentRow(t.s1), -1);
    // A removed row stays in the table as a free row, so the count does not shrink and the numbers
    // of the other rows stay valid.
    EXPECT_EQ(t.View().GetCommentCount(), count);
    EXPECT_FALSE(t.View().GetComment(rowPara).IsUsed());
    // Reused last freed first.
    const int again = t.View().NewComment(-1, t.s2, -1);
    EXPECT_EQ(t.View().GetCommentCount(), count);
    // Removing para freed two rows, its own and that of s1. Getting para's number back shows that
    // the sub-row was freed first and the row itself last.
    EXPECT_EQ(again, rowPara);
    EXPECT_EQ(t.View().GetComment(again).idObj, t.s2);
    // A row for the object of another row.
    const int copy = t.View().NewCommentFor(-1, t.View().GetComment(t.View().FindCommentRow(t.para2)), -1);
    EXPECT_EQ(t.View().GetComment(copy).idObj, t.para2);
    // Clearing an object's comment keeps its row, without strings.
    const int rowP2 = t.View().FindCommentRow(t.para2);
    t.View().ClearComment(t.para2);
    EXPECT_EQ(t.View().FindCommentRow(t.para2), rowP2);
    EXPECT_TRUE(t.View().GetComment(rowP2).aStrings.IsEmpty());
    t.View().ClearComment(t.s3); // no row: nothing
    // Row -1 means no row and is ignored, while a number beyond the table is an error and throws.
    t.View().RemoveComment(-1);
    EXPECT_THROW(t.View().RemoveComment(99), CInvalidArgException);
}

// With a split object the strings of the after kinds go to it and the rest goes to the target.
// Here kinds 0 and 1 reach s2, kind 2 reaches s3, and each group keeps its order in front of the
// strings already there.
TEST(LangCommentView, TransferSplitsAfterKindsToTheSplitObject)
{
    STree t;
    t.Add(t.s1, "* before", 0);
    t.Add(t.s1, "* after", 2);
    t.Add(t.s1, "* inside", 1);
    t.Add(t.s2, "* old", 0);
    t.Add(t.s3, "* old3", 2);
    const int source = t.View().FindCommentRow(t.s1);
    t.View().TransferComment(t.s1, t.s2, t.s3, false);
    EXPECT_EQ(Strings(t.View().FindComment(t.s2)), (std::vector<std::string>{"0:* before", "1:* inside", "0:* old"}));
    EXPECT_EQ(Strings(t.View().FindComment(t.s3)), (std::vector<std::string>{"2:* after", "2:* old3"}));
    // Once its strings are shared out, the source row is freed and not kept empty.
    EXPECT_EQ(t.View().FindCommentRow(t.s1), -1);
    EXPECT_FALSE(t.View().GetComment(source).IsUsed());
}

TEST(LangCommentView, TransferWithoutSplitRelabelsOrMerges)
{
    STree t;
    t.Add(t.s1, "* one", 0);
    const int row = t.View().FindCommentRow(t.s1);
    t.View().TransferComment(t.s1, t.s2, -1, false);
    // The target had no row, so the source row changes its object and keeps its number. Strings
    // are merged only when both objects have a row.
    EXPECT_EQ(t.View().FindCommentRow(t.s2), row);
    EXPECT_EQ(t.View().FindCommentRow(t.s1), -1);

    // Merging appends or puts in front.
    t.Add(t.s3, "* three", 0);
    // True puts the moved strings behind those of the target. The false below puts them in front,
    // so "* p2" ends up last.
    t.View().TransferComment(t.s2, t.s3, -1, true);
    EXPECT_EQ(Strings(t.View().FindComment(t.s3)), (std::vector<std::string>{"0:* three", "0:* one"}));
    t.Add(t.para2, "* p2", 0);
    t.View().TransferComment(t.s3, t.para2, -1, false);
    EXPECT_EQ(Strings(t.View().FindComment(t.para2)), (std::vector<std::string>{"0:* three", "0:* one", "0:* p2"}));

    // Nothing for -1, equal objects or an object without comment.
    const std::string before = t.View().Dump().Str();
    t.View().TransferComment(-1, t.s1, -1, false);
    t.View().TransferComment(t.para2, t.para2, -1, false);
    t.View().TransferComment(t.s1, t.para2, -1, false);
    EXPECT_EQ(t.View().Dump().Str(), before);
}

TEST(LangCommentView, MergingIntoASubRowLiftsItToTheSourceBase)
{
    STree t;
    t.Add(t.para, "* para", 0);
    t.Add(t.s1, "* s1", 0);
    const int rowPara = t.View().FindCommentRow(t.para);
    const int rowS1 = t.View().FindCommentRow(t.s1);
    ASSERT_EQ(t.View().GetComment(rowS1).idComBase, rowPara);
    // Removing a row takes its sub-rows along, and here the target is a sub-row of the source. It
    // has to move to the source's own base, -1, or it would be freed together with para's row.
    t.View().MergeComment(rowPara, t.s1, false);
    EXPECT_EQ(t.View().GetComment(rowS1).idComBase, -1);
    EXPECT_EQ(Strings(t.View().GetComment(rowS1)), (std::vector<std::string>{"0:* para", "0:* s1"}));
    EXPECT_FALSE(t.View().GetComment(rowPara).IsUsed());
}

TEST(LangCommentView, CopyMoveMatchingLiftAndAppend)
{
    STree t;
    t.Add(t.program, "* prog", 0); // row 0, which is never linked
    t.Add(t.para, "* para", 0);
    t.Add(t.s1, "*> keep", 0);
    t.Add(t.s1, "* move", 1);
    // Unlike a transfer, copying leaves the source row in place, and the steps below go on working
    // with it.
    t.View().CopyComment(t.s1, t.s2);
    EXPECT_EQ(Strings(t.View().FindComment(t.s2)), (std::vector<std::string>{"0:*> keep", "1:* move"}));
    EXPECT_EQ(t.View().FindComment(t.s2).idComBase, t.View().FindCommentRow(t.para));

    t.View().MoveMatchingStrings(t.View().FindCommentRow(t.s1), "*>", t.s3);
    EXPECT_EQ(Strings(t.View().FindComment(t.s3)), (std::vector<std::string>{"0:*> keep"}));
    // The string that moved away leaves an empty line in its place, so the row of s1 still has two
    // strings and "* move" stays second.
    EXPECT_EQ(Strings(t.View().FindComment(t.s1)), (std::vector<std::string>{"12:", "1:* move"}));

    // Lifting puts the sub-rows in front of the row under its base.
    const int rowPara = t.View().FindCommentRow(t.para);
    const int top = t.View().NewComment(-1, t.para2, -1);
    t.View().LinkComment(rowPara, top, -1);
    // Taken before the lift, because lifting empties this list.
    const std::vector<int> subs = Ids(t.View().GetComment(rowPara).aidSubComs);
    t.View().LiftSubComments(rowPara);
    std::vector<int> expected = subs;
    expected.push_back(rowPara);
    EXPECT_EQ(Ids(t.View().GetComment(top).aidSubComs), expected);
    EXPECT_FALSE(t.View().GetComment(rowPara).HasSubComments());

    // Appending a flat view keeps its rows, renumbered behind ours.
    STree u;
    // These two objects are not nested in each other and neither has a commented ancestor, so the
    // view to append is flat.
    u.Add(u.s1, "* u1", 0);
    u.Add(u.para2, "* u2", 2);
    const int n = t.View().GetCommentCount();
    t.View().AppendView(u.View());
    ASSERT_EQ(t.View().GetCommentCount(), n + 2);
    // The appended row was number 0 in its own view. The stored number has to follow the index,
    // which starts at n here.
    EXPECT_EQ(t.View().GetComment(n).idCom, n);
    EXPECT_EQ(Strings(t.View().GetComment(n + 1)), (std::vector<std::string>{"2:* u2"}));
}

TEST(LangCommentView, UnusedObjectsLoseTheirRows)
{
    STree t;
    t.Add(t.s2, "* s2", 0);
    t.Add(t.s3, "* s3", 0);
    t.Add(t.para2, "* p2", 0);
    // Deleting s2 deletes its sub-object s3 as well, so both rows have to go, while para2 is not
    // touched.
    t.model.DeleteObject(t.s2);
    EXPECT_EQ(t.View().FindCommentRow(t.s2), -1);
    EXPECT_EQ(t.View().FindCommentRow(t.s3), -1);
    EXPECT_NE(t.View().FindCommentRow(t.para2), -1);
}

TEST(LangCommentView, StoredFormRestoresRowsAndFreeRowsButNoIgnoredTokens)
{
    STree t;
    Tokenize(t.model.GetTokenStream(), "MOVE a * c");
    // The last argument is token 2, the comment itself. It begins at column 7 of the only line,
    // which makes column and offset both 7.
    t.View().AddComment(t.model, t.s1, "* c", -1, 2, -1, 2);
    t.View().AddComment(t.model, t.s2, "* mid", -1, 7, 1, -1);
    // Leaves row 1 free, so that the stored form has to carry a used row as well as a free one.
    t.View().RemoveComment(t.View().FindCommentRow(t.s2));
    t.View().AddIgnoredToken(t.model, "T_SEMI");
    ASSERT_EQ(t.View().GetIgnoredTokens().GetSize(), 1);

    // A row holds its number, base and object, the counts of sub-rows and strings, the strings,
    // and four range bounds. The one string here has kind 2, then 7, -1 and 7 for column, gap and
    // offset, then length 3 and its text. The bounds are -1 because no pass has set them.
    const std::string row0 = Int32(0) + Int32(-1) + Int32(t.s1) + Int32(0) + Int32(1) + Int32(2) + Int32(7) +
                             Int32(-1) + Int32(7) + Int32(3) + "* c" + Int32(-1) + Int32(-1) + Int32(-1) + Int32(-1);
    // A free row is written in full with -1 and zero counts, so the rows after it keep their
    // index.
    const std::string row1 =
        Int32(-1) + Int32(-1) + Int32(-1) + Int32(0) + Int32(0) + Int32(-1) + Int32(-1) + Int32(-1) + Int32(-1);
    // In front stands the row count 2, behind the rows the free list with one entry, row 1. The
    // ignored token leaves no trace in these bytes.
    EXPECT_EQ(SavedBytes(t.View()), Int32(2) + row0 + row1 + Int32(1) + Int32(1));

    CLangCommentView back;
    ASSERT_TRUE(RoundTrip(t.View(), back));
    EXPECT_EQ(back.GetCommentCount(), 2);
    EXPECT_EQ(Ids(back.GetFreeRows()), (std::vector<int>{1}));
    EXPECT_TRUE(back.GetIgnoredTokens().IsEmpty());
    EXPECT_EQ(Strings(back.GetComment(0)), (std::vector<std::string>{"2:* c"}));
    EXPECT_EQ(back.GetComment(0).aStrings[0].iColumn, 7);
    // The free row is reused by the next new row.
    EXPECT_EQ(back.NewComment(-1, t.s3, -1), 1);
    // The flat dump lists every row in index order; rows after row 0 are
    // indented by three spaces.
    EXPECT_EQ(back.Dump().Str(), "idCom = 0, idObj = 2\n+ NC| [* c]\n   idCom = 1, idObj = 4\n");
    // The count announces two rows but only one follows, so loading has to report failure.
    EXPECT_FALSE(LoadBytes(Int32(2) + row0, back));
}

TEST(LangCommentView, TextsOfRangesAndAbbreviation)
{
    STree t;
    // Six tokens: the comment 0, MOVE 1, x 2, TO 3, y 4 and END 5.
    Tokenize(t.model.GetTokenStream(), "* a\nMOVE x\nTO y\nEND");
    // The zone is 0 to 5 and the object 1 to 4, so the zone text adds the comment in front and END
    // behind.
    const CLangTokenRange range(0, 5, 1, 4);
    EXPECT_EQ(t.View().GetObjectText(t.model, range, false).Str(), "MOVE x\nTO y");
    EXPECT_EQ(t.View().GetZoneText(t.model, range, false).Str(), "* a\nMOVE x\nTO y\nEND");
    // Abbreviating keeps the first and last line and puts one marker for all lines between them.
    EXPECT_EQ(t.View().GetZoneText(t.model, range, true).Str(), "* a\n[...]\nEND");
    EXPECT_EQ(t.View().GetObjectText(t.model, CLangTokenRange(), false).Str(), "");
    // Blanks and the line break at the end are cut first, so this counts as a single line and gets
    // no marker.
    EXPECT_EQ(CLangCommentView::Abbreviate("one line  \n").Str(), "one line");
    EXPECT_EQ(CLangCommentView::Abbreviate("a\nb\nc\nd").Str(), "a\n[...]\nd");
    // The first token has nothing before it to count from and gives -1, as does index 9 beyond the
    // six tokens. Token 1 stands on the very next line, which is 0 empty lines.
    EXPECT_EQ(t.View().CountEmptyLines(t.model, 0), -1);
    EXPECT_EQ(t.View().CountEmptyLines(t.model, 1), 0);
    EXPECT_EQ(t.View().CountEmptyLines(t.model, 9), -1);
}

// The view's writers find an object's row through an index; a long random
// run of edits over thousands of statements (rows relabelled, merged, freed
// and reused, objects deleted and their ids given to new ones) leaves every
// object with exactly the strings a plain map of texts by object gives.
TEST(LangCommentView, EditsOverThousandsOfRowsFindEachObjectsRow)
{
    M model;
    model.Init("C:\\src\\t.cbl");
    const int program = model.CreateScope(-1, M::SYM_PROGRAM);
    // All statements are siblings under one paragraph that never gets a comment. Deleting one
    // takes no other along, so the map has to forget a single key.
    const int para = model.CreateDefinition(program, M::SYM_PARA);
    constexpr int kStatements = 3000;
    std::vector<int> objects;
    for (int i = 0; i < kStatements; ++i)
        objects.push_back(model.CreateDefinition(para, M::SYM_MOVE));
    CLangCommentView& view = model.GetCommentView();
    std::map<int, std::vector<std::string>> expected;
    // A fixed seed makes every run take the same steps, so a failure can be repeated.
    unsigned seed = 12345;
    const auto next = [&](unsigned n) {
        // Unsigned arithmetic wraps without undefined behaviour. The low eight bits are dropped
        // below because in a generator of this kind they repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const auto append = [](std::vector<std::string>& to, const std::vector<std::string>& from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    for (int step = 0; step < 40000; ++step)
    {
        const int from = objects[next(kStatements)];
        const int to = objects[next(kStatements)];
        // The step number makes each text unique, so a string that lands at the wrong object or in
        // the wrong order shows up in the comparison.
        const std::string text = "* " + std::to_string(step);
        // Of six outcomes two add, two transfer, one copies and the last one deletes and creates.
        switch (next(6))
        {
        case 0:
        case 1:
            view.AddComment(model, from, text.c_str(), -1, 0, -1, -1);
            expected[from].push_back("0:" + text);
            break;
        case 2:
        case 3:
        {
            const bool bAppend = next(2) == 0;
            view.TransferComment(from, to, -1, bAppend);
            // The view does nothing for equal objects or a source without comment, so the map must
            // not change either. The test uses contains because the index operator would insert an
            // empty entry, and the last loop takes every entry for a row that has to exist.
            if (from == to || !expected.contains(from))
                break;
            // With A at the target and B at the source, appending gives A B and the other case
            // gives B A.
            std::vector<std::string> merged = bAppend ? expected[to] : expected[from];
            append(merged, bAppend ? expected[from] : expected[to]);
            expected[to] = merged;
            expected.erase(from);
            break;
        }
        case 4:
            view.CopyComment(from, to);
            if (from != to && expected.contains(from))
            {
                // The copied strings go in front of those of the target, and the entry of the
                // source stays.
                std::vector<std::string> copied = expected[from];
                append(copied, expected[to]);
                expected[to] = copied;
            }
            break;
        default:
        {
            // The new statement may take the deleted one's id.
            model.DeleteObject(from);
            expected.erase(from);
            const int made = model.CreateDefinition(para, M::SYM_MOVE);
            // Compares with from, which is a copy and not a reference into objects, so overwriting
            // the element cannot change the value searched for.
            std::replace(objects.begin(), objects.end(), from, made);
            // Whatever id it received, a new statement starts without strings.
            expected.erase(made);
            break;
        }
        }
    }
    for (int object : objects)
    {
        const int row = view.FindCommentRow(object);
        const auto it = expected.find(object);
        if (it == expected.end())
        {
            // Objects whose comment was transferred away must have no row at all. An empty row
            // left behind would fail here.
            EXPECT_EQ(row, -1) << object;
            continue;
        }
        // Ends the test before -1 could be used as a row number below.
        ASSERT_NE(row, -1) << object;
        EXPECT_EQ(Strings(view.GetComment(row)), it->second) << object;
    }
}
