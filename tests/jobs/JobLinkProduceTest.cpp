// The link job (workspace opened in Check, saved only after a linking pass
// that returned 0, a model or workspace that cannot be read or saved, a
// switched-off job) and the produce job (models in path
// order through the include and exclude filters, a failing producer, cancel).
#include "jobs/JobLink.h"
#include "jobs/JobModel.h"
#include "jobs/JobProduce.h"
#include "JobProjectTestUtil.h"

#include "base/StdTelemetry.h"
#include "model/hyper/TorvaProducer.h"

#include <gtest/gtest.h>

#include <vector>

using jobtest::CJobTestProject;
using jobtest::Has;

namespace {

// Records the models it is given; fails for sources named in `failing`,
// cancels the run after the first model when asked.
class CRecordingProducer : public CTorvaProducer
{
public:
    std::vector<std::string> produced;
    std::string failing;
    bool bCancel = false;

    bool ProduceAll(CTorvaModel& model) override
    {
        produced.push_back(model.GetSourceFileName().Str());
        if (bCancel)
            CKivRunTimeInfo::GetShell().RequestCancel();
        return model.GetSourceFileName().Str() != failing;
    }
};

class JobLinkProduceTest : public ::testing::Test
{
protected:
    CJobTestProject project;
    CTorvaLanguageMgr languages = jobtest::Languages();
    CLangHyperModel hm;

    // A workspace of models B, C, A (registered in that order) made by the
    // model job.
    void SetUp() override
    {
        project.Write("Sources/B.cbl", "b;\n");
        project.Write("Sources/C.cbl", "c;\n");
        project.Write("Sources/A.cbl", "a;\n");
        std::filesystem::create_directories(project.temp / "Dump");
        std::filesystem::create_directories(project.temp / "Logging");
        hm.InitWorkspace(project.Dir("Dump"));
        hm.SetLanguageMgr(languages);
        CJobModel job(1);
        ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
        job.SetIo(CJobTestProject::Dump(), CJobTestProject::Sources(), CKivOptionPath());
        job.SetUp(&languages, &hm, CStdArray<CStdPath>(), false);
        ASSERT_EQ(job.Run(), KIVJOB_SUCCESS) << jobtest::Messages();
        project.SetGroupPath("\\Workspace\\", CStdString("Dump\\"));
    }

    int Produce(CTorvaHyperModel& workspace, CRecordingProducer& producer)
    {
        CJobProduce job;
        EXPECT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
        job.SetDumpPath(project.Dir("Logging"));
        job.SetUp(&languages, &workspace, &producer, TORVA_LANGUAGE_COBOL);
        job.AddInput("\\Workspace\\");
        job.AddOutput(CJobTestProject::Output());
        return job.Run();
    }
};

} // namespace

TEST_F(JobLinkProduceTest, LinkSavesTheWorkspaceOnlyAfterASuccessfulPass)
{
    CLangHyperModel fresh; // reads the workspace in Check
    CJobLink job;
    ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
    job.SetOutput(CJobTestProject::Dump());
    job.SetUp(&languages, &fresh, nullptr);
    ASSERT_EQ(job.Check(), KIVJOB_SUCCESS) << jobtest::Messages();
    EXPECT_EQ(fresh.GetModelCount(), 3);
    std::filesystem::remove(project.temp / "Dump/Workspace.hm");
    const int nResult = job.Execute();
    job.Finish(nResult);
    EXPECT_EQ(nResult, KIVJOB_SUCCESS) << jobtest::Messages();
    EXPECT_TRUE(project.Exists("Dump/Workspace.hm"));
}

