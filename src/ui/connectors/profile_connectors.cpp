/*
 * Backs a contact's profile page and the dialogs for blocking a user or leaving a group. The
 * connector reads the store and builds one of two states: an editable profile, or a plainer one
 * for invites and temporary contacts; later store changes flow into it through build. Name and
 * avatar edits wait in memory, and route events (another page on top, a pop, a removal) start
 * saveProfile, which sends them in turn. Mute, block, calls and the background act at once, some
 * after a confirmation. Callbacks that may answer late hold guarded pointers, as the page may be
 * gone.
 */
#include "ui/connectors/profile_connectors.h"

#include "context/chat_backgrounds.h"
#include "l10n/s.h"
#include "ui/connectors/contact_dialogs.h"
#include "ui/connectors/start_connectors.h"
#include "ui/dialogs/wheel_picker.h"
#include "ui/elements/contact_rows.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

namespace vx {

namespace {

// A whole number is taken as it is and a fraction is cut toward zero, so 90.7 gives 90. A value
// that is not a number, such as text, gives none.
std::optional<qint64> secondsOf(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number())
        return qint64(value.get<double>());
    return std::nullopt;
}

QVariantMap button(const char *command, const char *icon)
{
    return { { QStringLiteral("command"), QString::fromLatin1(command) },
             { QStringLiteral("icon"), QString::fromLatin1(icon) } };
}

} // namespace

// The two flags mark the first and last row of a visual group, so they depend on which neighbours
// are present. Collapsed, editable and not blocked, notifications opens a group (true, false) and
// the settings row ends it (false, true); when blocked, notifications is missing and the settings
// row stands alone (true, true). Expanding replaces the settings row with the background,
// lifetime, history and block rows.
QList<ProfileRow> contactProfileRows(bool editable, bool blocked, bool expanded,
                                     bool hasCustomBackground)
{
    using namespace profile_rows;
    QList<ProfileRow> rows;
    rows.append({ kId, true, true });
    if (editable && !blocked)
        rows.append({ kNotifications, true, expanded });
    if (!expanded && editable)
        rows.append({ kAllChatSettings, blocked, true });
    if (expanded || !editable) {
        rows.append({ kSetBackground, true, !hasCustomBackground });
        if (hasCustomBackground)
            rows.append({ kDeleteBackground, false, true });
    }
    if (expanded && editable) {
        rows.append({ kLifetime, true, false });
        rows.append({ kClearHistory, false, true });
        rows.append({ kBlock, true, true });
    }
    return rows;
}

// Reports the first obstacle in a fixed order, so with no connection and no microphone the user
// reads about the connection. None means the call may start.
std::optional<QString> callBlocker(ConnectionStatus status, bool callManagerFree, bool micAvailable)
{
    if (status != ConnectionStatus::CONNECTED)
        return S::noConnection();
    if (!callManagerFree)
        return S::callInProgress();
    if (!micAvailable)
        return S::noMicAvailable();
    return std::nullopt;
}

// The existence check, the write and the delete all build the name here, so they mean the same
// file for a chat.
QString chatBackgroundPath(const QString &databaseDirectory, const QString &chatId)
{
    // The chat id came from the network: one safe file name.
    return chat_backgrounds::path(databaseDirectory, chatId);
}

// --- ContactProfileState

