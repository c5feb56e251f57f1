// The SQL Server's T-SQL, tested as text: a connection double records the
// statements and answers the catalogue queries.
#include "database/DbDatabase.h"
#include "database/JobUpload.h"
#include "platform/HostFileSystem.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/database/DbDumpTestUtil.h"
#include "tests/database/DbJobTestUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Stands in for the connection by overriding the calls that would reach a server. Statements and
// queries go into one list in the order they come, queries marked with "query: ", so a test can
// check the whole conversation as one sequence. What the server would answer is set beforehand
// through answers, failing and failingOnce.
class CRecordingDatabase : public CDbDatabase
{
public:
    std::vector<std::string> statements;
    std::vector<std::string> folders; // host folders of the bulk-inserted files
    std::vector<unsigned> modes;      // and their permissions then
    // What IsOpen reports. The upload test sets it to true so that the job is handed a connection
    // that counts as open.
    bool bOpen = false;

    bool IsOpen() const override { return bOpen; }
    // Looked up by the exact query text; a query without an entry gets no rows, not an error.
    std::map<std::string, std::vector<std::vector<std::string>>> answers;   // query -> rows
    std::vector<std::string> failing;                                        // statements that fail
    // An entry is used up by its first match, so the same statement succeeds when it comes again.
    std::vector<std::string> failingOnce;                                    // ... the first time

    CRecordingDatabase() { SetDialect(DBDIALECT_SQLSERVER); }

protected:
    // Has to look at the folder while the statement runs, because the upload removes it after the
    // loads and nothing would be left to examine.
    void NoteFolder(const std::string& sql)
    {
        // The 6 is the length of "FROM '", so nFrom points at the first character of the path,
        // which runs to the next quote.
        const size_t nFrom = sql.find("FROM '") + 6;
        const std::string path = sql.substr(nFrom, sql.find('\'', nFrom) - nFrom);
        std::string host;
        CHostFileSystem::ToHostPath(path.c_str(), host);
        folders.push_back(host.substr(0, host.rfind('/')));
        struct stat info
        {
        };
        // The mask leaves the permission bits and drops the file type. If stat fails, 0 is noted,
        // which cannot equal the 0700 the upload test expects.
        modes.push_back(stat(folders.back().c_str(), &info) == 0 ? info.st_mode & 0777u : 0u);
    }

    bool RunStatement(const CStdString& sql, CStdString& error) override
    {
        // Logged before the failure lists are consulted, so refused statements appear in the
        // expected sequences too.
        statements.emplace_back(sql.GetString());
        if (sql.StartsWith("BULK INSERT"))
            NoteFolder(sql.Str());
        // These entries are matched on the full text and never removed, so such a statement fails
        // each time it comes.
        for (const std::string& fail : failing)
            if (sql.Str() == fail)
            {
                error = "[42000] refused";
                return false;
            }
        const auto once = std::find(failingOnce.begin(), failingOnce.end(), sql.Str());
        if (once != failingOnce.end())
        {
            failingOnce.erase(once);
            error = "[42000] refused";
            return false;
        }
        return true;
    }

    bool QueryTexts(const CStdString& sql, CStdArray<CStdString::CStringArray>& rows, CStdString&) override
    {
        // The prefix keeps a query apart from an executed statement with the same text.
        statements.emplace_back("query: " + sql.Str());
        rows.RemoveAll();
        for (const auto& answer : answers[sql.Str()])
        {
            CStdString::CStringArray row;
            for (const std::string& text : answer)
                row.Add(CStdString(text.c_str()));
            rows.Add(row);
        }
        return true;
    }
};

// TABLES_SQL is the bare text, used as a key of answers, and TABLES_QUERY is the form that lands
// in the log. ROUTINES_QUERY, despite its similar name, is again the bare text, so the expected
// list puts the prefix before it.
constexpr const char* TABLES_SQL = "SELECT name FROM sys.tables";
const std::string TABLES_QUERY = std::string("query: ") + TABLES_SQL;
constexpr const char* ROUTINES_QUERY = "SELECT name, type FROM sys.objects WHERE type IN ('P', 'FN')";

