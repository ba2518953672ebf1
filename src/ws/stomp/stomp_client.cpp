/*
 * Runs one STOMP session at a time over a QWebSocket and reconnects while active. activate() opens
 * a socket, CONNECT follows, and the server's CONNECTED starts the heart-beats and lets
 * subscribe() and send() through. Incoming data goes from onText() or onBinary() through receive()
 * and the decoder to handle(), which calls the subscription's handler. Errors abort the socket;
 * its change to the unconnected state leads to onSocketClosed(), which clears the session and
 * starts the reconnect timer. Subscriptions end with their session, so the owner makes them again
 * after each connected().
 */
#include "ws/stomp/stomp_client.h"

#include "system/logger.h"
#include "utils/clock.h"
#include "ws/stomp/sockjs.h"

#include <QNetworkRequest>

#include <algorithm>

namespace vx::stomp {

namespace {

using namespace std::chrono_literals;

// "cx,cy" of a heart-beat header; zeros for one that does not read.
std::pair<qint64, qint64> heartBeatOf(const std::optional<QString> &header)
{
    if (!header)
        return { 0, 0 };
    const QStringList parts = header->split(QLatin1Char(','));
    if (parts.size() != 2)
        return { 0, 0 };
    bool a = false;
    bool b = false;
    const qint64 first = parts[0].trimmed().toLongLong(&a);
    const qint64 second = parts[1].trimmed().toLongLong(&b);
    // Zeros switch both directions off in startHeartbeats(), so a malformed header costs the
    // heart-beats and not the session.
    if (!a || !b || first < 0 || second < 0)
        return { 0, 0 };
    return { first, second };
}

} // namespace

Client::Client(ClientConfig config, std::shared_ptr<Logger> logger)
    : _config(std::move(config))
    , _logger(std::move(logger))
{
}

Client::~Client()
{
    _active = false;
    stopTimers();
    if (_socket) {
        // Cut off before the abort, whose state change would otherwise call onSocketClosed() on a
        // client being destroyed.
        _socket->disconnect(this);
        _socket->abort();
    }
}

void Client::activate()
{
    if (_active)
        return;
    _active = true;
    open();
}

void Client::deactivate()
{
    if (!_active && !_socket)
        return;
    _active = false;
    if (_reconnectTimer)
        _reconnectTimer->stop();
    // Without a socket, stopping the reconnect timer was all there was to do; with a receipt
    // pending, the end is already under way.
    if (!_socket || !_disconnectReceipt.isEmpty())
        return;
    // Before CONNECTED there is no session to end, so no DISCONNECT is sent.
    if (!_sessionConnected) {
        _socket->close();
        return;
    }
    // The session ends here: no frame of it is taken any more, but the server may still be
    // sending; it says with the receipt when it has ended the session too.
    stopTimers();
    // Stops subscribe() and send() at once. _socketOpen stays true, because transmit() needs it
    // for the DISCONNECT below.
    _sessionConnected = false;
    _subscriptions.clear();
    // The counter is raised first and never reset, so the ids run "disconnect-1", "disconnect-2"
    // and so on across sessions.
    _disconnectReceipt = "disconnect-" + QByteArray::number(++_nextReceipt);
    Frame disconnectFrame { "DISCONNECT", {}, {} };
    disconnectFrame.setHeader(QStringLiteral("receipt"), QString::fromLatin1(_disconnectReceipt));
    transmit(encode(disconnectFrame));
    if (!_disconnectTimer) {
        _disconnectTimer = Clock::instance().createTimer(true);
        connect(_disconnectTimer.get(), &Timer::timeout, this, &Client::closeDisconnected);
    }
    // Started after stopTimers(), which would stop this timer too.
    _disconnectTimer->start(kDisconnectWait);
}

// Reached by the receipt or by the timer, whichever comes first. The close then leads to
// onSocketClosed(), which emits nothing because _active is already false.
void Client::closeDisconnected()
{
    if (_disconnectTimer)
        _disconnectTimer->stop();
    _disconnectReceipt.clear();
    if (_socket)
        _socket->close();
}

void Client::open()
{
    // A socket can still be here when activate() follows deactivate() before the receipt has come.
    // Its signals are cut so that its end does not disturb the new one.
    if (_socket) {
        _socket->disconnect(this);
        _socket.release()->deleteLater();
    }
    if (_disconnectTimer)
        _disconnectTimer->stop();
    _disconnectReceipt.clear();
    // Part of a frame held from the old socket must not be joined to the first bytes of the new
    // one.
    _decoder = Decoder();
    _subscriptions.clear();
    _socketOpen = false;
    _sessionConnected = false;

    // Read from the configuration for each socket, so changes made since the last one apply here,
    // and SockJS gets a new session id.
    QNetworkRequest request(_config.sockJs ? sockjs::transportUrl(_config.url) : _config.url);
    for (const auto &[name, value] : _config.webSocketHeaders)
        request.setRawHeader(name, value);
    _socket = std::make_unique<QWebSocket>();
    QWebSocket *socket = _socket.get();
    // Without a bound the socket would gather a message of any size before the decoder sees it.
    const qsizetype bound = _config.sockJs ? kMaxSockJsMessageSize : kMaxSocketMessageSize;
    socket->setMaxAllowedIncomingMessageSize(quint64(bound));
    socket->setMaxAllowedIncomingFrameSize(quint64(bound));
    connect(socket, &QWebSocket::connected, this, &Client::onSocketConnected);
    // A socket that never opened ends in the unconnected state too, without "disconnected".
    connect(socket, &QWebSocket::stateChanged, this,
            [this, socket](QAbstractSocket::SocketState s) {
                // The comparison ignores a socket that is no longer the current one.
                if (s == QAbstractSocket::UnconnectedState && socket == _socket.get())
                    onSocketClosed();
            });
    connect(socket, &QWebSocket::textMessageReceived, this, &Client::onText);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &Client::onBinary);

