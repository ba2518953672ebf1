#include "ui/connectors/group_profile_connectors.h"

#include "context/contact_functions.h"
#include "l10n/s.h"
#include "ui/connectors/start_connectors.h"
#include "ui/dialogs/wheel_picker.h"
#include "ui/elements/contact_rows.h"

#include <QFile>
#include <QVariantMap>

namespace vx {

namespace {

std::optional<qint64> secondsOf(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number())
        return qint64(value.get<double>());
    return std::nullopt;
}

bool optionOf(const ContactState &contact, const char *key)
{
    const Json value = contact.getOptionsOrDefault(key, false);
    return value.is_boolean() && value.get<bool>();
}

std::optional<QString> infoText(const ContactState &contact, const char *key)
{
    const Json value = contact.getInfoOrDefault(key);
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return std::nullopt;
}

QVariantMap button(const QString &command, const QString &icon, const QString &title = {})
{
    return { { QStringLiteral("command"), command },
             { QStringLiteral("icon"), icon },
             { QStringLiteral("title"), title } };
}

// The group as the service's update takes it.
ChatDO chatModelOf(const ContactState &group, QString alias, std::optional<QByteArray> avatar)
{
    ChatDO chat;
    chat.serverId = group.serverId;
    chat.admin = infoText(group, "admin");
    chat.alias = std::move(alias);
    chat.members = groupInfoList(group, "members");
    chat.moderators = groupInfoList(group, "moderators");
    chat.invites = groupInfoList(group, "invites");
    chat.avatarRefId = infoText(group, "avatarId");
    chat.avatar = std::move(avatar);
    return chat;
}

} // namespace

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

GroupSavePlan groupSavePlan(const GroupSaveInputs &in)
{
    GroupSavePlan plan;
    if (!in.isMember || !in.hasChanges)
        return plan;
    const bool avatarUnchanged = in.avatar == in.storedAvatar;
    plan.avatar = avatarUnchanged ? in.storedAvatar : in.avatar;
    const bool avatarUpdate = !avatarUnchanged && in.avatar.has_value();
    const bool avatarDelete = !avatarUnchanged && in.isDeleted;
    plan.alias = in.alias.isEmpty() ? in.storedAlias : in.alias;
    const bool renamed = plan.alias != in.storedAlias;
    // A group without a stored lifetime has none: picking "never" there is no change.
    plan.storeLifetime = in.storedLifetime.value_or(0) != in.lifetime;
    if (in.own == MemberType::MEMBER) {
        plan.updateLocally = avatarUpdate || avatarDelete || renamed || plan.storeLifetime;
    } else {
        plan.deleteAvatarOnServer = avatarDelete;
        plan.updateOnServer = avatarUpdate || renamed;
    }
    return plan;
}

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

// --- GroupProfileState

GroupProfileState::GroupProfileState(Entity entity, Inputs inputs, QObject *parent)
    : QObject(parent)
    , _entity(std::move(entity))
    , _inputs(std::move(inputs))
    , _header(new ProfileHeaderState(_inputs.restore, this))
    , _tabs(new ProfileTabs(this))
    , _members(new GroupMembersModel(this))
{
    if (_entity.group)
        _groupId = _entity.group->serverId;
    resetModel();
    ProfileHeaderState::Hooks hooks;
    if (_inputs.images) {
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
    _tabCount = int(tabTitles().size());
    rebuildMembers();
}

void GroupProfileState::start()
{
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
    const QPointer<GroupProfileState> self = this;
    _inputs.editor.updateInfo(
        [self](ContactState refreshed) {
            if (!self)
                return;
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
            self->_isLoaded = true;
            Q_EMIT self->changed();
        });
}

void GroupProfileState::loadTempContacts(const QStringList &ids)
{
    if (!_inputs.editor.loadTemporaryContacts)
        return;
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
    _modelAvatar.reset();
}

void GroupProfileState::refreshHeader()
{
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
    return isInvite() && _entity.group->type != ContactType::INVITE_GROUP_ARCHIVED;
}

std::optional<MemberType> GroupProfileState::userStatus() const
{
    if (!_entity.group || !_isExisting || !_entity.isMember)
        return std::nullopt;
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
    if ((_entity.group && _isExisting) || !_isLoaded)
        return S::groupChatMembersAmount() + QStringLiteral(": ")
            + QString::number(_entity.members.size());
    return S::deletedChatMessage();
}

bool GroupProfileState::hasNotifications() const
{
    return !(_entity.group && optionOf(*_entity.group, "isMuted"));
}

bool GroupProfileState::hasCustomBackground() const
{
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
    for (const ProfileRow &row : this->rows())
        rows.append(QVariantMap { { QStringLiteral("row"), row.row },
                                  { QStringLiteral("isFirst"), row.isFirst },
                                  { QStringLiteral("isLast"), row.isLast } });
    return rows;
}

QVariantList GroupProfileState::bottomButtons() const
{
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
    _keys.clear();
    const std::optional<MemberType> own = userStatus();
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
        const int n = ++seen[member.serverId];
        GroupMemberRow row;
        row.key = n == 1 ? member.serverId : member.serverId + QStringLiteral("#%1").arg(n);
        row.serverId = member.serverId;
        row.alias = member.alias;
        row.initials = member.collapsedAlias();
        row.color = member.color.value_or(0);
        row.avatar = member.avatar.value_or(QByteArray());
        row.isMe = member.serverId == _entity.user.serverId;
        const bool showOffline
            = row.isMe && _entity.connectionStatus != ConnectionStatus::CONNECTED;
        row.statusText = statusInfoText(member, showOffline);
        if (_entity.group) {
            const MemberType status = memberStatusOf(
                *_entity.group, member.serverId,
                isKnownContact(member.serverId, _entity.user.serverId, _entity.contactList));
            row.roleText = SelectableContactState::roleTextOf(status);
        }
        _keys.insert(row.key, i);
        row.hasMenu = false;
        rows.push_back(row);
    }
    for (GroupMemberRow &row : rows)
        if (!row.isInviteRow)
            row.hasMenu = !memberActions(row.key).isEmpty();
    _members->update(std::move(rows));
}

