#pragma once

#include "rtc/media/media_engine.h"
#include "rtc/video_frame_handoff.h"

#include <gst/gst.h>

#include <QMutex>
#include <QPointer>
#include <QVideoSink>

#include <atomic>
#include <functional>

namespace vx::gst {

// Where a local track's media comes from, built anew for each peer connection it is sent on.
struct SourceSpec
{
    // "audio" or "video".
    QString kind;
    // A device of the monitor (owned reference), or none for the default or test source.
    GstDevice *device = nullptr;
    bool test = false;
    // For screen capture: ximagesrc's window id or screen number, as "window:ID" / "screen:N".
    QString screenSource;
    int width = 640;
    int height = 480;
    int frameRate = 25;
};

// A local camera, microphone or screen track.
class LocalTrack : public MediaStreamTrack
{
public:
    explicit LocalTrack(SourceSpec spec);
    ~LocalTrack() override;

    QString id() const override { return _id; }
    QString kind() const override { return _spec.kind; }
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;
    void stop() override;
    bool stopped() const { return _stopped; }

    // The source and encoder of this track, ending in RTP of its codec; `control` becomes the
    // element that silences or blackens it.
    GstElement *buildSender();
    // The RTP caps the sender ends in (owned by the caller).
    GstCaps *rtpCaps() const;
    void attached(GstElement *control);
    void detached();
    // Where the captured frames of a video track go (its stream's hand-off).
    void setFrameOutput(VideoFrameHandoffPtr output);
    VideoFrameHandoffPtr frameOutput() const;

private:
    void applyEnabled();
    mutable QMutex _outputMutex;
    VideoFrameHandoffPtr _output;

    QString _id;
    SourceSpec _spec;
    bool _enabled = true;
    bool _stopped = false;
    GstElement *_control = nullptr;
};

// A received track; its counters are written on streaming threads.
class RemoteTrack : public MediaStreamTrack
{
public:
    RemoteTrack(QString id, QString kind, GstElement *volume);
    ~RemoteTrack() override;

    QString id() const override { return _id; }
    QString kind() const override { return _kind; }
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;
    void stop() override { setEnabled(false); }

    void addFrame() { ++_frames; }
    qint64 frames() const { return _frames; }
    // The peak of the last level interval, 0 to 1.
    void setLevel(double level) { _level = level; }
    double level() const { return _level; }
    bool hasLevel() const { return _hasLevel; }
    void markLevel() { _hasLevel = true; }
    // Where the decoded frames of a video track go (its stream's hand-off); streaming threads
    // read it.
    void setFrameOutput(VideoFrameHandoffPtr output);
    VideoFrameHandoffPtr frameOutput() const;

private:
    mutable QMutex _outputMutex;
    VideoFrameHandoffPtr _output;
    QString _id;
    QString _kind;
    bool _enabled = true;
    GstElement *_volume;
    std::atomic<qint64> _frames { 0 };
    std::atomic<double> _level { 0 };
    std::atomic<bool> _hasLevel { false };
};

class Stream : public MediaStream
{
public:
    explicit Stream(QString id);
    QString id() const override { return _id; }
    QList<TrackPtr> tracks() const override;
    void addTrack(TrackPtr track) override;
    void removeTrack(const TrackPtr &track) override;
    void dispose() override;
    // The frames of its video tracks.
    const VideoFrameHandoffPtr &frames() const { return _frames; }

private:
    QString _id;
    mutable QMutex _mutex;
    QList<TrackPtr> _tracks;
    VideoFrameHandoffPtr _frames = std::make_shared<VideoFrameHandoff>();
};

// Counts the frames of the stream's first video track since it was set.
class Renderer : public VideoRenderer
{
public:
    void initialize() override { }
    void setStream(StreamPtr stream) override;
    StreamPtr stream() const override { return _stream; }
    qint64 frameCount() const override;
    void dispose() override { setStream(nullptr); }
    void setVideoSink(QVideoSink *sink) override;

private:
    void attachSink();
    StreamPtr _stream;
    QPointer<QVideoSink> _sink;
    qint64 _base = 0;
};

// A new random id.
QString newId();
// Runs `f` on the program's event loop.
void post(QObject *context, std::function<void()> f);

} // namespace vx::gst
