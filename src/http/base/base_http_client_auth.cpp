// Authorization and token refresh of BaseHttpClient.
#include "http/base/base_http_client.h"

#include "app_context/app_context_holder.h"
#include "http/base/api_exceptions.h"
#include "http/base/response_envelope.h"
#include "system/logger.h"
#include "utils/clock.h"

#include <QScopeGuard>

#include <algorithm>

namespace vx {

namespace {

using Json = nlohmann::ordered_json;

// Anything that is neither Linux nor Windows is reported as macOS, so a port to a further platform
// needs its own branch here.
QString platformName()
{
#if defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#else
    return QStringLiteral("macOS");
#endif
}

// Rethrows the stored exception to learn its type. A failure that is no HttpStatusException gives
// an empty optional, which compares unequal to every number, so callers can write `statusOf(f) ==
// 403` directly. The pointer must not be null: callers test `outcome.failure` first.
std::optional<int> statusOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpStatusException &e) {
        return e.status();
    } catch (...) {
        return std::nullopt;
    }
}

bool isClosed(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpClientClosedException &) {
        return true;
    } catch (...) {
        return false;
    }
}

// A missing key and a JSON null both give a null QString; a value of another type throws instead
// of being converted.
QString optionalText(const Json &data, const char *key)
{
    auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw TypeError(QStringLiteral("\"") + QLatin1String(key)
                        + QStringLiteral("\" is no text"));
    return QString::fromStdString(it->get_ref<const std::string &>());
}

} // namespace

// The ids and the callback are stored before the attempt starts, because processAuthorization
// reads them from the members when it builds its body.
void BaseHttpClient::auth(AuthorizedCallback onAuthorized, QString serverId, QString userId)
{
    _onAuthorized = std::move(onAuthorized);
    _serverId = std::move(serverId);
    _userId = std::move(userId);
    startAuthorization(AuthResultType::AUTH);
}

// Starts an attempt if one is needed, then waits on the shared completer, so many callers share
// one result. The attempt starts first: if it renews the completer right away, the new one is
// waited for and not the old, completed one. With no token and no server id nothing is started,
// and the caller waits until `auth` is called.
QCoro::Task<AuthResultType> BaseHttpClient::authorization()
{
    if (_closed)
        return AuthCompleter::wait(AuthCompleter::completed(AuthResultType::FAIL));
    if (hasToken() && isTokenExpired())
        startRefresh();
    else if (!hasToken() && _serverId && !_authorizationLock.isLocked())
        startAuthorization(AuthResultType::AUTH);
    return AuthCompleter::wait(_authCompleter);
}

// Unlike `authorization`, this does not look at the token's age. If a refresh is already running,
// the caller joins it.
QCoro::Task<AuthResultType> BaseHttpClient::forceTokenRefresh()
{
    if (_closed)
        return AuthCompleter::wait(AuthCompleter::completed(AuthResultType::FAIL));
    startRefresh();
    return AuthCompleter::wait(_authCompleter);
}

// True from kRefreshAhead before the real end. If that were 60 000 ms, a token of 10 minutes (600
// 000 ms) would count as expired once it is older than 540 000 ms. Before the first token answer
// there is no lifetime, and nothing counts as expired.
bool BaseHttpClient::isTokenExpired() const
{
    if (!_tokenLifetimeMs)
        return false;
    return Clock::instance().monotonicMs() - _tokenTimeMs
        > *_tokenLifetimeMs - kRefreshAhead.count();
}

// Every check that can throw comes before the first assignment, so a malformed answer leaves the
// old tokens and their lifetime in place. A negative lifetime becomes 0. A token that is absent
// from the answer clears the member; the old one is not kept.
void BaseHttpClient::updateTokens(const Json &data)
{
    if (!data.is_object())
        throw TypeError(QStringLiteral("The token answer is no object"));
    auto ttl = data.find("ttl_access_token_minutes");
    if (ttl == data.end() || !ttl->is_number_integer())
        throw TypeError(QStringLiteral("\"ttl_access_token_minutes\" is no integer"));
    // An unsigned integer above qint64's range is a large lifetime, not a negative one.
    const qint64 minutes = ttl->is_number_unsigned()
        ? qint64(std::min(ttl->get<quint64>(), quint64(kMaxTokenLifetimeMinutes)))
        : std::clamp(ttl->get<qint64>(), qint64(0), kMaxTokenLifetimeMinutes);
    QString access = optionalText(data, "access_token");
    QString refresh = optionalText(data, "refresh_token");
    _accessToken = std::move(access);
    _refreshToken = std::move(refresh);
    // 15 minutes become 15 * 60 * 1000 = 900 000 ms.
    _tokenLifetimeMs = minutes * 60 * 1000;
    // Monotonic: a change of the wall clock must not age or rejuvenate a token.
    _tokenTimeMs = Clock::instance().monotonicMs();
}

