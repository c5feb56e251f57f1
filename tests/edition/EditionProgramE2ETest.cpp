// End-to-end: the client program started on a copy of the bundled sample
// portfolio, as ./scripts/run.sh starts it, with the shipped grammars beside
// it as in the checkout.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <map>
#include <set>
#include <sstream>
#include <vector>
#include <string>

#include "edition/PrjVelderMigrix.h"
#include "languages/java/JavaText.h"
#include "model/kernel/TorvaModel.h"
#include "model/lang/LangHyperModel.h"
#include "tests/common/FileTestUtil.h"
#include "tests/edition/CobolJavaTestUtil.h"
#include "tests/edition/EditionRunTestUtil.h"
#include "tests/java/JavaToolTestUtil.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using edition_test::RunSample;
using edition_test::SetProjectValue;
using edition_test::SProgramRun;

// One run of the sample for every test of this file.
class EditionProgramE2ETest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_temp = new migrix_test::TempDir();
        s_run = new SProgramRun(RunSample(*s_temp));
    }
    static void TearDownTestSuite()
    {
        delete s_run;
        delete s_temp;
        s_run = nullptr;
        s_temp = nullptr;
    }
    static fs::path Portfolio() { return *s_temp / "samples" / "portfolio"; }

    static migrix_test::TempDir* s_temp;
    static SProgramRun* s_run;
};

migrix_test::TempDir* EditionProgramE2ETest::s_temp = nullptr;
SProgramRun* EditionProgramE2ETest::s_run = nullptr;

TEST_F(EditionProgramE2ETest, RunsTheWholeChainOnTheSample)
{
    const SProgramRun& run = *s_run;
    // Every source models, links and converts without error: one warning
    // (ACCTJOB's SET statement, which is not converted, named at its line of
    // the member), exit code 0. The sample's patch script runs in the
    // production environment and says what it found.
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.summary.find("Stopped (warnings: 1, errors: 0, fatals: 0)."), std::string::npos) << run.summary;
    EXPECT_EQ(run.out.find("does not exist; the job is skipped"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Running '" + (Portfolio() / "apply_output_patches.sh").string() + "'..."),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("job: The SET statement at line 8 (HLQ=BANK.PROD) is not converted: its symbols stay in "
                           "the names that use them (ACCTJOB)."),
              std::string::npos)
        << run.out;
    // The project file matches the program's options.
    EXPECT_EQ(run.err.find("does not match"), std::string::npos) << run.err;
    EXPECT_EQ(run.summary.rfind("Tool: Q7 | Velder Migrix\nStarting application (20 jobs)...\n", 0), 0u) << run.summary;
    for (const char* job :
         {"Preprocess COBOL", "Preprocess JCL", "Preprocess Bms", "Model SQL", "Model COBOL", "Model JCL", "Model BMS",
          "Link Models", "Convert COBOL", "Convert JCL", "Convert BMS", "Produce Java", "Patch Java", "Dump", "Upload",
          "Enhance"})
    {
        SCOPED_TRACE(job);
        EXPECT_NE(run.summary.find(std::string("Starting job '") + job + "'..."), std::string::npos);
        EXPECT_NE(run.summary.find(std::string("Stopping job '") + job + "'..."), std::string::npos);
    }
    // The sample has no Easytrieve or MASM sources and switches their jobs
    // off.
    EXPECT_EQ(run.summary.find("Starting job 'Model Easytrieve'"), std::string::npos) << run.summary;
    EXPECT_EQ(run.out.find("no language Easytrieve"), std::string::npos) << run.out;
    // The programs, the jobs, the procedure, the data-set prototype job and
    // the map set are Java classes that parse, every program converted
    // whole.
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("  Converted:\n    COBOL: 4 converted, 0 failed, \\d+ files written, 0 empty\n"
                            "    IBM JCL: 5 converted, 0 failed, 5 files written, 0 empty\n"
                            "    IBM BMS: 1 converted, 0 failed, 1 files written, 0 empty\n")))
        << run.out;
    EXPECT_EQ(run.out.find("are not converted"), std::string::npos) << run.out;
    std::vector<std::string> javaFiles;
    std::set<std::string> classes;
    for (const auto& entry : fs::recursive_directory_iterator(Portfolio() / "4 - Java Sources"))
    {
        if (entry.path().extension() != ".java")
            continue;
        javaFiles.push_back(entry.path().string());
        classes.insert(entry.path().stem().string());
    }
    EXPECT_NE(run.out.find("apply_output_patches.sh: no patches for the sample; " + std::to_string(javaFiles.size()) +
                           " Java files in '4 - Java Sources' stay as produced.\n"),
              std::string::npos)
        << run.out;
    // With the classes of the programs' copybooks (a copy with REPLACING
    // named with the hash of its phrase), the prototype interface of every
    // program and the data classes of the two that have records of their
    // own.
    EXPECT_EQ(classes, (std::set<std::string>{"ACCTSET",       "Acctcalc",    "Acctcons",
                                              "Acctdef",       "Acctinq",     "Acctjob",
                                              "Acctproc_Proc", "Acctrc",      "Acctrecacm_587d3edb",
                                              "Acctrpt",       "AcctrptData", "Acctrun",
                                              "Acctset",       "Acctupdt",    "AcctupdtData",
                                              "Calcparm",      "Dclacct",     "Dfheiblc",
                                              "Hollowbrook",   "IAcctcalc",   "IAcctinq",
                                              "IAcctrpt",      "IAcctupdt",   "Txnrec"}));
    if (javatest::HaveJdk())
    {
        EXPECT_EQ(javatest::ParseErrors(javaFiles, s_temp->Path()), "");
    }
    // Every grammar is shipped: the COBOL sources are modelled too.
    EXPECT_EQ(run.summary.find("Grammar file '"), std::string::npos) << run.summary;
    EXPECT_EQ(run.summary.find("are not modelled!"), std::string::npos) << run.summary;
    EXPECT_NE(run.summary.find("Stopping application...\nStopped (warnings: "), std::string::npos);
}

// The in-stream data of the sample's jobs reaches their classes record by
// record as written: every line that begins with neither "//" nor "/*" is
// one card string, but for the delimiter of a DD DATA,DLM=@@.
TEST_F(EditionProgramE2ETest, TheInStreamRecordsOfTheJobsReachTheirClassesAsWritten)
{
    const fs::path jobs = Portfolio() / "1.3 - JCL Jobs";
    const fs::path classes = Portfolio() / "4 - Java Sources" / "com" / "velder" / "sample" / "job";
    int records = 0;
    for (const auto& [name, cls] : {std::pair{"ACCTDEF", "Acctdef"}, {"ACCTJOB", "Acctjob"}, {"ACCTRUN", "Acctrun"}})
    {
        SCOPED_TRACE(name);
        std::string java = migrix_test::ReadBytes(classes / (std::string(cls) + ".java"));
        std::transform(java.begin(), java.end(), java.begin(), [](char c) { return c == '\n' ? ' ' : c; });
        std::istringstream source(migrix_test::ReadBytes(jobs / (std::string(name) + ".jcl")));
        for (std::string line; std::getline(source, line);)
        {
            if (line.rfind("//", 0) == 0 || line.rfind("/*", 0) == 0)
                continue;
            if (line == "@@")
            {
                EXPECT_EQ(java.find("\"@@\""), std::string::npos) << java;
                continue;
            }
            ++records;
            EXPECT_NE(java.find(JavaStringLiteral(CStdString(line.c_str())).Str()), std::string::npos) << line;
        }
    }
    EXPECT_GT(records, 0);
}

// ACCTJOB's in-stream procedure SORTTXN is a procedure the job defines, not
// steps of its own: the job's class defines its nested class before its
// steps, and every procedure the sample's jobs call registers under the
// name they call it by.
TEST_F(EditionProgramE2ETest, TheJobsCallTheProceduresTheSampleRegisters)
{
    const fs::path classes = Portfolio() / "4 - Java Sources" / "com" / "velder" / "sample" / "job";
    const std::string job = migrix_test::ReadBytes(classes / "Acctjob.java");
    const std::string run = cobol_java_test::MethodBody(job, "run");
    EXPECT_NE(run.find("jobBuilder.defineProcedure(Sorttxn_Proc.class);\n      jobBuilder.step(\"STEP010\")"
                       ".callProcedure(\"SORTTXN\");"),
              std::string::npos)
        << job;
    EXPECT_EQ(run.find("step(\"SORT\")"), std::string::npos) << job;
    EXPECT_NE(job.find("public static class Sorttxn_Proc implements ProcedureDefinitionFactory {"), std::string::npos)
        << job;
    std::string all = job;
    for (const char* file : {"Acctrun.java", "Acctdef.java", "Acctproc_Proc.java"})
        all += migrix_test::ReadBytes(classes / file);
    std::set<std::string> called;
    std::set<std::string> registered;
    const std::regex call("callProcedure\\(\"([^\"]*)\"\\)");
    const std::regex registration("new ProcedureDefinitionBuilder\\(jclJobContext, \"([^\"]*)\"\\)");
    for (auto it = std::sregex_iterator(all.begin(), all.end(), call); it != std::sregex_iterator(); ++it)
        called.insert((*it)[1].str());
    for (auto it = std::sregex_iterator(all.begin(), all.end(), registration); it != std::sregex_iterator(); ++it)
        registered.insert((*it)[1].str());
    EXPECT_EQ(called, (std::set<std::string>{"ACCTPROC", "SORTTXN"}));
    EXPECT_EQ(registered, called);
}

