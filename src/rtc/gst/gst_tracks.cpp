/*
 * Provides the tracks, streams and renderer that the GStreamer peer connection works with. A
 * LocalTrack builds its source and encoder in buildSender and keeps one element of them, the
 * control, through which enabling and stopping act. A Stream owns one frame hand-off and gives it
 * to each video track added, so captured or decoded frames reach the sink that a Renderer sets on
 * that hand-off. A video track should therefore join its stream before buildSender runs, which
 * reads the hand-off once.
 */
#include "rtc/gst/gst_tracks.h"

#include "rtc/gst/gst_dtmf_sender.h"

#include <QCoreApplication>
#include <QUuid>

namespace vx::gst {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void post(QObject *context, std::function<void()> f)
{
    // The queued connection makes `f` run later from the event loop, even when the caller is
    // already on that thread. A null context means the application object.
    QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(), std::move(f),
                              Qt::QueuedConnection);
}

namespace {

GstElement *sourceElement(const SourceSpec &spec)
{
    const bool audio = spec.kind == QStringLiteral("audio");
    // The first match wins: test source, then device, then screen, then the system's default.
    if (spec.test) {
        GstElement *src
            = gst_element_factory_make(audio ? "audiotestsrc" : "videotestsrc", nullptr);
        g_object_set(src, "is-live", TRUE, nullptr);
        if (audio)
            g_object_set(src, "wave", 0 /* sine */, "volume", 0.4, nullptr);
        else // A moving ball whose picture inverts each second: live video shows plainly.
            g_object_set(src, "pattern", 18 /* ball */, "flip", TRUE, nullptr);
        return src;
    }
    if (spec.device)
        return gst_device_create_element(spec.device, nullptr);
    if (!spec.screenSource.isEmpty()) {
        GstElement *src = gst_element_factory_make("ximagesrc", nullptr);
        if (!src)
            return nullptr;
        g_object_set(src, "use-damage", FALSE, nullptr);
        // Both prefixes are seven characters long, so "window:4194307" gives xid 4194307 and
        // "screen:1" gives screen-num 1.
        if (spec.screenSource.startsWith(QStringLiteral("window:")))
            g_object_set(src, "xid", spec.screenSource.mid(7).toULongLong(), nullptr);
        else if (spec.screenSource.startsWith(QStringLiteral("screen:")))
            g_object_set(src, "screen-num", spec.screenSource.mid(7).toUInt(), nullptr);
        return src;
    }
    return gst_element_factory_make(audio ? "autoaudiosrc" : "autovideosrc", nullptr);
}

} // namespace

LocalTrack::LocalTrack(SourceSpec spec)
    : _id(newId())
    , _spec(std::move(spec))
{
}

LocalTrack::~LocalTrack()
{
    detached();
    if (_spec.device)
        gst_object_unref(_spec.device);
}

GstCaps *LocalTrack::rtpCaps() const
{
    // The payload types must stay equal to those set on the payloaders in buildSender: 96 for
    // audio, 97 for video.
    return gst_caps_from_string(
        _spec.kind == QStringLiteral("audio")
            ? "application/x-rtp,media=audio,encoding-name=OPUS,payload=96,clock-rate=48000"
            : "application/x-rtp,media=video,encoding-name=VP8,payload=97,clock-rate=90000");
}

