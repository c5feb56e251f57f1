// The dump job in the client chain: a small portfolio of its own (two
// programs sharing a copybook, a job, DDL with a view, embedded SQL and
// files) preprocessed, modelled, linked, dumped and uploaded into the
// embedded database, and the rows of every writer read back with SQL; and
// the bundled sample on the embedded database and on a PostgreSQL server,
// with the row counts of the main tables and the questions an engineer
// asks of a portfolio answered by SQL over the loaded database.
#include "database/DbDatabase.h"
#include "edition/PrjVelderMigrix.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/common/FileTestUtil.h"
#include "tests/database/DbJobTestUtil.h"
#include "tests/database/DbTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

// ---- the portfolio of the writer tests ------------------------------------------------------

const char* const s_mainProgram = R"(       IDENTIFICATION DIVISION.
       PROGRAM-ID. MAINPGM.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT IN-FILE ASSIGN TO UT-S-INFILE.
           SELECT OUT-FILE ASSIGN TO OUTFILE.
       DATA DIVISION.
       FILE SECTION.
       FD  IN-FILE.
       01  IN-REC PIC X(80).
       FD  OUT-FILE.
       01  OUT-REC PIC X(120).
       WORKING-STORAGE SECTION.
           COPY SHARED.
       01  WS-GROUP.
           05 WS-A PIC X(4).
           05 WS-B PIC 9(4).
       PROCEDURE DIVISION.
       MAIN-PARA.
           OPEN INPUT IN-FILE OUTPUT OUT-FILE
           READ IN-FILE
           WRITE OUT-REC
           PERFORM SUB-PARA
           CALL 'SUBPGM' USING WS-GROUP
           CALL 'NOWHERE'
           EXEC SQL
               UPDATE BANK.ACCOUNT SET BALANCE = 0 WHERE ACCT_ID = :WS-A
           END-EXEC
           EXEC SQL
               DELETE FROM BANK.ACCOUNT WHERE ACCT_ID = :WS-A
           END-EXEC
           EXEC SQL
               INSERT INTO BANK.ACCOUNT (ACCT_ID) VALUES (:WS-A)
           END-EXEC
           CLOSE IN-FILE OUT-FILE
           GOBACK.
       SUB-PARA.
           MOVE WS-A TO SHARED-FIELD.
           COPY TAILPARA.
)";

const char* const s_subProgram = R"(       IDENTIFICATION DIVISION.
       PROGRAM-ID. SUBPGM.
      *----------------------------------------------------------
      * shared in lower case
       DATA DIVISION.
       WORKING-STORAGE SECTION.
           COPY SHARED.
       LINKAGE SECTION.
       01  LS-GROUP.
           05 LS-A PIC X(4).
           05 LS-B PIC 9(4).
       PROCEDURE DIVISION USING LS-GROUP.
           MOVE LS-A TO SHARED-FIELD
           GOBACK.
)";

const char* const s_copybook = "      * SHARED COMMENT\n       01  SHARED-FIELD PIC X(10).\n";
// The end of a paragraph: its last statement comes from the copybook.
const char* const s_tailCopybook = "           DISPLAY 'TAIL'.\n";

// The program file is assigned to UT-S-INFILE: the step's DD INFILE.
const char* const s_job = R"(//RUNJOB   JOB (X),'RUN'
//STEP1    EXEC PGM=MAINPGM
//INFILE   DD DSN=MY.IN.DATA,DISP=SHR
//OUTFILE  DD DSN=MY.OUT.DATA,DISP=(NEW,CATLG)
)";

// A second member that declares a data set of its own.
const char* const s_declaringJob = "//EXTRA    JOB (X),'EXTRA'\n// CREATE MY.EXTRA.DATA\n";

const char* const s_ddl = R"(CREATE TABLE BANK.ACCOUNT
      (ACCT_ID          CHAR(10)       NOT NULL,
       BALANCE          DECIMAL(11, 2) NOT NULL);

CREATE VIEW BANK.ACCT_VIEW (ID, BAL) AS
       SELECT ACCT_ID, BALANCE
         FROM BANK.ACCOUNT;
)";

// The shipped grammars, query scripts and built-in copybooks beside the
// portfolio, as the checkout has them.
void LinkProduction(const fs::path& production)
{
    fs::create_directories(production);
    fs::create_directory_symlink(KIV_GRAMMARS_DIR, production / "0.1 - Grammars");
    fs::create_directory_symlink(MIGRIX_QUERIES_DIR, production / "0.2 - Queries");
    fs::create_directory_symlink(KIV_BUILTINS_DIR, production / "0.3 - Builtins");
    fs::create_directory_symlink(KIV_CONFIG_TABLES_DIR, production / "0.5 - Configuration Tables");
}

// A client project on the production folder that runs the front end and
// the three database jobs on the embedded database.
std::unique_ptr<CPrjVelderMigrix> DumpingProject(const fs::path& production)
{
    auto project = std::make_unique<CPrjVelderMigrix>();
    project->Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
    project->BuildOptionTree();
    project->SetDefaults();
    project->SetStringOption(project->GetProductionOption(),
                             CStdPath(CStdString((production.string() + "/").c_str()), true).GetPath());
    for (int i :
         {PRJPATH_CONVERT_COBOL, PRJPATH_CONVERT_JCL, PRJPATH_CONVERT_BMS, PRJPATH_PRODUCE_JAVA, PRJPATH_PATCH_JAVA})
        project->SetBoolOption(project->GetPath(i), false);
    return project;
}

