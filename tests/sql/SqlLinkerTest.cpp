// The SQL linker: database merge, the global declaration list, and column
// names through the aliases of a FROM clause.
#include "SqlTestUtil.h"

#include "base/StdRunTimeInfo.h"
#include "languages/sql/SqlLinker.h"
#include "model/kernel/TorvaLinkerView.h"
#include "tests/kernel/ParseTreeTestUtil.h"

#include <future>
#include <memory>
#include <thread>

using sql_test::Build;
using sql_test::Text;

namespace {

int FindObject(const CTorvaModel& model, const char* symbol, const char* value = "", int after = -1)
{
    for (int i = after + 1; i < model.GetObjectCount(); ++i)
        if (!model.IsReference(i) && model.GetSymbolText(i) == symbol &&
            (*value == '\0' || model.GetValueText(i) == value))
            return i;
    return -1;
}

// The "symbol <value>" of the declaration the n-th reference with the value
// is linked to (references take their declaration's symbol), "-" when it is
// not linked.
std::string LinkOf(const CTorvaModel& model, const char* value, int nth = 0)
{
    for (int i = 0; i < model.GetObjectCount(); ++i)
    {
        if (!model.IsReference(i) || model.GetValueText(i) != value || nth-- > 0)
            continue;
        const int target = model.GetLinkedObject(i);
        if (target == -1)
            return "-";
        return Text(model.GetSymbolText(target)) + " <" + Text(model.GetValueText(target)) + ">@" +
               std::to_string(target);
    }
    return "no reference";
}

// References take the symbol of their declaration, so the declarations
// are looked for among the other objects.

// The linker view after the database step, with the linker prepared as the
// local pass prepares it.
std::unique_ptr<CTorvaLinkerView> ViewAfterDatabaseStep(CSqlModel& model, CSqlLinker& linker)
{
    linker.SetListedSymbols(model.GetSymbolTable());
    linker.DefineAliases();
    std::unique_ptr<CTorvaLinkerView> view(model.GetLinkerView(false, false));
    linker.SetLinkerView(view.get());
    linker.OnViewCreated();
    return view;
}

} // namespace

TEST(SqlLinker, DatabasesAreMergedIntoTheirFirstDeclaration)
{
    // X is used by two tables' connections (the first becomes the
    // declaration), D is declared twice, Y is only used by references.
    CSqlModel model;
    Build(model,
          "CREATE TABLE X.T1 (A INT); CREATE DATABASE D STOGROUP SG1; CREATE TABLE X.T2 (B INT);"
          "CREATE DATABASE D STOGROUP SG2; SELECT C FROM Y.T3; SELECT C FROM Y.T4",
          false);
    CSqlLinker linker;
    std::unique_ptr<CTorvaLinkerView> view = ViewAfterDatabaseStep(model, linker);
    CStdArray<int> nodes;
    view->CollectNodes(0, 0, nodes, true);
    std::string declared;
    for (int node : nodes)
    {
        const CTorvaNode& n = view->GetNodeConst(node);
        if (n.idSym == SQL_SYM_DATABASE && n.IsDeclaration())
            declared += Text(model.GetValueText(n.idObj)) + "@" + std::to_string(n.idObj) + " ";
    }
    const int x = FindObject(model, "database", "X");
    const int d = FindObject(model, "database", "D");
    int y = -1;
    for (int i = 0; i < model.GetObjectCount(); ++i)
        if (model.GetObjectConst(i).IsConnection() && model.GetValueText(i) == "Y")
            y = i;
    EXPECT_EQ(declared, "X@" + std::to_string(x) + " D@" + std::to_string(d) + " Y@" + std::to_string(y) + " ");
    // The second D is detached and what it held stands in the first D.
    const int d2 = view->FindNodeByObject(FindObject(model, "database", "D", d), model.GetModelId());
    EXPECT_EQ(view->GetNodeConst(d2).idNodeBase, -1);
    EXPECT_EQ(view->GetNodeConst(d2).GetSubNodeCount(), 0);
    const int dNode = view->FindNodeByObject(d, model.GetModelId());
    ASSERT_EQ(view->GetNodeConst(dNode).GetSubNodeCount(), 2);
    EXPECT_EQ(Text(model.GetValueText(view->GetNodeConst(view->GetNodeConst(dNode).GetSubNode(1)).idObj)), "SG2");
    // The second X connection stays a connection under the root.
    const int x2 = view->FindNodeByObject(FindObject(model, "database", "X", x), model.GetModelId());
    EXPECT_TRUE(view->GetNodeConst(x2).IsConnection());
}

