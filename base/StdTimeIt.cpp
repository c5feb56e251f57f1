/*
 * Sums elapsed time as differences between monotonic clock readings, kept in whole nanoseconds.
 * Start stores a reading, Stop adds the distance from it to the total, and the unit getters
 * convert that total on demand. A failed reading or a call out of order marks the watch broken;
 * Start and Stop never clear that mark, Restart decides it anew.
 */
#include "base/StdTimeIt.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace {

constexpr std::int64_t NanosPerSecond = 1000000000;

std::int64_t QueryFrequency() noexcept
{
    // The monotonic clock counts in nanoseconds; it is the counter as long as
    // the system can read it at all.
    timespec ts{};
    if (clock_getres(CLOCK_MONOTONIC, &ts) != 0 || clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return -1;
    // The clock's resolution does not matter here, because QueryCounter converts its readings to
    // nanoseconds.
    return NanosPerSecond;
}

} // namespace

std::int64_t CStdTimeIt::GetFrequency() noexcept
{
    // Thread-safe lazy initialisation by the language run time.
    static const std::int64_t s_nFrequency = QueryFrequency();
    return s_nFrequency;
}

bool CStdTimeIt::QueryCounter(std::int64_t& value) noexcept
{
    if (GetFrequency() == -1)
        return false;
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return false;
    // Seconds are widened before multiplying; 2 s and 5 ns give 2000000005.
    value = static_cast<std::int64_t>(ts.tv_sec) * NanosPerSecond + ts.tv_nsec;
    return true;
}

CStdTimeIt::CStdTimeIt() noexcept : m_bBroken(GetFrequency() == -1) {}

void CStdTimeIt::Restart() noexcept
{
    m_nTotal = 0;
    m_nStart = -1;
    m_bBroken = GetFrequency() == -1;
    if (!m_bBroken && !QueryCounter(m_nStart))
    {
        m_nStart = -1;
        m_bBroken = true;
    }
}

void CStdTimeIt::Start() noexcept
{
    if (m_bBroken || m_nStart != -1)
    {
        m_bBroken = true;
        return;
    }
    if (!QueryCounter(m_nStart))
    {
        m_nStart = -1;
        m_bBroken = true;
    }
}

void CStdTimeIt::Stop() noexcept
{
    std::int64_t nNow = 0;
    if (QueryCounter(nNow) && !m_bBroken && m_nStart != -1)
        m_nTotal += nNow - m_nStart;
    else
        m_bBroken = true;
    // Cleared on failure too, so no later Stop can reuse an old start.
    m_nStart = -1;
}

double CStdTimeIt::Scaled(double unitsPerSecond) const noexcept
{
    if (m_bBroken || m_nStart != -1)
        return std::numeric_limits<double>::quiet_NaN();
    // For 1500000000 ticks in milliseconds, this is 1000000 ticks per unit, giving 1500.0.
    const double ticksPerUnit = static_cast<double>(GetFrequency()) / unitsPerSecond;
    return static_cast<double>(m_nTotal) / ticksPerUnit;
}

double CStdTimeIt::Seconds() const noexcept
{
    return Scaled(1.0);
}

double CStdTimeIt::Milliseconds() const noexcept
{
    return Scaled(1000.0);
}

double CStdTimeIt::Microseconds() const noexcept
{
    return Scaled(1000000.0);
}
