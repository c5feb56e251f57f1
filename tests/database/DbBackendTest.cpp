// The connection on both backends: creating and cleaning the database, the
// dump's scripts and table files, CSV loads and exports, record sets.
#include "base/StdTextFile.h"
#include "database/DbBulk.h"
#include "database/DbCsv.h"
#include "database/DbScript.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/database/DbDumpTestUtil.h"
#include "tests/database/DbTestUtil.h"

#include <algorithm>
#include <filesystem>
#include <sqlite3.h>

namespace {

using dbtest::CBackendTest;
using dbtest::SqliteColumn;
using Texts = std::vector<std::string>;

// Adds the upload of a dump and a table list to the common fixture, which supplies the connection,
// the database name and the temporary folder. GetParam tells which backend a run is for, and the
// tests branch on it where the two systems differ.
class DbBackend : public CBackendTest
{
protected:
    // Runs the scripts of a dump and loads its files, as the upload does.
    void UploadDump(const CStdPath& folder)
    {
        // The order matters: BulkInsertNative refuses a table that CreateScriptTable has not made,
        // and the index script comes last, when the rows are in. The helper returns void because
        // the ASSERT macros require it.
        CStdTextFile file;
        CStdPath path(folder);
        path.SetFileName("create.sql");
        ASSERT_TRUE(file.Read(path));
        CStdString::CStringArray batches;
        NDbScript::SplitBatches(file.GetText(), batches);
        for (const CStdString& batch : batches)
            ASSERT_TRUE(db.CreateScriptTable(batch)) << db.GetError().GetString();
        // Each table file is named after its table, so the name serves both as the file title and
        // as the load target. Tbl_Mixed comes last, which the row count checked after an upload
        // relies on.
        for (const char* pszTable : {"Tbl_Words", "Tbl_DataTransfer", "Tbl_Mixed"})
        {
            path.SetFileName(CStdString(pszTable) + ".bin");
            ASSERT_TRUE(db.BulkInsertNative(path, CStdString(pszTable), CStdString())) << db.GetError().GetString();
        }
        path.SetFileName("indices.sql");
        ASSERT_TRUE(file.Read(path));
        CStdArray<SDbScriptBlock> blocks;
        NDbScript::SplitBlocks(file.GetText(), blocks);
        // Five blocks: Ix_Word, the key and Ix_ObjId of Tbl_DataTransfer, and two for Tbl_Mixed.
        // The key of Tbl_Words is part of its create statement and has no block here.
        ASSERT_EQ(blocks.GetSize(), 5);
        for (const SDbScriptBlock& block : blocks)
            ASSERT_TRUE(db.ExecuteIndexBlock(block.strText))
                << block.strName.GetString() << ": " << db.GetError().GetString();
    }

