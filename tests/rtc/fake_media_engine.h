/*
 * Simulates the media engine and the media server's signalling in memory. The fakes write into one
 * EventLog owned by the test, so a test can check the order of media and signalling steps
 * together. The engine hands out streams, renderers and peer connections and keeps the latter two
 * reachable for the test, which then plays the remote side through them. Signalling requests
 * either succeed at once or wait in a queue until the test replies. The log is held by plain
 * pointer and must outlive every fake that uses it.
 */
#pragma once

#include "rtc/media/media_engine.h"
#include "rtc/rtc_signalling.h"
#include "utils/async_event.h"

#include <QCoreApplication>
#include <QStringList>

#include <deque>
#include <memory>

namespace vx::test {

// What the fakes did, in order, as short lines ("pc1 setLocal offer", "startCall", ...).
struct EventLog
{
    QStringList lines;
    void add(const QString &line) { lines.append(line); }
    // The lines starting with `prefix`, in order.
    QStringList with(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : lines) {
            // A plain text comparison: "pc1" also matches the lines of pc10, so add the space
            // ("pc1 ") to select one connection.
            if (line.startsWith(prefix))
                out.append(line);
        }
        return out;
    }
};

class FakeTrack : public MediaStreamTrack
{
public:
    FakeTrack(EventLog *log, QString id, QString kind)
        : _log(log)
        , _id(std::move(id))
        , _kind(std::move(kind))
    {
    }
    QString id() const override { return _id; }
    QString kind() const override { return _kind; }
    bool enabled() const override { return _enabled; }
    // Logs each call, even when the value does not change, so repeated muting shows up as repeated
    // lines.
    void setEnabled(bool enabled) override
    {
        _enabled = enabled;
        _log->add(QStringLiteral("track %1 %2").arg(_id, enabled ? "on" : "off"));
    }
    void stop() override
    {
        // Stopping leaves enabled() as it was; the two flags are independent.
        stopped = true;
        _log->add(QStringLiteral("track %1 stop").arg(_id));
    }
    bool stopped = false;

private:
    EventLog *_log;
    QString _id;
    QString _kind;
    bool _enabled = true;
};

class FakeStream : public MediaStream
{
public:
    FakeStream(EventLog *log, QString id)
        : _log(log)
        , _id(std::move(id))
    {
    }
    QString id() const override { return _id; }
    QList<TrackPtr> tracks() const override { return _tracks; }
    void addTrack(TrackPtr track) override { _tracks.append(track); }
    // Compares the shared pointers, not the ids: a different track object with the same id stays
    // in the stream.
    void removeTrack(const TrackPtr &track) override { _tracks.removeAll(track); }
    // Only logs. The tracks stay in the list and are not stopped, so a "track ... stop" line
    // appears only if the code under test stops them itself.
    void dispose() override { _log->add(QStringLiteral("stream %1 dispose").arg(_id)); }

private:
    EventLog *_log;
    QString _id;
    QList<TrackPtr> _tracks;
};

class FakeSender : public RtpSender
{
public:
    explicit FakeSender(TrackPtr track)
        : _track(std::move(track))
    {
    }
    TrackPtr track() const override { return _track; }

private:
    TrackPtr _track;
};

class FakeDataChannel : public DataChannel
{
public:
    FakeDataChannel(EventLog *log, QString label)
        : _log(log)
        , _label(std::move(label))
    {
    }
    QString label() const override { return _label; }
    // Text goes into sent and not into the log, so its order relative to other events is not
    // recorded. Sending succeeds even after close().
    bool send(const QString &text) override
    {
        sent.append(text);
        return true;
    }
    void close() override { _log->add(QStringLiteral("channel %1 close").arg(_label)); }
    void setMessageHandler(std::function<void(QString)> onMessage) override
    {
        _onMessage = std::move(onMessage);
    }
    // Plays a message from the server. Without a handler the text is dropped, not kept for a
    // handler set later.
    void receive(const QString &text)
    {
        if (_onMessage)
            _onMessage(text);
    }
    QStringList sent;

private:
    EventLog *_log;
    QString _label;
    std::function<void(QString)> _onMessage;
};

