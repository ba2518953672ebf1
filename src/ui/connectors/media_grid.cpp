/*
 * Feeds a grid of media tiles. setItems hands the full list to the grid state, refresh turns the
 * items the state wants shown into plain tiles for the model, and tileShown and open lead from a
 * row back to its item. Rows and items are tied together by a key of message id and file id, so
 * both places that build it must agree. The state can ask for a refresh itself through its rebuild
 * callback.
 */
#include "ui/connectors/media_grid.h"

#include "actions/media/abstract_load_media_content_action.h"
#include "actions/messages/media_content_actions.h"
#include "format/text_utils.h"

#include <QFileInfo>
#include <QPointer>

#include <chrono>

namespace vx {

MediaItem mediaItemOf(const MediaFile &file, const MessageState &message)
{
    // The sanitiser decides: an id it would change names no cached file.
    return { .mediaFile = file,
             .filePath = mediaCachePath(file, true, false).value_or(QString()),
             .thumbnailPath = mediaCachePath(file, false, true).value_or(QString()),
             .message = message };
}

QHash<int, QByteArray> MediaGridTileTraits::roleNames()
{
    return { { Key, "tileKey" },         { MediaId, "mediaId" }, { MessageId, "messageId" },
             { Thumbnail, "thumbnail" }, { Video, "video" },     { Duration, "duration" },
             { Tappable, "tappable" } };
}

QVariant MediaGridTileTraits::data(const MediaGridTile &tile, int role)
{
    switch (role) {
    case Key:
        return tile.key;
    case MediaId:
        return tile.mediaId;
    case MessageId:
        return tile.messageId;
    case Thumbnail:
        return tile.thumbnail;
    case Video:
        return tile.video;
    case Duration:
        return tile.duration;
    case Tappable:
        return tile.tappable;
    default:
        return {};
    }
}

MediaGridTile mediaGridTileOf(const MediaItem &item)
{
    MediaGridTile tile;
    // The same file in two messages gets two tiles, since the message id is part of the key.
    tile.key = item.message.id + QLatin1Char('/') + item.mediaFile.id;
    tile.mediaId = item.mediaFile.id;
    tile.messageId = item.message.id;
    // Left empty until the file exists, so a refresh after it arrives fills it in.
    if (!item.thumbnailPath.isEmpty() && QFileInfo::exists(item.thumbnailPath))
        tile.thumbnail = item.thumbnailPath;
    tile.video = item.mediaFile.mediaType == MediaType::VIDEO;
    if (tile.video && item.mediaFile.duration)
        tile.duration = getTime(
            std::chrono::duration_cast<std::chrono::milliseconds>(*item.mediaFile.duration)
                .count());
    tile.tappable = MediaGridState::reactsToTaps(item.message);
    return tile;
}

MediaGridTiles::MediaGridTiles(Sources sources, QObject *parent)
    : QObject(parent)
    , _sources(std::move(sources))
    , _tiles(new MediaGridModel(this))
{
    // The guarded pointer makes a rebuild that comes after this object is gone do nothing.
    const QPointer<MediaGridTiles> self(this);
    _state = std::make_unique<MediaGridState>(MediaGridState::Params {
        .items = {},
        .mediaLoader = _sources.mediaLoader,
        .itemRemoved = _sources.itemRemoved,
        .messageActions = {},
        .downloads = _sources.downloads,
        .markExpired = _sources.markExpired,
        .rebuild =
            [self] {
                if (self)
                    self->refresh();
            },
    });
}

MediaGridTiles::~MediaGridTiles() = default;

void MediaGridTiles::setItems(QList<MediaItem> items)
{
    _itemIndex.clear();
    _itemIndex.reserve(items.size());
    // Built before the list is moved away below. The positions hold as long as the state keeps the
    // list's order; for a repeated key the last one wins.
    for (qsizetype i = 0; i < items.size(); ++i)
        _itemIndex.insert(items[i].message.id + QLatin1Char('/') + items[i].mediaFile.id, i);
    _state->setItems(std::move(items));
    refresh();
}

void MediaGridTiles::refresh()
{
    // Taken before the update, so countChanged is sent only when the number differs.
    const int before = count();
    std::vector<MediaGridTile> tiles;
    const QList<MediaItem> shown = _state->shownItems();
    tiles.reserve(std::size_t(shown.size()));
    for (const MediaItem &item : shown)
        tiles.push_back(mediaGridTileOf(item));
    _tiles->update(std::move(tiles));
    if (count() != before)
        Q_EMIT countChanged();
}

const MediaItem *MediaGridTiles::itemAt(int row) const
{
    // A row counts shown tiles while the index holds places in the full list, so the key links the
    // two. The pointer returned is good only until the state's list changes.
    const auto at = _itemIndex.constFind(_tiles->keyAt(row));
    return at == _itemIndex.constEnd() ? nullptr : &_state->items()[*at];
}

void MediaGridTiles::tileShown(int row, double visibleFraction)
{
    if (const MediaItem *item = itemAt(row))
        _state->handleVisibilityChanges(item->message, visibleFraction);
}

void MediaGridTiles::open(int row)
{
    const MediaItem *item = itemAt(row);
    // Taps are tested again here, since the tile's tappable flag dates from the last refresh.
    if (!item || !MediaGridState::reactsToTaps(item->message) || !_sources.openViewer)
        return;
    _sources.openViewer(_state->viewerParams(item->mediaFile.id));
}

} // namespace vx
