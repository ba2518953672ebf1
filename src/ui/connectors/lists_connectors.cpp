/*
 * Drives the chat and contact lists with their tabs, search, row menus and dialogs. Store changes
 * queue one rebuildLists() per turn of the event loop; it patches the chat model through
 * updateChatsInPlace() where it can, builds it anew otherwise, and redoes the contact rows only
 * when their inputs changed. Taps and menu commands arrive as a server id, are looked up by find()
 * and go on to `_actions`, a navigator or a dialog. `_sources` has to describe exactly what
 * `_chats` shows, because the in-place path compares the new state with it.
 */
#include "ui/connectors/lists_connectors.h"

#include "actions/calls/call_record_actions.h"
#include "actions/contacts/sync_actions.h"
#include "actions/groups/group_creation_actions.h"
#include "actions/settings/settings_actions.h"
#include "app_context/app_context_holder.h"
#include "context/contact_functions.h"
#include "http/faq_http_api.h"
#include "l10n/s.h"
#include "redux/reducers/common_reducers.h"
#include "rtc/call_manager.h"
#include "services/services.h"
#include "system/common_log.h"
#include "system/logger_factory.h"
#include "ui/connectors/avatar_connectors.h"
#include "ui/connectors/call_connectors.h"
#include "ui/connectors/contact_dialogs.h"
#include "ui/connectors/contact_selector_connectors.h"
#include "ui/connectors/settings_connectors.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/dialog_states.h"
#include "ui/elements/contact_rows.h"
#include "utils/clock.h"
#include "utils/throttler.h"

#include <QQmlEngine>

namespace vx {

using namespace lists_detail;

namespace {

// The two pages at which popToConversation() stops.
const QString kConversation = QStringLiteral("/conversation");
const QString kIdleScreen = QStringLiteral("/idleScreen");

} // namespace

QUrl lists_detail::listsPage(const char *file)
{
    return QUrl(QStringLiteral("qrc:/Vantrelux/Lists/") + QLatin1String(file));
}

// The navigators and the call manager may be null; the methods here test them before use.
ChatsConnector::ChatsConnector(AppStore *store, ContactListActions actions, Navigator *nested,
                               Navigator *root, std::shared_ptr<CallManager> calls, QObject *parent)
    : Connector(store, parent)
    , _actions(std::move(actions))
    , _nested(nested)
    , _root(root)
    , _calls(std::move(calls))
    , _chats(new ChatsListModel(this))
    , _contacts(new ContactRowsModel(this))
    , _searchThrottler(std::make_unique<Throttler>(kSearchDelay))
    , _avatars(std::make_unique<RowAvatars>(store, this, 50))
{
    _callBar = new CallStatusBarConnector(store, _calls, this);
    // The listener captures `this`, so its id is kept and the destructor removes it.
    if (_calls)
        _callListener = _calls->state().addListener([this] { Q_EMIT callsChanged(); });
    // Whether the conversation page is on top affects the chat tiles but is not in the store, so
    // navigation has to start a rebuild itself.
    if (_nested)
        connect(_nested, &Navigator::changed, this, &ChatsConnector::rebuildLists);
    connectToStore();
    // The first build at once, so the screen opens filled; later ones once per turn.
    rebuildLists();
    // Connected after the first build, so a signal sent during connectToStore() does not queue a
    // second one.
    connect(this, &ConnectorBase::viewModelChanged, this, &ChatsConnector::scheduleRebuild);
    // A user without contacts starts on tab 0, others on tab 1, the tab for which rebuildLists()
    // keeps the open chat in view.
    _selectedTab = viewModel().contactList.contacts.size() == 0 ? 0 : 1;
    if (auto context = optionalService<AppContextHolder>()) {
        SearchContext &search = context->searchContext();
        search.listSearchFocusNode = this;
        // The function is stored in the shared context and may be called after this object is
        // gone, hence the guarded pointer.
        QPointer<ChatsConnector> self(this);
        search.openListSearch = [self] {
            if (self)
                self->openSearch();
        };
    }
}

ChatsConnector::~ChatsConnector()
{
    if (_calls && _callListener >= 0)
        _calls->state().removeListener(_callListener);
    if (auto context = optionalService<AppContextHolder>()) {
        SearchContext &search = context->searchContext();
        // A newer connector may have put its own hooks here; they must survive the end of this
        // one.
        if (search.listSearchFocusNode == this) {
            search.listSearchFocusNode = nullptr;
            search.openListSearch = {};
        }
    }
}

ChatsViewModel ChatsConnector::factory(const AppState &state) const
{
    // rebuildLists() reads the store directly but is queued by viewModelChanged, so a part of the
    // state that the lists depend on belongs here too.
    return { state.user, state.contactList, state.common, state.settings, state.drafts };
}

QStringList ChatsConnector::letters() const
{
    // The letters come from the whole contact list, so they would not fit the filtered rows of a
    // search.
    return _searchText.isEmpty() ? _letters : QStringList();
}

bool ChatsConnector::updateTileShown() const
{
    return viewModel().common.isUpdateReady && !viewModel().common.dismissUpdates;
}

bool ChatsConnector::callbackTileShown() const
{
    return _calls && _calls->state().hasCallbackRequests();
}

void ChatsConnector::scheduleRebuild()
{
    // Three changes in one turn give one rebuild: the first queues it and the other two return
    // here.
    if (_rebuildScheduled)
        return;
    _rebuildScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so a change raised during it can queue the next one.
            _rebuildScheduled = false;
            rebuildLists();
        },
        Qt::QueuedConnection);
}