// The rows of a query as texts, one line per row with '|' between the
// values.
Rows Query(CDbDatabase& db, const std::string& query)
{
    Rows rows;
    CDbRecordSet* pRecords = db.NewRecordSet();
    EXPECT_TRUE(pRecords->Open(CStdString(query.c_str()))) << pRecords->GetError().Str() << "\n" << query;
    for (; pRecords->HasRow(); pRecords->MoveNext())
    {
        std::string row;
        for (int i = 0; i < pRecords->GetFieldCount(); ++i)
        {
            CDbVariant value;
            pRecords->GetFieldValue(i, value);
            row += (i > 0 ? "|" : "") + std::string(value.nKind == DBVAR_NULL ? "NULL" : value.GetText().GetString());
        }
        rows.push_back(row);
    }
    pRecords->Release();
    return rows;
}

int Number(CDbDatabase& db, const std::string& query)
{
    const Rows rows = Query(db, query);
    return rows.size() == 1 ? std::stoi(rows[0]) : -1;
}

CStdString SqliteConnection(const fs::path& production)
{
    return CStdString(
        ("Driver=SQLite3;Database=" + (production / "6 - Database" / "WRZ_20191017_MF.db").string()).c_str());
}

// One chain run over the writer portfolio for every test of the suite.
class EditionDumpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pTemp = new migrix_test::TempDir("migrix-dump-");
        const fs::path env = *s_pTemp / "env";
        LinkProduction(env);
        const std::pair<const char*, const char*> files[] = {{"1.1 - COBOL Programs/MAINPGM.cbl", s_mainProgram},
                                                             {"1.1 - COBOL Programs/SUBPGM.cbl", s_subProgram},
                                                             {"1.1.1 - COBOL Copybooks/SHARED.cpy", s_copybook},
                                                             {"1.3 - JCL Jobs/RUNJOB.jcl", s_job},
                                                             {"1.4 - DDL/BANK.sql", s_ddl},
                                                             {"1.1.1 - COBOL Copybooks/TAILPARA.cpy", s_tailCopybook}};
        for (const auto& [pszPath, pszText] : files)
        {
            fs::create_directories((env / pszPath).parent_path());
            ASSERT_TRUE(migrix_test::WriteBytes(env / pszPath, pszText));
        }
        CKivRunTimeInfo::GetShell().ResetShell();
        auto project = DumpingProject(env);
        project->Execute();
        s_nExitCode = project->GetExitCode();
        s_pMessages = new std::string(dbtest::MessagesAt(STDMSG_WARNING) + dbtest::MessagesAt(STDMSG_ERROR));
        s_pNotes = new std::string(dbtest::MessagesAt(STDMSG_NOTIFY));
        CKivRunTimeInfo::GetShell().ResetShell();
        s_pDb = new CDbDatabase();
        ASSERT_TRUE(s_pDb->Connect(SqliteConnection(env))) << s_pDb->GetError().Str();
    }
    static void TearDownTestSuite()
    {
        delete s_pDb;
        delete s_pMessages;
        delete s_pNotes;
        delete s_pTemp;
        s_pDb = nullptr;
        s_pMessages = nullptr;
        s_pNotes = nullptr;
        s_pTemp = nullptr;
    }
    static Rows Q(const std::string& query) { return Query(*s_pDb, query); }
    static int N(const std::string& query) { return Number(*s_pDb, query); }
    // The model id of a source.
    static int Source(const char* pszName)
    {
        return N(std::string("SELECT Fld_SrcId FROM Tbl_Sources WHERE Fld_SourceName = '") + pszName + "'");
    }
    static int OrgSource(const char* pszName)
    {
        return N(std::string("SELECT Fld_OrgSrcId FROM Tbl_OrgSources WHERE Fld_Name = '") + pszName + "'");
    }

    static migrix_test::TempDir* s_pTemp;
    static CDbDatabase* s_pDb;
    static std::string* s_pMessages;
    static std::string* s_pNotes;
    static int s_nExitCode;
};

migrix_test::TempDir* EditionDumpTest::s_pTemp = nullptr;
CDbDatabase* EditionDumpTest::s_pDb = nullptr;
std::string* EditionDumpTest::s_pMessages = nullptr;
std::string* EditionDumpTest::s_pNotes = nullptr;
int EditionDumpTest::s_nExitCode = -1;

} // namespace

TEST_F(EditionDumpTest, TheChainEndsWithTheDatabaseOfThePortfolio)
{
    EXPECT_EQ(s_nExitCode, KIVEXIT_SUCCESS) << *s_pMessages;
    EXPECT_EQ(Q("SELECT Fld_SourceName FROM Tbl_Sources ORDER BY Fld_SrcId"),
              (Rows{"BANK.sql", "MAINPGM.cbl", "SUBPGM.cbl", "HOLLOWBROOK", "RUNJOB.jcl"}));
    // The SQL and JCL loaders' tables; no BMS model, so no BMS table.
    EXPECT_GT(N("SELECT COUNT(*) FROM Tbl_Sql_Actions"), 0);
    EXPECT_GT(N("SELECT COUNT(*) FROM Tbl_Jcl_Jobs"), 0);
    EXPECT_EQ(N("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'Tbl_Bms_%'"), 0);
}

