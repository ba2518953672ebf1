// The streamed calls without a body: our own reader, the redirects of the manager's policy and its
// proxies.
#include "http/base/http_sender.h"

#include "http/base/http_wire_stream.h"

#include <QNetworkProxy>
#include <QNetworkRequest>

#include <algorithm>

namespace vx {

namespace {

// The most redirects followed, as the network access manager's default.
constexpr int kMaxRedirects = 50;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host()
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// Where a redirect of `answer` to a request of `from` leads under `policy`: none when it is
// handed back as the answer. Throws HttpProtocolException where the manager fails it.
std::optional<QUrl> redirectTarget(const QUrl &from, const HttpAnswer &answer,
                                   QNetworkRequest::RedirectPolicy policy, int redirects)
{
    if (!isRedirect(answer.status) || policy == QNetworkRequest::ManualRedirectPolicy
        || policy == QNetworkRequest::UserVerifiedRedirectPolicy)
        return std::nullopt;
    const auto location = answer.header("location");
    if (!location)
        return std::nullopt;
    if (redirects >= kMaxRedirects)
        throw HttpProtocolException(QStringLiteral("Too many redirects"));
    const QUrl to = from.resolved(QUrl::fromEncoded(*location));
    if (!to.isValid()
        || (to.scheme() != QLatin1String("http") && to.scheme() != QLatin1String("https")))
        throw HttpProtocolException(QStringLiteral("A redirect to an unsupported address"));
    if (from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https"))
        throw HttpProtocolException(QStringLiteral("Insecure redirect"));
    if (policy == QNetworkRequest::SameOriginRedirectPolicy && !sameOrigin(from, to))
        throw HttpProtocolException(QStringLiteral("Insecure redirect"));
    return to;
}

// An error answer's body, for HttpStatusException: at most what an envelope needs, and nothing
// when it cannot be read.
QCoro::Task<QByteArray> errorBody(HttpStream &stream)
{
    constexpr qsizetype kMaxErrorBody = 1 << 20;
    QByteArray body;
    try {
        while (body.size() < kMaxErrorBody) {
            std::optional<QByteArray> chunk = co_await stream.read();
            if (!chunk)
                break;
            body += *chunk;
        }
    } catch (const std::exception &) {
        // The status tells already.
    }
    body.truncate(kMaxErrorBody);
    co_return body;
}

} // namespace

QList<QNetworkProxy> HttpSender::proxiesFor(const QUrl &url)
{
    if (_manager.proxy().type() != QNetworkProxy::DefaultProxy)
        return { _manager.proxy() };
    const QNetworkProxyQuery query(url);
    if (QNetworkProxyFactory *factory = _manager.proxyFactory())
        return factory->queryProxy(query);
    return QNetworkProxyFactory::proxyForQuery(query);
}

QCoro::Task<HttpAnswer> HttpSender::attemptWire(HttpCall call, std::unique_ptr<HttpStream> *stream)
{
    auto alive = _alive;
    if (_closed)
        throw HttpClientClosedException(QStringLiteral("HTTP client closed"));
    WireRequest request;
    request.method = call.method;
    request.url = call.url;
    request.headers = call.headers;
    request.timeouts = _timeouts;
    request.cancel = call.cancel;
    request.onProgress = call.onDownloadProgress;
    // Only HTTP/1.1 is spoken here.
    request.tls = QSslConfiguration::defaultConfiguration();
    request.tls.setAllowedNextProtocols({ QSslConfiguration::NextProtocolHttp1_1 });
    for (int redirects = 0;; ++redirects) {
        // A socket tunnels; a caching-only proxy cannot carry it.
        const QList<QNetworkProxy> proxies = proxiesFor(request.url);
        const auto usable
            = std::find_if(proxies.begin(), proxies.end(), [](const QNetworkProxy &p) {
                  return p.type() == QNetworkProxy::NoProxy
                      || p.capabilities().testFlag(QNetworkProxy::TunnelingCapability);
              });
        if (!proxies.isEmpty() && usable == proxies.end())
            throw SocketException(QStringLiteral("No proxy that tunnels a connection"), true);
        request.proxy = usable == proxies.end() ? QNetworkProxy(QNetworkProxy::NoProxy) : *usable;
        std::unique_ptr<HttpStream> opened = co_await HttpWireStream::open(request, this);
        ensureAlive(alive);
        HttpAnswer answer = opened->head();
        const std::optional<QUrl> next
            = redirectTarget(request.url, answer, _manager.redirectPolicy(), redirects);
        if (next) {
            // The credentials stay with their origin.
            if (!sameOrigin(request.url, *next)) {
                request.headers.removeIf([](const QPair<QByteArray, QByteArray> &header) {
                    return header.first.compare("authorization", Qt::CaseInsensitive) == 0
                        || header.first.compare("cookie", Qt::CaseInsensitive) == 0;
                });
            }
            request.url = *next;
            continue;
        }
        if (call.failOnStatus && (answer.status < 200 || answer.status > 299)) {
            answer.body = co_await errorBody(*opened);
            throw HttpStatusException(std::move(answer));
        }
        *stream = std::move(opened);
        co_return answer;
    }
}

} // namespace vx
