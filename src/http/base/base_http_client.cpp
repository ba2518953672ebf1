#include "http/base/base_http_client.h"

#include "app_context/app_context_holder.h"
#include "http/base/api_exceptions.h"
#include "http/base/response_envelope.h"
#include "http/base/update_dialogs.h"
#include "http/base/upload_progress.h"
#include "modules/service_registry.h"
#include "services/services.h"
#include "system/deployment_config.h"
#include "system/logger.h"
#include "system/logger_factory.h"
#include "utils/clock.h"
#include "utils/pending_resumes.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace vx {

namespace {

// Above this size an answer is read on a worker thread.
constexpr qsizetype kParseOffLoopBytes = 64 * 1024;

struct ParsedBody
{
    nlohmann::ordered_json body;
    std::exception_ptr error;
};

// Shared, so that the long value is not copied on its way back to the event loop.
std::shared_ptr<ParsedBody> parseBody(const QByteArray &bytes)
{
    auto parsed = std::make_shared<ParsedBody>();
    try {
        parsed->body = envelope::parse(bytes);
    } catch (...) {
        // Handed back to the event loop as it was thrown.
        parsed->error = std::current_exception();
    }
    return parsed;
}

} // namespace

BaseHttpClient::BaseHttpClient(std::shared_ptr<Logger> logger,
                               std::shared_ptr<AppContextHolder> context, QUrl gateway,
                               HttpTimeouts timeouts)
    : _logger(std::move(logger))
    , _context(std::move(context))
    , _gateway(std::move(gateway))
    , _sender(std::make_unique<HttpSender>(_logger, timeouts))
{
    // The origin alone; paths are appended already encoded.
    _gatewayPrefix = _gateway.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                         .toEncoded();
}

BaseHttpClient::~BaseHttpClient()
{
    *_alive = false;
    if (_refreshTimer)
        _refreshTimer->stop();
    if (_authRetryTimer)
        _authRetryTimer->stop();
    // Fails the requests in flight while every member still exists.
    _sender.reset();
    // No authorization can end now: whoever waits for one resumes with a failure. The
    // completer outlives the client in its waiters' hands.
    _authCompleter->complete(AuthResultType::FAIL);
}

QCoro::Task<std::shared_ptr<BaseHttpClient>> BaseHttpClient::init()
{
    auto &registry = ServiceRegistry::instance();
    auto logger = registry.get<LoggerFactory>()->getLogger(Module::HTTP);
    auto client = std::make_shared<BaseHttpClient>(logger, registry.get<AppContextHolder>(),
                                                   DeploymentConfig::current().gateway);
    // The interface's dialogs, where it has bound them.
    client->setUpdateDialogs(optionalService<UpdateRequiredDialogs>());
    co_return client;
}

void BaseHttpClient::closeWaits()
{
    if (_closed)
        return;
    _closed = true;
    if (_refreshTimer)
        _refreshTimer->stop();
    if (_authRetryTimer)
        _authRetryTimer->stop();
    _sender->close();
    _authCompleter->complete(AuthResultType::FAIL);
}

void BaseHttpClient::setUpdateDialogs(std::shared_ptr<UpdateRequiredDialogs> dialogs)
{
    _dialogs = std::move(dialogs);
}

QUrl BaseHttpClient::address(const QString &path) const
{
    // Paths come encoded (encodePathSegment); one that is not is refused, not repaired.
    QUrl url = QUrl::fromEncoded(_gatewayPrefix + path.toUtf8(), QUrl::StrictMode);
    if (!url.isValid())
        throw ArgumentError(QStringLiteral("Not an encoded path: ") + path);
    return url;
}

HttpHeaders BaseHttpClient::jsonHeaders() const
{
    return { { "accept", "application/json" },
             { "content-type", "application/json" },
             { "content-encoding", "UTF-8" } };
}

QCoro::Task<> BaseHttpClient::requireAuthorization()
{
    if (_closed)
        throw HttpClientClosedException(QStringLiteral("HTTP client closed"));
    if (!hasToken())
        throw NotAuthorizedException();
    const AuthResultType result = co_await authorization();
    if (result == AuthResultType::FAIL)
        throw NotAuthorizedException();
}

QCoro::Task<> BaseHttpClient::renewRejectedToken(QString rejected)
{
    // Another request may have brought a new token meanwhile.
    if (_accessToken != rejected)
        co_return;
    // Nothing to refresh: waiting would last until some later authorization.
    if (!hasToken())
        throw NotAuthorizedException();
    const AuthResultType result = co_await forceTokenRefresh();
    if (result == AuthResultType::FAIL)
        throw NotAuthorizedException();
}

QCoro::Task<BaseHttpClient::Json>
BaseHttpClient::authenticatedData(HttpRequestType type, QString path,
                                  std::optional<RequestBody> payload, Service service)
{
    auto alive = _alive;
    co_await requireAuthorization();
    ensureAlive(alive);
    // No braced list inside co_await: g++ 12 destroys such a temporary twice.
    HttpHeaders noHeaders;
    Json body = co_await fetchAPIRequest(type, servicePath(service) + QLatin1Char('/') + path,
                                         std::move(payload), std::move(noHeaders), true);
    co_return envelope::data(std::move(body));
}