GstElement *LocalTrack::buildSender()
{
    GstElement *src = sourceElement(_spec);
    if (!src)
        return nullptr;
    QString tail;
    if (_spec.kind == QStringLiteral("audio")) {
        // The volume sits before the encoder, so a muted track still sends packets, with silence
        // in them. A frame size of 20 ms makes 50 packets a second. The chain ends at the mux by
        // name, which is where the encoded audio enters it.
        tail = dtmfMuxDescription()
            + QStringLiteral("audioconvert ! audioresample ! volume name=control ! "
                             "opusenc frame-size=20 ! rtpopuspay pt=96 ! capsfilter caps=\""
                             "application/x-rtp,media=audio,encoding-name=OPUS,payload=96\" ! "
                             "dtmfmux.sink_0");
    } else {
        // The frame rate fills %3 twice: 25 gives 25/1 and a key frame at least every 25 frames,
        // about one second. A rate of 0 or less becomes 1, since 0/1 would mean a variable rate.
        tail = QStringLiteral("videoconvert ! videoscale ! videorate ! "
                              "video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1 ! "
                              "videobalance name=control ! "
                              "vp8enc deadline=1 cpu-used=8 keyframe-max-dist=%3 "
                              "target-bitrate=600000 error-resilient=1 ! rtpvp8pay pt=97 ! "
                              "capsfilter caps=\"application/x-rtp,media=video,"
                              "encoding-name=VP8,payload=97\"")
                   .arg(_spec.width)
                   .arg(_spec.height)
                   .arg(qMax(1, _spec.frameRate));
    }
    GError *error = nullptr;
    GstElement *encode = gst_parse_bin_from_description(tail.toUtf8().constData(), TRUE, &error);
    if (!encode) {
        g_clear_error(&error);
        // No bin has taken the source yet, so it must be released here.
        gst_object_unref(src);
        return nullptr;
    }
    GstElement *bin = gst_bin_new(nullptr);
    if (_spec.kind == QStringLiteral("audio"))
        holdCodecCaps(encode);
    gst_bin_add_many(GST_BIN(bin), src, encode, nullptr);
    gst_element_link(src, encode);
    GstPad *out = gst_element_get_static_pad(encode, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
    gst_object_unref(out);
    GstElement *control = gst_bin_get_by_name(GST_BIN(encode), "control");
    // This also applies the current enabled state, so a track disabled before it is sent starts
    // out silent or black.
    attached(control);
    if (_spec.kind != QStringLiteral("audio")) {
        if (VideoFrameHandoffPtr output = frameOutput()) {
            // The own tile shows what is sent: the scaled frames before the encoder. The probe
            // holds its own reference, as the pipeline may outlive this track.
            struct Preview
            {
                VideoFrameHandoffPtr output;
                int width;
                int height;
            };
            // The tap is behind the videobalance, so a disabled track looks black in the own tile
            // as well. The caps filter before it fixes the size, so the probe can use the spec's
            // width and height.
            GstPad *scaled = gst_element_get_static_pad(control, "src");
            gst_pad_add_probe(
                scaled, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad *, GstPadProbeInfo *info, gpointer data) {
                    const auto *preview = static_cast<Preview *>(data);
                    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                    GstMapInfo map;
                    if (preview->output->sink() && buffer
                        && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                        preview->output->push(copyI420Frame(map.data, qsizetype(map.size),
                                                            preview->width, preview->height));
                        gst_buffer_unmap(buffer, &map);
                    }
                    return GST_PAD_PROBE_OK;
                },
                new Preview { std::move(output), _spec.width, _spec.height },
                [](gpointer data) { delete static_cast<Preview *>(data); });
            gst_object_unref(scaled);
        }
    }
    gst_object_unref(control);
    return bin;
}

void LocalTrack::attached(GstElement *control)
{
    // Dropping the old reference first is fine even for the same element, as the caller holds its
    // own during the call.
    detached();
    _control = GST_ELEMENT(gst_object_ref(control));
    applyEnabled();
}

void LocalTrack::detached()
{
    if (_control)
        gst_object_unref(_control);
    _control = nullptr;
}

void LocalTrack::setEnabled(bool enabled)
{
    _enabled = enabled;
    applyEnabled();
}

void LocalTrack::stop()
{
    // Stopping takes the same path as disabling: a sender already built goes on with silence or
    // black.
    _stopped = true;
    _enabled = false;
    applyEnabled();
}

void LocalTrack::applyEnabled()
{
    if (!_control)
        return;
    // Contrast 0, brightness -1 and saturation 0 leave an even black picture; 1, 0 and 1 pass it
    // through unchanged.
    if (_spec.kind == QStringLiteral("audio"))
        g_object_set(_control, "mute", !_enabled, nullptr);
    else
        g_object_set(_control, "contrast", _enabled ? 1.0 : 0.0, "brightness",
                     _enabled ? 0.0 : -1.0, "saturation", _enabled ? 1.0 : 0.0, nullptr);
}

