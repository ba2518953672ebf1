#pragma once

#include "model/dto/chat_do.h"
#include "redux/reducer.h"
#include "utils/bool_completer.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vx {

// The local removal of chats: the row, the messages and the store's entries go, the completer
// reports yes.
struct AbstractDeleteContactsAction : Action
{
protected:
    // Removes the contact or group locally; a group that was open shows "Chat has been
    // deleted".
    QCoro::Task<> onSuccess(ContactState contact, std::optional<BoolCompleter> completer);
    // Reports no, then the notice "No connection to server" and the log entry.
    void onFailure(const std::exception_ptr &error, const QStringList &stack,
                   const std::optional<BoolCompleter> &completer) const;
};

// Removes groups locally (the owner deleted them, or the user left without history).
struct DeleteGroupsAction : AbstractDeleteContactsAction
{
    QList<ContactState> contacts;
    std::optional<BoolCompleter> completer;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Leaves one group: on the service while the user is still a member, then locally as an
// archived group with "You left the chat", or removed without its history.
struct LeaveGroupAction : Action
{
    ContactState group;
    bool saveHistory = true;
    std::optional<BoolCompleter> completer;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Leaves the groups in list order; an owned group is deleted instead. The completer reports
// the outcome of the first group handled.
struct LeaveGroupsAction : Action
{
    QList<ContactState> groups;
    bool saveHistory = false;
    std::optional<BoolCompleter> completer;
    QCoro::Task<std::optional<AppState>> reduce();
};

// The owner deletes the group on the service; a group the service no longer knows is removed
// locally just the same.
struct DeleteGroupAction : Action
{
    ContactState group;
    std::optional<BoolCompleter> completer;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Refreshes members, moderators, invitations, owner and avatar id from the service. A group the
// service does not know or does not show leaves everything unchanged and ends with no callback;
// every other outcome reaches one of the callbacks.
struct UpdateGroupInfoAction : Action
{
    QString groupId;
    std::function<void(ContactState)> onSuccess;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();

private:
    void handleFailure(const std::exception_ptr &error, const QStringList &stack) const;
};

// Renames the group or changes its picture on the service; the callback gets the new avatar id
// (none when the answer has none) and applies the change. Nothing changes locally.
struct UpdateGroupAction : Action
{
    ChatDO chat;
    std::function<void(std::optional<QString> avatarId)> callback;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Removes the group's picture on the service, then its cached file and its avatar id.
struct DeleteAvatarAction : Action
{
    QString groupId;
    std::function<void()> callback;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
