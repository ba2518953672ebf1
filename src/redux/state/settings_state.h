#pragma once

#include "mappers/json_mapper.h"
#include "model/app_enums.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vx {

// One item of the settings tree: its place in the tree, its texts and its value.
struct SettingsItemState
{
    QString key;
    std::optional<QString> parentKey;
    std::optional<QString> dependsOnKey;
    Json dependsOnValue;
    std::optional<ItemType> type;
    std::optional<qint64> groupId;
    std::optional<QString> header;
    std::optional<QString> title;
    std::optional<QString> asset;
    // ARGB.
    std::optional<quint32> color;
    std::optional<QString> subTitle;
    // A boolean, a number, a text, or the JSON text of a list; null when unset.
    Json value;
    std::optional<QString> path;
    QStringList keys;
    std::optional<QStringList> valuesTitles;
    std::optional<QStringList> platforms;

    bool hasHeader() const { return header && !header->isEmpty(); }
    bool hasIcon() const { return asset && !asset->isEmpty(); }
    bool hasPath() const { return path && !path->isEmpty(); }
    bool hasTitle() const;
    bool isPrivate() const { return key.startsWith(QLatin1Char('_')); }
    bool valueToBool() const;
    // For LIST items the value decoded as a list of texts; empty for other types.
    QStringList listValues() const;
    // The title of the current value among `keys`; a text value counts up to its first "_".
    std::optional<QString> getValueTitle() const;

    // A copy with the given fields; a null `value` keeps the current one.
    SettingsItemState withValue(Json newValue) const;

    bool operator==(const SettingsItemState &other) const = default;
};

// The settings tree as the screens and actions see it.
struct SettingsState
{
    // Key -> item, in the asset's order.
    QList<std::pair<QString, SettingsItemState>> data;
    QString selectedKey = QStringLiteral("advancedSettings");
    std::optional<QString> searchFilter;

    static SettingsState initialState() { return {}; }

    const SettingsItemState *item(const QString &key) const;
    // The item's value when it is a T, else `def` (also for a missing item or a null value).
    template<typename T>
    std::optional<T> getValue(const QString &key, std::optional<T> def = {}) const
    {
        const SettingsItemState *found = item(key);
        if (!found || found->value.is_null())
            return def;
        const Json &value = found->value;
        if constexpr (std::is_same_v<T, bool>) {
            return value.is_boolean() ? std::optional<T>(value.get<bool>()) : def;
        } else if constexpr (std::is_same_v<T, QString>) {
            return value.is_string()
                ? std::optional<T>(QString::fromStdString(value.get<std::string>()))
                : def;
        } else if constexpr (std::is_integral_v<T>) {
            return value.is_number_integer() ? std::optional<T>(value.get<T>()) : def;
        } else if constexpr (std::is_floating_point_v<T>) {
            return value.is_number() ? std::optional<T>(value.get<T>()) : def;
        } else {
            static_assert(std::is_same_v<T, Json>, "getValue reads bool, text, numbers or Json");
            return value;
        }
    }

    bool operator==(const SettingsState &other) const = default;
};

} // namespace vx