RemoteTrack::RemoteTrack(QString id, QString kind, GstElement *volume)
    : _id(std::move(id))
    , _kind(std::move(kind))
    , _volume(volume ? GST_ELEMENT(gst_object_ref(volume)) : nullptr)
{
}

RemoteTrack::~RemoteTrack()
{
    if (_volume)
        gst_object_unref(_volume);
}

void RemoteTrack::setEnabled(bool enabled)
{
    _enabled = enabled;
    // Video tracks have no volume element, so for them only the flag changes.
    if (_volume)
        g_object_set(_volume, "mute", !enabled, nullptr);
}

Stream::Stream(QString id)
    : _id(std::move(id))
{
}

QList<TrackPtr> Stream::tracks() const
{
    QMutexLocker lock(&_mutex);
    return _tracks;
}

void Stream::addTrack(TrackPtr track)
{
    // Audio tracks get no hand-off. All video tracks of a stream share the same one.
    if (track && track->kind() == QStringLiteral("video")) {
        if (auto local = std::dynamic_pointer_cast<LocalTrack>(track))
            local->setFrameOutput(_frames);
        else if (auto remote = std::dynamic_pointer_cast<RemoteTrack>(track))
            remote->setFrameOutput(_frames);
    }
    QMutexLocker lock(&_mutex);
    if (!_tracks.contains(track))
        _tracks.append(std::move(track));
}

void Stream::removeTrack(const TrackPtr &track)
{
    QMutexLocker lock(&_mutex);
    _tracks.removeAll(track);
}

void Stream::dispose()
{
    // tracks() returns a copy made under the lock, so the lock is not held while stopping. Remote
    // tracks are left as they are.
    for (const TrackPtr &track : tracks()) {
        if (auto local = std::dynamic_pointer_cast<LocalTrack>(track))
            local->stop();
    }
}

void Renderer::setStream(StreamPtr stream)
{
    // The old stream's sink is cleared only if it is still this renderer's; another renderer may
    // have set its own since.
    if (auto old = std::dynamic_pointer_cast<Stream>(_stream);
        old && old->frames()->sink() == _sink)
        old->frames()->setSink(nullptr);
    _stream = std::move(stream);
    attachSink();
    // frameCount subtracts `_base`, so it must be 0 while the new start is read. With an old base
    // of 50 and a track at 120 frames, the new base is 120 rather than 70, and at 150 frames the
    // count is 30.
    _base = 0;
    _base = frameCount();
}

void Renderer::setVideoSink(QVideoSink *sink)
{
    _sink = sink;
    attachSink();
}

void Renderer::attachSink()
{
    if (auto stream = std::dynamic_pointer_cast<Stream>(_stream))
        stream->frames()->setSink(_sink);
}

void LocalTrack::setFrameOutput(VideoFrameHandoffPtr output)
{
    QMutexLocker lock(&_outputMutex);
    _output = std::move(output);
}

VideoFrameHandoffPtr LocalTrack::frameOutput() const
{
    QMutexLocker lock(&_outputMutex);
    return _output;
}

void RemoteTrack::setFrameOutput(VideoFrameHandoffPtr output)
{
    QMutexLocker lock(&_outputMutex);
    _output = std::move(output);
}

VideoFrameHandoffPtr RemoteTrack::frameOutput() const
{
    // Streaming threads read this while the main thread may replace it; the returned copy keeps
    // the hand-off alive for the frame in progress.
    QMutexLocker lock(&_outputMutex);
    return _output;
}

qint64 Renderer::frameCount() const
{
    if (!_stream)
        return 0;
    // Only a remote track has a counter, so a stream of local tracks yields 0.
    for (const TrackPtr &track : _stream->videoTracks()) {
        if (auto remote = std::dynamic_pointer_cast<RemoteTrack>(track))
            return remote->frames() - _base;
    }
    return 0;
}

} // namespace vx::gst
