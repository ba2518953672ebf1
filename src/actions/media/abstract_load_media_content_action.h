#pragma once

#include "model/wire/messages.h"
#include "redux/reducer.h"
#include "utils/exception.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vx {

// The media cache sub-directories under the cache directory, by media type: IMAGE
// "images/thumb", VIDEO "video/thumb", VOICE "audio"; FILE has none. Start-up creates them; the
// media views find the cached files through the same table.
const QHash<MediaType, QString> &mediaCacheDirs();

// The cache directory of the context holder; none before start-up has set it.
std::optional<QString> mediaCacheDirectory();

// Where a media file lies in the cache: its type's directory and `cacheName` (the whole file) or
// `thumbnailCacheName`. None for FILE, for an empty id, before the cache directory is known, and
// for a name the file-name sanitiser would change (such an id names no file at all: two ids
// never share one and none leaves the cache); `logRefusal` logs that case.
std::optional<QString> mediaCachePath(const MediaFile &file, bool whole, bool logRefusal);

// The base of the media loaders of messages and posts. It holds one loader per media type
// (`actions`): IMAGE and VIDEO fetch the service's thumbnail, VOICE the whole file, each as a
// download task keyed by the media id (at most one per id at a time); FILE only asks whether
// the service still holds the file. Loaders run unawaited and keep their action alive until
// they have ended; what they find goes to the subclass's handlers. Nothing is retried.
class AbstractLoadMediaContentAction
    : public Action,
      public std::enable_shared_from_this<AbstractLoadMediaContentAction>
{
public:
    using Loader = std::function<void(const MediaFile &file)>;

    virtual ~AbstractLoadMediaContentAction();

    // IMAGE, VOICE, VIDEO, FILE, in this order.
    const QList<std::pair<MediaType, Loader>> &actions() const { return _actions; }
    const Loader &loaderOf(MediaType type) const;

protected:
    AbstractLoadMediaContentAction();
    // The copy's loaders call the copy.
    AbstractLoadMediaContentAction(const AbstractLoadMediaContentAction &other);
    AbstractLoadMediaContentAction &operator=(const AbstractLoadMediaContentAction &) = delete;

    // A download put the file at `path` in place; the download task waits for it.
    virtual QCoro::Task<> onSuccessHandler(QString path) = 0;
    // The service answered that it no longer holds the file.
    virtual void onNotFoundHandler() = 0;
    // The service holds the FILE asked about.
    virtual void onExistsHandler() { }

    // Drops `keep` on a later turn of the event loop: for the last reference to an action held
    // by a function that runs inside the action's own timer.
    static void releaseLater(std::shared_ptr<AbstractLoadMediaContentAction> keep);

private:
    void bindLoaders();
    void startDownload(const MediaFile &file, bool whole);
    void startExistenceCheck(const MediaFile &file);
    static QCoro::Task<bool> download(std::shared_ptr<AbstractLoadMediaContentAction> self,
                                      QString id, bool whole, QString path);
    static QCoro::Task<> checkExistence(std::shared_ptr<AbstractLoadMediaContentAction> self,
                                        QString id);

    QList<std::pair<MediaType, Loader>> _actions;
};

} // namespace vx
