/*
 * Checks the image editor from the first crop frame to the bytes passed to the upload handler. The
 * fixture writes a picture into a temporary directory, opens an ImageEditorState on it and records
 * the handler's calls in Handed. Tests then change the edit, await completeEdit() and look at the
 * recorded image, format and name, or at the PNG files left in the cache. renderEdit and
 * initialCropRect are also tested directly, without an editor.
 */
#include "ui/image_editor/image_edit.h"

#include "test_util.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using Kind = ImageEditorState::Kind;

// What the upload handler received last, and how often it was called. image() decodes the bytes,
// and format() detects the format from their content, so a misleading file name has no influence.
// QBuffer accepts setData only while closed, hence setData before open.
struct Handed
{
    int calls = 0;
    QByteArray bytes;
    std::optional<QString> fileName;

    QImage image() const { return QImage::fromData(bytes); }
    QByteArray format() const
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return QImageReader(&buffer).format();
    }
};

// A picture whose four quarters have four colours, so a wrong flip or turn shows.
QImage quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // For 200 × 100 the columns 0 to 99 are left and 100 to 199 right. Clockwise from the
            // top left the colours are red, green, yellow and blue.
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            image.setPixel(x, y,
                           !right && !bottom      ? qRgb(255, 0, 0)
                               : right && !bottom ? qRgb(0, 255, 0)
                               : !right           ? qRgb(0, 0, 255)
                                                  : qRgb(255, 255, 0));
        }
    return image;
}

class ImageEditorTest : public ::testing::Test
{
protected:
    // The path depends on the format alone, so a second call with the same format overwrites the
    // first picture. Tests that compare pixels ask for PNG, because JPEG would change the colours
    // even at quality 100.
    QString picture(int width, int height, const char *format = "JPG")
    {
        const QString path = dir.filePath(QStringLiteral("picked.") + QLatin1String(format));
        EXPECT_TRUE(quarters(width, height).save(path, format, 100));
        return path;
    }
    // Both callbacks capture the fixture, so the editor must not outlive it. The handler
    // overwrites the previous result in handed but keeps counting calls; the directory look-up
    // counts itself in dataLookups.
    std::unique_ptr<ImageEditorState> editor(Kind kind, std::optional<QString> file,
                                             std::optional<double> ratio = std::nullopt)
    {
        ImageEditorParams params;
        params.file = std::move(file);
        params.cropAspectRatio = ratio;
        params.uploadHandler = [this](QByteArray bytes, std::optional<QString> name) {
            ++handed.calls;
            handed.bytes = bytes;
            handed.fileName = name;
        };
        ImageEditorState::Environment environment;
        environment.imagesDirectory = dir.filePath(QStringLiteral("cache/images"));
        environment.dataDirectory = [this]() -> QCoro::Task<QString> {
            ++dataLookups;
            co_return dir.filePath(QStringLiteral("data"));
        };
        return std::make_unique<ImageEditorState>(kind, std::move(params), environment);
    }
    // The files rendered into the cache so far; a cache directory that does not exist gives an
    // empty list.
    QStringList rendered() const
    {
        return QDir(dir.filePath(QStringLiteral("cache/images"))).entryList(QDir::Files);
    }

    // gtest creates a new fixture for each test, so the directory and the counters start empty;
    // within one test they accumulate over several editors.
    QTemporaryDir dir;
    Handed handed;
    int dataLookups = 0;
};

