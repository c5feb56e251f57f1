// The upload and enhance jobs in the client chain: a new project fills its
// embedded database below the production folder and completes it with the
// shipped query script, and a second run cleans the database it made.
#include "edition/PrjVelderMigrix.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/common/FileTestUtil.h"
#include "tests/database/DbJobTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a project that runs only the upload and enhance jobs on the folder env below temp. The
// options are set after SetDefaults so that they stand over the defaults.
std::unique_ptr<CPrjVelderMigrix> ProjectWithDatabaseJobs(const migrix_test::TempDir& temp)
{
    auto project = std::make_unique<CPrjVelderMigrix>();
    project->Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
    project->BuildOptionTree();
    project->SetDefaults();
    project->SetStringOption(project->GetProductionOption(), CStdPath(temp.File("env/"), true).GetPath());
    // The range takes in both ends. With these paths and the dump switched off, the upload has
    // only the files the test itself puts into the upload folder.
    for (int i = PRJPATH_PREPROCESS_COBOL; i <= PRJPATH_CONVERT_BMS; ++i)
        project->SetBoolOption(project->GetPath(i), false);
    project->SetBoolOption(project->GetDumpSwitch(), false);
    project->SetBoolOption(project->GetUploadSwitch(), true);
    project->SetBoolOption(project->GetEnhanceSwitch(), true);
    project->SetStringOption(project->GetQueriesOption(), MIGRIX_QUERIES_DIR "/Torva.sql");
    return project;
}

TEST(EditionDatabaseJobsTest, UploadAndEnhanceFillTheEmbeddedDatabaseAndCleanItOnTheNextRun)
{
    migrix_test::TempDir temp;
    std::filesystem::create_directories(temp / "env" / "5 - Upload");
    // Written once, before the loop: both runs load the same dump.
    dbtest::WriteAnalysisDump(CStdPath(temp.File("env/5 - Upload/"), true));
    // Each run gets a new project, so the second meets the first only through what it left on
    // disk, the database included.
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        auto project = ProjectWithDatabaseJobs(temp);
        // Reset before Execute, so that the messages printed on a failure belong to this run
        // alone.
        CKivRunTimeInfo::GetShell().ResetShell();
        project->Execute();
        EXPECT_EQ(project->GetExitCode(), KIVEXIT_SUCCESS)
            << "run " << nRun << "\n"
            << dbtest::MessagesAt(STDMSG_WARNING) << dbtest::MessagesAt(STDMSG_ERROR);
        EXPECT_FALSE(project->GetDatabaseContext()->IsOpen()) << "the stop of the run closes the connection";
    }
    EXPECT_TRUE(std::filesystem::exists(temp / "env" / "6 - Database" / "WRZ_20191017_MF.db"));
    // Compared after the second run: one row for CALCTAX, still with counts of 2, though the dump
    // was loaded twice.
    EXPECT_EQ(migrix_test::ReadBytes(temp / "env" / "9 - Logging" / "Callers.csv"),
              "Program;Calls;Callers\nCALCTAX;2;2\n");
    CKivRunTimeInfo::GetShell().ResetShell();
}

} // namespace
