// The group profile's state: its entity, header, tabs and members with their menus.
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

// --- GroupProfileState

GroupProfileState::GroupProfileState(Entity entity, Inputs inputs, QObject *parent)
    : QObject(parent)
    , _entity(std::move(entity))
    , _inputs(std::move(inputs))
    , _header(new ProfileHeaderState(_inputs.restore, this))
    , _tabs(new ProfileTabs(this))
    , _members(new GroupMembersModel(this))
{
    // The id is kept apart from the entity: update() fills it only while it is empty, so a later
    // entity without a group does not clear it.
    if (_entity.group)
        _groupId = _entity.group->serverId;
    // Has to come before refreshHeader(), which hands _alias on to the header.
    resetModel();
    ProfileHeaderState::Hooks hooks;
    if (_inputs.images) {
        // The picker may answer after the header is gone, so the callback holds it weakly. The
        // picker itself is shared with the hook and lives at least as long as the hook does.
        const QPointer<ProfileHeaderState> header = _header;
        const std::shared_ptr<ProfileImagePicker> images = _inputs.images;
        hooks.pickAvatar = [header, images] {
            images->pickAvatar([header](QByteArray bytes) {
                if (header)
                    header->uploadAvatar(std::move(bytes));
            });
        };
    }
    _header->setHooks(std::move(hooks));
    refreshHeader();
    _lifetime = lifetimeFromSeconds(storedLifetime());

    const ContactProfileCallbacks &c = _inputs.callbacks;
    const QString chatId = _groupId;
    // Builds one loader for a message type. Without the callback it returns an empty function, not
    // a wrapper around one, so that a missing loader can still be told by testing it. Each loader
    // owns copies of the callbacks and the chat id and never reaches back into this object.
    auto media = [c, chatId](MessageType type, bool quoted) -> ProfileTabs::Loader {
        if (!c.loadMediaMessages)
            return {};
        return [c, chatId, type, quoted](std::function<void(ProfileTabs::Messages)> onSuccess) {
            c.loadMediaMessages(chatId, type, quoted, std::move(onSuccess));
        };
    };
    ProfileTabs::Sources sources;
    sources.loadMediaMessages = media(MessageType::MEDIA, true);
    sources.loadVoiceMessages = media(MessageType::VOICE, false);
    sources.loadFileMessages = media(MessageType::FILE, false);
    if (c.loadMessagesWithLinks)
        sources.loadMessagesWithLinks = [c, chatId](std::function<void(ProfileTabs::Messages)> f) {
            c.loadMessagesWithLinks(chatId, std::move(f));
        };
    sources.reloadMediaCache = c.loadMediaContent;
    sources.markContentExpired = c.markContentExpired;
    _tabs->setSources(std::move(sources));
    // Set directly, with no signal: this is the starting value against which setTabCount() later
    // compares.
    _tabCount = int(tabTitles().size());
    rebuildMembers();
}

void GroupProfileState::start()
{
    // A member has the group fetched anew, and the contacts are asked for once the answer is in.
    // For anybody else the members already in the entity are all there is, so only the unknown
    // ones among them are requested.
    if (!_entity.group)
        return;
    if (_entity.isMember) {
        loadGroupInfo();
        return;
    }
    QStringList ids;
    for (const ContactState &member : _entity.members)
        ids.append(member.serverId);
    loadTempContacts(ids);
}

void GroupProfileState::update(Entity entity)
{
    // _alias and _modelAvatar are left alone, so an edit under way survives a new entity. The
    // entity must be in place before the calls below, as the header, the rows and the tab titles
    // are all computed from it.
    _entity = std::move(entity);
    if (_entity.group && _groupId.isEmpty())
        _groupId = _entity.group->serverId;
    refreshHeader();
    rebuildMembers();
    setTabCount();
    Q_EMIT changed();
}

