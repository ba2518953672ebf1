/*
 * Fetches pages of GIFs into a list model and stores a picked one as a file in the cache. start()
 * has to come first: it makes the throttler, and search() does nothing before it. Typed text goes
 * through setQuery() and the throttler to search(); search() and loadMore() both lead to the
 * coroutine fetch(), which fills the rows and sets the phase. A generation number ties each answer
 * to the search that asked for it. Picking runs beside this, through storeGif(), with a processing
 * flag of its own.
 */
#include "ui/connectors/gif_picker.h"

#include "app_context/app_context_holder.h"
#include "context/file_helpers.h"
#include "context/media_helpers.h"
#include "l10n/s.h"
#include "redux/store.h"
#include "services/services.h"
#include "system/common_log.h"
#include "system/logger.h"
#include "utils/throttler.h"
#include "utils/uuid.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

namespace vx {

QHash<int, QByteArray> GifRowTraits::roleNames()
{
    return { { IdRole, "gifId" },
             { PreviewRole, "preview" },
             { WidthRole, "previewWidth" },
             { HeightRole, "previewHeight" } };
}

QVariant GifRowTraits::data(const GifItem &gif, int role)
{
    switch (role) {
    case IdRole:
        return gif.id;
    case PreviewRole:
        return gif.previewUrl;
    case WidthRole:
        return gif.previewWidth;
    case HeightRole:
        return gif.previewHeight;
    default:
        return {};
    }
}

QList<int> GifRowTraits::changedRoles(const GifItem &before, const GifItem &after)
{
    // The id is not compared: key() identifies a row by it, so two versions of one row share it.
    QList<int> roles;
    compareRole(roles, before, after, &GifItem::previewUrl, PreviewRole);
    compareRole(roles, before, after, &GifItem::previewWidth, WidthRole);
    compareRole(roles, before, after, &GifItem::previewHeight, HeightRole);
    return roles;
}

GifsSearchState::GifsSearchState(AppStore *store, bool withSearch, QString cacheDirectory,
                                 QObject *parent)
    : QObject(parent)
    , _store(store)
    , _withSearch(withSearch)
    , _cacheDirectory(std::move(cacheDirectory))
    , _results(new GifResultsModel(this))
{
    if (_cacheDirectory.isEmpty()) {
        if (const auto context = optionalService<AppContextHolder>())
            _cacheDirectory = context->systemPaths().cachePath;
    }
}

// Defined here because the header only declares Throttler, and the unique_ptr needs the complete
// type to delete it.
GifsSearchState::~GifsSearchState() = default;

bool GifsSearchState::configured() const
{
    return GifsHttpAPI::isConfigured();
}

void GifsSearchState::start()
{
    // A rebuilt view may call this again without a second first search.
    if (_started || !configured())
        return;
    _started = true;
    _throttler = std::make_unique<Throttler>(kSearchDelay);
    search(QString());
}

void GifsSearchState::setQuery(const QString &text)
{
    const QString cut = text.left(kMaxQueryLength);
    const bool wasSearching = searchMode();
    // Tells whether the field shows more than is kept. With 50 characters in place, a 51st leaves
    // the query as it was, yet queryReplaced must still go out so that the field drops it.
    const bool replaced = cut != text;
    if (cut == _query && !replaced)
        return;
    _query = cut;
    if (replaced)
        Q_EMIT queryReplaced();
    // searchMode() depends on the query too. Going from "" to "a" changes it, going from "a" to
    // "ab" does not.
    if (wasSearching != searchMode())
        Q_EMIT stateChanged();
    if (!_throttler)
        return;
    QPointer<GifsSearchState> self(this);
    // The query as it stands when it has rested.
    _throttler->waitAndRun([self] {
        if (self)
            self->search(self->_query);
    });
}

void GifsSearchState::setQueryFocused(bool focused)
{
    // This flag is only half of searchMode(): a field that loses the focus with text in it stays
    // in search mode.
    if (_searchModeOn == focused)
        return;
    _searchModeOn = focused;
    Q_EMIT stateChanged();
}

void GifsSearchState::searchButtonPressed()
{
    if (!searchMode()) {
        Q_EMIT focusRequested();
        return;
    }
    Q_EMIT focusCleared();
    _searchModeOn = false;
    if (!_query.isEmpty()) {
        _query.clear();
        // Text still waiting to be searched is dropped, as the trending GIFs are asked for
        // directly below.
        if (_throttler)
            _throttler->cancel();
        Q_EMIT queryReplaced();
        // The query must be cleared by now, since search() ignores a text that differs from it.
        search(QString());
    }
    Q_EMIT stateChanged();
}

void GifsSearchState::refresh()
{
    search(_query);
}

void GifsSearchState::search(const QString &text)
{
    // A newer text is on its way.
    if (!_started || text != _query)
        return;
    // From here on the answer of a running fetch, a later page included, no longer counts. That is
    // why a new search need not wait for it.
    ++_generation;
    _page = 0;
    _fetching = true;
    fetch(this, text, 0, _generation);
}

void GifsSearchState::loadMore()
{
    if (_fetching || !_hasMore)
        return;
    _fetching = true;
    // Pages count from 0, and _page moves only when a page has arrived: with page 2 shown this
    // asks for page 3.
    fetch(this, _query, _page + 1, _generation);
}

// Static, with its arguments by value: the coroutine may outlive the picker, so it reaches the
// members only through the checked pointer.
QCoro::Task<> GifsSearchState::fetch(QPointer<GifsSearchState> self, QString text, int page,
                                     int generation)
{
    GifPage found;
    try {
        // Two awaits in one conditional expression are both run by the compiler used here.
        if (text.isEmpty())
            found = co_await GifsHttpAPI::trending(page);
        else
            found = co_await GifsHttpAPI::search(text, page);
    } catch (...) {
        // An outdated failure must not touch the flags, which belong to the newer search by now.
        if (!self || generation != self->_generation)
            co_return;
        self->_fetching = false;
        // loadMore() stays off until a new search, such as refresh(), succeeds.
        self->_hasMore = false;
        // A failed first page shows "No results"; a failed later one ends the paging.
        if (page == 0) {
            self->_results->update({});
            self->_phase = QStringLiteral("empty");
            Q_EMIT self->stateChanged();
        }
        self->failed(QStringLiteral("Giphy error"), std::current_exception());
        co_return;
    }
    // Only the latest search is shown.
    if (!self || generation != self->_generation)
        co_return;
    self->_fetching = false;
    self->_page = page;
    self->_hasMore = found.hasMore();
    std::vector<GifItem> rows;
    // update() is given the whole list, so a later page starts from a copy of the rows shown: 25
    // rows and 25 new ones make 50. Page 0 starts empty and replaces them.
    if (page > 0)
        rows = self->_results->rows();
    for (GifItem &gif : found.gifs)
        rows.push_back(std::move(gif));
    self->_results->update(std::move(rows));
    if (page == 0)
        Q_EMIT self->scrollToTopRequested();
    self->_phase
        = self->_results->rowCount() > 0 ? QStringLiteral("results") : QStringLiteral("empty");
    Q_EMIT self->stateChanged();
}

void GifsSearchState::failed(const QString &what, const std::exception_ptr &error)
{
    logCommon(LogLevel::error,
              what + QStringLiteral(": ") + GifsHttpAPI::withoutKey(LogError(error).text()));
}

void GifsSearchState::pick(int row)
{
    // One GIF is stored at a time, and a row number outside the current results is ignored.
    if (_processing || row < 0 || row >= _results->rowCount())
        return;
    // The GIF is handed over as a copy, so a new search during the download does not change what
    // is stored.
    storeGif(this, _results->rows()[std::size_t(row)]);
}

QCoro::Task<> GifsSearchState::storeGif(QPointer<GifsSearchState> self, GifItem gif)
{
    // No check is needed yet: pick() passes a live object, and the coroutine runs at once up to
    // its first co_await.
    self->_processing = true;
    Q_EMIT self->stateChanged();
    const QString name = uuidV1() + QLatin1Char('.') + GifsHttpAPI::extensionOf(gif.type);
    const QString folder = QDir(self->_cacheDirectory).filePath(QStringLiteral("images"));
    const QString path = QDir(folder).filePath(name);
    try {
        if (!QFile::exists(path)) {
            const QByteArray bytes = co_await GifsHttpAPI::download(gif.fullUrl);
            if (!self)
                co_return;
            // What the service gave must be a picture: it is sent as one.
            QBuffer buffer;
            buffer.setData(bytes);
            if (bytes.isEmpty() || !QImageReader(&buffer).canRead())
                throw ImageFormatException(QStringLiteral("The GIF is no picture"));
            // QSaveFile writes to a temporary file and puts it at the path on commit(), so a
            // failed write leaves no partial GIF there. The folder has to exist before open(),
            // hence the order of the conditions.
            QSaveFile file(path);
            if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly)
                || file.write(bytes) != bytes.size() || !file.commit())
                throw FileSystemException(QStringLiteral("The GIF could not be written"));
            try {
                co_await thumbnailImage(path);
            } catch (...) {
                // No picture that can be shown: nothing is kept.
                QFile::remove(path);
                throw;
            }
            // This needs only the path, so the pointer is checked after the block and not right
            // after the thumbnail's await.
            precacheImage(path);
        }
    } catch (...) {
        if (!self)
            co_return;
        // Freed on failure, so the same or another GIF can be picked again.
        self->_processing = false;
        Q_EMIT self->stateChanged();
        if (self->_store)
            self->_store->showToast(S::listViewLoadFail());
        self->failed(QStringLiteral("The GIF could not be stored"), std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    Q_EMIT self->picked(name, path);
    // A handler of picked may have destroyed the picker.
    if (!self)
        co_return;
    // The expanded picker keeps processing on while it closes, which blocks a second pick; the
    // compact one is freed for the next.
    if (self->_withSearch) {
        Q_EMIT self->closeRequested();
        co_return;
    }
    self->_processing = false;
    Q_EMIT self->stateChanged();
}

} // namespace vx
