#include "http/base/api_call.h"

#include "http/base/base_http_client.h"
#include "modules/service_registry.h"
#include "system/app_context_holder.h"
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
    for (const ErrorCase &errorCase : cases) {
        if (errorCase.matches(error)) {
            co_await errorCase.run();
            co_return;
        }
    }
    if (onFailure)
        onFailure(error, stackOf(error));
}

std::shared_ptr<BaseHttpClient> httpClient()
{
    return ServiceRegistry::instance().get<BaseHttpClient>();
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
