/*
 * Lets the user choose contacts for one of four purposes, set by `_params.kind`: forwarding,
 * sharing, adding members or sending links. A store change reaches compute(), which takes the new
 * view model and calls refresh(); a search or a toggle calls refresh() directly. refresh() is the
 * one place that prunes the choice and rebuilds the rows from candidates, sort order and search
 * text. confirm() hands the choice to the actions object or to the members callback and then asks
 * for the dialog to close. The actions object is shared, as the links callback may need it after
 * the connector is gone.
 */
#include "ui/connectors/contact_selector_connectors.h"

#include "actions/contacts/contact_list_actions.h"
#include "actions/contacts/sharing_actions.h"
#include "actions/messages/forward_action.h"
#include "actions/settings/settings_actions.h"
#include "context/contact_functions.h"
#include "l10n/s.h"
#include "services/navigator_keys.h"
#include "services/services.h"
#include "ui/connectors/contact_dialogs.h"

#include <QColor>
#include <QPointer>

#include <algorithm>

namespace vx {

namespace {

// Group invitations and the archived forms count as groups too. The answer only feeds the row's
// `group` flag; which contacts are offered is decided by the candidate functions.
bool isGroupType(const ContactState &contact)
{
    return contact.type == ContactType::GROUP || contact.type == ContactType::GROUP_ARCHIVED
        || contact.type == ContactType::INVITE_GROUP
        || contact.type == ContactType::INVITE_GROUP_ARCHIVED;
}

// Copies the kept contacts out of the shared references, in the order of the list, so the result
// does not depend on later changes of the state.
QList<ContactState> valuesWhere(const ContactList &all,
                                const std::function<bool(const ContactState &)> &keep)
{
    QList<ContactState> found;
    for (const ContactRef &c : all)
        if (keep(*c))
            found << *c;
    return found;
}

// Sends each request to the store as an action and does nothing once the store is gone.
// backToSplitView is the exception: it works on the root navigator and needs no store.
class DispatchingSelectorActions : public ContactSelectorActions
{
public:
    explicit DispatchingSelectorActions(AppStore *store)
        : _store(store)
    {
    }