const ContactState *GroupProfileState::memberByKey(const QString &key) const
{
    const auto found = _keys.constFind(key);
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
    MemberMenuInputs in;
    in.editable = isEditable();
    in.own = userStatus();
    in.status = memberStatusOf(
        *_entity.group, member->serverId,
        isKnownContact(member->serverId, _entity.user.serverId, _entity.contactList));
    in.isMe = member->serverId == _entity.user.serverId;
    in.isInviting = _isInviting;
    // The list's entry decides: the row may hold the placeholder of a contact added meanwhile.
    ContactState current = *member;
    if (const std::optional<ContactRef> found = _entity.contactList.findById(member->serverId))
        current = **found;
    in.contactIsPending = current.isInvite() || current.type == ContactType::TEMPORARY;
    for (const MemberAction action : vx::memberMenu(in))
        ids.append(memberActionId(action));
    return ids;
}

QVariantList GroupProfileState::memberMenu(const QString &key) const
{
    QVariantList entries;
    const QStringList ids = memberActions(key);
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
    const ContactState member = *memberByKey(key);
    const QStringList one { member.serverId };
    const GroupEditorActions &e = _inputs.editor;
    if (command == QLatin1String("addUser")) {
        if (!e.inviteContact)
            return;
        _isInviting = true;
        rebuildMembers();
        Q_EMIT changed();
        const QPointer<GroupProfileState> self = this;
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
    if (!_entity.group || !_isExisting || !canAddMembers(userStatus())
        || !_inputs.window.pickMembers)
        return;
    QStringList present;
    for (const ContactState &member : _entity.members)
        present.append(member.serverId);
    const QPointer<GroupProfileState> self = this;
    _inputs.window.pickMembers(present, [self](QStringList ids) {
        if (self)
            self->onMembersSelected(std::move(ids));
    });
}

void GroupProfileState::onMembersSelected(QStringList ids)
{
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
    _alias = std::move(alias);
    _hasChanges = true;
}

void GroupProfileState::onChangeAvatar(std::optional<QByteArray> avatar,
                                       std::optional<QString> avatarId, bool isDeleted,
                                       bool isRestored)
{
    _modelAvatar = std::move(avatar);
    _editedAvatarId = std::move(avatarId);
    _isDeleted = isDeleted;
    _isRestored = isRestored;
    _hasChanges = true;
}

void GroupProfileState::setNotifications(bool on)
{
    if (_isMuteToggling || on == hasNotifications() || !_inputs.actions.toggleMute
        || !_entity.group)
        return;
    _isMuteToggling = true;
    Q_EMIT changed();
    const QPointer<GroupProfileState> self = this;
    _inputs.actions.toggleMute({ *_entity.group }, [self] {
        if (!self)
            return;
        self->_isMuteToggling = false;
        Q_EMIT self->changed();
    });
}

void GroupProfileState::expandSettings()
{
    _isSettingsExpanded = !_isSettingsExpanded;
    Q_EMIT changed();
}

void GroupProfileState::showLifetimePicker()
{
    if (!isEditable() || !_inputs.dialogs)
        return;
    const QPointer<GroupProfileState> self = this;
    auto picked = std::make_shared<LifetimePeriod>(_lifetime);
    auto *picker = new WheelPicker(
        { { .from = 0, .to = 30, .step = 1, .suffix = S::timeUnitDay(), .value = _lifetime[0] },
          { .from = 0, .to = 23, .step = 1, .suffix = S::timeUnitHour(), .value = _lifetime[1] } },
        { .onChanged =
              [picked](QList<int> values) {
                  if (values.size() >= 2)
                      *picked = { values[0], values[1], 0 };
              },
          .onAccept =
              [self, picked](QList<int>) {
                  if (self)
                      self->setLifetime(lifetimeSeconds(*picked));
              },
          .onCancel =
              [] {
              } },
        this);
    connect(picker, &WheelPicker::finishedChanged, picker, &QObject::deleteLater);
    _inputs.dialogs->showPicker(picker);
}

void GroupProfileState::setLifetime(qint64 seconds)
{
    _lifetime = lifetimeFromSeconds(seconds);
    Q_EMIT changed();
    clearHistoryHandler(false);
}

void GroupProfileState::clearHistory()
{
    if (!isEditable() || !_inputs.dialogs)
        return;
    const QPointer<GroupProfileState> self = this;
    _inputs.dialogs->confirm(S::confirmClearHistory(), {}, S::clearButton(), 3,
                             [self](std::function<void()> done) {
                                 if (self)
                                     self->clearHistoryHandler(true);
                                 done();
                             });
}

void GroupProfileState::clearHistoryHandler(bool clearAll)
{
    if (clearAll) {
        if (_inputs.actions.clearHistory)
            _inputs.actions.clearHistory(_groupId, 0);
        _tabs->emptyAll();
        return;
    }
    const qint64 duration = durationInSeconds();
    if (storedLifetime().value_or(0) == duration)
        return;
    if (duration > 0) {
        // Stored first: older messages never go without the lifetime that deleted them.
        if (_inputs.callbacks.updateClearHistoryDuration)
            _inputs.callbacks.updateClearHistoryDuration(_groupId, duration);
        if (_inputs.actions.clearHistory)
            _inputs.actions.clearHistory(_groupId, duration);
    }
    _hasChanges = true;
}

void GroupProfileState::setBackground()
{
    if (!isEditable() || !_inputs.images || _inputs.databaseDirectory.isEmpty())
        return;
    const QPointer<GroupProfileState> self = this;
    const double ratio = _inputs.windowRatio ? _inputs.windowRatio() : 1.0;
    _inputs.images->pickBackground(ratio, [self](QByteArray bytes) {
        if (!self)
            return;
        QFile file(chatBackgroundPath(self->_inputs.databaseDirectory, self->_groupId));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size()) {
            qWarning().noquote() << "The chat background could not be written:"
                                 << file.errorString();
            return;
        }
        file.close();
        Q_EMIT self->changed();
        if (self->_inputs.updateConversationState)
            self->_inputs.updateConversationState();
    });
}

