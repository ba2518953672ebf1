#pragma once

#include "redux/reducer.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// The owner's and the moderators' changes of a group's roles and members. Each sends its request
// first and changes the group's row, its history and its state only when the service agreed; a
// refused request shows "No connection to server", is logged and changes nothing. The changes of
// one group run one after another (GroupActionQueue), so two started together both land; each
// writes only the info entries it changes (ContactChange), so what others change meanwhile
// (muting, the unread mark, the processors) stays. An empty id list sends nothing.

// Adds the ids to "moderators", each once; one service message "You added ... to moderators"
// per id, the last one becoming the group's last message.
struct AddModeratorsAction : Action
{
    QString groupId;
    QStringList ids;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Removes the ids from "moderators"; one "You kicked ... from moderators" per id.
struct DeleteModeratorsAction : Action
{
    QString groupId;
    QStringList ids;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Hands the group to another member: "admin" becomes that member; the user stays a member.
struct DelegateOwnerAction : Action
{
    QString groupId;
    // The new owner's server id.
    QString serverId;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Removes members (also from "moderators"); one "You kicked ... from the chat" per id. A group
// without a row fails before any request (logged, no notice).
struct DeleteMembersAction : Action
{
    QString groupId;
    QStringList ids;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Withdraws invitations: the ids leave "invites". A group without a row sends nothing.
struct DeleteInvitesAction : Action
{
    QString groupId;
    QStringList ids;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
