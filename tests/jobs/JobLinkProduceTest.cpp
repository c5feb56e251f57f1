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
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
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

    // A link job on a workspace object of its own, checked: the workspace
    // is read from its file.
    void CheckLink(CJobLink& job, CLangHyperModel& fresh)
    {
        ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
        job.SetOutput(CJobTestProject::Dump());
        job.SetUp(&languages, &fresh, nullptr);
        ASSERT_EQ(job.Check(), KIVJOB_SUCCESS) << jobtest::Messages();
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

// The model files written, by source file name: the link pass writes on
// threads of its own.
std::mutex g_writesLock;
std::map<std::string, int> g_writes;

class CWriteCountedModel : public CLangModel
{
public:
    CTorvaModel* CreateModel() const override { return new CWriteCountedModel(); }
    CTorvaModel* Clone() const override { return new CWriteCountedModel(*this); }
    bool Save(CStdSerializer& serializer) const override
    {
        {
            std::lock_guard<std::mutex> lock(g_writesLock);
            ++g_writes[GetSourceFileName().Str()];
        }
        return CLangModel::Save(serializer);
    }
};

class CWriteCountingLanguage : public jobtest::CPreLanguage
{
public:
    CWriteCountingLanguage() : CPreLanguage(TORVA_LANGUAGE_COBOL, "Cobol") {}
    CTorvaLanguage* Clone() const override { return new CWriteCountingLanguage(*this); }
    CTorvaModel* CreateModel() const override { return new CWriteCountedModel(); }
};

} // namespace

// The model job hands its models to the link job of the same run: the
// pass writes each model file once, and every file (models and workspace)
// holds the bytes it holds when both jobs write the models. A link job
// cancelled before it links leaves each model in its file as the model job
// writes it.
TEST_F(JobLinkProduceTest, ModelsHandedToTheLinkJobAreWrittenOnceWithTheSameBytes)
{
    CTorvaLanguageMgr counting;
    counting.Add(CWriteCountingLanguage());
    counting.Add(jobtest::CPreLanguage(TORVA_LANGUAGE_SQL, "Sql"));
    const std::filesystem::path dump = project.temp / "Dump";
    struct SRun
    {
        std::map<std::string, std::string> files; // below the dump folder
        std::map<std::string, int> writes;
    };
    const auto run = [&](bool bHandOver, bool bCancelLink) {
        CKivRunTimeInfo::GetShell().ResetShell();
        project.StartApplication(1);
        std::filesystem::remove_all(dump);
        std::filesystem::create_directories(dump);
        g_writes.clear();
        CLangHyperModel workspace;
        workspace.InitWorkspace(project.Dir("Dump"));
        workspace.SetLanguageMgr(counting);
        workspace.SetHandOverToLink(bHandOver);
        CJobModel model(2);
        EXPECT_TRUE(model.Init(&project, CJobTestProject::Switch(), -1));
        model.SetIo(CJobTestProject::Dump(), CJobTestProject::Sources(), CKivOptionPath());
        model.SetUp(&counting, &workspace, CStdArray<CStdPath>(), false);
        EXPECT_EQ(model.Run(), KIVJOB_SUCCESS) << jobtest::Messages();
        CJobLink link;
        EXPECT_TRUE(link.Init(&project, CJobTestProject::Switch(), -1));
        link.SetOutput(CJobTestProject::Dump());
        link.SetUp(&counting, &workspace, nullptr);
        EXPECT_EQ(link.Check(), KIVJOB_SUCCESS) << jobtest::Messages();
        if (bCancelLink)
            CKivRunTimeInfo::GetShell().RequestCancel();
        const int nResult = link.Execute();
        link.Finish(nResult);
        EXPECT_EQ(nResult, bCancelLink ? KIVJOB_CANCELLED : KIVJOB_SUCCESS) << jobtest::Messages();
        EXPECT_EQ(workspace.GetHandedOverCount(), 0);
        SRun result;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dump))
        {
            const std::string name = entry.path().lexically_relative(dump).string();
            if (entry.is_regular_file())
                result.files[name] = project.Read("Dump/" + name);
        }
        result.writes = g_writes;
        return result;
    };
    // Compared file by file: the texts are binary.
    const auto same = [](const SRun& a, const SRun& b) {
        EXPECT_EQ(a.files.size(), 4u); // three models and the workspace
        ASSERT_EQ(a.files.size(), b.files.size());
        for (const auto& [name, bytes] : a.files)
            EXPECT_TRUE(b.files.count(name) != 0 && b.files.at(name) == bytes) << name;
    };
    const SRun written = run(false, false);
    const SRun handed = run(true, false);
    same(handed, written);
    const std::map<std::string, int> twice{{"A", 2}, {"B", 2}, {"C", 2}};
    const std::map<std::string, int> once{{"A", 1}, {"B", 1}, {"C", 1}};
    EXPECT_EQ(written.writes, twice);
    EXPECT_EQ(handed.writes, once);

    const SRun modelled = run(false, true);
    const SRun handedCancelled = run(true, true);
    same(handedCancelled, modelled);
    EXPECT_EQ(modelled.writes, once);
    EXPECT_EQ(handedCancelled.writes, once);
}

