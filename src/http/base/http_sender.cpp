#include "http/base/http_sender.h"

#include "http/base/http_wire_stream.h"
#include "system/logger.h"
#include "utils/async_event.h"
#include "utils/clock.h"
#include "utils/pending_resumes.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace vx {

namespace {

constexpr qint64 kStreamBufferSize = 256 * 1024;

// The time-outs, cancellation and progress of one reply; lives as long as the attempt.
class ReplyWatch
{
public:
    ReplyWatch(QNetworkReply *reply, const HttpCall &call, const HttpSender::Timeouts &timeouts)
        : _reply(reply)
        , _timeouts(timeouts)
    {
        // A request waiting for a free connection has no timers yet: only its own connection
        // attempt, or the connection it is given, starts them.
        watch(&QNetworkReply::socketStartedConnecting, [this] {
            connectTimer().start(_timeouts.connect);
            active();
        });
        watch(&QNetworkReply::requestSent, [this] { connected(); });
        watch(&QNetworkReply::encrypted, [this] { connected(); });
        watch(&QNetworkReply::metaDataChanged, [this] {
            connected();
            if (_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                head->complete();
        });
        watch(&QNetworkReply::readyRead, [this] { connected(); });
        watch(&QNetworkReply::uploadProgress,
              [this, onProgress = call.onUploadProgress](qint64 sent, qint64 total) {
                  if (sent > 0)
                      connected();
                  // Qt ends with (0, 0); an upload's size is always known.
                  if (onProgress && total > 0)
                      onProgress(sent, total);
              });
        watch(&QNetworkReply::downloadProgress,
              [this, onProgress = call.onDownloadProgress](qint64 received, qint64 total) {
                  connected();
                  if (onProgress)
                      onProgress(received, total);
              });
        watch(&QNetworkReply::finished, [this] {
            stopTimers();
            head->complete();
        });
        if (call.cancel) {
            _connections << QObject::connect(call.cancel.get(), &CancelToken::cancelled, _reply,
                                             [this] {
                                                 cancelled = true;
                                                 abortLater();
                                             });
        }
    }

    ~ReplyWatch()
    {
        for (const auto &connection : _connections)
            QObject::disconnect(connection);
    }
    ReplyWatch(const ReplyWatch &) = delete;
    ReplyWatch &operator=(const ReplyWatch &) = delete;

    // The transfer has stopped being the watch's business (a stream hands it to its reader).
    void release()
    {
        for (const auto &connection : _connections)
            QObject::disconnect(connection);
        _connections.clear();
        stopTimers();
    }

    bool cancelled = false;
    bool timedOut = false;
    bool timedOutConnecting = false;
    // Completed when the status and headers are in, or the reply has finished.
    std::shared_ptr<AsyncEvent> head = std::make_shared<AsyncEvent>();

private:
    template<typename Signal, typename Slot> void watch(Signal signal, Slot slot)
    {
        _connections << QObject::connect(_reply, signal, _reply, std::move(slot));
    }
    Timer &connectTimer()
    {
        if (!_connectTimer) {
            _connectTimer = Clock::instance().createTimer(true);
            QObject::connect(_connectTimer.get(), &Timer::timeout, [this] { timeOut(true); });
        }
        return *_connectTimer;
    }
    // Marks activity; the stall timer is armed once and, when it fires, looks at the last
    // activity before giving up (restarting a timer on every signal costs more than the rest).
    void active()
    {
        _lastActivityMs = Clock::instance().monotonicMs();
        if (!_stallTimer) {
            _stallTimer = Clock::instance().createTimer(true);
            QObject::connect(_stallTimer.get(), &Timer::timeout, [this] { stallCheck(); });
        }
        if (!_stallTimer->isActive())
            _stallTimer->start(_timeouts.stall);
    }
    void stallCheck()
    {
        const qint64 quiet = Clock::instance().monotonicMs() - _lastActivityMs;
        if (quiet < _timeouts.stall.count())
            _stallTimer->start(std::chrono::milliseconds(_timeouts.stall.count() - quiet));
        else
            timeOut(false);
    }
    void connected()
    {
        if (_connectTimer)
            _connectTimer->stop();
        active();
    }
    void stopTimers()
    {
        if (_connectTimer)
            _connectTimer->stop();
        if (_stallTimer)
            _stallTimer->stop();
    }
    void timeOut(bool connecting)
    {
        if (timedOut || _reply.isNull() || _reply->isFinished())
            return;
        timedOut = true;
        timedOutConnecting = connecting;
        abortLater();
    }
    // Never inside the emitter's own signal: the attempt may end, and free it, at once.
    void abortLater()
    {
        QPointer<QNetworkReply> reply = _reply;
        QMetaObject::invokeMethod(
            _reply,
            [reply] {
                if (reply && !reply->isFinished())
                    reply->abort();
            },
            Qt::QueuedConnection);
    }

    QPointer<QNetworkReply> _reply;
    HttpSender::Timeouts _timeouts;
    std::unique_ptr<Timer> _connectTimer;
    std::unique_ptr<Timer> _stallTimer;
    qint64 _lastActivityMs = 0;
    QList<QMetaObject::Connection> _connections;
};

HttpAnswer headOf(QNetworkReply *reply)
{
    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.headers = reply->rawHeaderPairs();
    return answer;
}

bool isConnectionError(QNetworkReply::NetworkError error)
{
    return error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
}

// A streamed answer of the network access manager (a call with a body).
class ReplyStream : public HttpStream
{
public:
    // `cancel` (may be null) ends the transfer: every read from then on throws
    // RequestCancelledException.
    ReplyStream(QNetworkReply *reply, HttpAnswer head, std::chrono::milliseconds stall,
                std::shared_ptr<CancelToken> cancel = {});
    ~ReplyStream() override;

