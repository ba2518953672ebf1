/*
 * Checks which kind of view a picture source asks for, how ClippedImage paints and animates, and
 * when a GIF plays or a spoiler bar opens. Painting is tested without a window: render() calls
 * paint() on an image and the tests read single pixels. The GIF and spoiler states are plain
 * objects driven by method calls, so their tests need no waiting.
 */
#include "element_samples.h"
#include "ui/elements/clipped_image.h"
#include "ui/elements/image_views.h"

#include <QImageWriter>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {

namespace {

using test::twoFrameGif;

QByteArray pngBytes(QColor color, QSize size = QSize(40, 20))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return test::encoded(image, "PNG");
}

// The target starts fully transparent, so an alpha of 0 afterwards means that the item painted
// nothing there. The image has the item's size, so pixel positions are item coordinates.
QImage render(ClippedImage &item)
{
    QImage image(int(item.width()), int(item.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    painter.end();
    return image;
}

} // namespace

TEST(ChamferImage, WhatEachSourceShows)
{
    QTemporaryDir dir;
    using Kind = ChamferImageSource::Kind;
    const struct
    {
        const char *name;
        QString path;
        QByteArray bytes;
        Kind kind;
    } cases[] = {
        { "no source", QString(), QByteArray(), Kind::None },
        { "a missing file", dir.filePath(QStringLiteral("gone.jpg")), QByteArray(), Kind::None },
        { "bytes", QString(), pngBytes(Qt::red), Kind::Bytes },
        { "bytes beside a missing file", dir.filePath(QStringLiteral("gone.jpg")),
          pngBytes(Qt::red), Kind::Bytes },
        { "a picture", test::writeFile(dir, QStringLiteral("a.png"), pngBytes(Qt::red)),
          QByteArray(), Kind::File },
        { "a GIF", test::writeFile(dir, QStringLiteral("a.gif"), twoFrameGif()), QByteArray(),
          Kind::Animated },
        // HEIC that is neither JPEG nor PNG inside cannot be shown; one that is PNG can.
        { "real HEIC",
          test::writeFile(dir, QStringLiteral("a.heic"),
                          QByteArray("\0\0\0\x18"
                                     "ftypheic",
                                     12)),
          QByteArray(), Kind::Unsupported },
        { "PNG named HEIC", test::writeFile(dir, QStringLiteral("b.heic"), pngBytes(Qt::red)),
          QByteArray(), Kind::File },
    };
    // The kind may be settled later, through the event loop, so it is awaited for up to two
    // seconds and not read at once.
    for (const auto &c : cases) {
        ChamferImageSource source;
        source.setFilePath(c.path);
        source.setBytes(c.bytes);
        EXPECT_TRUE(QTest::qWaitFor([&] { return source.kind() == c.kind; }, 2000))
            << c.name << ": " << int(source.kind());
    }
}

TEST(ClippedImage, CoversItsBoxInsideItsCorners)
{
    QTemporaryDir dir;
    ClippedImage item;
    item.setWidth(40);
    item.setHeight(40);
    item.setRadius(12);
    // Set after the common radius, so this one corner is square while the others stay round.
    item.setBottomRightRadius(0);
    QSignalSpy status(&item, &ClippedImage::statusChanged);
    item.setSource(
        QUrl::fromLocalFile(test::writeFile(dir, QStringLiteral("wide.png"), pngBytes(Qt::red))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item.status() == ClippedImage::Status::Ready; }));
    EXPECT_EQ(item.pictureSize(), QSize(40, 20));
    EXPECT_FALSE(item.isAnimated());
    // To cover 40 × 40, the 40 × 20 picture is doubled to 80 × 40 and loses 20 columns on each
    // side. Pixel (0, 0) lies about 16 from the centre of its corner's arc at (12, 12), outside
    // the radius of 12.
    QImage frame = render(item);
    EXPECT_EQ(frame.pixelColor(20, 20), QColor(Qt::red)) << "a wide picture covers the square";
    EXPECT_EQ(frame.pixelColor(20, 1), QColor(Qt::red));
    EXPECT_EQ(frame.pixelColor(0, 0).alpha(), 0) << "the rounded corner";
    EXPECT_EQ(frame.pixelColor(39, 39), QColor(Qt::red)) << "the square corner";

    // Fitted: the picture's band across the middle, nothing above it.
    item.setFillMode(ClippedImage::FillMode::Contain);
    frame = render(item);
    EXPECT_EQ(frame.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(frame.pixelColor(20, 5).alpha(), 0);

    // The overlay over the picture; a tint keeps the picture's shape.
    item.setFillMode(ClippedImage::FillMode::Cover);
    // Black at 204 of 255 covers four fifths, so red falls from 255 to about 51, below the limit
    // of 60.
    item.setOverlayColor(QColor(0, 0, 0, 204));
    frame = render(item);
    EXPECT_LT(frame.pixelColor(20, 20).red(), 60);
    // The overlay is removed first, or it would darken the tint that is compared exactly.
    item.setOverlayColor(Qt::transparent);
    item.setTint(Qt::blue);
    frame = render(item);
    EXPECT_EQ(frame.pixelColor(20, 20), QColor(Qt::blue));
    EXPECT_EQ(frame.pixelColor(0, 0).alpha(), 0);

    // Bytes that are no picture, and a file that is not there.
    item.setSource(QUrl());
    item.setBytes("no picture");
    EXPECT_TRUE(QTest::qWaitFor([&] { return item.status() == ClippedImage::Status::Error; }));
    item.setBytes(QByteArray());
    item.setSource(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png"))));
    EXPECT_EQ(item.status(), ClippedImage::Status::Error);
    // After a failure nothing of the earlier picture or its tint may remain.
    EXPECT_TRUE(render(item).pixelColor(20, 20).alpha() == 0);
}

TEST(ClippedImage, AnimatedPicturesMoveOnlyWhilePlaying)
{
    ClippedImage item;
    item.setWidth(4);
    item.setHeight(4);
    // The status is checked without waiting, so bytes have to be decoded by the time setBytes
    // returns.
    item.setBytes(twoFrameGif());
    ASSERT_EQ(item.status(), ClippedImage::Status::Ready);
    ASSERT_TRUE(item.isAnimated());
    EXPECT_EQ(render(item).pixelColor(2, 2), QColor(Qt::red));
    QTest::qWait(250);
    EXPECT_EQ(item.currentFrame(), 0) << "still until asked to play";
    item.setPlaying(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item.currentFrame() == 1; }, 2000));
    // No events are processed between the end of the wait and this call, so the item is still on
    // frame 1, the blue one.
    EXPECT_EQ(render(item).pixelColor(2, 2), QColor(Qt::blue));
    item.setPlaying(false);
    const int stopped = item.currentFrame();
    // Stopping holds the current frame and does not go back to the first.
    QTest::qWait(250);
    EXPECT_EQ(item.currentFrame(), stopped);
}

