#include "redux/state/common_state.h"

namespace vx {

std::optional<double> LayoutSettingsState::number(const char *key) const
{
    const auto found = data.find(key);
    if (found == data.end() || !found->is_number())
        return std::nullopt;
    return found->get<double>();
}

LayoutSettingsState LayoutSettingsState::copy(std::optional<double> navPanel,
                                              std::optional<double> height,
                                              std::optional<double> width) const
{
    auto pick = [](std::optional<double> given, std::optional<double> stored) {
        const auto value = given ? given : stored;
        return value ? Json(*value) : Json();
    };
    LayoutSettingsState next;
    next.data["navPanelWidth"] = pick(navPanel, navPanelWidth());
    next.data["windowHeight"] = pick(height, windowHeight());
    next.data["windowWidth"] = pick(width, windowWidth());
    return next;
}

} // namespace vx
