/*
 * Checks the fake clock that other tests rely on, and one limit of the real one. Code asks the
 * shared clock for timers; while a fake clock exists, those timers fire from within advance() and
 * need no event loop. The system clock's timers do need one, so that test spins it for a short
 * real time.
 */
#include "fake_clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <vector>

using namespace std::chrono_literals;

namespace vx {

TEST(FakeClock, FiresTimersInDueOrderAndMovesBothClocks)
{
    test::FakeClock clock;
    const qint64 start = clock.nowMs();
    std::vector<int> fired;
    auto a = Clock::instance().createTimer(true);
    auto b = Clock::instance().createTimer(false);
    QObject::connect(a.get(), &Timer::timeout, [&] { fired.push_back(1); });
    QObject::connect(b.get(), &Timer::timeout, [&] { fired.push_back(2); });
    // The repeating timer is due at 100, 200 and 300 ms and the single shot at 250 ms, hence 2, 2,
    // 1, 2. A timer due exactly at the end of the advance still fires.
    a->start(250ms);
    b->start(100ms);
    clock.advance(300ms);
    EXPECT_EQ(fired, (std::vector<int> { 2, 2, 1, 2 }));
    EXPECT_EQ(clock.nowMs() - start, 300);
    EXPECT_EQ(clock.monotonicMs(), 300);
    EXPECT_FALSE(a->isActive());
    EXPECT_TRUE(b->isActive());
}

TEST(FakeClock, SingleShotHelperRunsOnceAndCleansUp)
{
    test::FakeClock clock;
    QObject owner;
    int runs = 0;
    Clock::instance().singleShot(50ms, &owner, [&] { ++runs; });
    clock.advance(49ms);
    EXPECT_EQ(runs, 0);
    clock.advance(10ms);
    clock.advance(100ms);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clock.activeTimers(), 0);
}

// QTimer counts in int milliseconds; a longer wait must not wrap around into a short one.
TEST(SystemClock, IntervalBeyondTheTimersRangeDoesNotWrapAround)
{
    SystemClock clock;
    // The low 32 bits of the first two are 1 and 2, so a cut-off wait would fire almost at once,
    // well within the 50 ms watched below.
    const std::chrono::milliseconds waits[] = {
        std::chrono::milliseconds((qint64(1) << 32) + 1), // int() of it is 1 ms
        std::chrono::milliseconds((qint64(1) << 33) + 2),
        std::chrono::milliseconds::max(),
    };
    for (const auto wait : waits) {
        auto timer = clock.createTimer(true);
        bool fired = false;
        QObject::connect(timer.get(), &Timer::timeout, [&] { fired = true; });
        timer->start(wait);
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(fired) << wait.count();
        // Still active, so the wait is really running and was not just refused.
        EXPECT_TRUE(timer->isActive()) << wait.count();
    }
}

} // namespace vx
