/*
 * Simulated time for tests: timers register themselves in a list held by the clock, and advance()
 * jumps from one due time to the next, firing the timers on the way. Wall time and monotonic time
 * are separate millisecond counts; due times are measured on the monotonic one, so setNow() makes
 * no timer fall due. The list holds bare pointers, so each destructor cuts the link for the other
 * side, whichever goes first.
 */
#include "fake_clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace vx::test {

class FakeTimer final : public Timer
{
public:
    FakeTimer(FakeClock *clock, bool singleShot)
        : _clock(clock)
        , _singleShot(singleShot)
    {
        _clock->_timers.push_back(this);
    }
    ~FakeTimer() override
    {
        if (!_clock)
            return;
        auto &timers = _clock->_timers;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }
    void start(std::chrono::milliseconds interval) override
    {
        // A timer that outlived its clock never fires.
        if (!_clock)
            return;
        _interval = interval.count();
        _due = _clock->_monotonic + _interval;
        // A restart takes a new number too, so among timers due at the same moment the one armed
        // last fires last.
        _order = ++_clock->_sequence;
        _active = true;
    }
    void stop() override { _active = false; }
    bool isActive() const override { return _active; }
    bool isSingleShot() const override { return _singleShot; }

    FakeClock *_clock;
    bool _singleShot;
    bool _active = false;
    qint64 _interval = 0;
    qint64 _due = 0;
    quint64 _order = 0;

    void fire()
    {
        if (_singleShot) {
            _active = false;
        } else {
            // Counted from the old due time, so a repeating timer does not drift. The step is at
            // least 1 ms: with 0 it would stay due at the same moment and advance() would never
            // end.
            _due += std::max<qint64>(_interval, 1);
            _order = ++_clock->_sequence;
        }
        Q_EMIT timeout();
    }
};

FakeClock::FakeClock(QDateTime start)
    : _now(start.toMSecsSinceEpoch())
{
    Clock::setInstance(this);
}

FakeClock::~FakeClock()
{
    // Timers may outlive the clock (one waiting for its deleteLater); they must not reach it.
    for (FakeTimer *timer : _timers) {
        timer->_clock = nullptr;
        timer->_active = false;
    }
    Clock::setInstance(nullptr);
}

QDateTime FakeClock::now() const
{
    return QDateTime::fromMSecsSinceEpoch(_now);
}

std::unique_ptr<Timer> FakeClock::createTimer(bool singleShot)
{
    return std::make_unique<FakeTimer>(this, singleShot);
}

void FakeClock::advance(std::chrono::milliseconds by)
{
    const qint64 target = _monotonic + by.count();
    for (;;) {
        // Let posted work (deleteLater, queued connections, resumed coroutines) run first.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Chosen anew each round, because a slot may start, stop or delete timers. A repeating 10
        // ms timer under advance(25) fires at 10 and 20; the last 5 ms are added after the loop.
        FakeTimer *next = nullptr;
        for (auto *t : _timers) {
            if (!t->_active || t->_due > target)
                continue;
            if (!next || t->_due < next->_due
                || (t->_due == next->_due && t->_order < next->_order))
                next = t;
        }
        if (!next)
            break;
        // Added as a difference, so a wall time set by setNow() is kept and only moves on.
        _now += next->_due - _monotonic;
        _monotonic = next->_due;
        next->fire();
    }
    _now += target - _monotonic;
    _monotonic = target;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

int FakeClock::activeTimers() const
{
    return static_cast<int>(std::count_if(_timers.begin(), _timers.end(),
                                          [](const FakeTimer *t) { return t->_active; }));
}

} // namespace vx::test