// In a run over the sample, a job of the name of the program it runs names
// that program's class by its qualified name (its import would clash with
// the job class), and a program neither the portfolio holds nor the runtime
// brings, with no "cobolImport" to place it, is named as written, with a
// warning: the job compiles with the programs.
TEST(EditionProgramJclPrograms, AJobNamesItsOwnNamesakeQualifiedAndAProgramWithoutAClassAsWritten)
{
    migrix_test::TempDir temp;
    const SProgramRun run = edition_test::RunSample(temp, [](const fs::path& portfolio) {
        ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "JclParms.txt", "package = com.velder.sample\n"));
        ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "1.3 - JCL Jobs" / "ACCTCALC.jcl",
                                            "//ACCTCALC JOB 1\n//CALC EXEC PGM=ACCTCALC\n//ASM EXEC PGM=ASMA90\n"));
        for (const char* job : {"Dump", "Upload", "Enhance"})
            edition_test::SetProjectSwitch(portfolio, job, false);
    });
    EXPECT_NE(run.out.find("job: The program 'ASMA90' of step 'ASM' at line 3 is neither in the portfolio nor one "
                           "the runtime brings: the step names it as written (ACCTCALC)."),
              std::string::npos)
        << run.out;
    const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources";
    const std::string job = migrix_test::ReadBytes(sources / "com" / "velder" / "sample" / "job" / "Acctcalc.java");
    EXPECT_NE(job.find("jobBuilder.step(\"CALC\").program(com.velder.sample.batch.Acctcalc.class);"), std::string::npos)
        << job;
    EXPECT_NE(job.find("jobBuilder.step(\"ASM\").program(\"ASMA90\");"), std::string::npos) << job;
    EXPECT_EQ(job.find("import com.velder.sample.batch.Acctcalc;"), std::string::npos) << job;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, sources), "");
}

// The settings of the JCL conversion are read by one rule for the COBOL and
// the JCL classes: the project's "JclParms.txt" gives the keys it names
// (here the package, written without blanks), the shipped one the others.
TEST(EditionProgramJclParms, TheProjectsSettingsGoOverTheShippedOnesForEveryConversion)
{
    migrix_test::TempDir temp;
    const SProgramRun run = edition_test::RunSample(temp, [](const fs::path& portfolio) {
        ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "JclParms.txt", "package=com.x\n"));
        for (const char* job : {"Dump", "Upload", "Enhance"})
            edition_test::SetProjectSwitch(portfolio, job, false);
    });
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources" / "com" / "x";
    EXPECT_TRUE(fs::exists(sources / "batch" / "Acctcalc.java")) << run.out;
    const std::string job = migrix_test::ReadBytes(sources / "job" / "Acctjob.java");
    for (const char* line :
         {"package com.x.job;", "import nl.hollowbrook.env.jcl.*;", "import nl.hollowbrook.utility.sort.Sort;"})
        EXPECT_NE(job.find(line), std::string::npos) << line << "\n" << job;
    // A step's COBOL program is imported from where its class is written.
    const std::string procedure = migrix_test::ReadBytes(sources / "job" / "Acctproc_Proc.java");
    EXPECT_NE(procedure.find("import com.x.batch.Acctupdt;"), std::string::npos) << procedure;
}

// A copy of the sample with a job that hands another job to the internal
// reader (DD DATA,DLM=@@), a mail step and an IDCAMS step whose data hold
// records that read like statements, and a procedure that leaves its PROC
// statement out: the run ends 0 without an error, the classes keep every
// record of the data as written, the mail step's cards go to its card
// file, the IDCAMS step keeps its SYSIN, the procedure registers under the
// name its job calls, and every class compiles.
TEST(EditionProgramJclInStreamData, RecordsThatReadLikeStatementsStayDataAndAProcedureNeedsNoProcStatement)
{
    migrix_test::TempDir temp;
    const std::vector<std::string> submitted = {"//INNER JOB (ACCT),'INNER',CLASS=A",
                                                "//STEP1 EXEC PGM=IEFBR14",
                                                "// OUTPUT RECORD \"Q\"",
                                                "//A DD DSN=X,",
                                                "//  DISP=SHR",
                                                "//DD1 DD DSN=A.B,"};
    const SProgramRun run = edition_test::RunSample(temp, [&submitted](const fs::path& portfolio) {
        std::string submit = "//SUBMIT   JOB (ACCT),'SUBMIT',CLASS=A\n//SUB      EXEC PGM=IEBGENER\n"
                             "//SYSPRINT DD SYSOUT=*\n//SYSUT1   DD DATA,DLM=@@\n";
        for (const std::string& record : submitted)
            submit += record + "\n";
        submit += "@@\n//SYSUT2   DD SYSOUT=(*,INTRDR)\n//SYSIN    DD DUMMY\n";
        const fs::path jobs = portfolio / "1.3 - JCL Jobs";
        ASSERT_TRUE(migrix_test::WriteBytes(jobs / "SUBMIT.jcl", submit));
        ASSERT_TRUE(migrix_test::WriteBytes(jobs / "MAILJOB.jcl",
                                            "//MAILJOB  JOB (ACCT),'MAIL',CLASS=A\n//MAIL     EXEC PGM=IEBGENER\n"
                                            "//SYSPRINT DD SYSOUT=*\n//SYSUT1   DD DATA,DLM=$$\nHELO THERE\n"
                                            "//S9 EXEC PGM=NOTASTEP\n$$\n//SYSUT2   DD SYSOUT=(A,SMTPD)\n"
                                            "//DEFINE   EXEC PGM=IDCAMS\n//SYSPRINT DD SYSOUT=*\n//CARDS    DD DATA\n"
                                            "//SYSIN DD DUMMY\n/*\n"));
        ASSERT_TRUE(migrix_test::WriteBytes(jobs / "CALLNOP.jcl", "//CALLNOP  JOB (ACCT),'CALL',CLASS=A\n"
                                                                  "//STEP1    EXEC NOPROC\n"));
        ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "1.3.1 - JCL Procedures" / "NOPROC.prc",
                                            "//* A PROCEDURE WITHOUT ITS PROC STATEMENT\n"
                                            "//CLEAN    EXEC PGM=IEFBR14\n"
                                            "//OLD      DD DSN=BANK.PROD.OLD,DISP=(MOD,DELETE)\n"));
        for (const char* job : {"Dump", "Upload", "Enhance"})
            edition_test::SetProjectSwitch(portfolio, job, false);
    });
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out.find("Error ["), std::string::npos) << run.out;
    const fs::path portfolio = temp / "samples" / "portfolio";
    const fs::path sources = portfolio / "4 - Java Sources";
    const fs::path classes = sources / "com" / "velder" / "sample" / "job";
    const std::string submit = migrix_test::ReadBytes(classes / "Submit.java");
    for (const std::string& record : submitted)
        EXPECT_NE(submit.find(JavaStringLiteral(CStdString(record.c_str())).Str()), std::string::npos) << submit;
    EXPECT_NE(submit.find(".sysout(\"(*,INTRDR)\")"), std::string::npos) << submit;
    const std::string mail = cobol_java_test::MethodBody(migrix_test::ReadBytes(classes / "Mailjob.java"), "run");
    EXPECT_NE(mail.find(".card(\"MAIL_SYSUT1\")"), std::string::npos) << mail;
    EXPECT_EQ(migrix_test::ReadBytes(portfolio / "4.1 - Cards" / "cards" / "Mailjob" / "MAIL_SYSUT1"),
              "\"HELO THERE\"\n\"//S9 EXEC PGM=NOTASTEP\"");
    EXPECT_NE(mail.find(".program(Idcams.class)\n         .dataDefinition(\"SYSIN\")\n"), std::string::npos) << mail;
    const std::string procedure = migrix_test::ReadBytes(classes / "Noproc_Proc.java");
    EXPECT_NE(procedure.find("new ProcedureDefinitionBuilder(jclJobContext, \"NOPROC\");"), std::string::npos)
        << procedure;
    EXPECT_NE(procedure.find("procedureDefinitionBuilder.step(\"CLEAN\")"), std::string::npos) << procedure;
    EXPECT_NE(migrix_test::ReadBytes(classes / "Callnop.java").find(".callProcedure(\"NOPROC\")"), std::string::npos);
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, sources), "");
}

