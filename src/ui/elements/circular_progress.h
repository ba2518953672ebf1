#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace vx {

class Timer;

// The number a progress ring shows: every change of `percentage` moves it from the percentage
// before to the new one, evenly over 700 ms (frames of the timer factory, every 16 ms); an
// unchanged percentage shows at once.
class CircularProgressState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double percentage READ percentage WRITE setPercentage NOTIFY percentageChanged)
    // The value drawn now, 0 to 100.
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    // `percents` of the value with its fraction dropped ("99%").
    Q_PROPERTY(QString text READ text NOTIFY valueChanged)
public:
    static constexpr std::chrono::milliseconds kDuration { 700 };
    static constexpr std::chrono::milliseconds kFrame { 16 };

    explicit CircularProgressState(QObject *parent = nullptr);
    ~CircularProgressState() override;

    double percentage() const { return _percentage; }
    void setPercentage(double percentage);
    double value() const { return _value; }
    QString text() const;
    bool isAnimating() const;

Q_SIGNALS:
    void percentageChanged();
    void valueChanged();

private:
    void frame();
    void show(double value);

    double _percentage = 0;
    double _difference = 0;
    double _value = 0;
    bool _initialised = false;
    qint64 _startedMs = 0;
    std::unique_ptr<Timer> _frames;
};

} // namespace vx
