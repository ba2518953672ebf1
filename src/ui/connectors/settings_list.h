#pragma once

#include "redux/state/settings_state.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx::settings_list {

// The operating system as the tree's "platforms" name it.
QString currentPlatform();

// A typed search text as the store keeps it: lower case, trimmed, at most 50 characters.
inline constexpr int kMaxFilterLength = 50;
QString normalizeFilter(const QString &typed);

// Which items a list shows, in tree order: the eligible children of `selectedKey` (top level:
// the items without parent); with a filter, on a page the matching children of `selectedKey`,
// at the top level the nodes that hold a match at any depth.
QStringList visibleItemsKeys(const SettingsState &settings,
                             const std::optional<QString> &selectedKey, const QString &filter,
                             bool isTopLevel, const QString &platform = currentPlatform());

// What a row draws.
enum class RowKind {
    Node,
    Header,
    Subtitle,
    Check,
    Slide,
    Text,
    Color,
    RadioOption,
    Leaf,
    BackupDelete,
    ChatBackground,
};

struct Row
{
    SettingsItemState item;
    RowKind kind = RowKind::Leaf;
    bool isFirst = false;
    bool isLast = false;
    bool isSelected = false;
    QString highlight;
    // The option a RADIO row stands for (its position in `keys`); -1 for other rows.
    int option = -1;

    // Tells rows apart across rebuilds.
    QString id() const;
    bool operator==(const Row &other) const = default;
};

// The rows of the visible keys: header and subtitle rows around their item, one row per option
// of a RADIO item, and the first, last and selected flags of the blocks.
QList<Row> generateItems(const SettingsState &settings, const QStringList &visibleKeys,
                         const QString &filter, bool isTopLevel,
                         const QString &platform = currentPlatform());

// The label a row shows: a TEXT item's value, else its title.
QString label(const SettingsItemState &item);

// The option titles of a SELECT page, filtered by the search; and the value of the title chosen
// among them (none for a title that is not an option).
QStringList optionTitles(const SettingsItemState &item, const QString &filter);
std::optional<Json> optionValue(const SettingsItemState &item, const QString &title);

// The colours of the chooser: 3 groups (Standard, Pastel, Gradient) of 6, ARGB.
struct ColorChoice
{
    quint32 stored;
    // Gradient colours are drawn from start to end; the others are plain (start = end = stored).
    quint32 start;
    quint32 end;
};
inline constexpr int kColorGroups = 3;
inline constexpr int kColorsPerGroup = 6;
// Group and position must be in range.
ColorChoice colorChoice(int group, int position);
// The first group and position that hold the ARGB value; none for a colour of no group.
std::optional<std::pair<int, int>> colorSelection(qint64 value);

// The message list of a LIST item: at most 3 entries; with none the default text stands in.
inline constexpr int kMaxListEntries = 3;
// Editing positions besides an entry's index.
inline constexpr int kAddRow = -1;
inline constexpr int kDefaultRow = -2;
// The entries after committing `text` at `position`; none when nothing is to be stored (a blank
// text, or a position that is no row).
std::optional<QStringList> commitEntry(const QStringList &entries, int position,
                                       const QString &text);
QString entriesToJson(const QStringList &entries);

} // namespace vx::settings_list
