// The analysis schema: the 44 core tables with their columns, keys and
// indexes as the database's readers expect them, and the scripts a dump of
// an empty workspace writes.
#include "database/DbLoader.h"
#include "database/DbSchema.h"
#include "model/lang/LangHyperModel.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

// A table as the schema fixes it: the number of columns, the key columns
// (a trailing '!': in the column text) and the number of indexes.
struct SExpectedTable
{
    // The name without the "Tbl_" prefix that the table files and the scripts put in front of it.
    const char* pszName;
    int nColumns;
    // Key columns without their "Fld_" prefix, joined by commas in column order; empty for a table
    // without a key.
    const char* pszKey;
    // The primary key is not counted: DataTypes has a two-column key and 0 indexes.
    int nIndexes;
};

// The order is part of the expectation: entry i is compared with core table i, and the DBT_
// constants index that same array. A new table therefore needs its row at the matching position,
// and the totals of 44 tables and 28 added keys further down change with it.
const SExpectedTable s_expected[] = {
    {"Comment", 7, "SrcId,SrcIndex", 2},
    {"CommentStrings", 5, "ComId", 1},
    {"CodeStatements", 9, "SrcId,CsId", 2},
    {"CallTreeExt", 13, "", 4},
    {"CallTreeInt", 13, "", 3},
    {"DataCarriers", 27, "DcId", 7},
    {"DataCarrierElems", 2, "", 2},
    {"DataCarrierHierarchy", 4, "", 1},
    {"Declarations", 8, "DeclId", 3},
    {"DataTransfer", 12, "SrcId,DtId", 4},
    {"DataTransferExt", 3, "", 3},
    {"DataTypes", 3, "LangId,TypeCd", 0},
    {"FlowChart", 2, "SrcId", 0},
    {"FlowChartUnit", 3, "ObjId", 1},
    {"DuplicatedGroupsTmp", 4, "GroupId", 0},
    {"HyperLinks", 3, "ObjId,ObjIdOcc", 0},
    {"Identifiers", 2, "ValId", 0},
    {"Includes", 9, "", 2},
    {"Languages", 11, "LangId", 1},
    {"McCabe", 1, "ObjId", 0},
    {"MemoryElements", 7, "MemId", 5},
    {"MemoryGroups", 2, "GroupId", 0},
    {"MetricsOrgMainUnitsExt", 19, "", 0},
    {"MetricsOrgSources", 5, "", 3},
    {"MetricsOrgUnits", 22, "", 5},
    {"MetricsProjects", 3, "ProjectNr", 0},
    {"Objects", 23, "ObjId!", 9},
    {"OrgSources", 8, "OrgSrcId", 2},
    {"RunUnits", 2, "RunId,ObjIdUnit", 0},
    {"Scopes", 6, "ScopeId", 1},
    {"SequenceExtTmp", 2, "", 0},
    {"SequenceList", 14, "SeqId", 1},
    {"SequenceFlowList", 2, "", 2},
    {"SequenceListOrg", 5, "SeqId", 1},
    {"SourcePairsDup", 5, "", 2},
    {"Sources", 13, "SrcId", 2},
    {"StartUnits", 2, "ObjId,RunId", 0},
    {"Symbols", 5, "SymId", 2},
    {"SymbolAlias", 3, "LangId,SymName", 0},
    {"TableInformation", 5, "Table", 0},
    {"Tokens", 7, "", 4},
    {"Values", 4, "ValId", 0},
    {"Words", 2, "WordId!", 1},
    {"WordLocation", 5, "LocId!", 2},
};

// Rebuilds the key in the spelling of s_expected from the flags on the columns, so Words gives
// "WordId!" and Comment gives "SrcId,SrcIndex". The names come out in column order, whatever order
// the key was described in.
std::string KeyOf(const CDbTable& table)
{
    std::string key;
    bool bInline = false;
    for (int i = 0; i < table.GetColumnCount(); ++i)
    {
        const CDbColumn& column = table.GetColumn(i);
        if (!column.bPrimaryKey)
            continue;
        // Mid(4) drops the "Fld_" that starts the column names.
        key += (key.empty() ? "" : ",") + column.strName.Mid(4).Str();
        // Each key column overwrites the flag. That is enough because an inline key has a single
        // column; the notation refuses "A,B!".
        bInline = column.bInlineKey;
    }
    return bInline ? key + "!" : key;
}

