#pragma once

#include "http/base/cancel_token.h"
#include "http/base/http_errors.h"
#include "http/base/one_shot_body.h"
#include "http/base/retry_policy.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

namespace vx {

class Logger;
class HttpStream;

// One request as the HTTP client sends it.
struct HttpCall
{
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    // Builds the body afresh for every attempt (a multipart body opens its files again).
    std::function<HttpBody()> makeBody;
    RetryMode retry = RetryMode::None;
    // Whether a status outside 200 to 299 fails the request (HttpStatusException) or is
    // handed back as an answer.
    bool failOnStatus = true;
    std::shared_ptr<CancelToken> cancel;
    std::function<void(qint64 sent, qint64 total)> onUploadProgress;
    std::function<void(qint64 received, qint64 total)> onDownloadProgress;
};

struct HttpTimeouts
{
    // From the start of connecting until the request has gone out.
    std::chrono::milliseconds connect { 5000 };
    // Longest silence of a running transfer, either way, before it is given up.
    std::chrono::milliseconds stall { 60000 };
};

// The HTTP client: sends calls with a connect time-out, a stall time-out and the retry
// policy (retry_policy.h), taking every delay from Clock::instance(). Failures are the
// exceptions of http_errors.h. Lives on the event loop; closing or destroying it fails the calls
// in flight with HttpClientClosedException.
class HttpSender : public QObject
{
    Q_OBJECT
public:
    using Timeouts = HttpTimeouts;

    explicit HttpSender(std::shared_ptr<Logger> logger, Timeouts timeouts = {});
    ~HttpSender() override;

    // Sends `call`, retrying as its mode allows; the answer holds the whole body.
    QCoro::Task<HttpAnswer> send(HttpCall call);
    // Sends `call` and hands back the answer's status and headers as soon as they arrive, with
    // the body to read as a stream. Retried as its mode allows until then; a failure while
    // reading is the reader's. With `failOnStatus` a status outside 200 to 299 fails. A call
    // without a body goes over a connection of its own (HttpWireStream), with the manager's
    // proxy and redirect policy, Qt's default TLS configuration and HTTP/1.1.
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpCall call);

    const Timeouts &timeouts() const { return _timeouts; }
    QNetworkAccessManager &manager() { return _manager; }

    // The program is ending: calls in flight and streams being read fail from the event loop
    // (not from inside this call), without retries, and new calls fail at once.
    void close();
    bool isClosed() const { return _closed; }

Q_SIGNALS:
    void closing();

private:
    // Aborts every transfer of the manager that has not finished.
    void abortAll();
    // One try; with `stream` the answer's body is left to read from the stream it sets.
    QCoro::Task<HttpAnswer> attempt(HttpCall call, std::unique_ptr<HttpStream> *stream);
    // Tries `call` again while its retry mode and the count of retries allow.
    QCoro::Task<HttpAnswer> retried(HttpCall call, std::unique_ptr<HttpStream> *stream);
    QCoro::Task<> waitBeforeRetry(std::chrono::milliseconds delay,
                                  std::shared_ptr<CancelToken> cancel);
    // One try of a call without a body over a connection of its own (http_wire_stream.h): the
    // redirects of the manager's policy are followed within it.
    QCoro::Task<HttpAnswer> attemptWire(HttpCall call, std::unique_ptr<HttpStream> *stream);
    // The proxies of the manager for `url`: its own, its factory's, or the application's.
    QList<QNetworkProxy> proxiesFor(const QUrl &url);
    QNetworkReply *start(const HttpCall &call);
    void logRetry(const HttpCall &call, int retry, const std::exception_ptr &failure);

    std::shared_ptr<Logger> _logger;
    Timeouts _timeouts;
    QNetworkAccessManager _manager;
    bool _closed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The body of a streamed answer, read chunk by chunk. Must outlive every read() it is given.
class HttpStream
{
public:
    virtual ~HttpStream() = default;
    HttpStream(const HttpStream &) = delete;
    HttpStream &operator=(const HttpStream &) = delete;

    // The status and headers; no body.
    const HttpAnswer &head() const { return _head; }
    // The next chunk; none at the end. Throws the transport's failure (a dropped connection, a
    // body cut short, a stall of the stall time-out, a closed client, a cancellation).
    virtual QCoro::Task<std::optional<QByteArray>> read() = 0;

protected:
    explicit HttpStream(HttpAnswer head = {})
        : _head(std::move(head))
    {
    }
    HttpAnswer _head;
};

} // namespace vx