    Texts Tables()
    {
        // PostgreSQL is asked for the current schema alone, since one server holds the schemas of
        // other users too. The SQLite file holds just this database.
        return Query(GetParam() == dbtest::BACKEND_SQLITE
                         ? "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"
                         : "SELECT tablename FROM pg_tables WHERE schemaname = current_schema() ORDER BY tablename");
    }
};

TEST_P(DbBackend, TheDialectComesFromTheDriversNameOfTheSystem)
{
    EXPECT_EQ(db.GetDialect(), GetParam() == dbtest::BACKEND_SQLITE ? DBDIALECT_SQLITE : DBDIALECT_POSTGRESQL);
    EXPECT_STREQ(db.GetDialectName().GetString(), dbtest::BackendName(GetParam()));
}

// The settings of the embedded database's connection.
using DbEmbedded = DbBackend;

TEST_P(DbEmbedded, CommitsToItsWriteAheadLogAndSortsInItsPageCache)
{
    CreateAndUse();
    EXPECT_EQ(Query("PRAGMA journal_mode"), Texts{"wal"});
    // This setting and the cache size belong to a connection and are not stored in the file, so
    // they have to be read through db itself.
    EXPECT_EQ(Query("PRAGMA synchronous"), Texts{"1"}) << "NORMAL: synced at checkpoints, not at every commit";
    // A negative cache size counts KiB rather than pages: 65536 KiB are 64 MiB.
    EXPECT_EQ(Query("PRAGMA cache_size"), Texts{"-65536"}) << "the index script's sorts stay in memory";
}

TEST_P(DbBackend, CreatingMakesTheMarkerAndCleaningWorksTwiceInARow)
{
    // Clears the message counts, so that the warnings checked at the end come from this test
    // alone.
    CKivRunTimeInfo::GetShell().ResetShell();
    CreateAndUse();
    EXPECT_EQ(Tables().size(), 1u);
    // The second round creates the same names again, which would fail if the first cleaning had
    // left one of them behind.
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        ASSERT_TRUE(db.ExecuteSql("CREATE TABLE Tbl_Extra(Fld_A INTEGER NULL)")) << db.GetError().GetString();
        // The view depends on the table, and PostgreSQL refuses to drop a table while a view still
        // uses it. The cleaning therefore has to cope with dependencies as well as plain tables.
        ASSERT_TRUE(db.ExecuteSql("CREATE VIEW V_Extra AS SELECT Fld_A FROM Tbl_Extra")) << db.GetError().GetString();
        ASSERT_TRUE(db.ExecuteSql("CREATE INDEX Ix_Extra ON Tbl_Extra(Fld_A)")) << db.GetError().GetString();
        ASSERT_TRUE(db.ExecuteSql("INSERT INTO Tbl_Extra VALUES(7)")) << db.GetError().GetString();
        // With true the existing database may be overwritten: its objects go and the marker table
        // is made anew.
        ASSERT_TRUE(db.CreateDatabase(name, true, CStdString())) << db.GetError().GetString();
        ASSERT_TRUE(db.Use(name));
        const Texts tables = Tables();
        ASSERT_EQ(tables.size(), 1u) << "round " << nRound;
        // The case is ignored because PostgreSQL folds unquoted names to lower case.
        EXPECT_EQ(CStdString(tables[0].c_str()).CompareNoCase(DB_MARKER_TABLE), 0);
        if (GetParam() == dbtest::BACKEND_SQLITE)
        {
            // The emptied file: nothing but the marker, still on its log.
            EXPECT_EQ(Query("SELECT type FROM sqlite_master"), Texts{"table"}) << "round " << nRound;
            EXPECT_EQ(Query("PRAGMA journal_mode"), Texts{"wal"}) << "round " << nRound;
        }
    }
    EXPECT_EQ(CKivRunTimeInfo::GetShell().GetLevelCount(STDMSG_WARNING), 0) << "everything could be dropped";
}

// A database file that cannot be written (here opened read-only, as a file
// without write permission is to anyone but root): one error that names the
// file and the reason, before anything is dropped; the file keeps its tables.
TEST_P(DbEmbedded, AFileThatCannotBeWrittenIsOneErrorNamingItAndWhy)
{
    CreateAndUse();
    ASSERT_TRUE(db.ExecuteSql("CREATE TABLE Tbl_Extra(Fld_A INTEGER NULL)")) << db.GetError().GetString();
    // The file is opened a second time below, so the fixture's own connection is closed first and
    // made again at the end to look at the tables.
    db.Close();
    // Has to match the place where the fixture puts its database, as the error message is compared
    // with this exact path.
    const std::string file = temp.Path() + "/db/test.db";
    CKivRunTimeInfo::GetShell().ResetShell();
    CDbDatabase readOnly;
    // The URI parameter mode=ro makes SQLite open the file read-only. Connecting still succeeds,
    // and the refusal comes with the first write.
    ASSERT_TRUE(readOnly.Connect(CStdString(("Driver=SQLite3;Database=file:" + file + "?mode=ro").c_str())))
        << readOnly.GetError().GetString();
    EXPECT_FALSE(readOnly.CreateDatabase(name, true, CStdString()));
    const std::string said = "The database file '" + file + "' cannot be written: ";
    // Position 0 means that the message begins with this sentence. The reason from SQLite follows
    // it and is checked separately.
    EXPECT_EQ(readOnly.GetError().Find(said.c_str()), 0) << readOnly.GetError().GetString();
    EXPECT_NE(readOnly.GetError().Find("readonly"), -1) << readOnly.GetError().GetString();
    EXPECT_EQ(CKivRunTimeInfo::GetShell().GetLevelCount(STDMSG_WARNING), 0) << "nothing was tried";
    readOnly.Close();
    ASSERT_TRUE(db.Connect(connectString));
    // The marker and Tbl_Extra are both still there.
    EXPECT_EQ(Tables().size(), 2u);
}

