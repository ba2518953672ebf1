/*
 * Checks the image helpers on real files and on pictures built in memory: shrinking, conversion to
 * JPEG, thumbnails, the tests for animated and unsupported files, aspect ratios and picking. Most
 * tests are tables of cases whose bytes are written to a temporary directory and read back after
 * the helper ran. The fixture registers a recording ImageCache in the process-wide
 * ServiceRegistry, which is how the thumbnail code gets hold of it. File names and contents often
 * disagree on purpose, to show which of the two a helper goes by.
 */
#include "context/file_helpers.h"
#include "context/media_helpers.h"
#include "context_files_fixture.h"
#include "media_images.h"
#include "modules/service_registry.h"
#include "test_files.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::readFile;
using test::writeFile;

using test::decoded;
using test::encoded;
using test::formatOf;
using test::imageBytes;

// Qt::transparent is black with zero alpha, so code that merely drops the alpha channel yields a
// black picture, which the tests can tell from a white one.
QByteArray transparentPng(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return encoded(image, "PNG");
}

// Stands in for the real cache and notes each path, so a test can check what was precached, how
// often and in which order.
class RecordingImageCache : public ImageCache
{
public:
    void precache(const QString &path) override { paths << path; }
    QStringList paths;
};

class MediaHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry outlives a single test, so it is emptied before the fake is registered and
        // again in TearDown.
        ServiceRegistry::instance().reset();
        ServiceRegistry::instance().registerSingleton<ImageCache>(cache);
    }
    void TearDown() override { ServiceRegistry::instance().reset(); }

    // The name may contain folders, as in "media/wide.jpg"; the result is the full path to hand to
    // a helper.
    QString file(const QString &name, const QByteArray &bytes)
    {
        return writeFile(dir.filePath(name), bytes);
    }

    QTemporaryDir dir;
    // GoogleTest builds a new fixture object for each test, so the list of paths starts empty
    // every time.
    std::shared_ptr<RecordingImageCache> cache = std::make_shared<RecordingImageCache>();
};

// Checks the picture builders themselves, since the other tests rest on them. The JPEG stored 200
// × 100 must be shown 100 × 200, and a Qt without its WebP plugin already fails here.
TEST_F(MediaHelpersTest, PicturesForTheTestAreWhatTheySay)
{
    EXPECT_EQ(decoded(test::gifBytes(900, 20)).size(), QSize(900, 20));
    EXPECT_EQ(formatOf(test::gifBytes(900, 20)), "gif");
    EXPECT_EQ(decoded(test::rotatedJpegBytes(200, 100)).size(), QSize(100, 200));
    EXPECT_EQ(formatOf(encoded(QImage(30, 30, QImage::Format_RGB32), "WEBP")), "webp");
}

