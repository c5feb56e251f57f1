// The preprocess and model jobs over a generated portfolio, on one worker
// and on all cores: 125 and 2,000 programs (16x apart).
//
// Each COBOL program has 60 fixed-format lines and copies three of twenty
// copybooks (one missing include); the preprocess job expands them with the
// "CobolPre" grammar and writes its three reports. The model half runs the
// model job over as many small programs of a test language (its grammar is
// written by the benchmark: the COBOL grammar is not part of this build),
// registering and saving every model in a workspace. Five of six names in
// those programs are copybook fields shared across the portfolio.
//
//  - BM_PipelineFirstUse/T/N: one run on a portfolio written just before it
//    (grammars loaded, outputs created for the first time).
//  - BM_PipelineWarm/T/N: repeated runs over the same portfolio (outputs
//    replaced). The programs lie in 16 folders.
//  - BM_PipelineOneFolder/T/N: as warm, with every program in one folder, as
//    many portfolios keep them: all workers write into the same output
//    folders, whose every new entry the file system makes one at a time.
// T is the worker count: 1 is the baseline, and the all-cores figure is the
// processor count. Counters: "programs_per_second" (wall clock),
// "preprocess_s" and "model_s" (each job's share), and "speedup" on the
// all-cores rows: their time against the one-worker row of the same size and
// kind measured before them in this run (goal: at least 0.8 x cores). A
// first-use row is a single run, so its speed-up swings more than a warm one.
//
//  - BM_PipelineIndependent/T/N: what the machine allows for the same work
//    without any sharing: N programs split into T portfolios, each run by a
//    one-worker pipeline in its own process (this executable started with
//    "--one-pipeline <root> <start-ns>"), all started at the same moment after
//    an untimed warm-up. Its time is the span from the first start to the last
//    end; "ceiling" is the one-worker warm time of size N in this run against
//    that span. Read the warm "speedup" against "ceiling": the gap between
//    them is the pipeline's own, the gap between "ceiling" and the processor
//    count the machine's (memory, caches, clock).
#include "base/StdProcess.h"
#include "base/StdThread.h"
#include "jobs/JobModel.h"
#include "jobs/JobPreprocess.h"
#include "languages/cobol/CobolPreprocessor.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangLanguage.h"
#include "shell/core/KivIoGroup.h"
#include "shell/core/KivOption.h"
#include "shell/core/KivProject.h"
#include "shell/core/KivRunTimeInfo.h"

#include "BenchCeiling.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <compare>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

class CBenchLanguage : public CLangLanguage
{
public:
    CBenchLanguage(int id, const char* name) : CLangLanguage(id, CStdString(name), -1) {}
    CTorvaLanguage* Clone() const override { return new CBenchLanguage(*this); }
    CQuarnPreprocessor* CreatePreprocessor() const override { return new CCobolPreprocessor(); }
};

std::string Fixed(int number, const std::string& text)
{
    char seq[8];
    std::snprintf(seq, sizeof seq, "%06d", number % 1000000);
    return std::string(seq) + " " + text + "\n";
}

void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class CBenchProject : public CKivProject
{
public:
    explicit CBenchProject(const std::string& root)
    {
        Init(KIVPRJ_EXECPRO, "Bench", "Pipeline benchmark", "1.0");
        BuildOptionTree();
        SetDefaults();
        SetPathOption("\\Production Environment\\", CStdPath(CStdString((root + "/").c_str()), true));
        const char* const groups[][2] = {{"Cobol", "cobol\\"},         {"Mini", "mini\\"},
                                         {"Copybooks", "copy\\"},      {"Expanded", "out\\exp\\"},
                                         {"Index Maps", "out\\ixm\\"}, {"Logging", "out\\log\\"},
                                         {"Dump", "out\\dump\\"}};
        for (const auto& g : groups)
            SetGroupPath(CKivOptionPath(CStdString::StdFormat("\\%s\\", g[0])), CStdString(g[1]));
        CKivStringArray names;
        names.Add("Cobol");
        for (const char* g : {"\\Cobol\\", "\\Mini\\"})
        {
            SetLanguages(g, names);
            SetLanguage(g, 0);
            SetSubDirectories(g, true);
        }
        SetParserFileText("\\Cobol\\", CStdString(MIGRIX_GRAMMAR_DIR "/CobolPre.xml"));
        SetParserFileText("\\Mini\\", CStdString((root + "/grammar/mini.xml").c_str()));
        for (const char* g : {"\\Expanded\\", "\\Index Maps\\", "\\Logging\\", "\\Dump\\"})
            SetCreatePath(g, true);
    }
    void BuildOptionTree() override
    {
        CKivProject::BuildOptionTree();
        const CKivOptionPath root("\\");
        CKivOption option;
        option.SetDirectory("Production Environment", CKivOptionPath(), CStdString());
        AddOption(root, option, false);
        auto add = [&](const char* name, int kind, int members) {
            CKivIoGroup group;
            if (kind == 0)
                group.DefineInputDirectory(name, members);
            else
                group.DefineIoDirectory(name, members);
            group.SetBasePath("\\Production Environment\\");
            group.SetParserBasePath("\\Production Environment\\");
            AddIoGroup(root, group, false);
        };
        add("Cobol", 0, KIVIO_SUBDIRS | KIVIO_LANGUAGE | KIVIO_PARSER_FILE);
        add("Mini", 0, KIVIO_SUBDIRS | KIVIO_LANGUAGE | KIVIO_PARSER_FILE);
        add("Copybooks", 0, KIVIO_SUBDIRS | KIVIO_LABEL);
        for (const char* name : {"Expanded", "Index Maps", "Logging", "Dump"})
            add(name, 1, KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH);
        CKivOption run;
        run.SetBoolean("Run", true);
        AddOption(AddGroup(root, "Steps", false), run, false);
    }
};