TEST_P(DbBackend, ADatabaseThisProgramDidNotMakeIsNeverCleaned)
{
    // A database of someone else's: a table and no marker.
    if (GetParam() == dbtest::BACKEND_POSTGRESQL)
    {
        // On PostgreSQL the database of a test is a schema, which must exist before Use can select
        // it. It is created by hand here because CreateDatabase would add the marker.
        ASSERT_TRUE(db.ExecuteSql(CStdString::StdFormat("CREATE SCHEMA %s", name.GetString())));
    }
    ASSERT_TRUE(db.Use(name));
    ASSERT_TRUE(db.ExecuteSql("CREATE TABLE Payroll(Amount INTEGER NULL)"));
    ASSERT_TRUE(db.ExecuteSql("INSERT INTO Payroll VALUES(42)"));
    // Overwriting is allowed in this call, so the missing marker alone is the reason to refuse.
    // The second call has overwriting off and reports that instead.
    EXPECT_FALSE(db.CreateDatabase(name, true, CStdString()));
    EXPECT_NE(db.GetError().Find("was not created by this program"), -1) << db.GetError().GetString();
    EXPECT_FALSE(db.CreateDatabase(name, false, CStdString()));
    EXPECT_NE(db.GetError().Find("\"Overwrite Database\" is off"), -1) << db.GetError().GetString();
    // The row has to survive both refusals, which shows that the check comes before any dropping.
    EXPECT_EQ(Query("SELECT Amount FROM Payroll"), Texts{"42"});
}

TEST_P(DbBackend, TheDumpsScriptsAndTableFilesMakeTheSameRowsWithTheirIdsAndIndexes)
{
    CreateAndUse();
    const CStdPath folder(temp.File("dump/"), true);
    // 60 is the number of rows in Tbl_Mixed. The other two tables have fixed sizes, five words and
    // seven transfers.
    dbtest::WriteDump(folder, 60);
    UploadDump(folder);
    EXPECT_EQ(Query("SELECT Fld_WordId, Fld_Word FROM Tbl_Words ORDER BY Fld_WordId"),
              (Texts{"0|WORD-0", "1|WORD-1", "2|WORD-2", "3|WORD-3", "4|WORD-4"}));
    // The ids run from 100 to 118 in steps of three, so a column that numbered the rows itself, as
    // 1 to 7, could not pass.
    EXPECT_EQ(Query("SELECT Fld_DtId FROM Tbl_DataTransfer ORDER BY Fld_DtId"),
              (Texts{"100", "103", "106", "109", "112", "115", "118"}))
        << "the identity column keeps the dump's ids";
    EXPECT_EQ(Query("SELECT Fld_Id, Fld_Maybe, Fld_Flag, Fld_Ratio, Fld_Code, Fld_Name, Fld_Text FROM Tbl_Mixed "
                    "ORDER BY Fld_Id"),
              dbtest::ExpectedMixedRows(60));
    // SQLite gives the indexes it makes for constraints no SQL text, so the condition counts those
    // from the script.
    const Texts indexes = Query(GetParam() == dbtest::BACKEND_SQLITE
                                    ? "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"
                                    : "SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema()");
    // Words: its inline key and Ix_Word; DataTransfer: the key and
    // Ix_ObjId; Mixed: two. SQLite's inline INTEGER key is the row id.
    EXPECT_EQ(indexes, Texts{GetParam() == dbtest::BACKEND_SQLITE ? "5" : "6"});
    // The count belongs to the last load, that of Tbl_Mixed. A total over the three files would be
    // 60 + 5 + 7 = 72.
    EXPECT_EQ(db.GetLoadedRows(), 60);
}