ContactProfileState::ContactProfileState(ContactState contact, CommonState common, Inputs inputs,
                                         QObject *parent)
    : QObject(parent)
    , _contact(std::move(contact))
    , _common(std::move(common))
    , _inputs(std::move(inputs))
    , _header(new ProfileHeaderState(_inputs.restore, this))
    , _tabs(new ProfileTabs(this))
{
    // Temporary contacts and invites keep empty handlers, so the header has nothing to report an
    // edit to.
    if (canEditEntity()) {
        const QPointer<ContactProfileState> self = this;
        _headerActions = ProfileHeaderActions {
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
    }
    _header->setActions(_headerActions);
    ProfileHeaderState::Hooks hooks { .pickAvatar = {},
                                      .openViewer = _inputs.openMediaViewer,
                                      .onExpand = {} };
    // Without an image picker the hook stays empty. The guard is on the header, since the picture
    // can arrive after the page has closed.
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
    _header->setInputs(headerInputs());
    setDurationInSeconds(storedLifetime());

    const ContactProfileCallbacks &c = _inputs.callbacks;
    const QString chatId = _contact.serverId;
    // Capturing c by value copies the callbacks it refers to, so a loader holds its own set and
    // doesn't depend on this object. A missing callback gives an empty loader, not one that would
    // throw when called.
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
}

void ContactProfileState::start()
{
    if (_inputs.callbacks.actualizePersonalId)
        _inputs.callbacks.actualizePersonalId(_contact.serverId);
    if (_inputs.actions.loadContactAvatar)
        _inputs.actions.loadContactAvatar(_contact);
    _tabs->load(0);
}

// The edited fields are left alone, so a store change while the user edits doesn't undo the edit:
// alias and avatar go on preferring it, while the header gets the fresh stored values.
void ContactProfileState::update(ContactState contact, CommonState common)
{
    _contact = std::move(contact);
    _common = std::move(common);
    _header->setInputs(headerInputs());
    Q_EMIT changed();
}

ProfileHeaderInputs ContactProfileState::headerInputs() const
{
    const bool temporary = _contact.type == ContactType::TEMPORARY;
    const Json avatarId = _contact.getInfoOrDefault("avatarId");
    ProfileHeaderInputs inputs;
    inputs.id = visualId();
    inputs.alias = _contact.alias;
    inputs.avatar = _contact.avatar;
    if (avatarId.is_string())
        inputs.avatarId = QString::fromStdString(avatarId.get<std::string>());
    inputs.canDeleteAvatar = !temporary;
    inputs.canRestoreAvatar = !temporary;
    return inputs;
}

std::optional<qint64> ContactProfileState::storedLifetime() const
{
    return secondsOf(_contact.getOptionsOrDefault("messagesLifetimeDuration"));
}

// An edit cleared to nothing falls back to the stored name, so runSave sees no difference and
// sends no rename.
QString ContactProfileState::alias() const
{
    return _editedAlias && !_editedAlias->isEmpty() ? *_editedAlias : _contact.alias;
}

// A deletion wins over an edited picture, and that over the stored one. runSave sends exactly this
// result.
std::optional<QByteArray> ContactProfileState::avatar() const
{
    if (_isDeleted)
        return std::nullopt;
    if (_editedAvatar)
        return _editedAvatar;
    return _contact.avatar;
}

QString ContactProfileState::statusText() const
{
    return statusInfoText(_contact, false);
}

bool ContactProfileState::canEditEntity() const
{
    return _contact.type != ContactType::TEMPORARY && !_contact.isInvite();
}

bool ContactProfileState::hasNotifications() const
{
    const Json muted = _contact.getOptionsOrDefault("isMuted", false);
    return !(muted.is_boolean() && muted.get<bool>());
}

// Asks the disk on every call, so a view follows a write or a delete only once changed is emitted.
// With no directory there is no custom background.
bool ContactProfileState::hasCustomBackground() const
{
    return !_inputs.databaseDirectory.isEmpty()
        && QFile::exists(chatBackgroundPath(_inputs.databaseDirectory, _contact.serverId));
}

void ContactProfileState::setDurationInSeconds(std::optional<qint64> seconds)
{
    _lifetime = lifetimeFromSeconds(seconds);
    _picked = _lifetime;
    Q_EMIT changed();
}

QList<ProfileRow> ContactProfileState::rows() const
{
    return contactProfileRows(isEditable(), blocked(), _isSettingsExpanded, hasCustomBackground());
}

QVariantList ContactProfileState::rowsForView() const
{
    QVariantList rows;
    for (const ProfileRow &row : this->rows())
        rows.append(QVariantMap { { QStringLiteral("row"), row.row },
                                  { QStringLiteral("isFirst"), row.isFirst },
                                  { QStringLiteral("isLast"), row.isLast } });
    return rows;
}

// Search and chat are offered for every contact; the calls need an editable one that is not
// blocked, which runBottomButton checks again.
QVariantList ContactProfileState::bottomButtons() const
{
    QVariantList buttons { button("search", "search_24"), button("chat", "message_24") };
    if (isEditable() && !blocked()) {
        buttons.append(button("videoCall", "camera_24"));
        buttons.append(button("call", "call_24"));
    }
    return buttons;
}

void ContactProfileState::onChangeAlias(QString alias)
{
    _editedAlias = std::move(alias);
    _hasChanges = true;
}

// The values are replaced together, so nothing of an earlier choice is left: a new picture that
// comes with isDeleted false lifts an earlier deletion.
void ContactProfileState::onChangeAvatar(std::optional<QByteArray> avatar,
                                         std::optional<QString> avatarId, bool isDeleted,
                                         bool isRestored)
{
    _editedAvatar = std::move(avatar);
    _editedAvatarId = std::move(avatarId);
    _isDeleted = isDeleted;
    _isRestored = isRestored;
    _hasChanges = true;
}

// The action flips the mute, so a request for the state already held would do the opposite and is
// dropped, as is one made while a flip is under way. Switching on acts at once; switching off asks
// first and, without dialogs, doesn't happen.
void ContactProfileState::setNotifications(bool on)
{
    if (_isMuteToggling || on == hasNotifications() || !_inputs.actions.toggleMute)
        return;
    const QPointer<ContactProfileState> self = this;
    auto toggle = [self] {
        if (!self)
            return;
        self->_isMuteToggling = true;
        Q_EMIT self->changed();
        self->_inputs.actions.toggleMute({ self->_contact }, [self] {
            if (!self)
                return;
            self->_isMuteToggling = false;
            Q_EMIT self->changed();
        });
    };
    if (on) {
        toggle();
        return;
    }
    if (!_inputs.dialogs)
        return;
    _inputs.dialogs->confirm(S::notificationsMuteQuestion(), {}, S::muteButton(), 3,
                             [toggle](std::function<void()> done) {
                                 toggle();
                                 done();
                             });
}

void ContactProfileState::expandSettings()
{
    _isSettingsExpanded = !_isSettingsExpanded;
    Q_EMIT changed();
}

// The wheels cover days and hours, from nothing up to 30 days and 23 hours. Turning them only
// moves _picked; _lifetime changes on accept, and a cancel puts _picked back.
void ContactProfileState::showLifetimePicker()
{
    if (!isEditable() || !_inputs.dialogs)
        return;
    const QPointer<ContactProfileState> self = this;
    auto *picker = new WheelPicker(
        { { .from = 0, .to = 30, .step = 1, .suffix = S::timeUnitDay(), .value = _lifetime[0] },
          { .from = 0, .to = 23, .step = 1, .suffix = S::timeUnitHour(), .value = _lifetime[1] } },
        { .onChanged =
              [self](QList<int> values) {
                  if (self)
                      self->onLifetimePicked(std::move(values));
              },
          .onAccept =
              [self](QList<int>) {
                  if (self)
                      self->onLifetimeAccepted();
              },
          .onCancel =
              [self] {
                  if (self)
                      self->onLifetimeCancelled();
              } },
        this);
    // The picker has this profile as its parent, so without this a finished one would stay until
    // the profile goes.
    connect(picker, &WheelPicker::finishedChanged, picker, &QObject::deleteLater);
    _inputs.dialogs->showPicker(picker);
}

// Both wheels are needed; a shorter list is ignored. The third place, which has no wheel, becomes
// 0.
void ContactProfileState::onLifetimePicked(QList<int> values)
{
    if (values.size() < 2)
        return;
    _picked = { values[0], values[1], 0 };
}

void ContactProfileState::onLifetimeAccepted()
{
    _lifetime = _picked;
    Q_EMIT changed();
    clearHistoryHandler(false);
}

void ContactProfileState::onLifetimeCancelled()
{
    _picked = _lifetime;
}

void ContactProfileState::clearHistory()
{
    if (!isEditable() || !_inputs.dialogs)
        return;
    const QPointer<ContactProfileState> self = this;
    _inputs.dialogs->confirm(S::confirmClearHistory(), {}, S::clearButton(), 3,
                             [self](std::function<void()> done) {
                                 if (self)
                                     self->clearHistoryHandler(true);
                                 done();
                             });
}

// Works in two modes. Clearing everything asks for a clear with 0, empties the tabs and leaves the
// lifetime as it is. Otherwise the accepted lifetime is applied: an unchanged one ends here; 86400
// is stored and then used to clear the history; 0 clears and stores nothing yet, it is only marked
// as a change, and runSave sends it when the page is left.
void ContactProfileState::clearHistoryHandler(bool clearAll)
{
    const QString chatId = _contact.serverId;
    if (clearAll) {
        if (_inputs.actions.clearHistory)
            _inputs.actions.clearHistory(chatId, 0);
        _tabs->emptyAll();
        return;
    }
    const qint64 duration = durationInSeconds();
    if (storedLifetime() == duration)
        return;
    if (duration > 0) {
        // Stored first: older messages never go without the lifetime that deleted them.
        if (_inputs.callbacks.updateClearHistoryDuration)
            _inputs.callbacks.updateClearHistoryDuration(chatId, duration);
        if (_inputs.actions.clearHistory)
            _inputs.actions.clearHistory(chatId, duration);
    }
    _hasChanges = true;
}

void ContactProfileState::setBackground()
{
    if (!isEditable() || !_inputs.images || _inputs.databaseDirectory.isEmpty())
        return;
    const QPointer<ContactProfileState> self = this;
    const double ratio = _inputs.windowRatio ? _inputs.windowRatio() : 1.0;
    _inputs.images->pickBackground(ratio, [self](QByteArray bytes) {
        if (self)
            self->writeBackground(bytes);
    });
}

// A short write counts as a failure, like a file that can't be opened: it is logged, and no change
// is announced.
void ContactProfileState::writeBackground(const QByteArray &bytes)
{
    QFile file(chatBackgroundPath(_inputs.databaseDirectory, _contact.serverId));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size()) {
        qWarning().noquote() << "The chat background could not be written:" << file.errorString();
        return;
    }
    // Closing flushes the buffer, so a reader woken by the calls below finds the whole picture.
    file.close();
    Q_EMIT changed();
    if (_inputs.updateConversationState)
        _inputs.updateConversationState();
}

