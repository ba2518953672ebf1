#pragma once

#include "utils/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vx {

// A one-line text followed by none to three dots that cycle, one step every 500 ms while
// `running` (the first step 500 ms after it starts); the timer comes from the clock in use.
class AnimatedEllipsis : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY shownTextChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int dots READ dots NOTIFY shownTextChanged)
    Q_PROPERTY(QString shownText READ shownText NOTIFY shownTextChanged)
public:
    static constexpr std::chrono::milliseconds kStep { 500 };

    explicit AnimatedEllipsis(QObject *parent = nullptr);
    ~AnimatedEllipsis() override;

    QString text() const { return _text; }
    void setText(const QString &text);
    bool running() const { return _timer != nullptr; }
    void setRunning(bool running);
    int dots() const { return _dots; }
    QString shownText() const { return _text + QString(_dots, QLatin1Char('.')); }

Q_SIGNALS:
    void shownTextChanged();
    void runningChanged();

private:
    QString _text;
    int _dots = 0;
    std::unique_ptr<Timer> _timer;
};

} // namespace vx
