/*
 * Answers the client engine's signalling calls in process, with a real peer connection in place of
 * a remote server. startCall, acceptCall and updateCall hand the client's offer to answerOffer,
 * which keeps or replaces the peer and returns the answer that goes to the success callback.
 * Candidates travel back through the raw `client` pointer, which makeLoopbackEngine sets once the
 * engine exists. The peer's handlers fill the fields that tests read for received text, audio,
 * video and streams, while the audio level moves only when pollStats runs.
 */
#pragma once

#include "rtc/gst/gst_media_engine.h"
#include "rtc/gst/gst_tracks.h"
#include "rtc/rtc_engine.h"
#include "rtc/rtc_signalling.h"

#include <memory>

namespace vx::test {

// A stream the test names, as the media server names each member's stream by its id.
class NamedStream : public MediaStream
{
public:
    NamedStream(QString id, QList<TrackPtr> tracks)
        : _id(std::move(id))
        , _tracks(std::move(tracks))
    {
    }
    QString id() const override { return _id; }
    QList<TrackPtr> tracks() const override { return _tracks; }
    // Duplicates are not filtered here, while removeTrack drops every entry equal to the given
    // pointer.
    void addTrack(TrackPtr track) override { _tracks.append(track); }
    void removeTrack(const TrackPtr &track) override { _tracks.removeAll(track); }
    // Empty because the stream only groups tracks under an id; disposing it stops none of them.
    void dispose() override { }

private:
    QString _id;
    QList<TrackPtr> _tracks;
};

// The media server of the tests: one webrtcbin answering the client's offers, sending member
// A's test audio and video, relayed through the same TURN server. A client offer from a new
// peer connection (other ICE credentials) gets a new server peer connection.
class LoopbackServer : public RtcSignalling
{
public:
    // No peer is opened here; the first offer does that in answerOffer.
    LoopbackServer(std::shared_ptr<GstMediaEngine> media, Json configuration)
        : _media(std::move(media))
        , _configuration(std::move(configuration))
    {
    }
    ~LoopbackServer() override { closePc(); }

    // Not owned. While it is null, candidates gathered by the server peer are dropped, and it has
    // to stay valid for as long as that peer can report candidates.
    RtcEngine *client = nullptr;
    // Member A sends video too.
    bool sendVideo = true;
    // Null before the first offer and after closePc.
    PeerConnectionPtr pc;
    DataChannelPtr channel;
    // Texts from the client's data channel in order of arrival; closePc keeps them, so they add up
    // over several connections.
    QStringList received;
    StreamPtr remoteStream;
    // Counts opened peers: offers with ufrags u1, u1, u2 leave it at 2.
    int connections = 0;

    QCoro::Task<> startCall(FailureCallback onFailure, SuccessCallback<StartCallResponse> onSuccess,
                            RemoteUpdateLockedCases, StartCallRequest request) override
    {
        RtcSessionDescription answer;
        // A request without a description becomes an empty offer, so the peer connection decides
        // what happens to it.
        RtcSessionDescription offer = request.description.value_or(RtcSessionDescription());
        // Only the negotiation is inside the try. An exception thrown by onSuccess is therefore
        // not reported through onFailure as a failed call.
        try {
            answer = co_await answerOffer(std::move(offer));
        } catch (const std::exception &) {
            onFailure(std::current_exception(), {});
            co_return;
        }
        StartCallResponse response;
        response.description = answer;
        // Each requested receiver counts as dialled and compatible, so the engine has no member to
        // remove or mark busy.
        response.dialedReceivers = request.receivers.value_or(QStringList());
        response.compatibleReceivers = response.dialedReceivers;
        co_await onSuccess(std::move(response));
    }
    QCoro::Task<> acceptCall(FailureCallback onFailure,
                             SuccessCallback<RtcSessionDescription> onSuccess,
                             AcceptCallRequest request) override
    {
        RtcSessionDescription offer { request.sdp, request.type };
        co_await update(std::move(onFailure), std::move(onSuccess), std::move(offer));
    }
    QCoro::Task<> updateCall(FailureCallback onFailure,
                             SuccessCallback<RtcSessionDescription> onSuccess,
                             RtcSessionDescription description) override
    {
        co_await update(std::move(onFailure), std::move(onSuccess), std::move(description));
    }
    // This class creates no offers, so an answer belongs to one that a test made through `pc`. A
    // failure leaves through the task, as the callback is ignored.
    QCoro::Task<> sendAnswer(RtcSessionDescription description, FailureCallback) override
    {
        if (pc)
            co_await pc->setRemoteDescription(std::move(description));
    }
    QCoro::Task<> sendIceCandidate(Candidate candidate, FailureCallback) override
    {
        if (pc)
            co_await pc->addCandidate(std::move(candidate));
    }

