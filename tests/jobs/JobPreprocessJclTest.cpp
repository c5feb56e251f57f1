// The preprocess job on JCL: the members that INCLUDE statements name are
// not expanded, yet each is an include of the job that names it in the
// include tree report and counted in the include usage report; a member
// that no include location holds is a missing include.
#include "jobs/JobPreprocess.h"
#include "languages/jcl/JclLanguage.h"
#include "JobProjectTestUtil.h"

#include <gtest/gtest.h>

using jobtest::CJobTestProject;
using jobtest::Has;

TEST(JobPreprocessJcl, IncludeMembersAreCountedAsIncludesOfTheirJob)
{
    CJobTestProject project;
    CTorvaLanguageMgr languages;
    languages.Add(CJclLanguage(TORVA_LANGUAGE_JCL, "Jcl"));
    // Two jobs include LIBS (one twice, in lower case); one names a member
    // found nowhere. OTHER is included by none.
    project.Write("Sources/JOB1.jcl", "//JOB1     JOB (ACCT),'X'\n"
                                      "//         INCLUDE MEMBER=LIBS\n"
                                      "//S1       EXEC PGM=IEFBR14\n"
                                      "//         INCLUDE MEMBER=libs\n");
    project.Write("Sources/sub/JOB2.jcl", "//JOB2     JOB (ACCT),'X'\n"
                                          "//INC      INCLUDE MEMBER=LIBS  A COMMENT\n"
                                          "//         INCLUDE MEMBER=NOWHERE\n");
    project.Write("Copy/LIBS.jcl", "//LIBS     DD DSN=A.B,DISP=SHR\n");
    project.Write("Copy/OTHER.jcl", "//OTHER    DD DSN=A.C,DISP=SHR\n");
    project.SetParserFileText(CJobTestProject::Sources(), CStdString(MIGRIX_GRAMMAR_DIR "/IbmJclPre.xml"));
    CJobPreprocess job(2);
    ASSERT_TRUE(
        jobtest::SetUpPreprocess(job, project, languages, project.GetPathOption(CJobTestProject::Prod()), true));
    ASSERT_EQ(job.Run(), KIVJOB_SUCCESS) << jobtest::Messages();

    // The reports take the name of the source group's "Language" option.
    const std::string itr = project.Read("Logging/Cobol_ITR.txt");
    EXPECT_TRUE(Has(itr, "   Sources\\JOB1.jcl\n      Copy\\LIBS.jcl\n      Copy\\LIBS.jcl\n\n")) << itr;
    EXPECT_TRUE(Has(itr, "   Sources\\sub\\JOB2.jcl\n      Copy\\LIBS.jcl\n\n")) << itr;
    const std::string iur = project.Read("Logging/Cobol_IUR.txt");
    EXPECT_TRUE(Has(iur, "Total number of used includes: 1\n")) << iur;
    EXPECT_TRUE(Has(iur, "\"Copy\\LIBS.jcl\";3\n")) << iur;
    EXPECT_TRUE(Has(iur, "\"Copy\\OTHER.jcl\";0\n")) << iur;
    const std::string mir = project.Read("Logging/Cobol_MIR.txt");
    EXPECT_TRUE(Has(mir, "Number of missing includes: 1\n\n[Missing Includes]\nNOWHERE\n")) << mir;
    // Nothing is expanded: the job's text keeps its INCLUDE statements.
    EXPECT_TRUE(Has(project.Read("Expanded/JOB1.jcl"), "//         INCLUDE MEMBER=LIBS\n"));
}
