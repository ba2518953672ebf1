/*
 * Connects to the server, catches up on messages missed meanwhile and hands live ones to the
 * processor registered for their type. communicate() leads through authorization, connect and
 * catchUp(), where fetched messages are merged with the rows of the message buffer, confirmed in
 * one request, applied quietly on the task queue and followed by one synchronization of the state.
 * _communicationState decides what onLiveMessage() does: during PROCESS_OFFLINE live messages are
 * held in _liveBuffer, otherwise they are queued at once. create() builds the object, init()
 * subscribes its handlers. _lock keeps a connect and a retried catch-up from overlapping.
 */
#include "ws/processors/message_processor_factory.h"

#include "http/base/base_http_client.h"
#include "http/base/call_outcome.h"
#include "http/message_http_api.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "rtc/call_manager.h"
#include "system/logger.h"
#include "utils/clock.h"
#include "ws/processors/call_signal_processors.h"
#include "ws/processors/channel_processors.h"
#include "ws/processors/contact_processors.h"
#include "ws/processors/edit_delete_processors.h"
#include "ws/processors/group_processors.h"
#include "ws/processors/invitation_processors.h"
#include "ws/processors/message_processors.h"
#include "ws/processors/realtime_state_actions.h"
#include "ws/processors/receipt_processors.h"

#include <QSet>

