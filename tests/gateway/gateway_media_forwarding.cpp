/*
 * Passes the decoded media of each member on to the other members of the same call. forward()
 * builds an encoding bin in the receiver's pipeline, blocks its output with a probe and asks for
 * an offer through renegotiate(). That offer is made on a later turn of the event loop, where
 * nameStreams() matches its sections to the streams and marks them as offered; openOffered() then
 * unblocks the marked ones. unforward() takes the bin down but keeps the stream's entry, since its
 * section stays in later offers. The steps share the receiving Peer's list of forwards and its
 * offer flags.
 */
#define GST_USE_UNSTABLE_API
#include "gateway_media_peer.h"
#include "gateway_media_sdp.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>

// How the media server sends each member's media on to the others: a stream per member and kind,
// offered to the receiving member and sent once it took the offer.
namespace vx::gateway {

void MediaServer::onIncoming(Peer *peer, const QString &kind, const QString &channel)
{
    // A late call may come from a peer that is no longer the registered one for this member; its
    // track must not replace the current one's.
    const std::shared_ptr<Peer> held = peerOf(peer->callId, peer->member);
    if (held.get() != peer)
        return;
    // A newer track of that kind replaces the one the others get.
    if (peer->incoming.contains(kind))
        unforward(peer->callId, peer->member, kind);
    // The sections are remembered so that dropStoppedVideo() can tell this track sending again
    // from a new one.
    Peer::Incoming track { channel, true, {} };
    if (kind == QLatin1String("video"))
        track.mids = peer->videoMids;
    peer->incoming.insert(kind, track);
    for (const std::shared_ptr<Peer> &other : _peers.values()) {
        if (other->callId == peer->callId && other.get() != peer)
            forward(other, peer->member, kind, channel);
    }
}

// `sending` lists the sections that send video now. A track on section "1" is stopped by an empty
// list and resumed by a list holding "1", but not by one holding only "2". A stopped track keeps
// its entry, and with it the channel needed to resume.
void MediaServer::dropStoppedVideo(const std::shared_ptr<Peer> &peer, const QStringList &sending)
{
    auto video = peer->incoming.find(QStringLiteral("video"));
    if (video == peer->incoming.end())
        return;
    if (video->active) {
        // The track sends on what sends now (also one whose packets came before its offer).
        if (!sending.isEmpty()) {
            video->mids = sending;
            return;
        }
        video->active = false;
        trace(peer->member + QStringLiteral(" stopped its video"));
        unforward(peer->callId, peer->member, QStringLiteral("video"));
        return;
    }
    // The same section sending again brings the track back (its decoder stayed linked); a new
    // track on another section comes as a track of its own.
    const bool again = std::any_of(video->mids.cbegin(), video->mids.cend(),
                                   [&](const QString &mid) { return sending.contains(mid); });
    if (!again)
        return;
    video->active = true;
    const QString channel = video->channel;
    for (const std::shared_ptr<Peer> &other : _peers.values()) {
        if (other->callId == peer->callId && other != peer)
            forward(other, peer->member, QStringLiteral("video"), channel);
    }
}

void MediaServer::forward(const std::shared_ptr<Peer> &to, const QString &from, const QString &kind,
                          const QString &channel)
{
    const bool audio = kind == QLatin1String("audio");
    // A type is not handed out again when its stream ends, because the inactive section still
    // carries it.
    const int pt = to->nextPayloadType;
    to->nextPayloadType
        = pt == kLastPayloadType ? kFirstPayloadType : pt + 1; // beyond 30 streams types repeat
    // The lowest bit is set so that the ssrc is never 0: a drawn 0 becomes 1.
    const guint32 ssrc = QRandomGenerator::global()->generate() | 1u;
    // Payload type and ssrc have to be the same in the payloader, the capsfilter and the pad
    // request, or the section would not describe the packets sent.
    const QString rtpCaps
        = (audio ? QStringLiteral("application/x-rtp,media=audio,"
                                  "encoding-name=OPUS,payload=%1,clock-rate=48000")
                 : QStringLiteral("application/x-rtp,media=video,"
                                  "encoding-name=VP8,payload=%1,clock-rate=90000"))
              .arg(pt)
        + QStringLiteral(",ssrc=(uint)%1").arg(ssrc);
    // The inter sources pick the decoded media up by channel name, which lets it cross from one
    // pipeline to another. Each receiver gets an encoder of its own. At 15 frames a second, a key
    // frame distance of 15 means at most about one second between key frames.
    const QString description = audio
        ? QStringLiteral("interaudiosrc channel=%1 ! audioconvert ! audioresample ! "
                         "audio/x-raw,rate=48000,channels=2 ! opusenc frame-size=20 ! "
                         "rtpopuspay pt=%2 ssrc=%3 ! capsfilter caps=\"%4\"")
              .arg(channel)
              .arg(pt)
              .arg(ssrc)
              .arg(rtpCaps)
        : QStringLiteral("intervideosrc channel=%1 ! "
                         "video/x-raw,format=I420,width=320,height=240,framerate=15/1 ! "
                         "videoconvert ! vp8enc deadline=1 cpu-used=8 keyframe-max-dist=15 "
                         "target-bitrate=300000 error-resilient=1 ! rtpvp8pay pt=%2 ssrc=%3 ! "
                         "capsfilter caps=\"%4\"")
              .arg(channel)
              .arg(pt)
              .arg(ssrc)
              .arg(rtpCaps);
    GstElement *bin = parseBin(description);
    if (!bin)
        return;
    // The pipeline holds the bin from here on; the Forward only keeps a plain pointer to it.
    gst_bin_add(GST_BIN(to->pipeline), bin);
    // Requested with its caps: a pad without them takes over a transceiver the member's own
    // offer made, whose section then cannot be offered again. The caps' ssrc goes into the
    // section.
    GstCaps *caps = gst_caps_from_string(rtpCaps.toUtf8().constData());
    // The reference returned here moves into Forward::pad and is released in ~Peer(), so it
    // outlasts unforward().
    GstPad *pad = gst_element_request_pad(
        to->webrtc,
        gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(to->webrtc), "sink_%u"), nullptr,
        caps);
    gst_caps_unref(caps);
    // Not every GStreamer version has this pad property, and setting an unknown one draws a GLib
    // warning. nameStreams() writes the msid line either way.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "msid"))
        g_object_set(pad, "msid", from.toUtf8().constData(), nullptr);
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY,
                     nullptr);
        gst_object_unref(transceiver);
    }
    GstPad *out = gst_element_get_static_pad(bin, "src");
    // The probe goes on before the pads are linked and the bin starts, so not even the first
    // packet slips through. It drops buffers only: events such as the caps still reach webrtcbin,
    // and the encoder keeps running instead of blocking.
    const gulong gate = gst_pad_add_probe(
        out, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad *, GstPadProbeInfo *, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
    gst_pad_link(out, pad);
    gst_object_unref(out);
    // A bin added to a running pipeline does not start by itself.
    gst_element_sync_state_with_parent(bin);
    Peer::Forward added;
    added.from = from;
    added.kind = kind;
    added.trackId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    added.payloadType = pt;
    added.ssrc = ssrc;
    added.bin = bin;
    added.pad = pad;
    added.gate = gate;
    to->forwards.append(added);
    trace(QStringLiteral("%1 gets %2 of %3 (pt %4)").arg(to->member, kind, from).arg(pt));
    // The track id is the one nameStreams() puts into the msid line, so the member can match this
    // event to the section.
    const Json event = { { "type", "onTrack" },
                         { "data",
                           { { "streamId", from.toStdString() },
                             { "trackId", added.trackId.toStdString() },
                             { "trackKind", kind.toStdString() } } } };
    to->sendOnChannel(QString::fromStdString(event.dump()));
    renegotiate(to);
}

