/*
 * Creates a group or invites contacts into one, in both cases encrypting the group key for every
 * member before the request goes out. Creation stores the row, the cached picture and the store
 * entry only after the service has answered, and builds them from that answer. Inviting holds the
 * group's turn from its first read to its last dispatch and takes the key from the stored row. It
 * writes one change into both the row and the store, so the two stay in step.
 */
#include "actions/groups/group_creation_actions.h"

#include "actions/groups/group_action_queue.h"
#include "actions/messages/message_actions.h"
#include "app_context/app_context_holder.h"
#include "context/avatar_files.h"
#include "context/contact_functions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/service_dao.h"
#include "http/base/api_exceptions.h"
#include "http/base/call_outcome.h"
#include "http/chat_http_api.h"
#include "l10n/text_lookup.h"
#include "model/contact_color.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "system/logger.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx {

namespace {

// An absent key and a value that is not a string both give an empty string, so callers need only
// test for emptiness.
QString textOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string()
        ? QString::fromStdString(found->get<std::string>())
        : QString();
}

// The account's user id from the row "user"; StateError without one.
QCoro::Task<QString> ownUserId()
{
    const std::optional<Json> user
        = co_await ServiceDAO().retrieveEntityMapById(QStringLiteral("user"));
    // A missing row, a row that is not an object and an empty id all end in the one error below.
    const QString userId = user && user->is_object() ? textOf(*user, "userId") : QString();
    if (userId.isEmpty())
        throw StateError(QStringLiteral("The account has no user id"));
    co_return userId;
}

// The new group's row as the service's answer describes it.
ContactDO groupRow(const Json &answer, const QString &groupKey, const QString &ownId,
                   const std::optional<QByteArray> &avatar)
{
    ContactDO row;
    row.serverId = textOf(answer, "id");
    // Thrown before CreateGroupAction inserts anything, so no row without an id is stored.
    if (row.serverId.isEmpty())
        throw TypeError(QStringLiteral("The answer names no group"));
    row.alias = textOf(answer, "alias");
    row.type = enumText(ContactType::GROUP);
    row.color = contactColorText(randomContactColor());
    row.avatar = avatar;
    // The group key itself, not one of the encrypted copies: AddGroupMemberAction reads it back
    // from this option to encrypt it for later members.
    row.setOption(QStringLiteral("key"), groupKey.toStdString());
    const auto admin = answer.find("admin");
    const auto avatarId = answer.find("avatarRefId");
    Json info = Json::object();
    info["admin"] = admin != answer.end() ? *admin : Json();
    // The row starts with the user as its only member; the chosen contacts are not listed here. An
    // absent admin or avatar id is stored as JSON null.
    info["members"] = Json::array({ ownId.toStdString() });
    info["avatarId"] = avatarId != answer.end() ? *avatarId : Json();
    row.setInfo(info);
    return row;
}

// The picture under the group's avatar id in the avatar cache. Only a cache: a failure is
// logged and does not undo a group the service has made.
void cacheAvatar(Logger &logger, const Json &answer, const QByteArray &bytes)
{
    const QString avatarId = textOf(answer, "avatarRefId");
    auto &registry = ServiceRegistry::instance();
    // The order matters: the holder is fetched only once it is known to be ready.
    if (avatarId.isEmpty() || !registry.isReady<AppContextHolder>()
        || !registry.get<AppContextHolder>()->hasSystemPaths()) {
        logger.w(QStringLiteral("The new group's avatar is not cached"));
        return;
    }
    avatarAsImage(*registry.get<AppContextHolder>(), avatarId, bytes);
}

} // namespace

OrderedMap<QString> GroupChatInviter::generatePersonalKeys(const QStringList &members,
                                                           const QString &groupKey) const
{
    OrderedMap<QString> keys;
    // One unusable member throws and discards the copies made so far. Both callers send their
    // request only after this returns, so a list is never sent in part.
    for (const QString &member : members) {
        const std::optional<ContactRef> contact = contactList().findById(member);
        if (!contact)
            throw StateError(QStringLiteral("No contact for a group member"));
        const Json pairKey = (*contact)->getOptionsOrDefault("key");
        if (!pairKey.is_string()
            || pairKey.get_ref<const std::string &>().size()
                != VantreluxCryptoUtils::contactKeyLength)
            throw StateError(QStringLiteral("No pair key for a group member"));
        keys.insert(member,
                    VantreluxCryptoUtils::encryptMessage(
                        groupKey, QString::fromStdString(pairKey.get<std::string>())));
    }
    return keys;
}

