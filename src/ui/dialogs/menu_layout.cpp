/*
 * Flattens grouped menu entries into one list of rows with dividers and unfold times. The QML side
 * passes nested arrays, which are reduced to group sizes, run through menuRows() and returned as
 * maps.
 */
#include "ui/dialogs/menu_layout.h"

namespace vx {

std::vector<MenuRow> menuRows(const std::vector<int> &groupSizes)
{
    std::vector<MenuRow> rows;
    for (size_t group = 0; group < groupSizes.size(); ++group) {
        // A divider carries the index of the group below it and keeps number and unfold at 0.
        if (group > 0)
            rows.push_back(MenuRow { .divider = true, .group = int(group), .entry = -1 });
        for (int entry = 0; entry < groupSizes[group]; ++entry) {
            // Sizes {2, 1} give numbers 0 and 1 in the first group, then a divider, then number 1
            // in the second: unfold times of 0, 200 and 200 ms.
            const int number = entry + int(group);
            rows.push_back(MenuRow { .group = int(group),
                                     .entry = entry,
                                     .number = number,
                                     .unfold = number * kMenuUnfoldStep });
        }
    }
    return rows;
}

MenuLayout::MenuLayout(QObject *parent)
    : QObject(parent)
{
}

QVariantList MenuLayout::rows(const QJSValue &groups) const
{
    std::vector<int> sizes;
    const int count = groups.isArray() ? groups.property(QStringLiteral("length")).toInt() : 0;
    for (int i = 0; i < count; ++i) {
        const QJSValue group = groups.property(quint32(i));
        // A group that is not an array counts as empty but keeps its place, so the group indexes
        // still match the caller's list.
        sizes.push_back(group.isArray() ? group.property(QStringLiteral("length")).toInt() : 0);
    }
    QVariantList result;
    for (const MenuRow &row : menuRows(sizes)) {
        result.append(QVariantMap {
            { QStringLiteral("divider"), row.divider },
            { QStringLiteral("group"), row.group },
            { QStringLiteral("entry"), row.entry },
            { QStringLiteral("number"), row.number },
            { QStringLiteral("unfoldMs"), qint64(row.unfold.count()) },
        });
    }
    return result;
}

} // namespace vx
