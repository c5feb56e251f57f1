// The preprocess, model and dump jobs under load: 200 generated sources on
// 16 workers, whole and with a cancel at a random point. Every source is
// taken at most once (exactly once when the run is not cancelled), a
// cancelled run returns 3, and the models saved before the cancel stay
// readable; the dump's producer and consumer share the workspace and write
// every model once. Run under ThreadSanitizer by CI's tsan stage.
#include "base/StdPipe.h"
#include "database/DbLoader.h"
#include "database/DbFieldPtrArray.h"
#include "database/JobDump.h"
#include "jobs/JobModel.h"
#include "jobs/JobPreprocess.h"
#include "JobProjectTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <thread>
#include <vector>

using jobtest::CJobTestProject;
using jobtest::Cobol;

namespace {

constexpr int kSources = 200;
constexpr int kThreads = 16;

// Each announced file once; their number.
int CountAnnouncedOnce()
{
    CStdPathArray files;
    CKivRunTimeInfo::GetShell().GetFiles(0, files, true);
    std::map<std::string, int> counts;
    for (const CStdPath& file : files)
        ++counts[file.GetPath().Str()];
    for (const auto& entry : counts)
        EXPECT_EQ(entry.second, 1) << entry.first;
    return static_cast<int>(counts.size());
}

// Requests the cancel once `after` files were announced (or the job ended).
class CCanceller
{
public:
    explicit CCanceller(int after)
        : m_thread([this, after] {
              while (!m_bStop.load() && CKivRunTimeInfo::GetShell().GetProcessedFiles() < after)
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              CKivRunTimeInfo::GetShell().RequestCancel();
          })
    {
    }
    ~CCanceller()
    {
        m_bStop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// The dump's two threads over a loader, as the dump job runs them.
struct SDumpPipe
{
    CDbLoader* pLoader = nullptr;
    int nModels = 0;
    int nWritten = 0;

    static void Produce(CStdPipe* pPipe, void* pContext)
    {
        SDumpPipe& dump = *static_cast<SDumpPipe*>(pContext);
        for (int i = 0; i < dump.nModels; ++i)
        {
            auto* pItem = new SDbDumpItem();
            pItem->idModel = i;
            if (dump.pLoader->PrepareModel(*pItem) == DBMODEL_DONE)
                pPipe->Push(pItem);
            else
                delete pItem;
        }
    }
    static void Consume(void* pItem, void* pContext)
    {
        SDumpPipe& dump = *static_cast<SDumpPipe*>(pContext);
        auto* pDumpItem = static_cast<SDbDumpItem*>(pItem);
        dump.nWritten += dump.pLoader->LoadModel(*pDumpItem) == DBMODEL_DONE ? 1 : 0;
        delete pDumpItem;
    }
};

int RandomCancelPoint()
{
    std::random_device device;
    std::mt19937 random(device());
    // Early in the run, so that the cancel lands while most sources are still
    // waiting even when the cancelling thread is slow to be scheduled.
    return std::uniform_int_distribution<int>(1, kSources / 10)(random);
}

// A cancel requested after every source was taken finds nothing left to stop:
// the job has taken every source exactly once and ends as a whole run, or as
// cancelled when the request came before its closing steps. Rare (the cancel
// point is early); such a run is checked as a whole.
bool CancelLandedAfterTheLastSource(int nResult, int nTreated)
{
    if (nTreated != kSources || (nResult != KIVJOB_SUCCESS && nResult != KIVJOB_CANCELLED))
        return false;
    std::printf("the cancel landed after the last source; checked as a whole run\n");
    return true;
}

class JobConcurrencyTest : public ::testing::Test
{
protected:
    CJobTestProject project;
    CTorvaLanguageMgr languages = jobtest::Languages();

    void WriteCobolSources()
    {
        for (int k = 0; k < 4; ++k)
            project.Write("Copy/CPY" + std::to_string(k) + ".cpy",
                          Cobol("       01 F" + std::to_string(k) + " PIC X."));
        for (int i = 0; i < kSources; ++i)
        {
            const std::string n = std::to_string(i);
            project.Write("Sources/d" + std::to_string(i % 7) + "/P" + n + ".cbl",
                          Cobol("IDENTIFICATION DIVISION.") + Cobol("PROGRAM-ID. P" + n + ".") +
                              Cobol("DATA DIVISION.") + Cobol("WORKING-STORAGE SECTION.") +
                              Cobol("    COPY CPY" + std::to_string(i % 4) + ".") +
                              Cobol("    COPY MISS" + std::to_string(i % 3) + "."));
        }
        project.SetParserFileText(CJobTestProject::Sources(), CStdString(MIGRIX_GRAMMAR_DIR "/CobolPre.xml"));
    }
    int Preprocess(CJobPreprocess& job)
    {
        EXPECT_TRUE(
            jobtest::SetUpPreprocess(job, project, languages, project.GetPathOption(CJobTestProject::Prod()), true));
        return job.Run();
    }
    void WriteMiniSources()
    {
        for (int i = 0; i < kSources; ++i)
            project.Write("Sources/d" + std::to_string(i % 7) + "/M" + std::to_string(i) + ".cbl",
                          "m" + std::to_string(i) + "; second; third;\n");
        std::filesystem::create_directories(project.temp / "Dump");
        std::filesystem::create_directories(project.temp / "Logging");
    }
    int Model(CJobModel& job, CLangHyperModel& hm)
    {
        hm.InitWorkspace(project.Dir("Dump"));
        hm.SetLanguageMgr(languages);
        EXPECT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
        job.SetDumpPath(project.Dir("Logging"));
        job.SetIo(CJobTestProject::Dump(), CJobTestProject::Sources(), CKivOptionPath());
        job.SetUp(&languages, &hm, CStdArray<CStdPath>(), false);
        return job.Run();
    }
    // The dump of the workspace the model job saved in "Dump" into
    // "Output", with a query script of one batch.
    int Dump(CJobDump& job, CLangHyperModel& hm, CDbLoader& loader)
    {
        project.Write("Queries.sql", "-- Begin One --\nSELECT 1;\n-- End One --\n");
        project.SetGroupPath("\\Workspace\\", CStdString("Dump\\"));
        EXPECT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
        job.SetGroups("\\Workspace\\", CJobTestProject::Output(), CJobTestProject::Logging());
        job.SetLinks(&languages, &hm, &loader, project.Dir(""),
                     CStdPath(CStdString((project.temp.Path() + "/Queries.sql").c_str())));
        return job.Run();
    }
    // The model ids of the rows of the dump's Sources table, in file order.
    std::vector<int> DumpedSources()
    {
        CDbTable definition;
        int nCore = 0;
        DbDefineTable(definition, DbGetCoreTables(nCore)[DBT_SOURCES]);
        definition.SetName("Tbl_Sources");
        definition.SetPath(CStdPath(CStdString((project.temp.Path() + "/Output/Tbl_Sources.bin").c_str())));
        CDbFieldPtrArray rows;
        EXPECT_TRUE(definition.ReadAllRows(rows)) << definition.GetError().Str();
        std::vector<int> ids;
        for (int r = 0; r < rows.GetRowCount(); ++r)
            ids.push_back(rows.GetRow(r)[0].GetInt());
        return ids;
    }
};

} // namespace

TEST_F(JobConcurrencyTest, PreprocessStressTakesEverySourceOnce)
{
    WriteCobolSources();
    CJobPreprocess job(kThreads);
    ASSERT_EQ(Preprocess(job), KIVJOB_SUCCESS) << jobtest::Messages();
    EXPECT_EQ(job.GetTreatedCount(), kSources);
    EXPECT_EQ(CountAnnouncedOnce(), kSources);
    EXPECT_EQ(job.GetMissingCount(), 3);
    EXPECT_TRUE(project.Exists("Expanded/d3/P199.cbl"));
}

TEST_F(JobConcurrencyTest, PreprocessStressWithRandomCancelReturnsCancelled)
{
    WriteCobolSources();
    const int after = RandomCancelPoint();
    SCOPED_TRACE(after);
    CJobPreprocess job(kThreads);
    int nResult = -1;
    {
        CCanceller canceller(after);
        nResult = Preprocess(job);
    }
    EXPECT_EQ(CountAnnouncedOnce(), job.GetTreatedCount());
    if (CancelLandedAfterTheLastSource(nResult, job.GetTreatedCount()))
        return;
    EXPECT_EQ(nResult, KIVJOB_CANCELLED) << jobtest::Messages();
    EXPECT_LT(job.GetTreatedCount(), kSources);
    EXPECT_FALSE(project.Exists("Logging/Cobol_MIR.txt"));
}

TEST_F(JobConcurrencyTest, ModelStressTakesEverySourceOnce)
{
    WriteMiniSources();
    CLangHyperModel hm;
    CJobModel job(kThreads);
    ASSERT_EQ(Model(job, hm), KIVJOB_SUCCESS) << jobtest::Messages();
    EXPECT_EQ(job.GetTreatedCount(), kSources);
    EXPECT_EQ(CountAnnouncedOnce(), kSources);
    EXPECT_EQ(hm.GetModelCount(), kSources);
}

TEST_F(JobConcurrencyTest, ModelStressWithRandomCancelKeepsSavedModelsReadable)
{
    WriteMiniSources();
    const int after = RandomCancelPoint();
    SCOPED_TRACE(after);
    CLangHyperModel hm;
    CJobModel job(kThreads);
    int nResult = -1;
    {
        CCanceller canceller(after);
        nResult = Model(job, hm);
    }
    EXPECT_EQ(CountAnnouncedOnce(), job.GetTreatedCount());
    if (CancelLandedAfterTheLastSource(nResult, job.GetTreatedCount()))
        return;
    EXPECT_EQ(nResult, KIVJOB_CANCELLED) << jobtest::Messages();
    EXPECT_LT(job.GetTreatedCount(), kSources);
    EXPECT_FALSE(project.Exists("Dump/Workspace.hm")); // nothing saved after a cancel
    EXPECT_LE(hm.GetModelCount(), job.GetTreatedCount());
    for (int id = 0; id < hm.GetModelCount(); ++id)
    {
        SCOPED_TRACE(id);
        ASSERT_TRUE(hm.ReadModel(id, true)) << hm.GetLastError().Str();
        EXPECT_GT(hm.GetModel(id).GetObjectCount(), 1);
        hm.UnloadModel(id);
    }
}

TEST_F(JobConcurrencyTest, DumpConcurrencyWritesEveryModelOnceFromASharedWorkspace)
{
    WriteMiniSources();
    CLangHyperModel hm;
    CJobModel model(kThreads);
    ASSERT_EQ(Model(model, hm), KIVJOB_SUCCESS) << jobtest::Messages();
    CKivRunTimeInfo::GetShell().ResetShell();
    CDbLoader loader;
    CJobDump job;
    ASSERT_EQ(Dump(job, hm, loader), KIVJOB_SUCCESS) << jobtest::Messages();
    EXPECT_EQ(job.GetModelsWritten(), kSources);
    EXPECT_EQ(CountAnnouncedOnce(), kSources);
    std::vector<int> ids = DumpedSources();
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(static_cast<int>(ids.size()), kSources);
    for (int i = 0; i < kSources; ++i)
        EXPECT_EQ(ids[static_cast<size_t>(i)], i);
    EXPECT_TRUE(project.Exists("Output/create.sql"));
    EXPECT_TRUE(project.Exists("Output/Queries.enh"));
}

TEST_F(JobConcurrencyTest, DumpConcurrencyWithRandomCancelReturnsCancelled)
{
    WriteMiniSources();
    CLangHyperModel hm;
    CJobModel model(kThreads);
    ASSERT_EQ(Model(model, hm), KIVJOB_SUCCESS) << jobtest::Messages();
    CKivRunTimeInfo::GetShell().ResetShell();
    const int after = RandomCancelPoint();
    SCOPED_TRACE(after);
    CDbLoader loader;
    CJobDump job;
    int nResult = -1;
    {
        CCanceller canceller(after);
        nResult = Dump(job, hm, loader);
    }
    if (CancelLandedAfterTheLastSource(nResult, job.GetModelsWritten()))
        return;
    EXPECT_EQ(nResult, KIVJOB_CANCELLED) << jobtest::Messages();
    EXPECT_LT(job.GetModelsWritten(), kSources);
    // A cancelled dump writes no scripts: the upload finds no complete dump.
    EXPECT_FALSE(project.Exists("Output/create.sql"));
}

TEST_F(JobConcurrencyTest, DumpConcurrencyFetchesAndReleasesModelsUnderOneLockEvenWithTheWorkspaceCacheOn)
{
    WriteMiniSources();
    CLangHyperModel hm;
    CJobModel model(kThreads);
    ASSERT_EQ(Model(model, hm), KIVJOB_SUCCESS) << jobtest::Messages();
    // With the cache on, fetching and releasing models change the
    // workspace's list of recent models: both threads go through the
    // loader's lock.
    hm.SetCacheLimit(true);
    ASSERT_TRUE(hm.SetCacheMax(CJobDump::PIPE_CAPACITY + 2));
    CDbLoader loader;
    loader.SetHyperModel(&hm);
    loader.SetBaseDirectory(project.Dir(""));
    loader.SetOutputDirectory(project.Dir("Output"));
    std::filesystem::create_directories(project.temp / "Output");
    ASSERT_TRUE(loader.Create());
    SDumpPipe dump{&loader, hm.GetModelCount(), 0};
    CStdPipe pipe;
    ASSERT_TRUE(pipe.Run(&dump, &SDumpPipe::Produce, &SDumpPipe::Consume, CJobDump::PIPE_CAPACITY));
    EXPECT_EQ(dump.nWritten, kSources);
    // The models the consumer handed back last are unloaded after the pipe,
    // as the job does.
    loader.ReleaseDeferred();
    EXPECT_TRUE(hm.GetRecentModelIds().IsEmpty());
    loader.Abandon();
}

TEST_F(JobConcurrencyTest, DumpOfModelsWhoseRowsCannotBeWrittenIsAnErrorAndTheDumpGoesOn)
{
    WriteMiniSources();
    CLangHyperModel hm;
    CJobModel model(kThreads);
    ASSERT_EQ(Model(model, hm), KIVJOB_SUCCESS) << jobtest::Messages();
    CKivRunTimeInfo::GetShell().ResetShell();
    // A folder stands where the objects' table file should be made: no
    // model's object rows can be written.
    std::filesystem::create_directories(project.temp / "Output" / "Tbl_Objects.bin");
    CDbLoader loader;
    CJobDump job;
    // The finish cannot reopen the table either: the job fails, after every
    // model was tried.
    EXPECT_EQ(Dump(job, hm, loader), KIVJOB_ERROR);
    EXPECT_EQ(job.GetModelsFailed(), kSources);
    CStdRunTimeMessageArray messages;
    CKivRunTimeInfo::GetShell().GetMessages(0, messages, false);
    int nFailed = 0;
    for (const CStdRunTimeMessage& message : messages)
        if (message.GetText().StartsWith("Can't save model: "))
        {
            EXPECT_EQ(message.GetLevel(), STDMSG_ERROR);
            ++nFailed;
        }
    EXPECT_EQ(nFailed, kSources);
    // The other tables hold every model.
    EXPECT_EQ(static_cast<int>(DumpedSources().size()), kSources);
}