    // The highest level seen so far, not the current one; it does not fall when a new peer is
    // opened.
    double serverAudioLevel() const { return _level; }
    // Decoded audio buffers of the client's audio so far.
    qint64 audioFromClient() const { return _audio ? _audio->frames() : 0; }
    qint64 videoFramesFromClient() const { return _renderer ? _renderer->frameCount() : 0; }
    QCoro::Task<> pollStats()
    {
        if (!pc)
            co_return;
        // The local copy keeps this peer alive across the await, even if an offer replaces `pc`
        // meanwhile.
        const PeerConnectionPtr current = pc;
        const QList<StatsReport> reports = co_await current->getStats();
        for (const StatsReport &report : reports) {
            if (report.type == QStringLiteral("track") && report.values.contains("audioLevel"))
                _level = std::max(_level, report.values["audioLevel"].get<double>());
        }
    }

private:
    static QString iceUfrag(const QString &sdp)
    {
        for (const QString &line : sdp.split(QStringLiteral("\r\n"))) {
            // The prefix is 12 characters long, so "a=ice-ufrag:Ab3x" gives "Ab3x". The first
            // match wins.
            if (line.startsWith(QStringLiteral("a=ice-ufrag:")))
                return line.mid(12);
        }
        return {};
    }

    QCoro::Task<> update(FailureCallback onFailure,
                         SuccessCallback<RtcSessionDescription> onSuccess,
                         RtcSessionDescription offer)
    {
        RtcSessionDescription answer;
        try {
            answer = co_await answerOffer(std::move(offer));
        } catch (const std::exception &) {
            onFailure(std::current_exception(), {});
            co_return;
        }
        co_await onSuccess(std::move(answer));
    }

    QCoro::Task<RtcSessionDescription> answerOffer(RtcSessionDescription offer)
    {
        const QString ufrag = iceUfrag(offer.sdp.value_or(QString()));
        // An offer with the known ufrag is a renegotiation and keeps the peer; any other ufrag
        // closes it and opens a new one.
        if (!pc || ufrag != _ufrag) {
            closePc();
            co_await openPc();
            // Stored after openPc has succeeded, so a failed opening does not make the new ufrag
            // look served.
            _ufrag = ufrag;
        }
        const PeerConnectionPtr current = pc;
        co_await current->setRemoteDescription(std::move(offer));
        const RtcSessionDescription answer = co_await current->createAnswer(Json::object());
        // The local description is what starts ICE gathering, so candidates may reach the client
        // before the answer does; the engine has to hold them until then.
        co_await current->setLocalDescription(answer);
        co_return answer;
    }

    QCoro::Task<> openPc()
    {
        pc = co_await _media->createPeerConnection(_configuration, Json::object());
        ++connections;
        PeerConnection::Handlers handlers;
        // `client` is read when a candidate arrives, not when the handler is made. The task from
        // processCandidate is dropped, as QCoro tasks start at once and run on without their
        // handle.
        handlers.onIceCandidate = [this](Candidate candidate) {
            if (client)
                client->processCandidate(candidate);
        };
        handlers.onDataChannel = [this](DataChannelPtr opened) {
            channel = opened;
            channel->setMessageHandler([this](QString text) { received.append(text); });
        };
        handlers.onTrack = [this](RtcTrackEvent event) {
            // The value is null if the event names no stream.
            remoteStream = event.streams.value(0);
            if (event.track->kind() == QStringLiteral("audio"))
                _audio = std::dynamic_pointer_cast<gst::RemoteTrack>(event.track);
            if (event.track->kind() == QStringLiteral("video")) {
                _renderer = _media->createVideoRenderer();
                _renderer->setStream(remoteStream);
            }
        };
        // Set before tracks are added and the offer is applied, so that no track, channel or
        // candidate event is missed.
        pc->setHandlers(std::move(handlers));
        // Requested before the offer is applied, so that they send.
        Json constraints { { "audio", true } };
        if (sendVideo)
            constraints["video"]
                = Json { { "width", 320 }, { "height", 240 }, { "frameRate", 15 } };
        const StreamPtr local = _media->openUserMedia(constraints);
        // The captured tracks are regrouped under the id "A", because the client tells members
        // apart by stream id.
        _stream = std::make_shared<NamedStream>(QStringLiteral("A"), local->tracks());
        for (const TrackPtr &track : _stream->tracks())
            pc->addTrack(track, _stream);
    }

    void closePc()
    {
        if (!pc)
            return;
        // Handlers go first: they capture this object, and closing must not call back into it. The
        // destructor relies on this too.
        pc->setHandlers({});
        pc->close();
        pc->dispose();
        pc.reset();
        channel.reset();
        _renderer.reset();
        _audio.reset();
    }

    std::shared_ptr<GstMediaEngine> _media;
    Json _configuration;
    StreamPtr _stream;
    RendererPtr _renderer;
    std::shared_ptr<gst::RemoteTrack> _audio;
    QString _ufrag;
    double _level = 0;
};

// The engine a call manager makes for a call against `server`.
inline std::unique_ptr<RtcEngine> makeLoopbackEngine(CallEngineHooks hooks,
                                                     std::shared_ptr<GstMediaEngine> media,
                                                     std::shared_ptr<LoopbackServer> server,
                                                     std::shared_ptr<Logger> logger, Rtc rtc)
{
    RtcEngine::Setup made;
    made.media = std::move(media);
    // Copied, not moved, because `server` is still needed below to set its client.
    made.signalling = server;
    made.logger = std::move(logger);
    made.state = hooks.state;
    made.config = std::move(rtc);
    made.stopAlert = std::move(hooks.stopAlert);
    made.onConnectionState = std::move(hooks.onConnectionState);
    made.onAddStream = std::move(hooks.onAddStream);
    made.onRemoveStream = std::move(hooks.onRemoveStream);
    auto engine = std::make_unique<RtcEngine>(std::move(made));
    server->client = engine.get();
    return engine;
}

} // namespace vx::test