// Holds a stream without drawing it. The frame count stays 0, so code waiting for a first frame
// sees none, and disposal keeps the stream attached.
class FakeRenderer : public VideoRenderer
{
public:
    FakeRenderer(EventLog *log, int n)
        : _log(log)
        , _name(QStringLiteral("renderer%1").arg(n))
    {
    }
    void initialize() override { }
    void setStream(StreamPtr stream) override { _stream = std::move(stream); }
    StreamPtr stream() const override { return _stream; }
    qint64 frameCount() const override { return 0; }
    void dispose() override
    {
        disposed = true;
        _log->add(_name + QStringLiteral(" dispose"));
    }
    bool disposed = false;

private:
    EventLog *_log;
    QString _name;
    StreamPtr _stream;
};

// A peer connection that follows the offer/answer state machine at once and leaves the
// connection state, remote media and statistics to the test.
class FakePeerConnection : public PeerConnection
{
public:
    FakePeerConnection(EventLog *log, int n, Json configuration)
        : configuration(std::move(configuration))
        , _log(log)
        , _name(QStringLiteral("pc%1").arg(n))
    {
    }

    // Replaces the whole set, so a default-constructed Handlers detaches the listener. The reports
    // below that check their handler then do nothing.
    void setHandlers(Handlers handlers) override { _handlers = std::move(handlers); }

    QCoro::Task<RtcSessionDescription> createOffer(Json constraints) override
    {
        // Only decides which line is logged; a restart offer is otherwise built like any other. A
        // missing IceRestart counts as false.
        const bool restart = constraints["mandatory"].value("IceRestart", false);
        _log->add(_name + (restart ? " createOffer restart" : " createOffer"));
        // The counter goes up first, so the texts are "offer 1", "offer 2" and so on for each
        // connection, which lets a test tell which offer was sent or applied. The signalling state
        // changes only when a description is set.
        co_return RtcSessionDescription { QStringLiteral("offer %1").arg(++_offers),
                                          QStringLiteral("offer") };
    }
    QCoro::Task<RtcSessionDescription> createAnswer(Json) override
    {
        _log->add(_name + " createAnswer");
        if (answerGate) {
            // The local copy keeps the event alive if the test clears or replaces answerGate while
            // this answer is still suspended.
            const std::shared_ptr<AsyncEvent> gate = answerGate;
            co_await *gate;
        }
        co_return RtcSessionDescription { QStringLiteral("answer"), QStringLiteral("answer") };
    }
    QCoro::Task<> setLocalDescription(RtcSessionDescription description) override
    {
        _log->add(_name + " setLocal " + description.type.value_or(QString()));
        // Anything but an offer, a missing type included, leads to Stable. The previous state is
        // not checked, so an answer is accepted even without a pending offer. A usual round goes
        // Stable, HaveLocalOffer on the local offer, then Stable on the remote answer.
        setSignaling(description.type == QStringLiteral("offer") ? SignalingState::HaveLocalOffer
                                                                 : SignalingState::Stable);
        co_return;
    }
    QCoro::Task<> setRemoteDescription(RtcSessionDescription description) override
    {
        // Logs the text, where setLocalDescription() logs the type: applying the answer of
        // FakeSignalling gives "pc1 setRemote answer", and a remote offer shows its own sdp.
        _log->add(_name + " setRemote " + description.sdp.value_or(QString()));
        setSignaling(description.type == QStringLiteral("offer") ? SignalingState::HaveRemoteOffer
                                                                 : SignalingState::Stable);
        co_return;
    }
    QCoro::Task<> addCandidate(Candidate candidate) override
    {
        _log->add(_name + " addCandidate " + candidate.candidate);
        co_return;
    }
    SenderPtr addTrack(TrackPtr track, StreamPtr) override
    {
        _log->add(_name + " addTrack " + track->kind());
        auto sender = std::make_shared<FakeSender>(track);
        _senders.append(sender);
        // The sender is already listed when the queued notice arrives, so a handler that creates
        // an offer finds it in senders().
        needNegotiation();
        return sender;
    }
    QList<SenderPtr> senders() const override { return _senders; }
    void removeTrack(const SenderPtr &sender) override
    {
        // The kind is read through the sender, so it must still carry a track. Removal compares
        // sender pointers; an unknown sender changes nothing but is logged and still asks for
        // negotiation.
        _log->add(_name + " removeTrack " + sender->track()->kind());
        _senders.removeAll(sender);
        needNegotiation();
    }
    DataChannelPtr createDataChannel(QString label) override
    {
        // The test reaches the channel through this field. A second channel replaces the first
        // here, while the caller's own pointer keeps the first one alive.
        channel = std::make_shared<FakeDataChannel>(_log, label);
        return channel;
    }
    // Gives one inbound report with the packet count and then one report for each entry of levels.
    // With packetsReceived 10 and levels holding "m-a" at 0.5, the result has two reports, the
    // second with trackIdentifier "m-a" and audioLevel 0.5. The order among several levels is that
    // of the hash and must not be relied on.
    QCoro::Task<QList<StatsReport>> getStats() override
    {
        QList<StatsReport> reports;
        reports.append(StatsReport { QStringLiteral("in"), QStringLiteral("inbound-rtp"),
                                     Json { { "packetsReceived", packetsReceived } } });
        for (auto it = levels.begin(); it != levels.end(); ++it) {
            reports.append(StatsReport {
                it.key(), QStringLiteral("track"),
                Json { { "trackIdentifier", it.key().toStdString() }, { "audioLevel", *it } } });
        }
        co_return reports;
    }
    SignalingState signalingState() const override { return _signaling; }
    PeerConnectionState connectionState() const override { return _connection; }
    // Closing only logs: connectionState() keeps its value and no handler runs. A test that needs
    // the Closed report calls setConnection().
    void close() override { _log->add(_name + " close"); }
    void dispose() override { _log->add(_name + " dispose"); }

