#pragma once

#include "redux/state/settings_state.h"

namespace vx {

// For a SLIDE item: the stop of its `keys` nearest to x, a tie going to the lower one; a value
// below the first or above the last stop takes that stop; x itself for an item without stops.
double roundToSliderPoints(const SettingsItemState &item, double x);

} // namespace vx
