#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vx {

class AsyncEvent;

// One resend of pending messages: the ids it sends again and how.
struct ResendTask
{
    QStringList messageIds;
    std::function<QCoro::Task<>()> run;
};

// The sendings that failed on the network and wait to go again; the message processor factory
// drains it once the realtime connection is up. Tasks run first to last, one at a time, each
// taken off the queue as it starts, while `isConnected` holds. Only one drain runs at a time, so
// a retry that a running task puts at the front runs after that task, never beside it.
//
// It also knows which sending owns each pending row, from the sending's start until it ends,
// so that a row has one sender: the start-up resend of stored rows leaves a row alone while a
// sending of this run holds it (on its way or waiting here).
class MessageResendQueue
{
public:
    explicit MessageResendQueue(std::function<bool()> isConnected);
    ~MessageResendQueue();

    // Queues the task (first when `insertBeforeOthers`), then drains.
    void add(ResendTask task, bool insertBeforeOthers = false);
    // Drops every waiting task that resends the message.
    void cancel(const QString &messageId);
    // Runs the waiting tasks while connected; completes when the queue is empty or the
    // connection is down. While a drain runs, a second call waits for that one.
    QCoro::Task<> drain();

    qsizetype size() const;
    bool isDraining() const;

    // Makes `owner` the sender of the row; false when another sending holds it.
    bool claim(const QString &messageId, const void *owner);
    // Lets the row go when `owner` holds it.
    void release(const QString &messageId, const void *owner);
    bool isClaimed(const QString &messageId) const;

private:
    struct State
    {
        std::function<bool()> isConnected;
        QList<ResendTask> tasks;
        // Set while a drain runs; completes when it ends.
        std::shared_ptr<AsyncEvent> running;
    };
    static QCoro::Task<> drainState(std::shared_ptr<State> state);

    // Shared with running drains, which may outlive the queue.
    std::shared_ptr<State> _state;
    // Pending row id -> the sending that owns it.
    QHash<QString, const void *> _owners;
};

} // namespace vx
