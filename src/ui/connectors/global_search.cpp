/*
 * Runs one text search over chat messages and keeps its results in four tabs. A new text or tab
 * goes through runLoader() to load(), which waits on the throttler and then asks the input
 * callback for messages. apply() lets shape() turn them into rows or grid files on a worker thread
 * and fills the tab's model back on the event loop. `_request` ties these steps together: a step
 * that finds a newer number stops there. The connector feeds the state from the store and ends the
 * search when its route is popped.
 */
#include "ui/connectors/global_search.h"

#include "actions/contacts/contact_list_actions.h"
#include "actions/messages/media_content_actions.h"
#include "app_context/app_context_holder.h"
#include "context/contact_functions.h"
#include "context/download_manager.h"
#include "l10n/s.h"
#include "modules/service_registry.h"
#include "services/services.h"
#include "ui/connectors/lists_connectors.h"
#include "utils/clock.h"
#include "utils/throttler.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace vx {

namespace {

// A result shaped off the event loop: the rows of a tab, and for the media grid its files.
struct Shaped
{
    std::vector<SearchResultRow> rows;
    // Filled only by a Media result without a text; `rows` stays empty then.
    QList<std::pair<MediaFile, MessageState>> gridFiles;
};

QList<MediaFile> mediaFilesOf(const MessageState &message)
{
    return retrieveMediaFilesFromMessage(message).value_or(QList<MediaFile>());
}

// What a result of `tab` becomes; pure, so it runs on a worker thread.
Shaped shape(int tab, const QList<MessageState> &messages, const SearchFilter &filter,
             const std::shared_ptr<const SearchRowContext> &context)
{
    Shaped shaped;
    const bool withText = !filter.isStringEmpty();
    for (const MessageState &message : messages) {
        // A `break` in these cases leaves the switch, not the loop, so an expired message is
        // skipped and the next one is still shaped.
        switch (tab) {
        case GlobalSearchState::MediaTab:
            if (isContentExpired(message))
                break;
            // With a text, a media message gives one row however many files it has; without one,
            // each of its files becomes an entry of its own.
            if (withText) {
                shaped.rows.push_back(chatResultRow(message.id, message, context));
            } else {
                for (const MediaFile &file : mediaFilesOf(message))
                    shaped.gridFiles.append({ file, message });
            }
            break;
        case GlobalSearchState::FilesTab: {
            if (isContentExpired(message))
                break;
            const QList<MediaFile> files = mediaFilesOf(message);
            // `i` counts all files of the message, matching or not, so a row's id does not depend
            // on the text: if only the second file of message m7 matches, its row is m7/1. The
            // name is lower-cased for the match alone; the row gets it as written.
            for (qsizetype i = 0; i < files.size(); ++i) {
                if (!filter.matchSearchStr({ files[i].name.toLower() }))
                    continue;
                // The file's name stands for the message's text.
                MessageState named = message;
                named.content = files[i].name;
                shaped.rows.push_back(chatResultRow(
                    message.id + QLatin1Char('/') + QString::number(i), named, context));
            }
            break;
        }
        default:
            shaped.rows.push_back(chatResultRow(message.id, message, context));
            break;
        }
    }
    return shaped;
}

} // namespace

// Starts with an empty row context, so shape() has one to read even before the first setContext().
// The page models and the grid are children of this object and go with it.
GlobalSearchState::GlobalSearchState(GlobalSearchInputs inputs, QObject *parent)
    : QObject(parent)
    , _inputs(std::move(inputs))
    , _context(makeSearchRowContext({}))
    , _throttler(std::make_unique<Throttler>(kLoadDelay))
{
    for (SearchResultsModel *&page : _pages)
        page = new SearchResultsModel(this);
    // The grid's callback holds a guarded pointer, so a removal reported after this object is gone
    // does nothing.
    const QPointer<GlobalSearchState> self(this);
    _grid = new MediaGridTiles(
        MediaGridTiles::Sources {
            .mediaLoader = _inputs.loadMediaContent,
            .itemRemoved =
                [self](const MessageState &message) {
                    if (self)
                        self->removeMediaOf(message);
                },
            .downloads = _inputs.downloads,
            .markExpired = _inputs.markContentExpired,
            .openViewer = _inputs.openMediaViewer,
        },
        this);
    connect(_grid, &MediaGridTiles::countChanged, this, &GlobalSearchState::pagesChanged);
}

// Defined here because the header only forward-declares Throttler and Timer, and destroying a
// unique_ptr needs the complete type.
GlobalSearchState::~GlobalSearchState() = default;

