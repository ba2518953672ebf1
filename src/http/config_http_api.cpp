#include "http/config_http_api.h"

#include "http/base/base_http_client.h"

namespace vx {

QCoro::Task<> ConfigHttpApi::getConfig(SuccessCallback<Config> onSuccess, FailureCallback onFailure)
{
    return deliver<Config>(
        [] {
            return httpClient()->processAuthenticatedRequest<Config>(
                HttpRequestType::GET, QStringLiteral("system/client-config"));
        },
        std::move(onSuccess), std::move(onFailure), { onError<NotFoundException>(CaseCallback()) });
}

} // namespace vx
