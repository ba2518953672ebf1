/*
 * Runs an HTTP server on loopback that answers from a table of routes and can be told to
 * misbehave. Each request is converted, logged and announced by a signal, then either meets a
 * pending fault or goes through answer(), which finds the route, checks the token and runs the
 * handler. The result is written to the socket by hand, which is what makes cut-off and chunked
 * bodies possible. Faults are looked at before routes and are used up as they fire, so a test has
 * to register them before it sends the request.
 */
#include "test_gateway.h"

#include "utils/clock.h"

#include <QHttpServerRequest>
#include <QTcpServer>

#include <stdexcept>

namespace vx::gateway {

namespace {

QByteArray methodOf(const QHttpServerRequest &request)
{
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "UNKNOWN";
    }
}

QStringList splitPattern(const QString &pattern)
{
    QStringList segments = pattern.split(QLatin1Char('/'));
    // A leading slash gives an empty first entry, which is dropped: "/api/user" becomes "api",
    // "user". A trailing slash keeps its empty entry, so "/api/user/" does not match "/api/user".
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    return segments;
}

QByteArray reasonOf(int status)
{
    return status >= 200 && status < 300 ? "OK" : "Status";
}

} // namespace

TestGateway::TestGateway(QObject *parent)
    : QAbstractHttpServer(parent)
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied. The
        // handler takes ownership of the socket; without a handler the connection is closed.
        while (hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
            if (_webSocketHandler)
                _webSocketHandler(std::move(socket));
            else
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        }
    });
    // answer() takes the first route that fits, so the order of registration decides between
    // overlapping patterns.
    installAuthEndpoints();
    installFileEndpoints();
    installUserEndpoints();
    installContactsEndpoints();
    installChannelEndpoints();
    installCallsEndpoints();
    installServiceEndpoints();
    installMessageEndpoints();
    installChatEndpoints();
}

TestGateway::~TestGateway()
{
    // Connections held by a hang fault never get an answer, so they are cut here and their clients
    // stop waiting.
    for (const auto &socket : _hanging) {
        if (socket)
            socket->abort();
    }
}

quint16 TestGateway::listen(quint16 port)
{
    // With port 0 the system picks a free one. The port actually bound is kept, as url() builds on
    // it; 0 as the result means failure.
    _port = QAbstractHttpServer::listen(QHostAddress::LocalHost, port);
    if (_port == 0)
        throw std::runtime_error("The test gateway cannot listen on port " + std::to_string(port));
    return _port;
}

QUrl TestGateway::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_port));
}

// Refuses new connections only; those already accepted stay open.
void TestGateway::stopListening()
{
    for (QTcpServer *server : servers())
        server->close();
}

void TestGateway::route(QByteArray method, QString pattern, Handler handler, bool authenticated)
{
    const QStringList segments = splitPattern(pattern);
    // Registering the same method and pattern again replaces the handler, which lets a test
    // override a built-in endpoint. Placeholder names count here: "{id}" and "{user}" are
    // different patterns. The new route goes to the end of the list. This must run before `method`
    // is moved from.
    _routes.removeIf([&](const Route &r) { return r.method == method && r.pattern == segments; });
    _routes.append(Route { std::move(method), segments, std::move(handler), authenticated });
}

// Faults queue up in order of registration, and each one fires `times` times, at least once.
void TestGateway::fail(QByteArray method, QString pattern, Fault fault, int times)
{
    _faults.append(
        PendingFault { std::move(method), splitPattern(pattern), std::move(fault), times });
}

// An empty method or path matches everything. Paths are compared decoded, and requests that met a
// fault or no route are included.
QList<GatewayRequest> TestGateway::requests(const QByteArray &method, const QString &path) const
{
    QList<GatewayRequest> found;
    for (const GatewayRequest &request : _log) {
        if ((method.isEmpty() || request.method == method)
            && (path.isEmpty() || request.path() == path))
            found.append(request);
    }
    return found;
}

int TestGateway::count(const QByteArray &method, const QString &path) const
{
    return int(requests(method, path).size());
}

bool TestGateway::matches(const QStringList &pattern, const QStringList &segments,
                          QHash<QString, QString> *params)
{
    if (pattern.size() != segments.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &p = pattern[i];
        if (p.startsWith(QLatin1Char('{')) && p.endsWith(QLatin1Char('}'))) {
            // Values are entered while comparing, so a mismatch further on leaves some behind;
            // callers need a fresh hash for each pattern. "/user/{id}" against "/user/42" gives id
            // = 42.
            if (params)
                params->insert(p.mid(1, p.size() - 2), segments[i]);
        } else if (p != segments[i]) {
            return false;
        }
    }
    return true;
}

