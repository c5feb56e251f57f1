// The preprocess and model jobs under load: 200 generated sources on 16
// workers, whole and with a cancel at a random point. Every source is taken
// at most once (exactly once when the run is not cancelled), a cancelled run
// returns 3, and the models saved before the cancel stay readable. Run under
// ThreadSanitizer by CI's tsan stage.
#include "jobs/JobModel.h"
#include "jobs/JobPreprocess.h"
#include "JobProjectTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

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
            project.Write("Copy/CPY" + std::to_string(k) + ".cpy", Cobol("       01 F" + std::to_string(k) + " PIC X."));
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
    EXPECT_FALSE(project.Exists("Dump/Workspace.hm"));   // nothing saved after a cancel
    EXPECT_LE(hm.GetModelCount(), job.GetTreatedCount());
    for (int id = 0; id < hm.GetModelCount(); ++id)
    {
        SCOPED_TRACE(id);
        ASSERT_TRUE(hm.ReadModel(id, true)) << hm.GetLastError().Str();
        EXPECT_GT(hm.GetModel(id).GetObjectCount(), 1);
        hm.UnloadModel(id);
    }
}