// The kinds of row: the portfolios they run and the one-worker times they keep.
enum class EKind
{
    Warm,        // repeated runs over one portfolio of a size
    FirstUse,    // a fresh portfolio for every run
    OneFolder,   // as warm, every program in one folder
    Share        // one process's share of BM_PipelineIndependent
};

// Which portfolio: its kind, its programs and folders, and which one of its
// kind and size (a first-use run's generation, a process's share).
struct SPortfolioKey
{
    EKind kind = EKind::Warm;
    int programs = 0;
    int folders = 16;
    int part = 0;
    auto operator<=>(const SPortfolioKey&) const = default;
};

// One portfolio per key, written on first request.
class CPortfolio
{
public:
    // The portfolio of the key (a fresh one for a new key).
    static CPortfolio& Get(const SPortfolioKey& key)
    {
        static std::map<SPortfolioKey, std::unique_ptr<CPortfolio>> portfolios;
        auto& p = portfolios[key];
        if (!p)
            p.reset(new CPortfolio(static_cast<int>(portfolios.size()), key.programs, key.folders));
        return *p;
    }
    ~CPortfolio() { fs::remove_all(m_root); }
    const std::string& Root() const { return m_root; }

private:
    // number: the portfolio's place in the order they were made, which
    // names its folder.
    CPortfolio(int number, int programs, int folders)
    {
        m_root = (fs::temp_directory_path() /
                  ("migrix-pipeline-bench-" + std::to_string(::getpid()) + "-" + std::to_string(number)))
                     .string();
        fs::remove_all(m_root);
        for (int k = 0; k < 20; ++k)
        {
            std::string text;
            for (int l = 1; l <= 12; ++l)
                text += Fixed(l, "    05 CB" + std::to_string(k) + "-F" + std::to_string(l) + " PIC X(10).");
            Write(fs::path(m_root) / "copy" / ("CPY" + std::to_string(k) + ".cpy"), text);
        }
        Write(fs::path(m_root) / "grammar/mini.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tokens name=\"mini\" language=\"mini\" "
              "casesensitivity=\"false\">\n<token name=\"t_id\" type=\"identifier\"><pattern "
              "regex='[a-z][a-z0-9]*'/></token>\n<token name=\"semi\"><pattern regex=';'/></token>\n"
              "<token name=\"ws\" type=\"comment\"><pattern regex='[ \\t\\r\\n]+'/></token>\n</tokens>\n");
        Write(fs::path(m_root) / "grammar/mini.bnf",
              "prog : stmts {program(0)} ;\nstmts : stmts stmt {0, 1} | stmt ;\nstmt : t_id semi {name=(0)} ;\n");
        for (int i = 0; i < programs; ++i)
        {
            const std::string n = std::to_string(i);
            const std::string dir = "d" + std::to_string(i % folders);
            std::string text = Fixed(1, "IDENTIFICATION DIVISION.") + Fixed(2, "PROGRAM-ID. P" + n + ".") +
                               Fixed(3, "DATA DIVISION.") + Fixed(4, "WORKING-STORAGE SECTION.");
            for (int c = 0; c < 3; ++c)
                text += Fixed(5 + c, "    COPY CPY" + std::to_string((i + 7 * c) % 20) + ".");
            text += Fixed(8, "    COPY NOSUCH" + std::to_string(i % 5) + ".");
            text += Fixed(9, "PROCEDURE DIVISION.");
            for (int l = 10; l <= 60; ++l)
                text += Fixed(l, "    MOVE WS-A-" + std::to_string(l) + " TO WS-B-" + std::to_string(l) + ".");
            Write(fs::path(m_root) / "cobol" / dir / ("P" + n + ".cbl"), text);
            // Most names are copybook fields shared across the portfolio,
            // a few are the program's own.
            std::string mini;
            for (int l = 0; l < 60; ++l)
                mini += l % 6 == 0 ? "own" + std::to_string(l) + "x" + n + ";\n"
                                   : "cb" + std::to_string((i + l) % 20) + "f" + std::to_string(l % 12) + ";\n";
            Write(fs::path(m_root) / "mini" / dir / ("M" + n + ".cbl"), mini);
        }
    }
    std::string m_root;
};

