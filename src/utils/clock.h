#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace vx {

// A timer made by the timer factory: single-shot or repeating, driven by the event loop in
// production and by a fake clock in tests.
class Timer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Timer() override = default;

    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual bool isSingleShot() const = 0;

Q_SIGNALS:
    void timeout();
};

// The one injectable source of time: wall clock, monotonic clock and timers.
class Clock
{
public:
    virtual ~Clock() = default;

    // Wall-clock time.
    virtual QDateTime now() const = 0;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
    // Milliseconds of a monotonic clock; only differences are meaningful.
    virtual qint64 monotonicMs() const = 0;
    virtual std::unique_ptr<Timer> createTimer(bool singleShot) = 0;

    // Runs `action` once after `delay`; the timer is owned by `context` and dies with it.
    void singleShot(std::chrono::milliseconds delay, QObject *context,
                    std::function<void()> action);

    // The clock in use; production's unless a test installed another.
    static Clock &instance();
    // Installs a clock (tests); nullptr restores the system clock. Not owned.
    static void setInstance(Clock *clock);
};

// Completes after `delay` on the clock in use (a test's fake clock moves it).
QCoro::Task<> sleepFor(std::chrono::milliseconds delay);

// Wall clock and QTimer.
class SystemClock : public Clock
{
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    std::unique_ptr<Timer> createTimer(bool singleShot) override;
};

} // namespace vx
