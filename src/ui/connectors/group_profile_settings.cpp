// The group profile's chat-settings rows, its leave and invitation commands, and its save.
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

// toggleMute is given no target value, so a request for the state already shown must be turned
// away here or it would flip the setting. Requests during a running toggle are dropped as well.
void GroupProfileState::setNotifications(bool on)
{
    if (_isMuteToggling || on == hasNotifications() || !_inputs.actions.toggleMute
        || !_entity.group)
        return;
    // Set before the call, so that a completion running at once still ends with the flag cleared.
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
    // Shared by the picker's callbacks and seeded with the current lifetime, so accepting without
    // turning a wheel keeps it whole, including the third part that has no wheel. Any turn sets
    // that part to 0: 2 days and 5 hours become { 2, 5, 0 }.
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
    // The picker is a child of the profile; without this, each finished one would stay until the
    // profile itself is destroyed.
    connect(picker, &WheelPicker::finishedChanged, picker, &QObject::deleteLater);
    _inputs.dialogs->showPicker(picker);
}

// `_lifetime` must be set before the handler runs, because the handler reads it back through
// durationInSeconds().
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
                                 // Called even when the profile is gone, so the dialog still gets
                                 // its completion.
                                 done();
                             });
}

// With `clearAll` the whole history goes: duration 0 is passed, the tabs are emptied, and neither
// the lifetime nor the change flag is touched. Otherwise it applies the lifetime just picked.
void GroupProfileState::clearHistoryHandler(bool clearAll)
{
    if (clearAll) {
        if (_inputs.actions.clearHistory)
            _inputs.actions.clearHistory(_groupId, 0);
        _tabs->emptyAll();
        return;
    }
    const qint64 duration = durationInSeconds();
    // A group without a stored lifetime counts as 0, so choosing 0 there ends here and marks no
    // change.
    if (storedLifetime().value_or(0) == duration)
        return;
    if (duration > 0) {
        // Stored first: older messages never go without the lifetime that deleted them.
        if (_inputs.callbacks.updateClearHistoryDuration)
            _inputs.callbacks.updateClearHistoryDuration(_groupId, duration);
        if (_inputs.actions.clearHistory)
            _inputs.actions.clearHistory(_groupId, duration);
    }
    // A lifetime of 0 reaches only this line: nothing is stored or cleared yet. With 86400 stored
    // and 0 picked, saveProfile() later finds the two different and stores the 0.
    _hasChanges = true;
}

// The picture is written to disk as soon as it is picked and does not wait for saveProfile(), so
// the change flag stays as it is.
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
        // write() returns the number of bytes taken, so a short write counts as a failure just
        // like -1.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size()) {
            qWarning().noquote() << "The chat background could not be written:"
                                 << file.errorString();
            return;
        }
        // Closing flushes the buffered bytes, so whoever reloads the picture on the signals below
        // finds the complete file.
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
                // The path depends on the profile's directory and group id, so nothing is removed
                // once the profile is gone.
                QFile::remove(chatBackgroundPath(self->_inputs.databaseDirectory, self->_groupId));
                Q_EMIT self->changed();
                if (self->_inputs.updateConversationState)
                    self->_inputs.updateConversationState();
            }
            done();
        });
}

// The owner deletes the group after a confirmation; anyone else who can edit gets the leave
// dialog, which also asks whether to keep the history.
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
                                     // The role is read again because it can change while the
                                     // dialog is open; someone who is no longer the owner only
                                     // gets the dialog closed.
                                     if (self && self->userStatus() == MemberType::OWNER) {
                                         if (self->_inputs.editor.deleteGroup)
                                             self->_inputs.editor.deleteGroup();
                                         // Cleared before the navigation below: leaving the route
                                         // calls saveProfile(), which would otherwise send edits
                                         // for a group just deleted.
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
        // For the same reason as after a deletion, edits to a group that is being left are
        // dropped.
        self->_hasChanges = false;
    });
}

// The body dereferences the group with no check of its own, so isInvite() has to be false without
// one. `_isAccepting` keeps a second press from sending the request twice.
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

// Unknown commands do nothing, and so does every command while there is no group or the invitation
// is new.
void GroupProfileState::runBottomButton(const QString &command)
{
    if (!_entity.group || isNewInvite())
        return;
    // Copies, because the search page may report a chosen message after this profile is gone; its
    // callback therefore captures no pointer to the profile.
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

// Writes the contact's local entry. The custom flags are for plain members, whose name and picture
// differ from the service's. They stick: if "customAlias" is already set, a save that changes only
// the lifetime passes true again. A restored picture is not marked custom. Without a new avatar id
// the stored one is kept.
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

// Collects the edits, lets groupSavePlan() decide, then carries the plan out: lifetime first, then
// the local entry, then the requests to the service. May be called repeatedly and without a group.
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
    // Applies to every role; for a plain member the local update below carries the same lifetime
    // again.
    if (plan.storeLifetime && _inputs.callbacks.updateClearHistoryDuration)
        _inputs.callbacks.updateClearHistoryDuration(_groupId, in.lifetime);
    if (plan.updateLocally)
        localUpdate(plan, _editedAvatarId);
    if (plan.deleteAvatarOnServer && _inputs.editor.deleteAvatar) {
        const ContactListActions actions = _inputs.actions;
        const QString id = _groupId;
        // Runs when the deletion completes and works on copies, so the local picture is cleared
        // even if the profile has been destroyed meanwhile.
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
                // Both custom flags are false because the service now holds this name and picture.
                // An answer without an avatar id keeps the id stored before the request.
                if (actions.updateGroupContact)
                    actions.updateGroupContact(id, plan.alias, false, false, lifetime, plan.avatar,
                                               avatarId ? avatarId : storedId);
            });
    }
}

} // namespace vx