TEST_F(EditionDumpTest, ObjectsPointAtTheirTextInTheOriginalSources)
{
    // Where an object's original length equals its expanded one, the
    // original text at its position is its expanded text: in the programs
    // and in the copybook both include.
    const Rows rows =
        Q("SELECT o.Fld_OrgIndex, o.Fld_OrgLen, o.Fld_ExpIndex, os.Fld_Name, os.Fld_Text, s.Fld_SourceText "
          "FROM Tbl_Objects o JOIN Tbl_OrgSources os ON os.Fld_OrgSrcId = o.Fld_OrgSrcId "
          "JOIN Tbl_Sources s ON s.Fld_SrcId = o.Fld_SrcId "
          "WHERE o.Fld_OrgLen = o.Fld_ExpLen AND o.Fld_ExpLen > 0");
    std::map<std::string, int> perSource;
    for (const std::string& row : rows)
    {
        std::vector<std::string> f;
        size_t from = 0;
        for (int i = 0; i < 5; ++i)
        {
            const size_t bar = row.find('|', from);
            f.push_back(row.substr(from, bar - from));
            from = bar + 1;
        }
        const std::string orgText = f[4], expText = row.substr(from);
        const size_t orgIndex = std::stoul(f[0]), length = std::stoul(f[1]), expIndex = std::stoul(f[2]);
        ASSERT_LE(orgIndex + length, orgText.size()) << row;
        EXPECT_EQ(orgText.substr(orgIndex, length), expText.substr(expIndex, length)) << f[3];
        ++perSource[f[3]];
    }
    EXPECT_GT(perSource["MAINPGM.cbl"], 10);
    EXPECT_GT(perSource["SHARED.cpy"], 2);
    // The copybook's data item, once per including program, at its place
    // in the copybook.
    const std::string offset = std::to_string(std::string(s_copybook).find("SHARED-FIELD"));
    EXPECT_EQ(Q("SELECT COUNT(DISTINCT o.Fld_SrcId) FROM Tbl_Objects o JOIN Tbl_Values v ON v.Fld_ValId = o.Fld_ValId "
                "WHERE v.Fld_Value = 'SHARED-FIELD' AND o.Fld_Decl = 1 AND o.Fld_OrgSrcId = " +
                std::to_string(OrgSource("SHARED.cpy"))),
              Rows{"2"});
    EXPECT_GE(N("SELECT COUNT(*) FROM Tbl_Tokens WHERE Fld_OrgSrcId = " + std::to_string(OrgSource("SHARED.cpy")) +
                " AND Fld_OrgIndex = " + offset),
              2);
}

TEST_F(EditionDumpTest, ScopesAreTheNearestEnclosingScopeOfTheSameSource)
{
    EXPECT_EQ(N("SELECT COUNT(*) FROM Tbl_Objects WHERE Fld_Scope = 1 AND Fld_ScopeId <> Fld_ObjId"), 0);
    EXPECT_EQ(N("SELECT COUNT(*) FROM Tbl_Objects o JOIN Tbl_Objects s ON s.Fld_ObjId = o.Fld_ScopeId "
                "WHERE s.Fld_Scope <> 1 OR s.Fld_SrcId <> o.Fld_SrcId"),
              0);
    EXPECT_EQ(N("SELECT COUNT(*) FROM Tbl_Scopes WHERE Fld_ScopeId = -1"), 1); // model 0's leading row
    EXPECT_EQ(N("SELECT COUNT(*) FROM Tbl_Scopes"), N("SELECT COUNT(*) FROM Tbl_Objects WHERE Fld_Scope = 1") + 1);
}

TEST_F(EditionDumpTest, ACopybookIsAnOriginalSourceOnceWithItsWordsFoundWithoutRegardToCase)
{
    const int idFirst = std::min(Source("MAINPGM.cbl"), Source("SUBPGM.cbl"));
    EXPECT_EQ(Q("SELECT Fld_SrcId, Fld_Path, Fld_TypeCd, Fld_Loc FROM Tbl_OrgSources WHERE Fld_Name = 'SHARED.cpy'"),
              Rows{std::to_string(idFirst) + "|SHARED.cpy|2|2"});
    EXPECT_EQ(Q("SELECT Fld_TypeCd FROM Tbl_OrgSources WHERE Fld_Name = 'SUBPGM.cbl'"), Rows{"1"});
    // SHARED, Shared and shared are one word; it keeps the form met first.
    EXPECT_EQ(Q("SELECT Fld_Word FROM Tbl_Words WHERE UPPER(Fld_Word) = 'SHARED'"), Rows{"SHARED"});
    EXPECT_EQ(N("SELECT COUNT(*) FROM Tbl_WordLocation l JOIN Tbl_Words w ON w.Fld_WordId = l.Fld_WordId "
                "WHERE w.Fld_Word = 'SHARED'"),
              7);
    // Each location names the one before it in the same source.
    EXPECT_EQ(N("SELECT COUNT(*) FROM Tbl_WordLocation a JOIN Tbl_WordLocation b ON b.Fld_LocId = a.Fld_LocIdPrev "
                "WHERE b.Fld_OrgSrcId <> a.Fld_OrgSrcId OR b.Fld_OrgIndex >= a.Fld_OrgIndex"),
              0);
}

