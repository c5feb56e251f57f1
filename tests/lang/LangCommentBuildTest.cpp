// The comment pass on small token streams: which object each comment goes
// to and with which position kind.
#include "LangTestUtil.h"

using namespace langtest;
using M = CTestLangModel;

namespace {

// A model over the text whose objects cover the given token ranges: the
// root (program) covers all tokens, each range becomes a statement under the
// object at its parent index (-1 for the root).
struct SCommentModel
{
    M model;
    std::vector<int> objects;

    SCommentModel(const std::string& text, const std::vector<std::vector<int>>& ranges)
    {
        model.Init("C:\\src\\c.cbl");
        const int n = Tokenize(model.GetTokenStream(), text);
        const int root = model.CreateScope(-1, M::SYM_PROGRAM);
        model.GetObject(root).SetTokenRange(0, n - 1);
        for (const std::vector<int>& r : ranges)
        {
            const int parent = r[2] == -1 ? root : objects[static_cast<size_t>(r[2])];
            const int o = model.CreateDefinition(parent, M::SYM_MOVE);
            model.GetObject(o).SetTokenRange(r[0], r[1]);
            objects.push_back(o);
            model.commentable.insert(o);
        }
    }
    std::vector<std::string> Of(size_t i) const { return Strings(model.GetCommentView().FindCommentConst(objects[i])); }
};

} // namespace

TEST(LangCommentPass, SimpleObjectsTakeCommentsBeforeInsideAndAfterWithBlankLines)
{
    //            tok 0       1      2    3   4        5  6       7    8
    SCommentModel s("* c1\n\n* c2\nMOVE a\n* c3\nb * c4\nMOVE c\n", {{2, 5, -1}, {7, 8, -1}});
    s.model.UpdateCommentView();
    EXPECT_EQ(s.Of(0), (std::vector<std::string>{"0:* c1", "12:", "0:* c2", "1:* c3", "2:* c4"}));
    // The second statement has no comment: its row went at compaction.
    EXPECT_EQ(s.model.GetCommentView().FindCommentRow(s.objects[1]), -1);
    ASSERT_EQ(s.model.GetCommentView().GetCommentCount(), 1);
    const CLangComment& row = s.model.GetCommentView().GetCommentConst(0);
    EXPECT_EQ(row.idCom, 0);
    EXPECT_EQ(row.idComBase, -1);
    EXPECT_EQ(row.tokRange.iZoneBegin, 0);
    EXPECT_EQ(row.tokRange.iZoneEnd, 6);
    EXPECT_EQ(row.tokRange.iObjBegin, 2);
    EXPECT_EQ(row.tokRange.iObjEnd, 5);
    // Column and offset of the comment token.
    EXPECT_EQ(row.aStrings[4].iColumn, 2);
    EXPECT_EQ(row.aStrings[4].iOffset, 25);
    EXPECT_EQ(row.aStrings[1].iColumn, 0);
    EXPECT_EQ(row.aStrings[1].iOffset, -1);
}

TEST(LangCommentPass, BlankLinesBeforeEveryVisitedTokenAreCounted)
{
    const struct
    {
        const char* text;
        std::vector<std::string> strings;
    } cases[] = {
        {"x\n* c\nMOVE a", {"0:* c"}},
        {"x\n\n* c\nMOVE a", {"12:", "0:* c"}},
        {"x\n\n\n* c\nMOVE a", {"12:", "12:", "0:* c"}},
        // Blank lines between the comment and the object come behind it.
        {"x\n* c\n\n\nMOVE a", {"0:* c", "12:", "12:"}},
    };
    for (const auto& c : cases)
    {
        SCommentModel s(c.text, {{2, 3, -1}});
        s.model.UpdateCommentView();
        EXPECT_EQ(s.Of(0), c.strings) << c.text;
    }
}

TEST(LangCommentPass, ACommentOnTheNextLineGoesToTheNextObject)
{
    //            tok 0    1 2      3    4 5
    SCommentModel s("MOVE a * own\n* next\nMOVE b", {{0, 1, -1}, {4, 5, -1}});
    s.model.UpdateCommentView();
    EXPECT_EQ(s.Of(0), (std::vector<std::string>{"2:* own"}));
    EXPECT_EQ(s.Of(1), (std::vector<std::string>{"0:* next"}));
}

TEST(LangCommentPass, CompoundObjectsTakeTheKindsOfHeadGapsAndTail)
{
    const std::string text = "* b0\n"        // 0
                             "IF x\n"        // 1 2
                             "* h1\n"        // 3
                             "y * h2\n"      // 4 5
                             "* b2\n"        // 6
                             "MOVE a\n"      // 7 8
                             "* m1\n"        // 9
                             "ELSE\n"        // 10
                             "* m3\n"        // 11
                             "OTHER * m2\n"  // 12 13
                             "MOVE b * s2\n" // 14 15 16
                             "* e1\n"        // 17
                             "END\n"         // 18
                             "* t1\n"        // 19
                             "Z * e2\n";     // 20 21
    SCommentModel s(text, {{1, 20, -1}, {7, 8, 0}, {14, 15, 0}});
    s.model.UpdateCommentView();
    EXPECT_EQ(s.Of(0), (std::vector<std::string>{"3:* b0", "4:* h1", "5:* h2", "6:* m1@0", "7:* m3@0", "8:* m2@0",
                                                 "9:* e1", "10:* t1", "11:* e2"}));
    EXPECT_EQ(s.Of(1), (std::vector<std::string>{"0:* b2"}));
    EXPECT_EQ(s.Of(2), (std::vector<std::string>{"2:* s2"}));
    // Flat rows in source order, numbered by their index.
    const CLangCommentView& view = s.model.GetCommentView();
    ASSERT_EQ(view.GetCommentCount(), 3);
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_EQ(view.GetCommentConst(r).idCom, r);
        EXPECT_EQ(view.GetCommentConst(r).idComBase, -1);
        EXPECT_FALSE(view.GetCommentConst(r).HasSubComments());
        EXPECT_EQ(view.GetCommentConst(r).idObj, s.objects[static_cast<size_t>(r)]);
    }
    EXPECT_TRUE(view.GetFreeRows().IsEmpty());
}

