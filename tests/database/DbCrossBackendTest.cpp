// The same table files loaded into SQLite and into PostgreSQL give the same
// rows, table by table.
#include "base/StdTextFile.h"
#include "database/DbScript.h"
#include "tests/database/DbDumpTestUtil.h"
#include "tests/database/DbJobTestUtil.h"
#include "tests/database/DbTestUtil.h"

#include <algorithm>

namespace {

using Texts = std::vector<std::string>;

// Loads the dump of the folder as the upload does; the names of its tables.
Texts Upload(CDbDatabase& db, const CStdPath& folder)
{
    Texts tables;
    CStdTextFile file;
    CStdPath path(folder);
    // SetFileName puts a new file name on the same path, so one path object serves for the script
    // and then for each table's data file.
    path.SetFileName("create.sql");
    EXPECT_TRUE(file.Read(path));
    CStdString::CStringArray batches;
    NDbScript::SplitBatches(file.GetText(), batches);
    for (const CStdString& batch : batches)
    {
        // The table must exist before its rows are loaded. The checks are EXPECT because a fatal
        // ASSERT cannot stand in a function that returns a value, so a failed step is reported and
        // the loop goes on.
        EXPECT_TRUE(db.CreateScriptTable(batch)) << db.GetError().GetString();
        CDbTable table;
        CStdString error;
        // The batch is parsed here only for the table's name, which also names its data file:
        // Tbl_Words is loaded from "Tbl_Words.bin".
        NDbScript::ParseCreateTable(batch, table, error);
        tables.push_back(table.GetName().Str());
        path.SetFileName(table.GetName() + ".bin");
        EXPECT_TRUE(db.BulkInsertNative(path, table.GetName(), CStdString())) << db.GetError().GetString();
    }
    return tables;
}

// Every row of a table as text, sorted (the systems sort NULLs apart).
Texts Rows(CDbDatabase& db, const std::string& table)
{
    Texts rows;
    CDbRecordSet* pRecords = db.NewRecordSet();
    EXPECT_TRUE(pRecords->Open(CStdString(("SELECT * FROM " + table).c_str()))) << pRecords->GetError().GetString();
    for (; pRecords->HasRow(); pRecords->MoveNext())
    {
        std::string row;
        for (int i = 0; i < pRecords->GetFieldCount(); ++i)
        {
            CDbVariant value;
            pRecords->GetFieldValue(i, value);
            // A NULL becomes the word NULL and an empty text leaves nothing before the bar, so the
            // two stay apart in the comparison.
            row += (value.nKind == DBVAR_NULL ? std::string("NULL") : value.GetText().Str()) + "|";
        }
        rows.push_back(row);
    }
    pRecords->Release();
    // The query has no ORDER BY, so the order of the rows is up to each system. Sorting compares
    // the text, which puts "10|" before "2|", but does so alike for both.
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(DbCrossBackend, TheSameTableFilesGiveTheSameRowsOnSqliteAndPostgresql)
{
    const CStdString pg = dbtest::PgConnectString();
    if (pg.IsEmpty())
    {
        if (dbtest::PgRequired())
            FAIL() << "MIGRIX_TEST_PG_REQUIRED=1 but MIGRIX_TEST_PG names no PostgreSQL server";
        GTEST_SKIP() << "no PostgreSQL server: MIGRIX_TEST_PG is not set";
    }
    migrix_test::TempDir temp("migrix-cross-");
    const CStdPath mixed(temp.File("mixed/"), true);
    const CStdPath analysis(temp.File("analysis/"), true);
    // The rows repeat patterns by the remainders of 3, 4, 5 and 50, and 300 is the smallest count
    // that goes through all their combinations.
    dbtest::WriteDump(mixed, 300);
    std::filesystem::create_directories(temp / "analysis");
    dbtest::WriteAnalysisDump(analysis);

    const CStdString name = dbtest::UniqueName("cross");
    CDbDatabase sqlite, postgres;
    ASSERT_TRUE(sqlite.Connect(CStdString::StdFormat("Driver=SQLite3;Database=%s/x.db", temp.Path().c_str())));
    ASSERT_TRUE(postgres.Connect(pg)) << postgres.GetError().GetString();
    Texts tables;
    for (CDbDatabase* pDb : {&sqlite, &postgres})
    {
        ASSERT_TRUE(pDb->CreateDatabase(name, true, CStdString())) << pDb->GetError().GetString();
        ASSERT_TRUE(pDb->Use(name));
        // The second pass overwrites the list of the first, so it ends with the names of one
        // upload, not of both.
        tables = Upload(*pDb, mixed);
        const Texts more = Upload(*pDb, analysis);
        tables.insert(tables.end(), more.begin(), more.end());
    }
    // Three tables come from the mixed dump and the other 13 from the analysis dump.
    ASSERT_EQ(tables.size(), 16u);
    for (const std::string& table : tables)
    {
        const Texts rows = Rows(sqlite, table);
        // Two empty results would be equal as well, so the rows must be there before the
        // comparison means anything.
        EXPECT_FALSE(rows.empty()) << table;
        // EXPECT lets the loop go on after a difference, so that the other tables are compared too
        // and the schema below is still dropped.
        EXPECT_EQ(rows, Rows(postgres, table)) << table;
    }
    postgres.ExecuteSql(CStdString::StdFormat("DROP SCHEMA %s CASCADE", name.GetString()));
}

} // namespace