// Skips streams that no offer has named yet, that are already open (gate 0) or whose bin is gone,
// so repeated calls do no harm.
void MediaServer::openOffered(const std::shared_ptr<Peer> &peer)
{
    for (Peer::Forward &forward : peer->forwards) {
        if (!forward.offered || !forward.gate || !forward.bin)
            continue;
        GstPad *out = gst_element_get_static_pad(forward.bin, "src");
        // Zeroing the gate marks the stream as open and keeps the probe from being removed twice.
        gst_pad_remove_probe(out, std::exchange(forward.gate, 0));
        // The member's decoder starts on a key frame at once, not at the next planned one.
        if (forward.kind == QLatin1String("video"))
            gst_pad_send_event(
                out,
                gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM,
                                     gst_structure_new("GstForceKeyUnit", "all-headers",
                                                       G_TYPE_BOOLEAN, TRUE, nullptr)));
        gst_object_unref(out);
        trace(QStringLiteral("%1 receives %2 of %3").arg(peer->member, forward.kind, forward.from));
    }
}

// An empty `kind` stops both audio and video. The entry stays in the list, as nameStreams() still
// needs its payload type to find the section.
void MediaServer::unforward(const QString &callId, const QString &from, const QString &kind)
{
    for (const std::shared_ptr<Peer> &peer : _peers.values()) {
        if (peer->callId != callId || peer->member == from)
            continue;
        bool changed = false;
        for (Peer::Forward &forward : peer->forwards) {
            if (!forward.active || forward.from != from
                || (!kind.isEmpty() && forward.kind != kind))
                continue;
            forward.active = false;
            changed = true;
            // The section stays, inactive: webrtcbin cannot take a section out.
            GstWebRTCRTPTransceiver *transceiver = nullptr;
            g_object_get(forward.pad, "transceiver", &transceiver, nullptr);
            if (transceiver) {
                g_object_set(transceiver, "direction",
                             GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE, nullptr);
                gst_object_unref(transceiver);
            }
            GstPad *out = gst_element_get_static_pad(forward.bin, "src");
            // The bin must reach the NULL state before it is removed: that stops its streaming
            // threads, and an element may not be freed while running.
            gst_pad_unlink(out, forward.pad);
            gst_object_unref(out);
            gst_element_set_state(forward.bin, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(peer->pipeline), forward.bin);
            // Removal may have freed the bin; the null pointer also makes openOffered() pass over
            // this entry.
            forward.bin = nullptr;
            const Json event = { { "type", "onRemoveTrack" },
                                 { "data",
                                   { { "streamId", from.toStdString() },
                                     { "trackId", forward.trackId.toStdString() },
                                     { "trackKind", forward.kind.toStdString() } } } };
            peer->sendOnChannel(QString::fromStdString(event.dump()));
        }
        // One request per receiver is enough, however many of its streams ended.
        if (changed)
            renegotiate(peer);
    }
}

