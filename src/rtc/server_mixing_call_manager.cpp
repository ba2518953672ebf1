/*
 * Drives one call at a time from dialling or ringing to its end, turning user actions, server
 * events and engine reports into changes of one call state. Outgoing, incoming and restored calls
 * fill the same fields and then let the engine open media or a connection; the engine answers
 * through the hooks set in ensureEngine. To end a call, finish either resets it or disposes the
 * engine, whose Closed report leads to the reset. resetCallState frees the manager and raises
 * _serial, which suspended coroutines compare to learn whether their call is over.
 */
#include "rtc/server_mixing_call_manager.h"

#include "format/date_utils.h"
#include "l10n/text_lookup.h"
#include "rtc/sound_engine.h"
#include "system/logger.h"
#include "utils/clock.h"

#include <QTimer>

namespace vx {

namespace {

// Gives the line shown for a call that has no duration; saveCallInfo prefers the duration when
// there is one.
QString resultText(CallResult result)
{
    switch (result) {
    case CallResult::CALL_MISSED:
        return l10n::text(l10n::Key::missedCall);
    case CallResult::CALL_REJECTED:
        return l10n::text(l10n::Key::rejectedCall);
    case CallResult::CALL_CANCELED:
        return l10n::text(l10n::Key::canceledCall);
    case CallResult::BUSY:
        return l10n::text(l10n::Key::abonentBusy);
    }
    return {};
}

// Used when a stream arrives for somebody who has no record yet, so there are no earlier flags to
// carry over.
CallMemberRef freshRecord(CallMemberStatus status)
{
    auto record = std::make_shared<CallMemberState>();
    record->status = status;
    return record;
}

} // namespace

ServerMixingCallManager::ServerMixingCallManager(Setup setup)
    : _setup(std::move(setup))
{
}

ServerMixingCallManager::~ServerMixingCallManager() = default;

QString ServerMixingCallManager::ownId() const
{
    return _setup.host->ownContact().serverId;
}

// Searches the current members first, so a contact that already keys a record, perhaps with an
// alias from takeAliases, is reused. Then the host's contacts are asked, and an id unknown to both
// gets a temporary contact.
ContactState ServerMixingCallManager::contactOf(const QString &serverId) const
{
    for (const auto &[contact, record] : state().value().members) {
        if (contact.serverId == serverId)
            return contact;
    }
    if (std::optional<ContactState> known = _setup.host->findContact(serverId))
        return *known;
    return ContactState::createTempContact(serverId);
}

// The callback captures the logger and the text but not this, so a request that fails late does
// not touch the manager.
FailureCallback ServerMixingCallManager::logFailure(QString what) const
{
    return [logger = _setup.logger, what = std::move(what)](std::exception_ptr error,
                                                            const QStringList &stack) {
        logger->e(what, error, stack);
    };
}

void ServerMixingCallManager::beginCall(QDateTime since)
{
    // Each call gets its own event. Whoever waits for the previous call keeps a pointer to the old
    // one and is not held up by the new call.
    _callEnd = std::make_shared<AsyncEvent>();
    _since = std::move(since);
    _stateBeforeDisconnect.reset();
}

// The engine is made on first use and then kept for later calls, so the hooks must not capture
// anything that belongs to a single call.
void ServerMixingCallManager::ensureEngine()
{
    if (_engine)
        return;
    CallEngineHooks hooks;
    // The engine gets the address of the manager's own state rather than a copy, so that state has
    // to outlive the engine.
    hooks.state = &state();
    hooks.onConnectionState = [this](PeerConnectionState s) {
        return onConnectionState(s);
    };
    hooks.onAddStream = [this](QString id) {
        onAddStream(id);
    };
    hooks.onRemoveStream = [this](QString id) {
        onRemoveStream(id);
    };
    hooks.stopAlert = [sounds = _setup.sounds]() {
        sounds->stopAlert();
    };
    _engine = _setup.makeEngine(std::move(hooks));
}

// One timeout runs at a time: starting another replaces it together with the result it would end
// the call with.
void ServerMixingCallManager::startTimeout(std::chrono::milliseconds after, CallResult result)
{
    cancelTimeout();
    _timeoutResult = result;
    _timeout = Clock::instance().createTimer(true);
    connect(_timeout.get(), &Timer::timeout, this, [this]() { finish(_timeoutResult); });
    // A remaining time that is already negative, say -500 ms, becomes 0, and the call ends as soon
    // as the timer can fire.
    _timeout->start(std::max(after, std::chrono::milliseconds(0)));
}

void ServerMixingCallManager::cancelTimeout()
{
    // Possibly called from the timer's own timeout.
    if (_timeout) {
        _timeout->stop();
        // Destroying the timer inside its own signal would delete the sender during emission, so
        // deletion waits for the event loop. Releasing it also leaves _timeout empty, which makes
        // a second cancel harmless.
        _timeout.release()->deleteLater();
    }
}

// Adds the time since the first remote stream to the time carried over from a restored call. With
// the stopwatch started at 10000, the clock at 25000 and an offset of 60000, the result is 75000
// ms. The monotonic clock keeps changes of the system time out of it.
std::chrono::milliseconds ServerMixingCallManager::callDuration() const
{
    const qint64 running
        = _stopwatchStartMs ? Clock::instance().monotonicMs() - *_stopwatchStartMs : 0;
    return std::chrono::milliseconds(running + _offsetMs);
}

std::optional<CurrentCall> ServerMixingCallManager::currentCall() const
{
    if (state().callState() == CallState::FREE)
        return std::nullopt;
    CurrentCall call;
    call.chatId = _chatId.value_or(QString());
    call.members = state().value().members.ids();
    // The incoming and restored paths strip the user's own id from the members, so it is put back
    // here.
    call.members.append(ownId());
    call.since = _since;
    return call;
}

void ServerMixingCallManager::startOutgoingCall(QList<ContactState> contacts, CallType callType,
                                                std::optional<QString> chatId,
                                                std::function<void()> onSuccess)
{
    // QCoro tasks start at once and keep running when the returned task is dropped, so this
    // returns at the coroutine's first suspension.
    startOutgoing(std::move(contacts), callType, std::move(chatId), std::move(onSuccess));
}

QCoro::Task<> ServerMixingCallManager::startOutgoing(QList<ContactState> contacts,
                                                     CallType callType,
                                                     std::optional<QString> chatId,
                                                     std::function<void()> onSuccess)
{
    if (!_setup.host->isConnected()) {
        _setup.host->toast(l10n::text(l10n::Key::noConnection));
        co_return;
    }
    if (state().callState() != CallState::FREE) {
        _setup.host->toast(l10n::text(l10n::Key::callInProgress));
        co_return;
    }
    if (contacts.isEmpty())
        co_return;
    // The manager may be destroyed during any suspension below. The QPointer then turns null and
    // has to be tested before a member is touched.
    const QPointer<ServerMixingCallManager> self = this;
    const bool permitted = co_await _setup.host->mayCall(callType);
    // Another call may have begun while the permissions were asked.
    if (!self || !permitted || state().callState() != CallState::FREE)
        co_return;
    beginCall(Clock::instance().now());
    _callType = callType;
    _direction = CallDirection::OUTGOING;
    startTimeout(kOutgoingTimeout, CallResult::CALL_CANCELED);
    // A chat the host does not know is replaced by the first contact: with an unknown id and
    // contacts u5 and u9, _chatId becomes u5. The emptiness check above makes first() valid.
    _chatId = chatId && _setup.host->findContact(*chatId) ? *chatId : contacts.first().serverId;
    const ContactState own = _setup.host->ownContact();
    state().initCall({ .callType = callType,
                       .callerId = own.serverId,
                       .contacts = contacts,
                       .callState = CallState::CONNECTING,
                       .memberStatus = CallMemberStatus::DIAL,
                       .ownContact = own,
                       .adminId = own.serverId });
    ensureEngine();
    if (onSuccess)
        onSuccess();
    showCallScreen();
    // Taken before the suspension, so that a hangup while the engine opens shows up as a different
    // _serial afterwards.
    const quint64 serial = _serial;
    co_await _engine->startCall(callType, chatId);
    if (self)
        co_await self->endedWhileWaiting(serial);
}

// Tells whether the call that held this serial has ended, and cleans up if so. A call that began
// with serial 4 and was reset in the meantime finds 5 here; equal numbers mean it is still running
// and nothing is touched.
QCoro::Task<bool> ServerMixingCallManager::endedWhileWaiting(quint64 serial)
{
    if (serial == _serial)
        co_return false;
    // Hung up while the engine was still opening: what it opened since is released unreported.
    _discarding = true;
    // With a peer connection the whole engine is disposed, and _discarding keeps the reports this
    // causes away from the call state. Without one, only the local media has to be released.
    if (_engine->hasPeerConnection())
        co_await _engine->dispose();
    else
        _engine->disposeUserMedia();
    _discarding = false;
    co_return true;
}

void ServerMixingCallManager::startIncomingCall(QString caller, QString chatId,
                                                std::chrono::milliseconds ringTime,
                                                QStringList members, CallType callType,
                                                QDateTime madeAt)
{
    startIncoming(std::move(caller), std::move(chatId), ringTime, std::move(members), callType,
                  std::move(madeAt));
}

QCoro::Task<> ServerMixingCallManager::startIncoming(QString caller, QString chatId,
                                                     std::chrono::milliseconds ringTime,
                                                     QStringList members, CallType callType,
                                                     QDateTime madeAt)
{
    if (state().callState() != CallState::FREE) {
        _setup.logger->w(QStringLiteral("Call already in progress"));
        co_return;
    }
    // The time the call was made comes from the caller of this method, so currentCall reports that
    // moment and not the moment the ringing reached this device.
    beginCall(std::move(madeAt));
    _callType = callType;
    _chatId = _setup.host->findContact(chatId) ? chatId : caller;
    const QString own = ownId();
    // Leaves one entry for each other participant: me, a, a becomes a. The contacts below are
    // built from this list, so a duplicate would appear twice.
    members.removeAll(own);
    members.removeDuplicates();
    for (const QString &id : std::as_const(members))
        _memberIds.insert(id);
    _direction = CallDirection::INCOMING;
    // If nobody answers within ringTime the call ends as missed; accept and hangUp both cancel
    // this.
    startTimeout(ringTime, CallResult::CALL_MISSED);
    QList<ContactState> contacts;
    for (const QString &id : std::as_const(members))
        contacts.append(contactOf(id));
    ensureEngine();
    state().initCall({ .callType = callType,
                       .callerId = caller,
                       .contacts = contacts,
                       .callState = CallState::INCOMING_CALL,
                       .memberStatus = CallMemberStatus::INCOMING_DIAL,
                       .ownContact = _setup.host->ownContact() });
    const QPointer<ServerMixingCallManager> self = this;
    const quint64 serial = _serial;
    // Local media is opened while the call still rings. Should it end unanswered, finish or
    // endedWhileWaiting releases that media again.
    co_await _engine->initLocalStream(callType);
    if (!self)
        co_return;
    const bool ended = co_await endedWhileWaiting(serial);
    if (ended)
        co_return;
    // Shown from the event loop and not from inside this coroutine. The serial check drops the
    // request if the call ended before the loop got to it.
    QTimer::singleShot(0, this, [this, serial]() {
        if (serial == _serial)
            showCallScreen();
    });
    // The serial alone is not enough here: a call answered within the delay keeps its serial but
    // has left INCOMING_CALL, and must not start ringing.
    Clock::instance().singleShot(kRingtoneDelay, this, [this, serial]() {
        if (serial == _serial && state().callState() == CallState::INCOMING_CALL)
            _setup.sounds->playLoopedAlert(AudioAsset::CALL_RINGTONE);
    });
}

void ServerMixingCallManager::acceptCall()
{
    accept();
}

QCoro::Task<> ServerMixingCallManager::accept()
{
    if (state().callState() == CallState::FREE || !_engine)
        co_return;
    // Has to come before the engine's work, or the ring timeout could still end a call that was
    // just answered.
    cancelTimeout();
    _setup.sounds->stopAlert();
    // A restored call counts its time in the room from here on.
    _offsetMs += std::exchange(_restoredOffsetMs, 0);
    // From CONNECTING the first remote stream moves the call on to CALL_IN_PROGRESS in
    // onAddStream. The dial tone stays out of this, since onConnectionState plays it for outgoing
    // calls only.
    state().setCallState(CallState::CONNECTING);
    const QPointer<ServerMixingCallManager> self = this;
    const quint64 serial = _serial;
    co_await _engine->acceptCall();
    if (self)
        co_await self->endedWhileWaiting(serial);
}

void ServerMixingCallManager::hangup()
{
    hangUp();
}

QCoro::Task<> ServerMixingCallManager::hangUp()
{
    cancelTimeout();
    // The direction picks the default: ending an incoming call counts as rejecting it, ending an
    // outgoing one as cancelling it. The result is shown only if the call has no duration.
    CallResult result = _direction == CallDirection::INCOMING ? CallResult::CALL_REJECTED
                                                              : CallResult::CALL_CANCELED;
    if (state().callState() == CallState::BUSY)
        result = CallResult::BUSY;
    const QPointer<ServerMixingCallManager> self = this;
    // Started but not awaited, so the server is told of the hangup without waiting for the engine
    // to finish closing.
    finish(result);
    if (!self)
        co_return;
    // When the server does not know the call, it is reset at once instead of waiting for the
    // engine. If finish has already done so, resetCallState sees FREE and returns.
    NotFoundCases cases { .onNotFound = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->resetCallState();
    } };
    co_await _setup.api->hangup(logFailure(QStringLiteral("Hangup error")), std::move(cases));
}