// The path is built when the user confirms, not when the question opens. done runs even if the
// profile has gone meanwhile, so the dialog is still told that the work is over.
void ContactProfileState::deleteBackground()
{
    if (!isEditable() || !_inputs.dialogs || !hasCustomBackground())
        return;
    const QPointer<ContactProfileState> self = this;
    _inputs.dialogs->confirm(S::chatBackgroundRestoreConfirmationTitle(),
                             S::chatBackgroundRestoreConfirmationSubTitle(), S::deleteButton(), 10,
                             [self](std::function<void()> done) {
                                 if (self) {
                                     QFile::remove(chatBackgroundPath(
                                         self->_inputs.databaseDirectory, self->_contact.serverId));
                                     Q_EMIT self->changed();
                                     if (self->_inputs.updateConversationState)
                                         self->_inputs.updateConversationState();
                                 }
                                 done();
                             });
}

// Unblocking acts at once, while blocking goes through a dialog, which gets the same actions to
// carry it out.
void ContactProfileState::blockOrUnblock()
{
    if (!isEditable())
        return;
    if (blocked()) {
        if (_inputs.actions.toggleBlock)
            _inputs.actions.toggleBlock({ _contact }, {});
        return;
    }
    if (_inputs.dialogs)
        _inputs.dialogs->showBlockUser(_contact, _inputs.actions);
}

