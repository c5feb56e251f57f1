// The conversion job: its checks, the copy of the workspace, the choice of
// models and the debugging option string.
#include "EngineTestSupport.h"

using namespace enginetest;

namespace {

// A converter with five rules and no workspace, for the option string.
struct SSkipJob
{
    CEngineProject project;
    CTestConverter converter;
    CJobConvert job;

    SSkipJob()
    {
        converter.rules = {{"alpha"}, {"beta"}, {"gamma"}, {"delta_one"}, {"delta_two"}};
        converter.Initialize(nullptr);
        job.SetConverterThread(nullptr, nullptr, &converter, TORVA_LANGUAGE_COBOL, true);
    }
    std::string Skipped() const
    {
        std::string names;
        for (int i = 0; i < converter.GetConversionRuleCount(); ++i)
            names += converter.IsRuleSkipped(i) ? converter.GetRuleName(i).Str() + " " : "";
        return names;
    }
};

} // namespace

TEST(JobConvertTest, SkipRulesSkipPatternsAndRanges)
{
    struct SCase
    {
        const char* debug;
        const char* skipped;
        bool ok;
        const char* message; // "" for none
    };
    const SCase cases[] = {
        {"skip:beta", "beta ", true, ""},
        {"skip:BETA", "beta ", true, ""},
        {"skip:?e*", "beta delta_one delta_two ", true, ""},
        {"skip:delta*", "delta_one delta_two ", true, ""},
        {"skip:beta..delta_one", "beta gamma delta_one ", true, ""},
        {"skip:>beta..", "gamma delta_one delta_two ", true, ""},
        {"skip:..<gamma", "alpha beta ", true, ""},
        {"skip:..", "alpha beta gamma delta_one delta_two ", true, ""},
        {"skip:gamma..gamma", "gamma ", true, ""},
        {"skip:alpha,beta", "alpha beta ", true, ""},
        {"skip:alpha skip:beta", "alpha beta ", true, ""},
        {"skip:", "", true, ""},
        {"//skip:alpha  skip:gamma", "gamma ", true, ""},
        {"skip:nosuch", "", true, ""},
        {"skip:>gamma..<gamma", "", false, "Invalid debugging options: incorrect skip rule '>gamma..<gamma'."},
        {"skip:delta*..", "", false, "Invalid debugging options: incorrect skip rule 'delta*..'."},
        {"skip:nosuch..beta", "", false, "Invalid debugging options: incorrect skip rule 'nosuch..beta'."},
        {"skipbeta", "", false, "Invalid debug string: No ':' found: 'skipbeta'"},
        {"omit:beta skip:beta", "beta ", false, "Invalid debug string: No such option: 'omit'"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.debug);
        SSkipJob s;
        s.job.SetDebugString(c.debug);
        EXPECT_EQ(s.job.ParseDebugString(), c.ok);
        EXPECT_EQ(s.Skipped(), c.skipped);
        EXPECT_EQ(Has(Messages(), c.message), true) << Messages();
        if (*c.message == '\0')
        {
            EXPECT_EQ(Messages(), "Starting application (1 job)...\n");
        }
    }
}

TEST(JobConvertTest, ARangeOverNoRulesFailsAndTheLinkerViewTokenIsAFlag)
{
    SSkipJob s;
    s.converter.rules.clear();
    s.converter.Initialize(nullptr);
    s.job.SetDebugString("dump-initial-linkerview skip:..");
    EXPECT_FALSE(s.job.ParseDebugString());
    EXPECT_TRUE(s.job.IsInitialLinkerViewDump());
}

TEST(JobConvertTest, ADebuggingStringWithoutAConverterThreadIsIgnoredWithAWarning)
{
    CEngineProject project;
    CJobConvert job;
    job.SetDebugString("skip:a");
    EXPECT_EQ(job.GetDebugString(), "");
    EXPECT_TRUE(Has(Messages(), "Debugging string is ignored: Only supported for UvoConverterThreads.")) << Messages();
}