// The way out shared by timeouts, hangups, kicks and endings that come from the server. It does
// nothing further when no call is running.
QCoro::Task<> ServerMixingCallManager::finish(CallResult result)
{
    cancelTimeout();
    // Kept in a field because the record may be written later, by the reset that follows the
    // engine's Closed report.
    _result = result;
    const CallState now = state().callState();
    if (now == CallState::FREE)
        co_return;
    // Without a peer connection nothing reports its closing: the call is reset here.
    if (now == CallState::INCOMING_CALL || now == CallState::RESTORED || !_engine
        || !_engine->hasPeerConnection()) {
        co_await resetCallState();
        _setup.sounds->stopAlert();
        if (_engine)
            _engine->disposeUserMedia();
        co_return;
    }
    // If the Closed report resets the call during dispose, _serial has moved on and the check
    // below prevents a second reset, which could otherwise hit a call begun since.
    const quint64 serial = _serial;
    const QPointer<ServerMixingCallManager> self = this;
    co_await _engine->dispose();
    // The engine reports the connection closed, which resets the call; when it had nothing
    // left to close, the reset is made here.
    if (self && serial == self->_serial && self->state().callState() != CallState::FREE)
        co_await self->resetCallState();
}

// Writes the call record, clears what belongs to the call and returns the state to FREE. The
// fields set here are what the next call starts from.
QCoro::Task<> ServerMixingCallManager::resetCallState()
{
    const QPointer<ServerMixingCallManager> self = this;
    // Two endings can overlap, such as a hangup and the engine's Closed report. The second waits
    // here, then finds FREE and leaves, so the call is recorded once.
    AsyncLock::Guard guard = co_await _resetLock.acquire();
    if (!self || state().callState() == CallState::FREE)
        co_return;
    // Must run before the clearing below: the record is built from _chatId, _direction, _result,
    // _memberIds, the stopwatch and the caller held in the state.
    saveCallInfo();
    _setup.host->closeCallScreens();
    if (state().hasCallbackRequests())
        _setup.host->showCallbackRequests();
    _stopwatchStartMs.reset();
    _offsetMs = 0;
    _restoredOffsetMs = 0;
    _chatId.reset();
    _memberIds.clear();
    _result = CallResult::CALL_REJECTED;
    _direction = CallDirection::INCOMING;
    _stateBeforeDisconnect.reset();
    cancelTimeout();
    _setup.sounds->stopAlert();
    state().reset();
    // Marks coroutines and delayed callbacks of this call as outdated, even if another call starts
    // before they resume.
    ++_serial;
    // Completed last, so that whoever waits for the end finds the state FREE and can begin a new
    // call.
    if (_callEnd)
        _callEnd->complete();
}

