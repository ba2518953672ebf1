/*
 * Prepares a message's media for its bubble and opens the media viewer. setMetadata parses the
 * message's JSON into a list of files; the getters and collageRows work from that list on each
 * call and look at the disk again, so the changed signal is enough for a view to pick up a
 * thumbnail or voice note that arrives later. Opening goes through one shared navigator, which
 * setMediaViewerNavigator must set first; until then a push does nothing.
 */
#include "ui/connectors/media_content_connectors.h"

#include "actions/media/abstract_load_media_content_action.h"
#include "actions/media/media_cache_events.h"
#include "app_context/app_context_holder.h"
#include "format/text_utils.h"
#include "mappers/enum_table.h"
#include "modules/service_registry.h"
#include "router/navigator.h"
#include "ui/connectors/media_collage_layout.h"
#include "ui/connectors/media_viewer_params.h"
#include "ui/connectors/message_previews.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <chrono>

namespace vx {

namespace {

// Used when no item of the row has a size, so no proportion can give a height.
constexpr double kFallbackRowHeight = 120;

// A file's name is taken as a path only for an own message, and only when it is absolute and names
// an existing file; every other case gives an empty string.
QString ownPathOf(const MediaFile &file, bool mine)
{
    return mine && QDir::isAbsolutePath(file.name) && QFileInfo(file.name).isFile() ? file.name
                                                                                    : QString();
}

// The pointer clears itself when the navigator is destroyed, so later pushes do nothing instead of
// reaching a dead object.
QPointer<Navigator> &viewerNavigator()
{
    static QPointer<Navigator> navigator;
    return navigator;
}

} // namespace

void setMediaViewerNavigator(Navigator *navigator)
{
    viewerNavigator() = navigator;
}

void pushMediaViewer(QVariantMap params)
{
    if (Navigator *navigator = viewerNavigator())
        navigator->pushNamed(QStringLiteral("/mediaViewer"), std::move(params));
}

void pushMediaViewer(const MediaViewerParams &params, QObject *context,
                     std::function<void()> onClosed)
{
    Navigator *navigator = viewerNavigator();
    if (!navigator)
        return;
    const quint64 id = navigator->pushNamed(QStringLiteral("/mediaViewer"), params);
    if (!onClosed || !context)
        return;
    // The handler has to disconnect itself, but its connection is known only once connect returns,
    // so both share it through this pointer. With context as receiver, Qt drops the connection
    // when context is destroyed.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(navigator, &Navigator::changed, context,
                                   [navigator, id, connection, onClosed = std::move(onClosed)] {
                                       // The change may concern another route, so the viewer
                                       // counts as closed only when its id is no longer found.
                                       if (navigator->find(id))
                                           return;
                                       // Disconnecting first keeps onClosed to one run, even if it
                                       // navigates and sets off changed again.
                                       QObject::disconnect(*connection);
                                       onClosed();
                                   });
}

MediaViewerParams mediaViewerParams(const QList<MediaFile> &media, const QString &initialId)
{
    MediaViewerParams params;
    params.initialMediaId = initialId;
    for (const MediaFile &file : media) {
        if (file.mediaType != MediaType::IMAGE && file.mediaType != MediaType::VIDEO)
            continue;
        // Only the copy's name is cut; the message's own list keeps the full one, which ownPathOf
        // and the upload lookup need.
        MediaFile shown = file;
        shown.name = QFileInfo(file.name).fileName();
        params.mediaFiles << shown;
    }
    return params;
}

MediaViewerParams avatarViewerParams(const QString &id, const QString &name,
                                     const QByteArray &bytes, const QString &subFolder)
{
    MediaViewerParams params;
    params.mediaFiles = { MediaFile { .id = id, .name = name, .mediaType = MediaType::IMAGE } };
    params.subFolder = subFolder;
    if (!bytes.isEmpty())
        params.imageBytes = bytes;
    return params;
}

void MessageMediaContent::openViewer(const QString &mediaId) const
{
    pushMediaViewer(mediaViewerParams(_media, mediaId));
}

MessageMediaContent::MessageMediaContent(QObject *parent)
    : QObject(parent)
{
    connect(MediaCacheEvents::instance(), &MediaCacheEvents::cached, this,
            &MessageMediaContent::onCached);
}