void ContactProfileState::runBottomButton(const QString &command)
{
    if (command == QLatin1String("search")) {
        if (!_inputs.openMessagesSearch)
            return;
        // Copies, because a message can be chosen in the search after this profile is gone; the
        // handler can then still open the chat at that message.
        const ContactListActions actions = _inputs.actions;
        const ContactState contact = _contact;
        _inputs.openMessagesSearch(
            { .chatId = _contact.serverId, .onMessageSelected = [actions, contact](MessageState m) {
                 if (actions.selectContact)
                     actions.selectContact(contact, m);
             } });
    } else if (command == QLatin1String("chat")) {
        if (_inputs.actions.selectContact)
            _inputs.actions.selectContact(_contact, std::nullopt);
    } else if (isEditable() && !blocked()) {
        if (command == QLatin1String("videoCall"))
            startCall(CallType::VIDEO);
        else if (command == QLatin1String("call"))
            startCall(CallType::AUDIO);
    }
}

// The two checks fall on opposite sides when they are missing: without callManagerFree the line
// counts as free, without micAvailable the microphone counts as absent and the call is refused.
void ContactProfileState::startCall(CallType type)
{
    const bool free = !_inputs.callManagerFree || _inputs.callManagerFree();
    const bool mic = _inputs.micAvailable && _inputs.micAvailable();
    if (const std::optional<QString> blocker = callBlocker(_common.connectionStatus, free, mic)) {
        if (_inputs.dialogs)
            _inputs.dialogs->toast(*blocker);
        return;
    }
    if (_inputs.startOutgoingCall)
        _inputs.startOutgoingCall(_contact, type);
}

