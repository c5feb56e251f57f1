// The run-time message store as the job workers use it: on one thread and on
// eight at once, so that the two rows of a size show how the store scales.
//  - BM_StoreWorkers/threads:T: each of T threads treats files; a file is
//    four cancel polls and one warning with the file's name (what the
//    preprocess worker does for a file with a missing copybook). The store
//    is emptied before each measurement; its messages stay until the next
//    (a run keeps all of its messages), so the time is kept short.
//    Counter "messages_per_second" over all threads.
//  - BM_CancelPolls/threads:T: cancel polls alone (every worker loop and the
//    tokenizer poll between files, batches and lines).
#include "shell/core/KivRunTimeInfo.h"

#include <benchmark/benchmark.h>

namespace {

// Cancel polls per file: the worker loop, the preprocessor, the tokenizer
// and the report reader each look once.
constexpr int kPollsPerFile = 4;

void BM_StoreWorkers(benchmark::State& state)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    if (state.thread_index() == 0)
    {
        store.ResetShell();
        store.StartApplication(1);
        store.StartJob("Preprocess");
    }
    int nFile = 0;
    int nCancelled = 0;
    for (auto _ : state)
    {
        for (int p = 0; p < kPollsPerFile; ++p)
            nCancelled += store.IsCancelRequested() ? 1 : 0;
        store.Warning("Copybook 'CPY%03d' of 'PROG%05d.cbl' not found", nFile % 20, nFile);
        ++nFile;
    }
    benchmark::DoNotOptimize(nCancelled);
    state.counters["messages_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// A quarter second bounds the messages a measurement leaves in the store.
BENCHMARK(BM_StoreWorkers)->Threads(1)->Threads(8)->UseRealTime()->MinTime(0.25);

void BM_CancelPolls(benchmark::State& state)
{
    const CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    int nCancelled = 0;
    for (auto _ : state)
        nCancelled += store.IsCancelRequested() ? 1 : 0;
    benchmark::DoNotOptimize(nCancelled);
    state.counters["polls_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CancelPolls)->Threads(1)->Threads(8)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
