#pragma once

#include "model/wire/config.h"
#include "rtc/call_engine.h"
#include "rtc/call_manager_state_notifier.h"
#include "rtc/media/media_engine.h"
#include "rtc/rtc_signalling.h"
#include "utils/async_event.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

namespace vx {

class Logger;
class Timer;
class AppContextHolder;

// The media side of a call: one peer connection to the media server, which answers the client's
// offers over the call-manager service and sends offers and candidates of its own.
class RtcEngine : public QObject, public CallEngine
{
    Q_OBJECT
public:
    struct Setup
    {
        std::shared_ptr<MediaEngine> media;
        std::shared_ptr<RtcSignalling> signalling;
        std::shared_ptr<Logger> logger;
        CallManagerStateNotifier *state = nullptr;
        Rtc config;
        QString clientVersion;
        // The device of that kind the settings prefer among those listed; none for the default.
        std::function<std::optional<QString>(MediaDeviceKind, const QList<MediaDeviceInfo> &)>
            selectDevice;
        // The screen-source dialog: the chosen source's id, empty when closed unchosen.
        std::function<QCoro::Task<QString>()> chooseScreenSource;
        std::function<void()> stopAlert;
        // The call manager's handlers; the engine waits for the first.
        std::function<QCoro::Task<>(PeerConnectionState)> onConnectionState;
        std::function<void(QString)> onAddStream;
        std::function<void(QString)> onRemoveStream;
    };

    // How long received media may stall before the call is reconnecting, then rebuilt.
    static constexpr std::chrono::milliseconds kStallReconnecting { 3000 };
    static constexpr std::chrono::milliseconds kStallRebuild { 10000 };
    // A peer connection that has gathered no candidate by then (a refused TURN login) failed.
    static constexpr std::chrono::milliseconds kGatheringTimeout { 5000 };
    static constexpr std::chrono::milliseconds kStatsPeriod { 333 };

    explicit RtcEngine(Setup setup);
    ~RtcEngine() override;

    // The user-media constraints of the chosen devices.
    static Json userMediaConstraints(const Rtc &config, bool audio, bool video,
                                     const std::optional<QString> &audioIn,
                                     const std::optional<QString> &audioOut,
                                     const std::optional<QString> &camera);

    QCoro::Task<> startCall(CallType callType, std::optional<QString> chatId) override;
    QCoro::Task<> acceptCall() override;
    QCoro::Task<> initLocalStream(CallType callType) override;
    QCoro::Task<> processOffer(QString sdp) override;
    QCoro::Task<> processCandidate(Candidate candidate) override;
    void muteMic(bool muted) override;
    bool muteRemoteAudio(const ContactState &contact, bool muted) override;
    QCoro::Task<> enableVideo(bool fromScreenSharing = false) override;
    QCoro::Task<> disableVideo() override;
    QCoro::Task<> enableScreenSharing(std::function<QCoro::Task<>()> beforeShare = {},
                                      bool fromVideoCall = false) override;
    QCoro::Task<> disableScreenSharing() override;
    QCoro::Task<> dispose() override;
    void disposeUserMedia() override;

    const QHash<QString, RendererPtr> &renderers() const override { return _renderers; }
    RendererPtr localRenderer() const override { return _localRenderer; }
    AudioLevelStreamPtr audioLevelStream(const QString &streamId) const override
    {
        return _audioLevels.value(streamId);
    }
    bool hasPeerConnection() const override { return _pc != nullptr; }
    StreamPtr localStream() const { return _localStream; }
    // The received stream of a member (its server id), or none.
    StreamPtr remoteStream(const QString &streamId) const { return _remoteStreams.value(streamId); }
    // Peer connections made for the current call, the first one included.
    int peerConnectionsMade() const { return _connectionsMade; }
    DataChannelPtr dataChannel() const { return _dataChannel; }

private:
    using FirstOffer = std::function<QCoro::Task<>()>;

    QCoro::Task<StreamPtr> _createStream(bool audio, bool video, bool screenSharing);
    QCoro::Task<> _initPeerConnection(FirstOffer firstOffer);
    void _initDataChannel();
    void _processLocalTracks();
    QCoro::Task<> _startCall(CallType callType, std::optional<QString> chatId);
    // The failure handler of a signalling call that logs `what`, and the success handler that
    // applies the server's answer to `pc` while it is still the current connection.
    FailureCallback _logFailure(QString what) const;
    SuccessCallback<RtcSessionDescription> _answerTaker(PeerConnectionPtr pc);
    QCoro::Task<> _acceptCall();
    QCoro::Task<> _updateCall(bool iceRestart);
    QCoro::Task<> _takeStartAnswer(PeerConnectionPtr pc, QStringList receivers,
                                   StartCallResponse response);
    void _takeLocked();
    QCoro::Task<> _takeAnswer(PeerConnectionPtr pc, RtcSessionDescription answer);
    QCoro::Task<> _sendAnswer();
    QCoro::Task<> _applyPendingOffer();
    QCoro::Task<> _onSignalingState(SignalingState state);
    QCoro::Task<> _onConnectionState(PeerConnectionState state);
    QCoro::Task<> _onRenegotiationNeeded();
    void _onTrack(const RtcTrackEvent &event);
    void _onAddStream(const StreamPtr &stream);
    void _onRemoveStream(const StreamPtr &stream);
    void _onDataChannelMessage(const QString &text);
    QCoro::Task<> _getAudioStats();
    void _watchMedia(const QList<StatsReport> &reports);
    QCoro::Task<> _rebuild();
    QCoro::Task<> _failed(bool reportFailed);
    void _disposeMedia();
    void _closePeerConnection();
    void _startStats();
    void _stopStats();
    QCoro::Task<> _addVideoTrack(StreamPtr stream);
    QCoro::Task<> _removeVideoTrack();
    // A handler that runs only while this engine and that peer connection are current.
    template<typename... A, typename F> std::function<void(A...)> guarded(F f);

    Setup _setup;
    PeerConnectionPtr _pc;
    StreamPtr _localStream;
    RendererPtr _localRenderer;
    DataChannelPtr _dataChannel;
    std::deque<QString> _pendingOffers;
    QList<Candidate> _cachedCandidates;
    QHash<QString, StreamPtr> _remoteStreams;
    QHash<QString, RendererPtr> _renderers;
    QHash<QString, AudioLevelStreamPtr> _audioLevels;
    QHash<QString, QString> _trackStreams;
    std::shared_ptr<AsyncEvent> _tracksReady;
    std::unique_ptr<Timer> _statsTimer;
    std::unique_ptr<Timer> _gatheringTimer;

    // Per peer connection: the first offer, sent once.
    FirstOffer _firstOffer;
    bool _firstOfferSent = false;
    bool _updateScheduled = false;
    bool _answering = false;
    // Local tracks added to or removed from peer connections, and how many of them the first
    // offer carried.
    int _trackChanges = 0;
    int _offeredTrackChanges = 0;
    bool _candidateGathered = false;
    // Per call.
    bool _everConnected = false;
    bool _reconnecting = false;
    bool _rebuilding = false;
    qint64 _packetsReceived = -1;
    qint64 _lastProgressMs = 0;
    qint64 _rebuildStartMs = 0;
    int _connectionsMade = 0;
    quint64 _generation = 0;
};

// The device selection of the settings (saved primary, else secondary, else none).
std::function<std::optional<QString>(MediaDeviceKind, const QList<MediaDeviceInfo> &)>
settingsDeviceSelection(std::shared_ptr<AppContextHolder> context);

} // namespace vx
