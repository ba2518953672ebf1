#pragma once

#include "http/base/async_lock.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <memory>

namespace vx {

// One queue per group: an action that changes a group holds the group's turn from its request
// to the last write of the group's row and its state, so that two changes started together
// both land (the second reads the row the first wrote) and a failed request leaves the row to
// the next one untouched. Turns of one group are given first come, first served; different
// groups never wait for each other.
class GroupActionQueue
{
public:
    // Holds the group's turn until destroyed.
    class Turn
    {
    public:
        Turn(std::shared_ptr<AsyncLock> lock, AsyncLock::Guard guard)
            : _lock(std::move(lock))
            , _guard(std::move(guard))
        {
        }

    private:
        // Declared first: the guard lets the lock go before the lock itself may go.
        std::shared_ptr<AsyncLock> _lock;
        AsyncLock::Guard _guard;
    };

    // Completes when it is the caller's turn on the group.
    QCoro::Task<Turn> acquire(const QString &groupId);
    // Whether an action holds the group's turn.
    bool isBusy(const QString &groupId) const;

    // The registered queue; registered on first use, so every group action shares one.
    static std::shared_ptr<GroupActionQueue> instance();

private:
    static QCoro::Task<Turn> wait(std::shared_ptr<AsyncLock> lock);

    QHash<QString, std::shared_ptr<AsyncLock>> _locks;
};

} // namespace vx