// The report counts, per language, the files the conversion's Java was
// written to and how many came out empty: a member without a JOB or PROC
// statement is a class without members.
TEST(EditionProgramReport, CountsTheFilesWrittenAndTheEmptyOnesPerLanguage)
{
    migrix_test::TempDir temp;
    const SProgramRun run = edition_test::RunSample(temp, [](const fs::path& portfolio) {
        ASSERT_TRUE(
            migrix_test::WriteBytes(portfolio / "1.3 - JCL Jobs" / "FRAGMNT.jcl", "//RUN1 EXEC BATCH,MEMBER=X\n"));
        for (const char* job : {"Dump", "Upload", "Enhance"})
            edition_test::SetProjectSwitch(portfolio, job, false);
    });
    // Every program gives its class, its interface and classes of its
    // copybooks; every JCL member and map set one class.
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(run.out, match,
                          std::regex("  Converted:\n    COBOL: 4 converted, 0 failed, (\\d+) files written, 0 empty\n"
                                     "    IBM JCL: 6 converted, 0 failed, 6 files written, 1 empty\n"
                                     "    IBM BMS: 1 converted, 0 failed, 1 files written, 0 empty\n")))
        << run.out;
    EXPECT_GE(std::stoi(match[1]), 8);
    const fs::path fragment =
        temp / "samples" / "portfolio" / "4 - Java Sources" / "com" / "velder" / "sample" / "job" / "Fragmnt.java";
    EXPECT_NE(migrix_test::ReadBytes(fragment).find("public class Fragmnt {"), std::string::npos);
}

// The text from the report's first line to the end of the console output;
// empty when the output has no report.
std::string ReportBlock(const std::string& out)
{
    const size_t at = out.find("Run report:\n");
    return at == std::string::npos ? std::string() : out.substr(at);
}

// The report closes the console: every message of the run ("<Level> [job]
// ...") comes before it.
void ExpectReportLast(const std::string& out)
{
    const std::string report = ReportBlock(out);
    ASSERT_FALSE(report.empty()) << out;
    for (const char* level : {"\nNotify [", "\nWarning [", "\nError [", "\nFatal ["})
        EXPECT_EQ(report.find(level), std::string::npos) << level << "\n" << out;
    // Its last line is the logging folder's.
    const size_t last = report.rfind('\n', report.size() - 2);
    EXPECT_EQ(report.compare(last + 1, 13, "    Logging: "), 0) << report;
}

