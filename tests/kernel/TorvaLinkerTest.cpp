// The local linking of one model: the model's linker views and the linker's
// search rules (scopes, qualified names, aliases, connections).
#include "ParseTreeTestUtil.h"

#include "model/kernel/TorvaLinker.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/kernel/TorvaModel.h"
#include "platform/PlatformErrors.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using buildtest::CFixedModel;

namespace {

using M = CFixedModel;

// A declaration with an identifier carrying the name.
int Declare(CTorvaModel& m, int parent, int symbol, const char* name, bool scope = false)
{
    const int id = scope ? m.CreateScopeDeclaration(parent, symbol) : m.CreateDeclaration(parent, symbol);
    m.CreateIdentifier(id, name, M::SYM_NAME);
    return id;
}

// A linker that lets a "ref" name be resolved by a "var" declaration.
class CAliasLinker : public CTorvaLinker
{
public:
    void GetLinkSymbols(CStringArray& texts) override
    {
        texts.Add(CStdString("var"));
        texts.Add(CStdString("ref"));
        texts.Add(CStdString("no-such-symbol"));
    }
    void DefineAliases() override { AddSymbolAlias(1, 0); }
};

std::vector<int> Ids(const CStdArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

// A linker that looks at every member of every scope list it walks, as the
// linker did before it found the members holding a name through its index
// of the view by value.
class CFullWalkLinker : public CTorvaLinker
{
public:
    bool MatchNeedsEqualValues() const override { return false; }
};

// A random model: nested declarations, scope declarations, scopes and plain
// definitions of six names, with references to them and to two names
// declared nowhere, some of them qualified (NAME IN QUALIFIER).
void RandomModel(CFixedModel& m, std::mt19937& rng)
{
    const char* const names[] = {"A", "B", "C", "D", "E", "F", "NOWHERE", "ELSEWHERE"};
    const auto declared = [&] { return names[rng() % 6]; };
    const auto any = [&] { return names[rng() % 8]; };
    m.Init("prog");
    std::vector<int> containers{Declare(m, -1, M::SYM_PROGRAM, "PROGA", true)};
    for (int i = 0; i < 80; ++i)
    {
        const int parent = containers[rng() % containers.size()];
        switch (rng() % 8)
        {
        case 0:
            containers.push_back(Declare(m, parent, M::SYM_VAR, declared()));
            break;
        case 1:
            containers.push_back(Declare(m, parent, M::SYM_FIELD, declared(), true));
            break;
        case 2:
            containers.push_back(m.CreateScope(parent, M::SYM_STAT));
            break;
        case 3:
            containers.push_back(m.CreateDefinition(parent, M::SYM_STAT));
            break;
        case 4:
        case 5:
            m.CreateReference(parent, any(), rng() % 2 != 0 ? M::SYM_VAR : M::SYM_FIELD);
            break;
        default:
        {
            const int ril = m.CreateRightInLeftReference(parent, "", M::SYM_REF);
            m.CreateReference(ril, any(), M::SYM_VAR);
            m.CreateReference(ril, any(), rng() % 2 != 0 ? M::SYM_VAR : M::SYM_FIELD);
            break;
        }
        }
    }
}

} // namespace

TEST(LocalLinker, NamesResolveOutwardThroughScopes)
{
    CFixedModel m;
    m.Init("prog");
    const int program = Declare(m, -1, M::SYM_PROGRAM, "PROGA", true);
    const int outer = Declare(m, program, M::SYM_VAR, "WS-A");
    const int para = m.CreateScope(program, M::SYM_STAT);
    const int ref = m.CreateReference(para, "WS-A", M::SYM_VAR);
    const int missing = m.CreateReference(para, "WS-B", M::SYM_VAR);
    // Same value, other symbol: no match.
    const int otherSymbol = m.CreateReference(para, "WS-A", M::SYM_FIELD);
    CTorvaLinker linker;
    linker.LinkModel(m);
    EXPECT_EQ(m.GetLinkedObject(ref), outer);
    EXPECT_EQ(m.GetLinkedObject(missing), -1);
    EXPECT_EQ(m.GetLinkedObject(otherSymbol), -1);
    EXPECT_EQ(linker.GetLinkerView(), nullptr);
    EXPECT_EQ(m.GetObjectConst(outer).GetDownlinkCount(), 1);

    // A declaration in the reference's own scope wins over an outer one.
    const int inner = Declare(m, para, M::SYM_VAR, "WS-A");
    const int ref2 = m.CreateReference(para, "WS-A", M::SYM_VAR);
    linker.LinkModel(m);
    EXPECT_EQ(m.GetLinkedObject(ref2), inner);
}

TEST(LocalLinker, QualifiedNamesAreLookedUpInTheirQualifier)
{
    // WS-B IN GRP: a right-in-left reference, qualifier first.
    CFixedModel m;
    m.Init("prog");
    const int program = Declare(m, -1, M::SYM_PROGRAM, "PROGA", true);
    const int grp = Declare(m, program, M::SYM_VAR, "GRP");
    const int inGroup = Declare(m, grp, M::SYM_FIELD, "WS-B");
    const int topLevel = Declare(m, program, M::SYM_FIELD, "WS-B");
    const int stat = m.CreateDefinition(program, M::SYM_STAT);
    const int ril = m.CreateRightInLeftReference(stat, "", M::SYM_REF);
    const int qualifier = m.CreateReference(ril, "GRP", M::SYM_VAR);
    const int name = m.CreateReference(ril, "WS-B", M::SYM_FIELD);
    // X IN X: the inner X is searched below the outer X only.
    const int x = Declare(m, program, M::SYM_VAR, "X");
    const int ril2 = m.CreateRightInLeftReference(stat, "", M::SYM_REF);
    const int q2 = m.CreateReference(ril2, "X", M::SYM_VAR);
    const int n2 = m.CreateReference(ril2, "X", M::SYM_VAR);
    // An unqualified WS-B finds the declaration of its own level first.
    const int plain = m.CreateReference(stat, "WS-B", M::SYM_FIELD);
    CTorvaLinker linker;
    linker.LinkModel(m);
    EXPECT_EQ(m.GetLinkedObject(qualifier), grp);
    EXPECT_EQ(m.GetLinkedObject(name), inGroup);
    EXPECT_EQ(m.GetLinkedObject(ril), inGroup);
    EXPECT_EQ(m.GetLinkedObject(q2), x);
    EXPECT_EQ(m.GetLinkedObject(n2), -1);
    EXPECT_EQ(m.GetLinkedObject(ril2), -1);
    EXPECT_EQ(m.GetLinkedObject(plain), topLevel);
}

TEST(LocalLinker, AliasesWorkInOneDirectionOnly)
{
    CFixedModel m;
    m.Init("prog");
    const int program = Declare(m, -1, M::SYM_PROGRAM, "PROGA", true);
    const int var = Declare(m, program, M::SYM_VAR, "WS-A");
    Declare(m, program, M::SYM_REF, "WS-B");
    const int viaAlias = m.CreateReference(program, "WS-A", M::SYM_REF);
    const int reverse = m.CreateReference(program, "WS-B", M::SYM_VAR);
    CAliasLinker linker;
    linker.LinkModel(m);
    EXPECT_EQ(linker.GetListedSymbol(0), M::SYM_VAR);
    EXPECT_EQ(linker.GetListedSymbol(2), -1);
    EXPECT_EQ(linker.GetListedSymbol(7), -1);
    EXPECT_EQ(m.GetLinkedObject(viaAlias), var);
    // A direct link gives the reference the symbol of what it names.
    EXPECT_EQ(m.GetSymbolId(viaAlias), M::SYM_VAR);
    EXPECT_EQ(m.GetLinkedObject(reverse), -1);
    CTorvaLinker plain;
    EXPECT_THROW(plain.AddSymbolAlias(0, 1), CInvalidArgException);
}

TEST(LocalLinker, ConnectionsJoinTheDefinitionTheyContinue)
{
    CFixedModel m;
    m.Init("prog");
    const int program = Declare(m, -1, M::SYM_PROGRAM, "PROGA", true);
    const int outerDef = m.CreateDefinition(program, M::SYM_STAT);
    const int block = m.CreateScope(program, M::SYM_FIELD);
    const int def = m.CreateDefinition(block, M::SYM_STAT);
    const int inDef = Declare(m, def, M::SYM_VAR, "WS-A");
    const int conn = m.CreateObject(block, TORVA_KIND_CONNECTION, TORVA_SUB_CONNECTION, M::SYM_STAT, -1, -1, -1);
    const int inConn = Declare(m, conn, M::SYM_VAR, "WS-B");
    const int lonely = m.CreateObject(program, TORVA_KIND_CONNECTION, TORVA_SUB_CONNECTION, M::SYM_REF, -1, -1, -1);
    // A connection is linkable, a plain definition is not: give the
    // definitions a declaration mark so that they take part.
    m.GetObject(def).SetDeclaration(true);
    m.GetObject(outerDef).SetDeclaration(true);
    std::unique_ptr<CTorvaLinkerView> view(m.GetLinkerView(false, false));
    ASSERT_NE(view, nullptr);
    CTorvaLinker linker;
    linker.InitMarks(view->GetNodeCount());
    linker.ResolvePaths(view.get());
    CStdArray<int> sorted;
    view->SortNodeArray(sorted);
    const int nConn = view->FindNode(sorted, -1, conn);
    const int nDef = view->FindNode(sorted, -1, def);
    const int nInConn = view->FindNode(sorted, -1, inConn);
    const int nLonely = view->FindNode(sorted, -1, lonely);
    ASSERT_NE(nConn, -1);
    // The sibling definition wins over the one further out; the
    // connection's sub-nodes move behind the definition's own.
    EXPECT_EQ(view->GetNodeConst(nConn).idNodeDecl, nDef);
    EXPECT_EQ(view->GetNodeConst(nConn).idNodeBase, -1);
    EXPECT_EQ(view->GetNodeConst(nInConn).idNodeBase, nDef);
    EXPECT_EQ(Ids(view->GetNodeConst(nDef).aidNodSub), (std::vector<int>{view->FindNode(sorted, -1, inDef), nInConn}));
    EXPECT_EQ(view->GetNodeConst(nLonely).idNodeDecl, -1);
    m.LinkFromLinkerView(*view);
    EXPECT_EQ(m.GetLinkedObject(conn), def);
}

TEST(ModelLinkerView, NodesForLinkableObjectsAndLocalLinks)
{
    CFixedModel m;
    m.Init("prog");
    const int program = Declare(m, -1, M::SYM_PROGRAM, "PROGA", true);
    const int var = Declare(m, program, M::SYM_VAR, "WS-A");
    const int stat = m.CreateDefinition(program, M::SYM_STAT);
    const int ref = m.CreateReference(stat, "WS-A", M::SYM_VAR);
    const int far = m.CreateReference(stat, "WS-X", M::SYM_VAR);
    m.LinkObject(ref, var);
    m.GetObject(far).SetUplink(CTorvaHyperLink(7, 3, 0));
    EXPECT_FALSE(m.IsLinkable(stat));
    EXPECT_TRUE(m.IsLinkable(var));
    EXPECT_FALSE(m.IsLinkable(-1));
    EXPECT_FALSE(m.IsDirect(m.CreateRightInLeftReference(stat, "", M::SYM_REF)));
    EXPECT_TRUE(m.IsDirect(-1));
    std::unique_ptr<CTorvaLinkerView> view(m.GetLinkerView(false, false));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetSymbolTable(), &m.GetSymbolTable());
    // 0 root, program, var, ref, far; the plain definition is transparent,
    // the incomplete inclusion reference is gone.
    ASSERT_EQ(view->GetNodeCount(), 6);
    EXPECT_EQ(view->RemoveIncompleteReferences(), 0);
    const CTorvaNode& nRef = view->GetNodeConst(3);
    EXPECT_EQ(nRef.idObj, ref);
    EXPECT_EQ(nRef.idNodeBase, 1);
    EXPECT_EQ(nRef.idNodeDecl, 2);
    EXPECT_EQ(Ids(view->GetNodeConst(2).aidNodeRef), (std::vector<int>{3}));
    EXPECT_EQ(view->GetNodeConst(4).idNodeDecl, -1);