void ChatsConnector::rebuildLists()
{
    if (!store())
        return;
    const AppState &state = store()->state();
    const bool conversationShown = _nested && _nested->isCurrent(kConversation);
    const std::optional<QString> selected = state.contactList.selectedContact
        ? std::optional<QString>((*state.contactList.selectedContact)->serverId)
        : std::nullopt;
    // Taken before the model changes, to tell further down whether the open chat moved.
    const int before = selected ? _chats->indexOf(*selected) : -1;
    // The cheap path first. After a full build the sources are recorded, so the next change can be
    // patched.
    if (!updateChatsInPlace(state, conversationShown)) {
        _chats->update(chatTilesOf(state, _searchText, conversationShown, &_tiles));
        rememberChatSources(state, conversationShown);
    }
    const ContactList &contacts = state.contactList.contacts;
    // `_rowsBuilt` makes the first run build the rows even when the list and the search text are
    // both empty and so look unchanged.
    if (!_rowsBuilt || _rowsSearch != _searchText || !sameRowInputs(contacts, _rowsSource)) {
        _contacts->update(contactRowsOf(contacts, _searchText));
        _letters.clear();
        for (const SeparatorItem &item : separateContacts(contacts).separators)
            _letters << item.letter;
        _rowsSource = contacts.toList();
        _rowsSearch = _searchText;
        _rowsBuilt = true;
    }
    // The open chat moved (a message lifted it): the list keeps it in view, counted in rows.
    if (_selectedTab == 1 && selected && selected == _lastSelectedId) {
        // A chat lifted from row 5 to row 0 gives before 5 and after 0, and row 0 is signalled. A
        // chat opened just now fails the id comparison above, so selecting one does not scroll the
        // list.
        const int after = _chats->indexOf(*selected);
        if (after >= 0 && after != before)
            Q_EMIT keepInView(after);
    }
    _lastSelectedId = selected;
    // Runs after both models are updated, so the test for a shown id answers for the new rows.
    _avatars->refresh(state, [this](const QString &id) {
        return _chats->indexOf(id) >= 0 || _contacts->indexOf(id) >= 0;
    });
    Q_EMIT listsChanged();
}

QList<ContactRef> ChatsConnector::shownChats(const AppState &state, bool showChannels)
{
    QList<ContactRef> shown;
    shown.reserve(state.contactList.chats.size());
    // Keeps the store's order and leaves out just the channels' meta contact when channels are
    // hidden. updateChatsInPlace() relies on this giving the same rows as a full build.
    for (const ContactRef &chat : state.contactList.chats)
        if (showChannels || chat->serverId != QLatin1String(ContactListState::kChannelMetaContact))
            shown << chat;
    return shown;
}

