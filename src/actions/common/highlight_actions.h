#pragma once

#include "redux/reducer.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// The ids of the new-feature badges: path-like texts, the badge of a menu item or a setting.
// Those of every version, in this order.
const QStringList &fixedHighlightIds();
// Those that are new in the running version (none in this one).
QStringList currentVersionHighlightIds();

// Marks the badges whose id ends in `key` (its last "/"-segment, or the whole id) as seen: for
// each, one after another, the pair id → `value` is merged into the row "highlight" and the badge
// leaves the state. A key that ends no id changes nothing.
struct UpdateHighlightAction : Action
{
    QString key;
    // What is stored for each (the running version).
    QString value;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
