#pragma once

#include <QtGlobal>

#include <chrono>

namespace vx {

// A stopwatch on Clock::instance()'s monotonic clock whose reading starts from an offset: a call
// that was already running when the program joined it counts from the room's start.
// The clock reads milliseconds; readings are microseconds with the last three digits from the
// offset only.
class StopwatchExtended
{
public:
    StopwatchExtended() = default;

    // Starting a running stopwatch or stopping a stopped one does nothing.
    void start();
    void stop();
    // Running time and offset back to zero; a running stopwatch keeps running.
    void reset();
    bool isRunning() const { return _running; }

    // The running time plus the offset.
    std::chrono::microseconds elapsed() const;

    std::chrono::microseconds initValue() const { return _initValue; }
    void setInitValue(std::chrono::microseconds value) { _initValue = value; }

private:
    qint64 runningMs() const;

    bool _running = false;
    qint64 _startedMs = 0;
    qint64 _accumulatedMs = 0;
    std::chrono::microseconds _initValue { 0 };
};

} // namespace vx
