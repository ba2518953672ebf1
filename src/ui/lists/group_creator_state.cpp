/*
 * Keeps the members, name and avatar chosen in a two-step dialog until next() in its second step
 * passes them to the connector. Both row models are derived data: rebuild() fills them from the
 * connector's view model, the filter and the selected ids, and has to run after a change to any of
 * these. The selection is held as ids apart from the rows, so a picked person stays picked while
 * the filter hides them.
 */
#include "ui/lists/group_creator_state.h"

#include "context/media_helpers.h"
#include "format/text_utils.h"
#include "l10n/s.h"
#include "router/navigator.h"
#include "services/navigator_keys.h"
#include "services/services.h"
#include "ui/elements/contact_rows.h"
#include "ui/image_editor/image_edit.h"

#include <algorithm>

namespace vx {

QList<ContactRef> groupCandidates(const QList<ContactRef> &persons, bool byActivity,
                                  const QString &filter)
{
    // Sorting a copy leaves the caller's list in its order. The sort is stable, so persons with
    // equal keys, such as those without any activity, stay in the order they came.
    QList<ContactRef> sorted = persons;
    if (byActivity)
        std::stable_sort(
            sorted.begin(), sorted.end(), [](const ContactRef &a, const ContactRef &b) {
                return a->lastActivityTime.value_or(0) > b->lastActivityTime.value_or(0);
            });
    else
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ContactRef &a, const ContactRef &b) {
                             return a->alias.toLower() < b->alias.toLower();
                         });
    const QString needle = filter.toLower();
    QList<ContactRef> kept;
    for (const ContactRef &contact : sorted)
        if (needle.isEmpty() || contact->alias.toLower().contains(needle))
            kept << contact;
    return kept;
}

namespace {

// Picks one image and hands it through the avatar editor; the editor's result closes it.
void pickThroughEditor(std::function<void(QByteArray)> onPicked)
{
    // The callback is passed as a parameter, not captured: the lambda object is gone after this
    // statement, while the coroutine may still be waiting. Parameters are moved into the
    // coroutine's own frame; captures would be left dangling.
    [](std::function<void(QByteArray)> picked) -> QCoro::Task<> {
        const auto chooser = optionalService<ImageChooser>();
        if (!chooser)
            co_return;
        const std::optional<QString> file = co_await selectImageFromFile(chooser);
        if (!file)
            co_return;
        ImageEditorParams params;
        params.file = *file;
        // The bytes are handed on before the pop, and the proposed file name is dropped. When the
        // user picks no file or leaves the editor without a result, the callback is not called.
        params.uploadHandler = [picked](QByteArray bytes, std::optional<QString>) {
            picked(bytes);
            // The editor is the top dialog of the window's navigator.
            if (auto keys = optionalService<NavigatorKeys>(); keys && keys->root())
                keys->root()->pop();
        };
        co_await showImageEditor(ImageEditorState::Kind::Avatar, std::move(params));
    }(std::move(onPicked));
}

} // namespace

GroupCreatorState::GroupCreatorState(QObject *parent)
    : GroupCreatorState(nullptr, {}, {}, parent)
{
}

GroupCreatorState::GroupCreatorState(GroupCreatorConnector *connector, AvatarPicker picker,
                                     Toast toast, QObject *parent)
    : QObject(parent)
    , _picker(picker ? std::move(picker) : AvatarPicker(&pickThroughEditor))
    , _toast(std::move(toast))
    , _members(new PersonRowsModel(this))
    , _selectedRows(new PersonRowsModel(this))
{
    // Given no connector this returns at once and _avatars stays null until one is set; avatarOf
    // tests the connector before it uses them.
    setConnector(connector);
}

void GroupCreatorState::setConnector(GroupCreatorConnector *connector)
{
    if (connector == _connector)
        return;
    // Without this the former connector would go on triggering rebuilds here.
    if (_connector)
        disconnect(_connector, nullptr, this, nullptr);
    _connector = connector;
    // Made anew for each connector, as it is built over that connector's store.
    _avatars = std::make_unique<RowAvatars>(connector ? connector->store() : nullptr, this, 40);
    if (_connector)
        connect(_connector, &ConnectorBase::viewModelChanged, this, [this] {
            rebuild();
            Q_EMIT membersChanged();
        });
    rebuild();
    Q_EMIT connectorChanged();
    Q_EMIT membersChanged();
}

bool GroupCreatorState::sortByActivity() const
{
    return _connector && _connector->viewModel().sortByActivity;
}

