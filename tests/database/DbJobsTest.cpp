// The upload and enhance jobs on both backends: a dump uploaded and
// completed by the project's query script, exports, CSV-only uploads, loads
// that fail, the CSV block rules and the obfuscation rewrite.
#include "database/DbCsv.h"
#include "database/DbEnhancedQueries.h"
#include "database/JobEnhance.h"
#include "database/JobUpload.h"
#include "tests/database/DbDumpTestUtil.h"
#include "tests/database/DbJobTestUtil.h"
#include "tests/database/DbTestUtil.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>

namespace {

using dbtest::CDbJobProject;
using Texts = std::vector<std::string>;

// How far beyond the size of the last good database's file a build may
// grow before the file-size limit of a test refuses it: room for a table
// file's rows, not for an index over them.
constexpr rlim_t LIMIT_MARGIN = 32 << 10;

// A limit of the size of the files the process writes (ulimit -f), for the
// time of a scope; the signal a write beyond it raises is ignored, so that
// the write fails with EFBIG.
class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t nBytes)
    {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &m_saved), 0);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{nBytes, m_saved.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

class DbJobs : public ::testing::TestWithParam<dbtest::Backend>
{
protected:
    CDbJobProject project;
    CDbDatabase db;
    CStdString dataSource;
    CStdString name;

    void SetUp() override
    {
        if (GetParam() == dbtest::BACKEND_POSTGRESQL)
        {
            dataSource = dbtest::PgConnectString();
            if (dataSource.IsEmpty())
            {
                if (dbtest::PgRequired())
                    FAIL() << "MIGRIX_TEST_PG_REQUIRED=1 but MIGRIX_TEST_PG names no PostgreSQL server";
                GTEST_SKIP() << "no PostgreSQL server: MIGRIX_TEST_PG is not set";
            }
        }
        else
            dataSource =
                CStdString::StdFormat("Driver=SQLite3;Database=%s/6 - Database/Test.db", project.temp.Path().c_str());
        name = dbtest::UniqueName("velder");
    }

    void TearDown() override
    {
        if (GetParam() == dbtest::BACKEND_POSTGRESQL && db.IsOpen())
            for (const CStdString& schema : {name, CDbDatabase::GetPostgresBuildSchema(name)})
                db.ExecuteSql(CStdString::StdFormat("DROP SCHEMA IF EXISTS %s CASCADE", schema.GetString()));
        db.Close();
    }

    int RunUpload(bool bOnlyCsv = false, const CStdPath& csvs = CStdPath())
    {
        CJobUpload upload;
        EXPECT_TRUE(upload.Init(&project, CDbJobProject::UploadSwitch(), -1));
        upload.AddInput(CDbJobProject::Upload());
        upload.Configure(&db, name, dataSource, CStdPath(), true, bOnlyCsv, csvs, CStdString());
        return upload.Run();
    }

    int RunEnhance(const CStdPath& queries, bool bObfuscation = false)
    {
        CJobEnhance enhance;
        EXPECT_TRUE(enhance.Init(&project, CDbJobProject::EnhanceSwitch(), -1));
        enhance.AddInputOutput(CDbJobProject::Upload(), CDbJobProject::Logging());
        enhance.Configure(&db, name, dataSource, queries, bObfuscation, CStdString());
        return enhance.Run();
    }

    Texts Query(const char* pszQuery)
    {
        Texts rows;
        CDbRecordSet* pRecords = db.NewRecordSet();
        EXPECT_TRUE(pRecords->Open(CStdString(pszQuery))) << pRecords->GetError().GetString();
        for (; pRecords->HasRow(); pRecords->MoveNext())
        {
            CDbVariant value;
            pRecords->GetFieldValue(0, value);
            rows.push_back(value.GetText().Str());
        }
        pRecords->Release();
        return rows;
    }

    // The error of an upload that failed: the last good database stays.
    std::string StaysMessage() const
    {
        if (GetParam() == dbtest::BACKEND_SQLITE)
            return "The database file '" + (project.temp / "6 - Database" / "Test.db").string() + "' stays as it was:";
        return "The database '" + name.Str() + "' stays as it was:";
    }

    CStdPath Script(const std::string& text)
    {
        migrix_test::WriteBytes(project.temp / "Queries" / "Mine.sql", text);
        return CStdPath(CStdString((project.temp.Path() + "/Queries/Mine.sql").c_str()));
    }
};

TEST_P(DbJobs, TheProjectsQueryScriptCompletesAnUploadedDumpAndExportsItsLists)
{
    dbtest::WriteAnalysisDump(project.Dir("Upload"));
    ASSERT_EQ(RunUpload(), KIVJOB_SUCCESS) << dbtest::MessagesAt(STDMSG_ERROR);
    const CStdPath queries(CStdString(MIGRIX_QUERIES_DIR "/Torva.sql"));
    ASSERT_EQ(RunEnhance(queries), KIVJOB_SUCCESS) << dbtest::MessagesAt(STDMSG_ERROR);
    EXPECT_EQ(dbtest::MessagesAt(STDMSG_WARNING), "") << "every batch ran";
    EXPECT_EQ(dbtest::MessagesAt(STDMSG_ERROR), "");
    EXPECT_NE(dbtest::MessagesAt(STDMSG_NOTIFY)
                  .find(std::string("Enhanced queries from '") + MIGRIX_QUERIES_DIR +
                        (GetParam() == dbtest::BACKEND_SQLITE ? "/SQLite/Torva.sql'" : "/PostgreSQL/Torva.sql'")),
              std::string::npos)
        << "the script of the connection's system, named as the host writes it";
    EXPECT_TRUE(std::filesystem::exists(project.temp / "Upload" / "Torva.enh"));

    EXPECT_EQ(project.Read("Logging/Callers.csv"), "Program;Calls;Callers\nCALCTAX;2;2\n");
    EXPECT_EQ(project.Read("Logging/CopybookUse.csv"),
              "Copybook;IncludedIn;Source\nEMPREC.cpy;PAYROLL.cbl;PAYROLL.cbl\n");
    EXPECT_EQ(project.Read("Logging/TableAccess.csv"), "TableName;Source;Access\nEMPLOYEE;PAYROLL.cbl;select\n");
    // The step by its label, and what its program does with each data set
    // (PAYROLL's write of the input is another step's).
    EXPECT_EQ(project.Read("Logging/JobStepDataSets.csv"), "Job;Step;Program;DdName;DataSet;Access\n"
                                                           "PAYJOB;STEP01;CALCTAX;TAXIN;PAY.TAX.INPUT;read\n"
                                                           "PAYJOB;STEP01;CALCTAX;TAXOUT;PAY.TAX.OUTPUT;write\n");
    EXPECT_EQ(project.Read("Logging/Unresolved.csv"),
              "Source;Kind;Name;Line\nPAYROLL.cbl;perform-target;MISSING-PARA;42\n");
    EXPECT_EQ(project.Read("Logging/Sources.csv"),
              "Source;LangId;Lines;Objects;McCabe\nCALCTAX.cbl;0;80;25;4\nPAYJOB.jcl;1;12;9;1\nPAYROLL.cbl;0;120;40;7\n"
              "SCHEMA.sql;3;30;12;1\n");
    EXPECT_EQ(Query("SELECT Fld_Name FROM Tbl_Jobs ORDER BY Fld_JobId").size(), 5u);
    EXPECT_EQ(Query("SELECT Fld_StepId FROM Tbl_JobSteps WHERE Fld_NavigationQuery IS NOT NULL"), Texts{"1"});
    // The enhance job again on the same database: every batch can run twice.
    ASSERT_EQ(RunEnhance(queries), KIVJOB_SUCCESS);
    EXPECT_EQ(dbtest::MessagesAt(STDMSG_WARNING), "");
}

TEST_P(DbJobs, ACsvExportRunsOnceBetweenTheStatementsAroundIt)
{
    std::filesystem::create_directories(project.temp / "Upload");
    const CStdPath script = Script("-- Begin Made --\n"
                                   "CREATE TABLE Made(n INTEGER NOT NULL);\nINSERT INTO Made VALUES(7);\n"
                                   "--BEGIN_CSV: Made\nSELECT n FROM Made\n--END_CSV\n"
                                   "INSERT INTO Made VALUES(8);\n"
                                   "-- End Made --\n"
                                   "-- Begin Open --\n--BEGIN_CSV: Open\nSELECT 1\n-- End Open --\n"
                                   "-- Begin Two --\nCREATE TABLE Two(n INTEGER);\n--BEGIN_CSV: First\nSELECT 1\n"
                                   "--END_CSV\n--BEGIN_CSV: Second\nSELECT 2\n--END_CSV\n-- End Two --\n");
    ASSERT_TRUE(db.Connect(dataSource));
    ASSERT_TRUE(db.CreateDatabase(name, true, CStdString()));
    ASSERT_EQ(RunEnhance(script), KIVJOB_SUCCESS);
    EXPECT_EQ(project.Read("Logging/Made.csv"), "n\n7\n") << "the statements before the export ran first";
    EXPECT_EQ(Query("SELECT n FROM Made ORDER BY n"), (Texts{"7", "8"})) << "each statement once";
    const std::string errors = dbtest::MessagesAt(STDMSG_ERROR);
    EXPECT_NE(errors.find("Found BEGIN_CSV without END_CSV!"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Multiple CSV blocks between two GOs are not allowed! (after 'First')"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(project.temp / "Logging" / "First.csv"));
    EXPECT_FALSE(db.ExecuteSql("SELECT n FROM Two")) << "nothing of a batch with two exports runs";
}

// An export whose file cannot be written (here a folder stands where it
// goes, as a full disk would refuse it) is an error that names it; the
// other exports are written.
TEST_P(DbJobs, ACsvExportThatCannotBeWrittenIsAnError)
{
    std::filesystem::create_directories(project.temp / "Upload");
    std::filesystem::create_directories(project.temp / "Logging" / "Lost.csv");
    const CStdPath script = Script("-- Begin Lost --\n--BEGIN_CSV: Lost\nSELECT 1 AS n\n--END_CSV\n-- End Lost --\n"
                                   "-- Begin Kept --\n--BEGIN_CSV: Kept\nSELECT 2 AS n\n--END_CSV\n-- End Kept --\n");
    ASSERT_TRUE(db.Connect(dataSource));
    ASSERT_TRUE(db.CreateDatabase(name, true, CStdString()));
    RunEnhance(script);
    const std::string errors = dbtest::MessagesAt(STDMSG_ERROR);
    EXPECT_NE(errors.find("Could not write the CSV export '"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Lost.csv'"), std::string::npos) << errors;
    EXPECT_EQ(project.Read("Logging/Kept.csv"), "n\n2\n");
}

TEST_P(DbJobs, ACsvOnlyUploadNeedsNoTableFile)
{
    ASSERT_TRUE(migrix_test::WriteBytes(project.temp / "CSVs" / "Owners.csv",
                                        std::string("Program:VARCHAR(8);Owner:VARCHAR(40)\nPAYROLL;O'Neil\n")));
    ASSERT_TRUE(migrix_test::WriteBytes(project.temp / "CSVs" / "notes.txt", std::string("not a CSV\n")));
    // Only-CSV mode makes no database: it adds to one made before.
    ASSERT_TRUE(db.Connect(dataSource));
    ASSERT_TRUE(db.CreateDatabase(name, true, CStdString()));
    ASSERT_EQ(RunUpload(true, project.Dir("CSVs")), KIVJOB_SUCCESS) << dbtest::MessagesAt(STDMSG_ERROR);
    EXPECT_EQ(Query("SELECT Owner FROM Owners"), Texts{"O'Neil"});
    // Without a CSV file there is nothing to do.
    CDbJobProject empty;
    CJobUpload upload;
    ASSERT_TRUE(upload.Init(&empty, CDbJobProject::UploadSwitch(), -1));
    upload.AddInput(CDbJobProject::Upload());
    upload.Configure(&db, name, dataSource, CStdPath(), true, true, empty.Dir("CSVs"), CStdString());
    EXPECT_EQ(upload.Run(), KIVJOB_ERROR);
    EXPECT_NE(dbtest::MessagesAt(STDMSG_ERROR).find("Nothing to do!"), std::string::npos);
}

// A load that fails is an error once the other files were tried, and the
// half-loaded database never takes the place of the last good one.
TEST_P(DbJobs, ALoadThatFailsIsAnErrorAfterTheOtherFilesAreTriedAndTheLastGoodDatabaseStays)
{
    const CStdPath folder = project.Dir("Upload");
    dbtest::WriteDump(folder, 3);
    ASSERT_EQ(RunUpload(), KIVJOB_SUCCESS) << dbtest::MessagesAt(STDMSG_ERROR);
    CKivRunTimeInfo::GetShell().ResetForRun();
    dbtest::WriteDump(folder, 10);
    std::filesystem::resize_file(project.temp / "Upload" / "Tbl_DataTransfer.bin", 5);
    ASSERT_TRUE(migrix_test::WriteBytes(project.temp / "Upload" / "Stray.bin", std::string("x")));
    EXPECT_EQ(RunUpload(), KIVJOB_ERROR);
    const std::string errors = dbtest::MessagesAt(STDMSG_ERROR);
    EXPECT_NE(errors.find("Can't load file ('Tbl_DataTransfer.bin') to server:"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Can't load file ('Stray.bin') to server: Table Stray is not made by the create script"),
              std::string::npos)
        << errors;
    const std::string notes = dbtest::MessagesAt(STDMSG_NOTIFY);
    EXPECT_NE(notes.find("Load Tbl_Mixed..."), std::string::npos) << "the other files were tried\n" << notes;
    EXPECT_NE(notes.find("Load Tbl_Words..."), std::string::npos) << notes;
    EXPECT_NE(errors.find(StaysMessage()), std::string::npos) << StaysMessage() << "\n" << errors;
    EXPECT_EQ(Query("SELECT count(*) FROM Tbl_DataTransfer"), Texts{"7"});
    EXPECT_EQ(Query("SELECT count(*) FROM Tbl_Mixed"), Texts{"3"}) << "the last good database";
    EXPECT_EQ(Query("SELECT count(*) FROM Tbl_Words"), Texts{"5"});
}

// The system refuses the new database's file part-way (here a limit of the
// file size; a full disk fails the same way) while a table is committed or
// while an index is built. The build is dropped, no further file or block is
// tried, and the last good database stays; the error names its file and the
// system's reason.
TEST_P(DbJobs, ABuildTheSystemRefusesPartWayIsDroppedAndTheLastGoodDatabaseStays)
{
    if (GetParam() != dbtest::BACKEND_SQLITE)
        GTEST_SKIP() << "a file of the embedded database only";
    const std::filesystem::path file = project.temp / "6 - Database" / "Test.db";
    struct SCase
    {
        const char* pszWhere;
        int nGoodRows;          // the last good database's rows
        int nRows;              // the rows of the upload that fails
        const char* pszIndexes; // index blocks added to the failing upload's script
    };
    const SCase cases[] = {
        {"a load", 3, 20000, ""},
        {"an index", 4000, 4000,
         "-- Begin Index: Tbl_Mixed (Ix_Text)\nCREATE NONCLUSTERED INDEX Ix_Text ON Tbl_Mixed(Fld_Text, Fld_Name) "
         "WITH (PAD_INDEX = ON)\n-- End Index Tbl_Mixed (Ix_Text)\n\n"
         "-- Begin Index: Tbl_Words (Ix_Last)\nCREATE NONCLUSTERED INDEX Ix_Last ON Tbl_Words(Fld_WordId, Fld_Word) "
         "WITH (PAD_INDEX = ON)\n-- End Index Tbl_Words (Ix_Last)\n\n"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszWhere);
        const CStdPath folder = project.Dir("Upload");
        dbtest::WriteDump(folder, c.nGoodRows);
        ASSERT_EQ(RunUpload(), KIVJOB_SUCCESS) << dbtest::MessagesAt(STDMSG_ERROR);
        // The file as the upload left it; beyond it only the failing upload's
        // own index grows its build.
        const auto nLimit = static_cast<rlim_t>(std::filesystem::file_size(file)) + LIMIT_MARGIN;
        ASSERT_TRUE(db.ExecuteSql("CREATE TABLE Kept(n INTEGER)")) << db.GetError().GetString();
        dbtest::WriteDump(folder, c.nRows);
        ASSERT_TRUE(migrix_test::WriteBytes(project.temp / "Upload" / "indices.sql",
                                            project.Read("Upload/indices.sql") + c.pszIndexes));
        CKivRunTimeInfo::GetShell().ResetForRun();
        int nResult = -1;
        {
            const CFileSizeLimit limit(nLimit);
            nResult = RunUpload();
        }
        EXPECT_EQ(nResult, KIVJOB_ERROR);
        const std::string errors = dbtest::MessagesAt(STDMSG_ERROR);
        EXPECT_NE(errors.find(StaysMessage()), std::string::npos) << StaysMessage() << "\n" << errors;
        EXPECT_NE(errors.find("File too large"), std::string::npos) << "the system's reason\n" << errors;
        const std::string all = errors + dbtest::MessagesAt(STDMSG_WARNING);
        EXPECT_EQ(all.find("Ix_Last"), std::string::npos) << "no block after the refusal\n" << all;
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-build"));
        EXPECT_EQ(Query("SELECT count(*) FROM Kept"), Texts{"0"}) << "the last good database";
        EXPECT_EQ(Query("SELECT count(*) FROM Tbl_Mixed"), Texts{std::to_string(c.nGoodRows)});
    }
}

TEST_P(DbJobs, AnIndexThatAnotherServesIsNotBuilt)
{
    dbtest::WriteDump(project.Dir("Upload"), 10);
    ASSERT_EQ(RunUpload(), KIVJOB_SUCCESS) << dbtest::MessagesAt(STDMSG_ERROR);
    const std::string notes = dbtest::MessagesAt(STDMSG_NOTIFY);
    const char* pszServed = "Index: Tbl_Mixed (Ix_IdFlagRatio) (served by Ix_Id)";
    if (GetParam() == dbtest::BACKEND_SQLITE)
    {
        // SQLite drops the INCLUDE columns: the index would be the unique
        // index on Id once more.
        EXPECT_NE(notes.find(pszServed), std::string::npos) << notes;
        EXPECT_EQ(Query("SELECT name FROM sqlite_master WHERE tbl_name = 'Tbl_Mixed' AND type = 'index'"),
                  Texts{"Tbl_Mixed_Ix_Id"});
    }
    else
        EXPECT_EQ(notes.find(pszServed), std::string::npos) << "PostgreSQL keeps the INCLUDE columns";
    EXPECT_EQ(Query("SELECT count(*) FROM Tbl_Mixed WHERE Fld_Id = 7"), Texts{"1"});
}

TEST_P(DbJobs, TheEmbeddedDatabaseIsBuiltInAFileOfItsOwnThatTakesItsPlace)
{
    if (GetParam() != dbtest::BACKEND_SQLITE)
        GTEST_SKIP() << "a file of the embedded database only";
    const std::filesystem::path file = project.temp / "6 - Database" / "Test.db";
    const std::filesystem::path build = project.temp / "6 - Database" / "Test.db-build";
    dbtest::WriteDump(project.Dir("Upload"), 10);
    // A build a run before left behind is started afresh.
    ASSERT_TRUE(migrix_test::WriteBytes(build, std::string("left behind")));
    for (int run = 0; run < 2; ++run)
    {
        ASSERT_EQ(RunUpload(), KIVJOB_SUCCESS) << dbtest::MessagesAt(STDMSG_ERROR);
        EXPECT_FALSE(std::filesystem::exists(build)) << "run " << run;
        EXPECT_EQ(Query("SELECT count(*) FROM Tbl_Mixed"), Texts{"10"}) << "run " << run;
        EXPECT_EQ(Query((std::string("SELECT count(*) FROM ") + DB_MARKER_TABLE).c_str()).size(), 1u) << "run " << run;
    }
    // A create script that fails leaves no build behind and the database of
    // the run before as it was.
    ASSERT_TRUE(migrix_test::WriteBytes(project.temp / "Upload" / "create.sql",
                                        std::string("CREATE TABLE Tbl_Bad(Fld_X NOTATYPE)\nGO\n")));
    EXPECT_EQ(RunUpload(), KIVJOB_ERROR);
    EXPECT_FALSE(std::filesystem::exists(build));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Query("SELECT count(*) FROM Tbl_Mixed"), Texts{"10"});
}

// An upload that fails only reads the last good database: its file keeps
// every byte and its time, so that a backup that compares either sees no
// change, and no log is left beside it. A first upload that fails makes no
// database at all (no file, no schema), and says so.
TEST_P(DbJobs, AFailedUploadLeavesTheLastGoodDatabaseUntouchedAndAFirstOneLeavesNone)
{
    const bool bFile = GetParam() == dbtest::BACKEND_SQLITE;
    const std::filesystem::path folder = project.temp / "6 - Database";
    const std::filesystem::path file = folder / "Test.db";
    auto listing = [&folder] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Each way an upload fails: a table file cut short, a create script
    // the system refuses.
    const std::function<void()> failures[] = {
        [&] { std::filesystem::resize_file(project.temp / "Upload" / "Tbl_DataTransfer.bin", 5); },
        [&] {
            ASSERT_TRUE(migrix_test::WriteBytes(project.temp / "Upload" / "create.sql",
                                                std::string("CREATE TABLE Tbl_Bad(Fld_X NOTATYPE)\nGO\n")));
        },
    };
    for (size_t i = 0; i < std::size(failures); ++i)
    {
        SCOPED_TRACE(i);
        if (!bFile && db.IsOpen())
        {
            ASSERT_TRUE(db.ExecuteSql(CStdString::StdFormat("DROP SCHEMA IF EXISTS %s CASCADE", name.GetString())));
        }
        std::filesystem::remove_all(folder);
        db.Close();
        dbtest::WriteDump(project.Dir("Upload"), 10);
        failures[i]();
        CKivRunTimeInfo::GetShell().ResetForRun();
        EXPECT_EQ(RunUpload(), KIVJOB_ERROR);
        const std::string errors = dbtest::MessagesAt(STDMSG_ERROR);
        const std::string first = bFile ? "No database file '" + file.string() + "' was made: "
                                        : "No database '" + name.Str() + "' was made: ";
        EXPECT_NE(errors.find(first), std::string::npos) << first << "\n" << errors;
        EXPECT_EQ(errors.find("stays as it was"), std::string::npos) << errors;
        if (bFile)
            EXPECT_EQ(listing(), std::vector<std::string>()) << "a first upload that fails";
        else
            EXPECT_FALSE(db.Use(name) && db.ExecuteSql(CStdString("SELECT 1 FROM ") + DB_MARKER_TABLE)) << "no schema";
        db.Close();

        dbtest::WriteDump(project.Dir("Upload"), 10);
        ASSERT_EQ(RunUpload(), KIVJOB_SUCCESS) << dbtest::MessagesAt(STDMSG_ERROR);
        db.Close();
        std::string bytes;
        std::filesystem::file_time_type time;
        std::vector<std::string> names;
        if (bFile)
        {
            bytes = migrix_test::ReadBytes(file);
            time = std::filesystem::last_write_time(file);
            names = listing();
        }
        failures[i]();
        CKivRunTimeInfo::GetShell().ResetForRun();
        EXPECT_EQ(RunUpload(), KIVJOB_ERROR);
        EXPECT_NE(dbtest::MessagesAt(STDMSG_ERROR).find(StaysMessage()), std::string::npos)
            << dbtest::MessagesAt(STDMSG_ERROR);
        EXPECT_EQ(Query("SELECT count(*) FROM Tbl_Mixed"), Texts{"10"}) << "the last good database";
        if (!bFile)
            continue;
        db.Close();
        EXPECT_TRUE(migrix_test::ReadBytes(file) == bytes) << "the last good database's bytes";
        EXPECT_TRUE(std::filesystem::last_write_time(file) == time) << "the last good database's time";
        EXPECT_EQ(listing(), names);
    }
}

// A statement of the query script that the system refuses the database file
// for (here a limit of the file size, as a full disk would) is an error that
// names the file, and the job stops there: the statement is rolled back and
// no later batch runs.
TEST_P(DbJobs, AQueryTheSystemRefusesTheDatabaseFileForStopsTheJobWithAnError)
{
    if (GetParam() != dbtest::BACKEND_SQLITE)
        GTEST_SKIP() << "a file of the embedded database only";
    std::filesystem::create_directories(project.temp / "Upload");
    const CStdPath script = Script("-- Begin Big --\n"
                                   "CREATE TABLE Big AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                   "WHERE i < 5000) SELECT i, printf('%0100d', i) AS t FROM n;\n"
                                   "-- End Big --\n"
                                   "-- Begin After --\nCREATE TABLE After(n INTEGER);\n-- End After --\n");
    ASSERT_TRUE(db.Connect(dataSource));
    ASSERT_TRUE(db.CreateDatabase(name, true, CStdString()));
    int nResult = -1;
    {
        const CFileSizeLimit limit(LIMIT_MARGIN);
        nResult = RunEnhance(script);
    }
    EXPECT_EQ(nResult, KIVJOB_ERROR);
    const std::string errors = dbtest::MessagesAt(STDMSG_ERROR);
    const std::string said = "The query script stops at 'Big': ";
    EXPECT_NE(errors.find(said), std::string::npos) << said << "\n" << errors;
    const std::string file = "(database file '" + (project.temp / "6 - Database" / "Test.db").string() + "')";
    EXPECT_NE(errors.find(file), std::string::npos) << file << "\n" << errors;
    EXPECT_EQ(dbtest::MessagesAt(STDMSG_WARNING), "");
    EXPECT_FALSE(db.ExecuteSql("SELECT n FROM After")) << "no batch after it runs";
    EXPECT_FALSE(db.ExecuteSql("SELECT i FROM Big")) << "rolled back";
}

// On PostgreSQL the database is built in a schema of its own that takes the
// database's place in one transaction; a build a run before left behind is
// dropped, a schema of that name this program did not make is refused.
TEST_P(DbJobs, APostgresDatabaseIsBuiltInASchemaOfItsOwnThatTakesItsPlace)
{
    if (GetParam() != dbtest::BACKEND_POSTGRESQL)
        GTEST_SKIP() << "a schema of a PostgreSQL server only";
    const CStdString build = CDbDatabase::GetPostgresBuildSchema(name);
    EXPECT_STREQ(build.GetString(), (name + "_build").GetString());
    const CStdString longName = CStdString::Repeat('n', 63);
    EXPECT_STREQ(CDbDatabase::GetPostgresBuildSchema(longName).GetString(),
                 (CStdString::Repeat('n', 57) + "_build").GetString())
        << "within the system's limit of a name";
    const auto schemaCount = [&](const CStdString& schema) {
        return Query(("SELECT count(*) FROM pg_namespace WHERE nspname = '" + schema.Str() + "'").c_str());
    };
    dbtest::WriteDump(project.Dir("Upload"), 10);
    ASSERT_TRUE(db.Connect(dataSource));
    for (const std::string& sql :
         {"CREATE SCHEMA " + build.Str(), "CREATE TABLE " + build.Str() + ".Tbl_VelderMigrixMarker(n INTEGER)",
          "CREATE TABLE " + build.Str() + ".Tbl_Left(n INTEGER)"})
        ASSERT_TRUE(db.ExecuteSql(CStdString(sql.c_str()))) << db.GetError().GetString();
    ASSERT_EQ(RunUpload(), KIVJOB_SUCCESS) << dbtest::MessagesAt(STDMSG_ERROR);
    EXPECT_EQ(schemaCount(build), Texts{"0"}) << "the build took the database's place";
    EXPECT_EQ(Query("SELECT count(*) FROM Tbl_Mixed"), Texts{"10"});
    EXPECT_FALSE(db.ExecuteSql("SELECT n FROM Tbl_Left")) << "the left-behind build is gone";

    ASSERT_TRUE(db.ExecuteSql(CStdString::StdFormat("CREATE SCHEMA %s", build.GetString())));
    ASSERT_TRUE(db.ExecuteSql(CStdString::StdFormat("CREATE TABLE %s.Mine(n INTEGER)", build.GetString())));
    dbtest::WriteDump(project.Dir("Upload"), 3);
    EXPECT_EQ(RunUpload(), KIVJOB_ERROR);
    const std::string refused = "Database '" + build.Str() + "' was not created by this program";
    EXPECT_NE(dbtest::MessagesAt(STDMSG_ERROR).find(refused), std::string::npos) << dbtest::MessagesAt(STDMSG_ERROR);
    EXPECT_TRUE(db.ExecuteSql(CStdString::StdFormat("SELECT n FROM %s.Mine", build.GetString())));
    ASSERT_TRUE(db.Use(name));
    EXPECT_EQ(Query("SELECT count(*) FROM Tbl_Mixed"), Texts{"10"}) << "the database as it was";
}

TEST_P(DbJobs, UnderObfuscationTheStoredJobStepQueriesAreRewrittenWithBoundValues)
{
    std::filesystem::create_directories(project.temp / "Upload");
    ASSERT_TRUE(db.Connect(dataSource));
    ASSERT_TRUE(db.CreateDatabase(name, true, CStdString()));
    ASSERT_TRUE(db.Use(name));
    ASSERT_TRUE(db.ExecuteSql("CREATE TABLE Tbl_JobSteps(Fld_StepId INTEGER NOT NULL, Fld_SourceQuery VARCHAR(500) "
                              "NULL, Fld_ControlQuery VARCHAR(500) NULL, Fld_NavigationQuery VARCHAR(500) NULL)"));
    ASSERT_TRUE(db.ExecuteSql("INSERT INTO Tbl_JobSteps VALUES(1, 'SELECT Fld_Dummy FROM Tbl_Words WHERE Fld_Word = "
                              "''x''', NULL, 'SELECT 1')"));
    // The dump's ".enh" file: obfuscated, with Fld_Dummy in its map.
    CDbEnhancedQueries queries;
    queries.SetObfuscation(true);
    const CStdString dummy = queries.MapName("Fld_Dummy");
    ASSERT_TRUE(queries.SaveFile(CStdPath(CStdString((project.temp.Path() + "/Upload/Torva.enh").c_str()))));
    ASSERT_EQ(RunEnhance(CStdPath("Torva.sql"), true), KIVJOB_SUCCESS) << dbtest::MessagesAt(STDMSG_ERROR);
    EXPECT_EQ(Query("SELECT Fld_SourceQuery FROM Tbl_JobSteps"),
              Texts{"SELECT " + dummy.Str() + " FROM Tbl_Words WHERE Fld_Word = 'x'"});
    EXPECT_EQ(Query("SELECT Fld_NavigationQuery FROM Tbl_JobSteps"), Texts{"SELECT 1"});
    EXPECT_FALSE(db.ExecuteSql("SELECT * FROM i125347869")) << "the map table is dropped";
}

INSTANTIATE_TEST_SUITE_P(Backends, DbJobs, ::testing::Values(dbtest::BACKEND_SQLITE, dbtest::BACKEND_POSTGRESQL),
                         dbtest::PrintBackend);

TEST(DbJobScripts, EverySystemsQueryScriptHasTheSameBatches)
{
    CDbEnhancedQueries base, sqlite, postgres;
    ASSERT_TRUE(base.ReadSql(CStdPath(CStdString(MIGRIX_QUERIES_DIR "/Torva.sql"))));
    ASSERT_TRUE(sqlite.ReadSql(CStdPath(CStdString(MIGRIX_QUERIES_DIR "/SQLite/Torva.sql"))));
    ASSERT_TRUE(postgres.ReadSql(CStdPath(CStdString(MIGRIX_QUERIES_DIR "/PostgreSQL/Torva.sql"))));
    ASSERT_EQ(base.GetCount(), 14);
    ASSERT_EQ(sqlite.GetCount(), base.GetCount());
    ASSERT_EQ(postgres.GetCount(), base.GetCount());
    for (int i = 0; i < base.GetCount(); ++i)
    {
        EXPECT_STREQ(sqlite.GetName(i).GetString(), base.GetName(i).GetString());
        EXPECT_STREQ(postgres.GetName(i).GetString(), base.GetName(i).GetString());
        // A view of a SQL Server is the only statement of its batch.
        if (base.GetText(i).Find("CREATE OR ALTER VIEW") >= 0)
        {
            EXPECT_EQ(base.GetText(i).CountOf(";"), 0) << base.GetName(i).GetString();
        }
    }
}

TEST(DbJobScripts, TheScriptOfTheSystemIsTakenWhereItExists)
{
    const CStdPath configured(CStdString(MIGRIX_QUERIES_DIR "/Torva.sql"));
    EXPECT_TRUE(CJobEnhance::SelectScript(configured, DBDIALECT_SQLITE).GetPath().EndsWith("\\SQLite\\Torva.sql"));
    EXPECT_TRUE(
        CJobEnhance::SelectScript(configured, DBDIALECT_POSTGRESQL).GetPath().EndsWith("\\PostgreSQL\\Torva.sql"));
    EXPECT_EQ(CJobEnhance::SelectScript(configured, DBDIALECT_SQLSERVER).GetPath(), configured.GetPath());
    const CStdPath other(CStdString(MIGRIX_QUERIES_DIR "/Other.sql"));
    EXPECT_EQ(CJobEnhance::SelectScript(other, DBDIALECT_SQLITE).GetPath(), other.GetPath()) << "no version of its own";
}

TEST(DbJobScripts, TheFirstInlineKeyOfACreateStatementOrdersItsLoad)
{
    EXPECT_STREQ(CJobUpload::FindPrimaryKey("CREATE TABLE Tbl_Words(\n   Fld_WordId INT NOT NULL PRIMARY KEY,\n"
                                            "   Fld_Word VARCHAR(80) NOT NULL\n)\n")
                     .GetString(),
                 "Tbl_Words.Fld_WordId");
    EXPECT_STREQ(CJobUpload::FindPrimaryKey("CREATE TABLE Tbl_Tokens(\n   Fld_SrcId INT NOT NULL\n)\n").GetString(),
                 "");
}

} // namespace
