/*
 * Hands a failed call's exception to the first matching case, else to the general failure callback
 * with its stack frames, and looks up the registered services that calls need.
 */
#include "http/base/api_call.h"

#include "app_context/app_context_holder.h"
#include "http/base/base_http_client.h"
#include "modules/service_registry.h"
#include "utils/exception.h"

namespace vx {

QStringList stackOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.stackFrames();
    } catch (...) {
        return captureStackFrames(1);
    }
}

QCoro::Task<> routeFailure(std::exception_ptr error, FailureCallback onFailure,
                           QList<ErrorCase> cases)
{
    AwaitedFailureCallback awaited;
    // Without a callback `awaited` stays empty, and awaiting it below does nothing.
    if (onFailure)
        awaited = std::move(onFailure);
    co_await routeFailure(std::move(error), std::move(awaited), std::move(cases));
}

QCoro::Task<> routeFailure(std::exception_ptr error, AwaitedFailureCallback onFailure,
                           QList<ErrorCase> cases)
{
    for (const ErrorCase &errorCase : cases) {
        // The first match ends the search, so a case for a base class must come after those of its
        // subclasses.
        if (!errorCase.matches(error))
            continue;
        // What the case callback throws is a failure of the operation like any other.
        std::exception_ptr thrown;
        try {
            co_await errorCase.run();
        } catch (...) {
            // A catch handler cannot contain co_await, so the exception is kept and passed on
            // after the block.
            thrown = std::current_exception();
        }
        if (thrown)
            co_await onFailure(thrown, stackOf(thrown));
        co_return;
    }
    co_await onFailure(error, stackOf(error));
}

std::shared_ptr<BaseHttpClient> httpClient()
{
    return ServiceRegistry::instance().get<BaseHttpClient>();
}

QString ApiPath::resolve() const
{
    // An id that is present but empty is still encoded; only a path built without one skips this.
    return _segment ? _prefix + encodePathSegment(*_segment) : _prefix;
}

std::shared_ptr<AppContextHolder> appContext()
{
    return ServiceRegistry::instance().get<AppContextHolder>();
}

QString clientVersion()
{
    return appContext()->version().version();
}

} // namespace vx
