/*
 * Searches the messages of one chat as the user types. start() fetches the messages, puts them
 * oldest first and has a worker fold their contents once; setText() then runs filter(), which
 * matches copies of that data on a worker and puts the rows into the results model. The request
 * number ties each match to the text it was started for, so late results are dropped. The
 * connector supplies the loader, the row context and the closing of the route, and sets the
 * context before start().
 */
#include "ui/connectors/messages_search.h"

#include "format/case_folding.h"
#include "ui/connectors/lists_connectors.h"
#include "ui/connectors/start_connectors.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace vx {

namespace {

// Gives one entry per message, in the same order, so an index is valid in both lists. A message
// without content gets an empty string, since skipping it would shift the later entries.
std::shared_ptr<const QStringList> foldedContents(const QList<MessageState> &items)
{
    auto folded = std::make_shared<QStringList>();
    folded->reserve(items.size());
    for (const MessageState &message : items)
        folded->append(foldCase(message.content.value_or(QString())));
    return folded;
}

// The rows of the items whose folded content holds the folded text; pure, for a worker thread.
std::vector<SearchResultRow> matching(const QList<MessageState> &items,
                                      const std::shared_ptr<const QStringList> &folded,
                                      const QString &text,
                                      const std::shared_ptr<const SearchRowContext> &context)
{
    std::vector<SearchResultRow> rows;
    // An empty needle is contained in every string and would list the whole chat. Null folded
    // contents mean that nothing has been loaded yet.
    if (text.isEmpty() || !folded)
        return rows;
    const QString needle = foldCase(text);
    for (qsizetype i = 0; i < items.size() && i < folded->size(); ++i)
        if ((*folded)[i].contains(needle))
            rows.push_back(authorResultRow(items[i], context));
    return rows;
}

} // namespace

MessagesSearchState::MessagesSearchState(Inputs inputs, QObject *parent)
    : QObject(parent)
    , _inputs(std::move(inputs))
    , _results(new SearchResultsModel(this))
    , _context(makeSearchRowContext({ .kind = SearchRowContext::Kind::Authors }))
{
}

MessagesSearchState::~MessagesSearchState() = default;

void MessagesSearchState::setContext(UserState user, ContactList contacts, QString language)
{
    _context = makeSearchRowContext({ .kind = SearchRowContext::Kind::Authors,
                                      .allContacts = std::move(contacts),
                                      .byServerId = {},
                                      .user = std::move(user),
                                      .language = std::move(language) });
}

void MessagesSearchState::start()
{
    if (_started || !_inputs.loadChatMessages)
        return;
    _started = true;
    _loading = true;
    Q_EMIT loadingChanged();
    const QPointer<MessagesSearchState> self(this);
    _inputs.loadChatMessages(_inputs.params.chatId, [self](QList<MessageState> newestFirst) {
        if (!self)
            return;
        // The list is reversed in place, so from here on the parameter holds the messages oldest
        // first: an answer of m3, m2, m1 becomes m1, m2, m3 in both _items and the worker's copy.
        std::reverse(newestFirst.begin(), newestFirst.end());
        self->_items = newestFirst;
        // The contents are folded once, off the event loop; each text then only compares.
        auto *watcher = new QFutureWatcher<std::shared_ptr<const QStringList>>(self);
        QObject::connect(watcher, &QFutureWatcher<std::shared_ptr<const QStringList>>::finished,
                         self, [self, watcher] {
                             watcher->deleteLater();
                             self->_folded = watcher->result();
                             // Has to be cleared before filter() runs, since filter() returns
                             // early while loading; the call below is what searches for a text
                             // typed during the load.
                             self->_loading = false;
                             Q_EMIT self->loadingChanged();
                             self->filter();
                         });
        watcher->setFuture(QtConcurrent::run(&foldedContents, std::move(newestFirst)));
    });
}

void MessagesSearchState::setText(const QString &text)
{
    const QString next = text.left(kMaxLength).toLower();
    if (next == _searchText)
        return;
    _searchText = next;
    Q_EMIT searchTextChanged();
    filter();
}

void MessagesSearchState::filter()
{
    // Counted up before the early returns, so that clearing the field also invalidates a running
    // match: with match 4 running, an emptied text makes _request 5, and the rows of 4 are dropped
    // when they arrive.
    const quint64 request = ++_request;
    if (_loading)
        return;
    if (_searchText.isEmpty()) {
        _results->update({});
        Q_EMIT countChanged();
        return;
    }
    using Rows = std::vector<SearchResultRow>;
    auto *watcher = new QFutureWatcher<Rows>(this);
    connect(watcher, &QFutureWatcher<Rows>::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        // A text typed over since gives nothing.
        if (request != _request)
            return;
        const int before = count();
        _results->update(watcher->future().takeResult());
        if (count() != before)
            Q_EMIT countChanged();
    });
    // The finished handler is connected before the future is set, so a quick match is not missed.
    // The worker gets its own copies of the arguments, so a later setContext() does not touch the
    // data it is reading.
    watcher->setFuture(QtConcurrent::run(&matching, _items, _folded, _searchText, _context));
}

void MessagesSearchState::openResult(int row)
{
    if (row < 0 || row >= count() || !_inputs.params.onMessageSelected)
        return;
    const MessageState message = _results->rows()[std::size_t(row)].message;
    const auto selected = _inputs.params.onMessageSelected;
    selected(message);
    close();
}

void MessagesSearchState::close()
{
    if (_inputs.close)
        _inputs.close();
}

// --- the connector

MessagesSearchState::Loader MessagesSearchConnector::programLoader(AppStore *store)
{
    const QPointer<AppStore> s = store;
    return [s](QString chatId, MessagesCallback onResult) {
        // Answers with an empty list once the store is gone, so that the caller's loading state
        // still ends.
        if (!s) {
            if (onResult)
                onResult({});
            return;
        }
        s->dispatch(LoadMessagesListAction(
            { .filter = { .chatIds = QStringList { chatId } }, .onResult = onResult }));
    };
}

MessagesSearchConnector::MessagesSearchConnector(AppStore *store, MessagesSearchParams params,
                                                 Navigator *nested, quint64 routeId,
                                                 MessagesSearchState::Loader loader,
                                                 QObject *parent)
    : Connector(store, parent)
    , _chatId(params.chatId)
    , _avatars(std::make_unique<RowAvatars>(store, this, 50))
{
    const QPointer<Navigator> navigator = nested;
    _search = new MessagesSearchState({ .params = std::move(params),
                                        .loadChatMessages = std::move(loader),
                                        .close =
                                            [navigator, routeId] {
                                                removeRouteLater(navigator, routeId);
                                            } },
                                      this);
    connectToStore();
    const MessagesSearchViewModel &vm = viewModel();
    // The context comes from the first view model and stays: the view models compare equal, so
    // later store changes do not replace it. It is in place before start(), since a match captures
    // the context current at that moment.
    _search->setContext(vm.user, vm.contactList.allContacts(), vm.language);
    _search->start();
}

MessagesSearchConnector::~MessagesSearchConnector() = default;

MessagesSearchViewModel MessagesSearchConnector::factory(const AppState &state) const
{
    return { state.user, state.contactList,
             state.settings.getValue<QString>(QStringLiteral("language")).value_or(QString()) };
}

ContactAvatarState *MessagesSearchConnector::avatarOf(const QString &serverId)
{
    if (!store())
        return nullptr;
    const AppState &state = store()->state();
    return _avatars->avatarOf(searchRowAvatarContact(state, serverId), state);
}

} // namespace vx
