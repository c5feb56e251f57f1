// The model job: model names and workspace paths, explicit (built-in)
// files, index-map paths, parse failures with file and line, the same
// workspace with 1, N and processors + 1 workers, set-up errors.
#include "jobs/JobModel.h"
#include "JobProjectTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

using jobtest::CJobTestProject;
using jobtest::Has;

namespace {

class JobModelTest : public ::testing::Test
{
protected:
    CJobTestProject project;
    CTorvaLanguageMgr languages = jobtest::Languages();
    CLangHyperModel hm;

    void SetUp() override
    {
        project.Write("Sources/sub/PROG.cbl", "alpha;\nbeta;\n");
        project.Write("Sources/A.cbl", "one;\n");
        project.Write("Sources/B.cbl", "two; three;\n");
        std::filesystem::create_directories(project.temp / "Dump");
        hm.InitWorkspace(project.Dir("Dump"));
        hm.SetLanguageMgr(languages);
    }

    int Run(CJobModel& job, bool bIndexMaps = false, const CStdArray<CStdPath>& builtins = CStdArray<CStdPath>(),
            const std::function<void(CJobModel&)>& prepare = nullptr)
    {
        EXPECT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
        job.SetDumpPath(project.Dir("Logging"));
        std::filesystem::create_directories(project.temp / "Logging");
        if (prepare)
            prepare(job);
        job.SetIo(CJobTestProject::Dump(), CJobTestProject::Sources(),
                  bIndexMaps ? CJobTestProject::IndexMaps() : CKivOptionPath());
        job.SetUp(&languages, &hm, builtins, false);
        return job.Run();
    }

    // Model name -> relative model path, for every registered model.
    std::map<std::string, std::string> Registered()
    {
        std::map<std::string, std::string> out;
        for (int id = 0; id < hm.GetModelCount(); ++id)
        {
            CLangModel& model = hm.GetModel(id);
            out[model.GetModelText().Str()] = hm.GetRelativeModelPath(id).GetPath().Str();
            hm.UnloadModel(id);
        }
        return out;
    }
};

// Models that count how many of them live at once. A model of a file named
// A.cbl is built only once that many models live or the wait runs out
// (g_slowUntilLive 0: at once).
std::atomic<int> g_liveModels{0};
std::atomic<int> g_mostLive{0};
std::atomic<int> g_slowUntilLive{0};

class CLiveCountedModel : public CLangModel
{
public:
    CLiveCountedModel() { Born(); }
    CLiveCountedModel(const CLiveCountedModel& other) : CLangModel(other) { Born(); }
    ~CLiveCountedModel() override { --g_liveModels; }
    CTorvaModel* CreateModel() const override { return new CLiveCountedModel(); }
    CTorvaModel* Clone() const override { return new CLiveCountedModel(*this); }

    void CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                          bool bLink) override
    {
        if (g_slowUntilLive > 0 && sourcePath.EndsWith("A.cbl"))
        {
            const auto give = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            while (g_liveModels < g_slowUntilLive && std::chrono::steady_clock::now() < give)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        CLangModel::CreateFromParser(tree, languageIndex, sourcePath, bLink);
    }

private:
    static void Born()
    {
        const int live = ++g_liveModels;
        int most = g_mostLive;
        while (live > most && !g_mostLive.compare_exchange_weak(most, live))
        {
        }
    }
};

class CLiveCountingLanguage : public jobtest::CPreLanguage
{
public:
    using CPreLanguage::CPreLanguage;
    CTorvaLanguage* Clone() const override { return new CLiveCountingLanguage(*this); }
    CTorvaModel* CreateModel() const override { return new CLiveCountedModel(); }
};

} // namespace