    if (!_connectTimer) {
        _connectTimer = Clock::instance().createTimer(true);
        connect(_connectTimer.get(), &Timer::timeout, this,
                [this] { fail(QStringLiteral("The socket did not open in time")); });
    }
    _connectTimer->start(_config.connectionTimeout);
    // Comes last, so that the signals and the time limit are in place before the socket can report
    // anything.
    socket->open(request);
}

void Client::onSocketConnected()
{
    if (_connectTimer)
        _connectTimer->stop();
    _socketOpen = true;
    // SockJS says "o" first; a plain socket takes CONNECT at once.
    if (!_config.sockJs)
        sendConnect();
}

void Client::sendConnect()
{
    Frame connectFrame { "CONNECT", {}, {} };
    connectFrame.setHeader(QStringLiteral("accept-version"), QStringLiteral("1.2"));
    connectFrame.setHeader(QStringLiteral("host"), _config.url.host());
    // The defaults give "5000,5000": the interval at which this side can send, then the one at
    // which it wants to hear, in milliseconds.
    connectFrame.setHeader(QStringLiteral("heart-beat"),
                           QStringLiteral("%1,%2")
                               .arg(_config.heartbeatOutgoing.count())
                               .arg(_config.heartbeatIncoming.count()));
    // setHeader() replaces a header of the same name, so a configured "host" wins over the one
    // above.
    for (const auto &[name, value] : _config.connectHeaders)
        connectFrame.setHeader(name, value);
    transmit(encode(connectFrame));
}

void Client::onSocketClosed()
{
    const bool ownClose = !_active;
    stopTimers();
    _disconnectReceipt.clear();
    _socketOpen = false;
    _sessionConnected = false;
    _subscriptions.clear();
    // Let go before closed() is emitted, so that a handler calling activate() finds no old socket.
    // Deletion waits for the event loop because this runs inside the socket's own signal.
    if (_socket) {
        _socket->disconnect(this);
        _socket.release()->deleteLater();
    }
    // A close that deactivate() asked for is no news to the owner.
    if (ownClose)
        return;
    Q_EMIT closed();
    // A handler of closed() may have called deactivate(), and then no retry may be scheduled.
    if (!_active)
        return;
    if (!_reconnectTimer) {
        _reconnectTimer = Clock::instance().createTimer(true);
        connect(_reconnectTimer.get(), &Timer::timeout, this, [this] {
            // A handler of closed() may also have deactivated and activated again, which opens a
            // socket at once; that one must not be replaced.
            if (_active && !_socket)
                open();
        });
    }
    _reconnectTimer->start(_config.reconnectDelay);
}

