// The conversion job over a workspace of generated models, on one converter
// thread and on all cores: 125 and 2,000 models (16x apart).
//
// Each model is a program of 60 paragraphs with 20 statements each and two
// neighbour models it names. The converter refactors each source (one rule
// that walks it) and runs one parallel batch of 21 conversion rules on the
// copy in the target language: twenty rules that walk the statements and
// add an object to every tenth one, and one that reads the two neighbour
// models under their read locks. A rule run is checked for consistency, so
// a model's rules take some milliseconds, as a real conversion's do. The job copies the workspace into the
// conversion folder (replacing the files of the run before), converts
// every model and saves sources, targets and the workspace; so a run is the
// whole job, its copy and saves included.
//
//  - BM_ConvertFirstUse/T/N: one run on a workspace written just before it,
//    memory given back to the system first.
//  - BM_ConvertWarm/T/N: repeated runs over the same workspace.
// T is the thread count of the parallel batch: 1 is the baseline, the
// all-cores figure is the processor count. Counters: "models_per_second"
// (wall clock), "busy_cores" (processor time over wall time) and, on the
// all-cores rows, "speedup" against the one-thread row of the same size and
// kind measured before them in this run.
//
//  - BM_ConvertIndependent/T/N: what the machine allows for the same work
//    without any sharing: the N models split into T workspaces, each
//    converted by a one-thread job in its own process (this executable
//    started with "--one-conversion <root> <start-ns>"), all started at the
//    same moment after an untimed warm-up. Its time is the span from the
//    first start to the last end; "ceiling" is the one-thread warm time of
//    size N in this run against that span. Each round then converts the N
//    models once more in this process on T threads, right after the
//    processes, so that both see the same load of the machine:
//    "all_cores_of_ceiling" is the span against that run's time, summed over
//    the rounds (goal: at least 0.9).
#include "base/StdProcess.h"
#include "base/StdThread.h"
#include "conversion/engine/JobConvert.h"
#include "conversion/engine/UvoConverterThread.h"
#include "conversion/engine/UvoModelAccess.h"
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
#include <memory>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The shape of a generated program.
constexpr int kParagraphs = 60;
constexpr int kStatements = 20;
// Conversion rules that walk the statements, and every how many
// statements one of them adds an object.
constexpr int kWalkRules = 20;
constexpr int kMarkEvery = 10;

CTorvaLanguageMgr Languages()
{
    CTorvaLanguageMgr mgr;
    mgr.Add(CLangLanguage(TORVA_LANGUAGE_COBOL, CStdString("Cobol"), -1));
    mgr.Add(CLangLanguage(TORVA_LANGUAGE_JAVA, CStdString("Java"), -1));
    return mgr;
}

CStdPath DirOf(const std::string& root, const std::string& relative)
{
    return CStdPath(CStdString((root + "/" + relative + (relative.empty() ? "" : "/")).c_str()), true);
}

class CBenchProject : public CKivProject
{
public:
    explicit CBenchProject(const std::string& root)
    {
        Init(KIVPRJ_EXECPRO, "Bench", "Conversion benchmark", "1.0");
        BuildOptionTree();
        SetDefaults();
        SetPathOption("\\Production Environment\\", DirOf(root, ""));
        SetGroupPath(CKivOptionPath("\\Dump\\"), CStdString("Dump\\"));
        SetGroupPath(CKivOptionPath("\\Conversion\\"), CStdString("Conversion\\"));
        // The conversion folder keeps the files of the run before, which
        // the copy and the saves replace: a run times the conversion, not
        // the file system emptying a folder on the job's thread first.
        SetCreatePath("\\Conversion\\", true);
        SetCleanupPath("\\Conversion\\", false);
    }
    void BuildOptionTree() override
    {
        CKivProject::BuildOptionTree();
        const CKivOptionPath root("\\");
        CKivOption option;
        option.SetDirectory("Production Environment", CKivOptionPath(), CStdString());
        AddOption(root, option, false);
        for (const char* name : {"Dump", "Conversion"})
        {
            CKivIoGroup group;
            group.DefineIoDirectory(name, KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH);
            group.SetBasePath("\\Production Environment\\");
            AddIoGroup(root, group, false);
        }
        option.SetBoolean("Convert", true);
        AddOption(AddGroup(root, "Steps", false), option, false);
    }
};

