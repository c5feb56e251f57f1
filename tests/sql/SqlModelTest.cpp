// The SQL language object and the SQL model: vocabulary, settings, hooks
// and the data view built from real DDL.
#include "SqlTestUtil.h"

#include "base/StdTextFile.h"
#include "languages/sql/SqlAddIn.h"
#include "languages/sql/SqlLanguage.h"
#include "languages/sql/SqlLinker.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/lang/LangNode.h"
#include "tests/common/VocabularyTestUtil.h"

#include <memory>

using sql_test::Build;
using sql_test::Text;

namespace {

// The first object whose symbol text and value text are the ones given
// (value empty: any value).
int FindObject(const CTorvaModel& model, const char* symbol, const char* value = "")
{
    // Objects are walked in index order and references are not skipped, so when a name is both
    // declared and used, the lower index wins. Sources that declare a name before using it
    // therefore get the declaration. The result is -1 when nothing matches.
    for (int i = 0; i < model.GetObjectCount(); ++i)
        if (model.GetSymbolText(i) == symbol && (*value == '\0' || model.GetValueText(i) == value))
            return i;
    return -1;
}

} // namespace

TEST(SqlModel, VocabularyPositionsAreTheIdsOfEveryModel)
{
    // The SQL_SYM_ and SQL_VAL_ constants double as positions in these lists. A name inserted in
    // the middle would shift the ids behind it, which the sizes and the sampled positions are
    // there to notice.
    CSqlModel model;
    CStdArray<CStdString> symbols;
    model.GetSymbolNames(symbols);
    ASSERT_EQ(symbols.GetSize(), 128);
    EXPECT_EQ(Text(symbols[89]), "order-by");
    EXPECT_EQ(Text(symbols[93]), "select");
    EXPECT_EQ(Text(symbols[127]), "with");
    CStdArray<CStdString> values;
    model.GetValueNames(values);
    ASSERT_EQ(values.GetSize(), 19);
    EXPECT_EQ(Text(values[14]), "system-variable");

    // A built model interns them at these positions; new names follow.
    Build(model, "SELECT A FROM T ORDER BY A");
    // A symbol is looked up by two parts. "select" with an empty second part and "sql-stat" with
    // "select" are different symbols with different ids.
    EXPECT_EQ(model.GetSymbolTable().FindSymbol("order-by", ""), SQL_SYM_ORDER_BY);
    EXPECT_EQ(model.GetSymbolTable().FindSymbol("select", ""), SQL_SYM_SELECT);
    EXPECT_EQ(model.GetSymbolTable().FindSymbol("sql-stat", "select"), SQL_SYM_STAT_SELECT);
    EXPECT_EQ(model.GetValueTable().FindValue("system-variable"), SQL_VAL_SYSTEM_VARIABLE);
    // "column" is not in the fixed vocabulary, so its id must lie at or beyond the count; a
    // smaller one would mean it had taken a reserved position.
    EXPECT_GE(model.GetSymbolTable().FindSymbol("column", ""), SQL_SYMBOL_COUNT);
}

TEST(SqlVocabulary, EveryIdNamesItsText)
{
    using migrix_test::ExpectVocabulary;
    CSqlModel model;
    CStdArray<CStdString> names;
    model.GetSymbolNames(names);
    // The list file is included with its macro defined to produce one row per entry: the id's
    // number, its spelling and its text. An entry SQL_SYMBOL(ORDER_BY, "order-by") becomes
    // {SQL_SYM_ORDER_BY, "ORDER_BY", "order-by"}. Those rows are checked against the names the
    // model reports, so list and model cannot drift apart.
    ExpectVocabulary(
        {
#define SQL_SYMBOL(id, text) {SQL_SYM_##id, #id, text},
#include "languages/sql/SqlSymbols.def"
#undef SQL_SYMBOL
        },
        names);
    // The same array serves the next list, so it is emptied first to keep symbol names out of the
    // comparison of values.
    names.RemoveAll();
    model.GetValueNames(names);
    ExpectVocabulary(
        {
#define SQL_VALUE(id, text) {SQL_VAL_##id, #id, text},
#include "languages/sql/SqlValues.def"
#undef SQL_VALUE
        },
        names);
    names.RemoveAll();
    CSqlLinker().GetLinkSymbols(names);
    ExpectVocabulary(
        {
#define SQL_LINK_SYMBOL(id, text) {SQL_LINK_##id, #id, text},
#include "languages/sql/SqlLinkSymbols.def"
#undef SQL_LINK_SYMBOL
        },
        names);
    ExpectVocabulary(
        {
#define SQL_DATA_TYPE(id, text) {SQL_TYPE_##id, #id, text},
#include "languages/sql/SqlDataTypes.def"
#undef SQL_DATA_TYPE
        },
        CSqlLanguage().GetNames(), {"EXCEPTION"});
}

