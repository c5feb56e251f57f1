// Helpers shared by the benchmarks.
//
// A batch run meets most of its work for the first time: every file is new,
// and the memory for it has not been touched yet. Benchmarks therefore report
// two figures for the same work:
//  - first use: the allocator gives its freed memory back to the system
//    before every timed pass (outside the timing), so the pass pays for
//    touching fresh pages as a new file would;
//  - warm: the same objects and memory are used pass after pass.
// Sizes are chosen at least 16 times apart, and a per-unit time counter shows
// whether the cost stays flat with the size.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>

namespace bench {

// The second argument of the benchmarks that report both figures.
enum : int
{
    WARM = 0,
    FIRST_USE = 1
};

// Gives freed memory back to the system, outside the timed part.
inline void ColdStart(benchmark::State& state)
{
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

// ColdStart when the benchmark's second argument asks for first use.
inline void MaybeColdStart(benchmark::State& state)
{
    if (state.range(1) == FIRST_USE)
        ColdStart(state);
}

// "time_per_<unit>": time of one pass divided by the units of one pass, and
// the units per second.
inline void SetPerUnit(benchmark::State& state, double units, const char* unit)
{
    state.SetItemsProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * units));
    state.counters[std::string("time_per_") + unit] =
        benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The processor seconds the process has used so far, in user and in system
// mode.
inline void ProcessorSeconds(double& user, double& system)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    user = static_cast<double>(usage.ru_utime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec);
    system = static_cast<double>(usage.ru_stime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_stime.tv_usec);
}

// The usual benchmark main after a benchmark's own preparations.
inline int RunBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
