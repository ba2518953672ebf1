#include "redux/reducers/settings_reducers.h"

namespace vx {

std::optional<AppState> SettingsReducer::reduce()
{
    AppState next = state();
    next.settings = reduceSettingsState();
    return next;
}

SettingsState SetUserSettingsReducer::reduceSettingsState()
{
    SettingsState next = settings();
    next.data = _data;
    return next;
}

SettingsState UpdateUserSettingsItemReducer::reduceSettingsState()
{
    SettingsState next = settings();
    for (auto &[key, item] : next.data) {
        if (key == _key) {
            item = item.withValue(_value);
            return next;
        }
    }
    SettingsItemState item;
    item.value = _value;
    next.data.append(std::pair(_key, std::move(item)));
    return next;
}

SettingsState SetSettingsViewReducer::reduceSettingsState()
{
    SettingsState next = settings();
    if (_selectedKey)
        next.selectedKey = *_selectedKey;
    if (_searchFilter)
        next.searchFilter = _searchFilter;
    return next;
}

} // namespace vx