TEST(SqlLanguage, SettingsAndTheSixteenDataTypes)
{
    CSqlLanguage language(54, "Sql");
    EXPECT_EQ(language.GetLanguageId(), 54);
    EXPECT_EQ(Text(language.GetName()), "Sql");
    EXPECT_EQ(Text(language.GetDisplayName()), "SQL");
    EXPECT_EQ(language.GetValue(), -1);
    EXPECT_FALSE(language.IsCaseSensitive());
    EXPECT_EQ(language.GetCodeArchitecture(), 4);
    EXPECT_EQ(language.GetCategory(), 1);
    EXPECT_EQ(language.GetDataArchitecture(), 4);
    EXPECT_EQ(language.GetLocPerFunctionPoint(), 45);
    EXPECT_DOUBLE_EQ(language.GetHoursPerFunctionPoint(), 5.0);

    // The order is checked as well as the spelling: "char" has to stand at index 2 and "decimal"
    // at index 5.
    const char* expected[] = {"binary-integer", "boolean", "char", "clob",     "date",   "decimal",
                              "exeption",       "integer", "long", "long-raw", "number", "raw",
                              "smallint",       "varchar", "time", "timestamp"};
    // Round 0 sees the list as constructed, rounds 1 and 2 see it after one and two resets. A
    // Reset that appended the names again would give 32 instead of 16.
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_EQ(language.GetNames().GetSize(), 16) << round;
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(Text(language.GetNames()[i]), expected[i]);
        language.Reset();
    }

    // The clone is taken after the third Reset, so its 16 names also cover that last call. The
    // cast shows that the copy is a CSqlLanguage and not just its base; the pointer is used next,
    // hence the ASSERT.
    std::unique_ptr<CTorvaLanguage> clone(language.Clone());
    auto* pSql = dynamic_cast<CSqlLanguage*>(clone.get());
    ASSERT_NE(pSql, nullptr);
    EXPECT_EQ(pSql->GetNames().GetSize(), 16);

    // The model it makes folds names to upper case whatever the language says.
    language.SetCaseSensitive(true);
    // Both flags are now set on the language, yet the model created from it must report false for
    // both.
    language.SetLowerCase(true);
    std::unique_ptr<CTorvaModel> model(language.CreateModel());
    auto* pModel = dynamic_cast<CSqlModel*>(model.get());
    ASSERT_NE(pModel, nullptr);
    EXPECT_FALSE(pModel->IsCaseSensitive());
    EXPECT_FALSE(pModel->IsLowerCase());
    // The flag is set on the model itself here, and Clear has to bring it back to false.
    pModel->SetCaseSensitive(true);
    pModel->Clear();
    EXPECT_FALSE(pModel->IsCaseSensitive());
    std::unique_ptr<CTorvaLinker> linker(language.CreateLinker());
    EXPECT_NE(dynamic_cast<CSqlLinker*>(linker.get()), nullptr);
}

