#pragma once

#include <QtGlobal>

namespace vx {

// The order of the chats list, shared by contact rows and contact states: pinned entries first,
// then the most recently active.
class ComparableContactModel
{
public:
    virtual ~ComparableContactModel() = default;

    // The option "isPined"; false when absent.
    virtual bool orderPinned() const = 0;
    // The last activity in milliseconds; 0 when there is none.
    virtual qint64 orderActivityTime() const = 0;

    // Negative when this entry comes first, positive when the other does, 0 when neither.
    int compareTo(const ComparableContactModel &other) const;

protected:
    ComparableContactModel() = default;
    ComparableContactModel(const ComparableContactModel &) = default;
    ComparableContactModel(ComparableContactModel &&) = default;
    ComparableContactModel &operator=(const ComparableContactModel &) = default;
    ComparableContactModel &operator=(ComparableContactModel &&) = default;
};

} // namespace vx
