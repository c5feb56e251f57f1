// The model job on COBOL programs with syntax errors, after the preprocess
// job: each error is named at its source file (a copybook by its own name)
// and line through the program's index map, the model of what parsed is
// saved with the statements around the bad one, the other programs are
// modelled, the job ends with the error result, and the workspace is the
// same with one worker and with several.
#include "jobs/JobModel.h"
#include "jobs/JobPreprocess.h"
#include "languages/cobol/CobolLanguage.h"
#include "languages/sql/SqlLanguage.h"
#include "JobProjectTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

using jobtest::CJobTestProject;
using jobtest::Cobol;
using jobtest::Has;

namespace {

class JobModelRecoveryTest : public ::testing::Test
{
protected:
    CJobTestProject project;
    CTorvaLanguageMgr languages;
    CLangHyperModel hm;

    void SetUp() override
    {
        languages.Add(CCobolLanguage());
        languages.Add(jobtest::CPreLanguage(TORVA_LANGUAGE_SQL, "Sql"));
        const std::string head = Cobol("IDENTIFICATION DIVISION.") + Cobol("PROGRAM-ID. P.") + Cobol("DATA DIVISION.") +
                                 Cobol("WORKING-STORAGE SECTION.") + Cobol("01 A PIC X.") + Cobol("01 B PIC X.") +
                                 Cobol("PROCEDURE DIVISION.") + Cobol("P1.") + Cobol("    MOVE A TO B.");
        // Line 10 of the program holds the bad statement.
        project.Write("Sources/BADSTMT.cbl",
                      head + Cobol("    MOVE A B.") + Cobol("    MOVE B TO A.") + Cobol("P2.") + Cobol("    GOBACK."));
        // Line 2 of the copybook holds the bad statement.
        project.Write("Copy/BADCPY.cpy", Cobol("A COPYBOOK", '*') + Cobol("    MOVE A TO TO B."));
        project.Write("Sources/WITHCPY.cbl",
                      head + Cobol("    COPY BADCPY.") + Cobol("    MOVE B TO A.") + Cobol("    GOBACK."));
        project.Write("Sources/GOOD.cbl", head + Cobol("    MOVE B TO A.") + Cobol("    GOBACK."));
        std::filesystem::create_directories(project.temp / "Dump");
        std::filesystem::create_directories(project.temp / "Logging");
        project.SetParserFileText(CJobTestProject::Sources(), CStdString(MIGRIX_GRAMMAR_DIR "/CobolPre.xml"));
        CJobPreprocess preprocess(2);
        ASSERT_TRUE(jobtest::SetUpPreprocess(preprocess, project, languages,
                                             project.GetPathOption(CJobTestProject::Prod()), false));
        ASSERT_EQ(preprocess.Run(), KIVJOB_SUCCESS) << jobtest::Messages();
        ASSERT_TRUE(project.Exists("Expanded/WITHCPY.cbl"));
        ASSERT_TRUE(project.Exists("Maps/WITHCPY.ixm"));
        // The model job reads the expanded files with the COBOL grammar.
        project.SetGroupPath(CJobTestProject::Sources(), CStdString("Expanded\\"));
        project.SetParserFileText(CJobTestProject::Sources(), CStdString(MIGRIX_GRAMMAR_DIR "/Cobol.xml"));
    }

    int Model(int nThreads)
    {
        CKivRunTimeInfo::GetShell().ResetForRun();
        hm.InitWorkspace(project.Dir("Dump"));
        hm.SetLanguageMgr(languages);
        CJobModel job(nThreads);
        EXPECT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
        job.SetDumpPath(project.Dir("Logging"));
        job.SetIo(CJobTestProject::Dump(), CJobTestProject::Sources(), CJobTestProject::IndexMaps());
        job.SetUp(&languages, &hm, CStdArray<CStdPath>(), false);
        const int nResult = job.Run();
        EXPECT_EQ(job.GetFailedFileCount(), 2);
        EXPECT_EQ(job.GetTreatedCount(), 3);
        return nResult;
    }

