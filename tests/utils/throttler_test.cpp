/*
 * Checks a throttler's two ways of limiting calls: waiting before an action runs, and running at
 * once followed by a quiet period. The fixture hands out numbered actions that log their number
 * and time, and the tests compare that log after moving the fake clock. Both ways use the same
 * pending state, so a trigger of one kind can drop or replace the other, depending on the
 * keep-pending flag and on force.
 */
#include "utils/throttler.h"

#include "fake_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;

namespace vx {
namespace {

// Records which action ran at which monotonic time.
struct ActionRun
{
    int action;
    qint64 atMs;
    // Compares number and time together, which lets whole logs be checked with EXPECT_EQ.
    bool operator==(const ActionRun &) const = default;
};

class ThrottlerTest : public ::testing::Test
{
protected:
    // The time is taken when the action runs, not when it is made. The closure points to the
    // fixture, which outlives the throttlers made in the test bodies.
    std::function<void()> action(int id)
    {
        return [this, id] {
            runs.push_back({ id, clock.monotonicMs() - origin });
        };
    }
    // Starts a new case: no runs, times counted from now.
    void restart()
    {
        // The fake clock runs on from case to case, so the origin moves instead and expected times
        // can count from 0.
        runs.clear();
        origin = clock.monotonicMs();
    }

