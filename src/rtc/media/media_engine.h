#pragma once

#include "context/media_devices.h"
#include "mappers/json_mapper.h"
#include "model/wire/rtc.h"
#include "rtc/media/desktop_capturer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QVideoSink;

namespace vx {

// The WebRTC media engine the call engine runs on. Every handler of its objects is called on the
// program's event loop; the implementation moves its own threads' events there first.

enum class SignalingState { Stable, HaveLocalOffer, HaveRemoteOffer, Closed };
enum class PeerConnectionState { New, Connecting, Connected, Disconnected, Failed, Closed };
enum class IceGatheringState { New, Gathering, Complete };

QString toString(SignalingState state);
QString toString(PeerConnectionState state);
QString toString(IceGatheringState state);

// One local or remote track; "audio" or "video".
class MediaStreamTrack
{
public:
    virtual ~MediaStreamTrack() = default;
    virtual QString id() const = 0;
    virtual QString kind() const = 0;
    virtual bool enabled() const = 0;
    // Off carries silence or black frames; the track stays negotiated.
    virtual void setEnabled(bool enabled) = 0;
    virtual void stop() = 0;
    // Local playback of a received audio track through the speakerphone.
    virtual void enableSpeakerphone(bool /*on*/) { }
};
using TrackPtr = std::shared_ptr<MediaStreamTrack>;

class MediaStream
{
public:
    virtual ~MediaStream() = default;
    virtual QString id() const = 0;
    virtual QList<TrackPtr> tracks() const = 0;
    virtual void addTrack(TrackPtr track) = 0;
    virtual void removeTrack(const TrackPtr &track) = 0;
    virtual void dispose() = 0;

    QList<TrackPtr> audioTracks() const { return tracksOf(QStringLiteral("audio")); }
    QList<TrackPtr> videoTracks() const { return tracksOf(QStringLiteral("video")); }

private:
    QList<TrackPtr> tracksOf(const QString &kind) const;
};
using StreamPtr = std::shared_ptr<MediaStream>;

// The keys of an audio sender as telephone events (RFC 4733) in its RTP stream.
class DtmfSender
{
public:
    virtual ~DtmfSender() = default;
    // True while the remote description takes telephone events from this sender.
    virtual bool canInsertDtmf() const = 0;
    // Queues the tones ("0"-"9", "*", "#", "A"-"D") after those still waiting; each is one event
    // that lasts `duration`, then `gap` passes before the next. False, and nothing queued, when
    // events cannot be sent or a tone is none of those.
    virtual bool insertDtmf(const QString &tones,
                            std::chrono::milliseconds duration = std::chrono::milliseconds(100),
                            std::chrono::milliseconds gap = std::chrono::milliseconds(70))
        = 0;
    // The tones not yet sent, the one being sent first.
    virtual QString toneBuffer() const = 0;
};
using DtmfSenderPtr = std::shared_ptr<DtmfSender>;

// What sends one local track on a peer connection.
class RtpSender
{
public:
    virtual ~RtpSender() = default;
    virtual TrackPtr track() const = 0;
    // The telephone-event sender of an audio track; none for video or where the engine has none.
    virtual DtmfSenderPtr dtmf() const { return nullptr; }
};
using SenderPtr = std::shared_ptr<RtpSender>;

class DataChannel
{
public:
    virtual ~DataChannel() = default;
    virtual QString label() const = 0;
    // A text message of at most 64 KiB; false when it could not be queued.
    virtual bool send(const QString &text) = 0;
    virtual void close() = 0;
    virtual void setMessageHandler(std::function<void(QString)> onMessage) = 0;
};
using DataChannelPtr = std::shared_ptr<DataChannel>;

// Shows the video of one stream.
class VideoRenderer
{
public:
    virtual ~VideoRenderer() = default;
    virtual void initialize() = 0;
    // None detaches it.
    virtual void setStream(StreamPtr stream) = 0;
    virtual StreamPtr stream() const = 0;
    // Frames shown since the stream was set.
    virtual qint64 frameCount() const = 0;
    virtual void dispose() = 0;
    // Shows the stream's frames in that sink (none stops); an engine without frames ignores it.
    virtual void setVideoSink(QVideoSink * /*sink*/) { }
};
using RendererPtr = std::shared_ptr<VideoRenderer>;

// One statistics report; its values use the W3C names ("trackIdentifier", "audioLevel",
// "packetsReceived", ...).
struct StatsReport
{
    QString id;
    QString type;
    Json values = Json::object();
};

// A remote track and the streams it belongs to.
struct RtcTrackEvent
{
    TrackPtr track;
    QList<StreamPtr> streams;
};

class PeerConnection
{
public:
    struct Handlers
    {
        std::function<void(SignalingState)> onSignalingState;
        std::function<void(PeerConnectionState)> onConnectionState;
        std::function<void(IceGatheringState)> onIceGatheringState;
        std::function<void(Candidate)> onIceCandidate;
        std::function<void(StreamPtr)> onAddStream;
        std::function<void(StreamPtr)> onRemoveStream;
        std::function<void(RtcTrackEvent)> onTrack;
        std::function<void()> onRenegotiationNeeded;
        // A channel the other side opened.
        std::function<void(DataChannelPtr)> onDataChannel;
    };

    virtual ~PeerConnection() = default;
    virtual void setHandlers(Handlers handlers) = 0;

    // The constraints are {"mandatory": {"IceRestart": bool}}.
    virtual QCoro::Task<RtcSessionDescription> createOffer(Json constraints) = 0;
    virtual QCoro::Task<RtcSessionDescription> createAnswer(Json constraints) = 0;
    virtual QCoro::Task<> setLocalDescription(RtcSessionDescription description) = 0;
    virtual QCoro::Task<> setRemoteDescription(RtcSessionDescription description) = 0;
    virtual QCoro::Task<> addCandidate(Candidate candidate) = 0;
    virtual SenderPtr addTrack(TrackPtr track, StreamPtr stream) = 0;
    virtual QList<SenderPtr> senders() const = 0;
    virtual void removeTrack(const SenderPtr &sender) = 0;
    // Ordered and not negotiated.
    virtual DataChannelPtr createDataChannel(QString label) = 0;
    virtual QCoro::Task<QList<StatsReport>> getStats() = 0;
    virtual SignalingState signalingState() const = 0;
    virtual PeerConnectionState connectionState() const = 0;
    virtual void close() = 0;
    virtual void dispose() = 0;
};
using PeerConnectionPtr = std::shared_ptr<PeerConnection>;

class MediaEngine
{
public:
    virtual ~MediaEngine() = default;

    virtual QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() = 0;
    // {"audio": true or {"deviceId": output, "optional": [{"sourceId": input}]},
    //  "video": {"width", "height", "frameRate", "facingMode", "deviceId"} or absent}.
    // None when the media cannot be opened.
    virtual QCoro::Task<StreamPtr> getUserMedia(Json constraints) = 0;
    // {"video": {"deviceId": {"exact": source id}}}.
    virtual QCoro::Task<StreamPtr> getDisplayMedia(Json constraints) = 0;
    // The configuration and constraints maps of the call settings (PCConfiguration::toMap,
    // PCConstraints::toMap).
    virtual QCoro::Task<PeerConnectionPtr> createPeerConnection(Json configuration,
                                                                Json constraints)
        = 0;
    virtual RendererPtr createVideoRenderer() = 0;
    // The screens and windows display media can capture; none where the engine has no capturer.
    virtual std::shared_ptr<DesktopCapturer> desktopCapturer() { return nullptr; }
};

} // namespace vx
