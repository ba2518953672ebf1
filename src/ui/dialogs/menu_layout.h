#pragma once

#include <QJSValue>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <vector>

namespace vx {

// One row of a context menu: an entry, or the divider between two groups.
struct MenuRow
{
    bool divider = false;
    int group = 0;
    int entry = 0; // in its group; -1 for a divider
    // The entry's position in its group plus the group's position: it sets how long the row
    // takes to unfold.
    int number = 0;
    std::chrono::milliseconds unfold { 0 };

    bool operator==(const MenuRow &other) const = default;
};

inline constexpr std::chrono::milliseconds kMenuUnfoldStep { 200 };

// The rows of a menu whose groups have these sizes: one per entry, a divider between two
// groups (none after the last; an empty group still counts as a group).
std::vector<MenuRow> menuRows(const std::vector<int> &groupSizes);

// For QML: `MenuLayout.rows(groups)`, each row a map of the fields above.
class MenuLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit MenuLayout(QObject *parent = nullptr);
    // `groups` is a list of lists of entries; only their lengths count.
    Q_INVOKABLE QVariantList rows(const QJSValue &groups) const;
};

} // namespace vx