    void updateSetting(QString key, Json value) override
    {
        if (_store)
            _store->dispatch(UpdateSettingsAction { .key = key, .value = value });
    }
    void forward(QList<ContactState> receivers, QList<MessageState> messages,
                 bool hideSender) override
    {
        if (_store)
            _store->dispatch(ForwardAction {
                .messages = messages, .receivers = receivers, .hideSender = hideSender });
    }
    void share(std::optional<QList<FileData>> files, std::optional<QString> text,
               QList<ContactState> receivers) override
    {
        if (_store)
            _store->dispatch(ShareAction { .text = text, .receivers = receivers, .files = files });
    }
    void sendLinks(QList<ContactState> receivers, std::optional<QStringList> channelIds,
                   std::optional<QStringList> contactIds, std::function<void()> onDone) override
    {
        if (_store)
            _store->dispatch(SendLinkAction { .contactIds = contactIds,
                                              .channelIds = channelIds,
                                              .receivers = receivers,
                                              .onComplete = onDone });
    }
    void openChat(ContactState chat) override
    {
        if (_store)
            _store->dispatch(SelectContactAction { .contact = chat });
    }
    void backToSplitView() override
    {
        // Without the navigator service or a root navigator the screen stays as it is.
        if (const auto keys = optionalService<NavigatorKeys>())
            if (Navigator *root = keys->root())
                root->popUntil(QStringLiteral("/splitView"));
    }

private:
    QPointer<AppStore> _store;
};

} // namespace

std::shared_ptr<ContactSelectorActions> dispatchingSelectorActions(AppStore *store)
{
    return std::make_shared<DispatchingSelectorActions>(store);
}

QList<ContactState> activeChatCandidates(const ContactList &all, const UserState &user)
{
    return valuesWhere(all, selectActiveChatByUserHandler(user));
}

QList<ContactState> sendLinkCandidates(const ContactList &all)
{
    // Only plain persons and groups are offered: archived chats and invitations have types of
    // their own and fall out.
    return valuesWhere(all, [](const ContactState &c) {
        return c.type == ContactType::PERSON || c.type == ContactType::GROUP;
    });
}

QList<ContactState> membersCandidates(const ContactList &all, const QStringList &presentIds)
{
    // Persons who are in `presentIds` already are left out, so nobody can be added twice. The
    // reference capture is fine because valuesWhere runs the test before it returns.
    return valuesWhere(all, [&presentIds](const ContactState &c) {
        return c.type == ContactType::PERSON && !presentIds.contains(c.serverId);
    });
}

QList<ContactState> sortedContacts(QList<ContactState> contacts, bool byActivity)
{
    if (byActivity) {
        // Newest first. A contact without an activity time counts as 0: times of 50, none and 70
        // come out as 70, 50, none. The stable sort leaves equal times in their incoming order, so
        // rows do not jump between refreshes.
        std::stable_sort(contacts.begin(), contacts.end(),
                         [](const ContactState &a, const ContactState &b) {
                             return a.lastActivityTime.value_or(0) > b.lastActivityTime.value_or(0);
                         });
    } else {
        std::stable_sort(contacts.begin(), contacts.end(),
                         [](const ContactState &a, const ContactState &b) {
                             // Compared in lower case, so "bob" comes after "Anna" and not by the
                             // case of its first letter.
                             return a.alias.toLower() < b.alias.toLower();
                         });
    }
    return contacts;
}

QList<ContactState> filteredContacts(const QList<ContactState> &contacts, const QString &search)
{
    // An empty search keeps every contact, since each alias contains the empty string. Blanks are
    // not trimmed and count as part of the search.
    const QString needle = search.toLower();
    QList<ContactState> found;
    for (const ContactState &c : contacts)
        if (c.alias.toLower().contains(needle))
            found << c;
    return found;
}

QHash<int, QByteArray> SelectorRowTraits::roleNames()
{
    return { { IdRole, "contactId" }, { AliasRole, "alias" },       { ColorRole, "contactColor" },
             { GroupRole, "group" },  { SelectedRole, "selected" }, { EnabledRole, "enabled" } };
}

QVariant SelectorRowTraits::data(const SelectorRow &row, int role)
{
    switch (role) {
    case IdRole:
        return row.id;
    case AliasRole:
        return row.alias;
    case ColorRole:
        // The row holds the colour as a number with its alpha in the top byte; fromRgba keeps that
        // alpha.
        return QColor::fromRgba(row.color);
    case GroupRole:
        return row.group;
    case SelectedRole:
        return row.selected;
    case EnabledRole:
        return row.enabled;
    default:
        return {};
    }
}

QList<int> SelectorRowTraits::changedRoles(const SelectorRow &before, const SelectorRow &after)
{
    // Names only the roles whose values differ. The id is not compared, so two rows that differ in
    // nothing but the id give an empty list.
    QList<int> roles;
    if (before.alias != after.alias)
        roles << AliasRole;
    if (before.color != after.color)
        roles << ColorRole;
    if (before.group != after.group)
        roles << GroupRole;
    if (before.selected != after.selected)
        roles << SelectedRole;
    if (before.enabled != after.enabled)
        roles << EnabledRole;
    return roles;
}

ContactSelectorConnector::ContactSelectorConnector(AppStore *store,
                                                   std::shared_ptr<ContactSelectorActions> actions,
                                                   Params params, QObject *parent)
    : VX_CONNECTOR(ContactSelectorViewModel)(store, parent)
    , _actions(std::move(actions))
    , _params(std::move(params))
{
    // A shared text becomes the first comment and goes through setComment, so the length limit
    // holds for it as well. This stands before connectToStore(), which publishes the first view
    // model.
    if (_params.kind == Kind::Share && _params.text)
        setComment(*_params.text);
    connectToStore();
}

ContactSelectorViewModel ContactSelectorConnector::factory(const AppState &state) const
{
    return { state.user, state.contactList.allContacts(), state.settings };
}

bool ContactSelectorConnector::compute(bool force)
{
    // The base must run first: it replaces the view model that refresh() reads. When it returns
    // false nothing new was taken over, and the rows stay as they are.
    const bool published = VX_CONNECTOR(ContactSelectorViewModel)::compute(force);
    if (published)
        refresh();
    return published;
}

QString ContactSelectorConnector::title() const
{
    switch (_params.kind) {
    case Kind::Forward:
        return S::forwardButton();
    case Kind::Share:
        return S::share();
    case Kind::Members:
        return S::selectContact();
    case Kind::SendLink:
        return S::appTitle();
    }
    // Reached only by a value that no case names; the switch has no default, so a compiler can
    // warn when a Kind is added.
    return {};
}

QString ContactSelectorConnector::searchHint() const
{
    return _params.kind == Kind::Members ? S::searchContact() : S::searchChat();
}

QString ContactSelectorConnector::buttonText() const
{
    switch (_params.kind) {
    case Kind::Forward:
        return S::forwardButton();
    case Kind::Members:
        return S::addButton();
    case Kind::Share:
    case Kind::SendLink:
        return S::share();
    }
    return {};
}

QList<ContactState> ContactSelectorConnector::candidates() const
{
    const ContactList &all = viewModel().contacts;
    switch (_params.kind) {
    case Kind::Forward:
    case Kind::Share:
        return activeChatCandidates(all, viewModel().user);
    case Kind::SendLink:
        return sendLinkCandidates(all);
    case Kind::Members:
        return membersCandidates(all, _params.members.presentIds);
    }
    return {};
}

bool ContactSelectorConnector::sortByActivity() const
{
    // A missing setting means sorting by alias.
    return viewModel().settings.getValue<bool>(kSortContactsByActivity, false).value_or(false);
}

bool ContactSelectorConnector::hideSender() const
{
    // A missing setting names the senders.
    return !viewModel().settings.getValue<bool>(kForwardAuthorsAlias, true).value_or(true);
}

bool ContactSelectorConnector::canConfirm() const
{
    if (_loading || _selected.isEmpty())
        return false;
    if (_params.kind == Kind::Share) {
        // A share needs something to send: files or a comment that is not blank. The other kinds
        // need only a chosen contact.
        const bool files = _params.files && !_params.files->isEmpty();
        return files || !_comment.trimmed().isEmpty();
    }
    return true;
}

void ContactSelectorConnector::refresh()
{
    // Chosen contacts that are offered no more leave the choice.
    const QList<ContactState> offered = candidates();
    // Rebuilt from the offered contacts instead of filtered in place, so each kept entry is also
    // the current version of the contact. The order of choosing is preserved.
    QList<ContactState> kept;
    for (const ContactState &chosen : _selected) {
        const auto now = std::find_if(offered.begin(), offered.end(), [&chosen](const auto &c) {
            return c.serverId == chosen.serverId;
        });
        if (now != offered.end())
            kept << *now;
    }
    _selected = kept;
    const std::optional<int> max
        = _params.kind == Kind::Members ? _params.members.maxCount : std::nullopt;
    // Only the members kind can have a limit; without one the choice is never full. With a limit
    // of 2 and two contacts chosen, the other rows are disabled while the two chosen stay enabled,
    // so one can be given up again.
    const bool full = max && _selected.size() >= *max;
    std::vector<SelectorRow> next;
    // The search narrows only the rows: a chosen contact that does not match stays in `_selected`
    // and is still confirmed.
    for (const ContactState &c :
         filteredContacts(sortedContacts(offered, sortByActivity()), _search)) {
        const bool chosen = std::any_of(_selected.begin(), _selected.end(),
                                        [&c](const auto &s) { return s.serverId == c.serverId; });
        // A contact without a colour gets an opaque grey.
        next.push_back({ c.serverId, c.alias, c.color.value_or(0xff9e9e9eu), isGroupType(c), chosen,
                         chosen || !full });
    }
    _rows.update(std::move(next));
    Q_EMIT changed();
}

void ContactSelectorConnector::setSearchText(const QString &text)
{
    if (text == _search)
        return;
    _search = text;
    refresh();
}

void ContactSelectorConnector::setComment(const QString &text)
{
    const QString cut = text.left(kMaxCommentLength);
    if (cut == _comment)
        return;
    _comment = cut;
    Q_EMIT changed();
}

void ContactSelectorConnector::toggle(const QString &id)
{
    // Once confirmed, the choice is fixed.
    if (_loading)
        return;
    const auto at = std::find_if(_selected.begin(), _selected.end(),
                                 [&id](const ContactState &c) { return c.serverId == id; });
    // Removing is tried before the limit is looked at, so it works with a full choice too.
    if (at != _selected.end()) {
        _selected.erase(at);
    } else {
        // An id that is not offered is ignored, even if a row with it was just on screen.
        const QList<ContactState> offered = candidates();
        const auto found = std::find_if(offered.begin(), offered.end(),
                                        [&id](const ContactState &c) { return c.serverId == id; });
        if (found == offered.end())
            return;
        const std::optional<int> max
            = _params.kind == Kind::Members ? _params.members.maxCount : std::nullopt;
        // Tested here as well as in the rows' enabled flag, so the limit holds for whoever calls
        // toggle().
        if (max && _selected.size() >= *max)
            return;
        _selected << *found;
    }
    refresh();
}

void ContactSelectorConnector::toggleSort()
{
    // Only asks for the new value; the rows are sorted anew when the changed state comes back
    // through compute().
    if (_actions)
        _actions->updateSetting(kSortContactsByActivity, Json(!sortByActivity()));
}

void ContactSelectorConnector::toggleHideSender()
{
    // The stored value names the senders: it becomes what hiding was.
    if (_actions)
        _actions->updateSetting(kForwardAuthorsAlias, Json(hideSender()));
}

bool ContactSelectorConnector::confirm()
{
    if (!canConfirm() || !_actions)
        return false;
    // Set before anything is sent, so canConfirm() refuses a second confirm() and toggle() leaves
    // the choice alone.
    _loading = true;
    Q_EMIT changed();
    const QList<ContactState> receivers = _selected;
    switch (_params.kind) {
    case Kind::Forward:
        _actions->forward(receivers, _params.messages, hideSender());
        break;
    case Kind::Share: {
        // The text goes out trimmed, and a blank one as none, which can happen only when there are
        // files.
        const QString text = _comment.trimmed();
        _actions->share(_params.files, text.isEmpty() ? std::nullopt : std::optional(text),
                        receivers);
    } break;
    case Kind::Members:
        if (_params.members.onSelected)
            _params.members.onSelected(receivers);
        break;
    case Kind::SendLink: {
        // The callback holds the actions and receivers themselves and not the connector, which may
        // be deleted with its dialog before the links are sent. One receiver leads to that chat,
        // several lead back to the split view.
        const std::shared_ptr<ContactSelectorActions> actions = _actions;
        _actions->sendLinks(receivers, _params.sendLink.channelIds, _params.sendLink.contactIds,
                            [actions, receivers] {
                                if (receivers.size() == 1)
                                    actions->openChat(receivers.first());
                                else
                                    actions->backToSplitView();
                            });
        break;
    }
    }
    Q_EMIT closeRequested();
    return true;
}

void ContactSelectorConnector::copyGuestLink()
{
    if (_guestLinkCopied || !_params.members.copyGuestLink)
        return;
    // The answer may come after the dialog has ended, hence the guarded pointer. The flag is
    // tested again because two presses before the first answer start two requests; only the first
    // answer sends changed().
    _params.members.copyGuestLink([self = QPointer<ContactSelectorConnector>(this)] {
        if (!self || self->_guestLinkCopied)
            return;
        self->_guestLinkCopied = true;
        Q_EMIT self->changed();
    });
}

void openContactSelector(AppStore *store, ContactSelectorConnector::Params params)
{
    // Made without a parent: showDialogWithState takes it over and deletes it when the dialog
    // ends, or at once when there is no dialog service.
    auto *connector
        = new ContactSelectorConnector(store, dispatchingSelectorActions(store), std::move(params));
    showDialogWithState(QUrl(QStringLiteral("qrc:/Vantrelux/Selectors/ContactSelector.qml")),
                        connector, QStringLiteral("connector"));
}

} // namespace vx