TEST_F(JobLinkProduceTest, LinkSavesTheWorkspaceOnlyAfterASuccessfulPass)
{
    CLangHyperModel fresh; // reads the workspace in Check
    CJobLink job;
    ASSERT_NO_FATAL_FAILURE(CheckLink(job, fresh));
    EXPECT_EQ(fresh.GetModelCount(), 3);
    std::filesystem::remove(project.temp / "Dump/Workspace.hm");
    const int nResult = job.Execute();
    job.Finish(nResult);
    EXPECT_EQ(nResult, KIVJOB_SUCCESS) << jobtest::Messages();
    EXPECT_TRUE(project.Exists("Dump/Workspace.hm"));
}

// The pass ends by writing the workspace; the finish step writes it again
// only where that is another file: into the same file it would write the
// same bytes (a file written again is a new file, of another inode).
TEST_F(JobLinkProduceTest, TheFinishStepWritesTheWorkspaceOnlyWhereThePassDidNot)
{
    const auto inode = [this](const std::string& relative) {
        struct stat st = {};
        return ::stat((project.temp / relative).c_str(), &st) == 0 ? static_cast<long long>(st.st_ino) : -1LL;
    };
    for (const bool bOtherFolder : {false, true})
    {
        CLangHyperModel fresh;
        CJobLink job;
        ASSERT_NO_FATAL_FAILURE(CheckLink(job, fresh));
        ASSERT_EQ(job.Execute(), KIVJOB_SUCCESS) << jobtest::Messages();
        const long long linked = inode("Dump/Workspace.hm");
        ASSERT_NE(linked, -1);
        if (bOtherFolder)
        {
            std::filesystem::create_directories(project.temp / "Other");
            project.SetGroupPath(CJobTestProject::Dump(), CStdString("Other\\"));
        }
        job.Finish(KIVJOB_SUCCESS);
        EXPECT_EQ(inode("Dump/Workspace.hm"), linked) << bOtherFolder;
        EXPECT_EQ(project.Exists("Other/Workspace.hm"), bOtherFolder);
        project.SetGroupPath(CJobTestProject::Dump(), CStdString("Dump\\"));
    }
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
    ASSERT_NO_FATAL_FAILURE(CheckLink(job, fresh));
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
    ASSERT_NO_FATAL_FAILURE(CheckLink(job, fresh));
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
    ASSERT_NO_FATAL_FAILURE(CheckLink(job, fresh));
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
        // No workspace there and no model built in the run: nothing to link,
        // said once; no error and no workspace written.
        CLangHyperModel fresh;
        CJobLink job;
        ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
        job.SetOutput(CJobTestProject::Expanded());
        job.SetUp(&languages, &fresh, nullptr);
        const int nErrorsBefore = CKivRunTimeInfo::GetShell().GetLevelCount(STDMSG_ERROR);
        EXPECT_EQ(job.Run(), KIVJOB_NOT_RUN);
        EXPECT_EQ(CKivRunTimeInfo::GetShell().GetLevelCount(STDMSG_ERROR), nErrorsBefore) << jobtest::Messages();
        EXPECT_TRUE(Has(jobtest::Messages(), "Nothing to link: no model was built!"));
        EXPECT_FALSE(std::filesystem::exists(project.temp / "Expanded/Workspace.hm"));
        // A workspace file that cannot be read is an error that ends the run.
        ASSERT_TRUE(migrix_test::WriteBytes(project.temp / "Expanded/Workspace.hm", "not a workspace"));
        CLangHyperModel other;
        job.SetUp(&languages, &other, nullptr);
        EXPECT_EQ(job.Run(), KIVJOB_ERROR);
        std::filesystem::remove(project.temp / "Expanded/Workspace.hm");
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
