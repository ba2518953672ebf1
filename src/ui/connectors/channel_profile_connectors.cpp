/*
 * Runs the channel profile screen: it merges the store's entry with the owner's unsaved edits and
 * works out the one edited copy to send when the screen is left. The connector turns each store
 * view model into an entity and hands it to the profile state, which shows it through a header
 * state and the changed signal. Edits sit in their own fields beside the channel, so a store
 * update does not overwrite them. A single change flag guards saving: the edit methods raise it,
 * and saving lowers it. Own channels become editable once start() has received the category and
 * language choices. Callbacks that may answer late hold a QPointer and do nothing once their
 * target is gone.
 */
#include "ui/connectors/channel_profile_connectors.h"

#include "l10n/s.h"
#include "ui/connectors/start_connectors.h"
#include "utils/file_name_sanitizer.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

namespace vx {

// The order of the tests decides: an owner who is also subscribed gets Delete, and a subscribed
// channel that no longer exists still gives Unsubscribe.
ChannelMainAction channelMainAction(bool isOwn, bool isSubscribed, bool isExisting)
{
    if (isOwn)
        return ChannelMainAction::Delete;
    if (isSubscribed)
        return ChannelMainAction::Unsubscribe;
    if (isExisting)
        return ChannelMainAction::Subscribe;
    return ChannelMainAction::None;
}

QString groupedByThousands(qint64 value)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    // Works from the right, so an insertion never shifts the places still to come: 1234567 has 7
    // digits, the marks go in at 4 and then at 1, giving 1'234'567. With three digits or fewer the
    // start is 0 or below and the loop is skipped.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char('\''));
    return negative ? QLatin1Char('-') + digits : digits;
}

SelectableListState::SelectableListState(SelectableListParams params, QObject *parent)
    : DialogState(parent)
    , _params(std::move(params))
{
}

void SelectableListState::choose(int index)
{
    // A second tap while the first is being handled is dropped, so onSelected runs at most once
    // per dialog, and never with an index outside the options.
    if (processing() || index < 0 || index >= _params.options.size())
        return;
    setProcessing();
    if (_params.onSelected)
        _params.onSelected(index);
    Q_EMIT closeRequested();
}

std::optional<ChannelState> channelSaveEdit(const ChannelSaveInputs &in)
{
    // An empty result means there is nothing to send. All three conditions must hold before the
    // fields are compared at all.
    if (!in.isExisting || !in.hasChanges || !in.isOwn)
        return std::nullopt;
    const ChannelState &c = in.channel;
    // By value: the picture read from the cache at start is the channel's own one.
    const bool avatarChanged = in.newAvatar && in.newAvatar != c.avatar;
    // An empty edit counts as no edit: clearing the name or the description falls back to the
    // stored text and cannot erase it.
    const QString storedAlias = c.alias.value_or(QString());
    const QString alias
        = in.editedAlias && !in.editedAlias->isEmpty() ? *in.editedAlias : storedAlias;
    const QString storedDescription = c.description.value_or(QString());
    const QString description = in.editedDescription && !in.editedDescription->isEmpty()
        ? *in.editedDescription
        : storedDescription;
    // The change flag alone is not enough. Changing the category from A to B and back to A raises
    // the flag, but the values match again here and nothing is sent. A missing stored value
    // compares as an empty string.
    const bool changed = avatarChanged || alias != storedAlias || description != storedDescription
        || in.selectedCategory != c.category.value_or(QString())
        || in.selectedLanguage != c.languageCode.value_or(QString());
    if (!changed)
        return std::nullopt;
    // Starts from the whole channel so that the fields the profile cannot edit go out unchanged.
    // The four text fields are always set, so one that was missing becomes an empty string.
    ChannelState edited = c;
    edited.alias = alias;
    edited.description = description;
    edited.category = in.selectedCategory;
    edited.languageCode = in.selectedLanguage;
    // A removal in the header is not saved: the channel keeps its picture.
    if (avatarChanged)
        edited.avatar = in.newAvatar;
    return edited;
}

// --- ChannelProfileState

