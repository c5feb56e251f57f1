// Validating a generated model against a model definition of 200 rules, at
// two model sizes 16 times apart (62,520 and 999,901 objects). The time per
// object must not grow with the size of the model: every root rule reaches
// its objects through the user list of its symbol (or of the symbols of its
// sub-name), never through a scan of the whole model per rule.
//
// Baseline, measured in the same run: a hand-written check of the same
// shape (root, paragraphs, statements with one literal each) that walks
// the model once and compares symbol ids, kinds and values directly.
//
// Machine noise aside, the time per object of both sizes differs by what the
// memory hierarchy adds once the model (hundreds of megabytes at the larger
// size) no longer fits the caches; the baseline shows that share. The
// steps_per_object counter shows the algorithm's share, which is constant.
//
// "First" is a batch run meeting the work cold: a copy of the built
// interpreter reads the definition text, then validates the model once.
// "Warm" validates the same model again and again with one interpreter.
#include "model/hyper/TorvaMdlInterpreter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kStatementsPerParagraph = 50; // each with one literal: 101 objects per paragraph
constexpr int kStatementSymbols = 197;      // one root rule each; with [root], "para" and stmt: 200 rules

class CBenchModel : public CTorvaModel
{
};

// program( para( s<k>::stat( lit=<"v<k>"> ) x 50 ) x paragraphs )
void BuildModel(CTorvaModel& m, int paragraphs)
{
    m.Init("bench");
    const int root = m.CreateDefinitionByName(-1, "program", "");
    int k = 0;
    for (int p = 0; p < paragraphs; ++p)
    {
        const int para = m.CreateDefinitionByName(root, "para", "");
        for (int s = 0; s < kStatementsPerParagraph; ++s, k = (k + 1) % kStatementSymbols)
        {
            const std::string name = "s" + std::to_string(k);
            const int stat = m.CreateDefinitionByName(para, name.c_str(), "stat");
            m.CreateValueByName(stat, ("v" + std::to_string(k % 2)).c_str(), "lit", "");
        }
    }
}

CStdString Definition()
{
    std::string text = "[root]: \"program\"(\"para\"*);\n\"para\": _(stmt*);\nstmt: \"_::stat\";\n";
    for (int k = 0; k < kStatementSymbols; ++k)
        text += "\"s" + std::to_string(k) + "::stat\": _(\"lit=\"<\"v0\" | \"v1\">);\n";
    return CStdString(text);
}

const CTorvaMdlInterpreter& BuiltInterpreter()
{
    static const CTorvaMdlInterpreter built = [] {
        CTorvaMdlInterpreter interpreter;
        interpreter.CreateParser();
        return interpreter;
    }();
    return built;
}

int Paragraphs(const benchmark::State& state)
{
    return static_cast<int>(state.range(0));
}

void SetCounters(benchmark::State& state, const CTorvaModel& model, long long steps = 0)
{
    state.counters["objects"] = model.GetObjectCount();
    // Elements and objects matched per object of the model: the algorithm's
    // share of the time, free of the machine's cache sizes.
    if (steps > 0)
        state.counters["steps_per_object"] = static_cast<double>(steps) / model.GetObjectCount();
    state.counters["time_per_object"] =
        benchmark::Counter(static_cast<double>(model.GetObjectCount()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ValidateFirst(benchmark::State& state)
{
    CBenchModel model;
    BuildModel(model, Paragraphs(state));
    const CStdString text = Definition();
    long long steps = 0;
    for (auto _ : state)
    {
        CTorvaMdlInterpreter interpreter(BuiltInterpreter());
        if (!interpreter.ParseMdl(text) || !interpreter.Validate(&model))
            state.SkipWithError(interpreter.GetMessage().GetString());
        steps = interpreter.GetMatchSteps();
    }
    SetCounters(state, model, steps);
}

void BM_ValidateWarm(benchmark::State& state)
{
    CBenchModel model;
    BuildModel(model, Paragraphs(state));
    CTorvaMdlInterpreter interpreter(BuiltInterpreter());
    if (!interpreter.ParseMdl(Definition()))
        state.SkipWithError(interpreter.GetMessage().GetString());
    for (auto _ : state)
    {
        if (!interpreter.Validate(&model))
            state.SkipWithError(interpreter.GetMessage().GetString());
    }
    SetCounters(state, model, interpreter.GetMatchSteps());
}

// The same checks written by hand over the object records.
bool HandCheck(const CTorvaModel& m, int program, int para, int lit, int v0, int v1, const CStdArray<int>& stats)
{
    const CTorvaObject& root = m.GetObjectConst(m.GetRoot());
    if (root.GetSymbolId() != program)
        return false;
    for (int p : root.GetSubObjects())
    {
        const CTorvaObject& po = m.GetObjectConst(p);
        if (po.GetSymbolId() != para || po.GetKind() != TORVA_KIND_DEFINITION)
            return false;
        for (int s : po.GetSubObjects())
        {
            const CTorvaObject& so = m.GetObjectConst(s);
            const int sym = so.GetSymbolId();
            if (sym < 0 || sym >= stats.GetSize() || stats[sym] == 0 || so.GetSubObjectCount() != 1)
                return false;
            const CTorvaObject& lo = m.GetObjectConst(so.GetSubObject(0));
            if (lo.GetSymbolId() != lit || !lo.IsNormalValue() || (lo.GetValueId() != v0 && lo.GetValueId() != v1))
                return false;
        }
    }
    return true;
}

void BM_HandCheckBaseline(benchmark::State& state)
{
    CBenchModel model;
    BuildModel(model, Paragraphs(state));
    const CTorvaSymbolTable& symbols = model.GetSymbolTable();
    CStdArray<int> stats;
    for (int s = 0; s < symbols.GetCount(); ++s)
        stats.Add(symbols.GetSubname(s) == "stat" ? 1 : 0);
    const int program = symbols.FindSymbol("program", "");
    const int para = symbols.FindSymbol("para", "");
    const int lit = symbols.FindSymbol("lit", "");
    const int v0 = model.GetValueTable().FindValue("v0");
    const int v1 = model.GetValueTable().FindValue("v1");
    for (auto _ : state)
    {
        if (!HandCheck(model, program, para, lit, v0, v1, stats))
            state.SkipWithError("hand check failed");
    }
    SetCounters(state, model);
}

// 619 and 9,900 paragraphs: 62,520 and 999,901 objects.
BENCHMARK(BM_HandCheckBaseline)->Arg(619)->Arg(9900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateFirst)->Arg(619)->Arg(9900)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ValidateWarm)->Arg(619)->Arg(9900)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