    // Test side.
    void setConnection(PeerConnectionState state)
    {
        // Stored before the handler runs, so a handler that asks connectionState() gets the new
        // value. The same state can be reported twice; nothing filters repeats.
        _connection = state;
        if (_handlers.onConnectionState)
            _handlers.onConnectionState(state);
    }
    void gatherCandidate(const QString &candidate)
    {
        if (_handlers.onIceCandidate)
            _handlers.onIceCandidate(Candidate { QStringLiteral("0"), candidate, 0 });
    }
    // A member's stream with one audio track (and a video track when asked).
    StreamPtr addRemoteStream(const QString &memberId, bool video)
    {
        auto stream = std::make_shared<FakeStream>(_log, memberId);
        auto audio = std::make_shared<FakeTrack>(_log, memberId + "-a", QStringLiteral("audio"));
        stream->addTrack(audio);
        // This handler and onAddStream below are called without a check, so both must have been
        // set first. The track is already in the stream at this point. For member "m" with video
        // the order is track "m-a", track "m-v", then the stream as a whole.
        _handlers.onTrack(RtcTrackEvent { audio, { stream } });
        if (video) {
            auto v = std::make_shared<FakeTrack>(_log, memberId + "-v", QStringLiteral("video"));
            stream->addTrack(v);
            _handlers.onTrack(RtcTrackEvent { v, { stream } });
        }
        _handlers.onAddStream(stream);
        return stream;
    }
    // Judged by one handler that stands for the set: a Handlers value without onSignalingState
    // reads as none, whatever else it contains.
    bool hasHandlers() const { return bool(_handlers.onSignalingState); }