// Counts the occurrences of part in text. The search resumes one character after each hit, so
// overlapping hits count too: "aa" is found twice in "aaa".
int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(DbSchemaTest, EveryCoreTableHasTheColumnsKeyAndIndexesOfTheSchema)
{
    int nCore = 0;
    const SDbTableSpec* pCore = DbGetCoreTables(nCore);
    // These two checks are fatal because the loop below indexes both arrays up to nCore; a shorter
    // one would be read past its end.
    ASSERT_EQ(nCore, 44);
    ASSERT_EQ(static_cast<int>(std::size(s_expected)), nCore);
    std::set<int> created;
    for (int i = 0; i < nCore; ++i)
    {
        SCOPED_TRACE(s_expected[i].pszName);
        EXPECT_STREQ(pCore[i].pszName, s_expected[i].pszName);
        CDbTable table;
        ASSERT_TRUE(DbDefineTable(table, pCore[i]));
        EXPECT_EQ(table.GetColumnCount(), s_expected[i].nColumns);
        EXPECT_EQ(KeyOf(table), s_expected[i].pszKey);
        EXPECT_EQ(table.GetIndexCount(), s_expected[i].nIndexes);
        for (int c = 0; c < table.GetColumnCount(); ++c)
        {
            const CDbColumn& column = table.GetColumn(c);
            EXPECT_FALSE(column.bNullable) << column.strName.Str();
            // The one identity column of the schema.
            EXPECT_EQ(column.bIdentity, i == DBT_DATA_TRANSFER && column.strName == "Fld_DtId") << column.strName.Str();
        }
        // A table can have only one clustered index, and the index script gives that place to the
        // primary key.
        for (int x = 0; x < table.GetIndexCount(); ++x)
            EXPECT_EQ(table.GetIndex(x).nKind, DBINDEX_NONCLUSTERED);
        created.insert(pCore[i].iCreated);
    }
    // The order of creation numbers every table once, HashCodes last.
    EXPECT_EQ(created.size(), 44u);
    // 44 distinct numbers with 1 as the smallest and 44 as the largest leave no gap, so the order
    // runs from 1 to 44 without a repeat.
    EXPECT_EQ(*created.begin(), 1);
    EXPECT_EQ(*created.rbegin(), 44);
    EXPECT_EQ(DbGetHashCodesTable().iCreated, 45);
}

TEST(DbSchemaTest, TypesWidthsAndIndexNamesFollowTheNotation)
{
    int nCore = 0;
    const SDbTableSpec* pCore = DbGetCoreTables(nCore);
    CDbTable words, objects, tokens, languages;
    ASSERT_TRUE(DbDefineTable(words, pCore[DBT_WORDS]));
    ASSERT_TRUE(DbDefineTable(objects, pCore[DBT_OBJECTS]));
    ASSERT_TRUE(DbDefineTable(tokens, pCore[DBT_TOKENS]));
    ASSERT_TRUE(DbDefineTable(languages, pCore[DBT_LANGUAGES]));
    EXPECT_EQ(words.GetColumn(1).nType, DBCOL_VARCHAR);
    // The loader's constants and the schema's widths must agree, here for words and below for
    // symbol names; changing one means changing the other.
    EXPECT_EQ(words.GetColumn(1).nSize, CDbLoader::WORD_WIDTH);
    // This lookup takes the bare column name, while FindColumn below expects it with "Fld_".
    EXPECT_EQ(DbGetColumnWidth(pCore[DBT_SYMBOLS], "Name"), CDbLoader::SYMBOL_NAME_WIDTH);
    EXPECT_EQ(objects.GetColumn(objects.FindColumn("Fld_Decl")).nType, DBCOL_BIT);
    EXPECT_EQ(languages.GetColumn(languages.FindColumn("Fld_HourPerFp")).nType, DBCOL_FLOAT);
    // An index is named "Ix_" plus its columns run together, here SymId and SrcId. Its position
    // follows the table's description, so reordering the indexes there breaks these lookups.
    EXPECT_EQ(objects.GetIndex(3).strName, "Ix_SymIdSrcId");
    EXPECT_EQ(objects.GetIndex(3).keys.GetSize(), 2);
    // Tokens: two indexes on SrcId and two on OrgSrcId, one of each with
    // INCLUDE columns.
    EXPECT_EQ(tokens.GetIndex(2).strName, "Ix_SrcIdExpIndexExpLenType");
    // The name holds the included columns as well: SrcId is the key, and ExpIndex, ExpLen and Type
    // are the three includes.
    EXPECT_EQ(tokens.GetIndex(2).includes.GetSize(), 3);
    EXPECT_EQ(tokens.GetIndex(3).strName, "Ix_OrgSrcIdOrgIndexOrgLenType");
    // A description the notation does not read is refused.
    CDbTable bad;
    // Each of the four descriptions breaks one thing: an unknown suffix X after the colon, a key
    // column C that is not among the columns, an inline mark on a two-column key, and an index
    // whose parenthesis is not closed.
    EXPECT_FALSE(DbDefineTable(bad, {0, "Bad", 1000, "A:X", "", ""}));
    EXPECT_FALSE(DbDefineTable(bad, {0, "Bad", 1000, "A,B", "C", ""}));
    EXPECT_FALSE(DbDefineTable(bad, {0, "Bad", 1000, "A,B", "A,B!", ""}));
    EXPECT_FALSE(DbDefineTable(bad, {0, "Bad", 1000, "A", "", "A(B"}));
}

