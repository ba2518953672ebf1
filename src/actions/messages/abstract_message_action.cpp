/*
 * Takes a message from its rows to the service and back. reduce() builds the rows or reads them
 * again, claims them in the resend queue, stores and shows new ones, then calls the subclass's
 * sendMessage with callbacks that lead to onSuccess or onFailure. Rows are claimed before the
 * first suspension and released only once stored as sent. A failure that qualifies queues the same
 * object, so its rows, claims and failure count go along into the next reduce().
 */
#include "actions/messages/abstract_message_action.h"

#include "actions/messages/history_actions.h"
#include "actions/messages/message_actions.h"
#include "actions/messages/message_metadata.h"
#include "actions/messages/message_resend_queue.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "http/base/api_exceptions.h"
#include "http/base/http_errors.h"
#include "model/dto/file_data.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/state/contact_list_state.h"
#include "redux/store.h"
#include "rtc/sound_engine.h"
#include "services/services.h"
#include "system/logger.h"
#include "utils/clock.h"
#include "utils/uuid.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QSet>

namespace vx {

using namespace std::chrono_literals;

namespace {

// The first failure queues the sending at the end; the next four retry from the front, 3 s
// apart; later failures are not retried in this run.
constexpr int kFrontRetries = 5;
constexpr auto kRetryDelay = 3s;

// Keeps the first contact of each serverId in the given order: A, B, A becomes A, B. rowOf() finds
// a row by its receiver and so needs one row per chat.
QList<ContactState> withoutRepeats(const QList<ContactState> &contacts)
{
    QList<ContactState> result;
    QSet<QString> seen;
    for (const ContactState &contact : contacts) {
        if (!seen.contains(contact.serverId)) {
            seen.insert(contact.serverId);
            result.append(contact);
        }
    }
    return result;
}

bool isMissingFile(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FileReadException &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

// A time-out counts only while the connection is being made. One that comes later gives false, as
// does every type not listed here, and the sending is then not queued.
bool qualifiesForResend(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SocketException &) {
        return true;
    } catch (const HttpTimeoutException &e) {
        // No connection within the connect time-out: the host is unreachable.
        return e.connecting();
    } catch (const HttpProtocolException &) {
        return true;
    } catch (const NotAuthorizedException &) {
        return true;
    } catch (const GeneralServerErrorException &) {
        return true;
    } catch (...) {
    }
    return false;
}

ReceiversByKind receiversByKind(const ContactListState &list,
                                const std::optional<QList<ContactState>> &receivers,
                                const std::optional<MessageDO> &dbMessage)
{
    QList<ContactState> chats;
    // An empty list counts as given and yields no chats; the fallbacks apply only when the
    // optional holds nothing.
    if (receivers) {
        chats = *receivers;
    } else if (dbMessage) {
        // A stored row whose chat has left the contact list leaves all three kinds empty.
        if (const std::optional<ContactRef> chat = list.findById(dbMessage->receiver))
            chats.append(**chat);
    } else if (list.selectedContact) {
        chats.append(**list.selectedContact);
    }
    ReceiversByKind kinds;
    for (const ContactState &chat : std::as_const(chats)) {
        if (chat.type == ContactType::PERSON)
            kinds.persons.append(chat);
        else if (chat.type == ContactType::GROUP)
            kinds.groups.append(chat);
        else if (chat.type == ContactType::STATIC)
            kinds.statics.append(chat);
    }
    return kinds;
}

AbstractMessageAction::AbstractMessageAction(MessageSendingArgs args)
    : _args(std::move(args))
    , _receivers(withoutRepeats(_args.receivers))
{
    // Stored rows count as built, so reduce() takes the resend path for them: it neither adds them
    // to the store again nor lifts their chats.
    if (_args.storedRows) {
        _dbMessages = *_args.storedRows;
        _built = true;
    }
}

AbstractMessageAction::~AbstractMessageAction()
{
    // Rows still claimed, for instance after a failure that was not queued, are given back here.
    // The queue is held weakly, and when it is already gone there is nothing to give back.
    if (const std::shared_ptr<MessageResendQueue> owners = _owners.lock()) {
        for (const QString &id : std::as_const(_claimed))
            owners->release(id, this);
    }
}

QCoro::Task<std::optional<AppState>> AbstractMessageAction::reduce()
{
    // The version is read when the sending starts: the context is ready by then.
    if (_metadata.is_null())
        _metadata = metadata::forSending(_args.metadata, _args.ttl, clientVersion());
    // True for rows handed in from the database and for a second dispatch of this object; read
    // before the flag is set below.
    const bool resend = _built;
    if (!_built) {
        buildMessages();
        _built = true;
    }
    // Before the first suspension: nobody reads a pending row of this sending unclaimed.
    if (!claimRows())
        co_return std::nullopt;
    if (resend) {
        co_await refreshRows();
        refreshReceivers();
        if (!anyPending())
            co_return std::nullopt;
    } else {
        for (const MessageDO &row : _dbMessages) {
            // Named first: g++ 12 destroys a braced temporary inside co_await twice.
            AddMessageAction add { .message = row };
            co_await store().dispatchFuture(std::move(add));
        }
        const ContactDAO contacts;
        for (const MessageDO &row : _dbMessages) {
            // A row without a receiver has been added above but has no chat to lift.
            if (!row.receiver)
                continue;
            co_await contacts.updateActivityById(*row.receiver);
            store().dispatch(ResetSelectedContactUnreadCountReducer(), false);
            store().dispatch(LiftUpContactReducer({ .id = *row.receiver }), false);
            store().dispatch(UpdateLastMsgReducer(
                { .chatId = row.receiver, .lastMsg = LastMessageState::fromModel(row) }));
        }
    }
    // The first receiver stands for the whole list, so one sending must not mix static chats with
    // others. Rows of static chats have been stored and shown by now, and no request is made for
    // them. The list can also be empty here, when a resend no longer finds its receivers.
    if (_receivers.isEmpty() || _receivers.first().type == ContactType::STATIC)
        co_return std::nullopt;

    // The callbacks hold the action: it lives until the answers are applied.
    const std::shared_ptr<AbstractMessageAction> self = shared_from_this();
    SuccessCallback<QList<CreateMessageResponse>> succeeded
        = [self](QList<CreateMessageResponse> answers) {
              return self->onSuccess(std::move(answers));
          };
    FailureCallback failed = [self](std::exception_ptr error, const QStringList &stack) {
        self->onFailure(error, stack);
    };
    // Anything thrown by sendMessage is kept and handed to the failure callback after the catch
    // block, so a missing key or file takes the same way as a failed request.
    std::exception_ptr early;
    try {
        co_await sendMessage(std::move(succeeded), failed);
    } catch (...) {
        // The request could not even be built (a chat without a key).
        early = std::current_exception();
    }
    if (early)
        failed(early, stackOf(early));
    co_return std::nullopt;
}

bool AbstractMessageAction::claimRows()
{
    const std::shared_ptr<MessageResendQueue> owners = resendQueue();
    // Without a queue nobody else can hold a row, and one row is enough to go on.
    if (!owners)
        return !_dbMessages.isEmpty();
    _owners = owners;
    _dbMessages.removeIf([this, &owners](const MessageDO &row) {
        // Rows that are not pending stay without a claim. With a sent, b pending but held
        // elsewhere and c pending, the list becomes a, c and only c is claimed. A list of sent
        // rows alone still gives true; anyPending() then ends the resend.
        if (row.status != MessageStatus::PENDING)
            return false;
        if (!owners->claim(row.id, this))
            return true;
        // On a resend the id may be here from the run before, and it is kept once.
        if (!_claimed.contains(row.id))
            _claimed.append(row.id);
        return false;
    });
    return !_dbMessages.isEmpty();
}

void AbstractMessageAction::release(const QString &rowId)
{
    if (const std::shared_ptr<MessageResendQueue> owners = _owners.lock())
        owners->release(rowId, this);
    // Forgetting the id keeps the destructor from releasing it a second time.
    _claimed.removeAll(rowId);
}

QCoro::Task<> AbstractMessageAction::refreshRows()
{
    QStringList ids;
    for (const MessageDO &row : std::as_const(_dbMessages))
        ids.append(row.id);
    const std::vector<MessageDO> stored = co_await MessageDAO().getByIds(ids);
    QList<MessageDO> kept;
    for (MessageDO &row : _dbMessages) {
        // Rows are matched by id, so the order in which the database returns them does not matter.
        const auto found = std::find_if(stored.begin(), stored.end(),
                                        [&row](const MessageDO &s) { return s.id == row.id; });
        if (found == stored.end()) {
            // Deleted meanwhile, or sent by another sending under the id the service gave it.
            release(row.id);
            continue;
        }
        // Only the status is taken over; the other fields stay as this object holds them,
        // including changes not stored yet.
        row.status = found->status;
        kept.append(std::move(row));
    }
    _dbMessages = std::move(kept);
}

void AbstractMessageAction::refreshReceivers()
{
    // encryptContent() reads the key from the contact, so a fresh copy of the contact is what
    // brings a replaced key into the resend. The row of a dropped receiver stays in the row list.
    QList<ContactState> current;
    for (const ContactState &receiver : std::as_const(_receivers)) {
        if (const std::optional<ContactRef> found = contactList().findById(receiver.serverId))
            current.append(**found);
    }
    _receivers = std::move(current);
}

bool AbstractMessageAction::anyPending() const
{
    return std::any_of(_dbMessages.begin(), _dbMessages.end(),
                       [](const MessageDO &row) { return row.status == MessageStatus::PENDING; });
}

QCoro::Task<> AbstractMessageAction::onSuccess(QList<CreateMessageResponse> answers)
{
    const MessageDAO messages;
    for (const CreateMessageResponse &answer : answers) {
        // Answers are matched to rows by the pending id and may come in any order or number. An
        // answer without a pending id, or with an unknown one, is skipped; a row without an answer
        // stays pending and claimed.
        auto row = std::find_if(_dbMessages.begin(), _dbMessages.end(), [&](const MessageDO &m) {
            return answer.pendingId && m.id == *answer.pendingId;
        });
        if (row == _dbMessages.end())
            continue;
        // The database, the claim and the open chat still know the row by this id, so it is saved
        // before the service's id replaces it. For row "p1" answered with id "77", the stored row
        // "p1" is updated to "77", the claim on "p1" is released, and the reducer gets both ids.
        const QString pendingId = row->id;
        // "id" is preferred to "messageId"; with neither, the row keeps its pending id as its
        // final one.
        const std::optional<QString> serverId = answer.id ? answer.id : answer.messageId;
        if (serverId)
            row->id = *serverId;
        row->status = MessageStatus::SENT;
        if (answer.createDate)
            row->createDate = QDateTime::fromMSecsSinceEpoch(*answer.createDate);
        QCoro::Task<> stored = messages.updateById(pendingId, *row);
        co_await std::move(stored);
        // Only now: until the row is stored as sent, it still reads as pending.
        release(pendingId);
        // Deleted while on its way (by the person, a cleared history, a deleted chat, its
        // expiry): it stays deleted and does not come back as the chat's last message.
        const std::optional<MessageDO> kept = co_await messages.findById(row->id);
        // The remaining answers are still applied; only this row gets no state change, sound or
        // timer.
        if (!kept)
            continue;
        store().dispatch(SentMessageReducer({ .chatId = row->chatId,
                                              .pendingId = pendingId,
                                              .serverId = row->id,
                                              .createDate = row->createDate }),
                         false);
        QCoro::Task<> shown = updateState(*row);
        co_await std::move(shown);
        if (settings().getValue<bool>(QStringLiteral("enableSendingSound")).value_or(false)) {
            auto &registry = ServiceRegistry::instance();
            if (registry.isReady<SoundEngine>())
                registry.get<SoundEngine>()->playAlert(AudioAsset::SENT_MESSAGE);
        }
        if (_args.ttl)
            startExpiryTimer();
    }
}

QCoro::Task<> AbstractMessageAction::updateState(MessageDO row)
{
    store().dispatch(UpdateLastMsgReducer(
        { .chatId = row.receiver, .lastMsg = LastMessageState::fromModel(row) }));
    co_return;
}

void AbstractMessageAction::startExpiryTimer()
{
    // The timer gets its own copies of the messages, so the action may be gone when it fires. It
    // runs from the service's answer, while the rows' expirationDate counts from their building.
    QList<MessageState> sent;
    for (const MessageDO &row : _dbMessages)
        sent.append(MessageState::fromModel(row));
    AppStore *owner = &store();
    // The store outlives every timer it owns.
    Clock::instance().singleShot(
        std::chrono::seconds(*_args.ttl), messageExpiryTimers(store()), [owner, sent] {
            owner->dispatch(DeleteMessagesAction({ .messages = sent, .onlyLocal = true }));
        });
}

void AbstractMessageAction::onFailure(std::exception_ptr error, const QStringList &stack)
{
    // Sending again cannot bring a file back, so the local rows are deleted and nothing is queued.
    // Other errors leave the rows in place and are queued if they qualify.
    if (isMissingFile(error)) {
        logger().e(QStringLiteral("File not found, deleting message"), LogError(error), stack);
        QList<MessageState> rows;
        for (const MessageDO &row : _dbMessages)
            rows.append(MessageState::fromModel(row));
        store().dispatch(DeleteMessagesAction({ .messages = rows, .onlyLocal = true }));
        return;
    }
    logError(error, stack);
    scheduleResend(error);
}

void AbstractMessageAction::scheduleResend(const std::exception_ptr &error)
{
    if (!qualifiesForResend(error))
        return;
    const std::shared_ptr<MessageResendQueue> queue = resendQueue();
    QStringList ids;
    for (const MessageDO &row : _dbMessages)
        ids.append(row.id);
    const std::shared_ptr<AbstractMessageAction> self = shared_from_this();
    const StoreRef owner = store();
    if (_resendAttempts >= 1)
        logger().i(QStringLiteral("Try to resend message"));
    // The counter holds the failures before this one: at 0 the task is queued without a delay,
    // from 1 to 4 with one, and from 5 on nothing is queued.
    const bool retries = _resendAttempts == 0 || _resendAttempts < kFrontRetries;
    if (retries && queue && !_resendQueued) {
        const bool delayed = _resendAttempts >= 1;
        // At most one resend waits at a time. The flag is cleared when the task runs, so a second
        // failure reported before that adds no other task.
        _resendQueued = true;
        // The task holds the action itself, which keeps the rows claimed while it waits; otherwise
        // the destructor would release them.
        ResendTask task { ids, [self, owner, delayed]() -> QCoro::Task<> {
                             return resendAgain(self, owner, delayed);
                         } };
        queue->add(std::move(task), delayed);
    }
    // Counts each qualifying failure, also when no task was queued for it.
    ++_resendAttempts;
}

// Static, with the action and the store passed by value: the coroutine keeps its own copies, so
// both stay valid through the wait even if the queue has dropped the task.
QCoro::Task<> AbstractMessageAction::resendAgain(std::shared_ptr<AbstractMessageAction> self,
                                                 StoreRef store, bool delayed)
{
    // Cleared before the dispatch, so a failure of the new run can queue the next resend.
    self->_resendQueued = false;
    if (delayed)
        co_await sleepFor(kRetryDelay);
    co_await store->dispatchFuture(self);
}

std::shared_ptr<MessageResendQueue> AbstractMessageAction::resendQueue() const
{
    return optionalService<MessageResendQueue>();
}

void AbstractMessageAction::buildTextMessages(MessageType type, const Json &rowMetadata)
{
    // All rows share one time and one metadata text; the id is made anew for each.
    const QDateTime now = Clock::instance().now();
    Json object = rowMetadata;
    if (type == MessageType::QUOTE)
        object[metadata::kReplyType] = "TEXT";
    const QString text = metadata::compact(object);
    const QString own = user().serverId;
    _dbMessages.clear();
    for (const ContactState &receiver : _receivers) {
        // A static chat's row never has the pending status, so claimRows() makes no claim for it.
        MessageDO row(receiver.serverId, _args.text, now, uuidV1(), text,
                      receiver.type == ContactType::STATIC ? MessageStatus::STATIC
                                                           : MessageStatus::PENDING,
                      type);
        row.sender = own;
        row.receiver = receiver.serverId;
        row.userTime = now;
        // With a ttl of 60 the row expires 60 seconds after it was built, however long the sending
        // takes.
        if (_args.ttl)
            row.expirationDate = now.addSecs(*_args.ttl);
        _dbMessages.append(std::move(row));
    }
}

QString AbstractMessageAction::encryptContent(const QString &text, const ContactState &contact)
{
    if (text.isEmpty())
        return text;
    const Json key = contact.getOptionsOrDefault("key");
    // The type is tested first because get_ref throws an error of its own on a value that is not a
    // string. The size is counted in bytes.
    if (!key.is_string()
        || key.get_ref<const std::string &>().size() != VantreluxCryptoUtils::contactKeyLength)
        throw UnencryptableMessageException(QStringLiteral("No key for the chat ")
                                            + contact.serverId);
    return VantreluxCryptoUtils::encryptMessage(text,
                                                QString::fromStdString(key.get<std::string>()));
}

// Gives null when the receiver has no row here, for instance because another sending holds it. The
// pointer is valid only until the row list changes.
const MessageDO *AbstractMessageAction::rowOf(const QString &receiverId) const
{
    for (const MessageDO &row : _dbMessages) {
        if (row.receiver == receiverId)
            return &row;
    }
    return nullptr;
}

} // namespace vx
