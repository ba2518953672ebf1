/*
 * Drives the screen of the selected chat: it reduces the app state to a view model, builds the
 * message rows from it and sends the user's commands out through ConversationActions. A state
 * change reaches compute(), which rebuilds the rows, the composer and the selection when the view
 * model differs. The getters read that view model, while scrolling, paging and jumps use the rows
 * and the position the view last reported. Row 0 is the newest message, and higher rows are older.
 * Work that outlives a call, such as a jump, a dialog or an invitation answer, checks that the
 * screen still exists before touching it.
 */
#include "ui/connectors/chat_connectors.h"

#include "actions/contacts/blocking_actions.h"
#include "actions/contacts/contact_management_actions.h"
#include "actions/contacts/invitation_actions.h"
#include "actions/contacts/sharing_actions.h"
#include "actions/groups/group_leave_actions.h"
#include "actions/messages/history_actions.h"
#include "actions/messages/message_page_actions.h"
#include "app_context/app_context_holder.h"
#include "l10n/s.h"
#include "redux/reducers/contact_list_reducers.h"
#include "router/navigator.h"
#include "rtc/call_manager.h"
#include "services/services.h"
#include "system/logger.h"
#include "ui/connectors/contact_list_actions.h"
#include "ui/connectors/profile_connectors.h"
#include "ui/connectors/start_connectors.h"
#include "ui/elements/contact_rows.h"
#include "utils/clock.h"

#include <QColor>

