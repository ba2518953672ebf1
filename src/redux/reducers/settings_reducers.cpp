/*
 * Produces the next settings state by copying the current slice and changing the copy.
 */
#include "redux/reducers/settings_reducers.h"

namespace vx {

std::optional<SettingsState> SetUserSettingsReducer::reduce() const
{
    std::optional<SettingsState> next = slice();
    next->data = data;
    return next;
}

std::optional<SettingsState> UpdateUserSettingsItemReducer::reduce() const
{
    std::optional<SettingsState> next = slice();
    // The items are searched in order and the first with the key is changed in place, so its
    // position stays; an unknown key goes to the end.
    for (auto &[itemKey, item] : next->data) {
        if (itemKey == key) {
            item = item.withValue(value);
            return next;
        }
    }
    SettingsItemState item;
    item.value = value;
    next->data.append(std::pair(key, std::move(item)));
    return next;
}

std::optional<SettingsState> SetSettingsViewReducer::reduce() const
{
    std::optional<SettingsState> next = slice();
    // An empty string counts as given and replaces the current value.
    if (selectedKey)
        next->selectedKey = *selectedKey;
    if (searchFilter)
        next->searchFilter = searchFilter;
    return next;
}

} // namespace vx
