/*
 * Computes the numbers behind the call animations from a status, a level, a step or a clock value,
 * without any state. The free functions hold the formulas; the CallIndicators methods adapt them
 * to QML, turning integers into statuses and negative levels into an absent level.
 */
#include "ui/connectors/call_indicators.h"

#include <cmath>
#include <numbers>

namespace vx {
namespace call_indicators {

QList<double> voiceBarHeights(std::optional<double> level)
{
    // The level is raised to at least 0.1 but not capped above. At 0.5 the bar with i = 3 gets 20
    // · 0.5 · sin(π/2) = 10, while bar 0 has height 0.
    const double shown = qMax(level.value_or(0), kLevelThreshold);
    QList<double> heights;
    for (int i = 0; i < kBarCount; ++i)
        heights << kBarBox * shown * std::sin(i * std::numbers::pi / kBarCount);
    return heights;
}

int wavesAmount(CallMemberStatus status)
{
    return status == CallMemberStatus::ACTIVE ? 6 : 3;
}

double defaultRadius(CallMemberStatus status)
{
    return status == CallMemberStatus::ACTIVE ? 7 * 1.2 : 7;
}

double maxRadius(CallMemberStatus status)
{
    // ACTIVE gives 6 · 8.4 = 50.4, any other status 3 · 7 = 21.
    return wavesAmount(status) * defaultRadius(status);
}

double waveProgress(int index, int count, double clock)
{
    // Equals index / count + clock, so the waves are evenly spaced. Wave 2 of 3 at 0.5 gives
    // 1.167, which wraps to 0.167. One subtraction is enough while index < count and clock < 1.
    double progress = (index + count * clock) / count;
    if (progress > 1)
        progress -= 1;
    return progress;
}

std::optional<QColor> colorByStatus(CallMemberStatus status, std::optional<double> level)
{
    if (!level || *level <= kLevelThreshold)
        return std::nullopt;
    switch (status) {
    case CallMemberStatus::DIAL:
        return QColor::fromRgba(0xFF5B8EDC);
    case CallMemberStatus::ACTIVE:
        return QColor::fromRgba(0xFF21B490);
    case CallMemberStatus::BUSY:
        return QColor::fromRgba(0xFFDE3C5A);
    case CallMemberStatus::DISCONNECTED:
        return QColor::fromRgba(0xFFE3A062);
    default:
        return std::nullopt;
    }
}

double callingAngle(int step)
{
    // A turn of sin(k·2π/3)/18 while k < 40/3.
    if (3 * step >= 40)
        return 0;
    // Step 1 gives about 17.3 degrees, step 2 about -17.3 and step 3 returns to 0.
    return std::sin(step * 2 * std::numbers::pi / 3) / 18 * 360;
}

double dialDotOffset(int step, int index)
{
    // Adding 1 keeps the offset within 0 … 10. Dot 0 stays at 5, since its sine argument is always
    // 0.
    return 5 * (std::sin(step * std::numbers::pi / 8 * index) + 1);
}

} // namespace call_indicators

QList<double> CallIndicators::voiceBarHeights(double level) const
{
    return call_indicators::voiceBarHeights(level < 0 ? std::nullopt : std::optional(level));
}

int CallIndicators::wavesAmount(int status) const
{
    return call_indicators::wavesAmount(CallMemberStatus(status));
}

double CallIndicators::maxRadius(int status) const
{
    return call_indicators::maxRadius(CallMemberStatus(status));
}

QColor CallIndicators::waveColor(int status, double level) const
{
    return call_indicators::colorByStatus(CallMemberStatus(status),
                                          level < 0 ? std::nullopt : std::optional(level))
        .value_or(QColor(Qt::transparent));
}

} // namespace vx
