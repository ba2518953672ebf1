/*
 * Steps a dot counter while its timer runs and emits shownTextChanged for each step and each new
 * text.
 */
#include "ui/elements/animated_ellipsis.h"

namespace vx {

AnimatedEllipsis::AnimatedEllipsis(QObject *parent)
    : QObject(parent)
{
}

AnimatedEllipsis::~AnimatedEllipsis() = default;

void AnimatedEllipsis::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    Q_EMIT shownTextChanged();
}

void AnimatedEllipsis::setRunning(bool running)
{
    if (running == this->running())
        return;
    if (running) {
        _timer = Clock::instance().createTimer(false);
        connect(_timer.get(), &Timer::timeout, this, [this] {
            // Cycles through 0, 1, 2, 3 and back to 0; stopping does not reset it here.
            _dots = (_dots + 1) % 4;
            Q_EMIT shownTextChanged();
        });
        _timer->start(kStep);
    } else {
        _timer.reset();
    }
    Q_EMIT runningChanged();
}

} // namespace vx