void GroupProfileState::deleteBackground()
{
    if (!isEditable() || !_inputs.dialogs || !hasCustomBackground())
        return;
    const QPointer<GroupProfileState> self = this;
    _inputs.dialogs->confirm(
        S::chatBackgroundRestoreConfirmationTitle(), S::chatBackgroundRestoreConfirmationSubTitle(),
        S::deleteButton(), 10, [self](std::function<void()> done) {
            if (self) {
                QFile::remove(chatBackgroundPath(self->_inputs.databaseDirectory, self->_groupId));
                Q_EMIT self->changed();
                if (self->_inputs.updateConversationState)
                    self->_inputs.updateConversationState();
            }
            done();
        });
}

void GroupProfileState::leaveOrRemove()
{
    if (!isEditable())
        return;
    const QPointer<GroupProfileState> self = this;
    if (userStatus() == MemberType::OWNER) {
        if (!_inputs.dialogs)
            return;
        _inputs.dialogs->confirm(S::confirmDeleteGroup(_alias), {}, S::removeButton(), 3,
                                 [self](std::function<void()> done) {
                                     if (self && self->userStatus() == MemberType::OWNER) {
                                         if (self->_inputs.editor.deleteGroup)
                                             self->_inputs.editor.deleteGroup();
                                         self->_hasChanges = false;
                                         done();
                                         if (self->_inputs.window.backToSplitView)
                                             self->_inputs.window.backToSplitView();
                                         return;
                                     }
                                     done();
                                 });
        return;
    }
    if (!_inputs.window.showLeaveGroup)
        return;
    _inputs.window.showLeaveGroup([self](bool saveHistory) {
        if (!self)
            return;
        if (self->_inputs.editor.leave)
            self->_inputs.editor.leave(saveHistory);
        self->_hasChanges = false;
    });
}

