// The embedded-SQL helper: post-parse repair and data transfers.
#include "SqlTestUtil.h"

#include "languages/sql/SqlAddIn.h"
#include "languages/sql/SqlLanguage.h"
#include "model/lang/LangSeqList.h"

using sql_test::Build;
using sql_test::Text;

namespace {

int FindObject(const CTorvaModel& model, const char* symbol, const char* value = "", int after = -1)
{
    for (int i = after + 1; i < model.GetObjectCount(); ++i)
        if (model.GetSymbolText(i) == symbol && (*value == '\0' || model.GetValueText(i) == value))
            return i;
    return -1;
}

// The transfers of a statement as "from->to" pairs of value texts.
std::string Transfers(CSqlModel& model, int statement)
{
    CStdArray<CLangDataTransfer> out;
    CSqlAddIn addIn;
    const bool any = addIn.CollectDataTransfers(model, statement, out);
    std::string text;
    for (const CLangDataTransfer& t : out)
    {
        EXPECT_EQ(t.idStat, statement);
        text += Text(model.GetValueText(t.idObjFrom)) + "->" + Text(model.GetValueText(t.idObjTo)) + " ";
    }
    EXPECT_EQ(any, !out.IsEmpty());
    return text;
}

// Links every host variable of the model whose name is listed to the
// declaration of the same name (the host program's fields in a COBOL model).
void LinkHosts(CSqlModel& model, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        const int target = FindObject(model, "field", name);
        ASSERT_NE(target, -1) << name;
        for (int i = 0; i < model.GetObjectCount(); ++i)
            if (model.GetSymbolText(i) == "variable" && model.GetValueText(i) == name)
                model.LinkObject(i, target);
    }
}

// The host program's fields, declared as a table for the test.
const char* const kHostFields = "CREATE TABLE HOST (HA INT, HB INT, HC INT, IB INT);";

} // namespace

TEST(SqlAddIn, SelectColumnsAndAliasesGetTheirNames)
{
    CSqlModel model;
    Build(model, "SELECT A, B AS X, T2.C FROM T1 E, Q.T2", false);
    const int a = model.GetParent(FindObject(model, "ident", "A"));
    const int x = FindObject(model, "attribute", "X");
    EXPECT_FALSE(model.IsDeclaration(a)); // a plain column names nothing
    EXPECT_FALSE(model.GetObjectConst(a).TestBit(TORVA_ERR_NO_ID_VAL));
    EXPECT_TRUE(model.IsDeclaration(x));             // a column with its own name keeps it
    EXPECT_NE(FindObject(model, "alias", "E"), -1);  // an alias keeps its own name
    EXPECT_NE(FindObject(model, "alias", "T2"), -1); // one without takes the table's (qualified) name
}

TEST(SqlAddIn, AliasResolutionGoesOnPastABrokenAlias)
{
    CSqlModel model;
    model.InternSymbolNames();
    const int root = model.CreateDefinition(-1, SQL_SYM_SQL);
    const int symName = model.GetSymbolTable().FindOrAddSymbol("name", "");
    // The first alias stands for nothing (no sub-object 1), the second for T.
    const int broken = model.CreateDeclaration(root, SQL_SYM_ALIAS);
    model.CreateIdentifierById(broken, -1, symName);
    const int alias = model.CreateDeclaration(root, SQL_SYM_ALIAS);
    model.CreateIdentifierById(alias, -1, symName);
    model.CreateReference(alias, "T", SQL_SYM_TABLE);
    CSqlAddIn().ResolveAliasValues(model);
    EXPECT_EQ(model.GetValueId(broken), -1);
    EXPECT_EQ(Text(model.GetValueText(alias)), "T");
}

TEST(SqlAddIn, UsedDatabasesAreDeclaredOnce)
{
    CSqlModel model;
    Build(model, "SELECT A FROM X.T1; SELECT B FROM X.T2; CREATE DATABASE D; SELECT C FROM D.T3", false);
    int created = 0;
    const int root = model.GetRoot();
    for (int i = 0; i < model.GetChildCount(root); ++i)
    {
        const int child = model.GetChild(root, i);
        if (!model.GetObjectConst(child).IsConnection() || model.GetSymbolId(child) != SQL_SYM_DATABASE)
            continue;
        ++created;
        EXPECT_EQ(Text(model.GetValueText(child)), "X");
        EXPECT_EQ(model.GetObjectConst(child).GetLanguageId(), 0);
        const int name = model.GetObjectConst(child).GetIdentifierId();
        ASSERT_NE(name, -1);
        EXPECT_EQ(Text(model.GetSymbolText(name)), "name");
    }
    EXPECT_EQ(created, 1);
}

