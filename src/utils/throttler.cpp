#include "utils/throttler.h"

#include "utils/clock.h"

namespace vx {

Throttler::Throttler(std::chrono::milliseconds delay, bool keepPending)
    : _delay(delay)
    , _keepPending(keepPending)
{
}

Throttler::~Throttler() = default;

bool Throttler::isPending() const
{
    return _timer && _timer->isActive();
}

void Throttler::waitAndRun(std::function<void()> action)
{
    if (!_keepPending && isPending())
        cancel();
    if (!isPending())
        start(std::move(action));
}

void Throttler::runAndWait(const std::function<void()> &action, bool force)
{
    const bool wasPending = isPending();
    if (!wasPending || force)
        action();
    // The action may itself have scheduled something on this throttler; keep that.
    if (!wasPending && !isPending())
        start(nullptr);
}

void Throttler::cancel()
{
    if (_timer)
        _timer->stop();
    _action = nullptr;
}

void Throttler::start(std::function<void()> action)
{
    if (!_timer) {
        _timer = Clock::instance().createTimer(true);
        QObject::connect(_timer.get(), &Timer::timeout, _timer.get(), [this] { fired(); });
    }
    _action = std::move(action);
    _timer->start(_delay);
}

void Throttler::fired()
{
    // Forget the action before running it, so that it may trigger this throttler again.
    auto action = std::move(_action);
    _action = nullptr;
    if (action)
        action();
}

} // namespace vx
