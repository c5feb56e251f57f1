// The global linker over the joined view of two models of two languages.
#include "tests/kernel/ParseTreeTestUtil.h"

#include "model/hyper/TorvaLanguage.h"
#include "model/hyper/TorvaLinkerGlobal.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/kernel/TorvaModel.h"
#include "model/kernel/TorvaSymbolTable.h"
#include "platform/PlatformErrors.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using buildtest::CFixedModel;
using M = CFixedModel;

namespace {

// Linkers of the second language let a "ref" name be resolved by a "var"
// declaration; they count the hook calls they receive.
class CAliasLinker : public CTorvaLinker
{
public:
    int nInit = 0;
    int nViewCreated = 0;
    void Init(CTorvaHyperModel*) override { ++nInit; }
    void OnViewCreated() override { ++nViewCreated; }
    void GetLinkSymbols(CStringArray& texts) override
    {
        texts.Add(CStdString("var"));
        texts.Add(CStdString("ref"));
    }
    void DefineAliases() override { AddSymbolAlias(1, 0); }
};

class CAliasLanguage : public CTorvaLanguage
{
public:
    CAliasLanguage() : CTorvaLanguage(TORVA_LANGUAGE_JCL, CStdString("Jcl"), -1) {}
    CTorvaLanguage* Clone() const override { return new CAliasLanguage(*this); }
    CTorvaLinker* CreateLinker() const override { return new CAliasLinker(); }
};

int Declare(CTorvaModel& m, int parent, int symbol, const char* name, bool scope = false)
{
    const int id = scope ? m.CreateScopeDeclaration(parent, symbol) : m.CreateDeclaration(parent, symbol);
    m.CreateIdentifier(id, name, M::SYM_NAME);
    return id;
}

// Two models, ids 0 and 1, of the languages at positions 0 and 1:
//   A (plain linker): #program: PROGA [ #var WS-A, ref& WS-A ]
//   B (alias linker): #program: PROGB [ #var WS-A, ref& WS-A, program& PROGA ]
struct SWorkspace
{
    CFixedModel a, b;
    int aVar, aRef, bVar, bRef, bCall, aProgram;
    CTorvaLinkerView view;
    CStdArray<int> nodesA, nodesB;
    CTorvaSymbolTable symbols;
    CTorvaLanguageMgr languages;

    SWorkspace()
    {
        a.Init("a");
        aProgram = Declare(a, -1, M::SYM_PROGRAM, "PROGA", true);
        aVar = Declare(a, aProgram, M::SYM_VAR, "WS-A");
        aRef = a.CreateReference(aProgram, "WS-A", M::SYM_REF);
        b.Init("b");
        const int bProgram = Declare(b, -1, M::SYM_PROGRAM, "PROGB", true);
        bVar = Declare(b, bProgram, M::SYM_VAR, "WS-A");
        bRef = b.CreateReference(bProgram, "WS-A", M::SYM_REF);
        bCall = b.CreateReference(bProgram, "PROGA", M::SYM_PROGRAM);
        a.SetModelId(0);
        b.SetModelId(1);
        // The joined view: each model's nodes under the one root, each node
        // carrying its language's position.
        view.Init();
        Append(a, 0, nodesA);
        Append(b, 1, nodesB);
        CStdArray<CStdString> names;
        a.GetSymbolNames(names);
        symbols.SetSymbolNames(names);
        languages.Add(CTorvaLanguage(TORVA_LANGUAGE_COBOL, "Cobol", 1));
        languages.Add(CAliasLanguage());
    }

    void Append(CTorvaModel& m, int language, CStdArray<int>& nodes)
    {
        std::unique_ptr<CTorvaLinkerView> part(m.GetLinkerView(false, false));
        const int base = view.GetNodeCount();
        view.AppendView(*part);
        for (int i = base; i < view.GetNodeCount(); ++i)
        {
            if (view.GetNode(i).IsUsed())
            {
                view.GetNode(i).idLang = language;
                nodes.Add(i);
            }
        }
    }

