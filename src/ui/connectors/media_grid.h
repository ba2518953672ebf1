#pragma once

#include "ui/connectors/keyed_list_model.h"
#include "ui/connectors/media_grid_state.h"

#include <QHash>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vx {

// The item of a media file of a message, with the cache paths of the whole file and of its
// thumbnail (empty where the file has none, or where its id names no cache file).
MediaItem mediaItemOf(const MediaFile &file, const MessageState &message);

// One tile of a media grid as its view draws it.
struct MediaGridTile
{
    // The message id, "/", the media id: a file shown by two messages is two tiles.
    QString key;
    QString mediaId;
    QString messageId;
    // The cached thumbnail; empty while it is not in the cache.
    QString thumbnail;
    bool video = false;
    // A video's length ("02:03"); empty when it is not known.
    QString duration;
    // Taps open the viewer: not while the message needs its media again.
    bool tappable = true;

    bool operator==(const MediaGridTile &) const = default;
};

struct MediaGridTileTraits
{
    enum Role {
        Key = Qt::UserRole + 1,
        MediaId,
        MessageId,
        Thumbnail,
        Video,
        Duration,
        Tappable,
    };
    static QString key(const MediaGridTile &tile) { return tile.key; }
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const MediaGridTile &tile, int role);
    static QList<int> changedRoles(const MediaGridTile &from, const MediaGridTile &to)
    {
        return rolesThatDiffer<MediaGridTileTraits>(from, to);
    }
};
using MediaGridModel = KeyedListModel<MediaGridTile, MediaGridTileTraits>;

// The tile of an item as the cache holds it now (reads whether its thumbnail is there).
MediaGridTile mediaGridTileOf(const MediaItem &item);

// The grid of square thumbnails of the global search's media tab and of the profiles' media
// tabs: one tile per shown item, in the items' order. A tile that comes into view makes sure
// its media are cached and still held by the service; a message whose media are gone leaves
// the grid; a tap opens the media viewer on all the grid's media at the tapped one.
class MediaGridTiles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that shows the grid")
    Q_PROPERTY(QObject *tiles READ tilesObject CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Sources
    {
        MediaGridState::MediaLoader mediaLoader;
        // A message whose media the service no longer holds left the grid.
        std::function<void(const MessageState &)> itemRemoved;
        std::shared_ptr<DownloadManager> downloads;
        // Marks the message "isContentExpired" (none: the owner's itemRemoved does it).
        std::function<void(const MessageState &)> markExpired;
        // "/mediaViewer" with these parameters on the window's navigator.
        std::function<void(QVariantMap)> openViewer;
    };

    explicit MediaGridTiles(Sources sources, QObject *parent = nullptr);
    ~MediaGridTiles() override;

    // The grid's items; the tiles follow by row changes.
    void setItems(QList<MediaItem> items);
    const QList<MediaItem> &items() const { return _state->items(); }
    const MediaGridModel &model() const { return *_tiles; }
    QObject *tilesObject() const { return _tiles; }
    int count() const { return _tiles->rowCount(); }

    // The tile at `row` shows `visibleFraction` of itself.
    Q_INVOKABLE void tileShown(int row, double visibleFraction);
    // A tap on the tile at `row`.
    Q_INVOKABLE void open(int row);
    void setViewerOpener(std::function<void(QVariantMap)> open)
    {
        _sources.openViewer = std::move(open);
    }
    // Reads the cache again (a reload wrote thumbnails).
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void countChanged();

private:
    const MediaItem *itemAt(int row) const;

    Sources _sources;
    std::unique_ptr<MediaGridState> _state;
    MediaGridModel *_tiles;
    QHash<QString, qsizetype> _itemIndex;
};

} // namespace vx
