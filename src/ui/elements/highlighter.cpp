#include "ui/elements/highlighter.h"

#include <cmath>
#include <numbers>

namespace vx {

HighlighterPulse::HighlighterPulse(QObject *parent)
    : QObject(parent)
{
}

double HighlighterPulse::progress(double t)
{
    const double share = t - std::floor(t);
    // Exactly 0 at the ends of a cycle.
    return share <= 0 ? 0 : std::max(0.0, std::sin(std::numbers::pi * share));
}

} // namespace vx
