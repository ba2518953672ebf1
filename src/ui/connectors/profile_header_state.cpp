/*
 * Keeps the edited picture and name of a profile header and passes each edit to the screen's
 * handlers. The shown picture is worked out in layers: a removal hides it, else a newly chosen or
 * restored picture wins, else the one from the inputs. The menu lists are derived from the same
 * flags, and a command runs only if it is on offer at that moment. A restore is a coroutine that
 * may ask the service for the avatar id, downloads the bytes and then reports like any other edit.
 * Flags are set before the change signal and the handler run, since both read them.
 */
#include "ui/connectors/profile_header_state.h"

#include "format/text_utils.h"
#include "http/base/call_outcome.h"
#include "http/chat_http_api.h"
#include "http/user_http_api.h"
#include "l10n/s.h"
#include "model/dto/chat_do.h"
#include "model/dto/contact_do.h"
#include "ui/connectors/media_content_connectors.h"
#include "ui/dialogs/dialog_states.h"

#include <QPointer>
#include <QVariantMap>

namespace vx {

namespace {

// Looks up avatar ids and downloads pictures through the HTTP classes. A failed look-up gives an
// empty outer optional, while a profile without an avatar gives a filled outer one with nothing
// inside.
class ServiceAvatarRestoreSource : public AvatarRestoreSource
{
public:
    QCoro::Task<std::optional<std::optional<QString>>> avatarIdOf(QString id, bool group) override
    {
        if (group) {
            // The call reports through the two callbacks, so the outcome is read only after the
            // await.
            CallOutcome<ChatDO> outcome;
            co_await ChatHttpAPI::getInfo(id, outcome.success(), outcome.failure());
            if (!outcome.succeeded())
                co_return std::nullopt;
            co_return std::optional<std::optional<QString>>(outcome.value->avatarRefId);
        }
        CallOutcome<ContactDO> outcome;
        co_await UserHttpAPI::getInfo(id, outcome.success(), outcome.failure());
        if (!outcome.succeeded())
            co_return std::nullopt;
        // A named local, because the iterator from find() must stay valid until the id is read.
        const Json info = outcome.value->getInfo();
        const auto avatarId = info.find("avatarId");
        // A missing or non-string id counts as "has no avatar", not as a failure, so restoreAvatar
        // ends in resetAvatarState instead of offering the command again.
        if (avatarId == info.end() || !avatarId->is_string())
            co_return std::optional<std::optional<QString>>(std::optional<QString>());
        co_return std::optional<std::optional<QString>>(
            QString::fromStdString(avatarId->get<std::string>()));
    }
    QCoro::Task<std::optional<QByteArray>> download(QString avatarId) override
    {
        return UserHttpAPI::getAvatar(std::move(avatarId));
    }
};

// Builds one menu entry; the three keys are what the QML side reads, so they must not change here
// alone.
QVariantMap command(const QString &id, const char *icon, const QString &title)
{
    return { { QStringLiteral("command"), id },
             { QStringLiteral("icon"), QString::fromLatin1(icon) },
             { QStringLiteral("title"), title } };
}

} // namespace

std::shared_ptr<AvatarRestoreSource> serviceAvatarRestoreSource()
{
    return std::make_shared<ServiceAvatarRestoreSource>();
}

ProfileHeaderState::ProfileHeaderState(std::shared_ptr<AvatarRestoreSource> source, QObject *parent)
    : QObject(parent)
    , _source(std::move(source))
{
}

void ProfileHeaderState::setInputs(ProfileHeaderInputs inputs)
{
    _inputs = std::move(inputs);
    // hasAvatar() also counts a picture chosen here, so inputs without one do not collapse that.
    if (!hasAvatar())
        _expanded = false;
    // Fills only an empty field, so a rebuild of the screen does not overwrite a name being typed.
    refillField();
    Q_EMIT changed();
}

void ProfileHeaderState::setActions(std::optional<ProfileHeaderActions> actions)
{
    // With none, the command lists come back empty and name editing can no longer be opened.
    _actions = std::move(actions);
    Q_EMIT changed();
}

QString ProfileHeaderState::alias() const
{
    // Once a name was edited here it hides the alias of later inputs too.
    return _editedAlias ? *_editedAlias : _inputs.alias;
}

QString ProfileHeaderState::initials() const
{
    return getCollapsedAlias(alias());
}

std::optional<QByteArray> ProfileHeaderState::avatar() const
{
    // The removal is tested first: the inputs may still carry the old picture until the screen has
    // saved.
    if (_isDeleted)
        return std::nullopt;
    if (_newAvatar)
        return _newAvatar;
    if (_inputs.avatar && !_inputs.avatar->isEmpty())
        return _inputs.avatar;
    return std::nullopt;
}

bool ProfileHeaderState::isAvatarExpanded() const
{
    if (!hasAvatar())
        return false;
    // A screen that does not follow the collapse has its picture expanded whenever there is one,
    // which also turns the menu off.
    if (!_inputs.hasOnExpand)
        return true;
    return _expanded;
}

QStringList ProfileHeaderState::avatarCommandIds() const
{
    QStringList ids;
    if (!_actions)
        return ids;
    // The picture is chosen in the image editor: offered once there is one.
    if (_hooks.pickAvatar)
        ids.append(kGallery);
    // Remove and restore exclude each other. With both allowed and a picture shown the list holds
    // removeAvatar; after deleteAvatar it holds restoreAvatar; while a restore runs it holds
    // neither.
    const bool removable = _inputs.canDeleteAvatar && hasAvatar();
    if (removable)
        ids.append(kRemoveAvatar);
    if (_inputs.canRestoreAvatar && !_isRestored && !removable && !_isRestoring)
        ids.append(kRestoreAvatar);
    return ids;
}

QVariantList ProfileHeaderState::avatarCommands() const
{
    QVariantList commands;
    for (const QString &id : avatarCommandIds()) {
        // The last branch takes whatever is not gallery or remove, so a new id in avatarCommandIds
        // needs its own branch here and in runCommand.
        if (id == kGallery)
            commands.append(command(id, "image_20", S::galleryButtonTitle()));
        else if (id == kRemoveAvatar)
            commands.append(command(id, "trash_20", S::removeAvatarButton()));
        else
            commands.append(command(id, "restore_20", S::restoreAvatarButton()));
    }
    return commands;
}

QVariantList ProfileHeaderState::topButtons() const
{
    if (!_actions)
        return {};
    QVariantList groups;
    // Wrapped in a QVariant so the list goes in as one group; append() of a bare QVariantList
    // would add its entries one by one.
    groups.append(QVariant(avatarCommands()));
    groups.append(QVariant(QVariantList { command(kEditAlias, "edit_20", S::editAlias()) }));
    return groups;
}

void ProfileHeaderState::refillField()
{
    if (!_fieldText.isEmpty())
        return;
    _fieldText = alias();
    Q_EMIT fieldTextChanged();
}

void ProfileHeaderState::setFieldText(const QString &text)
{
    const QString cut = cutToLength(text, kMaxAliasLength);
    // With 50 characters kept and one more typed, the cut text equals the kept one; the signal is
    // still sent so the field drops the extra character.
    if (cut == _fieldText) {
        // A longer text than the field takes: the field shows what it kept.
        if (cut != text)
            Q_EMIT fieldTextChanged();
        return;
    }
    // Kept untrimmed so a space can be typed between words; only the handler gets the trimmed
    // text.
    _fieldText = cut;
    Q_EMIT fieldTextChanged();
    if (_actions && _actions->onChangeAliasHandler)
        _actions->onChangeAliasHandler(_fieldText.trimmed());
}

void ProfileHeaderState::toggleAliasEditing(bool value)
{
    // Opening needs actions, closing does not, so editing can still end after the actions were
    // taken away.
    if (value == _isAliasEditing || (value && !_actions))
        return;
    _isAliasEditing = value;
    if (value) {
        _fieldText = alias();
        Q_EMIT fieldTextChanged();
    } else {
        // A blank entry does not replace the name: the previous one stays, and refillField puts it
        // back into an emptied field.
        const QString trimmed = _fieldText.trimmed();
        if (!trimmed.isEmpty())
            _editedAlias = trimmed;
        refillField();
    }
    Q_EMIT changed();
}

void ProfileHeaderState::runCommand(const QString &id)
{
    // Handled before the check below, because the name command is not among the picture commands.
    if (id == kEditAlias) {
        toggleAliasEditing(true);
        return;
    }
    // Tests against the current list, so a late click from an old menu does nothing. It also
    // ensures that pickAvatar is set before it is called and that no second restore starts from
    // here.
    if (!avatarCommandIds().contains(id))
        return;
    if (id == kGallery)
        _hooks.pickAvatar();
    else if (id == kRemoveAvatar)
        deleteAvatar();
    else if (id == kRestoreAvatar)
        restoreAvatar();
}

void ProfileHeaderState::tapAvatar()
{
    // The hasAvatar() test makes the dereference of avatar() below valid; a new picture on a
    // profile without an avatar id does not open.
    if (!hasAvatar() || !_inputs.avatarId || !_inputs.isEnabled)
        return;
    const QString name = alias() + QStringLiteral(".jpg");
    if (_hooks.openViewer)
        _hooks.openViewer(*_inputs.avatarId, name, *avatar());
    else
        pushMediaViewer(
            avatarViewerParams(*_inputs.avatarId, name, *avatar(), QStringLiteral("avatars")));
}

void ProfileHeaderState::callOnChangeAvatar(std::optional<QString> avatarId)
{
    // Passes _newAvatar rather than avatar(), so the screen gets bytes only for a picture chosen
    // or restored here.
    if (_actions && _actions->onChangeAvatarHandler)
        _actions->onChangeAvatarHandler(_newAvatar, std::move(avatarId), _isDeleted, _isRestored);
}

void ProfileHeaderState::uploadAvatar(QByteArray bytes)
{
    _newAvatar = std::move(bytes);
    _isRestored = false;
    // Must be cleared, or avatar() would go on hiding the new picture after an earlier removal.
    _isDeleted = false;
    Q_EMIT changed();
    callOnChangeAvatar();
}

void ProfileHeaderState::deleteAvatar()
{
    _newAvatar.reset();
    // Lets the restore command be offered again after a removal.
    _isRestored = false;
    _isDeleted = true;
    Q_EMIT changed();
    callOnChangeAvatar();
    if (_hooks.onExpand)
        _hooks.onExpand(false);
    _expanded = false;
}

QCoro::Task<> ProfileHeaderState::restoreAvatar()
{
    // Takes the restore command off the menu until the restore ends, in restoreById, in
    // resetAvatarState or on a failed look-up.
    _isRestoring = true;
    Q_EMIT changed();
    // The id from the inputs is good enough unless the picture was removed here; then the service
    // is asked which avatar the profile has now.
    if (_inputs.avatarId && !_isDeleted) {
        co_await restoreById(*_inputs.avatarId);
        co_return;
    }
    // The header may be destroyed during the wait: the guarded pointer tells that, and the local
    // shared pointer keeps the source alive for the call.
    const QPointer<ProfileHeaderState> self = this;
    const std::shared_ptr<AvatarRestoreSource> source = _source;
    const std::optional<std::optional<QString>> found
        = co_await source->avatarIdOf(_inputs.id, _inputs.isGroup);
    if (!self)
        co_return;
    if (!found) {
        // The look-up failed: the command is offered again.
        _isRestoring = false;
        Q_EMIT changed();
        co_return;
    }
    if (*found)
        co_await restoreById(**found);
    else
        resetAvatarState();
}

QCoro::Task<> ProfileHeaderState::restoreById(QString avatarId)
{
    // The id is a by-value parameter, so it outlives the wait even if setInputs replaces the
    // inputs meanwhile.
    const QPointer<ProfileHeaderState> self = this;
    const std::shared_ptr<AvatarRestoreSource> source = _source;
    const std::optional<QByteArray> bytes = co_await source->download(avatarId);
    if (!self)
        co_return;
    // Without bytes the earlier picture stays as it was.
    if (bytes && !bytes->isEmpty())
        _newAvatar = *bytes;
    _isRestoring = false;
    _isRestored = true;
    _isDeleted = false;
    Q_EMIT changed();
    callOnChangeAvatar(avatarId);
}

void ProfileHeaderState::resetAvatarState()
{
    // The service has no avatar to fetch. With the removal flag cleared, avatar() falls back to
    // the inputs' picture, if there is one.
    _isRestoring = false;
    _isRestored = true;
    _isDeleted = false;
    Q_EMIT changed();
    // The screen forgets a removal it was told of: leaving must not delete the picture.
    callOnChangeAvatar();
}

} // namespace vx