TEST(DbSqlServerText, ANewDatabaseIsCreatedWithTheMarkerAndItsRecoveryModels)
{
    CRecordingDatabase db;
    // The refused USE is what makes CreateDatabase take the database for missing and create it;
    // where USE succeeds, as in the next test, it cleans the existing one.
    db.failing = {"USE [Velder]"};
    ASSERT_TRUE(db.CreateDatabase("Velder", true, CStdString())) << db.GetError().GetString();
    // No USE succeeds in this sequence, so the marker table is named with its database and schema;
    // a bare name would go to whatever database the connection is in. After a successful USE, in
    // the cleaning test, the bare name is enough.
    const std::vector<std::string> expected = {
        "USE [Velder]",
        "CREATE DATABASE [Velder]",
        "ALTER DATABASE [Velder] MODIFY FILE (NAME = [Velder], FILEGROWTH = 10%, SIZE = 100MB)",
        "CREATE TABLE [Velder].[dbo].Tbl_VelderMigrixMarker(Fld_Program VARCHAR(50) NULL)",
        "ALTER DATABASE [Velder] COLLATE Latin1_General_CI_AS",
        "ALTER DATABASE [Velder] SET RECOVERY SIMPLE",
        "ALTER DATABASE [Velder] SET RECOVERY BULK_LOGGED"};
    EXPECT_EQ(db.statements, expected);
}

TEST(DbSqlServerText, CleaningDropsTheProcedureItMakesSoItWorksTwiceAndWarnsAboutWhatStays)
{
    // The shell's message counts outlive a single test, so they are reset before the warnings are
    // counted and again at the end.
    CKivRunTimeInfo::GetShell().ResetShell();
    CRecordingDatabase db;
    // The marker among the tables is what permits the cleaning. Without it CreateDatabase stops
    // after this query, as the test after this one shows.
    db.answers[TABLES_SQL] = {{"Tbl_Objects"}, {"Tbl_VelderMigrixMarker"}};
    // The rows cover the ways a routine can go wrong: a type padded with a blank, "P ", which
    // still means a procedure, a very long name, and a name with a bracket that must be doubled
    // inside the quoting brackets.
    db.answers[ROUTINES_QUERY] = {{"DropViews", "P "}, {"A_Function_Whose_Name_Is_Longer_Than_Fifty_Characters_X", "FN"},
                                  {"Odd]Name", "P"}};
    // The DROP that stays refused does not fail the cleaning: CreateDatabase still returns true
    // and leaves a warning.
    db.failing = {"DROP PROCEDURE [Odd]]Name]"};
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        db.statements.clear();
        ASSERT_TRUE(db.CreateDatabase("Velder", true, CStdString())) << db.GetError().GetString();
        // DropViews is dropped if it exists, created, run, and then dropped once more as one of
        // the listed routines. The order matters: creating a procedure that is still there would
        // fail, which is why a second round must give the same list.
        const std::vector<std::string> expected = {
            "USE [Velder]",
            TABLES_QUERY,
            "IF EXISTS (SELECT * FROM sys.objects WHERE object_id = OBJECT_ID(N'[dbo].[DropViews]') AND type in "
            "(N'P', N'PC'))\nDROP PROCEDURE [dbo].[DropViews]\n",
            "CREATE PROCEDURE DropViews\nAS\nBEGIN\n   DECLARE @strSql VARCHAR(MAX)\n\n   SET @strSql = ''\n"
            "   SELECT @strSql = @strSql + 'DROP VIEW ' + name + '; '\n   FROM sys.views\n\n   EXEC (@strSql)\nEND",
            "EXEC DropViews",
            "EXEC sp_MSforeachtable @command1 = \"DROP TABLE ?\"",
            std::string("query: ") + ROUTINES_QUERY,
            "DROP PROCEDURE [DropViews]",
            "DROP FUNCTION [A_Function_Whose_Name_Is_Longer_Than_Fifty_Characters_X]",
            "DROP PROCEDURE [Odd]]Name]",
            "DBCC ShrinkFile(1, 1)",
            "DBCC ShrinkFile(2, 1)",
            "CREATE TABLE Tbl_VelderMigrixMarker(Fld_Program VARCHAR(50) NULL)",
            "ALTER DATABASE [Velder] COLLATE Latin1_General_CI_AS",
            "ALTER DATABASE [Velder] SET RECOVERY SIMPLE",
            "ALTER DATABASE [Velder] SET RECOVERY BULK_LOGGED"};
        EXPECT_EQ(db.statements, expected) << "round " << nRound;
    }
    EXPECT_EQ(CKivRunTimeInfo::GetShell().GetLevelCount(STDMSG_WARNING), 2) << "Odd]Name, once per cleaning";
    CKivRunTimeInfo::GetShell().ResetShell();
}