TEST_F(EditionDumpTest, DataCarriersNumberTheirItemsWithinTheModelAndNameTheirStructure)
{
    EXPECT_EQ(Q("SELECT c.Fld_StructName, c.Fld_DcIdBase = b.Fld_DcId, b.Fld_DcIdBase "
                "FROM Tbl_DataCarriers c JOIN Tbl_DataCarriers b ON b.Fld_Name = 'WS-GROUP' "
                "WHERE c.Fld_Name IN ('WS-A', 'WS-B') ORDER BY c.Fld_Name"),
              (Rows{"WS-GROUP.WS-A|1|0", "WS-GROUP.WS-B|1|0"}));
    // A carrier's id is its model's first object id plus its number in the
    // model's data view: ids of different models never meet.
    EXPECT_EQ(N("SELECT COUNT(*) FROM Tbl_DataCarriers c JOIN Tbl_Objects o ON o.Fld_ObjId = c.Fld_ObjId "
                "WHERE o.Fld_SrcId <> c.Fld_SrcId"),
              0);
    EXPECT_EQ(N("SELECT COUNT(DISTINCT Fld_DcId) FROM Tbl_DataCarriers"), N("SELECT COUNT(*) FROM Tbl_DataCarriers"));
}

TEST_F(EditionDumpTest, TheSequencesOfACopybookAreHashedForTheFirstProgramOnly)
{
    const std::string shared = std::to_string(OrgSource("SHARED.cpy"));
    const std::string first = std::to_string(std::min(Source("MAINPGM.cbl"), Source("SUBPGM.cbl")));
    const int nInCopybook =
        N("SELECT COUNT(*) FROM Tbl_SequenceList WHERE Fld_OrgSrcId = " + shared + " AND Fld_SrcId = " + first);
    ASSERT_GT(nInCopybook, 0);
    // Both programs list the copybook's sequences ...
    EXPECT_EQ(N("SELECT COUNT(DISTINCT Fld_SrcId) FROM Tbl_SequenceList WHERE Fld_OrgSrcId = " + shared), 2);
    // ... but they are registered for the duplication search once.
    EXPECT_EQ(N("SELECT COUNT(*) FROM Tbl_SequenceListOrg WHERE Fld_OrgSrcId = " + shared), nInCopybook);
    // SequenceListOrg numbers its rows from 0 without gaps.
    EXPECT_EQ(N("SELECT MAX(Fld_SeqId) + 1 - COUNT(*) FROM Tbl_SequenceListOrg"), 0);
}

TEST_F(EditionDumpTest, CommentLinesAreCountedPerTextAndPerSource)
{
    EXPECT_EQ(Q("SELECT Fld_Count, Fld_NSrcId FROM Tbl_CommentStrings WHERE Fld_Comment LIKE '%SHARED COMMENT%'"),
              Rows{"2|2"});
    EXPECT_EQ(Q("SELECT Fld_Count, Fld_NSrcId FROM Tbl_CommentStrings WHERE Fld_Comment LIKE '%shared in lower case%'"),
              Rows{"1|1"});
    EXPECT_EQ(N("SELECT COUNT(*) FROM Tbl_Comment c JOIN Tbl_CommentStrings s ON s.Fld_ComId = c.Fld_ComId "
                "WHERE s.Fld_Comment LIKE '%SHARED COMMENT%' AND c.Fld_OrgSrcId = " +
                std::to_string(OrgSource("SHARED.cpy"))),
              2);
}

TEST_F(EditionDumpTest, CallTreesHaveAnEdgePerLinkedCallAndRunUnitsFollowThem)
{
    EXPECT_EQ(Q("SELECT c.Fld_FromName, c.Fld_ToName, t.Fld_Decl, c.Fld_FromType, c.Fld_ToType FROM Tbl_CallTreeExt c "
                "LEFT JOIN Tbl_Objects t ON t.Fld_ObjId = c.Fld_ToId ORDER BY c.Fld_FromName, c.Fld_ToName"),
              (Rows{"MAINPGM|NOWHERE|NULL|100|100", "MAINPGM|SUBPGM|1|100|100", "RUNJOB|MAINPGM|1|101|100"}));
    EXPECT_EQ(Q("SELECT Fld_ToId FROM Tbl_CallTreeExt WHERE Fld_ToName = 'NOWHERE'"), Rows{"-1"});
    EXPECT_EQ(Q("SELECT Fld_FromName, Fld_ToName, Fld_FromType, Fld_ToType FROM Tbl_CallTreeInt"),
              Rows{"MAIN-PARA|SUB-PARA|200|200"});
    // The job's program starts the one run; the program it calls runs in
    // it; the missing program is in no run.
    EXPECT_EQ(
        Q("SELECT r.Fld_RunId, v.Fld_Value FROM Tbl_RunUnits r JOIN Tbl_Objects o ON o.Fld_ObjId = r.Fld_ObjIdUnit "
          "JOIN Tbl_Values v ON v.Fld_ValId = o.Fld_ValId ORDER BY r.Fld_RunId, v.Fld_Value"),
        (Rows{"0|MAINPGM", "0|SUBPGM"}));
    EXPECT_EQ(Q("SELECT v.Fld_Value, s.Fld_RunId FROM Tbl_StartUnits s JOIN Tbl_Objects o ON o.Fld_ObjId = s.Fld_ObjId "
                "JOIN Tbl_Values v ON v.Fld_ValId = o.Fld_ValId"),
              Rows{"MAINPGM|0"});
    // The arguments of the call go to the called program's parameters and
    // back: two transfers with the caller's next ids.
    EXPECT_EQ(N("SELECT COUNT(*) FROM Tbl_DataTransfer t JOIN Tbl_Objects a ON a.Fld_ObjId = t.Fld_ObjIdFrom "
                "JOIN Tbl_Values v ON v.Fld_ValId = a.Fld_ValId WHERE v.Fld_Value IN ('WS-GROUP', 'LS-GROUP') "
                "AND t.Fld_SrcIdFrom <> t.Fld_SrcIdTo"),
              2);
}