// Builds the chat entry for the call that is ending, from fields that resetCallState clears right
// afterwards.
void ServerMixingCallManager::saveCallInfo()
{
    const bool incoming = _direction == CallDirection::INCOMING;
    AddCallMessageAction record;
    record.chatId = _chatId.value_or(QString());
    record.callerId = state().callerId();
    if (_callType == CallType::AUDIO)
        record.text = l10n::text(incoming ? l10n::Key::incomingCall : l10n::Key::outgoingCall);
    else
        record.text
            = l10n::text(incoming ? l10n::Key::incomingVideoCall : l10n::Key::outgoingVideoCall);
    const std::chrono::milliseconds duration = callDuration();
    // A duration of zero means no conversation took place, so the reason is given instead: a BUSY
    // result yields the busy text, while 65000 ms goes to formatDuration.
    record.subtext = duration.count() == 0 ? resultText(_result) : formatDuration(duration);
    const qsizetype count = _memberIds.size();
    // The member count is added from two collected ids up. Three ids give "3" followed by the word
    // form callMembersWord picks for 3; a single id leaves the text unset.
    if (count >= 2)
        record.membersText
            = QStringLiteral("%1 %2").arg(count).arg(l10n::text(callMembersWord(count)));
    record.isSuccessfull = duration.count() > 0;
    record.isIncoming = incoming;
    record.callType = _callType;
    _setup.host->saveCallRecord(std::move(record));
}

