// The machine's ceiling for a piece of work: the work split into one share
// per process, every process started on its own and told to begin its timed
// run at the same moment. A benchmark row measures the span from the first
// start to the last end; with nothing shared between the processes, it is
// what the machine gives for the work, the figure an all-cores run of the
// program is held against.
//
// The benchmark program runs itself once per share, with a mode argument
// (say "--one-run") followed by the share's folder and the start time; the
// child does one untimed warm-up run, waits for the start, runs again timed
// and writes "<start_ns> <end_ns>" to span.txt in its folder.
#pragma once

#include "base/StdProcess.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// The system-wide monotonic clock, in nanoseconds (the same in every process).
inline long long MonotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// The file of a share's folder that holds its timed span.
inline constexpr const char* kSpanFile = "span.txt";
// How late a process may start its timed run before the span means nothing.
inline constexpr long long kLateNs = 5000000;
// How often a round with a late start is run again before the row gives up.
inline constexpr int kAttempts = 5;
// How long before the start a waiting process stops sleeping and spins: a
// sleeping processor of a virtual machine can take milliseconds to wake up.
inline constexpr long long kSpinNs = 50000000;

// The child's part, in the process of one share: run(true) is the warm-up,
// run(false) the timed run started when the clock reaches startNs; each says
// whether the work succeeded. Returns the exit code: 0, or 1 when a run
// failed or the span could not be written (the reason on standard error,
// after the mode and the folder).
inline int RunTimedShare(const char* mode, const std::string& root, long long startNs,
                         const std::function<bool(bool bWarmUp)>& run)
{
    if (!run(true))
    {
        std::fprintf(stderr, "%s %s: the warm-up run failed\n", mode, root.c_str());
        return 1;
    }
    if (MonotonicNs() > startNs)
        std::fprintf(stderr, "%s %s: the warm-up ended after the start time\n", mode, root.c_str());
    const long long wakeNs = startNs - kSpinNs;
    const timespec wake{static_cast<time_t>(wakeNs / 1000000000LL), static_cast<long>(wakeNs % 1000000000LL)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR)
    {
    }
    while (MonotonicNs() < startNs)
    {
    }
    const long long start = MonotonicNs();
    const bool ok = run(false);
    const long long end = MonotonicNs();
    if (!ok)
    {
        std::fprintf(stderr, "%s %s: the timed run failed\n", mode, root.c_str());
        return 1;
    }
    // The parent reads it only after this process has ended with 0.
    const std::filesystem::path span = std::filesystem::path(root) / kSpanFile;
    std::ofstream out(span, std::ios::binary | std::ios::trunc);
    out << start << ' ' << end << '\n';
    if (!out.flush())
    {
        std::fprintf(stderr, "%s: cannot write\n", span.c_str());
        return 1;
    }
    return 0;
}

// One round: the program (self) started once per folder with the mode, all
// told to start their timed run at the same moment, warmUpNs from now.
// False with failure set when a process could not be started or did not
// succeed; otherwise the span from the first start to the last end, in
// seconds, and how late the last process started.
inline bool RunIndependentShares(const std::string& self, const char* mode, const std::vector<std::string>& roots,
                                 long long warmUpNs, double& span, long long& lateNs, std::string& failure)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& root : roots)
        fs::remove(fs::path(root) / kSpanFile, error);
    const long long startNs = MonotonicNs() + warmUpNs;
    std::vector<CStdProcess> children;
    for (const auto& root : roots)
    {
        CStdString::CStringArray arguments;
        arguments.Add(CStdString(self.c_str()));
        arguments.Add(CStdString(mode));
        arguments.Add(CStdString(root.c_str()));
        arguments.Add(CStdString(std::to_string(startNs).c_str()));
        CStdProcess child =
            CStdProcessBuilder().WithApplication(CStdString(self.c_str())).WithArguments(arguments).Spawn();
        if (!child.GetError().IsEmpty() && failure.empty())
            failure = child.GetError().GetString();
        children.push_back(std::move(child));
    }
    // Every child is waited for before the folders are read (or removed).
    for (auto& child : children)
    {
        if (child.GetProcessId() == 0)
            continue;
        const std::int64_t code = child.WaitForExitCode(std::function<bool()>());
        if (code != 0 && failure.empty())
            failure = code < 0 ? std::string(child.GetError().GetString())
                               : std::string(mode) + " process ended with code " + std::to_string(code);
    }
    if (!failure.empty())
        return false;
    long long first = 0, last = 0, latest = 0;
    for (const auto& root : roots)
    {
        long long start = 0, end = 0;
        std::ifstream in(fs::path(root) / kSpanFile);
        if (!(in >> start >> end) || start <= 0 || end < start)
        {
            failure = root + "/" + kSpanFile + ": no span";
            return false;
        }
        first = first == 0 ? start : std::min(first, start);
        last = std::max(last, end);
        latest = std::max(latest, start);
    }
    span = (last - first) / 1e9;
    lateNs = latest - startNs;
    return true;
}

} // namespace bench
