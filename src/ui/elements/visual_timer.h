#pragma once

#include "utils/stopwatch_extended.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace vx {

class Timer;

// One part of a timer text: the milliseconds within `modulus` (none: all of them), whole
// `divisor`s of them, at least `width` digits, `separator` before it when asked for.
struct TimePart
{
    std::optional<qint64> modulus;
    qint64 divisor = 1;
    QString separator;
    int width = 1;

    QString toStr(qint64 ms, bool withSeparator) const;
};

inline const TimePart kHoursPart { std::nullopt, 3'600'000, QString(), 1 };
inline const TimePart kMinutesFullPart { 3'600'000, 60'000, QStringLiteral(":"), 2 };
inline const TimePart kSecondsPart { 60'000, 1'000, QStringLiteral(":"), 2 };

// 'H:MM:SS' with the hours unbounded, or 'MM:SS' with the minutes within the hour. A duration in
// microseconds counts its whole milliseconds.
QString timerString(std::chrono::microseconds value, bool showHours);

// The colour of the recording timer at `current`: `base` up to 60 % of `max`, then moving towards
// `error`, reached at `max` (and passed beyond it, as the translation allows).
QColor recordingTimerColor(const QColor &base, const QColor &error,
                           std::chrono::milliseconds current, std::chrono::milliseconds max);

// Timer texts and colours for QML (`VisualTimers.text(ms, showHours)`).
class VisualTimers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit VisualTimers(QObject *parent = nullptr);

    Q_INVOKABLE static QString text(double ms, bool showHours);
    Q_INVOKABLE static QColor recordingColor(const QColor &base, const QColor &error, double ms,
                                             double maxMs);
};

// A clock that runs on from `initialValue` (milliseconds) from the moment it starts. Its time
// comes from a stopwatch on the clock in use, never from counting frames; it redraws on every
// frame (of the timer factory, every 16 ms) while it runs and reports each one as `tick`. With a
// `maxValue` it pauses itself once it reaches it and says so once (`maxValueReached`).
class LiveTimer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double initialValue READ initialValue WRITE setInitialValue NOTIFY changed)
    Q_PROPERTY(bool showHours READ showHours WRITE setShowHours NOTIFY changed)
    // 0: no maximum.
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue NOTIFY changed)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(double currentValue READ currentMs NOTIFY tick)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    static constexpr std::chrono::milliseconds kFrame { 16 };

    explicit LiveTimer(QObject *parent = nullptr);
    ~LiveTimer() override;

    double initialValue() const { return double(_initialValue.count()); }
    // Taken when the timer starts; a later value does not restart it.
    void setInitialValue(double ms);
    bool showHours() const { return _showHours; }
    void setShowHours(bool showHours);
    double maxValue() const { return double(_maxValue.count()); }
    void setMaxValue(double ms);

    bool isRunning() const { return _running; }
    std::chrono::microseconds currentValue() const;
    double currentMs() const;
    QString text() const { return _text; }

    // Starts the stopwatch and the frames; a started timer does not start again.
    Q_INVOKABLE void start();
    // Pauses a running timer: no more frames.
    Q_INVOKABLE void toggle();

Q_SIGNALS:
    void changed();
    void runningChanged();
    void textChanged();
    void tick(double ms);
    void maxValueReached();

private:
    void frame();
    void updateText();

    std::chrono::milliseconds _initialValue { 0 };
    std::chrono::milliseconds _maxValue { 0 };
    bool _showHours = false;
    bool _started = false;
    bool _running = false;
    StopwatchExtended _stopwatch;
    std::unique_ptr<Timer> _frames;
    QString _text;
};

} // namespace vx
