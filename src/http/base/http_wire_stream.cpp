/*
 * Sends one HTTP/1.1 request without a body over a socket of its own and hands the answer back as
 * a stream. open() builds the request bytes, starts the connection and runs pump() until the
 * parser has the head; read() then takes body chunks from the parser and pumps when it has none.
 * The connection turns socket signals, both time-outs and cancellation into a single event() and a
 * stored failure, so a woken reader looks at the state afresh. The connection is a child of the
 * owner given to open(), which is how closeAll() reaches it.
 */
#include "http/base/http_wire_stream.h"

#include "utils/async_event.h"
#include "utils/clock.h"

#include <QSslSocket>

#include <algorithm>

namespace vx {

namespace {

// The socket's read buffer: what the reader is ahead of its consumer at most. A full buffer
// stops reading from the kernel, and TCP holds the sender back.
constexpr qint64 kReadBuffer = 256 * 1024;

// An empty text fails too. "X-Id" passes; "X Id" and "X:Id" do not, as a space or colon would
// shift where the name ends.
bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
    });
}

// A line break inside a value would end its header line early and turn the rest into a line of its
// own.
bool breaksLine(QByteArrayView value)
{
    return value.contains('\r') || value.contains('\n') || value.contains('\0');
}

std::exception_ptr closedFailure()
{
    return std::make_exception_ptr(HttpClientClosedException(QStringLiteral("HTTP client closed")));
}

std::exception_ptr cancelledFailure()
{
    return std::make_exception_ptr(RequestCancelledException(QStringLiteral("Request cancelled")));
}

} // namespace

HttpWireConnection::HttpWireConnection(QObject *owner, bool tls, HttpTimeouts timeouts,
                                       std::shared_ptr<CancelToken> cancel)
    : QObject(owner)
    // Plain http skips the TLS socket's own layer of buffering.
    , _socket(tls ? new QSslSocket(this) : new QTcpSocket(this))
    , _timeouts(timeouts)
    , _cancel(std::move(cancel))
    , _connectTimer(Clock::instance().createTimer(true))
    , _stallTimer(Clock::instance().createTimer(true))
{
    _socket->setReadBufferSize(kReadBuffer);
    connect(_connectTimer.get(), &Timer::timeout, this, [this] {
        fail(std::make_exception_ptr(
            HttpTimeoutException(QStringLiteral("Connection timed out"), true)));
    });
    connect(_stallTimer.get(), &Timer::timeout, this, [this] {
        fail(std::make_exception_ptr(
            HttpTimeoutException(QStringLiteral("Transfer stalled"), false)));
    });
    // As with the network access manager, a TLS session up ends the connect time-out too.
    if (auto *secure = qobject_cast<QSslSocket *>(_socket)) {
        connect(secure, &QSslSocket::encrypted, this, [this] {
            // With _unsent at zero the bytesWritten handler below leaves the count and the connect
            // timer alone from here on.
            _unsent = 0;
            _connectTimer->stop();
            Q_EMIT event();
        });
    }
    connect(_socket, &QAbstractSocket::connected, this, &HttpWireConnection::event);
    connect(_socket, &QIODevice::bytesWritten, this, [this](qint64 written) {
        if (_unsent > 0) {
            // A 300 byte request written as 200 and then 100 leaves 100, then 0, and only then
            // does the connect time-out end. The clamp keeps a larger report from going negative.
            _unsent = std::max<qint64>(0, _unsent - written);
            if (_unsent == 0)
                _connectTimer->stop();
        }
        Q_EMIT event();
    });
    connect(_socket, &QIODevice::readyRead, this, &HttpWireConnection::event);
    connect(_socket, &QAbstractSocket::disconnected, this, &HttpWireConnection::event);
    connect(_socket, &QAbstractSocket::errorOccurred, this, [this] { socketError(); });
    if (_cancel)
        connect(_cancel.get(), &CancelToken::cancelled, this, [this] { fail(cancelledFailure()); });
}

HttpWireConnection::~HttpWireConnection()
{
    // A reader still waiting wakes and finds the connection gone.
    Q_EMIT event();
}

