// The workspace linking pass over generated models with cross-model
// references, at 500, 5,000 and 8,000 models: the time per reference should
// stay flat (within 1.5x from the smallest to the largest workspace).
//
// Every model is a program (a scope declaration PROGnnnnn) with a data item,
// a local reference to it and three calls to programs of other models. The
// pass loads, saves and unloads each model twice; the baseline does exactly
// that file work without linking, so the difference is the linking itself.
// "First" runs the pass on a freshly registered workspace, "Warm" runs it
// again on the linked one. BM_LinkNodesOnly's second argument gives every
// model that many references to names declared nowhere (a special
// register, a name of a missing copybook): each is searched for up to the
// workspace root, whose declarations are those of every model, and must not
// cost the size of the workspace.
#include "model/hyper/TorvaHyperModel.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/hyper/TorvaLinkerGlobal.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/kernel/TorvaModel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kCallsPerModel = 3;
constexpr int kReferencesPerModel = kCallsPerModel + 1;

class CBenchModel : public CTorvaModel
{
public:
    void GetSymbolNames(CStringArray& names) const override
    {
        for (const char* s : {"program", "data", "ref", "name"})
            names.Add(CStdString(s));
    }
    CTorvaModel* CreateModel() const override { return new CBenchModel(); }
    CTorvaModel* Clone() const override { return new CBenchModel(*this); }
};

class CBenchLanguage : public CTorvaLanguage
{
public:
    CBenchLanguage() : CTorvaLanguage(TORVA_LANGUAGE_COBOL, CStdString("Cobol"), -1) {}
    CTorvaLanguage* Clone() const override { return new CBenchLanguage(*this); }
    CTorvaModel* CreateModel() const override { return new CBenchModel(); }
};

std::string ProgramName(int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "PROG%05d", i);
    return text;
}

// A workspace of n generated models in its own temporary folder.
struct SBenchWorkspace
{
    std::filesystem::path dir;
    CTorvaHyperModel hm;

