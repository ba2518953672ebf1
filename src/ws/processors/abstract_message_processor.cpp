/*
 * Carries a server message from its arrival to the database, the redux store and the alerts. A
 * live message is written to the buffer table, receipted, then applied by process, which picks the
 * own or the foreign steps; commitProcessing closes the path by deleting or flagging the buffer
 * row. Catch-up messages enter through processSilent, and while _batch is set their writes gather
 * in a SilentBatch until flush. The common steps are shared pieces for subclasses to call. As
 * _batch belongs to the whole processor, messages must run one at a time.
 */
#include "ws/processors/abstract_message_processor.h"

#include "actions/messages/history_actions.h"
#include "actions/messages/message_actions.h"
#include "app_context/app_context_holder.h"
#include "app_context/localization_manager.h"
#include "format/text_utils.h"
#include "http/base/call_outcome.h"
#include "http/message_http_api.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "rtc/call_manager.h"
#include "rtc/sound_engine.h"
#include "services/notifications_bridge.h"
#include "system/logger.h"
#include "system/logger_factory.h"
#include "system/version.h"
#include "utils/clock.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QUuid>

namespace vx {

ProcessorServices ProcessorServices::fromRegistry()
{
    auto &registry = ServiceRegistry::instance();
    return ProcessorServices {
        .store = registry.get<AppStore>(),
        .logger = registry.get<LoggerFactory>()->getLogger(Module::MESSAGE_PROCESSOR),
        .context = registry.get<AppContextHolder>(),
        .sounds = registry.get<SoundEngine>(),
        .notifications = registry.get<NotificationsBridge>(),
        .calls = registry.get<CallManager>(),
        .localization = registry.get<LocalizationManager>(),
    };
}

bool isListedIn(const Json &list, const QString &id)
{
    if (!list.is_array())
        return false;
    const std::string wanted = id.toStdString();
    for (const Json &item : list) {
        // The type check comes first because get_ref throws on an item that is not a string; such
        // items are skipped.
        if (item.is_string() && item.get_ref<const std::string &>() == wanted)
            return true;
    }
    return false;
}

bool isVersionAbove(const QString &version, const QString &than)
{
    return Version(version) > Version(than);
}

AbstractMessageProcessor::AbstractMessageProcessor(ProcessorServices services)
    : _services(std::move(services))
{
}

AbstractMessageProcessor::~AbstractMessageProcessor() = default;

const AppState &AbstractMessageProcessor::state() const
{
    return _services.store->state();
}

QString AbstractMessageProcessor::userServerId() const
{
    return state().user.serverId;
}

// Returns a copy, so the caller keeps a stable snapshot across later awaits and dispatches;
// nullopt when the contact list has no such id.
std::optional<ContactState> AbstractMessageProcessor::contactOf(const QString &serverId) const
{
    const std::optional<ContactRef> found = state().contactList.findById(serverId);
    if (!found)
        return std::nullopt;
    return **found;
}

int AbstractMessageProcessor::totalUnreadCount() const
{
    int total = 0;
    // A negative count adds nothing: counts of 3, -1 and 2 give 5.
    for (const ContactRef &contact : state().contactList.allContacts())
        total += std::max(contact->unreadCount, 0);
    return total;
}

bool AbstractMessageProcessor::isOwn(const ServerMessage &message) const
{
    const QString own = userServerId();
    if (message.sender == own)
        return true;
    // The own id may also stand in the metadata's "sender" while message.sender names someone
    // else. Metadata that is not an object, or a "sender" that is not a string, counts as foreign.
    const auto sender
        = message.metadata.is_object() ? message.metadata.find("sender") : message.metadata.end();
    return sender != message.metadata.end() && sender->is_string()
        && QString::fromStdString(sender->get<std::string>()) == own;
}

QCoro::Task<> AbstractMessageProcessor::processInteractive(ServerMessage message)
{
    // The row has to exist before the receipt goes out: commitConfirming and commitProcessing
    // later find it by the message's id.
    co_await _messagesBufferDAO.insert(ServerMessageDO::fromServerMessage(message));
    co_await confirm(std::move(message));
}

QCoro::Task<bool> AbstractMessageProcessor::sendReceipt(ServerMessageType status,
                                                        QStringList confirmable,
                                                        OrderedMap<QStringList> notifiable)
{
    // Lives in the coroutine frame, so the callbacks can still fill it while the request is
    // awaited; it is read only after that.
    CallOutcome<> outcome;
    if (status == ServerMessageType::READ_CONFIRM) {
        co_await MessageHttpAPI::sendReadMessagesConfirmation(
            outcome.success(), std::move(confirmable), std::move(notifiable), outcome.failure());
    } else {
        // Every status other than READ_CONFIRM lands here. This call takes the failure callback
        // before the success one, the reverse of the call above.
        co_await MessageHttpAPI::sendReceiveMessagesConfirmation(
            std::move(confirmable), std::move(notifiable), outcome.failure(), outcome.success());
    }
    if (!outcome.succeeded())
        logConfirmationError(QStringLiteral("Message confirmation error"), outcome.error,
                             outcome.stack);
    co_return outcome.succeeded();
}

QCoro::Task<bool> AbstractMessageProcessor::acknowledge(ServerMessage message)
{
    // This is no coroutine: it hands on sendReceipt's task. That is sound because sendReceipt
    // takes its lists by value; with reference parameters the task would outlive `ids`.
    const QStringList ids { message.id };
    return sendReceipt(ServerMessageType::READ_CONFIRM, ids, {});
}

QCoro::Task<> AbstractMessageProcessor::confirm(ServerMessage message)
{
    const bool confirmed = co_await acknowledge(message);
    if (confirmed) {
        // The receipt is recorded before the message is applied, so the row still tells of it if
        // applying fails. buildConfirmed then gives the steps a message marked confirmed, which
        // makes commitProcessing delete the row. After a failed receipt the message is applied all
        // the same, but its row stays, flagged as processed.
        co_await commitConfirming(message);
        co_await process(message.buildConfirmed());
    } else {
        co_await process(std::move(message));
    }
}

QCoro::Task<> NonConfirmProcessor::confirm(ServerMessage message)
{
    co_await process(std::move(message));
}

QCoro::Task<> InstantMessageProcessor::processInteractive(ServerMessage message)
{
    co_await process(std::move(message));
}

void AbstractMessageProcessor::logConfirmationError(const QString &what, std::exception_ptr error,
                                                    const QStringList &stack) const
{
    // A failure can come without an exception; the entry then carries an empty LogError and just
    // the text and stack.
    _services.logger->e(what, error ? LogError(error) : LogError(), stack);
}

QCoro::Task<> AbstractMessageProcessor::process(ServerMessage message)
{
    // Errors of the steps end here, so one bad message does not stop the caller. Steps that throw
    // before their commitProcessing leave the buffer row as it was.
    try {
        if (isOwn(message))
            co_await processOwn(std::move(message));
        else
            co_await processForeign(std::move(message));
    } catch (...) {
        _services.logger->e(QStringLiteral("Interactive processing error"),
                            LogError(std::current_exception()));
    }
}

QCoro::Task<> AbstractMessageProcessor::processSilent(ServerMessage message)
{
    try {
        if (isOwn(message))
            co_await processOwnSilent(std::move(message));
        else
            co_await processForeignSilent(std::move(message));
    } catch (...) {
        _services.logger->e(QStringLiteral("Silent processing error"),
                            LogError(std::current_exception()));
    }
}

QCoro::Task<> AbstractMessageProcessor::processSilent(ServerMessage message,
                                                      std::shared_ptr<SilentBatch> batch)
{
    // Sends the writes of commonSilentMessageLogic and commitProcessing to the batch, and the
    // lookups of isStored too. The reset below is reached even after a failed message, since the
    // inner processSilent swallows exceptions; a batch left set would catch the writes of later
    // live messages.
    _batch = std::move(batch);
    co_await processSilent(std::move(message));
    _batch.reset();
}

// Writes the messages first and settles the buffer rows last: if a write fails in between, the
// buffer rows remain and the messages can be applied again instead of being lost. The lists are
// not cleared, so a batch is meant to be flushed once, and it must stay alive until the task ends.
QCoro::Task<> SilentBatch::flush(ServerMessageDAO buffer) const
{
    if (!rows.empty())
        co_await MessageDAO().insertList(rows, true);
    const ContactDAO contacts;
    for (const QString &chat : chats)
        co_await contacts.updateActivityById(chat);
    if (!done.isEmpty())
        co_await buffer.deleteList(done);
    if (!processed.isEmpty()) {
        std::vector<std::pair<QString, ColumnMap>> flags;
        for (const QString &id : processed) {
            ColumnMap flag;
            flag.set(QStringLiteral("isProcessed"), qint64(1));
            flags.emplace_back(id, std::move(flag));
        }
        co_await buffer.updateMapList(std::move(flags));
    }
}

QCoro::Task<> AbstractMessageProcessor::processOwn(ServerMessage message)
{
    // By default there is nothing to apply, only the buffer row to settle. UnknownMessageProcessor
    // relies on this for both own and foreign messages.
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> AbstractMessageProcessor::processForeign(ServerMessage message)
{
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> AbstractMessageProcessor::processOwnSilent(ServerMessage message)
{
    // Without an override, the catch-up takes the same steps as a live message; a type whose live
    // steps alert the user needs its own silent version.
    co_await processOwn(std::move(message));
}

QCoro::Task<> AbstractMessageProcessor::processForeignSilent(ServerMessage message)
{
    co_await processForeign(std::move(message));
}

QCoro::Task<> AbstractMessageProcessor::commitConfirming(ServerMessage message)
{
    ColumnMap flag;
    flag.set(QStringLiteral("isConfirmed"), qint64(1));
    co_await _messagesBufferDAO.updateFields(message.id, std::move(flag));
}

QCoro::Task<> AbstractMessageProcessor::commitProcessing(ServerMessage message)
{
    // Only the id is noted; flush writes later. A confirmed message goes to `done` and its row
    // will be deleted, an unconfirmed one goes to `processed` and its row will be flagged.
    if (_batch) {
        (message.isConfirmed ? _batch->done : _batch->processed).append(message.id);
        co_return;
    }
    if (message.isConfirmed) {
        co_await _messagesBufferDAO.remove(message.id);
        co_return;
    }
    // Applied but not receipted: the row stays, so that the missing receipt is not forgotten.
    ColumnMap flag;
    flag.set(QStringLiteral("isProcessed"), qint64(1));
    co_await _messagesBufferDAO.updateFields(message.id, std::move(flag));
}

void AbstractMessageProcessor::decryptContent(MessageDO &row, const ContactState &contact)
{
    const Json key = contact.getOptionsOrDefault("key");
    // A missing or non-string key becomes a null QString, which decryptMessage answers by
    // returning the text unchanged.
    const QString keyText
        = key.is_string() ? QString::fromStdString(key.get<std::string>()) : QString();
    if (row.content)
        row.content = VantreluxCryptoUtils::decryptMessage(*row.content, keyText);
    const Json &metadata = row.decodedMetadata();
    // The quoted text is decrypted only when the sender's "client-version" is above 3.1.0: 3.1.1
    // qualifies, while 3.1.0 itself or a missing version leaves the quote as it came. Quotes
    // return early and so are never turned into EMOJI.
    if (row.type == MessageType::QUOTE) {
        const auto version = metadata.find("client-version");
        const auto quote = metadata.find("quote");
        if (version != metadata.end() && version->is_string() && quote != metadata.end()
            && quote->is_string()
            && isVersionAbove(QString::fromStdString(version->get<std::string>()),
                              QStringLiteral("3.1.0"))) {
            const QString plain = VantreluxCryptoUtils::decryptMessage(
                QString::fromStdString(quote->get<std::string>()), keyText);
            row.setMetadata(row.putMetadata(QStringLiteral("quote"), plain));
        }
        return;
    }
    // Has to follow the decryption above, as the check needs the plain text.
    if (row.type == MessageType::TEXT && row.content && isSingleEmoji(*row.content))
        row.type = MessageType::EMOJI;
}

bool AbstractMessageProcessor::handleTtl(MessageDO &row)
{
    const Json &metadata = row.decodedMetadata();
    const auto ttl = metadata.find("ttl");
    // No time to live, or one that is not an integer, means the message does not expire.
    if (ttl == metadata.end() || !ttl->is_number_integer())
        return true;
    const QDateTime expiry = row.createDate.addSecs(ttl->get<qint64>());
    // Read once, so the check and the timer's delay agree. Created at 12:00:00 with a ttl of 60
    // seconds and seen at 12:00:45, a message expires at 12:01:00 and the timer runs 15000 ms.
    // Expiry exactly at `now` already counts as run out.
    const QDateTime now = Clock::instance().now();
    if (expiry <= now)
        return false;
    row.expirationDate = expiry;
    // Copied for the timer, because `row` is the caller's and may be gone when it fires; for the
    // same reason the callback holds the store and not `this`.
    const QString chatId = row.chatId;
    const QString id = row.id;
    // With the store's other expiry timers, which the local data deletion stops.
    Clock::instance().singleShot(
        std::chrono::milliseconds(now.msecsTo(expiry)), messageExpiryTimers(*_services.store),
        [store = _services.store, chatId, id] { deleteMessages(store, chatId, { id }); });
    return true;
}

QCoro::Task<bool> AbstractMessageProcessor::isStored(QString id) const
{
    // Rows of the running batch are not in the database yet, so a query would miss a message
    // repeated within the run. storedIds covers those from before it, rowIds those added since.
    if (_batch)
        co_return _batch->storedIds.contains(id) || _batch->rowIds.contains(id);
    const std::optional<MessageDO> found = co_await _messageDAO.findById(std::move(id));
    co_return found.has_value();
}

QString AbstractMessageProcessor::noticeId(const ServerMessage &event, int index)
{
    static const QUuid kNoticeIds = QUuid::fromString(u"6f1d5f0e-3b1a-4c57-9a53-2b8f0f5d2c41");
    // A version 5 UUID is a hash of namespace and name: event "abc" with index 1 always hashes
    // "abc/1". Changing the namespace or this format would give repeated events new ids and so
    // duplicate notices.
    return QUuid::createUuidV5(kNoticeIds, event.id + QLatin1Char('/') + QString::number(index))
        .toString(QUuid::WithoutBraces);
}

QCoro::Task<> AbstractMessageProcessor::commonMessageLogic(MessageDO row, ContactState contact)
{
    // Only a literal true mutes the chat. Muting stops both the sound and the taskbar flash,
    // whereas the call screen stops the sound alone.
    const bool muted = contact.getOptionsOrDefault("isMuted", false) == Json(true);
    const bool soundOn = _services.context->getSetting<bool>(QStringLiteral("enableReceivingSound"))
                             .value_or(false);
    if (soundOn && !muted && _services.context->currentRoute() != QLatin1String("/sipMainScreen"))
        _services.sounds->playAlert(AudioAsset::INCOME_MESSAGE);
    if (!muted)
        _services.notifications->flashTaskbar();
    row.receiver = userServerId();
    co_await _contactDAO.updateActivityById(row.chatId);
    AddMessageAction add { .message = row };
    co_await _services.store->dispatchFuture(std::move(add), false);
    // `contact` is the snapshot the caller passed in, so this tests the typing status from before
    // the message was added.
    if (row.sender && contact.extendedStatus.type) {
        // The sender has sent what it typed: the chat's typing indicator ends.
        _services.store->dispatch(UpdateContactOnlineStatusReducer(
            { .id = row.chatId, .extendedStatus = ExtendedStatus() }));
    }
    // Looked up after the awaits above, since the user may have opened another chat meanwhile.
    const std::optional<ContactRef> &selected = state().contactList.selectedContact;
    if (selected && row.sender && (*selected)->serverId == *row.sender)
        _services.store->dispatch(
            IncrementSelectedContactUnreadCountReducer({ .amount = 1, .force = false }));
    _services.store->dispatch(LiftUpContactReducer({ .id = row.chatId }));
    _services.store->dispatch(UpdateLastMsgReducer(
        { .chatId = row.chatId, .lastMsg = LastMessageState::fromModel(row) }));
}

QCoro::Task<> AbstractMessageProcessor::commonSilentMessageLogic(MessageDO row)
{
    if (_batch) {
        // The ids are taken before the row is moved away. `chats` is a set, so ten messages of one
        // chat cost a single activity update in flush.
        _batch->chats.insert(row.chatId);
        _batch->rowIds.insert(row.id);
        _batch->rows.push_back(std::move(row));
        co_return;
    }
    co_await _contactDAO.updateActivityById(row.chatId);
    co_await _messageDAO.insert(row);
}

// Unlike commonMessageLogic, this plays no alert and leaves the unread count, the typing status
// and the row's receiver alone.
QCoro::Task<> AbstractMessageProcessor::commonOwnMessageLogic(MessageDO row)
{
    AddMessageAction add { .message = row };
    co_await _services.store->dispatchFuture(std::move(add), false);
    co_await _contactDAO.updateActivityById(row.chatId);
    _services.store->dispatch(LiftUpContactReducer({ .id = row.chatId }));
    _services.store->dispatch(UpdateLastMsgReducer(
        { .chatId = row.chatId, .lastMsg = LastMessageState::fromModel(row) }));
}

QCoro::Task<> AbstractMessageProcessor::commonDeleteMessageLogic(QString chatId, QStringList ids)
{
    return deleteMessages(_services.store, std::move(chatId), std::move(ids));
}

QCoro::Task<> AbstractMessageProcessor::deleteMessages(std::shared_ptr<AppStore> store,
                                                       QString chatId, QStringList ids)
{
    const std::optional<ContactRef> chat = store->state().contactList.findById(chatId);
    if (!chat)
        co_return;
    // A copy from before the deletion: its lastMsg is compared with the deleted ids further down,
    // after the dispatches have changed the store's state.
    const ContactState contact = **chat;
    const MessageDAO messages;
    store->dispatch(DeleteMessagesReducer({ .chatId = chatId, .ids = ids }));
    co_await messages.deleteList(ids);
    // Counted after the rows are deleted, so they no longer weigh in. At zero, an integer "mark"
    // option of the contact takes over: a mark of 1 keeps the chat showing 1.
    qint64 unread = co_await messages.getUnreadCount(chatId);
    if (unread == 0) {
        const Json mark = contact.getOptionsOrDefault("mark", 0);
        unread = mark.is_number_integer() ? mark.get<qint64>() : 0;
    }
    store->dispatch(SetUnreadCountReducer({ .id = chatId, .count = int(unread) }));
    // The chat's last message needs replacing only if it was among those deleted.
    if (!contact.hasLastMessageId() || !ids.contains(*contact.lastMsg->id))
        co_return;
    const QStringList chats { chatId };
    QHash<QString, ColumnMap> newest = co_await messages.getLastMessagesByContacts(chats);
    // Stays empty when the chat has no message left, and dispatching it then clears the chat's
    // last message.
    LastMessageState last;
    const auto found = newest.find(chatId);
    if (found != newest.end()) {
        found->set(QStringLiteral("chatId"), chatId);
        try {
            last = LastMessageState::fromModel(MessageDO::fromMap(*found));
        } catch (const std::exception &) {
            // An unreadable row leaves an empty last message.
        }
    }
    store->dispatch(UpdateLastMsgReducer({ .chatId = chatId, .lastMsg = last }));
}

bool AbstractMessageProcessor::isMessageRead(const ServerMessage &message) const
{
    if (message.receiveStatus == MessageStatus::READ)
        return true;
    // Without a READ status, the message counts as read only if its sender's chat is open in an
    // active, unlocked window.
    const std::optional<ContactRef> &selected = state().contactList.selectedContact;
    if (!selected || (*selected)->serverId != message.sender)
        return false;
    // A locked app shows nothing: the message is not read yet.
    return _services.context->isWindowActive() && !_services.context->isLocked();
}

void AbstractMessageProcessor::showIncomingMessagePopup(const MessageDO &row)
{
    const std::optional<ContactState> contact = contactOf(row.chatId);
    // A chat missing from the contact list gets no popup.
    if (contact)
        _services.notifications->showIncomingMessage(row, *contact);
}

} // namespace vx
