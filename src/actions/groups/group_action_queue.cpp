/*
 * Keeps one lock per group id, created at the first request and then reused.
 */
#include "actions/groups/group_action_queue.h"

#include "modules/service_registry.h"

namespace vx {

QCoro::Task<GroupActionQueue::Turn> GroupActionQueue::acquire(const QString &groupId)
{
    std::shared_ptr<AsyncLock> &lock = _locks[groupId];
    if (!lock)
        lock = std::make_shared<AsyncLock>();
    // The lock is handed over before the wait: the queue is not used after it.
    return wait(lock);
}

QCoro::Task<GroupActionQueue::Turn> GroupActionQueue::wait(std::shared_ptr<AsyncLock> lock)
{
    // The coroutine's own shared pointer keeps the lock alive during the wait, even if the queue
    // goes away meanwhile.
    AsyncLock::Guard guard = co_await lock->acquire();
    co_return Turn(std::move(lock), std::move(guard));
}

bool GroupActionQueue::isBusy(const QString &groupId) const
{
    // constFind inserts nothing, so asking about a group that never had a turn gives false and
    // leaves the map as it was.
    const auto found = _locks.constFind(groupId);
    return found != _locks.constEnd() && (*found)->isLocked();
}

std::shared_ptr<GroupActionQueue> GroupActionQueue::instance()
{
    auto &registry = ServiceRegistry::instance();
    if (!registry.isRegistered<GroupActionQueue>())
        registry.registerSingleton(std::make_shared<GroupActionQueue>(),
                                   QStringLiteral("GroupActionQueue"));
    return registry.get<GroupActionQueue>();
}

} // namespace vx
