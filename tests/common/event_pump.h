#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace vx::test {

// Runs the event loop until `condition` holds, for at most `limit` of real time (loopback I/O
// only; a fake clock does not move). False when the limit passed first.
inline bool pumpUntil(const std::function<bool()> &condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the loop now and then, so that the condition is looked at again.
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        if (elapsed.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

// Runs the event loop for a short real time, to let a wrong request show up.
inline void pumpFor(std::chrono::milliseconds duration)
{
    QElapsedTimer elapsed;
    elapsed.start();
    pumpUntil([&] { return elapsed.elapsed() >= duration.count(); },
              duration + std::chrono::seconds(1));
}

} // namespace vx::test
