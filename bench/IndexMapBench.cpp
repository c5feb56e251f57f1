// Index map edits on generated programs of 10k, 100k and 1M lines, at one
// edit per five lines (the density of a program whose marked tokens, REPLACE
// operands and COPY statements a preprocessor expands). The counter
// "time_per_line" must stay flat across the sizes: an edit may not cost time
// in proportion to the size of the map. Each size runs as first use (second
// argument 1: memory given back to the system before every pass) and warm
// (0: freed blocks stay in the process, as in a preprocess worker).
#include "preprocessor/QuarnIndexMap.h"
#include "preprocessor/QuarnReplacement.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <filesystem>
#include <string>

namespace {

// 32 characters a line; every fifth line carries something to edit.
std::string MakeProgram(int lines)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 32);
    for (int i = 0; i < lines; ++i)
    {
        switch (i % 5)
        {
        case 0:
            text += "       MOVE A TO B.  XTOKEN    \n"; // marked token at 21
            break;
        case 2:
            text += "       COPY MEMBER.            \n"; // statement at 7, 12 long
            break;
        case 4:
            text += "       ADD OLDNAME TO TOTAL.   \n"; // REPLACE operand at 11
            break;
        default:
            text += "       DISPLAY 'HELLO WORLD'.  \n";
            break;
        }
    }
    return text;
}

CStdPath BasePath()
{
    return CStdPath(CStdString((std::filesystem::temp_directory_path().string() + "/").c_str()));
}

void SetPerLine(benchmark::State& state, int lines)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * lines);
    state.counters["time_per_line"] = benchmark::Counter(
        static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The base preprocessor's road: replacement pairs applied in source mode.
void BM_SourceEdits(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const CStdString program(MakeProgram(lines));
    CQuarnIndexMap member;
    member.SetBasePath(BasePath());
    member.Create(CStdPath("MEMBER.cpy"), "       01 MEMBER-REC PIC X(10).\n");

    CQuarnReplacementArray tokens;      // one pair per marked token
    CQuarnReplacementArray copies;      // COPY statements replaced by the member
    CQuarnReplacementArray breaks;      // line break where each statement began
    CQuarnReplacementArray replaces;    // a REPLACE operand, scanned over the text
    tokens.SetSize(lines / 5 + 1);
    int nTokens = 0;
    for (int i = 0; i < lines; i += 5)
        tokens[nTokens++].SetSourceAt(i * 32 + 21, "XTOKEN");
    tokens.SetSize(nTokens);
    int nCopies = 0;
    copies.SetSize(lines / 5 + 1);
    breaks.SetSize(lines / 5 + 1);
    for (int i = 2; i < lines; i += 5)
    {
        copies[nCopies].SetSourceMapAt(i * 32 + 7, "COPY MEMBER.", &member);
        breaks[nCopies++].SetInsertAt(i * 32 + 7, "\n", "PROG.cbl", -1);
    }
    copies.SetSize(nCopies);
    breaks.SetSize(nCopies);
    CQuarnReplacement operand;
    operand.SetPair("OLDNAME", "NEW-NAME", "PROG.cbl", -1);
    operand.SetMatchMode(QUARN_MATCH_DELIMITED);
    replaces.Add(operand);

    auto expand = [&]() {
        CQuarnIndexMap map;
        map.SetBasePath(BasePath());
        map.Create(CStdPath("PROG.cbl"), program);
        const int n =
            map.ApplyReplacements(tokens, false, "PROG.cbl") + map.ApplyReplacements(replaces, false, "PROG.cbl") +
            map.ApplyReplacements(copies, false, "PROG.cbl") + map.ApplyReplacements(breaks, false, "PROG.cbl");
        benchmark::DoNotOptimize(map.GetExpText().GetLength());
        return n > 0;
    };
    // One expansion before timing: a worker has done others before.
    if (!expand())
        state.SkipWithError("edits failed");
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        expand();
    }
    SetPerLine(state, lines);
}

// The language preprocessors' road: edits in expanded positions, walking
// forward through the text.
void BM_ExpandedEdits(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const CStdString program(MakeProgram(lines));
    CQuarnIndexMap member;
    member.SetBasePath(BasePath());
    member.Create(CStdPath("MEMBER.cpy"), "       01 MEMBER-REC PIC X(10).\n");
    const int memberLength = member.GetExpLength();

    auto expand = [&]() {
        CQuarnIndexMap map;
        map.SetBasePath(BasePath());
        map.Create(CStdPath("PROG.cbl"), program);
        int delta = 0;
        int failures = 0;
        for (int i = 0; i < lines; i += 5)
        {
            const int line = i * 32 + delta;
            switch ((i / 5) % 4)
            {
            case 0: // remove the marked token
                failures += map.DeleteExp(line + 21, 6) ? 0 : 1;
                delta -= 6;
                break;
            case 1: // a text before the line
                failures += map.InsertExp(line, "      * INSERTED\n") ? 0 : 1;
                delta += 17;
                break;
            case 2: // rename a word
                failures += map.ReplaceExp(line + 7, 4, "SHOW") ? 0 : 1;
                break;
            default: // an included member in place of the line's end
                failures += map.ReplaceExp(line + 20, 12, member) ? 0 : 1;
                delta += memberLength - 12;
                break;
            }
        }
        benchmark::DoNotOptimize(map.GetExpText().GetLength());
        return failures == 0;
    };
    if (!expand())
        state.SkipWithError("edits failed");
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        expand();
    }
    SetPerLine(state, lines);
}

// The part every expansion pays whatever its edits: taking the source in
// and building the expanded text.
void BM_CreateOnly(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const CStdString program(MakeProgram(lines));
    auto expand = [&]() {
        CQuarnIndexMap map;
        map.SetBasePath(BasePath());
        map.Create(CStdPath("PROG.cbl"), program);
        benchmark::DoNotOptimize(map.GetExpText().GetLength());
    };
    expand();
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        expand();
    }
    SetPerLine(state, lines);
}

// Baseline of BM_CreateOnly in the same run: the three copies of the text
// that creation cannot do without, made with plain strings. The map keeps
// the source text, builds the expanded text from it, and GetExpText hands
// out a copy; at 10k lines the text (320 KB) stays in the cache, at 1M lines
// (32 MB) every copy goes to memory, so both rows grow alike with the size.
void BM_CreateOnlyBaseline(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const std::string program(MakeProgram(lines));
    auto copy = [&]() {
        std::string kept(program);
        std::string expanded;
        expanded.reserve(kept.size());
        expanded.append(kept);
        std::string handed(expanded);
        benchmark::DoNotOptimize(handed.data());
        benchmark::DoNotOptimize(kept.data());
    };
    copy();
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        copy();
    }
    SetPerLine(state, lines);
}

} // namespace

BENCHMARK(BM_CreateOnly)
    ->ArgsProduct({{10000, 100000, 1000000}, {bench::FIRST_USE, bench::WARM}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateOnlyBaseline)
    ->ArgsProduct({{10000, 100000, 1000000}, {bench::FIRST_USE, bench::WARM}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SourceEdits)
    ->ArgsProduct({{10000, 100000, 1000000}, {bench::FIRST_USE, bench::WARM}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandedEdits)
    ->ArgsProduct({{10000, 100000, 1000000}, {bench::FIRST_USE, bench::WARM}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // A preprocess worker expands file after file in one process, reusing
    // its memory. Keep freed blocks in the process here too, so that the
    // large sizes do not pay the system for fresh pages in every iteration
    // while the small ones reuse the heap.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return bench::RunBenchmarks(argc, argv);
}
