/*
 * Turns a media pad of webrtcbin into a track that can be played, shown and counted. On a
 * GStreamer thread, linkDecoder builds the decoder, finds the track's section and stream id with
 * sectionOf and remoteMsid, and posts to onPadAdded on the main thread. From there attach puts the
 * track into its stream and calls the handlers. followRemoteDirections later compares each entry
 * of `received` with the remote description and moves its track out or back in. `received` and
 * `remoteStreams` are used on the main thread alone, while `remoteTracks` is guarded by
 * tracksMutex.
 */
#define GST_USE_UNSTABLE_API
#include "rtc/gst/gst_peer_connection_shared.h"

// The received side of a peer connection: each remote track's decoder, the stream the remote
// description names for it, and its leaving and rejoining that stream as its section stops and
// starts sending.
namespace vx::gst {

namespace {

// Whether the section lists the payload type among its formats.
bool carries(const GstSDPMedia *media, int payload)
{
    for (guint f = 0; f < gst_sdp_media_formats_len(media); ++f) {
        // Formats are text, so "97" becomes 97; a name such as webrtc-datachannel converts to 0
        // and matches no dynamic payload type (96 to 127).
        if (QByteArray(gst_sdp_media_get_format(media, f)).toInt() == payload)
            return true;
    }
    return false;
}

} // namespace

void PeerConnectionImpl::Shared::onPadAdded(std::shared_ptr<RemoteTrack> track, QString streamId,
                                            guint mline)
{
    // The call was queued from a GStreamer thread, so the connection may have closed in between;
    // no handler hears of the track then.
    if (closed)
        return;
    Received entry { std::move(track), std::move(streamId), mline, false };
    // A section the remote side stopped before its first packets got here stays out.
    if (remoteSends(mline).value_or(true))
        attach(entry);
    // Kept even when not attached, with `live` false, so that followRemoteDirections can attach it
    // once its section sends.
    received.append(std::move(entry));
}

void PeerConnectionImpl::Shared::attach(Received &entry)
{
    entry.live = true;
    // The first track with this id creates an empty entry, filled just below; later tracks with
    // the same id join the same stream.
    StreamPtr &stream = remoteStreams[entry.streamId];
    const bool added = !stream;
    if (added)
        stream = std::make_shared<Stream>(entry.streamId);
    // The track is in the stream before a handler runs, so a handler that lists the stream's
    // tracks finds it.
    stream->addTrack(entry.track);
    if (handlers.onTrack)
        handlers.onTrack(RtcTrackEvent { entry.track, { stream } });
    if (added && handlers.onAddStream)
        handlers.onAddStream(stream);
}

void PeerConnectionImpl::Shared::followRemoteDirections()
{
    for (Received &entry : received) {
        // An unknown direction keeps the present state. Only a change acts: a section going from
        // sendrecv to recvonly turns `live` from true to false and removes the track once, and
        // applying the same description again does nothing.
        const bool live = remoteSends(entry.mline).value_or(entry.live);
        if (live == entry.live)
            continue;
        if (live) {
            attach(entry);
        } else {
            entry.live = false;
            // The stream stays in `remoteStreams` even when empty, so a returning track finds the
            // same object and onAddStream is not called again.
            if (const StreamPtr stream = remoteStreams.value(entry.streamId))
                stream->removeTrack(entry.track);
        }
    }
}

std::optional<bool> PeerConnectionImpl::Shared::remoteSends(guint mline) const
{
    GstWebRTCSessionDescription *remote = nullptr;
    g_object_get(webrtc, "remote-description", &remote, nullptr);
    if (!remote)
        return std::nullopt;
    std::optional<bool> sends;
    // An mline of G_MAXUINT, for no known section, fails this test too and leaves the answer
    // unset.
    if (mline < gst_sdp_message_medias_len(remote->sdp)) {
        const GstSDPMedia *media = gst_sdp_message_get_media(remote->sdp, mline);
        // Port 0 rejects a section, except with bundle-only, where the media travels on the
        // bundle's transport.
        const bool rejected = gst_sdp_media_get_port(media) == 0
            && !gst_sdp_media_get_attribute_val(media, "bundle-only");
        // A section without a direction attribute counts as sendrecv, so port 9 alone gives true,
        // and port 9 with recvonly gives false.
        sends = !rejected && !gst_sdp_media_get_attribute_val(media, "recvonly")
            && !gst_sdp_media_get_attribute_val(media, "inactive");
    }
    gst_webrtc_session_description_free(remote);
    return sends;
}

void PeerConnectionImpl::Shared::linkDecoder(GstPad *pad)
{
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure *s = gst_caps_get_structure(caps, 0);
    const QString media = QString::fromUtf8(gst_structure_get_string(s, "media"));
    gint payload = 0;
    gint clockRate = 0;
    gst_structure_get_int(s, "payload", &payload);
    gst_structure_get_int(s, "clock-rate", &clockRate);
    // The received codec, fixed, heads the decoder: webrtcbin offers a receive-only section
    // again with the caps its pad's peer takes, and a depayloader's ranges make none (the
    // next offer would fail).
    const QString received
        = QStringLiteral("capsfilter caps=\"application/x-rtp,media=%1,encoding-name=%2,"
                         "payload=%3,clock-rate=%4\" ! ")
              .arg(media, QString::fromUtf8(gst_structure_get_string(s, "encoding-name")))
              .arg(payload)
              .arg(clockRate);
    // The strings read from `s` belong to the caps, so these are released only after the text is
    // copied into `received`.
    gst_caps_unref(caps);
    const bool audio = media == QStringLiteral("audio");
    // The level element stands before the volume, so muting a track changes neither its measured
    // level nor its frame count. The interval is in nanoseconds: 100000000 makes ten level
    // messages a second.
    const QString description = received
        + (audio ? QStringLiteral("rtpopusdepay ! opusdec ! audioconvert ! audioresample ! "
                                  "level name=level interval=100000000 ! volume name=volume")
                 : QStringLiteral("rtpvp8depay ! vp8dec ! videoconvert ! "
                                  "video/x-raw,format=I420 ! "
                                  "fakesink name=frames signal-handoffs=true sync=false"));
    GError *error = nullptr;
    GstElement *bin
        = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!bin) {
        g_clear_error(&error);
        return;
    }
    gchar *msid = nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "msid"))
        g_object_get(pad, "msid", &msid, nullptr);
    const guint mline = sectionOf(pad, payload);
    QString streamId = msid && *msid ? QString::fromUtf8(msid) : remoteMsid(mline, payload);
    g_free(msid);
    if (streamId.isEmpty())
        streamId = QStringLiteral("remote");

    GstElement *volume = audio ? gst_bin_get_by_name(GST_BIN(bin), "volume") : nullptr;
    auto track = std::make_shared<RemoteTrack>(
        newId(), audio ? QStringLiteral("audio") : QStringLiteral("video"), volume);
    {
        // The list holds a reference to the track; the raw pointers given below to the level
        // element, the probe and the handoff signal hold none.
        QMutexLocker lock(&tracksMutex);
        remoteTracks.append(track);
    }
    gst_bin_add(GST_BIN(pipeline), bin);
    if (audio) {
        GstElement *level = gst_bin_get_by_name(GST_BIN(bin), "level");
        g_object_set_data(G_OBJECT(level), "vx-track", track.get());
        // Decoded audio buffers count as the track's frames.
        GstPad *decoded = gst_element_get_static_pad(level, "src");
        gst_pad_add_probe(
            decoded, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad *, GstPadProbeInfo *, gpointer data) {
                static_cast<RemoteTrack *>(data)->addFrame();
                return GST_PAD_PROBE_OK;
            },
            track.get(), nullptr);
        gst_object_unref(decoded);
        gst_object_unref(level);
        GstElement *sink = nullptr;
        // With sync on, the test sink consumes audio at playing speed, as a real device would. A
        // chosen device that yields no element falls back to autoaudiosink.
        if (options.testSinks) {
            sink = gst_element_factory_make("fakesink", nullptr);
            g_object_set(sink, "sync", TRUE, nullptr);
        } else if (options.audioOutput) {
            sink = gst_device_create_element(options.audioOutput, nullptr);
        }
        if (!sink)
            sink = gst_element_factory_make("autoaudiosink", nullptr);
        gst_bin_add(GST_BIN(pipeline), sink);
        gst_element_link(bin, sink);
        gst_element_sync_state_with_parent(sink);
        gst_object_unref(volume);
    } else {
        GstElement *frames = gst_bin_get_by_name(GST_BIN(bin), "frames");
        g_signal_connect(
            frames, "handoff",
            G_CALLBACK(+[](GstElement *, GstBuffer *buffer, GstPad *pad, gpointer data) {
                auto *remote = static_cast<RemoteTrack *>(data);
                // Counted before the sink is looked at, so Renderer::frameCount advances even
                // while no tile shows the track.
                remote->addFrame();
                // Decoded frames reach a shown tile; none is copied while nobody looks.
                const VideoFrameHandoffPtr output = remote->frameOutput();
                if (!output || !output->sink())
                    return;
                GstCaps *caps = gst_pad_get_current_caps(pad);
                if (!caps)
                    return;
                gint width = 0;
                gint height = 0;
                const GstStructure *s = gst_caps_get_structure(caps, 0);
                gst_structure_get_int(s, "width", &width);
                gst_structure_get_int(s, "height", &height);
                gst_caps_unref(caps);
                GstMapInfo map;
                if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    output->push(copyI420Frame(map.data, qsizetype(map.size), width, height));
                    gst_buffer_unmap(buffer, &map);
                }
            }),
            track.get());
        gst_object_unref(frames);
    }
    // The bin takes the pipeline's state before the pad is linked, because an element that is not
    // yet running refuses buffers.
    gst_element_sync_state_with_parent(bin);
    GstPad *sinkPad = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    // The captured `track` stays alive until the main thread runs the call; Qt drops the call if
    // `context` is destroyed first.
    post(&context, [this, track, streamId, mline] { onPadAdded(track, streamId, mline); });
}

