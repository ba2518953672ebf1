/*
 * Supplies wall time, monotonic time and timers through one replaceable clock. The instance in use
 * is the installed clock or, with none installed, a system clock built on first request. Delayed
 * actions and sleeping coroutines get their timers from createTimer, so an installed clock drives
 * them as well.
 */
#include "utils/clock.h"

#include "utils/async_event.h"
#include "utils/pending_resumes.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace vx {

namespace {

class QtTimer final : public Timer
{
public:
    explicit QtTimer(bool singleShot)
    {
        _timer.setSingleShot(singleShot);
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, this, &Timer::timeout);
    }
    // QTimer counts in int milliseconds: a longer interval is cut to the longest it holds
    // (some 24 days) rather than wrapped around.
    void start(std::chrono::milliseconds interval) override
    {
        using Limits = std::numeric_limits<int>;
        // Thirty days are 2,592,000,000 ms, above the int limit of 2,147,483,647, so such a timer
        // fires after about 24.8 days.
        _timer.start(int(std::clamp<qint64>(interval.count(), Limits::min(), Limits::max())));
    }
    void stop() override { _timer.stop(); }
    bool isActive() const override { return _timer.isActive(); }
    bool isSingleShot() const override { return _timer.isSingleShot(); }

private:
    QTimer _timer;
};

Clock *g_clock = nullptr;

} // namespace

void Clock::singleShot(std::chrono::milliseconds delay, QObject *context,
                       std::function<void()> action)
{
    auto timer = createTimer(true).release();
    timer->setParent(context);
    QObject::connect(timer, &Timer::timeout, timer, [timer, action = std::move(action)] {
        // Deletion is requested before the action runs, because the action may destroy the context
        // and the timer with it.
        timer->deleteLater();
        action();
    });
    timer->start(delay);
}

Clock &Clock::instance()
{
    static SystemClock system;
    return g_clock ? *g_clock : system;
}

void Clock::setInstance(Clock *clock)
{
    g_clock = clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::monotonicMs() const
{
    // Counting starts at the first call, which therefore returns about 0.
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

std::unique_ptr<Timer> SystemClock::createTimer(bool singleShot)
{
    return std::make_unique<QtTimer>(singleShot);
}

QCoro::Task<> sleepFor(std::chrono::milliseconds delay)
{
    // Sure to end: the program's end waits for it.
    const PendingResume pending;
    auto done = std::make_shared<AsyncEvent>();
    std::unique_ptr<Timer> timer = Clock::instance().createTimer(true);
    // The event resumes the coroutine from the event loop, so the timer is not destroyed inside
    // its own timeout signal.
    QObject::connect(timer.get(), &Timer::timeout, [done] { done->complete(); });
    timer->start(delay);
    co_await *done;
}

} // namespace vx
