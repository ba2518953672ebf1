#pragma once

// What the parts of a peer connection share: its pipeline and webrtcbin, the senders, the
// received tracks and the data channels. Only the peer connection's own files include it.
#include "rtc/gst/gst_data_channel.h"
#include "rtc/gst/gst_dtmf_sender.h"
#include "rtc/gst/gst_peer_connection.h"

#include <gst/sdp/sdp.h>

#include <QHash>
#include <QMutex>

#include <optional>

namespace vx::gst {

// A track sent on the connection: its encoder bin, the webrtcbin sink pad it feeds and, for
// audio, its telephone-event sender.
class SenderImpl : public RtpSender
{
public:
    TrackPtr track() const override { return trackRef; }
    DtmfSenderPtr dtmf() const override { return dtmfSender; }
    TrackPtr trackRef;
    std::shared_ptr<DtmfSenderImpl> dtmfSender;
    GstElement *bin = nullptr;
    GstPad *sinkPad = nullptr;
};

struct PeerConnectionImpl::Shared
{
    QObject context;
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    PeerConnectionOptions options;
    Handlers handlers;
    bool usesTurn = false;
    bool closed = false;
    QList<std::shared_ptr<SenderImpl>> senders;
    QHash<QString, StreamPtr> remoteStreams;
    QList<std::shared_ptr<ChannelState>> channels;
    // Main thread: the tracks and channels added or removed, and how many of those changes the
    // last own offer carried. webrtcbin also asks for a renegotiation after answering an offer
    // that receives on a section it sends on (its own direction is compared with the answer's
    // instead of with the intersection); only local changes need one.
    int localChanges = 0;
    int offeredChanges = -1;
    QMutex tracksMutex;
    QList<std::shared_ptr<RemoteTrack>> remoteTracks;

    ~Shared();

    // Main thread: each received track, the section of the remote description it belongs to,
    // and whether it is in its stream (while that section sends).
    struct Received
    {
        std::shared_ptr<RemoteTrack> track;
        QString streamId;
        guint mline = G_MAXUINT;
        bool live = false;
    };
    QList<Received> received;

    // Main thread: a received track's decoder is linked; it joins its stream unless its section
    // sends nothing.
    void onPadAdded(std::shared_ptr<RemoteTrack> track, QString streamId, guint mline);
    // Main thread: the track into its stream, with its track event (and the stream's, if new).
    void attach(Received &entry);

    // A remote description applied: a track whose section no longer sends leaves its stream,
    // and comes back (with its track event) when the section sends again.
    void followRemoteDirections();

    // Whether the remote description's section sends media; none when it is not known.
    std::optional<bool> remoteSends(guint mline) const;

    // A GStreamer thread: the decoder of a new remote track.
    void linkDecoder(GstPad *pad);

    // The section of the remote description that the pad's media belongs to: its
    // transceiver's, else the one that carries its payload type (a bundled stream may reach a
    // pad of another section of its kind).
    guint sectionOf(GstPad *pad, int payload) const;
    // The stream id the remote description gives a section ("a=msid:stream track"); for a
    // section that names none, that of the first section carrying the payload type that does.
    QString remoteMsid(guint mline, int payload) const;

    // The mid of the local description's section.
    QString midOf(guint mline) const;
    // webrtcbin's signals, the bus's level messages.
    void connectSignals();
    // Hands each change of webrtcbin's enum property `name`, converted by `Convert`, to the
    // handler `Member` on the main thread.
    template<auto Member, auto Convert> void followState(const char *name);
};

} // namespace vx::gst
