/*
 * Turns the settings tree into the flat rows a list draws, and converts between what a user picks
 * and what a setting stores. Rows are made in two passes: visibleItemsKeys() chooses the keys,
 * then generateItems() looks each one up again and puts headers, subtitles and radio options
 * around it. Both passes should be given the same filter, platform and level. The filter must
 * already have gone through normalizeFilter(), because matching lower-cases only the item texts.
 * Nothing is kept between calls; the results are copies for the caller to draw or store.
 */
#include "ui/connectors/settings_list.h"

#include "actions/settings/settings_actions.h"
#include "system/caches_locator.h"

#include <QSet>

#include <array>

namespace vx::settings_list {

namespace {

// An item without a condition, or one whose condition names a key the tree lacks, counts as met.
bool dependencyHolds(const SettingsState &settings, const SettingsItemState &item)
{
    if (!item.dependsOnKey)
        return true;
    const SettingsItemState *other = settings.item(*item.dependsOnKey);
    if (!other)
        return true;
    // With no expected value, the other setting only has to read as true.
    if (item.dependsOnValue.is_null())
        return other->valueToBool();
    // The other value goes through valueToBool() here too, so it need not be a JSON boolean
    // itself; any other expectation needs exact JSON equality.
    if (item.dependsOnValue.is_boolean())
        return other->valueToBool() == item.dependsOnValue.get<bool>();
    return other->value == item.dependsOnValue;
}

// The platform is left out here: without a filter, it is generateItems() that drops the items of
// other platforms.
bool isEligible(const SettingsState &settings, const SettingsItemState &item)
{
    return !item.isPrivate() && item.hasTitle() && dependencyHolds(settings, item);
}

bool existsOn(const SettingsItemState &item, const QString &platform)
{
    return !item.platforms || item.platforms->contains(platform);
}

bool matches(const SettingsItemState &item, const QString &filter)
{
    const auto has = [&filter](const std::optional<QString> &text) {
        return text && text->toLower().contains(filter);
    };
    return label(item).toLower().contains(filter) || has(item.subTitle) || has(item.header);
}

bool isSlideOrColor(const SettingsItemState &item)
{
    return item.type == ItemType::SLIDE || item.type == ItemType::COLOR;
}

bool hasSubTitle(const SettingsItemState &item)
{
    return item.subTitle && !item.subTitle->isEmpty();
}

RowKind kindOf(const SettingsItemState &item)
{
    // Tested before the type, so this key gets its own row whatever type it carries.
    if (item.key == QLatin1String("backupDelete"))
        return RowKind::BackupDelete;
    if (item.key == QLatin1String("chatBackground") && item.type != ItemType::HEADER)
        return RowKind::ChatBackground;
    // An item without a type counts as a NODE; a type with no case here ends up as a Leaf.
    switch (item.type.value_or(ItemType::NODE)) {
    case ItemType::NODE:
    case ItemType::SELECT:
    case ItemType::LINK:
    case ItemType::ACTION:
    case ItemType::LIST:
        return RowKind::Node;
    case ItemType::SUBTITLE:
        return RowKind::Subtitle;
    case ItemType::HEADER:
        return RowKind::Header;
    case ItemType::RADIO:
        return RowKind::RadioOption;
    case ItemType::CHECK:
        return RowKind::Check;
    case ItemType::SLIDE:
        return RowKind::Slide;
    case ItemType::TEXT:
        return RowKind::Text;
    case ItemType::COLOR:
        return RowKind::Color;
    }
    return RowKind::Leaf;
}

} // namespace

QString currentPlatform()
{
    return CachesLocator::operatingSystem();
}

QString normalizeFilter(const QString &typed)
{
    // The cut comes before the trim, so leading blanks use up part of the 50: three blanks and 60
    // letters leave 47 letters.
    return typed.left(kMaxFilterLength).toLower().trimmed();
}

QString label(const SettingsItemState &item)
{
    if (item.type == ItemType::TEXT)
        return item.value.is_string() ? QString::fromStdString(item.value.get<std::string>())
                                      : QString();
    return item.title.value_or(QString());
}

QStringList visibleItemsKeys(const SettingsState &settings,
                             const std::optional<QString> &selectedKey, const QString &filter,
                             bool isTopLevel, const QString &platform)
{
    QStringList keys;
    if (filter.isEmpty()) {
        for (const auto &[key, item] : settings.data) {
            // Two empty optionals compare equal, so an empty selectedKey picks the items without a
            // parent.
            if (isEligible(settings, item) && item.parentKey == selectedKey)
                keys.append(key);
        }
        return keys;
    }
    QSet<QString> parents;
    QList<const SettingsItemState *> found;
    for (const auto &[key, item] : settings.data) {
        // The platform has to be checked already here, or a match that this platform lacks would
        // bring its parent into the top-level results.
        if (!isEligible(settings, item) || !existsOn(item, platform) || !matches(item, filter))
            continue;
        found.append(&item);
        // Only the direct parent is noted: a match three levels down brings up the page that holds
        // it, not the topmost ancestor.
        if (item.parentKey)
            parents.insert(*item.parentKey);
    }
    if (!isTopLevel) {
        for (const SettingsItemState *item : found) {
            if (item->parentKey == selectedKey)
                keys.append(item->key);
        }
        return keys;
    }
    // Walking the tree again gives the parents in tree order, which the set does not keep, and
    // lists a parent with several matches once.
    for (const auto &[key, item] : settings.data) {
        if (parents.contains(key))
            keys.append(key);
    }
    return keys;
}

// The kind keeps the header, item and subtitle rows of one key distinct, and the option does so
// for radio rows: option 2 of key "k" gives "7/k/2".
QString Row::id() const
{
    return QString::number(int(kind)) + QLatin1Char('/') + item.key + QLatin1Char('/')
        + QString::number(option);
}

QList<Row> generateItems(const SettingsState &settings, const QStringList &visibleKeys,
                         const QString &filter, bool isTopLevel, const QString &platform)
{
    QList<Row> rows;
    const qsizetype n = visibleKeys.size();
    for (qsizetype i = 0; i < n; ++i) {
        const SettingsItemState *item = settings.item(visibleKeys[i]);
        if (!item || !existsOn(*item, platform))
            continue;
        const SettingsItemState *prev = i > 0 ? settings.item(visibleKeys[i - 1]) : nullptr;
        const SettingsItemState *next = i + 1 < n ? settings.item(visibleKeys[i + 1]) : nullptr;
        if (item->hasHeader()) {
            Row header { .item = *item, .kind = RowKind::Header, .isFirst = true };
            header.item.type = ItemType::HEADER;
            header.highlight = filter;
            rows.append(header);
        }
        // An item with its own header does not open the block, since the header row above it
        // already carries isFirst. Otherwise a block opens at the start of the list, at a change
        // of group, after a subtitle, and on either side of a slide or colour, which stand alone.
        const bool isFirst = !item->hasHeader()
            && (!prev || prev->groupId != item->groupId || isSlideOrColor(*item)
                || hasSubTitle(*prev) || isSlideOrColor(*prev));
        // The counterpart at the lower edge: two plain CHECK items of one group, alone in the
        // list, come out as first but not last, then last but not first.
        const bool isLast = !next || next->groupId != item->groupId || hasSubTitle(*item)
            || isSlideOrColor(*item) || isSlideOrColor(*next);
        // At the top level a search lists the parents of matches, not the matches, so these rows
        // get no text to highlight.
        Row row { .item = *item,
                  .kind = kindOf(*item),
                  .isFirst = isFirst,
                  .isLast = isLast,
                  .isSelected = !item->parentKey && item->key == settings.selectedKey,
                  .highlight = isTopLevel ? QString() : filter };
        if (row.kind == RowKind::RadioOption) {
            // One row per option; the block's gaps go to the first and the last of them.
            const qsizetype options = item->valuesTitles ? item->valuesTitles->size() : 0;
            // Both lists bound the loop, so a title without a key gets no row, and an item without
            // titles gets no option rows at all.
            for (qsizetype option = 0; option < options && option < item->keys.size(); ++option) {
                Row optionRow = row;
                optionRow.option = int(option);
                optionRow.isFirst = row.isFirst && option == 0;
                optionRow.isLast = row.isLast && option == options - 1;
                rows.append(optionRow);
            }
        } else {
            rows.append(row);
        }
        if (hasSubTitle(*item)) {
            Row subtitle { .item = *item, .kind = RowKind::Subtitle, .highlight = filter };
            subtitle.item.type = ItemType::SUBTITLE;
            rows.append(subtitle);
        }
    }
    return rows;
}

QStringList optionTitles(const SettingsItemState &item, const QString &filter)
{
    QStringList titles;
    // value_or() returns the list by value, and the range-for keeps that temporary alive until the
    // loop ends.
    for (const QString &title : item.valuesTitles.value_or(QStringList())) {
        if (filter.isEmpty() || title.toLower().contains(filter))
            titles.append(title);
    }
    return titles;
}

std::optional<Json> optionValue(const SettingsItemState &item, const QString &title)
{
    // Titles are matched exactly, and the first of two equal titles wins.
    const qsizetype position = item.valuesTitles ? item.valuesTitles->indexOf(title) : -1;
    if (position < 0 || position >= item.keys.size())
        return std::nullopt;
    const QString &key = item.keys.at(position);
    // RADIO settings store numbers: key "2" becomes the integer 2 and a key that is no number
    // gives none, while for other types "2" stays a string.
    if (item.type == ItemType::RADIO) {
        bool ok = false;
        const qint64 number = key.toLongLong(&ok);
        return ok ? std::optional<Json>(number) : std::nullopt;
    }
    return Json(key.toStdString());
}

ColorChoice colorChoice(int group, int position)
{
    // The ends of the gradient colours, by position; the stored colours are the themes' own.
    static const std::array<std::pair<quint32, quint32>, kColorsPerGroup> gradients { {
        { 0xFFDA1B6D, 0xFF963687 },
        { 0xFFDE753A, 0xFFAC204A },
        { 0xFF67A34A, 0xFF155F76 },
        { 0xFF3FABC5, 0xFF593595 },
        { 0xFFDB2F2F, 0xFF592E2E },
        { 0xFF6826AA, 0xFF832669 },
    } };
    // The OR makes the colour opaque. Groups lie one after another in the palette, so group 1,
    // position 4 is index 1 * 6 + 4 = 10.
    const quint32 stored = 0xFF000000u | primaryColors().at(group * kColorsPerGroup + position);
    if (group == kColorGroups - 1) {
        const auto &[start, end] = gradients.at(std::size_t(position));
        return { stored, start, end };
    }
    return { stored, stored, stored };
}

std::optional<std::pair<int, int>> colorSelection(qint64 value)
{
    const std::optional<int> position = primaryColorPosition(value);
    if (!position)
        return std::nullopt;
    // Undoes the index of colorChoice(): 10 gives group 10 / 6 = 1 and position 10 % 6 = 4.
    return std::pair(*position / kColorsPerGroup, *position % kColorsPerGroup);
}

std::optional<QStringList> commitEntry(const QStringList &entries, int position,
                                       const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // These two positions are negative, so they must be handled before the range check below would
    // refuse them. The new entry goes to the front and the last one falls off a full list: "d"
    // added to a, b, c gives d, a, b.
    if (position == kAddRow || position == kDefaultRow) {
        QStringList next { trimmed };
        next.append(entries);
        return next.mid(0, kMaxListEntries);
    }
    if (position < 0 || position >= entries.size())
        return std::nullopt;
    QStringList next = entries;
    next[position] = trimmed;
    return next;
}

QString entriesToJson(const QStringList &entries)
{
    // Starting from an explicit array makes an empty list come out as "[]"; a default Json would
    // give "null".
    Json array = Json::array();
    for (const QString &entry : entries)
        array.push_back(entry.toStdString());
    return QString::fromStdString(array.dump());
}

} // namespace vx::settings_list
