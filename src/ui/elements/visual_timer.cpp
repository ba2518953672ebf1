/*
 * Turns durations into clock text and warning colours, and runs a live timer on top of the text. A
 * LiveTimer shows its initial value until start(), then on each frame reads its stopwatch,
 * refreshes the text, emits tick and checks the maximum. It runs once: after toggle() or the
 * maximum, start() does nothing.
 */
#include "ui/elements/visual_timer.h"

#include "format/view_colors.h"
#include "utils/clock.h"

namespace vx {

// For a negative time the remainder is wrapped into the modulus and the quotient is floored, so
// the parts still add up: -1000 ms gives hours -1, minutes 59 and seconds 59. Numbers longer than
// width are not cut.
QString TimePart::toStr(qint64 ms, bool withSeparator) const
{
    qint64 n = ms;
    if (modulus) {
        n %= *modulus;
        if (n < 0)
            n += *modulus;
    }
    // Division that rounds towards minus infinity.
    qint64 quotient = n / divisor;
    if (n % divisor != 0 && (n < 0) != (divisor < 0))
        --quotient;
    const QString digits = QString::number(quotient).rightJustified(width, QLatin1Char('0'));
    return withSeparator ? separator + digits : digits;
}

QString timerString(std::chrono::microseconds value, bool showHours)
{
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(value).count();
    if (showHours)
        return kHoursPart.toStr(ms, false) + kMinutesFullPart.toStr(ms, true)
            + kSecondsPart.toStr(ms, true);
    return kMinutesFullPart.toStr(ms, false) + kSecondsPart.toStr(ms, true);
}

QColor recordingTimerColor(const QColor &base, const QColor &error,
                           std::chrono::milliseconds current, std::chrono::milliseconds max)
{
    const double threshold = double(max.count()) * 0.6;
    // A max of 0 or less has to return here, since the divisor below, 40 % of max, would be zero.
    if (max.count() <= 0 || double(current.count()) < threshold)
        return base;
    // With a max of 10 s the threshold is 6 s, so 8 s gives 2000 / 4000 = 0.5.
    const double fraction
        = (double(current.count()) - threshold) / (double(max.count()) - threshold);
    return QColor::fromRgba(getColorTranslate(base.rgba(), error.rgba(), fraction));
}

VisualTimers::VisualTimers(QObject *parent)
    : QObject(parent)
{
}

QString VisualTimers::text(double ms, bool showHours)
{
    return timerString(std::chrono::microseconds(qint64(ms * 1000)), showHours);
}

QColor VisualTimers::recordingColor(const QColor &base, const QColor &error, double ms,
                                    double maxMs)
{
    return recordingTimerColor(base, error, std::chrono::milliseconds(qint64(ms)),
                               std::chrono::milliseconds(qint64(maxMs)));
}

LiveTimer::LiveTimer(QObject *parent)
    : QObject(parent)
{
    updateText();
}

LiveTimer::~LiveTimer() = default;

void LiveTimer::setInitialValue(double ms)
{
    const std::chrono::milliseconds value { qint64(ms) };
    if (value == _initialValue)
        return;
    _initialValue = value;
    if (!_started)
        updateText();
    Q_EMIT changed();
}

void LiveTimer::setShowHours(bool showHours)
{
    if (showHours == _showHours)
        return;
    _showHours = showHours;
    updateText();
    Q_EMIT changed();
}

void LiveTimer::setMaxValue(double ms)
{
    const std::chrono::milliseconds value { qint64(ms) };
    if (value == _maxValue)
        return;
    _maxValue = value;
    Q_EMIT changed();
}

std::chrono::microseconds LiveTimer::currentValue() const
{
    if (!_started)
        return _initialValue;
    return _stopwatch.elapsed();
}

double LiveTimer::currentMs() const
{
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(currentValue()).count());
}

void LiveTimer::start()
{
    if (_started)
        return;
    _started = true;
    _running = true;
    // Set before the stopwatch starts, since currentValue() reads only the stopwatch from now on.
    _stopwatch.setInitValue(_initialValue);
    _stopwatch.start();
    _frames = Clock::instance().createTimer(false);
    connect(_frames.get(), &Timer::timeout, this, &LiveTimer::frame);
    _frames->start(kFrame);
    updateText();
    Q_EMIT runningChanged();
}

void LiveTimer::toggle()
{
    if (!_running)
        return;
    _running = false;
    _stopwatch.stop();
    if (_frames)
        _frames->stop();
    Q_EMIT runningChanged();
}

void LiveTimer::frame()
{
    if (!_running)
        return;
    updateText();
    const std::chrono::microseconds current = currentValue();
    Q_EMIT tick(currentMs());
    if (_maxValue.count() > 0 && current >= _maxValue) {
        // Stopped before the signal, so handlers see running as false and later frames return
        // early, which keeps the signal to one. The value may already be a little past the
        // maximum, as it is checked only on frames.
        toggle();
        Q_EMIT maxValueReached();
    }
}

void LiveTimer::updateText()
{
    const QString text = timerString(currentValue(), _showHours);
    // Frames come about 60 times a second while the text changes once a second, so bindings are
    // notified only when it differs.
    if (text == _text)
        return;
    _text = text;
    Q_EMIT textChanged();
}

} // namespace vx
