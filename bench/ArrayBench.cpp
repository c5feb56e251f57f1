// Appending one element at a time to CStdArray beside std::vector in the same
// run, at 256k and 4M elements (16x apart): the time per element must stay
// flat, and CStdArray<int> must stay within 3x of std::vector<int>.
//  - first use: a fresh array per pass, after the allocator has given freed
//    memory back to the system, so every page is touched for the first time
//    (what a batch run sees for every new file);
//  - warm: one array emptied (keeping its block) and filled again.
// Token-sized records (six ints, plain) are appended the same way.
#include "base/StdArray.h"
#include "parser/RumaTokenStream.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <vector>

namespace {

// Frees what the allocator keeps, outside the timed part.
void ColdStart(benchmark::State& state)
{
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

void SetCounters(benchmark::State& state, int n)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
    state.counters["time_per_item"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_VectorIntFirstUse(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        ColdStart(state);
        std::vector<int> v;
        for (int i = 0; i < n; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    SetCounters(state, n);
}

void BM_ArrayIntFirstUse(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        ColdStart(state);
        CStdArray<int> a;
        for (int i = 0; i < n; ++i)
            a.Add(i);
        benchmark::DoNotOptimize(a.GetData());
    }
    SetCounters(state, n);
}

void BM_VectorIntWarm(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<int> v;
    for (auto _ : state)
    {
        v.clear();
        for (int i = 0; i < n; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    SetCounters(state, n);
}

void BM_ArrayIntWarm(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CStdArray<int> a;
    for (auto _ : state)
    {
        a.RemoveAt(0, a.GetSize());
        for (int i = 0; i < n; ++i)
            a.Add(i);
        benchmark::DoNotOptimize(a.GetData());
    }
    SetCounters(state, n);
}

CRumaTokElm Token(int i)
{
    CRumaTokElm t;
    t.idToken = i & 31;
    t.iOffset = i * 6;
    t.nLength = 5;
    t.iLine = i / 8;
    t.iEndLine = i / 8;
    t.iColumn = (i % 8) * 6;
    return t;
}

void BM_VectorTokenFirstUse(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        ColdStart(state);
        std::vector<CRumaTokElm> v;
        for (int i = 0; i < n; ++i)
            v.push_back(Token(i));
        benchmark::DoNotOptimize(v.data());
    }
    SetCounters(state, n);
}

void BM_ArrayTokenFirstUse(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        ColdStart(state);
        CStdArray<CRumaTokElm> a;
        for (int i = 0; i < n; ++i)
            a.Add(Token(i));
        benchmark::DoNotOptimize(a.GetData());
    }
    SetCounters(state, n);
}

} // namespace

BENCHMARK(BM_VectorIntFirstUse)->Arg(1 << 18)->Arg(1 << 22)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayIntFirstUse)->Arg(1 << 18)->Arg(1 << 22)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorIntWarm)->Arg(1 << 18)->Arg(1 << 22)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayIntWarm)->Arg(1 << 18)->Arg(1 << 22)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorTokenFirstUse)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayTokenFirstUse)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
