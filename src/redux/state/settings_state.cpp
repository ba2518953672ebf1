#include "redux/state/settings_state.h"

namespace vx {

bool SettingsItemState::hasTitle() const
{
    if (type == ItemType::TEXT) {
        if (value.is_null())
            return false;
        return !value.is_string() || !value.get_ref<const std::string &>().empty();
    }
    return title && !title->isEmpty();
}

bool SettingsItemState::valueToBool() const
{
    if (value.is_string())
        return !value.get_ref<const std::string &>().empty();
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    return false;
}

QStringList SettingsItemState::listValues() const
{
    if (type != ItemType::LIST)
        return {};
    const std::string text = value.is_string() ? value.get<std::string>() : std::string("[]");
    const Json decoded = json::tryParseUntrusted(text).value_or(Json());
    QStringList values;
    if (decoded.is_array()) {
        for (const Json &entry : decoded) {
            if (entry.is_string())
                values.append(QString::fromStdString(entry.get<std::string>()));
        }
    }
    return values;
}

std::optional<QString> SettingsItemState::getValueTitle() const
{
    if (!valuesTitles)
        return std::nullopt;
    QString current;
    if (value.is_string()) {
        current = QString::fromStdString(value.get<std::string>()).section(QLatin1Char('_'), 0, 0);
    } else if (value.is_number_integer()) {
        current = QString::number(value.get<qint64>());
    } else if (value.is_boolean()) {
        current = value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    } else {
        return std::nullopt;
    }
    const qsizetype index = keys.indexOf(current);
    if (index < 0 || index >= valuesTitles->size())
        return std::nullopt;
    return valuesTitles->at(index);
}

SettingsItemState SettingsItemState::withValue(Json newValue) const
{
    SettingsItemState next = *this;
    if (!newValue.is_null())
        next.value = std::move(newValue);
    return next;
}

const SettingsItemState *SettingsState::item(const QString &key) const
{
    for (const auto &[itemKey, item] : data) {
        if (itemKey == key)
            return &item;
    }
    return nullptr;
}

} // namespace vx
