#pragma once

#include "gateway_media_server.h"

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <QHash>
#include <QObject>
#include <QStringList>

#include <atomic>

namespace vx::gateway {

// The first free payload type of the media server's own streams; the members' own sections use
// 96 and 97, and every stream of one bundle needs a type of its own to be told apart.
constexpr int kFirstPayloadType = 98;
constexpr int kLastPayloadType = 127;

int nextPeerSerial();

// A bin of that description, its unlinked ends made its ghost pads; null when it does not parse.
GstElement *parseBin(const QString &description);

// One member's peer connection on the media server: its webrtcbin, what the member sends and
// what it is sent of the others.
struct MediaServer::Peer
{
    struct Incoming
    {
        QString channel;
        bool active = true;
        // Video: the sections that sent video when the track came (empty: not known yet).
        QStringList mids;
    };
    struct Forward
    {
        QString from;
        QString kind;
        QString trackId;
        // Its own payload type, which finds its section in an offer.
        int payloadType = 0;
        // Named in the section, so that the member's webrtcbin finds the section of the
        // stream's packets on the bundled transport.
        guint32 ssrc = 0;
        GstElement *bin = nullptr;
        GstPad *pad = nullptr;
        bool active = true;
        // Its packets are dropped until the member took an offer naming it: a stream whose
        // section the member does not know yet lands on another section for good.
        gulong gate = 0;
        bool offered = false;
    };

    QObject context;
    QString callId;
    QString member;
    int serial = nextPeerSerial();
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    bool usesTurn = false;
    bool closed = false;
    QString ufrag;
    // Main thread: the member's media by kind, as the channel it is decoded into.
    QHash<QString, Incoming> incoming;
    // The sections of the member's last offer that send video.
    QStringList videoMids;
    QList<Forward> forwards;
    int nextPayloadType = kFirstPayloadType;
    bool offering = false;
    bool offerWanted = false;
    bool offerScheduled = false;
    GstWebRTCDataChannel *channel = nullptr;
    QStringList channelQueue;
    // Streaming threads.
    std::atomic<int> decoders { 0 };
    std::atomic<qint64> audioBuffers { 0 };
    std::atomic<qint64> videoFrames { 0 };

    ~Peer()
    {
        if (channel)
            gst_object_unref(channel);
        for (const Forward &forward : std::as_const(forwards)) {
            if (forward.pad)
                gst_object_unref(forward.pad);
        }
        if (pipeline)
            gst_object_unref(pipeline);
    }

    void sendOnChannel(const QString &text)
    {
        GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING;
        if (channel)
            g_object_get(channel, "ready-state", &state, nullptr);
        if (state != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) {
            channelQueue.append(text);
            return;
        }
        g_signal_emit_by_name(channel, "send-string", text.toUtf8().constData());
    }
    void flushChannel()
    {
        for (const QString &text : std::exchange(channelQueue, {}))
            sendOnChannel(text);
    }

    // A GStreamer thread: a new track of the member, decoded into an inter channel.
    void linkDecoder(GstPad *pad, MediaServer *server);
};

} // namespace vx::gateway
