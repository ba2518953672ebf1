/*
 * Registers one account and places outgoing calls over a transport that a factory makes. Once the
 * transport opens, a REGISTER goes out; received messages are parsed and split into requests,
 * answered on the spot, and responses, matched to a pending transaction whose callback moves the
 * registration or call on. Calls stay in _calls under their Call-ID until finish() removes them,
 * and the callbacks of a call's requests look it up there, so one that comes late finds nothing.
 * start() must come before call(), and stop() says goodbye while the transport is still open.
 */
#include "sip/sip_user_agent.h"

#include <QPointer>

namespace vx::sip {

namespace {

// RFC 3261 has branches begin with this cookie to show that they are unique to a transaction.
const QString kBranchPrefix = QStringLiteral("z9hG4bK");
const QString kAllow = QStringLiteral("INVITE,ACK,CANCEL,BYE,OPTIONS");

// Cuts the target down to the name shown for the other side: "sip:200@pbx" and "200@pbx" both give
// "200", and a bare "200" stays as it is.
QString userOf(const QString &target)
{
    QString user = target;
    if (user.startsWith(QStringLiteral("sip:")))
        user = user.mid(4);
    return user.section(u'@', 0, 0);
}

// The SDP with every media section's direction set to `direction`.
QString withDirection(const QString &sdp, const QString &direction)
{
    static const QStringList directions { QStringLiteral("a=sendrecv"),
                                          QStringLiteral("a=sendonly"),
                                          QStringLiteral("a=recvonly"),
                                          QStringLiteral("a=inactive") };
    QStringList lines = sdp.split(QStringLiteral("\r\n"));
    for (auto &line : lines) {
        // Only a line that equals one of the four attributes is replaced; other lines pass
        // unchanged and none is added.
        if (directions.contains(line))
            line = QStringLiteral("a=") + direction;
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

// A sent request waiting for its answer. The timer serves twice: first it limits the wait, then,
// once completed is set, it limits how long repeats of the final answer are still recognised.
struct SipUserAgent::Transaction
{
    SipMessage request;
    std::function<void(const SipMessage &)> onAnswer;
    std::function<void()> onTimeout;
    std::unique_ptr<Timer> timer;
    bool completed = false;
};

QString toString(SipCallState state)
{
    switch (state) {
    case SipCallState::None:
        return QStringLiteral("NONE");
    case SipCallState::Stream:
        return QStringLiteral("STREAM");
    case SipCallState::CallInitiation:
        return QStringLiteral("CALL_INITIATION");
    case SipCallState::Connecting:
        return QStringLiteral("CONNECTING");
    case SipCallState::Progress:
        return QStringLiteral("PROGRESS");
    case SipCallState::Accepted:
        return QStringLiteral("ACCEPTED");
    case SipCallState::Confirmed:
        return QStringLiteral("CONFIRMED");
    case SipCallState::Refer:
        return QStringLiteral("REFER");
    case SipCallState::Hold:
        return QStringLiteral("HOLD");
    case SipCallState::Unhold:
        return QStringLiteral("UNHOLD");
    case SipCallState::Muted:
        return QStringLiteral("MUTED");
    case SipCallState::Unmuted:
        return QStringLiteral("UNMUTED");
    case SipCallState::Failed:
        return QStringLiteral("FAILED");
    case SipCallState::Ended:
        return QStringLiteral("ENDED");
    }
    // Reached only by a value outside the enum. Without a default case the compiler can warn when
    // a new state has no name here.
    return {};
}

QString toString(SipRegistrationState state)
{
    switch (state) {
    case SipRegistrationState::None:
        return QStringLiteral("NONE");
    case SipRegistrationState::Registered:
        return QStringLiteral("REGISTERED");
    case SipRegistrationState::Unregistered:
        return QStringLiteral("UNREGISTERED");
    case SipRegistrationState::Failed:
        return QStringLiteral("FAILED");
    }
    return {};
}

// The status code is not used: how the call ends depends on how far it has got, which the agent
// decides.
void SipCall::hangup(int /*statusCode*/)
{
    if (_agent)
        _agent->hangup(this);
}

void SipCall::mute()
{
    if (_agent)
        _agent->setMuted(this, true);
}

void SipCall::unmute()
{
    if (_agent)
        _agent->setMuted(this, false);
}

void SipCall::hold()
{
    if (_agent)
        _agent->setHold(this, true);
}

void SipCall::unhold()
{
    if (_agent)
        _agent->setHold(this, false);
}

void SipCall::sendDtmf(const QString &tones)
{
    if (!_established || _ended || !_media)
        return;
    // Lower case is accepted and other characters are skipped, so "1-a" sends 1 and then A. A tone
    // the media session does not take goes out as a SIP INFO instead.
    for (QChar tone : tones) {
        const QChar key = tone.toUpper();
        if (!QStringLiteral("0123456789*#ABCD").contains(key))
            continue;
        if (!_media->sendDtmf(key) && _agent)
            _agent->sendInfoDtmf(this, key);
    }
}

SipUserAgent::SipUserAgent(TransportFactory factory, QObject *parent)
    : QObject(parent)
    , _factory(std::move(factory))
{
    // An empty factory means the WebSocket transport; another one can be passed in to replace it.
    if (!_factory) {
        _factory = [](const QUrl &url) -> std::unique_ptr<SipTransport> {
            return std::make_unique<SipWebSocketTransport>(url);
        };
    }
}

SipUserAgent::~SipUserAgent()
{
    // Callers may still hold these calls after the agent is gone. With _agent cleared, their
    // hangup, mute and hold do nothing. No BYE is sent on this path; stop() is the one that takes
    // leave of the other side.
    for (const auto &call : std::as_const(_calls)) {
        call->_agent = nullptr;
        if (call->_media)
            call->_media->close();
    }
    if (_transport)
        _transport->disconnect(this);
}

void SipUserAgent::start(SipSettings settings)
{
    if (_started)
        return;
    _settings = std::move(settings);
    _started = true;
    // The Call-ID and tag stay the same until the next start(), so the registrar sees the first
    // REGISTER, its refreshes and the final removal as one sequence ordered by CSeq.
    _registerCallId = randomToken(12);
    _registerTag = randomToken(5);
    _contactUser = randomToken(4);
    _transport = _factory(_settings.webSocketUrl);
    // Connected before open(), so that no signal raised during opening is missed.
    connect(_transport.get(), &SipTransport::opened, this, &SipUserAgent::onOpened);
    connect(_transport.get(), &SipTransport::closed, this, &SipUserAgent::onClosed);
    connect(_transport.get(), &SipTransport::received, this, &SipUserAgent::onReceived);
    _transport->open();
}

// The order matters: calls are hung up and the binding removed while the transport can still send,
// and only then are the pending transactions dropped and the transport closed.
void SipUserAgent::stop()
{
    if (!_started)
        return;
    _started = false;
    _refresh.reset();
    // A copy, because hangup() can remove calls from _calls during the loop.
    const auto calls = _calls.values();
    for (const auto &call : calls)
        hangup(call.get());
    if (_registration == SipRegistrationState::Registered && _transport->isOpen()) {
        // The unregistration needs no answer: the transport closes behind it.
        sendRegister(std::chrono::seconds(0));
        setRegistration(SipRegistrationState::Unregistered);
    }
    _transactions.clear();
    // Disconnected before close(), or onClosed() would run for a closure that was asked for.
    _transport->disconnect(this);
    _transport->close();
    // Deleted later, since stop() may be running inside a slot called by the transport itself.
    _transport.release()->deleteLater();
}

// What follows the "@" of the account's URI, so "sip:100@pbx" gives "pbx"; empty when there is no
// "@".
QString SipUserAgent::host() const
{
    return _settings.uri.section(u'@', 1);
}

// A WebSocket client has no address others could connect to, so the host is a made-up name under
// .invalid (RFC 7118). Requests for this contact come back over the open connection.
QString SipUserAgent::contact() const
{
    return QStringLiteral("<sip:%1@%2.invalid;transport=ws>").arg(_contactUser, _contactUser);
}

// The caller picks the branch: a fresh one starts a new transaction, while a CANCEL or the ACK of
// a refusal passes the INVITE's own to be matched with it.
SipMessage::Headers SipUserAgent::commonHeaders(const QString &branch) const
{
    return {
        { QStringLiteral("Via"),
          QStringLiteral("SIP/2.0/WSS %1.invalid;branch=%2").arg(_contactUser, branch) },
        { QStringLiteral("Max-Forwards"), QStringLiteral("70") },
    };
}

void SipUserAgent::onOpened()
{
    sendRegister(_settings.registerExpires);
}

void SipUserAgent::onClosed()
{
    // Cleared first, so that no timeout can fire for a request whose connection is gone. The calls
    // are then copied, because finish() takes each one out of _calls.
    _transactions.clear();
    _refresh.reset();
    const auto calls = _calls.values();
    for (const auto &call : calls)
        finish(call, SipCallState::Failed, QStringLiteral("Connection Error"), 0);
    if (_started)
        setRegistration(SipRegistrationState::Failed);
}

void SipUserAgent::setRegistration(SipRegistrationState state)
{
    // Signals only a change, so a refresh that succeeds while already registered stays silent.
    if (_registration == state)
        return;
    _registration = state;
    Q_EMIT registrationStateChanged(state);
}

// Sends a request that expects an answer and keeps its callbacks until the timer ends the
// transaction. Either callback may be null. ACK is sent straight through the transport instead, as
// SIP never answers it.
void SipUserAgent::sendRequest(const SipMessage &request,
                               std::function<void(const SipMessage &)> onAnswer,
                               std::function<void()> onTimeout)
{
    auto transaction = std::make_shared<Transaction>(
        Transaction { request, std::move(onAnswer), std::move(onTimeout), nullptr });
    // The method is part of the key because a CANCEL carries the same branch as its INVITE, and
    // both can be pending together.
    const QString key = request.viaBranch() + u' ' + request.method();
    transaction->timer = Clock::instance().createTimer(true);
    // The lambda holds the key and not the transaction: the transaction owns the timer, so holding
    // it here would keep both alive forever. A transaction that already has its final answer is
    // just removed, without onTimeout.
    connect(transaction->timer.get(), &Timer::timeout, this, [this, key] {
        const auto found = _transactions.take(key);
        if (found && !found->completed && found->onTimeout)
            found->onTimeout();
    });
    transaction->timer->start(kTransactionTimeout);
    // Stored before sending, so that an answer delivered during send() already finds it.
    _transactions.insert(key, transaction);
    _transport->send(request.toBytes());
}

// Answers a request and remembers the exact bytes by branch and method. The To tag is random, so a
// repeat of the request has to get the stored answer; a newly built one could carry another tag.
void SipUserAgent::respond(const SipMessage &request, int status, const QString &reason)
{
    const auto response
        = SipMessage::response(request, status, reason, randomToken(5),
                               { { QStringLiteral("User-Agent"), _settings.userAgent } });
    if (!response)
        return;
    const QByteArray bytes = response->toBytes();
    _answered.insert(request.viaBranch() + u' ' + request.method(), bytes);
    // Repeats come within a transaction's life; a bounded memory is enough.
    if (_answered.size() > 64)
        _answered.erase(_answered.begin());
    _transport->send(bytes);
}

void SipUserAgent::onReceived(const QByteArray &bytes)
{
    const auto message = SipMessage::parse(bytes);
    if (!message)
        return;
    if (message->isRequest())
        onRequest(*message);
    else
        onResponse(*message);
}

void SipUserAgent::onResponse(const SipMessage &response)
{
    // The key mirrors sendRequest(): a response brings back the request's top Via, and its CSeq
    // names the request's method.
    const QString key = response.viaBranch() + u' ' + response.cseqMethod();
    // This copy keeps the transaction and its callback alive even if a slot reached from onAnswer
    // calls stop(), which clears _transactions.
    const auto transaction = _transactions.value(key);
    if (!transaction) {
        // A 2xx that comes again after its INVITE transaction ended: its ACK went missing.
        if (response.cseqMethod() == QStringLiteral("INVITE") && response.status() / 100 == 2) {
            const auto call = _calls.value(response.callId());
            // The CSeq must match, because after a re-INVITE _ack belongs to the newer INVITE.
            if (call && call->_ack && call->_ack->cseq() == response.cseq())
                _transport->send(call->_ack->toBytes());
        }
        return;
    }
    const bool final = response.status() >= 200;
    if (transaction->completed) {
        // A repeated final answer: an INVITE's is acknowledged again, others are absorbed.
        if (final && response.cseqMethod() == QStringLiteral("INVITE")) {
            const auto call = _calls.value(response.callId());
            if (call)
                sendAck(call, response);
            else if (response.status() / 100 != 2)
                sendHopAck(transaction->request, response);
        }
        return;
    }
    if (final) {
        transaction->completed = true;
        // Kept until the timer ends it, so that repeats of the answer find it.
        transaction->timer->start(kTransactionTimeout);
    } else if (response.cseqMethod() == QStringLiteral("INVITE")) {
        // A ringing INVITE waits for its answer as long as the other side rings.
        transaction->timer->stop();
    }
    if (transaction->onAnswer)
        transaction->onAnswer(response);
}

void SipUserAgent::onRequest(const SipMessage &request)
{
    const QString method = request.method();
    const QString key = request.viaBranch() + u' ' + method;
    // Looked up before the call is, since a repeated BYE arrives when finish() has already removed
    // its call: it gets the stored 200 again and not a 481.
    if (method != QStringLiteral("ACK") && _answered.contains(key)) {
        _transport->send(_answered.value(key));
        return;
    }
    const auto call = _calls.value(request.callId());
    // In a request from the other side, To names this end, so its tag must be the local one. The
    // Call-ID alone does not prove that the request belongs to the established dialog.
    const bool inDialog = call && call->_established && request.toTag() == call->_localTag;
    if (method == QStringLiteral("ACK"))
        return;
    if (method == QStringLiteral("OPTIONS")) {
        respond(request, 200, QStringLiteral("OK"));
    } else if (method == QStringLiteral("BYE")) {
        if (!inDialog) {
            respond(request, 481, QStringLiteral("Call/Transaction Does Not Exist"));
            return;
        }
        respond(request, 200, QStringLiteral("OK"));
        finish(call, SipCallState::Ended, QStringLiteral("BYE"), 0);
    } else if (method == QStringLiteral("INVITE")) {
        // An INVITE within the dialog wants to change the session: 488 declines the change and the
        // call goes on as it was. Any other INVITE would be a new incoming call and is turned away
        // as busy.
        if (inDialog)
            respond(request, 488, QStringLiteral("Not Acceptable Here"));
        else
            respond(request, 486, QStringLiteral("Busy Here"));
    } else if (method == QStringLiteral("CANCEL")) {
        // Each INVITE gets its final answer at once, so none is left waiting for a CANCEL to stop.
        respond(request, 481, QStringLiteral("Call/Transaction Does Not Exist"));
    } else {
        respond(request, 501, QStringLiteral("Not Implemented"));
    }
}

// Builds the credentials for a 401 or 407, or none when the challenge cannot be parsed; the
// counter is raised only once it has been. The uri is part of the digest, so callers pass the
// request URI that the repeated request will carry.
std::optional<QString> SipUserAgent::answer(const SipMessage &challenge, const QString &method,
                                            const QString &uri, quint32 *nonceCount)
{
    const auto parsed = parseChallenge(challenge.challengeHeader());
    if (!parsed)
        return std::nullopt;
    DigestAnswer digest {
        _settings.authorizationUser, _settings.password, method, uri, randomToken(8), ++*nonceCount
    };
    return authorization(*parsed, digest);
}

// Sends a REGISTER with a fresh branch and the next CSeq, for the first try, a challenged retry
// and a refresh alike. An expiry of 0 removes the binding.
void SipUserAgent::sendRegister(std::chrono::seconds expires, const QString &authorization)
{
    const QString registrar = QStringLiteral("sip:") + host();
    const QString aor = u'<' + _settings.uri + u'>';
    auto headers = commonHeaders(kBranchPrefix + randomToken(8));
    headers.append({ QStringLiteral("From"), aor + QStringLiteral(";tag=") + _registerTag });
    headers.append({ QStringLiteral("To"), aor });
    headers.append({ QStringLiteral("Call-ID"), _registerCallId });
    headers.append({ QStringLiteral("CSeq"), QString::number(++_registerCseq) + " REGISTER" });
    headers.append({ QStringLiteral("Contact"),
                     contact() + QStringLiteral(";expires=") + QString::number(expires.count()) });
    headers.append({ QStringLiteral("Expires"), QString::number(expires.count()) });
    headers.append({ QStringLiteral("Allow"), kAllow });
    headers.append({ QStringLiteral("User-Agent"), _settings.userAgent });
    if (!authorization.isEmpty())
        headers.append({ QStringLiteral("Authorization"), authorization });
    const auto request = SipMessage::request(QStringLiteral("REGISTER"), registrar, headers);
    if (!request) {
        setRegistration(SipRegistrationState::Failed);
        return;
    }
    // No transaction is kept for a removal: stop() clears them right after this call, so an answer
    // would find no one waiting.
    if (expires.count() == 0) {
        _transport->send(request->toBytes());
        return;
    }
    sendRequest(
        *request,
        [this, expires](const SipMessage &response) { onRegisterResponse(response, expires); },
        [this] { setRegistration(SipRegistrationState::Failed); });
}

void SipUserAgent::onRegisterResponse(const SipMessage &response, std::chrono::seconds expires)
{
    const int status = response.status();
    if (status < 200)
        return;
    if (status == 401 || status == 407) {
        const auto challenge = parseChallenge(response.challengeHeader());
        // Credentials refused once are refused: only a stale nonce earns another try.
        if (_registerAnswered && !(challenge && challenge->stale)) {
            _registerAnswered = false;
            setRegistration(SipRegistrationState::Failed);
            return;
        }
        const auto header = answer(response, QStringLiteral("REGISTER"),
                                   QStringLiteral("sip:") + host(), &_nonceCount);
        if (!header) {
            setRegistration(SipRegistrationState::Failed);
            return;
        }
        _registerAnswered = true;
        sendRegister(expires, *header);
        return;
    }
    // Any other final answer ends the exchange, so the next refresh may again answer one
    // challenge.
    _registerAnswered = false;
    if (status / 100 != 2) {
        setRegistration(SipRegistrationState::Failed);
        return;
    }
    bool ok = false;
    qint64 granted = response.header(QStringLiteral("Expires")).toLongLong(&ok);
    // A missing, unreadable or non-positive Expires falls back to the time that was asked for.
    if (!ok || granted <= 0)
        granted = expires.count();
    setRegistration(SipRegistrationState::Registered);
    // Refreshed halfway, well before the registrar forgets the binding.
    _refresh = Clock::instance().createTimer(true);
    connect(_refresh.get(), &Timer::timeout, this, [this, expires] { sendRegister(expires); });
    // The grant is in seconds, so times 500 is half of it in milliseconds: 600 s gives 300000 ms.
    // A grant of 1 s would give 500 ms and is raised to 1000, which keeps tiny grants from causing
    // a stream of REGISTERs.
    _refresh->start(std::chrono::milliseconds(std::max<qint64>(granted * 500, 1000)));
}

// Turns the raw pointer a SipCall passes for itself into the owning one. Null for a null pointer
// and for a call that finish() has removed, so the operations built on it ignore ended calls.
SipCallPtr SipUserAgent::shared(SipCall *call) const
{
    return call ? _calls.value(call->_callId) : nullptr;
}

// Starts an outgoing call; null before start() and after stop(). A target without "sip:" is taken
// as a user at the account's own host, so "200" becomes "sip:200@" plus host().
SipCallPtr SipUserAgent::call(const QString &target, std::unique_ptr<SipMediaSession> media)
{
    if (!_started || !_transport)
        return nullptr;
    auto call = std::make_shared<SipCall>();
    call->_agent = this;
    call->_remoteIdentity = userOf(target);
    call->_targetUri = target.startsWith(QStringLiteral("sip:"))
        ? target
        : QStringLiteral("sip:%1@%2").arg(target, host());
    call->_callId = randomToken(12);
    call->_localTag = randomToken(5);
    call->_media = std::move(media);
    // Registered before startCall(), which runs at once up to its first wait: the CallInitiation
    // event goes out before this method returns, and a slot that hangs up then must find the call.
    _calls.insert(call->_callId, call);
    startCall(call);
    return call;
}

void SipUserAgent::emitState(const SipCallPtr &call, SipCallState state)
{
    call->_state = state;
    SipCallStateEvent event;
    event.state = state;
    Q_EMIT callStateChanged(call, event);
}

// Takes the call by value, so that the coroutine's frame keeps it alive while the offer is being
// made. The agent is watched through a QPointer instead, because it may be destroyed in that time.
QCoro::Task<> SipUserAgent::startCall(SipCallPtr call)
{
    QPointer<SipUserAgent> self(this);
    emitState(call, SipCallState::CallInitiation);
    const QString sdp = co_await call->_media->createOffer();
    // Checked before any member is touched; a hangup during the wait has already finished the
    // call.
    if (!self || call->_ended)
        co_return;
    if (sdp.isEmpty()) {
        finish(call, SipCallState::Failed, QStringLiteral("User Denied Media Access"), 0);
        co_return;
    }
    if (const auto stream = call->_media->localStream()) {
        SipCallStateEvent event;
        // Emitted directly and not through emitState(), so that _state stays CallInitiation: the
        // stream is news about the call, not a stage of it.
        event.state = SipCallState::Stream;
        event.stream = stream;
        event.local = true;
        Q_EMIT callStateChanged(call, event);
    }
    call->_localSdp = sdp;
    emitState(call, SipCallState::Connecting);
    sendInvite(call, sdp);
}

// Sends the first INVITE, its repeat with credentials and a re-INVITE. It uses _cseq as it stands,
// so a caller that repeats or changes an INVITE must raise it first.
void SipUserAgent::sendInvite(const SipCallPtr &call, const QString &sdp,
                              const QString &authorization)
{
    auto headers = commonHeaders(kBranchPrefix + randomToken(8));
    // Once established, requests go to the Contact the other side gave. The To header keeps the
    // address first called and gains the remote tag, which together with the Call-ID and local tag
    // identifies the dialog.
    const QString remote = call->_established ? call->_remoteTarget : call->_targetUri;
    QString to = u'<' + call->_targetUri + u'>';
    if (!call->_remoteTag.isEmpty())
        to += QStringLiteral(";tag=") + call->_remoteTag;
    headers.append({ QStringLiteral("From"),
                     u'<' + _settings.uri + QStringLiteral(">;tag=") + call->_localTag });
    headers.append({ QStringLiteral("To"), to });
    headers.append({ QStringLiteral("Call-ID"), call->_callId });
    headers.append({ QStringLiteral("CSeq"), QString::number(call->_cseq) + " INVITE" });
    headers.append({ QStringLiteral("Contact"), contact() });
    headers.append({ QStringLiteral("Allow"), kAllow });
    headers.append({ QStringLiteral("User-Agent"), _settings.userAgent });
    if (!authorization.isEmpty())
        headers.append({ QStringLiteral("Proxy-Authorization"), authorization });
    const auto invite = SipMessage::request(QStringLiteral("INVITE"), remote, headers, sdp.toUtf8(),
                                            QStringLiteral("application/sdp"));
    if (!invite) {
        finish(call, SipCallState::Failed, QStringLiteral("Internal Error"), 0);
        return;
    }
    // Kept because the ACK and CANCEL copy its branch, From and CSeq number.
    call->_invite = invite;
    // Each INVITE is a new transaction and has to see its own provisional answer before it can be
    // cancelled.
    call->_provisional = false;
    const QString callId = call->_callId;
    sendRequest(
        *invite,
        [this, callId](const SipMessage &response) {
            if (const auto found = _calls.value(callId))
                onInviteResponse(found, response);
        },
        [this, callId] {
            if (const auto found = _calls.value(callId)) {
                if (found->_reinvitePending) {
                    // A hold that got no answer ends the call (RFC 3261 14.1).
                    sendBye(found);
                    return;
                }
                // The 408 is set here to tell of the silence; no such response was received.
                finish(found, SipCallState::Failed, QStringLiteral("Request Timeout"), 408);
            }
        });
}

// Moves a call on with each answer to its latest INVITE. A re-INVITE is handled first, since its
// result changes only the hold state and must not run the steps that establish a call.
void SipUserAgent::onInviteResponse(const SipCallPtr &call, const SipMessage &response)
{
    const int status = response.status();
    if (call->_reinvitePending) {
        if (status < 200)
            return;
        call->_reinvitePending = false;
        if (status / 100 == 2) {
            sendAck(call, response);
            emitState(call, call->_onHold ? SipCallState::Hold : SipCallState::Unhold);
        } else {
            sendAck(call, response);
            // sendReinvite() set _onHold in advance; a refusal puts it back, and no state event is
            // sent.
            call->_onHold = !call->_onHold;
        }
        return;
    }
    if (status < 200) {
        // A 100 does not count as provisional here, so a waiting CANCEL goes out only with a later
        // one such as 180.
        if (status == 100)
            return;
        const bool first = !call->_provisional;
        call->_provisional = true;
        if (call->_cancelPending) {
            call->_cancelPending = false;
            sendCancel(call);
            return;
        }
        // With 180 followed by 183, only the 180 reports Progress.
        if (first && !call->_ended)
            emitState(call, SipCallState::Progress);
        return;
    }
    if (status / 100 == 2) {
        // The tag, target and _established are set before anything is sent, because the ACK goes
        // to _remoteTarget and a BYE needs the tag as well.
        call->_remoteTag = response.toTag();
        call->_remoteTarget
            = response.contactUri().isEmpty() ? call->_targetUri : response.contactUri();
        call->_established = true;
        sendAck(call, response);
        // A CANCEL can cross with the 200 that accepts the call. The call then exists on the other
        // side, so it is acknowledged and ended with a BYE.
        if (call->_ended || call->_cancelPending) {
            // Answered while it was being hung up.
            call->_cancelPending = false;
            sendBye(call);
            return;
        }
        emitState(call, SipCallState::Accepted);
        const QString answerSdp = QString::fromUtf8(response.body());
        QPointer<SipUserAgent> self(this);
        // The lambda captures nothing and takes its values as parameters: parameters live in the
        // coroutine's frame, while captures would die with the temporary lambda at the first wait.
        [](QPointer<SipUserAgent> self, SipCallPtr call, QString answerSdp) -> QCoro::Task<> {
            const bool applied = co_await call->_media->applyAnswer(answerSdp);
            if (!self || call->_ended)
                co_return;
            // The other side already counts the call as answered, so an answer that cannot be
            // applied has to end with a BYE.
            if (!applied) {
                self->sendBye(call);
                co_return;
            }
            self->emitState(call, SipCallState::Confirmed);
        }(self, call, answerSdp);
        return;
    }
    // A final refusal; its ACK belongs to the INVITE's transaction.
    sendAck(call, response);
    // One retry with credentials per call. The refusal had to be acknowledged before this, because
    // sendInvite() replaces _invite, from which that ACK is made. The retry keeps the Call-ID and
    // local tag but takes the next CSeq, for example 6 after 5.
    if ((status == 401 || status == 407) && !call->_authenticated && !call->_ended) {
        const auto header
            = answer(response, QStringLiteral("INVITE"), call->_targetUri, &_nonceCount);
        if (header) {
            call->_authenticated = true;
            ++call->_cseq;
            sendInvite(call, call->_localSdp, *header);
            return;
        }
    }
    // The usual end of a cancelled INVITE: hangup() sent the CANCEL, and this answer lets the call
    // leave _calls.
    if (status == 487) {
        finish(call, SipCallState::Ended, QStringLiteral("Canceled"), status);
        return;
    }
    QString cause = response.reason();
    // Both codes mean busy, so callers see one cause whatever wording the server chose. Other
    // refusals pass on their own reason.
    if (status == 486 || status == 600)
        cause = QStringLiteral("Busy");
    finish(call, SipCallState::Failed, cause, status);
}

// Acknowledges a refusal. It reuses the INVITE's branch, request URI and From so that the server
// can match it; To comes from the response, which may have added a tag. It needs no SipCall, so it
// also works after the call is gone.
void SipUserAgent::sendHopAck(const SipMessage &invite, const SipMessage &response)
{
    auto headers = commonHeaders(invite.viaBranch());
    headers.append({ QStringLiteral("From"), invite.from() });
    headers.append({ QStringLiteral("To"), response.to() });
    headers.append({ QStringLiteral("Call-ID"), invite.callId() });
    headers.append({ QStringLiteral("CSeq"), QString::number(response.cseq()) + " ACK" });
    if (const auto ack = SipMessage::request(QStringLiteral("ACK"), invite.requestUri(), headers))
        _transport->send(ack->toBytes());
}

void SipUserAgent::sendAck(const SipCallPtr &call, const SipMessage &response)
{
    if (!call->_invite)
        return;
    const bool success = response.status() / 100 == 2;
    if (!success) {
        sendHopAck(*call->_invite, response);
        return;
    }
    // A 2xx is acknowledged end to end in a new transaction; a refusal hop by hop in the
    // INVITE's own.
    const QString branch = success ? kBranchPrefix + randomToken(8) : call->_invite->viaBranch();
    // The same 200 again: the first ACK was lost, so the identical one is repeated.
    if (success && call->_ack && call->_ack->cseq() == response.cseq()) {
        _transport->send(call->_ack->toBytes());
        return;
    }
    auto headers = commonHeaders(branch);
    headers.append({ QStringLiteral("From"), call->_invite->from() });
    headers.append({ QStringLiteral("To"), response.to() });
    headers.append({ QStringLiteral("Call-ID"), call->_callId });
    headers.append({ QStringLiteral("CSeq"), QString::number(response.cseq()) + " ACK" });
    const QString uri = success ? call->_remoteTarget : call->_invite->requestUri();
    const auto ack = SipMessage::request(QStringLiteral("ACK"), uri, headers);
    if (!ack)
        return;
    // Kept so that onResponse() can repeat it even after the INVITE's transaction has ended.
    if (success)
        call->_ack = ack;
    _transport->send(ack->toBytes());
}

// Asks the server to give up a pending INVITE. Branch, request URI, To and CSeq number are the
// INVITE's own, since that is how the server finds what to cancel.
void SipUserAgent::sendCancel(const SipCallPtr &call)
{
    if (!call->_invite)
        return;
    auto headers = commonHeaders(call->_invite->viaBranch());
    headers.append({ QStringLiteral("From"), call->_invite->from() });
    headers.append({ QStringLiteral("To"), call->_invite->to() });
    headers.append({ QStringLiteral("Call-ID"), call->_callId });
    headers.append({ QStringLiteral("CSeq"), QString::number(call->_invite->cseq()) + " CANCEL" });
    const auto cancel
        = SipMessage::request(QStringLiteral("CANCEL"), call->_invite->requestUri(), headers);
    if (!cancel)
        return;
    const QString callId = call->_callId;
    // An answer to the CANCEL changes nothing, as the INVITE's own final answer ends the call.
    // Only if the CANCEL itself stays unanswered does the timeout finish it.
    sendRequest(*cancel, nullptr, [this, callId] {
        if (const auto found = _calls.value(callId))
            finish(found, SipCallState::Ended, QStringLiteral("Canceled"), 0);
    });
}

// Ends an established call. It is finished locally at once, without waiting for the answer and
// even when no BYE could be built, so the media closes right away.
void SipUserAgent::sendBye(const SipCallPtr &call)
{
    auto headers = commonHeaders(kBranchPrefix + randomToken(8));
    headers.append({ QStringLiteral("From"),
                     u'<' + _settings.uri + QStringLiteral(">;tag=") + call->_localTag });
    headers.append({ QStringLiteral("To"),
                     u'<' + call->_targetUri + QStringLiteral(">;tag=") + call->_remoteTag });
    headers.append({ QStringLiteral("Call-ID"), call->_callId });
    headers.append({ QStringLiteral("CSeq"), QString::number(++call->_cseq) + " BYE" });
    headers.append({ QStringLiteral("User-Agent"), _settings.userAgent });
    const auto bye = SipMessage::request(QStringLiteral("BYE"), call->_remoteTarget, headers);
    if (bye)
        sendRequest(*bye, nullptr, nullptr);
    finish(call, SipCallState::Ended, QStringLiteral("BYE"), 0);
}

// The fallback for one tone the media session did not send. For key 5 the body's first line is
// "Signal=5", followed by the duration. The INFO takes the next CSeq of the dialog.
void SipUserAgent::sendInfoDtmf(SipCall *raw, QChar key)
{
    const auto call = shared(raw);
    if (!call)
        return;
    auto headers = commonHeaders(kBranchPrefix + randomToken(8));
    headers.append({ QStringLiteral("From"),
                     u'<' + _settings.uri + QStringLiteral(">;tag=") + call->_localTag });
    headers.append({ QStringLiteral("To"),
                     u'<' + call->_targetUri + QStringLiteral(">;tag=") + call->_remoteTag });
    headers.append({ QStringLiteral("Call-ID"), call->_callId });
    headers.append({ QStringLiteral("CSeq"), QString::number(++call->_cseq) + " INFO" });
    const QByteArray body = "Signal=" + QString(key).toLatin1()
        + "\r\nDuration=" + QByteArray::number(qint64(kDtmfDuration.count())) + "\r\n";
    const auto info = SipMessage::request(QStringLiteral("INFO"), call->_remoteTarget, headers,
                                          body, QStringLiteral("application/dtmf-relay"));
    if (info)
        sendRequest(*info, nullptr, nullptr);
}

// Holds or resumes by offering the stored SDP with another direction. _localSdp itself is not
// changed, so each offer starts from the original. Until the answer comes, _reinvitePending
// directs it to the right branch and blocks another change.
void SipUserAgent::sendReinvite(const SipCallPtr &call, bool hold)
{
    call->_onHold = hold;
    call->_reinvitePending = true;
    ++call->_cseq;
    const QString sdp = withDirection(
        call->_localSdp, hold ? QStringLiteral("sendonly") : QStringLiteral("sendrecv"));
    sendInvite(call, sdp);
}

// Ends a call in the way its stage demands: BYE when established, nothing on the wire before the
// INVITE, CANCEL in between.
void SipUserAgent::hangup(SipCall *raw)
{
    const auto call = shared(raw);
    if (!call || call->_ended)
        return;
    if (call->_established) {
        sendBye(call);
        return;
    }
    if (!call->_invite) {
        // The offer is still being made: nothing went out.
        finish(call, SipCallState::Ended, QStringLiteral("Canceled"), 0);
        return;
    }
    // Stops further use of the call at once, while it stays in _calls so that the INVITE's last
    // answer still finds it.
    call->_ended = true;
    // CANCEL may only follow a provisional answer; until one comes it waits.
    if (call->_provisional)
        sendCancel(call);
    else
        call->_cancelPending = true;
}

void SipUserAgent::setMuted(SipCall *raw, bool muted)
{
    const auto call = shared(raw);
    if (!call || call->_ended || !call->_established)
        return;
    // Muting is local to the media session; the other side is not told.
    call->_media->setMuted(muted);
    emitState(call, muted ? SipCallState::Muted : SipCallState::Unmuted);
}

void SipUserAgent::setHold(SipCall *raw, bool hold)
{
    const auto call = shared(raw);
    // A dialog may have only one INVITE under way, so a change asked for during another is
    // ignored, as is one to the present state.
    if (!call || call->_ended || !call->_established || call->_reinvitePending
        || call->_onHold == hold)
        return;
    sendReinvite(call, hold);
}

// The single exit of a call. The reference must not point into _calls, whose entry is removed here
// while the call is still used.
void SipUserAgent::finish(const SipCallPtr &call, SipCallState state, QString cause, int status)
{
    // Tests membership and not _ended, which hangup() may have set long before; this way the final
    // event is sent exactly once.
    if (!_calls.contains(call->_callId))
        return;
    call->_ended = true;
    // Removed before the signal, so that a slot calling hangup() again has no effect.
    _calls.remove(call->_callId);
    if (call->_media)
        call->_media->close();
    call->_state = state;
    SipCallStateEvent event;
    event.state = state;
    event.cause = std::move(cause);
    event.statusCode = status;
    Q_EMIT callStateChanged(call, event);
}

} // namespace vx::sip