// Ends a local call that no longer matches the server and waits until it is over or kCallEndWait
// has passed. Without a call it returns at once.
QCoro::Task<> ServerMixingCallManager::finishSpoiledCall()
{
    if (state().callState() == CallState::FREE || !_callEnd)
        co_return;
    // A copy of the pointer, because beginCall may put a new event into _callEnd while this
    // coroutine waits.
    const std::shared_ptr<AsyncEvent> ended = _callEnd;
    // Bounded: an engine that never finishes closing must not hold up what waits here.
    auto done = std::make_shared<AsyncEvent>();
    Clock::instance().singleShot(kCallEndWait, this, [done]() { done->complete(); });
    // The events are passed as parameters, not captured: this temporary lambda is gone after the
    // statement, while parameters live on in the coroutine's frame. Both this and the timer
    // complete done, and whichever is first lets the caller continue.
    [](std::shared_ptr<AsyncEvent> ended, std::shared_ptr<AsyncEvent> done) -> QCoro::Task<> {
        co_await *ended;
        done->complete();
    }(ended, done);
    // The waiting is set up beforehand because this may reset the call before it returns.
    takeEndCall();
    co_await *done;
}

void ServerMixingCallManager::initCallIfExists()
{
    restoreIfExists();
}

QCoro::Task<> ServerMixingCallManager::restoreIfExists()
{
    const QPointer<ServerMixingCallManager> self = this;
    SuccessCallback<ServerCallState> onSuccess = [self](ServerCallState call) -> QCoro::Task<> {
        if (self)
            co_await self->takeServerCall(std::move(call));
    };
    // The server having no call means that any call still held locally is stale and gets ended.
    NotFoundCases cases { .onNotFound = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->finishSpoiledCall();
    } };
    co_await _setup.api->getCallState(logFailure(QStringLiteral("Get call state error")),
                                      std::move(onSuccess), std::move(cases));
}

