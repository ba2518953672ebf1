/*
 * Text frames from each accepted WebSocket are parsed as SIP requests and dispatched by method,
 * and the replies go back on the same socket. A REGISTER binds a user to its connection, and an
 * INVITE is taken only from a bound user; it opens a call record that later requests find again by
 * Call-ID. The SDP comes from a replaceable answerer, and a second hook stops the media when a
 * call ends. Records belong to the registrar, while dialog tags and ringing INVITEs belong to the
 * session of one connection. Listeners learn of progress through the two change signals and then
 * read the records.
 */
#include "gateway_sip.h"

#include "gateway_calls_model.h"
#include "gateway_sip_media.h"
#include "sip/sip_digest.h"
#include "sip/sip_message.h"
#include "utils/clock.h"

#include <QRegularExpression>
#include <QWebSocket>

#include <stdexcept>

namespace vx::gateway {

using sip::SipMessage;

namespace {

const QString kRealm = QStringLiteral("sip.test");

// The parameters of a digest Authorization value.
QHash<QString, QString> digestParams(const QString &value)
{
    QHash<QString, QString> params;
    // A value is either quoted (group 2) or bare up to a comma or space (group 3), so both
    // qop="auth" and nc=00000001 are read. The leading word "Digest" is passed over because no "="
    // follows it.
    static const QRegularExpression pair(QStringLiteral(R"re((\w+)=(?:"([^"]*)"|([^,\s]+)))re"));
    auto it = pair.globalMatch(value);
    while (it.hasNext()) {
        const auto match = it.next();
        params.insert(match.captured(1).toLower(),
                      match.captured(2).isNull() ? match.captured(3) : match.captured(2));
    }
    return params;
}

QString userOf(const QString &uri)
{
    // "sip:1001@host:5060" gives "1001@host:5060" after the first colon and then "1001". Text
    // without a colon gives an empty user.
    return uri.section(u':', 1).section(u'@', 0, 0);
}

} // namespace

QString signallingAnswer(const QString &offer)
{
    // The offer's own sections answered as an active DTLS side with ICE credentials of its
    // own: a description a WebRTC engine takes, although no media flows behind it.
    static const QString ufrag = sip::randomToken(4);
    // Both credentials are static, so they stay the same for the life of the process. A later
    // answer within a call then repeats them, where changed ones would tell the peer of an ICE
    // restart.
    static const QString pwd = sip::randomToken(12);
    QStringList fingerprint;
    // Thirty-two bytes make the length of a SHA-256 fingerprint. The formula only has to fill them
    // the same way each time: 0 gives 11 ("0B"), 1 gives 48 ("30"), and 7 gives 270, which wraps
    // to 14 ("0E").
    for (int i = 0; i < 32; ++i)
        fingerprint
            << QStringLiteral("%1").arg((i * 37 + 11) % 256, 2, 16, QLatin1Char('0')).toUpper();
    QStringList out;
    for (const QString &line : offer.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // Candidates, SSRCs and stream ids describe the offering side, so echoing them would hand
        // the client its own addresses and streams.
        if (line.startsWith(QStringLiteral("a=candidate"))
            || line.startsWith(QStringLiteral("a=end-of-candidates"))
            || line.startsWith(QStringLiteral("a=ssrc"))
            || line.startsWith(QStringLiteral("a=msid")))
            continue;
        if (line.startsWith(QStringLiteral("o=")))
            out << QStringLiteral("o=- 2 2 IN IP4 127.0.0.1");
        else if (line.startsWith(QStringLiteral("a=setup:")))
            out << QStringLiteral("a=setup:active");
        else if (line.startsWith(QStringLiteral("a=ice-ufrag:")))
            out << QStringLiteral("a=ice-ufrag:") + ufrag;
        else if (line.startsWith(QStringLiteral("a=ice-pwd:")))
            out << QStringLiteral("a=ice-pwd:") + pwd;
        else if (line.startsWith(QStringLiteral("a=fingerprint:")))
            out << QStringLiteral("a=fingerprint:sha-256 ") + fingerprint.join(u':');
        else if (line == QStringLiteral("a=sendonly"))
            out << QStringLiteral("a=recvonly");
        else
            out << line;
    }
    // The split dropped the empty part behind the last line break, so the final one is put back
    // here.
    return out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// One client connection. It is held by pointer in _sessions and not erased when the socket closes,
// so the raw Session pointers captured by the socket handlers and the delayed answer stay valid as
// long as the registrar.
struct SipRegistrar::Session
{
    std::unique_ptr<QWebSocket> socket;
    // The dialogs of this connection: Call-ID to the callee's tag.
    QHash<QString, QString> tags;
    // The INVITE of each call still ringing, for its CANCEL.
    QHash<QString, QByteArray> ringing;
};

SipRegistrar::SipRegistrar(QObject *parent)
    : QObject(parent)
    , _server(QStringLiteral("test SIP registrar"), QWebSocketServer::NonSecureMode)
    , _nonce(sip::randomToken(8))
{
    // The client asks for this subprotocol in the WebSocket handshake, and the server has to list
    // it to agree to it.
    _server.setSupportedSubprotocols({ QStringLiteral("sip") });
    connect(&_server, &QWebSocketServer::newConnection, this, &SipRegistrar::onConnection);
    _answerer = [](const QString &, const QString &offer) -> std::optional<QString> {
        return signallingAnswer(offer);
    };
}

SipRegistrar::~SipRegistrar()
{
    // Destroying a socket can still emit disconnected, and that handler uses _bindings and
    // _onEnded. _onEnded is declared after _sessions and so is destroyed before the sockets are;
    // cutting the connections first keeps the handler from running then.
    for (auto &session : _sessions)
        session->socket->disconnect(this);
}

quint16 SipRegistrar::listen(quint16 port)
{
    if (!_server.listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("The SIP registrar cannot listen");
    // With port 0 the system picks a free port, so the port actually bound is returned and not the
    // argument.
    return _server.serverPort();
}

QUrl SipRegistrar::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(_server.serverPort()));
}

void SipRegistrar::setPassword(const QString &user, const QString &password)
{
    _passwords.insert(user, password);
}

QStringList SipRegistrar::registered() const
{
    return _bindings.keys();
}

// The pointer leads into _calls and holds only until the list next changes, so look the record up
// again after anything that may append a call. An unknown Call-ID gives null.
SipRegistrar::CallRecord *SipRegistrar::record(const QString &callId)
{
    for (auto &call : _calls) {
        if (call.callId == callId)
            return &call;
    }
    return nullptr;
}

void SipRegistrar::recordTelephoneEvent(const QString &callId, QChar key, int durationMs)
{
    if (auto *call = record(callId)) {
        // Key and duration are appended together, so the character at index i of eventKeys belongs
        // to entry i of eventMs.
        call->eventKeys += key;
        call->eventMs.append(durationMs);
        Q_EMIT callChanged(callId);
    }
}

void SipRegistrar::answerWith(SipCalleeMedia &media)
{
    // The media is captured by reference here and in the hook below, so it has to outlive its use
    // by this registrar. The key handler in turn holds this registrar. A later setAnswerer
    // replaces the answerer alone and leaves the other two in place.
    _answerer = [&media](const QString &callId, const QString &offer) {
        return media.answer(callId, offer);
    };
    media.setKeyHandler([this](const QString &callId, QChar key, int durationMs) {
        recordTelephoneEvent(callId, key, durationMs);
    });
    _onEnded = [&media](const QString &callId) {
        media.end(callId);
    };
}

void SipRegistrar::takeAccountsOf(CallsModel &calls)
{
    _accounts = &calls;
}

std::optional<QString> SipRegistrar::passwordOf(const QString &user) const
{
    // A password set by hand wins over the account of the same name in the model. None means an
    // unknown user, which onRegister answers with another challenge.
    if (_passwords.contains(user))
        return _passwords.value(user);
    const auto *account = _accounts ? _accounts->sipAccount(user) : nullptr;
    return account ? sip::sipPasswordHash(account->encryptedPassword) : std::nullopt;
}

void SipRegistrar::ended(CallRecord *call, const QString &event)
{
    call->events.append(event);
    call->ended = true;
    // The id is copied because the hook or a listener may change _calls and leave the record
    // pointer dangling. The media is stopped before the signal, so a listener finds the call
    // already marked as ended.
    const QString callId = call->callId;
    if (_onEnded)
        _onEnded(callId);
    Q_EMIT callChanged(callId);
}

void SipRegistrar::onConnection()
{
    while (_server.hasPendingConnections()) {
        auto session = std::make_unique<Session>();
        // The server made itself the parent of this socket. The session takes it over, and since
        // _sessions is declared after _server, the sockets are deleted before the server would
        // delete its children.
        session->socket.reset(_server.nextPendingConnection());
        Session *raw = session.get();
        connect(raw->socket.get(), &QWebSocket::textMessageReceived, this,
                [this, raw](const QString &text) { onMessage(raw, text.toUtf8()); });
        connect(raw->socket.get(), &QWebSocket::disconnected, this, [this, raw] {
            // Only bindings made over this connection go. A user who has since registered over
            // another one has that session's value stored and stays bound.
            for (auto it = _bindings.begin(); it != _bindings.end();) {
                it = it.value() == QString::number(quintptr(raw)) ? _bindings.erase(it) : ++it;
            }
            // The media of calls the connection took with it stops too.
            if (_onEnded) {
                // The tags also name calls that ended earlier or were refused, so the hook must
                // put up with a Call-ID it no longer knows, as SipCalleeMedia::end does.
                for (auto it = raw->tags.cbegin(); it != raw->tags.cend(); ++it)
                    _onEnded(it.key());
            }
            Q_EMIT registeredChanged();
        });
        _sessions.push_back(std::move(session));
    }
}

void SipRegistrar::reply(Session *session, const SipMessage &request, int status,
                         const QString &reason, const QList<QPair<QString, QString>> &headers,
                         const QByteArray &body)
{
    // A dialog needs one callee tag throughout: the first reply to an INVITE stores it, and the
    // 180, the 200 and the reply to the BYE repeat it. Other requests outside a dialog get a new
    // tag that is not kept.
    QString tag = session->tags.value(request.callId());
    if (tag.isEmpty()) {
        tag = sip::randomToken(4);
        if (request.method() == QStringLiteral("INVITE"))
            session->tags.insert(request.callId(), tag);
    }
    const auto response = SipMessage::response(request, status, reason, tag, headers, body,
                                               QStringLiteral("application/sdp"));
    if (response)
        session->socket->sendTextMessage(QString::fromUtf8(response->toBytes()));
}

void SipRegistrar::onMessage(Session *session, const QByteArray &bytes)
{
    const auto message = SipMessage::parse(bytes);
    // This side sends no requests of its own, so a response has nothing to match and is dropped
    // along with text that does not parse.
    if (!message || !message->isRequest())
        return;
    const QString method = message->method();
    const QString callId = message->callId();
    if (method == QStringLiteral("REGISTER")) {
        onRegister(session, *message);
    } else if (method == QStringLiteral("INVITE")) {
        onInvite(session, *message);
    } else if (method == QStringLiteral("ACK")) {
        if (auto *call = record(callId); call && message->cseqMethod() == QStringLiteral("ACK")) {
            // Repeated ACKs are noted once in a row: INVITE, ACK, ACK is kept as INVITE, ACK,
            // while an ACK after a HOLD is added again.
            if (call->events.isEmpty() || call->events.last() != QStringLiteral("ACK"))
                call->events.append(QStringLiteral("ACK"));
            Q_EMIT callChanged(callId);
        }
    } else if (method == QStringLiteral("BYE")) {
        reply(session, *message, 200, QStringLiteral("OK"));
        if (auto *call = record(callId))
            ended(call, QStringLiteral("BYE"));
    } else if (method == QStringLiteral("CANCEL")) {
        reply(session, *message, 200, QStringLiteral("OK"));
        // A CANCEL draws two replies: 200 for itself and 487 for the INVITE it stops, which must
        // be built from the stored INVITE to carry its headers. Taking the INVITE out of ringing
        // also makes the pending answer give up when its delay is over.
        const QByteArray invite = session->ringing.take(callId);
        if (const auto original = SipMessage::parse(invite))
            reply(session, *original, 487, QStringLiteral("Request Terminated"));
        if (auto *call = record(callId))
            ended(call, QStringLiteral("CANCEL"));
    } else if (method == QStringLiteral("INFO")) {
        reply(session, *message, 200, QStringLiteral("OK"));
        // A key relayed in the signalling (application/dtmf-relay).
        const QString body = QString::fromUtf8(message->body());
        // A body with "Signal=5" adds "5" to the keys. The request has had its 200 by then,
        // whether or not a key or a call is found.
        static const QRegularExpression signal(QStringLiteral(R"(Signal\s*=\s*([0-9A-D*#]))"));
        const auto match = signal.match(body);
        auto *call = record(callId);
        if (match.hasMatch() && call) {
            call->infoKeys += match.captured(1);
            Q_EMIT callChanged(callId);
        }
    } else {
        reply(session, *message, 200, QStringLiteral("OK"));
    }
}

void SipRegistrar::onRegister(Session *session, const SipMessage &request)
{
    const QString user = userOf(request.toUri());
    const QString authorization = request.header(QStringLiteral("Authorization"));
    const auto params = digestParams(authorization);
    bool valid = false;
    const auto password = passwordOf(user);
    // A missing header, an unknown user or another nonce leads to a challenge without counting as
    // refused. Only an answer to this registrar's own nonce is checked and can raise the count.
    if (!authorization.isEmpty() && password && params.value("nonce") == _nonce) {
        sip::DigestChallenge challenge;
        // Realm and nonce are the registrar's own, while algorithm and qop are taken as the client
        // states them, so the digest is computed the way the client did. The nonce count is
        // hexadecimal: "0000000a" is 10.
        challenge.realm = kRealm;
        challenge.nonce = _nonce;
        challenge.algorithm = params.value("algorithm", QStringLiteral("MD5"));
        challenge.qop = params.value("qop");
        sip::DigestAnswer answer {
            params.value("username"),   *password,
            QStringLiteral("REGISTER"), params.value("uri"),
            params.value("cnonce"),     params.value("nc").toUInt(nullptr, 16)
        };
        // The digest's user must also be the one in the To header, since that is the name that
        // gets bound.
        valid = params.value("username") == user
            && sip::digestResponse(challenge, answer) == params.value("response");
        if (!valid)
            ++_refused;
    }
    if (!valid) {
        reply(session, request, 401, QStringLiteral("Unauthorized"),
              { { QStringLiteral("WWW-Authenticate"),
                  QStringLiteral(R"(Digest realm="%1", nonce="%2", qop="auth", algorithm=MD5)")
                      .arg(kRealm, _nonce) } });
        return;
    }
    const QString expires = request.header(QStringLiteral("Expires"));
    if (expires == QStringLiteral("0"))
        _bindings.remove(user);
    else
        _bindings.insert(user, QString::number(quintptr(session)));
    reply(session, request, 200, QStringLiteral("OK"),
          { { QStringLiteral("Expires"), expires.isEmpty() ? QStringLiteral("600") : expires } });
    Q_EMIT registeredChanged();
}

void SipRegistrar::onInvite(Session *session, const SipMessage &request)
{
    const QString callId = request.callId();
    // A To tag is present only once the callee has given one, so it marks an INVITE inside an
    // existing dialog.
    const bool reinvite = !request.toTag().isEmpty();
    if (reinvite) {
        auto *call = record(callId);
        if (!call) {
            reply(session, request, 481, QStringLiteral("Call/Transaction Does Not Exist"));
            return;
        }
        // Hold is read from the direction alone, so any other offer within the call, "a=sendrecv"
        // for one, is noted as RESUME.
        const bool hold = request.body().contains("a=sendonly");
        call->events.append(hold ? QStringLiteral("HOLD") : QStringLiteral("RESUME"));
        const auto answer = _answerer(callId, QString::fromUtf8(request.body()));
        reply(session, request, 200, QStringLiteral("OK"),
              { { QStringLiteral("Contact"),
                  QStringLiteral("<sip:callee@127.0.0.1;transport=ws>") } },
              answer.value_or(QString()).toUtf8());
        Q_EMIT callChanged(callId);
        return;
    }
    if (!_bindings.contains(userOf(request.fromUri()))) {
        reply(session, request, 403, QStringLiteral("Forbidden"));
        return;
    }
    CallRecord call;
    call.callId = callId;
    call.from = userOf(request.fromUri());
    call.number = userOf(request.requestUri());
    call.events.append(QStringLiteral("INVITE"));
    _calls.append(call);
    reply(session, request, 100, QStringLiteral("Trying"));
    reply(session, request, 180, QStringLiteral("Ringing"));
    // The INVITE has to be in ringing before the answer is scheduled, because the answer runs only
    // if it still finds it there.
    session->ringing.insert(callId, request.toBytes());
    Q_EMIT callChanged(callId);
    const QByteArray invite = request.toBytes();
    // The request is gone by the time this runs, so its bytes are captured and parsed again.
    auto answer = [this, session, callId, invite] {
        if (!session->ringing.contains(callId))
            return;
        // Once removed, the INVITE can get no 487 from a late CANCEL in addition to its final
        // reply below.
        session->ringing.remove(callId);
        const auto original = SipMessage::parse(invite);
        const auto sdp = _answerer(callId, QString::fromUtf8(original->body()));
        if (!sdp) {
            reply(session, *original, 488, QStringLiteral("Not Acceptable Here"));
            return;
        }
        reply(session, *original, 200, QStringLiteral("OK"),
              { { QStringLiteral("Contact"),
                  QStringLiteral("<sip:callee@127.0.0.1;transport=ws>") } },
              sdp->toUtf8());
        // The record is looked up anew, as calls that arrived during the ringing may have moved
        // the list.
        if (auto *call = record(callId))
            call->answered = true;
        Q_EMIT callChanged(callId);
    };
    Clock::instance().singleShot(std::chrono::milliseconds(_answerDelayMs), this, answer);
}

} // namespace vx::gateway
