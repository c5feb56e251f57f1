// The converter threads at work under the conversion job: step dumps,
// telemetry and timing rows, failing models, target paths and the pool.
#include "EngineTestSupport.h"
#include "shell/core/KivRunLocks.h"

#include <fstream>
#include <map>
#include <sstream>

using namespace enginetest;

namespace {

// A project, its source workspace and a converter configured for it.
struct SConversion
{
    CEngineProject project;
    CEngineWorkspace ws{project};
    CTestConverter converter;

    SConversion() { converter.Configure(project); }
    int Run(int threads, bool bVerbose = false, const std::string& debug = "")
    {
        return RunJob(ws, converter, threads, bVerbose, debug);
    }
    std::string Path(const std::string& relative) const { return project.File(relative).GetPath().Str(); }
    fs::path ModelDumps(int id, const std::string& fileName) const
    {
        return project.Host("Logging/Conversion/" + fileName + " (" + std::to_string(id) + ")");
    }
    std::vector<std::string> Executed(int id) { return converter.log->executed[id]; }
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

} // namespace

TEST(ConverterRunTest, StepDumpsAreNumberedAcrossBatchesAndASkippedRuleUsesItsNumber)
{
    SConversion c;
    const int id = c.ws.Add("Expanded/P1.cbl", "P1");
    c.ws.Save();
    c.converter.refactoring = {{"refactor", true, ERule::Refactor}};
    // Three batches: each later batch numbers on after the one before.
    c.converter.rules = {{"a", true}, {"b", false}, {"c", true}};
    ASSERT_EQ(c.Run(2, true, "skip:b"), KIVJOB_SUCCESS) << Messages();
    EXPECT_EQ(FileNames(c.ModelDumps(id, "P1.cbl")),
              (std::vector<std::string>{"000 - refactor.txt", "001 - FinishedRefactoring.txt", "002 - a.txt",
                                        "004 - c.txt", "005 - Final.txt"}));
    // Each dump shows the model before its step.
    const std::string beforeA = migrix_test::ReadBytes(c.ModelDumps(id, "P1.cbl") / "002 - a.txt");
    const std::string final = migrix_test::ReadBytes(c.ModelDumps(id, "P1.cbl") / "005 - Final.txt");
    EXPECT_FALSE(Has(beforeA, "mark")) << beforeA;
    EXPECT_TRUE(Has(final, "mark")) << final;
    EXPECT_EQ(c.Executed(id), (std::vector<std::string>{"refactor", "a", "c"}));
    EXPECT_TRUE(Has(Messages(), "Skipping b... (thread: 0; batch: 2 / 3; model: P1.cbl)")) << Messages();
}

TEST(ConverterRunTest, StepDumpsClearOnlyTheNumberedDumpsInTheirOwnFolder)
{
    SConversion c;
    const int id = c.ws.Add("Expanded/P1.cbl", "P1");
    // A model whose source path names no file: its dumps must not land in
    // the logging folder itself.
    const int nameless = c.ws.Add("Expanded/", "NONAME", {}, "Expanded/NONAME.cbl");
    c.ws.Save();
    c.converter.rules = {{"a"}};
    const fs::path dumps = c.ModelDumps(id, "P1.cbl");
    ASSERT_TRUE(migrix_test::WriteBytes(c.project.Host("Logging/keep.txt"), "mine"));
    ASSERT_TRUE(migrix_test::WriteBytes(c.project.Host("Logging/000 - mine.txt"), "mine"));
    ASSERT_TRUE(migrix_test::WriteBytes(dumps / "notes.txt", "mine"));
    ASSERT_TRUE(migrix_test::WriteBytes(dumps / "007 - old.txt", "old"));

    CEngineProject& p = c.project;
    p.SetCleanupPath(CEngineProject::Logging(), false);
    // The nameless model fails, the other converts: an error, and the chain
    // goes on.
    EXPECT_EQ(c.Run(1, true), KIVJOB_SUCCESS);
    EXPECT_EQ(FileNames(dumps), (std::vector<std::string>{"000 - a.txt", "001 - Final.txt", "notes.txt"}));
    EXPECT_TRUE(fs::exists(p.Host("Logging/keep.txt")));
    EXPECT_TRUE(fs::exists(p.Host("Logging/000 - mine.txt")));
    EXPECT_TRUE(fs::is_directory(p.Host("Logging/Conversion/ (" + std::to_string(nameless) + ")")));
    EXPECT_TRUE(Has(Messages(), "names no file")) << Messages();
}

// Each convert job of a run writes the table of its language: the rows of
// the first job survive the second.
TEST(ConverterRunTest, TheRulesTelemetryHasARowPerExecutedRuleOfEveryBatchAndJob)
{
    SConversion c;
    c.ws.Add("Expanded/P1.cbl", "P1");
    c.ws.Add("Expanded/P2.cbl", "P2");
    c.ws.Add("Expanded/J1.jcl", "J1", {}, "", 2);
    c.ws.Save();
    c.converter.rules = {{"a", true}, {"b", false}, {"c", false}};
    ASSERT_EQ(c.Run(1, false, "skip:c"), KIVJOB_SUCCESS) << Messages();
    ASSERT_EQ(RunJob(c.ws, c.converter, 1, false, "", nullptr, TORVA_LANGUAGE_JCL), KIVJOB_SUCCESS) << Messages();
    const struct
    {
        const char* file;
        std::vector<std::string> rows;
    } tables[] = {
        {"Logging/rules-cobol-0.csv", {";1-01;a;P1.cbl", ";1-01;a;P2.cbl", ";2-01;b;P1.cbl", ";2-01;b;P2.cbl"}},
        {"Logging/rules-jcl-0.csv", {";1-01;a;J1.jcl", ";2-01;b;J1.jcl", ";2-02;c;J1.jcl"}},
    };
    for (const auto& table : tables)
    {
        SCOPED_TRACE(table.file);
        const std::vector<std::string> lines = Lines(migrix_test::ReadBytes(c.project.Host(table.file)));
        ASSERT_EQ(lines.size(), table.rows.size() + 1);
        EXPECT_EQ(lines[0], "ThreadId;GroupNr-StepNr;StepSec;GroupSec;TotalSec;BatchNr-RuleNr;Rule;Model");
        for (size_t i = 0; i < table.rows.size(); ++i)
        {
            const std::string& line = lines[i + 1];
            const std::string& row = table.rows[i];
            EXPECT_EQ(line.rfind("0;", 0), 0u) << line;
            EXPECT_TRUE(line.size() > row.size() && line.compare(line.size() - row.size(), std::string::npos, row) == 0)
                << line;
        }
    }
    EXPECT_FALSE(fs::exists(c.project.Host("Logging/rules-0.csv")));
}

TEST(ConverterRunTest, AFatalFindingStopsBeforeTheNextRuleAndTheModelIsStillSaved)
{
    SConversion c;
    const int bad = c.ws.Add("Expanded/BAD.cbl", "BAD1");
    const int good = c.ws.Add("Expanded/GOOD.cbl", "GOOD1");
    c.ws.Save();
    c.converter.rules = {{"corrupt", true, ERule::Corrupt}, {"after", true}};
    CStdArray<int> failed;
    // One model of two failed: an error, and the job lets the chain go on
    // with the other.
    EXPECT_EQ(RunJob(c.ws, c.converter, 2, true, "", &failed), KIVJOB_SUCCESS);
    EXPECT_EQ(c.Executed(bad), std::vector<std::string>{"corrupt"});
    EXPECT_EQ(c.Executed(good), (std::vector<std::string>{"corrupt", "after"}));
    // The dump before the next rule is written, then the model stops.
    EXPECT_EQ(FileNames(c.ModelDumps(bad, "BAD.cbl")),
              (std::vector<std::string>{"000 - corrupt.txt", "001 - after.txt"}));
    const std::string messages = Messages();
    EXPECT_TRUE(Has(messages, "corrupt: Model BAD.cbl (")) << messages;
    EXPECT_TRUE(Has(messages, "Could not convert model '")) << messages;
    EXPECT_TRUE(Has(messages, "1 of 2 models could not be converted: COBOL\\Expanded\\BAD.cbl.mod")) << messages;
    ASSERT_EQ(failed.GetSize(), 1);
    EXPECT_EQ(failed[0], bad);
    const CTorvaModel* pBad = FindTarget(c.ws.hm, c.Path("Expanded/BAD.cbl"));
    ASSERT_NE(pBad, nullptr);
    EXPECT_EQ(Values(*pBad, "mark"), std::vector<std::string>{"corrupt"});
    const CTorvaModel* pGood = FindTarget(c.ws.hm, c.Path("Expanded/GOOD.cbl"));
    ASSERT_NE(pGood, nullptr);
    EXPECT_EQ(Values(*pGood, "mark"), (std::vector<std::string>{"corrupt", "after"}));
}

TEST(ConverterRunTest, AModelIsCheckedAfterEveryRuleWithOrWithoutStepDumps)
{
    // Every rule is followed by the check, in a plain run as with step
    // dumps: the check names the rule that broke the model, and no rule
    // runs on it after that rule.
    for (bool bVerbose : {false, true})
    {
        SCOPED_TRACE(bVerbose ? "verbose" : "quiet");
        SConversion c;
        const int bad = c.ws.Add("Expanded/BAD.cbl", "BAD1");
        const int good = c.ws.Add("Expanded/GOOD.cbl", "GOOD1");
        c.ws.Save();
        c.converter.rules = {{"corrupt", true, ERule::Corrupt}, {"after", true}};
        CStdArray<int> failed;
        EXPECT_EQ(RunJob(c.ws, c.converter, 2, bVerbose, "", &failed), KIVJOB_SUCCESS);
        EXPECT_EQ(c.Executed(bad), std::vector<std::string>{"corrupt"});
        EXPECT_EQ(c.Executed(good), (std::vector<std::string>{"corrupt", "after"}));
        const std::string messages = Messages();
        EXPECT_TRUE(Has(messages, "corrupt: Model BAD.cbl (")) << messages;
        // One failed check: one finding and its count, nothing of the
        // sound model.
        EXPECT_EQ(CountOf(messages, "Model BAD.cbl ("), 2) << messages;
        EXPECT_FALSE(Has(messages, "GOOD.cbl (")) << messages;
        ASSERT_EQ(failed.GetSize(), 1);
        EXPECT_EQ(failed[0], bad);
    }
}

// The stop holds across batches: a model broken in one batch (by its last
// rule, by a rule before it, or before the first rule) or one whose
// preparation failed is left by every later batch, so no rule runs on it
// and no later rule is named for the finding.
TEST(ConverterRunTest, AModelThatBrokeInABatchIsLeftByTheLaterBatches)
{
    const struct
    {
        const char* name;
        std::vector<SRuleDef> refactoring;
        std::vector<SRuleDef> rules;
        std::vector<std::string> badRan;
        std::vector<std::string> goodRan;
        const char* finding;
        // Mentions of the broken model: each finding and its count.
        int mentions;
    } cases[] = {
        {"broken by the last rule of the batch",
         {},
         {{"corrupt", true, ERule::Corrupt}, {"after", false}},
         {"corrupt"},
         {"corrupt", "after"},
         "corrupt: Model BAD.cbl (",
         2},
        {"broken by a rule before the last",
         {},
         {{"corrupt", true, ERule::Corrupt}, {"next", true}, {"after", false}, {"last", true}},
         {"corrupt"},
         {"corrupt", "next", "after", "last"},
         "corrupt: Model BAD.cbl (",
         2},
        {"broken before the first rule",
         {{"spoil", true, ERule::CorruptSource}},
         {{"first", true}, {"after", false}},
         {"spoil"},
         {"spoil", "first", "after"},
         "spoil: Model BAD.cbl (",
         // The source's check after the rule, and the target's before the
         // first conversion rule.
         4},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        SConversion c;
        const int bad = c.ws.Add("Expanded/BAD.cbl", "BAD1");
        const int good = c.ws.Add("Expanded/GOOD.cbl", "GOOD1");
        c.ws.Save();
        c.converter.refactoring = test.refactoring;
        c.converter.rules = test.rules;
        CStdArray<int> failed;
        EXPECT_EQ(RunJob(c.ws, c.converter, 2, false, "", &failed), KIVJOB_SUCCESS) << Messages();
        EXPECT_EQ(c.Executed(bad), test.badRan);
        EXPECT_EQ(c.Executed(good), test.goodRan);
        const std::string messages = Messages();
        EXPECT_TRUE(Has(messages, test.finding)) << messages;
        // Each finding reported once, none named after a rule of a later
        // batch; nothing of the sound model.
        EXPECT_EQ(CountOf(messages, "Model BAD.cbl ("), test.mentions) << messages;
        EXPECT_FALSE(Has(messages, "after: Model BAD.cbl")) << messages;
        EXPECT_EQ(CountOf(messages, "Could not convert model '"), 1) << messages;
        EXPECT_FALSE(Has(messages, "GOOD.cbl (")) << messages;
        ASSERT_EQ(failed.GetSize(), 1);
        EXPECT_EQ(failed[0], bad);
        // The broken model is saved as the batch that broke it left it.
        const CTorvaModel* pBad = FindTarget(c.ws.hm, c.Path("Expanded/BAD.cbl"));
        ASSERT_NE(pBad, nullptr);
        EXPECT_EQ(Values(*pBad, "mark"),
                  test.refactoring.empty() ? std::vector<std::string>{"corrupt"} : std::vector<std::string>{});
    }
}

// A model whose preparation failed is reported once, not again by each
// later batch, and gets no target.
TEST(ConverterRunTest, AModelWhosePreparationFailedIsLeftByTheLaterBatches)
{
    SConversion c;
    c.ws.Add("Expanded/P1.cbl", "P1");
    const int other = c.ws.Add("Other/P2.cbl", "P2");
    c.ws.Save();
    c.converter.rules = {{"a", true}, {"b", false}, {"c", true}};
    EXPECT_EQ(c.Run(2), KIVJOB_SUCCESS);
    EXPECT_EQ(CountOf(Messages(), "No source prefix holds '"), 1) << Messages();
    EXPECT_TRUE(c.Executed(other).empty());
    EXPECT_EQ(FindTarget(c.ws.hm, c.Path("Other/P2.cbl")), nullptr);
    EXPECT_TRUE(Has(Messages(), "1 of 2 models could not be converted: COBOL\\Other\\P2.cbl.mod")) << Messages();
}

// What one item needs to know of others is taken before any thread
// changes a model: the survey visits every item of the run once, on up to
// the run's thread count, before the first rule.
TEST(ConverterRunTest, EveryItemIsSurveyedOnceBeforeAnyRuleRuns)
{
    for (int threads : {1, 3})
    {
        SCOPED_TRACE(threads);
        SConversion c;
        std::vector<int> ids;
        for (int i = 0; i < 7; ++i)
            ids.push_back(c.ws.Add("Expanded/P" + std::to_string(i) + ".cbl", "P" + std::to_string(i)));
        c.ws.Save();
        c.converter.refactoring = {{"tidy", true, ERule::Refactor}};
        c.converter.rules = {{"a", true}, {"b", false}};
        ASSERT_EQ(c.Run(threads), KIVJOB_SUCCESS) << Messages();
        const SRuleLog& log = *c.converter.log;
        EXPECT_EQ(log.surveyThreads, threads);
        ASSERT_EQ(log.surveyed.size(), ids.size());
        for (int id : ids)
        {
            ASSERT_EQ(log.surveyed.count(id), 1u) << id;
            EXPECT_EQ(log.surveyed.at(id), std::vector<int>{0}) << id;
            EXPECT_EQ(c.Executed(id), (std::vector<std::string>{"tidy", "a", "b"})) << id;
        }
        ASSERT_FALSE(log.surveyWorkers.empty());
        EXPECT_GE(*log.surveyWorkers.begin(), 0);
        EXPECT_LT(*log.surveyWorkers.rbegin(), threads);
    }
}

TEST(ConverterRunTest, ARefactoringRuleThatBreaksTheSourceIsNamedAndNothingRunsAfterIt)
{
    SConversion c;
    const int bad = c.ws.Add("Expanded/BAD.cbl", "BAD1");
    const int good = c.ws.Add("Expanded/GOOD.cbl", "GOOD1");
    c.ws.Save();
    c.converter.refactoring = {{"spoil", true, ERule::CorruptSource}, {"tidy", true, ERule::Refactor}};
    c.converter.rules = {{"after", true}};
    CStdArray<int> failed;
    EXPECT_EQ(RunJob(c.ws, c.converter, 2, false, "", &failed), KIVJOB_SUCCESS);
    EXPECT_EQ(c.Executed(bad), std::vector<std::string>{"spoil"});
    EXPECT_EQ(c.Executed(good), (std::vector<std::string>{"spoil", "tidy", "after"}));
    const std::string messages = Messages();
    EXPECT_TRUE(Has(messages, "spoil: Model BAD.cbl (")) << messages;
    EXPECT_FALSE(Has(messages, "GOOD.cbl (")) << messages;
    ASSERT_EQ(failed.GetSize(), 1);
    EXPECT_EQ(failed[0], bad);
}

// The threads finish their models in another order each run (the waits
// of "shuffle" follow the seed), and the rules make models of their own and
// one that every program shares: the models are numbered in input order
// all the same, and the shared one is the first program's, so two runs
// leave the same bytes in the conversion folder.
TEST(ConverterRunTest, TwoRunsOnSeveralThreadsLeaveTheSameConversionFolder)
{
    SConversion c;
    constexpr int kModels = 16;
    for (int i = 0; i < kModels; ++i)
        c.ws.Add("Expanded/d" + std::to_string(i % 3) + "/P" + std::to_string(10 + i) + ".cbl",
                 "P" + std::to_string(10 + i));
    c.ws.Save();
    c.converter.rules = {{"shuffle", true, ERule::Shuffle}, {"split", true, ERule::Split}, {"mark", true}};
    std::map<std::string, std::string> first;
    for (unsigned seed : {1u, 2u})
    {
        SCOPED_TRACE(seed);
        fs::remove_all(c.project.Host("Conversion"));
        c.ws.Reopen();
        c.converter.log->seed = seed;
        ASSERT_EQ(c.Run(4), KIVJOB_SUCCESS) << Messages();
        std::map<std::string, std::string> files = migrix_test::ReadFolder(c.project.Host("Conversion"));
        // The lock of the run the test project holds is no output: the
        // first run makes it, the second finds the folder held already.
        files.erase(CKivRunLocks::GetFileName());
        if (first.empty())
        {
            first = files;
            continue;
        }
        ASSERT_EQ(files.size(), first.size());
        for (const auto& [path, bytes] : files)
            EXPECT_TRUE(first[path] == bytes) << path;
    }
    // The targets in input order (by source path), then the models the
    // rules made, by path; a folder's shared model is made by its first
    // program.
    std::vector<std::string> paths;
    for (int id = kModels; id < c.ws.hm.GetModelCount(); ++id)
        paths.push_back(c.ws.hm.GetRelativeModelPath(id).GetPath().Str());
    // One shared model a folder.
    ASSERT_EQ(paths.size(), static_cast<size_t>(2 * kModels + 3));
    EXPECT_EQ(paths[0], "JAVA\\Expanded\\d0\\P10.cbl.mod");
    EXPECT_EQ(paths[1], "JAVA\\Expanded\\d0\\P13.cbl.mod");
    EXPECT_EQ(paths[kModels], "JAVA\\Expanded\\d0\\P10_part.mod");
    EXPECT_EQ(paths.back(), "JAVA\\Expanded\\d2\\shared.mod");
    const CTorvaModel& shared = c.ws.hm.GetModel(c.ws.hm.GetModelCount() - 1);
    EXPECT_EQ(Values(shared, "maker"), std::vector<std::string>{"P12"});
}

TEST(ConverterRunTest, ARuleThatFailsIsReportedTheOthersRunAndTheModelCountsAsFailed)
{
    SConversion c;
    const int id = c.ws.Add("Expanded/P1.cbl", "P1");
    c.ws.Save();
    c.converter.rules = {{"fails", true, ERule::Fail}, {"mark", true}};
    EXPECT_EQ(c.Run(1), KIVJOB_ERROR);
    EXPECT_EQ(c.Executed(id), (std::vector<std::string>{"fails", "mark"}));
    EXPECT_TRUE(Has(Messages(), "Conversion rule fails returned an error.")) << Messages();
    EXPECT_TRUE(Has(Messages(), "1 of 1 models could not be converted")) << Messages();
}

TEST(ConverterRunTest, AModelBelowNoSourcePrefixIsNamedAndGetsNoTarget)
{
    SConversion c;
    c.ws.Add("Expanded/sub/P1.cbl", "P1");
    const int other = c.ws.Add("Other/P2.cbl", "P2");
    c.ws.Save();
    c.converter.rules = {{"a"}};
    EXPECT_EQ(c.Run(2), KIVJOB_SUCCESS);
    EXPECT_TRUE(Has(Messages(), "No source prefix holds '" + c.project.Host("Other/P2.cbl").string() + "'"))
        << Messages();
    EXPECT_TRUE(c.Executed(other).empty());
    EXPECT_EQ(FindTarget(c.ws.hm, c.Path("Other/P2.cbl")), nullptr);
    // The other model's include file is rebased below the target prefix.
    const CTorvaModel* pTarget = FindTarget(c.ws.hm, c.Path("Expanded/sub/P1.cbl"));
    ASSERT_NE(pTarget, nullptr);
    EXPECT_EQ(pTarget->GetIncludeTree().GetFilePath(0, true).GetPath().Str(), c.Path("Java/sub/P1.cbl"));
}

TEST(ConverterRunTest, TargetsKeepEverySubFolderSoSourcesOfOneNameStayApart)
{
    SConversion c;
    c.ws.Add("a/X.cbl", "XA");
    c.ws.Add("b/X.cbl", "XB");
    c.ws.Save();
    CStdArray<CStdPath> sources;
    CStdArray<CStdPath> targets;
    sources.Add(c.project.Dir("a"));
    sources.Add(c.project.Dir("b"));
    targets.Add(c.project.Dir("Java/a"));
    targets.Add(c.project.Dir("Java/b"));
    c.converter.SetPathPrefixes(sources, targets);
    c.converter.rules = {{"a"}};
    ASSERT_EQ(c.Run(2), KIVJOB_SUCCESS) << Messages();
    std::set<std::string> paths;
    CStdArray<int> ids;
    c.ws.hm.GetModelIds(ids, TORVA_LANGUAGE_JAVA, true);
    for (int id : ids)
        paths.insert(c.ws.hm.GetRelativeModelPath(id).GetPath().Str());
    EXPECT_EQ(paths, (std::set<std::string>{"JAVA\\a\\X.cbl.mod", "JAVA\\b\\X.cbl.mod"}));
    const CTorvaModel* pB = FindTarget(c.ws.hm, c.Path("b/X.cbl"));
    ASSERT_NE(pB, nullptr);
    EXPECT_EQ(pB->GetValueText(pB->GetRoot()), "XB");
}

TEST(ConverterRunTest, TimingRowsGoToTheLoggingFolderAndAThreadWithoutItemsHasNoTimePerItem)
{
    SConversion c;
    c.ws.Add("Expanded/P1.cbl", "P1");
    c.ws.Save();
    c.converter.rules = {{"a"}, {"b"}};
    // Two threads, one model: one thread takes nothing.
    ASSERT_EQ(c.Run(2), KIVJOB_SUCCESS) << Messages();
    const std::vector<std::string> rows = Lines(migrix_test::ReadBytes(c.project.Host("Logging/timer.csv")));
    ASSERT_EQ(rows.size(), 6u);
    int withoutItems = 0;
    for (const std::string& row : rows)
    {
        EXPECT_EQ(std::count(row.begin(), row.end(), ';'), 4) << row;
        EXPECT_FALSE(Has(row, "nan") || Has(row, "inf")) << row;
        withoutItems += Has(row, ";0;0.000000") ? 1 : 0;
    }
    EXPECT_EQ(withoutItems, 3);
}

TEST(ConverterRunTest, TheRulesOutputOfAModelIsWrittenBesideItsDumpFolder)
{
    SConversion c;
    const int id = c.ws.Add("Expanded/P1.cbl", "P1");
    c.ws.Save();
    c.converter.rules = {{"out", true, ERule::Output}, {"late", false, ERule::Output}};
    ASSERT_EQ(c.Run(1), KIVJOB_SUCCESS) << Messages();
    EXPECT_EQ(migrix_test::ReadBytes(c.project.Host("Logging/Conversion/P1.cbl (" + std::to_string(id) + ").txt")),
              "late ran on P1.cbl\n");
}

TEST(ConverterRunTest, ARuleThatLocksItsOwnModelsDoesNotHang)
{
    SConversion c;
    for (int i = 0; i < 4; ++i)
        c.ws.Add("Expanded/P" + std::to_string(i) + ".cbl", "P" + std::to_string(i));
    c.ws.Save();
    c.converter.rules = {{"locks", true, ERule::LockOwn}, {"again", false, ERule::LockOwn}};
    ASSERT_EQ(c.Run(2), KIVJOB_SUCCESS) << Messages();
    const CTorvaModel* pTarget = FindTarget(c.ws.hm, c.Path("Expanded/P3.cbl"));
    ASSERT_NE(pTarget, nullptr);
    EXPECT_EQ(Values(*pTarget, "mark"), (std::vector<std::string>{"locks", "again"}));
}

TEST(ConverterRunTest, EveryPoolThreadFinishesEveryRuleOfItsBatch)
{
    SConversion c;
    for (int i = 0; i < 3; ++i)
        c.ws.Add("Expanded/P" + std::to_string(i) + ".cbl", "P" + std::to_string(i));
    c.ws.Save();
    c.converter.rules = {{"a", true}, {"b", true}, {"c", false}};
    ASSERT_EQ(c.Run(3), KIVJOB_SUCCESS) << Messages();
    EXPECT_EQ(c.converter.log->batchFinished, (std::map<std::string, int>{{"a", 3}, {"b", 3}, {"c", 1}}));
    EXPECT_TRUE(Has(Messages(), "Start batch: #threads = 3; #rules = 2")) << Messages();
    EXPECT_TRUE(Has(Messages(), "Start batch: #threads = 1; #rules = 1")) << Messages();
    EXPECT_TRUE(Has(Messages(), "Performance Statistics:\nprepare: sum time: ")) << Messages();
}

TEST(ConverterRunTest, APoolThreadThatCannotStartIsAnErrorAndNoneStartingFailsTheJob)
{
    {
        SConversion c;
        const int id = c.ws.Add("Expanded/P1.cbl", "P1");
        c.ws.Save();
        c.converter.rules = {{"a", false}};
        c.converter.preStartClone = 0;
        EXPECT_EQ(c.Run(1), KIVJOB_ERROR);
        EXPECT_TRUE(Has(Messages(), "1 of 1 converter threads could not be started: Thread 0 is already running!"))
            << Messages();
        EXPECT_TRUE(c.Executed(id).empty());
    }
    {
        // The others convert every model.
        SConversion c;
        const int a = c.ws.Add("Expanded/P1.cbl", "P1");
        const int b = c.ws.Add("Expanded/P2.cbl", "P2");
        c.ws.Save();
        c.converter.rules = {{"a", true}};
        c.converter.preStartClone = 1;
        EXPECT_EQ(c.Run(2), KIVJOB_SUCCESS);
        EXPECT_TRUE(Has(Messages(), "1 of 2 converter threads could not be started")) << Messages();
        EXPECT_EQ(c.Executed(a), std::vector<std::string>{"a"});
        EXPECT_EQ(c.Executed(b), std::vector<std::string>{"a"});
    }
}

TEST(ConverterRunTest, ACancelInTheLastBatchEndsTheJobWith3AndKeepsWhatWasConverted)
{
    SConversion c;
    const int first = c.ws.Add("Expanded/P1.cbl", "P1");
    const int second = c.ws.Add("Expanded/P2.cbl", "P2");
    c.ws.Save();
    c.converter.rules = {{"stops", false, ERule::Cancel}, {"after", false}};
    c.converter.log->cancelAt = 1;
    EXPECT_EQ(c.Run(1), KIVJOB_CANCELLED);
    EXPECT_EQ(c.Executed(first), std::vector<std::string>{"stops"});
    EXPECT_TRUE(c.Executed(second).empty());
    const CTorvaModel* pTarget = FindTarget(c.ws.hm, c.Path("Expanded/P1.cbl"));
    ASSERT_NE(pTarget, nullptr);
    EXPECT_EQ(Values(*pTarget, "mark"), std::vector<std::string>{"stops"});
    EXPECT_TRUE(Has(Messages(), "Cancelled thread 0; batch 1 / 1")) << Messages();
}

TEST(ConverterRunTest, ConvertingLeavesTheWorkspacesLinkerViewAsItWas)
{
    SConversion c;
    for (int i = 0; i < 4; ++i)
        c.ws.Add("Expanded/P" + std::to_string(i) + ".cbl", "P" + std::to_string(i), {(i + 1) % 4});
    c.ws.Save();
    c.ws.Reopen();
    const int nodes = c.ws.hm.GetLinkerView()->GetNodeCount();
    c.converter.rules = {{"a"}, {"b", false}};
    ASSERT_EQ(c.Run(2), KIVJOB_SUCCESS) << Messages();
    EXPECT_EQ(c.ws.hm.GetLinkerView()->GetNodeCount(), nodes);
    EXPECT_FALSE(Has(Messages(), "suspected of changing the linkerview")) << Messages();
}