TEST_P(DbBackend, ALoadThatWouldLoseRowsFailsAndLoadsNothing)
{
    CreateAndUse();
    const CStdPath folder(temp.File("dump/"), true);
    dbtest::WriteDump(folder, 20);
    CStdTextFile file;
    CStdPath path(folder);
    path.SetFileName("create.sql");
    ASSERT_TRUE(file.Read(path));
    CStdString::CStringArray batches;
    NDbScript::SplitBatches(file.GetText(), batches);
    // The tables are made but the index script is not run. The key that the second load of words
    // breaks below is the one inside the create statement.
    for (const CStdString& batch : batches)
        ASSERT_TRUE(db.CreateScriptTable(batch)) << db.GetError().GetString();

    // A file cut inside its last row.
    path.SetFileName("Tbl_Mixed.bin");
    // The standard library needs the path in the host's form, hence the conversion before the file
    // is cut.
    const std::string host = dbtest::HostPath(path);
    // Three bytes less leave 19 whole rows and a broken twentieth. The count of 0 below shows that
    // the whole rows are not kept either.
    std::filesystem::resize_file(host, std::filesystem::file_size(host) - 3);
    EXPECT_FALSE(db.BulkInsertNative(path, "Tbl_Mixed", CStdString()));
    EXPECT_NE(db.GetError().Find("ends inside row 20"), -1) << db.GetError().GetString();
    EXPECT_EQ(Query("SELECT count(*) FROM Tbl_Mixed"), Texts{"0"});

    // A key that the rows break: the database refuses one, nothing stays.
    path.SetFileName("Tbl_Words.bin");
    // The first load brings the five words. The second brings the same ids again and fails on the
    // key, and the count stays at 5, neither 10 nor something in between.
    ASSERT_TRUE(db.BulkInsertNative(path, "Tbl_Words", CStdString()));
    EXPECT_FALSE(db.BulkInsertNative(path, "Tbl_Words", CStdString()));
    EXPECT_EQ(Query("SELECT count(*) FROM Tbl_Words"), Texts{"5"});
    // The file is a good one. It is the table name, unknown to the create script, that is refused.
    EXPECT_FALSE(db.BulkInsertNative(path, "Tbl_Unknown", CStdString()));
    EXPECT_NE(db.GetError().Find("not made by the create script"), -1);
}

TEST_P(DbBackend, CsvUploadsBindEveryValueAndExportsQuoteWhatNeedsIt)
{
    CreateAndUse();
    // The header gives each column as name and type. The rows cover a separator, doubled quotes
    // and a line break inside quotes, a bare apostrophe, empty values, and "true" as well as 1 for
    // a BIT.
    const std::string csv = "Name:VARCHAR(40);Total:INT;Share:FLOAT;Done:BIT\n"
                            "a;1;0.5;1\n"
                            "\"semi;colon\";2;;0\n"
                            "it's;;-1.25;\n"
                            "\"say \"\"hi\"\"\";4;2;true\n"
                            "\"two\nlines\";5;0;0\n";
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "csv" / "Counts.csv", csv));
    // The table is created by the load and named after the file's title, so Counts.csv becomes
    // Counts.
    ASSERT_TRUE(db.LoadCsv(CStdPath(temp.File("csv/Counts.csv")))) << db.GetError().GetString();
    // The header is not counted, and the record with a line break inside its quotes is one row
    // although it spans two lines.
    EXPECT_EQ(db.GetLoadedRows(), 5);
    // COALESCE puts the row without a total first on both backends, which otherwise sort NULL
    // differently. Empty cells arrive as NULL and not as 0 or an empty text.
    EXPECT_EQ(
        Query("SELECT Name, Total, Share, Done FROM Counts ORDER BY COALESCE(Total, -1)"),
        (Texts{"it's|NULL|-1.25|NULL", "a|1|0.5|1", "semi;colon|2|NULL|0", "say \"hi\"|4|2|1", "two\nlines|5|0|0"}));

    const CStdPath exported(temp.File("out/Counts.csv"));
    // The blanks and the line end around the query are deliberate: the export has to accept a
    // statement that is not trimmed.
    ASSERT_TRUE(db.ExportCsv(" SELECT Name, Total * 2, Done FROM Counts ORDER BY Name \n", exported))
        << db.GetError().GetString();
    CStdTextFile file;
    ASSERT_TRUE(file.Read(exported));
    NDbCsv::CRecords records;
    CStdString error;
    // The export is read back with the program's own parser, so the quoting is judged by the
    // values that return and not by the exact bytes.
    ASSERT_TRUE(NDbCsv::Parse(file.GetText(), records, error));
    // One header record and five rows.
    ASSERT_EQ(records.GetSize(), 6);
    // The header shows the column name as the database reports it, and PostgreSQL folds an
    // unquoted name to lower case.
    EXPECT_STREQ(records[0][0].GetString(), GetParam() == dbtest::BACKEND_SQLITE ? "Name" : "name");
    EXPECT_STREQ(records[1][0].GetString(), "a");
    EXPECT_STREQ(records[2][0].GetString(), "it's");
    EXPECT_STREQ(records[3][0].GetString(), "say \"hi\"");
    EXPECT_STREQ(records[4][0].GetString(), "semi;colon");
    EXPECT_STREQ(records[5][0].GetString(), "two\nlines");
    // The row "semi;colon" had a total of 2, and the query doubles it to 4.
    EXPECT_STREQ(records[4][1].GetString(), "4");
}