TEST_F(EditionDumpTest, SqlActionsSayWhatEachStatementDoesWithATableAndViewsWhatTheyRead)
{
    const Rows actions =
        Q("SELECT s.Fld_SourceName, v.Fld_Value, a.Fld_CrudType FROM Tbl_Sql_Actions a "
          "JOIN Tbl_Objects d ON d.Fld_ObjId = a.Fld_ObjIdDecl JOIN Tbl_Values v ON v.Fld_ValId = d.Fld_ValId "
          "JOIN Tbl_Objects r ON r.Fld_ObjId = a.Fld_ObjIdDt JOIN Tbl_Sources s ON s.Fld_SrcId = r.Fld_SrcId "
          "ORDER BY 1, 2, 3");
    const std::set<std::string> got(actions.begin(), actions.end());
    for (const char* row : {"MAINPGM.cbl|ACCOUNT|1", "MAINPGM.cbl|ACCOUNT|2", "MAINPGM.cbl|ACCOUNT|5",
                            "MAINPGM.cbl|ACCT_ID|1", "BANK.sql|ACCOUNT|4", "BANK.sql|ACCT_ID|4", "BANK.sql|BALANCE|4"})
        EXPECT_EQ(got.count(row), 1u) << row;
    EXPECT_EQ(Q("SELECT c.Fld_Value, o.Fld_Value, d.Fld_Type FROM Tbl_Sql_ViewDependencies d "
                "JOIN Tbl_Objects co ON co.Fld_ObjId = d.Fld_ObjIdDecl JOIN Tbl_Values c ON c.Fld_ValId = co.Fld_ValId "
                "JOIN Tbl_Objects oo ON oo.Fld_ObjId = d.Fld_ObjIdOrg JOIN Tbl_Values o ON o.Fld_ValId = oo.Fld_ValId "
                "ORDER BY 3, 1"),
              (Rows{"BAL|BALANCE|0", "ID|ACCT_ID|0", "ACCT_VIEW|ACCOUNT|3"}));
}

TEST_F(EditionDumpTest, AJobStepsDataSetsAreUsedByTheStatementsOfItsProgramsFiles)
{
    // UT-S-INFILE is the program's name for the DD INFILE.
    EXPECT_EQ(Q("SELECT r.Fld_LfName, v.Fld_Value FROM Tbl_Jcl_LogicalFilesRef r JOIN Tbl_Objects o ON o.Fld_ObjId = "
                "r.Fld_LfObjIdRef JOIN Tbl_Values v ON v.Fld_ValId = o.Fld_ValId ORDER BY 1"),
              (Rows{"INFILE|UT-S-INFILE", "OUTFILE|OUTFILE"}));
    EXPECT_EQ(Q("SELECT p.Fld_PfName, c.Fld_CrudType FROM Tbl_Jcl_PhysicalFilesCrud c "
                "JOIN Tbl_Jcl_PhysicalFiles p ON p.Fld_PfId = c.Fld_PfId ORDER BY 1, 2"),
              (Rows{"MY.IN.DATA|-1", "MY.IN.DATA|0", "MY.IN.DATA|3", "MY.IN.DATA|4", "MY.OUT.DATA|-1", "MY.OUT.DATA|0",
                    "MY.OUT.DATA|1", "MY.OUT.DATA|3"}));
    // A read moves the data set into the record, a write the record into
    // the data set; a data set's carrier is as long as its largest record.
    EXPECT_EQ(Q("SELECT f.Fld_Name, t.Fld_Name FROM Tbl_DataTransfer d "
                "JOIN Tbl_DataCarriers f ON f.Fld_ObjId = d.Fld_ObjIdFrom JOIN Tbl_DataCarriers t ON t.Fld_ObjId = d.Fld_ObjIdTo "
                "WHERE f.Fld_SourceName = 'HOLLOWBROOK' OR t.Fld_SourceName = 'HOLLOWBROOK' ORDER BY 1"),
              (Rows{"MY.IN.DATA|IN-REC", "OUT-REC|MY.OUT.DATA"}));
    EXPECT_EQ(Q("SELECT p.Fld_Length = r.Fld_Length FROM Tbl_DataCarriers p JOIN Tbl_DataCarriers r ON r.Fld_Name = 'IN-REC' "
                "WHERE p.Fld_Name = 'MY.IN.DATA'"),
              Rows{"1"});
    EXPECT_EQ(Q("SELECT j.Fld_JobName, s.Fld_ProgName, d.Fld_LfName FROM Tbl_Jcl_DataSets d "
                "JOIN Tbl_Jcl_Steps s ON s.Fld_StepObjId = d.Fld_StepObjId JOIN Tbl_Jcl_Jobs j ON j.Fld_JobObjId = d.Fld_JobObjId "
                "ORDER BY 3"),
              (Rows{"RUNJOB|MAINPGM|INFILE", "RUNJOB|MAINPGM|OUTFILE"}));
}

// The query script's view of the job steps over what the dump wrote: each
// step by its label, and what its program does with each data set.
TEST_F(EditionDumpTest, TheJobStepViewNamesEachStepAndWhatItsProgramDoesWithEachDataSet)
{
    EXPECT_EQ(Q("SELECT Job, Step, Program, DdName, DataSet, Access FROM V_JobStepDataSets ORDER BY DdName"),
              (Rows{"RUNJOB|STEP1|MAINPGM|INFILE|MY.IN.DATA|read", "RUNJOB|STEP1|MAINPGM|OUTFILE|MY.OUT.DATA|write"}));
}