// Walks the statements of the target (or, refactoring, of the source) and
// adds an object to every tenth one.
class CWalkRule : public CUvoConversionRule
{
public:
    CWalkRule(const char* name, bool bSource) : CUvoConversionRule(CStdString(name), true), m_bSource(bSource) {}
    CUvoConversionRule* Clone() const override { return new CWalkRule(*this); }
    bool Execute(CUvoConversionParm& parm) override
    {
        CLangModel* pModel = m_bSource ? parm.GetSourceLangModel() : parm.GetTargetLangModel();
        if (pModel == nullptr)
            return false;
        const int symbol = pModel->GetSymbolTable().FindSymbol("stat", "");
        CStdArray<int> statements;
        pModel->FindDescendantsBySymbol(pModel->GetRoot(), symbol, statements, true);
        unsigned hash = 0;
        for (int i = 0; i < statements.GetSize(); ++i)
        {
            const CStdString text = pModel->GetValueText(statements[i]);
            for (int k = 0; k < text.GetLength(); ++k)
                hash = hash * 31u + static_cast<unsigned char>(text[k]);
            if (i % kMarkEvery == 0)
                pModel->CreateValueByName(statements[i], CStdString(std::to_string(hash % 1000).c_str()), GetName(),
                                          "");
        }
        return true;
    }

private:
    bool m_bSource;
};

// Reads the neighbour models named in the source and notes their sizes.
class CNeighbourRule : public CUvoConversionRule
{
public:
    CNeighbourRule() : CUvoConversionRule(CStdString("read_neighbours"), true) {}
    CUvoConversionRule* Clone() const override { return new CNeighbourRule(*this); }
    bool Execute(CUvoConversionParm& parm) override
    {
        CLangModel* pSource = parm.GetSourceLangModel();
        CLangModel* pTarget = parm.GetTargetLangModel();
        if (pSource == nullptr || pTarget == nullptr)
            return false;
        CStdArray<int> neighbours;
        pSource->FindChildrenBySymbol(pSource->GetRoot(), pSource->GetSymbolTable().FindSymbol("neighbour", ""),
                                      neighbours, true);
        for (int object : neighbours)
        {
            CUvoModelReader reader(parm, pSource->GetValueText(object).ToInt());
            const int n = reader.Get() != nullptr ? reader.Get()->GetObjectCount() : -1;
            pTarget->CreateValueByName(pTarget->GetRoot(), CStdString(std::to_string(n).c_str()), "seen", "");
        }
        return true;
    }
};

class CBenchConverter : public CUvoConverterThread
{
public:
    CStdThread* Clone() const override { return new CBenchConverter(*this); }
    int GetTargetLanguage(int) override { return GetLanguages().FindIndexById(TORVA_LANGUAGE_JAVA); }
    void RegisterRefactoringRules() override { AddRefactoringRule(new CWalkRule("refactor", true)); }
    void RegisterConversionRules() override
    {
        for (int i = 0; i < kWalkRules; ++i)
            AddConversionRule(new CWalkRule(("walk_" + std::to_string(i)).c_str(), false));
        AddConversionRule(new CNeighbourRule());
    }
};

// Writes a workspace of the models into root/Dump.
void WriteWorkspace(const std::string& root, int models)
{
    fs::remove_all(root);
    fs::create_directories(fs::path(root) / "Dump");
    CLangHyperModel hm;
    hm.InitWorkspace(DirOf(root, "Dump"));
    hm.SetLanguageMgr(Languages());
    for (int i = 0; i < models; ++i)
    {
        const std::string name = "P" + std::to_string(i);
        const std::string relative = "Expanded/d" + std::to_string(i % 16) + "/" + name + ".cbl";
        CLangModel model;
        model.Init(CStdPath(CStdString((root + "/" + relative).c_str())).GetPath());
        const int program = model.CreateDefinitionByName(-1, "program", "");
        model.CreateIdentifierByName(program, CStdString(name.c_str()), "name", "");
        for (int n : {(i + 1) % models, (i + 7) % models})
            model.CreateValueByName(program, CStdString(std::to_string(n).c_str()), "neighbour", "");
        for (int p = 0; p < kParagraphs; ++p)
        {
            const int para = model.CreateDefinitionByName(program, "para", "");
            for (int s = 0; s < kStatements; ++s)
                model.CreateValueByName(para, CStdString(("move-" + std::to_string(p * kStatements + s)).c_str()),
                                        "stat", "");
        }
        model.SetLanguageIndex(0);
        hm.AddModel(model, CStdPath(CStdString((root + "/Dump/COBOL/" + relative).c_str())));
        hm.UnloadAll();
    }
    hm.SaveWorkspace(DirOf(root, "Dump"));
}