    int Node(int model, int object) const { return view.FindNodeByObject(object, model); }
    int Decl(int model, int object) const { return view.GetNodeConst(Node(model, object)).idNodeDecl; }
};

} // namespace

TEST(GlobalLinker, EachNodeIsResolvedWithTheRulesOfItsLanguage)
{
    SWorkspace ws;
    CTorvaLinkerGlobal linker;
    linker.Setup(ws.languages, ws.symbols);
    ASSERT_EQ(linker.GetLanguageLinkerCount(), 2);
    auto* alias = dynamic_cast<CAliasLinker*>(linker.GetLanguageLinker(1));
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->GetListedSymbol(0), M::SYM_VAR);
    linker.Init(nullptr);
    EXPECT_EQ(alias->nInit, 1);
    linker.Link(&ws.view);
    EXPECT_EQ(alias->nViewCreated, 1);
    // B's "ref" finds B's "var" through its language's alias; A's does not.
    EXPECT_EQ(ws.Decl(1, ws.bRef), ws.Node(1, ws.bVar));
    EXPECT_EQ(ws.Decl(0, ws.aRef), -1);
    // A call in B resolves to A's program across the models.
    EXPECT_EQ(ws.Decl(1, ws.bCall), ws.Node(0, ws.aProgram));
    // The walk's visited marks are the global linker's, sized to the view.
    EXPECT_EQ(linker.GetVisitedMarks().GetSize(), ws.view.GetNodeCount());
    EXPECT_EQ(alias->GetSearchMarks().GetSize(), ws.view.GetNodeCount());
}

TEST(GlobalLinker, SelectedNodesOfOneModelAreLinkedAlone)
{
    SWorkspace ws;
    CTorvaLinkerGlobal linker;
    linker.Setup(ws.languages, ws.symbols);
    CStdArray<int> selected(ws.nodesB);
    selected.Add(-3); // ids that name no node are passed over
    selected.Add(9999);
    linker.LinkSelectedNodes(&ws.view, selected);
    EXPECT_EQ(ws.Decl(1, ws.bRef), ws.Node(1, ws.bVar));
    EXPECT_EQ(ws.Decl(1, ws.bCall), ws.Node(0, ws.aProgram));
    EXPECT_EQ(ws.Decl(0, ws.aRef), -1);
}

TEST(GlobalLinker, DispatchNeedsALanguageLinker)
{
    SWorkspace ws;
    CTorvaLinkerGlobal linker;
    // Without languages nothing happens, not even the marks.
    CTorvaLanguageMgr none;
    linker.Setup(none, ws.symbols);
    linker.Link(&ws.view);
    EXPECT_TRUE(linker.GetVisitedMarks().IsEmpty());
    EXPECT_EQ(ws.Decl(1, ws.bCall), -1);
    linker.LinkSelectedNodes(&ws.view, ws.nodesB);
    EXPECT_EQ(ws.Decl(1, ws.bCall), -1);

    linker.Setup(ws.languages, ws.symbols);
    linker.Link(&ws.view);
    auto* alias = dynamic_cast<CAliasLinker*>(linker.GetLanguageLinker(1));
    ASSERT_NE(alias, nullptr);
    // A node without language, or with one that has no linker, finds nothing.
    const int call = ws.Node(1, ws.bCall);
    ws.view.GetNode(call).idLang = -1;
    EXPECT_EQ(linker.FindDeclaration(call, 0, false), -1);
    ws.view.GetNode(call).idLang = 5;
    EXPECT_EQ(linker.FindDeclaration(call, 0, false), -1);
    // The language linker's search marks are cleared before it searches.
    ws.view.GetNode(call).idLang = 1;
    CStdArray<bool>& marks = const_cast<CStdArray<bool>&>(alias->GetSearchMarks());
    for (bool& m : marks)
        m = true;
    EXPECT_EQ(linker.FindDeclaration(call, ws.view.FindEnclosingDeclarationOrScope(call), false),
              ws.Node(0, ws.aProgram));
    // Positions without linker are ignored.
    CTorvaLinkMatrix matrix;
    matrix.SetModelCount(2);
    linker.SetLanguageLinkFlags(7, matrix);
    linker.SetLanguageLinkFlags(1, matrix);
    EXPECT_EQ(alias->GetLinkMatrix().GetModelCount(), 2);
    EXPECT_EQ(linker.GetLanguageLinker(0)->GetLinkMatrix().GetModelCount(), 0);
}