    Json configuration;
    // While set, answers wait for it.
    std::shared_ptr<AsyncEvent> answerGate;
    std::shared_ptr<FakeDataChannel> channel;
    qint64 packetsReceived = 0;
    QHash<QString, double> levels;

private:
    void setSignaling(SignalingState state)
    {
        // As with the connection state, the value is stored first. The handler then runs
        // synchronously inside setLocalDescription() or setRemoteDescription(), before the
        // awaiting caller continues.
        _signaling = state;
        if (_handlers.onSignalingState)
            _handlers.onSignalingState(state);
    }
    // As a real engine, once the current task is done.
    void needNegotiation()
    {
        // Needs a QCoreApplication and a running event loop; without them the notice does not
        // arrive. Calls are not merged: adding an audio and a video track in a row queues two
        // notices.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive = std::weak_ptr<bool>(_alive)] {
                // The connection may be gone by the time the event loop gets here. The weak
                // pointer is tested first, so this is not touched after destruction. The handler
                // is looked up now and not when queued, so handlers cleared in between are not
                // called.
                if (!alive.expired() && _handlers.onRenegotiationNeeded)
                    _handlers.onRenegotiationNeeded();
            },
            Qt::QueuedConnection);
    }

    EventLog *_log;
    QString _name;
    Handlers _handlers;
    SignalingState _signaling = SignalingState::Stable;
    PeerConnectionState _connection = PeerConnectionState::New;
    QList<SenderPtr> _senders;
    int _offers = 0;
    // Its value is never read. It exists so that weak copies expire when the connection is
    // destroyed.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class FakeMediaEngine : public MediaEngine
{
public:
    explicit FakeMediaEngine(EventLog *log)
        : _log(log)
    {
    }

    QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() override { co_return devices; }
    QCoro::Task<StreamPtr> getUserMedia(Json constraints) override
    {
        // Recorded before the availability check, so a refused request can be inspected too. A
        // refusal is a null stream and not an exception.
        userMediaRequests.append(constraints);
        if (!mediaAvailable)
            co_return StreamPtr();
        auto stream = std::make_shared<FakeStream>(_log, QStringLiteral("local"));
        // The presence of the key decides, not its value: a request with "video" set to false
        // still gets a camera track.
        if (constraints.contains("audio"))
            stream->addTrack(
                std::make_shared<FakeTrack>(_log, QStringLiteral("mic"), QStringLiteral("audio")));
        // Each video request gets a new id, "camera1" and then "camera2", so switching or
        // reopening the camera can be seen in the track lines.
        if (constraints.contains("video"))
            stream->addTrack(std::make_shared<FakeTrack>(
                _log, QStringLiteral("camera%1").arg(++_cameras), QStringLiteral("video")));
        co_return stream;
    }
    QCoro::Task<StreamPtr> getDisplayMedia(Json constraints) override
    {
        displayMediaRequests.append(constraints);
        auto stream = std::make_shared<FakeStream>(_log, QStringLiteral("screen"));
        // Only a non-empty exact device id yields a video track; otherwise the stream is returned
        // without tracks, but not null. mediaAvailable plays no part here.
        if (!constraints["video"]["deviceId"].value("exact", std::string()).empty())
            stream->addTrack(std::make_shared<FakeTrack>(_log, QStringLiteral("screen"),
                                                         QStringLiteral("video")));
        co_return stream;
    }
    QCoro::Task<PeerConnectionPtr> createPeerConnection(Json configuration, Json) override
    {
        // The number comes from the connections made so far: the first is "pc1", the next "pc2".
        // The engine keeps a reference to each, so a connection stays usable for the test after
        // the code under test has let go of it.
        auto pc = std::make_shared<FakePeerConnection>(_log, int(connections.size()) + 1,
                                                       configuration);
        connections.push_back(pc);
        co_return pc;
    }
    RendererPtr createVideoRenderer() override
    {
        auto renderer = std::make_shared<FakeRenderer>(_log, ++_renderers);
        renderers.push_back(renderer);
        return renderer;
    }

    // The newest connection. At least one must have been created, as back() on an empty vector is
    // undefined.
    std::shared_ptr<FakePeerConnection> pc() const { return connections.back(); }

    QList<MediaDeviceInfo> devices;
    bool mediaAvailable = true;
    QList<Json> userMediaRequests;
    QList<Json> displayMediaRequests;
    std::vector<std::shared_ptr<FakePeerConnection>> connections;
    std::vector<std::shared_ptr<FakeRenderer>> renderers;

private:
    EventLog *_log;
    int _cameras = 0;
    int _renderers = 0;
};

// The media server's side of the signalling: every request is logged and waits for the test's
// reply (or is answered at once when autoReply is set).
class FakeSignalling : public RtcSignalling
{
public:
    enum class Outcome { Answer, Locked, RemoteUpdate, Failure };

    explicit FakeSignalling(EventLog *log)
        : _log(log)
    {
    }