TEST(JobConvertTest, EachMissingPieceIsAnErrorOfTheCheck)
{
    struct SCase
    {
        bool bInput;
        bool bOutput;
        bool bHyperModel;
        bool bConverter;
        const char* message;
    };
    const SCase cases[] = {
        {false, true, true, true, "No input is specified!"},
        {true, false, true, true, "No output is specified!"},
        {true, true, false, true, "Set hyper model pointer!"},
        {true, true, true, false, "Set converter thread pointer!"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.message);
        CEngineProject project;
        CEngineWorkspace ws(project);
        CTestConverter converter;
        CJobConvert job;
        ASSERT_TRUE(job.Init(&project, CEngineProject::Switch(), -1));
        job.SetIo(c.bInput ? CEngineProject::Dump() : CKivOptionPath(),
                  c.bOutput ? CEngineProject::Conversion() : CKivOptionPath(), CKivOptionPath());
        job.SetConverterThread(&ws.languages, c.bHyperModel ? &ws.hm : nullptr, c.bConverter ? &converter : nullptr,
                               TORVA_LANGUAGE_COBOL, true);
        EXPECT_EQ(job.Run(), KIVJOB_ERROR);
        EXPECT_TRUE(Has(Messages(), c.message)) << Messages();
    }
}

TEST(JobConvertTest, TheJobConvertsTheModelsOfItsLanguageThatAreNotSelectedAndPassTheFilters)
{
    CEngineProject project;
    CEngineWorkspace ws(project);
    const int kept = ws.Add("Expanded/KEEP.cbl", "KEEP", {});
    const int dropped = ws.Add("Expanded/DROP.cbl", "DROP", {});
    CLangModel selected;
    selected.Init(project.File("Expanded/BUILTIN.cbl").GetPath());
    selected.CreateIdentifierByName(selected.CreateDefinitionByName(-1, "program", ""), "BUILTIN", "name", "");
    selected.SetLanguageIndex(0);
    selected.SetSelected(true);
    const int builtin = ws.hm.AddModel(selected, project.File("Dump/COBOL/Builtins/BUILTIN.cbl"));
    CLangModel java;
    java.Init(project.File("Expanded/J.java").GetPath());
    java.CreateDefinitionByName(-1, "program", "");
    java.SetLanguageIndex(1);
    const int other = ws.hm.AddModel(java, project.File("Dump/JAVA/J.java"));
    ws.Save();
    project.SetExcludeFilter(CEngineProject::Dump(), "DROP*");
    CTestConverter converter;
    converter.Configure(project);
    converter.refactoring = {{"refactor", true, ERule::Refactor}};
    converter.rules = {{"a"}};
    ASSERT_EQ(RunJob(ws, converter, 2, false), KIVJOB_SUCCESS) << Messages();
    EXPECT_EQ(converter.log->executed.size(), 1u);
    EXPECT_EQ(converter.log->executed[kept], (std::vector<std::string>{"refactor", "a"}));
    for (int id : {dropped, builtin, other})
        EXPECT_EQ(converter.log->executed.count(id), 0u) << id;
    // The workspace now lives in the conversion folder, with the target.
    EXPECT_TRUE(Has(Messages(), "Copy hyper model...")) << Messages();
    EXPECT_TRUE(ws.hm.GetWorkspaceDir().IsEqual(project.Dir("Conversion")));
    EXPECT_TRUE(fs::exists(project.Host("Conversion/Workspace.hm")));
    EXPECT_TRUE(fs::exists(project.Host("Conversion/COBOL/Expanded/DROP.cbl.mod")));
    EXPECT_TRUE(fs::exists(project.Host("Conversion/JAVA/Expanded/KEEP.cbl.mod")));
    // The source in the conversion folder carries its refactoring; the
    // modelling folder's copy does not.
    EXPECT_EQ(Values(ws.hm.GetModel(kept), "refactored"), std::vector<std::string>{"refactor"});
    CLangHyperModel modelled;
    ASSERT_TRUE(modelled.OpenWorkspace(ws.languages, project.Dir("Dump")));
    EXPECT_TRUE(Values(modelled.GetModel(kept), "refactored").empty());
    // The copy writes no bytes: a model the conversion leaves alone shares
    // the modelling folder's file, a converted one was replaced by its own.
    EXPECT_EQ(fs::hard_link_count(project.Host("Conversion/COBOL/Expanded/DROP.cbl.mod")), 2u);
    EXPECT_EQ(fs::hard_link_count(project.Host("Conversion/COBOL/Expanded/KEEP.cbl.mod")), 1u);
    EXPECT_EQ(fs::hard_link_count(project.Host("Dump/COBOL/Expanded/KEEP.cbl.mod")), 1u);
}