// The frame fills the tighter side and is centred on the other. For 1000 × 800 at ratio 1 it is
// 800 wide, starting at (1000 - 800) / 2 = 100; at ratio 2 it is 500 high, starting at (800 - 500)
// / 2 = 150. Without a ratio it is the whole image, and an empty image gives an empty frame.
TEST_F(ImageEditorTest, FirstFrameIsTheLargestOfItsRatioOnTheImage)
{
    struct Case
    {
        QSizeF image;
        std::optional<double> ratio;
        QRectF frame;
    };
    const Case cases[] = {
        { { 1000, 800 }, 1.0, { 100, 0, 800, 800 } },
        { { 800, 1000 }, 1.0, { 0, 100, 800, 800 } },
        { { 1000, 800 }, 2.0, { 0, 150, 1000, 500 } },
        { { 1000, 800 }, std::nullopt, { 0, 0, 1000, 800 } },
        { { 0, 0 }, 1.0, {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(initialCropRect(c.image, c.ratio), c.frame) << c.image.width();
}

TEST_F(ImageEditorTest, WhatEachEditorHandsOver)
{
    struct Case
    {
        const char *name;
        Kind kind;
        std::optional<double> ratio;
        double windowWidth;
        // A frame dragged smaller from the bottom right corner; none keeps the first one.
        std::optional<QPointF> corner;
        QSize handedSize;
        QByteArray format;
        bool withName;
    };
    // An avatar is square even without a ratio. Its first frame runs from (100, 0) to (900, 800),
    // so dragging the bottom right corner to (400, 300) leaves 300 × 300. A photo in a ratio is
    // reduced to the window's width: 1000 × 500 becomes 500 × 250. The free photo keeps its full
    // size although the window is as narrow.
    const Case cases[] = {
        // The square over the whole height: 800 × 800 rendered, handed as a 400 wide JPEG.
        { "avatar", Kind::Avatar, std::nullopt, 0, std::nullopt, { 400, 400 }, "jpeg", true },
        // 400 or less stays the PNG, though the name that comes with it ends in ".jpg".
        { "small avatar",
          Kind::Avatar,
          std::nullopt,
          0,
          QPointF(400, 300),
          { 300, 300 },
          "png",
          true },
        { "free photo", Kind::Photo, std::nullopt, 500, std::nullopt, { 1000, 800 }, "png", false },
        { "photo in ratio", Kind::Photo, 2.0, 500, std::nullopt, { 500, 250 }, "jpeg", false },
    };
    for (const Case &c : cases) {
        // Cleared so that the call count below belongs to this case alone.
        handed = {};
        auto state = editor(c.kind, picture(1000, 800), c.ratio);
        state->setWindowWidth(c.windowWidth);
        if (c.corner)
            state->moveCorner(2, *c.corner);
        test::await(state->completeEdit());
        EXPECT_EQ(handed.calls, 1) << c.name;
        EXPECT_EQ(handed.image().size(), c.handedSize) << c.name;
        EXPECT_EQ(handed.format(), c.format) << c.name;
        EXPECT_EQ(handed.fileName.has_value(), c.withName) << c.name;
        if (c.withName) {
            const QString name = QFileInfo(*handed.fileName).fileName();
            EXPECT_TRUE(name.startsWith(QStringLiteral("avatar"))) << c.name;
            EXPECT_TRUE(name.endsWith(QStringLiteral(".jpg"))) << c.name;
            EXPECT_EQ(QFileInfo(*handed.fileName).dir(), QDir(dir.filePath("data"))) << c.name;
        }
        // The editor stays in processing after a successful hand-over; it does not return to an
        // editable state by itself.
        EXPECT_TRUE(state->processing()) << c.name;
    }
    // The PNG files stay in the cache, named without an extension.
    const QStringList files = rendered();
    // One file for each of the four cases, since they share the fixture's cache directory.
    EXPECT_EQ(files.size(), 4);
    for (const QString &file : files)
        EXPECT_FALSE(file.contains(QLatin1Char('.')));
}

TEST_F(ImageEditorTest, RestoreAndWholeTurnsLeaveTheImageAsOpened)
{
    auto plain = editor(Kind::Photo, picture(200, 100, "PNG"));
    test::await(plain->completeEdit());
    // Kept as a copy, because the next completeEdit() overwrites handed.
    const QImage opened = handed.image();

    auto restored = editor(Kind::Photo, picture(200, 100, "PNG"));
    // Changes the flip, the rotation and the zoom before restoring, so a value that restore()
    // forgot would show in the zoom or in the rendered picture.
    restored->mirror();
    restored->rotateLeft();
    restored->rotateLeft();
    restored->zoomBy(3);
    restored->restore();
    EXPECT_EQ(restored->zoom(), 1);
    test::await(restored->completeEdit());
    EXPECT_EQ(handed.image(), opened);

    auto turned = editor(Kind::Photo, picture(200, 100, "PNG"));
    for (int i = 0; i < 4; ++i)
        turned->rotateLeft();
    // The rotation is not wrapped: four left turns count down to -360, which has to render like 0.
    EXPECT_EQ(turned->rotation(), -360);
    test::await(turned->completeEdit());
    EXPECT_EQ(handed.image(), opened);
}

TEST_F(ImageEditorTest, CropThenFlipThenTurnInTheSourcesCoordinates)
{
    const QImage source = quarters(200, 100);
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255),
               yellow = qRgb(255, 255, 0);
    struct Case
    {
        const char *name;
        ImageEdit edit;
        QSize size;
        // The colours at the top left and the bottom right.
        QRgb topLeft;
        QRgb bottomRight;
    };
    // An edit lists rotation, vertical flip, horizontal flip and crop; an empty crop means the
    // whole image. Turning clockwise brings the bottom left colour, blue, to the top left.
    const Case cases[] = {
        { "none", { 0, false, false, {} }, { 200, 100 }, red, yellow },
        { "left to right", { 0, false, true, {} }, { 200, 100 }, green, blue },
        { "top to bottom", { 0, true, false, {} }, { 200, 100 }, blue, green },
        { "clockwise", { 90, false, false, {} }, { 100, 200 }, blue, green },
        { "counter-clockwise", { -90, false, false, {} }, { 100, 200 }, green, blue },
        { "half turn", { 180, false, false, {} }, { 200, 100 }, yellow, red },
        // The right half cut out first (truncated to whole pixels), then turned.
        { "crop then turn",
          { 90, false, false, { 100.7, 0, 99.3, 100 } },
          { 100, 99 },
          yellow,
          green },
        { "crop then flip", { 0, false, true, { 0, 0, 100, 100 } }, { 100, 100 }, red, blue },
    };
    for (const Case &c : cases) {
        const QImage out = renderEdit(source, c.edit);
        EXPECT_EQ(out.size(), c.size) << c.name;
        EXPECT_EQ(out.pixel(0, 0), c.topLeft) << c.name;
        EXPECT_EQ(out.pixel(out.width() - 1, out.height() - 1), c.bottomRight) << c.name;
    }
}

// The flags describe what the user sees, not the source: after a quarter turn, a left to right
// flip of the view equals a top to bottom flip of the source followed by the turn. Here the turned
// picture has blue at the top left and red at the top right, and mirroring swaps them.
TEST_F(ImageEditorTest, MirrorFlipsWhatIsSeenAfterAQuarterTurn)
{
    auto state = editor(Kind::Photo, picture(200, 100, "PNG"));
    state->rotateRight();
    state->mirror();
    EXPECT_TRUE(state->flipX());
    EXPECT_FALSE(state->flipY());
    // Seen: the turned image mirrored left to right.
    const QImage seen = renderEdit(quarters(200, 100), state->edit());
    const QImage expected
        = renderEdit(quarters(200, 100), { 90, false, false, {} }).mirrored(true, false);
    EXPECT_EQ(seen, expected);
}

TEST_F(ImageEditorTest, FrameKeepsItsRatioAndStaysOnTheImage)
{
    auto state = editor(Kind::Photo, picture(1000, 800), 2.0);
    // At ratio 2 the first frame is 1000 × 500 at (0, 150). Dragging corner 0, the top left, must
    // leave the opposite corner at (1000, 650).
    const QRectF first = state->crop();
    // Past the image's corner: the frame stops at its edge, in ratio.
    state->moveCorner(0, QPointF(-500, -500));
    EXPECT_NEAR(state->crop().width() / state->crop().height(), 2.0, 1e-9);
    EXPECT_GE(state->crop().left(), 0);
    EXPECT_GE(state->crop().top(), 0);
    EXPECT_EQ(state->crop().bottomRight(), first.bottomRight());
    // A drag to almost nothing keeps the smallest frame.
    state->moveCorner(2, state->crop().topLeft());
    EXPECT_GE(state->crop().height(), ImageEditorState::kMinCropSide);
    // A move far past the edge is held inside the 1000 × 800 image.
    state->moveCrop(QPointF(5000, 5000));
    EXPECT_LE(state->crop().right(), 1000);
    EXPECT_LE(state->crop().bottom(), 800);
    // Zoom is limited on both sides: to kMaxZoom, and to 1, where nothing is enlarged.
    state->zoomBy(100);
    EXPECT_EQ(state->zoom(), ImageEditorState::kMaxZoom);
    state->zoomBy(0.0001);
    EXPECT_EQ(state->zoom(), 1);
}

// Having no file and having one that cannot be decoded are told apart by undecodable(), but both
// make the editor inert: flips and turns leave the edit as it was, and finishing neither starts
// processing nor writes to the cache.
TEST_F(ImageEditorTest, NoOrUndecodableImageHandsNothingOver)
{
    QFile broken(dir.filePath(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture at all");
    broken.close();

    for (const std::optional<QString> &file :
         { std::optional<QString>(), std::optional<QString>(broken.fileName()) }) {
        auto state = editor(Kind::Avatar, file);
        EXPECT_EQ(state->undecodable(), file.has_value());
        const ImageEdit before = state->edit();
        state->mirror();
        state->rotateLeft();
        state->done();
        test::await(state->completeEdit());
        EXPECT_EQ(state->edit(), before);
        EXPECT_FALSE(state->processing());
    }
    EXPECT_EQ(handed.calls, 0);
    EXPECT_TRUE(rendered().isEmpty());
}

TEST_F(ImageEditorTest, DoneRendersOnceAndLooksTheDirectoryUpOnce)
{
    auto state = editor(Kind::Avatar, picture(300, 300));
    state->done();
    state->done();
    // The second press and a direct call find it processing.
    test::await(state->completeEdit());
    // The awaited call may return while the work begun by the first done() is still running, so
    // events are processed until the handler is called. The 100 rounds of at most 50 ms keep a
    // failure from hanging.
    for (int i = 0; i < 100 && handed.calls == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(handed.calls, 1);
    EXPECT_EQ(dataLookups, 1);
}

} // namespace
} // namespace vx