    explicit SBenchWorkspace(int n, int unresolved = 0)
    {
        // A memory file system where there is one, so that the disk of a
        // shared machine does not drown the figures.
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "migrix-hyperbench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        dir = pattern;
        hm.InitWorkspace(CStdPath(CStdString(dir.string()), true));
        CTorvaLanguageMgr mgr;
        mgr.Add(CBenchLanguage());
        hm.SetLanguageMgr(mgr);
        for (int i = 0; i < n; ++i)
        {
            CBenchModel m;
            const std::string source = (dir / (ProgramName(i) + ".cbl")).string();
            m.Init(CStdString(source));
            m.SetLanguageIndex(0);
            const int program = m.CreateScopeDeclaration(-1, 0);
            m.CreateIdentifier(program, ProgramName(i).c_str(), 3);
            const int data = m.CreateDeclaration(program, 1);
            m.CreateIdentifier(data, "WS-A", 3);
            const int ref = m.CreateReference(program, "WS-A", 2);
            m.LinkObject(ref, data);
            // Calls to programs far apart, so that every model is reached.
            const int targets[kCallsPerModel] = {(i + 1) % n, (i + n / 2 + 1) % n, (i * 7 + 3) % n};
            for (int t : targets)
                m.CreateReference(program, ProgramName(t).c_str(), 0);
            for (int u = 0; u < unresolved; ++u)
                m.CreateReference(program, ("NOWHERE" + std::to_string(u)).c_str(), 2);
            const int id = hm.AddModel(m, CStdPath(CStdString(source)));
            if (id < 0 || !hm.SaveModel(id) || !hm.UnloadModel(id))
                std::abort();
        }
    }
    ~SBenchWorkspace()
    {
        // Models still counted as changed are written now, not after the
        // folder is gone.
        hm.Reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    CTorvaHyperModel::ELinkResult Link()
    {
        CTorvaLinkerGlobal linker;
        linker.PrepareLanguages(hm.GetLanguageMgr(), hm.GetSymbolTable());
        return hm.LinkModels(linker, CStdPath(), false);
    }
    // The file work of the pass alone: every model read, saved and unloaded,
    // twice.
    void ReadAndSaveAll()
    {
        for (int loop = 0; loop < 2; ++loop)
        {
            for (int id = 0; id < hm.GetModelCount(); ++id)
            {
                if (!hm.ReadModel(id, false) || !hm.SaveModel(id) || !hm.UnloadModel(id))
                    std::abort();
            }
        }
    }
};

void Report(benchmark::State& state, int models, int unresolved = 0);

// The view work of the first loop alone, with every model in memory: the
// nodes each model adds are linked and removed again. This is the part
// whose cost could grow with the size of the workspace.
void BM_LinkNodesOnly(benchmark::State& state)
{
    const int models = static_cast<int>(state.range(0));
    const int unresolved = static_cast<int>(state.range(1));
    SBenchWorkspace ws(models, unresolved);
    for (int id = 0; id < models; ++id)
    {
        if (!ws.hm.ReadModel(id, false))
            std::abort();
    }
    CTorvaLinkerGlobal linker;
    linker.PrepareLanguages(ws.hm.GetLanguageMgr(), ws.hm.GetSymbolTable());
    CTorvaLinkerView& view = *ws.hm.GetLinkerView();
    linker.Link(&view);
    CTorvaHyperModel::CObjectNodeMap map;
    CStdArray<int> added;
    long long linked = 0;
    for (auto _ : state)
    {
        // As in the pass: the map is made once, and keeps the entries of
        // the nodes removed after each model.
        CTorvaHyperModel::BuildObjectNodeMap(view, map);
        for (int id = 0; id < models; ++id)
        {
            ws.hm.AddModelNodes(id, map, added);
            linker.LinkNodeList(&view, added);
            for (int i = added.GetSize() - 1; i >= 0; --i)
            {
                linked += view.GetNodeConst(added[i]).HasDeclaration() ? 1 : 0;
                view.RemoveNode(added[i]);
            }
        }
    }
    if (linked != static_cast<long long>(state.iterations()) * models * kReferencesPerModel)
        state.SkipWithError(("not every reference was linked: " + std::to_string(linked)).c_str());
    Report(state, models, unresolved);
}

void Report(benchmark::State& state, int models, int unresolved)
{
    const double refs = static_cast<double>(models) * (kReferencesPerModel + unresolved);
    state.counters["refs"] = refs;
    state.counters["ns_per_ref"] =
        benchmark::Counter(refs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LinkFirst(benchmark::State& state)
{
    const int models = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto ws = std::make_unique<SBenchWorkspace>(models);
        state.ResumeTiming();
        if (ws->Link() != CTorvaHyperModel::ELinkResult::Done)
            state.SkipWithError("linking failed");
        state.PauseTiming();
        ws.reset();
        state.ResumeTiming();
    }
    Report(state, models);
}

void BM_LinkWarm(benchmark::State& state)
{
    const int models = static_cast<int>(state.range(0));
    SBenchWorkspace ws(models);
    if (ws.Link() != CTorvaHyperModel::ELinkResult::Done)
        state.SkipWithError("linking failed");
    for (auto _ : state)
    {
        if (ws.Link() != CTorvaHyperModel::ELinkResult::Done)
            state.SkipWithError("linking failed");
    }
    Report(state, models);
}

// Baseline: the same loads and saves without linking.
void BM_BaselineReadSave(benchmark::State& state)
{
    const int models = static_cast<int>(state.range(0));
    SBenchWorkspace ws(models);
    for (auto _ : state)
        ws.ReadAndSaveAll();
    Report(state, models);
}

} // namespace

BENCHMARK(BM_LinkNodesOnly)
    ->Args({500, 0})
    ->Args({5000, 0})
    ->Args({8000, 0})
    ->Args({500, 2})
    ->Args({5000, 2})
    ->Args({8000, 2})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReadSave)->Arg(500)->Arg(5000)->Arg(8000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkFirst)->Arg(500)->Arg(5000)->Arg(8000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkWarm)->Arg(500)->Arg(5000)->Arg(8000)->Iterations(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
