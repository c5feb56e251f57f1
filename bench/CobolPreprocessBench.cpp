// The COBOL preprocessor on generated fixed-format programs of 10k, 100k and
// 320k lines (the expansion of a 500k-line program of this shape passes the
// index map's node bound on one program and is given up): sequence numbers and text beyond column 72, comment lines,
// continued literals, a COPY statement every 40 lines (eight copybooks, every
// third COPY with REPLACING), one REPLACE statement; the expanded text and
// its index map are written as the preprocess job writes them, beside the
// program.
//
//  - BM_CobolPreprocessWarm/N: a configured preprocessor, one program per
//    iteration (the job's workers after their first file).
//  - BM_CobolPreprocessFirstUse/N: a new preprocessor per iteration that
//    first loads the "CobolPre" grammar (the first file of a run), on a
//    heap that has given its free blocks back to the system.
//  - BM_CobcE/N, the baseline: GnuCOBOL's preprocessor ("cobc -E") on the
//    same files in the same run, started as a process per iteration.
//
// Counters: "lines_per_second" (program lines) and "time_per_line", which
// must stay flat across the sizes (within 1.5x). Both count processor time
// on one core, so that a busy machine does not blur them: the process's own
// for the preprocessor, the child's (user and system) for cobc. The
// system's part holds the copy of the outputs into the page cache (some
// 420 bytes a line, expanded text and index map): on a virtual machine that
// hands freed memory back to its host, the fresh pages of a half-million-line
// program's outputs cost several times more per byte than a small one's.
#include "base/StdProcess.h"
#include "languages/cobol/CobolPreprocessor.h"

#include <benchmark/benchmark.h>

#include "platform/HostMemory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kCopyEvery = 40; // a COPY statement every 40 lines
constexpr int kCopybooks = 8;
constexpr int kReplacingEvery = 3; // every third COPY has a REPLACING phrase

std::string Fixed(int number, char indicator, const std::string& text, const std::string& tail = std::string())
{
    char seq[8];
    std::snprintf(seq, sizeof seq, "%06d", number % 1000000);
    std::string line = std::string(seq) + indicator + text;
    if (!tail.empty())
    {
        line.resize(72, ' ');
        line += tail;
    }
    return line + "\n";
}

// A run directory with the copybooks and one program per size.
class Workload
{
public:
    static Workload& Get()
    {
        static Workload workload;
        return workload;
    }

