// The refactoring rule "refactor_comment": comment lines that stand in the
// text of a copybook go with the object of the innermost include holding
// them, once; main-source lines on copybook objects and the compound ends
// of the program's comment go; neighbouring rows with the same lines merge.
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoRefactorComment.h"
#include "languages/java/JavaModel.h"
#include "model/lang/LangCommentView.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "tests/cobol/CobolModelTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using M = CCobolModel;

// A string: its position kind and the text offset of its token.
using SString = std::pair<int, int>;

constexpr int kSingle = LANG_COMMENT_BEFORE_SINGLE;
constexpr int kEmpty = LANG_COMMENT_EMPTY_LINE;

// PROG1 with WS-A, CPY-A, CPY-B and WS-B. The copybook C1 covers the text
// offsets 100 to 199 and begins with CPY-A; C2, copied inside C1, covers
// 120 to 149 and begins with CPY-B. The comment view starts with a row for
// the root and nothing else.
struct SFixture
{
    std::unique_ptr<CCobolModel> model;
    CJavaModel target;
    CLangHyperModel workspace;
    CLangHyperModelHandler handler{&workspace};
    CCblJavaConversionParm parm;
    int program = -1, wsA = -1, cpyA = -1, cpyB = -1, wsB = -1;

    SFixture()
    {
        std::string items;
        for (const char* name : {"WS-A", "CPY-A", "CPY-B", "WS-B"})
            items += "        #variable\n          name=! " + std::string(name) +
                     "\n          level= 01\n          picture= X(4)\n";
        model = cobol_test::BuildModel("source\n  #program:\n    name=! PROG1\n    division::data\n"
                                       "      section::working-storage\n" +
                                       items);
        program = model->GetFirstChild(model->GetRoot());
        wsA = Find("WS-A");
        cpyA = Find("CPY-A");
        cpyB = Find("CPY-B");
        wsB = Find("WS-B");
        CTorvaIncludeTree& tree = model->GetIncludeTree();
        tree.InitRoot(CStdPath("C:\\src\\"), CStdPath("C:\\src\\PROG1.cbl"));
        const int c1 = tree.AddIncludeNode(tree.GetRoot(), tree.AddFile(CStdPath("C:\\src\\C1.cpy"), true), 100, 100);
        const int c2 = tree.AddIncludeNode(c1, tree.AddFile(CStdPath("C:\\src\\C2.cpy"), true), 120, 30);
        model->SetIncludeTreeNode(model->GetRoot(), 0, true);
        model->SetIncludeTreeNode(cpyA, c1, true);
        model->SetIncludeTreeNode(cpyB, c2, true);
        tree.GetIncludeNode(c1)->idObj = cpyA;
        tree.GetIncludeNode(c2)->idObj = cpyB;
        CLangCommentView& view = model->GetCommentView();
        view.Clear();
        view.NewComment(-1, model->GetRoot(), -1);
        target.CopyFrom(*model, CStdString(), true);
        parm.SetHandler(&handler);
        parm.SetModels(0, model.get(), 1, &target);
    }

    int Find(const char* name) const
    {
        for (int user : model->GetValueTable().GetUsers(model->GetValueTable().FindValue(name)))
        {
            if (model->IsDeclaration(user) && model->GetSymbolId(user) == M::SYM_VARIABLE)
                return user;
        }
        return -1;
    }

    void Row(int object, const std::vector<SString>& strings)
    {
        CLangCommentView& view = model->GetCommentView();
        const int row = view.NewComment(-1, object, -1);
        for (const auto& [kind, offset] : strings)
        {
            CLangCommentString s;
            s.iKind = kind;
            s.iOffset = offset;
            s.strText = kind == kEmpty ? CStdString() : CStdString(("*> " + std::to_string(offset)).c_str());
            view.GetComment(row).aStrings.Add(s);
        }
    }

    void Run()
    {
        CLegacyOoRefactorComment rule;
        rule.SetParm(&parm, true);
        EXPECT_TRUE(rule.Apply());
    }

    // The strings of every used row of the object, row after row.
    std::vector<SString> Of(int object) const
    {
        std::vector<SString> out;
        const CLangCommentView& view = model->GetCommentView();
        for (int row = 0; row < view.GetCommentCount(); ++row)
        {
            const CLangComment& c = view.GetCommentConst(row);
            if (!c.IsUsed() || c.idObj != object)
                continue;
            for (const CLangCommentString& s : c.aStrings)
                out.emplace_back(s.iKind, s.iOffset);
        }
        return out;
    }