// The kinds of row: the workspaces they run and the one-thread times they keep.
enum class EKind
{
    Warm,       // repeated runs over one workspace of a size
    FirstUse,   // a fresh workspace for every run
    Share       // one process's share of BM_ConvertIndependent
};

struct SKey
{
    EKind kind = EKind::Warm;
    int models = 0;
    int part = 0;
    auto operator<=>(const SKey&) const = default;
};

// One workspace per key, written on first request, removed at the end.
class CWorkspace
{
public:
    static CWorkspace& Get(const SKey& key)
    {
        static std::map<SKey, std::unique_ptr<CWorkspace>> all;
        auto& p = all[key];
        if (!p)
            p.reset(new CWorkspace(static_cast<int>(all.size()), key.models));
        return *p;
    }
    ~CWorkspace() { fs::remove_all(m_root); }
    const std::string& Root() const { return m_root; }

private:
    CWorkspace(int number, int models)
    {
        m_root = (fs::temp_directory_path() /
                  ("migrix-conversion-bench-" + std::to_string(::getpid()) + "-" + std::to_string(number)))
                     .string();
        WriteWorkspace(m_root, models);
    }
    std::string m_root;
};

// One conversion job over the workspace at root; false when it failed.
bool RunConversion(const std::string& root, int threads)
{
    CKivRunTimeInfo::GetShell().ResetShell();
    CBenchProject project(root);
    project.StartApplication(1);
    CTorvaLanguageMgr languages = Languages();
    CLangHyperModel hm;
    if (!hm.OpenWorkspace(languages, DirOf(root, "Dump")))
        return false;
    CBenchConverter converter;
    converter.SetBaseDirectory(DirOf(root, ""));
    CStdArray<CStdPath> sources;
    CStdArray<CStdPath> targets;
    sources.Add(DirOf(root, "Expanded"));
    targets.Add(DirOf(root, "Java"));
    converter.SetPathPrefixes(sources, targets);
    CJobConvert job;
    job.Init(&project, "\\Steps\\Convert\\", -1);
    job.SetIo("\\Dump\\", "\\Conversion\\", CKivOptionPath());
    job.SetConverterThread(&languages, &hm, &converter, TORVA_LANGUAGE_COBOL, true);
    job.SetThreadCount(threads);
    const bool ok = job.Run() == KIVJOB_SUCCESS;
    CKivRunTimeInfo::GetShell().ResetShell();
    return ok;
}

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

// Seconds per run in this run, by kind of row, threads and models.
std::map<std::tuple<EKind, int, int>, double> g_seconds;

void Measure(benchmark::State& state, EKind kind)
{
    const int threads = static_cast<int>(state.range(0));
    const int models = static_cast<int>(state.range(1));
    double total = 0.0, busy = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        static int generation = 0;
        const std::string root = CWorkspace::Get({kind, models, kind == EKind::FirstUse ? ++generation : 0}).Root();
        if (kind == EKind::FirstUse)
            malloc_trim(0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessorSeconds();
        if (!RunConversion(root, threads))
        {
            state.SkipWithError("the conversion job failed");
            return;
        }
        total += Since(start);
        busy += ProcessorSeconds() - cpuStart;
        ++runs;
    }
    const double perRun = total / runs;
    state.counters["models_per_second"] = models / perRun;
    state.counters["busy_cores"] = busy / total;
    g_seconds[{kind, threads, models}] = perRun;
    const auto single = g_seconds.find({kind, 1, models});
    if (threads > 1 && single != g_seconds.end())
    {
        state.counters["speedup"] = single->second / perRun;
        state.counters["cores"] = CStdThread::GetProcessorCount();
    }
}