void GlobalSearchState::setContext(UserState user, ContactList contacts, QString language)
{
    // A new context object replaces the old one instead of changing it: a worker still shaping
    // holds its own reference and reads unchanged data. Rows already shown are not shaped again.
    _context = makeSearchRowContext({ .kind = SearchRowContext::Kind::Chats,
                                      .allContacts = std::move(contacts),
                                      .byServerId = {},
                                      .user = std::move(user),
                                      .language = std::move(language) });
}

QVariantList GlobalSearchState::counts() const
{
    QVariantList counts;
    // gridShown() looks at the filter the Media tab was last loaded for, not at the current text.
    // After typing on another tab, the Media count therefore stays that of its present content.
    for (int tab = 0; tab < TabCount; ++tab)
        counts << (tab == MediaTab && gridShown() ? _grid->count() : _pages[tab]->rowCount());
    return counts;
}

// Takes over the new text and loads the current tab only; the other tabs keep their stored
// filters, and selectTab() notices the difference later. An unchanged text returns early, so
// repeated calls neither emit nor restart the delay.
void GlobalSearchState::setSearchString(const QString &text)
{
    if (_filter.searchStr == text)
        return;
    _filter.searchStr = text;
    Q_EMIT searchTextChanged();
    SearchFilter &stored = _filters[std::size_t(_currentTab)];
    if (!text.isEmpty()) {
        if (!_filter.isSame(stored)) {
            stored = _filter.copy();
            runLoader(_currentTab);
        }
    } else {
        setRows(_currentTab, {});
        // A waiting load goes, and a running one gives nothing.
        dropRequest(_currentTab);
        stored = _filter.copy();
        // Without a text only the Media tab has something to load. The others start no request
        // that would end the loading state, so it is ended here.
        if (_currentTab == MediaTab)
            runLoader(MediaTab);
        else
            setLoading(false);
    }
    Q_EMIT pagesChanged();
}

void GlobalSearchState::selectTab(int index)
{
    if (index < 0 || index >= TabCount)
        return;
    if (index != _currentTab) {
        _currentTab = index;
        Q_EMIT currentTabChanged();
        // The stored filter tells what the tab's content belongs to. If Messages finished loading
        // for "abc" and the user visits Media and returns with the same text, nothing is loaded
        // again; had the text changed meanwhile, it would be.
        SearchFilter &stored = _filters[std::size_t(index)];
        if (!_filter.isSame(stored)) {
            stored = _filter.copy();
            // For an empty text runLoader() does nothing outside the Media tab, so rows of an
            // earlier text have to be cleared here.
            if (_filter.isStringEmpty())
                setRows(index, {});
            runLoader(index);
        }
        Q_EMIT pagesChanged();
    }
    // Typing goes on in the chats list's field.
    if (!_focusTimer) {
        // Made on first use and then kept, so the timeout is connected once. Each call starts it
        // anew, also when the tab is already the current one.
        _focusTimer = Clock::instance().createTimer(true);
        connect(_focusTimer.get(), &Timer::timeout, this, [this] {
            if (_inputs.focusListSearch)
                _inputs.focusListSearch();
        });
    }
    _focusTimer->start(kFocusDelay);
}

// Chooses what a tab asks for. With an empty text only Media loads, to fill its grid; the other
// tabs leave the request state untouched.
void GlobalSearchState::runLoader(int tab)
{
    const bool withText = !_filter.isStringEmpty();
    switch (tab) {
    case MessagesTab:
        if (withText)
            load(tab, {});
        break;
    case LinksTab:
        if (withText)
            load(tab, { .linksOnly = true });
        break;
    case MediaTab:
        load(tab, { .messageTypes = QList<MessageType> { MessageType::MEDIA } });
        break;
    case FilesTab:
        // Every file message: the names are matched, not the texts.
        if (withText)
            load(tab,
                 { .searchStr = QString(),
                   .messageTypes = QList<MessageType> { MessageType::FILE } });
        break;
    default:
        break;
    }
}

// Makes the waiting or running request stale. `keptTab` is spared the reset because its callers
// handle that tab's stored filter themselves: before load() it already holds the new text, and
// clearing it would cause a needless second load. Another tab gets an empty filter, so selectTab()
// can see that its content is missing.
void GlobalSearchState::dropRequest(int keptTab)
{
    // The tab of a dropped load loads again when it is shown.
    if (_requestTab >= 0 && _requestTab != keptTab)
        _filters[std::size_t(_requestTab)] = SearchFilter();
    _requestTab = -1;
    // Cancelling stops only a load that still waits. One already handed to the program or to a
    // worker is caught by the changed number when it reports back.
    ++_request;
    _throttler->cancel();
}