TEST_F(EditionProgramE2ETest, ReportsTheFilesModelsLinksAndResultFolders)
{
    const std::string& out = s_run->out;
    ExpectReportLast(out);
    // Files per kind, models per model job.
    for (const char* line :
         {"    COBOL programs: 4\n", "    COBOL copybooks: 5\n", "    COBOL DB2 copybooks: 1\n",
          "    COBOL BMS copybooks: 1\n", "    JCL jobs: 3\n", "    JCL procedures: 1\n", "    JCL includes: 1\n",
          "    JCL members: 1\n", "    BMS maps: 1\n", "    DDL: 1\n", "    COBOL: 4 built, 0 failed\n",
          "    IBM BMS: 1 built, 0 failed\n", "    SQL: 1 built, 0 failed\n", "    IBM JCL: 5 built, 0 failed\n"})
    {
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
    // The JCL preprocessor adds the data-set prototype job to the three jobs.
    std::smatch match;
    ASSERT_TRUE(std::regex_search(out, match, std::regex(R"(    IBM JCL: (\d+) built, 0 failed\n)"))) << out;
    EXPECT_GE(std::stoi(match[1]), 3);
    ASSERT_TRUE(std::regex_search(out, match, std::regex(R"(    SQL: 1 built, \d+ failed\n)"))) << out;
    ASSERT_TRUE(std::regex_search(out, match,
                                  std::regex(R"(  Links: (\d+) made \((\d+) to other models\), (\d+) unresolved\n)")))
        << out;
    EXPECT_GT(std::stoi(match[1]), 0);
    EXPECT_GT(std::stoi(match[2]), 0);
    const std::string workspace = (Portfolio() / "3 - Dump/").string();
    EXPECT_NE(out.find("    Workspace: " + workspace + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    Logging: " + (Portfolio() / "9 - Logging/").string() + "\n"), std::string::npos) << out;
    // The run's log lies in the project's own production environment.
    bool bLog = false;
    for (const auto& entry : fs::directory_iterator(Portfolio() / "9 - Logging"))
        bLog = bLog || entry.path().extension() == ".csv";
    EXPECT_TRUE(bLog);
}

// Every linked reference of the saved workspace as "<language> <symbol>
// <value> -> <same|other> <target symbol> <target value>", with the source
// names of the models it was found in; and, for the COBOL models, every
// reference into a copybook as "<program> <value> -> <copybook file>".
struct SWorkspaceEdges
{
    std::map<std::string, std::set<std::string>> edges;
    std::set<std::string> intoCopybooks;
    int nLinked = 0, nAcross = 0, nUnresolved = 0;

    std::string All() const
    {
        std::string all;
        for (const auto& [edge, from] : edges)
            all += edge + "\n";
        return all;
    }
};

SWorkspaceEdges CollectEdges(CLangHyperModel& workspace, const fs::path& portfolio)
{
    SWorkspaceEdges result;
    for (int id = 0; id < workspace.GetModelCount(); ++id)
    {
        CTorvaModel& model = workspace.GetModel(id);
        const int idLanguage = workspace.GetModelLanguageId(id);
        // The include tree comes from the model's index map (the workspace
        // keeps only its path).
        const bool bIncludes =
            idLanguage == TORVA_LANGUAGE_COBOL && model.BuildIncludeTree(CStdPath(CStdString(portfolio.c_str()), true));
        const std::string source = model.GetSourceFileName().GetString();
        for (int o = 0; o < model.GetObjectCount(); ++o)
        {
            const CTorvaObject& object = model.GetObjectConst(o);
            if (!object.IsReference())
                continue;
            if (!object.HasUplink())
            {
                ++result.nUnresolved;
                continue;
            }
            ++result.nLinked;
            const int target = object.GetUplink().GetModelId() < 0 ? id : object.GetUplink().GetModelId();
            result.nAcross += target != id ? 1 : 0;
            const int idTarget = object.GetUplink().GetObjectId();
            const CTorvaModel& targetModel = target == id ? model : workspace.GetModel(target);
            const std::string value = model.GetValueText(o).GetString();
            result
                .edges[std::to_string(idLanguage) + " " + model.GetSymbolText(o).GetString() + " " + value + " -> " +
                       (target == id ? "same " : "other ") + targetModel.GetSymbolText(idTarget).GetString() + " " +
                       targetModel.GetValueText(idTarget).GetString()]
                .insert(source);
            if (bIncludes && target == id)
            {
                const CTorvaIncludeTree& tree = model.GetIncludeTree();
                const std::string file = tree.GetNodeFileName(model.GetIncludeTreeNode(idTarget)).GetString();
                if (file != tree.GetNodeFileName(model.GetIncludeTreeNode(o)).GetString())
                    result.intoCopybooks.insert(source + " " + value + " -> " + file);
            }
        }
    }
    return result;
}

TEST_F(EditionProgramE2ETest, TheSavedWorkspaceHoldsTheLinkedReferencesOfEveryKind)
{
    CPrjVelderMigrix project;
    CLangHyperModel workspace;
    ASSERT_TRUE(workspace.OpenWorkspace(project.GetLanguageMgr(),
                                        CStdPath(CStdString((Portfolio() / "3 - Dump/").c_str()), true)));
    // Models per language: SQL, the JCL jobs and the cataloged procedure
    // with the data-set prototype job, BMS, every COBOL program.
    std::map<int, int> models;
    for (int id = 0; id < workspace.GetModelCount(); ++id)
        ++models[workspace.GetModelLanguageId(id)];
    EXPECT_EQ(models[TORVA_LANGUAGE_SQL], 1);
    EXPECT_EQ(models[TORVA_LANGUAGE_BMS], 1);
    EXPECT_EQ(models[TORVA_LANGUAGE_JCL], 5);
    EXPECT_EQ(models[TORVA_LANGUAGE_COBOL], 4);

    const SWorkspaceEdges found = CollectEdges(workspace, Portfolio());
    const std::string all = found.All();
    // Linked references, with the models they come from:
    struct SCase
    {
        const char* edge;
        std::set<std::string> from;
    };
    for (const SCase& c : std::initializer_list<SCase>{
             // CALL of the subprogram from a batch and a CICS program;
             {"12 program ACCTCALC -> other program ACCTCALC", {"ACCTINQ", "ACCTUPDT"}},
             // the program that IKJEFT01 runs (RUN PROGRAM in SYSTSIN);
             {"33 program ACCTRPT -> other program ACCTRPT", {"ACCTJOB"}},
             // the program of a step (EXEC PGM=) of a job and of the
             // procedure, and the files that its DD statements give it
             // (SELECT ... ASSIGN TO the DD name);
             {"33 program ACCTUPDT -> other program ACCTUPDT", {"ACCTPROC", "ACCTRUN"}},
             {"33 log-file TXNIN -> other log-file TXNIN", {"ACCTPROC", "ACCTRUN"}},
             {"33 log-file ACCTMAST -> other log-file ACCTMAST", {"ACCTPROC", "ACCTRUN"}},
             // the in-stream and the cataloged procedure that steps of the job
             // call (EXEC name);
             {"33 job SORTTXN -> same job SORTTXN", {"ACCTJOB"}},
             {"33 job ACCTPROC -> other job ACCTPROC", {"ACCTJOB"}},
             // a job's data set and the one the data-set prototype job declares;
             {"33 phys-file BANK.PROD.ACCT.BACKUP -> other phys-file BANK.PROD.ACCT.BACKUP", {"ACCTDEF"}},
             {"33 phys-file *.STEP020.UPDATE.ACCTMAST -> other phys-file *.STEP020.UPDATE.ACCTMAST", {"ACCTJOB"}},
             // the index and the view of the DDL use the tables declared there;
             {"54 table ACCOUNT -> same table ACCOUNT", {"BANK"}},
             {"54 table TXN_HISTORY -> same table TXN_HISTORY", {"BANK"}},
             // a table of the DDL and its column used in a program's embedded
             // SQL (tables the program declares itself, with a DCLGEN member,
             // stay with that declaration);
             {"12 table TXN_HISTORY -> other table TXN_HISTORY", {"ACCTRPT"}},
             {"12 field ACCT_ID -> other field ACCT_ID", {"ACCTRPT"}},
             {"12 table ACCOUNT -> same table ACCOUNT", {"ACCTINQ", "ACCTRPT"}},
             // a file of a program, a PERFORM of a section and a paragraph.
             {"12 file ACCT-MASTER -> same file ACCT-MASTER", {"ACCTUPDT"}},
             {"12 section 2200-APPLY-TXN -> same section 2200-APPLY-TXN", {"ACCTUPDT"}},
             {"12 paragraph FETCH-ACCOUNT -> same paragraph FETCH-ACCOUNT", {"ACCTRPT"}}})
    {
        const auto it = found.edges.find(c.edge);
        ASSERT_NE(it, found.edges.end()) << c.edge << "\nlinked:\n" << all;
        EXPECT_EQ(it->second, c.from) << c.edge;
    }
    // Data items of copybooks used by the programs: a record, a nested COPY
    // (ACCTRC inside ACCTCONS), the DCLGEN member, and the EXEC interface
    // block that the CICS program gets from the shipped built-in folder.
    for (const char* edge : {"ACCTUPDT ACM-BALANCE -> ACCTREC.cpy", "ACCTUPDT RC-OK -> ACCTRC.cpy",
                             "ACCTCALC INTEREST-RATE -> ACCTCONS.cpy", "ACCTRPT BALANCE -> DCLACCT.cpy",
                             "ACCTINQ EIBCALEN -> DFHEIBLC.cpy"})
    {
        EXPECT_EQ(found.intoCopybooks.count(edge), 1u) << edge;
    }
    // The run's report counts the references of the saved workspace.
    EXPECT_NE(s_run->out.find("  Links: " + std::to_string(found.nLinked) + " made (" + std::to_string(found.nAcross) +
                              " to other models), " + std::to_string(found.nUnresolved) + " unresolved\n"),
              std::string::npos)
        << s_run->out;
    EXPECT_GE(found.nAcross, 5);
}

// A copy of the sample with one more program whose procedure division holds
// a bad statement: the error names the program's source file and line, the
// program still gets its model (its CALL after the bad statement is linked),
// the run report counts it failed and the run's exit code is not 0.
TEST(EditionProgramBadInput, AProgramWithASyntaxErrorIsModelledCountedFailedAndFailsTheRun)
{
    migrix_test::TempDir temp;
    const SProgramRun run = RunSample(temp, [](const fs::path& portfolio) {
        std::ofstream out(portfolio / "1.1 - COBOL Programs" / "batch" / "BADPROG.cbl", std::ios::binary);
        out << "000100 IDENTIFICATION DIVISION.\n000200 PROGRAM-ID. BADPROG.\n000300 DATA DIVISION.\n"
               "000400 WORKING-STORAGE SECTION.\n000500 01 WS-A PIC X.\n000600 01 WS-B PIC X.\n"
               "000700 PROCEDURE DIVISION.\n000800 MAIN-PARA.\n000900     MOVE WS-A WS-B.\n"
               "001000     CALL 'ACCTCALC' USING WS-A.\n001100     GOBACK.\n";
    });
    // The run gave errors (1), but the chain went on to the end.
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    for (const char* job : {"Model JCL", "Model BMS", "Link Models", "Produce Java"})
        EXPECT_NE(run.summary.find(std::string("Stopping job '") + job + "'..."), std::string::npos) << job;
    // Counted once, as failed: four programs built, one failed, as five
    // were found; the report comes after the errors.
    EXPECT_NE(run.out.find("    COBOL programs: 5\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("    COBOL: 4 built, 1 failed\n"), std::string::npos) << run.out;
    ExpectReportLast(run.out);
    EXPECT_NE(run.out.find("    IBM JCL: 5 built, 0 failed\n"), std::string::npos) << run.out;
    const std::string all = run.out + run.err + run.summary;
    std::smatch match;
    const std::regex error(R"(([^\n']*)BADPROG\.cbl:9:22: syntax error at 'WS-B', expected )");
    ASSERT_TRUE(std::regex_search(all, match, error)) << all;
    EXPECT_NE(match[1].str().find("1.1 - COBOL Programs"), std::string::npos) << match[0];
    EXPECT_EQ(match[1].str().find("Expanded"), std::string::npos) << match[0];

    CPrjVelderMigrix project;
    CLangHyperModel workspace;
    const fs::path portfolio = temp / "samples" / "portfolio";
    ASSERT_TRUE(workspace.OpenWorkspace(project.GetLanguageMgr(),
                                        CStdPath(CStdString((portfolio / "3 - Dump/").c_str()), true)));
    const SWorkspaceEdges found = CollectEdges(workspace, portfolio);
    const auto it = found.edges.find("12 program ACCTCALC -> other program ACCTCALC");
    ASSERT_NE(it, found.edges.end()) << found.All();
    EXPECT_EQ(it->second.count("BADPROG"), 1u) << found.All();
}

// A patch script that fails: an error of the run (exit code 1), reported
// with the script's exit code; the chain does not stop there.
TEST(EditionProgramBadInput, AFailingPatchCommandIsAnErrorAndTheRunEndsWithItsReport)
{
    migrix_test::TempDir temp;
    const SProgramRun run = RunSample(temp, [](const fs::path& portfolio) {
        const fs::path script = portfolio / "apply_output_patches.sh";
        std::ofstream(script, std::ios::binary) << "#!/bin/sh\nexit 1\n";
        fs::permissions(script, fs::perms::owner_all);
    });
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("JobSpawn failed: exit-code=1; error=''"), std::string::npos) << run.out;
    EXPECT_NE(run.summary.find("Stopping job 'Patch Java'..."), std::string::npos) << run.summary;
    // The one warning: ACCTJOB's SET statement, which is not converted.
    EXPECT_NE(run.summary.find("Stopped (warnings: 1, errors: 1, fatals: 0)."), std::string::npos) << run.summary;
    ExpectReportLast(run.out);
}

// The Easytrieve and MASM jobs switched on (no language of theirs is
// registered): each says so once (a warning), does nothing and prepares no
// folder; the run goes on to the end.
TEST(EditionProgramBadInput, JobsWithoutTheirLanguageSaySoOnceAndDoNothing)
{
    migrix_test::TempDir temp;
    const SProgramRun run = RunSample(temp, [](const fs::path& portfolio) {
        const fs::path file = portfolio / "project.xml";
        std::string text = migrix_test::ReadBytes(file);
        for (const char* job : {"Preprocess Easytrieve", "Preprocess Masm", "Model Easytrieve", "Model MASM"})
        {
            const std::string off = std::string("<option name=\"") + job + "\" type=\"boolean\" value=\"false\"/>";
            const size_t at = text.find(off);
            ASSERT_NE(at, std::string::npos) << job;
            text.replace(at, off.size(), std::string("<option name=\"") + job + "\" type=\"boolean\" value=\"true\"/>");
        }
        std::ofstream(file, std::ios::binary) << text;
    });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // Four jobs and ACCTJOB's SET statement.
    EXPECT_NE(run.summary.find("Stopped (warnings: 5, errors: 0, fatals: 0)."), std::string::npos) << run.summary;
    for (const char* said : {"] Preprocess Easytrieve: no language Easytrieve (id 21) is registered; the job does "
                             "nothing.\n",
                             "] Preprocess Masm: no language MASM (id 38) is registered; the job does nothing.\n",
                             "] Model Easytrieve: no language Easytrieve (id 21) is registered; the job does "
                             "nothing.\n",
                             "] Model MASM: no language MASM (id 38) is registered; the job does nothing.\n"})
    {
        const size_t at = run.out.find(said);
        EXPECT_NE(at, std::string::npos) << said << run.out;
        EXPECT_EQ(run.out.find(said, at + 1), std::string::npos) << said;
    }
    const fs::path portfolio = temp / "samples" / "portfolio";
    for (const char* folder :
         {"2.2 - Easytrieve Expanded", "2.2.1 - Easytrieve Index Maps", "2.5 - ASM Expanded", "2.5.1 - ASM Index Maps"})
        EXPECT_FALSE(fs::exists(portfolio / folder)) << folder;
    ExpectReportLast(run.out);
}

// "Convert COBOL" switched on: every program of the sample becomes a Java
// class that javac parses, with no marker of an unfinished conversion; what
// is not converted yet is said per program (a warning with the counts) and
// kept as a comment, and the run still ends with exit code 0.
TEST(EditionProgramCobolConversion, TheSampleProgramsBecomeJavaClassesThatParse)
{
    migrix_test::TempDir temp;
    const SProgramRun run =
        RunSample(temp, [](const fs::path& portfolio) { SetProjectValue(portfolio, "Convert COBOL", "true"); });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // ACCTJOB's SET statement.
    EXPECT_NE(run.summary.find("Stopped (warnings: 1, errors: 0, fatals: 0)."), std::string::npos) << run.summary;
    EXPECT_EQ(run.out.find("nothing to produce"), std::string::npos) << run.out;
    // The four programs convert whole: the batch programs, the report with
    // its cursor and the online program with its CICS commands.
    for (const char* program : {"'ACCTCALC': ", "'ACCTUPDT': ", "'ACCTRPT': ", "'ACCTINQ': "})
        EXPECT_EQ(run.out.find(program), std::string::npos) << program << run.out;
    const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources" / "com" / "velder" / "sample";
    std::vector<std::string> files;
    for (const char* name : {"batch/Acctcalc.java", "batch/Acctrpt.java", "batch/Acctupdt.java", "online/Acctinq.java"})
    {
        SCOPED_TRACE(name);
        const fs::path file = sources / name;
        ASSERT_TRUE(fs::exists(file));
        const std::string text = migrix_test::ReadBytes(file);
        for (const char* marker : {"???", "<<<", "goto"})
            EXPECT_EQ(text.find(marker), std::string::npos) << marker << "\n" << text;
        files.push_back(file.string());
    }
    // The copybook classes are files of their own; the DB2 copybook's record
    // is an entity of its table.
    for (const char* folder : {"batch/includes", "online/includes"})
    {
        ASSERT_TRUE(fs::exists(sources / folder)) << folder;
        for (const auto& entry : fs::directory_iterator(sources / folder))
            files.push_back(entry.path().string());
    }
    const std::string dclacct = migrix_test::ReadBytes(sources / "batch" / "includes" / "Dclacct.java");
    EXPECT_NE(dclacct.find("@Table(\"ACCOUNT\")\n   public static class Dclaccount extends Entity {"),
              std::string::npos)
        << dclacct;
    const std::string calc = migrix_test::ReadBytes(sources / "batch" / "Acctcalc.java");
    EXPECT_NE(calc.find("package com.velder.sample.batch;"), std::string::npos) << calc;
    EXPECT_NE(calc.find("public class Acctcalc extends Procedure {"), std::string::npos) << calc;
    EXPECT_NE(calc.find("public void run() {\n      mainLogic();\n   }"), std::string::npos) << calc;
    // The GOBACK that ends the run returns from the main line.
    EXPECT_NE(calc.find("      return;\n   }\n"), std::string::npos) << calc;
    const std::string inquiry = migrix_test::ReadBytes(sources / "online" / "Acctinq.java");
    EXPECT_NE(inquiry.find("cics()\n         .myReturn()\n         .transid(\"AINQ\")\n         .commarea(wsResp)\n"
                           "         .length(1)\n         .exec();"),
              std::string::npos)
        << inquiry;
    // The SQL texts (the report's cursor query and count, the inquiry's
    // select, the entity's insert) are each read back by the SQL grammar.
    const std::string report = migrix_test::ReadBytes(sources / "batch" / "Acctrpt.java");
    EXPECT_EQ(FindJavaSqlTexts(CStdString(report)).GetSize(), 2) << report;
    EXPECT_EQ(cobol_java_test::SqlTextErrors(temp / "samples" / "portfolio" / "4 - Java Sources"), "");
    ASSERT_TRUE(javatest::HaveJdk()) << "javac is needed (scripts/setup.sh installs openjdk-17-jdk-headless)";
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(files, (temp / "javac").string()), "");
}

// A program of sections and paragraphs (with names Java reserves, names
// that begin with digits, a paragraph name met in two sections and two
// overlapping PERFORM ... THRU ranges) converted alone: every procedure is a
// method, and the run method performs them all.
TEST(EditionProgramCobolConversion, SectionsAndParagraphsBecomeMethodsThatChainLikeTheProgram)
{
    migrix_test::TempDir temp;
    const SProgramRun run = RunSample(temp, [](const fs::path& portfolio) {
        SetProjectValue(portfolio, "Convert COBOL", "true");
        SetProjectValue(portfolio, "Include Filter", "FLOWPROG*");
        const fs::path program = portfolio / "1.1 - COBOL Programs" / "batch" / "FLOWPROG.cbl";
        ASSERT_TRUE(migrix_test::WriteBytes(program,
            "       IDENTIFICATION DIVISION.\n"
            "       PROGRAM-ID. FLOWPROG.\n"
            "       PROCEDURE DIVISION.\n"
            "       MAIN-SEC SECTION.\n"
            "       1000-INIT.\n"
            "           PERFORM A-PARA THRU C-PARA\n"
            "           PERFORM B-PARA THRU D-PARA\n"
            "           PERFORM WORK-SEC\n"
            "           PERFORM END-SEC\n"
            "           STOP RUN.\n"
            "       A-PARA.\n"
            "           DISPLAY 'A'.\n"
            "       B-PARA.\n"
            "           DISPLAY 'B'.\n"
            "       C-PARA.\n"
            "           DISPLAY 'C'.\n"
            "       D-PARA.\n"
            "           DISPLAY 'D'.\n"
            "       WORK-SEC SECTION.\n"
            "       TRY.\n"
            "           DISPLAY 'TRY'.\n"
            "       STEP-X.\n"
            "           DISPLAY 'X1'.\n"
            "       END-SEC SECTION.\n"
            "       STEP-X.\n"
            "           DISPLAY 'X2'.\n"
            "       THIS.\n"
            "           DISPLAY 'THIS'.\n"));
    });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const fs::path file =
        temp / "samples" / "portfolio" / "4 - Java Sources" / "com" / "velder" / "sample" / "batch" / "Flowprog.java";
    std::string text = migrix_test::ReadBytes(file);
    // Only the frame and the calls: each DISPLAY's chain of calls (and the
    // comment of a statement not converted) is left out of the comparison.
    text = std::regex_replace(text, std::regex("      // Not converted[^\n]*\n      ;\n"), "");
    text = std::regex_replace(
        text, std::regex("      display\\(\\)\n         \\.add\\([^\n]*\n         \\.exec\\(\\);\n"), "");
    // The ranges overlap (C-PARA ends one and falls into D-PARA in the
    // other), so the procedures run by number in the dispatch loop, each
    // PERFORM up to the end of its last procedure (a section's end has a
    // number of its own); the sections without statements of their own do
    // nothing there.
    for (const char* part : {"   public void run() {\n      perform(1, 15);\n   }\n",
                             "            case 13:\n               stepXendSec();\n               break;\n",
                             "            case 1:\n            case 7:\n            case 8:\n            case 11:\n"
                             "            case 12:\n            case 15:\n               break;\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part << text;
    const char* expected = "   private void init1000() {\n"
                           "      perform(3, 5);\n"
                           "      perform(4, 6);\n"
                           "      perform(8, 11);\n"
                           "      perform(12, 15);\n"
                           "      stop();\n"
                           "   }\n\n"
                           "   private void aPara() {\n"
                           "   }\n\n"
                           "   private void bPara() {\n"
                           "   }\n\n"
                           "   private void cPara() {\n"
                           "   }\n\n"
                           "   private void dPara() {\n"
                           "   }\n\n"
                           "   private void myTry() {\n"
                           "   }\n\n"
                           "   private void stepX() {\n"
                           "   }\n\n"
                           "   private void stepXendSec() {\n"
                           "   }\n\n"
                           "   private void myThis() {\n"
                           "   }\n"
                           "}";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors({file.string()}, (temp / "javac").string()), "");
}

// Sections that perform each other, and THRU ranges that run backwards,
// form cycles the main-line and tail questions meet: the program still
// converts, and a section whose end cannot be decided does not end the main
// line.
TEST(EditionProgramCobolConversion, ProceduresThatPerformEachOtherConvertWithoutEndlessRecursion)
{
    migrix_test::TempDir temp;
    const SProgramRun run = RunSample(temp, [](const fs::path& portfolio) {
        SetProjectValue(portfolio, "Convert COBOL", "true");
        SetProjectValue(portfolio, "Include Filter", "CYCLPROG*");
        ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "1.1 - COBOL Programs" / "batch" / "CYCLPROG.cbl",
                                            "       IDENTIFICATION DIVISION.\n"
                                            "       PROGRAM-ID. CYCLPROG.\n"
                                            "       PROCEDURE DIVISION.\n"
                                            "       S1 SECTION.\n"
                                            "       P1.\n"
                                            "           PERFORM S2\n"
                                            "           PERFORM P3 THRU P4.\n"
                                            "       S2 SECTION.\n"
                                            "       P2.\n"
                                            "           PERFORM S1.\n"
                                            "       P3.\n"
                                            "           PERFORM P4 THRU P3.\n"
                                            "       P4.\n"
                                            "           PERFORM P3 THRU P4.\n"));
    });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string text = migrix_test::ReadBytes(temp / "samples" / "portfolio" / "4 - Java Sources" / "com" /
                                                    "velder" / "sample" / "batch" / "Cyclprog.java");
    EXPECT_NE(text.find("   public void run() {\n      s1();\n      s2();\n   }\n"), std::string::npos) << text;
    EXPECT_NE(text.find("      p3(1000000000);\n   }\n"), std::string::npos) << text;
}

// The procedures of the DECLARATIVES are no methods: a PERFORM ... THRU
// among them leaves them as they are and writes nothing through a missing
// method (which the model check would report after the rule).
TEST(EditionProgramCobolConversion, PerformThruInTheDeclarativesLeavesThemAsTheyAre)
{
    migrix_test::TempDir temp;
    const SProgramRun run = RunSample(temp, [](const fs::path& portfolio) {
        SetProjectValue(portfolio, "Convert COBOL", "true");
        SetProjectValue(portfolio, "Include Filter", "DECLPROG*");
        ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "1.1 - COBOL Programs" / "batch" / "DECLPROG.cbl",
                                            "       IDENTIFICATION DIVISION.\n"
                                            "       PROGRAM-ID. DECLPROG.\n"
                                            "       ENVIRONMENT DIVISION.\n"
                                            "       INPUT-OUTPUT SECTION.\n"
                                            "       FILE-CONTROL.\n"
                                            "           SELECT IN-FILE ASSIGN TO INFILE.\n"
                                            "       DATA DIVISION.\n"
                                            "       FILE SECTION.\n"
                                            "       FD  IN-FILE.\n"
                                            "       01  IN-REC                  PIC X(80).\n"
                                            "       PROCEDURE DIVISION.\n"
                                            "       DECLARATIVES.\n"
                                            "       ERR-SEC SECTION.\n"
                                            "           USE AFTER STANDARD ERROR PROCEDURE ON IN-FILE.\n"
                                            "       ERR-1.\n"
                                            "           PERFORM ERR-2 THRU ERR-4.\n"
                                            "       ERR-2.\n"
                                            "           DISPLAY 'E2'.\n"
                                            "       ERR-3.\n"
                                            "           DISPLAY 'E3'.\n"
                                            "       ERR-4.\n"
                                            "           DISPLAY 'E4'.\n"
                                            "       END DECLARATIVES.\n"
                                            "       MAIN-SEC SECTION.\n"
                                            "       P1.\n"
                                            "           OPEN INPUT IN-FILE\n"
                                            "           STOP RUN.\n"));
    });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("Data written through an invalid object id was lost."), std::string::npos) << run.out;
    const fs::path file =
        temp / "samples" / "portfolio" / "4 - Java Sources" / "com" / "velder" / "sample" / "batch" / "Declprog.java";
    EXPECT_TRUE(fs::exists(file));
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors({file.string()}, (temp / "javac").string()), "");
}