// Brings the local call in line with the session the server reports: hang it up, ring for it, or
// restore it.
QCoro::Task<> ServerMixingCallManager::takeServerCall(ServerCallState call)
{
    switch (call.state) {
    case SessionState::created:
        co_await hangUp();
        break;
    case SessionState::handshake: {
        // startIncoming refuses to run while another call is held, so a leftover one has to be
        // ended first.
        co_await finishSpoiledCall();
        QStringList members = call.allMembers();
        members.removeAll(ownId());
        const QString caller = call.caller.value_or(QString());
        // The remaining time arrives in seconds and converts to milliseconds, 20 becoming 20000.
        // Without a room chat the caller's id is used, and without a call type the call counts as
        // audio.
        co_await startIncoming(caller, call.room.chatId.value_or(caller),
                               std::chrono::seconds(call.timeRemaining), members,
                               call.room.callType.value_or(CallType::AUDIO), call.room.startedAt);
        break;
    }
    case SessionState::inRoom:
        // A session in the room on another device is left alone; only this device's own is taken
        // up again.
        if (call.deviceId == _setup.deviceId)
            co_await restore(std::move(call));
        break;
    case SessionState::disconnected:
        co_await restore(std::move(call));
        break;
    }
}

// Rebuilds a call from the server's description and leaves it in RESTORED, where it waits to be
// accepted. A call that is already held wins over the server's.
QCoro::Task<> ServerMixingCallManager::restore(ServerCallState call)
{
    if (state().callState() != CallState::FREE)
        co_return;
    const RoomState &room = call.room;
    beginCall(room.startedAt);
    // A session still in the room gets the ordinary outgoing limit, while a disconnected one has
    // only the time the server says is left.
    startTimeout(call.state == SessionState::inRoom ? kOutgoingTimeout
                                                    : std::chrono::seconds(call.timeRemaining),
                 CallResult::CALL_REJECTED);
    const QString own = ownId();
    QStringList members = call.allMembers();
    members.removeAll(own);
    for (const QString &id : std::as_const(members))
        _memberIds.insert(id);
    _callType = room.callType.value_or(CallType::AUDIO);
    // Falls back in order from the room's chat to the caller and then to the first other member,
    // so the record can name a chat whenever one of them is known.
    _chatId = room.chatId ? room.chatId : call.caller;
    if (!_chatId && !members.isEmpty())
        _chatId = members.first();
    _direction = call.caller ? CallDirection::INCOMING : CallDirection::OUTGOING;
    // Time since the room started, kept apart until accept adds it to the duration. A start 90
    // seconds ago gives 90000; one that lies 2 seconds ahead because clocks differ gives 0. If the
    // call is declined instead, it keeps no duration and its record shows the result.
    _restoredOffsetMs = room.startedAt.isValid()
        ? std::max<qint64>(0, room.startedAt.msecsTo(Clock::instance().now()))
        : 0;
    QList<ContactState> contacts;
    for (const QString &id : std::as_const(members))
        contacts.append(contactOf(id));
    ensureEngine();
    state().initCall({ .callType = _callType,
                       .callerId = call.caller,
                       .contacts = contacts,
                       .callState = CallState::RESTORED,
                       .memberStatus = CallMemberStatus::INCOMING_DIAL,
                       .ownContact = _setup.host->ownContact(),
                       .adminId = room.admin });
    // Later inserts replace earlier ones, so an id listed as both active and disconnected ends up
    // DISCONNECTED.
    QHash<QString, CallMemberStatus> byId;
    for (const QString &id : room.active)
        byId.insert(id, CallMemberStatus::ACTIVE);
    for (const QString &id : room.dial)
        byId.insert(id, CallMemberStatus::DIAL);
    for (const QString &id : room.disconnected)
        byId.insert(id, CallMemberStatus::DISCONNECTED);
    byId.remove(own);
    ContactMap<CallMemberStatus> statuses;
    for (const ContactState &contact : std::as_const(contacts)) {
        if (byId.contains(contact.serverId))
            statuses.set(contact, byId.value(contact.serverId));
    }
    // Has to follow initCall, which gives every member the same starting status; only members the
    // room lists get another one here.
    state().updateMembersCallStatus(statuses);
    const QPointer<ServerMixingCallManager> self = this;
    const quint64 serial = _serial;
    co_await _engine->initLocalStream(_callType);
    if (!self)
        co_return;
    const bool ended = co_await endedWhileWaiting(serial);
    if (ended)
        co_return;
    // A call lost within this run is rejoined without asking.
    if (!_noCallConnectedYet)
        accept();
    // An accept started just above is not awaited, so the screen appears while the engine is still
    // joining. Otherwise it shows the restored call waiting for an answer.
    showCallScreen();
}

