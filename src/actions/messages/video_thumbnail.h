#pragma once

#include <QString>

namespace vx {

class AppStore;

// Fetches the service's thumbnail of an uploaded video into the cache: one second after the
// upload, then every 3 s while the service has made none yet, at most 6 tries in all. The file
// is "video/thumb/" + the local file's base name + ".jpg" under the cache directory; once it is
// written the views repaint (IncrementForceRepaintCounter). Returns at once; failures are
// logged.
void fetchVideoThumbnail(AppStore *store, QString localFile, QString mediaId);

// Where that thumbnail is kept.
QString videoThumbnailPath(const QString &localFile);

} // namespace vx