// An IF whose data names happen to be Java identifiers is written with its
// condition and its statements, and the Java parses.
TEST(EditionProgramCobolConversion, AnIfOfIdentifierNamesIsWrittenWithItsConditionAndItsStatementsReported)
{
    migrix_test::TempDir temp;
    const SProgramRun run = RunSample(temp, [](const fs::path& portfolio) {
        SetProjectValue(portfolio, "Convert COBOL", "true");
        SetProjectValue(portfolio, "Include Filter", "IFPROG*");
        ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "1.1 - COBOL Programs" / "batch" / "IFPROG.cbl",
                                            "       IDENTIFICATION DIVISION.\n"
                                            "       PROGRAM-ID. IFPROG.\n"
                                            "       DATA DIVISION.\n"
                                            "       WORKING-STORAGE SECTION.\n"
                                            "       01  A1                      PIC 9.\n"
                                            "       01  B1                      PIC 9.\n"
                                            "       PROCEDURE DIVISION.\n"
                                            "       P1.\n"
                                            "           IF A1 = B1\n"
                                            "               MOVE 1 TO A1.\n"
                                            "           STOP RUN.\n"));
    });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("] 'IFPROG': "), std::string::npos) << run.out;
    const fs::path file =
        temp / "samples" / "portfolio" / "4 - Java Sources" / "com" / "velder" / "sample" / "batch" / "Ifprog.java";
    const std::string java = migrix_test::ReadBytes(file);
    EXPECT_NE(java.find("      if (a1.get() == b1.get()) {\n         a1.mset(1);\n      }\n      \n      stop();"),
              std::string::npos)
        << java;
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors({file.string()}, (temp / "javac").string()), "");
}