void MessageMediaContent::onCached(const QString &path)
{
    // Only file names are compared, for the full file and the thumbnail alike. One match is
    // enough, since every property shares the changed signal.
    const QString name = QFileInfo(path).fileName();
    for (const MediaFile &file : std::as_const(_media)) {
        if (file.cacheName() == name || file.thumbnailCacheName() == name) {
            Q_EMIT changed();
            return;
        }
    }
}

void MessageMediaContent::setMetadata(const QString &metadata)
{
    if (_metadataText == metadata)
        return;
    _metadataText = metadata;
    // With exceptions off, malformed text gives a discarded value that is not an object, so
    // expired ends false and uploaded null.
    const Json parsed = Json::parse(metadata.toStdString(), nullptr, false);
    _media = mediaFilesOfMetadata(parsed);
    // The key must be known to exist before operator[] is used on a const Json, and the type test
    // keeps get from throwing.
    _expired = parsed.is_object() && parsed.contains("isContentExpired")
        && parsed["isContentExpired"].is_boolean() && parsed["isContentExpired"].get<bool>();
    // Null and an empty list differ: with null, collageRows reports each file as done, while an
    // empty list means that none is done yet.
    _uploaded = QVariant();
    if (parsed.is_object() && parsed.contains("uploaded") && parsed["uploaded"].is_array()) {
        QStringList names;
        for (const Json &name : parsed["uploaded"])
            if (name.is_string())
                names << QString::fromStdString(name.get<std::string>());
        _uploaded = names;
    }
    Q_EMIT changed();
}

void MessageMediaContent::setMine(bool mine)
{
    if (_mine == mine)
        return;
    _mine = mine;
    Q_EMIT changed();
}

QString MessageMediaContent::cacheDirectory() const
{
    if (!_cacheDirectory.isEmpty())
        return _cacheDirectory;
    return mediaCacheDirectory().value_or(QString());
}

void MessageMediaContent::setCacheDirectory(const QString &directory)
{
    if (_cacheDirectory == directory)
        return;
    _cacheDirectory = directory;
    Q_EMIT changed();
}

QString MessageMediaContent::downloadsDirectory() const
{
    if (!_downloadsDirectory.isEmpty())
        return _downloadsDirectory;
    const ServiceRegistry &registry = ServiceRegistry::instance();
    if (registry.isReady<AppContextHolder>() && registry.get<AppContextHolder>()->hasSystemPaths())
        return registry.get<AppContextHolder>()->systemPaths().downloadsPath;
    return {};
}

void MessageMediaContent::setDownloadsDirectory(const QString &directory)
{
    if (_downloadsDirectory == directory)
        return;
    _downloadsDirectory = directory;
    Q_EMIT changed();
}

QVariantList MessageMediaContent::files() const
{
    QVariantList list;
    for (const MediaFile &file : _media) {
        list << QVariantMap { { QStringLiteral("fileId"), file.id },
                              // What the bubble shows: the last component of the peer's name.
                              { QStringLiteral("name"), QFileInfo(file.name).fileName() },
                              { QStringLiteral("ownPath"), ownPathOf(file, _mine) } };
    }
    return list;
}

QString MessageMediaContent::voiceId() const
{
    for (const MediaFile &file : _media)
        if (file.mediaType == MediaType::VOICE)
            return file.id + QStringLiteral(".m4a");
    return {};
}

QString MessageMediaContent::voicePath() const
{
    for (const MediaFile &file : _media) {
        if (file.mediaType != MediaType::VOICE)
            continue;
        // The own recording wins over the cached copy while its file is still there.
        if (const QString own = ownPathOf(file, _mine); !own.isEmpty())
            return own;
        const QString cache = cacheDirectory();
        if (cache.isEmpty())
            return {};
        const QString path = QDir(cache).filePath(mediaCacheDirs().value(MediaType::VOICE)
                                                  + QLatin1Char('/') + file.cacheName());
        // The path is returned even before the file exists; voiceReady tells whether it does. A
        // cache name such as ../x has x as its last component, so the two differ and the result is
        // empty.
        return QFileInfo(path).fileName() == file.cacheName() ? path : QString();
    }
    return {};
}

bool MessageMediaContent::voiceReady() const
{
    const QString path = voicePath();
    return !path.isEmpty() && QFileInfo(path).isFile();
}

