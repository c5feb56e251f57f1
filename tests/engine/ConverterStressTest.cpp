// The conversion on many threads at once: 200 small models whose rules read
// the models of their neighbours (each model reads its pair partner, which
// reads it back, and the model seven places on). A fixed amount of work, no
// timing: under ThreadSanitizer it shows whether every shared access is
// locked, and a deadlock would hang the test.
#include "EngineTestSupport.h"

#include <cstdlib>
#include <random>

using namespace enginetest;

namespace {

constexpr int kModels = 200;
// The second neighbour of a model: this many places on.
constexpr int kFarNeighbour = 7;

// A workspace of the models; model i is "P<i>" and reads i ^ 1 (its pair
// partner, which reads it back) and i + 7.
void AddModels(CEngineWorkspace& ws)
{
    for (int i = 0; i < kModels; ++i)
    {
        const std::string name = "P" + std::to_string(i);
        ws.Add("Expanded/d" + std::to_string(i % 5) + "/" + name + ".cbl", name,
               {i ^ 1, (i + kFarNeighbour) % kModels});
    }
    ws.Save();
}

// Refactoring, then three batches: parallel, sequential, parallel. Every
// rule but the reading ones marks the target; "mark_a" may be the one that
// asks to cancel.
void SetRules(CTestConverter& converter, ERule markOrCancel)
{
    converter.refactoring = {{"refactor", true, ERule::Refactor}};
    converter.rules = {{"read_pair", true, ERule::ReadNeighbours},
                       {"mark_a", true, markOrCancel},
                       {"in_order", false, ERule::Mark},
                       {"read_again", true, ERule::ReadNeighbours},
                       {"locks", true, ERule::LockOwn}};
}

const std::vector<std::string> kAllRules = {"refactor", "read_pair", "mark_a", "in_order", "read_again", "locks"};

// The rules that mark a target, of those that ran on a model.
std::vector<std::string> Marks(const std::vector<std::string>& executed)
{
    std::vector<std::string> marks;
    for (const std::string& rule : executed)
    {
        if (rule == "mark_a" || rule == "in_order" || rule == "locks")
            marks.push_back(rule);
    }
    return marks;
}

// The seed of the cancel test: MIGRIX_STRESS_SEED when set, else a new one.
unsigned Seed()
{
    if (const char* text = std::getenv("MIGRIX_STRESS_SEED"))
        return static_cast<unsigned>(std::strtoul(text, nullptr, 10));
    return std::random_device()();
}

} // namespace

TEST(ConverterConcurrencyStress, EveryModelIsConvertedOnceAndTheSameOnOneTwoAndSixteenThreads)
{
    std::map<std::string, std::string> reference;
    for (const int threads : {1, 2, 16})
    {
        SCOPED_TRACE(threads);
        CEngineProject project;
        CEngineWorkspace ws(project);
        AddModels(ws);
        CTestConverter converter;
        converter.Configure(project);
        SetRules(converter, ERule::Mark);
        ASSERT_EQ(RunJob(ws, converter, threads, false), KIVJOB_SUCCESS) << Messages();
        ASSERT_EQ(converter.log->executed.size(), static_cast<size_t>(kModels));
        for (const auto& [id, rules] : converter.log->executed)
            EXPECT_EQ(rules, kAllRules) << "model " << id;
        const std::map<std::string, std::string> trees = TargetTrees(ws.hm, project.Dir(""));
        ASSERT_EQ(trees.size(), static_cast<size_t>(kModels));
        if (threads == 1)
            reference = trees;
        else
        {
            EXPECT_TRUE(trees == reference);
            for (const auto& [path, tree] : trees)
            {
                if (reference[path] != tree)
                {
                    ADD_FAILURE() << path << "\n" << tree << "--- one thread:\n" << reference[path];
                    break;
                }
            }
        }
    }
    // Each target saw its neighbours' program names.
    const std::string& first = reference.begin()->second;
    EXPECT_NE(first.find("seen=P"), std::string::npos) << first;
}

TEST(ConverterConcurrencyStress, ACancelEndsTheJobWith3AndWhatWasConvertedIsSaved)
{
    const unsigned seed = Seed();
    SCOPED_TRACE("MIGRIX_STRESS_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    for (const int threads : {2, 16})
    {
        SCOPED_TRACE(threads);
        CEngineProject project;
        CEngineWorkspace ws(project);
        AddModels(ws);
        CTestConverter converter;
        converter.Configure(project);
        // The first batch asks to cancel on its n-th model, while the
        // other threads are in the middle of theirs.
        SetRules(converter, ERule::Cancel);
        converter.log->cancelAt = std::uniform_int_distribution<int>(1, kModels)(random);
        EXPECT_EQ(RunJob(ws, converter, threads, false), KIVJOB_CANCELLED) << Messages();
        // The workspace was saved: every target registered is there, with
        // the marks of exactly the rules that ran on its model.
        ws.hm.Reset();
        ASSERT_TRUE(ws.hm.OpenWorkspace(ws.languages, project.Dir("Conversion"))) << ws.hm.GetLastError().GetString();
        CStdArray<int> sources;
        ws.hm.GetModelIds(sources, TORVA_LANGUAGE_COBOL, true);
        int nComplete = 0;
        for (int id : sources)
        {
            const std::vector<std::string>& executed = converter.log->executed[id];
            EXPECT_LE(executed.size(), kAllRules.size()) << "model " << id;
            const CTorvaModel* pTarget = FindTarget(ws.hm, ws.hm.GetModel(id).GetSourcePath().Str());
            if (pTarget == nullptr)
            {
                EXPECT_LE(executed.size(), 1u) << "model " << id;
                continue;
            }
            EXPECT_EQ(Values(*pTarget, "mark"), Marks(executed)) << "model " << id;
            nComplete += executed == kAllRules ? 1 : 0;
        }
        EXPECT_LT(nComplete, kModels);
    }
}