    // Model name -> the names of the paragraphs and the number of MOVE statements.
    std::map<std::string, std::string> Models()
    {
        std::map<std::string, std::string> out;
        for (int id = 0; id < hm.GetModelCount(); ++id)
        {
            CLangModel& model = hm.GetModel(id);
            std::string paragraphs;
            int moves = 0;
            for (int o = 0; o < model.GetObjectCount(); ++o)
            {
                const std::string symbol = model.GetSymbolText(o).Str();
                moves += symbol == "stat::move" ? 1 : 0;
                if (symbol == "paragraph" && model.IsDeclaration(o))
                    paragraphs += model.GetValueText(o).Str() + " ";
            }
            out[model.GetModelText().Str()] = paragraphs + std::to_string(moves) + " moves";
            hm.UnloadModel(id);
        }
        return out;
    }
};

// The error lines of the messages, sorted (workers report in any order).
std::vector<std::string> SyntaxErrors(const std::string& messages)
{
    std::vector<std::string> lines;
    std::istringstream in(messages);
    for (std::string line; std::getline(in, line);)
        if (Has(line, ": syntax error at "))
            lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

TEST_F(JobModelRecoveryTest, ProgramsWithSyntaxErrorsAreModelledAndNamedAtTheirSources)
{
    ASSERT_EQ(Model(1), KIVJOB_ERROR);
    const std::string messages = jobtest::Messages();
    const std::vector<std::string> errors = SyntaxErrors(messages);
    ASSERT_EQ(errors.size(), 2u) << messages;
    // The copybook by its own name, the program by the source folder's; not
    // the expanded files. Paths in the host's form.
    const std::string copybook =
        project.Dir("Copy").GetHostText().Str() + "BADCPY.cpy:2:22: syntax error at 'TO', expected ";
    const std::string program =
        project.Dir("Sources").GetHostText().Str() + "BADSTMT.cbl:10:19: syntax error at 'B', expected ";
    EXPECT_EQ(errors[0].rfind(copybook, 0), 0u) << messages;
    EXPECT_EQ(errors[1].rfind(program, 0), 0u) << messages;
    EXPECT_TRUE(Has(errors[1], "TO")) << errors[1];
    for (const std::string& error : errors)
        EXPECT_FALSE(Has(error, "Expanded")) << error;
    EXPECT_TRUE(Has(messages, "BADSTMT.cbl': 1 syntax error(s); the model holds what parsed.")) << messages;
    EXPECT_TRUE(Has(messages, "2 of 3 files could not be modelled!")) << messages;
    // Every program has its model; the bad ones hold the statements around
    // the bad sentence.
    const std::map<std::string, std::string> expected = {
        {"COBOL:BADSTMT.cbl", "P1 P2 2 moves"},
        {"COBOL:GOOD.cbl", "P1 2 moves"},
        {"COBOL:WITHCPY.cbl", "P1 2 moves"},
    };
    EXPECT_EQ(Models(), expected) << messages;
    EXPECT_TRUE(project.Exists("Dump/COBOL/BADSTMT.cbl.mod"));
    EXPECT_TRUE(project.Exists("Dump/Workspace.hm"));
}

TEST_F(JobModelRecoveryTest, SeveralWorkersGiveTheSameModelsAndMessages)
{
    ASSERT_EQ(Model(1), KIVJOB_ERROR);
    const std::vector<std::string> errors = SyntaxErrors(jobtest::Messages());
    const std::string workspace = project.Read("Dump/Workspace.hm");
    const std::string model = project.Read("Dump/COBOL/WITHCPY.cbl.mod");
    ASSERT_FALSE(model.empty());
    ASSERT_EQ(Model(3), KIVJOB_ERROR);
    EXPECT_EQ(SyntaxErrors(jobtest::Messages()), errors);
    EXPECT_EQ(project.Read("Dump/Workspace.hm"), workspace);
    EXPECT_EQ(project.Read("Dump/COBOL/WITHCPY.cbl.mod"), model);
}

// A program whose index map is missing: its error stands at its line and
// column in the expanded file (without the sequence area).
TEST_F(JobModelRecoveryTest, WithoutItsIndexMapAnErrorIsNamedInTheExpandedFile)
{
    std::filesystem::remove(project.temp / "Maps" / "BADSTMT.ixm");
    ASSERT_EQ(Model(2), KIVJOB_ERROR);
    const std::string messages = jobtest::Messages();
    const std::vector<std::string> errors = SyntaxErrors(messages);
    ASSERT_EQ(errors.size(), 2u) << messages;
    const std::string expanded = project.Dir("Expanded").GetHostText().Str() + "BADSTMT.cbl:10:13: syntax error at 'B'";
    EXPECT_EQ(errors[1].rfind(expanded, 0), 0u) << messages;
    EXPECT_EQ(errors[0].rfind(project.Dir("Copy").GetHostText().Str() + "BADCPY.cpy:2:22: ", 0), 0u) << messages;
}

// A DDL file with a statement the SQL grammar does not know: the error names
// the file, the line and column of the bad statement, and the model holds
// the statements before and after it.
TEST(JobModelSqlRecovery, ABadStatementIsReportedAndTheRestOfTheDdlIsModelled)
{
    CJobTestProject project;
    CTorvaLanguageMgr languages;
    languages.Add(CCobolLanguage());
    languages.Add(CSqlLanguage());
    project.SetLanguage(CJobTestProject::Sources(), 1);
    project.SetParserFileText(CJobTestProject::Sources(), CStdString(MIGRIX_GRAMMAR_DIR "/Db2Plsql.xml"));
    project.Write("Sources/BANK.sql", "CREATE TABLE A (X INT);\n"
                                      "CREATE TABLE B (Y INT,\n"
                                      "  Z CHAR(4) BOGUS);\n"
                                      "CREATE TABLE C (W INT);\n");
    std::filesystem::create_directories(project.temp / "Dump");
    CKivRunTimeInfo::GetShell().ResetForRun();
    CLangHyperModel hm;
    hm.InitWorkspace(project.Dir("Dump"));
    hm.SetLanguageMgr(languages);
    CJobModel job(1);
    ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
    job.SetIo(CJobTestProject::Dump(), CJobTestProject::Sources(), CKivOptionPath());
    job.SetUp(&languages, &hm, CStdArray<CStdPath>(), false);
    EXPECT_EQ(job.Run(), KIVJOB_ERROR);
    EXPECT_EQ(job.GetFailedFileCount(), 1);
    const std::string messages = jobtest::Messages();
    EXPECT_TRUE(
        Has(messages, project.Dir("Sources").GetHostText().Str() + "BANK.sql:3:13: syntax error at 'BOGUS', expected "))
        << messages;
    ASSERT_EQ(hm.GetModelCount(), 1);
    CLangModel& model = hm.GetModel(0);
    std::string tables;
    for (int o = 0; o < model.GetObjectCount(); ++o)
        if (model.GetSymbolText(o) == "table" && model.IsDeclaration(o))
            tables += model.GetValueText(o).Str() + " ";
    EXPECT_EQ(tables, "A C ");
    EXPECT_TRUE(project.Exists("Dump/SQL/BANK.sql.mod"));
}
