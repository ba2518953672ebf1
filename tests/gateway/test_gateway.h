#pragma once

#include "gateway_media_server.h"
#include "gateway_model.h"
#include "gateway_realtime.h"
#include "gateway_types.h"

#include <QAbstractHttpServer>
#include <QPointer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>

#include <functional>
#include <memory>

namespace vx::gateway {

// A stand-in for the service's gateway on loopback: REST in the gateway's envelope with its
// logical codes, token authorization and refresh, multipart uploads and file downloads, over an
// in-memory model (GatewayModel). Tests add endpoints, accounts and faults; every request is
// recorded. Delays run on vx::Clock, so a test's FakeClock drives them.
//
// One origin: REST and files here, the realtime push (RealtimeHub) at /ws and /sock on the
// same port.
class TestGateway : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit TestGateway(QObject *parent = nullptr);
    ~TestGateway() override;

    // Listens on 127.0.0.1; port 0 takes any free port. Throws std::runtime_error on failure.
    quint16 listen(quint16 port = 0);
    quint16 port() const { return _port; }
    // "http://127.0.0.1:<port>".
    QUrl url() const;
    // Stops accepting connections: new requests are refused from now on.
    void stopListening();

    // An endpoint. `pattern` is a decoded path such as "/api/server/file/{id}", where a segment
    // in braces matches any one segment (its value lands in GatewayRequest::params). An
    // authenticated endpoint answers HTTP 401 unless "authorization" holds a valid access token.
    // A later route for the same method and pattern replaces the earlier one.
    void route(QByteArray method, QString pattern, Handler handler, bool authenticated = true);

    GatewayModel &model() { return _model; }

    // The next `times` requests whose method and decoded path match (pattern as for `route`)
    // get `fault` instead of their answer. Faults are used in the order they were added.
    void fail(QByteArray method, QString pattern, Fault fault, int times = 1);
    void clearFaults() { _faults.clear(); }

    // Authorizations from versions below this one get HTTP 426.
    void setMinimumVersion(QString version) { _minimumVersion = std::move(version); }

    // Requests seen so far, optionally only those of a method and a decoded path.
    QList<GatewayRequest> requests(const QByteArray &method = {}, const QString &path = {}) const;
    int count(const QByteArray &method, const QString &path) const;
    void clearLog() { _log.clear(); }
    // Requests held back by a Hang or a Delay.
    int held() const { return _held; }

    // The STOMP push of /ws and /sock.
    RealtimeHub &realtime() { return *_realtime; }

    // The stand-in media server of the calls.
    MediaServer &media() { return *_media; }

    // Receives the WebSocket connections in place of the realtime hub (raw socket tests).
    void setWebSocketHandler(std::function<void(std::unique_ptr<QWebSocket>)> handler)
    {
        _webSocketHandler = std::move(handler);
    }

Q_SIGNALS:
    void requestReceived(const QString &path);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route
    {
        QByteArray method;
        QStringList pattern;
        Handler handler;
        bool authenticated;
    };
    struct PendingFault
    {
        QByteArray method;
        QStringList pattern;
        Fault fault;
        int times;
    };

    void installAuthEndpoints();
    void installFileEndpoints();
    void installUserEndpoints();
    void installContactsEndpoints();
    void installChannelEndpoints();
    void installCallsEndpoints();
    void installServiceEndpoints();
    void installMessageEndpoints();
    void installChatEndpoints();
    // The stand-in of the GIF search service, below "/gifs/".
    void installGifEndpoints();
    // Queues a file message of `files` for each receiver (persons, or the members of groups) and
    // gives the answers, one per receiver.
    Json deliverFileMessage(const QString &sender, const Json &receivers,
                            const QList<GatewayModel::StoredFile *> &files, const Json &metadata,
                            bool toGroups);
    // The owner of a file, its readers and the members of the chats among them.
    bool mayRead(const GatewayModel::StoredFile &file, const QString &caller);
    // How a body ends: whole, or cut after its first half (Fault::truncate, Fault::stall).
    enum class Cut { None, Close, Stall };

    GatewayReply answer(GatewayRequest request);
    // `bytesPerSecond`: the body's rate, 0 for as fast as the socket takes it.
    void write(QTcpSocket *socket, const GatewayReply &reply, Cut cut = Cut::None,
               qint64 bytesPerSecond = 0);
    static bool matches(const QStringList &pattern, const QStringList &segments,
                        QHash<QString, QString> *params);

    GatewayModel _model;
    QList<Route> _routes;
    QList<PendingFault> _faults;
    QList<GatewayRequest> _log;
    QString _minimumVersion;
    quint16 _port = 0;
    int _held = 0;
    std::function<void(std::unique_ptr<QWebSocket>)> _webSocketHandler;
    std::unique_ptr<RealtimeHub> _realtime;
    std::unique_ptr<MediaServer> _media;
    QList<QPointer<QTcpSocket>> _hanging;
};

} // namespace vx::gateway
