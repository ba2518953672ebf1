/*
 * Looks after stored messages outside the normal flow of a chat: it removes those past their
 * lifetime or expiration date, sends pending ones again, and adds the own-id message to the
 * support chat. The actions read rows through the DAOs and then either dispatch other actions,
 * which do the deleting, sending or adding, or change the database first and the state after it.
 * Expiry timers hang on one child object of the store, which the handler fills and
 * stopMessageExpiryTimers deletes. The callback request stands apart and touches no messages.
 */
#include "actions/messages/history_actions.h"

#include "actions/messages/file_message_actions.h"
#include "actions/messages/forward_action.h"
#include "actions/messages/message_actions.h"
#include "actions/messages/message_metadata.h"
#include "actions/messages/message_resend_queue.h"
#include "actions/messages/stored_metadata.h"
#include "actions/messages/text_message_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "db/dao/message_history_dao.h"
#include "http/base/call_outcome.h"
#include "http/rtc_http_api.h"
#include "model/message_types.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "rtc/call_manager.h"
#include "services/services.h"
#include "system/logger.h"
#include "utils/clock.h"
#include "utils/uuid.h"

namespace vx {

namespace {

constexpr const char *kLifetime = "messagesLifetimeDuration";

// A chat's message lifetime in seconds; none when it keeps its messages.
std::optional<qint64> lifetimeOf(const ContactDO &contact)
{
    const Json options = contact.getOptions();
    const Json value = options.value(kLifetime, Json());
    if (!value.is_number())
        return std::nullopt;
    // Fractions are cut off before the check, so 90.7 gives 90 while 0.5 gives 0 and thereby no
    // lifetime.
    const qint64 seconds
        = value.is_number_float() ? qint64(value.get<double>()) : value.get<qint64>();
    return seconds >= 1 ? std::optional<qint64>(seconds) : std::nullopt;
}

// Chat id -> ids, chats in the order first met.
QList<std::pair<QString, QStringList>>
byChat(const std::vector<MessageHistoryDAO::OldMessage> &rows)
{
    // A list with a linear search rather than a map, to keep the order of the rows: (A, 1), (B,
    // 2), (A, 3) gives A with 1 and 3, then B with 2.
    QList<std::pair<QString, QStringList>> chats;
    for (const MessageHistoryDAO::OldMessage &row : rows) {
        auto chat = std::find_if(chats.begin(), chats.end(),
                                 [&row](const auto &entry) { return entry.first == row.chatId; });
        if (chat == chats.end())
            chats.append({ row.chatId, { row.id } });
        else
            chat->second.append(row.id);
    }
    return chats;
}

QStringList idsOf(const std::vector<MessageHistoryDAO::OldMessage> &rows)
{
    QStringList ids;
    for (const MessageHistoryDAO::OldMessage &row : rows)
        ids.append(row.id);
    return ids;
}

} // namespace

// Works in two ways. With both a chat and a duration it clears that one chat by the given
// duration; if either is missing, it goes through the contacts and applies the lifetime stored
// with each. In both, the rows leave the database before the state is told, and nothing is
// dispatched when no row is old enough.
QCoro::Task<std::optional<AppState>> ClearHistoryAction::reduce()
{
    const qint64 now = Clock::instance().nowMs();
    const MessageHistoryDAO history;
    if (chatId && duration) {
        // A lifetime of 0 means "keep everything", never "delete everything".
        if (*duration < 1)
            co_return std::nullopt;
        std::vector<MessageHistoryDAO::Lifetime> chats { { *chatId, *duration } };
        const std::vector<MessageHistoryDAO::OldMessage> old
            = co_await history.getOlderThan(std::move(chats), now);
        if (old.empty())
            co_return std::nullopt;
        const QStringList ids = idsOf(old);
        co_await MessageDAO().deleteList(ids);
        store().dispatch(DeleteMessagesReducer({ .chatId = *chatId, .ids = ids }));
        const std::optional<ContactRef> chat = contactList().findById(*chatId);
        // The chat's preview is emptied only if the very message it shows was deleted. A last
        // message that is still young enough stays, and the unread count with it.
        if (chat && (*chat)->lastMsg && (*chat)->lastMsg->id
            && ids.contains(*(*chat)->lastMsg->id)) {
            store().dispatch(
                UpdateLastMsgReducer({ .chatId = *chatId, .lastMsg = LastMessageState() }));
            store().dispatch(SetUnreadCountReducer({ .id = *chatId, .count = 0 }));
        }
        co_return std::nullopt;
    }

    const std::vector<ContactDO> contacts = co_await ContactDAO().getList();
    std::vector<MessageHistoryDAO::Lifetime> chats;
    // Contacts without a lifetime are left out of the query, so their messages are not touched.
    for (const ContactDO &contact : contacts) {
        if (const std::optional<qint64> lifetime = lifetimeOf(contact))
            chats.push_back({ contact.serverId, *lifetime });
    }
    if (chats.empty())
        co_return std::nullopt;
    const std::vector<MessageHistoryDAO::OldMessage> old
        = co_await history.getOlderThan(std::move(chats), now);
    if (old.empty())
        co_return std::nullopt;
    co_await MessageDAO().deleteList(idsOf(old));
    store().dispatch(DeleteMessagesByChatsReducer({ .messages = byChat(old) }));
    co_return std::nullopt;
}

namespace {
const QString kExpiryTimers = QStringLiteral("messageExpiryTimers");
}

// Finds the timers' object by its name among the store's direct children, or creates it there, so
// repeated calls share one object. As a child of the store, it is destroyed with it.
QObject *messageExpiryTimers(AppStore &store)
{
    QObject *timers = store.findChild<QObject *>(kExpiryTimers, Qt::FindDirectChildrenOnly);
    if (!timers) {
        timers = new QObject(&store);
        timers->setObjectName(kExpiryTimers);
    }
    return timers;
}

// Does nothing when no object exists, since deleting null is harmless. The next call of
// messageExpiryTimers makes a new one.
void stopMessageExpiryTimers(AppStore &store)
{
    delete store.findChild<QObject *>(kExpiryTimers, Qt::FindDirectChildrenOnly);
}

QCoro::Task<std::optional<AppState>> HandleMessagesWithExpirationDate::reduce()
{
    const std::vector<MessageDO> rows = co_await MessageDAO().getMessagesWithExpirationDate();
    // Read once for the whole run, so that the split and the delays agree: a row that expires
    // exactly now counts as later and gets a delay of 0, and no delay is negative. A row due 1500
    // ms from now gets 1500.
    const QDateTime now = Clock::instance().now();
    QList<MessageState> due;
    QList<MessageDO> later;
    for (const MessageDO &row : rows) {
        if (!row.expirationDate)
            continue;
        if (*row.expirationDate < now)
            due.append(MessageState::fromModel(row));
        else
            later.append(row);
    }
    // Through the deletion, so that open chats and last messages follow the rows.
    if (!due.isEmpty()) {
        DeleteMessagesAction expired { .messages = due, .onlyLocal = true };
        co_await store().dispatchFuture(std::move(expired));
    }
    AppStore *owner = &store();
    QObject *timers = messageExpiryTimers(store());
    for (const MessageDO &row : later) {
        const QList<MessageState> one { MessageState::fromModel(row) };
        const auto delay = std::chrono::milliseconds(now.msecsTo(*row.expirationDate));
        // The store outlives every timer it owns.
        Clock::instance().singleShot(delay, timers, [owner, one] {
            // The action has long ended when this runs, so the lambda holds its own copy of the
            // message and the store's pointer instead of `this`.
            owner->dispatch(DeleteMessagesAction({ .messages = one, .onlyLocal = true }));
        });
    }
    co_return std::nullopt;
}

// Goes through the pending rows one at a time, awaiting each sending before the next. What a row
// needs is read from its metadata: entries under "uploading" make it a file sending, a forward of
// an attachment needs access to the files first, and the rest goes out as text.
QCoro::Task<std::optional<AppState>> ResendPendingMessagesAction::reduce()
{
    const std::vector<MessageDO> rows = co_await MessageDAO().getPendingMessages();
    const std::shared_ptr<MessageResendQueue> owners = optionalService<MessageResendQueue>();
    for (const MessageDO &row : rows) {
        // A sending of this run holds it (on its way, or waiting for the connection): it is
        // that sending's to send.
        if (owners && owners->isClaimed(row.id))
            continue;
        const std::optional<ContactRef> found = contactList().findById(row.receiver);
        if (!found) {
            // Its chat is gone: nobody to send it to. Not awaited.
            MessageDAO().remove(row.id);
            continue;
        }
        const ContactState contact = **found;
        const Json &stored = row.decodedMetadata();
        const std::optional<qint64> ttl = metadata::ttlOf(stored);
        const Json caller = metadata::callerKeysOf(stored);
        const MessageType type = row.type.value_or(MessageType::TEXT);

        const Json uploading = stored.value(metadata::kUploading, Json());
        // An empty object counts as no upload. That matters for forwards, whose metadata carries
        // "uploading" even when there is nothing to upload.
        if (uploading.is_object() && !uploading.empty()) {
            SendFileMessageAction files { .dbMessage = row, .metadata = caller, .ttl = ttl };
            co_await store().dispatchFuture(std::move(files));
            continue;
        }
        const std::optional<MessageType> shown = row.actualType();
        // The row's own type says only FORWARD; the effective type tells whether the copied
        // message had attachments. Access is asked for again here because the retries of the
        // original forward live in memory and end with the application.
        if (type == MessageType::FORWARD && shown && isWithAttach(*shown)) {
            QStringList chats;
            QStringList persons;
            if (contact.type == ContactType::GROUP)
                chats.append(contact.serverId);
            else
                persons.append(contact.serverId);
            QCoro::Task<FileAccessOutcome> asking
                = requestFileAccess(mediaFileIdsOf(stored), chats, persons);
            const FileAccessOutcome access = co_await std::move(asking);
            if (access.kind == FileAccessOutcome::Kind::Failed)
                logError(access.error, access.stack);
            // Without access the text is not sent in this run, and the row is left as it is.
            if (access.kind != FileAccessOutcome::Kind::Granted)
                continue;
        }
        SendTextMessageAction text {
            .type = type, .dbMessage = row, .metadata = caller, .ttl = ttl
        };
        co_await store().dispatchFuture(std::move(text));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> CreateCopyOwnIdMessage::reduce()
{
    // The conversation is needed for its first message, so it is loaded if the state does not have
    // it yet. The pointer below is taken after that load and not used past the next await, since
    // the state may change meanwhile.
    if (!state().conversations.contains(kSupportChatId)) {
        LoadContactMessagesAction load { .serverId = kSupportChatId };
        co_await store().dispatchFuture(std::move(load));
    }
    const ConversationState *conversation = state().conversations.find(kSupportChatId);
    if (!conversation)
        throw StateError(QStringLiteral("The support chat has no conversation"));
    // One second after the chat's first message: the loaded pages hold it only when nothing
    // older is stored.
    std::optional<QDateTime> first;
    if (conversation->olderInDatabase) {
        QCoro::Task<std::optional<MessageDO>> reading
            = MessageDAO().getOldestMessage(kSupportChatId);
        const std::optional<MessageDO> oldest = co_await std::move(reading);
        if (oldest)
            first = oldest->createDate;
    } else if (!conversation->messages.isEmpty()) {
        first = conversation->messages.first()->createDate;
    }
    // A chat with no messages, or a first one without a valid date, gives the current time.
    // Otherwise a first message at 10:00:00 puts the row at 10:00:01, near the top of the chat
    // rather than at its end.
    const QDateTime time = first && first->isValid() ? first->addSecs(1) : Clock::instance().now();

    MessageDO row(kSupportChatId, user().serverId, time, uuidV1(), QStringLiteral("{}"),
                  MessageStatus::RECEIVED, MessageType::OWN_ID);
    // The row is made to look like an incoming message from the support chat to the user, though
    // it is created on this device.
    row.sender = kSupportChatId;
    row.receiver = user().serverId;
    AddMessageAction add { .message = row };
    co_await store().dispatchFuture(std::move(add));
    store().dispatch(UpdateLastMsgReducer(
                         { .chatId = kSupportChatId, .lastMsg = LastMessageState::fromModel(row) }),
                     false);
    // Counted as unread like a message that has just come in, although its date may lie far back.
    store().dispatch(IncrementUnreadCountReducer({ .id = kSupportChatId }));
    co_return std::nullopt;
}

// Asks the contact to call back and ends the running call only once the request has succeeded.
// After a failure, which is logged, the call is left alone; without a ready CallManager there is
// nothing to hang up.
QCoro::Task<std::optional<AppState>> SendCallbackRequestAction::reduce()
{
    CallbackRequest request;
    request.receiver = contact.serverId;
    CallOutcome<> sent;
    co_await RTCHttpApi::sendCallbackRequest(std::move(request), sent.failure(), sent.success());
    if (sent.failed())
        logError(sent.error, sent.stack);
    auto &registry = ServiceRegistry::instance();
    if (sent.succeeded() && registry.isReady<CallManager>())
        registry.get<CallManager>()->hangup();
    co_return std::nullopt;
}

} // namespace vx
