#pragma once

#include "utils/clock.h"

#include <QDateTime>

#include <vector>

namespace vx::test {

// A clock that moves only when a test advances it; its timers fire in due order.
// Installs itself as Clock::instance() while it lives.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));
    ~FakeClock() override;

    QDateTime now() const override;
    qint64 monotonicMs() const override { return _monotonic; }
    std::unique_ptr<Timer> createTimer(bool singleShot) override;

    // Moves both clocks forward, firing every timer that falls due on the way, in order.
    void advance(std::chrono::milliseconds by);
    void setNow(QDateTime now) { _now = now.toMSecsSinceEpoch(); }
    int activeTimers() const;

private:
    friend class FakeTimer;
    qint64 _now;
    qint64 _monotonic = 0;
    quint64 _sequence = 0;
    std::vector<class FakeTimer *> _timers;
};

} // namespace vx::test
