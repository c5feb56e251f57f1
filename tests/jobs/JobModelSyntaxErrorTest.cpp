// The model job on JCL and SQL sources that do not parse: each error names
// the source (a JCL member through its index map, not the normalised file;
// the DDL file itself), its line and column, and what could have stood there
// in the grammar's words and symbols, never its internal token names.
#include "jobs/JobModel.h"
#include "jobs/JobPreprocess.h"
#include "model/lang/LangSyntaxError.h"
#include "languages/jcl/JclLanguage.h"
#include "languages/sql/SqlLanguage.h"
#include "JobProjectTestUtil.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using jobtest::CJobTestProject;
using jobtest::Has;

namespace {

class JobModelSyntaxErrorTest : public ::testing::Test
{
protected:
    CJobTestProject project;
    CTorvaLanguageMgr languages;
    CLangHyperModel hm;

    void SetUp() override
    {
        languages.Add(CJclLanguage(TORVA_LANGUAGE_JCL, "Jcl"));
        languages.Add(CSqlLanguage());
        std::filesystem::create_directories(project.temp / "Dump");
        std::filesystem::create_directories(project.temp / "Logging");
    }

    int Model(const char* grammar, bool bIndexMaps)
    {
        project.SetParserFileText(CJobTestProject::Sources(),
                                  CStdString((std::string(MIGRIX_GRAMMAR_DIR "/") + grammar).c_str()));
        hm.InitWorkspace(project.Dir("Dump"));
        hm.SetLanguageMgr(languages);
        CJobModel job(2);
        EXPECT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
        job.SetIo(CJobTestProject::Dump(), CJobTestProject::Sources(),
                  bIndexMaps ? CJobTestProject::IndexMaps() : CKivOptionPath());
        job.SetUp(&languages, &hm, CStdArray<CStdPath>(), false);
        return job.Run();
    }
};

// The lines of the messages that report a syntax error.
std::string SyntaxErrors(const std::string& messages)
{
    std::istringstream in(messages);
    std::string errors;
    for (std::string line; std::getline(in, line);)
        if (Has(line, ": syntax error at "))
            errors += line + "\n";
    return errors;
}

// An internal token name: a prefix of one letter and an underscore.
bool NamesATokenId(const std::string& text)
{
    return std::regex_search(text, std::regex(R"(\b[a-zA-Z]_[a-z_]+\b)"));
}

} // namespace

TEST_F(JobModelSyntaxErrorTest, AJclErrorIsNamedAtItsMemberLineAndColumn)
{
    // The bad parenthesis stands on the continuation line, column 31; the
    // normalised text has it on its third line.
    project.Write("Sources/BADJOB.jcl", "//BADJOB   JOB (ACCT),'X',CLASS=A\n"
                                        "//STEP1    EXEC PGM=IEFBR14\n"
                                        "//DD1      DD DSN=A.B.C,\n"
                                        "//            DISP=(NEW,CATLG)),UNIT=SYSDA\n");
    project.SetParserFileText(CJobTestProject::Sources(), CStdString(MIGRIX_GRAMMAR_DIR "/IbmJclPre.xml"));
    CJobPreprocess preprocess(1);
    ASSERT_TRUE(jobtest::SetUpPreprocess(preprocess, project, languages, project.GetPathOption(CJobTestProject::Prod()),
                                         false));
    ASSERT_EQ(preprocess.Run(), KIVJOB_SUCCESS) << jobtest::Messages();
    project.SetGroupPath(CJobTestProject::Sources(), CStdString("Expanded\\"));
    CKivRunTimeInfo::GetShell().ResetForRun();

    EXPECT_EQ(Model("IbmJcl.xml", true), KIVJOB_ERROR);
    const std::string messages = jobtest::Messages();
    const std::string errors = SyntaxErrors(messages);
    const std::string member = project.Dir("Sources").GetHostText().Str() + "BADJOB.jcl";
    EXPECT_EQ(errors.rfind(member + ":4:31: syntax error at ')', expected ", 0), 0u) << messages;
    EXPECT_TRUE(Has(errors, "','")) << errors;
    EXPECT_FALSE(NamesATokenId(errors)) << errors;
    EXPECT_FALSE(Has(messages, "Expanded")) << messages;
}

TEST_F(JobModelSyntaxErrorTest, AnSqlErrorIsNamedAtItsFileLineAndColumn)
{
    project.Write("Ddl/BAD.sql", "CREATE TABLE T1\n"
                                 "      (A CHAR(10) NOT NULL,\n"
                                 "       B CHAR(10) NOT NOT NULL);\n");
    project.SetGroupPath(CJobTestProject::Sources(), CStdString("Ddl\\"));
    project.SetLanguage(CJobTestProject::Sources(), 1);

    EXPECT_EQ(Model("Db2Plsql.xml", false), KIVJOB_ERROR);
    const std::string messages = jobtest::Messages();
    const std::string errors = SyntaxErrors(messages);
    const std::string file = project.Dir("Ddl").GetHostText().Str() + "BAD.sql";
    EXPECT_EQ(errors.rfind(file + ":3:23: syntax error at 'NOT', expected ", 0), 0u) << messages;
    EXPECT_TRUE(Has(errors, "NULL")) << errors;
    EXPECT_FALSE(NamesATokenId(errors)) << errors;
}

// A token that runs over line ends (an unclosed literal) is shown by its
// first line: the message stays one line.
TEST(LangSyntaxErrorFormat, ATokenIsShownByItsFirstLineAndAFewDozenCharacters)
{
    SLangSyntaxError error;
    error.strFile = "/p/MAP.bms";
    error.iLine = 284;
    error.iColumn = 40;
    error.strExpected = "a name or ','";
    const struct
    {
        const char* token;
        const char* shown;
    } cases[] = {
        {"'FUND NAME", "'FUND NAME"},
        {"'\nENP2FNM DFHMDF POS=(08,50)", "'..."},
        {"'A\r\nB'", "'A..."},
        {"'0123456789012345678901234567890123456789TAIL'", "'012345678901234567890123456789012345678..."},
    };
    for (const auto& c : cases)
    {
        error.strToken = c.token;
        EXPECT_EQ(error.Format(),
                  std::string("/p/MAP.bms:284:40: syntax error at '") + c.shown + "', expected a name or ','")
            << c.token;
    }
}
