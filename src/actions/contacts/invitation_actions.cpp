/*
 * Answers received invitations and sends new ones. An answer action passes its receivers to an
 * InviteResponder, which loads each stored row, picks a handler by the answer and the row's type,
 * and changes the database and the store only once the service's outcome is known. Sending goes
 * the other way: local checks, the user lookup, a new key encrypted for both sides, the request,
 * and then the stored contact and its notice. Both halves meet in the "inviter" metadata of the
 * notice, by which it is found again when toasts close or an acceptance removes it.
 */
#include "actions/contacts/invitation_actions.h"

#include "actions/contacts/contact_avatar_actions.h"
#include "actions/contacts/presence_actions.h"
#include "actions/groups/group_leave_actions.h"
#include "actions/messages/message_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "db/dao/service_dao.h"
#include "http/base/call_outcome.h"
#include "http/chat_http_api.h"
#include "http/contacts_http_api.h"
#include "http/user_http_api.h"
#include "l10n/s.h"
#include "model/contact_color.h"
#include "model/wire/user.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "services/navigator_keys.h"
#include "services/notices.h"
#include "services/notifications_bridge.h"
#include "services/services.h"
#include "system/logger.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QRegularExpression>

namespace vx {

namespace {

// Written by onSendInvite and read by invitationNotices and closeInviterToasts. A notice stored
// under another key would no longer be found or removed.
const QString kInviter = QStringLiteral("inviter");

// The service messages of a chat that announce a received invitation (they name the inviter).
QCoro::Task<std::vector<MessageDO>> invitationNotices(QString chatId)
{
    // The query can only narrow by chat and type. The inviter stands inside the encoded metadata,
    // so the rest of the selection happens after decoding, below.
    ColumnMap conditions;
    conditions.set(QStringLiteral("chatId"), chatId);
    conditions.set(QStringLiteral("type"), enumText(MessageType::SERVICE));
    std::vector<MessageDO> service = co_await MessageDAO().getList(std::move(conditions));
    std::erase_if(service, [](const MessageDO &message) {
        const Json metadata = message.decodedMetadata();
        return !metadata.is_object() || !metadata.contains(kInviter.toStdString());
    });
    co_return service;
}

// Unwinds both navigators: the root one down to the split view, the nested one until the idle
// screen or a conversation is on top. Either may be absent and is then skipped.
void popToMainScreen()
{
    const std::shared_ptr<NavigatorKeys> keys = optionalService<NavigatorKeys>();
    if (!keys)
        return;
    if (Navigator *root = keys->root())
        root->popUntil(QStringLiteral("/splitView"));
    if (Navigator *nested = keys->nested()) {
        // pop() stands last in the condition on purpose: it runs only for a screen that has to go,
        // and the loop ends when the stack is empty or pop() refuses.
        while (nested->top() && nested->top()->name != QLatin1String("/idleScreen")
               && nested->top()->name != QLatin1String("/conversation") && nested->pop()) { }
    }
}

// The shared steps of the answers, for one action run.
class InviteResponder
{
public:
    using Answer = AbstractInviteReactionAction::Answer;

    InviteResponder(const StateAccessor &action, Answer answer, std::function<void()> onComplete)
        : _action(action)
        , _answer(answer)
        , _onComplete(std::move(onComplete))
    {
    }

    QCoro::Task<> run(QList<ContactState> receivers);

private:
    using Handler = QCoro::Task<> (InviteResponder::*)(ContactDO row);

    std::optional<Handler> handlerFor(ContactType type) const;
    QCoro::Task<> closeInviterToasts(QStringList ids) const;

    QCoro::Task<> acceptPersonInvite(ContactDO row);
    QCoro::Task<> acceptGroupInvite(ContactDO row);
    QCoro::Task<> rejectPersonInvite(ContactDO row);
    QCoro::Task<> rejectChatInvite(ContactDO row);
    QCoro::Task<> blockPersonInvite(ContactDO row);

    // The answer's own fields (`change`) and the new type go into the row and the state as they
    // are then: what changed while the answer's request ran (the mark, muting, a new key) stays.
    QCoro::Task<> onAccepted(ContactDO row, ContactChange change);
    QCoro::Task<> onRejected(ContactDO row);
    QCoro::Task<> commonServiceMessageLogic(ContactDO row, QString text);
    QCoro::Task<> removeLocally(QString id);
    QCoro::Task<> deleteInvitationNotice(QString chatId);
    void onFailure(const std::exception_ptr &error, const QStringList &stack);
    void complete();

