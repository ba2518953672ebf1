// The collage's rows, corners, flexes and placeholders, and the message previews by type.
#include "test_util.h"

#include "router/navigator.h"
#include "ui/connectors/media_collage_layout.h"
#include "ui/connectors/media_content_connectors.h"
#include "ui/connectors/media_viewer_params.h"
#include "ui/connectors/message_previews.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace vx::test {
namespace {

MediaFile media(const QString &id, MediaType type = MediaType::IMAGE)
{
    MediaFile file;
    file.id = id;
    file.name = id + (type == MediaType::VIDEO ? QStringLiteral(".mp4") : QStringLiteral(".jpg"));
    file.mediaType = type;
    return file;
}

// An item whose thumbnail is `width` × `height` pixels.
ImageInfo sized(double width, double height, MediaType type = MediaType::IMAGE)
{
    // The size is handed over directly, so no file has to exist under the path. Fractions of a
    // pixel are cut off by the conversion to int.
    return ImageInfo::of(media(QStringLiteral("m"), type), QStringLiteral("/cache/thumb"),
                         QSize(int(width), int(height)));
}

// Reduces the rows to their item counts, so a whole layout can be compared with a short list such
// as { 3, 3, 1 }.
QList<int> rowSizes(const std::vector<ImagesRow> &rows)
{
    QList<int> sizes;
    for (const ImagesRow &row : rows)
        sizes << int(row.items.size());
    return sizes;
}

TEST(CollageLayout, RowsByWidthCountAndPortraitLastItem)
{
    // Widths are at height 50: a 60 × 50 thumbnail is 60 wide.
    const struct
    {
        const char *name;
        // Thumbnail pixels, which the layout scales to height 50: 40 × 100 counts as 20 wide and
        // 400 × 300 as about 67.
        QList<QSize> thumbs;
        QList<int> rows;
    } cases[] = {
        { "none", {}, {} },
        { "one", { { 400, 300 } }, { 1 } },
        { "three of 60: the third passes 178", { { 60, 50 }, { 60, 50 }, { 60, 50 } }, { 2, 1 } },
        { "four of 50: a row holds three",
          { { 50, 50 }, { 50, 50 }, { 50, 50 }, { 50, 50 } },
          { 3, 1 } },
        { "last portrait joins the row before", { { 80, 50 }, { 80, 50 }, { 40, 100 } }, { 3 } },
        { "last landscape starts its own", { { 80, 50 }, { 80, 50 }, { 100, 50 } }, { 2, 1 } },
        { "portrait not last starts a row",
          { { 80, 50 }, { 80, 50 }, { 40, 100 }, { 50, 50 } },
          { 2, 2 } },
        { "seven squares", QList<QSize>(7, QSize(50, 50)), { 3, 3, 1 } },
        { "ten squares", QList<QSize>(10, QSize(50, 50)), { 3, 3, 3, 1 } },
        { "wide ones one a row", QList<QSize>(3, QSize(200, 50)), { 1, 1, 1 } },
    };
    for (const auto &c : cases) {
        QList<ImageInfo> items;
        for (const QSize &size : c.thumbs)
            items << sized(size.width(), size.height());
        // Two of 60 make 120, but a third makes 180 and passes 178. The last portrait case also
        // reaches 80 + 80 + 20 = 180, yet stays in the row because it is both portrait and last;
        // with a square after it, it opens a new row. An item of 200 passes the limit alone and
        // still gets a row, so no item is dropped.
        EXPECT_EQ(rowSizes(fillCollageRows(items)), c.rows) << c.name;
    }
}

TEST(CollageLayout, WidthFactorsShareTheRowAndFailedItemsTakeTheFirstOnes)
{
    ImagesRow row;
    ASSERT_TRUE(row.addItem(sized(100, 50)));
    ASSERT_TRUE(row.addItem(sized(50, 50)));
    // 100 and 50 over 150 + 2.5.
    EXPECT_NEAR(row.items[0].widthFactor, 100 / 152.5, 1e-9);
    // The 2.5 is part of the divisor only, so the factors add up to 150 / 152.5, a little under 1.
    // The first item's factor already counts the second one's width, so it is worked out anew when
    // an item joins.
    EXPECT_NEAR(row.items[1].widthFactor, 50 / 152.5, 1e-9);
    // The flex is the factor in thousandths, cut and not rounded: 655.7 gives 655.
    EXPECT_EQ(collageFlex(row.items[0]), 655);

    // A thumbnail path without a readable size marks the item as failed. Its scale of 0 means it
    // has no width of its own to share out.
    ImageInfo failed
        = ImageInfo::of(media(QStringLiteral("f")), QStringLiteral("/x"), std::nullopt);
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.scale, 0);
    ImagesRow mixed;
    mixed.addItem(failed);
    EXPECT_EQ(mixed.items[0].widthFactor, 1) << "all failed: 1";
    // Once a sized item joins, the failed one takes the same factor as it, so it still gets a
    // place in the row. The NaN check covers a division by a zero width.
    mixed.addItem(sized(60, 50));
    EXPECT_DOUBLE_EQ(mixed.items[0].widthFactor, mixed.items[1].widthFactor);
    EXPECT_FALSE(std::isnan(mixed.items[1].widthFactor));