TEST_F(MediaHelpersTest, ResizeImageBytes)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int maxWidth;
        // If set, the very same bytes must come back and the size is not looked at.
        bool unchanged;
        QSize size; // of the JPEG written
    };
    // The height follows the width and is rounded: 401 × 100 at 400 gives 99.75, so 100; 1001 ×
    // 501 gives 200.2, so 200; 900 × 20 gives 8.9, so 9. For 3000 × 2 it would be 0.27, which
    // rounds to 0 and is raised to 1. Pictures within the limit and unreadable bytes come back as
    // they were. The limit applies to the width as shown: a JPEG stored 200 wide but shown 100
    // wide passes a limit of 150.
    const Case cases[] = {
        { "1000 × 500 JPEG", imageBytes(1000, 500, "JPG"), 400, false, QSize(400, 200) },
        { "300 × 900 PNG stays as it is", imageBytes(300, 900, "PNG"), 400, true, {} },
        { "exactly as wide as the limit", imageBytes(400, 100, "PNG"), 400, true, {} },
        { "one pixel wider", imageBytes(401, 100, "PNG"), 400, false, QSize(400, 100) },
        { "height rounded", imageBytes(1001, 501, "PNG"), 400, false, QSize(400, 200) },
        { "a sliver keeps one row", imageBytes(3000, 2, "PNG"), 400, false, QSize(400, 1) },
        { "wide GIF bytes are decoded like any picture", test::gifBytes(900, 20), 400, false,
          QSize(400, 9) },
        { "not a picture", QByteArray("no picture at all"), 400, true, {} },
        { "empty", QByteArray(), 400, true, {} },
        { "the shown width counts: turned JPEG shown 100 wide",
          test::rotatedJpegBytes(200, 100),
          150,
          true,
          {} },
        { "turned JPEG shrunk upright", test::rotatedJpegBytes(200, 100), 50, false,
          QSize(50, 100) },
    };
    for (const Case &c : cases) {
        const QByteArray result = test::await(resizeImageBytes(c.bytes, c.maxWidth));
        // The awaited and the direct function must agree byte for byte, so the checks below cover
        // both.
        EXPECT_EQ(result, resizeImageBytesNow(c.bytes, c.maxWidth)) << c.name;
        if (c.unchanged) {
            EXPECT_EQ(result, c.bytes) << c.name;
            continue;
        }
        // Whatever the input format, a shrunk picture is written as JPEG.
        EXPECT_EQ(formatOf(result), "jpeg") << c.name;
        EXPECT_EQ(decoded(result).size(), c.size) << c.name;
    }
}

TEST_F(MediaHelpersTest, TransparencyBecomesWhiteInJpeg)
{
    // 800 is over the limit of 400, which forces a new encoding; a picture within the limit would
    // keep its PNG bytes and its transparency.
    const QImage image = decoded(test::await(resizeImageBytes(transparentPng(800, 400), 400)));
    ASSERT_EQ(image.size(), QSize(400, 200));
    const QColor pixel = image.pixelColor(200, 100);
    // JPEG is lossy, so nearly white is enough.
    EXPECT_GT(pixel.lightness(), 245) << "not black";

    // The plain conversion is checked as well, with no resizing involved.
    const QImage converted = decoded(test::await(bytesToJpgBytes(transparentPng(20, 20))));
    EXPECT_GT(converted.pixelColor(10, 10).lightness(), 245);
}

TEST_F(MediaHelpersTest, BytesToJpg)
{
    const QByteArray jpeg = test::await(bytesToJpgBytes(imageBytes(120, 80, "PNG")));
    EXPECT_EQ(formatOf(jpeg), "jpeg");
    // Converting keeps the size; there is no width limit here.
    EXPECT_EQ(decoded(jpeg).size(), QSize(120, 80));
    // Unlike resizeImageBytes, which hands unreadable bytes back, the conversion throws, because
    // its caller was promised a JPEG. The HEIC sample has a header but no picture, so it cannot be
    // decoded.
    for (const QByteArray &bad : { QByteArray("garbage"), QByteArray(), test::heicBytes() })
        EXPECT_THROW(test::await(bytesToJpgBytes(bad)), ImageFormatException);
}