void ChatsConnector::rememberChatSources(const AppState &state, bool conversationShown)
{
    const TileInputs in = tileInputsOf(state, conversationShown);
    // A build made during a search holds filtered rows, which do not line up with the full chat
    // list stored below, so it must not be patched.
    _sources.valid = _searchText.isEmpty();
    _sources.userKey = in.userKey;
    _sources.language = in.context.language;
    _sources.day = in.day;
    _sources.selectedId = in.context.selectedId;
    _sources.showChannels = in.showChannels;
    _sources.drafts = state.drafts;
    _sources.chats = shownChats(state, in.showChannels);
}

bool ChatsConnector::updateChatsInPlace(const AppState &state, bool conversationShown)
{
    // Only what the last full build showed, with nothing searched, can be changed in place.
    if (!_sources.valid || !_searchText.isEmpty())
        return false;
    const TileInputs in = tileInputsOf(state, conversationShown);
    // A change in one of these can touch more than one tile, so it leads to a full build. Opening
    // another chat, for example, changes `selectedId` and ends here.
    if (in.userKey != _sources.userKey || in.context.language != _sources.language
        || in.day != _sources.day || in.context.selectedId != _sources.selectedId
        || in.showChannels != _sources.showChannels || !(state.drafts == _sources.drafts))
        return false;
    QList<ContactRef> next = shownChats(state, in.showChannels);
    // A move keeps the number of rows; an added or removed chat needs the full build.
    if (next.size() != _chats->rowCount())
        return false;
    const auto idOf = [](const ContactRef &chat) {
        return chat->serverId;
    };
    // Compares the two orders by id. No value means that they differ by more than one move; equal
    // positions mean that nothing moved.
    const std::optional<std::pair<int, int>> move = singleMove(_sources.chats, next, idOf, idOf);
    if (!move)
        return false;
    const auto [from, to] = *move;
    _chats->moveRow(from, to);
    // Where the entry now at `i` stood before the move.
    const auto formerIndex = [from = from, to = to](qsizetype i) -> qsizetype {
        if (from == to)
            return i;
        if (i == to)
            return from;
        // Moved down from 1 to 4: rows 1, 2 and 3 now hold what stood at 2, 3 and 4.
        if (from < to && i >= from && i < to)
            return i + 1;
        // Moved up from 4 to 1: rows 2, 3 and 4 now hold what stood at 1, 2 and 3.
        if (to < from && i > to && i <= from)
            return i - 1;
        return i;
    };
    // A tile is made again when its contact changed; group tiles name other contacts and are
    // always made again.
    for (qsizetype i = 0; i < next.size(); ++i) {
        const ContactState &chat = *next[i];
        const bool groupLike = chat.isGroupExtended() || chat.type == ContactType::INVITE_GROUP;
        // Compares addresses, not contents. The store therefore has to replace a changed contact
        // by a new object; one altered in place would keep its old tile.
        if (groupLike || &chat != &*_sources.chats[formerIndex(i)])
            _chats->setRow(int(i), chatTileOf(chat, in.context));
    }
    // Replaced only after the loop, which still reads the old order through formerIndex().
    _sources.chats = std::move(next);
    return true;
}

std::optional<ContactRef> ChatsConnector::find(const QString &serverId) const
{
    if (!store())
        return std::nullopt;
    const ContactListState &list = store()->state().contactList;
    const qsizetype at = indexOfContact(list.allContacts(), serverId);
    if (at >= 0)
        return list.allContacts()[at];
    return std::nullopt;
}

void ChatsConnector::popToConversation()
{
    if (!_nested)
        return;
    // The depth test keeps the first page, whatever its name, so the navigator is never emptied
    // here.
    while (_nested->depth() > 1 && _nested->top() && _nested->top()->name != kConversation
           && _nested->top()->name != kIdleScreen)
        _nested->pop();
}