void GroupProfileState::acceptInvite()
{
    if (!isInvite() || _isAccepting || !_inputs.actions.acceptInvites)
        return;
    _isAccepting = true;
    Q_EMIT changed();
    const QPointer<GroupProfileState> self = this;
    _inputs.actions.acceptInvites({ *_entity.group }, [self] {
        if (!self)
            return;
        // The button takes presses again whatever the answer was.
        self->_isAccepting = false;
        Q_EMIT self->changed();
        self->loadGroupInfo();
    });
}

void GroupProfileState::rejectInvite()
{
    if (isInvite() && _inputs.actions.rejectInvites)
        _inputs.actions.rejectInvites({ *_entity.group }, {});
}

void GroupProfileState::runBottomButton(const QString &command)
{
    if (!_entity.group || isNewInvite())
        return;
    const ContactListActions actions = _inputs.actions;
    const ContactState group = *_entity.group;
    if (command == QLatin1String("search")) {
        if (_inputs.openMessagesSearch)
            _inputs.openMessagesSearch(
                { .chatId = _groupId, .onMessageSelected = [actions, group](MessageState m) {
                     if (actions.selectContact)
                         actions.selectContact(group, m);
                 } });
    } else if (command == QLatin1String("chat")) {
        if (actions.selectContact)
            actions.selectContact(group, std::nullopt);
    }
}

void GroupProfileState::copyId()
{
    if (!_inputs.dialogs)
        return;
    _inputs.dialogs->copyText(_groupId);
    _inputs.dialogs->toast(S::copyToClipboard());
}

void GroupProfileState::localUpdate(const GroupSavePlan &plan, std::optional<QString> avatarId)
{
    if (!_inputs.actions.updateGroupContact || !_entity.group)
        return;
    const ContactState &group = *_entity.group;
    const bool member = userStatus() == MemberType::MEMBER;
    const bool customAlias
        = member && (plan.alias != group.alias || optionOf(group, "customAlias"));
    const bool customAvatar = member
        && (plan.avatar != group.avatar || optionOf(group, "customAvatar")) && !_isRestored;
    _inputs.actions.updateGroupContact(_groupId, plan.alias, customAlias, customAvatar,
                                       durationInSeconds(), plan.avatar,
                                       avatarId ? avatarId : infoText(group, "avatarId"));
}

void GroupProfileState::saveProfile()
{
    if (!_entity.group)
        return;
    GroupSaveInputs in;
    in.own = userStatus();
    in.isMember = _entity.isMember;
    in.hasChanges = _hasChanges;
    in.storedAlias = _entity.group->alias;
    in.alias = _alias;
    in.storedAvatar = _entity.group->avatar;
    in.avatar = avatar();
    in.isDeleted = _isDeleted;
    in.storedLifetime = storedLifetime();
    in.lifetime = durationInSeconds();
    const GroupSavePlan plan = groupSavePlan(in);
    // Once per edit: a second leave sends nothing more.
    _hasChanges = false;
    if (plan.storeLifetime && _inputs.callbacks.updateClearHistoryDuration)
        _inputs.callbacks.updateClearHistoryDuration(_groupId, in.lifetime);
    if (plan.updateLocally)
        localUpdate(plan, _editedAvatarId);
    if (plan.deleteAvatarOnServer && _inputs.editor.deleteAvatar) {
        const ContactListActions actions = _inputs.actions;
        const QString id = _groupId;
        _inputs.editor.deleteAvatar([actions, id] {
            if (actions.changeAvatar)
                actions.changeAvatar(id, std::nullopt, std::nullopt, false);
        });
    }
    if (plan.updateOnServer && _inputs.editor.update) {
        // What the answer applies is fixed now; the profile may be gone by then.
        const ContactListActions actions = _inputs.actions;
        const QString id = _groupId;
        const qint64 lifetime = in.lifetime;
        const std::optional<QString> storedId = infoText(*_entity.group, "avatarId");
        _inputs.editor.update(
            chatModelOf(*_entity.group, plan.alias, plan.avatar),
            [actions, id, plan, lifetime, storedId](std::optional<QString> avatarId) {
                if (actions.updateGroupContact)
                    actions.updateGroupContact(id, plan.alias, false, false, lifetime, plan.avatar,
                                               avatarId ? avatarId : storedId);
            });
    }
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
    connectToStore();
    d.updateConversationState = _params.updateConversationState;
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

GroupProfileConnector::~GroupProfileConnector()
{
    if (_nested)
        _nested->removeObserver(this);
}

GroupProfileViewModel GroupProfileConnector::factory(const AppState &state) const
{
    return { .user = state.user, .contactList = state.contactList, .common = state.common };
}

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

void GroupProfileConnector::didRemove(const Route &route, const Route *)
{
    if (route.id == _routeId)
        _profile->saveProfile();
}

} // namespace vx
