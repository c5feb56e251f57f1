// The compile gate on a portfolio given as folders of sources (--corpus),
// as a user fetches one: the gate lays out every kind of source where the
// run reads it (programs, copybooks and DCLGEN members, JCL jobs,
// procedures, includes and members, DDL and BMS maps, found by extension and
// content in any sub-folder), names the files it leaves out, and requires a
// compiled class of each kind the sources give.
#include "tests/common/FileTestUtil.h"
#include "tests/java/JavaToolTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A small portfolio of every kind, in two folders laid out as a repository
// might hold them (sub-folders of their own, a procedure and an include
// with the extension of a job).
void WritePortfolio(const fs::path& root)
{
    const fs::path app = root / "app";
    const fs::path ops = root / "ops";
    ASSERT_TRUE(migrix_test::WriteBytes(app / "cobol" / "EMPRPT.cbl",
                                        "       IDENTIFICATION DIVISION.\n"
                                        "       PROGRAM-ID. EMPRPT.\n"
                                        "       DATA DIVISION.\n"
                                        "       WORKING-STORAGE SECTION.\n"
                                        "       COPY EMPLINE.\n"
                                        "           EXEC SQL INCLUDE DCLEMP END-EXEC.\n"
                                        "       PROCEDURE DIVISION.\n"
                                        "       MAIN-PARA.\n"
                                        "           EXEC SQL SELECT EMP_NAME INTO :EMP-NAME FROM STAFF.EMP\n"
                                        "                WHERE EMP_ID = :EMP-ID END-EXEC\n"
                                        "           MOVE EMP-NAME TO LINE-NAME\n"
                                        "           DISPLAY EMP-LINE\n"
                                        "           STOP RUN.\n"));
    ASSERT_TRUE(migrix_test::WriteBytes(app / "copy" / "EMPLINE.cpy", "       01 EMP-LINE.\n"
                                                                      "          05 LINE-NAME PIC X(20).\n"
                                                                      "          05 LINE-DEPT PIC X(4).\n"));
    ASSERT_TRUE(migrix_test::WriteBytes(app / "db2" / "DCLEMP.cpy", "           EXEC SQL DECLARE STAFF.EMP TABLE\n"
                                                                    "           ( EMP_ID     CHAR(6) NOT NULL,\n"
                                                                    "             EMP_NAME   CHAR(20) NOT NULL\n"
                                                                    "           ) END-EXEC.\n"
                                                                    "       01  DCLEMP.\n"
                                                                    "           10 EMP-ID    PIC X(6).\n"
                                                                    "           10 EMP-NAME  PIC X(20).\n"));
    ASSERT_TRUE(migrix_test::WriteBytes(app / "maps" / "EMPSET.bms",
                                        "EMPSET   DFHMSD TYPE=&SYSPARM,MODE=INOUT,LANG=COBOL\n"
                                        "EMPMAP   DFHMDI SIZE=(24,80)\n"
                                        "         DFHMDF POS=(1,1),LENGTH=8,ATTRB=ASKIP,INITIAL='EMPLOYEE'\n"
                                        "EMPID    DFHMDF POS=(2,1),LENGTH=6,ATTRB=UNPROT\n"
                                        "         DFHMSD TYPE=FINAL\n"
                                        "         END\n"));
    ASSERT_TRUE(migrix_test::WriteBytes(app / "ddl" / "STAFF.sql", "CREATE TABLE STAFF.EMP\n"
                                                                   "      (EMP_ID   CHAR(6)  NOT NULL,\n"
                                                                   "       EMP_NAME CHAR(20) NOT NULL);\n"));
    ASSERT_TRUE(migrix_test::WriteBytes(app / "NOTES.md", "How to build the application.\n"));
    ASSERT_TRUE(migrix_test::WriteBytes(ops / "jcl" / "EMPJOB.jcl", "//EMPJOB   JOB (ACCT),'EMPLOYEES',CLASS=A\n"
                                                                    "//* THE REPORT\n"
                                                                    "//         INCLUDE MEMBER=EMPLIBS\n"
                                                                    "//RUN      EXEC EMPPROC\n"));
    ASSERT_TRUE(migrix_test::WriteBytes(ops / "proclib" / "EMPPROC.jcl",
                                        "//EMPPROC  PROC\n"
                                        "//REPORT   EXEC PGM=EMPRPT\n"
                                        "//SYSIN    DD DSN=EMP.CNTL(EMPPARM),DISP=SHR\n"
                                        "//SYSOUT   DD SYSOUT=*\n"));
    ASSERT_TRUE(migrix_test::WriteBytes(ops / "proclib" / "EMPLIBS.jcl", "//* THE LIBRARIES OF THE JOBS\n"
                                                                         "//         SET HLQ=EMP\n"));
    ASSERT_TRUE(migrix_test::WriteBytes(ops / "cntl" / "EMPPARM.txt", "DEPT=D001\n"));
}

struct SGateRun
{
    int nExitCode;
    std::string output;
};