TEST(SqlAddIn, SelectIntoMovesColumnsToHostVariables)
{
    CSqlModel model;
    Build(model, (std::string(kHostFields) + "CREATE TABLE T (A INT, B INT);"
                                             "SELECT A, B, 1 INTO :HA, :HB:IB, :HC FROM T")
                     .c_str());
    LinkHosts(model, {"HA", "HB", "IB", "HC"});
    // Plain column references move their values as well (they are no
    // declarations after the parse); the literal has no source. The query
    // answers, its statement does not: each transfer is recorded once.
    EXPECT_EQ(Transfers(model, FindObject(model, "select")), "A->HA B->HB ");
    EXPECT_EQ(Transfers(model, FindObject(model, "sql-stat::select")), "");
    CSqlModel named;
    Build(named, (std::string(kHostFields) + "CREATE TABLE T (A INT, B INT);"
                                             "SELECT A AS A, B AS B INTO :HA, :HB:IB FROM T")
                     .c_str());
    LinkHosts(named, {"HA", "HB", "IB"});
    EXPECT_EQ(Transfers(named, FindObject(named, "select")), "A->HA B->HB ");
}

TEST(SqlAddIn, TheTransferListHoldsEachSelectIntoPairOnce)
{
    CSqlModel model;
    Build(model, (std::string(kHostFields) + "CREATE TABLE T (A INT, B INT);"
                                             "SELECT A, B INTO :HA, :HB FROM T")
                     .c_str());
    LinkHosts(model, {"HA", "HB"});
    model.CreateDataView();
    model.BuildDataTransfers();
    std::string pairs;
    for (const CLangDataTransfer& t : model.GetDataTransfers())
        pairs += Text(model.GetValueText(t.idObjFrom)) + "->" + Text(model.GetValueText(t.idObjTo)) + " ";
    EXPECT_EQ(pairs, "A->HA B->HB ");
}

TEST(SqlAddIn, InsertAndFetchSkipAnUnlinkedPairAndGoOn)
{
    CSqlModel model;
    Build(model, (std::string(kHostFields) + "CREATE TABLE T (A INT, B INT, C INT);"
                                             "INSERT INTO T (A, B, C) VALUES (:NOPE, :HB, :HC);"
                                             "DECLARE C1 CURSOR FOR SELECT A, B FROM T;"
                                             "FETCH C1 INTO :NOPE, :HB;"
                                             "UPDATE T SET A = :HA, B = :NOPE")
                     .c_str());
    LinkHosts(model, {"HA", "HB", "HC"});
    EXPECT_EQ(Transfers(model, FindObject(model, "sql-stat::insert")), "HB->B HC->C ");
    EXPECT_EQ(Transfers(model, FindObject(model, "plsql-stat::fetch")), "B->HB ");
    EXPECT_EQ(Transfers(model, FindObject(model, "sql-stat::update")), "HA->A ");
    EXPECT_EQ(Transfers(model, FindObject(model, "plsql-stat::open")), "");
}

TEST(SqlAddIn, StatementsAreKnownByTheirSymbolName)
{
    CSqlModel model;
    Build(model, "OPEN C1; COMMIT", false);
    EXPECT_TRUE(CSqlAddIn::IsSqlStatement(model, FindObject(model, "plsql-stat::open")));
    EXPECT_TRUE(CSqlAddIn::IsSqlStatement(model, FindObject(model, "sql-stat::commit")));
    EXPECT_FALSE(CSqlAddIn::IsSqlStatement(model, model.GetRoot()));
    EXPECT_FALSE(CSqlAddIn::IsSqlStatement(model, -1));
    EXPECT_EQ(CSqlAddIn::FindDataType("TimeStamp"), SQL_TYPE_TIMESTAMP);
    EXPECT_EQ(CSqlAddIn::FindDataType("bigint"), -1);
}