void Client::onText(const QString &text)
{
    // Whatever arrives counts as a sign of life, a SockJS "h" or a lone line end included.
    heard();
    if (!_config.sockJs) {
        receive(text.toUtf8(), false);
        return;
    }
    // "o", "h" and "c" frames are declined here and fall through to the full parser.
    if (std::optional<QList<QByteArray>> messages = sockjs::fastMessages(text)) {
        for (QByteArray &message : *messages) {
            receive(std::move(message), false);
            // A frame may have closed or replaced the socket.
            if (!_socketOpen)
                return;
        }
        return;
    }
    try {
        const sockjs::ServerFrame frame = sockjs::parseServerFrame(text);
        switch (frame.kind) {
        case sockjs::ServerFrame::Kind::Open:
            // A SockJS session exists only from this frame on, so CONNECT waits for it and not for
            // the socket.
            sendConnect();
            break;
        case sockjs::ServerFrame::Kind::Heartbeat:
            break;
        case sockjs::ServerFrame::Kind::Messages:
            for (const QString &message : frame.messages) {
                receive(message.toUtf8(), false);
                if (!_socketOpen)
                    return;
            }
            break;
        case sockjs::ServerFrame::Kind::Close:
            fail(QStringLiteral("SockJS closed: ") + frame.closeReason);
            break;
        }
    } catch (const StompProtocolException &e) {
        fail(e.message());
    }
}

void Client::onBinary(const QByteArray &bytes)
{
    heard();
    if (_config.sockJs) {
        fail(QStringLiteral("SockJS sent a binary message"));
        return;
    }
    receive(bytes, true);
}

void Client::receive(QByteArray bytes, bool binary)
{
    QList<Decoder::Item> items;
    try {
        // Moved in, so that the decoder can turn the buffer into the last frame's body instead of
        // copying it.
        items = _decoder.feed(std::move(bytes));
    } catch (const StompProtocolException &e) {
        fail(e.message());
        return;
    }
    for (Decoder::Item &item : items) {
        // An item without a frame is a heart-beat line end, which heard() has already counted.
        if (!item.frame)
            continue;
        item.frame->binaryBody = binary;
        handle(*item.frame);
        // A handler may have closed or replaced the socket.
        if (!_socketOpen)
            return;
    }
}

void Client::handle(const Frame &frame)
{
    if (!_disconnectReceipt.isEmpty()) {
        // The session is ending: only its receipt counts.
        const std::optional<QByteArrayView> id = frame.headerBytes("receipt-id");
        if (frame.command == "RECEIPT" && id && _disconnectReceipt == *id)
            closeDisconnected();
        return;
    }
    if (frame.command == "CONNECTED") {
        // A repeated CONNECTED must not start the heart-beats or announce the session a second
        // time.
        if (_sessionConnected)
            return;
        // Set before the signal, so that a handler of connected() can subscribe at once.
        _sessionConnected = true;
        startHeartbeats(frame);
        Q_EMIT connected();
    } else if (frame.command == "MESSAGE") {
        const std::optional<QByteArrayView> id = frame.headerBytes("subscription");
        if (!id)
            return;
        // A message whose id is not found is dropped silently; it may have been on its way when
        // unsubscribe() was called.
        for (const Subscription &subscription : std::as_const(_subscriptions)) {
            if (subscription.wireId == *id) {
                // A copy: the handler may end the subscription.
                const MessageHandler handler = subscription.onMessage;
                if (handler)
                    handler(frame);
                // The loop must not go on: the handler may have changed the list, and ids are
                // unique.
                return;
            }
        }
    } else if (frame.command == "ERROR") {
        Q_EMIT errorFrame(frame);
        // The session is over: the next socket starts a new one.
        if (_socket)
            _socket->abort();
    } else if (frame.command == "RECEIPT") {
        // Only the end of a session asks for one.
    } else {
        fail(QStringLiteral("An unexpected frame: ") + QString::fromLatin1(frame.command));
    }
}

void Client::transmit(const QByteArray &bytes)
{
    // Nothing is queued for a later socket, since a frame belongs to the session it was made for.
    if (!_socket || !_socketOpen)
        return;
    const QString text = QString::fromUtf8(bytes);
    if (_config.sockJs)
        _socket->sendTextMessage(sockjs::encodeClientMessages({ text }));
    else
        _socket->sendTextMessage(text);
}

QString Client::subscribe(const QString &destination, const Headers &headers,
                          MessageHandler onMessage)
{
    if (!_sessionConnected)
        return {};
    // The first id is "sub-0". The counter runs on across sessions, so an id kept from an earlier
    // one cannot cancel a newer subscription.
    const QString id = QStringLiteral("sub-%1").arg(_nextSubscription++);
    Frame frame { "SUBSCRIBE", {}, {} };
    frame.setHeader(QStringLiteral("id"), id);
    frame.setHeader(QStringLiteral("destination"), destination);
    for (const auto &[name, value] : headers)
        frame.setHeader(name, value);
    _subscriptions.append({ .id = id, .wireId = id.toUtf8(), .onMessage = std::move(onMessage) });
    transmit(encode(frame));
    return id;
}

