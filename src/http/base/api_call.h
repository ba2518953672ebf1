#pragma once

#include "http/base/base_http_client.h"
#include "http/base/http_types.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace vx {

class AppContextHolder;
class BaseHttpClient;

// The conventions of the area API classes: a failure callback taking the exception and the
// stack where it was made, per-case callbacks taking nothing (passed together as one struct of
// named members, below), success callbacks that may be plain functions or coroutines (awaited).

using FailureCallback = std::function<void(std::exception_ptr error, const QStringList &stack)>;

// A callback that is either a plain function or a coroutine returning QCoro::Task<>.
// An empty one does nothing.
template<typename... Args> class Callback
{
public:
    Callback() = default;
    Callback(std::nullptr_t) { }
    template<typename F>
    requires(std::invocable<F &, Args...> && !std::is_same_v<std::decay_t<F>, Callback>)
        Callback(F f)
    {
        if constexpr (std::is_same_v<std::invoke_result_t<F &, Args...>, QCoro::Task<>>)
            _async = std::move(f);
        else
            _sync = std::move(f);
    }

    explicit operator bool() const { return _sync || _async; }

    // Runs it and awaits a coroutine; `this` is not used once the coroutine has started.
    QCoro::Task<> operator()(Args... args) const
    {
        if (_async)
            co_await _async(std::move(args)...);
        else if (_sync)
            _sync(std::move(args)...);
    }

private:
    std::function<void(Args...)> _sync;
    std::function<QCoro::Task<>(Args...)> _async;
};

namespace detail {
template<typename T> struct SuccessCallbackOf
{
    using type = Callback<T>;
};
template<> struct SuccessCallbackOf<void>
{
    using type = Callback<>;
};
} // namespace detail

// A per-case callback ("not found", "locked", ...): plain or a coroutine, awaited.
using CaseCallback = Callback<>;

// The per-case callbacks of an operation, one struct per combination, named after its members,
// which are in the order the operation checks them. Passed as one argument after the success
// and failure callbacks, written with designated initializers
// (`deleteChat(id, onFailure, onSuccess, {.onNotFound = ...})`), so that a case callback cannot
// silently take the place of a success callback of the same type. An empty member takes its
// case all the same and does nothing: that failure reaches no callback.
struct NotFoundCases
{
    CaseCallback onNotFound;
};
struct ForbiddenCases
{
    CaseCallback onForbidden;
};
struct BadRequestCases
{
    CaseCallback onBadRequest;
};
struct InterruptedCases
{
    CaseCallback onInterrupted;
};
struct NoMorePostsCases
{
    CaseCallback onNoMorePosts;
};
struct NotFoundForbiddenCases
{
    CaseCallback onNotFound;
    CaseCallback onForbidden;
};
struct NotFoundForbiddenLockedCases
{
    CaseCallback onNotFound;
    CaseCallback onForbidden;
    CaseCallback onLocked;
};
// A wrong check string and no backup are one refusal.
struct RefusedLockedCases
{
    CaseCallback onRefused;
    CaseCallback onLocked;
};
struct RemoteUpdateLockedCases
{
    CaseCallback onRemoteUpdate;
    CaseCallback onLocked;
};
// A call already running, a balance too low.
struct InProgressLowBalanceCases
{
    CaseCallback onInProgress;
    CaseCallback onLowBalance;
};

// A failure callback that may also be a coroutine, for operations that wait for it.
using AwaitedFailureCallback = Callback<std::exception_ptr, QStringList>;

// The success callback of an operation whose answer is T (none for void).
template<typename T> using SuccessCallback = typename detail::SuccessCallbackOf<T>::type;

// One per-case callback: the exceptions it takes (class E and its subclasses) and what it runs.
struct ErrorCase
{
    std::function<bool(const std::exception_ptr &)> matches;
    CaseCallback run;
};

template<typename E> ErrorCase onError(CaseCallback callback)
{
    return ErrorCase { [](const std::exception_ptr &error) {
                          try {
                              std::rethrow_exception(error);
                          } catch (const E &) {
                              return true;
                          } catch (...) {
                              return false;
                          }
                      },
                       std::move(callback) };
}

// The frames where the exception was made (a vx::Exception's), else the current stack.
QStringList stackOf(const std::exception_ptr &error);

// Hands an exception to the first case that takes it (awaited), else to `onFailure` (when
// given). What a case callback throws goes to `onFailure` as well.
QCoro::Task<> routeFailure(std::exception_ptr error, AwaitedFailureCallback onFailure,
                           QList<ErrorCase> cases);
QCoro::Task<> routeFailure(std::exception_ptr error, FailureCallback onFailure,
                           QList<ErrorCase> cases);

// Starts the call (`call()` gives its task) and hands its answer to `onSuccess` (awaited).
// Whatever goes wrong, from starting the call (no client registered, an id that is no path
// segment) to the success callback itself, reaches the cases and `onFailure` like a failed
// request. The failure callback is a FailureCallback, or an AwaitedFailureCallback to await it.
template<typename T, typename F, typename OnFailure = FailureCallback>
requires(
    std::same_as<OnFailure, FailureCallback> || std::same_as<OnFailure, AwaitedFailureCallback>)
    QCoro::Task<> deliver(F call, SuccessCallback<T> onSuccess, OnFailure onFailure,
                          QList<ErrorCase> cases = {})
{
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await call();
            co_await onSuccess();
        } else {
            T value = co_await call();
            co_await onSuccess(std::move(value));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await routeFailure(failure, onFailure, cases);
}

// The registered BaseHttpClient; throws ServiceUnavailableException before it is ready.
std::shared_ptr<BaseHttpClient> httpClient();

// Where a call goes: a path as is, or a prefix and an id that becomes one path segment. The id
// is encoded when the call starts, so that one that is no path segment fails like the request.
class ApiPath
{
public:
    ApiPath(QString path)
        : _prefix(std::move(path))
    {
    }
    ApiPath(QString prefix, QString segment)
        : _prefix(std::move(prefix))
        , _segment(std::move(segment))
    {
    }

    // Throws ArgumentError for an id that is no path segment.
    QString resolve() const;

private:
    QString _prefix;
    std::optional<QString> _segment;
};

// An authenticated request whose answer, T read from "entity"."data", goes to the callbacks.
// Failures from starting it on (no client registered) reach them as with deliver().
template<typename T, typename OnFailure = FailureCallback>
QCoro::Task<> callApi(HttpRequestType type, ApiPath path, std::optional<RequestBody> body,
                      SuccessCallback<T> onSuccess, OnFailure onFailure,
                      QList<ErrorCase> cases = {}, Service service = Service::SERVER)
{
    return deliver<T>(
        [type, path, body, service] {
            return httpClient()->processAuthenticatedRequest<T>(type, path.resolve(), body,
                                                                service);
        },
        std::move(onSuccess), std::move(onFailure), std::move(cases));
}

// The registered AppContextHolder; throws ServiceUnavailableException before it is ready.
std::shared_ptr<AppContextHolder> appContext();
// The application's version text, as request metadata carries it under "client-version".
QString clientVersion();

} // namespace vx