QCoro::Task<std::optional<AppState>> CreateGroupAction::reduce()
{
    std::exception_ptr failure;
    try {
        const QString groupKey = VantreluxCryptoUtils::generateKey();
        // Encrypted before the first wait and the request, so a member without a pair key ends the
        // action while nothing has changed anywhere.
        OrderedMap<QString> keys = generatePersonalKeys(members, groupKey);
        const QString userId = co_await ownUserId();
        const QString ownId = user().serverId;
        // The user's copy is filed under the server id, like the members' copies, but encrypted
        // with the account's user id, since there is no pair key with oneself.
        keys.insert(ownId, co_await VantreluxCryptoUtils::encryptString(groupKey, userId));
        const Json answer = co_await ChatHttpAPI::createChat(alias, avatar, keys);
        ContactDO row = groupRow(answer, groupKey, ownId, avatar);
        co_await ContactDAO().insert(row);
        if (avatar)
            cacheAvatar(logger(), answer, *avatar);
        store().dispatch(AddContactReducer({ .contact = ContactState::fromModel(row, {}, 0) }));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (onFailure)
            onFailure();
        // Also reached when the service made the group but a local step, such as the insert,
        // threw.
        handleError(failure, stackOf(failure));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> AddGroupMemberAction::reduce()
{
    // The turn needs a name: a temporary would be destroyed at the end of this statement and let
    // the next action in.
    const GroupActionQueue::Turn turn = co_await GroupActionQueue::instance()->acquire(groupId);
    const ContactDAO rows;
    std::optional<ContactDO> row = co_await rows.findById(groupId);
    if (!row)
        throw StateError(QStringLiteral("No row for the group"));
    // A missing option becomes an empty string, which then fails the length check just like a key
    // of the wrong size.
    const QString groupKey
        = row->getOptionsOrDefault<QString>(QStringLiteral("key")).value_or(QString());
    if (groupKey.size() != VantreluxCryptoUtils::contactKeyLength)
        throw StateError(QStringLiteral("The group has no key"));
    const OrderedMap<QString> keys = generatePersonalKeys(members, groupKey);

    CallOutcome<> invited;
    co_await ChatHttpAPI::addGroupMembers(groupId, keys, invited.failure(), invited.success());
    if (invited.failed())
        handleError(invited.error, invited.stack);
    // Also ends the action when the call reported neither success nor failure.
    if (!invited.succeeded())
        co_return std::nullopt;

    // Into the row as stored now: the one read for the key may be old by the answer.
    ContactChange change;
    // The same change is applied to the row here and to the store entry below.
    change.addToInfoList("invites", members);
    co_await rows.change(groupId, change, true);
    QStringList names;
    // The names are joined into one text parameter: contacts with the aliases Ann and Bob give
    // "Ann, Bob".
    for (const ContactRef &contact :
         buildContactsByIds(user(), contactList().allContacts(), members))
        names.append(contact->alias);
    const MessageDO message = MessageDO::createServiceMessage(
        groupId, l10n::text(l10n::Key::youInviteUserToChat, { names.join(QStringLiteral(", ")) }));
    AddMessageAction add { .message = message };
    co_await store().dispatchFuture(std::move(add));
    store().dispatch(LiftUpContactReducer({ .id = groupId }));
    store().dispatch(ChangeContactReducer({ .id = groupId, .change = change }));
    // Marked as sent at once, because the invitation it reports has already succeeded.
    store().dispatch(UpdateLastMsgReducer({ .chatId = groupId,
                                            .lastMsg = LastMessageState::fromModel(message),
                                            .status = MessageStatus::SENT }));
    co_return std::nullopt;
}

} // namespace vx
