/*
 * Passes video frames from the threads that make them to a sink on the event loop, keeping only
 * the newest, and copies raw I420 data into such frames. push stores a frame and posts at most one
 * hand-over at a time; deliver then takes whatever is newest. The mutex guards all shared state.
 */
#include "rtc/video_frame_handoff.h"

#include <QVideoSink>

#include <cstring>

namespace vx {

void VideoFrameHandoff::setSink(QVideoSink *sink)
{
    QMutexLocker lock(&_mutex);
    // A hand-over posted to the last sink is lost with it when that sink goes, so the next frame
    // posts again instead of waiting for it.
    if (_sink != sink)
        _posted = false;
    _sink = sink;
}

QVideoSink *VideoFrameHandoff::sink() const
{
    QMutexLocker lock(&_mutex);
    return _sink;
}

qint64 VideoFrameHandoff::delivered() const
{
    QMutexLocker lock(&_mutex);
    return _delivered;
}

void VideoFrameHandoff::push(QVideoFrame frame)
{
    QPointer<QVideoSink> sink;
    {
        QMutexLocker lock(&_mutex);
        if (!_sink)
            return;
        _pending = std::move(frame);
        // If three frames arrive before the event loop runs, the first posts and the others only
        // replace the pending one, so the third is shown and the count rises by one.
        if (_posted)
            return;
        _posted = true;
        sink = _sink;
    }
    // A weak reference, so a posted hand-over neither keeps this object alive nor runs after it is
    // gone.
    std::weak_ptr<VideoFrameHandoff> self = weak_from_this();
    QMetaObject::invokeMethod(
        sink.data(),
        [self] {
            if (const auto alive = self.lock())
                alive->deliver();
        },
        Qt::QueuedConnection);
}

void VideoFrameHandoff::deliver()
{
    QVideoFrame frame;
    QPointer<QVideoSink> sink;
    {
        QMutexLocker lock(&_mutex);
        _posted = false;
        frame = std::move(_pending);
        // Leaves an invalid frame, so a second hand-over, possible after a sink change, shows
        // nothing twice.
        _pending = QVideoFrame();
        sink = _sink;
        if (sink && frame.isValid())
            ++_delivered;
    }
    // Called without the lock: the mutex is not recursive, and the sink's listeners may call back
    // into this object.
    if (sink && frame.isValid())
        sink->setVideoFrame(frame);
}

QVideoFrame copyI420Frame(const uchar *data, qsizetype size, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const auto up = [](int v, int to) {
        return (v + to - 1) / to * to;
    };
    const int yStride = up(width, 4);
    const int cStride = up(up(width, 2) / 2, 4);
    const int cHeight = up(height, 2) / 2;
    // For 5 x 3 the strides are 8 and 4 with 2 chroma rows: 8 * 3 + 2 * 4 * 2 = 40 bytes, the
    // planes starting at 0, 24 and 32.
    const qsizetype needed = qsizetype(yStride) * height + 2 * qsizetype(cStride) * cHeight;
    if (size < needed)
        return {};
    QVideoFrame frame(QVideoFrameFormat(QSize(width, height), QVideoFrameFormat::Format_YUV420P));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    const uchar *planes[3] = { data, data + qsizetype(yStride) * height,
                               data + qsizetype(yStride) * height + qsizetype(cStride) * cHeight };
    const int strides[3] = { yStride, cStride, cStride };
    const int rows[3] = { height, cHeight, cHeight };
    const int bytes[3] = { width, up(width, 2) / 2, up(width, 2) / 2 };
    for (int p = 0; p < 3; ++p) {
        uchar *to = frame.bits(p);
        const int toStride = frame.bytesPerLine(p);
        // Qt's chroma planes hold half the rows rounded down: an odd height's last chroma row
        // has no room.
        const int toRows = toStride > 0 ? qMin(rows[p], frame.mappedBytes(p) / toStride) : 0;
        // Copied row by row because Qt's stride may differ from the source's.
        for (int r = 0; r < toRows; ++r)
            std::memcpy(to + qsizetype(r) * toStride, planes[p] + qsizetype(r) * strides[p],
                        size_t(qMin(bytes[p], toStride)));
    }
    frame.unmap();
    return frame;
}

} // namespace vx