void GroupProfileState::loadGroupInfo()
{
    if (!_inputs.editor.updateInfo)
        return;
    // Both callbacks may run after the profile was closed, hence the weak pointer, tested again
    // inside each handler.
    const QPointer<GroupProfileState> self = this;
    _inputs.editor.updateInfo(
        [self](ContactState refreshed) {
            if (!self)
                return;
            // The order matters: resetModel() reads the alias from the new group and drops an
            // edited one, while refreshHeader() passes on _headerActions, which
            // profileHeaderActions() withholds until _isExisting is true.
            self->_isLoaded = true;
            self->_isExisting = true;
            self->_entity.group = refreshed;
            self->resetModel();
            self->_headerActions = ProfileHeaderActions {
                .onChangeAliasHandler =
                    [self](QString alias) {
                        if (self)
                            self->onChangeAlias(std::move(alias));
                    },
                .onChangeAvatarHandler =
                    [self](std::optional<QByteArray> avatar, std::optional<QString> avatarId,
                           bool isDeleted, bool isRestored) {
                        if (self)
                            self->onChangeAvatar(std::move(avatar), std::move(avatarId), isDeleted,
                                                 isRestored);
                    },
            };
            // Members and invitees sit in two lists of the group's info, and contacts are wanted
            // for both.
            QStringList ids = groupInfoList(refreshed, "members");
            ids.append(groupInfoList(refreshed, "invites"));
            self->loadTempContacts(ids);
            self->_lifetime = lifetimeFromSeconds(self->storedLifetime());
            self->refreshHeader();
            self->rebuildMembers();
            Q_EMIT self->changed();
        },
        [self] {
            if (!self)
                return;
            // A failed load only ends the waiting. _isExisting stays as it was; if it is false,
            // info() now changes from the member count to the text for a deleted chat.
            self->_isLoaded = true;
            Q_EMIT self->changed();
        });
}

void GroupProfileState::loadTempContacts(const QStringList &ids)
{
    if (!_inputs.editor.loadTemporaryContacts)
        return;
    // Known contacts and repeated ids are dropped: for a, b, b with a already known, only b is
    // requested. When nothing remains, no request is made.
    QStringList unknown;
    for (const QString &id : ids)
        if (!isKnownContact(id, _entity.user.serverId, _entity.contactList)
            && !unknown.contains(id))
            unknown.append(id);
    if (!unknown.isEmpty())
        _inputs.editor.loadTemporaryContacts(unknown);
}

void GroupProfileState::resetModel()
{
    _alias = _entity.group ? _entity.group->alias : QString();
    // With no edited avatar, avatar() falls back to the one stored in the group.
    _modelAvatar.reset();
}

void GroupProfileState::refreshHeader()
{
    // The header holds its own copy of these inputs, so this has to run again after the entity,
    // the model or _headerActions was replaced from here.
    ProfileHeaderInputs in;
    in.id = _groupId;
    in.alias = _alias;
    in.avatar = avatar();
    if (_entity.group)
        in.avatarId = infoText(*_entity.group, "avatarId");
    in.isGroup = true;
    _header->setInputs(in);
    _header->setActions(profileHeaderActions());
}

std::optional<QByteArray> GroupProfileState::avatar() const
{
    // A deletion outranks an edited avatar, and an edited one outranks the stored one. An edit
    // that carries no bytes and no deletion therefore shows the stored avatar again.
    if (_isDeleted)
        return std::nullopt;
    if (_modelAvatar)
        return _modelAvatar;
    return _entity.group ? _entity.group->avatar : std::nullopt;
}

bool GroupProfileState::isInvite() const
{
    return _entity.group && _entity.group->isInvite();
}

bool GroupProfileState::isNewInvite() const
{
    // isInvite() is false without a group, so it has to be tested before the group is
    // dereferenced.
    return isInvite() && _entity.group->type != ContactType::INVITE_GROUP_ARCHIVED;
}

std::optional<MemberType> GroupProfileState::userStatus() const
{
    if (!_entity.group || !_isExisting || !_entity.isMember)
        return std::nullopt;
    // The last argument says whether the person is a known contact; for the user it is simply
    // true, where the member rows look it up.
    return memberStatusOf(*_entity.group, _entity.user.serverId, true);
}

std::optional<ProfileHeaderActions> GroupProfileState::profileHeaderActions() const
{
    if (!_entity.group || !_isExisting || !_entity.isMember)
        return std::nullopt;
    return _headerActions;
}

QString GroupProfileState::info() const
{
    // The count is also shown while the load is still running, so the deleted text cannot flash up
    // before the answer. With five members and no answer yet, the text ends in ": 5".
    if ((_entity.group && _isExisting) || !_isLoaded)
        return S::groupChatMembersAmount() + QStringLiteral(": ")
            + QString::number(_entity.members.size());
    return S::deletedChatMessage();
}

