// CStdTimeIt: a stop-watch that sums one or more timed intervals.
//
// Start and Stop bracket an interval; the watch adds the length of every
// finished interval and is read only while stopped. Misuse (starting a
// running watch, stopping one that does not run) and a missing
// high-resolution counter make the watch broken: it then reports NaN, so a
// wrong measurement never passes for a right one. Restart begins afresh.
//
// A watch belongs to one thread; it is a plain value type (copyable, usable
// in arrays).
#pragma once

#include <cstdint>

class CStdTimeIt
{
public:
    CStdTimeIt() noexcept;

    // Clears the watch and starts a new interval at once.
    void Restart() noexcept;
    // Starts an interval; a running or broken watch becomes broken.
    void Start() noexcept;
    // Ends the running interval and adds it to the total; a watch that does
    // not run becomes broken.
    void Stop() noexcept;

    // The summed intervals; NaN while running or broken.
    double Seconds() const noexcept;
    double Milliseconds() const noexcept;
    double Microseconds() const noexcept;

    bool IsRunning() const noexcept { return !m_bBroken && m_nStart != -1; }
    bool IsStopped() const noexcept { return !m_bBroken && m_nStart == -1; }
    bool IsBroken() const noexcept { return m_bBroken; }

    // Ticks per second of the counter, -1 when the counter is unavailable.
    // Read once per process.
    static std::int64_t GetFrequency() noexcept;

private:
    // Reads the counter; false when it cannot be read.
    static bool QueryCounter(std::int64_t& value) noexcept;
    double Scaled(double unitsPerSecond) const noexcept;

    bool m_bBroken = false;
    std::int64_t m_nTotal = 0;  // ticks of all finished intervals
    std::int64_t m_nStart = -1; // counter at the start of the running interval; -1 when stopped
};
