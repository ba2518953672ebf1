/*
 * Converts message lifetimes to and from day, hour and five-minute parts, keeps the avatar
 * carousel in step with its files on disk, and runs the tabs of a contact profile. Selecting a tab
 * loads its page if it has no rows; the loaded messages become model rows and, for the first tab,
 * grid tiles as well. Rows coming into view may trigger a reload of their cached content. Content
 * that can't be found leads, from the grid or from a row, to one handler that takes the message
 * out of every page and the grid.
 */
#include "ui/connectors/profile_frame.h"

#include "actions/media/abstract_load_media_content_action.h"
#include "actions/messages/media_content_actions.h"
#include "context/contact_functions.h"
#include "context/download_manager.h"
#include "l10n/s.h"
#include "services/services.h"
#include "ui/connectors/media_content_connectors.h"
#include "ui/connectors/media_grid.h"
#include "utils/clock.h"

#include <QFile>
#include <QPointer>

namespace vx {

namespace {

constexpr qint64 kDay = 86400;
constexpr qint64 kHour = 3600;
constexpr qint64 kStep = 300;

} // namespace

// Splits seconds into days, hours and steps of five minutes. For example, 93900 gives 1 day, 2
// hours and 1 step, since 300 seconds are left after the hours. Seconds beyond a whole step are
// dropped, so 94000 gives the same result. No value, zero and negative values all give zeros.
LifetimePeriod lifetimeFromSeconds(std::optional<qint64> seconds)
{
    if (!seconds || *seconds < 1)
        return { 0, 0, 0 };
    const qint64 s = *seconds;
    return { int(s / kDay), int((s % kDay) / kHour), int(((s % kHour) / 60) / 5) };
}

// The inverse for whole steps: 1 day, 2 hours and 1 step give 86400 + 7200 + 300 = 93900.
qint64 lifetimeSeconds(const LifetimePeriod &period)
{
    return period[0] * kDay + period[1] * kHour + period[2] * kStep;
}

QString lifetimeText(const LifetimePeriod &period)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(period[0])
        .arg(S::timeUnitDay())
        .arg(period[1])
        .arg(S::timeUnitHour());
}

QString lifetimeRowValue(const LifetimePeriod &period)
{
    return lifetimeSeconds(period) < 1 ? S::never() : lifetimeText(period);
}

// --- CarouselItems

CarouselItems CarouselItems::fromDirectory(const QString &directory)
{
    return CarouselItems(getAllUsedAvatarsData(directory));
}

// The list ends with an entry that holds no avatar, so it is one longer than the stored items and
// has one entry even for an empty carousel.
QList<std::optional<CarouselItemEntity>> CarouselItems::getItems() const
{
    QList<std::optional<CarouselItemEntity>> items;
    for (const CarouselItemEntity &item : _items)
        items.append(item);
    items.append(std::nullopt);
    return items;
}

std::optional<CarouselItemEntity> CarouselItems::getItemById(int index) const
{
    if (!isCorrectId(index))
        return std::nullopt;
    return _items[index];
}

// Puts the new item first and trims from the back until it is the sole one left. Trimmed items
// lose their file on disk too: adding n to a, b deletes the file of b, then that of a.
void CarouselItems::addItem(CarouselItemEntity item)
{
    _items.prepend(std::move(item));
    while (_items.size() > 1) {
        const QString path = _items.last().path;
        if (QFile::exists(path))
            QFile::remove(path);
        _items.removeLast();
    }
}

// Deletes the file along with the entry. The entry goes even if the file is already missing or
// can't be removed.
void CarouselItems::removeItemById(int index)
{
    if (!isCorrectId(index))
        return;
    const QString path = _items[index].path;
    if (QFile::exists(path))
        QFile::remove(path);
    _items.removeAt(index);
}

// --- ProfileTabModel

ProfileTabModel::ProfileTabModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// Replaces the rows in two steps, a removal and an insertion. Each is skipped when it has no rows,
// because Qt's begin calls need a last row that isn't before the first. The signals come last, so
// their handlers already see the new rows.
void ProfileTabModel::fill(QList<Item> items)
{
    if (!_items.isEmpty()) {
        beginRemoveRows({}, 0, int(_items.size()) - 1);
        _items.clear();
        endRemoveRows();
    }
    if (!items.isEmpty()) {
        beginInsertRows({}, 0, int(items.size()) - 1);
        _items = std::move(items);
        endInsertRows();
    }
    const bool wasLoaded = std::exchange(_loaded, true);
    if (!wasLoaded)
        Q_EMIT loadedChanged();
    Q_EMIT countChanged();
}