guint PeerConnectionImpl::Shared::sectionOf(GstPad *pad, int payload) const
{
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    guint mline = G_MAXUINT;
    if (transceiver) {
        g_object_get(transceiver, "mlineindex", &mline, nullptr);
        gst_object_unref(transceiver);
    }
    GstWebRTCSessionDescription *remote = nullptr;
    g_object_get(webrtc, "remote-description", &remote, nullptr);
    if (!remote)
        return mline;
    const guint count = gst_sdp_message_medias_len(remote->sdp);
    // With section 0 listing 96 and section 1 listing 97, a pad of section 0 that carries payload
    // 97 gets section 1. If no section lists the payload, the transceiver's own index stands, or
    // G_MAXUINT without one.
    if (mline >= count || !carries(gst_sdp_message_get_media(remote->sdp, mline), payload)) {
        for (guint i = 0; i < count; ++i) {
            if (carries(gst_sdp_message_get_media(remote->sdp, i), payload)) {
                mline = i;
                break;
            }
        }
    }
    gst_webrtc_session_description_free(remote);
    return mline;
}

QString PeerConnectionImpl::Shared::remoteMsid(guint mline, int payload) const
{
    GstWebRTCSessionDescription *remote = nullptr;
    g_object_get(webrtc, "remote-description", &remote, nullptr);
    if (!remote)
        return {};
    // The value is "stream track", so "s1 t1" gives "s1"; a missing attribute gives an empty id,
    // which starts the search below.
    const auto msidOf = [](const GstSDPMedia *media) {
        return QString::fromUtf8(gst_sdp_media_get_attribute_val(media, "msid"))
            .section(QLatin1Char(' '), 0, 0);
    };
    QString id;
    const guint count = gst_sdp_message_medias_len(remote->sdp);
    if (mline < count)
        id = msidOf(gst_sdp_message_get_media(remote->sdp, mline));
    for (guint i = 0; id.isEmpty() && i < count; ++i) {
        const GstSDPMedia *media = gst_sdp_message_get_media(remote->sdp, i);
        if (carries(media, payload))
            id = msidOf(media);
    }
    gst_webrtc_session_description_free(remote);
    return id;
}

} // namespace vx::gst