void ChatsConnector::selectTab(int index)
{
    if (index < 0 || index > 2)
        return;
    if (index == 2) {
        // The settings opener: the first page of the settings unless it is shown already.
        const QString key = QStringLiteral("advancedSettings");
        if (_nested && !_nested->isCurrent(QStringLiteral("/settings"))) {
            _nested->pushNamed(QStringLiteral("/settings"), SettingsParams { .key = key });
        }
    } else {
        // Also runs for the tab that is selected already, so choosing it again leads back to the
        // conversation.
        popToConversation();
        Q_EMIT searchFocusRequested(false);
    }
    if (index != _selectedTab) {
        _selectedTab = index;
        Q_EMIT selectedTabChanged();
        // Every change of the tab ends the search.
        stopSearch();
        // stopSearch() rebuilds only if there was text to clear, so the lists are rebuilt here in
        // any case.
        rebuildLists();
    }
}

void ChatsConnector::openSearch()
{
    // May be called again while searching: the mode is announced once and the page is not pushed
    // twice, but the focus is requested each time.
    if (!_searchMode) {
        _searchMode = true;
        Q_EMIT searchChanged();
    }
    if (_nested && !_nested->isCurrent(QStringLiteral("/globalSearch"))) {
        QPointer<ChatsConnector> self(this);
        // Lets the search page end the search later, when this connector may no longer exist.
        GlobalSearchParams params { [self] {
            if (self)
                self->stopSearch();
        } };
        _nested->pushNamed(QStringLiteral("/globalSearch"), params);
    }
    Q_EMIT searchFocusRequested(true);
}

void ChatsConnector::stopSearch()
{
    // Remembered because the mode is reset before the signal. With text to clear, searchChanged
    // comes twice: once for the text, once for the mode.
    const bool changed = _searchMode;
    _searchMode = false;
    setSearchText(QString());
    if (changed)
        Q_EMIT searchChanged();
    Q_EMIT searchFocusRequested(false);
}

void ChatsConnector::setSearchText(const QString &text)
{
    // Compared after cutting and lowering, so going from "ann" to "Ann" changes nothing and starts
    // no rebuild.
    const QString next = text.left(kSearchMaxLength).toLower();
    if (next == _searchText)
        return;
    _searchText = next;
    Q_EMIT searchChanged();
    rebuildLists();
    QPointer<AppStore> target = store();
    // The lists above filter at once; only the global search text in the store waits for the
    // throttler. The store may be gone by then, so it is held by a guarded pointer.
    _searchThrottler->waitAndRun([target, next] {
        if (target)
            target->dispatch(SetGlobalSearchString({ .text = next }));
    });
}

void ChatsConnector::escapeSearch()
{
    // The first Escape clears the text, the next one leaves the search.
    if (!_searchText.isEmpty())
        setSearchText(QString());
    else
        stopSearch();
}

void ChatsConnector::tapChat(const QString &serverId)
{
    const std::optional<ContactRef> contact = find(serverId);
    if (!contact)
        return;
    switch (tapEffectOf(**contact)) {
    case TapEffect::OpenProfile:
        openProfile(**contact);
        break;
    case TapEffect::SelectChat:
        if (_actions.selectContact)
            _actions.selectContact(**contact, std::nullopt);
        // Picking a chat ends the search, even when no handler for the selection is set.
        stopSearch();
        break;
    case TapEffect::OpenChannels:
        if (_nested)
            _nested->pushNamed(QStringLiteral("/channelList"));
        break;
    case TapEffect::Nothing:
        break;
    }
}

void ChatsConnector::tapContact(const QString &serverId)
{
    // A dialog above the split view closes first.
    if (_root)
        _root->popUntil(QStringLiteral("/splitView"));
    tapChat(serverId);
}

void ChatsConnector::openProfile(const ContactState &contact)
{
    if (!_nested)
        return;
    // Pages above the conversation go first, so a second profile replaces the first instead of
    // piling up on it.
    popToConversation();
    _nested->pushNamed(contact.isGroupExtended() ? QStringLiteral("/groupProfile")
                                                 : QStringLiteral("/contactProfile"),
                       ProfileParams { contact, {} });
}