void ContactProfileState::copyId()
{
    if (!_inputs.dialogs)
        return;
    _inputs.dialogs->copyText(visualId());
    _inputs.dialogs->toast(S::copyToClipboard());
}

void ContactProfileState::shareId()
{
    if (_inputs.dialogs)
        _inputs.dialogs->showSendLink(
            { .channelIds = {}, .contactIds = QStringList { visualId() } });
}

// Runs one save at a time. A call during a save only notes that another round is wanted: if a
// rename is being sent and the user edits the name again and leaves, the running loop goes round
// once more with the new name. The route observers drop the returned task; a QCoro task starts at
// once and goes on without its owner, so the save still runs.
QCoro::Task<> ContactProfileState::saveProfile()
{
    if (!_hasChanges)
        co_return;
    if (_saving) {
        _saveAgain = true;
        co_return;
    }
    const QPointer<ContactProfileState> self = this;
    _saving = true;
    do {
        _saveAgain = false;
        co_await runSave();
        // The profile can be destroyed during the wait; after that not even _saving may be
        // touched.
        if (!self)
            co_return;
    } while (_saveAgain && _hasChanges);
    _saving = false;
}

QCoro::Task<> ContactProfileState::runSave()
{
    if (!_hasChanges)
        co_return;
    // Cleared as the save starts: an edit made meanwhile sets it again for the next one.
    _hasChanges = false;
    // Everything is read before the first wait: the profile may be gone by the end of the save
    // (its route removed), and what was edited is saved all the same.
    const QString serverId = _contact.serverId;
    const ContactListActions actions = _inputs.actions;
    const std::optional<QByteArray> avatar = this->avatar();
    const bool avatarChanged = avatar != _contact.avatar;
    const std::optional<QString> avatarId = _editedAvatarId;
    const bool custom = !_isRestored;
    const QString alias = this->alias();
    const bool renamed = !alias.isEmpty() && alias != _contact.alias;
    const qint64 duration = durationInSeconds();
    const bool lifetimeChanged = storedLifetime() != duration;
    const auto updateDuration = _inputs.callbacks.updateClearHistoryDuration;
    // Sent one after the other, the lifetime last, and through the local copies only: after the
    // first wait this object may be gone.
    if (avatarChanged && actions.changeAvatar)
        co_await actions.changeAvatar(serverId, avatarId, avatar, custom);
    if (renamed && actions.rename)
        co_await actions.rename(serverId, alias);
    if (lifetimeChanged && updateDuration)
        updateDuration(serverId, duration);
}

// --- PureContactProfileState

PureContactProfileState::PureContactProfileState(ContactState contact, bool inList, Inputs inputs,
                                                 QObject *parent)
    : QObject(parent)
    , _contact(std::move(contact))
    , _inList(inList)
    , _inputs(std::move(inputs))
    , _header(new ProfileHeaderState(nullptr, this))
{
    const Json avatarId = _contact.getInfoOrDefault("avatarId");
    if (avatarId.is_string() && !_inputs.avatarsDirectory.isEmpty()) {
        QFile file(QDir(_inputs.avatarsDirectory)
                       .filePath(QString::fromStdString(avatarId.get<std::string>())
                                 + QStringLiteral(".jpg")));
        if (file.open(QIODevice::ReadOnly))
            _cachedAvatar = file.readAll();
    }
    _header->setInputs(headerInputs());
}