void HttpWireConnection::start(const QUrl &url, const QNetworkProxy &proxy,
                               const QSslConfiguration &tls, const QByteArray &request)
{
    _unsent = request.size();
    _connectTimer->start(_timeouts.connect);
    _socket->setProxy(proxy);
    const bool https = url.scheme() == QLatin1String("https");
    const quint16 port = quint16(url.port(https ? 443 : 80));
    auto *secure = qobject_cast<QSslSocket *>(_socket);
    // The constructor has already picked the kind of socket, so a mismatch is refused here rather
    // than sending an https request in the clear.
    if (https != (secure != nullptr))
        throw ArgumentError(QStringLiteral("The connection's socket does not fit its address"));
    if (secure) {
        secure->setSslConfiguration(tls);
        secure->connectToHostEncrypted(url.host(), port);
    } else {
        _socket->connectToHost(url.host(), port);
    }
    // Held by the socket until the connection (and its TLS) is up.
    _socket->write(request);
}

void HttpWireConnection::fail(std::exception_ptr failure)
{
    // The first failure wins: a time-out or close that follows a cancellation does not replace it.
    if (_failure)
        return;
    // Stored before the abort, because abort() can emit disconnected at once, and whoever that
    // wakes must already find the reason.
    _failure = std::move(failure);
    _connectTimer->stop();
    _stallTimer->stop();
    _socket->abort();
    Q_EMIT event();
}

// Finds only direct children, so `owner` has to be the very object that was passed to open().
void HttpWireConnection::closeAll(QObject *owner)
{
    const auto connections
        = owner->findChildren<HttpWireConnection *>(QString(), Qt::FindDirectChildrenOnly);
    for (HttpWireConnection *connection : connections)
        connection->fail(closedFailure());
}

// Keeps the error apart from _failure on purpose. pump() throws _failure before it reads, but
// _socketFailure only once the socket is drained and unconnected, so bytes that arrived before the
// error still reach the parser.
void HttpWireConnection::socketError()
{
    const auto error = _socket->error();
    // An orderly close ends a body framed by it; the parser tells whether anything is missing.
    if (error == QAbstractSocket::RemoteHostClosedError || _socketFailure) {
        Q_EMIT event();
        return;
    }
    _connectTimer->stop();
    // True for errors that come up before the connection, its TLS included, is ready, while the
    // socket still holds the request. After other errors the server may have seen it, so the flag
    // stays false.
    bool neverSent = false;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyNotFoundError:
        neverSent = true;
        break;
    default:
        break;
    }
    _socketFailure = std::make_exception_ptr(SocketException(_socket->errorString(), neverSent));
    Q_EMIT event();
}

// Waits for the next event(). pump() checks the socket and calls this without going back to the
// event loop in between, so no signal is missed.
QCoro::Task<> HttpWireConnection::nextEvent()
{
    // The connection can be deleted during the wait; after that no member may be touched, not even
    // to stop the timer.
    QPointer<HttpWireConnection> self = this;
    auto woken = std::make_shared<AsyncEvent>();
    const auto onEvent = connect(this, &HttpWireConnection::event, [woken] { woken->complete(); });
    // Until the request is out the connect time-out runs instead.
    const bool stalling = requestSent();
    // Runs only while a reader waits, and starts anew with each wait, so a consumer that is slow
    // to call read() is not counted as a stall.
    if (stalling)
        _stallTimer->start(_timeouts.stall);
    co_await *woken;
    if (!self)
        co_return;
    disconnect(onEvent);
    if (stalling)
        _stallTimer->stop();
}

HttpWireStream::HttpWireStream(HttpWireConnection *connection, WireRequest request)
    : _connection(connection)
    , _cancel(std::move(request.cancel))
    , _onProgress(std::move(request.onProgress))
    , _parser(request.limits)
{
    // The answer to HEAD may announce a length though no body follows; the parser would otherwise
    // wait for those bytes.
    if (request.method == "HEAD")
        _parser.expectNoBody();
}

HttpWireStream::~HttpWireStream()
{
    if (_connection) {
        _connection->socket()->abort();
        // Deferred to the event loop, since the stream may be dropped while one of the
        // connection's signals is still being delivered.
        _connection->deleteLater();
    }
}