TEST(LangCommentPass, GapsBetweenSubObjectsNumberTheirCompoundIndex)
{
    //                 0  1      2 3      4    5      6    7
    SCommentModel s("IF\nMOVE a\n* g0\nMOVE b\n* g1\nMOVE c\nEND", {{0, 9, -1}, {1, 2, 0}, {4, 5, 0}, {7, 8, 0}});
    s.model.UpdateCommentView();
    // Gap comments on lines of their own belong to the next sub-object.
    EXPECT_EQ(s.Of(0), (std::vector<std::string>{}));
    EXPECT_EQ(s.Of(2), (std::vector<std::string>{"0:* g0"}));

    SCommentModel k("IF\nMOVE a\nTHEN * k0\nMOVE b\nTHEN * k1\nMOVE c\nEND",
                    {{0, 11, -1}, {1, 2, 0}, {5, 6, 0}, {9, 10, 0}});
    k.model.UpdateCommentView();
    EXPECT_EQ(k.Of(0), (std::vector<std::string>{"8:* k0@0", "8:* k1@1"}));
}

TEST(LangCommentPass, ACompoundWithoutCommentedSubObjectsIsASimpleObject)
{
    //            0   1 2    3  4 5
    SCommentModel s("IF x\n* in\nMOVE a\nEND", {{0, 5, -1}});
    s.model.UpdateCommentView();
    EXPECT_EQ(s.Of(0), (std::vector<std::string>{"1:* in"}));
}

TEST(LangCommentPass, IgnoredTokensNeitherEndAZoneNorBecomeStrings)
{
    const char* text = "MOVE a ; * c\nMOVE b";
    SCommentModel plain(text, {{0, 1, -1}, {4, 5, -1}});
    plain.model.UpdateCommentView();
    // Without ignoring, the separator is code: the comment belongs to no one.
    EXPECT_EQ(plain.Of(0), (std::vector<std::string>{}));
    EXPECT_EQ(plain.Of(1), (std::vector<std::string>{}));

    SCommentModel s(text, {{0, 1, -1}, {4, 5, -1}});
    s.model.ignoredTokens = {"T_SEMI"};
    s.model.UpdateCommentView();
    EXPECT_EQ(s.Of(0), (std::vector<std::string>{"2:* c"}));
    EXPECT_EQ(Ids(s.model.GetCommentView().GetIgnoredTokens()), (std::vector<int>{TOK_SEMI}));
}

TEST(LangCommentPass, NoCommentableObjectGivesAnEmptyViewAndAPassReplacesTheLast)
{
    SCommentModel s("* c\nMOVE a", {{1, 2, -1}});
    s.model.UpdateCommentView();
    EXPECT_EQ(s.model.GetCommentView().GetCommentCount(), 1);
    s.model.commentable.clear();
    s.model.UpdateCommentView();
    EXPECT_EQ(s.model.GetCommentView().GetCommentCount(), 0);
    EXPECT_EQ(s.model.GetCommentView().Dump().Str(), "");

    // An object without tokens gets nothing.
    SCommentModel t("* c\nMOVE a", {{1, 2, -1}});
    t.model.GetObject(t.objects[0]).SetTokenRange(-1, -1);
    t.model.UpdateCommentView();
    EXPECT_EQ(t.model.GetCommentView().GetCommentCount(), 0);
}

// The steps of the pass are usable on their own, on a view the pass never
// filled: assigning one row gives the strings the pass gives it, and one
// zone added by hand gets its inside and after comments.
TEST(LangCommentPass, AssigningARowOrAddingAZoneAloneFindsTheComments)
{
    //            tok 0       1      2    3   4        5  6       7    8
    SCommentModel s("* c1\n\n* c2\nMOVE a\n* c3\nb * c4\nMOVE c\n", {{2, 5, -1}, {7, 8, -1}});
    CLangCommentView& view = s.model.GetCommentView();
    const int row = view.NewComment(-1, s.objects[0], -1);
    view.AssignComments(s.model, row);
    EXPECT_EQ(s.Of(0), (std::vector<std::string>{"0:* c1", "12:", "0:* c2", "1:* c3", "2:* c4"}));

    const int other = view.NewComment(-1, s.objects[1], -1);
    CLangTokenRange zone;
    zone.iZoneBegin = zone.iObjBegin = 2;
    zone.iObjEnd = 5;
    zone.iZoneEnd = 6;
    view.AddCommentsInRange(s.model, other, LANG_COMMENT_BEFORE_SINGLE, zone, -1);
    EXPECT_EQ(s.Of(1), (std::vector<std::string>{"1:* c3", "2:* c4"}));
}