TEST_F(MediaHelpersTest, ThumbnailImage)
{
    struct Case
    {
        const char *name;
        const char *fileName;
        QByteArray bytes;
        // True if the thumbnail must equal the source byte for byte; otherwise it must be a JPEG
        // of the given size.
        bool copied;
        QSize size;
    };
    // The width limit is 400, so 1000 × 500 becomes 400 × 200. GIF and WebP are recognised by
    // content and copied even when wider, since a new encoding as JPEG would keep a single frame.
    const Case cases[] = {
        { "wide JPEG", "wide.jpg", imageBytes(1000, 500, "JPG"), false, QSize(400, 200) },
        { "wide PNG becomes JPEG under its own name", "wide.png", imageBytes(800, 800, "PNG"),
          false, QSize(400, 400) },
        { "narrow PNG", "narrow.png", imageBytes(300, 900, "PNG"), true, {} },
        { "a GIF is never re-encoded", "moving.gif", test::gifBytes(900, 20), true, {} },
        { "GIF content under another name", "moving.jpg", test::gifBytes(900, 20), true, {} },
        { "every WebP counts as animated",
          "still.webp",
          encoded(QImage(1000, 100, QImage::Format_RGB32), "WEBP"),
          true,
          {} },
    };
    for (const Case &c : cases) {
        // The cache is shared by all the cases, so the paths of the previous one must go first.
        cache->paths.clear();
        const QString source = file(QStringLiteral("media/") + c.fileName, c.bytes);
        // The thumbnail keeps the file name and its extension, in a "thumb" folder beside the
        // source; wide.png therefore holds JPEG data afterwards.
        const QString thumb = dir.filePath(QStringLiteral("media/thumb/") + c.fileName);
        EXPECT_EQ(imageThumbnailPath(source), thumb) << c.name;
        test::await(thumbnailImage(source));
        const QByteArray written = readFile(thumb);
        if (c.copied) {
            EXPECT_EQ(written, c.bytes) << c.name;
        } else {
            EXPECT_EQ(formatOf(written), "jpeg") << c.name;
            EXPECT_EQ(decoded(written).size(), c.size) << c.name;
        }
        EXPECT_EQ(readFile(source), c.bytes) << c.name << ": the source is left alone";
        // Exactly one entry: the thumbnail is precached once and the source not at all.
        EXPECT_EQ(cache->paths, QStringList { thumb }) << c.name;
    }
    // Each case has a file name of its own, so the folder must hold one file per case; any more
    // would be leftovers of writing.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("media/thumb"))).entryList(QDir::Files).size(),
              qsizetype(std::size(cases)))
        << "no temporary file left";
}

TEST_F(MediaHelpersTest, ThumbnailOfAMissingFileFailsAndWritesNothing)
{
    const QString missing = dir.filePath(QStringLiteral("media/none.jpg"));
    EXPECT_THROW(test::await(thumbnailImage(missing)), FileSystemException);
    EXPECT_TRUE(cache->paths.isEmpty());
    // QDir::isEmpty is also true for a folder that does not exist, so it does not matter whether
    // the helper created it before failing.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("media/thumb"))).isEmpty());
}

TEST_F(MediaHelpersTest, ResizeImageFileAndGetFile)
{
    const QByteArray wideGif = test::gifBytes(900, 20);
    const QString gif = file(QStringLiteral("a.gif"), wideGif);
    const QString jpg = file(QStringLiteral("b.jpg"), imageBytes(1000, 500, "JPG"));
    // The file version leaves a GIF alone, although resizeImageBytes would turn the same 900 × 20
    // bytes into a 400 × 9 JPEG.
    EXPECT_EQ(test::await(resizeImageFile(gif, 400)), wideGif);
    EXPECT_EQ(decoded(test::await(resizeImageFile(jpg, 400))).size(), QSize(400, 200));
    EXPECT_THROW(test::await(resizeImageFile(dir.filePath(QStringLiteral("none.jpg")), 400)),
                 FileSystemException);

    // Neither folder exists yet, so the helper has to create both.
    const QString target = dir.filePath(QStringLiteral("deep/er/out.jpg"));
    EXPECT_EQ(test::await(resizeImageAndGetFile(jpg, target, 100)), target);
    EXPECT_EQ(decoded(readFile(target)).size(), QSize(100, 50));
    // Writes to the same target again: the existing file must be replaced, and the ".jpg" name
    // does not force a conversion.
    EXPECT_EQ(test::await(resizeImageAndGetFile(gif, target, 100)), target);
    EXPECT_EQ(readFile(target), wideGif) << "replaced by the unchanged GIF";
}

