#pragma once

#include "ws/stomp/stomp_frame.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebSocket>

#include <chrono>
#include <functional>
#include <memory>

namespace vx {

class Logger;
class Timer;

namespace stomp {

using Headers = QList<std::pair<QString, QString>>;

struct ClientConfig
{
    // ws(s)://host/ws, or for SockJS the endpoint ws(s)://host/sock (the transport address is
    // made anew for every socket).
    QUrl url;
    bool sockJs = false;
    std::chrono::milliseconds reconnectDelay { 1000 };
    std::chrono::milliseconds heartbeatOutgoing { 5000 };
    std::chrono::milliseconds heartbeatIncoming { 5000 };
    // For the socket to open.
    std::chrono::milliseconds connectionTimeout { 5000 };
    // Of the WebSocket handshake and of the CONNECT frame.
    QList<std::pair<QByteArray, QByteArray>> webSocketHeaders;
    Headers connectHeaders;
};

// The most a server's WebSocket message (and each of its frames) may hold: a STOMP frame and
// the heart-beats around it; for SockJS its frame text, up to three UTF-8 bytes for each of its
// characters.
inline constexpr qsizetype kMaxSocketMessageSize = kMaxFrameSize + kMaxHeaderLineSize;
inline constexpr qsizetype kMaxSockJsMessageSize = 3 * kMaxFrameSize;

// A STOMP 1.2 client over one WebSocket, or over SockJS's WebSocket transport. While active it
// keeps a socket open: `reconnectDelay` after a socket closes it opens a new one. Heart-beats
// go both ways at the agreed intervals; nothing heard for twice the incoming interval counts as
// a lost connection. A frame that breaks the protocol, or an ERROR frame, closes the socket.
// Its own end sends DISCONNECT with a receipt and closes the socket on the RECEIPT, or after
// `kDisconnectWait` without one. Timers come from the clock in use.
class Client : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDisconnectWait { 1000 };

    explicit Client(ClientConfig config, std::shared_ptr<Logger> logger = nullptr);
    ~Client() override;

    ClientConfig &config() { return _config; }
    const ClientConfig &config() const { return _config; }

    void activate();
    // Ends the session and closes the socket; nothing opens again until the next activate().
    void deactivate();
    bool isActive() const { return _active; }
    // The STOMP session is up.
    bool isConnected() const { return _sessionConnected; }

    using MessageHandler = std::function<void(const Frame &)>;
    // A SUBSCRIBE of this session; the id cancels it. Empty when not connected.
    QString subscribe(const QString &destination, const Headers &headers, MessageHandler onMessage);
    // Sends UNSUBSCRIBE; an id that no longer exists is ignored.
    void unsubscribe(const QString &id);
    // A SEND; dropped when not connected.
    void send(const QString &destination, const Headers &headers, const QByteArray &body);

Q_SIGNALS:
    // CONNECTED arrived.
    void connected();
    // An ERROR frame arrived (the socket is closed right after).
    void errorFrame(const vx::stomp::Frame &frame);
    // The socket closed, for any reason but deactivate().
    void closed();

private:
    void open();
    void onSocketConnected();
    void sendConnect();
    void onSocketClosed();
    void onText(const QString &text);
    void onBinary(const QByteArray &bytes);
    void receive(QByteArray bytes, bool binary);
    void handle(const Frame &frame);
    void transmit(const QByteArray &bytes);
    void startHeartbeats(const Frame &connectedFrame);
    void heard();
    void fail(const QString &why);
    // The end of a session this side asked for: its socket goes.
    void closeDisconnected();
    void stopTimers();

    ClientConfig _config;
    std::shared_ptr<Logger> _logger;
    std::unique_ptr<QWebSocket> _socket;
    Decoder _decoder;
    bool _active = false;
    bool _socketOpen = false;
    bool _sessionConnected = false;
    struct Subscription
    {
        QString id;
        // The id as MESSAGE frames carry it.
        QByteArray wireId;
        MessageHandler onMessage;
    };
    QList<Subscription> _subscriptions;
    quint64 _nextSubscription = 0;
    std::unique_ptr<Timer> _connectTimer;
    std::unique_ptr<Timer> _reconnectTimer;
    std::unique_ptr<Timer> _outgoingTimer;
    std::unique_ptr<Timer> _incomingTimer;
    std::unique_ptr<Timer> _disconnectTimer;
    // The receipt the DISCONNECT sent asks for; empty unless one is awaited.
    QByteArray _disconnectReceipt;
    quint64 _nextReceipt = 0;
    std::chrono::milliseconds _incomingLimit { 0 };
    qint64 _lastHeardMs = 0;
};

} // namespace stomp

} // namespace vx