bool GroupProfileState::hasNotifications() const
{
    // Without a group, or without a stored option, notifications count as on.
    return !(_entity.group && optionOf(*_entity.group, "isMuted"));
}

bool GroupProfileState::hasCustomBackground() const
{
    // The file's presence is the setting, looked up on disk at each call. Both parts of the path
    // must be known first.
    return !_inputs.databaseDirectory.isEmpty() && !_groupId.isEmpty()
        && QFile::exists(chatBackgroundPath(_inputs.databaseDirectory, _groupId));
}

std::optional<qint64> GroupProfileState::storedLifetime() const
{
    if (!_entity.group)
        return std::nullopt;
    return secondsOf(_entity.group->getOptionsOrDefault("messagesLifetimeDuration"));
}

QString GroupProfileState::leaveText() const
{
    // A missing status never equals OWNER, so anyone whose role is unknown gets the text for
    // leaving.
    return userStatus() == MemberType::OWNER ? S::removeGroupButton() : S::leaveButton();
}

QList<ProfileRow> GroupProfileState::rows() const
{
    return groupProfileRows(isInvite(), _entity.isMember, _isSettingsExpanded,
                            hasCustomBackground(), isEditable());
}

QVariantList GroupProfileState::rowsForView() const
{
    QVariantList rows;
    // The local list hides the method of the same name, hence this->.
    for (const ProfileRow &row : this->rows())
        rows.append(QVariantMap { { QStringLiteral("row"), row.row },
                                  { QStringLiteral("isFirst"), row.isFirst },
                                  { QStringLiteral("isLast"), row.isLast } });
    return rows;
}

QVariantList GroupProfileState::bottomButtons() const
{
    // An archived invite is not a new one and does get the buttons.
    if (isNewInvite())
        return {};
    return { button(QStringLiteral("search"), QStringLiteral("search_24")),
             button(QStringLiteral("chat"), QStringLiteral("message_24")) };
}

QStringList GroupProfileState::tabTitles() const
{
    if (isNewInvite())
        return { S::members() };
    return { S::members(), S::profileTabTitleMedia(), S::profileTabTitleVoice(),
             S::profileTabTitleFiles(), S::profileTabTitleLinks() };
}

void GroupProfileState::setTabCount()
{
    // Comparing sizes is enough, because there are just two sets of titles, with one and with five
    // entries. Another set of five would need a comparison of the titles themselves.
    const int count = int(tabTitles().size());
    if (count == _tabCount)
        return;
    // Another set of tabs: the bar starts again on its first tab.
    _tabCount = count;
    Q_EMIT tabTitlesChanged();
    if (_currentTab != 0) {
        _currentTab = 0;
        Q_EMIT currentTabChanged();
    }
}

void GroupProfileState::selectTab(int index)
{
    // The limit is the last count announced by setTabCount(), so a new invite accepts index 0
    // only. Choosing the current tab again sends no signal but still reaches the page: index 3
    // selects page 2 each time.
    if (index < 0 || index >= _tabCount)
        return;
    if (index != _currentTab) {
        _currentTab = index;
        Q_EMIT currentTabChanged();
    }
    // The members tab loads nothing; the others are the frame's four pages.
    if (index > 0)
        _tabs->select(index - 1);
}

