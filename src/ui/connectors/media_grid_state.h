#pragma once

#include "model/button_entity.h"
#include "model/wire/messages.h"
#include "redux/state/message_state.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace vx {

class DownloadManager;

// One entry of a gallery: a tile of a media grid, a page of the media viewer.
struct MediaItem
{
    MediaFile mediaFile;
    QString filePath;
    QString thumbnailPath;
    MessageState message;
    // A picture in memory (an avatar), shown instead of the file.
    std::optional<QByteArray> imageBytes;
};

// The media of many messages as a grid of square tiles (the media tabs of the search and the
// profiles). A tile that comes into view makes sure its thumbnail is cached and, for a file,
// that the service still holds it; a message whose media the service no longer holds is marked
// expired (in the state and the stored row alike, so every open view agrees) and its tile goes.
class MediaGridState
{
public:
    // Fetches the message's media; `onSuccess` once written, `onNotFound` when the service no
    // longer has them. A reload's task lasts until it has ended.
    using MediaLoader = std::function<QCoro::Task<>(
        MessageState message, std::function<void()> onSuccess, std::function<void()> onNotFound)>;

    struct Params
    {
        QList<MediaItem> items;
        MediaLoader mediaLoader;
        std::function<void(const MessageState &)> itemRemoved;
        std::function<QList<ButtonEntity>(const MessageState &)> messageActions;
        // The reloads run as its custom tasks, one queued per message id.
        std::shared_ptr<DownloadManager> downloads;
        // Marks the message "isContentExpired" in the state and the database
        // (MarkContentExpiredAction).
        std::function<void(const MessageState &)> markExpired;
        // The grid's rebuild.
        std::function<void()> rebuild;
    };

    explicit MediaGridState(Params params);
    ~MediaGridState();
    MediaGridState(const MediaGridState &) = delete;
    MediaGridState &operator=(const MediaGridState &) = delete;

    // The items whose message is not hidden, in the set's order.
    QList<MediaItem> shownItems() const;
    const QList<MediaItem> &items() const { return _params.items; }
    // New items; messages found gone stay hidden.
    void setItems(QList<MediaItem> items) { _params.items = std::move(items); }
    const QStringList &hiddenIds() const { return _hidden; }

    // A tile's visible fraction changed.
    void handleVisibilityChanges(const MessageState &message, double visibleFraction);
    // False while the message is pending; else whether it was created over a second ago.
    static bool isNotJustSent(const MessageState &message, const QDateTime &now);
    void onNotFoundLoadedItem(const MessageState &message);
    // Whether a tap on the tile opens the viewer: not while its message needs its media again.
    static bool reactsToTaps(const MessageState &message);
    // The viewer's parameters for a tap on `mediaId`: the media of every given item, hidden ones
    // included.
    QVariantMap viewerParams(const QString &mediaId) const;

private:
    // Calls onNotFoundLoadedItem while this grid lives.
    std::function<void()> notFoundHandler(const MessageState &message) const;

    Params _params;
    QStringList _hidden;
    std::shared_ptr<MediaGridState *> _self;
};

} // namespace vx