    // A refused item is taken when forced.
    ImagesRow full;
    full.addItem(sized(170, 50));
    // 170 + 20 = 190 passes 178, so addItem returns false and leaves the item to the caller. The
    // second argument skips that limit, which is what a last portrait item needs.
    EXPECT_FALSE(full.addItem(sized(20, 50)));
    EXPECT_TRUE(full.addItem(sized(20, 50), true));
}

TEST(CollageLayout, ItemsWithoutThumbnailAndTheirPlaceholders)
{
    MediaFile blurred = media(QStringLiteral("b"));
    blurred.blurHash = QStringLiteral("LEHV6nWB2yk8pyo0adR*.7kCMdnj");
    // With no thumbnail, the aspect ratio gives the width at height 50: 2.0 × 50 = 100, already at
    // scale 1. The video below has no ratio set and falls back to a square of 50.
    blurred.aspectRatio = Number::real(2.0);
    MediaFile video = media(QStringLiteral("v"), MediaType::VIDEO);
    video.blurHash = blurred.blurHash;
    const MediaFile bare = media(QStringLiteral("n"));
    const struct
    {
        const char *name;
        ImageInfo item;
        double width;
        double scale;
        CollagePlaceholder placeholder;
    } cases[] = {
        { "image with blur hash", ImageInfo::of(blurred, std::nullopt, std::nullopt), 100, 1,
          CollagePlaceholder::BlurHash },
        { "video never shows its blur hash", ImageInfo::of(video, std::nullopt, std::nullopt), 50,
          1, CollagePlaceholder::VideoStub },
        { "image with nothing loads", ImageInfo::of(bare, std::nullopt, std::nullopt), 0, 0,
          CollagePlaceholder::Loading },
        { "image with thumbnail", sized(300, 200), 300, 0.25, CollagePlaceholder::None },
        { "video with thumbnail keeps the stub", sized(300, 200, MediaType::VIDEO), 300, 0.25,
          CollagePlaceholder::VideoStub },
    };
    // Width is in the thumbnail's own pixels and scale brings it to height 50: for 300 × 200 the
    // scale is 50 / 200 = 0.25, so the item takes 75 in a row. An image with neither thumbnail nor
    // blur hash has 0 for both until it is loaded.
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(c.item.width, c.width) << c.name;
        EXPECT_DOUBLE_EQ(c.item.scale, c.scale) << c.name;
        EXPECT_EQ(collagePlaceholder(c.item), c.placeholder) << c.name;
    }
}

