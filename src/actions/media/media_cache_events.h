#pragma once

#include <QObject>
#include <QString>

namespace vx {

// Tells the views that a media file has arrived in the cache: the arrival changes no state, and a
// view that shows the file (a thumbnail, a voice note) reads the cache again. One for the
// process, on the event loop.
class MediaCacheEvents : public QObject
{
    Q_OBJECT
public:
    static MediaCacheEvents *instance();

Q_SIGNALS:
    // The absolute path of the file now in place.
    void cached(const QString &path);

private:
    MediaCacheEvents() = default;
};

} // namespace vx