    const std::string& Dir() const { return m_dir; }
    std::string Program(int lines)
    {
        auto it = m_programs.find(lines);
        if (it != m_programs.end())
            return it->second;
        const std::string path = m_dir + "/src/PROG" + std::to_string(lines) + ".cbl";
        std::ofstream out(path, std::ios::binary);
        out << Fixed(1, ' ', "IDENTIFICATION DIVISION.") << Fixed(2, ' ', "PROGRAM-ID. BIG.")
            << Fixed(3, ' ', "DATA DIVISION.") << Fixed(4, ' ', "WORKING-STORAGE SECTION.")
            << Fixed(5, ' ', "01 WS-A PIC X.") << Fixed(6, ' ', "    REPLACE ==OLD-VALUE== BY ==NEW-VALUE==.")
            << Fixed(7, ' ', "PROCEDURE DIVISION.");
        int copies = 0;
        for (int i = 8; i <= lines; ++i)
        {
            const std::string n = std::to_string(i % 997);
            if (i % kCopyEvery == 0)
            {
                const int book = copies % kCopybooks;
                if (copies % kReplacingEvery == 0)
                    out << Fixed(i, ' ',
                                 "    COPY CPY" + std::to_string(book) + " REPLACING ==(TAG)== BY ==WS-" + n + "==.");
                else
                    out << Fixed(i, ' ', "    COPY CPY" + std::to_string(book) + ".");
                ++copies;
            }
            else if (i % 17 == 0)
                out << Fixed(i, '*', "    COMMENT LINE " + n + " NAMING COPY XYZ.");
            else if (i % 29 == 0 && i % kCopyEvery > 5) // cobc -E trips over a continued literal soon after a COPY
                out << Fixed(i, ' ', "    DISPLAY 'A LONG LITERAL THAT IS CONTINUED ON THE NEXT LINE", "PROG" + n)
                    << Fixed(i, '-', "    'HERE' OLD-VALUE.");
            else
                out << Fixed(i, ' ', "    MOVE WS-FIELD-" + n + " TO WS-OUT-" + n + " OF REC-A.", "SEQ" + n);
        }
        return m_programs[lines] = path;
    }

private:
    Workload()
    {
        // The heaps as the program sets them up before its first job: the
        // preprocessor's buffers come from the reserved range, not from a
        // mapping of their own per program.
        host_memory::SetUpHeaps();
        m_dir =
            (std::filesystem::temp_directory_path() / ("migrix-cobol-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(m_dir + "/src");
        std::filesystem::create_directories(m_dir + "/inc");
        for (int k = 0; k < kCopybooks; ++k)
        {
            std::ofstream out(m_dir + "/inc/CPY" + std::to_string(k) + ".cpy", std::ios::binary);
            for (int l = 1; l <= 10; ++l)
                out << Fixed(l, ' ', "    05 (TAG)-F" + std::to_string(k) + "-" + std::to_string(l) + " PIC X(10).");
        }
    }
    ~Workload() { std::filesystem::remove_all(m_dir); }

    std::string m_dir;
    std::map<int, std::string> m_programs;
};

bool Configure(CCobolPreprocessor& pre)
{
    CStdArray<CStdString> dirs;
    dirs.Add(CStdString((Workload::Get().Dir() + "/inc").c_str()));
    if (!pre.Init(MIGRIX_GRAMMAR_DIR "/CobolPre", dirs, CStdPropValueTable(), false, true, true))
        return false;
    pre.SetBasePath(CStdPath(CStdString((Workload::Get().Dir() + "/").c_str())));
    return true;
}

// Every program writes its own outputs, as the preprocess job writes them:
// a run replaces the results of the same program, never those of another
// size (dropping the hundreds of megabytes of a half-million-line program's
// outputs is no part of preprocessing a small one).
bool RunOnce(CCobolPreprocessor& pre, const std::string& program)
{
    pre.ClearMessages();
    CStdPath source(program.c_str());
    const std::string out = program.substr(0, program.size() - 4) + "-OUT";
    return pre.Preprocess(source, CStdPath((out + ".exp").c_str()), CStdPath((out + ".ixm").c_str()));
}

void SetCounters(benchmark::State& state, int lines)
{
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["time_per_line"] = benchmark::Counter(
        static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CobolPreprocessWarm(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const std::string program = Workload::Get().Program(lines);
    CCobolPreprocessor pre;
    if (!Configure(pre))
    {
        state.SkipWithError(pre.GetMessage().GetString());
        return;
    }
    if (!RunOnce(pre, program))
    {
        state.SkipWithError(pre.GetMessage().GetString());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RunOnce(pre, program));
    SetCounters(state, lines);
}

void BM_CobolPreprocessFirstUse(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const std::string program = Workload::Get().Program(lines);
    for (auto _ : state)
    {
        // A fresh worker: the blocks that earlier programs left in the heap
        // go back to the system first, so that this one meets a cold heap.
        state.PauseTiming();
        host_memory::ReleaseFreedBlocks();
        state.ResumeTiming();
        auto pre = std::make_unique<CCobolPreprocessor>();
        if (!Configure(*pre) || !RunOnce(*pre, program))
        {
            state.SkipWithError(pre->GetMessage().GetString());
            return;
        }
    }
    SetCounters(state, lines);
}

void BM_CobcE(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const std::string program = Workload::Get().Program(lines);
    CStdString::CStringArray args;
    for (const std::string& arg : {std::string("cobc"), std::string("-E"), "-I" + Workload::Get().Dir() + "/inc",
                                   "-o" + Workload::Get().Dir() + "/src/OUT.cobc", program})
        args.Add(CStdString(arg.c_str()));
    const CStdProcessBuilder builder = CStdProcessBuilder().WithArguments(args);
    auto childSeconds = [] {
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    for (auto _ : state)
    {
        const double before = childSeconds();
        CStdProcess process = builder.Spawn();
        if (process.WaitForExitCode() != 0)
        {
            state.SkipWithError("cobc -E failed (is GnuCOBOL installed?)");
            return;
        }
        state.SetIterationTime(childSeconds() - before);
    }
    SetCounters(state, lines);
}

} // namespace

BENCHMARK(BM_CobolPreprocessWarm)->Arg(10000)->Arg(100000)->Arg(320000)->Unit(benchmark::kMillisecond);
// Every iteration is a first use; the smaller programs take more of them, so
// that their figures are not one short run's chance.
BENCHMARK(BM_CobolPreprocessFirstUse)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CobolPreprocessFirstUse)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_CobolPreprocessFirstUse)->Arg(320000)->Unit(benchmark::kMillisecond)->Iterations(2);
// Manual time: the child's processor time.
BENCHMARK(BM_CobcE)->Arg(10000)->Arg(100000)->Arg(320000)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