// A listed contact only has its personal id refreshed; another one is loaded by its server id.
// _wasLoaded is set when that request goes out, not when it is answered.
void PureContactProfileState::start()
{
    if (_inList) {
        if (_inputs.callbacks.actualizePersonalId)
            _inputs.callbacks.actualizePersonalId(_contact.serverId);
        _wasLoaded = false;
    } else {
        if (_inputs.callbacks.loadTemporaryContact)
            _inputs.callbacks.loadTemporaryContact({ _contact.serverId });
        _wasLoaded = true;
    }
    Q_EMIT changed();
}

void PureContactProfileState::update(ContactState contact, bool inList)
{
    _contact = std::move(contact);
    _inList = inList;
    _header->setInputs(headerInputs());
    Q_EMIT changed();
}

// The picture read from the avatar directory wins over the contact's. There are no edits to save
// here, so deleting, restoring and expanding are all off.
ProfileHeaderInputs PureContactProfileState::headerInputs() const
{
    ProfileHeaderInputs inputs;
    inputs.id = visualId();
    inputs.alias = _contact.alias;
    inputs.avatar = _cachedAvatar ? _cachedAvatar : _contact.avatar;
    const Json avatarId = _contact.getInfoOrDefault("avatarId");
    if (avatarId.is_string())
        inputs.avatarId = QString::fromStdString(avatarId.get<std::string>());
    inputs.canDeleteAvatar = false;
    inputs.canRestoreAvatar = false;
    inputs.hasOnExpand = false;
    inputs.isEnabled = false;
    return inputs;
}

bool PureContactProfileState::isIncomingInvite() const
{
    return _contact.isIncomingInvite();
}

// The order matters: a contact that is gone is reported before its type is looked at, and what is
// neither temporary nor an incoming invite is taken for an outgoing one.
QString PureContactProfileState::statusText() const
{
    if (!hasEntity())
        return S::deletedContactMessage();
    if (_contact.type == ContactType::TEMPORARY)
        return S::unknownContact();
    if (isIncomingInvite())
        return S::vantreluxIdLabel() + QLatin1Char(' ') + visualId();
    return S::outgoingInviteMessage();
}

QStringList PureContactProfileState::buttons() const
{
    if (!hasEntity())
        return {};
    if (_contact.type == ContactType::TEMPORARY)
        return { QStringLiteral("invite") };
    if (_contact.type == ContactType::INVITE_SENT)
        return { QStringLiteral("removeInvite") };
    if (isIncomingInvite())
        return { QStringLiteral("acceptInvite"), QStringLiteral("reject") };
    return {};
}

void PureContactProfileState::press(const QString &name)
{
    // The button names double as commands. This drops a press that came too late, for example
    // acceptInvite after the contact has stopped being an invite.
    if (!buttons().contains(name))
        return;
    const ContactListActions &actions = _inputs.actions;
    if (name == QLatin1String("invite")) {
        if (_isRequestSent || !actions.add)
            return;
        // Raised before the request, so a second press sends no second invite even if the action
        // answers at once.
        _isRequestSent = true;
        Q_EMIT changed();
        // The service knows a user by the server id; the personal id is only shown.
        actions.add(_contact.serverId, {}, {});
    } else if (name == QLatin1String("removeInvite")) {
        if (actions.deleteContacts)
            actions.deleteContacts({ _contact }, std::nullopt);
        if (_inputs.close)
            _inputs.close();
    } else if (name == QLatin1String("acceptInvite")) {
        if (_isRequestSent || !actions.acceptInvites)
            return;
        _isRequestSent = true;
        Q_EMIT changed();
        actions.acceptInvites({ _contact }, {});
    } else if (name == QLatin1String("reject")) {
        if (_inputs.dialogs)
            _inputs.dialogs->showBlockInvite(_contact, actions);
    }
}

void PureContactProfileState::copyId()
{
    if (!_inputs.dialogs)
        return;
    _inputs.dialogs->copyText(visualId());
    _inputs.dialogs->toast(S::copyToClipboard());
}