    // How many used rows the object has.
    int Rows(int object) const
    {
        int n = 0;
        const CLangCommentView& view = model->GetCommentView();
        for (int row = 0; row < view.GetCommentCount(); ++row)
            n += view.GetCommentConst(row).IsUsed() && view.GetCommentConst(row).idObj == object ? 1 : 0;
        return n;
    }
};

using SStrings = std::vector<SString>;

// A copybook's line on an object of the main program goes to the include's
// object, a nested copybook's line to the innermost include (also from the
// outer include's object), a line at the first offset of an include is in
// it and one at its end is not.
TEST(LegacyOoRefactorComment, CopybookLinesGoToTheObjectOfTheInnermostIncludeHoldingThem)
{
    SFixture f;
    f.Row(f.wsA, {{kSingle, 10}, {kSingle, 110}, {kSingle, 100}});
    f.Row(f.cpyA, {{kSingle, 105}, {kSingle, 125}});
    f.Row(f.wsB, {{kSingle, 149}, {kSingle, 150}, {kSingle, 200}});
    f.Run();
    EXPECT_EQ(f.Of(f.wsA), (SStrings{{kSingle, 10}}));
    EXPECT_EQ(f.Of(f.cpyA), (SStrings{{kSingle, 105}, {kSingle, 110}, {kSingle, 100}, {kSingle, 150}}));
    EXPECT_EQ(f.Of(f.cpyB), (SStrings{{kSingle, 125}, {kSingle, 149}}));
    EXPECT_EQ(f.Of(f.wsB), (SStrings{{kSingle, 200}}));
    EXPECT_EQ(f.Rows(f.cpyB), 1);
}

// The same copybook line attached twice (or to the include's object
// already) ends up once; a main-source line on a copybook object goes; the
// compound ends of the program's own comment go, its other lines stay.
TEST(LegacyOoRefactorComment, ALineEndsUpOnceMainLinesLeaveCopybookObjectsAndTheProgramLosesItsCompoundEnds)
{
    SFixture f;
    f.Row(f.program, {{LANG_COMMENT_BEFORE_COMPOUND_END, 1},
                      {kSingle, 2},
                      {LANG_COMMENT_INSIDE_COMPOUND_END, 3},
                      {LANG_COMMENT_AFTER_COMPOUND_END, 4},
                      {LANG_COMMENT_BEFORE_COMPOUND_BEGIN, 5}});
    f.Row(f.cpyA, {{kSingle, 130}, {kSingle, 20}, {kSingle, 160}});
    f.Row(f.wsA, {{kSingle, 160}, {kSingle, 140}});
    f.Row(f.wsB, {{kSingle, 160}, {kSingle, 140}, {kSingle, 30}});
    f.Run();
    EXPECT_EQ(f.Of(f.program), (SStrings{{kSingle, 2}, {LANG_COMMENT_BEFORE_COMPOUND_BEGIN, 5}}));
    EXPECT_EQ(f.Of(f.cpyA), (SStrings{{kSingle, 160}}));
    EXPECT_EQ(f.Of(f.cpyB), (SStrings{{kSingle, 130}, {kSingle, 140}}));
    EXPECT_EQ(f.Of(f.wsA), SStrings{});
    EXPECT_EQ(f.Of(f.wsB), (SStrings{{kSingle, 30}}));
}

// Of two neighbouring rows with the same lines at the same offsets the
// later goes; rows of empty lines only, and rows without lines, stay.
TEST(LegacyOoRefactorComment, NeighbouringRowsWithTheSameLinesBecomeOneButEmptyLinesStay)
{
    SFixture f;
    f.Row(f.wsA, {{kSingle, 10}, {kEmpty, 11}});
    f.Row(f.wsB, {{kSingle, 10}, {kEmpty, 11}});
    f.Row(f.program, {{kEmpty, 40}});
    f.Row(f.program, {{kEmpty, 40}});
    f.Row(f.wsA, {});
    f.Row(f.wsB, {});
    f.Run();
    EXPECT_EQ(f.Rows(f.wsA), 2);
    EXPECT_EQ(f.Of(f.wsA), (SStrings{{kSingle, 10}, {kEmpty, 11}}));
    EXPECT_EQ(f.Rows(f.wsB), 1);
    EXPECT_EQ(f.Of(f.wsB), SStrings{});
    EXPECT_EQ(f.Rows(f.program), 2);
}

} // namespace