    QCoro::Task<> startCall(FailureCallback onFailure, SuccessCallback<StartCallResponse> onSuccess,
                            RemoteUpdateLockedCases cases, StartCallRequest request) override
    {
        // Stored before waiting, so a test can inspect the request while it is still unanswered.
        startRequests.append(request);
        const Outcome outcome = co_await wait(QStringLiteral("startCall"));
        switch (outcome) {
        case Outcome::Answer: {
            StartCallResponse response = startResponse;
            // By default every receiver is dialled and compatible.
            if (response.compatibleReceivers.isEmpty()) {
                // Both lists are overwritten whenever compatibleReceivers is empty, so a test that
                // scripts only dialedReceivers loses that value. With receivers "a" and "b" and
                // nothing scripted, both lists become "a", "b". A request without receivers leaves
                // them empty.
                response.dialedReceivers = request.receivers.value_or(QStringList());
                response.compatibleReceivers = response.dialedReceivers;
            }
            // Replaces any description scripted in startResponse; the answer text is fixed.
            response.description
                = RtcSessionDescription { QStringLiteral("answer"), QStringLiteral("answer") };
            co_await onSuccess(std::move(response));
            break;
        }
        case Outcome::Locked:
            co_await cases.onLocked();
            break;
        case Outcome::RemoteUpdate:
            co_await cases.onRemoteUpdate();
            break;
        case Outcome::Failure:
            onFailure(std::make_exception_ptr(std::runtime_error("refused")), {});
            break;
        }
    }
    QCoro::Task<> acceptCall(FailureCallback onFailure,
                             SuccessCallback<RtcSessionDescription> onSuccess,
                             AcceptCallRequest) override
    {
        co_await answerOrFail(QStringLiteral("acceptCall"), std::move(onFailure),
                              std::move(onSuccess));
    }
    QCoro::Task<> updateCall(FailureCallback onFailure,
                             SuccessCallback<RtcSessionDescription> onSuccess,
                             RtcSessionDescription) override
    {
        co_await answerOrFail(QStringLiteral("updateCall"), std::move(onFailure),
                              std::move(onSuccess));
    }
    // Like sendIceCandidate(), this is logged and finishes at once. It never enters the queue, so
    // it needs no reply and does not count in waiting().
    QCoro::Task<> sendAnswer(RtcSessionDescription, FailureCallback) override
    {
        _log->add(QStringLiteral("sendAnswer"));
        co_return;
    }
    QCoro::Task<> sendIceCandidate(Candidate candidate, FailureCallback) override
    {
        _log->add(QStringLiteral("sendCandidate ") + candidate.candidate);
        co_return;
    }

    // Replies to the oldest waiting request.
    void reply(Outcome outcome = Outcome::Answer)
    {
        // At least one request must be waiting; check waiting() first. The entry leaves the queue
        // before the waiter is released, so code that resumes and sends its next request finds a
        // queue without the old one.
        Pending next = std::move(_pending.front());
        _pending.pop_front();
        *next.outcome = outcome;
        // The outcome has to be stored before this, because the waiter reads it as soon as it
        // resumes.
        next.done->complete();
    }
    std::size_t waiting() const { return _pending.size(); }

    // Read when a request arrives. Switching it on later does not release requests already queued;
    // those still need reply().
    bool autoReply = true;
    StartCallResponse startResponse;
    QList<StartCallRequest> startRequests;

private:
    // Shared pointers, because the queue and the suspended wait() each hold a copy: reply() can
    // remove its copy while the waiter still reads the same event and outcome.
    struct Pending
    {
        std::shared_ptr<AsyncEvent> done;
        std::shared_ptr<Outcome> outcome;
    };

    QCoro::Task<Outcome> wait(QString kind)
    {
        // Logged on arrival and not on reply, so the log shows when a request was made, even if it
        // is never answered.
        _log->add(kind);
        if (autoReply)
            co_return Outcome::Answer;
        Pending pending { std::make_shared<AsyncEvent>(), std::make_shared<Outcome>() };
        _pending.push_back(pending);
        co_await *pending.done;
        co_return *pending.outcome;
    }
    // Common path of acceptCall() and updateCall(). These have no callbacks for Locked or
    // RemoteUpdate, so every outcome other than Answer goes to onFailure.
    QCoro::Task<> answerOrFail(QString kind, FailureCallback onFailure,
                               SuccessCallback<RtcSessionDescription> onSuccess)
    {
        const Outcome outcome = co_await wait(kind);
        if (outcome == Outcome::Answer) {
            RtcSessionDescription answer { QStringLiteral("answer"), QStringLiteral("answer") };
            co_await onSuccess(std::move(answer));
        } else {
            onFailure(std::make_exception_ptr(std::runtime_error("refused")), {});
        }
    }

    EventLog *_log;
    // Oldest first. Requests of different kinds share this queue, so with "startCall" and then
    // "updateCall" waiting, the first reply() settles startCall.
    std::deque<Pending> _pending;
};

} // namespace vx::test
