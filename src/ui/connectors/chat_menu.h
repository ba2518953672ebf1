#pragma once

#include "redux/state/contact_state.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vx {

// The chat's member ids (its info entry "members"); empty when it has none.
QStringList chatMembers(const ContactState &chat);
// True when the member list is empty or holds the own id.
bool isChatMember(const ContactState &chat, const QString &ownId);
// A member, and the chat is not BLOCKED.
bool canSendMessage(const ContactState &chat, const QString &ownId);
// The info entry "admin" is the own id.
bool isChatAdmin(const ContactState &chat, const QString &ownId);
// A person is callable; a group with at most `membersLimit` members; nothing else.
bool isCallAvailable(const ContactState &chat, int membersLimit);
bool isGroupChat(const ContactState &chat);

// The entries of the conversation's chat menu.
enum class ChatMenuItem {
    Mute,
    Unmute,
    ClearHistory,
    BlockUser,
    UnblockUser,
    Report,
    RemoveGroup,
    Leave
};

struct ChatMenuEntry
{
    ChatMenuItem item;
    QString icon;
    QString title;
    // Names the menu's row ("menuRow_<key>").
    QString key;
    bool operator==(const ChatMenuEntry &) const = default;
};

// The menu of the header as sections: for a person or a blocked person, and for a group that
// is no invitation, the mute entry (while the user can send) and then the chat's entries; no
// sections (no menu) for any other chat.
QList<QList<ChatMenuItem>> chatMenuSections(const ContactState &chat, const QString &ownId);
ChatMenuEntry chatMenuEntry(ChatMenuItem item);
// Groups of 30 members and more can be reported.
inline constexpr int kReportMembersMinimum = 30;

// The profile route the header's title opens: "/contactProfile" for a person or a blocked
// person, "/groupProfile" for the group types, none otherwise.
QString profileRouteOf(const ContactState &chat);

// The members a call from the chat goes to: a person alone; a group's members less the user
// (the list's contacts, else temporary ones), none when the group has no one else.
QList<ContactState> callContacts(const ContactState &chat, const QString &ownId,
                                 const std::function<std::optional<ContactState>(QString)> &find);

} // namespace vx