// The run's log gives the time the dump spent in each of its phases.
TEST_F(EditionDumpTest, TheLogGivesTheTimeOfEachPhaseOfTheDump)
{
    int nPhases = 0;
    for (int iPhase = 0; iPhase < DBPHASE_TIMER_COUNT; ++iPhase)
    {
        const char* pszText = CDbLoader::GetPhaseText(iPhase);
        if (pszText == nullptr)
            continue;
        ++nPhases;
        EXPECT_NE(s_pNotes->find(std::string("Dump phase '") + pszText + "': "), std::string::npos) << pszText;
    }
    EXPECT_EQ(nPhases, 18);
}

TEST_F(EditionDumpTest, PerLanguageTablesAreNamedFromTheLanguageTheUnitAndTheSymbol)
{
    EXPECT_EQ(Q("SELECT Fld_LangId, Fld_Reference, Fld_Field, Fld_FieldBase FROM Tbl_TableInformation "
                "WHERE Fld_Table LIKE 'Tbl_Cobol_Program_Variable%' ORDER BY Fld_Reference"),
              (Rows{"12|0|Variable|Program", "12|1|Variable|Program"}));
    EXPECT_EQ(Q("SELECT Fld_FieldBase FROM Tbl_TableInformation WHERE Fld_Table = 'Tbl_Cobol_Program'"), Rows{""});
    // With a base the object table has ten columns, without nine; the
    // reference tables always nine.
    auto columns = [](const char* pszTable) {
        CDbRecordSet* pRecords = s_pDb->NewRecordSet();
        EXPECT_TRUE(pRecords->Open(CStdString("SELECT * FROM ") + pszTable));
        const int n = pRecords->GetFieldCount();
        pRecords->Release();
        return n;
    };
    EXPECT_EQ(columns("Tbl_Cobol_Program_Variable"), 10);
    EXPECT_EQ(columns("Tbl_Cobol_Program"), 9);
    EXPECT_EQ(columns("Tbl_Cobol_Program_Variable_Ref"), 9);
    // Every variable of the programs is a row, filed under its program.
    EXPECT_EQ(N("SELECT COUNT(*) FROM Tbl_Cobol_Program_Variable v JOIN Tbl_Objects p ON p.Fld_ObjId = v.Fld_ObjIdBase "
                "JOIN Tbl_Values n ON n.Fld_ValId = p.Fld_ValId WHERE n.Fld_Value NOT IN ('MAINPGM', 'SUBPGM')"),
              0);
    EXPECT_GE(N("SELECT COUNT(*) FROM Tbl_Cobol_Program_Variable"), 8);
}

// Every JCL member that declares data sets has its data-set carriers, not
// only the last one written.
TEST_F(EditionDumpTest, MetricsMeasureEachOriginalSourceOnceWithItsProgramsAndParagraphs)
{
    const std::string shared = std::to_string(OrgSource("SHARED.cpy"));
    // The copybook's text ends with a line feed: two lines and an empty one.
    EXPECT_EQ(Q("SELECT Fld_CdType, Fld_PhysLoc FROM Tbl_MetricsOrgSources WHERE Fld_OrgSrcId = " + shared),
              Rows{"2|3"});
    EXPECT_EQ(Q("SELECT Fld_OrgSources, Fld_Copybooks FROM Tbl_Languages WHERE Fld_Language = 'Cobol'"), Rows{"2|2"});
    EXPECT_EQ(N("SELECT COUNT(*) FROM Tbl_MetricsProjects"), 1);
    EXPECT_EQ(N("SELECT COUNT(*) FROM Tbl_Languages"), 3);
    // SUBPGM: 14 lines from its first to its last token, one of them a
    // comment and one a rule that counts as blank; the COPY line counts as
    // code; one formal parameter.
    EXPECT_EQ(Q("SELECT Fld_PhysLoc, Fld_CommLoc, Fld_LogLoc, Fld_Parms, Fld_Knotcount, Fld_CallTreeDepth, Fld_Used "
                "FROM Tbl_MetricsOrgMainUnitsExt WHERE Fld_Name = 'SUBPGM'"),
              Rows{"14|1|12|1|0|0|1"});
    // MAINPGM calls SUBPGM and a program that is not there.
    EXPECT_EQ(Q("SELECT Fld_Calls, Fld_OrgUnits FROM Tbl_MetricsOrgMainUnitsExt WHERE Fld_Name = 'MAINPGM'"),
              Rows{"2|2"});
    // SUB-PARA: its header, one MOVE and the COPY of its last statement,
    // performed once, no decision; it ends in its own source at the COPY.
    EXPECT_EQ(Q("SELECT Fld_Called, Fld_Stats, Fld_LogLoc, Fld_PhysLoc, Fld_McCabe, Fld_WsLoc, Fld_Halstead, "
                "Fld_WrongIndent FROM Tbl_MetricsOrgUnits WHERE Fld_Name = 'SUB-PARA'"),
              Rows{"1|1|3|3|1|0|0|0"});
    EXPECT_EQ(Q("SELECT DISTINCT Fld_OrgUnitId FROM Tbl_MetricsOrgUnits ORDER BY 1"), (Rows{"0", "1"}));
}