TEST(DbSqlServerText, ADatabaseWithoutTheMarkerIsNotCleaned)
{
    CRecordingDatabase db;
    db.answers[TABLES_SQL] = {{"Payroll"}};
    EXPECT_FALSE(db.CreateDatabase("Velder", true, CStdString()));
    // The refusal comes after reading the table names and before any DROP, so the foreign database
    // is left as it was.
    EXPECT_EQ(db.statements, (std::vector<std::string>{"USE [Velder]", TABLES_QUERY}));
    EXPECT_NE(db.GetError().Find("was not created by this program"), -1);
}

TEST(DbSqlServerText, BulkInsertsKeepIdentitiesAndQuoteThePath)
{
    CRecordingDatabase db;
    // A quote in a path is legal and gets doubled for the T-SQL literal: O'Brien becomes O''Brien.
    ASSERT_TRUE(db.BulkInsertNative(CStdPath("D:\\Dump\\O'Brien\\Tbl_Words.bin"), "Tbl_Words", "Fld_WordId"));
    ASSERT_TRUE(db.BulkInsertNative(CStdPath("D:\\Dump\\Tbl_Tokens.bin"), "Tbl_Tokens", CStdString()));
    ASSERT_EQ(db.statements.size(), 2u);
    EXPECT_EQ(db.statements[0], "BULK INSERT Tbl_Words FROM 'D:\\Dump\\O''Brien\\Tbl_Words.bin' WITH (    "
                                "KILOBYTES_PER_BATCH = 100000,    KEEPIDENTITY,    DATAFILETYPE = 'native',    "
                                "ORDER (Fld_WordId ASC),    TABLOCK)");
    const std::string& second = db.statements[1];
    const std::string ending = "DATAFILETYPE = 'native',        TABLOCK)";
    EXPECT_EQ(second.substr(second.size() - ending.size()), ending) << "no ORDER clause: eight blanks before TABLOCK";

    // Names are treated more strictly than paths: table, column and database names that hold more
    // than a plain identifier are refused, not escaped.
    EXPECT_FALSE(db.BulkInsertNative(CStdPath("D:\\x.bin"), "Tbl_X; DROP TABLE Tbl_Objects", CStdString()));
    EXPECT_FALSE(db.BulkInsertNative(CStdPath("D:\\x.bin"), "Tbl_X", "Fld_A ASC), (Fld_B"));
    EXPECT_FALSE(db.Use("Velder]; DROP DATABASE Other; --"));
    EXPECT_FALSE(db.CreateDatabase("Velder'", true, CStdString()));
    EXPECT_EQ(db.statements.size(), 2u) << "refused names reach no statement";
}

