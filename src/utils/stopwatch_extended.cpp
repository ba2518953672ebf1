/*
 * Measures time as the milliseconds of finished runs plus those of the current run; elapsed() adds
 * the offset on top.
 */
#include "utils/stopwatch_extended.h"

#include "utils/clock.h"

namespace vx {

void StopwatchExtended::start()
{
    if (_running)
        return;
    _startedMs = Clock::instance().monotonicMs();
    _running = true;
}

void StopwatchExtended::stop()
{
    if (!_running)
        return;
    // Must come before _running is cleared: runningMs() adds the current run only while the flag
    // is set.
    _accumulatedMs = runningMs();
    _running = false;
}

void StopwatchExtended::reset()
{
    _accumulatedMs = 0;
    if (_running)
        _startedMs = Clock::instance().monotonicMs();
    _initValue = std::chrono::microseconds { 0 };
}

std::chrono::microseconds StopwatchExtended::elapsed() const
{
    return std::chrono::milliseconds { runningMs() } + _initValue;
}

qint64 StopwatchExtended::runningMs() const
{
    if (!_running)
        return _accumulatedMs;
    return _accumulatedMs + Clock::instance().monotonicMs() - _startedMs;
}

} // namespace vx