namespace vx {

using namespace std::chrono_literals;

namespace {

// Reads the content as a JSON array of message ids, the form taken for receipts and deletions.
// Entries that are not strings are skipped, so ["a", 7, "b"] gives a and b. Absent or malformed
// content gives an empty list instead of an exception, so one bad message does not stop the
// synchronization of the others.
QStringList idsOfContent(const ServerMessage &message)
{
    QStringList ids;
    if (!message.content)
        return ids;
    try {
        const Json list = Json::parse(message.content->toStdString());
        if (list.is_array()) {
            for (const Json &id : list) {
                if (id.is_string())
                    ids.append(QString::fromStdString(id.get<std::string>()));
            }
        }
    } catch (const Json::exception &) {
        // Not a list of ids.
    }
    return ids;
}

// The id of the message an edit changes; empty when it names none.
QString editedIdOf(const ServerMessage &message)
{
    // The type is checked before get(), which would throw on an id that is not a string. Callers
    // take the empty result as "no id" and leave it out.
    const auto id = message.metadata.find("id");
    return id != message.metadata.end() && id->is_string()
        ? QString::fromStdString(id->get<std::string>())
        : QString();
}

// Ids and types only: logs never hold message contents.
QString summary(const QList<ServerMessage> &messages)
{
    // Gives the form [id:type,id:type], and [] for an empty list.
    QStringList parts;
    for (const ServerMessage &message : messages)
        parts << message.id + QLatin1Char(':') + enumText(message.type);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

// The logger is taken from the member _services, since the parameter has been moved from by then.
// Members are initialized in the order of their declaration, so _services has to stay declared
// before _logger.
MessageProcessorFactory::MessageProcessorFactory(Services services, Timings timings)
    : _services(std::move(services))
    , _timings(timings)
    , _logger(_services.processors.logger)
{
    const ProcessorServices &p = _services.processors;
    // An entry in this map does more than pick a processor: init() subscribes a live handler for
    // each key, and changedMessageIds() and startDate() count only types that have one. emplace()
    // keeps the first entry, so a second one for the same type would be dropped without a sign.
    _messageProcessors.emplace(ServerMessageType::CHANNEL_DELETE,
                               std::make_unique<DeleteChannelProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHANNEL_POST_CREATE,
                               std::make_unique<ChannelPostProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHANNEL_POST_DELETE,
                               std::make_unique<DeleteChannelPostProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHANNEL_SUBSCRIBE,
                               std::make_unique<SubscribeChannelProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHANNEL_UNSUBSCRIBE,
                               std::make_unique<UnsubscribeChannelProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHANNEL_UPDATE_OPTIONS,
                               std::make_unique<UpdateChannelOptionsProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHAT_ADD_MODER,
                               std::make_unique<AddModeratorToChatProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHAT_ADD_USER,
                               std::make_unique<AddUserToChatProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHAT_DEL_MODER,
                               std::make_unique<DeleteModeratorFromChatProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHAT_DEL_USER,
                               std::make_unique<DeleteUserFromChatProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHAT_DELETE,
                               std::make_unique<DeleteChatProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHAT_FILE_MESSAGE,
                               std::make_unique<ChatFileMessageProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHAT_INVITE,
                               std::make_unique<ChatInviteProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHAT_INVITE_REJECT,
                               std::make_unique<RejectedChatInviteProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHAT_JOIN_USER,
                               std::make_unique<JoinUserToChatProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHAT_LEAVE,
                               std::make_unique<LeaveChatProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHAT_MESSAGE,
                               std::make_unique<ChatMessageProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHAT_MESSAGE_DELETE,
                               std::make_unique<DeleteChatMessageProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CHAT_MESSAGE_EDIT,
                               std::make_unique<EditChatMessageProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::COMMON,
                               std::make_unique<CommonMessageProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CONTACT_BLOCK,
                               std::make_unique<BlockContactProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CONTACT_DELETE,
                               std::make_unique<DeleteContactProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::CONTACT_UNBLOCK,
                               std::make_unique<UnblockContactProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::DELIVERED,
                               std::make_unique<ReceiveConfirmationProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::DISABLE_NOTIFICATION,
                               std::make_unique<MuteContactProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::ENABLE_NOTIFICATION,
                               std::make_unique<UnmuteContactProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::FILE_MESSAGE,
                               std::make_unique<FileMessageProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::INVITE, std::make_unique<InviteProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::INVITE_ACCEPT,
                               std::make_unique<AcceptedInviteProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::INVITE_REJECT,
                               std::make_unique<RejectedInviteProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::MESSAGE_DELETE,
                               std::make_unique<DeleteMessageProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::MESSAGE_EDIT,
                               std::make_unique<EditMessageProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::READ_CONFIRM,
                               std::make_unique<ReadConfirmationProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::RTC_ACCEPT,
                               std::make_unique<RtcAcceptProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::RTC_ADD_MEMBERS,
                               std::make_unique<RtcAddMembersProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::RTC_CALLBACK,
                               std::make_unique<RtcCallbackRequestProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::RTC_CANDIDATE,
                               std::make_unique<RtcCandidateProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::RTC_END_CALL,
                               std::make_unique<RtcEndCallProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::RTC_HANDSHAKE,
                               std::make_unique<RtcHandshakeProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::RTC_KICK_MEMBERS,
                               std::make_unique<RtcKickMembersProcessor>(p));
    // Registered although it shares the processor of UNKNOWN: with an entry the type is subscribed
    // to and counts in the synchronization, while a type without one is only ticked off in the
    // buffer by processSilentRun().
    _messageProcessors.emplace(ServerMessageType::RTC_MISSED,
                               std::make_unique<UnknownMessageProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::RTC_OFFER,
                               std::make_unique<RtcOfferProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::RTC_REJECT,
                               std::make_unique<RtcRejectProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::UNKNOWN,
                               std::make_unique<UnknownMessageProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::UPDATE_AVATAR,
                               std::make_unique<UpdateAvatarProcessor>(p));
    _messageProcessors.emplace(ServerMessageType::UPDATE_CHAT_OPTIONS,
                               std::make_unique<UpdateChatOptionsProcessor>(p));
}

MessageProcessorFactory::MessageProcessorFactory(Services services)
    : MessageProcessorFactory(std::move(services), Timings {})
{
}

// Defined here, where the processor types are complete, as deleting them through the map's
// unique_ptrs needs.
MessageProcessorFactory::~MessageProcessorFactory() = default;

// Builds the factory from the services in the registry and makes it the connection's communication
// starter. That needs a shared_ptr to the finished object, so the constructor cannot do it. No
// handlers are subscribed yet: init() has to be called for that.
QCoro::Task<std::shared_ptr<MessageProcessorFactory>> MessageProcessorFactory::create()
{
    auto &registry = ServiceRegistry::instance();
    // The queue has to be in the registry before the Services below are filled from it. An
    // existing one is kept, together with the tasks it may hold.
    if (!registry.isReady<MessageResendQueue>()) {
        const std::weak_ptr<AppStore> store = registry.get<AppStore>();
        // The queue's condition for sending: the store says CONNECTED, which catchUp() sets only
        // at its end. The weak pointer keeps the queue from holding the store alive; once the
        // store is gone the answer is false.
        registry.registerSingleton(std::make_shared<MessageResendQueue>([store] {
            const std::shared_ptr<AppStore> s = store.lock();
            return s && s->state().common.connectionStatus == ConnectionStatus::CONNECTED;
        }));
    }
    Services services { .processors = ProcessorServices::fromRegistry(),
                        .http = registry.get<BaseHttpClient>(),
                        .connection = registry.get<WSConnectProvider>(),
                        .resendQueue = registry.get<MessageResendQueue>(),
                        .stateActions = registry.get<RealtimeStateActions>() };
    auto factory = std::make_shared<MessageProcessorFactory>(std::move(services));
    factory->_services.connection->setCommunicationStarter(factory);
    co_return factory;
}

// The pointer belongs to the map and must not be deleted by the caller. It is null for a type
// without an entry, and callers have to check for that.
AbstractMessageProcessor *MessageProcessorFactory::processorOf(ServerMessageType type) const
{
    const auto found = _messageProcessors.find(type);
    return found == _messageProcessors.end() ? nullptr : found->second.get();
}

void MessageProcessorFactory::init()
{
    // A second call would subscribe the handlers again, and live messages would then be handled
    // twice.
    if (_initialized)
        return;
    _initialized = true;
    // Not awaited: the subscriptions below do not wait for the clean-up. It catches its own
    // exceptions, so none gets lost with the dropped task.
    deleteIncompletable();
    for (const auto &[type, processor] : _messageProcessors) {
        // One handler per registered type, all leading to onLiveMessage(), which looks the
        // processor up again by the message's own type.
        _services.connection->addMessageHandler(
            type, [this](const ServerMessage &message) { onLiveMessage(message); });
    }
    // Online statuses go straight to the store, past the task queue and _liveBuffer. They are
    // therefore applied during a catch-up too and are not held, buffered or confirmed like
    // messages.
    _services.connection->addObjectHanlder(
        ObjectType::CONTACT_STATUS, [this](const WSConnectProvider::ObjectPayload &payload) {
            if (const auto *status = std::get_if<ContactOnlineStatusMessage>(&payload))
                _services.processors.store->dispatch(UpdateContactOnlineStatusReducer(
                    { .id = status->senderId, .status = status->status }));
        });
    _services.connection->addObjectHanlder(
        ObjectType::TYPING_SIGNAL, [this](const WSConnectProvider::ObjectPayload &payload) {
            // A typing signal needs both ids as strings. A payload of another shape is dropped
            // here, before get() could throw inside the handler.
            const auto *data = std::get_if<Json>(&payload);
            if (!data || !data->is_object())
                return;
            const auto chat = data->find("chatId");
            const auto sender = data->find("senderId");
            if (chat == data->end() || !chat->is_string() || sender == data->end()
                || !sender->is_string())
                return;
            _services.stateActions->typingSignal(
                QString::fromStdString(chat->get<std::string>()),
                QString::fromStdString(sender->get<std::string>()));
        });
}

QCoro::Task<> MessageProcessorFactory::deleteIncompletable()
{
    try {
        const qint64 deleted = co_await _messagesBufferDAO.deleteIncompletableMessages();
        if (deleted > 0)
            _logger->i(QString::number(deleted)
                       + QStringLiteral(" incompletable messages has been deleted"));
    } catch (...) {
        _logger->e(QStringLiteral("Deleting incompletable messages failed"),
                   LogError(std::current_exception()));
    }
}

// Entry point of live messages. During the catch-up they are only held, because applying them at
// once would put them ahead of older messages still being fetched. In the other states they join
// the task queue, behind whatever quiet work is already there.
void MessageProcessorFactory::onLiveMessage(const ServerMessage &message)
{
    if (_communicationState == CommunicationState::PROCESS_OFFLINE) {
        // The same message may be delivered more than once while the catch-up runs, so it is held
        // once per id. The scan is linear over what has been held so far.
        for (const ServerMessage &held : _liveBuffer) {
            if (held.id == message.id)
                return;
        }
        _liveBuffer.append(message);
        // Its row says, should it be applied before a receipt went, that the next catch-up
        // only confirms it.
        _messagesBufferDAO.insertList({ ServerMessageDO::fromServerMessage(message) }, false);
        return;
    }
    // A type without a processor is dropped here without a buffer row, unlike in the catch-up,
    // where its row still has to be ticked off.
    AbstractMessageProcessor *processor = processorOf(message.type);
    if (!processor)
        return;
    // The message is captured by value, since the reference passed in need not outlive this call,
    // while the task may run later.
    _taskQueue.add([processor, message] { return processor->processInteractive(message); });
}

// Starts the coroutine and returns without waiting for it; the outcome shows in the store's
// connection status.
void MessageProcessorFactory::startCommunication()
{
    communicate();
}

// One complete connect: authorization, connection, catch-up, resends. The lock is held to the end,
// so a second call made meanwhile waits and then returns at the CONNECTED check instead of
// connecting again.
QCoro::Task<> MessageProcessorFactory::communicate()
{
    AsyncLock::Guard guard = co_await _lock.acquire();
    const AuthResultType auth = co_await _services.http->authorization();
    AppStore &store = *_services.processors.store;
    // Asked only after both awaits, since an earlier holder of the lock may have finished the
    // connect in the meantime.
    if (store.state().common.connectionStatus == ConnectionStatus::CONNECTED)
        co_return;
    if (auth != AuthResultType::AUTH && auth != AuthResultType::TOKEN_REFRESH) {
        // Nothing else would try again while the network stays up.
        _services.connection->retryAfterFailedAuthorization(false);
        co_return;
    }
    _logger->i(QStringLiteral("Start connecting to server"));
    _services.processors.calls->initCallIfExists();
    // Set before connect(), so that live messages arriving right after it are queued for
    // interactive processing rather than held. merge() waits for those tasks before it reads the
    // buffer.
    _communicationState = CommunicationState::CONNECTING;
    const ConnectionResult result = co_await _services.connection->connect();
    if (result == ConnectionResult::SUCCESSED) {
        _logger->i(QStringLiteral("Connecting to server successfully finished"));
        // The order matters: catchUp() sets the status CONNECTED, which the resend queue asks for,
        // so draining before it would find the condition unmet. When catchUp() gives up,
        // retryCatchUp() drains later.
        co_await catchUp();
        co_await drainResends();
        _services.stateActions->updateContactsOnlineStatus();
    } else if (result == ConnectionResult::FAILED) {
        _logger->w(QStringLiteral("Connecting to server failed"));
    }
}

QCoro::Task<> MessageProcessorFactory::drainResends()
{
    QCoro::Task<> drain = _services.resendQueue->drain();
    co_await std::move(drain);
}

void MessageProcessorFactory::addMessageResendTask(ResendTask task, bool insertBeforeOthers)
{
    _services.resendQueue->add(std::move(task), insertBeforeOthers);
}

void MessageProcessorFactory::cancelMessageResendTask(const QString &messageId)
{
    _services.resendQueue->cancel(messageId);
}

// Fetches, applies and synchronizes what was missed, then reports the connection as established.
// Both callers hold _lock, and it stays held during the waits between attempts. From the first
// line on live messages are held, and they stay held if the fetch gives up.
QCoro::Task<> MessageProcessorFactory::catchUp()
{
    _communicationState = CommunicationState::PROCESS_OFFLINE;
    std::optional<QList<ServerMessage>> fetched;
    while (!fetched) {
        // A new outcome for each round, so that the error and stack of an earlier attempt cannot
        // show up in the log of a later one.
        CallOutcome<QList<ServerMessage>> answer;
        co_await MessageHttpAPI::fetchOfflineMessages(answer.failure(), answer.success());
        if (answer.succeeded()) {
            fetched = std::move(answer.value);
            break;
        }
        if (_closed)
            co_return;
        // Counting from 0, three failures each lead to a wait and another try. The fourth finds
        // the count at 3, resets it and leaves the rest to the timer. So one round makes up to
        // four requests, and the next round starts counting afresh.
        if (_fetchAttempts > 2) {
            _fetchAttempts = 0;
            const std::exception_ptr failure = answer.error
                ? answer.error
                : std::make_exception_ptr(std::runtime_error("fetch failed"));
            _logger->e(QStringLiteral("Fetch offline messages failed"), LogError(failure),
                       answer.stack);
            // Live messages stay held until a catch-up goes through: try again on a timer.
            scheduleCatchUpRetry();
            co_return;
        }
        ++_fetchAttempts;
        _logger->w(QStringLiteral("Fetch offline messages failed after ")
                   + QString::number(_fetchAttempts) + QStringLiteral(" attempts"));
        co_await sleepFor(_timings.fetchRetry);
    }
    // An error in this block is logged and does not keep the connection from becoming established
    // below. Messages whose rows are still in the buffer come back with the next merge().
    try {
        _logger->i(QStringLiteral("Offline messages successfully fetched"));
        const QList<ServerMessage> total = co_await merge(std::move(*fetched));
        QList<ServerMessage> toProcess;
        if (!total.isEmpty())
            toProcess = co_await batchReceipt(total);
        co_await silentStep(std::move(toProcess));
    } catch (...) {
        _logger->e(QStringLiteral("Process offline messages error"),
                   LogError(std::current_exception()));
    }
    // The connection may have gone down during the awaits above. Then neither the state nor the
    // store may claim it is up, and the next connect runs a catch-up of its own.
    if (_services.connection->isConnected()) {
        _communicationState = CommunicationState::ESTABLISHED;
        _services.processors.store->dispatch(
            SetConnectionStatusReducer({ .status = ConnectionStatus::CONNECTED }));
        _fetchAttempts = 0;
        // Zero marks "no failures in a row", so the next failing round begins with the shortest
        // delay again.
        _retryDelay = 0ms;
    }
}

// At most one timer is pending at a time. The delay doubles with each round that gives up, until
// it reaches the maximum: with a first delay of 5 s and a maximum of 60 s the waits would be 5,
// 10, 20, 40, 60 and 60 s.
void MessageProcessorFactory::scheduleCatchUpRetry()
{
    if (_retryScheduled || _closed)
        return;
    _retryScheduled = true;
    _retryDelay = _retryDelay == 0ms ? _timings.catchUpRetryFirst
                                     : std::min(_retryDelay * 2, _timings.catchUpRetryMax);
    Clock::instance().singleShot(_retryDelay, this, [this] {
        // Cleared before the retry, so that a retry that fails as well can schedule the next one.
        _retryScheduled = false;
        retryCatchUp();
    });
}

// Continues a catch-up that gave up, on the same connection. The state is checked after the lock
// is taken, because a communicate() that held it may have done the work meanwhile.
QCoro::Task<> MessageProcessorFactory::retryCatchUp()
{
    AsyncLock::Guard guard = co_await _lock.acquire();
    // A new connection runs its own catch-up; one that went down waits for it.
    if (_communicationState != CommunicationState::PROCESS_OFFLINE
        || !_services.connection->isConnected())
        co_return;
    _logger->i(QStringLiteral("Retrying the catch-up"));
    co_await catchUp();
    // catchUp() returns normally when it gives up too, so the state tells whether it went through.
    if (_communicationState == CommunicationState::ESTABLISHED)
        co_await drainResends();
}

// Joins the buffered rows with the fetched messages, one entry per id, buffered ones first. Rows
// [A, B] and a fetch of [B, C] give [A, B, C], and only C is written. For B the row wins, because
// it knows whether B was already confirmed or processed, which the fetched copy does not.
QCoro::Task<QList<ServerMessage>> MessageProcessorFactory::merge(QList<ServerMessage> fetched)
{
    // What a live task from before the catch-up still does shows in the buffer first.
    co_await _taskQueue.whenEmpty();
    _logger->i(QStringLiteral("Offline messages count: ") + QString::number(fetched.size()));
    // The lists are long: made only when they are written.
    if (_logger->isEnabled(LogLevel::info))
        _logger->i(summary(fetched));
    const std::vector<ServerMessageDO> rows = co_await _messagesBufferDAO.getList();
    QList<ServerMessage> total;
    QSet<QString> ids;
    total.reserve(qsizetype(rows.size()) + fetched.size());
    for (const ServerMessageDO &row : rows) {
        if (ids.contains(row.id))
            continue;
        ids.insert(row.id);
        total.append(row.toServerMessage());
    }
    _logger->i(QStringLiteral("Buffered messages count: ") + QString::number(total.size()));
    if (_logger->isEnabled(LogLevel::info))
        _logger->i(summary(total));
    std::vector<ServerMessageDO> fresh;
    for (ServerMessage &message : fetched) {
        if (ids.contains(message.id))
            continue;
        ids.insert(message.id);
        // Both flags are reset before the row is made from the message, so a new row starts as
        // neither confirmed nor processed whatever the answer carried.
        message.isConfirmed = false;
        message.isProcessed = false;
        fresh.push_back(ServerMessageDO::fromServerMessage(message));
        total.append(std::move(message));
    }
    // Written before anything is confirmed or applied: if the app stops in between, the next
    // merge() finds these messages in the buffer.
    if (!fresh.empty())
        co_await insertBuffered(std::move(fresh), false);
    _logger->i(QStringLiteral("Total messages count: ") + QString::number(total.size()));
    co_return total;
}

QCoro::Task<> MessageProcessorFactory::insertBuffered(std::vector<ServerMessageDO> rows,
                                                      bool withReplace)
{
    // In slices, so that the rows of a long catch-up are not all turned into columns in one go
    // on the event loop. Each slice may be written again: a cut-short write loses nothing.
    constexpr std::size_t kRowsPerWrite = 500;
    // With 1200 rows the slices are 0 to 500, 500 to 1000 and 1000 to 1200; min() cuts the last
    // one to what is left. An empty list writes nothing.
    for (std::size_t at = 0; at < rows.size(); at += kRowsPerWrite) {
        const std::size_t end = std::min(rows.size(), at + kRowsPerWrite);
        const std::vector<ServerMessageDO> slice(rows.begin() + qsizetype(at),
                                                 rows.begin() + qsizetype(end));
        co_await _messagesBufferDAO.insertList(slice, withReplace);
    }
}

// Confirms all messages not yet confirmed in one request and returns those still to be applied.
// Take A processed but unconfirmed, B neither, C confirmed only. On success A's row is deleted,
// B's is marked confirmed, and B and C are returned. On failure B and C are returned with their
// flags as they were, and A's row waits for the next catch-up.
QCoro::Task<QList<ServerMessage>> MessageProcessorFactory::batchReceipt(QList<ServerMessage> total)
{
    const QString own = _services.processors.store->state().user.serverId;
    QStringList confirmable;
    OrderedMap<QStringList> notifiable;
    for (const ServerMessage &message : total) {
        if (message.isConfirmed)
            continue;
        // Person messages from someone else that are still at SENT are grouped by their sender.
        // Everything else, own messages and group messages included, goes into the plain list.
        const bool notify = (message.type == ServerMessageType::COMMON
                             || message.type == ServerMessageType::FILE_MESSAGE)
            && message.receiveStatus == MessageStatus::SENT && message.sender != own;
        if (notify) {
            if (QStringList *ids = notifiable.find(message.sender))
                ids->append(message.id);
            else
                notifiable.insert(message.sender, QStringList { message.id });
        } else {
            confirmable.append(message.id);
        }
    }
    CallOutcome<> outcome;
    co_await MessageHttpAPI::sendReceiveMessagesConfirmation(
        std::move(confirmable), std::move(notifiable), outcome.failure(), outcome.success());

    QList<ServerMessage> toProcess;
    // A failed confirmation does not hold back the messages. They are applied now, and since their
    // rows still say unconfirmed, a later catch-up confirms them.
    if (!outcome.succeeded()) {
        _logger->e(QStringLiteral("Batch messages confirmation error"),
                   outcome.error ? LogError(outcome.error) : LogError(), outcome.stack);
        for (const ServerMessage &message : total) {
            if (!message.isProcessed)
                toProcess.append(message);
        }
        co_return toProcess;
    }
    QStringList done;
    std::vector<ServerMessageDO> marked;
    for (const ServerMessage &message : total) {
        // Processed earlier and now confirmed as well, so nothing is left to do for this message
        // and its row can go.
        if (message.isProcessed) {
            done.append(message.id);
            continue;
        }
        const ServerMessage confirmedMessage = message.buildConfirmed();
        if (!message.isConfirmed)
            marked.push_back(ServerMessageDO::fromServerMessage(confirmedMessage));
        toProcess.append(confirmedMessage);
    }
    if (!done.isEmpty())
        co_await _messagesBufferDAO.deleteList(done);
    // With replacement, because merge() has already put these rows into the buffer or found them
    // there; only their confirmed flag is new.
    if (!marked.empty())
        co_await insertBuffered(std::move(marked), true);
    co_return toProcess;
}

// Applies the fetched messages, then the held live ones, then synchronizes once for both. It
// returns when the synchronization has run.
QCoro::Task<> MessageProcessorFactory::silentStep(QList<ServerMessage> messages)
{
    _logger->i(QStringLiteral("Messages count to process: ") + QString::number(messages.size()));
    _logger->i(QStringLiteral("WS buffered messages count: ")
               + QString::number(_liveBuffer.size()));
    if (messages.isEmpty() && _liveBuffer.isEmpty())
        co_return;
    QSet<QString> ids;
    for (const ServerMessage &message : messages)
        ids.insert(message.id);
    queueSilent(messages);
    // The fetched messages have to be through before _liveBuffer is read, since more live messages
    // may be held while they are applied.
    co_await _taskQueue.whenEmpty();

    // A live message that was also fetched has just been applied.
    QList<ServerMessage> held;
    for (const ServerMessage &message : std::as_const(_liveBuffer)) {
        if (!ids.contains(message.id))
            held.append(message);
    }
    queueSilent(held);
    // There is no await between copying the held messages, clearing the buffer and changing the
    // state, so on the event loop no live message can slip in and be cleared unapplied. From here
    // on live messages queue up behind the held ones.
    _liveBuffer.clear();
    _communicationState = CommunicationState::SYNCHRONIZATION;

    QList<ServerMessage> all = messages + held;
    auto synced = std::make_shared<AsyncEvent>();
    _taskQueue.add([this, all, synced] { return synchronizeTask(all, synced); });
    // An event of its own instead of whenEmpty(): live messages are queued again by now, and
    // waiting for an empty queue would wait for them too.
    co_await *synced;
}

namespace {

// Kinds whose quiet processing only stores rows: a run of them is written in one go.
bool isBatchable(ServerMessageType type)
{
    switch (type) {
    case ServerMessageType::COMMON:
    case ServerMessageType::FILE_MESSAGE:
    case ServerMessageType::CHAT_MESSAGE:
    case ServerMessageType::CHAT_FILE_MESSAGE:
        return true;
    default:
        return false;
    }
}

// Short enough that a run never holds the event loop for long.
constexpr qsizetype kBatchSize = 100;

} // namespace

// Queues messages for quiet processing in their given order. Neighbours of batchable kinds share a
// task, the others get one each. 250 COMMON messages followed by a CHAT_DELETE become runs of 100,
// 100 and 50 and then the deletion.
void MessageProcessorFactory::queueSilent(const QList<ServerMessage> &messages)
{
    QList<ServerMessage> run;
    const auto flushRun = [this, &run] {
        if (run.isEmpty())
            return;
        // The inner lambda takes a copy of the run, so clearing it afterwards leaves the queued
        // task untouched.
        _taskQueue.add([this, run] { return processSilentRun(run); });
        run.clear();
    };
    for (const ServerMessage &message : messages) {
        AbstractMessageProcessor *processor = processorOf(message.type);
        // Messages without a processor join the run as well, because processSilentRun() still has
        // to tick off their rows.
        if (!processor || isBatchable(message.type)) {
            run.append(message);
            if (run.size() >= kBatchSize)
                flushRun();
            continue;
        }
        // The collected run has to be queued first. Otherwise a deletion or edit could be applied
        // before the messages that came ahead of it.
        flushRun();
        _taskQueue.add([processor, message] { return processor->processSilent(message); });
    }
    flushRun();
}

// Processes a run with one shared batch, which collects the work of the processors and is written
// by the single flush() at the end. An exception before that skips the flush; it is logged and
// does not reach the task queue.
QCoro::Task<> MessageProcessorFactory::processSilentRun(QList<ServerMessage> run)
{
    auto batch = std::make_shared<SilentBatch>();
    try {
        QStringList ids;
        for (const ServerMessage &message : run)
            ids.append(message.id);
        // One query for the whole run tells which of its messages are already stored, instead of
        // one query per message.
        for (const MessageDO &row : co_await MessageDAO().getByIds(ids))
            batch->storedIds.insert(row.id);
        for (const ServerMessage &message : run) {
            if (AbstractMessageProcessor *processor = processorOf(message.type)) {
                co_await processor->processSilent(message, batch);
            } else {
                // No processor: the row is done and nothing else happens.
                (message.isConfirmed ? batch->done : batch->processed).append(message.id);
            }
        }
        co_await batch->flush(_messagesBufferDAO);
    } catch (...) {
        _logger->e(QStringLiteral("Silent processing error"), LogError(std::current_exception()));
    }
}

QCoro::Task<> MessageProcessorFactory::synchronizeTask(QList<ServerMessage> messages,
                                                       std::shared_ptr<AsyncEvent> done)
{
    // synchronize() catches its own exceptions, so complete() is reached after a failed
    // synchronization too. Without it silentStep() would wait forever, with _lock still held.
    co_await synchronize(std::move(messages));
    done->complete();
}

// Collects the ids of the messages whose stored rows may differ after the catch-up, each once and
// in order of first appearance. A READ_CONFIRM with id r listing m1 and m2 gives r, m1, m2; an
// edit gives its own id and that of the edited message.
QStringList MessageProcessorFactory::changedMessageIds(const QList<ServerMessage> &messages) const
{
    QStringList ids;
    QSet<QString> seen;
    const auto add = [&ids, &seen](const QString &id) {
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    };
    for (const ServerMessage &message : messages) {
        if (!processorOf(message.type))
            continue;
        // A message is stored under its own id; a deletion leaves nothing to read.
        add(message.id);
        switch (message.type) {
        case ServerMessageType::DELIVERED:
        case ServerMessageType::READ_CONFIRM:
            for (const QString &id : idsOfContent(message))
                add(id);
            break;
        case ServerMessageType::MESSAGE_EDIT:
        case ServerMessageType::CHAT_MESSAGE_EDIT:
            add(editedIdOf(message));
            break;
        default:
            break;
        }
    }
    return ids;
}

QCoro::Task<> MessageProcessorFactory::synchronize(QList<ServerMessage> messages)
{
    try {
        // Has to come before startDate(), which takes the list by move.
        const QStringList changed = changedMessageIds(messages);
        const QDateTime from = co_await startDate(std::move(messages));
        _logger->i(QStringLiteral("Start synchronization from ")
                   + from.toUTC().toString(Qt::ISODateWithMs));
        co_await _services.stateActions->synchronize(from, changed);
        _logger->i(QStringLiteral("Synchronization finished"));
    } catch (...) {
        _logger->e(QStringLiteral("Synchronization error"), LogError(std::current_exception()));
    }
}

// Finds the date from which the state has to be read again: the creation date of the first applied
// message, or an earlier one if a receipt, edit or deletion touches an older stored message. With
// a first message of 12:00 and an edit of one stored at 09:30 the result is 09:30.
QCoro::Task<QDateTime> MessageProcessorFactory::startDate(QList<ServerMessage> messages)
{
    // Types without a processor changed nothing: they do not pull the date back.
    QList<ServerMessage> applied;
    for (const ServerMessage &message : messages) {
        if (processorOf(message.type))
            applied.append(message);
    }
    // Nothing was applied, so there is no earlier stretch to read again.
    if (applied.isEmpty())
        co_return Clock::instance().now();
    QStringList ids;
    QSet<QString> receiptSenders;
    for (const ServerMessage &message : applied) {
        switch (message.type) {
        case ServerMessageType::DELIVERED:
        case ServerMessageType::READ_CONFIRM: {
            // Only the first receipt of a sender, and of that only the first listed id, enters the
            // lookup, which keeps it short when there are many receipts.
            if (receiptSenders.contains(message.sender))
                break;
            receiptSenders.insert(message.sender);
            const QStringList listed = idsOfContent(message);
            if (!listed.isEmpty())
                ids.append(listed.first());
            break;
        }
        case ServerMessageType::MESSAGE_EDIT:
        case ServerMessageType::CHAT_MESSAGE_EDIT:
            if (const QString id = editedIdOf(message); !id.isEmpty())
                ids.append(id);
            break;
        case ServerMessageType::MESSAGE_DELETE:
        case ServerMessageType::CHAT_MESSAGE_DELETE:
            ids.append(idsOfContent(message));
            break;
        default:
            break;
        }
    }
    const QDateTime first = applied.first().createDate;
    if (ids.isEmpty())
        co_return first;
    const std::vector<MessageDO> stored = co_await MessageDAO().getByIds(ids);
    // Starts at the present and can only move back. Ids without a stored row add nothing, so if
    // none is found the result is the first message's date, or the present if that lies in the
    // future.
    QDateTime earliest = Clock::instance().now();
    for (const MessageDO &row : stored)
        earliest = std::min(earliest, row.createDate);
    co_return std::min(earliest, first);
}

} // namespace vx
