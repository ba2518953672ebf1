/*
 * Turns stored JSON and bundled assets into the settings, highlights and sticker packs of a start.
 * loadSettingsItems does the reading: it takes the tree, settles the language, fetches the titles
 * in that language and hands everything to buildSettingsItems, which picks a value for each item
 * and fits stored ones to the item's keys. The other functions compute from their arguments alone.
 * Members are read through small typed helpers, so a missing or misshapen one becomes an empty
 * optional instead of an exception.
 */
#include "actions/startup/startup_values.h"

#include "actions/common/highlight_actions.h"
#include "context/asset_files.h"
#include "l10n/s.h"
#include "model/app_enums.h"
#include "redux/state/settings_slider.h"

namespace vx {

namespace {

// A missing member and one that is not a string give the same empty result; an empty string still
// counts as a text.
std::optional<QString> textOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Entries that are not strings are kept as their JSON text: ["a", 5, true] becomes "a", "5",
// "true". That lets fitToKeys compare numeric options with the keys as text.
std::optional<QStringList> textsOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return std::nullopt;
    QStringList texts;
    for (const Json &entry : *it) {
        if (entry.is_string())
            texts.append(QString::fromStdString(entry.get<std::string>()));
        else
            texts.append(QString::fromStdString(entry.dump()));
    }
    return texts;
}

// "backgroundColor": six hexadecimal digits of an RGB colour, made opaque.
std::optional<quint32> parseColor(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    bool ok = false;
    const uint rgb = text->toUInt(&ok, 16);
    // The limit keeps the top byte free for the opaque alpha: "1A2B3C" gives 0xFF1A2B3C, while
    // "1001A2B3C" is refused.
    if (!ok || rgb > 0xFFFFFF)
        return std::nullopt;
    return 0xFF000000u | rgb;
}

// A stored value that the item cannot hold: a slider's number between or beyond its stops goes to
// the nearest stop, an option that is none of the keys (or no number) gives the default.
Json fitToKeys(const SettingsItemState &item, Json stored, const Json &fallback)
{
    // Without keys there is nothing to compare with, so the value passes whatever its type.
    if (item.keys.isEmpty())
        return stored;
    if (item.type == ItemType::SLIDE) {
        if (!stored.is_number())
            return fallback;
        const double value = stored.get<double>();
        return Json(roundToSliderPoints(item, value));
    }
    // Item types other than slider, select and radio are not checked, even if they list keys.
    if (item.type != ItemType::SELECT && item.type != ItemType::RADIO)
        return stored;
    QString option;
    // A RADIO item holds a number, a SELECT item a text.
    if (item.type == ItemType::RADIO && !stored.is_number_integer())
        return fallback;
    if (stored.is_string()) {
        option = QString::fromStdString(stored.get<std::string>());
        // "ru_d" is the option "ru".
        if (!item.keys.contains(option))
            option = option.section(QLatin1Char('_'), 0, 0);
    } else if (stored.is_number_integer()) {
        // A radio item's 20 is compared as "20"; a select item may hold an integer too and is
        // matched in the same way.
        option = QString::number(stored.get<qint64>());
    } else {
        return fallback;
    }
    // `option` serves only the comparison. The stored value itself is returned: "ru_d" stays
    // "ru_d" when "ru" is a key, and 20 stays a number.
    return item.keys.contains(option) ? stored : fallback;
}

} // namespace

// The row wins over the tree's default, and the locale comes last. The result is not checked
// against the item's keys here; buildSettingsItems does that for the item's value.
QString settingsLanguage(const Json &tree, const Json &stored, const QString &localeLanguage)
{
    if (stored.is_object()) {
        if (const auto value = textOf(stored, "language"))
            return *value;
    }
    if (tree.is_object() && tree.contains("language") && tree["language"].is_object()) {
        if (const auto value = textOf(tree["language"], "value"))
            return *value;
    }
    return localeLanguage;
}