double MessageMediaContent::collageWidth(double availableWidth, double minimumWidth) const
{
    const double space = std::min(availableWidth, kCollageMaxWidth);
    // The list counts files of every type, so a picture beside another file still takes the whole
    // space.
    if (_media.size() != 1)
        return space;
    const ImageInfo item = ImageInfo::fromCache(_media.first(), cacheDirectory());
    // The space wins over the minimum: with 300 available and a thumbnail 120 wide, a minimum of
    // 160 gives 160, but a minimum of 400 gives 300.
    return std::min(space, singleItemWidth(item, minimumWidth).value_or(space));
}

QVariantList MessageMediaContent::collageRows(double availableWidth, double windowHeight,
                                              double minimumWidth) const
{
    QList<ImageInfo> items;
    const QString cache = cacheDirectory();
    for (const MediaFile &file : _media) {
        if (file.mediaType == MediaType::IMAGE || file.mediaType == MediaType::VIDEO)
            items << ImageInfo::fromCache(file, cache);
    }
    const std::vector<ImagesRow> rows = fillCollageRows(items);
    const double width = items.size() == 1 ? collageWidth(availableWidth, minimumWidth)
                                           : std::min(availableWidth, kCollageMaxWidth);
    // A row takes at most 60% of the window's height; 1e9 serves as no limit when the given height
    // is not positive.
    const double maxHeight = windowHeight > 0 ? windowHeight * 0.6 : 1e9;
    QVariantList result;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ImagesRow &row = rows[r];
        const int n = int(row.items.size());
        const double space = width - double(n - 1) * kCollageGap;
        // Scaling the row from its base height of 50 to the space gives its height. Two items of
        // 75 in a width of 302.5 leave 300 after the gap, so the height is 300 * 50 / 150 = 100
        // and each cell is 150 wide.
        double height = row.width > 0 ? space * kCollageBaseHeight / row.width : kFallbackRowHeight;
        if (n == 1 && row.items.first().width > 0 && row.items.first().height > 0)
            height = width * row.items.first().height / row.items.first().width;
        height = std::min(height, maxHeight);
        int flexSum = 0;
        // Flex 0 counts as 1 here and in cellWidth, so an item of unknown size still gets a cell
        // and the sum is never 0.
        for (const ImageInfo &item : row.items)
            flexSum += std::max(1, collageFlex(item));
        QVariantList cells;
        double x = 0;
        for (int i = 0; i < n; ++i) {
            const ImageInfo &item = row.items[i];
            const double cellWidth = space * std::max(1, collageFlex(item)) / flexSum;
            const CollageCorners corners = collageCorners(int(r), int(rows.size()), i, n);
            const MediaFile &file = item.mediaFile;
            const qint64 durationMs = file.duration
                ? std::chrono::duration_cast<std::chrono::milliseconds>(*file.duration).count()
                : -1;
            // The upload list is matched against the file's full name, the same value as
            // listenerId, not against the shortened name that is shown.
            cells << QVariantMap {
                { QStringLiteral("id"), file.id },
                { QStringLiteral("path"), item.thumbnailPath.value_or(QString()) },
                { QStringLiteral("x"), x },
                { QStringLiteral("width"), cellWidth },
                { QStringLiteral("height"), height },
                { QStringLiteral("topLeft"), corners.topLeft },
                { QStringLiteral("topRight"), corners.topRight },
                { QStringLiteral("bottomLeft"), corners.bottomLeft },
                { QStringLiteral("bottomRight"), corners.bottomRight },
                { QStringLiteral("placeholder"), int(collagePlaceholder(item)) },
                { QStringLiteral("blurHash"), file.blurHash.value_or(QString()) },
                { QStringLiteral("video"), file.mediaType == MediaType::VIDEO },
                { QStringLiteral("duration"), durationMs >= 0 ? getTime(durationMs) : QString() },
                { QStringLiteral("cacheName"), file.cacheName() },
                { QStringLiteral("ownPath"), ownPathOf(file, _mine) },
                { QStringLiteral("name"), QFileInfo(file.name).fileName() },
                // The upload's listener id: the local path of a file being sent.
                { QStringLiteral("listenerId"), file.name },
                { QStringLiteral("uploadedDone"),
                  !_uploaded.isValid() || _uploaded.toStringList().contains(file.name) },
            };
            x += cellWidth + kCollageGap;
        }
        result << QVariantMap { { QStringLiteral("height"), height },
                                { QStringLiteral("items"), cells } };
    }
    return result;
}

} // namespace vx
