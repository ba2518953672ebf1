/*
 * Works out who belongs to a group, in which role, and what may be done with each of them. The ids
 * and roles are read from lists in the group's info; memberStatusOf() joins them with whether the
 * contact is known, and memberMenu() turns that status and the user's own role into an ordered
 * list of actions. The remaining functions give those actions their ids, texts and icons and
 * expose the member rows to a list model.
 */
#include "ui/connectors/group_members.h"

#include "l10n/s.h"
#include "ui/elements/contact_rows.h"

namespace vx {

// Reads a list of ids from the group's info. A value that is not an array gives an empty list, and
// entries that are not strings are skipped, so callers need no checks of their own.
QStringList groupInfoList(const ContactState &group, const char *key)
{
    QStringList ids;
    const Json value = group.getInfoOrDefault(key);
    if (!value.is_array())
        return ids;
    for (const Json &id : value)
        if (id.is_string())
            ids.append(QString::fromStdString(id.get<std::string>()));
    return ids;
}

// Members come first, with the own id at their head, then the invited. Members a, me, b and the
// invite c give me, a, b, c.
QStringList groupMemberIds(const std::optional<ContactState> &group, const QString &ownId)
{
    if (!group)
        return {};
    QStringList ids = groupInfoList(*group, "members");
    const qsizetype own = ids.indexOf(ownId);
    // indexOf() gives -1 when the own id is absent and 0 when it already leads; neither needs a
    // move.
    if (own > 0)
        ids.move(own, 0);
    ids.append(groupInfoList(*group, "invites"));
    return ids;
}

// An invitation alone does not count: only the members list is looked at.
bool isGroupMember(const std::optional<ContactState> &group, const QString &ownId)
{
    return group && groupInfoList(*group, "members").contains(ownId);
}

// The own id is known without being in the contact list. A contact of type TEMPORARY is in the
// list but counts as unknown.
bool isKnownContact(const QString &id, const QString &ownId, const ContactListState &list)
{
    if (id == ownId)
        return true;
    const std::optional<ContactRef> found = list.findById(id);
    return found && (*found)->type != ContactType::TEMPORARY;
}

MemberType memberStatusOf(const ContactState &group, const QString &id, bool known)
{
    const Json admin = group.getInfoOrDefault("admin");
    // The checks run from the highest role down and the first hit wins, so an admin who is also
    // listed as moderator is OWNER. INVITED remains only for an id found in the invites; one found
    // in none of the lists becomes MEMBER.
    MemberType status = MemberType::INVITED;
    if (admin.is_string() && QString::fromStdString(admin.get<std::string>()) == id)
        status = MemberType::OWNER;
    else if (groupInfoList(group, "moderators").contains(id))
        status = MemberType::MODERATOR;
    else if (!groupInfoList(group, "invites").contains(id))
        status = MemberType::MEMBER;
    if (known)
        return status;
    // Keeps the role and only marks the contact as unknown. `default` stands for INVITED, the one
    // value left.
    switch (status) {
    case MemberType::OWNER:
        return MemberType::UNKNOWN_OWNER;
    case MemberType::MODERATOR:
        return MemberType::UNKNOWN_MODERATOR;
    case MemberType::MEMBER:
        return MemberType::UNKNOWN_MEMBER;
    default:
        return MemberType::UNKNOWN_INVITED;
    }
}

bool isKnownMemberType(MemberType type)
{
    return type == MemberType::OWNER || type == MemberType::MODERATOR || type == MemberType::MEMBER
        || type == MemberType::INVITED;
}

namespace {

// These four tests look at the role alone, so the known and the unknown form of a role give the
// same answer.
bool isOwnerRole(MemberType t)
{
    return t == MemberType::OWNER || t == MemberType::UNKNOWN_OWNER;
}
bool isModeratorRole(MemberType t)
{
    return t == MemberType::MODERATOR || t == MemberType::UNKNOWN_MODERATOR;
}
bool isMemberRole(MemberType t)
{
    return t == MemberType::MEMBER || t == MemberType::UNKNOWN_MEMBER;
}
bool isInvitedRole(MemberType t)
{
    return t == MemberType::INVITED || t == MemberType::UNKNOWN_INVITED;
}

} // namespace

// The order of the appends is the order of the menu. For an owner looking at an UNKNOWN_MEMBER,
// with `isInviting` false, it is AddUser, ChangeOwner, MakeModerator, Profile, RemoveMember;
// GoToChat is missing because the contact is not known.
QList<MemberAction> memberMenu(const MemberMenuInputs &in)
{
    QList<MemberAction> menu;
    // Nothing is offered without the group's info, nor on the own row.
    if (!in.editable || !in.own || in.isMe)
        return menu;
    const MemberType own = *in.own;
    const MemberType status = in.status;
    // Only the known forms are compared. That suffices for the own role, since isKnownContact() is
    // true for the own id.
    const bool ownerOrModerator = own == MemberType::OWNER || own == MemberType::MODERATOR;
    if (!in.isInviting && !isKnownMemberType(status))
        menu.append(MemberAction::AddUser);
    if (own == MemberType::OWNER && !isOwnerRole(status) && !isInvitedRole(status))
        menu.append(MemberAction::ChangeOwner);
    if (own == MemberType::OWNER && isMemberRole(status))
        menu.append(MemberAction::MakeModerator);
    if (own == MemberType::OWNER && isModeratorRole(status))
        menu.append(MemberAction::RemoveModerator);
    if (isKnownMemberType(status) && !in.contactIsPending)
        menu.append(MemberAction::GoToChat);
    menu.append(MemberAction::Profile);
    // An owner can remove members and moderators, a moderator only plain members. Invited persons
    // are left out here because they get RemoveInvite below.
    if ((own == MemberType::OWNER && !isOwnerRole(status) && !isInvitedRole(status))
        || (own == MemberType::MODERATOR && isMemberRole(status)))
        menu.append(MemberAction::RemoveMember);
    if (ownerOrModerator && isInvitedRole(status))
        menu.append(MemberAction::RemoveInvite);
    return menu;
}

// Gives every action a distinct id. The texts and icons cannot tell actions apart, as RemoveMember
// and RemoveInvite share both.
QString memberActionId(MemberAction action)
{
    switch (action) {
    case MemberAction::AddUser:
        return QStringLiteral("addUser");
    case MemberAction::ChangeOwner:
        return QStringLiteral("changeOwner");
    case MemberAction::MakeModerator:
        return QStringLiteral("makeModerator");
    case MemberAction::RemoveModerator:
        return QStringLiteral("removeModerator");
    case MemberAction::GoToChat:
        return QStringLiteral("goToChat");
    case MemberAction::Profile:
        return QStringLiteral("profile");
    case MemberAction::RemoveMember:
        return QStringLiteral("removeMember");
    case MemberAction::RemoveInvite:
        return QStringLiteral("removeInvite");
    }
    return {};
}

QString memberActionText(MemberAction action)
{
    switch (action) {
    case MemberAction::AddUser:
        return S::drawerAddUser();
    case MemberAction::ChangeOwner:
        return S::groupChatDelegateOwnerButton();
    case MemberAction::MakeModerator:
        return S::groupChatAddModeratorButton();
    case MemberAction::RemoveModerator:
        return S::groupChatDeleteModeratorButton();
    case MemberAction::GoToChat:
        return S::goToChat();
    case MemberAction::Profile:
        return S::profileButton();
    case MemberAction::RemoveMember:
    case MemberAction::RemoveInvite:
        return S::groupChatKickMemberButton();
    }
    // Reached only for a value outside the enumerators handled above; the text is then empty.
    return {};
}

QString memberActionIcon(MemberAction action)
{
    switch (action) {
    case MemberAction::AddUser:
        return QStringLiteral("add_contact_20");
    case MemberAction::ChangeOwner:
        return QStringLiteral("crown_king_20");
    case MemberAction::MakeModerator:
        return QStringLiteral("crown_queen_20");
    case MemberAction::RemoveModerator:
        return QStringLiteral("crown_queen_crossed_20");
    case MemberAction::GoToChat:
        return QStringLiteral("message_20");
    case MemberAction::Profile:
        return QStringLiteral("profile_20");
    case MemberAction::RemoveMember:
    case MemberAction::RemoveInvite:
        return QStringLiteral("trash_20");
    }
    return {};
}

bool canAddMembers(std::optional<MemberType> own)
{
    // An empty optional equals neither value, so an unset role gives false without a separate
    // check.
    return own == MemberType::OWNER || own == MemberType::MODERATOR;
}

QHash<int, QByteArray> GroupMemberRowTraits::roleNames()
{
    return { { KeyRole, "key" },
             { IsInviteRowRole, "isInviteRow" },
             { ServerIdRole, "serverId" },
             { AliasRole, "alias" },
             { InitialsRole, "initials" },
             { RoleTextRole, "roleText" },
             { StatusTextRole, "statusText" },
             { ColorRole, "avatarColor" },
             { AvatarRole, "avatar" },
             { HasAvatarRole, "hasAvatar" },
             { IsMeRole, "isMe" },
             { HasMenuRole, "hasMenu" } };
}

QVariant GroupMemberRowTraits::data(const GroupMemberRow &row, int role)
{
    switch (role) {
    case KeyRole:
        return row.key;
    case IsInviteRowRole:
        return row.isInviteRow;
    case ServerIdRole:
        return row.serverId;
    case AliasRole:
        return row.alias;
    case InitialsRole:
        return row.initials;
    case RoleTextRole:
        return row.roleText;
    case StatusTextRole:
        return row.statusText;
    case ColorRole:
        return QColor::fromRgba(row.color);
    case AvatarRole:
        return row.avatar;
    case HasAvatarRole:
        // Derived from the avatar bytes, not stored; changedRoles() therefore has to report it
        // together with the avatar.
        return !row.avatar.isEmpty();
    case IsMeRole:
        return row.isMe;
    case HasMenuRole:
        return row.hasMenu;
    }
    return {};
}

// Lists the roles a view must read again when a row with the same key changes. `key` itself is not
// compared, but `serverId` is, as it is a separate field. A field added to the row needs a check
// here, or its change goes unreported.
QList<int> GroupMemberRowTraits::changedRoles(const GroupMemberRow &a, const GroupMemberRow &b)
{
    QList<int> roles;
    if (a.isInviteRow != b.isInviteRow)
        roles.append(IsInviteRowRole);
    if (a.serverId != b.serverId)
        roles.append(ServerIdRole);
    if (a.alias != b.alias)
        roles.append(AliasRole);
    if (a.initials != b.initials)
        roles.append(InitialsRole);
    if (a.roleText != b.roleText)
        roles.append(RoleTextRole);
    if (a.statusText != b.statusText)
        roles.append(StatusTextRole);
    if (a.color != b.color)
        roles.append(ColorRole);
    if (a.avatar != b.avatar)
        roles.append({ AvatarRole, HasAvatarRole });
    if (a.isMe != b.isMe)
        roles.append(IsMeRole);
    if (a.hasMenu != b.hasMenu)
        roles.append(HasMenuRole);
    return roles;
}

} // namespace vx
