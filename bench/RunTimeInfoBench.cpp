// The run-time message store as the job workers use it: on one thread and on
// eight at once, so that the rows of a size show how the store scales.
//  - BM_StoreWorkers/T/N/K: T threads each treat N files (1,000 and 16,000,
//    16x apart); a file is four cancel polls and one warning with the file's
//    name (what the preprocess worker does for a file with a missing
//    copybook). Every iteration is a run of its own: a fresh store, which
//    keeps every message of the run. K is 0 for warm (the memory of the
//    last run reused) and 1 for first use (freed memory handed back to the
//    system before the run). Counters: "ns_per_message" over all threads,
//    and beside it "baseline_ns_per_message": the same messages, formatted
//    alike, appended to a vector under a plain mutex in the same iteration.
//  - BM_CancelPolls/polls:P/real_time/threads:T: cancel polls alone (every
//    worker loop and the tokenizer poll between files, batches and lines),
//    P polls a pass (1,000 and 16,000) on each of T threads (1 and 8);
//    beside it BM_CancelPollsBaseline with the same arguments: acquire
//    loads of a plain std::atomic<int>. Counters "time_per_poll" (on one
//    thread) and "polls_per_second" (over all threads).
#include "shell/core/KivRunTimeInfo.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Cancel polls per file: the worker loop, the preprocessor, the tokenizer
// and the report reader each look once.
constexpr int kPollsPerFile = 4;

// Seconds T threads take to treat N files each with treat(thread, file).
template <class Treat>
double RunThreads(int threads, int files, Treat treat)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&treat, t, files] {
            for (int f = 0; f < files; ++f)
                treat(t, f);
        });
    for (std::thread& worker : workers)
        worker.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StoreWorkers(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int files = static_cast<int>(state.range(1));
    const bool bFirstUse = state.range(2) == bench::FIRST_USE;
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    double ours = 0.0, plain = 0.0;
    for (auto _ : state)
    {
        store.ResetShell();
        if (bFirstUse)
            malloc_trim(0);
        store.StartApplication(1);
        store.StartJob("Preprocess");
        const double seconds = RunThreads(threads, files, [&store](int t, int f) {
            int nCancelled = 0;
            for (int p = 0; p < kPollsPerFile; ++p)
                nCancelled += store.IsCancelRequested() ? 1 : 0;
            benchmark::DoNotOptimize(nCancelled);
            store.Warning("Copybook 'CPY%03d' of 'PROG%02d%05d.cbl' not found", f % 20, t, f);
        });
        state.SetIterationTime(seconds);
        ours += seconds;

        // The baseline: the same texts into a vector under one mutex.
        std::mutex mutex;
        std::vector<std::string> messages;
        if (bFirstUse)
            malloc_trim(0);
        plain += RunThreads(threads, files, [&](int t, int f) {
            char text[96];
            std::snprintf(text, sizeof text, "Copybook 'CPY%03d' of 'PROG%02d%05d.cbl' not found", f % 20, t, f);
            std::lock_guard<std::mutex> lock(mutex);
            messages.emplace_back(text);
        });
    }
    const double messages = static_cast<double>(state.iterations()) * threads * files;
    state.counters["ns_per_message"] = ours * 1e9 / messages;
    state.counters["baseline_ns_per_message"] = plain * 1e9 / messages;
    store.ResetShell();
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int kind : {bench::WARM, bench::FIRST_USE})
        for (int threads : {1, 8})
            for (int files : {1000, 16000})
                b->Args({threads, files, kind});
}
BENCHMARK(BM_StoreWorkers)->Apply(Sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

// A pass of polls on each thread; "polls_per_second" over all threads and
// "time_per_poll" on one thread (a pass's time over its polls).
template <class Poll>
void PollPasses(benchmark::State& state, Poll poll)
{
    const int polls = static_cast<int>(state.range(0));
    int nCancelled = 0;
    for (auto _ : state)
    {
        for (int p = 0; p < polls; ++p)
            nCancelled += poll() ? 1 : 0;
    }
    benchmark::DoNotOptimize(nCancelled);
    const double done = static_cast<double>(state.iterations()) * polls;
    state.counters["polls_per_second"] = benchmark::Counter(done, benchmark::Counter::kIsRate);
    state.counters["time_per_poll"] = benchmark::Counter(
        done, benchmark::Counter::kIsRate | benchmark::Counter::kAvgThreads | benchmark::Counter::kInvert);
}

void BM_CancelPolls(benchmark::State& state)
{
    const CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    PollPasses(state, [&store] { return store.IsCancelRequested(); });
}

// The baseline: the same number of acquire loads of a plain atomic run state
// on the same threads, what a poll cannot do with less.
std::atomic<int> g_baselineRunState{0};

void BM_CancelPollsBaseline(benchmark::State& state)
{
    PollPasses(state, [] { return g_baselineRunState.load(std::memory_order_acquire) == 1; });
}

// 1,000 and 16,000 polls a pass, on one thread and on eight.
void PollSizes(benchmark::internal::Benchmark* b)
{
    b->ArgName("polls")->Arg(1000)->Arg(16000)->Threads(1)->Threads(8)->UseRealTime();
}
BENCHMARK(BM_CancelPolls)->Apply(PollSizes);
BENCHMARK(BM_CancelPollsBaseline)->Apply(PollSizes);

} // namespace

BENCHMARK_MAIN();