TEST_F(JobModelTest, ModelsWaitingForTheirTurnStayBoundedByTheWorkers)
{
    // The first file taken (A.cbl) holds its worker up until 40 models
    // live; meanwhile the other worker finishes file after file, which must
    // wait for A.cbl's turn. Waiting stops it at the limit instead.
    for (int i = 0; i < 60; ++i)
        project.Write("Sources/gen/G" + std::to_string(i) + ".cbl", "g" + std::to_string(i) + ";\n");
    languages = CTorvaLanguageMgr();
    languages.Add(CLiveCountingLanguage(TORVA_LANGUAGE_COBOL, "Cobol"));
    languages.Add(jobtest::CPreLanguage(TORVA_LANGUAGE_SQL, "Sql"));
    hm.SetLanguageMgr(languages);
    g_slowUntilLive = 40;
    g_mostLive = g_liveModels.load();
    const int workers = 2;
    CJobModel job(workers);
    const int result = Run(job);
    g_slowUntilLive = 0;
    ASSERT_EQ(result, KIVJOB_SUCCESS) << jobtest::Messages();
    EXPECT_EQ(hm.GetModelCount(), 63);
    // The waiting models; as many again registered and not yet written
    // (when the held-up model's turn comes, the models waiting behind it
    // are registered at once and wait for their worker to write them, while
    // that worker may already have built more), with the held-up model; and
    // per worker the model it builds and, at its commit, the fresh one it
    // takes. Far fewer than the 40 the held-up worker waits for.
    const int waiting = CJobModel::PENDING_PER_WORKER * workers;
    EXPECT_LE(g_mostLive, 2 * waiting + 1 + 2 * workers);
    EXPECT_EQ(Registered().size(), 63u);
}

TEST_F(JobModelTest, ModelsAreNamedByLanguageAndRelativePath)
{
    std::filesystem::create_directories(project.temp / "Maps" / "sub");
    project.Write("Maps/sub/PROG.ixm", "not read here");
    CJobModel job(2);
    ASSERT_EQ(Run(job, true), KIVJOB_SUCCESS) << jobtest::Messages();
    EXPECT_EQ(job.GetTreatedCount(), 3);
    EXPECT_EQ(job.GetBaseDirectory().GetPath(), project.GetPathOption(CJobTestProject::Prod()).GetPath());
    const std::map<std::string, std::string> expected = {
        {"COBOL:A.cbl", "COBOL\\A.cbl.mod"},
        {"COBOL:B.cbl", "COBOL\\B.cbl.mod"},
        {"COBOL:sub\\PROG.cbl", "COBOL\\sub\\PROG.cbl.mod"},
    };
    EXPECT_EQ(Registered(), expected);
    for (int id = 0; id < hm.GetModelCount(); ++id)
    {
        CLangModel& model = hm.GetModel(id);
        const bool bProg = model.GetModelText() == "COBOL:sub\\PROG.cbl";
        EXPECT_EQ(model.GetIndexMapPath().IsEmpty(), !bProg) << model.GetModelText().Str();
        EXPECT_FALSE(hm.IsSelected(id));
        EXPECT_GT(model.GetObjectCount(), 1);
    }
    EXPECT_TRUE(project.Exists("Dump/Workspace.hm"));
    EXPECT_TRUE(project.Exists("Dump/COBOL/sub/PROG.cbl.mod"));
}

TEST_F(JobModelTest, OneModelIsExportedUnderItsLanguageAndRelativePath)
{
    CJobModel job(1);
    ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
    job.SetIo(CJobTestProject::Dump(), CJobTestProject::Sources(), CKivOptionPath());
    job.SetUp(&languages, &hm, CStdArray<CStdPath>(), false);
    std::unique_ptr<CTorvaModel> made(languages.GetLanguage(0)->CreateModel());
    auto& model = dynamic_cast<CLangModel&>(*made);
    model.Init(project.Dir("Sources").GetPath() + "sub\\PROG.cbl");
    model.SetLanguageIndex(0);
    model.CreateScope(-1, 0);
    const int id = job.ExportModel(model);
    ASSERT_GE(id, 0) << jobtest::Messages();
    EXPECT_TRUE(project.Exists("Dump/COBOL/sub/PROG.cbl.mod"));
    const std::map<std::string, std::string> expected = {{"COBOL:sub\\PROG.cbl", "COBOL\\sub\\PROG.cbl.mod"}};
    EXPECT_EQ(Registered(), expected);
}

