/*
 * Turns the group profile's route and the store's state into a live profile object, and decides
 * what leaving that profile sends. The connector looks the group up in the contact list by server
 * id, builds an entity from it, and hands the entity to the profile at construction and again on
 * each view model change. It also observes the nested navigator: when its route is covered, popped
 * or removed, it asks the profile to save. The save and the visible rows come from two plain
 * functions that depend on their arguments alone, so both can be checked without a store or a
 * window.
 */
#include "ui/connectors/group_profile_connectors.h"

#include "context/contact_functions.h"
#include "l10n/s.h"
#include "ui/connectors/group_profile_values.h"
#include "ui/connectors/start_connectors.h"
#include "ui/dialogs/wheel_picker.h"
#include "ui/elements/contact_rows.h"

#include <QFile>
#include <QVariantMap>

namespace vx {

using namespace group_values;

// `bool(...)` is spelled out because std::function converts to bool only explicitly, and a
// function argument is not such a context. `deleteGroup` is reported as "delete", not under its
// field name.
QStringList GroupEditorActions::filledMembers() const
{
    QStringList names;
    const auto add = [&names](bool set, const char *name) {
        if (set)
            names.append(QString::fromLatin1(name));
    };
    add(bool(addMembers), "addMembers");
    add(bool(deleteInvites), "deleteInvites");
    add(bool(inviteContact), "inviteContact");
    add(bool(deleteGroup), "delete");
    add(bool(update), "update");
    add(bool(updateInfo), "updateInfo");
    add(bool(deleteAvatar), "deleteAvatar");
    add(bool(leave), "leave");
    add(bool(deleteMembers), "deleteMembers");
    add(bool(addModerators), "addModerators");
    add(bool(deleteModerators), "deleteModerators");
    add(bool(delegateOwner), "delegateOwner");
    add(bool(loadTemporaryContacts), "loadTemporaryContacts");
    return names;
}

// Compares the edits with the stored values. Without membership or changes the plan stays at its
// defaults, which send nothing. An emptied name falls back to the stored one: stored "Team" and
// edited "" give alias "Team", so it is no rename.
GroupSavePlan groupSavePlan(const GroupSaveInputs &in)
{
    GroupSavePlan plan;
    if (!in.isMember || !in.hasChanges)
        return plan;
    const bool avatarUnchanged = in.avatar == in.storedAvatar;
    plan.avatar = avatarUnchanged ? in.storedAvatar : in.avatar;
    // A removed picture differs from the stored one but has no value, so it counts as a deletion
    // through `isDeleted` and not as an update.
    const bool avatarUpdate = !avatarUnchanged && in.avatar.has_value();
    const bool avatarDelete = !avatarUnchanged && in.isDeleted;
    plan.alias = in.alias.isEmpty() ? in.storedAlias : in.alias;
    const bool renamed = plan.alias != in.storedAlias;
    // A group without a stored lifetime has none: picking "never" there is no change.
    plan.storeLifetime = in.storedLifetime.value_or(0) != in.lifetime;
    if (in.own == MemberType::MEMBER) {
        plan.updateLocally = avatarUpdate || avatarDelete || renamed || plan.storeLifetime;
    } else {
        // Both can be set at once: removing the picture and renaming the group in one visit asks
        // for a deletion and an update.
        plan.deleteAvatarOnServer = avatarDelete;
        plan.updateOnServer = avatarUpdate || renamed;
    }
    return plan;
}

// The first flag of a row is true where it starts a block, the second where it ends one. A
// member's collapsed view gives notifications (true, false) and all settings (false, true), one
// block of two; without membership the settings row stands alone as (true, true). A new row must
// keep its neighbours' flags in step.
QList<ProfileRow> groupProfileRows(bool isInvite, bool isMember, bool expanded,
                                   bool hasCustomBackground, bool editable)
{
    using namespace profile_rows;
    QList<ProfileRow> rows;
    if (isInvite) {
        rows.append({ group_rows::kAccept, true, true });
        rows.append({ group_rows::kReject, true, true });
        return rows;
    }
    if (isMember)
        rows.append({ kNotifications, true, expanded });
    if (!expanded)
        rows.append({ kAllChatSettings, !isMember, true });
    if (expanded) {
        rows.append({ kSetBackground, true, !hasCustomBackground });
        if (hasCustomBackground)
            rows.append({ kDeleteBackground, false, true });
        rows.append({ kLifetime, true, !isMember });
        if (isMember)
            rows.append({ kClearHistory, false, true });
        if (editable)
            rows.append({ group_rows::kLeave, true, true });
    }
    return rows;
}

// --- GroupProfileConnector

GroupProfileConnector::GroupProfileConnector(AppStore *store, ProfileParams params,
                                             Navigator *nested, quint64 routeId, Dependencies d,
                                             QObject *parent)
    : VX_CONNECTOR(GroupProfileViewModel)(store, parent)
    , _params(std::move(params))
    , _nested(nested)
    , _routeId(routeId)
{
    // Comes before entity() is called below, since that reads viewModel().
    connectToStore();
    d.updateConversationState = _params.updateConversationState;
    // The callbacks below can run after the navigator is gone, so they hold a guarded pointer and
    // then do nothing. Each default is set only where the caller left the callback empty.
    const QPointer<Navigator> navigator = nested;
    if (!d.openMessagesSearch)
        d.openMessagesSearch = [navigator](MessagesSearchParams params) {
            if (navigator)
                navigator->pushNamed(QStringLiteral("/messagesSearch"), std::any(params));
        };
    if (!d.window.openContactProfile)
        d.window.openContactProfile = [navigator](ContactState contact) {
            if (navigator)
                navigator->pushNamed(QStringLiteral("/contactProfile"),
                                     std::any(ProfileParams { .contact = contact }));
        };
    if (!d.window.close) {
        const quint64 id = routeId;
        d.window.close = [navigator, id] {
            removeRouteLater(navigator, id);
        };
    }
    _profile = new GroupProfileState(entity(), std::move(d), this);
    _profile->start();
    if (_nested)
        _nested->addObserver(this);
    connect(this, &ConnectorBase::viewModelChanged, this, [this] { _profile->update(entity()); });
}

// The navigator keeps a pointer to this observer, so it has to be withdrawn here. `_nested` is
// null if the navigator went first.
GroupProfileConnector::~GroupProfileConnector()
{
    if (_nested)
        _nested->removeObserver(this);
}

GroupProfileViewModel GroupProfileConnector::factory(const AppState &state) const
{
    return { .user = state.user, .contactList = state.contactList, .common = state.common };
}

// Built afresh on each call. A group no longer in the contact list leaves `group` empty, and the
// member ids are then empty too.
GroupProfileState::Entity GroupProfileConnector::entity() const
{
    const GroupProfileViewModel &vm = viewModel();
    GroupProfileState::Entity e;
    if (const std::optional<ContactRef> found = vm.contactList.findById(_params.contact.serverId))
        e.group = **found;
    const QStringList ids = groupMemberIds(e.group, vm.user.serverId);
    for (const ContactRef &member : buildContactsByIds(vm.user, vm.contactList.allContacts(), ids))
        e.members.append(*member);
    e.isMember = isGroupMember(e.group, vm.user.serverId);
    e.user = vm.user;
    e.contactList = vm.contactList;
    e.connectionStatus = vm.common.connectionStatus;
    return e;
}

void GroupProfileConnector::close()
{
    removeRouteLater(_nested, _routeId);
}

// `previous` is the route being covered; pushes on top of other routes are ignored.
void GroupProfileConnector::didPush(const Route &, const Route *previous)
{
    if (previous && previous->id == _routeId)
        _profile->saveProfile();
}

void GroupProfileConnector::didPop(const Route &route, const Route *)
{
    // Left by the back arrow or by a pop: the edits go out as when another page covers it.
    if (route.id == _routeId)
        _profile->saveProfile();
}

// Covers a route taken out without a pop. A repeated save is harmless, as the first one clears the
// profile's change flag.
void GroupProfileConnector::didRemove(const Route &route, const Route *)
{
    if (route.id == _routeId)
        _profile->saveProfile();
}

} // namespace vx
