#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vx {

class Timer;

// Limits how often an action runs when its trigger fires in quick succession. Both behaviours
// share one pending timer (from Clock::instance()):
// - waitAndRun: the action runs once the trigger has been quiet for the delay; with keepPending
//   the first pending action stays and later triggers are dropped instead.
// - runAndWait: the action runs at once and opens a quiet period of the delay in which further
//   triggers are dropped unless forced; a forced run neither starts nor extends the period.
// Event-loop only. Errors thrown by an action are not caught.
class Throttler
{
public:
    explicit Throttler(std::chrono::milliseconds delay, bool keepPending = false);
    ~Throttler();
    Throttler(const Throttler &) = delete;
    Throttler &operator=(const Throttler &) = delete;

    void waitAndRun(std::function<void()> action);
    void runAndWait(const std::function<void()> &action, bool force = false);
    // Drops a pending action, or ends a quiet period at once.
    void cancel();

    bool isPending() const;
    std::chrono::milliseconds delay() const { return _delay; }

private:
    void start(std::function<void()> action);
    void fired();

    std::chrono::milliseconds _delay;
    bool _keepPending;
    // Made on first use so that it comes from the clock installed at that time.
    std::unique_ptr<Timer> _timer;
    // Empty during a quiet period.
    std::function<void()> _action;
};

} // namespace vx