// offerWanted records that the streams changed, offerScheduled that a timer is already pending.
// Forwarding audio and video in one go calls this twice but starts one timer.
void MediaServer::renegotiate(const std::shared_ptr<Peer> &peer)
{
    peer->offerWanted = true;
    if (peer->offerScheduled)
        return;
    peer->offerScheduled = true;
    // On the next turn: the reply that changed the streams goes out first, and several changes
    // make one offer.
    const std::weak_ptr<Peer> weak = peer;
    // The weak pointer keeps the timer from prolonging the peer's life, and with `context` as its
    // receiver the timer is dropped when the peer is destroyed.
    QTimer::singleShot(0, &peer->context, [this, weak] {
        const std::shared_ptr<Peer> p = weak.lock();
        if (!p || p->closed)
            return;
        // Cleared before the early return below, so that a later call can schedule a new attempt.
        p->offerScheduled = false;
        GstWebRTCSignalingState state = GST_WEBRTC_SIGNALING_STATE_STABLE;
        g_object_get(p->webrtc, "signaling-state", &state, nullptr);
        // Only one exchange may run at a time. offerWanted is still true on this path and so keeps
        // the request on record.
        if (p->offering || state != GST_WEBRTC_SIGNALING_STATE_STABLE) {
            trace(QStringLiteral("%1: offer waits (state %2)").arg(p->member).arg(int(state)));
            return; // offered again once the pending exchange is done
        }
        p->offerWanted = false;
        const std::optional<QString> offer = describeLocal(p->webrtc, "create-offer", "offer");
        if (!offer) {
            trace(p->member + QStringLiteral(": no offer made"));
            return;
        }
        p->offering = true;
        const QString named = nameStreams(*p, *offer, true);
        trace(QStringLiteral("%1: offered\n%2").arg(p->member, named));
        _send(p->member, "RTC_OFFER", named);
    });
}

// Rewrites the session description section by section and returns it whole; sections that belong
// to no forwarded stream pass unchanged. Only with `offer` set are streams marked for
// openOffered().
QString MediaServer::nameStreams(Peer &peer, const QString &sdp, bool offer)
{
    // Each stream the media server sends is named by its member (the member's server id), in
    // the section and by its ssrc (which webrtcbin reads with a cname).
    QStringList session;
    QList<QStringList> sections = mediaSections(sdp, &session);
    for (QStringList &section : sections) {
        // Only a media line with a single format can match: "m=video 9 UDP/TLS/RTP/SAVPF 98"
        // splits into four parts, the last being the payload type. A data channel's line ends in a
        // word, which reads as 0 and matches no stream.
        const QStringList m = section.first().split(QLatin1Char(' '));
        Peer::Forward *found = nullptr;
        for (Peer::Forward &forward : peer.forwards) {
            if (m.size() == 4 && m[3].toInt() == forward.payloadType)
                found = &forward;
        }
        if (!found)
            continue;
        Peer::Forward &forward = *found;
        if (offer)
            forward.offered = true;
        const QString ssrc = QStringLiteral("a=ssrc:%1 ").arg(forward.ssrc);
        // Existing msid and ssrc lines go first, or the section would name its stream twice.
        section.removeIf([](const QString &line) {
            return line.startsWith(QLatin1String("a=msid:"))
                || line.startsWith(QLatin1String("a=ssrc:"));
        });
        const QString track = forward.from + QLatin1Char(' ') + forward.trackId;
        const qsizetype mid = section.indexOf(QRegularExpression(QStringLiteral("^a=mid:.*")));
        // The line goes right after "a=mid:", or to the end of the section if there is none.
        section.insert(mid < 0 ? section.size() : mid + 1, QStringLiteral("a=msid:") + track);
        // A stopped stream sends no packets, so its section keeps the msid but names no ssrc.
        if (forward.active) {
            section.append(ssrc + QStringLiteral("cname:vx-media-") + forward.from);
            section.append(ssrc + QStringLiteral("msid:") + track);
        }
    }
    QStringList lines = session;
    for (const QStringList &section : std::as_const(sections))
        lines += section;
    // SDP ends every line with CRLF, the last one too, which join() alone would leave out.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace vx::gateway
