#pragma once

#include "gateway_model.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QWebSocket>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vx::gateway {

// One STOMP frame as the gateway reads and writes it. The gateway keeps a parser of its own,
// so the client's codec is tested against an independent one.
struct StompFrame
{
    QByteArray command;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray &name) const;
};

// The gateway's push channel: STOMP 1.2 on "/ws" and inside SockJS frames on
// "/sock/<server>/<session>/websocket". A CONNECT must carry a valid access token in
// `Authorization`; the session then gets heart-beats at the agreed interval, and every server
// message queued for its account is pushed at once to its device subscription as
// {"objectType":"MESSAGE","data":<message>}. A SEND to "/topic/<server id>" with the
// `typing-signal` header reaches that account's user subscriptions. Timers run on vx::Clock.
class RealtimeHub : public QObject
{
    Q_OBJECT
public:
    explicit RealtimeHub(GatewayModel &model, QObject *parent = nullptr);
    ~RealtimeHub() override;

    // A socket the HTTP server upgraded; its request address says which transport it is.
    void accept(std::unique_ptr<QWebSocket> socket);

    // --- faults
    // Aborts every socket, as a lost network does.
    void dropAll();
    // While set, no heart-beat and no frame goes out, and nothing that comes in is answered.
    void setStalled(bool stalled) { _stalled = stalled; }
    // The sessions open now go silent for good, as a connection that hangs; new ones work.
    void stallSessions();
    // An ERROR frame with this message to every session, then the socket closes.
    void sendError(const QString &message);
    // While set, every CONNECT gets an ERROR frame and the socket closes.
    void setRefuseAuthorization(bool refuse) { _refuseAuthorization = refuse; }
    // While set, sockets on "/ws" close as soon as they open; SockJS keeps working.
    void setWebSocketPathClosed(bool closed) { _webSocketPathClosed = closed; }

    // --- pushes of the tests' own
    // A frame body to the user subscriptions of an account, as text or as binary message.
    void pushToUser(const QString &serverId, const QByteArray &body, bool binary = false);
    // A frame body to the device subscriptions of an account.
    void pushToDevice(const QString &serverId, const QByteArray &body);

    // --- what was seen
    struct Connection
    {
        // "/ws" or "/sock".
        QString transport;
        QString requestUrl;
        QByteArray handshakeAuthorization;
    };
    const QList<Connection> &connections() const { return _connections; }
    // Frames the clients sent, in order (CONNECT, SUBSCRIBE, SEND, ...).
    const QList<StompFrame> &received() const { return _received; }
    QList<StompFrame> received(const QByteArray &command) const;
    // Heart-beats that came in.
    int heartbeatsReceived() const { return _heartbeatsReceived; }
    int heartbeatsSent() const { return _heartbeatsSent; }
    // Sessions whose CONNECT was accepted and whose socket is still open.
    int connectedSessions() const;
    // Of those, the ones with a device subscription for the account.
    int subscribedDevices(const QString &serverId) const;

Q_SIGNALS:
    void frameReceived(const QByteArray &command);

private:
    struct Session;

    void onMessage(Session *session, const QByteArray &data);
    void handle(Session *session, const StompFrame &frame);
    void onConnect(Session *session, const StompFrame &frame);
    void onSend(Session *session, const StompFrame &frame);
    void transmit(Session *session, const QByteArray &stompData);
    void sendFrame(Session *session, const StompFrame &frame);
    void deliver(Session *session, const QString &subscription, const QByteArray &body,
                 bool binary);
    void closeSession(Session *session);
    void remove(Session *session);
    void onQueued(const QString &receiver, const Json &message);

    GatewayModel &_model;
    std::vector<std::unique_ptr<Session>> _sessions;
    QList<Connection> _connections;
    QList<StompFrame> _received;
    int _heartbeatsReceived = 0;
    int _heartbeatsSent = 0;
    quint64 _nextMessageId = 0;
    bool _stalled = false;
    bool _refuseAuthorization = false;
    bool _webSocketPathClosed = false;
};

// The frame as it travels (headers escaped but in CONNECTED, a content-length always).
QByteArray encodeStompFrame(const StompFrame &frame);

} // namespace vx::gateway