QByteArray HttpWireStream::requestBytes(const WireRequest &request)
{
    if (!isToken(request.method))
        throw HttpProtocolException(QStringLiteral("Not a request method"));
    const QUrl &url = request.url;
    QByteArray target
        = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    // An address with a query but no path gives "?q=1", which becomes "/?q=1".
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without its brackets; "::1" becomes "[::1]", so a port added below
    // stays distinct.
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    // Port 8443 on https is written out; 443, or no port at all, is left off.
    if (url.port() != -1 && url.port() != defaultPort)
        host += ':' + QByteArray::number(url.port());
    if (host.isEmpty() || breaksLine(target) || target.contains(' '))
        throw HttpProtocolException(QStringLiteral("Not an address to request"));

    QByteArray bytes = request.method + ' ' + target + " HTTP/1.1\r\nhost: " + host + "\r\n";
    bool agent = false;
    for (const auto &[name, value] : request.headers) {
        if (!isToken(name) || breaksLine(value))
            throw HttpProtocolException(QStringLiteral("A request header that breaks its line"));
        // The framing and the connection are the reader's.
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "connection" || lower == "content-length"
            || lower == "transfer-encoding")
            continue;
        agent = agent || lower == "user-agent";
        bytes += name + ": " + value + "\r\n";
    }
    // What the network access manager sends when none is given.
    if (!agent)
        bytes += "user-agent: Mozilla/5.0\r\n";
    // One connection carries one request, so the server is asked to close after its answer.
    bytes += "connection: close\r\n\r\n";
    return bytes;
}

QCoro::Task<std::unique_ptr<HttpWireStream>> HttpWireStream::open(WireRequest request,
                                                                  QObject *owner)
{
    // Built first, so a malformed request throws before any socket exists.
    const QByteArray bytes = requestBytes(request);
    if (request.cancel && request.cancel->isCancelled())
        throw RequestCancelledException(QStringLiteral("Request cancelled"));
    auto *connection = new HttpWireConnection(owner, request.url.scheme() == QLatin1String("https"),
                                              request.timeouts, request.cancel);
    // Copied out because `request` is moved into the stream below. The stream is made before
    // start() so that its destructor disposes of the connection if anything throws.
    const QUrl url = request.url;
    const QNetworkProxy proxy = request.proxy;
    const QSslConfiguration tls = request.tls;
    std::unique_ptr<HttpWireStream> stream(new HttpWireStream(connection, std::move(request)));
    connection->start(url, proxy, tls, bytes);
    // Body bytes that arrive together with the head stay in the parser for the first read().
    while (!stream->_parser.headComplete())
        co_await stream->pump();
    stream->_head = stream->_parser.head();
    co_return stream;
}

// Takes one step: feeds one piece of input, reports the end of input, or waits for an event.
// Callers loop and test the parser after each step.
QCoro::Task<> HttpWireStream::pump()
{
    if (_parseFailure)
        std::rethrow_exception(_parseFailure);
    HttpWireConnection *connection = _connection;
    if (!connection)
        std::rethrow_exception(closedFailure());
    if (_cancel && _cancel->isCancelled())
        connection->fail(cancelledFailure());
    if (connection->failure())
        std::rethrow_exception(connection->failure());
    QTcpSocket *socket = connection->socket();
    // Tested before the socket's state, because a closed socket can still hold unread bytes of the
    // answer.
    if (socket->bytesAvailable() > 0) {
        const QByteArray bytes = socket->read(kReadBuffer);
        try {
            _parser.feed(bytes);
        } catch (...) {
            // What came before the fault is still handed on; the fault follows it.
            _parseFailure = std::current_exception();
            connection->socket()->abort();
        }
        co_return;
    }
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        if (connection->socketFailure())
            std::rethrow_exception(connection->socketFailure());
        // After an orderly close the parser learns that no more bytes will come.
        _parser.finish();
        co_return;
    }
    co_await connection->nextEvent();
}

QCoro::Task<std::optional<QByteArray>> HttpWireStream::read()
{
    for (;;) {
        if (_connection && _cancel && _cancel->isCancelled())
            _connection->fail(cancelledFailure());
        // A failure is thrown ahead of body bytes already parsed, so a cancelled or closed stream
        // stops at once.
        if (_connection && _connection->failure())
            std::rethrow_exception(_connection->failure());
        // Taken before complete() is tested, or the last chunk would be lost when it arrives with
        // the end of the body.
        QByteArray body = _parser.takeBody();
        if (!body.isEmpty()) {
            if (_onProgress)
                _onProgress(_parser.bodyReceived(), _parser.contentLength());
            co_return body;
        }
        if (_parser.complete()) {
            // The body is whole, so there is no need to wait for the server to close.
            if (_connection)
                _connection->socket()->abort();
            co_return std::nullopt;
        }
        co_await pump();
    }
}

} // namespace vx