void PureContactProfileState::shareId()
{
    if (_inputs.dialogs)
        _inputs.dialogs->showSendLink(
            { .channelIds = {}, .contactIds = QStringList { visualId() } });
}

// --- ContactProfileConnector

bool ContactProfileConnector::isPendingContact(const ContactState &contact)
{
    return contact.isInvite() || contact.type == ContactType::TEMPORARY;
}

// The choice between the two profiles is made once, from the contact that was passed in, and isn't
// revisited when the contact changes: an accepted invite keeps the pending page until it is opened
// anew. Only the editable profile makes the connector watch the navigator, since only it has edits
// to save.
ContactProfileConnector::ContactProfileConnector(AppStore *store, ProfileParams params,
                                                 Navigator *nested, quint64 routeId, Dependencies d,
                                                 QObject *parent)
    : VX_CONNECTOR(ContactProfileViewModel)(store, parent)
    , _params(std::move(params))
    , _nested(nested)
    , _routeId(routeId)
    , _pending(isPendingContact(_params.contact))
{
    // Comes first, so that the view model is filled before resolvedContact and inList read it.
    connectToStore();
    const ContactState contact = resolvedContact();
    if (_pending) {
        const QPointer<Navigator> navigator = nested;
        _pendingProfile = new PureContactProfileState(contact, inList(),
                                                      { .actions = d.actions,
                                                        .callbacks = d.callbacks,
                                                        .dialogs = d.dialogs,
                                                        .avatarsDirectory = d.avatarsDirectory,
                                                        .close =
                                                            [navigator] {
                                                                popLater(navigator);
                                                            } },
                                                      this);
        _pendingProfile->start();
    } else {
        // A copy to adjust: the conversation's refresh comes from the route's parameters, and the
        // search route is filled in only when the dependencies bring none.
        ContactProfileState::Inputs inputs = d;
        inputs.updateConversationState = _params.updateConversationState;
        if (!inputs.openMessagesSearch) {
            const QPointer<Navigator> navigator = nested;
            inputs.openMessagesSearch = [navigator](MessagesSearchParams params) {
                if (navigator)
                    navigator->pushNamed(QStringLiteral("/messagesSearch"), std::any(params));
            };
        }
        _profile = new ContactProfileState(contact, viewModel().common, std::move(inputs), this);
        _profile->start();
        if (_nested)
            _nested->addObserver(this);
    }
    connect(this, &ConnectorBase::viewModelChanged, this, &ContactProfileConnector::build);
}

// A navigator that outlives the connector would otherwise call a destroyed observer.
ContactProfileConnector::~ContactProfileConnector()
{
    if (_nested)
        _nested->removeObserver(this);
}

ContactProfileViewModel ContactProfileConnector::factory(const AppState &state) const
{
    return { .contactList = state.contactList, .common = state.common };
}

bool ContactProfileConnector::inList() const
{
    return viewModel().contactList.findById(_params.contact.serverId).has_value();
}

// The store's contact is the fresh one; the one passed in serves for a contact that isn't in the
// list, such as a stranger.
ContactState ContactProfileConnector::resolvedContact() const
{
    if (const std::optional<ContactRef> found
        = viewModel().contactList.findById(_params.contact.serverId))
        return **found;
    return _params.contact;
}

// Goes by route id, so it means this page even with another on top; the removal comes back as
// didRemove, which saves.
void ContactProfileConnector::close()
{
    removeRouteLater(_nested, _routeId);
}

// Exactly one of the two pointers is set, so a view model change updates one profile.
void ContactProfileConnector::build()
{
    if (_profile)
        _profile->update(resolvedContact(), viewModel().common);
    if (_pendingProfile)
        _pendingProfile->update(resolvedContact(), inList());
}

// A page opened over the profile also saves, so edits don't wait until the profile is left.
// previous is the page being covered.
void ContactProfileConnector::didPush(const Route &, const Route *previous)
{
    if (_profile && previous && previous->id == _routeId)
        _profile->saveProfile();
}

void ContactProfileConnector::didPop(const Route &route, const Route *)
{
    if (_profile && route.id == _routeId)
        _profile->saveProfile();
}

