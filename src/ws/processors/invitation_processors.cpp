/*
 * Turns contact and group invitations, and the answers to them, into stored contacts, chat notices
 * and store updates. The own, foreign and silent entry points pass their message to a shared
 * coroutine, with a flag for whether the store notifies. That coroutine recovers the key, compares
 * the stored contact's type with what the event expects, and writes to the DAOs and the store. The
 * type is the state machine: a pending invitation becomes a person, a group or nothing, and an
 * event that does not fit the stored type is dropped. Handled and dropped messages end in
 * commitProcessing, while an exception leaves before it is reached.
 */
#include "ws/processors/invitation_processors.h"

#include "actions/contacts/invitation_actions.h"
#include "actions/contacts/presence_actions.h"
#include "actions/groups/avatar_cache.h"
#include "actions/messages/message_actions.h"
#include "db/dao/service_dao.h"
#include "http/base/call_outcome.h"
#include "http/chat_http_api.h"
#include "http/user_http_api.h"
#include "l10n/s.h"
#include "model/contact_color.h"
#include "model/dto/chat_do.h"
#include "model/wire/contacts.h"
#include "model/wire/user.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "system/logger.h"
#include "utils/clock.h"
#include "utils/exception.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QRegularExpression>

namespace vx {

namespace {

// Metadata field of an invitation notice that holds the inviting account's id. Both received and
// sent invitations write it.
const QString kInviter = QStringLiteral("inviter");
// Option under which a contact row holds its key. Several changes below use the literal "key"
// instead, so the two spellings have to stay equal or the readers miss the key.
const QString kKey = QStringLiteral("key");

// Parses the content and insists on an object, so that callers can look up fields without checking
// the shape again. Malformed text makes the parser throw as well.
Json contentObject(const ServerMessage &message)
{
    if (!message.content)
        throw std::invalid_argument("An invitation without content");
    Json content = Json::parse(message.content->toStdString());
    if (!content.is_object())
        throw std::invalid_argument("An invitation whose content is no object");
    return content;
}

// Folds a missing field and one that is not text into the same empty result, so callers decide
// whether the field was required. A number under the key counts as absent, for instance.
std::optional<QString> textOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

// Tests for 128 hexadecimal digits in either case. The group code and the older acceptance use it
// to tell a usable key from the result of a failed decryption or a wrong second half.
bool isFullKey(const QString &key)
{
    // Static, so the pattern is built once and reused by later calls.
    static const QRegularExpression kFull(QStringLiteral("^[0-9a-fA-F]{128}$"));
    return kFull.match(key).hasMatch();
}

// Builds the chat line for an invitation from the event itself. The raw content, which carries
// invitation data, is replaced by readable text, and the inviter moves into the metadata.
MessageDO InvitationProcessor::invitationNotice(const ServerMessage &message, const QString &text,
                                                const QString &inviter) const
{
    MessageDO notice = MessageDO::fromServerMessage(message);
    notice.content = text;
    notice.receiver = userServerId();
    notice.status = MessageStatus::READ;
    notice.type = MessageType::SERVICE;
    // The nested braces make an object with one member: for the inviter "u7" the metadata is
    // {"inviter":"u7"}.
    Json metadata { { kInviter.toStdString(), inviter.toStdString() } };
    notice.setMetadata(QString::fromStdString(metadata.dump()));
    return notice;
}

// Adds a service line to a chat and brings the chat list in step with it. The add action is
// awaited first, so the message is dealt with before the activity, the position and the last
// message of the chat follow.
QCoro::Task<> InvitationProcessor::commonServiceMessageLogic(MessageDO row, bool notify)
{
    // These three fields are forced here, so a caller only has to supply the chat, the text, the
    // date and, where it matters, the id.
    row.type = MessageType::SERVICE;
    row.status = MessageStatus::READ;
    row.receiver = userServerId();
    // The action gets its own copy, because the row is still needed for the chat id and the last
    // message.
    AddMessageAction add { .message = row };
    co_await _services.store->dispatchFuture(std::move(add), false);
    co_await _contactDAO.updateActivityById(row.chatId);
    _services.store->dispatch(LiftUpContactReducer({ .id = row.chatId }), notify);
    _services.store->dispatch(
        UpdateLastMsgReducer({ .chatId = row.chatId, .lastMsg = LastMessageState::fromModel(row) }),
        notify);
}

// Looks in the store's contact list, not the database. An unknown contact or an empty alias yields
// the id, so a notice has a name to show in either case.
QString InvitationProcessor::retrieveContactAliasById(const QString &id) const
{
    const std::optional<ContactRef> found = state().contactList.findById(id);
    return found && !(*found)->alias.isEmpty() ? (*found)->alias : id;
}

// Reads the key from the stored own account at each call. A missing account, a missing key and an
// empty key all throw, so callers can decrypt without a further check.
QCoro::Task<QString> InvitationProcessor::ownPrivateKey()
{
    const std::optional<User> own
        = co_await ServiceDAO().retrieveEntityModelById<User>(QStringLiteral("user"));
    if (!own || !own->privateKey || own->privateKey->isEmpty())
        throw StateError(QStringLiteral("The own account has no private key"));
    co_return *own->privateKey;
}

// --- INVITE

QCoro::Task<> InviteProcessor::processOwn(ServerMessage message)
{
    co_await sent(std::move(message), true);
}

QCoro::Task<> InviteProcessor::processOwnSilent(ServerMessage message)
{
    // The silent variants take the same path as the loud ones; only the notify flag passed to the
    // store differs.
    co_await sent(std::move(message), false);
}

QCoro::Task<> InviteProcessor::processForeign(ServerMessage message)
{
    co_await received(std::move(message), true);
}

QCoro::Task<> InviteProcessor::processForeignSilent(ServerMessage message)
{
    co_await received(std::move(message), false);
}

// Handles an invitation from another account. Everything that can fail on bad input, the parsing
// and the decryption, comes before the first write, so a failure there leaves contacts and chat as
// they were.
QCoro::Task<> InviteProcessor::received(ServerMessage message, bool notify)
{
    const QString inviter = message.sender;
    std::optional<ContactDO> stored = co_await _contactDAO.findById(inviter);
    // Checked before the content is parsed, so a blocked contact's invitation is dropped even when
    // it is malformed.
    if (stored && stored->typeValue() == ContactType::BLOCKED) {
        _services.logger->w(QStringLiteral("Invitation ") + message.id
                            + QStringLiteral(" from a blocked contact; dropped"));
        co_await commitProcessing(std::move(message));
        co_return;
    }
    // Absent content becomes an empty string, which the JSON parser rejects with an exception.
    const InviteData data
        = json::read<InviteData>(Json::parse(message.content.value_or(QString()).toStdString()));
    const MessageDO notice = invitationNotice(message, S::incomingInviteMessage(), inviter);
    const QString privateKey = co_await ownPrivateKey();
    // The invitation carries the key in encrypted form; the own private key opens it, and the
    // inviter's id takes part in the call.
    const std::optional<QString> key
        = decryptInvitationKey(privateKey, data.inviteId, inviter, *_services.logger);
    if (!key)
        throw StateError(QStringLiteral("The invitation's key is unreadable"));

    // Read again: the user may have answered an earlier invitation meanwhile.
    stored = co_await _contactDAO.findById(inviter);
    // A temporary contact gives way to the invitation. It leaves the state, and resetting the
    // local copy sends the code down the path for a new contact below.
    if (stored && stored->typeValue() == ContactType::TEMPORARY) {
        const QStringList ids { inviter };
        _services.store->dispatch(DeleteContactsReducer({ .ids = ids }), notify);
        stored.reset();
    }
    if (stored) {
        const std::optional<ContactType> type = stored->typeValue();
        // A peer who reinstalled invites again: the new key replaces the old one.
        if (type == ContactType::PERSON)
            _services.logger->w(QStringLiteral("Invitation ") + message.id
                                + QStringLiteral(" replaces the pair key of a contact"));
        // Only the key changes, in the row as stored and the state as held: the type stays
        // whatever an answer running beside made it, the other options what others wrote.
        ContactChange change;
        change.setOption("key", key->toStdString());
        const std::optional<ContactDO> changed
            = co_await _contactDAO.change(stored->serverId, change, true);
        // The store gets the same change object as the database, so both end with the same key and
        // neither overwrites fields that were changed elsewhere.
        _services.store->dispatch(
            ChangeContactReducer({ .id = stored->serverId, .change = change }), notify);
        // Invited again while the user has not answered: the answer stays the user's.
        if (type == ContactType::INVITE_RECEIVED) {
            co_await commitProcessing(std::move(message));
            co_return;
        }
        // A known contact needs no question to the user. If both sides invited each other, the
        // stored type is INVITE_SENT and the incoming invitation is accepted at once; a PERSON who
        // invites again is accepted the same way.
        AcceptInvitesAction accept { .receivers = QList<ContactState> {
                                         ContactState::fromModel(changed.value_or(*stored)) } };
        // Awaited, so that the message is committed only after the accept action has ended.
        co_await _services.store->dispatchFuture(std::move(accept), notify);
        co_await commitProcessing(std::move(message));
        co_return;
    }

    // From here on the inviter is new. The avatar is fetched before the rows are written, and an
    // absent or empty avatar id means a contact without a picture.
    std::optional<QByteArray> avatar;
    if (data.avatarId && !data.avatarId->isEmpty())
        avatar = co_await UserHttpAPI::getAvatar(*data.avatarId);
    ContactDO row;
    row.serverId = inviter;
    row.personalId = data.personalId;
    row.alias = data.alias.value_or(QString());
    // INVITE_RECEIVED marks an invitation that waits for the user's answer. A later own acceptance
    // is honoured only for this type.
    row.type = enumText(ContactType::INVITE_RECEIVED);
    row.color = contactColorText(randomContactColor());
    row.setOption(kKey, key->toStdString());
    if (data.avatarId)
        row.setInfoItem(QStringLiteral("avatarId"), data.avatarId->toStdString());
    row.avatar = avatar;
    co_await _messageDAO.insert(notice);
    co_await _contactDAO.insert(row);
    // The state gets the contact together with the notice as its last message, so the chat list
    // can show the invitation text straight away.
    _services.store->dispatch(AddContactReducer({ .contact = ContactState::fromModel(
                                                      row, LastMessageState::fromModel(notice)) }),
                              notify);
    co_await commitProcessing(std::move(message));
}

// Handles the own account's invitation to somebody else, so that another own device shows it as
// well. The message only names the invitee, so the profile is fetched first and becomes the base
// of the contact row.
QCoro::Task<> InviteProcessor::sent(ServerMessage message, bool notify)
{
    const QString invitee = message.receiver;
    // Collects the result of the call: a value, an error with its stack, or the name of a special
    // case. The callbacks fill it, and the code after the await branches on it.
    CallOutcome<ContactDO> outcome;
    NotFoundCases cases { .onNotFound = outcome.onCase(QStringLiteral("notFound")) };
    co_await UserHttpAPI::getFullInfo(invitee, outcome.failure(), outcome.success(),
                                      std::move(cases));
    if (!outcome.caseName.isEmpty()) {
        _services.logger->w(QStringLiteral("Contact not found"));
        co_return;
    }
    std::exception_ptr failure = outcome.error;
    if (outcome.succeeded()) {
        try {
            const InviteData data = json::read<InviteData>(
                Json::parse(message.content.value_or(QString()).toStdString()));
            // The pair key is encrypted separately for the own account. Without that copy this
            // device cannot learn the key, since the other one is meant for the invitee.
            if (!data.syncInviteId)
                throw StateError(QStringLiteral("An own invitation without its own copy"));
            const QString privateKey = co_await ownPrivateKey();
            const std::optional<QString> key
                = decryptInvitationKey(privateKey, *data.syncInviteId, invitee, *_services.logger);
            if (!key)
                throw StateError(QStringLiteral("The invitation's key is unreadable"));
            const std::optional<ContactDO> stored = co_await _contactDAO.findById(invitee);
            // The device that sent it has it already, with its notice; a contact past the
            // invitation (accepted, blocked, inviting in turn) is not taken back to it, as a copy
            // that comes again after the answer would.
            const std::optional<ContactType> type
                = stored ? stored->typeValue() : std::optional<ContactType>();
            // A stored INVITE_SENT with the same key ends here, as does a PERSON. No stored row, a
            // TEMPORARY contact, or an INVITE_SENT with another key goes on and is written anew.
            if ((type == ContactType::INVITE_SENT
                 && stored->getOptionsOrDefault<QString>(kKey) == *key)
                || (type && *type != ContactType::INVITE_SENT && *type != ContactType::TEMPORARY)) {
                co_await commitProcessing(std::move(message));
                co_return;
            }
            ContactDO row = *outcome.value;
            // This type is what a later acceptance by the invitee is checked against.
            row.type = enumText(ContactType::INVITE_SENT);
            row.color = contactColorText(randomContactColor());
            Json options { { kKey.toStdString(), key->toStdString() } };
            row.setOptions(options);
            co_await _contactDAO.insert(row);
            MessageDO notice = MessageDO::createServiceMessage(invitee, S::outgoingInviteMessage(),
                                                               message.createDate);
            // The notice is filed under the invitee's chat with the invitee as sender; that the
            // own account did the inviting is told by the metadata.
            notice.sender = invitee;
            notice.setMetadata(QString::fromStdString(
                Json { { kInviter.toStdString(), userServerId().toStdString() } }.dump()));
            co_await _messageDAO.insert(notice);
            _services.store->dispatch(
                AddContactReducer({ .contact = ContactState::fromModel(
                                        row, LastMessageState::fromModel(notice)) }),
                notify);
            co_await commitProcessing(std::move(message));
            co_return;
        } catch (...) {
            // Kept for the log call after the block, which reports a failed lookup and a failure
            // during processing in one place.
            failure = std::current_exception();
        }
    }
    _services.logger->e(QStringLiteral("Get user info error"),
                        failure ? LogError(failure) : LogError(), outcome.stack);
}

// --- INVITE_ACCEPT

QCoro::Task<> AcceptedInviteProcessor::processOwn(ServerMessage message)
{
    // Accepted on another own device: an invitation the own account received.
    const QString contactId = message.receiver;
    // The id was copied first because the message is moved into this call, and the order in which
    // arguments are evaluated is not fixed.
    co_await accepted(std::move(message), contactId, ContactType::INVITE_RECEIVED);
}

QCoro::Task<> AcceptedInviteProcessor::processForeign(ServerMessage message)
{
    // Only an invitation the own account sent can be accepted by its invitee.
    const QString contactId = message.sender;
    co_await accepted(std::move(message), contactId, ContactType::INVITE_SENT);
}

// Completes an invitation: the contact becomes a PERSON, the invitation notices go and a line
// about the acceptance takes their place. The expected type ties the direction of the event to the
// direction of the invitation.
QCoro::Task<> AcceptedInviteProcessor::accepted(ServerMessage message, QString contactId,
                                                ContactType expected)
{
    const std::optional<ContactDO> stored = co_await _contactDAO.findById(contactId);
    const std::optional<ContactType> type = stored ? stored->typeValue() : std::nullopt;
    // An unknown contact fails this test too. So does an acceptance that comes twice: after the
    // first one the type is PERSON, so no second notice is written.
    if (type != expected) {
        // Only a pending invitation in the wrong direction is worth a warning, such as a foreign
        // acceptance while the stored type is INVITE_RECEIVED. Letting it pass would let a peer
        // accept its own invitation.
        if (type == ContactType::INVITE_SENT || type == ContactType::INVITE_RECEIVED)
            _services.logger->w(QStringLiteral("Acceptance ") + message.id
                                + QStringLiteral(" of an invitation that was not sent; dropped"));
        co_await commitProcessing(std::move(message));
        co_return;
    }
    ContactChange change;
    QString key = stored->getOptionsOrDefault<QString>(kKey).value_or(QString());
    // A full key has 128 digits, so a shorter one is the first half. With 64 stored digits and 64
    // in the content the key is complete; with 60 in the content it has 124 and the acceptance is
    // dropped.
    if (key.size() < 128) {
        // The older exchange: the acceptance carries the second half.
        if (!message.content)
            throw StateError(QStringLiteral("An acceptance without the second half of the key"));
        key += *message.content;
        if (!isFullKey(key)) {
            _services.logger->w(QStringLiteral("Acceptance ") + message.id
                                + QStringLiteral(" completes no key; dropped"));
            co_await commitProcessing(std::move(message));
            co_return;
        }
        // Written only when the halves were joined. A key that was already long enough stays as
        // stored.
        change.setOption("key", key.toStdString());
    }
    change.setType(ContactType::PERSON);
    // Key and type go into the row in one change, so the row does not become a PERSON with half a
    // key in between.
    co_await _contactDAO.change(stored->serverId, change, true);
    // The invitation notice goes, not whatever the chat's last message is.
    const QStringList notices = co_await deleteInvitationNotices(contactId);
    if (!notices.isEmpty())
        _services.store->dispatch(DeleteMessagesReducer({ .chatId = contactId, .ids = notices }));
    _services.store->dispatch(ChangeContactReducer({ .id = stored->serverId, .change = change }));
    // The chat starts as read: the invitation that could have counted as unread has been answered.
    _services.store->dispatch(SetUnreadCountReducer({ .id = contactId, .count = 0 }));
    // Comes after the old notices are deleted, so the acceptance becomes the chat's last message.
    co_await commonServiceMessageLogic(
        MessageDO::createServiceMessage(contactId, S::userAcceptedInvite(), message.createDate));
    _services.store->dispatch(UpdateContactsOnlineStatusAction());
    co_await commitProcessing(std::move(message));
}

// --- INVITE_REJECT

QCoro::Task<> RejectedInviteProcessor::processOwn(ServerMessage message)
{
    const QString contactId = message.receiver;
    // The two directions differ only in which field names the other party; that id is copied
    // before the message is moved away.
    co_await rejected(std::move(message), contactId);
}

QCoro::Task<> RejectedInviteProcessor::processForeign(ServerMessage message)
{
    const QString contactId = message.sender;
    co_await rejected(std::move(message), contactId);
}

// Removes a pending contact with its chat, whoever rejected the invitation.
QCoro::Task<> RejectedInviteProcessor::rejected(ServerMessage message, QString contactId)
{
    const std::optional<ContactState> contact = contactOf(contactId);
    // The type comes from the state. Anything but a pending invitation is left alone, so a late
    // rejection cannot delete an established contact and its history.
    if (contact
        && (contact->type == ContactType::INVITE_SENT
            || contact->type == ContactType::INVITE_RECEIVED)) {
        const QStringList ids { contactId };
        // The contact leaves the state before its messages and its row are deleted, so the list no
        // longer offers a chat whose data is going away.
        _services.store->dispatch(DeleteContactsReducer({ .ids = ids }));
        co_await _messageDAO.deleteAllByChatIds(ids);
        co_await _contactDAO.remove(contactId);
    }
    co_await commitProcessing(std::move(message));
}

// --- CHAT_INVITE

QCoro::Task<> ChatInviteProcessor::processOwn(ServerMessage message)
{
    co_await ownCopy(std::move(message), true);
}

QCoro::Task<> ChatInviteProcessor::processOwnSilent(ServerMessage message)
{
    // An own invitation event names the group as its sender, just as a foreign one does, which is
    // why both paths read the chat id from there.
    co_await ownCopy(std::move(message), false);
}

QCoro::Task<> ChatInviteProcessor::processForeign(ServerMessage message)
{
    co_await invited(std::move(message), true);
}

QCoro::Task<> ChatInviteProcessor::processForeignSilent(ServerMessage message)
{
    co_await invited(std::move(message), false);
}

// An absent or empty id is a normal case and gives no picture. A failed download throws instead,
// so the caller logs it and does not store the group without its avatar.
QCoro::Task<std::optional<QByteArray>>
ChatInviteProcessor::groupAvatar(std::optional<QString> avatarId)
{
    if (!avatarId || avatarId->isEmpty())
        co_return std::nullopt;
    std::optional<QByteArray> bytes = co_await AvatarCacheMixin::downloadAvatar(*avatarId);
    if (!bytes)
        throw StateError(QStringLiteral("The group's avatar cannot be downloaded"));
    co_return bytes;
}

// Checks who invites before asking the server about the group. The group is the sender of the
// message; the inviting member is named in the content.
QCoro::Task<> ChatInviteProcessor::invited(ServerMessage message, bool notify)
{
    const Json content = contentObject(message);
    const std::optional<QString> inviterId = textOf(content, "serverId");
    if (!inviterId)
        throw std::invalid_argument("An invitation without its inviter");
    // The event can also report the own account as inviter. Its key is then sealed for the own
    // account and not with a contact's pair key, so it takes the other path.
    if (*inviterId == userServerId()) {
        co_await ownCopy(std::move(message), notify);
        co_return;
    }
    const std::optional<ContactState> inviter = contactOf(*inviterId);
    // Someone the user does not know, or blocked, cannot bring the user into a group.
    if (!inviter || inviter->type == ContactType::BLOCKED
        || inviter->type == ContactType::TEMPORARY) {
        decline(message);
        co_return;
    }
    const QString chatId = message.sender;
    CallOutcome<ChatDO> outcome;
    NotFoundForbiddenCases cases { .onNotFound = outcome.onCase(QStringLiteral("notFound")),
                                   .onForbidden = outcome.onCase(QStringLiteral("forbidden")) };
    co_await ChatHttpAPI::getInfo(chatId, outcome.success(), outcome.failure(), std::move(cases));
    // A group that is gone or closed to the user leaves nothing to join, so the message is
    // finished without a trace in the contacts.
    if (!outcome.caseName.isEmpty()) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    std::exception_ptr failure = outcome.error;
    QStringList stack = outcome.stack;
    if (outcome.succeeded()) {
        try {
            const std::optional<QByteArray> avatar
                = co_await groupAvatar(outcome.value->avatarRefId);
            // The conversion to a contact receives the avatar id as extra data; it is left out
            // when the group has none.
            Json extra = Json::object();
            if (outcome.value->avatarRefId)
                extra["avatarId"] = outcome.value->avatarRefId->toStdString();
            ContactDO group = outcome.value->toContact(extra);
            group.avatar = avatar;
            // Runs inside the try, so a failure while applying the invitation is logged below too.
            // The message has been moved by then, which is why the log uses the chat id copied
            // earlier.
            co_await applyInvitation(std::move(message), content, *inviter, std::move(group),
                                     notify);
            co_return;
        } catch (...) {
            failure = std::current_exception();
            // Replaces the stack of the call with that of the exception, so the log describes the
            // failure that really ended the work.
            stack = stackOf(failure);
        }
    }
    _services.logger->e(QStringLiteral("Get chat info error: ") + chatId,
                        failure ? LogError(failure) : LogError(), stack);
}

// Applies a checked invitation according to what is stored for the group: nothing yet, a
// membership, or an archived chat. A stored INVITE_GROUP matches no branch, so a repeated
// invitation adds no second notice and is just committed.
QCoro::Task<> ChatInviteProcessor::applyInvitation(ServerMessage message, Json content,
                                                   ContactState inviter, ContactDO group,
                                                   bool notify)
{
    const QString chatId = message.sender;
    const QString own = userServerId();
    const MessageDO notice = invitationNotice(
        message, S::groupChatInviteMessage(retrieveContactAliasById(inviter.serverId)),
        inviter.serverId);
    std::optional<QString> key = textOf(content, "key");
    const Json pairKey = inviter.getOptionsOrDefault("key");
    // The group key travels encrypted under the pair key shared with the inviter, so the result
    // can only be read with that contact's stored key.
    if (key && pairKey.is_string())
        key = VantreluxCryptoUtils::decryptMessage(
            *key, QString::fromStdString(pairKey.get<std::string>()));
    // A key that is present has to be complete. An invitation that names no key passes this point
    // and is stored without one.
    if (key && !isFullKey(*key)) {
        _services.logger->w(QStringLiteral("Invitation ") + message.id
                            + QStringLiteral(" into a group: its key is unreadable; dropped"));
        co_await commitProcessing(std::move(message));
        co_return;
    }
    group.type = enumText(ContactType::INVITE_GROUP);
    if (key)
        group.setOption(kKey, key->toStdString());

    const std::optional<ContactDO> stored = co_await _contactDAO.findById(chatId);
    const std::optional<ContactType> type = stored ? stored->typeValue() : std::nullopt;
    if (!stored) {
        co_await _messageDAO.insert(notice);
        co_await _contactDAO.insert(group);
        _services.store->dispatch(
            AddContactReducer(
                { .contact = ContactState::fromModel(group, LastMessageState::fromModel(notice)) }),
            notify);
    } else if (type == ContactType::GROUP) {
        // Already a member: only the owner or a moderator may give the group a new key.
        const Json info = group.getInfo();
        // Judged by the group info just fetched from the server, not by the stored row. With the
        // admin "u1" and the moderator "u2", an invitation by "u3" is dropped; so is one by "u1"
        // that brings no key.
        const bool entitled = textOf(info, "admin") == inviter.serverId
            || isListedIn(info.value("moderators", Json()), inviter.serverId);
        if (!entitled || !key) {
            _services.logger->w(QStringLiteral("Invitation ") + message.id
                                + QStringLiteral(" into a group of the user by a plain member; "
                                                 "dropped"));
            co_await commitProcessing(std::move(message));
            co_return;
        }
        ContactChange change;
        change.setOption("key", key->toStdString());
        const std::optional<ContactDO> changed = co_await _contactDAO.change(chatId, change, true);
        // The acceptance changes the type and the members: the key reaches the state here.
        _services.store->dispatch(ChangeContactReducer({ .id = chatId, .change = change }), notify);
        // The user already belongs to the group, so the invitation is accepted without asking. If
        // the row vanished in the meantime, the contact read earlier is used.
        AcceptInvitesAction accept { .receivers = QList<ContactState> {
                                         ContactState::fromModel(changed.value_or(*stored)) } };
        co_await _services.store->dispatchFuture(std::move(accept), notify);
    } else if (type == ContactType::GROUP_ARCHIVED || type == ContactType::INVITE_GROUP_ARCHIVED) {
        const QStringList ownId { own };
        ContactChange change;
        if (key)
            change.setOption("key", key->toStdString());
        // An archived chat keeps its history and only gets the type of a pending invitation, with
        // the own id listed among the invites. RejectedChatInviteProcessor undoes exactly these
        // two changes.
        change.setType(ContactType::INVITE_GROUP_ARCHIVED).addToInfoList("invites", ownId);
        co_await _contactDAO.change(chatId, change, true);
        _services.store->dispatch(ChangeContactReducer({ .id = chatId, .change = change }), notify);
        _services.store->dispatch(UpdateChatInvitesReducer({ .chatId = chatId, .add = ownId }),
                                  notify);
        // The notice is added to the existing chat, hence the shared logic that also lifts the
        // chat, unlike the new group, which gets its notice on insertion.
        co_await commonServiceMessageLogic(
            invitationNotice(message, S::incomingInviteMessage(), inviter.serverId), notify);
    }
    co_await commitProcessing(std::move(message));
}

// Tells the server that the user does not join, without showing the user anything.
QCoro::Task<> ChatInviteProcessor::decline(ServerMessage message)
{
    _services.logger->w(QStringLiteral("Invitation ") + message.id
                        + QStringLiteral(" into a group by someone unknown; declined"));
    CallOutcome<> outcome;
    NotFoundCases cases { .onNotFound = outcome.onCase(QStringLiteral("notFound")) };
    co_await ChatHttpAPI::rejectInvite(message.sender, outcome.failure(), outcome.success(),
                                       std::move(cases));
    // An invitation the server no longer knows counts as declined, since the goal is reached.
    // Other errors are logged and the message stays uncommitted.
    if (outcome.succeeded() || !outcome.caseName.isEmpty()) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    _services.logger->e(QStringLiteral("Reject chat invite error"),
                        outcome.error ? LogError(outcome.error) : LogError(), outcome.stack);
}

// Stores the group on this device from the own account's copy of the event. The key is opened with
// the own account's data instead of an inviter's pair key, and no invitation notice is written.
QCoro::Task<> ChatInviteProcessor::ownCopy(ServerMessage message, bool notify)
{
    const QString chatId = message.sender;
    CallOutcome<ChatDO> outcome;
    NotFoundForbiddenCases cases { .onNotFound = outcome.onCase(QStringLiteral("notFound")),
                                   .onForbidden = outcome.onCase(QStringLiteral("forbidden")) };
    co_await ChatHttpAPI::getInfo(chatId, outcome.success(), outcome.failure(), std::move(cases));
    if (!outcome.caseName.isEmpty()) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    std::exception_ptr failure = outcome.error;
    QStringList stack = outcome.stack;
    if (outcome.succeeded()) {
        try {
            const Json content = contentObject(message);
            const std::optional<QString> sealed = textOf(content, "key");
            const std::optional<Json> user
                = co_await ServiceDAO().retrieveEntityMapById(QStringLiteral("user"));
            const std::optional<QString> userId
                = user && user->is_object() ? textOf(*user, "userId") : std::nullopt;
            // Both are needed for the decryption below; without either one the attempt ends in the
            // log and not in a group without a key.
            if (!sealed || !userId)
                throw StateError(QStringLiteral("No group key or no own account"));
            const QString key = co_await VantreluxCryptoUtils::decryptString(*sealed, *userId);
            // Checked before the avatar is fetched and the row is built, so an unreadable key
            // cannot replace a good one that is already stored.
            if (!isFullKey(key)) {
                _services.logger->w(QStringLiteral("Invitation ") + message.id
                                    + QStringLiteral(": the own copy of the group key is "
                                                     "unreadable; dropped"));
                co_await commitProcessing(std::move(message));
                co_return;
            }
            const std::optional<QByteArray> avatar
                = co_await groupAvatar(outcome.value->avatarRefId);
            Json extra = Json::object();
            if (outcome.value->avatarRefId)
                extra["avatarId"] = outcome.value->avatarRefId->toStdString();
            ContactDO row = outcome.value->toContact(extra);
            row.avatar = avatar;
            const std::optional<ContactDO> stored = co_await _contactDAO.findById(chatId);
            if (stored) {
                // The user's own settings of the chat (mute, pin, alias) stay.
                Json options = stored->getOptions();
                options[kKey.toStdString()] = key.toStdString();
                row.setOptions(options);
                // The colour is local to this device, so the stored one is carried over, and the
                // stored picture stays when the group names no avatar.
                row.color = stored->color;
                if (!avatar)
                    row.avatar = stored->avatar;
            } else {
                Json options { { kKey.toStdString(), key.toStdString() } };
                row.setOptions(options);
            }
            co_await _contactDAO.insert(row);
            const ContactState contact = ContactState::fromModel(row);
            // An update needs the contact in the state as well as in the database. A row that is
            // stored but not held in the state is added instead.
            if (stored && contactOf(chatId))
                _services.store->dispatch(UpdateContactReducer({ .contact = contact }), notify);
            else
                _services.store->dispatch(AddContactReducer({ .contact = contact }), notify);
            co_await commitProcessing(std::move(message));
            co_return;
        } catch (...) {
            failure = std::current_exception();
            stack = stackOf(failure);
        }
    }
    _services.logger->e(QStringLiteral("Get chat info error: ") + chatId,
                        failure ? LogError(failure) : LogError(), stack);
}

// --- CHAT_INVITE_REJECT

QCoro::Task<> RejectedChatInviteProcessor::processForeign(ServerMessage message)
{
    const Json content = contentObject(message);
    const Json followers = content.value("followers", Json());
    // Entries that are not text are skipped. Only when no usable id is left does the event count
    // as invalid.
    QStringList ids;
    if (followers.is_array()) {
        for (const Json &id : followers) {
            if (id.is_string())
                ids.append(QString::fromStdString(id.get<std::string>()));
        }
    }
    if (ids.isEmpty())
        throw std::invalid_argument("An ended invitation without followers");
    const QString chatId = message.sender;
    const std::optional<ContactDO> stored = co_await _contactDAO.findById(chatId);
    if (!stored) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    const std::optional<ContactType> type = stored->typeValue();
    const QString own = userServerId();
    // The first id decides whose invitation ended. If it is the own one, the chat itself changes;
    // otherwise only the list of invites and a notice do.
    if (ids.first() == own) {
        const QStringList ownId { own };
        if (type == ContactType::INVITE_GROUP_ARCHIVED) {
            MessageDO notice = MessageDO::createServiceMessage(chatId, S::invitationCanceled(),
                                                               message.createDate);
            // The same derived id as for other invitees below, so repeating the event does not
            // need a new message id.
            notice.id = noticeId(message);
            co_await commonServiceMessageLogic(std::move(notice));
            ContactChange change;
            // Returns the chat to what it was before the invitation: archived, with the own id off
            // the list of invites.
            change.setType(ContactType::GROUP_ARCHIVED).removeFromInfoList("invites", ownId);
            co_await _contactDAO.change(chatId, change, true);
            _services.store->dispatch(ChangeContactReducer({ .id = chatId, .change = change }));
            _services.store->dispatch(
                UpdateChatInvitesReducer({ .chatId = chatId, .remove = ownId }));
            _services.store->dispatch(LiftUpContactReducer({ .id = chatId }));
        } else if (type == ContactType::INVITE_GROUP) {
            // A group that existed only as an invitation has no earlier history to keep, so the
            // contact and its messages go altogether.
            const QStringList chats { chatId };
            co_await _contactDAO.remove(chatId);
            _services.store->dispatch(DeleteContactsReducer({ .ids = chats }));
            co_await _messageDAO.deleteAllByChatIds(chats);
        } else {
            // Only a pending invitation ends: a group the user belongs to keeps its history.
            _services.logger->w(QStringLiteral("Ended invitation ") + message.id
                                + QStringLiteral(" for a group the user belongs to; dropped"));
        }
        co_await commitProcessing(std::move(message));
        co_return;
    }
    // Its id follows from the event's: an event applied again writes it once.
    MessageDO notice = MessageDO::createServiceMessage(
        chatId, S::rejectInviteToChat(retrieveContactAliasById(ids.first())), message.createDate);
    notice.id = noticeId(message);
    co_await commonServiceMessageLogic(std::move(notice));
    ContactChange change;
    // Takes out all the ids of the event, while the notice above names the first one.
    change.removeFromInfoList("invites", ids);
    const std::optional<ContactDO> changed
        = co_await _contactDAO.change(chatId, std::move(change), true);
    // The group may have gone meanwhile.
    if (changed)
        _services.store->dispatch(UpdateChatInvitesReducer({ .chatId = chatId, .remove = ids }));
    co_await commitProcessing(std::move(message));
}

} // namespace vx