    AppStore &store() const { return _action.store(); }

    // A reference, so the action must outlive the responder. respond() ensures this by awaiting
    // run() with the responder in its own frame.
    const StateAccessor &_action;
    Answer _answer;
    std::function<void()> _onComplete;
    bool _completed = false;
};

// Gives none where the answer does not fit the type, and run() turns that into an error: Block
// with INVITE_GROUP, for example, has no handler. Accept also takes rows that are already PERSON
// or GROUP; onAccepted then leaves their type alone.
std::optional<InviteResponder::Handler> InviteResponder::handlerFor(ContactType type) const
{
    switch (_answer) {
    case Answer::Accept:
        if (type == ContactType::GROUP || type == ContactType::INVITE_GROUP
            || type == ContactType::INVITE_GROUP_ARCHIVED)
            return &InviteResponder::acceptGroupInvite;
        if (type == ContactType::PERSON || type == ContactType::INVITE_RECEIVED)
            return &InviteResponder::acceptPersonInvite;
        break;
    case Answer::Reject:
        if (type == ContactType::INVITE_GROUP || type == ContactType::INVITE_GROUP_ARCHIVED)
            return &InviteResponder::rejectChatInvite;
        if (type == ContactType::INVITE_RECEIVED)
            return &InviteResponder::rejectPersonInvite;
        break;
    case Answer::Block:
        // Only persons can be blocked.
        if (type == ContactType::INVITE_RECEIVED)
            return &InviteResponder::blockPersonInvite;
        break;
    }
    return std::nullopt;
}

// Called at the end of each handled receiver, so a list of three answered rows runs the callback
// three times. The callback may be empty.
void InviteResponder::complete()
{
    _completed = true;
    if (_onComplete)
        _onComplete();
}

QCoro::Task<> InviteResponder::run(QList<ContactState> receivers)
{
    QStringList ids;
    for (const ContactState &receiver : receivers)
        ids.append(receiver.serverId);
    // Must come before the handlers: accepting or rejecting can delete the notices, and with them
    // the only place here that names the inviter whose toasts are to close.
    co_await closeInviterToasts(ids);

    bool close = true;
    const ContactDAO rows;
    for (const QString &id : ids) {
        // The row is read just before its own handler runs, not for all receivers up front, and
        // the stored type decides, not the type in the receiver's state.
        std::optional<ContactDO> row = co_await rows.findById(id);
        if (!row) {
            // Nothing left to answer: the caller still learns that the answer has ended.
            complete();
            co_return;
        }
        const std::optional<ContactType> type = row->typeValue();
        // One archived group among the receivers is enough to keep the current view, since `close`
        // is not set back to true.
        if (type == ContactType::GROUP_ARCHIVED || type == ContactType::INVITE_GROUP_ARCHIVED)
            close = false;
        const std::optional<Handler> handler = type ? handlerFor(*type) : std::nullopt;
        if (!handler) {
            // The callback runs before the throw, because nothing after the throw in this run
            // could still tell the caller that the answer has ended.
            complete();
            throw StateError(QStringLiteral("No answer for an invitation of type ")
                             + row->type.value_or(QStringLiteral("none")));
        }
        const Handler handle = *handler;
        // Awaited inside the loop, so the next receiver starts only after this one's request and
        // local changes are through.
        co_await (this->*handle)(std::move(*row));
    }
    if (close)
        popToMainScreen();
}

QCoro::Task<> InviteResponder::closeInviterToasts(QStringList ids) const
{
    const std::shared_ptr<NotificationsBridge> bridge = optionalService<NotificationsBridge>();
    if (!bridge)
        co_return;
    // The inviter is named by the invitation notice, wherever it stands in the chat.
    for (const QString &id : ids) {
        const std::vector<MessageDO> notices = co_await invitationNotices(id);
        if (notices.empty())
            co_return;
        // value() needs a JSON object, which invitationNotices has already checked. Only the first
        // notice is read, and an inviter that is not a string closes nothing.
        const Json inviter
            = notices.front().decodedMetadata().value(kInviter.toStdString(), Json());
        if (!inviter.is_string())
            co_return;
        bridge->closeToasts(QString::fromStdString(inviter.get<std::string>()));
    }
}

// The shared end of a failed request. The callback comes first, so it runs whatever the error
// handling then does.
void InviteResponder::onFailure(const std::exception_ptr &error, const QStringList &stack)
{
    complete();
    _action.handleError(error, stack);
}

QCoro::Task<> InviteResponder::acceptPersonInvite(ContactDO row)
{
    // The key was stored with the invitation. Without it the contact could not be used, so the
    // answer ends before the service is asked.
    const std::optional<QString> key = row.getOptionsOrDefault<QString>(QStringLiteral("key"));
    if (!key) {
        complete();
        throw StateError(QStringLiteral("A person invitation without a key"));
    }
    // The older scheme: the inviter sent one half; the other half travels back as it is, and
    // the key is the inviter's half followed by ours.
    const bool legacy = key->size() < VantreluxCryptoUtils::contactKeyLength;
    // A full-length key sends an empty half, and the stored key stays as it is. A shorter one
    // sends a fresh half, which must be the same half that is appended to the key below.
    const QString half = legacy ? VantreluxCryptoUtils::generateHalfKey() : QString();
    OrderedMap<QString> receivers;
    receivers.insert(row.serverId, half);
    CallOutcome<QStringList> outcome;
    co_await ContactsHttpAPI::acceptInvite(std::move(receivers), outcome.failure(),
                                           outcome.success());
    // Nothing has been written up to here, so a failed request leaves the row an unanswered
    // invitation.
    if (!outcome.succeeded()) {
        onFailure(outcome.error, outcome.stack);
        co_return;
    }
    ContactChange change;
    // The inviter's half goes first. The other side has to join the halves in the same order, or
    // the two keys differ.
    if (legacy)
        change.setOption("key", (*key + half).toStdString());
    co_await onAccepted(std::move(row), std::move(change));
    // Only after onAccepted: the status action asks about PERSON and BLOCKED contacts alone, so
    // while the row was still INVITE_RECEIVED the new contact would be passed over.
    store().dispatch(UpdateContactsOnlineStatusAction());
}

// Tells three outcomes apart: success joins the group, the "notFound" case removes the chat here
// as well, and any other failure is reported and leaves the row untouched.
QCoro::Task<> InviteResponder::acceptGroupInvite(ContactDO row)
{
    CallOutcome<> outcome;
    NotFoundCases cases { .onNotFound = outcome.onCase(QStringLiteral("notFound")) };
    co_await ChatHttpAPI::acceptInvite(row.serverId, outcome.failure(), outcome.success(),
                                       std::move(cases));
    if (outcome.succeeded()) {
        const QStringList own { _action.user().serverId };
        ContactChange change;
        // Passed as an addition to the member list rather than a whole new list, so members that
        // joined during the request are kept.
        change.addToInfoList("members", own);
        co_await onAccepted(std::move(row), std::move(change));
    } else if (!outcome.caseName.isEmpty()) {
        // The group is gone.
        co_await removeLocally(row.serverId);
        complete();
    } else {
        onFailure(outcome.error, outcome.stack);
    }
}

// Deletes from the database first, then takes the same ids out of the state. Without notices there
// is no dispatch.
QCoro::Task<> InviteResponder::deleteInvitationNotice(QString chatId)
{
    const QStringList notices = co_await deleteInvitationNotices(chatId);
    if (!notices.isEmpty())
        store().dispatch(DeleteMessagesReducer({ .chatId = chatId, .ids = notices }));
}

// Turns the invitation into a contact, first in the database and then in the state. An
// INVITE_GROUP_ARCHIVED row, for example, becomes GROUP, keeps its old notices, has its group info
// refreshed and gets an "accepted" line.
QCoro::Task<> InviteResponder::onAccepted(ContactDO row, ContactChange change)
{
    // Read from the row as it was loaded, before the change below. Each later decision depends on
    // the type before the answer, not the new one.
    const std::optional<ContactType> before = row.typeValue();
    std::optional<ContactType> after;
    if (before == ContactType::INVITE_RECEIVED)
        after = ContactType::PERSON;
    else if (before == ContactType::INVITE_GROUP || before == ContactType::INVITE_GROUP_ARCHIVED)
        after = ContactType::GROUP;
    // Empty for a row that was already PERSON or GROUP: its type is not written and its notices
    // stay.
    if (after) {
        change.setType(*after);
        // An archived group keeps its history, and the old invitation notices are part of it.
        if (before != ContactType::INVITE_GROUP_ARCHIVED)
            co_await deleteInvitationNotice(row.serverId);
    }
    co_await ContactDAO().change(row.serverId, change, true);
    if (before == ContactType::INVITE_GROUP || before == ContactType::INVITE_GROUP_ARCHIVED)
        store().dispatch(UpdateGroupInfoAction({ .groupId = row.serverId }), false);
    store().dispatch(ChangeContactReducer({ .id = row.serverId, .change = change }), false);
    // The line follows the type change. A row that was already PERSON gets none, while one that
    // was already GROUP does.
    if (before != ContactType::PERSON)
        co_await commonServiceMessageLogic(row, S::youAcceptedInvite());
    // Last, so that the callback finds the database and the state already changed.
    complete();
}

// A failed request changes nothing locally, so the invitation stays and can be answered again.
QCoro::Task<> InviteResponder::rejectPersonInvite(ContactDO row)
{
    CallOutcome<> outcome;
    const QStringList ids { row.serverId };
    co_await ContactsHttpAPI::rejectInvite(ids, outcome.failure(), outcome.success());
    if (outcome.succeeded())
        co_await onRejected(std::move(row));
    else
        onFailure(outcome.error, outcome.stack);
}

QCoro::Task<> InviteResponder::rejectChatInvite(ContactDO row)
{
    CallOutcome<> outcome;
    NotFoundCases cases { .onNotFound = outcome.onCase(QStringLiteral("notFound")) };
    co_await ChatHttpAPI::rejectInvite(row.serverId, outcome.failure(), outcome.success(),
                                       std::move(cases));
    // "notFound" counts as a rejection: the service no longer has the chat, so only the local part
    // is left to do.
    if (outcome.succeeded() || !outcome.caseName.isEmpty())
        co_await onRejected(std::move(row));
    else
        onFailure(outcome.error, outcome.stack);
}

// After the block the invitation is cleared by the same path as a rejection; no blocked type is
// written to the row here.
QCoro::Task<> InviteResponder::blockPersonInvite(ContactDO row)
{
    CallOutcome<> outcome;
    const QStringList ids { row.serverId };
    co_await ContactsHttpAPI::blockContacts(ids, outcome.failure(), outcome.success());
    if (outcome.succeeded())
        co_await onRejected(std::move(row));
    else
        onFailure(outcome.error, outcome.stack);
}

// The contact leaves the database and the state before its messages are deleted, so the chat is no
// longer listed while its history goes.
QCoro::Task<> InviteResponder::removeLocally(QString id)
{
    const QStringList ids { id };
    co_await ContactDAO().deleteList(ids);
    store().dispatch(DeleteContactsReducer({ .ids = ids }));
    co_await MessageDAO().deleteAllByChatIds(ids);
}

QCoro::Task<> InviteResponder::onRejected(ContactDO row)
{
    const ContactDAO rows;
    // Read again because the request took time and the row may have changed or gone. A missing row
    // also goes to removeLocally, which still clears the state entry and the messages.
    const std::optional<ContactDO> stored = co_await rows.findById(row.serverId);
    if (!stored || !stored->isGroupArchivedExtended()) {
        co_await removeLocally(row.serverId);
    } else {
        // An archived group keeps its history. Only the type and the own invitation change:
        // what changed while the notice was added stays.
        co_await commonServiceMessageLogic(*stored, S::invitationCanceled());
        const QStringList own { _action.user().serverId };
        ContactChange change;
        // The type and the own invitation go into one change, used for both the row and the state,
        // so the two cannot drift apart.
        change.setType(ContactType::GROUP_ARCHIVED).removeFromInfoList("invites", own);
        co_await rows.change(stored->serverId, change, true);
        store().dispatch(ChangeContactReducer({ .id = stored->serverId, .change = change }));
        store().dispatch(UpdateChatInvitesReducer({ .chatId = stored->serverId, .remove = own }));
        store().dispatch(LiftUpContactReducer({ .id = stored->serverId }));
    }
    complete();
}

// Adds a service line to the chat and moves the chat up. The message is awaited first, so the
// activity time and the list preview do not run ahead of it.
QCoro::Task<> InviteResponder::commonServiceMessageLogic(ContactDO row, QString text)
{
    const MessageDO notice = MessageDO::createServiceMessage(row.serverId, text);
    AddMessageAction add { .message = notice };
    co_await store().dispatchFuture(std::move(add));
    co_await ContactDAO().updateActivityById(row.serverId);
    store().dispatch(LiftUpContactReducer({ .id = row.serverId }), false);
    LastMessageState last = LastMessageState::fromModel(notice);
    // Set on the preview alone; the notice that was stored keeps its own status.
    last.status = MessageStatus::SENT;
    store().dispatch(UpdateLastMsgReducer({ .chatId = row.serverId, .lastMsg = last }));
}

} // namespace

QCoro::Task<QStringList> deleteInvitationNotices(QString chatId)
{
    QStringList ids;
    for (const MessageDO &message : co_await invitationNotices(chatId))
        ids.append(message.id);
    // An empty list would only cost a needless database call. The caller still gets the empty list
    // and can tell that nothing went.
    if (!ids.isEmpty())
        co_await MessageDAO().deleteList(ids);
    co_return ids;
}

QCoro::Task<> AbstractInviteReactionAction::respond(Answer answer, QList<ContactState> receivers,
                                                    std::function<void()> onComplete)
{
    // Lives in this coroutine's frame and refers to the action. Awaiting run() keeps both in place
    // until the last receiver is done.
    InviteResponder responder(*this, answer, std::move(onComplete));
    co_await responder.run(std::move(receivers));
}

QCoro::Task<std::optional<AppState>> AcceptInvitesAction::reduce()
{
    co_await respond(Answer::Accept, receivers, onComplete);
    // No state is returned, here and in the two actions below: the responder has already
    // dispatched its own changes.
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> RejectInvitesAction::reduce()
{
    co_await respond(Answer::Reject, receivers, onComplete);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> BlockInvitesAction::reduce()
{
    // Only INVITE_RECEIVED rows have a handler for this answer, so a group among the receivers
    // ends in a StateError after the callback.
    co_await respond(Answer::Block, receivers, onComplete);
    co_return std::nullopt;
}

void InviteContactAction::fail() const
{
    if (onFailure)
        onFailure();
}

// Goes from cheap to costly: the own ids, the stored contacts, then the service. Each check that
// settles the matter runs its callback and returns.
QCoro::Task<std::optional<AppState>> InviteContactAction::reduce()
{
    if (id == user().serverId || (user().personalId && id == *user().personalId)) {
        if (onFoundExistent)
            onFoundExistent(std::nullopt);
        co_return std::nullopt;
    }
    std::optional<ContactDO> known = co_await ContactDAO().findById(id);
    // A temporary row does not count as a known contact. It can be invited, and onSendInvite
    // replaces its entry in the state.
    if (known && !known->isTemporary()) {
        if (onFoundExistent)
            onFoundExistent(ContactState::fromModel(*known));
        co_return std::nullopt;
    }
    CallOutcome<ContactDO> outcome;
    NotFoundCases cases { .onNotFound = outcome.onCase(QStringLiteral("notFound")) };
    co_await UserHttpAPI::getInfo(id, outcome.success(), outcome.failure(), std::move(cases));
    // An unknown user is an expected answer: it gives a toast and skips the error handling below.
    if (!outcome.caseName.isEmpty()) {
        if (const auto notices = optionalService<UiNotices>())
            notices->toast(S::userNotFound());
        fail();
        co_return std::nullopt;
    }
    // A failed lookup and an exception from the later steps are brought together here, so that
    // they are handled once.
    std::exception_ptr failure = outcome.error;
    QStringList stack = outcome.stack;
    if (outcome.succeeded()) {
        // The steps below either call fail() and return, or throw and leave fail() to this method.
        // Doing both would run `onFailure` twice for one invitation.
        try {
            co_await onGetContactInfo(*outcome.value);
        } catch (...) {
            failure = std::current_exception();
            stack = stackOf(failure);
        }
    }
    if (failure) {
        handleError(failure, stack);
        fail();
    }
    co_return std::nullopt;
}

// Turns the user info from the service into an INVITE_SENT row with a colour and a new key, and
// sends the key. Nothing is stored before the service has answered.
QCoro::Task<> InviteContactAction::onGetContactInfo(ContactDO row)
{
    row.type = enumText(ContactType::INVITE_SENT);
    row.color = contactColorText(randomContactColor());
    const QString key = VantreluxCryptoUtils::generateKey();
    row.setOption(QStringLiteral("key"), key.toStdString());
    const std::optional<User> own
        = co_await ServiceDAO().retrieveEntityModelById<User>(QStringLiteral("user"));
    const std::optional<QString> publicKey
        = row.getOptionsOrDefault<QString>(QStringLiteral("publicKey"));
    if (!publicKey || publicKey->isEmpty()) {
        // The invitee's version cannot take part in the key exchange.
        if (const auto notices = optionalService<UiNotices>())
            notices->showNotAvailableFunctionDialog();
        // Returns normally after fail(), so reduce() sees no failure and does not report a second
        // time.
        fail();
        co_return;
    }
    // Thrown rather than passed to fail(), since this is an error to be handled in reduce().
    if (!own || !own->publicKey)
        throw StateError(QStringLiteral("The own account has no public key"));
    InviteData invitation;
    invitation.alias = user().alias;
    if (!user().avatarId.isEmpty())
        invitation.avatarId = user().avatarId;
    // The same key is encrypted twice, and both texts must hold the key put into `row` above.
    // Otherwise the invitee or the own devices would end up with a different one.
    invitation.inviteId = VantreluxCryptoUtils::rsaEncryptString(*publicKey, key);
    invitation.syncInviteId = VantreluxCryptoUtils::rsaEncryptString(*own->publicKey, key);
    invitation.personalId = user().personalId;
    OrderedMap<InviteData> invitations;
    invitations.insert(row.serverId, std::move(invitation));
    CallOutcome<QStringList> outcome;
    co_await ContactsHttpAPI::sendInvites(std::move(invitations), outcome.failure(),
                                          outcome.success());
    // Hands the request's error to the catch in reduce(), which reports it and calls fail().
    if (outcome.failed())
        std::rethrow_exception(outcome.error);
    // A successful answer without a list is taken as nothing undelivered.
    co_await onSendInvite(outcome.value.value_or(QStringList()), std::move(row));
}

QCoro::Task<> InviteContactAction::onSendInvite(QStringList undelivered, ContactDO row)
{
    // Checked before the inserts, so an undelivered invitation leaves neither a contact nor a
    // notice behind.
    if (undelivered.contains(row.serverId)) {
        logger().w(QStringLiteral("The service did not deliver the invitation"));
        fail();
        co_return;
    }
    // With an `onSuccess` the caller decides where to go next; only without one do the views
    // return to the main screen here.
    if (!onSuccess)
        popToMainScreen();
    MessageDO notice = MessageDO::createServiceMessage(row.serverId, S::outgoingInviteMessage());
    // The line stands under the invitee's id although the own user is the inviter; the metadata
    // below names the latter.
    notice.sender = row.serverId;
    // Named as an invitation notice, so that the acceptance removes this line and no other.
    notice.setMetadata(QString::fromStdString(
        Json { { kInviter.toStdString(), user().serverId.toStdString() } }.dump()));
    co_await ContactDAO().insert(row);
    co_await MessageDAO().insert(notice);
    const ContactState contact = ContactState::fromModel(row, LastMessageState::fromModel(notice));
    // An entry with this id, such as a temporary contact, has to go first, or the list could hold
    // the same id twice.
    if (contactList().findById(row.serverId)) {
        const QStringList ids { row.serverId };
        store().dispatch(DeleteContactsReducer({ .ids = ids }));
    }
    store().dispatch(AddContactReducer({ .contact = contact }));
    // After the contact is added, so that the avatar update finds it in the state. Info without a
    // string avatar id starts none.
    if (row.getInfo().value("avatarId", Json()).is_string())
        store().dispatch(UpdateAvatarAction({ .serverId = row.serverId, .storedAvatar = true }));
    if (onSuccess)
        onSuccess();
}

std::optional<QString> decryptInvitationKey(const QString &privateKeyPem, const QString &inviteId,
                                            const QString &senderId, Logger &logger)
{
    // Takes lower-case digits only, in one of two lengths: 64 or 128 pass, while 100 digits or a
    // capital letter do not.
    static const QRegularExpression kKey(QStringLiteral("^(?:[0-9a-f]{64}|[0-9a-f]{128})$"));
    QString key;
    try {
        key = VantreluxCryptoUtils::rsaDecryptString(privateKeyPem, inviteId);
    } catch (...) {
        // A cleared key fails the pattern below, so a failed decryption and a malformed key share
        // one log line and one result.
        key.clear();
    }
    if (!kKey.match(key).hasMatch()) {
        logger.w(QStringLiteral("Cannot decrypt the invitation of ") + senderId);
        return std::nullopt;
    }
    return key;
}

} // namespace vx
