#pragma once

#include "redux/state_accessor.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vx {

// The base of the settings reducers: the subclass computes the new slice.
class SettingsReducer : public Reducer
{
public:
    std::optional<AppState> reduce() final;

protected:
    virtual SettingsState reduceSettingsState() = 0;
};

class SetUserSettingsReducer : public SettingsReducer
{
public:
    explicit SetUserSettingsReducer(QList<std::pair<QString, SettingsItemState>> data)
        : _data(std::move(data))
    {
    }

protected:
    SettingsState reduceSettingsState() override;

private:
    QList<std::pair<QString, SettingsItemState>> _data;
};

// A null value keeps a known item's value; an unknown key becomes an item holding only the value.
class UpdateUserSettingsItemReducer : public SettingsReducer
{
public:
    UpdateUserSettingsItemReducer(QString key, Json value)
        : _key(std::move(key))
        , _value(std::move(value))
    {
    }

protected:
    SettingsState reduceSettingsState() override;

private:
    QString _key;
    Json _value;
};

// A value not given keeps the current one.
class SetSettingsViewReducer : public SettingsReducer
{
public:
    SetSettingsViewReducer(std::optional<QString> selectedKey, std::optional<QString> searchFilter)
        : _selectedKey(std::move(selectedKey))
        , _searchFilter(std::move(searchFilter))
    {
    }

protected:
    SettingsState reduceSettingsState() override;

private:
    std::optional<QString> _selectedKey;
    std::optional<QString> _searchFilter;
};

} // namespace vx