namespace vx {

namespace {

// Used while the layout settings hold no width for the panel.
constexpr double kDefaultNavPanelWidth = 270;
// The limit itself is not compact: a window of 599 is, one of 600 is not.
constexpr double kCompactWindowWidth = 600;

// Carries out the screen's commands as store actions. The store is held by a guarded pointer, and
// a command that needs it does nothing once the store is gone.
class DispatchingConversationActions : public ConversationActions
{
public:
    explicit DispatchingConversationActions(AppStore *store)
        : _store(store)
    {
    }
    void close() override
    {
        if (_store)
            _store->dispatch(UnselectContactReducer());
    }
    void addPage(QString chatId) override
    {
        if (_store)
            _store->dispatch(AddPageAction({ .chatId = std::move(chatId) }));
    }
    // dispatchFuture() lets the caller wait for the load, which jump() needs before it can look
    // for the message's row. Without a store this ends at once and the caller goes on with the
    // rows it has.
    QCoro::Task<> loadHistoryToMessage(MessageState message) override
    {
        if (!_store)
            co_return;
        LoadHistoryToMessageAction load { .message = std::move(message) };
        co_await _store->dispatchFuture(std::move(load));
    }
    void updateDraft(QString chatId, QString text) override
    {
        if (_store)
            _store->dispatch(
                UpdateDraftAction({ .chatId = std::move(chatId), .text = std::move(text) }));
    }
    void toggleMute(ContactState chat) override
    {
        if (_store)
            _store->dispatch(ToggleMuteContactsAction({ .contacts = { std::move(chat) } }));
    }
    void toggleBlock(ContactState chat, std::function<void()> onComplete) override
    {
        if (_store)
            _store->dispatch(ToggleBlockContactsAction(
                { .contacts = { std::move(chat) }, .onComplete = std::move(onComplete) }));
    }
    void clearHistory(QString chatId) override
    {
        if (_store)
            _store->dispatch(ClearHistoryAction({ .chatId = std::move(chatId), .duration = 0 }));
    }
    void deleteChat(ContactState chat) override
    {
        if (_store)
            _store->dispatch(DeleteContactsAction({ .contacts = { std::move(chat) } }));
    }
    void report(ContactState chat) override
    {
        if (_store)
            _store->dispatch(ReportContactAction({ .contact = std::move(chat) }));
    }
    void deleteGroup(ContactState group) override
    {
        if (_store)
            _store->dispatch(DeleteGroupAction({ .group = std::move(group) }));
    }
    void askBlockUser(ContactState chat) override
    {
        if (!_store)
            return;
        using M = ContactListMember;
        // Only these two list actions are requested for the dialog. If it is to offer another one,
        // its member has to be added here.
        const ContactListActions actions = fillContactListActions(
            ActionDispatch<AppStore>(_store), { M::toggleBlock, M::deleteContacts });
        // A removed person's chat goes; a blocked one stays open with its unblock bar.
        const QPointer<AppStore> store = _store;
        showBlockUserDialog(std::move(chat), actions, [store] {
            if (store)
                store->dispatch(UnselectContactReducer());
        });
    }
    void askLeaveGroup(ContactState group) override
    {
        if (!_store)
            return;
        // The answer can come after this object is gone, so the callback holds its own guarded
        // store and a copy of the group, and never `this`.
        const QPointer<AppStore> store = _store;
        showLeaveGroupDialog([store, group](bool saveHistory) {
            if (store)
                store->dispatch(LeaveGroupAction({ .group = group, .saveHistory = saveHistory }));
        });
    }
    void acceptInvite(ContactState chat, std::function<void()> onComplete) override
    {
        if (!_store)
            return;
        AcceptInvitesAction accept;
        accept.receivers = { std::move(chat) };
        accept.onComplete = std::move(onComplete);
        _store->dispatch(std::move(accept));
    }
    void rejectInvite(ContactState chat, std::function<void()> onComplete) override
    {
        if (!_store)
            return;
        RejectInvitesAction reject;
        reject.receivers = { std::move(chat) };
        reject.onComplete = std::move(onComplete);
        _store->dispatch(std::move(reject));
    }
    // Uses the call manager service directly and not a store action. Without that service no call
    // is made and the log gets a warning; the caller gets no result either way.
    void startOutgoingCall(QList<ContactState> contacts, CallType type,
                           std::optional<QString> chatId) override
    {
        // The call manager opens the call screen once the call is set up.
        if (const std::shared_ptr<CallManager> calls = optionalService<CallManager>())
            calls->startOutgoingCall(std::move(contacts), type, std::move(chatId));
        else if (_store)
            _store->logger().w(QStringLiteral("No call manager for an outgoing call"));
    }

private:
    QPointer<AppStore> _store;
};

// The cached sticker files, in the cache directory's "stickers".
QString stickersPath()
{
    // An unknown cache directory gives an empty path. Adding the suffix to it would give
    // "/stickers", a directory at the root of the file system.
    const auto context = optionalService<AppContextHolder>();
    const QString cache = context ? context->systemPaths().cachePath : QString();
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/stickers");
}

// Reads a loosely typed contact value. A null, a number or any other type gives std::nullopt,
// where get<std::string>() alone would throw.
std::optional<QString> jsonString(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

std::shared_ptr<ConversationActions> dispatchingConversationActions(AppStore *store)
{
    return std::make_shared<DispatchingConversationActions>(store);
}

// Picks from the whole app state what the screen shows. The getters below read this model, so a
// getter for further state needs that state copied here first. Without a selected chat the
// messages, the pinned messages and the draft stay empty.
ConversationViewModel conversationViewModel(const AppState &state)
{
    ConversationViewModel model;
    model.user = state.user;
    model.contactList = state.contactList;
    model.settings = state.settings;
    model.common = state.common;
    if (const std::optional<ContactRef> &chat = state.contactList.selectedContact) {
        const QString &id = (*chat)->serverId;
        // A selected chat may have no conversation in the state yet; the null pointer then leaves
        // the message lists empty.
        if (const ConversationState *conversation = state.conversations.find(id)) {
            model.messages = conversation->pagedMessages();
            model.pinnedMessages = conversation->pinnedMessages;
        }
        if (const DraftState *draft = state.drafts.find(id))
            model.draft = *draft;
    }
    // A chat without a draft and a draft without a text end up the same, so the composer's side
    // can count on a text being there.
    if (!model.draft.text)
        model.draft.text = QString();
    // An unknown window width counts as not compact.
    const std::optional<double> width = state.common.layoutSettings.windowWidth();
    model.isCompactMode = width && *width < kCompactWindowWidth;
    model.navPanelWidth
        = state.common.layoutSettings.navPanelWidth().value_or(kDefaultNavPanelWidth);
    return model;
}

// `actions` must not be null, as it is used without a test and has no fallback. The composer's and
// the selection's actions may be left out; the ones that dispatch to the store then take their
// place.
ConversationConnector::ConversationConnector(
    AppStore *store, std::shared_ptr<ConversationActions> actions, Navigator *nested,
    std::optional<MessageState> initialMessage, QObject *parent,
    std::shared_ptr<ComposerActions> composerActions,
    std::shared_ptr<MessageSelectionActions> selectionActions)
    : Connector(store, parent)
    , _actions(std::move(actions))
    , _nested(nested)
    , _composer(std::make_unique<InputExtendedConnector>(
          store, composerActions ? std::move(composerActions) : dispatchingComposerActions(store)))
    , _smilesBar(std::make_unique<SmilesBarConnector>(store, nullptr))
    , _contents(std::make_unique<MessageContents>(store,
                                                  dispatchingMessageContentActions(store, nested),
                                                  serviceLinkContentLoader(), stickersPath()))
{
    connectSelection(selectionActions ? std::move(selectionActions)
                                      : dispatchingSelectionActions(store));
    // Comes after the members are made and the selection is connected, because compute() reaches
    // for the composer and for followSelection().
    connectToStore();
    ConversationScreen::setCurrent(this);
    // The jump waits for the history and then for kJumpDelay before it emits its signal, which
    // leaves the view time to connect after this constructor.
    if (initialMessage)
        goToMessage(*initialMessage, kOpenAtMessageAlignment);
}

// Clearing the shared flag tells a jump that is still waiting not to touch this object when it
// resumes. The current screen is reset only if it is still this one: a newer screen may have
// registered itself already and must stay.
ConversationConnector::~ConversationConnector()
{
    *_alive = false;
    if (ConversationScreen::current() == this)
        ConversationScreen::setCurrent(nullptr);
}

ConversationViewModel ConversationConnector::factory(const AppState &state) const
{
    return conversationViewModel(state);
}

// Everything derived from the view model is renewed here and only when the base class reports a
// change, so an unrelated state change costs no rebuild of the rows.
bool ConversationConnector::compute(bool force)
{
    const bool changed = Connector::compute(force);
    if (changed) {
        rebuildRows();
        // The composer takes new values when its screen is rebuilt.
        if (_composer)
            _composer->rebuild();
        followSelection();
    }
    return changed;
}

// Builds the rows anew from the view model; setAvailableWidth() calls it too. A switch of chats is
// found by comparing the id with the last shown one, and only then are the position, the paging
// and the divider started afresh.
void ConversationConnector::rebuildRows()
{
    const ConversationViewModel &model = viewModel();
    const QString id = chatId();
    const bool chatChangedNow = id != _shownChatId;
    if (chatChangedNow) {
        // Saves where the old chat was left, before its row numbers are reset below. If rows 12 to
        // 30 were visible, 12 is kept for initialRow(). An oldest row of -1 means that the view
        // has reported nothing, so there is no position to save.
        if (!_shownChatId.isEmpty() && _oldestVisibleRow >= 0)
            _savedPositions.insert(_shownChatId, _newestVisibleRow);
        _shownChatId = id;
        // Paging is counted per chat. With the old chat's length kept, a shorter new chat would
        // never ask for its next page.
        _requestedLength = 0;
        _oldestVisibleRow = -1;
        _newestVisibleRow = -1;
        // The divider stays before the messages that were unread when the chat opened, also
        // after they are confirmed as read.
        _dividerBeforeId
            = chat() ? firstUnreadId(model.messages, chat()->unreadCount) : std::nullopt;
    }
    MessageEntriesInput input {
        .messages = model.messages,
        .dividerBeforeId = _dividerBeforeId,
        .user = model.user,
        .contactList = model.contactList,
        .availableWidth = _availableWidth,
        .showLargeEmoji
        = model.settings.getValue<bool>(QStringLiteral("showLargeEmoji"), false).value_or(false),
        .now = Clock::instance().now(),
    };
    // The authors go in before the entries, so that rows are not shown with the authors of an
    // earlier state.
    _model.setAuthors(model.contactList, model.user);
    _model.setEntries(buildMessageEntries(input, &store()->logger()));
    // Emitted last, because a handler may ask for initialRow(), which needs the new chat's rows
    // and divider.
    if (chatChangedNow)
        Q_EMIT chatChanged();
}

// The view can call this for every step of a resize. The rows are rebuilt only when the width
// crosses between the narrow and the wide layout; other widths are just stored and announced.
void ConversationConnector::setAvailableWidth(double width)
{
    if (qFuzzyCompare(width, _availableWidth))
        return;
    const bool layoutChanged = isWideLayout(width) != isWideLayout(_availableWidth);
    // Stored before the rebuild, which reads it.
    _availableWidth = width;
    Q_EMIT availableWidthChanged();
    if (layoutChanged)
        rebuildRows();
}

// Null without a selected chat. The pointer leads into the view model, so it must not be kept past
// the next compute(); runMenuItem() copies the contact before it acts.
const ContactState *ConversationConnector::chat() const
{
    const std::optional<ContactRef> &selected = viewModel().contactList.selectedContact;
    return selected ? &selected->get() : nullptr;
}

QString ConversationConnector::chatId() const
{
    return chat() ? chat()->serverId : QString();
}

QString ConversationConnector::title() const
{
    return chat() ? chat()->alias : QString();
}

// Chooses the line under the title by priority. Chats other than persons and groups have none. A
// missing connection comes before all else, then the person's or the group's own status, and a
// group without one shows its size: with five members the label is followed by ": 5".
QString ConversationConnector::subtitle() const
{
    const ContactState *c = chat();
    if (!c)
        return {};
    const ConnectionStatus status = viewModel().common.connectionStatus;
    const bool person = c->type == ContactType::PERSON;
    const bool group = c->type == ContactType::GROUP;
    if (!person && !group)
        return {};
    if (status != ConnectionStatus::CONNECTED)
        return connectionStatusText(status);
    if (person || c->extendedStatus.type)
        return statusInfoText(*c, false);
    return S::groupChatMembersAmount() + QStringLiteral(": ")
        + QString::number(chatMembers(*c).size());
}

bool ConversationConnector::muted() const
{
    if (!chat())
        return false;
    // The option is untyped JSON. Anything but a boolean counts as not muted, as get<bool>() would
    // throw on it.
    const Json value = chat()->getOptionsOrDefault("isMuted");
    return value.is_boolean() && value.get<bool>();
}

QString ConversationConnector::avatarId() const
{
    return chat() ? jsonString(chat()->getInfoOrDefault("avatarId")).value_or(QString())
                  : QString();
}

// A chat without a colour gives an invalid QColor, which the view can tell from a real one.
QColor ConversationConnector::chatColor() const
{
    return chat() && chat()->color ? QColor::fromRgba(*chat()->color) : QColor();
}

bool ConversationConnector::callAvailable() const
{
    const Config &config = *viewModel().common.remoteConfig;
    // Ten members are the limit when the remote configuration has no call section.
    const int limit = config.rtc ? config.rtc->getCallMembersLimit() : 10;
    return chat() && isCallAvailable(*chat(), limit);
}

bool ConversationConnector::canSend() const
{
    return chat() && canSendMessage(*chat(), viewModel().user.serverId);
}

// One bar serves both an incoming invitation and a blocked chat; blocked() tells which of the two
// it has to show.
bool ConversationConnector::showsInvitationBar() const
{
    return chat() && (chat()->isIncomingInvite() || chat()->type == ContactType::BLOCKED);
}

bool ConversationConnector::blocked() const
{
    return chat() && chat()->type == ContactType::BLOCKED;
}

QList<QList<ChatMenuItem>> ConversationConnector::menu() const
{
    return chat() ? chatMenuSections(*chat(), viewModel().user.serverId)
                  : QList<QList<ChatMenuItem>>();
}

// The menu in a form QML can read. The number under "item" is the enum value that menuItemAsks(),
// the confirmation texts and runMenuItem() take back.
QVariantList ConversationConnector::menuSections() const
{
    QVariantList sections;
    for (const QList<ChatMenuItem> &section : menu()) {
        QVariantList entries;
        for (ChatMenuItem item : section) {
            const ChatMenuEntry entry = chatMenuEntry(item);
            entries << QVariantMap { { QStringLiteral("item"), int(item) },
                                     { QStringLiteral("key"), entry.key },
                                     { QStringLiteral("icon"), entry.icon },
                                     { QStringLiteral("title"), entry.title } };
        }
        // The QVariant keeps the section as one element. Adding the bare list would append its
        // entries one by one, so sections of two and three items would become five loose entries.
        sections << QVariant(entries);
    }
    return sections;
}

// Uses the same route test as openProfile(), so the header is offered as clickable only where a
// profile page exists.
bool ConversationConnector::opensProfile() const
{
    return chat() && !profileRouteOf(*chat()).isEmpty();
}

double ConversationConnector::messageTextSize() const
{
    return viewModel()
        .settings.getValue<double>(QStringLiteral("messageTextSize"), 16)
        .value_or(16);
}

// The row the view starts at when a chat opens. The divider before the unread messages wins over
// the saved position, and row 0, the newest message, is the fallback.
int ConversationConnector::initialRow() const
{
    const int divider = _model.dividerRow();
    if (divider > 0)
        return divider;
    const int saved = _savedPositions.value(_shownChatId, 0);
    // A saved row can lie past the rows loaded now: 40 is of no use with 25 rows, and the chat
    // then opens at the newest message.
    return saved > 0 && saved < _model.count() ? saved : 0;
}

// Only the divider is centred; a saved position or the newest message is not.
bool ConversationConnector::initialRowCentred() const
{
    return _model.dividerRow() > 0;
}

// Called by the view as it scrolls. The rows are recorded first, since rebuildRows() saves them
// when the chat changes, and then the next page is requested if the oldest visible row is near the
// end.
void ConversationConnector::reportVisibleRows(int newestRow, int oldestRow)
{
    _newestVisibleRow = newestRow;
    _oldestVisibleRow = oldestRow;
    const int count = _model.count();
    // `_requestedLength` stops repeated requests while a page is loading. With 50 rows the first
    // report near the end stores 50 and asks; further reports ask nothing until there are more,
    // and at 80 rows the next request can go out.
    if (oldestRow > count - kPagingMargin && _requestedLength < count && !_shownChatId.isEmpty()) {
        _requestedLength = count;
        _actions->addPage(_shownChatId);
    }
}

void ConversationConnector::goToMessageId(const QString &id, double alignment)
{
    if (id.isEmpty() || _shownChatId.isEmpty())
        return;
    // The message may not be loaded yet, so only its chat and id are real here. That is enough for
    // jump(), which finds the row by the id.
    MessageState placeholder;
    placeholder.chatId = _shownChatId;
    placeholder.id = id;
    placeholder.status = MessageStatus::STATIC;
    placeholder.type = MessageType::TEXT;
    goToMessage(placeholder, alignment);
}

// Starts the jump and returns without waiting for it; the result arrives as jumpRequested() or as
// a toast.
void ConversationConnector::goToMessage(const MessageState &message, double alignment)
{
    jump(message, alignment);
}

// Loads the history up to the message, waits a moment and asks the view to scroll there. The
// message is taken by value because the caller's reference may be gone when the coroutine resumes.
QCoro::Task<> ConversationConnector::jump(MessageState message, double alignment)
{
    // Copies in the coroutine's frame, since this object can be destroyed during either wait.
    // After each co_await the flag is tested before a member is used.
    const std::shared_ptr<bool> alive = _alive;
    const std::shared_ptr<ConversationActions> actions = _actions;
    co_await actions->loadHistoryToMessage(message);
    if (!*alive)
        co_return;
    co_await sleepFor(kJumpDelay);
    if (!*alive)
        co_return;
    // Looked up after the delay and not before, because the rows can be rebuilt in the meantime
    // and an earlier number might then point to another message.
    const int row = _model.rowOfMessage(message.id);
    if (row < 0) {
        if (store())
            store()->showToast(S::messageNotFound());
        co_return;
    }
    Q_EMIT jumpRequested(row, alignment);
}

void ConversationConnector::close()
{
    _actions->close();
}

void ConversationConnector::startCall(bool video)
{
    const ContactState *c = chat();
    if (!c || !callAvailable())
        return;
    const ContactListState &list = viewModel().contactList;
    // Turns the chat into the people to call. An id that the contact list does not know gives
    // std::nullopt from this look-up.
    const QList<ContactState> contacts = callContacts(
        *c, viewModel().user.serverId, [&list](QString id) -> std::optional<ContactState> {
            if (const std::optional<ContactRef> found = list.findById(id))
                return **found;
            return std::nullopt;
        });
    // A call with nobody to reach is not started.
    if (contacts.isEmpty())
        return;
    // A call to a person has no chat id; other chats pass theirs along with the contacts.
    const std::optional<QString> chatId
        = c->type == ContactType::PERSON ? std::nullopt : std::optional<QString>(c->serverId);
    _actions->startOutgoingCall(contacts, video ? CallType::VIDEO : CallType::AUDIO, chatId);
}

void ConversationConnector::openProfile()
{
    const ContactState *c = chat();
    if (!c || !_nested)
        return;
    const QString route = profileRouteOf(*c);
    if (route.isEmpty())
        return;
    const QPointer<ConversationConnector> self(this);
    // The page gets a copy of the contact, and its callback holds a guarded pointer because the
    // page may outlast this screen. The receiver has to take exactly ProfileParams out of the
    // std::any; another type would not match.
    _nested->pushNamed(route,
                       std::any(ProfileParams { .contact = *c, .updateConversationState = [self] {
                                                   if (self)
                                                       self->rebuild();
                                               } }));
}

void ConversationConnector::openSearch()
{
    if (!_nested || _shownChatId.isEmpty())
        return;
    // The chosen message is shown in this chat, centred.
    const QPointer<ConversationConnector> self(this);
    MessagesSearchParams params { .chatId = _shownChatId,
                                  .onMessageSelected = [self](const MessageState &message) {
                                      if (self)
                                          self->goToMessage(message, 0.5);
                                  } };
    _nested->pushNamed(QStringLiteral("/messagesSearch"), std::any(std::move(params)));
}

// Tells the view which items need its own question before runMenuItem(). Blocking and leaving are
// not among them, because their actions open dialogs themselves. An item added here also needs its
// texts in confirmationTitle() and confirmationButton().
bool ConversationConnector::menuItemAsks(int item) const
{
    switch (ChatMenuItem(item)) {
    case ChatMenuItem::Mute:
    case ChatMenuItem::ClearHistory:
    case ChatMenuItem::RemoveGroup:
        return true;
    default:
        return false;
    }
}

// Empty for the items that menuItemAsks() turns down.
QString ConversationConnector::confirmationTitle(int item) const
{
    switch (ChatMenuItem(item)) {
    case ChatMenuItem::Mute:
        return S::notificationsMuteQuestion();
    case ChatMenuItem::ClearHistory:
        return S::confirmClearHistory();
    case ChatMenuItem::RemoveGroup:
        return S::confirmDeleteGroup(title());
    default:
        return {};
    }
}

QString ConversationConnector::confirmationButton(int item) const
{
    switch (ChatMenuItem(item)) {
    case ChatMenuItem::Mute:
        return S::muteButton();
    case ChatMenuItem::ClearHistory:
        return S::clearButton();
    case ChatMenuItem::RemoveGroup:
        return S::removeButton();
    default:
        return {};
    }
}

// Runs the item at once. It does not check whether a question was asked, so the view has to ask
// first where menuItemAsks() says so. A number that matches no case does nothing.
void ConversationConnector::runMenuItem(int item)
{
    const ContactState *c = chat();
    if (!c)
        return;
    // A copy, because an action can change the state and with it the view model that `c` points
    // into.
    const ContactState target = *c;
    const QString ownId = viewModel().user.serverId;
    switch (ChatMenuItem(item)) {
    // Both items share one toggle: the action is handed the contact, not the wanted direction.
    case ChatMenuItem::Mute:
    case ChatMenuItem::Unmute:
        _actions->toggleMute(target);
        break;
    case ChatMenuItem::ClearHistory:
        // A group the user has left goes as a whole.
        if (isGroupChat(target) && !isChatMember(target, ownId))
            _actions->deleteChat(target);
        else
            _actions->clearHistory(target.serverId);
        break;
    case ChatMenuItem::UnblockUser:
        // The menu passes no callback, so unlike unblock() it does not mark the invitation bar as
        // busy.
        _actions->toggleBlock(target, {});
        break;
    case ChatMenuItem::Report:
        _actions->report(target);
        break;
    case ChatMenuItem::RemoveGroup:
        _actions->deleteGroup(target);
        break;
    case ChatMenuItem::BlockUser:
        _actions->askBlockUser(target);
        break;
    case ChatMenuItem::Leave:
        _actions->askLeaveGroup(target);
        break;
    }
}

// Marks the bar as busy right away and returns the function that frees it. Call it only for an
// action that is about to start: until the returned function runs, further answers from the bar
// are ignored.
std::function<void()> ConversationConnector::invitationAnswered()
{
    _invitationBusy = true;
    Q_EMIT invitationBusyChanged();
    // The answer may arrive after the screen is closed; the guarded pointer then makes the
    // callback do nothing.
    const QPointer<ConversationConnector> self(this);
    return [self] {
        if (!self)
            return;
        self->_invitationBusy = false;
        Q_EMIT self->invitationBusyChanged();
    };
}

void ConversationConnector::acceptInvite()
{
    // One answer at a time: a second tap while one runs does nothing.
    if (chat() && !_invitationBusy)
        _actions->acceptInvite(*chat(), invitationAnswered());
}

void ConversationConnector::rejectInvite()
{
    // Shares the busy flag with accepting and unblocking, so a rejection is ignored while either
    // of them is running.
    if (chat() && !_invitationBusy)
        _actions->rejectInvite(*chat(), invitationAnswered());
}

// The bar's way to unblock, for a blocked chat. It uses the same toggle as the menu item, but
// holds the bar busy until the action calls back.
void ConversationConnector::unblock()
{
    if (chat() && !_invitationBusy)
        _actions->toggleBlock(*chat(), invitationAnswered());
}

} // namespace vx
