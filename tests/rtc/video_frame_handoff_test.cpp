/*
 * Checks how pushed frames travel through the event loop to a QVideoSink, and how copyI420Frame()
 * builds a QVideoFrame from raw planes. The handoff tests mark each frame by its width, push it,
 * let runPosted() carry out the delivery and compare the widths Shown collected. The copy tests
 * fill a buffer with a computed pattern and look for the same bytes in the mapped frame.
 */
#include "rtc/video_frame_handoff.h"

#include <QCoreApplication>
#include <QVideoSink>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vx {
namespace {

// A frame whose width tells it apart.
QVideoFrame frameOfWidth(int width)
{
    return QVideoFrame(QVideoFrameFormat(QSize(width, 2), QVideoFrameFormat::Format_YUV420P));
}

// The widths of the frames a sink was given.
struct Shown
{
    explicit Shown(QVideoSink &sink)
    {
        // The connection keeps the address of this object, so a Shown has to stay in place and
        // alive while its sink receives frames.
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink,
                         [this](const QVideoFrame &frame) { widths.push_back(frame.width()); });
    }
    std::vector<int> widths;
};

void runPosted()
{
    // Nothing runs the event loop between the steps of a test, so queued deliveries wait until
    // this call; a test decides with it how many pushes fall before one delivery.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(VideoFrameHandoffTest, FramesPushedBeforeTheEventLoopRunsReachTheSinkAsTheNewestOnly)
{
    auto handoff = std::make_shared<VideoFrameHandoff>();
    QVideoSink sink;
    Shown shown(sink);
    handoff->setSink(&sink);
    handoff->push(frameOfWidth(2));
    handoff->push(frameOfWidth(4));
    handoff->push(frameOfWidth(6));
    runPosted();
    EXPECT_EQ(shown.widths, std::vector<int>({ 6 }));
    // A push after a finished delivery has to schedule a new one, or the stream would stop at
    // width 6.
    handoff->push(frameOfWidth(8));
    runPosted();
    EXPECT_EQ(shown.widths, std::vector<int>({ 6, 8 }));
    // Four frames were pushed but two handed over: the count follows deliveries, not pushes.
    EXPECT_EQ(handoff->delivered(), 2);
}

TEST(VideoFrameHandoffTest, ASinkThatGoesWithAFrameOnItsWayLeavesTheNextSinkFed)
{
    // The window rebuilds its tiles: the old tile's sink goes before the frame posted to it was
    // handed over, and the new tile's sink takes the stream.
    auto handoff = std::make_shared<VideoFrameHandoff>();
    auto old = std::make_unique<QVideoSink>();
    handoff->setSink(old.get());
    handoff->push(frameOfWidth(2));
    // The sink dies without a setSink(nullptr), while width 2 is still waiting. The delivery must
    // neither touch the dead sink nor leave the handoff waiting for it forever.
    old.reset();
    QVideoSink sink;
    Shown shown(sink);
    handoff->setSink(&sink);
    runPosted();
    handoff->push(frameOfWidth(4));
    runPosted();
    // Width 2 belonged to the old sink and must not turn up in the new one.
    EXPECT_EQ(shown.widths, std::vector<int>({ 4 }));
}

TEST(VideoFrameHandoffTest, ASinkSwappedWithAFrameOnItsWayGetsEachFrameOnce)
{
    auto handoff = std::make_shared<VideoFrameHandoff>();
    QVideoSink first;
    Shown shownFirst(first);
    QVideoSink second;
    Shown shownSecond(second);
    handoff->setSink(&first);
    handoff->push(frameOfWidth(2));
    handoff->setSink(&second);
    handoff->push(frameOfWidth(4));
    runPosted();
    // Width 2 was pushed for the first sink but not yet delivered at the swap, so it reaches
    // neither sink.
    EXPECT_TRUE(shownFirst.widths.empty());
    EXPECT_EQ(shownSecond.widths, std::vector<int>({ 4 }));
    EXPECT_EQ(handoff->delivered(), 1);
}

TEST(VideoFrameHandoffTest, FramesWithoutASinkAreDroppedAndNotShownLater)
{
    auto handoff = std::make_shared<VideoFrameHandoff>();
    handoff->push(frameOfWidth(2));
    QVideoSink sink;
    Shown shown(sink);
    handoff->setSink(&sink);
    runPosted();
    EXPECT_TRUE(shown.widths.empty());
    // Taking the sink away puts the handoff back in the same state as before the first setSink():
    // width 4 is dropped too.
    handoff->setSink(nullptr);
    handoff->push(frameOfWidth(4));
    runPosted();
    EXPECT_TRUE(shown.widths.empty());
    EXPECT_EQ(handoff->delivered(), 0);
}

// I420 as GStreamer lays it out: each plane's rows padded to 4 bytes.
struct Layout
{
    // Width 5 gives luma rows of 8 bytes; its chroma rows hold 3 samples and take 4 bytes.
    int width;
    int height;
    int yStride;
    int cStride;
};

class CopyI420FrameTest : public ::testing::TestWithParam<Layout>
{
};

TEST_P(CopyI420FrameTest, CopiesEachPlaneRowWithoutItsPadding)
{
    const Layout layout = GetParam();
    // Chroma rounds up for odd sizes, so a 5 by 3 picture has chroma planes of 3 by 2. Its buffer
    // is 8 * 3 + 4 * 2 + 4 * 2 = 40 bytes.
    const int cWidth = (layout.width + 1) / 2;
    const int cHeight = (layout.height + 1) / 2;
    const int planeSizes[3]
        = { layout.yStride * layout.height, layout.cStride * cHeight, layout.cStride * cHeight };
    std::vector<uchar> data;
    // Each byte encodes its plane and offset, padding included. Values stay below 256 for the
    // sizes used, so no two bytes of one plane are equal and a wrong row or column shows.
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < planeSizes[p]; ++i)
            data.push_back(uchar(p * 80 + i));
    QVideoFrame frame
        = copyI420Frame(data.data(), qsizetype(data.size()), layout.width, layout.height);
    ASSERT_TRUE(frame.isValid());
    EXPECT_EQ(frame.size(), QSize(layout.width, layout.height));
    ASSERT_TRUE(frame.map(QVideoFrame::ReadOnly));
    const int strides[3] = { layout.yStride, layout.cStride, layout.cStride };
    const int widths[3] = { layout.width, cWidth, cWidth };
    const int heights[3] = { layout.height, cHeight, cHeight };
    for (int p = 0; p < 3; ++p) {
        // Qt keeps half the rows rounded down in a chroma plane.
        const int kept = frame.mappedBytes(p) / frame.bytesPerLine(p);
        ASSERT_GE(kept, p == 0 ? layout.height : layout.height / 2) << "plane " << p;
        // Only rows present on both sides are compared: at height 5 the source has 3 chroma rows,
        // while the frame may keep 2.
        for (int row = 0; row < qMin(heights[p], kept); ++row) {
            for (int column = 0; column < widths[p]; ++column) {
                // The source offset uses the padded stride and the frame its own bytesPerLine(),
                // as the two may differ.
                const int at = row * strides[p] + column;
                ASSERT_EQ(frame.bits(p)[row * frame.bytesPerLine(p) + column], uchar(p * 80 + at))
                    << "plane " << p << " row " << row << " column " << column;
            }
        }
    }
    frame.unmap();
    // One byte short of the layout is no frame.
    EXPECT_FALSE(copyI420Frame(data.data(), qsizetype(data.size()) - 1, layout.width, layout.height)
                     .isValid());
}

// 8 by 4 has no padding, 5 by 3 is odd both ways, 6 by 2 pads every row, and 18 by 5 pads 18 to 20
// and 9 to 12.
INSTANTIATE_TEST_SUITE_P(Sizes, CopyI420FrameTest,
                         ::testing::Values(Layout { 8, 4, 8, 4 }, Layout { 5, 3, 8, 4 },
                                           Layout { 6, 2, 8, 4 }, Layout { 18, 5, 20, 12 }));

TEST(CopyI420FrameTest, AnEmptySizeIsNoFrame)
{
    // The buffer is ample, so a refusal can only come from the zero width or height.
    const uchar data[64] = {};
    EXPECT_FALSE(copyI420Frame(data, sizeof data, 0, 4).isValid());
    EXPECT_FALSE(copyI420Frame(data, sizeof data, 4, 0).isValid());
}

} // namespace
} // namespace vx