void GlobalSearchState::load(int tab, const SearchFilter &given)
{
    const SearchFilter merged = _filter.merge(given);
    setLoading(true);
    // A newer request replaces a waiting or running one, of whichever tab.
    dropRequest(tab);
    // Read after dropRequest(), which has just raised the number. If request 4 for Messages waits
    // and Files is chosen, Files runs as 5, and a late answer to 4 fails the comparison.
    const quint64 request = _request;
    _requestTab = tab;
    const QPointer<GlobalSearchState> self(this);
    // `typed` travels beside `merged` because the Files tab asks with an empty text, while shape()
    // still needs the typed one to match file names.
    _throttler->waitAndRun([self, request, tab, merged, typed = _filter] {
        if (!self || request != self->_request || !self->_inputs.loadMessages)
            return;
        self->_inputs.loadMessages(merged, [self, request, tab, typed](QList<MessageState> found) {
            if (self)
                self->apply(request, tab, std::move(found), typed);
        });
    });
}

// Second half of a load: the messages go to a worker, and the shaped result comes back through the
// watcher. The number is checked before the work and again after it, since a newer request can
// arrive while the worker runs.
void GlobalSearchState::apply(quint64 request, int tab, QList<MessageState> messages,
                              const SearchFilter &typed)
{
    if (request != _request)
        return;
    auto *watcher = new QFutureWatcher<Shaped>(this);
    connect(watcher, &QFutureWatcher<Shaped>::finished, this, [this, watcher, request, tab] {
        watcher->deleteLater();
        // The loading flag is left alone here: whatever replaced this request has set it already.
        if (request != _request)
            return;
        Shaped result = watcher->future().takeResult();
        _requestTab = -1;
        setLoading(false);
        // A grid result adds to the tiles, while setRows() replaces the rows. For a grid load the
        // rows are empty, which also clears those of an earlier text.
        if (tab == MediaTab && !result.gridFiles.isEmpty())
            addMediaItems(result.gridFiles);
        setRows(tab, std::move(result.rows));
        Q_EMIT pagesChanged();
    });
    // Set only after `finished` is connected, so a quick worker cannot finish unnoticed. The
    // worker gets its own copies of the arguments and never touches this object.
    watcher->setFuture(QtConcurrent::run(&shape, tab, std::move(messages), typed, _context));
}

void GlobalSearchState::setLoading(bool loading)
{
    if (_loading == loading)
        return;
    _loading = loading;
    Q_EMIT loadingChanged();
}

void GlobalSearchState::setRows(int tab, std::vector<SearchResultRow> rows)
{
    _pages[std::size_t(tab)]->update(std::move(rows));
}

// Appends the files not yet in the grid and keeps the present order. With files a and b present, a
// result of b, c, c adds c once; a result of a and b leaves the grid untouched.
void GlobalSearchState::addMediaItems(const QList<std::pair<MediaFile, MessageState>> &files)
{
    // One entry per media file: a file shown by two messages stays once.
    QSet<QString> present;
    for (const MediaItem &item : _mediaItems)
        present.insert(item.mediaFile.id);
    const qsizetype before = _mediaItems.size();
    for (const auto &[file, message] : files) {
        if (present.contains(file.id))
            continue;
        present.insert(file.id);
        _mediaItems.append(mediaItemOf(file, message));
    }
    if (_mediaItems.size() != before)
        _grid->setItems(_mediaItems);
}

// Drops every tile that came from the message, which may be several, since one message can hold
// more than one file.
void GlobalSearchState::removeMediaOf(const MessageState &message)
{
    const qsizetype before = _mediaItems.size();
    _mediaItems.removeIf(
        [&message](const MediaItem &item) { return item.message.id == message.id; });
    if (_mediaItems.size() != before)
        _grid->setItems(_mediaItems);
    Q_EMIT pagesChanged();
}

// Indexes come from the view and may be out of date, so one outside the tabs or rows is ignored. A
// row without a contact only shows a toast and leaves the search open.
void GlobalSearchState::openResult(int tab, int row)
{
    if (tab < 0 || tab >= TabCount)
        return;
    const SearchResultsModel &page = *_pages[std::size_t(tab)];
    if (row < 0 || row >= page.rowCount())
        return;
    const SearchResultRow &found = page.rows()[std::size_t(row)];
    if (!found.contact) {
        if (_inputs.toast)
            _inputs.toast(S::deletedChatMessage());
        return;
    }
    // The chat as the list has it: the row's copy carries the found message as its last one.
    const ContactState chat = **found.contact;
    MessageState target;
    target.chatId = chat.serverId;
    target.id = found.message.id;
    target.status = MessageStatus::STATIC;
    // Callbacks, chat and target are local copies, because close() may change the rows or end this
    // object. Nothing of either is read after it.
    const auto close = _inputs.onClose;
    const auto select = _inputs.selectContact;
    if (close)
        close();
    if (select)
        select(chat, target);
}