    // Starts at 0 ms, matching the origin, so tests with a single case need no restart().
    test::FakeClock clock;
    qint64 origin = 0;
    std::vector<ActionRun> runs;
};

TEST_F(ThrottlerTest, WaitAndRunThreeTriggersHundredMillisecondsApart)
{
    struct Case
    {
        bool keepPending;
        ActionRun expected;
    };
    // Triggers at 0, 100 and 200 ms on a 300 ms throttler.
    const Case cases[] {
        { false, { 3, 500 } }, // each trigger restarts the delay; the last one runs
        { true, { 1, 300 } }, // the first one stays; later ones are dropped
    };
    // With restarting delays the third trigger at 200 ms sets the end to 200 + 300 = 500 ms. When
    // the first is kept, its own 300 ms stand.
    for (const Case &c : cases) {
        restart();
        Throttler throttler(300ms, c.keepPending);
        throttler.waitAndRun(action(1));
        clock.advance(100ms);
        throttler.waitAndRun(action(2));
        clock.advance(100ms);
        throttler.waitAndRun(action(3));
        clock.advance(1s);
        // Must stop here on an empty log, because front() below needs an entry.
        ASSERT_EQ(runs.size(), 1u) << c.keepPending;
        EXPECT_EQ(runs.front().action, c.expected.action);
        EXPECT_EQ(runs.front().atMs, c.expected.atMs);
        EXPECT_FALSE(throttler.isPending());
    }
}

TEST_F(ThrottlerTest, RunAndWaitDropsTriggersInTheQuietPeriodUnlessForced)
{
    struct Case
    {
        bool forceSecond;
        std::vector<int> ran;
    };
    const Case cases[] {
        { false, { 1 } },
        { true, { 1, 2 } },
    };
    for (const Case &c : cases) {
        restart();
        Throttler throttler(300ms);
        throttler.runAndWait(action(1));
        clock.advance(200ms);
        // At 200 ms the quiet period is still open, so the action runs here if forced and is
        // dropped otherwise.
        throttler.runAndWait(action(2), c.forceSecond);
        std::vector<int> ran;
        for (const ActionRun &r : runs)
            ran.push_back(r.action);
        EXPECT_EQ(ran, c.ran);
        // The quiet period still ends one delay after the first call, forced run or not.
        clock.advance(99ms);
        // At 299 ms the trigger is dropped, so the last entry is unchanged; at 300 ms the next one
        // runs. Had the forced run at 200 ms begun a new period, it would last until 500 ms.
        throttler.runAndWait(action(3));
        EXPECT_EQ(runs.back().action, c.ran.back());
        clock.advance(1ms);
        throttler.runAndWait(action(4));
        EXPECT_EQ(runs.back().action, 4);
    }
}

TEST_F(ThrottlerTest, RunAndWaitRunsAtOnce)
{
    Throttler throttler(5s);
    throttler.runAndWait(action(1));
    // Logged at 0 ms without any advance: the action runs inside the call.
    ASSERT_EQ(runs, (std::vector<ActionRun> { { 1, 0 } }));
    // A quiet period counts as pending although no action is waiting.
    EXPECT_TRUE(throttler.isPending());
}

TEST_F(ThrottlerTest, CancelDropsThePendingActionAndIsHarmlessWhenIdle)
{
    Throttler throttler(300ms);
    throttler.cancel();
    EXPECT_FALSE(throttler.isPending());
    throttler.waitAndRun(action(1));
    // One millisecond before the action is due.
    clock.advance(299ms);
    throttler.cancel();
    clock.advance(1s);
    EXPECT_TRUE(runs.empty());
    // A cancelled quiet period ends at once.
    throttler.runAndWait(action(2));
    throttler.cancel();
    // No time has passed since action 2, so this runs only because of the cancel.
    throttler.runAndWait(action(3));
    EXPECT_EQ(runs.size(), 2u);
}

TEST_F(ThrottlerTest, BothBehavioursShareTheOneTimer)
{
    struct Case
    {
        const char *name;
        bool keepPending;
        std::function<void(Throttler &)> first;
        std::function<void(Throttler &)> second;
        std::vector<ActionRun> expected;
    };
    // The second trigger comes at 100 ms. A wait that replaces the quiet period counts its full
    // delay from there: 100 + 300 = 400 ms.
    const Case cases[] {
        { "a pending wait-then-run drops an unforced run-then-wait",
          false,
          [this](Throttler &t) { t.waitAndRun(action(1)); },
          [this](Throttler &t) { t.runAndWait(action(2)); },
          { { 1, 300 } } },
        { "a quiet period is replaced by a wait-then-run",
          false,
          [this](Throttler &t) { t.runAndWait(action(1)); },
          [this](Throttler &t) { t.waitAndRun(action(2)); },
          { { 1, 0 }, { 2, 400 } } },
        { "with keep-pending a quiet period drops a wait-then-run",
          true,
          [this](Throttler &t) { t.runAndWait(action(1)); },
          [this](Throttler &t) { t.waitAndRun(action(2)); },
          { { 1, 0 } } },
    };
    for (const Case &c : cases) {
        restart();
        Throttler throttler(300ms, c.keepPending);
        c.first(throttler);
        clock.advance(100ms);
        c.second(throttler);
        clock.advance(1s);
        EXPECT_EQ(runs, c.expected) << c.name;
    }
}

TEST_F(ThrottlerTest, AnActionMayTriggerItsThrottlerAgain)
{
    Throttler throttler(100ms);
    int rounds = 0;
    // A std::function rather than auto, since the lambda has to name itself. It triggers the
    // throttler while its own run is still under way, and that new wait must not be lost when the
    // run ends: the rounds come at 100, 200 and 300 ms, and the third sets no further wait.
    std::function<void()> again = [&] {
        if (++rounds < 3)
            throttler.waitAndRun(again);
    };
    throttler.waitAndRun(again);
    clock.advance(1s);
    EXPECT_EQ(rounds, 3);
    EXPECT_FALSE(throttler.isPending());
}

TEST_F(ThrottlerTest, AnErrorOfARunAndWaitActionReachesTheCaller)
{
    Throttler throttler(100ms);
    // The action runs in the caller's own stack, so its exception passes straight through.
    EXPECT_THROW(throttler.runAndWait([] { throw std::runtime_error("x"); }), std::runtime_error);
}

TEST_F(ThrottlerTest, DestroyingTheThrottlerDropsItsPendingAction)
{
    {
        Throttler throttler(100ms);
        throttler.waitAndRun(action(1));
    }
    // Well past the delay: a timer left behind would run the action now.
    clock.advance(1s);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(clock.activeTimers(), 0);
}

} // namespace
} // namespace vx
