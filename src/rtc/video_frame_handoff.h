#pragma once

#include <QMutex>
#include <QPointer>
#include <QVideoFrame>

#include <memory>

class QVideoSink;

namespace vx {

// Hands the decoded or captured frames of one video stream to the sink a VideoOutput shows.
// Frames are copied into a QVideoFrame on the thread that made them; the event loop only passes
// the newest one on to the sink, and a frame that arrives before the last one reached the sink
// replaces it, so a busy event loop drops frames instead of queueing them.
class VideoFrameHandoff : public std::enable_shared_from_this<VideoFrameHandoff>
{
public:
    // Event loop; none detaches.
    void setSink(QVideoSink *sink);
    QVideoSink *sink() const;
    // Any thread.
    void push(QVideoFrame frame);
    // Frames handed over since the start.
    qint64 delivered() const;

private:
    void deliver();

    mutable QMutex _mutex;
    QPointer<QVideoSink> _sink;
    QVideoFrame _pending;
    bool _posted = false;
    qint64 _delivered = 0;
};
using VideoFrameHandoffPtr = std::shared_ptr<VideoFrameHandoff>;

// A frame of planar YUV 4:2:0 in GStreamer's default layout (rows padded to 4 bytes) copied into
// a QVideoFrame; an invalid frame when the data is shorter than that layout.
QVideoFrame copyI420Frame(const uchar *data, qsizetype size, int width, int height);

} // namespace vx