// Copybooks as classes, seen in the numbered dumps of "Verbose conversion":
// the lone item with condition names that a copybook holds gets a record
// named after the copybook before the conversion rules run; the same
// copybook copied twice at one place gives one class, another REPLACING
// operand another class.
TEST(EditionProgramCobolConversion, CopybooksBecomeOneClassPerPlaceAndReplacingOperand)
{
    migrix_test::TempDir temp;
    const SProgramRun run = RunSample(temp, [](const fs::path& portfolio) {
        SetProjectValue(portfolio, "Convert COBOL", "true");
        SetProjectValue(portfolio, "Verbose conversion", "true");
        SetProjectValue(portfolio, "Include Filter", "COPYPROG*");
        ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "1.1.1 - COBOL Copybooks" / "FLAGS88.cpy",
                                            "       01  WS-FLAG                 PIC X.\n"
                                            "           88  FLAG-ON             VALUE 'Y'.\n"
                                            "           88  FLAG-OFF            VALUE 'N'.\n"));
        ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "1.1 - COBOL Programs" / "batch" / "COPYPROG.cbl",
                                            "       IDENTIFICATION DIVISION.\n"
                                            "       PROGRAM-ID. COPYPROG.\n"
                                            "       DATA DIVISION.\n"
                                            "       WORKING-STORAGE SECTION.\n"
                                            "           COPY FLAGS88.\n"
                                            "           COPY FLAGS88.\n"
                                            "           COPY FLAGS88 REPLACING ==WS-FLAG== BY ==WS-OTHER==.\n"
                                            "       PROCEDURE DIVISION.\n"
                                            "       P1.\n"
                                            "           STOP RUN.\n"));
    });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    fs::path dumps;
    for (const auto& entry : fs::directory_iterator(temp / "samples" / "portfolio" / "9 - Logging" / "Conversion"))
    {
        if (entry.path().filename().string().rfind("COPYPROG.cbl", 0) == 0)
            dumps = entry.path();
    }
    ASSERT_FALSE(dumps.empty());
    const auto count = [](const std::string& text, const std::string& piece) {
        size_t n = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
            ++n;
        return n;
    };
    // After "refactor_sym_cond_rec": a record around each copy's item.
    const std::string refactored = migrix_test::ReadBytes(dumps / "003 - refactor_paragraphs.txt");
    EXPECT_EQ(count(refactored, "name=!<FLAGS88> "), 3u) << refactored;
    // The dump before the copybook classes move into models of their own,
    // whatever number the rules before it leave it.
    fs::path final;
    const std::string tail = " - remove_empty_includes.txt";
    for (const auto& entry : fs::directory_iterator(dumps))
    {
        const std::string name = entry.path().filename().string();
        if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            final = entry.path();
    }
    ASSERT_FALSE(final.empty());
    const std::string converted = migrix_test::ReadBytes(final);
    EXPECT_EQ(count(converted, "#include "), 2u) << converted;
    // The include and its class, and in the other copy's class the record
    // class of its member Flags88wsOther_<hash>.Flags88.
    EXPECT_EQ(count(converted, "name=!<Flags88> "), 3u) << converted;
    EXPECT_EQ(count(converted, "class& <Flags88wsOther_"), 1u) << converted;
    EXPECT_EQ(count(converted, ".Flags88> "), 1u) << converted;
    // The record named like its copybook's class: Flags88Record, in the
    // class and in the member's type.
    EXPECT_EQ(count(converted, "name=!<Flags88Record> "), 1u) << converted;
    EXPECT_EQ(count(converted, "class& <Flags88.Flags88Record> "), 1u) << converted;
    EXPECT_EQ(count(converted, "name=!<Flags88wsOther_"), 2u) << converted;
    // Each class is then written into a file of its own.
    const fs::path includes =
        temp / "samples" / "portfolio" / "4 - Java Sources" / "com" / "velder" / "sample" / "batch" / "includes";
    std::vector<std::string> classes;
    for (const auto& entry : fs::directory_iterator(includes))
        classes.push_back(entry.path().filename().string());
    std::sort(classes.begin(), classes.end());
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0], "Flags88.java");
    EXPECT_EQ(classes[1].rfind("Flags88wsOther_", 0), 0u) << classes[1];
}