QVariantList ChatsConnector::menuOf(const QString &serverId, bool chatsPage) const
{
    const std::optional<ContactRef> contact = find(serverId);
    if (!contact)
        return {};
    const ContactMenu menu = contactMenuOf(**contact, chatsPage, viewModel().user.serverId);
    const auto entry = [](const MenuEntry &e) {
        return QVariantMap { { QStringLiteral("icon"), e.icon },
                             { QStringLiteral("title"), e.title },
                             { QStringLiteral("command"), int(e.command) } };
    };
    // A list of groups: the primary entries together, then the secondary one alone. Three primary
    // entries and a secondary one give two groups, of 3 and 1; an empty primary part adds no
    // group.
    QVariantList groups;
    if (!menu.primary.isEmpty()) {
        QVariantList primary;
        for (const MenuEntry &e : menu.primary)
            primary << entry(e);
        // Wrapped in a QVariant because appending the bare list would add its entries one by one
        // and lose the grouping.
        groups << QVariant(primary);
    }
    if (menu.secondary)
        groups << QVariant(QVariantList { entry(*menu.secondary) });
    return groups;
}

void ChatsConnector::runMenu(const QString &serverId, bool chatsPage, int command)
{
    const std::optional<ContactRef> found = find(serverId);
    if (!found)
        return;
    // A copy, so the handlers below can change the store without changing what they were given.
    const ContactState contact = **found;
    const ContactListActions::Contacts alone { contact };
    // Takes the "command" number that menuOf() put in the entry; a number without a case does
    // nothing.
    switch (MenuCommand(command)) {
    case MenuCommand::Mark:
        if (_actions.toggleContactMark)
            _actions.toggleContactMark(contact);
        break;
    case MenuCommand::Read:
        if (_actions.confirmReadMessage)
            _actions.confirmReadMessage(contact);
        break;
    // Both commands call the same toggle; which of the two was chosen is not passed on.
    case MenuCommand::Pin:
    case MenuCommand::Unpin:
        if (_actions.togglePinChats)
            _actions.togglePinChats(alone);
        break;
    case MenuCommand::Share: {
        // The contact's link: its personal id, else its server id.
        ContactSelectorConnector::Params params;
        params.kind = ContactSelectorConnector::Kind::SendLink;
        params.sendLink.contactIds
            = QStringList { contact.personalId && !contact.personalId->isEmpty()
                                ? *contact.personalId
                                : contact.serverId };
        openContactSelector(store(), std::move(params));
        break;
    }
    case MenuCommand::Profile:
        openProfile(contact);
        break;
    case MenuCommand::Accept:
        if (_actions.acceptInvites)
            _actions.acceptInvites(alone, {});
        break;
    case MenuCommand::Clear:
    case MenuCommand::Remove:
    case MenuCommand::RemoveGroup:
    case MenuCommand::Leave:
        // Nothing is removed yet. confirmDismiss() works the command out again from the contact
        // and asks the user first.
        confirmDismiss(contact, chatsPage);
        break;
    case MenuCommand::Reject:
        // A received invitation is rejected through a dialog, any other at once.
        if (contact.type == ContactType::INVITE_RECEIVED) {
            showDialogWithState(listsPage("BlockInviteDialog.qml"),
                                new BlockInviteDialogState(_actions, contact),
                                QStringLiteral("blockState"));
        } else if (_actions.rejectInvites) {
            _actions.rejectInvites(alone, {});
        }
        break;
    }
}