// Autoplay decides who may start the animation. Without it, the pointer does, and focus or
// restoring the window does not; blurring stops it until the pointer comes again. With it, the GIF
// plays at once, and minimising pauses it until the window is restored.
TEST(ControlledGif, PlaysOnlyWhileTheWindowIsInUse)
{
    ControlledGifState still;
    still.setAutoplay(false);
    EXPECT_FALSE(still.playing());
    still.windowFocused();
    EXPECT_FALSE(still.playing()) << "without autoplay the focus does not start it";
    still.pointerEntered();
    EXPECT_TRUE(still.playing());
    still.windowBlurred();
    EXPECT_FALSE(still.playing());
    still.windowRestored();
    EXPECT_FALSE(still.playing()) << "and does not start again by itself";

    ControlledGifState autoplay;
    autoplay.setAutoplay(true);
    EXPECT_TRUE(autoplay.playing());
    autoplay.windowMinimised();
    EXPECT_FALSE(autoplay.playing());
    autoplay.windowRestored();
    EXPECT_TRUE(autoplay.playing());
    autoplay.windowBlurred();
    autoplay.windowFocused();
    EXPECT_TRUE(autoplay.playing());
}

// toggle() returns whether the bar changed: asking for the state it is already in gives false and
// leaves it alone, and calling it without an argument flips it. The height goes from 0 to 87 on
// opening, and releaseFocus is emitted on opening but not on closing.
TEST(SpoilerBar, ToggleOpensClosesAndFlips)
{
    SpoilerBarState bar;
    QSignalSpy released(&bar, &SpoilerBarState::releaseFocus);
    EXPECT_EQ(bar.barHeight(), 0);
    EXPECT_FALSE(bar.toggle(false)) << "closed already";
    EXPECT_TRUE(bar.toggle(true));
    EXPECT_EQ(bar.barHeight(), 87);
    EXPECT_EQ(released.size(), 1) << "opening takes the focus away";
    EXPECT_FALSE(bar.toggle(true)) << "open already: nothing changes";
    EXPECT_TRUE(bar.expanded());
    EXPECT_TRUE(bar.toggle());
    EXPECT_FALSE(bar.expanded());
    EXPECT_EQ(released.size(), 1) << "closing keeps the focus";
    EXPECT_TRUE(bar.toggle());
    EXPECT_TRUE(bar.expanded());
}

} // namespace vx
