/*
 * Checks a stopwatch whose reading is its running time plus a settable offset. The running time
 * adds up over several start and stop spans, and reset() clears both parts without stopping the
 * watch. Time comes from the fake clock, so readings can be compared exactly.
 */
#include "utils/stopwatch_extended.h"

#include "fake_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vx {
namespace {

TEST(StopwatchExtended, ReadsRunningTimePlusOffset)
{
    test::FakeClock clock;
    StopwatchExtended watch;
    EXPECT_EQ(watch.elapsed(), 0us);
    EXPECT_FALSE(watch.isRunning());

    watch.setInitValue(90s);
    watch.start();
    clock.advance(10s);
    EXPECT_EQ(watch.elapsed(), 100s);

    watch.reset();
    EXPECT_EQ(watch.elapsed(), 0us);
    EXPECT_EQ(watch.initValue(), 0us);
    // A running stopwatch keeps running after reset.
    EXPECT_TRUE(watch.isRunning());
    clock.advance(5s);
    EXPECT_EQ(watch.elapsed(), 5s);
}

TEST(StopwatchExtended, StopFreezesTheReadingAndStartGoesOn)
{
    test::FakeClock clock;
    StopwatchExtended watch;
    watch.start();
    clock.advance(3s);
    // The 10 s that pass while stopped are left out: 3 s before and 2 s after make 5 s.
    watch.stop();
    clock.advance(10s);
    EXPECT_EQ(watch.elapsed(), 3s);
    watch.start();
    watch.start(); // no restart of a running stopwatch
    clock.advance(2s);
    EXPECT_EQ(watch.elapsed(), 5s);
    watch.stop();
    watch.stop();
    EXPECT_EQ(watch.elapsed(), 5s);
}

TEST(StopwatchExtended, OffsetCountsWhileStoppedAndKeepsMicroseconds)
{
    test::FakeClock clock;
    StopwatchExtended watch;
    // An offset below a millisecond must not be cut: 1500 µs plus 2 ms reads 3500 µs.
    watch.setInitValue(1500us);
    EXPECT_EQ(watch.elapsed(), 1500us);
    watch.start();
    clock.advance(2ms);
    EXPECT_EQ(watch.elapsed(), 3500us);
}

} // namespace
} // namespace vx