void ChatsConnector::confirmDismiss(const ContactState &contact, bool chatsPage)
{
    const ContactMenu menu = contactMenuOf(contact, chatsPage, viewModel().user.serverId);
    // Without a secondary entry there is nothing to confirm, so no dialog opens.
    if (!menu.secondary)
        return;
    // Stays empty for other commands, such as Remove.
    QString caption;
    if (menu.secondary->command == MenuCommand::Clear)
        caption = S::clearButton();
    else if (menu.secondary->command == MenuCommand::RemoveGroup)
        caption = S::removeButton();
    else if (menu.secondary->command == MenuCommand::Leave)
        caption = S::leaveButton();
    // Leaving a group is one step of its own; the other commands may take several, in the order of
    // this list.
    const QList<DismissStep> steps = menu.secondary->command == MenuCommand::Leave
        ? QList<DismissStep> { DismissStep::LeaveGroup }
        : dismissStepsOf(contact, chatsPage);
    // Copied so that the dialog's callback does not need this connector, which may be gone when
    // the user confirms.
    const ContactListActions actions = _actions;
    auto *state = new ConfirmationDialogState(
        confirmationTextOf(contact, chatsPage, viewModel().user.serverId), QString(), caption, 3,
        [actions, contact, steps](std::function<void()> done) {
            const ContactListActions::Contacts alone { contact };
            // A step whose handler is not set is skipped, and the rest still run.
            for (DismissStep step : steps) {
                if (step == DismissStep::ClearChatHistory && actions.clearChatHistory)
                    actions.clearChatHistory(alone, std::nullopt);
                else if (step == DismissStep::Delete && actions.deleteContacts)
                    actions.deleteContacts(alone, std::nullopt);
                else if (step == DismissStep::LeaveGroup && actions.leaveGroups)
                    actions.leaveGroups(alone, std::nullopt, false);
            }
            done();
        });
    auto *dialogs = DialogService::instance();
    if (!dialogs) {
        // No dialog will take the state and it has no parent, so it is deleted here.
        state->deleteLater();
        return;
    }
    // Keeps the QML engine from deleting the state while the coroutine below still holds it.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    // The lambda captures nothing and takes arguments instead: it is a temporary that is gone once
    // the coroutine first suspends, while arguments are kept in the coroutine's frame.
    [](DialogService *service, ConfirmationDialogState *held) -> QCoro::Task<> {
        QPointer<ConfirmationDialogState> kept(held);
        co_await service->showVxDialog(confirmationRequest(held));
        // Deleted once the dialog has closed, unless something else destroyed it during the wait.
        if (kept)
            kept->deleteLater();
    }(dialogs, state);
}

int ChatsConnector::letterRow(int index) const
{
    if (!store() || index < 0 || index >= _letters.size())
        return -1;
    const QString key = QStringLiteral("null:") + _letters[index];
    // Separators are found by this prefixed key. The result is one past the separator's row, so 7
    // gives 8, and -1 when the model has no such separator.
    const int at = _contacts->indexOf(key);
    return at < 0 ? -1 : at + 1;
}

bool ChatsConnector::contactRowIsSeparator(int row) const
{
    const auto &rows = _contacts->rows();
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return row >= 0 && std::size_t(row) < rows.size() && rows[std::size_t(row)].separator;
}

QString ChatsConnector::contactRowServerId(int row) const
{
    const auto &rows = _contacts->rows();
    // Separators and rows out of range both give an empty id.
    if (row < 0 || std::size_t(row) >= rows.size() || rows[std::size_t(row)].separator)
        return {};
    return rows[std::size_t(row)].serverId;
}

ContactAvatarState *ChatsConnector::avatarOf(const QString &serverId)
{
    const std::optional<ContactRef> contact = find(serverId);
    // An id that is no longer in the store has no avatar, so callers must expect null.
    if (!contact || !store())
        return nullptr;
    return _avatars->avatarOf(**contact, store()->state());
}

void ChatsConnector::openSip()
{
    // Goes on the root navigator, unlike the profile and settings pages, which go on the nested
    // one.
    if (_root)
        _root->pushNamed(QStringLiteral("/sipMainScreen"));
}

void ChatsConnector::openAddContact()
{
    showDialogWithState(listsPage("AddContactDialog.qml"),
                        new AddContactDialogState(_actions, _nested),
                        QStringLiteral("dialogState"));
}

void ChatsConnector::openGroupCreator()
{
    showDialogWithState(listsPage("GroupCreator.qml"), new GroupCreatorConnector(store()),
                        QStringLiteral("connector"));
}

void ChatsConnector::showCallbackRequests()
{
    if (store())
        store()->dispatch(ShowCallbackRequestsAction());
}

void ChatsConnector::dismissUpdate()
{
    // No field changes here: updateTileShown() reads its flags from the view model, so the tile
    // follows the store.
    if (store())
        store()->dispatch(DismissUpdateReady());
}

} // namespace vx
