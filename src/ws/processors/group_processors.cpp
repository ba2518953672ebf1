/*
 * Carries server events about a group into the stored contact row, the redux state and the chat
 * itself, where a service message tells the user what happened. A handler takes the group's id
 * from the event's sender, reads the stored row and parses the content, then usually writes the
 * notice first, the row second and the state third. The notice comes early because the member and
 * moderator reducers take it as an argument. Committing is the last step, since it takes the event
 * by move. Malformed content throws FormatException, which leaves the handler before the commit.
 */
#include "ws/processors/group_processors.h"

#include "actions/contacts/contact_management_actions.h"
#include "actions/contacts/invitation_actions.h"
#include "actions/groups/avatar_cache.h"
#include "actions/groups/group_leave_actions.h"
#include "actions/messages/message_actions.h"
#include "app_context/app_context_holder.h"
#include "http/user_http_api.h"
#include "l10n/text_lookup.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "system/logger.h"
#include "utils/clock.h"

namespace vx {

namespace {

// The row keeps its type as text, so it is compared with the enum's text. Both archived types
// count: the plain one and the one with an invitation.
bool isArchived(const ContactDO &row)
{
    return row.type == enumText(ContactType::GROUP_ARCHIVED)
        || row.type == enumText(ContactType::INVITE_GROUP_ARCHIVED);
}

// A missing option and a value that is no boolean both read as false, so a stored 1 or "true" does
// not set the flag.
bool flagOf(const ContactDO &row, const char *option)
{
    const Json value = row.getOptions().value(option, Json());
    return value.is_boolean() && value.get<bool>();
}

} // namespace

// Stores one service message and makes it the chat's newest line: the message itself first, then
// the contact's activity, its place in the list and its last message. The caller's id replaces the
// one the message was created with. The notice is returned because callers pass it on to their
// reducers.
QCoro::Task<MessageDO> GroupEventProcessor::addNotice(QString id, QString chatId, QString text,
                                                      QDateTime date)
{
    MessageDO notice = MessageDO::createServiceMessage(chatId, std::move(text), date);
    notice.id = std::move(id);
    notice.receiver = userServerId();
    AddMessageAction add { .message = notice };
    co_await _services.store->dispatchFuture(std::move(add), false);
    co_await _contactDAO.updateActivityById(chatId);
    _services.store->dispatch(LiftUpContactReducer({ .id = chatId }));
    _services.store->dispatch(
        UpdateLastMsgReducer({ .chatId = chatId, .lastMsg = LastMessageState::fromModel(notice) }));
    co_return notice;
}

// Writes one notice per follower, in list order. For [a, b, c] the ids come from noticeId with
// index 0, 1 and 2, which tells the notices of one event apart, and the notice for c is returned.
QCoro::Task<MessageDO>
GroupEventProcessor::addNotices(ServerMessage event, QString chatId, QStringList followers,
                                std::function<QString(const QString &)> textOf, QDateTime date)
{
    // With no follower the loop would leave last empty, and dereferencing it below would be
    // undefined.
    if (followers.isEmpty())
        throw FormatException(QStringLiteral("No member to write about"));
    std::optional<MessageDO> last;
    int index = 0;
    for (const QString &follower : std::as_const(followers))
        last = co_await addNotice(noticeId(event, index++), chatId, textOf(follower), date);
    co_return std::move(*last);
}

// A person who is no contact, or whose alias is empty, appears in the notices under the plain id.
QString GroupEventProcessor::aliasOf(const QString &id) const
{
    const std::optional<ContactState> contact = contactOf(id);
    return contact && !contact->alias.isEmpty() ? contact->alias : id;
}

QCoro::Task<std::optional<ContactDO>> GroupEventProcessor::findGroup(QString chatId) const
{
    co_return co_await _contactDAO.findById(std::move(chatId));
}

Json GroupEventProcessor::contentObject(const ServerMessage &message)
{
    if (!message.content)
        throw FormatException(QStringLiteral("The group event has no content"));
    Json content = json::parseUntrusted(message.content->toStdString());
    if (!content.is_object())
        throw FormatException(QStringLiteral("The group event's content is no object"));
    return content;
}

// Only the presence and the type are checked; an empty string passes.
QString GroupEventProcessor::requiredText(const Json &content, const char *key)
{
    const auto found = content.find(key);
    if (found == content.end() || !found->is_string())
        throw FormatException(QStringLiteral("The group event names no ") + QLatin1String(key));
    return QString::fromStdString(found->get<std::string>());
}

// Stricter than a deletion list: one element that is no string rejects the whole event. An empty
// array does pass, so handlers that need at least one follower test for it themselves.
QStringList GroupEventProcessor::followersOf(const Json &content)
{
    const auto found = content.find("followers");
    if (found == content.end() || !found->is_array())
        throw FormatException(QStringLiteral("The group event has no followers"));
    QStringList ids;
    for (const Json &id : *found) {
        if (!id.is_string())
            throw FormatException(QStringLiteral("A follower is no id"));
        ids.append(QString::fromStdString(id.get<std::string>()));
    }
    return ids;
}

// Writes a single notice for everyone invited, with the names joined: u1 with alias Ann and u7
// without one give "Ann, u7". The notice does not depend on a stored row; only the list of invites
// does.
QCoro::Task<> AddUserToChatProcessor::processForeign(ServerMessage message)
{
    const QString chatId = message.sender;
    const std::optional<ContactDO> group = co_await findGroup(chatId);
    const Json content = contentObject(message);
    const QString leader = requiredText(content, "leader");
    const QStringList followers = followersOf(content);
    QStringList names;
    for (const QString &id : followers)
        names.append(aliasOf(id));
    const QString joined = names.join(QStringLiteral(", "));
    const QString leaderAlias = aliasOf(leader);
    const QString text = leaderAlias == userServerId()
        ? l10n::text(l10n::Key::youInviteUserToChat, { joined })
        : l10n::text(l10n::Key::inviteUserToChat, { joined, leaderAlias });
    co_await addNotice(noticeId(message), chatId, text, message.createDate);
    if (group) {
        ContactChange change;
        change.addToInfoList("invites", followers);
        co_await _contactDAO.change(chatId, std::move(change), true);
        _services.store->dispatch(UpdateChatInvitesReducer({ .chatId = chatId, .add = followers }));
        _services.store->dispatch(LiftUpContactReducer({ .id = chatId }));
    }
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> JoinUserToChatProcessor::processForeign(ServerMessage message)
{
    const QString chatId = message.sender;
    const std::optional<ContactDO> group = co_await findGroup(chatId);
    if (!group) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    const QStringList followers = followersOf(contentObject(message));
    // followersOf lets an empty array through, and first() must not be called on an empty list.
    if (followers.isEmpty())
        throw FormatException(QStringLiteral("Nobody joined"));
    const QString own = userServerId();
    // The first follower decides between two different events: the own account entering the group,
    // or somebody else entering a group the own account already has.
    if (followers.first() == own) {
        // Joining replaces the invitation notice, wherever it stands among the chat's lines.
        const QStringList notices = co_await deleteInvitationNotices(chatId);
        if (!notices.isEmpty())
            _services.store->dispatch(DeleteMessagesReducer({ .chatId = chatId, .ids = notices }));
        co_await addNotice(noticeId(message), chatId, l10n::text(l10n::Key::youJoinedChat),
                           Clock::instance().now());
        // The type is what opens the group to later changes: edits and deletions of group messages
        // are refused for a contact of any other type. The change is copied into the row update,
        // not moved, because the reducer needs it again.
        ContactChange change;
        change.setType(ContactType::GROUP);
        co_await _contactDAO.change(chatId, change, true);
        _services.store->dispatch(ChangeContactReducer({ .id = chatId, .change = change }));
        // Dispatched once row and state both say GROUP. The steps before it set no members,
        // moderators or invites for the own join.
        UpdateGroupInfoAction refresh { .groupId = chatId };
        co_await _services.store->dispatchFuture(std::move(refresh));
    } else {
        const QString joined = followers.first();
        const QString text = l10n::text(l10n::Key::userJoinChat, { aliasOf(joined) });
        const MessageDO notice
            = co_await addNotice(noticeId(message), chatId, text, message.createDate);
        ContactChange change;
        // Joining moves a person from one list to the other, so both belong in one change;
        // otherwise the row would show them as invited and as a member at once.
        change.addToInfoList("members", followers).removeFromInfoList("invites", followers);
        co_await _contactDAO.change(chatId, std::move(change), true);
        _services.store->dispatch(
            UpdateChatMembersReducer({ .chatId = chatId, .message = notice, .add = joined }));
    }
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> DeleteUserFromChatProcessor::processForeign(ServerMessage message)
{
    const QString chatId = message.sender;
    const std::optional<ContactDO> group = co_await findGroup(chatId);
    if (!group) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    const Json content = contentObject(message);
    const QString leader = requiredText(content, "leader");
    const QStringList followers = followersOf(content);
    if (followers.isEmpty())
        throw FormatException(QStringLiteral("Nobody was removed"));
    const QString own = userServerId();
    // The wording is chosen per follower, and leaving is tested first. With leader u1 and
    // followers [u1, u2], and neither being the own user, u1 is reported as having left and u2 as
    // removed by u1. The captures by reference hold because addNotices is awaited while this frame
    // is alive.
    const std::function<QString(const QString &)> textOf = [&](const QString &follower) {
        if (follower == leader)
            return l10n::text(l10n::Key::userLeftChat, { aliasOf(follower) });
        if (leader == own)
            return l10n::text(l10n::Key::youKickMemberChat, { aliasOf(follower) });
        if (follower == own)
            return l10n::text(l10n::Key::userKickYouChat, { aliasOf(leader) });
        return l10n::text(l10n::Key::userKickMemberChat, { aliasOf(leader), aliasOf(follower) });
    };
    const MessageDO last
        = co_await addNotices(message, chatId, followers, textOf, message.createDate);
    ContactChange change;
    // A removed member also loses the moderator entry, or the moderator list would name somebody
    // who is no longer in the group.
    change.removeFromInfoList("members", followers).removeFromInfoList("moderators", followers);
    co_await _contactDAO.change(chatId, std::move(change), true);
    _services.store->dispatch(
        UpdateChatMembersReducer({ .chatId = chatId, .message = last, .remove = followers }));
    // Only the own removal resets the chat's clear-history duration, to the same 0 as when the own
    // account leaves.
    if (followers.contains(own)) {
        UpdateClearHistoryDurationAction lifetime { .chatId = chatId, .duration = 0 };
        co_await _services.store->dispatchFuture(std::move(lifetime));
    }
    co_await commitProcessing(std::move(message));
}

// An own departure can arrive as a foreign event, because the sender names the group; the leader
// tells whose it is. When another member is the leader, the event is committed without a notice or
// a change to the lists.
QCoro::Task<> LeaveChatProcessor::processForeign(ServerMessage message)
{
    const QString leader = requiredText(contentObject(message), "leader");
    if (leader == userServerId()) {
        // processOwn commits the event itself and has taken it by move, so nothing may follow but
        // the return.
        co_await processOwn(std::move(message));
        co_return;
    }
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> LeaveChatProcessor::processOwn(ServerMessage message)
{
    const QString chatId = message.sender;
    const std::optional<ContactDO> group = co_await findGroup(chatId);
    if (!group) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    const QString own = userServerId();
    const MessageDO notice = co_await addNotice(
        noticeId(message), chatId, l10n::text(l10n::Key::youLeftChat), message.createDate);
    const QStringList self { own };
    ContactChange change;
    // The archived type keeps the chat and its history but closes it: group edits and deletions no
    // longer apply, and a later deletion of the group takes the archived branch of
    // DeleteChatProcessor. The own id goes from both lists in the same change.
    change.setType(ContactType::GROUP_ARCHIVED)
        .removeFromInfoList("members", self)
        .removeFromInfoList("moderators", self);
    // Passed as a copy, since the same change goes to the state further down.
    co_await _contactDAO.change(chatId, change, true);
    _services.store->dispatch(
        UpdateChatMembersReducer({ .chatId = chatId, .message = notice, .remove = self }));
    UpdateClearHistoryDurationAction lifetime { .chatId = chatId, .duration = 0 };
    co_await _services.store->dispatchFuture(std::move(lifetime));
    _services.store->dispatch(ChangeContactReducer({ .id = chatId, .change = change }));
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> AddModeratorToChatProcessor::processForeign(ServerMessage message)
{
    const QString chatId = message.sender;
    const std::optional<ContactDO> group = co_await findGroup(chatId);
    if (!group) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    const Json content = contentObject(message);
    const QString leader = requiredText(content, "leader");
    const QStringList followers = followersOf(content);
    // Committed quietly, because addNotices throws on an empty list.
    if (followers.isEmpty()) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    const QString own = userServerId();
    // The own user as leader is tested before the own user as follower. With own user u2, leader
    // u1 and followers [u2, u3], u2 gets youBecameModerator and u3 gets userBecameModerator.
    const std::function<QString(const QString &)> textOf = [&](const QString &follower) {
        if (leader == own)
            return l10n::text(l10n::Key::youAddedModerator, { aliasOf(follower) });
        if (follower == own)
            return l10n::text(l10n::Key::youBecameModerator);
        return l10n::text(l10n::Key::userBecameModerator, { aliasOf(follower) });
    };
    const MessageDO last
        = co_await addNotices(message, chatId, followers, textOf, message.createDate);
    // Once customAlias is gone, UpdateChatOptionsProcessor reads the flag as false and takes the
    // next alias the server sends.
    ContactChange change;
    // A moderator renames the group for everyone: the local alias gives way.
    if (followers.contains(own))
        change.removeOption("customAlias");
    change.addToInfoList("moderators", followers);
    co_await _contactDAO.change(chatId, std::move(change), true);
    _services.store->dispatch(
        UpdateChatModeratorsReducer({ .chatId = chatId, .message = last, .add = followers }));
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> DeleteModeratorFromChatProcessor::processForeign(ServerMessage message)
{
    const QString chatId = message.sender;
    const std::optional<ContactDO> group = co_await findGroup(chatId);
    if (!group) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    const Json content = contentObject(message);
    const QString leader = requiredText(content, "leader");
    const QStringList followers = followersOf(content);
    // Tested before the first write, so an event without followers leaves neither a notice nor a
    // changed row.
    if (followers.isEmpty())
        throw FormatException(QStringLiteral("Nobody lost the moderator rights"));
    const QString own = userServerId();
    const std::function<QString(const QString &)> textOf = [&](const QString &follower) {
        if (leader == own)
            return l10n::text(l10n::Key::youKickedModerator, { aliasOf(follower) });
        if (follower == own)
            return l10n::text(l10n::Key::youLostModerator);
        return l10n::text(l10n::Key::userLostModerator, { aliasOf(follower) });
    };
    // These notices carry the local time of processing, not the event's createDate.
    const MessageDO last
        = co_await addNotices(message, chatId, followers, textOf, Clock::instance().now());
    ContactChange change;
    change.removeFromInfoList("moderators", followers);
    co_await _contactDAO.change(chatId, std::move(change), true);
    _services.store->dispatch(
        UpdateChatModeratorsReducer({ .chatId = chatId, .message = last, .remove = followers }));
    co_await commitProcessing(std::move(message));
}

// Two outcomes, chosen by the stored row. A group that is not archived, or has no row, is removed
// through DeleteGroupsAction; an archived one stays, with a notice about the cancelled invitation.
QCoro::Task<> DeleteChatProcessor::processForeign(ServerMessage message)
{
    const QString chatId = message.sender;
    const std::optional<ContactDO> group = co_await findGroup(chatId);
    if (!group || !isArchived(*group)) {
        // The action takes the contact from the state, not the row. Without such a contact there
        // is nothing to remove, and the event is just committed.
        const std::optional<ContactState> contact = contactOf(chatId);
        if (contact) {
            DeleteGroupsAction remove { .contacts = QList<ContactState> { *contact } };
            co_await _services.store->dispatchFuture(std::move(remove));
        }
        co_await commitProcessing(std::move(message));
        co_return;
    }
    // The own account had left and kept the history; a new invitation into it ends here.
    co_await addNotice(noticeId(message), chatId, l10n::text(l10n::Key::invitationCanceled),
                       message.createDate);
    const QStringList self { userServerId() };
    ContactChange change;
    // A row of type INVITE_GROUP_ARCHIVED falls back to GROUP_ARCHIVED, and the own id leaves the
    // invites, so the kept history stays without a pending invitation.
    change.setType(ContactType::GROUP_ARCHIVED).removeFromInfoList("invites", self);
    co_await _contactDAO.change(chatId, change, true);
    _services.store->dispatch(ChangeContactReducer({ .id = chatId, .change = change }), false);
    _services.store->dispatch(UpdateChatInvitesReducer({ .chatId = chatId, .remove = self }));
    _services.store->dispatch(LiftUpContactReducer({ .id = chatId }));
    co_await commitProcessing(std::move(message));
}

// The content holds only the options that changed: avatar, alias and owner are each looked up and
// skipped when absent. What applies is gathered in one change, which is then written to the row
// and sent to the state.
QCoro::Task<> UpdateChatOptionsProcessor::processForeign(ServerMessage message)
{
    const QString chatId = message.sender;
    const std::optional<ContactDO> group = co_await findGroup(chatId);
    // Empty content counts as nothing to do and is committed; contentObject would throw on it.
    if (!group || !message.content || message.content->isEmpty()) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    const Json content = contentObject(message);
    const bool customAvatar = flagOf(*group, "customAvatar");
    const bool customAlias = flagOf(*group, "customAlias");
    ContactChange change;
    const auto avatarKey = content.find("avatarRefId");
    if (avatarKey != content.end()) {
        // A key that is present but holds no string, such as null, becomes an empty id, which
        // below means that the group has no picture now.
        const QString avatarId = avatarKey->is_string()
            ? QString::fromStdString(avatarKey->get<std::string>())
            : QString();
        const bool updateAvatars
            = _services.context->getSetting<bool>(QStringLiteral("updateAvatars"), true)
                  .value_or(true);
        // A picture the user set, or the updateAvatars setting turned off, protects the current
        // picture. The setting counts as on when nothing is stored.
        if (!customAvatar && updateAvatars) {
            std::optional<QByteArray> bytes;
            if (!avatarId.isEmpty())
                bytes = co_await AvatarCacheMixin::downloadAvatar(avatarId);
            // Id "a1" with bytes sets the new picture. An empty id, a download without a result
            // and an empty download all end in the other branch.
            if (bytes && !bytes->isEmpty()) {
                change.setAvatar(bytes);
            } else {
                // No picture (or none to be had): the old one goes.
                change.setAvatar(std::nullopt);
                // The file to delete is found by the id in the row read at the start, which the
                // pending change has not touched.
                AvatarCacheMixin::deleteAvatarFile(
                    group->getInfoOrDefault<QString>(QStringLiteral("avatarId")));
            }
        }
        // The new id is recorded even when the picture itself was not taken over.
        if (!avatarId.isEmpty())
            change.setInfoItem("avatarId", avatarId.toStdString());
    }
    const auto alias = content.find("alias");
    // An alias the user chose wins over the server's, and an empty alias never replaces the
    // current one.
    if (alias != content.end() && alias->is_string() && !alias->get<std::string>().empty()
        && !customAlias)
        change.setAlias(QString::fromStdString(alias->get<std::string>()));
    const bool handedOver = content.contains("admin");
    if (handedOver) {
        const QString admin = requiredText(content, "admin");
        const QString own = userServerId();
        change.setInfoItem("admin", admin.toStdString());
        if (admin == own)
            change.removeOption("customAlias");
        // The initiator is optional and tested first. With initiator u1 and admin u2, user u1
        // reads youDelegatedOwner, u2 reads youBecameOwner, and u3 reads userBecameOwner with the
        // alias of u2.
        const auto initiator = content.find("initiator");
        QString text;
        if (initiator != content.end() && initiator->is_string()
            && QString::fromStdString(initiator->get<std::string>()) == own)
            text = l10n::text(l10n::Key::youDelegatedOwner, { aliasOf(admin) });
        else if (admin == own)
            text = l10n::text(l10n::Key::youBecameOwner);
        else
            text = l10n::text(l10n::Key::userBecameOwner, { aliasOf(admin) });
        co_await addNotice(noticeId(message), chatId, text, Clock::instance().now());
    }
    // The other handlers pass true as the last argument; this one does so only for a new owner,
    // the one case in which it writes a notice.
    co_await _contactDAO.change(chatId, change, handedOver);
    _services.store->dispatch(ChangeContactReducer({ .id = chatId, .change = change }));
    co_await commitProcessing(std::move(message));
}

} // namespace vx