QCoro::Task<BaseHttpClient::Json> BaseHttpClient::notAuthenticatedData(RequestBody payload)
{
    HttpHeaders noHeaders;
    Json body = co_await fetchAPIRequest(HttpRequestType::POST,
                                         servicePath(Service::SERVER) + QStringLiteral("/user"),
                                         std::move(payload), std::move(noHeaders), false);
    co_return envelope::data(std::move(body));
}

QCoro::Task<BaseHttpClient::Json>
BaseHttpClient::fetchAPIRequest(HttpRequestType type, QString address,
                                std::optional<RequestBody> payload, HttpHeaders extraHeaders,
                                bool authenticated)
{
    auto alive = _alive;
    for (bool refreshed = false;; refreshed = true) {
        HttpHeaders headers = jsonHeaders();
        layOver(headers, extraHeaders);
        const QString token = _accessToken;
        if (authenticated)
            headers.append({ "authorization", token.toUtf8() });

        JsonAnswer answer = co_await processRequest(type, address, payload, headers);
        ensureAlive(alive);
        // A rejected token: one refresh (unless another request already brought a new token)
        // and one more try.
        if (authenticated && answer.status == 401 && !refreshed) {
            co_await renewRejectedToken(token);
            ensureAlive(alive);
            continue;
        }
        checkResponseCode(answer.status);
        checkBody(answer.body);
        co_return std::move(answer.body);
    }
}

QCoro::Task<BaseHttpClient::JsonAnswer>
BaseHttpClient::processRequest(HttpRequestType type, QString address,
                               std::optional<RequestBody> payload, HttpHeaders headers)
{
    auto alive = _alive;
    // A GET with a body has no retries, and any status is its answer.
    const bool plain = type == HttpRequestType::GET && payload.has_value();
    HttpCall call;
    call.method = methodName(type);
    call.url = this->address(address);
    call.headers = std::move(headers);
    if (payload)
        call.body = payload->bytes();
    call.retry = plain                  ? RetryMode::None
        : type == HttpRequestType::POST ? RetryMode::NeverSent
                                        : RetryMode::Idempotent;
    call.failOnStatus = !plain;

    JsonAnswer result;
    std::exception_ptr failure;
    try {
        HttpAnswer answer = co_await _sender->send(std::move(call));
        ensureAlive(alive);
        result.status = answer.status;
        if (answer.status >= 200 && answer.status <= 400) {
            if (answer.body.size() > kParseOffLoopBytes) {
                // A long answer (a catch-up's messages) would hold the event loop while read.
                // Sure to end: the program's end waits for it.
                const PendingResume pending;
                QFuture<std::shared_ptr<ParsedBody>> parsing
                    = QtConcurrent::run(&parseBody, answer.body);
                const std::shared_ptr<ParsedBody> parsed = co_await parsing;
                ensureAlive(alive);
                if (parsed->error)
                    std::rethrow_exception(parsed->error);
                result.body = std::move(parsed->body);
            } else {
                result.body = envelope::parse(answer.body);
            }
        }
    } catch (const HttpClientClosedException &) {
        throw;
    } catch (const HttpStatusException &e) {
        if (e.status() == 401)
            result.status = 401;
        else
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        _logger->e(QStringLiteral("Request failed: ") + QString::fromLatin1(methodName(type))
                       + QLatin1Char(' ') + address,
                   LogError(failure));
        result = JsonAnswer { 500, nullptr };
    }
    co_return result;
}

void BaseHttpClient::checkResponseCode(int status)
{
    if (status >= 200 && status <= 400)
        return;
    const QString text = fetchErrorText(status);
    _logger->e(text);
    throw GeneralServerErrorException(text);
}

void BaseHttpClient::layOver(HttpHeaders &headers, const HttpHeaders &extra)
{
    for (const auto &[name, value] : extra) {
        headers.removeIf(
            [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
        headers.append({ name, value });
    }
}

void BaseHttpClient::checkBody(const Json &body)
{
    if (!body.is_object())
        throw TypeError(QStringLiteral("The answer is no JSON object"));
    if (envelope::isOk(body))
        return;
    const QString message = envelope::errorMessage(body);
    _logger->w(message);
    const qint64 code = envelope::code(body);
    openUpdateDialog(code);
    std::rethrow_exception(ApiException::fromCode(code, message, envelope::data(body)));
}

void BaseHttpClient::openUpdateDialog(qint64 code)
{
    if (!_dialogs || (code != 42600 && code != 42601))
        return;
    // One dialog of a kind at a time, however many requests fail with its code.
    bool &open = code == 42600 ? _featureDialogOpen : _functionDialogOpen;
    if (open)
        return;
    open = true;
    auto run = [](std::shared_ptr<UpdateRequiredDialogs> dialogs, bool feature,
                  std::shared_ptr<bool> alive, bool *flag) -> QCoro::Task<> {
        try {
            if (feature)
                co_await dialogs->showNotAvailableFeatureDialog();
            else
                co_await dialogs->showNotAvailableFunctionDialog();
        } catch (...) {
        }
        if (*alive)
            *flag = false;
    };
    run(_dialogs, code == 42600, _alive, &open);
}

} // namespace vx
