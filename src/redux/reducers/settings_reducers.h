#pragma once

#include "redux/reducer.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vx {

struct SetUserSettingsReducer : SettingsReducer
{
    QList<std::pair<QString, SettingsItemState>> data;
    std::optional<SettingsState> reduce() const;
};

// A null value keeps a known item's value; an unknown key becomes an item holding only the value.
struct UpdateUserSettingsItemReducer : SettingsReducer
{
    QString key;
    Json value;
    std::optional<SettingsState> reduce() const;
};

// A value not given keeps the current one.
struct SetSettingsViewReducer : SettingsReducer
{
    std::optional<QString> selectedKey;
    std::optional<QString> searchFilter;
    std::optional<SettingsState> reduce() const;
};

} // namespace vx