SGateRun RunGate(const migrix_test::TempDir& temp, const std::vector<std::string>& extra)
{
    const fs::path script = fs::path(MIGRIX_COMPILE_GATE).parent_path().parent_path() / "scripts" / "compile-gate.sh";
    std::vector<std::string> arguments = {
        script.string(), "--bin", KIV_MAIN_APP, "--stub-tool", MIGRIX_JAVASTUB, "--work", (temp / "gate").string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const javatest::SToolRun run = javatest::RunTool(arguments, (temp / "gate.log").string());
    return {run.nExitCode, run.output};
}

TEST(CompileGateCorpus, EveryKindOfSourceIsLaidOutConvertedAndCompiled)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    WritePortfolio(temp / "sources");
    const SGateRun run = RunGate(
        temp, {"--corpus", (temp / "sources" / "app").string(), "--corpus", (temp / "sources" / "ops").string()});
    EXPECT_EQ(run.nExitCode, 0) << run.output;
    for (const std::string& expected :
         {std::string("compile gate: laid out 1 programs, 1 copybooks, 1 DCLGEN members, 1 jobs, 1 procedures, 1 "
                      "includes, 1 JCL members, 1 DDL files, 1 BMS map sets; left out 1 files"),
          "  left out: " + (temp / "sources" / "app" / "NOTES.md").string() + " (not a source the run reads)",
          // The jobs: EMPJOB and the prototype job of the data sets.
          std::string("compile gate: compiled by kind: 1 programs, 2 copybooks, 1 interfaces, 1 entities, 2 jobs, 1 "
                      "procedures, 1 maps")})
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    // Each source lies where the run reads its kind.
    const fs::path portfolio = temp / "gate" / "portfolio";
    for (const char* file : {"1.1 - COBOL Programs/EMPRPT.cbl", "1.1.1 - COBOL Copybooks/EMPLINE.cpy",
                             "1.1.2 - COBOL DB2 Copybooks/DCLEMP.cpy", "1.3 - JCL Jobs/EMPJOB.jcl",
                             "1.3.1 - JCL Procedures/EMPPROC.jcl", "1.3.2 - JCL Includes/EMPLIBS.jcl",
                             "1.3.3 - JCL Members/EMPPARM.txt", "1.4 - DDL/STAFF.sql", "1.6 - BMS Sources/EMPSET.bms"})
        EXPECT_TRUE(fs::exists(portfolio / file)) << file;
}

// JCL and DDL as written: a job whose strings hold doubled apostrophes (its
// JOB card, a PARM, a DSN, a SET value), a procedure without its PROC
// statement that sets a symbol before its first step, whose PARM goes on
// after blanks in the next line, and a DDL file of delimited identifiers
// with doubled quotation marks: the run models and converts them without
// an error, the procedure is laid out and compiled as one, and the classes
// compile.
TEST(CompileGateCorpus, JclAndDdlAsWrittenAreConvertedAndCompiled)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    const fs::path ops = temp / "sources" / "ops";
    ASSERT_TRUE(migrix_test::WriteBytes(ops / "jcl" / "BADQ6.jcl", "//BADQ6    JOB (ACCT),'O''BRIEN',CLASS=A\n"
                                                                   "//         SET NAME='IT''S'\n"
                                                                   "//S1       EXEC PGM=IEFBR14,PARM='A''B'\n"
                                                                   "//IN       DD DSN='O''BRIEN.DATA',DISP=SHR\n"
                                                                   "//LINK     EXEC LKEDPROC\n"));
    ASSERT_TRUE(migrix_test::WriteBytes(ops / "proclib" / "LKEDPROC.prc",
                                        "//* LINK EDIT\n"
                                        "//         SET LIB=SYS1\n"
                                        "//LKED EXEC PGM=HEWL,REGION=0M,PARM='LIST,XREF,LET,MAP,AMODE(31),\n"
                                        "//                                 RMODE(ANY)'\n"
                                        "//SYSLMOD  DD DSN=&LIB..LOAD,DISP=SHR\n"));
    ASSERT_TRUE(migrix_test::WriteBytes(ops / "ddl" / "NOTES.sql", "CREATE TABLE STAFF.\"EMP\"\"NOTE\"\n"
                                                                   "      (\"NOTE\"\"TEXT\" CHAR(10) NOT NULL);\n"));
    const SGateRun run = RunGate(temp, {"--require", "jobs,procedures", "--corpus", ops.string()});
    EXPECT_EQ(run.nExitCode, 0) << run.output;
    for (const char* expected :
         {"compile gate: laid out 0 programs, 0 copybooks, 0 DCLGEN members, 1 jobs, 1 procedures, 0 includes, 0 JCL "
          "members, 1 DDL files, 0 BMS map sets",
          "compile gate: the run ended with exit code 0",
          // The jobs: BADQ6 and the prototype job of the data sets.
          "compile gate: compiled by kind: 0 programs, 0 copybooks, 0 interfaces, 0 entities, 2 jobs, 1 procedures"})
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    const std::string log = migrix_test::ReadBytes(temp / "gate" / "run.log");
    EXPECT_NE(log.find("SQL: 1 built, 0 failed"), std::string::npos) << log;
    for (const char* refused : {"syntax error", "still open", "outside a job or procedure"})
        EXPECT_EQ(log.find(refused), std::string::npos) << refused << "\n" << log;
}

// A kind the sources do not give is not there to compile: the gate fails,
// naming it; a second file of a name already laid out is left out, named
// with the file that was.
TEST(CompileGateCorpus, ARequiredKindWithoutAClassFailsTheGate)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    WritePortfolio(temp / "sources");
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "sources" / "old" / "EMPLINE.cpy", "       01 OLD-LINE PIC X.\n"));
    const SGateRun run = RunGate(temp, {"--require", "programs,jobs", "--corpus", (temp / "sources" / "app").string(),
                                        "--corpus", (temp / "sources" / "old").string()});
    EXPECT_NE(run.nExitCode, 0) << run.output;
    for (const std::string& expected : {"  left out: " + (temp / "sources" / "old" / "EMPLINE.cpy").string() +
                                            " (a file of that name is laid out already: " +
                                            (temp / "sources" / "app" / "copy" / "EMPLINE.cpy").string() + ")",
                                        std::string("compile gate: no file of the required kind jobs compiles")})
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    EXPECT_EQ(run.output.find("no file of the required kind programs"), std::string::npos) << run.output;
}

} // namespace