// The link walks the models twice (links, then declaration values); the
// job's file list is announced once and every model counted once.
TEST_F(JobLinkProduceTest, LinkAnnouncesItsModelsOnce)
{
    CLangHyperModel fresh;
    CJobLink job;
    ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
    job.SetOutput(CJobTestProject::Dump());
    job.SetUp(&languages, &fresh, nullptr);
    ASSERT_EQ(job.Run(), KIVJOB_SUCCESS) << jobtest::Messages();
    const std::string all = jobtest::Messages();
    const size_t start = all.rfind("Starting job '");
    ASSERT_NE(start, std::string::npos) << all;
    const std::string messages = all.substr(start);
    size_t announced = 0;
    for (size_t at = messages.find("Setting job '"); at != std::string::npos;
         at = messages.find("Setting job '", at + 1))
        ++announced;
    EXPECT_EQ(announced, 1u) << messages;
    EXPECT_TRUE(Has(messages, "' (3 files)...")) << messages;
    EXPECT_EQ(CKivRunTimeInfo::GetShell().GetProcessedFiles(), 3);
}

TEST_F(JobLinkProduceTest, LinkCancelledGivesThreeAndSavesNothing)
{
    CLangHyperModel fresh;
    CJobLink job;
    ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
    job.SetOutput(CJobTestProject::Dump());
    job.SetUp(&languages, &fresh, nullptr);
    ASSERT_EQ(job.Check(), KIVJOB_SUCCESS);
    std::filesystem::remove(project.temp / "Dump/Workspace.hm");
    CKivRunTimeInfo::GetShell().RequestCancel();
    const int nResult = job.Execute();
    job.Finish(nResult);
    EXPECT_EQ(nResult, KIVJOB_CANCELLED);
    EXPECT_FALSE(project.Exists("Dump/Workspace.hm"));
}

// A model file of the workspace that cannot be read: the pass goes on with
// the others, but the lost links are an error (once) naming the file and why.
TEST_F(JobLinkProduceTest, AModelThatCannotBeReadIsAnErrorNamingTheFileAndTheReason)
{
    CLangHyperModel fresh;
    CJobLink job;
    ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
    job.SetOutput(CJobTestProject::Dump());
    job.SetUp(&languages, &fresh, nullptr);
    ASSERT_EQ(job.Check(), KIVJOB_SUCCESS) << jobtest::Messages();
    const std::string damaged = (project.temp / "Dump" / "COBOL" / "C.cbl.mod").string();
    ASSERT_TRUE(project.Exists("Dump/COBOL/C.cbl.mod"));
    project.Write("Dump/COBOL/C.cbl.mod", "not a model file");
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    const int nErrorsBefore = store.GetLevelCount(STDMSG_ERROR);
    const int nResult = job.Execute();
    job.Finish(nResult);
    EXPECT_EQ(nResult, KIVJOB_SUCCESS) << jobtest::Messages();
    EXPECT_EQ(store.GetLevelCount(STDMSG_ERROR) - nErrorsBefore, 1) << jobtest::Messages();
    const std::string messages = jobtest::Messages();
    const std::string said = "Can't read model '" + damaged + "', its links are lost: ";
    const size_t at = messages.find(said);
    ASSERT_NE(at, std::string::npos) << messages;
    // The reason follows: what is wrong with the file.
    const std::string reason = messages.substr(at + said.size(), messages.find('\n', at) - at - said.size());
    EXPECT_GT(reason.size(), 3u) << reason;
}

// The workspace saved after the pass: a save that fails is an error that
// names the folder, and the job is reported as failed.
TEST_F(JobLinkProduceTest, AWorkspaceThatCannotBeSavedAfterLinkingIsAnError)
{
    CLangHyperModel fresh;
    CJobLink job;
    ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
    job.SetOutput(CJobTestProject::Dump());
    job.SetUp(&languages, &fresh, nullptr);
    ASSERT_EQ(job.Check(), KIVJOB_SUCCESS) << jobtest::Messages();
    ASSERT_EQ(job.Execute(), KIVJOB_SUCCESS) << jobtest::Messages();
    // A folder where the workspace file goes: nothing can be written there.
    std::filesystem::remove(project.temp / "Dump/Workspace.hm");
    std::filesystem::create_directories(project.temp / "Dump/Workspace.hm/held");
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    const int nErrorsBefore = store.GetLevelCount(STDMSG_ERROR);
    job.Finish(KIVJOB_SUCCESS);
    EXPECT_EQ(store.GetLevelCount(STDMSG_ERROR) - nErrorsBefore, 1) << jobtest::Messages();
    EXPECT_TRUE(Has(jobtest::Messages(), "Can't save the workspace in '" + (project.temp / "Dump").string() + "/'"))
        << jobtest::Messages();
}

