/*
 * Interprets the settings' JSON values, whose kind differs from item to item, as titles, truth
 * values, lists and slider stops. A value of an unfitting kind gives an empty or absent result
 * instead of an error. SettingsState::item is the lookup that getValue in the header builds on.
 */
#include "redux/state/settings_state.h"
#include "redux/state/settings_slider.h"

namespace vx {

bool SettingsItemState::hasTitle() const
{
    // A TEXT item is judged by its value, not by `title`. Null and empty text count as no title,
    // while a number or boolean, even 0 or false, counts as one.
    if (type == ItemType::TEXT) {
        if (value.is_null())
            return false;
        return !value.is_string() || !value.get_ref<const std::string &>().empty();
    }
    return title && !title->isEmpty();
}

bool SettingsItemState::valueToBool() const
{
    // Text is true whenever it is not empty, whatever it says, so "0" is true while the number 0
    // is false. Null, arrays and objects end up as false.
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
    // Text that does not parse becomes a null Json, fails the array test below and gives an empty
    // list.
    const Json decoded = json::tryParseUntrusted(text).value_or(Json());
    QStringList values;
    if (decoded.is_array()) {
        for (const Json &entry : decoded) {
            // Other entries are skipped: ["a", 1, "b"] gives "a" and "b".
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
        // "pt_BR" is an option of its own; "ru_d" shows the option "ru".
        current = QString::fromStdString(value.get<std::string>());
        if (!keys.contains(current))
            current = current.section(QLatin1Char('_'), 0, 0);
    } else if (value.is_number_integer()) {
        // `keys` holds texts, so the number 5 is looked up as "5". Fractional numbers fall through
        // to the last branch and have no title.
        current = QString::number(value.get<qint64>());
    } else if (value.is_boolean()) {
        current = value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    } else {
        return std::nullopt;
    }
    const qsizetype index = keys.indexOf(current);
    // Titles belong to keys by position, and the list of titles may be shorter than `keys`.
    if (index < 0 || index >= valuesTitles->size())
        return std::nullopt;
    return valuesTitles->at(index);
}

double roundToSliderPoints(const SettingsItemState &item, double x)
{
    // The last stop below x so far. The scan ends at the first stop not below x, so it relies on
    // `keys` being in ascending order.
    std::optional<double> previous;
    for (const QString &key : item.keys) {
        bool ok = false;
        const double stop = key.toDouble(&ok);
        if (!ok)
            continue;
        if (stop == x)
            return stop;
        if (stop < x) {
            previous = stop;
            continue;
        }
        if (!previous)
            return stop;
        // Between stops 10 and 20, x = 15 gives 10 (5 > 5 fails) and x = 16 gives 20 (6 > 4).
        return x - *previous > stop - x ? stop : *previous;
    }
    return previous.value_or(x);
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
    // Searches from the front. The pointer returned leads into `data` and must not outlive a
    // change to that list.
    for (const auto &[itemKey, item] : data) {
        if (itemKey == key)
            return &item;
    }
    return nullptr;
}

} // namespace vx