void GroupProfileState::rebuildMembers()
{
    std::vector<GroupMemberRow> rows;
    // _keys maps a row's key to an index in _entity.members, so this method must run after every
    // replacement of _entity, or the menus would act on the wrong member.
    _keys.clear();
    const std::optional<MemberType> own = userStatus();
    // The invite row comes first and is not entered in _keys, so memberByKey() finds nobody for it
    // and it has no member menu.
    if (_entity.group && _isExisting && canAddMembers(own)) {
        GroupMemberRow invite;
        invite.key = QStringLiteral("invite");
        invite.isInviteRow = true;
        invite.alias = S::groupChatInviteToChatButton();
        rows.push_back(invite);
    }
    QHash<QString, int> seen;
    for (int i = 0; i < _entity.members.size(); ++i) {
        const ContactState &member = _entity.members[i];
        // Keys must differ even when an id is listed twice: the id u7 gives u7 for the first row
        // and u7#2 for the second.
        const int n = ++seen[member.serverId];
        GroupMemberRow row;
        row.key = n == 1 ? member.serverId : member.serverId + QStringLiteral("#%1").arg(n);
        row.serverId = member.serverId;
        row.alias = member.alias;
        row.initials = member.collapsedAlias();
        row.color = member.color.value_or(0);
        row.avatar = member.avatar.value_or(QByteArray());
        row.isMe = member.serverId == _entity.user.serverId;
        // Only the user's own row reflects the state of this device's connection.
        const bool showOffline
            = row.isMe && _entity.connectionStatus != ConnectionStatus::CONNECTED;
        row.statusText = statusInfoText(member, showOffline);
        if (_entity.group) {
            const MemberType status = memberStatusOf(
                *_entity.group, member.serverId,
                isKnownContact(member.serverId, _entity.user.serverId, _entity.contactList));
            row.roleText = SelectableContactState::roleTextOf(status);
        }
        // This is the index in the entity, not in the list: with an invite row on top, member 0
        // stands in row 1.
        _keys.insert(row.key, i);
        row.hasMenu = false;
        rows.push_back(row);
    }
    // memberActions() finds the member through _keys, so the menu flags are set after the map is
    // filled.
    for (GroupMemberRow &row : rows)
        if (!row.isInviteRow)
            row.hasMenu = !memberActions(row.key).isEmpty();
    _members->update(std::move(rows));
}

const ContactState *GroupProfileState::memberByKey(const QString &key) const
{
    const auto found = _keys.constFind(key);
    // Between a new entity and rebuildMembers() the map still describes the old members, so an
    // index may lie past the end. The returned pointer is good only until _entity.members changes.
    if (found == _keys.cend() || *found < 0 || *found >= _entity.members.size())
        return nullptr;
    return &_entity.members[*found];
}

QStringList GroupProfileState::memberActions(const QString &key) const
{
    QStringList ids;
    const ContactState *member = memberByKey(key);
    if (!member || !_entity.group)
        return ids;
    // The row's menu flag, the menu shown and the check before a command runs all come from this
    // one list, so they follow the same rules.
    MemberMenuInputs in;
    in.editable = isEditable();
    in.own = userStatus();
    in.status = memberStatusOf(
        *_entity.group, member->serverId,
        isKnownContact(member->serverId, _entity.user.serverId, _entity.contactList));
    in.isMe = member->serverId == _entity.user.serverId;
    // One flag for the whole group: a running invitation affects the menu of each member, not just
    // the one invited.
    in.isInviting = _isInviting;
    // The list's entry decides: the row may hold the placeholder of a contact added meanwhile.
    ContactState current = *member;
    if (const std::optional<ContactRef> found = _entity.contactList.findById(member->serverId))
        current = **found;
    in.contactIsPending = current.isInvite() || current.type == ContactType::TEMPORARY;
    // The qualification is needed, since the method memberMenu() would otherwise hide the free
    // function.
    for (const MemberAction action : vx::memberMenu(in))
        ids.append(memberActionId(action));
    return ids;
}

QVariantList GroupProfileState::memberMenu(const QString &key) const
{
    QVariantList entries;
    const QStringList ids = memberActions(key);
    // Used to turn ids back into actions. A new action has to be added here as well, or it would
    // be allowed by runMemberAction() yet absent from the menu. The order shown is that of the
    // ids, not of this list.
    static const QList<MemberAction> all {
        MemberAction::AddUser,         MemberAction::ChangeOwner,  MemberAction::MakeModerator,
        MemberAction::RemoveModerator, MemberAction::GoToChat,     MemberAction::Profile,
        MemberAction::RemoveMember,    MemberAction::RemoveInvite,
    };
    for (const QString &id : ids)
        for (const MemberAction action : all)
            if (memberActionId(action) == id)
                entries.append(button(id, memberActionIcon(action), memberActionText(action)));
    return entries;
}