// Mistyped output folders: the run stops before any job (exit code 2) or at
// the job that would empty a folder it did not write, naming the folder and
// its option; not one file of the portfolio or of the foreign folder is lost.
TEST(EditionProgramBadInput, AnOutputFolderOnTheSourcesOrOnAForeignFolderDeletesNothing)
{
    struct Case
    {
        const char* option;
        const char* value; // "<foreign>" stands for a folder outside the portfolio
        const char* message;
    };
    const Case cases[] = {
        {"COBOL Index Maps Directory", "1.1.1 - COBOL Copybooks\\",
         "is the input folder '{p}/1.1.1 - COBOL Copybooks/' of "
         "'\\Input\\COBOL\\COBOL Copybooks\\COBOL Copybooks Directory\\'!"},
        {"Dump Directory", "..\\PORTFOLIO\\", "is emptied and holds the project file '{p}/project.xml'!"},
        {"COBOL Index Maps Directory", "<foreign>",
         "is not empty and this program did not write it (it has no VelderMigrix.marker), so it is not emptied; "
         "empty it or choose another folder for "
         "'\\Input/Output\\COBOL\\COBOL Index Maps\\COBOL Index Maps Directory\\'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.option) + " = " + c.value);
        migrix_test::TempDir temp;
        const fs::path foreign = temp / "foreign";
        ASSERT_TRUE(migrix_test::WriteBytes(foreign / "notes.txt", "mine"));
        const SProgramRun run = RunSample(temp, [&](const fs::path& portfolio) {
            const std::string value = c.value;
            SetProjectValue(portfolio, c.option, value == "<foreign>" ? foreign.string() + "/" : value);
        });
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        std::string message = c.message;
        const std::string portfolio = (temp / "samples" / "portfolio").string();
        if (message.find("{p}") != std::string::npos)
            message.replace(message.find("{p}"), 3, portfolio);
        EXPECT_NE(run.out.find(message), std::string::npos) << run.out;
        EXPECT_TRUE(fs::exists(foreign / "notes.txt"));
        EXPECT_TRUE(fs::exists(portfolio + "/project.xml"));
        int nSources = 0;
        for (const auto& entry : fs::recursive_directory_iterator(portfolio + "/1.1.1 - COBOL Copybooks"))
            nSources += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(nSources, 5);
    }
}

// An input folder the portfolio does not have is named, warned about and
// the chain runs to its end.
TEST(EditionProgramBadInput, AMissingInputFolderIsAWarningAndTheRunGoesOn)
{
    migrix_test::TempDir temp;
    const SProgramRun run = RunSample(temp, [](const fs::path& portfolio) {
        fs::rename(portfolio / "1.1.2 - COBOL DB2 Copybooks" / "DCLACCT.cpy",
                   portfolio / "1.1.1 - COBOL Copybooks" / "DCLACCT.cpy");
        fs::remove(portfolio / "1.1.2 - COBOL DB2 Copybooks");
    });
    const std::string missing = (temp / "samples" / "portfolio" / "1.1.2 - COBOL DB2 Copybooks").string() + "/";
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Warning [0] Input path '" + missing + "' does not exist!\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("  Input: '" + missing +
                           "' (\\Input\\COBOL\\COBOL DB2 Copybooks\\COBOL DB2 Copybooks Directory\\)\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("    COBOL: 4 built, 0 failed\n"), std::string::npos) << run.out;
}

} // namespace

// The data items of every USAGE and PICTURE kind, groups, OCCURS, REDEFINES,
// fillers, condition names and a file description become the fields of
// the program class and the record classes of its data class, with the
// annotations of their layout and values; the Java parses.
TEST(EditionProgramCobolConversion, DataItemsBecomeFieldsWithTheAnnotationsOfTheirLayout)
{
    migrix_test::TempDir temp;
    const SProgramRun run = RunSample(temp, [](const fs::path& portfolio) {
        SetProjectValue(portfolio, "Convert COBOL", "true");
        SetProjectValue(portfolio, "Include Filter", "DATAPROG*");
        ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "1.1 - COBOL Programs" / "batch" / "DATAPROG.cbl",
                                            "       IDENTIFICATION DIVISION.\n"
                                            "       PROGRAM-ID. DATAPROG.\n"
                                            "       ENVIRONMENT DIVISION.\n"
                                            "       INPUT-OUTPUT SECTION.\n"
                                            "       FILE-CONTROL.\n"
                                            "           SELECT CUSTFILE ASSIGN TO DISK-CUSTOMERS\n"
                                            "               ORGANIZATION INDEXED ACCESS DYNAMIC\n"
                                            "               RECORD KEY CUST-ID\n"
                                            "               FILE STATUS WS-FS.\n"
                                            "           SELECT MASTER ASSIGN TO AS-MASTER.\n"
                                            "       DATA DIVISION.\n"
                                            "       FILE SECTION.\n"
                                            "       FD  CUSTFILE.\n"
                                            "       01  CUST-REC.\n"
                                            "           05  CUST-ID             PIC X(6).\n"
                                            "           05  CUST-NAME           PIC X(20).\n"
                                            "       01  CUST-REC2               PIC X(26).\n"
                                            "       FD  MASTER.\n"
                                            "       01  master                  PIC X(80).\n"
                                            "       WORKING-STORAGE SECTION.\n"
                                            "       01  WS-FS                   PIC XX.\n"
                                            "       01  WS-HALF                 PIC S9(4) COMP VALUE 12.\n"
                                            "       01  WS-LONG                 PIC 9(5) COMP.\n"
                                            "       01  WS-SLONG                PIC S9(9) COMP.\n"
                                            "       01  WS-BIG                  PIC 9(10) BINARY.\n"
                                            "       01  WS-AMT                  PIC S9(7)V99 COMP-3 VALUE -1.5.\n"
                                            "       01  WS-PACKED               PIC 9(18) COMP-3.\n"
                                            "       01  WS-CUT                  PIC 9(3) VALUE 12.75.\n"
                                            "       01  WS-NAME                 PIC X(10) VALUE 'IT''S'.\n"
                                            "       01  WS-STARS                PIC X(4) VALUE ALL '*'.\n"
                                            "       01  WS-QUOTES               PIC X(4) VALUE ALL QUOTES.\n"
                                            "       01  WS-SPACES               PIC X(4) VALUE ALL SPACES.\n"
                                            "       01  WS-ALPHA                PIC A(3).\n"
                                            "       01  WS-EDIT                 PIC ZZ9.99.\n"
                                            "       01  WS-SIGNED               PIC S9(3) SIGN LEADING SEPARATE.\n"
                                            "       01  WS-SHORT                COMP-1.\n"
                                            "       01  WS-DOUBLE               COMP-2.\n"
                                            "       01  WS-PTR                  POINTER.\n"
                                            "       01  WS-IDX                  INDEX.\n"
                                            "       01  FILLER                  PIC X VALUE HIGH-VALUE.\n"
                                            "       01  WS-TABLE.\n"
                                            "           05  WS-ENTRY OCCURS 3.\n"
                                            "               10  WS-CODE         PIC X(5).\n"
                                            "               10  FILLER          PIC X.\n"
                                            "               10  WS-QTY          PIC 9(3) OCCURS 4.\n"
                                            "           05  FILLER              PIC X(2) VALUE SPACES.\n"
                                            "       01  WS-ALT REDEFINES WS-TABLE PIC X(50).\n"
                                            "       01  WS-IDXTAB.\n"
                                            "           05  WS-EL PIC X(2) OCCURS 5 INDEXED BY IX.\n"
                                            "       01  DATAPROG.\n"
                                            "           05  DP-ONE              PIC X OCCURS 1.\n"
                                            "       01  WS-STATUS               PIC X.\n"
                                            "           88  ST-ACTIVE           VALUE 'A'.\n"
                                            "           88  ST-VALID            VALUE 'A' 'B' 'C'.\n"
                                            "           88  ST-EMPTY            VALUE SPACES.\n"
                                            "           88  ST-MAX              VALUE HIGH-VALUE.\n"
                                            "           88  ST-REP              VALUE ALL 'AB'.\n"
                                            "       01  WS-NUM                  PIC 9(2).\n"
                                            "           88  IN-RANGE            VALUE 1 THRU 9.\n"
                                            "           88  SMALL               VALUES 1 2 3 THRU 5.\n"
                                            "       PROCEDURE DIVISION.\n"
                                            "       P1.\n"
                                            "           STOP RUN.\n"));
    });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // Every data item is converted, and the STOP RUN too.
    EXPECT_EQ(run.out.find("] 'DATAPROG': "), std::string::npos) << run.out;
    const fs::path file =
        temp / "samples" / "portfolio" / "4 - Java Sources" / "com" / "velder" / "sample" / "batch" / "Dataprog.java";
    const std::string text = migrix_test::ReadBytes(file);
    const char* const declarations[] = {
        "   @Length(2) FieldString wsFs;\n",
        "   @Binary(4) @Val.Int(12) FieldInt wsHalf;\n",
        "   @UBinary(5) FieldLong wsLong;\n",
        "   @Binary(9) FieldLong wsSlong;\n",
        "   @UBinary(10) FieldBigInteger wsBig;\n",
        "   @Packed(9) @Scale(2) @Val.Str(\"-1.5\") FieldDecimal wsAmt;\n",
        "   @UPacked(18) FieldLong wsPacked;\n",
        "   @UZoned(3) @Val.Int(12) FieldInt wsCut;\n",
        "   @Length(10) @Val.Str(\"IT'S\") FieldString wsName;\n",
        "   @Length(4) @Val.Repeat(\"*\") FieldString wsStars;\n",
        "   @Length(4) @Val.Quote FieldString wsQuotes;\n",
        "   @Length(4) @Val.Str(SPACES) FieldString wsSpaces;\n",
        "   @Picture(\"A(3)\") @Length(3) FieldString wsAlpha;\n",
        "   @Picture(\"ZZ9.99\") @Scale(2) FieldPicture wsEdit;\n",
        "   @Zoned(3) @SignLeadingSeparate FieldInt wsSigned;\n",
        "   FieldFloat wsShort;\n",
        "   FieldDouble wsDouble;\n",
        "   FieldAddress wsPtr;\n",
        "   @UBinary(8) FieldLong wsIdx;\n",
        "   @Length(1) @Val.High FieldString topFiller1;\n",
        "   WsTable wsTable;\n"
        "   @Length(50) @Redefine(\"wsTable\") FieldString wsAlt;\n",
        "   @UBinary(8) FieldLong ix;\n",
        "   Sub_Dataprog dataprog;\n",
        "   @Length(1) FieldString wsStatus;\n"
        "   @Group(\"wsStatus\") @Val.Str(\"A\") public FieldCondition stActive;\n"
        "   @Group(\"wsStatus\") @Length(1) @Count(3) @Val.Strs({\"A\", \"B\", \"C\"}) public FieldCondition stValid;\n"
        "   @Group(\"wsStatus\") @Val.Str(\"\") public FieldCondition stEmpty;\n"
        "   @Group(\"wsStatus\") @Val.High public FieldCondition stMax;\n",
        "   @Group(\"wsStatus\") @Val.Repeat(\"AB\") public FieldCondition stRep;\n",
        "   @UZoned(2) FieldInt wsNum;\n"
        "   @Group(\"wsNum\") @Through.Int(from = 1, to = 9) public FieldCondition inRange;\n"
        "   @Group(\"wsNum\") @Count(2) @Val.Ints({1, 2}) @Through.Int(from = 3, to = 5) public FieldCondition small;\n",
        "   @File(\"CUSTOMERS\") @OrgIndexed @AccessDynamic @FileStatus(\"wsFs\") @Buffer(\"custRec\") FieldFile custfile;\n",
        "   CustRec custRec;\n"
        "   @Length(26) @Redefine(\"custRec\") FieldString custRec2;\n",
        "   @File(\"MASTER\") @OrgEntrySequenced @Buffer(\"master1\") FieldFile master;\n"
        "   @Length(80) FieldString master1;\n",
        "import nl.hollowbrook.annotations.File.OrgIndexed;\n",
        "import nl.hollowbrook.annotations.File.AccessDynamic;\n",
        // The record classes are those of the data class, in a file of its
        // own beside the program's.
        "import com.velder.sample.batch.DataprogData.WsTable;\n"
        "import com.velder.sample.batch.DataprogData.WsIdxtab;\n"
        "import com.velder.sample.batch.DataprogData.Sub_Dataprog;\n"
        "import com.velder.sample.batch.DataprogData.CustRec;\n",
    };
    for (const char* declaration : declarations)
        EXPECT_NE(text.find(declaration), std::string::npos) << declaration << "\n" << text;
    EXPECT_EQ(text.find("class WsTable"), std::string::npos) << text;
    const fs::path dataFile = file.parent_path() / "DataprogData.java";
    const std::string data = migrix_test::ReadBytes(dataFile);
    const char* const classes[] = {
        "package com.velder.sample.batch;\n",
        "public class DataprogData {\n"
        "   public static class WsTable extends Record {\n"
        "      public static class WsEntry extends Record {\n"
        "         @Length(5) FieldString wsCode;\n"
        "         @Length(1) FieldString filler1;\n"
        "         @UZoned(3) @Count(4) FieldArrayInt wsQty;\n"
        "      }\n"
        "      @Count(3) nl.hollowbrook.field.FieldArrayRecord<WsEntry> wsEntry;\n"
        "      @Length(2) @Val.Str(\"\") FieldString filler2;\n"
        "   }\n",
        "   public static class WsIdxtab extends Record {\n"
        "      @Length(2) @Count(5) @Indexed(\"ix\") FieldArrayString wsEl;\n"
        "   }\n",
        "   public static class Sub_Dataprog extends Record {\n"
        "      @Length(1) FieldString dpOne;\n"
        "   }\n",
        "   public static class CustRec extends Record {\n"
        "      @Length(6) FieldString custId;\n",
    };
    for (const char* cls : classes)
        EXPECT_NE(data.find(cls), std::string::npos) << cls << "\n" << data;
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors({file.string(), dataFile.string()}, (temp / "javac").string()), "");
}