void BM_ConvertWarm(benchmark::State& state)
{
    Measure(state, EKind::Warm);
}

void BM_ConvertFirstUse(benchmark::State& state)
{
    Measure(state, EKind::FirstUse);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    const int cores = CStdThread::GetProcessorCount();
    for (int models : {125, 2000})
        for (int threads : {1, cores})
            b->Args({threads, models});
}

// ---- independent processes: the ceiling -------------------------------------------------

const char kOneConversion[] = "--one-conversion";

// A child of BM_ConvertIndependent: one share's warm-up and timed run.
int RunOneConversion(const std::string& root, long long startNs)
{
    return bench::RunTimedShare(kOneConversion, root, startNs, [&root](bool) { return RunConversion(root, 1); });
}

void BM_ConvertIndependent(benchmark::State& state)
{
    const int processes = static_cast<int>(state.range(0));
    const int models = static_cast<int>(state.range(1));
    std::vector<std::string> roots;
    int largestShare = 0;
    for (int t = 0; t < processes; ++t)
    {
        const int share = models / processes + (t < models % processes ? 1 : 0);
        largestShare = std::max(largestShare, share);
        roots.push_back(CWorkspace::Get({EKind::Share, share, t}).Root());
    }
    std::error_code error;
    const std::string self = fs::read_symlink("/proc/self/exe", error).string();
    if (error)
    {
        state.SkipWithError(("cannot find this executable: " + error.message()).c_str());
        return;
    }
    // Every process must be through its warm-up (starting, one run over its
    // share on a core the others use too) before the common start.
    const long long warmUpNs = 2000000000LL + 30000000LL * largestShare;
    double total = 0.0;
    double allCores = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        double span = 0.0;
        long long lateNs = 0;
        for (int attempt = 0; attempt < bench::kAttempts; ++attempt)
        {
            std::string failure;
            if (!bench::RunIndependentShares(self, kOneConversion, roots, warmUpNs, span, lateNs, failure))
            {
                state.SkipWithError(failure.c_str());
                return;
            }
            if (lateNs <= bench::kLateNs)
                break;
        }
        if (lateNs > bench::kLateNs)
        {
            state.SkipWithError("a conversion process started its timed run late in every try; the span would "
                                "be wrong");
            return;
        }
        state.SetIterationTime(span);
        total += span;
        ++runs;
        // The same models in this process on as many threads, now.
        const auto start = std::chrono::steady_clock::now();
        if (!RunConversion(CWorkspace::Get({EKind::Warm, models, 0}).Root(), processes))
        {
            state.SkipWithError("the conversion job failed");
            return;
        }
        allCores += Since(start);
    }
    const double perRun = total / runs;
    state.counters["models_per_second"] = models / perRun;
    state.counters["cores"] = CStdThread::GetProcessorCount();
    const auto single = g_seconds.find({EKind::Warm, 1, models});
    if (single != g_seconds.end() && single->second > 0.0)
        state.counters["ceiling"] = single->second / perRun;
    state.counters["all_cores_of_ceiling"] = total / allCores;
}

void Processes(benchmark::internal::Benchmark* b)
{
    for (int models : {125, 2000})
        b->Args({CStdThread::GetProcessorCount(), models});
}

} // namespace

BENCHMARK(BM_ConvertWarm)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ConvertFirstUse)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// After the warm rows: its ceiling needs their times.
BENCHMARK(BM_ConvertIndependent)->Apply(Processes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], kOneConversion) == 0)
    {
        char* end = nullptr;
        const long long startNs = argc == 4 ? std::strtoll(argv[3], &end, 10) : 0;
        if (argc != 4 || end == argv[3] || *end != '\0' || startNs <= 0)
        {
            std::fprintf(stderr, "usage: %s %s <root> <start-deadline-ns>\n", argv[0], kOneConversion);
            return 2;
        }
        try
        {
            return RunOneConversion(argv[2], startNs);
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "%s %s: %s\n", kOneConversion, argv[2], e.what());
            return 1;
        }
    }
    return bench::RunBenchmarks(argc, argv);
}