TEST_F(MediaHelpersTest, IsAnimated)
{
    const QByteArray png = imageBytes(10, 10, "PNG");
    const QByteArray webp = encoded(QImage(10, 10, QImage::Format_RGB32), "WEBP");
    struct Case
    {
        const char *fileName; // null: no file
        QByteArray bytes;
        bool animated;
    };
    // Either sign is enough: GIF or WebP content under any name, or the extension gif, gifv or
    // webp on any content. The extension is compared with its case, so "png.GIF" holding a PNG is
    // not animated.
    const Case cases[] = {
        { nullptr, {}, false },
        { "x.png", png, false },
        { "x.jpg", imageBytes(10, 10, "JPG"), false },
        { "gif-content.jpg", test::gifBytes(10, 10), true },
        { "webp-content.png", webp, true },
        { "webp-content", webp, true },
        { "png.gif", png, true },
        { "png.webp", png, true },
        { "png.gifv", png, true },
        { "png.GIF", png, false }, // the extension as written
        { "png.WEBP", png, false },
        { "gif.png", png, false }, // only the extension counts
        { ".gif", png, false }, // a leading dot is no extension
        { "empty.jpg", QByteArray(), false },
    };
    for (const Case &c : cases) {
        // The missing file is named none.gif, so its extension alone would say animated; the
        // expected false shows that the file has to exist.
        const QString path = c.fileName
            ? file(QStringLiteral("animated/") + QString::fromUtf8(c.fileName), c.bytes)
            : dir.filePath(QStringLiteral("none.gif"));
        EXPECT_EQ(isAnimated(path), c.animated) << (c.fileName ? c.fileName : "no file");
    }
    QDir().mkpath(dir.filePath(QStringLiteral("folder.gif")));
    EXPECT_FALSE(isAnimated(dir.filePath(QStringLiteral("folder.gif")))) << "a directory";
}

TEST_F(MediaHelpersTest, IsUnsupportedMedia)
{
    struct Case
    {
        const char *fileName; // null: no file
        QByteArray bytes;
        bool unsupported;
    };
    // Content is examined only for names ending in exactly ".heic": a JPEG or PNG behind that name
    // is supported, real or empty HEIC is not. The same HEIC bytes named .HEIC, .heif or .png pass
    // without a look inside.
    const Case cases[] = {
        { nullptr, {}, true },
        { "x.heic", imageBytes(10, 10, "JPG"), false },
        { "y.heic", imageBytes(10, 10, "PNG"), false },
        { "real.heic", test::heicBytes(), true },
        { "empty.heic", QByteArray(), true },
        { "real.HEIC", test::heicBytes(), false }, // the extension test is exact
        { "real.heif", test::heicBytes(), false },
        { "real.png", test::heicBytes(), false }, // other files count as supported
        { "x.jpg", imageBytes(10, 10, "JPG"), false },
    };
    for (const Case &c : cases) {
        const QString path = c.fileName
            ? file(QStringLiteral("unsupported/") + QString::fromUtf8(c.fileName), c.bytes)
            : dir.filePath(QStringLiteral("none.jpg"));
#ifdef Q_OS_MACOS
        // On macOS the HEIC cases count as supported too, which leaves the missing file as the one
        // unsupported case of the table.
        const bool expected = !c.fileName;
#else
        const bool expected = c.unsupported;
#endif
        EXPECT_EQ(test::await(isUnsupportedMedia(path)), expected)
            << (c.fileName ? c.fileName : "no file");
    }
    QDir().mkpath(dir.filePath(QStringLiteral("folder.jpg")));
    EXPECT_TRUE(test::await(isUnsupportedMedia(dir.filePath(QStringLiteral("folder.jpg")))))
        << "a directory is no file";
}