TEST(SqlModel, PackageRoutinesWithoutBodyAreNotLinkable)
{
    CSqlModel model;
    // No parser runs in this test, so the vocabulary is interned by hand before the SQL_SYM_
    // constants are used as symbol ids.
    model.InternSymbolNames();
    const int root = model.CreateDefinition(-1, SQL_SYM_SQL);
    const int package = model.CreateDeclaration(root, SQL_SYM_PACKAGE);
    const int announced = model.CreateDeclaration(package, SQL_SYM_FUNCTION);
    const int withBody = model.CreateDeclaration(package, SQL_SYM_PROCEDURE);
    model.CreateDefinition(withBody, SQL_SYM_CODE_BLOCK);
    const int outside = model.CreateDeclaration(root, SQL_SYM_FUNCTION);
    const int orderBy = model.CreateDefinition(root, SQL_SYM_ORDER_BY);
    // Two conditions must meet to make a routine unlinkable: it stands in a package and has no
    // code block. The function in the package meets both. The procedure beside it has a block, and
    // the function under the root has none but is outside a package, so these two stay linkable.
    EXPECT_FALSE(model.IsLinkable(announced));
    EXPECT_TRUE(model.IsLinkable(withBody));
    EXPECT_TRUE(model.IsLinkable(outside));
    EXPECT_TRUE(model.IsLinkable(orderBy)); // a plain definition, linkable for SQL
    EXPECT_FALSE(model.IsLinkable(root));
    // The category does not depend on linkability: the announced function still counts as a block.
    EXPECT_EQ(model.GetObjectCategory(announced), LANG_CATEGORY_BLOCK);
    // The code block has no children of its own; its presence under the procedure is enough to
    // make the procedure non-empty.
    EXPECT_TRUE(model.IsNonEmptyBlock(withBody));
    EXPECT_TRUE(model.IsProgramUnit(package));
    // A function gets call node kind 1, while a package, though a program unit, gets -1.
    EXPECT_EQ(model.GetCallNodeKind(outside), 1);
    EXPECT_EQ(model.GetCallNodeKind(package), -1);
}