TEST(DbSqlServerText, TheDumpsScriptsRunAsTheyStand)
{
    CRecordingDatabase db;
    const CStdString create("CREATE TABLE Tbl_Words(\n   Fld_WordId INT NOT NULL PRIMARY KEY,\n"
                            "   Fld_Word VARCHAR(80) COLLATE Latin1_General_CI_AS NOT NULL\n)\n");
    ASSERT_TRUE(db.CreateScriptTable(create)) << db.GetError().GetString();
    ASSERT_TRUE(db.ExecuteIndexBlock("\nALTER TABLE Tbl_Words WITH NOCHECK ADD\nCONSTRAINT Pk_Tbl_Words PRIMARY KEY "
                                     "CLUSTERED(Fld_WordId) WITH FILLFACTOR = 100\n-- End Primary Index Tbl_Words"));
    ASSERT_TRUE(db.ExecuteIndexBlock("\nCREATE NONCLUSTERED INDEX Ix_Word ON Tbl_Words(Fld_Word) WITH (PAD_INDEX = "
                                     "ON, FILLFACTOR = 100, STATISTICS_NORECOMPUTE = ON, SORT_IN_TEMPDB = ON)\n"
                                     "-- End Index Tbl_Words (Ix_Word"));
    ASSERT_TRUE(db.ExecuteSql("SELECT 1\nGO"));
    // CreateScriptTable and ExecuteSql pass their text on unchanged, even the GO.
    // ExecuteIndexBlock removes the leading line break and the cut End line; the key statement
    // also arrives without its last line break, whereas the index statement keeps it.
    const std::vector<std::string> expected = {
        create.Str(),
        "ALTER TABLE Tbl_Words WITH NOCHECK ADD\nCONSTRAINT Pk_Tbl_Words PRIMARY KEY CLUSTERED(Fld_WordId) WITH "
        "FILLFACTOR = 100",
        "CREATE NONCLUSTERED INDEX Ix_Word ON Tbl_Words(Fld_Word) WITH (PAD_INDEX = ON, FILLFACTOR = 100, "
        "STATISTICS_NORECOMPUTE = ON, SORT_IN_TEMPDB = ON)\n",
        "SELECT 1\nGO"};
    EXPECT_EQ(db.statements, expected);
    // Running the create script has also registered the table with its columns, and the lookup
    // ignores case.
    ASSERT_NE(db.FindTable("tbl_words"), nullptr);
    EXPECT_EQ(db.FindTable("Tbl_Words")->GetColumnCount(), 2);
}

// The upload against a SQL Server, whose BULK INSERT reads the files from the
// server path: they are copied into a new folder there that only its owner
// can enter, with a name nobody can predict, removed after the loads.
TEST(DbSqlServerText, TheUploadCopiesTheFilesIntoAPrivateFolderOfItsOwn)
{
    dbtest::CDbJobProject project;
    dbtest::WriteDump(project.Dir("Upload"), 3);
    std::filesystem::create_directories(project.temp / "Server");
    std::vector<std::string> folders;
    // Two runs with a new connection each, so that the folder names can be compared at the end and
    // the lists of one run do not mix with the other's.
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        CRecordingDatabase db;
        db.bOpen = true;
        // Only the first USE is refused, which leads to the creation of the database; with failing
        // instead, a later USE would be refused as well.
        db.failingOnce = {"USE [Velder]"};
        CJobUpload upload;
        ASSERT_TRUE(upload.Init(&project, dbtest::CDbJobProject::UploadSwitch(), -1));
        upload.AddInput(dbtest::CDbJobProject::Upload());
        upload.Configure(&db, "Velder", "DSN=Server", project.Dir("Server"), true, false, CStdPath(), CStdString());
        ASSERT_EQ(upload.Run(), KIVJOB_SUCCESS) << dbtest::MessagesAt(STDMSG_ERROR);
        ASSERT_EQ(db.folders.size(), 3u);
        // The three loads must share one folder, and its permissions are those seen at the moment
        // of each BULK INSERT.
        for (size_t i = 0; i < db.folders.size(); ++i)
        {
            EXPECT_EQ(db.folders[i], db.folders[0]);
            EXPECT_EQ(db.modes[i], 0700u) << "the folder is its owner's only";
        }
        const std::string name = std::filesystem::path(db.folders[0]).filename().string();
        EXPECT_EQ(name.rfind("UploadTmp_", 0), 0u) << name;
        // The folder is created directly below the configured server path, not somewhere deeper or
        // beside it.
        EXPECT_EQ(std::filesystem::path(db.folders[0]).parent_path(), std::filesystem::path(project.temp / "Server"));
        folders.push_back(name);
        EXPECT_TRUE(std::filesystem::is_empty(project.temp / "Server")) << "the folder goes after the loads";
        const auto words = std::find_if(db.statements.begin(), db.statements.end(), [](const std::string& text) {
            return text.find("BULK INSERT Tbl_Words") == 0;
        });
        ASSERT_NE(words, db.statements.end());
        EXPECT_NE(words->find("ORDER (Fld_WordId ASC),"), std::string::npos) << "the inline key orders the load";
    }
    // A fixed name, or one derived from the job's settings alone, would be the same in both runs.
    EXPECT_NE(folders[0], folders[1]);
}

} // namespace