void GroupCreatorState::rebuild()
{
    if (!_connector)
        return;
    const GroupCreatorViewModel &model = _connector->viewModel();
    std::vector<PersonRow> rows;
    for (const ContactRef &contact : groupCandidates(model.persons, model.sortByActivity, _filter))
        rows.push_back({ contact->serverId, contact->alias, statusInfoText(*contact, false),
                         QString(), _selectedIds.contains(contact->serverId) });
    _members->update(std::move(rows));
    std::vector<PersonRow> strip;
    for (const QString &id : _selectedIds) {
        // The id stands in as the title until the alias is found, so a selected person who is no
        // longer in the view model keeps a row and can still be taken out.
        PersonRow row { id, id, QString(), QString(), true };
        for (const ContactRef &contact : model.persons)
            if (contact->serverId == id)
                row.title = contact->alias;
        strip.push_back(std::move(row));
    }
    _selectedRows->update(std::move(strip));
}

void GroupCreatorState::setFilter(const QString &filter)
{
    // Cut before the comparison: text typed beyond 50 characters leaves the filter equal and
    // causes neither a signal nor a rebuild.
    const QString next = filter.left(50);
    if (next == _filter)
        return;
    _filter = next;
    Q_EMIT filterChanged();
    rebuild();
}

void GroupCreatorState::setName(const QString &name)
{
    if (name == _name)
        return;
    _name = name;
    Q_EMIT nameChanged();
}

QString GroupCreatorState::initials() const
{
    const QString trimmed = _name.trimmed();
    return trimmed.isEmpty() ? QString() : getCollapsedAlias(trimmed);
}

void GroupCreatorState::toggle(const QString &serverId)
{
    // removeOne tells whether the id was there, so one call both tests and removes. A new id goes
    // to the end: with A and B picked, toggling A twice gives B, A, and the strip shows that
    // order.
    if (!_selectedIds.removeOne(serverId))
        _selectedIds << serverId;
    rebuild();
    Q_EMIT selectionChanged();
}

void GroupCreatorState::toggleSort()
{
    // Only the setting is saved here. The rows are sorted again when the connector reports a
    // changed view model, so the order shown follows the connector and not this call.
    if (_connector)
        _connector->saveSetting(QStringLiteral("_sortContactsByActivity"), !sortByActivity());
}

bool GroupCreatorState::next()
{
    if (_step == 0) {
        _step = 1;
        _filter.clear();
        // Worked out before stepChanged goes out, since focusName notifies through that signal.
        // The name field asks for the focus only while the name is blank.
        _focusName = _name.trimmed().isEmpty();
        rebuild();
        Q_EMIT filterChanged();
        Q_EMIT stepChanged();
        return false;
    }
    // A name of spaces alone counts as blank and keeps the dialog open; otherwise the trimmed form
    // is what the group is created with.
    const QString alias = _name.trimmed();
    if (alias.isEmpty()) {
        if (_toast)
            _toast(S::enterChatName());
        else if (_connector && _connector->store())
            _connector->store()->showToast(S::enterChatName());
        return false;
    }
    if (_connector)
        _connector->create(alias, _selectedIds, _avatar);
    Q_EMIT finished();
    return true;
}

void GroupCreatorState::back()
{
    if (_step != 1)
        return;
    // Selection, name and avatar are kept, so going forward again finds them as they were.
    _step = 0;
    _focusName = false;
    Q_EMIT stepChanged();
}

void GroupCreatorState::pickAvatar()
{
    _focusName = false;
    // The picker may answer long after this call, when the dialog and its state are already gone;
    // the guarded pointer then drops the bytes.
    QPointer<GroupCreatorState> self(this);
    _picker([self](QByteArray bytes) {
        if (!self)
            return;
        self->_avatar = std::move(bytes);
        Q_EMIT self->avatarChanged();
    });
}

void GroupCreatorState::removeAvatar()
{
    if (!_avatar)
        return;
    _avatar.reset();
    Q_EMIT avatarChanged();
}

ContactAvatarState *GroupCreatorState::avatarOf(const QString &serverId)
{
    if (!_connector || !_connector->store())
        return nullptr;
    // Looks through the view model's full list, not the filtered rows, so the strip's persons get
    // an avatar even while the filter hides them. An id that is not in the list gives null.
    for (const ContactRef &contact : _connector->viewModel().persons)
        if (contact->serverId == serverId)
            return _avatars->avatarOf(*contact, _connector->store()->state());
    return nullptr;
}

} // namespace vx
