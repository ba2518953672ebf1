/*
 * Turns the media files of one message into collage rows. Each item's size comes from its cached
 * thumbnail or, without one, from its aspect ratio, and is compared at a common height.
 * ImageInfo::fromCache finds and measures the thumbnail, fillCollageRows packs the items in order
 * through ImagesRow::addItem, and the functions after it derive flex, corners, width and
 * placeholder. The only state kept between calls is the size table in thumbnailSize.
 */
#include "ui/connectors/media_collage_layout.h"

#include "actions/media/abstract_load_media_content_action.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

#include <cmath>

namespace vx {

namespace {

constexpr qsizetype kKnownSizes = 4096;

// The thumbnail's size from its header, remembered by path and modification time: rows are
// built again each time they scroll into view, and a thumbnail rewritten gets a new time.
std::optional<QSize> thumbnailSize(const QString &path)
{
    static QHash<QString, std::pair<QDateTime, QSize>> known;
    const QDateTime modified = QFileInfo(path).lastModified();
    const auto found = known.constFind(path);
    // An unreadable header is remembered as an invalid size too, so a broken thumbnail is not
    // opened again until its modification time changes.
    if (found != known.constEnd() && found->first == modified)
        return found->second.isValid() ? std::optional<QSize>(found->second) : std::nullopt;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize read = reader.size();
    if (known.size() >= kKnownSizes)
        known.clear();
    known.insert(path, { modified, read });
    return read.isValid() ? std::optional<QSize>(read) : std::nullopt;
}

} // namespace

ImageInfo ImageInfo::of(const MediaFile &file, std::optional<QString> thumbnailPath,
                        std::optional<QSize> thumbnailSize)
{
    ImageInfo info;
    info.mediaFile = file;
    if (thumbnailPath) {
        info.thumbnailPath = thumbnailPath;
        // Returning here keeps the division by height below from meeting zero. Width and scale
        // stay 0, so the item adds nothing to its row's width.
        if (!thumbnailSize || thumbnailSize->height() <= 0 || thumbnailSize->width() <= 0) {
            info.failed = true;
            return info;
        }
        info.width = thumbnailSize->width();
        info.height = thumbnailSize->height();
        info.scale = kCollageBaseHeight / info.height;
        return info;
    }
    // Scale stays 0 without failed being set, which collagePlaceholder reads as Loading.
    if (!file.blurHash && file.mediaType != MediaType::VIDEO)
        return info;
    // A missing or non-positive ratio counts as square. A ratio of 1.5 gives 75 by 50.
    const double aspect
        = file.aspectRatio && file.aspectRatio->toDouble() > 0 ? file.aspectRatio->toDouble() : 1.0;
    info.height = kCollageBaseHeight;
    info.width = kCollageBaseHeight * aspect;
    info.scale = 1;
    return info;
}

ImageInfo ImageInfo::fromCache(const MediaFile &file, const QString &cacheDirectory)
{
    std::optional<QString> path;
    const QString directory = mediaCacheDirs().value(file.mediaType);
    if (!directory.isEmpty() && !cacheDirectory.isEmpty() && !file.id.isEmpty()) {
        const QString candidate
            = QDir(cacheDirectory)
                  .filePath(directory + QLatin1Char('/') + file.thumbnailCacheName());
        // A name that is not one plain file name never leaves the cache directory.
        if (QFileInfo(candidate).fileName() == file.thumbnailCacheName()
            && QFileInfo(candidate).isFile())
            path = candidate;
    }
    std::optional<QSize> size;
    if (path)
        size = thumbnailSize(*path);
    return of(file, path, size);
}

bool ImagesRow::addItem(ImageInfo item, bool force)
{
    const double w = item.width * item.scale;
    // An empty row takes its first item however wide. Gaps are not counted here: after two items
    // of 75, a third would make 225, over 178, and is refused with the row unchanged.
    if (!force && !items.isEmpty()
        && (width + w > kCollageRowWidth || items.size() >= kCollageRowItems))
        return false;
    items.append(std::move(item));
    width += w;
    const double total = width + double(items.size() - 1) * kCollageGap;
    // Each new item changes the total, so all factors are computed again. Two items of 75 give 75
    // / 152.5, about 0.49. A total of 0 gives no finite factor and falls back to 1.
    for (ImageInfo &each : items) {
        const double factor = each.width * each.scale / total;
        each.widthFactor = each.failed || !std::isfinite(factor) ? 1 : factor;
    }
    // Failed items have no shape of their own and borrow the factor of the first readable one, or
    // 1 if the whole row failed.
    double shared = 1;
    for (const ImageInfo &each : items) {
        if (!each.failed) {
            shared = each.widthFactor;
            break;
        }
    }
    for (ImageInfo &each : items) {
        if (each.failed)
            each.widthFactor = shared;
    }
    return true;
}

std::vector<ImagesRow> fillCollageRows(const QList<ImageInfo> &items)
{
    std::vector<ImagesRow> rows;
    if (items.isEmpty())
        return rows;
    ImagesRow current;
    bool closedLast = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ImageInfo &item = items[i];
        if (current.addItem(item))
            continue;
        const bool last = i == items.size() - 1;
        // After three square items a last portrait one is refused by the count, then forced in as
        // a fourth. This leaves current moved from, so closedLast keeps it from being pushed
        // again.
        if (last && item.height > item.width) {
            current.addItem(item, true);
            rows.push_back(std::move(current));
            closedLast = true;
            break;
        }
        rows.push_back(std::move(current));
        current = ImagesRow();
        current.addItem(item);
    }
    if (!closedLast && !current.items.isEmpty())
        rows.push_back(std::move(current));
    return rows;
}

CollageCorners collageCorners(int row, int rows, int item, int items)
{
    CollageCorners corners;
    const bool first = item == 0;
    const bool last = item == items - 1;
    if (row == 0) {
        corners.topLeft = first ? kCollageCornerRadius : 0;
        corners.topRight = last ? kCollageCornerRadius : 0;
    }
    if (row == rows - 1) {
        corners.bottomLeft = first ? kCollageCornerRadius : 0;
        corners.bottomRight = last ? kCollageCornerRadius : 0;
    }
    return corners;
}

int collageFlex(const ImageInfo &item)
{
    return int(std::floor(item.widthFactor * 1000));
}

std::optional<double> singleItemWidth(const ImageInfo &item, double minimumWidth)
{
    if (!item.thumbnailPath || item.failed)
        return std::nullopt;
    // The cap comes last, so a minimum above 500 still gives 500.
    return std::min(std::max(item.width, minimumWidth), kCollageMaxWidth);
}

CollagePlaceholder collagePlaceholder(const ImageInfo &item)
{
    // Tested first, so a video gets the stub even when its thumbnail is cached.
    if (item.mediaFile.mediaType == MediaType::VIDEO)
        return CollagePlaceholder::VideoStub;
    if (item.thumbnailPath)
        return CollagePlaceholder::None;
    if (!item.failed && item.scale == 0)
        return CollagePlaceholder::Loading;
    if (item.mediaFile.blurHash)
        return CollagePlaceholder::BlurHash;
    return CollagePlaceholder::None;
}

} // namespace vx
