/*
 * Sizes a choice list: 5 rows give 232, which a window 300 high cuts to 180.
 */
#include "ui/elements/link_buttons.h"

#include <algorithm>

namespace vx {

LinkButtons::LinkButtons(QObject *parent)
    : QObject(parent)
{
}

double LinkButtons::choiceListHeight(int count, double windowHeight)
{
    return std::min(count * kRowHeight + 2 * kListPadding, kMaxHeightShare * windowHeight);
}

} // namespace vx
