#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vx {

// The pulse of the new-feature dot: a cycle of 2 s whose glow is sin(π·t) of the cycle's share t,
// none at its start and end and widest after 1 s (spread 2.5, blur 0.5).
class HighlighterPulse : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr int kCycleMs = 2000;
    static constexpr double kDotSize = 10;

    explicit HighlighterPulse(QObject *parent = nullptr);

    Q_INVOKABLE static int cycleMs() { return kCycleMs; }
    Q_INVOKABLE static double progress(double t);
    Q_INVOKABLE static double blurRadius(double t) { return 0.5 * progress(t); }
    Q_INVOKABLE static double spreadRadius(double t) { return 2.5 * progress(t); }
};

} // namespace vx