void ContactProfileConnector::didRemove(const Route &route, const Route *)
{
    // The back arrow takes the profile's own route out: leaving it that way saves too.
    if (_profile && route.id == _routeId)
        _profile->saveProfile();
}

// --- the dialogs

BlockUserDialogState::BlockUserDialogState(ContactState contact, ContactListActions actions,
                                           std::function<void()> backToSplitView, QObject *parent)
    : DialogState(parent)
    , _contact(std::move(contact))
    , _actions(std::move(actions))
    , _backToSplitView(std::move(backToSplitView))
{
}

// The dialog stays up, marked as processing, until the action reports back. Without an action a
// press does nothing, so the dialog can't get stuck in that state.
void BlockUserDialogState::block()
{
    if (processing() || !_actions.toggleBlock)
        return;
    setProcessing();
    const QPointer<BlockUserDialogState> self = this;
    _actions.toggleBlock({ _contact }, [self] {
        if (self)
            Q_EMIT self->closeRequested();
    });
}

// The wait is started before the deletion, and both use copies of one completer. The values are
// passed as parameters, because a coroutine keeps copies of its parameters while the captures of a
// temporary lambda die with it. Success runs the way back to the split view and a failure frees
// the dialog for another try; if the dialog has gone meanwhile, neither happens.
void BlockUserDialogState::remove()
{
    if (processing() || !_actions.deleteContacts)
        return;
    setProcessing();
    const BoolCompleter completer;
    const QPointer<BlockUserDialogState> self = this;
    const std::function<void()> back = _backToSplitView;
    [](BoolCompleter completer, QPointer<BlockUserDialogState> self,
       std::function<void()> back) -> QCoro::Task<> {
        const bool removed = co_await completer.future();
        if (!self)
            co_return;
        if (removed) {
            if (back)
                back();
        } else {
            // The dialog stays; its buttons take presses again.
            self->setProcessing(false);
        }
    }(completer, self, back);
    _actions.deleteContacts({ _contact }, completer);
}

LeaveGroupDialogState::LeaveGroupDialogState(std::function<void(bool)> leave, QObject *parent)
    : DialogState(parent)
    , _leave(std::move(leave))
{
}

// true keeps the history, while leaveAndClear passes false. The dialog closes without waiting for
// an answer, and the processing flag stops a double press from leaving twice.
void LeaveGroupDialogState::leave()
{
    if (processing())
        return;
    setProcessing();
    if (_leave)
        _leave(true);
    Q_EMIT closeRequested();
}

void LeaveGroupDialogState::leaveAndClear()
{
    if (processing())
        return;
    setProcessing();
    if (_leave)
        _leave(false);
    Q_EMIT closeRequested();
}

namespace {

QUrl profilePage(const char *file)
{
    return QUrl(QStringLiteral("qrc:/Vantrelux/Profile/") + QLatin1String(file));
}

// The property name has to be one the QML file declares, as the state reaches the dialog through
// it.
DialogRequest profileDialog(const char *file, const char *property, QObject *state)
{
    DialogRequest request;
    request.source = profilePage(file);
    request.properties = { { QLatin1String(property), QVariant::fromValue(state) } };
    return request;
}

} // namespace

DialogRequest blockUserRequest(BlockUserDialogState *state)
{
    return profileDialog("BlockUserDialog.qml", "blockState", state);
}

DialogRequest leaveGroupRequest(LeaveGroupDialogState *state)
{
    return profileDialog("LeaveGroupDialog.qml", "leaveState", state);
}

// Uses the same page and property name as blockUserRequest, so the two have to change together.
void showBlockUserDialog(ContactState contact, ContactListActions actions,
                         std::function<void()> backToSplitView)
{
    showDialogWithState(profilePage("BlockUserDialog.qml"),
                        new BlockUserDialogState(std::move(contact), std::move(actions),
                                                 std::move(backToSplitView)),
                        QStringLiteral("blockState"));
}

void showLeaveGroupDialog(std::function<void(bool saveHistory)> leave)
{
    showDialogWithState(profilePage("LeaveGroupDialog.qml"),
                        new LeaveGroupDialogState(std::move(leave)), QStringLiteral("leaveState"));
}

} // namespace vx