double g_preSeconds = 0.0;   // time of the preprocess job in the last run
double g_modelSeconds = 0.0; // time of the model job in the last run

// Processor time of the process so far (user and system), in seconds.
double ProcessorSeconds()
{
    double user = 0.0, system = 0.0;
    bench::ProcessorSeconds(user, system);
    return user + system;
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs both jobs once; false when either failed.
// The outputs of the last run removed (outside the timing).
void Clean(const std::string& root)
{
    fs::remove_all(fs::path(root) / "out");
    fs::create_directories(fs::path(root) / "out/dump");
    fs::create_directories(fs::path(root) / "out/log");
}

bool RunPipeline(const std::string& root, int threads)
{
    CKivRunTimeInfo::GetShell().ResetShell();
    CBenchProject project(root);
    project.StartApplication(2);
    CTorvaLanguageMgr languages;
    languages.Add(CBenchLanguage(TORVA_LANGUAGE_COBOL, "Cobol"));

    CJobPreprocess pre(threads);
    pre.Init(&project, "\\Steps\\Run\\", -1);
    CStdArray<CKivOptionPath> includes;
    includes.Add("\\Copybooks\\");
    pre.SetGroups("\\Cobol\\", includes, "\\Expanded\\", "\\Index Maps\\", "\\Logging\\");
    pre.SetUp(languages, project.GetPathOption("\\Production Environment\\"), true);
    const auto preStart = std::chrono::steady_clock::now();
    if (pre.Run() != KIVJOB_SUCCESS)
        return false;
    g_preSeconds = Since(preStart);

    CLangHyperModel hm;
    hm.InitWorkspace(project.GetGroupPath("\\Dump\\"));
    hm.SetLanguageMgr(languages);
    CJobModel model(threads);
    model.Init(&project, "\\Steps\\Run\\", -1);
    model.SetDumpPath(project.GetGroupPath("\\Logging\\"));
    model.SetIo("\\Dump\\", "\\Mini\\", CKivOptionPath());
    model.SetUp(&languages, &hm, CStdArray<CStdPath>(), false);
    const auto modelStart = std::chrono::steady_clock::now();
    const bool ok = model.Run() == KIVJOB_SUCCESS;
    g_modelSeconds = Since(modelStart);
    CKivRunTimeInfo::GetShell().ResetShell();
    return ok;
}

// Seconds per run on one worker in this run, by kind of row and programs.
std::map<std::pair<EKind, int>, double> g_singleSeconds;

void Measure(benchmark::State& state, EKind kind)
{
    const int threads = static_cast<int>(state.range(0));
    const int programs = static_cast<int>(state.range(1));
    double total = 0.0, pre = 0.0, model = 0.0, busy = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::string root;
        if (kind == EKind::FirstUse)
        {
            // A portfolio nobody has read yet in this process.
            static int generation = 0;
            root = CPortfolio::Get({kind, programs, 16, ++generation}).Root();
        }
        else
        {
            root = CPortfolio::Get({kind, programs, kind == EKind::OneFolder ? 1 : 16}).Root();
        }
        Clean(root);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessorSeconds();
        if (!RunPipeline(root, threads))
        {
            state.SkipWithError("a job failed");
            return;
        }
        total += Since(start);
        busy += ProcessorSeconds() - cpuStart;
        pre += g_preSeconds;
        model += g_modelSeconds;
        ++runs;
    }
    const double perRun = total / runs;
    state.counters["programs_per_second"] = programs / perRun;
    state.counters["preprocess_s"] = pre / runs;
    state.counters["model_s"] = model / runs;
    state.counters["busy_cores"] = busy / total;
    auto& single = g_singleSeconds[{kind, programs}];
    if (threads == 1)
        single = perRun;
    else if (single > 0.0)
    {
        state.counters["speedup"] = single / perRun;
        state.counters["cores"] = CStdThread::GetProcessorCount();
    }
}