SettingsItems buildSettingsItems(const Json &tree, const Json &stored, const Json &titles,
                                 const QString &language, const std::optional<QString> &personalId)
{
    SettingsItems items;
    if (!tree.is_object())
        return items;
    for (const auto &[key, member] : tree.items()) {
        if (!member.is_object())
            continue;
        SettingsItemState item;
        item.key = QString::fromStdString(key);
        // The enum names are upper case, so "slide" in the tree matches SLIDE. An absent type
        // leaves the item's initial one.
        if (const auto type = textOf(member, "type"))
            item.type = enumFromName<ItemType>(type->toUpper());
        item.parentKey = textOf(member, "parentKey");
        item.dependsOnKey = textOf(member, "dependsOnKey");
        // Kept as JSON, since the value depended on may be of any type; null when absent.
        item.dependsOnValue = member.value("dependsOnValue", Json());
        if (const auto it = member.find("groupId"); it != member.end() && it->is_number_integer())
            item.groupId = it->get<qint64>();
        item.asset = textOf(member, "asset");
        item.path = textOf(member, "path");
        item.platforms = textsOf(member, "platforms");
        item.keys = textsOf(member, "keys").value_or(QStringList());
        item.color = parseColor(textOf(member, "backgroundColor"));
        // `texts` below is a reference that may bind to this object, so it has to live as long as
        // the loop body.
        const Json none = Json::object();
        // A key without titles still yields an item, only with its texts unset.
        const auto title = titles.is_object() ? titles.find(key) : titles.end();
        const Json &texts = title != titles.end() && title->is_object() ? *title : none;
        item.header = textOf(texts, "header");
        item.title = textOf(texts, "title");
        item.subTitle = textOf(texts, "subTitle");
        item.valuesTitles = textsOf(texts, "keys");
        const Json fallback = member.value("value", Json());
        // Uses the language already settled by the caller instead of the row, so that value and
        // titles come from one source. A language outside the item's keys becomes "en", not the
        // tree's default.
        if (key == "language") {
            item.value = fitToKeys(item, language.toStdString(), "en");
        } else if (key == "currentPersonalId") {
            // Comes from the account; a value stored in the row under this key is ignored.
            item.value = personalId.value_or(QString()).toStdString();
        } else if (stored.is_object() && stored.contains(key)) {
            item.value = fitToKeys(item, stored[key], fallback);
        } else {
            // The tree's own default is taken as it is, without fitting it to the keys.
            item.value = fallback;
        }
        items.append({ item.key, std::move(item) });
    }
    return items;
}

QCoro::Task<SettingsItems> loadSettingsItems(Json stored, QString localeLanguage,
                                             std::optional<QString> personalId)
{
    const Json tree = co_await loadJsonAsset(kSettingsAsset);
    // The steps depend on each other: the tree supplies the default language, and the language
    // selects the titles. The same value then goes to the catalogue and the items, which keeps
    // them in step.
    const QString language = settingsLanguage(tree, stored, localeLanguage);
    const Json titles = co_await loadSettingsTitles(language);
    S::load(l10n::Locale(language, QString()));
    co_return buildSettingsItems(tree, stored, titles, language, personalId);
}

QStringList buildHighlightIds(const Json &row, const QStringList &newInVersion,
                              const QString &version)
{
    const bool isObject = row.is_object();
    QStringList ids;
    // For these ids the mere presence of an entry counts as seen, whatever its value.
    for (const QString &id : fixedHighlightIds()) {
        if (!isObject || !row.contains(id.toStdString()))
            ids.append(id);
    }
    for (const QString &id : newInVersion) {
        const std::optional<QString> seen
            = isObject ? textOf(row, id.toUtf8().constData()) : std::nullopt;
        // With version "2.1", an entry "2.0" or none at all highlights the id, and "2.1" does not.
        // The second test keeps an id that is also a fixed one from appearing twice.
        if (seen != version && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QList<std::pair<QString, StickerPackState>> stickerPacksFromRow(const Json &row)
{
    QList<std::pair<QString, StickerPackState>> packs;
    if (!row.is_object())
        return packs;
    for (const auto &[id, entry] : row.items()) {
        // An entry that is not an object is dropped, whereas one without a sticker list remains as
        // an empty pack.
        if (!entry.is_object())
            continue;
        StickerPackState pack;
        pack.id = QString::fromStdString(id);
        pack.leadSticker = textOf(entry, "leadSticker");
        pack.stickers = textsOf(entry, "stickers").value_or(QStringList());
        packs.append({ pack.id, std::move(pack) });
    }
    return packs;
}

} // namespace vx