TEST(GlobalLinker, LinkMatrixRestrictsPairsOfModels)
{
    SWorkspace ws;
    CTorvaLinkerGlobal linker;
    linker.Setup(ws.languages, ws.symbols);
    // Model 1 may see itself only: the call into model 0 stays open.
    CTorvaLinkMatrix matrix;
    matrix.SetModelCount(2);
    CStdArray<int> group;
    group.Add(1);
    matrix.AddGroup(group);
    EXPECT_TRUE(matrix.Get(1, 1));
    EXPECT_FALSE(matrix.Get(0, 1));
    EXPECT_FALSE(matrix.Get(5, 1));
    linker.SetLanguageLinkFlags(1, matrix);
    linker.Link(&ws.view);
    EXPECT_EQ(ws.Decl(1, ws.bRef), ws.Node(1, ws.bVar));
    EXPECT_EQ(ws.Decl(1, ws.bCall), -1);
    // Marking the pair (a declaration of model 0, the call of model 1) lets
    // the call's model see model 0 from then on.
    CTorvaLinker* pLanguageLinker = linker.GetLanguageLinker(1);
    ASSERT_NE(pLanguageLinker, nullptr);
    const int program = ws.Node(0, ws.aProgram);
    const int call = ws.Node(1, ws.bCall);
    EXPECT_FALSE(pLanguageLinker->AcceptPair(program, call));
    EXPECT_FALSE(pLanguageLinker->MarkPair(program, call)) << "the flag it had";
    EXPECT_TRUE(pLanguageLinker->AcceptPair(program, call));
    // An empty matrix accepts every pair, and Mark records nothing.
    CTorvaLinkMatrix empty;
    EXPECT_TRUE(empty.Get(3, 4));
    EXPECT_TRUE(empty.Mark(0, 1));
    EXPECT_TRUE(empty.Set(0, 1, false));
    EXPECT_FALSE(matrix.Set(0, 1, true));
    EXPECT_TRUE(matrix.Get(0, 1));
    CStdArray<int> outside;
    outside.Add(5);
    EXPECT_THROW(matrix.AddGroup(outside), CInvalidArgException);
}

TEST(GlobalLinker, SetupReplacesAndCopiesMakeLinkersOfTheirOwn)
{
    SWorkspace ws;
    CTorvaLanguageMgr five;
    for (int i = 0; i < 5; ++i)
        five.Add(CAliasLanguage());
    CTorvaLinkerGlobal linker;
    linker.Setup(five, ws.symbols);
    EXPECT_EQ(linker.GetLanguageLinkerCount(), 5);
    linker.Setup(ws.languages, ws.symbols);
    ASSERT_EQ(linker.GetLanguageLinkerCount(), 2);
    EXPECT_EQ(linker.GetLanguages().GetCount(), 2);

    CTorvaLinkerGlobal copy(linker);
    ASSERT_EQ(copy.GetLanguageLinkerCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NE(copy.GetLanguageLinker(i), linker.GetLanguageLinker(i));
        EXPECT_EQ(copy.GetLanguageLinker(i)->GetListedSymbolCount(),
                  linker.GetLanguageLinker(i)->GetListedSymbolCount());
    }
    EXPECT_NE(dynamic_cast<CAliasLinker*>(copy.GetLanguageLinker(1)), nullptr);
    // The copy links on its own.
    copy.Link(&ws.view);
    EXPECT_EQ(ws.Decl(1, ws.bRef), ws.Node(1, ws.bVar));
    linker.Reset();
    EXPECT_EQ(linker.GetLanguageLinkerCount(), 0);
    EXPECT_EQ(copy.GetLanguageLinkerCount(), 2);
}