    QCoro::Task<std::optional<QByteArray>> read() override;

private:
    QPointer<QNetworkReply> _reply;
    std::chrono::milliseconds _stall;
    std::shared_ptr<CancelToken> _cancel;
};

// The failure of a finished reply; none when it is an answer.
std::exception_ptr failureOf(QNetworkReply *reply, const ReplyWatch &watch)
{
    if (watch.cancelled)
        return std::make_exception_ptr(
            RequestCancelledException(QStringLiteral("Request cancelled")));
    if (watch.timedOut) {
        return std::make_exception_ptr(
            HttpTimeoutException(watch.timedOutConnecting ? QStringLiteral("Connection timed out")
                                                          : QStringLiteral("Transfer stalled"),
                                 watch.timedOutConnecting));
    }
    const auto error = reply->error();
    const QString text = reply->errorString();
    switch (error) {
    case QNetworkReply::NoError:
        return nullptr;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return std::make_exception_ptr(SocketException(text, true));
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
        return std::make_exception_ptr(SocketException(text, false));
    case QNetworkReply::ContentReSendError:
        // The connection closed before the answer and the body may not go twice.
        return std::make_exception_ptr(SocketException(text, false));
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return std::make_exception_ptr(HttpProtocolException(text));
    default:
        break;
    }
    if (isConnectionError(error))
        return std::make_exception_ptr(SocketException(text, false));
    // Content and server errors come with a status: the answer itself tells.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return nullptr;
    return std::make_exception_ptr(HttpProtocolException(text));
}

} // namespace

HttpSender::HttpSender(std::shared_ptr<Logger> logger, Timeouts timeouts)
    : _logger(std::move(logger))
    , _timeouts(timeouts)
{
    _manager.setAutoDeleteReplies(false);
}

HttpSender::~HttpSender()
{
    *_alive = false;
    // The calls in flight resume now, see the closed client and unwind.
    abortAll();
}

void HttpSender::abortAll()
{
    HttpWireConnection::closeAll(this);
    const auto replies = _manager.findChildren<QNetworkReply *>();
    // A call that resumes may free replies that finished.
    QList<QPointer<QNetworkReply>> watched;
    for (QNetworkReply *reply : replies)
        watched.append(reply);
    for (const QPointer<QNetworkReply> &reply : watched) {
        if (reply && !reply->isFinished())
            reply->abort();
    }
}

void HttpSender::close()
{
    if (_closed)
        return;
    _closed = true;
    // Retry waits end at once.
    Q_EMIT closing();
    // Counted until it has run, so that the program's end waits for the calls to resume.
    QMetaObject::invokeMethod(
        this, [this, pending = PendingResume()] { abortAll(); }, Qt::QueuedConnection);
}

QNetworkReply *HttpSender::start(const HttpCall &call)
{
    QNetworkRequest request(call.url);
    for (const auto &[name, value] : call.headers)
        request.setRawHeader(name, value);
    HttpBody body;
    if (call.makeBody) {
        body = call.makeBody();
        request.setRawHeader("content-type", body.contentType);
    } else if (call.body || call.method == "POST" || call.method == "PUT") {
        body.device = std::make_unique<OneShotBody>(call.body.value_or(QByteArray()));
    }
    if (!body.device) {
        return call.method == "GET" ? _manager.get(request)
                                    : _manager.sendCustomRequest(request, call.method);
    }
    // Streamed as it is, never buffered: a buffered body would be sent again by Qt itself.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.device->size());
    QNetworkReply *reply = _manager.sendCustomRequest(request, call.method, body.device.get());
    body.device.release()->setParent(reply);
    return reply;
}

QCoro::Task<HttpAnswer> HttpSender::attempt(HttpCall call, std::unique_ptr<HttpStream> *stream)
{
    auto alive = _alive;
    const bool streamed = stream != nullptr;
    if (_closed)
        throw HttpClientClosedException(QStringLiteral("HTTP client closed"));
    if (call.cancel && call.cancel->isCancelled())
        throw RequestCancelledException(QStringLiteral("Request cancelled"));
    QNetworkReply *reply = start(call);
    if (streamed)
        reply->setReadBufferSize(kStreamBufferSize);
    // Freed with the attempt unless a stream takes it over.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    ReplyWatch watch(reply, call, _timeouts);
    if (streamed) {
        auto head = watch.head;
        co_await *head;
    } else {
        co_await reply;
    }
    ensureAlive(alive);
    if (_closed && reply->error() == QNetworkReply::OperationCanceledError)
        throw HttpClientClosedException(QStringLiteral("HTTP client closed"));

    if (!streamed || reply->isFinished()) {
        if (auto failure = failureOf(reply, watch))
            std::rethrow_exception(failure);
    }
    HttpAnswer answer = headOf(reply);
    if (call.failOnStatus && (answer.status < 200 || answer.status > 299)) {
        answer.body = reply->readAll();
        throw HttpStatusException(std::move(answer));
    }
    if (streamed) {
        watch.release();
        // Qt 6.4 takes a chunked body whose connection closes early for a whole one when the
        // close is seen while data still waits in the socket, which a bounded read buffer makes
        // likely: a body without a length is drained as it comes.
        if (!answer.header("content-length"))
            reply->setReadBufferSize(0);
        *stream
            = std::make_unique<ReplyStream>(owner.release(), answer, _timeouts.stall, call.cancel);
    } else {
        answer.body = reply->readAll();
    }
    co_return answer;
}

QCoro::Task<> HttpSender::waitBeforeRetry(std::chrono::milliseconds delay,
                                          std::shared_ptr<CancelToken> cancel)
{
    auto done = std::make_shared<AsyncEvent>();
    auto timer = Clock::instance().createTimer(true);
    QObject::connect(timer.get(), &Timer::timeout, [done] { done->complete(); });
    QObject::connect(this, &HttpSender::closing, timer.get(), [done] { done->complete(); });
    QMetaObject::Connection onCancel;
    if (cancel)
        onCancel
            = QObject::connect(cancel.get(), &CancelToken::cancelled, [done] { done->complete(); });
    timer->start(delay);
    co_await *done;
    QObject::disconnect(onCancel);
    if (cancel && cancel->isCancelled())
        throw RequestCancelledException(QStringLiteral("Request cancelled"));
}

void HttpSender::logRetry(const HttpCall &call, int retry, const std::exception_ptr &failure)
{
    // The path only: never headers or bodies.
    _logger->w(QStringLiteral("Retry %1 of %2 of %3 %4 in %5 ms")
                   .arg(retry + 1)
                   .arg(retry::kMaxRetries)
                   .arg(QString::fromLatin1(call.method), call.url.path())
                   .arg(retry::delay(retry).count()),
               LogError(failure));
}

QCoro::Task<HttpAnswer> HttpSender::retried(HttpCall call, std::unique_ptr<HttpStream> *stream)
{
    // Sure to end (closing fails it): the program's end waits for it.
    const PendingResume pending;
    auto alive = _alive;
    for (int retry = 0;; ++retry) {
        std::exception_ptr failure;
        try {
            // A streamed answer to a call without a body is read by our own reader, which
            // holds no more than its buffer whatever the body's framing.
            const bool wire = stream && !call.body && !call.makeBody;
            if (wire)
                co_return co_await attemptWire(call, stream);
            co_return co_await attempt(call, stream);
        } catch (...) {
            failure = std::current_exception();
        }
        ensureAlive(alive);
        if (_closed || retry >= retry::kMaxRetries || !retry::shouldRetry(call.retry, failure))
            std::rethrow_exception(failure);
        logRetry(call, retry, failure);
        co_await waitBeforeRetry(retry::delay(retry), call.cancel);
        ensureAlive(alive);
        if (_closed)
            throw HttpClientClosedException(QStringLiteral("HTTP client closed"));
    }
}

QCoro::Task<HttpAnswer> HttpSender::send(HttpCall call)
{
    return retried(std::move(call), nullptr);
}

QCoro::Task<std::unique_ptr<HttpStream>> HttpSender::open(HttpCall call)
{
    std::unique_ptr<HttpStream> stream;
    co_await retried(std::move(call), &stream);
    co_return stream;
}

ReplyStream::ReplyStream(QNetworkReply *reply, HttpAnswer head, std::chrono::milliseconds stall,
                         std::shared_ptr<CancelToken> cancel)
    : HttpStream(std::move(head))
    , _reply(reply)
    , _stall(stall)
    , _cancel(std::move(cancel))
{
}

ReplyStream::~ReplyStream()
{
    if (_reply) {
        if (!_reply->isFinished())
            _reply->abort();
        _reply->deleteLater();
    }
}

QCoro::Task<std::optional<QByteArray>> ReplyStream::read()
{
    for (;;) {
        QPointer<QNetworkReply> reply = _reply;
        if (!reply)
            throw HttpClientClosedException(QStringLiteral("HTTP client closed"));
        if (_cancel && _cancel->isCancelled()) {
            if (!reply->isFinished())
                reply->abort();
            throw RequestCancelledException(QStringLiteral("Request cancelled"));
        }
        if (reply->bytesAvailable() > 0)
            co_return reply->read(kStreamBufferSize);
        if (reply->isFinished()) {
            const auto error = reply->error();
            if (error == QNetworkReply::NoError)
                co_return std::nullopt;
            if (isConnectionError(error) && error != QNetworkReply::OperationCanceledError)
                throw SocketException(reply->errorString(), false);
            if (error == QNetworkReply::OperationCanceledError)
                throw HttpClientClosedException(QStringLiteral("HTTP client closed"));
            throw HttpProtocolException(reply->errorString());
        }
        auto event = std::make_shared<AsyncEvent>();
        bool stalled = false;
        auto timer = Clock::instance().createTimer(true);
        QObject::connect(timer.get(), &Timer::timeout, [event, &stalled] {
            stalled = true;
            event->complete();
        });
        auto onRead
            = QObject::connect(reply, &QNetworkReply::readyRead, [event] { event->complete(); });
        auto onEnd
            = QObject::connect(reply, &QNetworkReply::finished, [event] { event->complete(); });
        QMetaObject::Connection onCancel;
        if (_cancel)
            onCancel = QObject::connect(_cancel.get(), &CancelToken::cancelled,
                                        [event] { event->complete(); });
        timer->start(_stall);
        co_await *event;
        QObject::disconnect(onRead);
        QObject::disconnect(onEnd);
        QObject::disconnect(onCancel);
        if (stalled) {
            if (reply)
                reply->abort();
            throw HttpTimeoutException(QStringLiteral("Transfer stalled"), false);
        }
    }
}

} // namespace vx
