// Pattern search with line-offset terms over a text of 160,000 characters,
// once as a single line and once as lines of some 80 characters. A line-offset
// term tests the column of a position within its line, so a matcher that looks
// for the line's ends anew on every try costs in proportion to the line length
// per position: on the single line that shows as a time far above the
// multi-line one. Both should stay close to each other and grow linearly.
//  - BM_FindOneLine/i, BM_FindManyLines/i: every match of pattern i, by
//    Find after Find from position 1 through the end of the text.
//  - BM_FindOneLineScaling/N: the lone `<` on a single line of N characters;
//    the time per byte must stay flat.
//  - BM_FindFirstUse/N/F: pattern 0 over the many-line text of N characters
//    (10,000 and 160,000), with a pattern compiled for the pass after the
//    memory went back to the system (F = 1) or compiled once (F = 0).
#include "parser/RumaRegEx.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

constexpr int kTextSize = 160 * 1000;

// Index, pattern and what the search meets on the texts below.
const char* const kPatterns[] = {
    "<",               // column 0: only the start of each later line
    "$",               // the end of the first line
    "\"//\"&$",        // a comment through the end of its line
    "<7,>Z",           // a letter that never occurs, at column 7 or later
    "<0,1000000>Z",    // the same with a wide column range
    "^\"PROC\"&$",     // a line that starts with PROC: occurs nowhere
};

// Words, blanks and one "//" near the start; line feeds every ~80
// characters unless the text is a single line.
std::string MakeText(int size, bool bOneLine)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(size) + 100);
    text += "   // a comment that runs on ";
    uint32_t seed = 12345;
    int column = static_cast<int>(text.size());
    while (static_cast<int>(text.size()) < size)
    {
        seed = seed * 1664525u + 1013904223u;
        const int word = 2 + static_cast<int>((seed >> 10) % 9);
        for (int i = 0; i < word; ++i)
            text += static_cast<char>('a' + (seed >> (i + 3)) % 26);
        column += word;
        if (!bOneLine && column > 72)
        {
            text += '\n';
            column = 0;
        }
        else
        {
            text += ' ';
            ++column;
        }
    }
    text.resize(static_cast<std::size_t>(size));
    return text;
}

const CStdString& OneLine()
{
    static const CStdString text(MakeText(kTextSize, true).c_str());
    return text;
}

const CStdString& ManyLines()
{
    static const CStdString text(MakeText(kTextSize, false).c_str());
    return text;
}

void RunFind(benchmark::State& state, const CStdString& text, const char* pattern)
{
    const CRumaRegEx rx(pattern);
    int64_t matches = 0;
    for (auto _ : state)
    {
        matches = 0;
        int start = 1;
        int length = 0;
        while (start < text.GetLength() && rx.Find(text, start, length))
        {
            ++matches;
            start += length > 0 ? length : 1;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
    state.counters["matches"] = static_cast<double>(matches);
    state.SetLabel(pattern);
}

void BM_FindOneLine(benchmark::State& state)
{
    RunFind(state, OneLine(), kPatterns[state.range(0)]);
}

void BM_FindManyLines(benchmark::State& state)
{
    RunFind(state, ManyLines(), kPatterns[state.range(0)]);
}

void BM_FindOneLineScaling(benchmark::State& state)
{
    const CStdString text(MakeText(static_cast<int>(state.range(0)), true).c_str());
    RunFind(state, text, "<");
}

void BM_FindFirstUse(benchmark::State& state)
{
    const CStdString text(MakeText(static_cast<int>(state.range(0)), false).c_str());
    const bool bFirstUse = state.range(1) == bench::FIRST_USE;
    const CRumaRegEx compiled(kPatterns[0]);
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        const CRumaRegEx fresh(bFirstUse ? kPatterns[0] : "x");
        const CRumaRegEx& rx = bFirstUse ? fresh : compiled;
        int64_t matches = 0;
        int start = 1;
        int length = 0;
        while (start < text.GetLength() && rx.Find(text, start, length))
        {
            ++matches;
            start += length > 0 ? length : 1;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
    bench::SetPerUnit(state, text.GetLength(), "byte");
}

constexpr int kPatternCount = static_cast<int>(sizeof kPatterns / sizeof *kPatterns);

} // namespace

BENCHMARK(BM_FindOneLine)->DenseRange(0, kPatternCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindManyLines)->DenseRange(0, kPatternCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindOneLineScaling)->RangeMultiplier(4)->Range(10 * 1000, 640 * 1000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FindFirstUse)
    ->ArgsProduct({{10 * 1000, 160 * 1000}, {bench::FIRST_USE, bench::WARM}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