TEST(SqlLinker, ColumnNamesResolveThroughTheirFromAliases)
{
    CSqlModel model;
    Build(model, "CREATE TABLE T1 (A INT, B INT, C INT); CREATE TABLE T2 (D INT);"
                 "SELECT A, E.B INTO :H FROM T1 E, T2 WHERE C = D AND E.C = 1");
    const int a = FindObject(model, "field", "A");
    const int b = FindObject(model, "field", "B");
    const int c = FindObject(model, "field", "C");
    const int d = FindObject(model, "field", "D");
    EXPECT_EQ(LinkOf(model, "A"), "field <A>@" + std::to_string(a));
    EXPECT_EQ(LinkOf(model, "B"), "field <B>@" + std::to_string(b));
    EXPECT_EQ(LinkOf(model, "C"), "field <C>@" + std::to_string(c));
    EXPECT_EQ(LinkOf(model, "C", 1), "field <C>@" + std::to_string(c));
    EXPECT_EQ(LinkOf(model, "D"), "field <D>@" + std::to_string(d));
    EXPECT_EQ(LinkOf(model, "E"), "alias <E>@" + std::to_string(FindObject(model, "alias", "E")));
    EXPECT_EQ(LinkOf(model, "H"), "-"); // a host variable is the host program's
}

TEST(SqlLinker, AnAliasOfAnUnknownTableFailsEveryColumnWhileItsNeighbourResolves)
{
    // Every column name asks both FROM aliases for their tables: T, never
    // declared, fails each time; U resolves the first time and stays.
    CSqlModel model;
    Build(model, "CREATE TABLE U (B INT, C INT);"
                 "SELECT A, B, X.A, C FROM T X, U WHERE B = 1 AND A = C AND X.B = 2");
    const std::string b = "field <B>@" + std::to_string(FindObject(model, "field", "B"));
    const std::string c = "field <C>@" + std::to_string(FindObject(model, "field", "C"));
    EXPECT_EQ(LinkOf(model, "T"), "-");
    EXPECT_EQ(LinkOf(model, "U"), "table <U>@" + std::to_string(FindObject(model, "table", "U")));
    EXPECT_EQ(LinkOf(model, "X"), "alias <X>@" + std::to_string(FindObject(model, "alias", "X")));
    for (int nth = 0; nth < 3; ++nth)
        EXPECT_EQ(LinkOf(model, "A", nth), "-") << nth;
    EXPECT_EQ(LinkOf(model, "B"), b);
    EXPECT_EQ(LinkOf(model, "B", 1), b);
    EXPECT_EQ(LinkOf(model, "B", 2), "-"); // X.B: T has no declaration
    EXPECT_EQ(LinkOf(model, "C"), c);
    EXPECT_EQ(LinkOf(model, "C", 1), c);
}

TEST(SqlLinker, SelectColumnNamesAreSeenFromOrderByOnly)
{
    CSqlModel model;
    Build(model, "CREATE TABLE T (A INT);"
                 "DECLARE C1 CURSOR FOR SELECT A + 1 AS Q FROM T WHERE Q > 0 ORDER BY Q");
    const int q = FindObject(model, "attribute", "Q");
    EXPECT_EQ(LinkOf(model, "Q"), "-");                                     // WHERE of the same select
    EXPECT_EQ(LinkOf(model, "Q", 1), "attribute <Q>@" + std::to_string(q)); // ORDER BY
}

TEST(SqlLinker, QualifiedTableIsFoundGloballyWhenItsQualifierLacksIt)
{
    CSqlModel model;
    Build(model, "CREATE DATABASE Q; CREATE TABLE T (A INT); CREATE TABLE Q.U (B INT);"
                 "SELECT A FROM Q.T; SELECT B FROM Q.U");
    const int t = FindObject(model, "table", "T");
    const int u = FindObject(model, "table", "U");
    EXPECT_EQ(LinkOf(model, "T"), "table <T>@" + std::to_string(t));
    EXPECT_EQ(LinkOf(model, "U"), "table <U>@" + std::to_string(u));
    EXPECT_EQ(LinkOf(model, "A"), "field <A>@" + std::to_string(FindObject(model, "field", "A")));
}

TEST(SqlLinker, CursorsViewsAndStatementsLinkByName)
{
    CSqlModel model;
    Build(model, "CREATE TABLE T (A INT); CREATE VIEW V (X) AS SELECT A FROM T;"
                 "DECLARE C1 CURSOR FOR SELECT X FROM V; OPEN C1; FETCH C1 INTO :H; CLOSE C1;"
                 "PREPARE S1 FROM :TXT; DECLARE C2 CURSOR FOR S1");
    const int c1 = FindObject(model, "cursor", "C1");
    EXPECT_EQ(LinkOf(model, "C1"), "cursor <C1>@" + std::to_string(c1));
    EXPECT_EQ(LinkOf(model, "C1", 2), "cursor <C1>@" + std::to_string(c1));
    EXPECT_EQ(LinkOf(model, "V"), "view <V>@" + std::to_string(FindObject(model, "view", "V")));
    EXPECT_EQ(LinkOf(model, "X"), "attribute <X>@" + std::to_string(FindObject(model, "attribute", "X")));
    EXPECT_EQ(LinkOf(model, "S1"), "sql-statement <S1>@" + std::to_string(FindObject(model, "sql-statement", "S1")));
}