TEST_P(DbBackend, ACsvUploadWithAWrongValueOrNameLoadsNothing)
{
    CreateAndUse();
    struct SCase
    {
        const char* pszFile;
        const char* pszText;
        const char* pszReason;
    };
    // Each case breaks one rule: a value that does not fit its type, a column without a type, an
    // unsupported type, a column name with a quote in it, a file title with a blank that would
    // become the table name, and a file without a header.
    const SCase cases[] = {
        {"Bad.csv", "Total:INT\n1\nx\n", "Can't insert row 2 from CSV"},
        {"NoType.csv", "Total\n1\n", "Column 1 in CSV"},
        {"BadType.csv", "Total:DATETIME\n1\n", "is not one of the analysis database"},
        {"BadName.csv", "\"Bob\"\"; DROP--:INT\"\n1\n", "is not a valid name"},
        {"Bad Title.csv", "Total:INT\n1\n", "is not a valid name"},
        {"Empty.csv", "", "has no columns"},
    };
    for (const SCase& c : cases)
    {
        ASSERT_TRUE(migrix_test::WriteBytes(temp / "csv" / c.pszFile, std::string(c.pszText)));
        EXPECT_FALSE(db.LoadCsv(CStdPath(temp.File(std::string("csv/") + c.pszFile)))) << c.pszFile;
        // A part of the message is enough to tell the cases apart, so a file refused for some
        // other reason fails the test.
        EXPECT_NE(db.GetError().Find(c.pszReason), -1) << c.pszFile << ": " << db.GetError().GetString();
    }
    // The table was made before row 2 failed on "x". The count of 0 shows that row 1, which was
    // valid, was taken back.
    EXPECT_EQ(Query("SELECT count(*) FROM Bad"), Texts{"0"});
}

TEST_P(DbBackend, RecordSetsGiveTypedValuesAndBatchesRunEveryStatement)
{
    CreateAndUse();
    // One call carries several statements, a comment between them and a SELECT whose rows nobody
    // fetches. All of it has to run for the rows below to be there.
    ASSERT_TRUE(db.ExecuteSql("CREATE TABLE T(Fld_I INTEGER NULL, Fld_D DOUBLE PRECISION NULL, Fld_S VARCHAR(10) "
                              "NULL);\nINSERT INTO T VALUES(7, 1.5, 'x');\n-- a comment\nINSERT INTO T VALUES(NULL, "
                              "NULL, NULL);\nSELECT * FROM T;"))
        << db.GetError().GetString();
    // The record set is handed out as a pointer and given back with Release, not with delete.
    CDbRecordSet* pRecords = db.NewRecordSet();
    ASSERT_TRUE(pRecords->Open("SELECT Fld_I, Fld_D, Fld_S FROM T ORDER BY Fld_I"));
    ASSERT_EQ(pRecords->GetFieldCount(), 3);
    int n = 0;
    double d = 0;
    CStdString s;
    // NULLs sort first in SQLite, last in PostgreSQL.
    if (GetParam() == dbtest::BACKEND_SQLITE)
        pRecords->MoveNext();
    ASSERT_TRUE(pRecords->HasRow());
    EXPECT_TRUE(pRecords->GetInt(0, n));
    EXPECT_EQ(n, 7);
    EXPECT_TRUE(pRecords->GetDouble(1, d));
    EXPECT_EQ(d, 1.5);
    EXPECT_TRUE(pRecords->GetString(2, s));
    EXPECT_STREQ(s.GetString(), "x");
    EXPECT_FALSE(pRecords->GetDouble(0, d)) << "an INTEGER is no double";
    pRecords->MoveNext();
    if (GetParam() == dbtest::BACKEND_POSTGRESQL)
    {
        ASSERT_TRUE(pRecords->HasRow());
        // A value that no column holds, so the check after the call can tell that a NULL leaves
        // the variable untouched.
        n = -5;
        EXPECT_FALSE(pRecords->GetInt(0, n)) << "NULL";
        EXPECT_EQ(n, -5);
        pRecords->MoveNext();
    }
    EXPECT_FALSE(pRecords->HasRow());
    pRecords->Release();
    EXPECT_FALSE(db.ExecuteSql("SELECT * FROM NoSuchTable"));
    EXPECT_FALSE(db.GetError().IsEmpty());
    // Success has to be read from the return value: the text of the failed SELECT above is still
    // there after this statement succeeds.
    EXPECT_TRUE(db.ExecuteSql("SELECT 1"));
    EXPECT_FALSE(db.GetError().IsEmpty()) << "the error text keeps the last failure";
}