TEST_F(JobModelTest, BuiltinFilesAreRegisteredUnderBuiltinsAndSelected)
{
    project.Write("Builtin/LIB.cbl", "lib;\n");
    CStdArray<CStdPath> builtins;
    builtins.Add(CStdPath(project.Dir("Builtin").GetPath() + "LIB.cbl"));
    CJobModel job(3);
    ASSERT_EQ(Run(job, false, builtins), KIVJOB_SUCCESS) << jobtest::Messages();
    const std::map<std::string, std::string> names = Registered();
    ASSERT_EQ(names.count("COBOL:Builtins\\LIB.cbl"), 1u) << jobtest::Messages();
    EXPECT_EQ(names.at("COBOL:Builtins\\LIB.cbl"), "COBOL\\Builtins\\LIB.cbl.mod");
    int selected = 0;
    for (int id = 0; id < hm.GetModelCount(); ++id)
        selected += hm.IsSelected(id) ? 1 : 0;
    EXPECT_EQ(selected, 1);
}

TEST_F(JobModelTest, ParseFailuresAreCountedReportedAndFailTheJob)
{
    project.Write("Sources/BAD.cbl", "fine;\nnot fine;\n");
    CJobModel job(2);
    EXPECT_EQ(Run(job), KIVJOB_ERROR);
    EXPECT_EQ(job.GetFailedFileCount(), 1);
    EXPECT_EQ(hm.GetModelCount(), 3); // the others were modelled and saved
    EXPECT_TRUE(project.Exists("Dump/Workspace.hm"));
    const std::string messages = jobtest::Messages();
    // Named at its line and column, with what the grammar could have read.
    const std::string bad = project.Dir("Sources").GetHostText().Str() + "BAD.cbl";
    EXPECT_TRUE(Has(messages, bad + ":2:5: syntax error at 'fine', expected ';'")) << messages;
    EXPECT_TRUE(Has(messages, "1 of 4 files could not be modelled!")) << messages;
}

// Without the grammar's model definition file the models are not validated:
// the user is told, naming the file; with it, nothing is said.
TEST_F(JobModelTest, AMissingModelDefinitionFileIsAWarningNamingIt)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    const std::string said = "Model definition file '" + (project.temp / "Grammar" / "mini.mdl").string() +
                             "' does not exist: the Cobol models are not validated!";
    {
        CJobModel job(1);
        ASSERT_EQ(Run(job), KIVJOB_SUCCESS) << jobtest::Messages();
        EXPECT_TRUE(Has(jobtest::Messages(), said)) << jobtest::Messages();
        EXPECT_EQ(store.GetLevelCount(STDMSG_WARNING), 1) << jobtest::Messages();
    }
    store.ResetShell();
    project.Write("Grammar/mini.mdl", "[root]: \"program\"(\"name=\"*);\n");
    CJobModel job(1);
    ASSERT_EQ(Run(job), KIVJOB_SUCCESS) << jobtest::Messages();
    EXPECT_FALSE(Has(jobtest::Messages(), "Model definition file")) << jobtest::Messages();
    EXPECT_EQ(store.GetLevelCount(STDMSG_WARNING) + store.GetLevelCount(STDMSG_ERROR), 0) << jobtest::Messages();
}