TEST(EditionDumpCarrierTest, EveryMemberThatDeclaresDataSetsHasItsCarriers)
{
    migrix_test::TempDir temp("migrix-dump-");
    const fs::path env = temp / "env";
    LinkProduction(env);
    fs::create_directories(env / "1.3 - JCL Jobs");
    ASSERT_TRUE(migrix_test::WriteBytes(env / "1.3 - JCL Jobs" / "RUNJOB.jcl", s_job));
    ASSERT_TRUE(migrix_test::WriteBytes(env / "1.3 - JCL Jobs" / "EXTRA.jcl", s_declaringJob));
    CKivRunTimeInfo::GetShell().ResetShell();
    auto project = DumpingProject(env);
    project->Execute();
    EXPECT_EQ(project->GetExitCode(), KIVEXIT_SUCCESS) << dbtest::MessagesAt(STDMSG_ERROR);
    CKivRunTimeInfo::GetShell().ResetShell();
    CDbDatabase db;
    ASSERT_TRUE(db.Connect(SqliteConnection(env))) << db.GetError().Str();
    EXPECT_EQ(Query(db, "SELECT s.Fld_SourceName, c.Fld_Name, c.Fld_Length FROM Tbl_DataCarriers c "
                        "JOIN Tbl_Sources s ON s.Fld_SrcId = c.Fld_SrcId ORDER BY 1, 2"),
              (Rows{"EXTRA.jcl|MY.EXTRA.DATA|640", "HOLLOWBROOK|MY.IN.DATA|640", "HOLLOWBROOK|MY.OUT.DATA|640"}));
}

// ---- the sample portfolio on both database systems ------------------------------------------

namespace {

class EditionSampleDumpTest : public ::testing::TestWithParam<dbtest::Backend>
{
protected:
    migrix_test::TempDir temp{"migrix-sample-"};
    CDbDatabase db;
    CStdString connection;
    CStdString schema;

    void TearDown() override
    {
        if (GetParam() == dbtest::BACKEND_POSTGRESQL && db.IsOpen())
            db.ExecuteSql(CStdString::StdFormat("DROP SCHEMA IF EXISTS %s CASCADE", schema.GetString()));
        db.Close();
        CKivRunTimeInfo::GetShell().ResetShell();
    }

    // Runs the sample's project on a copy of the sample, its database on
    // the backend; then connects to that database.
    void RunSample()
    {
        const fs::path portfolio = temp / "samples" / "portfolio";
        migrix_test::CopyPortfolioSources(fs::path(KIV_SAMPLES_DIR) / "portfolio", portfolio);
        LinkProduction(temp / "production");
        CKivRunTimeInfo::GetShell().ResetShell();
        CPrjVelderMigrix project;
        project.Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
        CStdString report;
        ASSERT_TRUE(project.Load(CStdPath(CStdString((portfolio / "project.xml").string().c_str())), report))
            << report.Str();
        if (GetParam() == dbtest::BACKEND_POSTGRESQL)
        {
            connection = dbtest::PgConnectString();
            if (connection.IsEmpty())
            {
                if (dbtest::PgRequired())
                    FAIL() << "MIGRIX_TEST_PG_REQUIRED=1 but MIGRIX_TEST_PG names no PostgreSQL server";
                GTEST_SKIP() << "no PostgreSQL server: MIGRIX_TEST_PG is not set";
            }
            schema = dbtest::UniqueName("sample");
            project.SetStringOption(project.GetServerNameOption(), connection);
            project.SetStringOption(project.GetDatabaseNameOption(), schema);
        }
        else
            connection = SqliteConnection(portfolio);
        project.Execute();
        ASSERT_EQ(project.GetExitCode(), KIVEXIT_SUCCESS)
            << dbtest::MessagesAt(STDMSG_WARNING) << dbtest::MessagesAt(STDMSG_ERROR);
        ASSERT_TRUE(db.Connect(connection)) << db.GetError().Str();
        if (!schema.IsEmpty())
        {
            ASSERT_TRUE(db.Use(schema)) << db.GetError().Str();
        }
    }
};

} // namespace

