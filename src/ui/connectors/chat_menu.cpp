/*
 * Works out, from a chat's type, its "members" and "admin" info entries and its "isMuted" option,
 * what the conversation offers: menu, profile route and people to call. chatMenuSections picks the
 * entries, and chatMenuEntry turns one entry into its icon, title and key. The functions keep no
 * state and take the user's id as an argument, so their answers follow the ContactState passed in.
 */
#include "ui/connectors/chat_menu.h"

#include "l10n/s.h"

namespace vx {

namespace {

bool typeIs(const ContactState &chat, std::initializer_list<ContactType> types)
{
    // A chat without a type matches no list, so it ends up with no menu and no profile route.
    if (!chat.type)
        return false;
    for (ContactType type : types)
        if (*chat.type == type)
            return true;
    return false;
}

bool isMuted(const ContactState &chat)
{
    const Json muted = chat.getOptionsOrDefault("isMuted");
    return muted.is_boolean() && muted.get<bool>();
}

} // namespace

QStringList chatMembers(const ContactState &chat)
{
    QStringList members;
    const Json list = chat.getInfoOrDefault("members");
    if (!list.is_array())
        return members;
    // Entries that are not strings are skipped, so the count used for the report and call limits
    // can be lower than the array's length.
    for (const Json &member : list)
        if (member.is_string())
            members << QString::fromStdString(member.get<std::string>());
    return members;
}

bool isChatMember(const ContactState &chat, const QString &ownId)
{
    const QStringList members = chatMembers(chat);
    // Chats that carry no member list must pass here, or canSendMessage would refuse them. With
    // ["a", "b"] and own id "c" the answer is false; with [] it is true.
    return members.isEmpty() || members.contains(ownId);
}

bool canSendMessage(const ContactState &chat, const QString &ownId)
{
    return isChatMember(chat, ownId) && chat.type != ContactType::BLOCKED;
}

bool isChatAdmin(const ContactState &chat, const QString &ownId)
{
    const Json admin = chat.getInfoOrDefault("admin");
    return admin.is_string() && QString::fromStdString(admin.get<std::string>()) == ownId;
}

bool isGroupChat(const ContactState &chat)
{
    return typeIs(chat,
                  { ContactType::GROUP, ContactType::GROUP_ARCHIVED, ContactType::INVITE_GROUP,
                    ContactType::INVITE_GROUP_ARCHIVED });
}

bool isCallAvailable(const ContactState &chat, int membersLimit)
{
    if (chat.type == ContactType::PERSON)
        return true;
    // The user's own id counts towards the limit when it is listed: with a limit of 8, a list of 8
    // passes and a list of 9 does not.
    if (chat.type == ContactType::GROUP)
        return chatMembers(chat).size() <= membersLimit;
    return false;
}

QList<QList<ChatMenuItem>> chatMenuSections(const ContactState &chat, const QString &ownId)
{
    QList<ChatMenuItem> items;
    if (typeIs(chat, { ContactType::PERSON, ContactType::BLOCKED })) {
        items << ChatMenuItem::ClearHistory;
        items << (chat.type == ContactType::PERSON ? ChatMenuItem::BlockUser
                                                   : ChatMenuItem::UnblockUser);
    } else if (typeIs(chat,
                      { ContactType::GROUP, ContactType::GROUP_ARCHIVED,
                        ContactType::INVITE_GROUP_ARCHIVED })) {
        if (chatMembers(chat).size() >= kReportMembersMinimum)
            items << ChatMenuItem::Report;
        items << ChatMenuItem::ClearHistory;
        // The admin test comes first, so an admin gets RemoveGroup and not Leave. Someone who is
        // neither admin nor member gets neither entry.
        if (isChatAdmin(chat, ownId))
            items << ChatMenuItem::RemoveGroup;
        else if (isChatMember(chat, ownId))
            items << ChatMenuItem::Leave;
    } else {
        return {};
    }
    // A blocked person or a group the user is no longer in gets one section without the mute
    // entry: BLOCKED gives { { ClearHistory, UnblockUser } }.
    if (!canSendMessage(chat, ownId))
        return { items };
    return { { isMuted(chat) ? ChatMenuItem::Unmute : ChatMenuItem::Mute }, items };
}

ChatMenuEntry chatMenuEntry(ChatMenuItem item)
{
    switch (item) {
    case ChatMenuItem::Mute:
        return { item, QStringLiteral("speaker_crossed_24"), S::muteButton(),
                 QStringLiteral("mute") };
    case ChatMenuItem::Unmute:
        return { item, QStringLiteral("speaker_20"), S::unmuteButton(), QStringLiteral("unmute") };
    case ChatMenuItem::ClearHistory:
        return { item, QStringLiteral("clear_history_20"), S::clearHistory(),
                 QStringLiteral("clearHistory") };
    case ChatMenuItem::BlockUser:
        return { item, QStringLiteral("black_list_20"), S::blockUserButton(),
                 QStringLiteral("blockUser") };
    case ChatMenuItem::UnblockUser:
        return { item, QStringLiteral("black_list_20"), S::unblockUserButton(),
                 QStringLiteral("unblockUser") };
    case ChatMenuItem::Report:
        return { item, QStringLiteral("report_message_20"), S::report(), QStringLiteral("report") };
    case ChatMenuItem::RemoveGroup:
        return { item, QStringLiteral("trash_20"), S::removeGroupButton(),
                 QStringLiteral("removeGroup") };
    case ChatMenuItem::Leave:
        return { item, QStringLiteral("arrow_right_exit_20"), S::leaveButton(),
                 QStringLiteral("leave") };
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new item lacks a case.
    return { item, {}, {} };
}

QString profileRouteOf(const ContactState &chat)
{
    if (typeIs(chat, { ContactType::PERSON, ContactType::BLOCKED }))
        return QStringLiteral("/contactProfile");
    if (isGroupChat(chat))
        return QStringLiteral("/groupProfile");
    return {};
}

QList<ContactState> callContacts(const ContactState &chat, const QString &ownId,
                                 const std::function<std::optional<ContactState>(QString)> &find)
{
    if (chat.type == ContactType::PERSON)
        return { chat };
    const QStringList members = chatMembers(chat);
    if (members.size() <= 1)
        return {};
    QList<ContactState> contacts;
    // The order of the list is kept: members [a, own, b] give the contacts a and b.
    for (const QString &id : members) {
        if (id == ownId)
            continue;
        // `find` may be empty, and calling an empty std::function throws. An id it can't resolve
        // still joins the call as a temporary contact.
        std::optional<ContactState> found = find ? find(id) : std::nullopt;
        contacts << (found ? *found : ContactState::createTempContact(id));
    }
    return contacts;
}

} // namespace vx