// A cancel that stops the reading of the model definition ends the job as
// cancelled: the run's exit code is the cancel's, and no error blames the
// file.
TEST_F(JobModelTest, ACancelWhileTheModelDefinitionIsReadEndsTheJobAsCancelled)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    project.Write("Grammar/mini.mdl", "[root]: \"program\"(\"name=\"*);\n");
    CJobModel job(1);
    ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
    job.SetDumpPath(project.Dir("Logging"));
    std::filesystem::create_directories(project.temp / "Logging");
    job.SetIo(CJobTestProject::Dump(), CJobTestProject::Sources(), CKivOptionPath());
    job.SetUp(&languages, &hm, CStdArray<CStdPath>(), false);
    store.RequestCancel();
    EXPECT_EQ(job.Execute(), KIVJOB_CANCELLED) << jobtest::Messages();
    EXPECT_EQ(store.GetLevelCount(STDMSG_ERROR), 0) << jobtest::Messages();
    EXPECT_EQ(hm.GetModelCount(), 0);
    store.ResetShell();
}

TEST_F(JobModelTest, WorkspaceIsTheSameWithAnyNumberOfWorkers)
{
    for (int i = 0; i < 20; ++i)
        project.Write("Sources/gen/G" + std::to_string(i) + ".cbl", "g" + std::to_string(i) + "; x;\n");
    std::map<std::string, std::string> first;
    std::string workspace, model;
    for (int threads : {1, 4, -1})
    {
        SCOPED_TRACE(threads);
        hm.InitWorkspace(project.Dir("Dump"));
        hm.SetLanguageMgr(languages);
        CJobModel job(threads);
        ASSERT_EQ(Run(job), KIVJOB_SUCCESS) << jobtest::Messages();
        EXPECT_EQ(job.GetTreatedCount(), 23);
        const std::map<std::string, std::string> names = Registered();
        EXPECT_EQ(names.size(), 23u);
        if (first.empty())
        {
            first = names;
            workspace = project.Read("Dump/Workspace.hm");
            model = project.Read("Dump/COBOL/gen/G7.cbl.mod");
            ASSERT_FALSE(workspace.empty());
        }
        EXPECT_EQ(names, first);
        // Model ids follow the taking order, the files of the three folders
        // in turn: the files are the same bytes.
        std::vector<std::string> firstIds;
        for (int id = 0; id < 6; ++id)
            firstIds.push_back(hm.GetRelativeModelPath(id).GetPath().Str());
        EXPECT_EQ(firstIds,
                  (std::vector<std::string>{"COBOL\\A.cbl.mod", "COBOL\\gen\\G0.cbl.mod", "COBOL\\sub\\PROG.cbl.mod",
                                            "COBOL\\B.cbl.mod", "COBOL\\gen\\G1.cbl.mod", "COBOL\\gen\\G10.cbl.mod"}));
        EXPECT_EQ(project.Read("Dump/Workspace.hm"), workspace);
        EXPECT_EQ(project.Read("Dump/COBOL/gen/G7.cbl.mod"), model);
    }
}