TEST(SqlLinker, NothingDeclaredLinksNothing)
{
    CSqlModel model;
    Build(model, "SELECT A FROM T WHERE B = 1");
    CSqlLinker linker;
    std::unique_ptr<CTorvaLinkerView> view = ViewAfterDatabaseStep(model, linker);
    linker.InitMarks(view->GetNodeCount());
    for (int node = 1; node < view->GetNodeCount(); ++node)
        EXPECT_EQ(linker.FindGlobalDeclaration(node), -1) << node;
    EXPECT_TRUE(linker.GetGlobalDeclarations().IsEmpty());
    EXPECT_EQ(LinkOf(model, "T"), "-");
    EXPECT_EQ(LinkOf(model, "A"), "-");
}

TEST(SqlLinker, NamesInsideADeclarationOfAnotherLanguageAreFoundOnlyInTheirOwnLanguage)
{
    // A program scope holding a declaration G of another language (a host
    // language's group item) with two fields: X of G's language and Y of the
    // statement's. The identifiers X and Y of a statement in the scope look
    // for their fields inside G.
    struct SCase
    {
        int groupLanguage;
        int xLanguage;
        const char* x; // the link of identifier X
        const char* y; // the link of identifier Y
    } cases[] = {
        {0, 0, "field <X>", "field <Y>"},   // one language throughout
        {5, 5, "-", "field <Y>"},           // X is of G's language
        {5, 0, "field <X>", "field <Y>"},   // G alone is foreign
    };
    for (const SCase& c : cases)
    {
        buildtest::CTreeBuilder b;
        const int root = b.Node("source");
        const int program = b.Node("#program:", root);
        b.Leaf("P", b.Node("name=!", program));
        const int group = b.Node("#group", program);
        b.Leaf("G", b.Node("name=!", group));
        for (const char* name : {"X", "Y"})
        {
            const int field = b.Node("#field", group);
            b.Leaf(name, b.Node("name=!", field));
        }
        const int stat = b.Node("sql-stat::select", program);
        b.Leaf("X", b.Node("ident&", stat));
        b.Leaf("Y", b.Node("ident&", stat));
        b.Finish();
        CSqlModel model;
        model.CreateFromParser(b.tree, 0, CStdString("C:\\src\\p.sql"), false);
        const int g = FindObject(model, "group", "G");
        const int fieldX = FindObject(model, "field", "X");
        ASSERT_NE(g, -1);
        ASSERT_NE(fieldX, -1);
        model.GetObject(g).SetLanguageId(c.groupLanguage);
        model.GetObject(fieldX).SetLanguageId(c.xLanguage);
        CSqlLinker linker;
        linker.CTorvaLinker::LinkModel(model);
        const std::string linkX = LinkOf(model, "X");
        EXPECT_EQ(linkX.substr(0, linkX.find('@')), c.x) << c.groupLanguage << c.xLanguage;
        const std::string linkY = LinkOf(model, "Y");
        EXPECT_EQ(linkY.substr(0, linkY.find('@')), c.y) << c.groupLanguage << c.xLanguage;
    }
}

namespace {

// Queries nested the number of levels deep, each selecting its own column
// from its own table; the tables of the odd levels are declared nowhere.
std::string NestedQueries(int levels)
{
    std::string text;
    for (int k = 0; k < levels; k += 2)
        text += "CREATE TABLE T" + std::to_string(k) + " (C" + std::to_string(k) + " INT);";
    for (int k = 0; k < levels; ++k)
    {
        const std::string c = "C" + std::to_string(k);
        text += (k == 0 ? "SELECT " + c + " INTO :H" : " (SELECT " + c) + " FROM T" + std::to_string(k) + " WHERE " + c;
        text += k + 1 < levels ? " IN" : " > 0";
    }
    return text + std::string(static_cast<size_t>(levels - 1), ')');
}

} // namespace