void Client::unsubscribe(const QString &id)
{
    // The handler goes before the server is told, so messages still arriving for this id no longer
    // reach it.
    const auto removed = std::remove_if(_subscriptions.begin(), _subscriptions.end(),
                                        [&id](const Subscription &s) { return s.id == id; });
    if (removed == _subscriptions.end())
        return;
    _subscriptions.erase(removed, _subscriptions.end());
    if (!_sessionConnected)
        return;
    Frame frame { "UNSUBSCRIBE", {}, {} };
    frame.setHeader(QStringLiteral("id"), id);
    transmit(encode(frame));
}

void Client::send(const QString &destination, const Headers &headers, const QByteArray &body)
{
    if (!_sessionConnected)
        return;
    // encode() adds a content-length for a body that is not empty unless a header names one, which
    // lets the body hold NUL bytes.
    Frame frame { "SEND", {}, body };
    frame.setHeader(QStringLiteral("destination"), destination);
    for (const auto &[name, value] : headers)
        frame.setHeader(name, value);
    transmit(encode(frame));
}

void Client::startHeartbeats(const Frame &connectedFrame)
{
    const auto [serverOut, serverIn]
        = heartBeatOf(connectedFrame.header(QStringLiteral("heart-beat")));
    const qint64 clientOut = _config.heartbeatOutgoing.count();
    const qint64 clientIn = _config.heartbeatIncoming.count();
    // Each direction pairs one side's offer to send with the other's wish to hear; a zero on
    // either side turns it off, otherwise the slower interval counts. Client "5000,5000" against
    // server "10000,0" sends nothing and expects something every 10000 ms, which makes the silence
    // limit 20000 ms.
    const qint64 outgoing = clientOut && serverIn ? std::max(clientOut, serverIn) : 0;
    const qint64 incoming = serverOut && clientIn ? std::max(serverOut, clientIn) : 0;
    if (outgoing > 0) {
        _outgoingTimer = Clock::instance().createTimer(false);
        connect(_outgoingTimer.get(), &Timer::timeout, this, [this] { transmit("\n"); });
        _outgoingTimer->start(std::chrono::milliseconds(outgoing));
    }
    if (incoming > 0) {
        // Twice the agreed interval without a word is a lost connection.
        _incomingLimit = std::chrono::milliseconds(2 * incoming);
        _lastHeardMs = Clock::instance().monotonicMs();
        _incomingTimer = Clock::instance().createTimer(true);
        // Not restarted for every frame (a busy stream would pay a timer per frame): when it
        // fires it waits out what is left since the last frame heard.
        connect(_incomingTimer.get(), &Timer::timeout, this, [this] {
            const qint64 silent = Clock::instance().monotonicMs() - _lastHeardMs;
            if (silent < _incomingLimit.count()) {
                // With a limit of 10000 ms and the last frame heard 4000 ms ago, the next wait is
                // 6000 ms.
                _incomingTimer->start(std::chrono::milliseconds(_incomingLimit.count() - silent));
                return;
            }
            fail(QStringLiteral("No heart-beat from the server"));
        });
        _incomingTimer->start(_incomingLimit);
    }
}

void Client::heard()
{
    // Only notes the time; the incoming timer compares it when it fires.
    _lastHeardMs = Clock::instance().monotonicMs();
}

void Client::fail(const QString &why)
{
    if (_logger)
        _logger->w(QStringLiteral("STOMP connection closed: ") + why);
    // The abort can run onSocketClosed() before it returns, so callers must not count on _socket
    // or the session afterwards; the loops over received frames check _socketOpen for this.
    if (_socket)
        _socket->abort();
}

void Client::stopTimers()
{
    // The reconnect timer is left out: deactivate() stops it itself, and onSocketClosed() starts
    // it after this call.
    for (Timer *timer : { _connectTimer.get(), _outgoingTimer.get(), _incomingTimer.get(),
                          _disconnectTimer.get() }) {
        if (timer)
            timer->stop();
    }
    // The heart-beat timers are made anew for the intervals each session agrees on, while the
    // others are kept and started again.
    _outgoingTimer.reset();
    _incomingTimer.reset();
}

} // namespace vx::stomp