// Works on a file of its own through the SQLite library, without the fixture and its connection,
// because EmptyFile takes a path.
TEST(DbEmbeddedFile, EmptyingLeavesNoObjectGivesThePagesBackAndKeepsTheLog)
{
    migrix_test::TempDir temp("migrix-dbe-");
    const std::string file = (temp / "full.db").string();
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &pDb), SQLITE_OK);
    // The file gets one object of each kind, table, index, view and trigger, and 5000 rows with
    // 100 characters of text each. That is about 500,000 bytes before the index repeats the text,
    // enough to pass the check for more than 100 pages.
    ASSERT_EQ(sqlite3_exec(pDb,
                           "PRAGMA journal_mode = WAL; CREATE TABLE T(A INTEGER, B TEXT); CREATE INDEX Ix ON T(B);"
                           "CREATE VIEW V AS SELECT A FROM T; CREATE TRIGGER Tr AFTER INSERT ON T BEGIN SELECT 1; END;"
                           "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 5000) "
                           "INSERT INTO T SELECT I, printf('%0100d', I) FROM N;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The connection is closed before the emptying, so no other handle is open on the file.
    sqlite3_close(pDb);
    ASSERT_GT(std::stoi(SqliteColumn(file, "PRAGMA page_count").at(0)), 100);

    CStdString error;
    ASSERT_TRUE(CDbSqliteSink::EmptyFile(CStdString(file.c_str()), error)) << error.GetString();
    EXPECT_EQ(SqliteColumn(file, "SELECT name FROM sqlite_master"), Texts{});
    // Deleting the objects alone would leave their pages in the file as free ones. At most one
    // page may remain, so the space must really be given back.
    EXPECT_LE(std::stoi(SqliteColumn(file, "PRAGMA page_count").at(0)), 1);
    // The journal mode is stored in the file itself, so a new connection sees whether it survived
    // the emptying.
    EXPECT_EQ(SqliteColumn(file, "PRAGMA journal_mode"), Texts{"wal"});
    EXPECT_EQ(SqliteColumn(file, "PRAGMA integrity_check"), Texts{"ok"});

    // A file that is not there is not made: the cleaning then drops what it finds.
    const std::string missing = (temp / "missing.db").string();
    EXPECT_FALSE(CDbSqliteSink::EmptyFile(CStdString(missing.c_str()), error));
    EXPECT_NE(error.Find("Can't open the database file"), -1) << error.GetString();
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// Runs each DbBackend test once per backend, with PrintBackend supplying the readable part of the
// test name.
INSTANTIATE_TEST_SUITE_P(Backends, DbBackend, ::testing::Values(dbtest::BACKEND_SQLITE, dbtest::BACKEND_POSTGRESQL),
                         dbtest::PrintBackend);
// DbEmbedded is an alias of the same fixture, but its tests form a suite of their own. That lets
// them run on SQLite alone, without a branch or a skip in each test.
INSTANTIATE_TEST_SUITE_P(Backends, DbEmbedded, ::testing::Values(dbtest::BACKEND_SQLITE), dbtest::PrintBackend);

} // namespace