TEST_F(JobModelTest, SetupErrorsEndTheJobBeforeAnyModel)
{
    struct Case
    {
        const char* name;
        int nThreads;
        std::function<void(CJobModel&)> prepare;
        const char* message;
        int nResult;
    };
    const Case cases[] = {
        {"zero threads", 0, [](CJobModel&) {}, "Thread count 0 is not valid!", KIVJOB_ERROR},
        {"required file", 2, [](CJobModel& job) { job.AddRequiredFile("MISSING.cbl"); }, "Could not find required '",
         KIVJOB_ERROR},
        {"no workspace", 2, [this](CJobModel&) { hm.Reset(); }, "Internal: hyper model was not created!", KIVJOB_ERROR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CKivRunTimeInfo::GetShell().ResetForRun();
        CJobModel job(c.nThreads);
        EXPECT_EQ(Run(job, false, CStdArray<CStdPath>(), c.prepare), c.nResult);
        EXPECT_TRUE(Has(jobtest::Messages(), c.message)) << jobtest::Messages();
        EXPECT_EQ(hm.GetModelCount(), 0);
    }
}

TEST_F(JobModelTest, VerboseRunGivesEveryFileItsFolderUnderModelling)
{
    for (bool bVerbose : {false, true})
    {
        SCOPED_TRACE(bVerbose);
        hm.InitWorkspace(project.Dir("Dump"));
        hm.SetLanguageMgr(languages);
        CJobModel job(2);
        ASSERT_EQ(Run(job, false, CStdArray<CStdPath>(), [bVerbose](CJobModel& j) { j.SetDump(bVerbose); }),
                  KIVJOB_SUCCESS);
        EXPECT_EQ(project.Exists("Logging/Modelling/PROG.cbl"), bVerbose);
        EXPECT_EQ(project.Exists("Logging/Modelling/A.cbl"), bVerbose);
        // One telemetry file per worker, one row per file it modelled.
        EXPECT_TRUE(project.Exists("Logging/model-cobol-0.csv"));
    }
}

// Each model job of a run writes the timing table of its language: the
// rows of the first job survive the second.
TEST_F(JobModelTest, EveryModelJobKeepsItsOwnTimingRows)
{
    for (int language : {0, 1})
    {
        SCOPED_TRACE(language);
        project.SetLanguage(CJobTestProject::Sources(), language);
        hm.InitWorkspace(project.Dir("Dump"));
        hm.SetLanguageMgr(languages);
        CJobModel job(1);
        ASSERT_EQ(Run(job), KIVJOB_SUCCESS) << jobtest::Messages();
    }
    for (const char* table : {"Logging/model-cobol-0.csv", "Logging/model-sql-0.csv"})
    {
        SCOPED_TRACE(table);
        const std::string text = project.Read(table);
        EXPECT_EQ(text.rfind("ThreadId;GroupNr-StepNr;StepSec;GroupSec;TotalSec;ModelName\n", 0), 0u) << text;
        for (const char* file : {";A\n", ";B\n", ";PROG\n"})
            EXPECT_NE(text.find(file), std::string::npos) << file << "\n" << text;
    }
    EXPECT_FALSE(project.Exists("Logging/model-0.csv"));
}

TEST_F(JobModelTest, EmptySourceFolderHasNothingToDo)
{
    std::filesystem::remove_all(project.temp / "Sources");
    std::filesystem::create_directories(project.temp / "Sources");
    CJobModel job(2);
    EXPECT_EQ(Run(job), KIVJOB_SUCCESS);
    EXPECT_TRUE(Has(jobtest::Messages(), "Nothing to do!"));
    EXPECT_FALSE(project.Exists("Dump/Workspace.hm"));
}

TEST_F(JobModelTest, XmlModelsAreLinkedToEachOtherByTheirSymbols)
{
    std::filesystem::remove_all(project.temp / "Sources");
    project.Write("Src/one.txt", "one two\n");
    project.Write("Src/two.txt", "two one\n");
    const char* const model =
        "<model source=\"Src/%s.txt\">\n"
        "  <object name=\"program\" type=\"definition\" decl=\"true\" scope=\"true\" position=\"0\" length=\"3\""
        " symbol=\"%s\">\n"
        "    <object name=\"ref\" type=\"reference\" value=\"%s\" symbol=\"%s\" position=\"4\" length=\"3\"/>\n"
        "  </object>\n</model>\n";
    project.Write("Sources/X1.xml", CStdString::StdFormat(model, "one", "ONE", "TWO", "TWO").Str());
    project.Write("Sources/X2.xml", CStdString::StdFormat(model, "two", "TWO", "NONE", "NONE").Str());
    CJobModel job(2);
    EXPECT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
    job.SetDumpPath(project.Dir("Logging"));
    job.SetIo(CJobTestProject::Dump(), CJobTestProject::Sources(), CKivOptionPath());
    job.SetUp(&languages, &hm, CStdArray<CStdPath>(), true);
    ASSERT_EQ(job.Run(), KIVJOB_SUCCESS) << jobtest::Messages();
    ASSERT_EQ(hm.GetModelCount(), 2);
    EXPECT_TRUE(Has(jobtest::Messages(), "Link imported models...")) << jobtest::Messages();
    // Named by their sources below the base folder, without its first level.
    const std::map<std::string, std::string> expected = {
        {"COBOL:one.txt", "COBOL\\one.txt.mod"},
        {"COBOL:two.txt", "COBOL\\two.txt.mod"},
    };
    EXPECT_EQ(Registered(), expected);
    // X1's reference to TWO points at X2's declaration, which points back.
    CLangModel& one = hm.GetModel(0);
    int reference = -1;
    for (int id = 0; id < one.GetObjectCount(); ++id)
        if (one.GetObjectConst(id).IsReference())
            reference = id;
    ASSERT_GE(reference, 0);
    const CTorvaHyperLink up = one.GetObjectConst(reference).GetUplink();
    EXPECT_EQ(up.GetModelId(), 1);
    hm.UnloadModel(0);
    CLangModel& two = hm.GetModel(1);
    ASSERT_GE(up.GetObjectId(), 0);
    const CStdArray<CTorvaHyperLink>& down = two.GetObjectConst(up.GetObjectId()).GetDownlinks();
    ASSERT_EQ(down.GetSize(), 1);
    EXPECT_EQ(down[0].GetModelId(), 0);
    EXPECT_EQ(down[0].GetObjectId(), reference);
}

// Each step a model reports writes the next numbered file with the model's
// report and dump; a step name cannot lead out of the folder.
TEST_F(JobModelTest, TheStepLogWritesOneNumberedFilePerStep)
{
    CLangModel model;
    model.Init(CStdString("PROG.cbl"));
    model.SetLanguageIndex(0);
    model.CreateScope(-1, 0);
    const CStdPath dir = project.Dir("Logging") + CStdPath("Modelling\\PROG.cbl\\", true);
    ASSERT_TRUE(CStdPath(dir).CreateDir());
    model.SetLogSink(CLogWriter(&model, dir));
    model.GetLogSink()("Build");
    model.GetLogSink()("..\\up/and:away");
    EXPECT_TRUE(project.Exists("Logging/Modelling/PROG.cbl/000 - Build.txt"));
    EXPECT_TRUE(project.Exists("Logging/Modelling/PROG.cbl/001 - .._up_and_away.txt"));
    EXPECT_EQ(project.Read("Logging/Modelling/PROG.cbl/000 - Build.txt"), model.CheckConsistency(-1).Str());
    EXPECT_FALSE(project.Exists("Logging/Modelling/up"));
}

namespace {

// A language model that counts the copies made of it.
class CCountedModel : public CLangModel
{
public:
    static inline std::atomic<int> s_nCopies{0};
    CTorvaModel* CreateModel() const override { return new CCountedModel(); }
    CTorvaModel* Clone() const override
    {
        ++s_nCopies;
        auto* p = new CCountedModel();
        *p = *this;
        return p;
    }
};

class CCountedLanguage : public jobtest::CPreLanguage
{
public:
    CCountedLanguage() : CPreLanguage(TORVA_LANGUAGE_COBOL, "Cobol") {}
    CTorvaLanguage* Clone() const override { return new CCountedLanguage(*this); }
    CTorvaModel* CreateModel() const override { return new CCountedModel(); }
};

} // namespace

// The workspace takes the model a worker built, not a copy of it, so that
// a large source is never held as two models at once.
TEST_F(JobModelTest, TheWorkspaceTakesEachModelWithoutACopy)
{
    languages = CTorvaLanguageMgr();
    languages.Add(CCountedLanguage());
    hm.SetLanguageMgr(languages);
    CCountedModel::s_nCopies = 0;
    CJobModel job(2);
    ASSERT_EQ(Run(job), KIVJOB_SUCCESS) << jobtest::Messages();
    ASSERT_EQ(hm.GetModelCount(), 3);
    EXPECT_EQ(Registered().count("COBOL:sub\\PROG.cbl"), 1u);
    EXPECT_EQ(CCountedModel::s_nCopies, 0);
}

namespace {

// A workspace that counts the models whose nodes of its linker view it
// builds itself when they are registered, under the job's workspace lock;
// with bBuildAtRegistration it takes no nodes built before.
class CNodeCountingWorkspace : public CLangHyperModel
{
public:
    bool bBuildAtRegistration = false;
    std::atomic<int> nBuiltAtRegistration{0};

    void MergeModelNodes(int modelId) override
    {
        ++nBuiltAtRegistration;
        CLangHyperModel::MergeModelNodes(modelId);
    }
    std::unique_ptr<CTorvaLinkerView> PrepareModelNodes(CTorvaModel& model) const override
    {
        return bBuildAtRegistration ? nullptr : CLangHyperModel::PrepareModelNodes(model);
    }
};

} // namespace

// The workers build each model's nodes of the workspace view before they
// hand the model over; the registration under the workspace lock only
// appends them. The workspace file (with its linker view) and the model
// files are the same bytes as when the registration builds the nodes, with
// one worker and with eight.
TEST_F(JobModelTest, WorkersBuildTheWorkspaceNodesOfTheirModelsOutsideTheLock)
{
    for (int i = 0; i < 12; ++i)
        project.Write("Sources/gen/G" + std::to_string(i) + ".cbl", "g" + std::to_string(i) + "; x;\n");
    std::string workspace;
    std::string model;
    for (const bool bAtRegistration : {true, false})
    {
        for (const int workers : {1, 8})
        {
            SCOPED_TRACE(std::string(bAtRegistration ? "at registration, " : "by the workers, ") +
                         std::to_string(workers));
            CNodeCountingWorkspace counting;
            counting.bBuildAtRegistration = bAtRegistration;
            counting.InitWorkspace(project.Dir("Dump"));
            counting.SetLanguageMgr(languages);
            CJobModel job(workers);
            ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
            job.SetIo(CJobTestProject::Dump(), CJobTestProject::Sources(), CKivOptionPath());
            job.SetUp(&languages, &counting, CStdArray<CStdPath>(), false);
            ASSERT_EQ(job.Run(), KIVJOB_SUCCESS) << jobtest::Messages();
            ASSERT_EQ(counting.GetModelCount(), 15);
            EXPECT_EQ(counting.nBuiltAtRegistration, bAtRegistration ? 15 : 0);
            if (workspace.empty())
            {
                workspace = project.Read("Dump/Workspace.hm");
                model = project.Read("Dump/COBOL/gen/G7.cbl.mod");
                ASSERT_FALSE(workspace.empty());
                ASSERT_FALSE(model.empty());
            }
            EXPECT_EQ(project.Read("Dump/Workspace.hm"), workspace);
            EXPECT_EQ(project.Read("Dump/COBOL/gen/G7.cbl.mod"), model);
        }
    }
}

// The pool's clones share the parser the job loaded instead of copying it on
// the job thread; each worker copies it on its own thread when it starts.
TEST_F(JobModelTest, ClonesOfTheWorkerShareTheJobsParserUntilTheyRun)
{
    CJobModelThread prototype;
    auto pParser = std::make_shared<CRumaParser>();
    ASSERT_TRUE(pParser->Create(jobtest::Tokens(), jobtest::Grammar(), ACTION_MODE_EXPLICIT, false))
        << pParser->GetMessage().Str();
    prototype.m_pJobParser = pParser;
    std::unique_ptr<CStdThread> clone(prototype.Clone());
    auto& worker = static_cast<CJobModelThread&>(*clone);
    EXPECT_EQ(worker.m_pJobParser, pParser);
    EXPECT_TRUE(worker.m_parser.IsEmpty()) << "the clone copied the parser";

    // Without a parser of the job, a clone copies the worker's own.
    CJobModelThread plain;
    plain.m_parser = *pParser;
    std::unique_ptr<CStdThread> plainClone(plain.Clone());
    EXPECT_FALSE(static_cast<CJobModelThread&>(*plainClone).m_parser.IsEmpty());
}