ChannelProfileState::ChannelProfileState(ChannelState channel, Entity entity, Inputs inputs,
                                         QObject *parent)
    : QObject(parent)
    , _channel(std::move(channel))
    , _entity(std::move(entity))
    , _inputs(std::move(inputs))
    , _header(new ProfileHeaderState(nullptr, this))
{
    // The store's entry wins over the route's copy, which may be older; the route's copy serves
    // when the store has none.
    if (_entity.channel)
        _channel = *_entity.channel;
    ProfileHeaderState::Hooks hooks;
    if (_inputs.images) {
        const QPointer<ProfileHeaderState> header = _header;
        // The hook shares ownership of the picker, while the header is held weakly because the
        // picture may arrive after the profile has closed.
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
}

QCoro::Task<> ChannelProfileState::start()
{
    const QPointer<ChannelProfileState> self = this;
    // The disk is read just when no picture is at hand, neither a newly chosen one nor one in the
    // channel, and when both an avatar id and a cache folder are known.
    if (!_newAvatar && !_channel.avatar && _channel.avatarId
        && !_entity.avatarCachePath.isEmpty()) {
        // The id came from the service: one safe file name.
        QFile file(QDir(_entity.avatarCachePath)
                       .filePath(sanitizeFileName(*_channel.avatarId) + QStringLiteral(".jpg")));
        if (file.open(QIODevice::ReadOnly)) {
            _cachedAvatar = file.readAll();
            refreshHeader();
        }
    }
    if (_inputs.callbacks.loadLinks)
        _inputs.callbacks.loadLinks(_channel.id, [self](QList<PostState> posts) {
            if (!self)
                return;
            // Replaces the list rather than adding to it, so a repeated answer gives no
            // duplicates. A post without content still takes a place, as an empty string.
            self->_links.clear();
            for (const PostState &post : posts)
                self->_links.append(post.content.value_or(QString()));
            Q_EMIT self->changed();
        });
    // The owner's name is already in the entity; for anyone else the admin's id has to be looked
    // up, and a failed look-up leaves the author empty.
    if (isOwn()) {
        _authorAlias = _entity.user.alias;
    } else if (_channel.admin && _inputs.sources.userAlias) {
        const std::optional<QString> alias = co_await _inputs.sources.userAlias(*_channel.admin);
        // The profile can be destroyed while the coroutine is suspended, so self is tested after
        // each co_await before a member is touched.
        if (!self)
            co_return;
        if (alias)
            _authorAlias = *alias;
    }
    // Shows the author now, without waiting for the choices requested next.
    Q_EMIT changed();
    if (!_inputs.sources.filters)
        co_return;
    const std::optional<ChannelFilterParams> choices
        = co_await _inputs.sources.filters(_entity.language);
    // Without the choices the header actions are never set, so isEditable() stays false and the
    // profile remains read-only.
    if (!self || !choices)
        co_return;
    _categories = choices->categories;
    _languages = choices->languages;
    // Turns a stored key into its position in the map, which is also its row in the selection
    // dialog. A missing or unknown key gives no index, and the selected getters then fall back to
    // the channel's own key.
    const auto indexOf = [](const OrderedMap<QString> &map,
                            const std::optional<QString> &key) -> std::optional<int> {
        if (!key)
            return std::nullopt;
        int i = 0;
        for (const auto &entry : map) {
            if (entry.first == *key)
                return i;
            ++i;
        }
        return std::nullopt;
    };
    _categoryIndex = indexOf(_categories, _channel.category);
    _languageIndex = indexOf(_languages, _channel.languageCode);
    // Setting these actions is what makes isEditable() true, and with it the description editor
    // and both selection dialogs.
    if (isOwn()) {
        _headerActions = ProfileHeaderActions {
            .onChangeAliasHandler =
                [self](QString alias) {
                    if (self)
                        self->onChangeAlias(std::move(alias));
                },
            .onChangeAvatarHandler =
                [self](std::optional<QByteArray> avatar, std::optional<QString>, bool, bool) {
                    if (self)
                        self->onChangeAvatar(std::move(avatar));
                },
        };
    }
    // Hands the new actions to the header, which otherwise would not learn of them until the next
    // refresh.
    refreshHeader();
    Q_EMIT changed();
}

void ChannelProfileState::update(Entity entity)
{
    _entity = std::move(entity);
    // When the store has dropped the channel, the last known copy stays on display, while the new
    // entity's isExisting is false and info() reports it as deleted.
    if (_entity.channel)
        _channel = *_entity.channel;
    refreshHeader();
    Q_EMIT changed();
}

void ChannelProfileState::refreshHeader()
{
    ProfileHeaderInputs in;
    in.id = _channel.id;
    in.alias = alias();
    // The order of preference is the owner's new choice, the channel's own picture, then the one
    // read from the cache.
    in.avatar = _newAvatar ? _newAvatar : _channel.avatar ? _channel.avatar : _cachedAvatar;
    in.avatarId = _channel.avatarId;
    // Offering removal needs both a picture to show and an avatar id on the channel, so a new
    // picture on a channel without an id cannot be deleted here.
    in.canDeleteAvatar = in.avatar.has_value() && _channel.avatarId.has_value();
    in.canRestoreAvatar = false;
    _header->setInputs(in);
    _header->setActions(_headerActions);
}

QString ChannelProfileState::alias() const
{
    return _editedAlias && !_editedAlias->isEmpty() ? *_editedAlias
                                                    : _channel.alias.value_or(QString());
}

QString ChannelProfileState::info() const
{
    // A channel that is gone shows the deletion message instead of counts. Otherwise 1234
    // subscribers and 56 posts appear as 1'234 and 56 after their labels.
    if (!isExisting())
        return S::deletedChannelMessage();
    return S::channelInfoSubscribers() + QStringLiteral(": ")
        + groupedByThousands(_channel.subscribersCount.value_or(0)) + QStringLiteral(", ")
        + S::channelInfoPosts() + QStringLiteral(": ") + groupedByThousands(_channel.postsCount);
}

QString ChannelProfileState::selectedCategory() const
{
    // Returns the key, not the title. Before the choices arrive, or when the stored key is not
    // among them, the channel's own key is returned, so save() sees no change in it.
    if (_categoryIndex && *_categoryIndex < _categories.size())
        return (_categories.begin() + *_categoryIndex)->first;
    return _channel.category.value_or(QString());
}

QString ChannelProfileState::selectedLanguage() const
{
    if (_languageIndex && *_languageIndex < _languages.size())
        return (_languages.begin() + *_languageIndex)->first;
    return _channel.languageCode.value_or(QString());
}

QString ChannelProfileState::categoryTitle() const
{
    // The title is empty until the choices are loaded and for a key they do not contain.
    const QString *title = _categories.find(selectedCategory());
    return title ? *title : QString();
}

QString ChannelProfileState::languageTitle() const
{
    const QString *title = _languages.find(selectedLanguage());
    return title ? *title : QString();
}

QString ChannelProfileState::description() const
{
    if (_editedDescription && !_editedDescription->isEmpty())
        return *_editedDescription;
    return _channel.description.value_or(QString());
}

QVariantList ChannelProfileState::topButtons() const
{
    // The header's groups come first. The edit button joins the last of them, which is taken out,
    // extended and put back because the QVariant holds a copy of the list. The command strings
    // must match those tested in runTopCommand().
    QVariantList groups = _header->topButtons();
    if (!groups.isEmpty() && isEditable()) {
        QVariantList last = groups.takeLast().toList();
        last.append(QVariantMap { { QStringLiteral("command"), QStringLiteral("editDescription") },
                                  { QStringLiteral("icon"), QStringLiteral("edit_multiline_20") },
                                  { QStringLiteral("title"), S::editDescription() } });
        groups.append(QVariant(last));
    }
    // "Search post" has no screen: it is left out.
    if (isOwn())
        groups.append(QVariant(
            QVariantList { QVariantMap { { QStringLiteral("command"), QStringLiteral("delete") },
                                         { QStringLiteral("icon"), QStringLiteral("trash_20") },
                                         { QStringLiteral("title"), S::deleteButton() } } }));
    return groups;
}

ChannelMainAction ChannelProfileState::mainAction() const
{
    return channelMainAction(isOwn(), isSubscribed(), isExisting());
}

void ChannelProfileState::runMain()
{
    // Owners are turned away because deletion has its own path with the hold rule in
    // deleteChannel(). Past this test the action can only be Unsubscribe or Subscribe.
    if (isOwn() || !isExisting() || !_inputs.callbacks.run)
        return;
    const QPointer<ChannelProfileState> self = this;
    const ChannelMainAction action = mainAction();
    if (action == ChannelMainAction::Unsubscribe)
        _hasChanges = false;
    _inputs.callbacks.run(action, _channel, [self] {
        if (self)
            Q_EMIT self->changed();
    });
}

void ChannelProfileState::deleteChannel(bool longPress)
{
    if (!isOwn() || !_inputs.callbacks.run)
        return;
    // A plain tap by a subscribed owner shows the hint and stops; an owner who is not subscribed
    // deletes with a plain tap.
    if (!longPress && isSubscribed()) {
        if (_inputs.dialogs)
            _inputs.dialogs->toast(S::holdToDelete());
        return;
    }
    const QPointer<ChannelProfileState> self = this;
    _inputs.callbacks.run(ChannelMainAction::Delete, _channel, [self] {
        if (self)
            Q_EMIT self->changed();
    });
    // With the flag lowered, save() sends no edits after a long press has asked for deletion.
    if (longPress)
        _hasChanges = false;
}

void ChannelProfileState::runTopCommand(const QString &command)
{
    // Passing true opens the editor and leaves an open one alone, so a repeated command does not
    // close it. Commands not handled here belong to the header.
    if (command == QLatin1String("editDescription"))
        toggleDescriptionEditing(true);
    else if (command == QLatin1String("delete"))
        deleteChannel(false);
    else
        _header->runCommand(command);
}

void ChannelProfileState::copyId()
{
    if (!isExisting() || !_inputs.dialogs)
        return;
    _inputs.dialogs->copyText(_channel.id);
    _inputs.dialogs->toast(S::copyToClipboard());
}

void ChannelProfileState::copyLink()
{
    // Stricter than copyId(): a draft has an id to copy but no link to share.
    if (!showsShare() || !_inputs.dialogs)
        return;
    // The id is appended directly, so the base address must already end with its separator.
    _inputs.dialogs->copyText(_entity.channelsWebViewUrl + _channel.id);
    _inputs.dialogs->toast(S::copyToClipboard());
}

void ChannelProfileState::share()
{
    if (!showsShare() || !_inputs.dialogs)
        return;
    _inputs.dialogs->showSendLink({ .channelIds = QStringList { _channel.id }, .contactIds = {} });
}

void ChannelProfileState::chooseCategory()
{
    if (!isEditable() || !_inputs.callbacks.showSelectableList)
        return;
    QStringList titles;
    // Titles are listed in map order, so the row chosen in the dialog is the index
    // setCategoryIndex() expects. With no current choice, -1 is passed as the selected row.
    for (const auto &entry : _categories)
        titles.append(entry.second);
    const QPointer<ChannelProfileState> self = this;
    _inputs.callbacks.showSelectableList({ .title = S::category(),
                                           .options = titles,
                                           .selected = _categoryIndex.value_or(-1),
                                           .onSelected = [self](int index) {
                                               if (self)
                                                   self->setCategoryIndex(index);
                                           } });
}

void ChannelProfileState::chooseLanguage()
{
    if (!isEditable() || !_inputs.callbacks.showSelectableList)
        return;
    QStringList titles;
    for (const auto &entry : _languages)
        titles.append(entry.second);
    const QPointer<ChannelProfileState> self = this;
    _inputs.callbacks.showSelectableList({ .title = S::language(),
                                           .options = titles,
                                           .selected = _languageIndex.value_or(-1),
                                           .onSelected = [self](int index) {
                                               if (self)
                                                   self->setLanguageIndex(index);
                                           } });
}

void ChannelProfileState::setCategoryIndex(int index)
{
    // Choosing the current row again is no edit and leaves the flag down. An unset index equals no
    // row, so a first choice always counts.
    if (index < 0 || index >= _categories.size() || _categoryIndex == index)
        return;
    _categoryIndex = index;
    _hasChanges = true;
    Q_EMIT changed();
}

void ChannelProfileState::setLanguageIndex(int index)
{
    if (index < 0 || index >= _languages.size() || _languageIndex == index)
        return;
    _languageIndex = index;
    _hasChanges = true;
    Q_EMIT changed();
}

void ChannelProfileState::toggleDescriptionEditing(QVariant value)
{
    if (!isEditable())
        return;
    // An invalid QVariant, the default argument, skips this test and flips the editor; a given
    // value acts only when it differs from the current state.
    if (value.isValid() && value.toBool() == _isEditingDescription)
        return;
    _isEditingDescription = !_isEditingDescription;
    if (_isEditingDescription) {
        _descriptionText = description();
    } else {
        const QString trimmed = _descriptionText.trimmed();
        // Text that is blank after trimming is not stored on closing. The flag is not raised here
        // either, so opening and closing without typing is no edit.
        if (!trimmed.isEmpty())
            _editedDescription = trimmed;
    }
    Q_EMIT changed();
}

void ChannelProfileState::setDescriptionText(const QString &text)
{
    if (!_isEditingDescription)
        return;
    // Pasting 200 characters keeps the first 180. A character typed after the 180th is cut off
    // again, the text equals the old one and nothing is signalled.
    const QString cut = text.left(kMaxDescriptionLength);
    if (cut == _descriptionText)
        return;
    _descriptionText = cut;
    // The edit is stored with each change of text, so it is saved even if the profile is left with
    // the editor still open. The editor's own text keeps its outer spaces, otherwise a space could
    // not be typed between words.
    _editedDescription = cut.trimmed();
    _hasChanges = true;
    Q_EMIT changed();
}

void ChannelProfileState::onChangeAlias(QString alias)
{
    _editedAlias = std::move(alias);
    _hasChanges = true;
}

void ChannelProfileState::onChangeAvatar(std::optional<QByteArray> avatar)
{
    // An empty value means the choice was withdrawn, and the refresh then falls back to the
    // channel's or the cached picture.
    _newAvatar = std::move(avatar);
    _hasChanges = true;
    refreshHeader();
}

void ChannelProfileState::save()
{
    const std::optional<ChannelState> edited
        = channelSaveEdit({ .channel = _channel,
                            .isExisting = isExisting(),
                            .isOwn = isOwn(),
                            .hasChanges = _hasChanges,
                            .newAvatar = _newAvatar,
                            .editedAlias = _editedAlias,
                            .editedDescription = _editedDescription,
                            .selectedCategory = selectedCategory(),
                            .selectedLanguage = selectedLanguage() });
    // Lowered before the callback runs, so a second call, for instance from didRemove() after
    // didPop(), finds no changes and sends nothing.
    _hasChanges = false;
    if (edited && _inputs.callbacks.editChannel)
        _inputs.callbacks.editChannel(*edited);
}

// --- ChannelProfileConnector

ChannelProfileConnector::ChannelProfileConnector(AppStore *store, ChannelState channel,
                                                 Navigator *nested, quint64 routeId, Dependencies d,
                                                 QObject *parent)
    : VX_CONNECTOR(ChannelProfileViewModel)(store, parent)
    , _channel(std::move(channel))
    , _nested(nested)
    , _routeId(routeId)
    , _avatarCachePath(d.avatarCachePath)
    , _webViewUrl(d.channelsWebViewUrl)
{
    // Comes first because entity() reads viewModel() on the next line.
    connectToStore();
    // The dependencies can be moved here because the two paths that entity() needs were already
    // copied into members.
    _profile = new ChannelProfileState(_channel, entity(), std::move(d), this);
    // The task is not awaited: it runs up to its first suspension and goes on from the event loop,
    // while the profile is already usable.
    _profile->start();
    if (_nested)
        _nested->addObserver(this);
    // Connected after _profile is set, since the handler uses it without a test.
    connect(this, &ConnectorBase::viewModelChanged, this, [this] { _profile->update(entity()); });
}

ChannelProfileConnector::~ChannelProfileConnector()
{
    // Undoes the constructor's registration. The QPointer is null if the navigator was destroyed
    // first.
    if (_nested)
        _nested->removeObserver(this);
}

ChannelProfileViewModel ChannelProfileConnector::factory(const AppState &state) const
{
    return {
        .user = state.user,
        .channelList = state.channelList,
        .language = filterLanguageOf(
            state.settings.getValue<QString>(QStringLiteral("language")).value_or(QString()))
    };
}

ChannelProfileState::Entity ChannelProfileConnector::entity() const
{
    const ChannelProfileViewModel &vm = viewModel();
    ChannelProfileState::Entity e;
    e.user = vm.user;
    // Looked up again by the route channel's id on each call, so the profile follows the store's
    // current entry.
    if (const std::optional<ChannelRef> found = vm.channelList.findById(_channel.id))
        e.channel = **found;
    e.isExisting = e.channel && !e.channel->isDeleted.value_or(false);
    // Either sign of ownership is enough: the channel is listed as the user's own, or the route's
    // copy names the user as admin.
    e.isOwn = vm.channelList.isMine(_channel.id)
        || (_channel.admin && *_channel.admin == vm.user.serverId);
    e.isSubscribed = vm.channelList.isSubscribed(_channel.id);
    e.avatarCachePath = _avatarCachePath;
    e.channelsWebViewUrl = _webViewUrl;
    e.language = vm.language;
    return e;
}

void ChannelProfileConnector::close()
{
    // Does not save by itself; the edits go out from didPop() or didRemove().
    removeRouteLater(_nested, _routeId);
}

void ChannelProfileConnector::didPop(const Route &route, const Route *)
{
    // The navigator's other routes are reported here too, so the id is compared before saving.
    if (route.id == _routeId)
        _profile->save();
}

void ChannelProfileConnector::didRemove(const Route &route, const Route *)
{
    if (route.id == _routeId)
        _profile->save();
}

} // namespace vx