bool TestGateway::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    GatewayRequest seen;
    seen.method = methodOf(request);
    seen.rawPath = request.url().path(QUrl::FullyEncoded).toUtf8();
    // Split first, decode after: "/api/a%2Fb" has to stay two segments, "api" and "a/b". Decoding
    // first would make it three and miss the route.
    for (const QString &segment : splitPattern(QString::fromUtf8(seen.rawPath)))
        seen.segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    seen.headers = request.headers();
    seen.body = request.body();

    // The WebSocket upgrade: answered by QAbstractHttpServer itself (newWebSocketConnection).
    if (seen.path() == QLatin1String("/ws")
        && seen.header("upgrade").value_or(QByteArray()).toLower() == "websocket")
        return true;

    _log.append(seen);
    Q_EMIT requestReceived(seen.path());

    for (qsizetype i = 0; i < _faults.size(); ++i) {
        PendingFault &pending = _faults[i];
        if (pending.method != seen.method || !matches(pending.pattern, seen.segments, nullptr))
            continue;
        // A copy, because removeAt below destroys the entry that `pending` refers to.
        const Fault fault = pending.fault;
        // The first fitting fault takes the request and later ones wait. With times = 2 the first
        // request leaves 1, the second brings it to 0 and removes the fault.
        if (--pending.times <= 0)
            _faults.removeAt(i);
        switch (fault.kind) {
        case Fault::Kind::Status:
            write(socket, fault.reply);
            return true;
        case Fault::Kind::Drop:
            socket->abort();
            return true;
        case Fault::Kind::Hang:
            ++_held;
            _hanging.append(socket);
            return true;
        case Fault::Kind::Truncate:
            // The handler still runs, so its changes to the model happen although the client gets
            // half a reply.
            write(socket, answer(seen), true);
            return true;
        case Fault::Kind::Delay: {
            ++_held;
            QPointer<QTcpSocket> target = socket;
            // The handler runs when the delay is over, not on arrival, and sees the model as it is
            // then. If the client has gone by that time, it does not run at all. The request is
            // captured by value because this method has long returned.
            Clock::instance().singleShot(fault.delay, this, [this, target, seen] {
                --_held;
                if (target && target->state() == QAbstractSocket::ConnectedState)
                    write(target, answer(seen));
            });
            return true;
        }
        }
    }
    write(socket, answer(std::move(seen)));
    return true;
}

void TestGateway::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    write(socket,
          GatewayReply::http(404,
                             GatewayReply::error(40400, QStringLiteral("No such endpoint")).body));
}

GatewayReply TestGateway::answer(GatewayRequest request)
{
    for (const Route &route : _routes) {
        QHash<QString, QString> params;
        if (route.method != request.method || !matches(route.pattern, request.segments, &params))
            continue;
        // Set on the route that fits, before the token check, so the handler finds both params and
        // serverId filled in.
        request.params = std::move(params);
        if (route.authenticated) {
            const QString token
                = QString::fromUtf8(request.header("authorization").value_or(QByteArray()));
            // The whole header value is the token; no scheme prefix is taken off.
            auto account = _model.accountOfAccessToken(token);
            if (!account)
                return GatewayReply::http(401, "{}");
            request.serverId = *account;
        }
        // Handlers may let parse errors escape; they become a 500 here instead of leaving the
        // event loop.
        try {
            return route.handler(request);
        } catch (const std::exception &e) {
            return GatewayReply::http(500, QByteArray("{\"error\":\"") + e.what() + "\"}");
        }
    }
    // Only the body of error() is used, as the reply itself would carry HTTP 200.
    return GatewayReply::http(404,
                              GatewayReply::error(40400, QStringLiteral("No such endpoint")).body);
}

void TestGateway::write(QTcpSocket *socket, const GatewayReply &reply, bool truncate)
{
    QByteArray head
        = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // A cut-off reply must announce its full length even when it was meant to be chunked, or the
    // client could not tell that bytes are missing. For 10 bytes it announces 10, sends 5 and
    // disconnects.
    if (reply.chunked && !truncate)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "\r\n";
    socket->write(head);
    if (truncate) {
        socket->write(reply.body.left(reply.body.size() / 2));
        socket->disconnectFromHost();
        return;
    }
    if (!reply.chunked) {
        socket->write(reply.body);
        return;
    }
    constexpr qsizetype kChunk = 16 * 1024;
    // Each chunk is preceded by its size in hex: 40000 bytes go out as 4000, 4000 and 1c40. An
    // empty body skips the loop, so no zero-sized chunk appears before the closing one.
    for (qsizetype at = 0; at < reply.body.size(); at += kChunk) {
        const QByteArray chunk = reply.body.mid(at, kChunk);
        socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
    }
    // The zero-sized chunk marks the end; without it the client would keep waiting for more.
    socket->write("0\r\n\r\n");
}

} // namespace vx::gateway