TEST(SqlModel, CategoriesAndStatementTests)
{
    CSqlModel model;
    model.InternSymbolNames();
    const int root = model.CreateDefinition(-1, SQL_SYM_SQL);
    const int plsqlIf = model.CreateDefinition(root, SQL_SYM_PLSQL_IF);
    const int sqlIf = model.CreateDefinition(root, SQL_SYM_SQL_IF);
    // The two else nodes have the same symbol and differ only in their parent. Under the PL/SQL if
    // the category is 2, under the SQL if it is -1, so the category cannot be read from the symbol
    // alone. Both are decisions all the same.
    const int elseUnderPlsql = model.CreateDefinition(plsqlIf, SQL_SYM_ELSE);
    const int elseUnderSql = model.CreateDefinition(sqlIf, SQL_SYM_ELSE);
    const int select = model.CreateDefinition(root, SQL_SYM_STAT_SELECT);
    const int fetch = model.CreateDefinition(root, SQL_SYM_STAT_FETCH);
    const int loop = model.CreateDefinition(root, SQL_SYM_STAT_LOOP);
    const int add = model.CreateDefinition(root, SQL_SYM_EXPR_ADD);
    // The three answers are independent of each other. A fetch is a statement with category 0, a
    // loop is statement and decision at once, and an else with category 2 is a decision but no
    // statement.
    const struct
    {
        int object;
        int category;
        bool statement;
        bool decision;
    } cases[] = {{elseUnderPlsql, 2, false, true}, {elseUnderSql, -1, false, true}, {select, 11, true, false},
                 {fetch, 0, true, false},          {loop, 3, true, true},           {plsqlIf, 1, true, true},
                 {add, -1, false, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(model.GetObjectCategory(c.object), c.category) << Text(model.GetSymbolText(c.object));
        EXPECT_EQ(model.IsStatement(c.object), c.statement) << Text(model.GetSymbolText(c.object));
        EXPECT_EQ(model.IsDecision(c.object), c.decision) << Text(model.GetSymbolText(c.object));
    }
    EXPECT_TRUE(model.IsExpression(add));
    EXPECT_FALSE(model.IsExpression(select));
    // A bare "sql-stat" is a statement as well.
    const int bare = model.CreateDefinitionByName(root, "sql-stat", "");
    // The second part of this symbol is empty, so a test against the ids of the specific
    // statements alone would miss it.
    EXPECT_TRUE(model.IsStatement(bare));
    EXPECT_TRUE(model.IsCommentable(bare));
}

TEST(SqlModel, RelevantNodesAndOwnersInTheLinkerView)
{
    CSqlModel model;
    Build(model, "CREATE TABLE T (A INT);"
                 "CREATE VIEW V (X) AS SELECT A FROM T;"
                 "DECLARE C1 CURSOR FOR SELECT A + 1 AS Q FROM T E");
    std::unique_ptr<CTorvaLinkerView> view(model.GetLinkerView(false, false));
    // Objects and nodes are numbered separately. The calls below take node indexes, so each object
    // index is translated through the view first.
    auto node = [&](int object) { return view->FindNodeByObject(object, model.GetModelId()); };
    const int q = node(FindObject(model, "attribute", "Q"));
    const int e = node(FindObject(model, "alias", "E"));
    const int x = node(FindObject(model, "attribute", "X"));
    const int a = node(FindObject(model, "field", "A"));
    ASSERT_NE(q, -1);
    ASSERT_NE(e, -1);
    // A named select column counts as relevant although its cursor has no stored table behind it;
    // the alias of a FROM clause does not count.
    EXPECT_TRUE(model.IsNodeRelevant(*view, q, true));
    EXPECT_FALSE(model.IsNodeRelevant(*view, e, true));
    EXPECT_TRUE(model.IsNodeRelevant(*view, a, true));

    CStdArray<int> owners;
    // A view column is owned by its view and a table column by its table. For the cursor's column
    // the array still has an entry, and that entry is -1, so callers must test the value and not
    // just the size. The array is reused: reading index 0 after the later calls also shows that
    // they replace the earlier owner instead of appending.
    model.GetOwnerNodes(view.get(), x, owners);
    ASSERT_EQ(owners.GetSize(), 1);
    EXPECT_EQ(owners[0], node(FindObject(model, "view", "V")));
    model.GetOwnerNodes(view.get(), a, owners);
    EXPECT_EQ(owners[0], node(FindObject(model, "table", "T")));
    model.GetOwnerNodes(view.get(), q, owners);
    EXPECT_EQ(owners[0], -1);
}

// Lengths are in bits, eight per character; a date is ten characters. The
// type text is compared without case: the source's "DATE" is the list's
// "date" (it used to give -1).
TEST(SqlModel, DataViewGivesColumnTypesAndLengths)
{
    CSqlModel model;
    Build(model, "CREATE TABLE T (A CHAR(10), B DECIMAL(9, 2), C DATE, D date, E BIGINT, F INTEGER,"
                 " G VARCHAR(0));"
                 "DECLARE C1 CURSOR FOR SELECT A + 1 AS Q FROM T");
    model.CreateDataView();
    const CLangDataView& view = model.GetDataView();
    // CHAR(10) gives 10 * 8 = 80 and DECIMAL(9, 2) gives 9 * 8 = 72, with the 2 kept apart as
    // decimals. BIGINT is not among the sixteen type names, so its type is -1, but it still gets a
    // length of 32. VARCHAR(0) also ends at 32 and not at 0.
    struct
    {
        const char* column;
        int type;
        int length;
        int decimals;
    } cases[] = {{"A", SQL_TYPE_CHAR, 80, 0},
                 {"B", SQL_TYPE_DECIMAL, 72, 2},
                 {"C", SQL_TYPE_DATE, 80, 0},
                 {"D", SQL_TYPE_DATE, 80, 0},
                 {"E", -1, 32, 0},
                 {"F", SQL_TYPE_INTEGER, 32, 0},
                 {"G", SQL_TYPE_VARCHAR, 32, 0}};
    for (const auto& c : cases)
    {
        const int object = FindObject(model, "field", c.column);
        // Carriers have their own numbering, so the column's carrier is searched by object.
        // Without a match the index stays -1, and the ASSERT stops the test before it is used.
        int carrier = -1;
        for (int i = 0; i < view.GetCarrierCount(); ++i)
            if (model.GetDataView().GetCarrier(i).idObj == object)
                carrier = i;
        ASSERT_NE(carrier, -1) << c.column;
        const CLangDataCarrier& k = model.GetDataView().GetCarrier(carrier);
        EXPECT_EQ(k.iType, c.type) << c.column;
        EXPECT_EQ(k.nLength, c.length) << c.column;
        // For these columns both length fields must hold the same number.
        EXPECT_EQ(k.nLengthLog, c.length) << c.column;
        EXPECT_EQ(k.nDecimals, c.decimals) << c.column;
    }
    // The cursor and its named column have carriers too.
    int cursorColumns = 0;
    // Carriers are counted, not merely searched, so a second carrier for Q would fail the test
    // just as a missing one would.
    const int q = FindObject(model, "attribute", "Q");
    for (int i = 0; i < view.GetCarrierCount(); ++i)
        cursorColumns += model.GetDataView().GetCarrier(i).idObj == q ? 1 : 0;
    EXPECT_EQ(cursorColumns, 1);
}

TEST(SqlModel, SampleDdlBuildsTablesViewsAndLinks)
{
    CStdTextFile file;
    ASSERT_TRUE(file.ReadFile(MIGRIX_SAMPLES_DIR "/portfolio/1.4 - DDL/BANK.sql"));
    CSqlModel model;
    Build(model, file.GetText().GetString());
    int tables = 0;
    int fields = 0;
    for (int i = 0; i < model.GetObjectCount(); ++i)
    {
        // Linked references take the symbol of their declaration. Without this filter, mentions of
        // a table or column elsewhere in the DDL would add to the counts.
        if (!model.IsDeclaration(i))
            continue;
        tables += model.GetSymbolId(i) == SQL_SYM_TABLE ? 1 : 0;
        fields += model.GetSymbolId(i) == SQL_SYM_FIELD ? 1 : 0;
    }
    EXPECT_EQ(tables, 2);
    EXPECT_EQ(fields, 10);
    EXPECT_NE(FindObject(model, "view", "ACTIVE_ACCOUNT"), -1);
    EXPECT_NE(FindObject(model, "index", "XACCOUNT1"), -1);
    EXPECT_NE(FindObject(model, "tablespace", "ACCTTS"), -1);
    EXPECT_NE(FindObject(model, "stogroup", "BANKSG"), -1);
    // The view's WHERE column is linked to the table's column.
    const int status = FindObject(model, "field", "ACCT_STATUS");
    // Links are compared by object index, so a reference to a column of the same name in another
    // table would not count. Exactly one reference may point at this column.
    int linked = 0;
    for (int i = 0; i < model.GetObjectCount(); ++i)
        linked += model.IsReference(i) && model.GetLinkedObject(i) == status ? 1 : 0;
    EXPECT_EQ(linked, 1);
}

// After linking, a view column gets the length of the table column its
// query selects (the carrier size of that column's node).
TEST(SqlModel, ViewColumnsTakeTheLengthOfTheirTableColumns)
{
    CSqlModel model;
    Build(model, "CREATE TABLE T (A CHAR(10), B INT); CREATE VIEW V (X, Y) AS SELECT A, B + 1 FROM T");
    model.CreateDataView();
    std::unique_ptr<CTorvaLinkerView> view(model.GetLinkerView(false, false));
    const int a = FindObject(model, "field", "A");
    // The carrier size is a member of CLangNode, not reachable through the view's node type, hence
    // the cast. A pointer cast is used so that a node of another type fails the ASSERT instead of
    // throwing.
    auto* pNode = dynamic_cast<CLangNode*>(&view->GetNode(view->FindNodeByObject(a, model.GetModelId())));
    ASSERT_NE(pNode, nullptr);
    // The table column's own carrier is 80 long (10 * 8), so 123 can reach the view column only by
    // way of this node.
    pNode->nCarrierSize = 123;
    // The hook is called directly, without a linker pass. It reads the node's size and updates
    // existing carriers, so the data view and the size must both be in place before it.
    model.OnLinked(view.get());
    // A missing carrier yields -1, which none of the expected lengths equals.
    auto lengthOf = [&](int object) {
        for (int i = 0; i < model.GetDataView().GetCarrierCount(); ++i)
            if (model.GetDataView().GetCarrier(i).idObj == object)
                return model.GetDataView().GetCarrier(i).nLength;
        return -1;
    };
    // X selects A directly and takes over 123. Y is B + 1, an expression and not a column, so its
    // 32 stays. A itself keeps 80: the node's size is not written back to the table column.
    EXPECT_EQ(lengthOf(FindObject(model, "attribute", "X")), 123);
    EXPECT_EQ(lengthOf(FindObject(model, "attribute", "Y")), 32); // a computed column keeps its own
    EXPECT_EQ(lengthOf(a), 80);
}

// Variables and constants count for linking inside packages and types, or
// when a property marks them as system variables.
TEST(SqlModel, SystemVariablesAndPackageMembersAreRelevant)
{
    CSqlModel model;
    model.InternSymbolNames();
    // Values are addressed by id below, so their names have to be interned as the symbol names
    // are.
    model.InternValueNames();
    const int root = model.CreateDefinition(-1, SQL_SYM_SQL);
    const int procedure = model.CreateScopeDeclaration(root, SQL_SYM_PROCEDURE);
    const int local = model.CreateDeclaration(procedure, SQL_SYM_VARIABLE);
    const int system = model.CreateDeclaration(procedure, SQL_SYM_VARIABLE);
    // This property is the only difference between the two variables of the procedure, and it
    // alone turns the answer from false to true.
    model.CreateValueById(system, SQL_VAL_SYSTEM_VARIABLE, SQL_SYM_PROPERTY);
    const int package = model.CreateScopeDeclaration(root, SQL_SYM_PACKAGE);
    const int member = model.CreateDeclaration(package, SQL_SYM_CONSTANT);
    const int index = model.CreateDeclaration(root, SQL_SYM_INDEX);
    // The view is made once the model is complete, so that each object created above can be found
    // as a node.
    std::unique_ptr<CTorvaLinkerView> view(model.GetLinkerView(false, false));
    auto node = [&](int object) { return view->FindNodeByObject(object, model.GetModelId()); };
    // The constant needs no property because it stands in a package. The procedure is relevant by
    // itself; the index is not, although it is a declaration directly under the root.
    const struct
    {
        int object;
        bool relevant;
    } cases[] = {{local, false}, {system, true}, {member, true}, {procedure, true}, {index, false}};
    for (const auto& c : cases)
        EXPECT_EQ(model.IsNodeRelevant(*view, node(c.object), true), c.relevant) << c.object;
    CStdArray<int> owners;
    // A procedure does not own its local variable, so the entry is -1, whereas the package is the
    // owner of its constant.
    model.GetOwnerNodes(view.get(), node(local), owners);
    EXPECT_EQ(owners[0], -1);
    model.GetOwnerNodes(view.get(), node(member), owners);
    EXPECT_EQ(owners[0], node(package));
}

// Select columns without AS: a plain column keeps an empty name, a computed
// one takes its expression's value; neither leaves an object in error, so
// the model job's consistency check passes.
TEST(SqlModel, SelectColumnsWithoutAsLeaveNoObjectInError)
{
    // The sources cover plain columns, a column qualified by its table, a plain column next to a
    // computed one, and a select outside a view that mixes a bare column with one named by AS.
    for (const char* text : {"CREATE TABLE T (A INT, B INT); CREATE VIEW V (X, Y) AS SELECT A, B FROM T",
                             "CREATE TABLE T (A INT); CREATE VIEW V (X) AS SELECT T.A FROM T",
                             "CREATE TABLE T (A INT); CREATE VIEW V (X, Y) AS SELECT A, A + 1 FROM T",
                             "SELECT A, B AS C FROM T WHERE A = 1"})
    {
        SCOPED_TRACE(text);
        CSqlModel model;
        Build(model, text);
        CTorvaModel::CBoolArray fatal;
        CTorvaModel::CIntArray objects;
        CTorvaModel::CStringArray messages;
        // The three arrays are filled side by side. Only the messages are judged here, joined into
        // one string so that a failure prints all of them together with the model's dump.
        model.IsConsistent(fatal, objects, messages);
        std::string found;
        for (int i = 0; i < messages.GetSize(); ++i)
            found += Text(messages[i]) + "\n";
        EXPECT_EQ(found, "") << sql_test::Dump(model);
    }
}