TEST(JobConvertTest, AWorkspaceThatLivesInTheOutputFolderIsNotCopiedAgain)
{
    CEngineProject project;
    CEngineWorkspace ws(project);
    ws.Add("Expanded/A.cbl", "A");
    ws.Save();
    CTestConverter cobol;
    cobol.Configure(project);
    cobol.rules = {{"a"}};
    ASSERT_EQ(RunJob(ws, cobol, 1, false), KIVJOB_SUCCESS) << Messages();
    // A second job of the run (another language) works on the same copy:
    // the first job's targets stay.
    CKivRunTimeInfo::GetShell().ResetForRun();
    CTestConverter jcl;
    jcl.Configure(project);
    ASSERT_EQ(RunJob(ws, jcl, 1, false, "", nullptr, TORVA_LANGUAGE_JCL), KIVJOB_SUCCESS) << Messages();
    EXPECT_FALSE(Has(Messages(), "Copy hyper model...")) << Messages();
    EXPECT_TRUE(fs::exists(project.Host("Conversion/JAVA/Expanded/A.cbl.mod")));
    CStdArray<int> targets;
    ws.hm.GetModelIds(targets, TORVA_LANGUAGE_JAVA, false);
    EXPECT_EQ(targets.GetSize(), 1);
}

TEST(JobConvertTest, InvalidDebuggingOptionsStopTheJobBeforeAnyModel)
{
    CEngineProject project;
    CEngineWorkspace ws(project);
    ws.Add("Expanded/A.cbl", "A");
    ws.Save();
    CTestConverter converter;
    converter.Configure(project);
    converter.rules = {{"a"}};
    EXPECT_EQ(RunJob(ws, converter, 1, false, "skip:>a..<a"), KIVJOB_ERROR);
    EXPECT_TRUE(Has(Messages(), "Invalid debugging options!")) << Messages();
    EXPECT_TRUE(converter.log->executed.empty());
}

TEST(JobConvertTest, TheInitialLinkerViewIsDumpedOnRequestAndNamedOtherwise)
{
    for (const bool bDump : {false, true})
    {
        CEngineProject project;
        CEngineWorkspace ws(project);
        ws.Add("Expanded/A.cbl", "A");
        ws.Save();
        CTestConverter converter;
        converter.Configure(project);
        converter.rules = {{"a"}};
        ASSERT_EQ(RunJob(ws, converter, 1, false, bDump ? "dump-initial-linkerview" : ""), KIVJOB_SUCCESS);
        EXPECT_EQ(fs::exists(project.Host("Logging/conversion-initial-linkerview.txt")), bDump);
        EXPECT_EQ(Has(Messages(), bDump ? "JobConvert: Dumping initial linkerview..."
                                        : "JobConvert: Add debug option 'dump-initial-linkerview' to dump the "
                                          "initial linkerview"),
                  true)
            << Messages();
    }
}

TEST(JobConvertTest, NoModelOfTheLanguageIsNothingToDo)
{
    CEngineProject project;
    CEngineWorkspace ws(project);
    ws.Save();
    CTestConverter converter;
    converter.Configure(project);
    converter.rules = {{"a"}};
    EXPECT_EQ(RunJob(ws, converter, 1, false), KIVJOB_SUCCESS) << Messages();
    EXPECT_FALSE(Has(Messages(), "Start batch")) << Messages();
}

TEST(JobConvertTest, AModelFileThatCannotBeCopiedStopsTheJobWithAFatalError)
{
    CEngineProject project;
    CEngineWorkspace ws(project);
    for (int i = 0; i < 6; ++i)
        ws.Add("Expanded/P" + std::to_string(i) + ".cbl", "P" + std::to_string(i));
    ws.Save();
    fs::remove(project.Host("Dump/COBOL/Expanded/P3.cbl.mod"));
    CTestConverter converter;
    converter.Configure(project);
    converter.rules = {{"a"}};
    EXPECT_EQ(RunJob(ws, converter, 3, false), KIVJOB_ERROR);
    EXPECT_TRUE(Has(Messages(), "P3.cbl.mod")) << Messages();
    EXPECT_EQ(CKivRunTimeInfo::GetShell().GetLevelCount(STDMSG_FATAL), 1);
    EXPECT_TRUE(converter.log->executed.empty());
}