// Created on first use, so the timeout is connected exactly once however often the timer is
// restarted.
Timer &BaseHttpClient::refreshTimer()
{
    if (!_refreshTimer) {
        _refreshTimer = Clock::instance().createTimer(true);
        connect(_refreshTimer.get(), &Timer::timeout, this, [this] { startRefresh(); });
    }
    return *_refreshTimer;
}

// The retry always asks for AUTH; onAuthResult turns that into TOKEN_REFRESH if the client was
// authorized before.
Timer &BaseHttpClient::authRetryTimer()
{
    if (!_authRetryTimer) {
        _authRetryTimer = Clock::instance().createTimer(true);
        connect(_authRetryTimer.get(), &Timer::timeout, this,
                [this] { startAuthorization(AuthResultType::AUTH); });
    }
    return *_authRetryTimer;
}

void BaseHttpClient::startRefreshTimer(std::chrono::milliseconds delay)
{
    // A lifetime shorter than kRefreshAhead makes the delay negative; it is raised to 0, which
    // means refresh at once.
    refreshTimer().start(std::max(delay, std::chrono::milliseconds(0)));
}

void BaseHttpClient::startAuthorization(AuthResultType successResult)
{
    // The returned task is dropped on purpose: a QCoro coroutine starts when called and runs on
    // without its task.
    processAuthorization(successResult);
}

void BaseHttpClient::startRefresh()
{
    // Requests that find the token expired while a refresh runs wait for that one.
    if (_refreshRunning)
        return;
    // Set before the call: the coroutine may finish without suspending, and its guard would then
    // clear the flag before a later assignment set it for good.
    _refreshRunning = true;
    processTokenRefresh();
}

// Called at the start of each attempt. A completed completer would hand its old result to new
// callers at once.
void BaseHttpClient::renewCompleter()
{
    // A pending completer is never replaced: its waiters get the result of this attempt.
    if (_authCompleter->isCompleted())
        _authCompleter = std::make_shared<AuthCompleter>();
}

void BaseHttpClient::settleWaiters()
{
    // An attempt that ends with neither success nor a retry must not leave anyone waiting.
    _authCompleter->complete(hasToken() ? AuthResultType::TOKEN_REFRESH : AuthResultType::FAIL);
}

// Turns the outcome of an attempt into the result the waiters see. The authorized callback runs
// for the first AUTH only.
void BaseHttpClient::onAuthResult(AuthResultType result)
{
    switch (result) {
    case AuthResultType::AUTH:
        if (_authorizedOnce) {
            // A later full authorization (a retry after a refused refresh) is a refresh for
            // the rest of the program: the authorized callback ran already.
            _authCompleter->complete(AuthResultType::TOKEN_REFRESH);
            return;
        }
        _authorizedOnce = true;
        // The waiters are released before the callback runs, so a callback that itself awaits
        // `authorization` finds a completed result and does not wait for itself.
        _authCompleter->complete(AuthResultType::AUTH);
        afterFirstAuthorization(_authCompleter);
        return;
    case AuthResultType::TOKEN_REFRESH:
        _authCompleter->complete(AuthResultType::TOKEN_REFRESH);
        return;
    case AuthResultType::FAIL:
        // Without a token the waiters keep waiting for the next attempt (5 s later).
        if (hasToken())
            _authCompleter->complete(AuthResultType::FAIL);
        return;
    }
}

// `completer` identifies the attempt this run belongs to, so the swap at the end cannot overwrite
// the completer of a newer one. The swap also happens when the callback threw a std::exception,
// which is only logged.
QCoro::Task<> BaseHttpClient::afterFirstAuthorization(std::shared_ptr<AuthCompleter> completer)
{
    // The shared flag outlives the client. After each co_await it must be tested before any member
    // is touched.
    auto alive = _alive;
    // A copy: a later `auth` may replace the member while this one runs.
    AuthorizedCallback callback = _onAuthorized;
    if (callback) {
        try {
            co_await callback();
        } catch (const std::exception &e) {
            if (*alive)
                _logger->e(QStringLiteral("Authorized callback failed"), LogError(e));
        }
    }
    if (!*alive)
        co_return;
    // Unless a newer attempt has taken over, later callers get TOKEN_REFRESH.
    if (_authCompleter == completer)
        _authCompleter = AuthCompleter::completed(AuthResultType::TOKEN_REFRESH);
}

// A network failure is only a warning; whatever else went wrong is logged as an error.
void BaseHttpClient::logAuthFailure(const QString &text, const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SocketException &e) {
        _logger->w(text, LogError(e));
    } catch (...) {
        _logger->e(text, LogError(failure));
    }
}

