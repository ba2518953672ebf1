/*
 * Runs the server side of STOMP over WebSocket, either plain or wrapped in SockJS text frames.
 * Each accepted socket gets a session; onMessage unwraps its data into the session's buffer,
 * takeFrame cuts frames from the front, and handle acts on them. Traffic going out is built as a
 * StompFrame, and transmit adds the SockJS wrapping where the session needs it. A session must
 * pass CONNECT before its other commands count, because pushes find their targets by the account
 * set there. Closing only marks a session and closes its socket; the session is freed later, from
 * the event loop, once the socket reports that it is disconnected.
 */
#include "gateway_realtime.h"

#include "utils/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace vx::gateway {

using namespace std::chrono_literals;

namespace {

// 16 MiB plus 64 KiB, 16842752 bytes. onMessage checks it after adding new data and before
// parsing, so several complete frames arriving together count as one total.
constexpr qsizetype kMaxBuffered = 16 * 1024 * 1024 + 64 * 1024;
// The shortest interval at which heart-beats are sent. The CONNECTED frame in onConnect announces
// the same 5000 as literal text, so the two must change together.
constexpr auto kHeartbeat = 5000ms;
constexpr auto kSockJsHeartbeat = 25000ms;

// Works byte by byte on the input, so a backslash it writes is never escaped a second time: a:b
// becomes a\cb.
QByteArray escape(const QByteArray &value)
{
    QByteArray out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case ':':
            out += "\\c";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The reverse of escape. Gives nullopt for a sequence escape never writes, such as \t, which
// takeFrame turns into a broken frame.
std::optional<QByteArray> unescape(const QByteArray &value)
{
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        // Steps on to the character after the backslash; a backslash that ends the value has none.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 'c':
            out += ':';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Lines are split at the line feed alone, so with CRLF endings the carriage return is still at the
// end.
QByteArray chomp(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// One frame or heart-beat from the front of `buffer`: nullopt when more bytes are needed, an
// empty command for a heart-beat. Throws std::runtime_error for a broken frame.
std::optional<StompFrame> takeFrame(QByteArray &buffer)
{
    // A line end after a frame's NUL also lands here on the next call, and so counts as a
    // heart-beat.
    if (buffer.startsWith('\n')) {
        buffer.remove(0, 1);
        return StompFrame {};
    }
    if (buffer.startsWith("\r\n")) {
        buffer.remove(0, 2);
        return StompFrame {};
    }
    qsizetype headerEnd = -1;
    qsizetype bodyStart = -1;
    // Looks for the blank line that ends the headers. For SEND, two line feeds and a body,
    // headerEnd is 4 and bodyStart is 6; with CRLF they are 5 and 8. Nothing is removed from the
    // buffer until the whole frame is there, so an incomplete one is parsed from its start again
    // when more data comes.
    for (qsizetype i = 0; i + 1 < buffer.size(); ++i) {
        if (buffer[i] != '\n')
            continue;
        if (buffer[i + 1] == '\n') {
            headerEnd = i;
            bodyStart = i + 2;
            break;
        }
        if (buffer[i + 1] == '\r' && i + 2 < buffer.size() && buffer[i + 2] == '\n') {
            headerEnd = i;
            bodyStart = i + 3;
            break;
        }
    }
    if (headerEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    StompFrame frame;
    frame.command = chomp(lines.first());
    // STOMP 1.2 leaves the headers of connect frames unescaped, so a backslash there is an
    // ordinary character.
    const bool raw = frame.command == "CONNECT" || frame.command == "STOMP";
    std::optional<qsizetype> length;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = chomp(lines[i]);
        const qsizetype colon = line.indexOf(':');
        // Refuses both a line with no colon and one that starts with it. Only the first colon
        // separates, so a value may be empty or hold more colons.
        if (colon <= 0)
            throw std::runtime_error("a header line without a name");
        std::optional<QByteArray> name = raw ? line.left(colon) : unescape(line.left(colon));
        std::optional<QByteArray> value = raw ? line.mid(colon + 1) : unescape(line.mid(colon + 1));
        if (!name || !value)
            throw std::runtime_error("a bad escape");
        // When a header is repeated the first one counts, as in StompFrame::header, so later
        // content-length values are not parsed.
        if (*name == "content-length" && !length) {
            bool ok = false;
            length = value->toLongLong(&ok);
            if (!ok || *length < 0)
                throw std::runtime_error("a bad content-length");
        }
        frame.headers.append({ *name, *value });
    }
    qsizetype end = -1;
    if (length) {
        // The extra byte is the closing NUL: with bodyStart 20 and length 3 the buffer needs 24
        // bytes, and the NUL must be at index 23. A body with a stated length may itself contain
        // NULs.
        if (buffer.size() < bodyStart + *length + 1)
            return std::nullopt;
        end = bodyStart + *length;
        if (buffer[end] != '\0')
            throw std::runtime_error("no NUL after the body");
    } else {
        // Without a length the body ends at the first NUL.
        end = buffer.indexOf('\0', bodyStart);
        if (end < 0)
            return std::nullopt;
    }
    frame.body = buffer.mid(bodyStart, end - bodyStart);
    // Takes the NUL along and leaves any following frame at the front for the next call.
    buffer.remove(0, end + 1);
    return frame;
}

// "/sock/<3 digits>/<8 characters>/websocket".
bool isSockJsPath(const QString &path)
{
    static const QRegularExpression pattern(QStringLiteral("^/sock/[0-9]{3}/[^/.]{8}/websocket$"));
    return pattern.match(path).hasMatch();
}

} // namespace

// Returns the first match. An absent header gives nullopt and an empty one gives an empty value;
// handle and onSend rely on this where only the presence of a header matters.
std::optional<QByteArray> StompFrame::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QByteArray encodeStompFrame(const StompFrame &frame)
{
    const bool raw = frame.command == "CONNECTED";
    QByteArray out = frame.command + '\n';
    for (const auto &[name, value] : frame.headers)
        out += (raw ? name : escape(name)) + ':' + (raw ? value : escape(value)) + '\n';
    // Counts bytes, not characters: a body of one "ü" in UTF-8 has length 2. A content-length the
    // caller has set is sent unchanged.
    if (!frame.header("content-length"))
        out += "content-length:" + QByteArray::number(frame.body.size()) + '\n';
    out += '\n';
    out += frame.body;
    out += '\0';
    return out;
}

// Held by pointer in _sessions, so the raw Session pointers that the socket and timer lambdas
// capture stay valid when the vector grows or shifts.
struct RealtimeHub::Session
{
    std::unique_ptr<QWebSocket> socket;
    bool sockJs = false;
    // STOMP bytes not yet parsed. A frame may be spread over several messages, or several may
    // share one.
    QByteArray buffer;
    // Unset until a CONNECT is accepted; pushes skip the session until then.
    std::optional<QString> account;
    // Subscription ids as the client sent them. An id listed twice gets each push twice.
    QStringList userSubscriptions;
    QStringList deviceSubscriptions;
    std::unique_ptr<Timer> heartbeat;
    std::unique_ptr<Timer> sockJsHeartbeat;
    // Never goes back to false. Once set, incoming data is dropped and transmit sends nothing.
    bool closing = false;
    bool stalled = false;
};

RealtimeHub::RealtimeHub(GatewayModel &model, QObject *parent)
    : QObject(parent)
    , _model(model)
{
    _model.setQueueListener(
        [this](const QString &receiver, const Json &message) { onQueued(receiver, message); });
}

RealtimeHub::~RealtimeHub()
{
    // The listener captures this object, so the model must not keep it any longer.
    _model.setQueueListener(nullptr);
    // The sockets are destroyed after this body, with the other members. Cutting the connections
    // first keeps a late disconnected signal from reaching a half-destroyed hub.
    for (auto &session : _sessions)
        session->socket->disconnect(this);
}

void RealtimeHub::accept(std::unique_ptr<QWebSocket> socket)
{
    const QUrl url = socket->requestUrl();
    const QString path = url.path();
    Connection seen;
    seen.requestUrl = url.toString();
    seen.handshakeAuthorization = socket->request().rawHeader("Authorization");
    const bool sockJs = isSockJsPath(path);
    seen.transport = sockJs ? QStringLiteral("/sock") : path;
    // Recorded before the path is checked, so connections() lists refused sockets too, with the
    // path they asked for.
    _connections.append(seen);
    if (!sockJs && (path != QLatin1String("/ws") || _webSocketPathClosed)) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        // Hands the socket to the event loop; the unique_ptr would otherwise destroy it on return,
        // straight after close().
        socket.release()->deleteLater();
        return;
    }
    auto owned = std::make_unique<Session>();
    Session *session = owned.get();
    session->socket = std::move(socket);
    session->sockJs = sockJs;
    _sessions.push_back(std::move(owned));
    QWebSocket *ws = session->socket.get();
    connect(ws, &QWebSocket::textMessageReceived, this,
            [this, session](const QString &text) { onMessage(session, text.toUtf8()); });
    connect(ws, &QWebSocket::binaryMessageReceived, this,
            [this, session](const QByteArray &bytes) { onMessage(session, bytes); });
    // The socket can go while one of its frames is handled: the session is freed on the next
    // turn of the loop, never under onMessage.
    connect(ws, &QWebSocket::disconnected, this, [this, session] {
        session->closing = true;
        QMetaObject::invokeMethod(
            this, [this, session] { remove(session); }, Qt::QueuedConnection);
    });
    if (sockJs) {
        // SockJS expects this open frame before anything else. Its own "h" heart-beats start with
        // the socket, without waiting for a CONNECT, and are not counted in _heartbeatsSent.
        ws->sendTextMessage(QStringLiteral("o"));
        session->sockJsHeartbeat = Clock::instance().createTimer(false);
        connect(session->sockJsHeartbeat.get(), &Timer::timeout, this, [this, session] {
            if (!_stalled && !session->stalled)
                session->socket->sendTextMessage(QStringLiteral("h"));
        });
        session->sockJsHeartbeat->start(kSockJsHeartbeat);
    }
}

void RealtimeHub::onMessage(Session *session, const QByteArray &data)
{
    // Data that comes in during a stall is dropped, not kept, so it is not handled when
    // setStalled(false) follows.
    if (session->closing || session->stalled || _stalled)
        return;
    if (!session->sockJs) {
        session->buffer += data;
    } else {
        const QJsonDocument document = QJsonDocument::fromJson(data);
        if (!document.isArray()) {
            closeSession(session);
            return;
        }
        // A SockJS client sends a JSON array of strings. They are joined in order, so a frame may
        // run on from one into the next; an element that is not a string adds nothing.
        for (const QJsonValue &value : document.array())
            session->buffer += value.toString().toUtf8();
    }
    if (session->buffer.size() > kMaxBuffered) {
        closeSession(session);
        return;
    }
    try {
        // Checked again for each frame because handle may close the session: whatever follows a
        // DISCONNECT in the buffer is left unread.
        while (!session->closing) {
            std::optional<StompFrame> frame = takeFrame(session->buffer);
            if (!frame)
                break;
            if (frame->command.isEmpty()) {
                ++_heartbeatsReceived;
                continue;
            }
            // Recorded before it is handled, so received() also shows frames that are then
            // refused. The signal comes after handling, when a SUBSCRIBE, for example, has already
            // taken effect.
            _received.append(*frame);
            handle(session, *frame);
            Q_EMIT frameReceived(frame->command);
        }
    } catch (const std::runtime_error &e) {
        StompFrame error { .command = "ERROR", .headers = { { "message", e.what() } } };
        // The ERROR frame must go out before closeSession, because transmit drops everything once
        // closing is set.
        sendFrame(session, error);
        closeSession(session);
    }
}

void RealtimeHub::handle(Session *session, const StompFrame &frame)
{
    if (frame.command == "CONNECT" || frame.command == "STOMP") {
        onConnect(session, frame);
        return;
    }
    if (!session->account) {
        StompFrame error { .command = "ERROR", .headers = { { "message", "Not connected" } } };
        sendFrame(session, error);
        closeSession(session);
        return;
    }
    if (frame.command == "SUBSCRIBE") {
        const QString id = QString::fromUtf8(frame.header("id").value_or(QByteArray()));
        // Only the presence of this header sorts the subscription; its value is not read.
        if (frame.header("subscribe-account-destination"))
            session->userSubscriptions.append(id);
        else
            session->deviceSubscriptions.append(id);
    } else if (frame.command == "UNSUBSCRIBE") {
        const QString id = QString::fromUtf8(frame.header("id").value_or(QByteArray()));
        // UNSUBSCRIBE carries just the id, so it is taken out of both lists.
        session->userSubscriptions.removeAll(id);
        session->deviceSubscriptions.removeAll(id);
    } else if (frame.command == "SEND") {
        onSend(session, frame);
    } else if (frame.command == "DISCONNECT") {
        if (std::optional<QByteArray> receipt = frame.header("receipt")) {
            StompFrame answer { .command = "RECEIPT", .headers = { { "receipt-id", *receipt } } };
            sendFrame(session, answer);
        }
        closeSession(session);
    }
}

void RealtimeHub::onConnect(Session *session, const StompFrame &frame)
{
    const QString token = QString::fromUtf8(frame.header("Authorization").value_or(QByteArray()));
    // With refusal switched on the model is not asked, and even a valid token ends in the ERROR
    // below.
    const std::optional<QString> account
        = _refuseAuthorization ? std::nullopt : _model.accountOfAccessToken(token);
    if (!account) {
        StompFrame error { .command = "ERROR", .headers = { { "message", "Unauthorized" } } };
        sendFrame(session, error);
        closeSession(session);
        return;
    }
    session->account = account;
    // The client's "cx,cy": it sends every cx and wants to hear every cy.
    const QList<QByteArray> wanted = frame.header("heart-beat").value_or("0,0").split(',');
    // A missing header, one without exactly two parts, or a second part that is no number gives 0,
    // which means no STOMP heart-beats.
    const qint64 clientWants = wanted.size() == 2 ? wanted[1].toLongLong() : 0;
    StompFrame connected { .command = "CONNECTED",
                           .headers = { { "version", "1.2" },
                                        { "heart-beat", "5000,5000" },
                                        { "server", "test-gateway" } } };
    sendFrame(session, connected);
    if (clientWants > 0) {
        // A repeated CONNECT replaces the timer, so one session never has two running.
        session->heartbeat = Clock::instance().createTimer(false);
        connect(session->heartbeat.get(), &Timer::timeout, this, [this, session] {
            if (_stalled || session->stalled || session->closing)
                return;
            ++_heartbeatsSent;
            transmit(session, "\n");
        });
        // The client's wish can only lengthen the interval: 1000 gives 5000 ms, 10000 gives 10000
        // ms.
        session->heartbeat->start(std::max(kHeartbeat, std::chrono::milliseconds(clientWants)));
    }
}

void RealtimeHub::onSend(Session *session, const StompFrame &frame)
{
    Q_UNUSED(session);
    const QByteArray destination = frame.header("destination").value_or(QByteArray());
    // Any other SEND is dropped without an answer, though it is already in received().
    if (!frame.header("typing-signal") || !destination.startsWith("/topic/"))
        return;
    // Cuts the seven characters of the prefix: "/topic/ABC" gives the account "ABC". The sender is
    // not left out if it is subscribed under that account.
    const QString recipient = QString::fromUtf8(destination.mid(int(qstrlen("/topic/"))));
    pushToUser(recipient, frame.body);
}

// The stall flags are not looked at here; onMessage, deliver and the heart-beat timer check them
// before they get this far.
void RealtimeHub::transmit(Session *session, const QByteArray &stompData)
{
    if (session->closing)
        return;
    if (!session->sockJs) {
        session->socket->sendTextMessage(QString::fromUtf8(stompData));
        return;
    }
    // SockJS wraps the data as a["..."], where JSON escapes the line feeds and the NUL.
    const QJsonArray messages { QString::fromUtf8(stompData) };
    session->socket->sendTextMessage(
        QStringLiteral("a")
        + QString::fromUtf8(QJsonDocument(messages).toJson(QJsonDocument::Compact)));
}

void RealtimeHub::sendFrame(Session *session, const StompFrame &frame)
{
    transmit(session, encodeStompFrame(frame));
}

void RealtimeHub::deliver(Session *session, const QString &subscription, const QByteArray &body,
                          bool binary)
{
    if (_stalled || session->stalled || session->closing)
        return;
    // Ids count up across all sessions, and only for messages really sent, so a stall leaves no
    // gap.
    StompFrame message { .command = "MESSAGE",
                         .headers = { { "destination", "" },
                                      { "subscription", subscription.toUtf8() },
                                      { "message-id", QByteArray::number(++_nextMessageId) },
                                      { "content-type", "application/json" } },
                         .body = body };
    // The SockJS wrapping is text, so a binary push to such a session goes out as text instead.
    if (binary && !session->sockJs)
        session->socket->sendBinaryMessage(encodeStompFrame(message));
    else
        sendFrame(session, message);
}

void RealtimeHub::pushToUser(const QString &serverId, const QByteArray &body, bool binary)
{
    for (auto &session : _sessions) {
        // An unset account equals no string, so sessions before CONNECT are passed over.
        if (session->account != serverId)
            continue;
        for (const QString &subscription : session->userSubscriptions)
            deliver(session.get(), subscription, body, binary);
    }
}

void RealtimeHub::pushToDevice(const QString &serverId, const QByteArray &body)
{
    for (auto &session : _sessions) {
        if (session->account != serverId)
            continue;
        for (const QString &subscription : session->deviceSubscriptions)
            deliver(session.get(), subscription, body, false);
    }
}

// Called by the model through the listener set in the constructor. Nothing is stored here: an
// account with no subscribed session gets no push.
void RealtimeHub::onQueued(const QString &receiver, const Json &message)
{
    const Json body { { "objectType", "MESSAGE" }, { "data", message } };
    pushToDevice(receiver, QByteArray::fromStdString(body.dump()));
}

void RealtimeHub::closeSession(Session *session)
{
    if (session->closing)
        return;
    // Set first, so a second call returns at once and nothing more is read or sent while the
    // socket closes.
    session->closing = true;
    if (session->heartbeat)
        session->heartbeat->stop();
    if (session->sockJsHeartbeat)
        session->sockJsHeartbeat->stop();
    // Goes straight to the socket because transmit would now drop it, and would otherwise wrap it
    // as a data frame.
    if (session->sockJs)
        session->socket->sendTextMessage(QStringLiteral("c[1002,\"Protocol error\"]"));
    session->socket->close();
}

void RealtimeHub::remove(Session *session)
{
    // The pointer is only compared until it is found, so a second queued removal for the same
    // session does nothing.
    auto it = std::find_if(_sessions.begin(), _sessions.end(),
                           [session](const auto &owned) { return owned.get() == session; });
    if (it == _sessions.end())
        return;
    std::unique_ptr<Session> gone = std::move(*it);
    _sessions.erase(it);
    // Disconnected before it is handed to the event loop, so the socket no longer calls lambdas
    // that hold the freed session.
    gone->socket->disconnect(this);
    gone->socket.release()->deleteLater();
}

void RealtimeHub::dropAll()
{
    for (auto &session : _sessions) {
        // An abort may report the disconnect at once, but removal is queued, so _sessions does not
        // change during this loop.
        session->closing = true;
        session->socket->abort();
    }
}

void RealtimeHub::stallSessions()
{
    for (auto &session : _sessions)
        session->stalled = true;
}

void RealtimeHub::sendError(const QString &message)
{
    // Works on a list of its own, apart from _sessions. The pointers stay valid because sessions
    // are freed only from the event loop.
    std::vector<Session *> open;
    for (auto &session : _sessions)
        open.push_back(session.get());
    for (Session *session : open) {
        StompFrame error { .command = "ERROR", .headers = { { "message", message.toUtf8() } } };
        sendFrame(session, error);
        closeSession(session);
    }
}

QList<StompFrame> RealtimeHub::received(const QByteArray &command) const
{
    QList<StompFrame> frames;
    for (const StompFrame &frame : _received) {
        if (frame.command == command)
            frames.append(frame);
    }
    return frames;
}

int RealtimeHub::connectedSessions() const
{
    // A closing session stays in _sessions until its socket has gone, so it has to be left out
    // here.
    return int(std::count_if(_sessions.begin(), _sessions.end(), [](const auto &session) {
        return session->account && !session->closing;
    }));
}

int RealtimeHub::subscribedDevices(const QString &serverId) const
{
    return int(std::count_if(_sessions.begin(), _sessions.end(), [&](const auto &session) {
        return session->account == serverId && !session->closing
            && !session->deviceSubscriptions.isEmpty();
    }));
}

} // namespace vx::gateway
