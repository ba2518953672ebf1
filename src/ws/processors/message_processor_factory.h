#pragma once

#include "actions/messages/message_resend_queue.h"
#include "db/dao/server_message_dao.h"
#include "http/base/async_lock.h"
#include "model/app_enums.h"
#include "model/wire/messages.h"
#include "ws/processors/abstract_message_processor.h"
#include "ws/processors/serial_task_queue.h"
#include "ws/ws_connect_provider.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>

#include <chrono>
#include <map>
#include <memory>

namespace vx {

class BaseHttpClient;
class RealtimeStateActions;

// Turns the service's server messages into local state. Every message, live or caught up, is one
// task of one serial queue, so they are applied one at a time and in order. After each connect
// it catches up: fetches what waits on the service, merges it by id with the buffer table (a
// row's flags win over a fetched copy), confirms all with one receipt, applies them quietly, then
// what arrived live meanwhile, and synchronises the state once. It also runs the resend queue
// once connected.
class MessageProcessorFactory : public QObject, public CommunicationStarter, public WaitSource
{
public:
    struct Timings
    {
        // Between the tries of one fetch.
        std::chrono::milliseconds fetchRetry { 1000 };
        // The catch-up that gave up is tried again after a delay that doubles from the first to
        // the most, as the connection's back-off.
        std::chrono::milliseconds catchUpRetryFirst { 1000 };
        std::chrono::milliseconds catchUpRetryMax { 60000 };
    };

    struct Services
    {
        ProcessorServices processors;
        std::shared_ptr<BaseHttpClient> http;
        std::shared_ptr<WSConnectProvider> connection;
        std::shared_ptr<MessageResendQueue> resendQueue;
        std::shared_ptr<RealtimeStateActions> stateActions;
    };

    MessageProcessorFactory(Services services, Timings timings);
    explicit MessageProcessorFactory(Services services);
    ~MessageProcessorFactory() override;

    // The registry's factory: every service above, registered (the resend queue is registered
    // here when it is not yet); the factory becomes the connection's starter.
    static QCoro::Task<std::shared_ptr<MessageProcessorFactory>> create();

    // Once, after the store holds the user: the listeners, and the clean-up of old buffer rows.
    void init();

    // The connect-and-catch-up run, under the factory's lock.
    void startCommunication() override;
    QCoro::Task<> communicate();

    void addMessageResendTask(ResendTask task, bool insertBeforeOthers = false);
    void cancelMessageResendTask(const QString &messageId);

    CommunicationState communicationState() const { return _communicationState; }
    qsizetype liveBufferSize() const { return _liveBuffer.size(); }
    // Completes when the serial queue has run empty.
    QCoro::Task<> whenIdle() { return _taskQueue.whenEmpty(); }

    // The program is ending: a catch-up whose fetch fails gives up at once, and none is tried
    // again.
    void closeWaits() override { _closed = true; }

private:
    AbstractMessageProcessor *processorOf(ServerMessageType type) const;
    void onLiveMessage(const ServerMessage &message);
    QCoro::Task<> deleteIncompletable();
    QCoro::Task<> catchUp();
    QCoro::Task<QList<ServerMessage>> merge(QList<ServerMessage> fetched);
    QCoro::Task<QList<ServerMessage>> batchReceipt(QList<ServerMessage> total);
    QCoro::Task<> insertBuffered(std::vector<ServerMessageDO> rows, bool withReplace);
    QCoro::Task<> silentStep(QList<ServerMessage> messages);
    // Quiet tasks for the messages: runs of those that only store rows go as one batch each.
    void queueSilent(const QList<ServerMessage> &messages);
    QCoro::Task<> processSilentRun(QList<ServerMessage> run);
    QCoro::Task<> synchronize(QList<ServerMessage> messages);
    // The stored messages the caught-up ones wrote or changed: what the synchronisation reads.
    QStringList changedMessageIds(const QList<ServerMessage> &messages) const;
    QCoro::Task<> synchronizeTask(QList<ServerMessage> messages, std::shared_ptr<AsyncEvent> done);
    QCoro::Task<QDateTime> startDate(QList<ServerMessage> messages);
    void scheduleCatchUpRetry();
    QCoro::Task<> retryCatchUp();
    QCoro::Task<> drainResends();

    Services _services;
    Timings _timings;
    std::shared_ptr<Logger> _logger;
    std::map<ServerMessageType, std::unique_ptr<AbstractMessageProcessor>> _messageProcessors;
    CommunicationState _communicationState = CommunicationState::OFFLINE;
    SerialTaskQueue _taskQueue;
    QList<ServerMessage> _liveBuffer;
    int _fetchAttempts = 0;
    std::chrono::milliseconds _retryDelay { 0 };
    bool _retryScheduled = false;
    bool _initialized = false;
    bool _closed = false;
    ServerMessageDAO _messagesBufferDAO;
    AsyncLock _lock;
};

} // namespace vx