TEST(MediaHelpers, PatchExtension)
{
    // A known extension comes back in its own case, so ".PNG" stays ".PNG"; anything else becomes
    // ".jpg". The whole string has to match, dot included: "png" and ".png " with a trailing space
    // are both unknown.
    const std::pair<const char *, const char *> cases[] = {
        { ".jpg", ".jpg" },   { ".jpeg", ".jpeg" }, { ".PNG", ".PNG" }, { ".Gif", ".Gif" },
        { ".webp", ".webp" }, { ".heic", ".heic" }, { ".bmp", ".jpg" }, { ".svg+xml", ".jpg" },
        { "png", ".jpg" },    { "", ".jpg" },       { ".", ".jpg" },    { ".png ", ".jpg" },
    };
    for (const auto &[ext, expected] : cases)
        EXPECT_EQ(patchExtension(QString::fromUtf8(ext)), QString::fromUtf8(expected)) << ext;
}

TEST_F(MediaHelpersTest, AspectRatio)
{
    struct Case
    {
        const char *fileName; // null: no file
        QByteArray bytes;
        double ratio;
    };
    // The ratio is width by height as shown, so the JPEG stored 200 × 100 and turned gives 0.5.
    // The format comes from the content, not the name. Whatever has no readable size gives 1.0:
    // the damaged PNG is cut to 12 bytes, its 8-byte signature and the length of the first chunk,
    // which ends before the width and height.
    const Case cases[] = {
        { nullptr, {}, 1.0 },
        { "wide.jpg", imageBytes(1000, 500, "JPG"), 2.0 },
        { "tall.png", imageBytes(300, 900, "PNG"), 1.0 / 3.0 },
        { "sticker.webp", encoded(QImage(200, 100, QImage::Format_ARGB32), "WEBP"), 2.0 },
        { "moving.gif", test::gifBytes(90, 30), 3.0 },
        { "png-under-another-name.jpg", imageBytes(40, 10, "PNG"), 4.0 },
        { "turned.jpg", test::rotatedJpegBytes(200, 100), 0.5 },
        { "text.txt", QByteArray("just some text\n"), 1.0 },
        { "damaged.png", imageBytes(300, 900, "PNG").left(12), 1.0 },
        { "empty.jpg", QByteArray(), 1.0 },
    };
    for (const Case &c : cases) {
        const QString path = c.fileName
            ? file(QStringLiteral("ratio/") + QString::fromUtf8(c.fileName), c.bytes)
            : dir.filePath(QStringLiteral("none.jpg"));
        EXPECT_DOUBLE_EQ(getAspectRatio(path), c.ratio) << (c.fileName ? c.fileName : "no file");
    }
}

class FakeChooser : public ImageChooser
{
public:
    explicit FakeChooser(QStringList chosen)
        : _chosen(std::move(chosen))
    {
    }
    // One case asks the same chooser twice, so the list has to survive the first call.
    QCoro::Task<QStringList> chooseImages(bool multiple) override
    {
        asked << multiple;
        // A copy: g++ 12 moves from a member named in co_return.
        QStringList chosen = _chosen;
        co_return chosen;
    }
    QList<bool> asked;

private:
    QStringList _chosen;
};

TEST(MediaHelpers, Picking)
{
    struct Case
    {
        const char *name;
        QStringList chosen;
        std::optional<QString> one;
    };
    // An empty choice means nullopt for one image but an empty list for several. The first path is
    // taken in the chooser's order, not sorted: b.png comes before a.png.
    const Case cases[] = {
        { "cancelled", {}, std::nullopt },
        { "one", { "/p/a.png" }, "/p/a.png" },
        { "the first of several", { "/p/b.png", "/p/a.png" }, "/p/b.png" },
    };
    for (const Case &c : cases) {
        auto chooser = std::make_shared<FakeChooser>(c.chosen);
        EXPECT_EQ(test::await(selectImageFromFile(chooser)), c.one) << c.name;
        EXPECT_EQ(test::await(selectImages(chooser)), c.chosen) << c.name;
        // The first call asks for a single image and the second for several; each chooser is new,
        // so no older calls are in the list.
        EXPECT_EQ(chooser->asked, (QList<bool> { false, true })) << c.name;
    }
}

} // namespace
} // namespace vx