void GroupProfileState::runMemberAction(const QString &key, const QString &command, bool longPress)
{
    // Only what the menu offers now runs.
    if (!memberActions(key).contains(command))
        return;
    // The check above fails for an unknown key, so the pointer is not null here. The member is
    // copied because the calls below leave this object and may end in update(), which replaces the
    // list it points into.
    const ContactState member = *memberByKey(key);
    const QStringList one { member.serverId };
    const GroupEditorActions &e = _inputs.editor;
    if (command == QLatin1String("addUser")) {
        if (!e.inviteContact)
            return;
        // Set before the rows are rebuilt, as their menu flags depend on it.
        _isInviting = true;
        rebuildMembers();
        Q_EMIT changed();
        const QPointer<GroupProfileState> self = this;
        // The lambda captures nothing on purpose: it is a temporary, gone at the end of this
        // statement, while the coroutine may still be suspended. Parameters are kept in the
        // coroutine's frame. The returned task is dropped, which does not stop the coroutine.
        [](QCoro::Task<> request, QPointer<GroupProfileState> self) -> QCoro::Task<> {
            co_await std::move(request);
            // Cleared however the request ended: a failure must not hide "Add user" for good.
            if (self && self->_isInviting) {
                self->_isInviting = false;
                self->rebuildMembers();
                Q_EMIT self->changed();
            }
        }(e.inviteContact(member.serverId, {}), self);
    } else if (command == QLatin1String("changeOwner")) {
        // Handing over the group takes a long press; a short one only shows the hint.
        if (!longPress) {
            if (_inputs.dialogs)
                _inputs.dialogs->toast(S::holdToDelegateOwner());
            return;
        }
        if (e.delegateOwner)
            e.delegateOwner(member.serverId);
    } else if (command == QLatin1String("makeModerator")) {
        if (e.addModerators)
            e.addModerators(one);
    } else if (command == QLatin1String("removeModerator")) {
        if (e.deleteModerators)
            e.deleteModerators(one);
    } else if (command == QLatin1String("goToChat")) {
        if (_inputs.actions.selectContact) {
            // The contact list's entry is preferred here too, with the member's own record as the
            // fallback.
            ContactState current = member;
            if (const std::optional<ContactRef> found
                = _entity.contactList.findById(member.serverId))
                current = **found;
            _inputs.actions.selectContact(current, std::nullopt);
        }
    } else if (command == QLatin1String("profile")) {
        if (_inputs.window.openContactProfile)
            _inputs.window.openContactProfile(member);
    } else if (command == QLatin1String("removeMember")) {
        if (e.deleteMembers)
            e.deleteMembers(one);
    } else if (command == QLatin1String("removeInvite")) {
        if (e.deleteInvites)
            e.deleteInvites(one);
    }
}

void GroupProfileState::inviteToChat()
{
    // The same conditions as for the invite row are checked again, as they may have changed since
    // the row was built.
    if (!_entity.group || !_isExisting || !canAddMembers(userStatus())
        || !_inputs.window.selectMembers)
        return;
    SelectMembersParams params;
    // Members and invitees alike are left out of the choice.
    for (const ContactState &member : _entity.members)
        params.presentIds.append(member.serverId);
    const QPointer<GroupProfileState> self = this;
    params.onSelected = [self](QList<ContactState> chosen) {
        if (self)
            self->onMembersSelected(std::move(chosen));
    };
    _inputs.window.selectMembers(std::move(params));
}

void GroupProfileState::onMembersSelected(QList<ContactState> chosen)
{
    QStringList ids;
    for (const ContactState &contact : chosen)
        ids.append(contact.serverId);
    // An empty choice counts as a cancel: the profile stays open and its edits are not sent yet.
    if (ids.isEmpty())
        return;
    if (_inputs.editor.addMembers)
        _inputs.editor.addMembers(ids);
    // The profile closes after a choice; what was edited goes out first.
    saveProfile();
    if (_inputs.window.close)
        _inputs.window.close();
}

void GroupProfileState::onChangeAlias(QString alias)
{
    // Only noted here; nothing is sent until the profile is saved.
    _alias = std::move(alias);
    _hasChanges = true;
}

void GroupProfileState::onChangeAvatar(std::optional<QByteArray> avatar,
                                       std::optional<QString> avatarId, bool isDeleted,
                                       bool isRestored)
{
    // All four values are replaced together, so a later choice also undoes an earlier deletion:
    // after a delete, a new picture arrives with isDeleted false and avatar() shows it.
    _modelAvatar = std::move(avatar);
    _editedAvatarId = std::move(avatarId);
    _isDeleted = isDeleted;
    _isRestored = isRestored;
    _hasChanges = true;
}

} // namespace vx