// Translates the engine's reports into call states and sounds. A connection alone does not make a
// conversation: that begins with the first remote stream, in onAddStream.
QCoro::Task<> ServerMixingCallManager::onConnectionState(PeerConnectionState connection)
{
    if (_discarding)
        co_return;
    const CallState now = state().callState();
    switch (connection) {
    case PeerConnectionState::Connected:
        _noCallConnectedYet = false;
        // An outgoing call that reaches the server is still unanswered, so it moves to DIAL and
        // plays the dial tone until somebody's stream arrives.
        if (now == CallState::CONNECTING && _direction == CallDirection::OUTGOING) {
            state().setCallState(CallState::DIAL);
            _setup.sounds->playLoopedAlert(AudioAsset::CALL_DIAL);
        } else if (now == CallState::DISCONNECTED) {
            // Returns to where the call was before the loss: one dropped during DIAL goes back to
            // DIAL, not to CALL_IN_PROGRESS.
            state().setCallState(_stateBeforeDisconnect.value_or(CallState::CALL_IN_PROGRESS));
            _stateBeforeDisconnect.reset();
            _setup.sounds->stopAlert();
        }
        break;
    case PeerConnectionState::Disconnected:
        if (now == CallState::FREE)
            break;
        // A second report while reconnecting keeps the state to return to.
        if (now != CallState::DISCONNECTED)
            _stateBeforeDisconnect = now;
        state().setCallState(CallState::DISCONNECTED);
        _setup.sounds->playDisconnectSound();
        break;
    case PeerConnectionState::Failed:
        _setup.sounds->stopAlert();
        _setup.sounds->playFailedSound();
        break;
    case PeerConnectionState::Closed:
        // The usual end after finish has disposed the engine, and also the end of a call whose
        // connection closes by itself.
        if (now != CallState::FREE)
            co_await resetCallState();
        break;
    case PeerConnectionState::New:
    case PeerConnectionState::Connecting:
        break;
    }
}

// Stream ids are the members' server ids, which is how a stream is matched to a member.
void ServerMixingCallManager::onAddStream(const QString &streamId)
{
    const CallState now = state().callState();
    if (now == CallState::FREE || streamId == ownId())
        return;
    // The first remote stream counts as the answer: it starts the duration and stops the timeout.
    // Later streams find CALL_IN_PROGRESS and leave the stopwatch as it is.
    if (now == CallState::DIAL || now == CallState::CONNECTING) {
        _setup.sounds->stopAlert();
        _stopwatchStartMs = Clock::instance().monotonicMs();
        cancelTimeout();
        state().setCallState(CallState::CALL_IN_PROGRESS);
    }
    const ContactState contact = contactOf(streamId);
    // The member's other flags (its video, a pin, a local mute) stay.
    const CallMemberState *current = nullptr;
    for (const auto &[member, record] : state().value().members) {
        if (member.serverId == streamId)
            current = record.get();
    }
    // The copy is made before the call, while the pointer into the member map is still valid.
    state().setMemberState(contact,
                           current ? current->copy({ .status = CallMemberStatus::ACTIVE })
                                   : freshRecord(CallMemberStatus::ACTIVE));
    // A temporary contact has no known name, so the server is asked for its alias.
    if (!contact.isNotTemporary())
        takeAliases({ streamId });
}

// The member stays listed as DISCONNECTED and can become ACTIVE again with a new stream. An
// unknown id changes nothing.
void ServerMixingCallManager::onRemoveStream(const QString &streamId)
{
    for (const auto &[member, record] : state().value().members) {
        if (member.serverId == streamId) {
            state().setMemberState(
                member,
                record->copy({ .hasVideoTrack = false, .status = CallMemberStatus::DISCONNECTED }));
            // Leaves the loop at once, because setMemberState may have altered the map being
            // iterated.
            return;
        }
    }
}

