/*
 * Compares two chat entries by pinned state and then by activity time; with equal pinning, times
 * 200 and 100 give -1, placing the newer first.
 */
#include "model/dto/comparable_contact_model.h"

namespace vx {

int ComparableContactModel::compareTo(const ComparableContactModel &other) const
{
    const bool pinned = orderPinned();
    if (pinned != other.orderPinned()) {
        return pinned ? -1 : 1;
    }
    const qint64 mine = orderActivityTime();
    const qint64 theirs = other.orderActivityTime();
    return theirs < mine ? -1 : (mine < theirs ? 1 : 0);
}

} // namespace vx