TEST_P(EditionSampleDumpTest, TheSamplesDatabaseHoldsItsRowsAndAnswersWhatIsAskedOfIt)
{
    RunSample();
    if (IsSkipped() || HasFatalFailure())
        return;
    // The rows of the main tables (the run report counts the same).
    const std::pair<const char*, int> counts[] = {{"Tbl_Sources", 11},
                                                  {"Tbl_OrgSources", 19},
                                                  {"Tbl_Objects", 2327},
                                                  {"Tbl_Symbols", 544},
                                                  {"Tbl_Values", 536},
                                                  {"Tbl_WordLocation", 2963},
                                                  {"Tbl_Tokens", 5070},
                                                  {"Tbl_Comment", 1960},
                                                  {"Tbl_DataCarriers", 191},
                                                  {"Tbl_DataTransfer", 44},
                                                  {"Tbl_SequenceList", 399},
                                                  {"Tbl_CallTreeExt", 12},
                                                  {"Tbl_CallTreeInt", 10},
                                                  {"Tbl_RunUnits", 5},
                                                  {"Tbl_Sql_Actions", 15},
                                                  {"Tbl_Jcl_Jobs", 6},
                                                  {"Tbl_Jcl_Steps", 9},
                                                  {"Tbl_Jcl_DataSets", 23},
                                                  {"Tbl_Jcl_PhysicalFilesCrud", 18}};
    for (const auto& [pszTable, nRows] : counts)
    {
        int n = -1;
        EXPECT_TRUE(db.CountRows(pszTable, n)) << db.GetError().Str();
        EXPECT_EQ(n, nRows) << pszTable;
    }

    // The call tree of a job down to its programs.
    auto callTree = [this](const std::string& job) {
        return Query(
            db, "WITH RECURSIVE t(id) AS (SELECT Fld_ToId FROM Tbl_CallTreeExt WHERE Fld_FromName = '" + job +
                    "' "
                    "AND Fld_ToId <> -1 UNION SELECT c.Fld_ToId FROM Tbl_CallTreeExt c JOIN t ON c.Fld_FromId = t.id "
                    "WHERE c.Fld_ToId <> -1) SELECT v.Fld_Value FROM t JOIN Tbl_Objects o ON o.Fld_ObjId = t.id "
                    "JOIN Tbl_Values v ON v.Fld_ValId = o.Fld_ValId JOIN Tbl_Sources s ON s.Fld_SrcId = o.Fld_SrcId "
                    "WHERE s.Fld_SourceKey LIKE 'COBOL:%' ORDER BY 1");
    };
    EXPECT_EQ(callTree("ACCTRUN"), (Rows{"ACCTCALC", "ACCTUPDT"}));
    EXPECT_EQ(callTree("ACCTJOB"), (Rows{"ACCTCALC", "ACCTRPT", "ACCTUPDT"}));

    // The programs that use a copybook (itself or through another).
    EXPECT_EQ(
        Query(db,
              "SELECT DISTINCT s.Fld_SourceName FROM Tbl_Includes i JOIN Tbl_Sources s ON s.Fld_SrcId = i.Fld_SrcId "
              "WHERE i.Fld_Path = 'CALCPARM.cpy' ORDER BY 1"),
        (Rows{"batch\\ACCTCALC.cbl", "batch\\ACCTUPDT.cbl", "online\\ACCTINQ.cbl"}));
    EXPECT_EQ(
        Query(db,
              "SELECT DISTINCT s.Fld_SourceName FROM Tbl_Includes i JOIN Tbl_Sources s ON s.Fld_SrcId = i.Fld_SrcId "
              "WHERE i.Fld_Path = 'ACCTRC.cpy' ORDER BY 1"),
        (Rows{"batch\\ACCTCALC.cbl", "batch\\ACCTUPDT.cbl"}));

    // The programs that read a table, and that update it: none with SQL;
    // the account master data set is rewritten by the update program.
    auto programs = [this](int nCrud) {
        return Query(
            db, "SELECT DISTINCT s.Fld_SourceName FROM Tbl_Sql_Actions a "
                "JOIN Tbl_Objects d ON d.Fld_ObjId = a.Fld_ObjIdDecl JOIN Tbl_Values v ON v.Fld_ValId = d.Fld_ValId "
                "JOIN Tbl_Objects r ON r.Fld_ObjId = a.Fld_ObjIdDt JOIN Tbl_Sources s ON s.Fld_SrcId = r.Fld_SrcId "
                "WHERE v.Fld_Value = 'ACCOUNT' AND s.Fld_SourceKey LIKE 'COBOL:%' AND a.Fld_CrudType = " +
                    std::to_string(nCrud) + " ORDER BY 1");
    };
    EXPECT_EQ(programs(4), (Rows{"batch\\ACCTRPT.cbl", "online\\ACCTINQ.cbl"}));
    EXPECT_EQ(programs(5), Rows{});
    EXPECT_EQ(Query(db, "SELECT DISTINCT s.Fld_SourceName FROM Tbl_Jcl_PhysicalFilesCrud c "
                        "JOIN Tbl_Jcl_PhysicalFiles p ON p.Fld_PfId = c.Fld_PfId JOIN Tbl_Objects o ON o.Fld_ObjId = c.Fld_StatObjId "
                        "JOIN Tbl_Sources s ON s.Fld_SrcId = o.Fld_SrcId "
                        "WHERE p.Fld_PfName = 'BANK.PROD.ACCT.MASTER' AND c.Fld_CrudType = 5"),
              Rows{"batch\\ACCTUPDT.cbl"});

    // The data sets a job step reads and writes (the step named by its label).
    EXPECT_EQ(Query(db, "SELECT DISTINCT lv.Fld_Value, p.Fld_PfName, c.Fld_CrudType FROM Tbl_Jcl_DataSets d "
                        "JOIN Tbl_Jcl_Jobs j ON j.Fld_JobObjId = d.Fld_JobObjId "
                        "JOIN Tbl_Objects l ON l.Fld_ObjIdBase = d.Fld_StepObjId JOIN Tbl_Symbols ls ON ls.Fld_SymId = l.Fld_SymId "
                        "JOIN Tbl_Values lv ON lv.Fld_ValId = l.Fld_ValId "
                        "JOIN Tbl_Jcl_PhysicalFiles p ON p.Fld_PfId = d.Fld_PfId "
                        "JOIN Tbl_Jcl_PhysicalFilesCrud c ON c.Fld_PfId = d.Fld_PfId "
                        "WHERE j.Fld_JobName = 'ACCTRUN' AND ls.Fld_Name = 'label' AND c.Fld_CrudType IN (1, 4, 5) "
                        "ORDER BY 2, 3"),
              (Rows{"UPDATE|BANK.PROD.ACCT.MASTER|4", "UPDATE|BANK.PROD.ACCT.MASTER|5", "UPDATE|BANK.PROD.TXN.SORTED|4"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, EditionSampleDumpTest,
                         ::testing::Values(dbtest::BACKEND_SQLITE, dbtest::BACKEND_POSTGRESQL), dbtest::PrintBackend);