TEST_F(JobLinkProduceTest, LinkCheckErrorsAndSwitchedOffJob)
{
    {
        CJobLink job;
        ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
        job.SetOutput(CJobTestProject::Dump());
        EXPECT_EQ(job.Run(), KIVJOB_ERROR);
        EXPECT_TRUE(Has(jobtest::Messages(), "No hyper model is set!"));
    }
    {
        CLangHyperModel fresh;
        CJobLink job;
        ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
        job.SetOutput(CJobTestProject::Expanded()); // no workspace there
        job.SetUp(&languages, &fresh, nullptr);
        EXPECT_EQ(job.Run(), KIVJOB_ERROR);
    }
    project.SetBoolOption(CJobTestProject::Switch(), false);
    CLangHyperModel fresh;
    CJobLink job;
    ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
    job.SetOutput(CJobTestProject::Dump());
    job.SetUp(&languages, &fresh, nullptr);
    EXPECT_EQ(job.Run(), KIVJOB_NOT_RUN);
    EXPECT_EQ(fresh.GetModelCount(), 0); // the workspace was not opened
    CTorvaLinkMatrix table;
    job.SetPairTable(-1, table);
    EXPECT_EQ(job.GetPairTableCount(), 0);
    job.SetPairTable(2, table);
    EXPECT_EQ(job.GetPairTableCount(), 3);
}

TEST_F(JobLinkProduceTest, ProduceTakesModelsInPathOrderThroughTheFilters)
{
    struct Case
    {
        const char* include;
        const char* exclude;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", "", {"A", "B", "C"}},
        {"*", "B*", {"A", "C"}},
        {"C*", "", {"C"}},
        {"", "*.mod", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.include) + " / " + c.exclude);
        project.SetIncludeFilter("\\Workspace\\", CStdString(c.include));
        project.SetExcludeFilter("\\Workspace\\", CStdString(c.exclude));
        CRecordingProducer producer;
        EXPECT_EQ(Produce(hm, producer), KIVJOB_SUCCESS) << jobtest::Messages();
        EXPECT_EQ(producer.produced, c.expected);
        EXPECT_EQ(CKivRunTimeInfo::GetShell().GetFileCount(), static_cast<int>(c.expected.size()));
    }
    EXPECT_TRUE(Has(jobtest::Messages(), "Produce Cobol..."));
    const std::string telemetry = project.Read("Logging/producer-0.csv");
    EXPECT_EQ(telemetry.substr(0, telemetry.find('\n')), std::string(CStdTelemetry::HEADER) + "FileName;ModelName");
}

TEST_F(JobLinkProduceTest, FailingModelFailsTheJobAndCancelStopsBeforeTheNext)
{
    {
        CRecordingProducer producer;
        producer.failing = "B";
        EXPECT_EQ(Produce(hm, producer), KIVJOB_ERROR);
        EXPECT_EQ(producer.produced.size(), 3u); // the others were still produced
        EXPECT_TRUE(Has(jobtest::Messages(), "1 of 3 models could not be produced!"));
    }
    CRecordingProducer producer;
    producer.bCancel = true;
    EXPECT_EQ(Produce(hm, producer), KIVJOB_CANCELLED);
    EXPECT_EQ(producer.produced, std::vector<std::string>{"A"});
}
