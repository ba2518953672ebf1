/*
 * Turns a route argument into viewer parameters and works out where a media file and its thumbnail
 * lie in the cache. Reading is lenient, with defaults for missing or unknown values, while path
 * building is strict: a name that is not plain gives an empty path.
 */
#include "ui/connectors/media_viewer_params.h"

#include "mappers/enum_table.h"
#include "utils/file_name_sanitizer.h"

#include <QDir>

namespace vx {

namespace {

bool isPlainName(const QString &name)
{
    // A name the sanitizer would change is refused, not repaired, so the path never points at a
    // differently named file.
    return !name.isEmpty() && sanitizeFileName(name) == name;
}

QString cachePath(const QString &cacheDirectory, QStringList parts, const QString &subFolder,
                  const QString &name)
{
    if (cacheDirectory.isEmpty() || !isPlainName(name)
        || (!subFolder.isEmpty() && !isPlainName(subFolder)))
        return {};
    if (!subFolder.isEmpty())
        parts << subFolder;
    parts << name;
    // With "/cache", { "images", "thumb" }, "avatars" and "a1" this gives
    // "/cache/images/thumb/avatars/a1".
    return QDir(cacheDirectory).filePath(parts.join(QLatin1Char('/')));
}

} // namespace

MediaViewerParams MediaViewerParams::fromVariant(const QVariantMap &map)
{
    MediaViewerParams params;
    if (const QString id = map.value(QStringLiteral("initialMediaId")).toString(); !id.isEmpty())
        params.initialMediaId = id;
    for (const QVariant &entry : map.value(QStringLiteral("mediaFiles")).toList()) {
        const QVariantMap file = entry.toMap();
        MediaFile media;
        media.id = file.value(QStringLiteral("id")).toString();
        media.name = file.value(QStringLiteral("name")).toString();
        // An unknown or missing type name makes the entry an image, so it stays in the gallery.
        media.mediaType = enumFromName<MediaType>(
                              QStringView(file.value(QStringLiteral("mediaType")).toString()))
                              .value_or(MediaType::IMAGE);
        params.mediaFiles << media;
    }
    params.subFolder = map.value(QStringLiteral("subFolder")).toString();
    // "bytes" is read last and wins when both keys hold data; empty data leaves imageBytes unset.
    for (const char *key : { "imageBytes", "bytes" }) {
        const QByteArray bytes = map.value(QLatin1String(key)).toByteArray();
        if (!bytes.isEmpty())
            params.imageBytes = bytes;
    }
    return params;
}

std::optional<MediaViewerParams> MediaViewerParams::fromArgument(const std::any &argument)
{
    // The pointer form of any_cast gives null on another type instead of throwing, so both forms
    // can be tried in turn.
    if (const auto *params = std::any_cast<MediaViewerParams>(&argument))
        return *params;
    if (const auto *map = std::any_cast<QVariantMap>(&argument))
        return fromVariant(*map);
    return std::nullopt;
}

QString mediaTypeFolder(MediaType type)
{
    return type == MediaType::VIDEO ? QStringLiteral("video") : QStringLiteral("images");
}

QString mediaFilePath(const QString &cacheDirectory, const MediaFile &file,
                      const QString &subFolder)
{
    if (file.id.isEmpty())
        return {};
    return cachePath(cacheDirectory, { mediaTypeFolder(file.mediaType) }, subFolder,
                     file.cacheName());
}

QString mediaThumbnailPath(const QString &cacheDirectory, const MediaFile &file,
                           const QString &subFolder)
{
    if (file.id.isEmpty())
        return {};
    return cachePath(cacheDirectory, { mediaTypeFolder(file.mediaType), QStringLiteral("thumb") },
                     subFolder, file.thumbnailCacheName());
}

} // namespace vx