    // A root without symbol leaves a view of the root node alone.
    m.GetObject(program).SetErrorBit(TORVA_ERR_NO_SYMBOL, true);
    view.reset(m.GetLinkerView(false, false));
    EXPECT_EQ(view->GetNodeCount(), 1);
}

TEST(ModelLinkerView, FilteredViewKeepsRelevantNodesDensely)
{
    // program: [ para: [ ref ], #var, stat [ ril [ q, n ] ], stat [ ril2 [ ind&^, r ] ] ]
    CFixedModel m;
    m.Init("prog");
    const int program = Declare(m, -1, M::SYM_PROGRAM, "PROGA", true);
    const int para = m.CreateScope(program, M::SYM_STAT);
    m.CreateReference(para, "WS-A", M::SYM_VAR);
    const int var = Declare(m, program, M::SYM_VAR, "WS-A");
    const int s1 = m.CreateDefinition(program, M::SYM_STAT);
    const int ril = m.CreateRightInLeftReference(s1, "", M::SYM_REF);
    m.CreateReference(ril, "GRP", M::SYM_VAR);
    m.CreateReference(ril, "WS-B", M::SYM_FIELD);
    const int s2 = m.CreateDefinition(program, M::SYM_STAT);
    const int ril2 = m.CreateRightInLeftReference(s2, "", M::SYM_REF);
    const int ind = m.CreateIndirectReference(ril2, "PTR", M::SYM_VAR);
    const int r = m.CreateReference(ril2, "WS-B", M::SYM_FIELD);

    std::unique_ptr<CTorvaLinkerView> all(m.GetLinkerView(true, false));
    EXPECT_EQ(all->GetNodeCount(), 11);
    std::unique_ptr<CTorvaLinkerView> view(m.GetLinkerView(true, true));
    ASSERT_EQ(view->GetNodeCount(), 7);
    const int expected[] = {-1, program, para, var, ril2, ind, r};
    for (int i = 0; i < 7; ++i)
    {
        const CTorvaNode& n = view->GetNodeConst(i);
        EXPECT_EQ(n.idNode, i);
        EXPECT_EQ(n.idObj, expected[i]) << i;
    }
    EXPECT_EQ(Ids(view->GetNodeConst(1).aidNodSub), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(view->GetNodeConst(5).idNodeBase, 4);
    EXPECT_EQ(view->GetNodeConst(2).GetSubNodeCount(), 0);
    EXPECT_TRUE(view->GetFreeNodeIds().IsEmpty());
}

TEST(LocalLinker, TheValueIndexLinksAsTheFullWalkDoes)
{
    int linked = 0, unlinked = 0;
    for (unsigned seed = 1; seed <= 60; ++seed)
    {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        CFixedModel m;
        RandomModel(m, rng);
        CFixedModel full(m);
        CTorvaLinker linker;
        linker.LinkModel(m);
        CFullWalkLinker walker;
        walker.LinkModel(full);
        for (int o = 0; o < m.GetObjectCount(); ++o)
        {
            ASSERT_EQ(m.GetLinkedObject(o), full.GetLinkedObject(o)) << o;
            if (m.IsReference(o))
                ++(m.GetLinkedObject(o) != -1 ? linked : unlinked);
        }
    }
    // The models hold both kinds.
    EXPECT_GT(linked, 100);
    EXPECT_GT(unlinked, 100);
}

TEST(LocalLinker, TheValueIndexFollowsNodesAddedAndRemovedOnAView)
{
    // Nodes are removed and copies added under other parents with new
    // values, as the workspace does model after model; every round links
    // the new references, the same on both views.
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        CFixedModel m;
        RandomModel(m, rng);
        std::unique_ptr<CTorvaLinkerView> built(m.GetLinkerView(false, false));
        ASSERT_NE(built, nullptr);
        CTorvaLinkerView a(*built), b(*built);
        CTorvaLinker linker;
        CFullWalkLinker walker;
        linker.Link(&a);
        walker.Link(&b);
        for (int round = 0; round < 15; ++round)
        {
            const int count = a.GetNodeCount();
            const int gone = 1 + static_cast<int>(rng() % static_cast<unsigned>(count - 1));
            if (a.GetNodeConst(gone).IsUsed())
            {
                a.RemoveNode(gone);
                b.RemoveNode(gone);
            }
            std::vector<int> added;
            for (int k = 0; k < 4; ++k)
            {
                const int source = static_cast<int>(rng() % static_cast<unsigned>(built->GetNodeCount()));
                const int parent = static_cast<int>(rng() % static_cast<unsigned>(a.GetNodeCount()));
                if (!built->GetNodeConst(source).IsUsed() || !a.GetNodeConst(parent).IsUsed())
                    continue;
                const int value = static_cast<int>(rng() % 6);
                const int ca = a.AddNodeCopy(parent, built->GetNodeConst(source));
                const int cb = b.AddNodeCopy(parent, built->GetNodeConst(source));
                ASSERT_EQ(ca, cb);
                a.GetNode(ca).idVal = b.GetNode(cb).idVal = value;
                a.GetNode(ca).idNodeDecl = b.GetNode(cb).idNodeDecl = -1;
                added.push_back(ca);
            }
            linker.InitMarks(a.GetNodeCount());
            walker.InitMarks(b.GetNodeCount());
            for (int n : added)
            {
                if (!a.GetNodeConst(n).IsReference())
                    continue;
                linker.ClearSearchMarks();
                walker.ClearSearchMarks();
                ASSERT_EQ(linker.ResolveNode(n, -1), walker.ResolveNode(n, -1)) << "round " << round;
            }
            for (int n = 0; n < a.GetNodeCount(); ++n)
                ASSERT_EQ(a.GetNodeConst(n).idNodeDecl, b.GetNodeConst(n).idNodeDecl) << n;
        }
    }
}
