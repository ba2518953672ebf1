#pragma once

#include "model/app_enums.h"
#include "redux/state/contact_list_state.h"
#include "redux/state/user_state.h"
#include "ui/connectors/keyed_list_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace vx {

// The members of a group as its info lists them: "admin", "moderators", "members", "invites"
// (an absent list counts as empty).
QStringList groupInfoList(const ContactState &group, const char *key);

// The member list of a group profile: the info's members with the own id moved to the front,
// then the invited ids (an id in both lists comes twice). Empty without a group.
QStringList groupMemberIds(const std::optional<ContactState> &group, const QString &ownId);
// The own id is among the info's members.
bool isGroupMember(const std::optional<ContactState> &group, const QString &ownId);

// The own id, or a contact of the list that is not a temporary placeholder.
bool isKnownContact(const QString &id, const QString &ownId, const ContactListState &list);

// The role of `id` in the group as this user sees it: the admin, a moderator, a member unless
// invited, and the UNKNOWN_ variant for someone who is not a known contact. Presence among the
// members is not checked: a stale id counts as a member.
MemberType memberStatusOf(const ContactState &group, const QString &id, bool known);
bool isKnownMemberType(MemberType type);

// The entries of a member's menu, in their order.
enum class MemberAction {
    AddUser,
    ChangeOwner,
    MakeModerator,
    RemoveModerator,
    GoToChat,
    Profile,
    RemoveMember,
    RemoveInvite,
};

struct MemberMenuInputs
{
    // The profile can edit (the group's info loaded, the user a member).
    bool editable = false;
    // The user's own role; none: no member action at all.
    std::optional<MemberType> own;
    MemberType status = MemberType::MEMBER;
    bool isMe = false;
    // An "Add user" request runs.
    bool isInviting = false;
    // The member's contact is an invitation or a temporary placeholder.
    bool contactIsPending = false;
};
// Which entries a member's row offers; empty: the row has no menu.
QList<MemberAction> memberMenu(const MemberMenuInputs &inputs);
QString memberActionId(MemberAction action);
QString memberActionText(MemberAction action);
QString memberActionIcon(MemberAction action);

// Who may invite to the group.
bool canAddMembers(std::optional<MemberType> own);

// One row of the members tab: the "Invite to chat" row or a member.
struct GroupMemberRow
{
    // Unique among the rows: the server id, with "#2" … for a repeated id; "invite" for the
    // invite row.
    QString key;
    bool isInviteRow = false;
    QString serverId;
    QString alias;
    QString initials;
    QString roleText;
    QString statusText;
    quint32 color = 0;
    QByteArray avatar;
    bool isMe = false;
    bool hasMenu = false;
    bool operator==(const GroupMemberRow &) const = default;
};

struct GroupMemberRowTraits
{
    enum Roles {
        KeyRole = Qt::UserRole + 1,
        IsInviteRowRole,
        ServerIdRole,
        AliasRole,
        InitialsRole,
        RoleTextRole,
        StatusTextRole,
        ColorRole,
        AvatarRole,
        HasAvatarRole,
        IsMeRole,
        HasMenuRole,
    };
    static QString key(const GroupMemberRow &row) { return row.key; }
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const GroupMemberRow &row, int role);
    static QList<int> changedRoles(const GroupMemberRow &before, const GroupMemberRow &after);
};

// The members tab's list, changed by row diffs as the group changes.
class GroupMembersModel : public KeyedListModel<GroupMemberRow, GroupMemberRowTraits>
{
public:
    using KeyedListModel::KeyedListModel;
};

} // namespace vx
