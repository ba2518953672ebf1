/*
 * Moves a displayed number evenly from one percentage to the next. `setPercentage` stores the new
 * target and its distance from the old one and starts the frame timer; `frame` then derives the
 * value from the elapsed time until the target is reached. Signals for the value go through
 * `show`, which drops repeats.
 */
#include "ui/elements/circular_progress.h"

#include "l10n/s.h"
#include "utils/clock.h"

#include <algorithm>
#include <cmath>

namespace vx {

CircularProgressState::CircularProgressState(QObject *parent)
    : QObject(parent)
{
}

CircularProgressState::~CircularProgressState() = default;

void CircularProgressState::setPercentage(double percentage)
{
    if (!_initialised) {
        // The first percentage is the one drawn before: nothing to move from.
        _initialised = true;
        _percentage = percentage;
        show(percentage);
        Q_EMIT percentageChanged();
        return;
    }
    if (percentage == _percentage)
        return;
    // A move starts at the previous target, even if that was not reached yet: 20 to 60, then 80,
    // restarts at 60.
    _difference = percentage - _percentage;
    _percentage = percentage;
    _startedMs = Clock::instance().monotonicMs();
    if (!_frames) {
        _frames = Clock::instance().createTimer(false);
        connect(_frames.get(), &Timer::timeout, this, &CircularProgressState::frame);
    }
    _frames->start(kFrame);
    Q_EMIT percentageChanged();
    show(_percentage - _difference);
}

QString CircularProgressState::text() const
{
    return S::percents(qint64(std::floor(_value)));
}

bool CircularProgressState::isAnimating() const
{
    return _frames && _frames->isActive();
}

void CircularProgressState::frame()
{
    // Late frames do not stretch the move, since time is measured and not counted in frames. From
    // 20 to 60, 350 ms give 60 - 40 + 40 × 0.5 = 40.
    const double t = std::clamp(
        double(Clock::instance().monotonicMs() - _startedMs) / double(kDuration.count()), 0.0, 1.0);
    show(_percentage - _difference + _difference * t);
    if (t >= 1)
        _frames->stop();
}

void CircularProgressState::show(double value)
{
    if (value == _value)
        return;
    _value = value;
    Q_EMIT valueChanged();
}

} // namespace vx
