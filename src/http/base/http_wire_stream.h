#pragma once

#include "http/base/cancel_token.h"
#include "http/base/http_response_parser.h"
#include "http/base/http_sender.h"

#include <QCoro/QCoroTask>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>

class QTcpSocket;

namespace vx {

class Timer;

// One request without a body, as the wire stream sends it.
struct WireRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QNetworkProxy proxy { QNetworkProxy::NoProxy };
    QSslConfiguration tls;
    HttpTimeouts timeouts;
    std::shared_ptr<CancelToken> cancel;
    std::function<void(qint64 received, qint64 total)> onProgress;
    HttpResponseParser::Limits limits;
};

// The socket of one wire stream, a child of its owner (the HTTP client), so that closing the
// client finds it and destroying the client ends it. Every event of the socket, a time-out, a
// cancellation and a failure from outside are one signal for the reader to wake on.
class HttpWireConnection : public QObject
{
    Q_OBJECT
public:
    // `tls`: a TLS socket, for https.
    HttpWireConnection(QObject *owner, bool tls, HttpTimeouts timeouts,
                       std::shared_ptr<CancelToken> cancel);
    ~HttpWireConnection() override;

    // Connects (through `proxy`, with TLS for https) and queues `request` to go once connected.
    void start(const QUrl &url, const QNetworkProxy &proxy, const QSslConfiguration &tls,
               const QByteArray &request);
    // Ends the transfer: the socket is dropped and the reader throws `failure` from now on.
    void fail(std::exception_ptr failure);
    // Fails every connection of `owner` with HttpClientClosedException.
    static void closeAll(QObject *owner);

    QTcpSocket *socket() const { return _socket; }
    // A failure from outside (cancelled, timed out, closed); thrown before any data left.
    const std::exception_ptr &failure() const { return _failure; }
    // The socket's own failure other than an orderly close; thrown once the data ran out.
    const std::exception_ptr &socketFailure() const { return _socketFailure; }
    // The request has gone out (or the TLS session is up): the connect time-out is over.
    bool requestSent() const { return _unsent == 0; }
    // Resumes at the next event; while the request is out, waiting counts towards the stall
    // time-out.
    QCoro::Task<> nextEvent();

Q_SIGNALS:
    void event();

private:
    void socketError();

    QTcpSocket *_socket = nullptr;
    HttpTimeouts _timeouts;
    std::shared_ptr<CancelToken> _cancel;
    std::unique_ptr<Timer> _connectTimer;
    std::unique_ptr<Timer> _stallTimer;
    // Request bytes not yet taken by the connection; -1 before the start.
    qint64 _unsent = -1;
    std::exception_ptr _failure;
    std::exception_ptr _socketFailure;
};

// A streamed answer read from a connection of its own with our HTTP/1.1 reader: the socket's
// read buffer is bounded and it is read only as read() asks, so a body of any length, with or
// without one, never piles up in memory; a body cut short is an error, never an end.
class HttpWireStream : public HttpStream
{
public:
    // Connects, sends `request` and reads the answer's head; throws what HttpSender does
    // (SocketException, HttpTimeoutException, HttpProtocolException, RequestCancelledException,
    // HttpClientClosedException). `owner` is the HTTP client.
    static QCoro::Task<std::unique_ptr<HttpWireStream>> open(WireRequest request, QObject *owner);
    ~HttpWireStream() override;

    QCoro::Task<std::optional<QByteArray>> read() override;

    // The request's bytes: request line, Host, the given headers and "connection: close".
    // Throws HttpProtocolException for a header that would break the request's lines.
    static QByteArray requestBytes(const WireRequest &request);

private:
    HttpWireStream(HttpWireConnection *connection, WireRequest request);
    // Feeds the parser what the socket holds, or the close; waits for the next event when there
    // is neither. Throws the failure that ends the transfer.
    QCoro::Task<> pump();

    QPointer<HttpWireConnection> _connection;
    std::shared_ptr<CancelToken> _cancel;
    std::function<void(qint64 received, qint64 total)> _onProgress;
    HttpResponseParser _parser;
    std::exception_ptr _parseFailure;
};

} // namespace vx