// Asks the server for the room's aliases and gives them to those of the listed members that are
// still temporary.
QCoro::Task<> ServerMixingCallManager::takeAliases(QStringList serverIds)
{
    const QPointer<ServerMixingCallManager> self = this;
    const quint64 serial = _serial;
    // The answer can arrive after the call has ended or another has begun; the serial check then
    // drops it.
    SuccessCallback<ServerCallState> onSuccess = [self, serial, serverIds](ServerCallState call) {
        if (!self || serial != self->_serial)
            return;
        CallManagerStateNotifier &notifier = self->state();
        for (const QString &id : serverIds) {
            const QString alias = call.room.aliases.value(id);
            if (alias.isEmpty())
                continue;
            for (const auto &[member, record] : notifier.value().members) {
                if (member.serverId != id || member.isNotTemporary())
                    continue;
                // Contact and record are both copied before setMemberState changes the map they
                // come from, and the break ends the iteration over it.
                ContactState named = member;
                named.alias = alias;
                const CallMemberRef kept = record;
                notifier.setMemberState(named, kept, true);
                break;
            }
        }
    };
    NotFoundCases cases { .onNotFound = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->finishSpoiledCall();
    } };
    co_await _setup.api->getCallState(logFailure(QStringLiteral("Get call info error")),
                                      std::move(onSuccess), std::move(cases));
}

// Before the first call there is no engine, and the offer is ignored.
QCoro::Task<> ServerMixingCallManager::takeOffer(QString description)
{
    if (_engine)
        co_await _engine->processOffer(std::move(description));
}

QCoro::Task<> ServerMixingCallManager::takeCandidate(Candidate candidate)
{
    if (_engine)
        co_await _engine->processCandidate(std::move(candidate));
}

QCoro::Task<> ServerMixingCallManager::takeAddedMembers(QStringList members)
{
    const QString own = ownId();
    members.removeAll(own);
    QList<ContactState> contacts;
    QStringList temporary;
    for (const QString &id : std::as_const(members)) {
        _memberIds.insert(id);
        const ContactState contact = contactOf(id);
        contacts.append(contact);
        if (!contact.isNotTemporary())
            temporary.append(id);
    }
    // The members must be in the state before takeAliases gets its answer, since it names only
    // those it finds there. One request serves all temporary members.
    state().addMembers(contacts);
    if (!temporary.isEmpty())
        co_await takeAliases(temporary);
}

void ServerMixingCallManager::takeKick()
{
    finish(CallResult::CALL_CANCELED);
}

// Only this member leaves; the call goes on for the others.
QCoro::Task<> ServerMixingCallManager::takeReject(QString memberId)
{
    state().removeMembers({ contactOf(memberId) });
    co_return;
}

QCoro::Task<> ServerMixingCallManager::takeAllyDeviceReject()
{
    co_await finish(CallResult::CALL_REJECTED);
}

QCoro::Task<> ServerMixingCallManager::takeEndCall()
{
    // A call the server ends while it still rings was missed. In any other state it counts as
    // rejected, which the record shows only if there was no conversation.
    co_await finish(state().callState() == CallState::INCOMING_CALL ? CallResult::CALL_MISSED
                                                                    : CallResult::CALL_REJECTED);
}

void ServerMixingCallManager::addCallbackRequest(const ContactState &contact, qint64 requestedAtMs)
{
    state().addCallbackRequest(contact, requestedAtMs);
}

void ServerMixingCallManager::addMembersToCall(QList<ContactState> contacts)
{
    if (contacts.isEmpty())
        return;
    // The contacts appear at once, before the server has answered; the callbacks below correct or
    // remove them according to its reply.
    state().addMembers(contacts);
    AddMembersRequest request;
    for (const ContactState &contact : std::as_const(contacts)) {
        _memberIds.insert(contact.serverId);
        request.receivers.append(contact.serverId);
    }
    const QPointer<ServerMixingCallManager> self = this;
    const auto statusAll = [self, contacts](CallMemberStatus status) {
        if (!self)
            return;
        ContactMap<CallMemberStatus> statuses;
        for (const ContactState &contact : contacts)
            statuses.set(contact, status);
        self->state().updateMembersCallStatus(statuses);
    };
    _setup.api->addMembers(
        logFailure(QStringLiteral("Add member to call error")),
        [self, contacts](QStringList notDialled, QStringList incompatible) {
            if (!self)
                return;
            ContactMap<CallMemberStatus> busy;
            QList<ContactState> removed;
            // Incompatibility is tested first. With a, b and c invited, a and b not dialled and b
            // incompatible, b is removed, a becomes BUSY and c stays as added.
            for (const ContactState &contact : contacts) {
                if (incompatible.contains(contact.serverId))
                    removed.append(contact);
                else if (notDialled.contains(contact.serverId))
                    busy.set(contact, CallMemberStatus::BUSY);
            }
            if (!busy.empty())
                self->state().updateMembersCallStatus(busy);
            if (!removed.isEmpty())
                self->state().removeMembers(removed);
        },
        { .onRemoteUpdate =
              [self, contacts]() {
                  if (self)
                      self->state().removeMembers(contacts);
              },
          .onLocked =
              [statusAll]() {
                  statusAll(CallMemberStatus::BUSY);
              } },
        std::move(request));
}