// A dump of a workspace without models: the finish still writes both
// scripts, with the core tables in index order.
class DbEmptyDumpTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the loader goes before the model it points to and
    // before the folder that holds its files.
    migrix_test::TempDir temp{"migrix-dbdump-"};
    CLangHyperModel hyper;
    CDbLoader loader;

    CStdPath Dir(const std::string& relative) const
    {
        return CStdPath(CStdString((temp.Path() + "/" + relative).c_str()), true);
    }
    // Called by each test instead of a SetUp, because the output folder and the duplication switch
    // differ. All settings come before Create, which already makes the table files in the output
    // folder and decides by the switch whether HashCodes gets one.
    void Prepare(const CStdPath& output, bool bDuplication)
    {
        // The shell is shared by all tests, and its old messages would disturb a test that counts
        // them.
        CKivRunTimeInfo::GetShell().ResetShell();
        hyper.InitWorkspace(Dir("ws/"));
        loader.SetHyperModel(&hyper);
        loader.SetDuplication(bDuplication);
        loader.SetBaseDirectory(Dir(""));
        loader.SetOutputDirectory(output);
        CStdPath create(output), indices(output);
        create.SetFileName("create.sql");
        indices.SetFileName("indices.sql");
        loader.SetScriptPaths(create, indices);
        // True does not mean that every table file was made: Create also succeeds with a missing
        // output folder and reports the failures as messages.
        ASSERT_TRUE(loader.Create());
    }
    void TearDown() override { CKivRunTimeInfo::GetShell().ResetShell(); }
};

TEST_F(DbEmptyDumpTest, TheScriptsListTheCoreTablesInIndexOrderWithTheirKeys)
{
    std::filesystem::create_directories(temp / "out");
    Prepare(Dir("out/"), true);
    // Looked up before Finish, which removes this file again.
    EXPECT_TRUE(std::filesystem::exists(temp / "out" / "Tbl_HashCodes.bin"));
    ASSERT_TRUE(loader.Finish()) << loader.GetLastError().Str();
    const std::string create = migrix_test::ReadBytes(temp / "out" / "create.sql");
    const std::string indices = migrix_test::ReadBytes(temp / "out" / "indices.sql");
    std::vector<std::string> order;
    // The name is captured up to the opening parenthesis. The regex is a named object because the
    // iterators keep a pointer to it.
    const std::regex table("CREATE TABLE (Tbl_[A-Za-z_]+)\\(");
    for (auto it = std::sregex_iterator(create.begin(), create.end(), table); it != std::sregex_iterator(); ++it)
        order.push_back((*it)[1]);
    // Fatal, since front() and back() need a list that is not empty.
    ASSERT_EQ(order.size(), 44u) << create;
    EXPECT_EQ(order.front(), "Tbl_Comment");
    EXPECT_EQ(order.back(), "Tbl_WordLocation");
    // HashCodes feeds the duplication search: never a table of the database.
    EXPECT_EQ(create.find("HashCodes"), std::string::npos);
    EXPECT_EQ(indices.find("HashCodes"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(temp / "out" / "Tbl_HashCodes.bin"));
    // Objects, Words and WordLocation carry their key in the column text;
    // every other key, two-column ones included, is added by the index script.
    EXPECT_NE(create.find("Fld_ObjId INT NOT NULL PRIMARY KEY"), std::string::npos);
    EXPECT_EQ(Count(create, " PRIMARY KEY"), 3);
    EXPECT_NE(indices.find("CONSTRAINT Pk_Tbl_Comment PRIMARY KEY CLUSTERED(Fld_SrcId, Fld_SrcIndex)"),
              std::string::npos);
    EXPECT_EQ(indices.find("Pk_Tbl_Objects"), std::string::npos);
    // Of the 44 tables 13 have no key and 3 carry it inline, which leaves 28 for this script.
    EXPECT_EQ(Count(indices, "PRIMARY KEY CLUSTERED"), 28);
}

TEST_F(DbEmptyDumpTest, WithoutTheDuplicationSearchNoHashCodesFileIsMade)
{
    std::filesystem::create_directories(temp / "out");
    Prepare(Dir("out/"), false);
    EXPECT_FALSE(std::filesystem::exists(temp / "out" / "Tbl_HashCodes.bin"));
    // Shows that Create did make its files, so the absence of HashCodes comes from the switch
    // alone.
    EXPECT_TRUE(std::filesystem::exists(temp / "out" / "Tbl_Objects.bin"));
    loader.Abandon();
}

TEST_F(DbEmptyDumpTest, ATableThatCannotBeCreatedIsAnError)
{
    // The output folder does not exist: no table file can be made.
    Prepare(Dir("missing/"), false);
    // The failures are read back from the shell's messages, picked by the start of their text so
    // that other messages do not count.
    CStdRunTimeMessageArray messages;
    CKivRunTimeInfo::GetShell().GetMessages(0, messages, false);
    int nErrors = 0;
    for (const CStdRunTimeMessage& message : messages)
        if (message.GetText().StartsWith("Can't create table Tbl_"))
        {
            EXPECT_EQ(message.GetLevel(), STDMSG_ERROR) << message.GetText().Str();
            ++nErrors;
        }
    // One error for each core table: a failure does not keep the remaining tables from being
    // tried. HashCodes adds none because the duplication search is off.
    EXPECT_EQ(nErrors, 44);
    loader.Abandon();
}
