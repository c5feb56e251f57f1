#include "base/StdTimeIt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(StdTimeIt, SumsIntervalsAndIsReadOnlyWhenStopped)
{
    ASSERT_GT(CStdTimeIt::GetFrequency(), 0);
    CStdTimeIt watch;
    EXPECT_TRUE(watch.IsStopped());
    EXPECT_EQ(watch.Seconds(), 0.0);

    watch.Start();
    EXPECT_TRUE(watch.IsRunning());
    SleepMs(20);
    EXPECT_TRUE(std::isnan(watch.Seconds())); // running: no reading yet
    watch.Stop();
    const double first = watch.Seconds();
    EXPECT_GE(first, 0.020);

    watch.Start();
    SleepMs(20);
    watch.Stop();
    EXPECT_TRUE(watch.IsStopped());
    EXPECT_GE(watch.Seconds(), 0.040);
    EXPECT_GT(watch.Seconds(), first);
    EXPECT_LT(watch.Seconds(), 30.0);
    EXPECT_NEAR(watch.Milliseconds(), watch.Seconds() * 1000.0, 1e-6);
    EXPECT_NEAR(watch.Microseconds(), watch.Seconds() * 1000000.0, 1e-3);

    // Restart begins a fresh measurement that is already running. The
    // reading is held against the same clock read around it, not against a
    // fixed interval, so a descheduled thread cannot make it fail; a watch
    // that kept the 40 ms before would read more than the outside interval.
    const auto before = std::chrono::steady_clock::now();
    watch.Restart();
    EXPECT_TRUE(watch.IsRunning());
    watch.Stop();
    const double outside = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_GE(watch.Seconds(), 0.0);
    EXPECT_LE(watch.Seconds(), outside + 1e-6);
}

TEST(StdTimeIt, MisuseBreaksTheWatchUntilRestart)
{
    CStdTimeIt twice;
    twice.Start();
    twice.Start();
    EXPECT_TRUE(twice.IsBroken());
    EXPECT_FALSE(twice.IsRunning());
    twice.Stop();
    EXPECT_TRUE(twice.IsBroken());
    EXPECT_TRUE(std::isnan(twice.Seconds()));
    EXPECT_TRUE(std::isnan(twice.Milliseconds()));
    twice.Start(); // a broken watch stays broken
    twice.Stop();
    EXPECT_TRUE(std::isnan(twice.Seconds()));
    twice.Restart();
    EXPECT_FALSE(twice.IsBroken());
    twice.Stop();
    EXPECT_FALSE(std::isnan(twice.Seconds()));

    CStdTimeIt stopOnly;
    stopOnly.Stop();
    EXPECT_TRUE(stopOnly.IsBroken());
    EXPECT_TRUE(std::isnan(stopOnly.Microseconds()));

    // A copy keeps the state of the original.
    CStdTimeIt copy = twice;
    EXPECT_EQ(copy.Seconds(), twice.Seconds());
}

} // namespace