// Unlike adding, this waits for the server: members disappear from the call only once it has
// confirmed.
void ServerMixingCallManager::kickMembersFromCall(QList<ContactState> contacts)
{
    MembersData data;
    for (const ContactState &contact : std::as_const(contacts))
        data.members.append(contact.serverId);
    const QPointer<ServerMixingCallManager> self = this;
    _setup.api->kickMembers(
        logFailure(QStringLiteral("Kick members from call error")),
        [self, contacts]() {
            if (self)
                self->state().removeMembers(contacts);
        },
        std::move(data));
}

void ServerMixingCallManager::toggleMicrophoneMute()
{
    // The state decides and the engine follows, so the choice is kept even when there is no engine
    // yet.
    const bool muted = state().toggleMicrophoneMute();
    if (_engine)
        _engine->muteMic(muted);
}

void ServerMixingCallManager::toggleCamera()
{
    if (!_engine)
        return;
    // The QPointer is a parameter so that it lives in the coroutine's frame. After each suspension
    // it is tested before the engine reference is used, since the engine goes away with the
    // manager.
    [](QPointer<ServerMixingCallManager> self) -> QCoro::Task<> {
        CallEngine &engine = *self->_engine;
        // Screen sharing comes first: pressing the camera button then swaps the screen for the
        // camera instead of switching the camera off.
        if (self->state().value().isScreenSharing) {
            co_await engine.disableScreenSharing();
            if (self)
                co_await engine.enableVideo(true);
        } else if (self->state().value().cameraType == CameraType::NONE) {
            co_await engine.enableVideo(false);
        } else {
            co_await engine.disableVideo();
        }
    }(this);
}

void ServerMixingCallManager::toggleScreenSharing()
{
    if (!_engine)
        return;
    [](QPointer<ServerMixingCallManager> self) -> QCoro::Task<> {
        CallEngine &engine = *self->_engine;
        const CallManagerState &now = self->state().value();
        if (now.isScreenSharing) {
            co_await engine.disableScreenSharing();
            // The camera that was on before the sharing comes back.
            if (self && self->state().value().cameraType != CameraType::NONE)
                co_await engine.enableVideo(true);
        } else if (now.cameraType == CameraType::NONE) {
            // An empty function, as there is no camera to switch off.
            std::function<QCoro::Task<>()> none;
            co_await engine.enableScreenSharing(std::move(none), false);
        } else {
            // The camera goes once a screen source was chosen.
            std::function<QCoro::Task<>()> cameraOff = [&engine]() {
                return engine.disableVideo();
            };
            co_await engine.enableScreenSharing(std::move(cameraOff), true);
        }
    }(this);
}

void ServerMixingCallManager::toggleMemberAudio(const ContactState &contact)
{
    // The new value is taken from the state and passed on, so the engine cannot drift from what
    // the state shows.
    const bool muted = state().toggleMemberAudio(contact);
    if (_engine)
        _engine->muteRemoteAudio(contact, muted);
}

void ServerMixingCallManager::getGuestLink(std::function<void()> onCopied)
{
    const QPointer<ServerMixingCallManager> self = this;
    _setup.api->getGuestLink(logFailure(QStringLiteral("Get guest link error")),
                             [self, onCopied](GuestLinkResponse response) {
                                 if (!self)
                                     return;
                                 self->_setup.host->copyToClipboard(response.link);
                                 self->_setup.host->toast(l10n::text(l10n::Key::copyToClipboard));
                                 // The link itself lets anyone in: it stays out of the log.
                                 self->_setup.logger->i(QStringLiteral("Guest link received"));
                                 if (onCopied)
                                     onCopied();
                             });
}

void ServerMixingCallManager::showCallScreen()
{
    _setup.host->showCallScreen();
}

QHash<QString, RendererPtr> ServerMixingCallManager::renderers() const
{
    if (!_engine)
        return {};
    QHash<QString, RendererPtr> all = _engine->renderers();
    // The local picture is added under the user's own id, so a view can look up everyone the same
    // way. The map is a copy; changing it does not affect the engine.
    all.insert(ownId(), _engine->localRenderer());
    return all;
}

AudioLevelStreamPtr ServerMixingCallManager::audioLevelStream(const QString &serverId) const
{
    return _engine ? _engine->audioLevelStream(serverId) : nullptr;
}

} // namespace vx