// One full sign-in, serialized by _authorizationLock. Success plans the next refresh, failure
// plans a retry after kAuthRetryDelay, and a handled outcome plans nothing. `successResult` is
// TOKEN_REFRESH when a refused refresh led here.
QCoro::Task<> BaseHttpClient::processAuthorization(AuthResultType successResult)
{
    auto alive = _alive;
    AsyncLock::Guard guard = co_await _authorizationLock.acquire();
    // Closed meanwhile: the waiters got their failure already.
    if (!*alive || _closed)
        co_return;
    _logger->i(QStringLiteral("Start authorization"));
    // This attempt takes the place of a planned retry, which would otherwise sign in a second
    // time.
    authRetryTimer().stop();
    renewCompleter();

    Json body = Json::object();
    body["userId"] = _userId.value_or(QString()).toStdString();
    body["serverId"] = _serverId.value_or(QString()).toStdString();
    body["deviceId"] = _context->deviceId().toStdString();
    body["version"] = _context->version().version().toStdString();
    body["platform"] = platformName().toStdString();
    HttpCall call;
    call.method = "POST";
    call.url = address(servicePath(Service::AUTH));
    call.headers = jsonHeaders();
    call.body = QByteArray::fromStdString(body.dump());
    call.retry = RetryMode::NeverSent;

    const TokenAnswer outcome
        = co_await sendTokenRequest(std::move(call), QStringLiteral("Authorization"));
    if (outcome.handled)
        co_return;
    if (!outcome.failure) {
        _logger->i(QStringLiteral("Authorization successfully finished"));
        onAuthResult(successResult);
        // The lifetime is set here: an outcome that is neither handled nor failed means
        // updateTokens has run.
        startRefreshTimer(std::chrono::milliseconds(*_tokenLifetimeMs) - kRefreshAhead);
    } else {
        logAuthFailure(QStringLiteral("Authorization failed"), outcome.failure);
        onAuthResult(AuthResultType::FAIL);
        authRetryTimer().start(kAuthRetryDelay);
    }
}

// Three outcomes are possible. `handled` means the caller must do nothing more, `failure` means it
// decides about a retry, and neither means the new tokens are stored. An answer that updateTokens
// rejects counts as a failure too.
QCoro::Task<BaseHttpClient::TokenAnswer> BaseHttpClient::sendTokenRequest(HttpCall call,
                                                                          QString attempt)
{
    auto alive = _alive;
    TokenAnswer outcome;
    bool withoutTokens = false; // a 2xx other than 200
    try {
        HttpAnswer answer = co_await _sender->send(std::move(call));
        // Tested before updateTokens, which writes to members.
        if (!*alive) {
            outcome.handled = true;
            co_return outcome;
        }
        if (answer.status == 200)
            updateTokens(envelope::data(envelope::parse(answer.body)));
        else
            withoutTokens = true;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    if (!*alive || (outcome.failure && isClosed(outcome.failure))) {
        outcome.handled = true;
    } else if (withoutTokens) {
        _logger->w(attempt + QStringLiteral(" answered without tokens"));
        settleWaiters();
        outcome.handled = true;
    } else if (outcome.failure && statusOf(outcome.failure) == 426) {
        // This version may no longer sign in: no retry, but no one is left waiting.
        _logger->w(attempt + QStringLiteral(" refused: update required"));
        settleWaiters();
        outcome.handled = true;
    }
    co_return outcome;
}

// Trades the refresh token for new tokens. A 403 falls back to a full authorization; other
// failures are retried through the refresh timer.
QCoro::Task<> BaseHttpClient::processTokenRefresh()
{
    auto alive = _alive;
    // Clears the flag on every way out, early returns and exceptions included; a flag left set
    // would block all later refreshes. It stays set during the fallback authorization, so no
    // second refresh starts meanwhile.
    auto running = qScopeGuard([this, alive] {
        if (*alive)
            _refreshRunning = false;
    });
    AsyncLock::Guard guard = co_await _refreshLock.acquire();
    if (!*alive || _closed)
        co_return;
    _logger->v(QStringLiteral("Token refresh started"));
    refreshTimer().stop();
    renewCompleter();

    HttpCall call;
    call.method = "POST";
    call.url = address(servicePath(Service::AUTH) + QStringLiteral("/refresh"));
    call.headers = jsonHeaders();
    // The token itself, not a JSON text.
    call.body = _refreshToken.toUtf8();
    call.retry = RetryMode::NeverSent;

    const TokenAnswer outcome
        = co_await sendTokenRequest(std::move(call), QStringLiteral("Token refresh"));
    if (outcome.handled)
        co_return;
    if (!outcome.failure) {
        _logger->v(QStringLiteral("Token successfully refreshed"));
        onAuthResult(AuthResultType::TOKEN_REFRESH);
        startRefreshTimer(std::chrono::milliseconds(*_tokenLifetimeMs) - kRefreshAhead);
    } else if (statusOf(outcome.failure) == 403) {
        _logger->v(QStringLiteral("Refresh token expired"));
        // The completer renewed above is still pending, and processAuthorization keeps it, so
        // those waiting for the refresh get the result of the sign-in.
        co_await processAuthorization(AuthResultType::TOKEN_REFRESH);
    } else {
        logAuthFailure(QStringLiteral("Token refresh failed"), outcome.failure);
        onAuthResult(AuthResultType::FAIL);
        // The refresh timer, not the authorization one, so the next attempt uses the refresh token
        // again.
        startRefreshTimer(kAuthRetryDelay);
    }
}

} // namespace vx
