#pragma once

#include "actions/groups/group_leave_actions.h"
#include "redux/reducer.h"
#include "utils/bool_completer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vx {

// Marks a read chat as unread (count and option "mark" −1); a chat with unread messages stays.
struct ToggleContactMarkAction : Action
{
    ContactState contact;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Flips the pin of each chat; the chats list is sorted again.
struct TogglePinChatsAction : Action
{
    QList<ContactState> contacts;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Gives a contact a new name; "customAlias" stays as it is.
struct RenameContactAction : Action
{
    QString serverId;
    QString alias;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Saves a chat's own name, picture and message lifetime from its profile.
struct UpdateGroupContactAction : Action
{
    QString serverId;
    QString alias;
    bool customAlias = true;
    // None or empty: the chat has no picture of its own any more.
    std::optional<QByteArray> avatar;
    std::optional<QString> avatarId;
    bool customAvatar = true;
    // Seconds; below 1: none.
    qint64 messagesLifetime = 0;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Sets or removes a chat's picture; the picture of the replaced avatar id leaves the cache.
struct ChangeAvatarAction : Action
{
    QString serverId;
    std::optional<QString> avatarId;
    // None or empty: the picture goes.
    std::optional<QByteArray> avatar;
    bool customAvatar = true;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Sets the lifetime of the chat's messages in seconds (0: none).
struct UpdateClearHistoryDurationAction : Action
{
    QString chatId;
    qint64 duration = 0;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Deletes the chats' messages; the contacts stay, their chats leave the chats list, an open one
// closes.
struct ClearChatHistoryAction : Action
{
    QList<ContactState> contacts;
    std::optional<BoolCompleter> completer;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Deletes contacts one after another: a pending invitation is withdrawn or declined, anything
// else deleted on the service, then removed locally. A contact the store does not know ends the
// action with the completer's no.
struct DeleteContactsAction : AbstractDeleteContactsAction
{
    QList<ContactState> contacts;
    std::optional<BoolCompleter> completer;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Asks for a reason and sends a complaint about the chat. The dialog always ends: closed with
// "Complaint sent", or back from its waiting state on a failure or a chat the service does not
// know.
struct ReportContactAction : Action
{
    ContactState contact;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
