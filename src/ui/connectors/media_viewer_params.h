#pragma once

#include "model/wire/messages.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <any>
#include <optional>

namespace vx {

// What "/mediaViewer" is opened with: the gallery's files in display order, the one shown first,
// the folder below the type's cache folder that holds them ("avatars" for the profile headers'
// avatars, else none) and a picture already in memory that every page shows instead of a file.
struct MediaViewerParams
{
    std::optional<QString> initialMediaId;
    QList<MediaFile> mediaFiles;
    QString subFolder;
    std::optional<QByteArray> imageBytes;

    bool operator==(const MediaViewerParams &) const = default;

    // The map form some openers push: "initialMediaId", "mediaFiles" ([{id, name, mediaType}]),
    // "subFolder" and "imageBytes" (or "bytes").
    static MediaViewerParams fromVariant(const QVariantMap &map);
    // The route's argument: the parameters themselves or their map form; none for anything else.
    static std::optional<MediaViewerParams> fromArgument(const std::any &argument);
};

// The cache's folder of the file's type: "video" for a video, "images" for every other type.
QString mediaTypeFolder(MediaType type);
// Where the viewer finds a file and its thumbnail below `cacheDirectory`: the type folder (its
// "thumb" folder for the thumbnail), then `subFolder` when given, then the cache name. Empty
// when the file's id or the sub-folder is no plain file name.
QString mediaFilePath(const QString &cacheDirectory, const MediaFile &file,
                      const QString &subFolder);
QString mediaThumbnailPath(const QString &cacheDirectory, const MediaFile &file,
                           const QString &subFolder);

} // namespace vx
