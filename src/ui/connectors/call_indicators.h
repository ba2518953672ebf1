#pragma once

#include "model/app_enums.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vx {

// The maths of the call member indicators: the voice level bars, the speaking waves around an
// avatar, the ringing handset and the dialling dots. The views only draw what these give.
namespace call_indicators {

// Levels at or below this draw no waves and the bars at this height.
inline constexpr double kLevelThreshold = 0.1;
inline constexpr int kBarCount = 6;
inline constexpr double kBarBox = 20;
inline constexpr int kWavesPeriodMs = 2500;
inline constexpr int kStepMs = 150;

// Heights of the six bars in a box of 20 for the latest level (none yet: 0).
QList<double> voiceBarHeights(std::optional<double> level);

int wavesAmount(CallMemberStatus status);
double defaultRadius(CallMemberStatus status);
double maxRadius(CallMemberStatus status);
// The progress of wave i of n at the clock value v (0 ≤ v < 1).
double waveProgress(int index, int count, double clock);
// The status colour while the level is above the threshold, else none (never for INCOMING_DIAL).
std::optional<QColor> colorByStatus(CallMemberStatus status, std::optional<double> level);

// The handset's steps run 0 … 20; its angle in degrees at step k.
inline constexpr int kCallingSteps = 21;
double callingAngle(int step);

// The dots' steps run 0 … 8; dot i's height above the bottom at step k.
inline constexpr int kDialSteps = 9;
inline constexpr int kDialDots = 3;
inline constexpr double kDialDotSize = 3;
inline constexpr double kDialSeparator = 2.75;
double dialDotOffset(int step, int index);

} // namespace call_indicators

// The indicator maths for QML.
class CallIndicators : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // A negative level stands for none yet.
    Q_INVOKABLE QList<double> voiceBarHeights(double level) const;
    Q_INVOKABLE int wavesAmount(int status) const;
    Q_INVOKABLE double maxRadius(int status) const;
    Q_INVOKABLE double waveProgress(int index, int count, double clock) const
    {
        return call_indicators::waveProgress(index, count, clock);
    }
    // Transparent when no wave is seen.
    Q_INVOKABLE QColor waveColor(int status, double level) const;
    Q_INVOKABLE double callingAngle(int step) const { return call_indicators::callingAngle(step); }
    Q_INVOKABLE double dialDotOffset(int step, int index) const
    {
        return call_indicators::dialDotOffset(step, index);
    }
};

} // namespace vx