// --- the connector

GlobalSearchInputs GlobalSearchConnector::programInputs(AppStore *store, Navigator *root)
{
    const QPointer<AppStore> s = store;
    const QPointer<Navigator> viewer = root;
    GlobalSearchInputs in;
    in.selectContact = [s](ContactState contact, std::optional<MessageState> message) {
        if (s)
            s->dispatch(SelectContactAction({ .contact = std::move(contact), .message = message }));
    };
    // With the store gone the caller still gets an empty result. In GlobalSearchState that runs
    // through apply() and ends the loading state, which would otherwise stay on.
    in.loadMessages = [s](SearchFilter filter, MessagesCallback onResult) {
        if (s)
            s->dispatch(
                LoadMessagesListAction({ .filter = std::move(filter), .onResult = onResult }));
        else if (onResult)
            onResult({});
    };
    // The arguments are taken by value because they must last across the suspension. `s` belongs
    // to the lambda object, not to the coroutine's frame, so it is read only before the wait.
    in.loadMediaContent = [s](MessageState message, std::function<void()> onSuccess,
                              std::function<void()> onNotFound) -> QCoro::Task<> {
        if (!s)
            co_return;
        auto action = std::make_shared<LoadMediaContentAction>(
            LoadMediaContentAction::Params { message, onSuccess, onNotFound });
        co_await s->dispatchFuture(std::move(action));
    };
    in.markContentExpired = [s](const MessageState &message) {
        if (s)
            s->dispatch(MarkContentExpiredAction({ .message = message }));
    };
    in.downloads = optionalService<DownloadManager>();
    in.openMediaViewer = [viewer](QVariantMap params) {
        if (viewer)
            viewer->pushNamed(QStringLiteral("/mediaViewer"), params);
    };
    in.toast = [s](QString text) {
        if (s)
            s->showToast(text);
    };
    in.focusListSearch = [] {
        if (const auto context = optionalService<AppContextHolder>())
            if (const auto &open = context->searchContext().openListSearch)
                open();
    };
    return in;
}

GlobalSearchConnector::GlobalSearchConnector(AppStore *store, GlobalSearchInputs inputs,
                                             Navigator *nested, quint64 routeId, QObject *parent)
    : Connector(store, parent)
    , _onClose(inputs.onClose)
    , _nested(nested)
    , _routeId(routeId)
    , _avatars(std::make_unique<RowAvatars>(store, this, 50))
{
    // `inputs` is moved from here; `_onClose` was copied from it earlier, in the initializer list.
    _search = new GlobalSearchState(std::move(inputs), this);
    connectToStore();
    // The first build is called directly, and the signal is connected after it, so a change
    // announced during connectToStore() does not build twice.
    build();
    connect(this, &ConnectorBase::viewModelChanged, this, &GlobalSearchConnector::build);
    if (_nested)
        _nested->addObserver(this);
}

GlobalSearchConnector::~GlobalSearchConnector()
{
    // The guarded pointer is null if the navigator went first; otherwise it must not keep a
    // pointer to this destroyed observer.
    if (_nested)
        _nested->removeObserver(this);
}

GlobalSearchViewModel GlobalSearchConnector::factory(const AppState &state) const
{
    return { state.user, state.contactList, state.common.globalSearchString,
             state.settings.getValue<QString>(QStringLiteral("language")).value_or(QString()) };
}

void GlobalSearchConnector::build()
{
    const GlobalSearchViewModel &vm = viewModel();
    _search->setContext(vm.user, vm.contactList.allContacts(), vm.language);
    _search->setSearchString(vm.globalSearchString);
}

ContactAvatarState *GlobalSearchConnector::avatarOf(const QString &serverId)
{
    if (!store())
        return nullptr;
    const AppState &state = store()->state();
    return _avatars->avatarOf(searchRowAvatarContact(state, serverId), state);
}

void GlobalSearchConnector::didPop(const Route &route, const Route *)
{
    // Leaving the search by the back navigation ends the chats list's search too.
    if (route.id == _routeId && _onClose)
        _onClose();
}

} // namespace vx