TEST(CollageLayout, SingleItemWidthAndCorners)
{
    EXPECT_EQ(singleItemWidth(sized(2000, 100), 0), 500) << "a very wide one is 500";
    EXPECT_EQ(singleItemWidth(sized(80, 100), 150), 150) << "a narrow one takes the minimum";
    EXPECT_EQ(singleItemWidth(sized(300, 100), 0), 300);
    // With no known size there is no width to offer, and even the minimum is not used; the caller
    // has to handle the empty result.
    EXPECT_EQ(
        singleItemWidth(ImageInfo::of(media(QStringLiteral("x")), std::nullopt, std::nullopt), 0),
        std::nullopt);

    const double r = kCollageCornerRadius;
    const struct
    {
        // Row and item count from 0, beside the totals. The corners are listed as top left, top
        // right, bottom left, bottom right, and one is rounded only where the item touches that
        // corner of the whole collage, so { 1, 3, 1, 3 } in the middle has none.
        int row, rows, item, items;
        CollageCorners corners;
    } cases[] = {
        { 0, 1, 0, 1, { r, r, r, r } }, { 0, 2, 0, 2, { r, 0, 0, 0 } },
        { 0, 2, 1, 2, { 0, r, 0, 0 } }, { 1, 2, 0, 1, { 0, 0, r, r } },
        { 1, 3, 1, 3, { 0, 0, 0, 0 } }, { 2, 3, 2, 3, { 0, 0, 0, r } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(collageCorners(c.row, c.rows, c.item, c.items), c.corners)
            << c.row << "/" << c.rows << " " << c.item << "/" << c.items;
}

// Thumbnails read from the cache by their headers, each aspect, 1 to 10 items: every row fills
// the collage's width and every row's items share its height.
TEST(CollageLayout, CachedThumbnailsFillTheWidth)
{
    QTemporaryDir cache;
    QDir().mkpath(cache.filePath("images/thumb"));
    const QList<QSize> shapes {
        { 400, 300 }, { 300, 400 }, { 400, 400 }, { 800, 200 }, { 200, 800 }
    };
    for (int count = 1; count <= 10; ++count) {
        for (const QSize &shape : shapes) {
            Json files = Json::array();
            for (int i = 0; i < count; ++i) {
                // The id holds the shape and the index, so shapes do not overwrite each other's
                // files. Larger counts rewrite the same names with the same picture, and
                // p200x800n0 is used again after the loops.
                const QString id
                    = QStringLiteral("p%1x%2n%3").arg(shape.width()).arg(shape.height()).arg(i);
                QImage image(shape, QImage::Format_RGB32);
                image.fill(Qt::green);
                ASSERT_TRUE(image.save(cache.filePath("images/thumb/" + id + ".jpg"), "JPG"));
                files.push_back({ { "id", id.toStdString() },
                                  { "name", (id + ".jpg").toStdString() },
                                  { "mediaType", "IMAGE" } });
            }
            MessageMediaContent content;
            content.setCacheDirectory(cache.path());
            content.setMetadata(QString::fromStdString(Json { { "mediaFiles", files } }.dump()));
            // The collage is 400 wide in a window 2000 high, which puts the height limit at 1200.
            const QVariantList rows = content.collageRows(400, 2000);
            int items = 0;
            for (const QVariant &row : rows) {
                const QVariantList cells = row.toMap().value("items").toList();
                items += int(cells.size());
                const QVariantMap last = cells.last().toMap();
                // The right edge of the last cell takes in all gaps and widths before it, so one
                // comparison covers the whole row. Taking the last cell relies on no row being
                // empty.
                const double right = last.value("x").toDouble() + last.value("width").toDouble();
                // A single item is not stretched to 400 but keeps the width that collageWidth
                // works out for it.
                const double expected = count == 1 ? content.collageWidth(400) : 400;
                EXPECT_NEAR(right, expected, 0.01)
                    << count << " of " << shape.width() << "x" << shape.height();
                for (const QVariant &cell : cells)
                    EXPECT_DOUBLE_EQ(cell.toMap().value("height").toDouble(),
                                     row.toMap().value("height").toDouble());
            }
            // Rows can fill the width and still lose an item or show one twice, which this total
            // would reveal.
            EXPECT_EQ(items, count);
        }
    }
    // Height is limited to 0.6 of the window.
    MessageMediaContent tall;
    tall.setCacheDirectory(cache.path());
    // The thumbnail is found by id, from the file left by the loops above; the name only supplies
    // the extension, so "a.jpg" does no harm.
    tall.setMetadata(QStringLiteral(
        R"({"mediaFiles":[{"id":"p200x800n0","name":"a.jpg","mediaType":"IMAGE"}]})"));
    const QVariantList rows = tall.collageRows(400, 500);
    ASSERT_EQ(rows.size(), 1);
    // 500 × 0.6 = 300, while a picture of 200 × 800 would otherwise stand higher than that.
    EXPECT_DOUBLE_EQ(rows.first().toMap().value("height").toDouble(), 300);
}

// A mediaSize of 0 leaves the field as MessagePreviewParams sets it up, so those cases run with
// the default size.
MessagePreviewParams paramsWith(Json metadata, double mediaSize = 0)
{
    MessagePreviewParams params;
    params.metadata = std::move(metadata);
    if (mediaSize > 0)
        params.mediaSize = mediaSize;
    return params;
}

Json mediaFiles(int count)
{
    Json files = Json::array();
    for (int i = 0; i < count; ++i)
        files.push_back(
            { { "id", "m" + std::to_string(i) }, { "name", "m.jpg" }, { "mediaType", "IMAGE" } });
    return files;
}

TEST(MessagePreviews, ByTypeWithMarksCountersAndAlignment)
{
    using Kind = MessagePreview::Kind;
    const struct
    {
        const char *name;
        MessageType type;
        MessagePreviewParams params;
        Kind kind;
        QString text;
        // Kept apart from the text because a preview may have one without showing it: a sticker
        // without quote still carries "Sticker", and expired media its notice.
        bool textShown;
        bool alignBottom;
        int thumbnails;
        // Counts the files beyond the three thumbnails: 5 gives +2 and 12 gives +9. With 13 the
        // rest would be 10, and from two digits on it reads "+...". It stays empty when all files
        // fit, as with two.
        QString counter;
    } cases[] = {
        { "voice",
          MessageType::VOICE,
          paramsWith(Json::object()),
          Kind::Voice,
          QStringLiteral("Voice message"),
          true,
          false,
          0,
          {} },
        { "file",
          MessageType::FILE,
          paramsWith(Json::object()),
          Kind::File,
          QStringLiteral("File"),
          true,
          false,
          0,
          {} },
        { "expired voice",
          MessageType::VOICE,
          paramsWith({ { "isContentExpired", true } }),
          Kind::Expired,
          QStringLiteral("Media content has been removed after expiration time"),
          false,
          false,
          0,
          {} },
        { "5 images, 32, with quote", MessageType::MEDIA,
          paramsWith({ { "mediaFiles", mediaFiles(5) }, { "quote", "look" } }, 32), Kind::Media,
          QStringLiteral("look"), true, true, 3, QStringLiteral("+2") },
        { "images without quote",
          MessageType::MEDIA,
          paramsWith({ { "mediaFiles", mediaFiles(2) } }),
          Kind::Media,
          {},
          false,
          false,
          2,
          {} },
        { "13 images",
          MessageType::MEDIA,
          paramsWith({ { "mediaFiles", mediaFiles(13) } }),
          Kind::Media,
          {},
          false,
          false,
          3,
          QStringLiteral("+...") },
        { "12 images",
          MessageType::MEDIA,
          paramsWith({ { "mediaFiles", mediaFiles(12) } }),
          Kind::Media,
          {},
          false,
          false,
          3,
          QStringLiteral("+9") },
        { "no media files",
          MessageType::MEDIA,
          paramsWith(Json::object()),
          Kind::Media,
          {},
          false,
          false,
          0,
          {} },
        { "sticker with quote",
          MessageType::STICKER,
          paramsWith({ { "files", { { "s1", "pack" } } }, { "quote", "x" } }),
          Kind::Sticker,
          QStringLiteral("Sticker"),
          true,
          true,
          0,
          {} },
        { "sticker without quote",
          MessageType::STICKER,
          paramsWith({ { "files", { { "s1", "pack" } } } }),
          Kind::Sticker,
          QStringLiteral("Sticker"),
          false,
          true,
          0,
          {} },
        { "text",
          MessageType::TEXT,
          paramsWith(Json::object()),
          Kind::Fallback,
          {},
          false,
          false,
          0,
          {} },
        { "call",
          MessageType::CALL,
          paramsWith(Json::object()),
          Kind::Fallback,
          {},
          false,
          false,
          0,
          {} },
        { "contact card",
          MessageType::LINK_CONTACT,
          paramsWith(Json::object()),
          Kind::Fallback,
          {},
          false,
          false,
          0,
          {} },
    };
    for (const auto &c : cases) {
        const MessagePreview preview
            = buildMessagePreview(c.type, c.params, QStringLiteral("/cache"));
        EXPECT_EQ(preview.kind, c.kind) << c.name;
        EXPECT_EQ(preview.text, c.text) << c.name;
        EXPECT_EQ(preview.textShown, c.textShown) << c.name;
        EXPECT_EQ(preview.alignBottom, c.alignBottom) << c.name;
        EXPECT_EQ(preview.media.items.size(), c.thumbnails) << c.name;
        EXPECT_EQ(preview.media.counter, c.counter) << c.name;
    }
    const MessagePreview five = buildMessagePreview(
        MessageType::MEDIA, paramsWith({ { "mediaFiles", mediaFiles(5) } }, 32), {});
    ASSERT_EQ(five.media.items.size(), 3);
    // Each further thumbnail is fainter by 0.25. The opacity depends on how many are asked for, as
    // the single one of the pinned bar below gets 0.5.
    EXPECT_DOUBLE_EQ(five.media.items[0].opacity, 0.75);
    EXPECT_DOUBLE_EQ(five.media.items[1].opacity, 0.5);
    EXPECT_DOUBLE_EQ(five.media.items[2].opacity, 0.25);
    EXPECT_EQ(five.media.items[0].placeholderIcon, QStringLiteral("assets/icons/image_16.svg"));
    EXPECT_DOUBLE_EQ(five.media.size, 32);

    // The pinned bar: one 35 thumbnail at 0.5, with the counter.
    const MediaContentPreview pinned = MediaContentPreview::of(
        mediaFilesOfMetadata({ { "mediaFiles", mediaFiles(4) } }), 35, false, 1, {});
    ASSERT_EQ(pinned.items.size(), 1);
    EXPECT_DOUBLE_EQ(pinned.items[0].opacity, 0.5);
    // The counter follows the limit passed in, here one thumbnail: 4 - 1 = 3.
    EXPECT_EQ(pinned.counter, QStringLiteral("+3"));
    // The same four files with the third argument set to true give no thumbnails at all.
    EXPECT_TRUE(MediaContentPreview::of(mediaFilesOfMetadata({ { "mediaFiles", mediaFiles(4) } }),
                                        35, true, 1, {})
                    .items.isEmpty());

    // A sticker id from the content, else from "files"; a hostile id never leaves the cache.
    MessagePreviewParams sticker = paramsWith({ { "files", { { "s1", "pack" } } } });
    EXPECT_EQ(
        buildMessagePreview(MessageType::STICKER, sticker, QStringLiteral("/cache")).stickerPath,
        QStringLiteral("/cache/stickers/s1"));
    // The content's id takes precedence over "s1" from files. As it would climb out of the
    // stickers folder, the path comes back empty, and there is no fallback to "s1".
    sticker.content = QStringLiteral(R"({"id":"../../x","packId":"p"})");
    EXPECT_EQ(
        buildMessagePreview(MessageType::STICKER, sticker, QStringLiteral("/cache")).stickerPath,
        QString());
}

// A tap on a picture opens the viewer's route on the root navigator with the message's media.
TEST(MessageMediaContent, APictureTapPushesTheViewersRoute)
{
    Navigator root;
    // The factory accepts any name and passes the argument on unchanged, so the test can read back
    // exactly what openViewer pushed.
    root.setRouteFactory([](const QString &name, std::any argument) -> std::optional<Route> {
        return Route { .name = name, .argument = std::move(argument) };
    });
    root.pushNamed(QStringLiteral("/splitView"));
    MessageMediaContent content;
    content.setMetadata(QStringLiteral(
        R"({"mediaFiles":[{"id":"a","name":"../x/a.jpg","mediaType":"IMAGE"},{"id":"b","name":"b.mp4","mediaType":"VIDEO"}]})"));
    content.openViewer(QStringLiteral("b"));
    EXPECT_EQ(root.routes().size(), 1u) << "no navigator set: nothing opens";
    setMediaViewerNavigator(&root);
    content.openViewer(QStringLiteral("b"));
    // The setter keeps a plain pointer to a local navigator, so it is cleared before the checks; a
    // failing assertion returns early and would otherwise leave it pointing at a destroyed object.
    setMediaViewerNavigator(nullptr);
    ASSERT_EQ(root.top()->name, QStringLiteral("/mediaViewer"));
    // The pointer form of any_cast gives null when the argument has another type, so a mismatch
    // fails at the next line instead of throwing.
    const auto *params = std::any_cast<MediaViewerParams>(&root.top()->argument);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->initialMediaId, QStringLiteral("b"));
    ASSERT_EQ(params->mediaFiles.size(), 2);
    // The metadata said "../x/a.jpg"; only the last part of the path is kept when the files are
    // read.
    EXPECT_EQ(params->mediaFiles[0].name, QStringLiteral("a.jpg"));
    EXPECT_EQ(params->mediaFiles[1].mediaType, MediaType::VIDEO);
    EXPECT_EQ(params->subFolder, QString());
    EXPECT_FALSE(params->imageBytes);
}

} // namespace
} // namespace vx::test
