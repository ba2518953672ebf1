#pragma once

#include "model/wire/messages.h"

#include <QList>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// The layout of a collage: the pictures and videos of one message as rows whose items share
// one height and fill the row's width in proportion to their shapes. Sizes are read from the
// thumbnails' headers; nothing is decoded.

inline constexpr double kCollageRowWidth = 178;
inline constexpr int kCollageRowItems = 3;
inline constexpr double kCollageGap = 2.5;
inline constexpr double kCollageMaxWidth = 500;
inline constexpr double kCollageCornerRadius = 10;
// Items are compared at this height.
inline constexpr double kCollageBaseHeight = 50;

// One item of a collage.
struct ImageInfo
{
    MediaFile mediaFile;
    // The cached thumbnail; none when it is not there.
    std::optional<QString> thumbnailPath;
    double height = 0;
    double width = 0;
    // Brings the item to kCollageBaseHeight.
    double scale = 0;
    // The thumbnail is there but its size could not be read.
    bool failed = false;
    // The item's share of its row's width, set while rows are filled.
    double widthFactor = 1;

    // The item from its thumbnail's path and pixel size (none: unreadable).
    static ImageInfo of(const MediaFile &file, std::optional<QString> thumbnailPath,
                        std::optional<QSize> thumbnailSize);
    // The item from the cache: the thumbnail under the type's cache directory, its size read
    // from the file's header.
    static ImageInfo fromCache(const MediaFile &file, const QString &cacheDirectory);
};

// A row being filled.
struct ImagesRow
{
    QList<ImageInfo> items;
    // The sum of the items' widths at kCollageBaseHeight.
    double width = 0;

    // Whether the item was taken: a row that is not empty refuses one that would pass
    // kCollageRowWidth or a fourth item, unless `force`.
    bool addItem(ImageInfo item, bool force = false);
};

// The rows, in order; a last portrait item that does not fit joins the row before. One item
// gives one row; none gives none.
std::vector<ImagesRow> fillCollageRows(const QList<ImageInfo> &items);

// The rounded corners of one item: first and last items of the first and last rows.
struct CollageCorners
{
    double topLeft = 0;
    double topRight = 0;
    double bottomLeft = 0;
    double bottomRight = 0;

    bool operator==(const CollageCorners &) const = default;
};
CollageCorners collageCorners(int row, int rows, int item, int items);

// The flex of an item in its row: floor(widthFactor × 1000); 0 takes its natural width.
int collageFlex(const ImageInfo &item);

// The width of a collage of one item: min(max(thumbnail width, minimum), 500) when its
// thumbnail was read; none (the space the parent allows) otherwise.
std::optional<double> singleItemWidth(const ImageInfo &item, double minimumWidth);

// What stands in for a missing thumbnail.
enum class CollagePlaceholder { None, Loading, BlurHash, VideoStub };
CollagePlaceholder collagePlaceholder(const ImageInfo &item);

} // namespace vx
