/*
 * Backs two screens that edit the user's own profile: one with a header and a carousel of kept
 * avatars, the other a plain form. Each connector builds its state object from the store, starts
 * the asynchronous lookup of the avatar directory, and watches the navigator so that edits are
 * saved when its route is popped or removed. Until then edits stay in the state object; save()
 * compares them with the account's values and calls back for what differs. The carousel screen
 * also takes over later store changes, while the form works on the user it was built with.
 */
#include "ui/connectors/own_profile_connectors.h"

#include "l10n/s.h"
#include "ui/connectors/media_content_connectors.h"
#include "ui/connectors/start_connectors.h"

#include <QColor>

namespace vx {

QHash<int, QByteArray> CarouselPageTraits::roleNames()
{
    return { { KeyRole, "key" }, { AvatarRole, "avatar" }, { IsEmptyRole, "isEmpty" } };
}

QVariant CarouselPageTraits::data(const CarouselPage &page, int role)
{
    switch (role) {
    case KeyRole:
        return page.key;
    case AvatarRole:
        return page.bytes;
    case IsEmptyRole:
        return page.isEmpty;
    }
    return {};
}

QList<int> CarouselPageTraits::changedRoles(const CarouselPage &a, const CarouselPage &b)
{
    QList<int> roles;
    if (a.bytes != b.bytes)
        roles.append(AvatarRole);
    if (a.isEmpty != b.isEmpty)
        roles.append(IsEmptyRole);
    return roles;
}

void AvatarCarouselModel::setItems(const QList<CarouselItemEntity> &items)
{
    std::vector<CarouselPage> pages;
    for (const CarouselItemEntity &item : items)
        pages.push_back({ .key = item.path, .bytes = item.bytes, .isEmpty = false });
    // The empty page comes last, so its index equals the number of items: with two avatars the
    // pages are 0 and 1 and the empty one is 2. UserProfileState relies on this when _selected
    // equals _items.size().
    pages.push_back({ .key = QStringLiteral("none"), .bytes = {}, .isEmpty = true });
    update(std::move(pages));
}

// Turns the edits into at most one avatar action plus an optional alias change, without side
// effects. With account avatar A, choosing B plans an upload of B, choosing nothing plans a
// deletion, and choosing A again plans neither. An empty alias is ignored, so a name can be
// replaced but not cleared.
OwnProfileSavePlan ownProfileSavePlan(const OwnProfileSaveInputs &in)
{
    OwnProfileSavePlan plan;
    // Without this check a carousel that never loaded, and so has nothing chosen, would look like
    // a deletion of the account's avatar.
    if (!in.hasChanges)
        return plan;
    const std::optional<QByteArray> chosen
        = in.chosen ? std::optional<QByteArray>(in.chosen->bytes) : std::nullopt;
    if (chosen != in.accountAvatar) {
        if (!chosen || chosen->isEmpty()) {
            plan.deleteAvatar = true;
            plan.deletePath = in.accountAvatarPath;
        } else {
            plan.upload = std::pair(*chosen, in.newPath);
        }
    }
    if (!in.alias.isEmpty() && in.alias != in.accountAlias)
        plan.alias = in.alias;
    return plan;
}

// --- UserProfileState

UserProfileState::UserProfileState(UserState user, CommonState common, bool invisible,
                                   Inputs inputs, QObject *parent)
    : QObject(parent)
    , _user(std::move(user))
    , _common(std::move(common))
    , _invisible(invisible)
    , _inputs(std::move(inputs))
    , _header(new ProfileHeaderState(nullptr, this))
    , _pages(new AvatarCarouselModel(this))
    , _editedAlias(_user.alias)
{
    ProfileHeaderState::Hooks hooks;
    if (_inputs.images) {
        // The picker can answer after the screen has closed, so its callback holds the header
        // weakly, while the hook shares ownership of the picker itself.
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
    refresh();
}

QCoro::Task<> UserProfileState::start()
{
    if (!_inputs.directory)
        co_return;
    // The wait below may end after this object is gone, so self is checked before any member is
    // touched again.
    const QPointer<UserProfileState> self = this;
    const std::optional<QString> directory = co_await _inputs.directory();
    // Closed meanwhile, or no directory: the header stays read-only.
    if (!self || !directory)
        co_return;
    _directory = directory;
    _items = _inputs.avatarsOf ? _inputs.avatarsOf(*directory) : QList<CarouselItemEntity>();
    if (!_items.isEmpty())
        _keptPath = _items.first().path;
    // An account without an avatar starts on the empty page, even if a file is still kept: with
    // one item _selected becomes 1. _hasChanges is not set, so this alone saves nothing.
    if (!_user.avatar)
        _selected = int(_items.size());
    refresh();
}

// Replaces the account data only; the edited alias, the selected page and the items stay, so a
// store change does not undo edits in progress.
void UserProfileState::update(UserState user, CommonState common, bool invisible)
{
    _user = std::move(user);
    _common = std::move(common);
    _invisible = invisible;
    refresh();
}

// Pushes the whole state to the carousel and the header, so it has to run after a change of the
// items, the selection or the account data. On the empty page the header gets no avatar and
// deletion is switched off.
void UserProfileState::refresh()
{
    _pages->setItems(_items);
    ProfileHeaderInputs in;
    in.id = visualId();
    in.alias = alias();
    if (_selected >= 0 && _selected < _items.size())
        in.avatar = _items[_selected].bytes;
    in.avatarId = _user.avatarId.isEmpty() ? std::nullopt : std::optional(_user.avatarId);
    in.canRestoreAvatar = false;
    in.canDeleteAvatar = _selected < _items.size();
    _header->setInputs(in);
    if (!isEditable()) {
        _header->setActions(std::nullopt);
    } else {
        const QPointer<UserProfileState> self = this;
        _header->setActions(ProfileHeaderActions {
            .onChangeAliasHandler =
                [self](QString alias) {
                    if (self)
                        self->onChangeAlias(std::move(alias));
                },
            .onChangeAvatarHandler =
                [self](std::optional<QByteArray> avatar, std::optional<QString>, bool isDeleted,
                       bool) {
                    if (self)
                        self->onChangeAvatar(isDeleted ? std::nullopt : std::move(avatar));
                },
        });
    }
    Q_EMIT changed();
}

// A cleared field falls back to the account's alias, which save() then sees as unchanged.
QString UserProfileState::alias() const
{
    return _editedAlias.isEmpty() ? _user.alias : _editedAlias;
}

QString UserProfileState::info() const
{
    if (_invisible)
        return connectionStatusText(ConnectionStatus::DISCONNECTED);
    return connectionStatusText(_common.connectionStatus);
}

void UserProfileState::selectPage(int index)
{
    // The index may equal _items.size(), the empty page; leaving the screen on that one makes
    // save() plan a deletion if the account has an avatar.
    if (index < 0 || index > _items.size() || index == _selected)
        return;
    _selected = index;
    _hasChanges = true;
    refresh();
}

void UserProfileState::openPage(int index) const
{
    if (index < 0 || index >= _items.size() || _items[index].bytes.isEmpty())
        return;
    // The selected page uses the same id as the avatar opened from ProfileEditorState; other pages
    // add their index, so page 2 of user u opens as u_2-avatar.
    const QString id = index == _selected
        ? _user.serverId + QStringLiteral("-avatar")
        : _user.serverId + QLatin1Char('_') + QString::number(index) + QStringLiteral("-avatar");
    pushMediaViewer(avatarViewerParams(id, alias() + QStringLiteral(".jpg"), _items[index].bytes,
                                       QStringLiteral("avatars")));
}

void UserProfileState::onChangeAlias(QString alias)
{
    if (alias == _editedAlias)
        return;
    _editedAlias = std::move(alias);
    _hasChanges = true;
}

void UserProfileState::onChangeAvatar(std::optional<QByteArray> avatar)
{
    if (!isEditable())
        return;
    if (!avatar) {
        // Only the page goes here; its file goes once the service deleted the avatar.
        if (_selected >= 0 && _selected < _items.size())
            _items.removeAt(_selected);
        // The page before the removed one is selected, or the first: removing page 1 of two
        // selects 0, and removing the sole page leaves 0, which is then the empty page.
        _selected = std::max(0, _selected - 1);
    } else {
        const QString path = _inputs.newFileName ? _inputs.newFileName(*_directory) : QString();
        // One item is kept; the replaced one's file stays until the upload succeeded.
        _items = { CarouselItemEntity { path, *avatar } };
        _selected = 0;
    }
    _hasChanges = true;
    refresh();
}

void UserProfileState::save()
{
    OwnProfileSaveInputs in;
    in.hasChanges = _hasChanges;
    if (_selected >= 0 && _selected < _items.size())
        in.chosen = _items[_selected];
    in.accountAvatar = _user.avatar;
    in.accountAvatarPath = _keptPath;
    in.alias = alias();
    in.accountAlias = _user.alias;
    // An item that has a path is uploaded under that path; a name is generated only for one
    // without.
    if (in.chosen)
        in.newPath = in.chosen->path.isEmpty() && _directory && _inputs.newFileName
            ? _inputs.newFileName(*_directory)
            : in.chosen->path;
    const OwnProfileSavePlan plan = ownProfileSavePlan(in);
    // Cleared before the callbacks run, so a second save(), for instance from didRemove() after
    // didPop(), plans nothing.
    _hasChanges = false;
    const OwnProfileCallbacks &c = _inputs.callbacks;
    if (plan.upload && c.uploadAvatar)
        c.uploadAvatar(plan.upload->first, plan.upload->second);
    if (plan.deleteAvatar && c.deleteAvatar)
        c.deleteAvatar(plan.deletePath);
    if (plan.alias && c.updateAlias)
        c.updateAlias(*plan.alias);
}

// --- UserProfileConnector

UserProfileConnector::UserProfileConnector(AppStore *store, Navigator *nested, quint64 routeId,
                                           Dependencies d, QObject *parent)
    : VX_CONNECTOR(UserProfileViewModel)(store, parent)
    , _nested(nested)
    , _routeId(routeId)
{
    connectToStore();
    const UserProfileViewModel &vm = viewModel();
    _profile = new UserProfileState(vm.user, vm.common, vm.invisible, std::move(d), this);
    // The returned task is dropped, which does not stop the coroutine: it runs up to its first
    // suspension here and finishes later.
    _profile->start();
    if (_nested)
        _nested->addObserver(this);
    connect(this, &ConnectorBase::viewModelChanged, this, [this] {
        const UserProfileViewModel &vm = viewModel();
        _profile->update(vm.user, vm.common, vm.invisible);
    });
}

UserProfileConnector::~UserProfileConnector()
{
    if (_nested)
        _nested->removeObserver(this);
}

UserProfileViewModel UserProfileConnector::factory(const AppState &state) const
{
    return { .user = state.user,
             .common = state.common,
             .invisible
             = state.settings.getValue<bool>(QStringLiteral("invisibleMode")).value_or(false) };
}

// Does not save by itself: saving is left to didPop() and didRemove().
void UserProfileConnector::close()
{
    removeRouteLater(_nested, _routeId);
}

// The observer can hear of other routes on the same navigator too, so the id decides whether this
// screen is the one leaving.
void UserProfileConnector::didPop(const Route &route, const Route *)
{
    if (route.id == _routeId)
        _profile->save();
}

void UserProfileConnector::didRemove(const Route &route, const Route *)
{
    if (route.id == _routeId)
        _profile->save();
}

// --- ProfileEditorState

ProfileEditorState::ProfileEditorState(UserState user, Inputs inputs, QObject *parent)
    : QObject(parent)
    , _user(std::move(user))
    , _inputs(std::move(inputs))
    , _avatar(_user.avatar)
    , _fieldText(_user.alias)
{
}

QCoro::Task<> ProfileEditorState::start()
{
    if (!_inputs.directory)
        co_return;
    const QPointer<ProfileEditorState> self = this;
    const std::optional<QString> directory = co_await _inputs.directory();
    if (!self || !directory)
        co_return;
    _directory = directory;
    // The file of the avatar shown now: a deletion hands it on, to go once the service agreed.
    const QList<CarouselItemEntity> kept
        = _inputs.avatarsOf ? _inputs.avatarsOf(*directory) : QList<CarouselItemEntity>();
    if (!kept.isEmpty())
        _keptPath = kept.first().path;
    Q_EMIT changed();
}

QString ProfileEditorState::initials() const
{
    return ContactState::fromUserState(_user).collapsedAlias();
}

QColor ProfileEditorState::color() const
{
    return QColor::fromRgba(ContactState::fromUserState(_user).color.value_or(0xff607d8b));
}

void ProfileEditorState::setFieldText(const QString &text)
{
    const QString cut = text.left(kMaxAliasLength);
    // With the text already at the limit, further typing is cut back to the same string and no
    // signal is sent.
    if (cut == _fieldText)
        return;
    _fieldText = cut;
    Q_EMIT fieldTextChanged();
}

void ProfileEditorState::pickAvatar()
{
    if (!ready() || !_inputs.images)
        return;
    const QPointer<ProfileEditorState> self = this;
    _inputs.images->pickAvatar([self](QByteArray bytes) {
        if (self)
            self->onPicked(std::move(bytes));
    });
}

void ProfileEditorState::onPicked(QByteArray bytes)
{
    _avatar = std::move(bytes);
    Q_EMIT changed();
}

void ProfileEditorState::removeAvatar()
{
    if (!ready())
        return;
    _avatar.reset();
    Q_EMIT changed();
}

void ProfileEditorState::restoreAvatar()
{
    if (!ready() || _avatar)
        return;
    // The lambda captures nothing and takes the pointer as a parameter: parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda and dangle after
    // the first suspension.
    [](QPointer<ProfileEditorState> self) -> QCoro::Task<> {
        if (!self->_user.avatarId.isEmpty()) {
            const QString id = self->_user.avatarId;
            if (self->_inputs.restoreAvatar)
                co_await self->_inputs.restoreAvatar(id);
            if (!self)
                co_return;
            // Taking the account's avatar again makes save() find no difference, so an earlier
            // removal is undone and no deletion is sent.
            self->_avatar = self->_user.avatar;
            Q_EMIT self->changed();
            co_return;
        }
        if (!self->_inputs.lookUpAvatarId)
            co_return;
        // The outer optional is empty when the lookup failed, the inner one when it succeeded but
        // found no id.
        const std::optional<std::optional<QString>> found = co_await self->_inputs.lookUpAvatarId();
        // Failed, or closed meanwhile: nothing changes.
        if (!self || !found)
            co_return;
        if (*found && self->_inputs.restoreAvatar) {
            const QString id = **found;
            co_await self->_inputs.restoreAvatar(id);
        }
    }(this);
}

void ProfileEditorState::openAvatar() const
{
    if (!_avatar || _avatar->isEmpty())
        return;
    const QString alias = _fieldText.isEmpty() ? _user.alias : _fieldText;
    pushMediaViewer(avatarViewerParams(_user.serverId + QStringLiteral("-avatar"),
                                       alias + QStringLiteral(".jpg"), *_avatar, QString()));
}

void ProfileEditorState::copyId()
{
    if (!_inputs.dialogs)
        return;
    _inputs.dialogs->copyText(visualId());
    _inputs.dialogs->toast(S::copyVXid());
}

void ProfileEditorState::save()
{
    // A pop and a removal both lead here, and the callbacks must not run twice: _user still holds
    // the old values, so the comparisons below would find the same differences again.
    if (_saved)
        return;
    _saved = true;
    const OwnProfileCallbacks &c = _inputs.callbacks;
    if (_avatar != _user.avatar) {
        if (!_avatar) {
            if (c.deleteAvatar)
                c.deleteAvatar(_keptPath);
        } else if (c.uploadAvatar) {
            const QString path
                = _directory && _inputs.newFileName ? _inputs.newFileName(*_directory) : QString();
            c.uploadAvatar(*_avatar, path);
        }
    }
    // Trimming comes before both checks, so a text of blanks counts as empty and "  Ann " equals
    // the account's "Ann"; neither calls updateAlias.
    const QString alias = _fieldText.trimmed();
    if (!alias.isEmpty() && alias != _user.alias && c.updateAlias)
        c.updateAlias(alias);
}

// --- ProfileEditorConnector

ProfileEditorConnector::ProfileEditorConnector(AppStore *store, Navigator *nested, quint64 routeId,
                                               Dependencies d, QObject *parent)
    : VX_CONNECTOR(UserProfileViewModel)(store, parent)
    , _nested(nested)
    , _routeId(routeId)
{
    connectToStore();
    _editor = new ProfileEditorState(viewModel().user, std::move(d), this);
    _editor->start();
    if (_nested)
        _nested->addObserver(this);
}

ProfileEditorConnector::~ProfileEditorConnector()
{
    if (_nested)
        _nested->removeObserver(this);
}

// Only the user is filled in, since the editor is built from nothing else of the view model.
UserProfileViewModel ProfileEditorConnector::factory(const AppState &state) const
{
    return { .user = state.user, .common = {}, .invisible = false };
}

void ProfileEditorConnector::close()
{
    removeRouteLater(_nested, _routeId);
}

void ProfileEditorConnector::didPop(const Route &route, const Route *)
{
    if (route.id == _routeId)
        _editor->save();
}

void ProfileEditorConnector::didRemove(const Route &route, const Route *)
{
    if (route.id == _routeId)
        _editor->save();
}

} // namespace vx
