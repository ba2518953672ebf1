#pragma once

#include "mappers/ordered_map.h"
#include "redux/reducer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vx {

// What hands a group key out: each member gets a copy that only that member can open, the key
// encrypted under the pair key the user shares with the member.
struct GroupChatInviter : Action
{
    // Member server id to that member's copy of `groupKey`, in the order of `members`. Throws
    // StateError for a member without a contact entry or without a pair key of 128 characters:
    // the group key never travels unencrypted.
    OrderedMap<QString> generatePersonalKeys(const QStringList &members,
                                             const QString &groupKey) const;
};

// Makes a new group with a fresh key: a copy for each member and one for the user's own other
// devices (under the account's user id), then the group's row and its entry in the contact list.
// Any failure runs `onFailure`, shows "No connection to server" and is logged; nothing is
// stored unless the service made the group.
struct CreateGroupAction : GroupChatInviter
{
    QString alias;
    std::optional<QByteArray> avatar;
    std::function<void()> onFailure;
    // Server ids of the chosen contacts.
    QStringList members;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Invites contacts into a group with copies of its key, records them under "invites" and adds
// the service message "You have invited ..." as the group's last message. A missing group row
// or a member without a pair key sends nothing; a refused request changes nothing local.
// Serialised with the other changes of the group.
struct AddGroupMemberAction : GroupChatInviter
{
    QString groupId;
    QStringList members;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
