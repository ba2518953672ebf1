/*
 * Runs the media side of one call at a time: it opens local media, builds the peer connection,
 * exchanges descriptions and candidates through the signalling object, and reports connection
 * states to its owner. startCall() and acceptCall() only store how the first offer is made; adding
 * the tracks makes the connection ask for negotiation, and that sends it. Remote offers are
 * answered one after another, and those that come too early wait in a queue. A statistics timer
 * feeds the audio levels and notices stalled media, which leads to an ICE restart and then to one
 * rebuild. A generation counter, raised with each new or closed connection, silences callbacks of
 * earlier ones.
 */
#include "rtc/rtc_engine.h"

#include "app_context/app_context_holder.h"
#include "system/logger.h"
#include "utils/clock.h"

namespace vx {

namespace {

const QString kDataChannelLabel = QStringLiteral("main");

// Also used for answers, with false. True asks for new ICE credentials and so for a new search for
// a network path.
Json offerConstraints(bool iceRestart)
{
    return Json { { "mandatory", Json { { "IceRestart", iceRestart } } } };
}

RtcSessionDescription described(const QString &sdp, const QString &type)
{
    return RtcSessionDescription { sdp, type };
}

} // namespace

int AudioLevelStream::listen(Listener listener)
{
    // A closed stream takes no listeners. The -1 can be passed to cancel() without effect, as the
    // closed list is empty.
    if (_closed)
        return -1;
    _listeners.append({ _next, std::move(listener) });
    return _next++;
}

void AudioLevelStream::cancel(int id)
{
    _listeners.removeIf([id](const auto &entry) { return entry.first == id; });
}

void AudioLevelStream::add(double level)
{
    if (_closed)
        return;
    _last = level;
    // Works on a copy because a listener may call listen(), cancel() or close() while it runs. A
    // listener cancelled during this round can therefore still get this one level.
    const auto listeners = _listeners;
    for (const auto &entry : listeners)
        entry.second(level);
}

// Dropping the listeners also releases whatever their functions hold; from here on add() does
// nothing.
void AudioLevelStream::close()
{
    _closed = true;
    _listeners.clear();
}

std::function<std::optional<QString>(MediaDeviceKind, const QList<MediaDeviceInfo> &)>
settingsDeviceSelection(std::shared_ptr<AppContextHolder> context)
{
    // The function holds the shared context itself, so it can be called for as long as it is kept.
    return [context](MediaDeviceKind kind, const QList<MediaDeviceInfo> &devices) {
        switch (kind) {
        case MediaDeviceKind::audioinput:
            return selectAvailableAudioIn(*context, devices);
        case MediaDeviceKind::audiooutput:
            return selectAvailableAudioOut(*context, devices);
        case MediaDeviceKind::videoinput:
            return selectAvailableVideoIn(*context, devices);
        }
        return std::optional<QString>();
    };
}

RtcEngine::RtcEngine(Setup setup)
    : _setup(std::move(setup))
{
}

RtcEngine::~RtcEngine()
{
    _stopStats();
    if (_pc) {
        // The handlers go first, so that closing the connection cannot call back into an engine
        // that is being destroyed.
        _pc->setHandlers({});
        _pc->close();
        _pc->dispose();
    }
}

// Builds the map that getUserMedia() takes. With input "mic1" and output "spk1" the audio part is
// {"deviceId": "spk1", "optional": [{"sourceId": "mic1"}]}; with neither it is just true. A kind
// that is not wanted has no key at all.
Json RtcEngine::userMediaConstraints(const Rtc &config, bool audio, bool video,
                                     const std::optional<QString> &audioIn,
                                     const std::optional<QString> &audioOut,
                                     const std::optional<QString> &camera)
{
    Json constraints = Json::object();
    if (audio) {
        if (!audioIn && !audioOut) {
            constraints["audio"] = true;
        } else {
            Json map = Json::object();
            if (audioOut)
                map["deviceId"] = audioOut->toStdString();
            if (audioIn)
                map["optional"] = Json::array({ Json { { "sourceId", audioIn->toStdString() } } });
            constraints["audio"] = std::move(map);
        }
    }
    if (video) {
        Json map = config.videoConstraints.toMap();
        // The chosen camera; without it the media engine opens its default one.
        if (camera)
            map["deviceId"] = camera->toStdString();
        constraints["video"] = std::move(map);
    }
    return constraints;
}

// Ties a callback to the connection that is current when it is wrapped. A handler wrapped at
// generation 4 does nothing once the counter is 5, even if its event was already queued, and the
// QPointer covers an engine that has been destroyed.
template<typename... A, typename F> std::function<void(A...)> RtcEngine::guarded(F f)
{
    return [self = QPointer<RtcEngine>(this), generation = _generation, f](A... args) {
        if (self && self->_generation == generation)
            f(std::forward<A>(args)...);
    };
}

QCoro::Task<StreamPtr> RtcEngine::_createStream(bool audio, bool video, bool screenSharing)
{
    const QList<MediaDeviceInfo> devices = co_await _setup.media->enumerateDevices();
    const auto select = [&](MediaDeviceKind kind) -> std::optional<QString> {
        // Without a selection function no device is named, and the engine's defaults are used.
        return _setup.selectDevice ? _setup.selectDevice(kind, devices) : std::nullopt;
    };
    const std::optional<QString> audioIn = select(MediaDeviceKind::audioinput);
    const std::optional<QString> audioOut = select(MediaDeviceKind::audiooutput);
    if (screenSharing) {
        // A co_await inside ?: miscompiles with some GCC releases.
        QString source;
        if (_setup.chooseScreenSource)
            source = co_await _setup.chooseScreenSource();
        // Video is passed as false so that the camera settings stay out of the map; the next line
        // then puts the chosen screen or window in their place.
        Json constraints = userMediaConstraints(_setup.config, audio, false, audioIn, audioOut, {});
        constraints["video"] = Json { { "deviceId", Json { { "exact", source.toStdString() } } } };
        co_return co_await _setup.media->getDisplayMedia(std::move(constraints));
    }
    const std::optional<QString> camera
        = video ? select(MediaDeviceKind::videoinput) : std::nullopt;
    co_return co_await _setup.media->getUserMedia(
        userMediaConstraints(_setup.config, audio, video, audioIn, audioOut, camera));
}

// Opens the microphone, and for a video call the camera with its preview. acceptCall() gives up
// without this stream, so this has to run before it, while startCall() runs it itself. A failure
// leaves _localStream empty, which is what the callers test.
QCoro::Task<> RtcEngine::initLocalStream(CallType callType)
{
    const bool video = callType == CallType::VIDEO;
    _localStream = co_await _createStream(true, video, false);
    if (!_localStream) {
        _setup.logger->e(QStringLiteral("Local media could not be opened"));
        co_return;
    }
    if (video) {
        _localRenderer = _setup.media->createVideoRenderer();
        _localRenderer->initialize();
        _localRenderer->setStream(_localStream);
    }
    // muteMic() does nothing while there is no stream, so a mute chosen earlier takes effect here.
    muteMic(_setup.state->value().isMicrophoneMuted);
}

QCoro::Task<> RtcEngine::startCall(CallType callType, std::optional<QString> chatId)
{
    co_await initLocalStream(callType);
    if (!_localStream)
        co_return;
    _everConnected = false;
    _connectionsMade = 0;
    // Only stored here. _onRenegotiationNeeded() runs it once the tracks are in place, so that the
    // first offer describes all of them.
    FirstOffer firstOffer = [this, callType, chatId]() {
        return _startCall(callType, chatId);
    };
    co_await _initPeerConnection(std::move(firstOffer));
    // Must come before _processLocalTracks(): it creates the event that _processLocalTracks()
    // completes, and the channel becomes part of the first offer.
    _initDataChannel();
    _processLocalTracks();
}

// The accepting side makes an offer of its own as well, and gets the answer back through the
// signalling object; only the request differs from startCall().
QCoro::Task<> RtcEngine::acceptCall()
{
    if (!_localStream) {
        _setup.logger->e(QStringLiteral("No local media to accept the call with"));
        co_return;
    }
    _everConnected = false;
    _connectionsMade = 0;
    FirstOffer firstOffer = [this]() {
        return _acceptCall();
    };
    co_await _initPeerConnection(std::move(firstOffer));
    _initDataChannel();
    _processLocalTracks();
}

// Starts a new generation and resets what belongs to a single connection. _everConnected and
// _connectionsMade belong to the whole call: startCall() and acceptCall() reset them, and a
// rebuild keeps them.
QCoro::Task<> RtcEngine::_initPeerConnection(FirstOffer firstOffer)
{
    ++_generation;
    _firstOffer = std::move(firstOffer);
    _firstOfferSent = false;
    _updateScheduled = false;
    _answering = false;
    _candidateGathered = false;
    _reconnecting = false;
    // Below any real count, so that the first statistics after connecting count as progress even
    // with 0 packets.
    _packetsReceived = -1;
    // The call can be disposed during the wait below; comparing the counter afterwards shows
    // whether the new connection is still wanted.
    const quint64 generation = _generation;
    PeerConnectionPtr pc = co_await _setup.media->createPeerConnection(
        _setup.config.pcConfiguration.toMap(), _setup.config.pcConstraints.toMap());
    if (generation != _generation) {
        // Disposed while it was being made.
        pc->close();
        pc->dispose();
        co_return;
    }
    _pc = pc;
    ++_connectionsMade;
    // Several handlers start coroutines and drop the task. A QCoro task starts at once and runs on
    // without its handle, so those coroutines catch their own errors where they negotiate and
    // check the connection again after a wait.
    PeerConnection::Handlers handlers;
    handlers.onSignalingState
        = guarded<SignalingState>([this](SignalingState s) { _onSignalingState(s); });
    handlers.onConnectionState
        = guarded<PeerConnectionState>([this](PeerConnectionState s) { _onConnectionState(s); });
    handlers.onIceGatheringState = guarded<IceGatheringState>([this](IceGatheringState s) {
        _setup.logger->i(QStringLiteral("ICE gathering state: ") + toString(s));
    });
    handlers.onIceCandidate = guarded<Candidate>([this](Candidate candidate) {
        // One candidate is enough to make the gathering timer below do nothing when it fires.
        _candidateGathered = true;
        _setup.logger->i(QStringLiteral("Local ICE candidate: ") + candidate.candidate);
        _setup.signalling->sendIceCandidate(
            candidate,
            [logger = _setup.logger](std::exception_ptr error, const QStringList &stack) {
                logger->e(QStringLiteral("Send ice candidate error"), error, stack);
            });
    });
    handlers.onAddStream = guarded<StreamPtr>([this](StreamPtr s) { _onAddStream(s); });
    handlers.onRemoveStream = guarded<StreamPtr>([this](StreamPtr s) { _onRemoveStream(s); });
    handlers.onTrack = guarded<RtcTrackEvent>([this](RtcTrackEvent event) { _onTrack(event); });
    handlers.onRenegotiationNeeded = guarded<>([this]() { _onRenegotiationNeeded(); });
    _pc->setHandlers(std::move(handlers));

    if (_gatheringTimer) {
        _gatheringTimer->stop();
        _gatheringTimer.release()->deleteLater();
    }
    // Created here but started by _startCall() and _acceptCall() after the local description is
    // set, since that is what starts the gathering of candidates.
    _gatheringTimer = Clock::instance().createTimer(true);
    connect(_gatheringTimer.get(), &Timer::timeout, this, guarded<>([this]() {
                if (_candidateGathered || !_pc)
                    return;
                _setup.logger->w(QStringLiteral("No ICE candidate gathered"));
                _failed(true);
            }));
}

void RtcEngine::_initDataChannel()
{
    // Made even without a connection and new for each one, so that an offer cannot go out on the
    // strength of an earlier connection's tracks.
    _tracksReady = std::make_shared<AsyncEvent>();
    if (!_pc)
        return;
    _dataChannel = _pc->createDataChannel(kDataChannelLabel);
    _dataChannel->setMessageHandler(
        guarded<QString>([this](QString text) { _onDataChannelMessage(text); }));
}

void RtcEngine::_onDataChannelMessage(const QString &text)
{
    TrackEvent event;
    try {
        // Text that is not JSON, or does not fit TrackEvent, throws; it is logged and dropped, and
        // the call goes on.
        event = json::read<TrackEvent>(Json::parse(text.toStdString()));
    } catch (const std::exception &error) {
        _setup.logger->w(QStringLiteral("Data channel message not understood"), error);
        return;
    }
    const TrackEventData &data = event.data;
    _setup.logger->i(QStringLiteral("Data channel ") + enumText(event.type) + QLatin1Char('\n')
                     + data.toString());
    // The other events are only logged. New tracks arrive through the connection's own onTrack
    // handler.
    if (event.type != DataChannelEventType::onRemoveTrack)
        return;
    const QString streamId = data.streamId.value_or(QString());
    const QString trackId = data.trackId.value_or(QString());
    if (data.trackKind == QStringLiteral("video")) {
        _setup.logger->i(QStringLiteral("Video track removed, %1 %2").arg(streamId, trackId));
        // Taken out of the map before it is disposed, so that a later stream removal does not
        // dispose it a second time.
        if (RendererPtr renderer = _renderers.take(streamId))
            renderer->dispose();
        _setup.state->removeVideoTrack(streamId);
    } else {
        _setup.logger->i(QStringLiteral("Audio track removed: %1 %2").arg(streamId, trackId));
        if (AudioLevelStreamPtr levels = _audioLevels.take(streamId))
            levels->close();
    }
}

// Adds the local tracks, which makes the connection ask for negotiation, and starts the
// statistics. The event is completed even when there is nothing to add, since
// _onRenegotiationNeeded() may already be waiting for it.
void RtcEngine::_processLocalTracks()
{
    if (_pc && _localStream) {
        for (const TrackPtr &track : _localStream->tracks()) {
            _pc->addTrack(track, _localStream);
            ++_trackChanges;
        }
        _startStats();
    }
    if (_tracksReady)
        _tracksReady->complete();
}

// Decides when a change is offered. On a connected link it becomes an update, before that the
// first request sends the stored first offer, and further requests are left to
// _onConnectionState(), which compares the track counters.
QCoro::Task<> RtcEngine::_onRenegotiationNeeded()
{
    if (!_pc)
        co_return;
    if (_pc->connectionState() == PeerConnectionState::Connected) {
        // Changes made in one go (a camera swapped for a screen) go out in one offer.
        if (!_updateScheduled) {
            _updateScheduled = true;
            // Runs on the next turn of the event loop. Removing the camera track and adding a
            // screen track may raise two requests, but the flag lets only one update be queued,
            // and its offer covers both changes. The guard drops it if the connection has been
            // replaced by then.
            QMetaObject::invokeMethod(this, guarded<>([this]() {
                                          _updateScheduled = false;
                                          _updateCall(false);
                                      }),
                                      Qt::QueuedConnection);
        }
        co_return;
    }
    if (!_tracksReady) {
        _setup.logger->w(QStringLiteral("Completer is null on renegatiation needed"));
        co_return;
    }
    // Before the connection is up only the first offer goes out; a track changed after it is
    // offered once the connection is up.
    if (_firstOfferSent)
        co_return;
    // Set before the wait, so that a second request during it does not lead to a second first
    // offer.
    _firstOfferSent = true;
    // A copy of its own, because _disposeMedia() resets the member while this coroutine may still
    // be waiting on the event.
    const std::shared_ptr<AsyncEvent> ready = _tracksReady;
    const quint64 generation = _generation;
    co_await *ready;
    if (generation != _generation || !_firstOffer)
        co_return;
    // Notes which changes the first offer contains. If it covers 2 and a third follows before the
    // link is up, _onConnectionState() sees 3 > 2 and sends an update.
    _offeredTrackChanges = _trackChanges;
    co_await _firstOffer();
}

QCoro::Task<> RtcEngine::_startCall(CallType callType, std::optional<QString> chatId)
{
    // This copy keeps the connection object alive across the waits, even if the call is disposed
    // meanwhile, and lets the answer be matched to it.
    const PeerConnectionPtr pc = _pc;
    try {
        const RtcSessionDescription offer = co_await pc->createOffer(offerConstraints(false));
        co_await pc->setLocalDescription(offer);
        if (_gatheringTimer)
            _gatheringTimer->start(kGatheringTimeout);
        StartCallRequest request;
        request.description = offer;
        request.receivers = _setup.state->value().members.ids();
        request.callType = callType;
        request.chatId = chatId;
        request.clientVersion = _setup.clientVersion;
        // The members as they were invited; the answer is judged against this list and not against
        // whoever is in the call by then.
        const QStringList receivers = *request.receivers;
        FailureCallback onFailure
            = [logger = _setup.logger](std::exception_ptr error, const QStringList &stack) {
                  logger->e(QStringLiteral("Start call error"), error, stack);
              };
        SuccessCallback<StartCallResponse> onSuccess
            = [this, pc, receivers](StartCallResponse response) {
                  return _takeStartAnswer(pc, receivers, std::move(response));
              };
        // The two outcomes that bring no usable answer: a remote update ends the engine's part in
        // the call, and a locked call is shown as busy.
        RemoteUpdateLockedCases cases;
        cases.onRemoteUpdate = [this]() {
            return dispose();
        };
        cases.onLocked = [this]() {
            _takeLocked();
        };
        co_await _setup.signalling->startCall(std::move(onFailure), std::move(onSuccess),
                                              std::move(cases), std::move(request));
    } catch (const std::exception &error) {
        _setup.logger->e(QStringLiteral("Start call error"), error);
    }
}

QCoro::Task<> RtcEngine::_takeStartAnswer(PeerConnectionPtr pc, QStringList receivers,
                                          StartCallResponse response)
{
    _setup.logger->i(QStringLiteral("Remote description received"));
    // An answer to a connection that has since been closed or replaced must not reach the present
    // one.
    if (pc != _pc)
        co_return;
    co_await pc->setRemoteDescription(response.description);
    // Members whose clients cannot take part leave; compatible ones the server did not dial
    // are busy.
    const QStringList notDialled = RTCHttpApi::notDialled(response);
    const QStringList incompatibleIds = RTCHttpApi::incompatible(receivers, response);
    QList<ContactState> incompatible;
    ContactMap<CallMemberStatus> busy;
    for (const auto &[contact, record] : _setup.state->value().members) {
        // This test comes first, so a member that is in both lists is removed and not marked busy.
        if (incompatibleIds.contains(contact.serverId))
            incompatible.append(contact);
        else if (notDialled.contains(contact.serverId))
            busy.set(contact, CallMemberStatus::BUSY);
    }
    if (!incompatible.isEmpty())
        _setup.state->removeMembers(incompatible);
    if (!busy.empty())
        _setup.state->updateMembersCallStatus(busy);
}

// Marks every member and the call itself as busy and ends the alert sound. The connection is left
// as it is here.
void RtcEngine::_takeLocked()
{
    ContactMap<CallMemberStatus> busy;
    for (const auto &[contact, record] : _setup.state->value().members)
        busy.set(contact, CallMemberStatus::BUSY);
    _setup.state->updateMembersCallStatus(busy);
    _setup.state->setCallState(CallState::BUSY);
    if (_setup.stopAlert)
        _setup.stopAlert();
}

QCoro::Task<> RtcEngine::_takeAnswer(PeerConnectionPtr pc, RtcSessionDescription answer)
{
    // The answer may come after a rebuild or the end of the call; it is then dropped, since it
    // fits only the offer of its own connection.
    if (pc == _pc)
        co_await pc->setRemoteDescription(std::move(answer));
}

FailureCallback RtcEngine::_logFailure(QString what) const
{
    // Captures the logger and the text but not the engine, so a late failure can still be logged.
    return [logger = _setup.logger, what = std::move(what)](std::exception_ptr error,
                                                            const QStringList &stack) {
        logger->e(what, error, stack);
    };
}

SuccessCallback<RtcSessionDescription> RtcEngine::_answerTaker(PeerConnectionPtr pc)
{
    return [this, pc = std::move(pc)](RtcSessionDescription answer) {
        return _takeAnswer(pc, std::move(answer));
    };
}

QCoro::Task<> RtcEngine::_acceptCall()
{
    const PeerConnectionPtr pc = _pc;
    try {
        const RtcSessionDescription offer = co_await pc->createOffer(offerConstraints(false));
        co_await pc->setLocalDescription(offer);
        if (_gatheringTimer)
            _gatheringTimer->start(kGatheringTimeout);
        AcceptCallRequest request { offer.sdp, offer.type, _setup.clientVersion };
        co_await _setup.signalling->acceptCall(_logFailure(QStringLiteral("Accept call error")),
                                               _answerTaker(pc), std::move(request));
    } catch (const std::exception &error) {
        _setup.logger->e(QStringLiteral("Accept call error"), error);
    }
}

// Sends a new offer for a call that the server already knows: with false for changed tracks, with
// true to restart ICE after a lost link or on a rebuilt connection. Errors are logged here and do
// not reach the callers.
QCoro::Task<> RtcEngine::_updateCall(bool iceRestart)
{
    const PeerConnectionPtr pc = _pc;
    if (!pc)
        co_return;
    try {
        const RtcSessionDescription offer = co_await pc->createOffer(offerConstraints(iceRestart));
        co_await pc->setLocalDescription(offer);
        co_await _setup.signalling->updateCall(_logFailure(QStringLiteral("Update call error")),
                                               _answerTaker(pc), offer);
    } catch (const std::exception &error) {
        _setup.logger->e(QStringLiteral("Update call error"), error);
    }
}

QCoro::Task<> RtcEngine::_sendAnswer()
{
    const PeerConnectionPtr pc = _pc;
    RtcSessionDescription answer;
    // A queued server offer waits until this answer is on its way, so that the server gets the
    // answers in the order of its offers.
    _answering = true;
    // C++ allows no co_await inside a catch block, so the failure is remembered here and dealt
    // with after it.
    bool made = false;
    try {
        answer = co_await pc->createAnswer(offerConstraints(false));
        co_await pc->setLocalDescription(answer);
        made = true;
    } catch (const std::exception &error) {
        _setup.logger->e(QStringLiteral("Create answer error"), error);
    }
    if (!made) {
        // Without this reset every later offer would stay in the queue, because processOffer()
        // applies none while an answer is being made.
        _answering = false;
        co_await _applyPendingOffer();
        co_return;
    }
    FailureCallback onFailure
        = [logger = _setup.logger](std::exception_ptr error, const QStringList &stack) {
              logger->e(QStringLiteral("Send answer error"), error, stack);
          };
    co_await _setup.signalling->sendAnswer(answer, std::move(onFailure));
    // Cleared before the next offer is applied: that offer starts another _sendAnswer(), which
    // sets the flag for itself, and a reset afterwards could wipe it.
    _answering = false;
    co_await _applyPendingOffer();
}

// Applies at most one waiting offer. Its HaveRemoteOffer state leads to _sendAnswer(), which calls
// this again at its end, so the queue empties one offer and answer at a time.
QCoro::Task<> RtcEngine::_applyPendingOffer()
{
    const PeerConnectionPtr pc = _pc;
    if (_pendingOffers.empty() || !pc || pc->signalingState() != SignalingState::Stable)
        co_return;
    const QString sdp = _pendingOffers.front();
    // Removed before the wait, so that a call made meanwhile cannot apply the same offer twice.
    _pendingOffers.pop_front();
    co_await pc->setRemoteDescription(described(sdp, QStringLiteral("offer")));
}

// Takes an offer from the server. If three come in quick succession, the first is applied at once
// and the other two wait; each is applied after the answer to the one before it has been handed to
// signalling.
QCoro::Task<> RtcEngine::processOffer(QString sdp)
{
    if (!_pc) {
        _setup.logger->w(QStringLiteral("Offer without a peer connection dropped"));
        co_return;
    }
    if (_pc->signalingState() == SignalingState::Stable && !_answering) {
        const PeerConnectionPtr pc = _pc;
        co_await pc->setRemoteDescription(described(sdp, QStringLiteral("offer")));
        co_return;
    }
    // Applied once the signalling state is stable again, after the answer to what is pending.
    _pendingOffers.push_back(sdp);
}

// Candidates that come without a connection or in the middle of a negotiation are kept;
// _onSignalingState() adds them when the state is stable again.
QCoro::Task<> RtcEngine::processCandidate(Candidate candidate)
{
    if (_pc && _pc->signalingState() == SignalingState::Stable) {
        co_await _pc->addCandidate(candidate);
        co_return;
    }
    _cachedCandidates.append(candidate);
}

QCoro::Task<> RtcEngine::_onSignalingState(SignalingState state)
{
    _setup.logger->i(QStringLiteral("Signaling state: ") + toString(state));
    const PeerConnectionPtr pc = _pc;
    if (!pc)
        co_return;
    if (state == SignalingState::HaveRemoteOffer) {
        co_await _sendAnswer();
        co_return;
    }
    if (state != SignalingState::Stable)
        co_return;
    // Emptied before the first wait, so that candidates arriving during the loop go into a fresh
    // list and none is added twice.
    const QList<Candidate> cached = std::exchange(_cachedCandidates, {});
    _setup.logger->i(QStringLiteral("Cached candidates count: %1").arg(cached.size()));
    for (const Candidate &candidate : cached)
        co_await pc->addCandidate(candidate);
    // Setting the local answer already makes the state stable, before that answer has been sent.
    // While _answering is set, the next offer is left to _sendAnswer(), which keeps the answers in
    // order.
    if (pc == _pc && !_answering)
        co_await _applyPendingOffer();
}

// Called by the connection's own handler and also by _watchMedia(), which passes in the state it
// infers from the packets. It first reports the state to the owner and then acts on it.
QCoro::Task<> RtcEngine::_onConnectionState(PeerConnectionState state)
{
    _setup.logger->i(QStringLiteral("Connection state: ") + toString(state));
    const quint64 generation = _generation;
    // A failure before the first connection ends the call; after one it leads to a rebuild.
    const bool rebuildInstead = state == PeerConnectionState::Failed && _everConnected;
    if (state == PeerConnectionState::Connected) {
        _everConnected = true;
        _reconnecting = false;
        _rebuilding = false;
        // The stall clock starts anew, so that time spent connecting is not counted as a stall.
        _lastProgressMs = Clock::instance().monotonicMs();
    }
    // A lost link that is rebuilt reaches the call manager as reconnecting, not as failed.
    const PeerConnectionState reported
        = rebuildInstead && !_reconnecting ? PeerConnectionState::Disconnected : state;
    // After a connection was up, a first failure is reported as Disconnected, and a failure while
    // already reconnecting is not reported again. A call that never connected reports Failed as it
    // is.
    if (!(rebuildInstead && _reconnecting) && _setup.onConnectionState)
        co_await _setup.onConnectionState(reported);
    // The owner may have ended the call from within its callback; the state then belongs to a
    // connection that is gone.
    if (generation != _generation)
        co_return;
    switch (state) {
    case PeerConnectionState::Disconnected:
        _reconnecting = true;
        co_await _updateCall(true);
        break;
    case PeerConnectionState::Failed:
        if (rebuildInstead) {
            _reconnecting = true;
            co_await _rebuild();
        } else {
            co_await _failed(false);
        }
        break;
    case PeerConnectionState::Closed:
        if (_pc)
            _disposeMedia();
        break;
    case PeerConnectionState::Connected:
        // A muted microphone stays muted: its track sends silence and is never switched on.
        if (_firstOfferSent && _trackChanges > _offeredTrackChanges) {
            // Raised before the offer is made, so that a track changed during the wait counts as
            // new again.
            _offeredTrackChanges = _trackChanges;
            co_await _updateCall(false);
        }
        break;
    case PeerConnectionState::New:
    case PeerConnectionState::Connecting:
        break;
    }
}

// Ends the media after a failure and then reports Closed. `reportFailed` is false when
// _onConnectionState() has already passed the failure on, so that the owner does not hear it
// twice.
QCoro::Task<> RtcEngine::_failed(bool reportFailed)
{
    _stopStats();
    if (!_pc)
        co_return;
    if (reportFailed && _setup.onConnectionState)
        co_await _setup.onConnectionState(PeerConnectionState::Failed);
    // Tested again because the owner may have disposed the call while it handled the report.
    if (!_pc)
        co_return;
    _disposeMedia();
    if (_setup.onConnectionState)
        co_await _setup.onConnectionState(PeerConnectionState::Closed);
}

// Replaces a lost connection with a new one and keeps the local stream, whose tracks are added
// again. Only one attempt is made: _rebuilding stays set until the state is Connected, and a
// failure before that ends the call, as does the time limit in _watchMedia().
QCoro::Task<> RtcEngine::_rebuild()
{
    if (_rebuilding) {
        // The rebuilt connection failed too: the call ends.
        co_await _failed(true);
        co_return;
    }
    _rebuilding = true;
    _rebuildStartMs = Clock::instance().monotonicMs();
    _setup.logger->w(QStringLiteral("Media stalled: rebuilding the peer connection"));
    _stopStats();
    // The remote media of the lost connection goes; the members' level streams stay, so that
    // their views keep listening across the rebuild.
    _closePeerConnection();
    for (const StreamPtr &stream : std::as_const(_remoteStreams))
        stream->dispose();
    _remoteStreams.clear();
    for (const RendererPtr &renderer : std::as_const(_renderers))
        renderer->setStream(nullptr);
    _trackStreams.clear();
    _cachedCandidates.clear();
    _pendingOffers.clear();
    FirstOffer firstOffer = [this]() {
        // The server already has this call, so the first offer of the new connection goes out as
        // an update and not as a start or an accept.
        return _updateCall(true);
    };
    co_await _initPeerConnection(std::move(firstOffer));
    _initDataChannel();
    _processLocalTracks();
}

// Closes the connection and its channel only; local media, renderers and level streams stay,
// unlike in _disposeMedia(). The raised counter silences guarded callbacks that are still queued.
void RtcEngine::_closePeerConnection()
{
    if (_dataChannel) {
        _dataChannel->close();
        _dataChannel.reset();
    }
    if (_pc) {
        _pc->setHandlers({});
        _pc->close();
        _pc->dispose();
        _pc.reset();
    }
    ++_generation;
}

void RtcEngine::_onTrack(const RtcTrackEvent &event)
{
    if (event.streams.isEmpty() || !event.track)
        return;
    const QString streamId = event.streams.first()->id();
    const QString trackId = event.track->id();
    // Statistics name only the track, so this map is what leads _getAudioStats() to the stream
    // whose level is reported.
    _trackStreams.insert(trackId, streamId);
    if (event.track->kind() == QStringLiteral("video")) {
        _setup.logger->i(QStringLiteral("Video track: %1 %2").arg(streamId, trackId));
        RendererPtr renderer = _renderers.value(streamId);
        if (!renderer) {
            renderer = _setup.media->createVideoRenderer();
            renderer->initialize();
            _renderers.insert(streamId, renderer);
        }
        renderer->setStream(event.streams.first());
        _setup.state->addVideoTrack(streamId);
    } else {
        _setup.logger->i(QStringLiteral("Audio track: %1 %2").arg(streamId, trackId));
        AudioLevelStreamPtr &levels = _audioLevels[streamId];
        // An open level stream is kept, so those who listened before a rebuild go on getting
        // levels; only a missing or closed one is replaced.
        if (!levels || levels->isClosed())
            levels = std::make_shared<AudioLevelStream>();
    }
}

void RtcEngine::_onAddStream(const StreamPtr &stream)
{
    _setup.logger->i(QStringLiteral("Stream: %1\naudio tracks count: %2\nvideo tracks count: %3")
                         .arg(stream->id())
                         .arg(stream->audioTracks().size())
                         .arg(stream->videoTracks().size()));
    // Kept under the stream's id, which muteRemoteAudio() looks up with a member's serverId; the
    // two have to be the same value.
    _remoteStreams.insert(stream->id(), stream);
    if (_setup.onAddStream)
        _setup.onAddStream(stream->id());
}

void RtcEngine::_onRemoveStream(const StreamPtr &stream)
{
    _setup.logger->i(QStringLiteral("Stream removed, ") + stream->id());
    // The renderer is missing here if the data channel has already announced the removed video
    // track; take() then gives null and nothing is disposed.
    if (RendererPtr renderer = _renderers.take(stream->id()))
        renderer->dispose();
    _remoteStreams.remove(stream->id());
    if (_setup.onRemoveStream)
        _setup.onRemoveStream(stream->id());
}

void RtcEngine::_startStats()
{
    // Stops a timer that is still running, so that there is never more than one for the engine.
    _stopStats();
    _statsTimer = Clock::instance().createTimer(false);
    connect(_statsTimer.get(), &Timer::timeout, this, [this]() { _getAudioStats(); });
    _statsTimer->start(kStatsPeriod);
}

void RtcEngine::_stopStats()
{
    // Possibly called from the timer's own timeout.
    if (_statsTimer) {
        _statsTimer->stop();
        _statsTimer.release()->deleteLater();
    }
}

QCoro::Task<> RtcEngine::_getAudioStats()
{
    const PeerConnectionPtr pc = _pc;
    if (!pc) {
        _stopStats();
        co_return;
    }
    const QList<StatsReport> reports = co_await pc->getStats();
    // The connection may have been closed or replaced during the wait; its figures would then
    // spoil the stall check of the new one.
    if (pc != _pc)
        co_return;
    for (const StatsReport &report : reports) {
        // Only track reports with a level are used. For trackIdentifier "t1" that _trackStreams
        // maps to "u7", the level goes to the listeners of "u7"; an unknown track finds no level
        // stream and is skipped.
        if (report.type != QStringLiteral("track") || !report.values.contains("audioLevel"))
            continue;
        const QString trackId
            = QString::fromStdString(report.values.value("trackIdentifier", std::string()));
        const QString streamId = _trackStreams.value(trackId);
        if (AudioLevelStreamPtr levels = _audioLevels.value(streamId))
            levels->add(report.values["audioLevel"].get<double>());
    }
    _watchMedia(reports);
}

// Compares the received packets with the last count, once for each round of statistics. Growth
// ends a reconnecting phase; a standstill leads first to Disconnected with its ICE restart, and
// after a longer time to Failed with its rebuild.
void RtcEngine::_watchMedia(const QList<StatsReport> &reports)
{
    // The media engine keeps a lost link "connected": the received packets tell.
    if (_rebuilding) {
        // A rebuilt connection that does not come up in this time ends the call, even if it never
        // reports a failure itself.
        if (Clock::instance().monotonicMs() - _rebuildStartMs >= kStallRebuild.count())
            _failed(true);
        return;
    }
    if (!_everConnected)
        return;
    // Summed over all inbound streams, so one member falling silent is no stall while packets of
    // another still arrive.
    qint64 packets = 0;
    for (const StatsReport &report : reports) {
        if (report.type == QStringLiteral("inbound-rtp"))
            packets += report.values.value("packetsReceived", qint64(0));
    }
    const qint64 now = Clock::instance().monotonicMs();
    if (packets > _packetsReceived) {
        _packetsReceived = packets;
        _lastProgressMs = now;
        // The connection never left its connected state, so it sends no event for the recovery;
        // the state is passed on by hand to clear the flag and tell the owner.
        if (_reconnecting && _pc->connectionState() == PeerConnectionState::Connected)
            _onConnectionState(PeerConnectionState::Connected);
        return;
    }
    // Nothing received yet is no stall: the media server sends nothing to a caller while the
    // others are rung.
    if (_packetsReceived <= 0)
        return;
    const qint64 stalled = now - _lastProgressMs;
    // The longer limit is tested first, since a stall that has passed it has passed the shorter
    // one as well. The flag keeps the shorter one from starting an ICE restart in every round.
    if (stalled >= kStallRebuild.count()) {
        _onConnectionState(PeerConnectionState::Failed);
    } else if (stalled >= kStallReconnecting.count() && !_reconnecting) {
        _onConnectionState(PeerConnectionState::Disconnected);
    }
}

// Switches the first local audio track; it stays negotiated, so no new offer is needed.
void RtcEngine::muteMic(bool muted)
{
    if (!_localStream)
        return;
    const QList<TrackPtr> audio = _localStream->audioTracks();
    if (!audio.isEmpty())
        audio.first()->setEnabled(!muted);
}

bool RtcEngine::muteRemoteAudio(const ContactState &contact, bool muted)
{
    const StreamPtr stream = _remoteStreams.value(contact.serverId);
    if (!stream || stream->audioTracks().isEmpty())
        return false;
    const TrackPtr track = stream->audioTracks().first();
    track->setEnabled(!muted);
    // Gives the state the track really has afterwards. False thus means either muted or, from the
    // check above, that the member has no audio track.
    return track->enabled();
}

// Moves the first video track of a newly opened stream into the local stream, sends it if there is
// a connection, and gives the preview a new renderer.
QCoro::Task<> RtcEngine::_addVideoTrack(StreamPtr stream)
{
    const QList<TrackPtr> video = stream->videoTracks();
    if (video.isEmpty() || !_localStream)
        co_return;
    _localStream->addTrack(video.first());
    if (_pc) {
        _pc->addTrack(video.first(), _localStream);
        // Counted for the case that the link is not up yet: the change is then offered when it
        // connects. Without a connection the track simply goes out with the others in
        // _processLocalTracks().
        ++_trackChanges;
    }
    if (_localRenderer)
        _localRenderer->dispose();
    _localRenderer = _setup.media->createVideoRenderer();
    _localRenderer->initialize();
    _localRenderer->setStream(_localStream);
}

QCoro::Task<> RtcEngine::_removeVideoTrack()
{
    if (!_localStream)
        co_return;
    const QList<TrackPtr> video = _localStream->videoTracks();
    if (video.isEmpty())
        co_return;
    const TrackPtr track = video.first();
    if (_pc) {
        for (const SenderPtr &sender : _pc->senders()) {
            // The sender is matched by the id of its track; a sender may have no track at all, so
            // that is tested first.
            if (sender->track() && sender->track()->id() == track->id()) {
                _pc->removeTrack(sender);
                ++_trackChanges;
                break;
            }
        }
    }
    // Comes after the sender is gone, so the track is no longer in use on the connection when it
    // is stopped.
    _localStream->removeTrack(track);
    track->stop();
    if (_localRenderer) {
        _localRenderer->dispose();
        _localRenderer.reset();
    }
}

// The state is switched only after the camera has opened; a failure leaves both the call and its
// state as they were.
QCoro::Task<> RtcEngine::enableVideo(bool fromScreenSharing)
{
    const StreamPtr stream = co_await _createStream(false, true, false);
    if (!stream) {
        _setup.logger->e(QStringLiteral("Camera could not be opened"));
        co_return;
    }
    co_await _addVideoTrack(stream);
    _setup.state->toggleCamera(fromScreenSharing);
}

QCoro::Task<> RtcEngine::disableVideo()
{
    co_await _removeVideoTrack();
    _setup.state->toggleCamera();
}

QCoro::Task<> RtcEngine::enableScreenSharing(std::function<QCoro::Task<>()> beforeShare,
                                             bool fromVideoCall)
{
    const StreamPtr stream = co_await _createStream(false, false, true);
    if (!stream || stream->videoTracks().isEmpty()) {
        // No source chosen: nothing changes.
        _setup.logger->i(QStringLiteral("Screen sharing not started"));
        co_return;
    }
    // Runs only once a source is open, so whatever it changes stays untouched when the user
    // cancels the choice.
    if (beforeShare)
        co_await beforeShare();
    co_await _addVideoTrack(stream);
    _setup.state->toggleScreenSharing(fromVideoCall);
}

QCoro::Task<> RtcEngine::disableScreenSharing()
{
    co_await _removeVideoTrack();
    _setup.state->toggleScreenSharing();
}

// Releases all media of the call, local and remote, and ends the connection. Each released member
// is also reset, so a second run finds nothing left to release.
void RtcEngine::_disposeMedia()
{
    try {
        if (_localStream) {
            for (const TrackPtr &track : _localStream->videoTracks())
                track->stop();
            _localStream->dispose();
            _localStream.reset();
        }
        if (_dataChannel)
            _dataChannel->close();
        if (_localRenderer) {
            _localRenderer->dispose();
            _localRenderer.reset();
        }
        for (const StreamPtr &stream : std::as_const(_remoteStreams)) {
            // Caught for each stream, so that one that fails does not keep the others from being
            // disposed.
            try {
                stream->dispose();
            } catch (const std::exception &error) {
                _setup.logger->w(QStringLiteral("Error at remote stream finalization"), error);
            }
        }
        _remoteStreams.clear();
        for (const RendererPtr &renderer : std::as_const(_renderers))
            renderer->dispose();
        _renderers.clear();
        for (const AudioLevelStreamPtr &levels : std::as_const(_audioLevels))
            levels->close();
        _audioLevels.clear();
        if (_pc) {
            // Without handlers, closing cannot report Closed back into this engine; the callers
            // report it themselves.
            _pc->setHandlers({});
            _pc->close();
            _pc->dispose();
        }
    } catch (const std::exception &error) {
        _setup.logger->e(QStringLiteral("Dispose error"), error);
    }
    // From here on the steps stand outside the try block and run even after an error above, so the
    // engine is ready for another call either way.
    _trackStreams.clear();
    _pc.reset();
    _dataChannel.reset();
    // What a call left mid-negotiation must not reach the next one.
    _cachedCandidates.clear();
    _pendingOffers.clear();
    _tracksReady.reset();
    _firstOffer = {};
    if (_gatheringTimer)
        _gatheringTimer->stop();
    // Makes waiting coroutines and queued callbacks of this call see that their connection is no
    // longer the current one.
    ++_generation;
}

QCoro::Task<> RtcEngine::dispose()
{
    _stopStats();
    // Without a connection only the queues are emptied and no Closed is reported, so a repeated
    // call is quiet. Local media opened before the connection stays open; disposeUserMedia()
    // releases that.
    if (!_pc) {
        _cachedCandidates.clear();
        _pendingOffers.clear();
        co_return;
    }
    _disposeMedia();
    if (_setup.onConnectionState)
        co_await _setup.onConnectionState(PeerConnectionState::Closed);
}

// Releases only the local media and its preview, and leaves the peer connection alone. After
// _disposeMedia() there is nothing left for it to do.
void RtcEngine::disposeUserMedia()
{
    // The preview lets go of the stream before its tracks are stopped and removed.
    if (_localRenderer)
        _localRenderer->setStream(nullptr);
    if (_localStream) {
        for (const TrackPtr &track : _localStream->tracks()) {
            track->stop();
            try {
                _localStream->removeTrack(track);
            } catch (const std::exception &error) {
                _setup.logger->w(QStringLiteral("Dispose user media error"), error);
            }
        }
    }
    if (_localRenderer) {
        _localRenderer->dispose();
        _localRenderer.reset();
    }
    if (_localStream) {
        _localStream->dispose();
        _localStream.reset();
    }
}

} // namespace vx
