// The taking order of the preprocess job's work queue when it spreads the
// sources over their folders (SJobWorkQueue::SpreadOverFolders), on an uneven
// portfolio: N one-file folders beside one folder of N files, N = 1,000 and
// 16,000 (16x apart). Every item must cost about the same at both sizes
// ("time_per_item" flat): an order made round by round over every folder
// grows with folders x largest folder instead.
// Beside it, BM_SpreadBaselineGroupByFolder: the same paths grouped by their
// folder's text in a hash map, in list order, the least any order by folder
// does per item. Both as first use (second argument 1: freed memory given
// back to the system before every pass) and warm (0).
#include "jobs/JobWorkQueue.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The big folder's files first, then the one-file folders, as a scan that
// lists folder after folder gives them.
CStdArray<CStdPath> UnevenPortfolio(int n)
{
    CStdArray<CStdPath> items;
    for (int i = 0; i < n; ++i)
        items.Add(CStdPath(CStdString::StdFormat("\\src\\big\\P%05d.cbl", i)));
    for (int i = 0; i < n; ++i)
        items.Add(CStdPath(CStdString::StdFormat("\\src\\f%05d\\P.cbl", i)));
    return items;
}

void BM_SpreadOverFolders(benchmark::State& state)
{
    const CStdArray<CStdPath> items = UnevenPortfolio(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        const CStdArray<int> order = SJobWorkQueue::SpreadOverFolders(items);
        benchmark::DoNotOptimize(order.GetData());
    }
    bench::SetPerUnit(state, items.GetSize(), "item");
}
BENCHMARK(BM_SpreadOverFolders)
    ->ArgsProduct({{1000, 16000}, {bench::FIRST_USE, bench::WARM}})
    ->Unit(benchmark::kMillisecond);

void BM_SpreadBaselineGroupByFolder(benchmark::State& state)
{
    const CStdArray<CStdPath> items = UnevenPortfolio(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        std::unordered_map<std::string, std::vector<int>> folders;
        for (int i = 0; i < items.GetSize(); ++i)
            folders[items[i].GetDirectory().Str()].push_back(i);
        benchmark::DoNotOptimize(folders.size());
    }
    bench::SetPerUnit(state, items.GetSize(), "item");
}
BENCHMARK(BM_SpreadBaselineGroupByFolder)
    ->ArgsProduct({{1000, 16000}, {bench::FIRST_USE, bench::WARM}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