TEST(SqlLinker, QueriesNestedTwoHundredDeepLinkEveryLevel)
{
    // Every name looked up from below passes the aliases of the odd levels,
    // whose tables fail again and again.
    constexpr int kLevels = 200;
    CSqlModel model;
    Build(model, NestedQueries(kLevels).c_str());
    for (int k = 0; k < kLevels; ++k)
    {
        const std::string t = "T" + std::to_string(k);
        const std::string c = "C" + std::to_string(k);
        const bool declared = k % 2 == 0;
        const std::string table =
            declared ? "table <" + t + ">@" + std::to_string(FindObject(model, "table", t.c_str())) : "-";
        const std::string field =
            declared ? "field <" + c + ">@" + std::to_string(FindObject(model, "field", c.c_str())) : "-";
        EXPECT_EQ(LinkOf(model, t.c_str()), table) << k;
        EXPECT_EQ(LinkOf(model, c.c_str()), field) << k;    // the select list
        EXPECT_EQ(LinkOf(model, c.c_str(), 1), field) << k; // the condition
    }
}

TEST(SqlLinker, ALookupGoesOnWithItsOwnMarksAfterAnAliasTableFailed)
{
    // T is declared nowhere: asking X for its table fails on the way. The
    // lookups that asked still reach the root scope (U in the subquery) and
    // do not enter the view V again and again (V selects from itself).
    CSqlModel model;
    Build(model, "CREATE TABLE U (B INT);"
                 "SELECT A INTO :H FROM T X WHERE A IN (SELECT B FROM U);"
                 "CREATE VIEW V AS SELECT B FROM V Q, S.T Y; SELECT B FROM V");
    const std::string u = "table <U>@" + std::to_string(FindObject(model, "table", "U"));
    const std::string b = "field <B>@" + std::to_string(FindObject(model, "field", "B"));
    EXPECT_EQ(LinkOf(model, "T"), "-");
    EXPECT_EQ(LinkOf(model, "U"), u);
    EXPECT_EQ(LinkOf(model, "B"), b);
    EXPECT_EQ(LinkOf(model, "V"), "view <V>@" + std::to_string(FindObject(model, "view", "V")));
    EXPECT_EQ(LinkOf(model, "B", 1), "-"); // inside V: neither V nor S.T offers a column B
}

namespace {

class CCancelStore : public CStdRunTimeInfo
{
public:
    CCancelStore() : m_pPrevious(s_pCurrent) { s_pCurrent = this; }
    ~CCancelStore() override { s_pCurrent = m_pPrevious; }
    bool SetFileCount(int) override { return true; }
    void AddFile(const CStdPath&) override {}
    void SetInfoText(const CStdString&) override {}

private:
    CStdRunTimeInfo* m_pPrevious;
};

// A linker that, at its first match, waits until the test lets it go on.
class CHeldLinker : public CSqlLinker
{
public:
    std::promise<void> reached;
    std::shared_future<void> resume;
    bool NodesMatch(int candidate, int node) override
    {
        if (!m_bHeld)
        {
            m_bHeld = true;
            reached.set_value();
            resume.wait();
        }
        return CSqlLinker::NodesMatch(candidate, node);
    }

private:
    bool m_bHeld = false;
};

} // namespace

TEST(SqlLinker, ACancelRequestedFromAnotherThreadEndsTheLinkOfADeepQuery)
{
    CCancelStore store;
    const std::string text = NestedQueries(200);
    CSqlModel full;
    Build(full, text.c_str());
    CSqlModel model;
    Build(model, text.c_str(), false);
    CHeldLinker linker;
    std::promise<void> resume;
    linker.resume = resume.get_future().share();
    std::thread other([&] {
        linker.reached.get_future().wait();
        store.RequestCancel();
        resume.set_value();
    });
    linker.LinkModel(model);
    other.join();
    EXPECT_TRUE(linker.WasCancelled());
    // What was linked before the request is linked as in a whole pass; the
    // rest is not.
    int linked = 0;
    int fullyLinked = 0;
    for (int i = 0; i < model.GetObjectCount(); ++i)
    {
        if (!model.IsReference(i))
            continue;
        fullyLinked += full.GetLinkedObject(i) != -1 ? 1 : 0;
        if (model.GetLinkedObject(i) == -1)
            continue;
        ++linked;
        EXPECT_EQ(model.GetLinkedObject(i), full.GetLinkedObject(i)) << i;
    }
    EXPECT_GT(fullyLinked, 200);
    EXPECT_LT(linked, fullyLinked / 2);

    // Without the request the same linker links the whole model.
    store.Reset();
    CSqlModel again;
    Build(again, text.c_str(), false);
    CSqlLinker plain;
    plain.LinkModel(again);
    EXPECT_FALSE(plain.WasCancelled());
    int relinked = 0;
    for (int i = 0; i < again.GetObjectCount(); ++i)
        relinked += again.IsReference(i) && again.GetLinkedObject(i) != -1 ? 1 : 0;
    EXPECT_EQ(relinked, fullyLinked);
}