void BM_PipelineWarm(benchmark::State& state)
{
    Measure(state, EKind::Warm);
}

void BM_PipelineFirstUse(benchmark::State& state)
{
    Measure(state, EKind::FirstUse);
}

void BM_PipelineOneFolder(benchmark::State& state)
{
    Measure(state, EKind::OneFolder);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    const int cores = CStdThread::GetProcessorCount();
    for (int programs : {125, 2000})
        for (int threads : {1, cores})
            b->Args({threads, programs});
}

const char kOnePipeline[] = "--one-pipeline";

// A child of BM_PipelineIndependent: one share's warm-up and timed run, each
// with one worker on a clean folder.
int RunOnePipeline(const std::string& root, long long startNs)
{
    return bench::RunTimedShare(kOnePipeline, root, startNs, [&root](bool) {
        Clean(root);
        return RunPipeline(root, 1);
    });
}

// The same work as BM_PipelineWarm/1/N split into T one-worker pipelines in T
// processes running at the same time; the row's time is the span of all.
void BM_PipelineIndependent(benchmark::State& state)
{
    const int processes = static_cast<int>(state.range(0));
    const int programs = static_cast<int>(state.range(1));
    std::vector<std::string> roots;
    int largestShare = 0;
    for (int t = 0; t < processes; ++t)
    {
        const int share = programs / processes + (t < programs % processes ? 1 : 0);
        largestShare = std::max(largestShare, share);
        roots.push_back(CPortfolio::Get({EKind::Share, share, 16, t}).Root());
    }
    std::error_code error;
    const std::string self = fs::read_symlink("/proc/self/exe", error).string();
    if (error)
    {
        state.SkipWithError(("cannot find this executable: " + error.message()).c_str());
        return;
    }
    // Every process must be through its warm-up before the common start:
    // starting the process and loading the grammars, then one run over its
    // share on a core that the others are also using (about 0.3 s for 250
    // programs; the margin is for a busy machine).
    const long long warmUpNs = 1500000000LL + 2000000LL * largestShare;
    double total = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        // A process that other work kept from starting on time spoils the
        // round: tried again a few times before the row gives up.
        double span = 0.0;
        long long lateNs = 0;
        for (int attempt = 0; attempt < bench::kAttempts; ++attempt)
        {
            std::string failure;
            if (!bench::RunIndependentShares(self, kOnePipeline, roots, warmUpNs, span, lateNs, failure))
            {
                state.SkipWithError(failure.c_str());
                return;
            }
            if (lateNs <= bench::kLateNs)
                break;
        }
        if (lateNs > bench::kLateNs)
        {
            const std::string message = "a pipeline process started its timed run " + std::to_string(lateNs / 1000000) +
                                        " ms late in " + std::to_string(bench::kAttempts) +
                                        " tries (a busy machine, or a warm-up longer than its margin); the span "
                                        "would be wrong";
            state.SkipWithError(message.c_str());
            return;
        }
        state.SetIterationTime(span);
        total += span;
        ++runs;
    }
    const double perRun = total / runs;
    state.counters["programs_per_second"] = programs / perRun;
    state.counters["cores"] = CStdThread::GetProcessorCount();
    const auto single = g_singleSeconds.find({EKind::Warm, programs});
    if (single != g_singleSeconds.end() && single->second > 0.0)
        state.counters["ceiling"] = single->second / perRun;
}

void Processes(benchmark::internal::Benchmark* b)
{
    for (int programs : {125, 2000})
        b->Args({CStdThread::GetProcessorCount(), programs});
}

} // namespace

// Programs are generated by the portfolio on first use (outside the timing).
BENCHMARK(BM_PipelineWarm)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PipelineFirstUse)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PipelineOneFolder)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// After the warm rows: its ceiling needs their one-worker time.
BENCHMARK(BM_PipelineIndependent)->Apply(Processes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], kOnePipeline) == 0)
    {
        char* end = nullptr;
        const long long startNs = argc == 4 ? std::strtoll(argv[3], &end, 10) : 0;
        if (argc != 4 || end == argv[3] || *end != '\0' || startNs <= 0)
        {
            std::fprintf(stderr, "usage: %s %s <root> <start-deadline-ns>\n", argv[0], kOnePipeline);
            return 2;
        }
        try
        {
            return RunOnePipeline(argv[2], startNs);
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "%s %s: %s\n", kOnePipeline, argv[2], e.what());
            return 1;
        }
    }
    return bench::RunBenchmarks(argc, argv);
}
