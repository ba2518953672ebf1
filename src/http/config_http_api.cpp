/*
 * Fetches the client configuration with a GET without a body; an empty handler keeps
 * NotFoundException away from the failure callback.
 */
#include "http/config_http_api.h"

#include "http/base/base_http_client.h"

namespace vx {

QCoro::Task<> ConfigHttpApi::getConfig(SuccessCallback<Config> onSuccess, FailureCallback onFailure)
{
    return callApi<Config>(HttpRequestType::GET, QStringLiteral("system/client-config"),
                           std::nullopt, std::move(onSuccess), std::move(onFailure),
                           { onError<NotFoundException>(CaseCallback()) });
}

} // namespace vx
