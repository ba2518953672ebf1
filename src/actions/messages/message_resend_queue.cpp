/*
 * Runs waiting resends one after another and records which sending owns a pending row. Both `add`
 * and `drain` lead to `drainState`, where the `running` event marks the active drain and is what
 * later callers wait on. Tasks and claims are independent: cancelling a task releases no claim.
 * Nothing is locked, so all calls belong on one thread.
 */
#include "actions/messages/message_resend_queue.h"

#include "utils/async_event.h"

namespace vx {

MessageResendQueue::MessageResendQueue(std::function<bool()> isConnected)
    : _state(std::make_shared<State>())
{
    _state->isConnected = std::move(isConnected);
}

MessageResendQueue::~MessageResendQueue() = default;

void MessageResendQueue::add(ResendTask task, bool insertBeforeOthers)
{
    if (insertBeforeOthers)
        _state->tasks.prepend(std::move(task));
    else
        _state->tasks.append(std::move(task));
    // Runs detached; a drain already running takes the task (a detached wait for it would only
    // be left suspended when the program ends).
    if (!_state->running)
        drainState(_state);
}

void MessageResendQueue::cancel(const QString &messageId)
{
    // A task that resends several messages is dropped whole when one of them is cancelled. A task
    // already running has left the list and is not stopped.
    _state->tasks.removeIf(
        [&messageId](const ResendTask &task) { return task.messageIds.contains(messageId); });
}

QCoro::Task<> MessageResendQueue::drain()
{
    return drainState(_state);
}

QCoro::Task<> MessageResendQueue::drainState(std::shared_ptr<State> state)
{
    if (state->running) {
        // The local copy keeps the event alive, since the active drain resets `state->running`
        // before it completes the event.
        const std::shared_ptr<AsyncEvent> running = state->running;
        co_await *running;
        co_return;
    }
    const auto running = std::make_shared<AsyncEvent>();
    state->running = running;
    // List and connection are checked again before each task, so tasks added meanwhile are taken
    // too, and a lost connection leaves the rest queued. An empty `isConnected` counts as not
    // connected.
    while (!state->tasks.isEmpty() && state->isConnected && state->isConnected()) {
        ResendTask task = state->tasks.takeFirst();
        try {
            if (task.run)
                co_await task.run();
        } catch (...) {
            // A task reports its own failures; one that throws must not stop the others.
        }
    }
    // Reset before completing: a waiter resumed by the event may call `add` or `drain` at once and
    // must not find a drain that has already ended.
    state->running.reset();
    running->complete();
}

qsizetype MessageResendQueue::size() const
{
    return _state->tasks.size();
}

bool MessageResendQueue::isDraining() const
{
    return bool(_state->running);
}

bool MessageResendQueue::claim(const QString &messageId, const void *owner)
{
    // Claiming again with the same owner succeeds, so a sending may repeat its claim.
    const auto found = _owners.constFind(messageId);
    if (found != _owners.constEnd())
        return *found == owner;
    _owners.insert(messageId, owner);
    return true;
}

void MessageResendQueue::release(const QString &messageId, const void *owner)
{
    // The owner is compared so that a sending refused by `claim` cannot free the row of the one
    // that holds it.
    const auto found = _owners.find(messageId);
    if (found != _owners.end() && *found == owner)
        _owners.erase(found);
}

bool MessageResendQueue::isClaimed(const QString &messageId) const
{
    return _owners.contains(messageId);
}

} // namespace vx