// Leaves the page loaded but without rows, whereas clear() returns it to the not-loaded state.
void ProfileTabModel::empty()
{
    fill({});
}

void ProfileTabModel::clear()
{
    // fill() sets the loaded flag, so the reset must come after it.
    fill({});
    _loaded = false;
    Q_EMIT loadedChanged();
}

void ProfileTabModel::removeMessage(const QString &messageId)
{
    // Runs backwards so that a removal doesn't shift rows still to be visited. It doesn't stop at
    // the first match, because a message with several files has a row for each in the media page.
    for (int row = int(_items.size()) - 1; row >= 0; --row) {
        if (_items[row].message.id != messageId)
            continue;
        beginRemoveRows({}, row, row);
        _items.removeAt(row);
        endRemoveRows();
    }
    Q_EMIT countChanged();
}

int ProfileTabModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_items.size());
}

QVariant ProfileTabModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item &item = _items[index.row()];
    switch (role) {
    case IdRole:
        return item.id;
    case MessageIdRole:
        return item.message.id;
    case TextRole:
        return item.message.content.value_or(QString());
    case DateRole:
        return item.message.createDate ? QVariant(*item.message.createDate) : QVariant();
    case ThumbnailRole:
        return item.thumbnail;
    case NameRole:
        return item.name;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfileTabModel::roleNames() const
{
    return { { IdRole, "itemId" }, { MessageIdRole, "messageId" }, { TextRole, "text" },
             { DateRole, "date" }, { ThumbnailRole, "thumbnail" }, { NameRole, "name" } };
}

// Makes one row per file and skips messages without files. The row id joins both ids, so message
// m1 with files f1 and f2 gives m1/f1 and m1/f2, while the message id alone would repeat.
QList<ProfileTabModel::Item> mediaItemsOf(const QList<MessageState> &messages)
{
    QList<ProfileTabModel::Item> items;
    for (const MessageState &message : messages) {
        const std::optional<QList<MediaFile>> files = retrieveMediaFilesFromMessage(message);
        if (!files)
            continue;
        for (const MediaFile &file : *files) {
            // The sanitiser decides: an id it would change names no cached file.
            const std::optional<QString> path = mediaCachePath(file, false, true);
            items.append({ .id = message.id + QLatin1Char('/') + file.id,
                           .message = message,
                           .thumbnail = path.value_or(QString()),
                           .name = file.name });
        }
    }
    return items;
}

// Makes one row per message, named after its first file. Messages without files stay in the list
// with an empty name.
QList<ProfileTabModel::Item> messageItemsOf(const QList<MessageState> &messages)
{
    QList<ProfileTabModel::Item> items;
    for (const MessageState &message : messages) {
        QString name;
        if (const std::optional<QList<MediaFile>> files = retrieveMediaFilesFromMessage(message);
            files && !files->isEmpty())
            name = files->first().name;
        items.append({ .id = message.id, .message = message, .thumbnail = {}, .name = name });
    }
    return items;
}

// --- ProfileTabs

ProfileTabs::ProfileTabs(QObject *parent)
    : QObject(parent)
{
    for (ProfileTabModel *&page : _pages)
        page = new ProfileTabModel(this);
    // The grid's callbacks test this guard before touching the tabs. They read _sources when
    // called, so sources set after construction are used.
    const QPointer<ProfileTabs> self(this);
    _grid = new MediaGridTiles(
        MediaGridTiles::Sources {
            .mediaLoader = [self](MessageState message, std::function<void()> onSuccess,
                                  std::function<void()> onNotFound) -> QCoro::Task<> {
                if (self && self->_sources.reloadMediaCache)
                    self->_sources.reloadMediaCache(std::move(message), std::move(onSuccess),
                                                    std::move(onNotFound));
                // With no co_await in the body, this statement is what makes the lambda a
                // coroutine and lets it return a task.
                co_return;
            },
            // Marked once, and taken out of every page.
            .itemRemoved =
                [self](const MessageState &message) {
                    if (self)
                        self->onNotFoundLoadedItem(message);
                },
            .downloads = optionalService<DownloadManager>(),
            .markExpired = {},
            .openViewer = [](QVariantMap params) { pushMediaViewer(std::move(params)); },
        },
        this);
}

void ProfileTabs::showMedia(const QList<MessageState> &messages)
{
    QList<MediaItem> items;
    for (const MessageState &message : messages)
        if (const std::optional<QList<MediaFile>> files = retrieveMediaFilesFromMessage(message))
            for (const MediaFile &file : *files)
                items << mediaItemOf(file, message);
    _grid->setItems(std::move(items));
}

void ProfileTabs::select(int index)
{
    if (index < 0 || index >= int(_pages.size()))
        return;
    // The signal is sent on a real change, but the load below runs either way, so selecting the
    // current tab again retries a page without rows.
    if (index != _currentIndex) {
        _currentIndex = index;
        Q_EMIT currentIndexChanged();
    }
    load(index);
}

void ProfileTabs::load(int index)
{
    if (index < 0 || index >= int(_pages.size()))
        return;
    ProfileTabModel *page = _pages[index];
    if (page->count() > 0)
        return;
    // The order must match that of the pages, and there must be a loader for each page, since the
    // index was checked against the pages alone.
    const Loader loaders[] = { _sources.loadMediaMessages, _sources.loadVoiceMessages,
                               _sources.loadFileMessages, _sources.loadMessagesWithLinks };
    const Loader &loader = loaders[index];
    if (!loader)
        return;
    const QPointer<ProfileTabModel> target = page;
    const QPointer<ProfileTabs> self = this;
    const bool media = index == 0;
    // The answer may come after the tabs are gone, hence the guarded pointers. A missing result is
    // treated as an empty list, so the page still becomes loaded.
    loader([target, self, media](Messages messages) {
        if (!target)
            return;
        const QList<MessageState> list = messages.value_or(QList<MessageState>());
        target->fill(media ? mediaItemsOf(list) : messageItemsOf(list));
        if (media && self)
            self->showMedia(list);
    });
}

// The pages count as loaded afterwards, yet having no rows they are fetched again when next
// selected.
void ProfileTabs::emptyAll()
{
    for (ProfileTabModel *page : _pages)
        page->empty();
    _grid->setItems({});
}

void ProfileTabs::itemShown(int pageIndex, const QString &messageId, double visibleFraction)
{
    if (visibleFraction <= 0 || pageIndex < 0 || pageIndex >= int(_pages.size())
        || !_sources.reloadMediaCache)
        return;
    std::optional<MessageState> found;
    for (const ProfileTabModel::Item &item : _pages[pageIndex]->items())
        if (item.message.id == messageId)
            found = item.message;
    if (!found)
        return;
    // The callback keeps its own copy of the message, since the row it came from may be removed
    // before the answer arrives.
    const MessageState message = *found;
    const QPointer<ProfileTabs> self = this;
    const auto notFound = [self, message] {
        if (self)
            self->onNotFoundLoadedItem(message);
    };
    const std::optional<MessageType> type = message.actualType();
    if (type == MessageType::MEDIA || type == MessageType::VOICE) {
        if (isReloadMediaRequired(message))
            _sources.reloadMediaCache(message, {}, notFound);
        return;
    }
    if (type != MessageType::FILE || message.status == MessageStatus::PENDING)
        return;
    const qint64 now = Clock::instance().nowMs();
    // A file must be more than one second old: created at 10000 ms, it is skipped at 11000 and
    // checked from 11001. Without a creation date it is skipped.
    if (!message.createDate || now <= message.createDate->toMSecsSinceEpoch() + 1000)
        return;
    if (isFileExistenceCheckDue(message))
        _sources.reloadMediaCache(message, {}, notFound);
}

void ProfileTabs::onNotFoundLoadedItem(const MessageState &message)
{
    if (_notFoundMessageIds.contains(message.id))
        return;
    // Recorded before the callback runs, so a repeated report for the same message, even one made
    // from within that callback, returns at the test above.
    _notFoundMessageIds.append(message.id);
    if (_sources.markContentExpired)
        _sources.markContentExpired(message);
    for (ProfileTabModel *page : _pages)
        page->removeMessage(message.id);
    QList<MediaItem> kept = _grid->items();
    // The grid is set again only if a tile was actually removed; removeIf returns the number
    // removed.
    if (kept.removeIf([&message](const MediaItem &item) { return item.message.id == message.id; }))
        _grid->setItems(std::move(kept));
}

} // namespace vx
