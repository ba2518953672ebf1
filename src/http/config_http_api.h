#pragma once

#include "http/base/api_call.h"
#include "http/base/api_exceptions.h"
#include "model/wire/config.h"

namespace vx {

// The remote client configuration. Stateless; uses the registered BaseHttpClient.
class ConfigHttpApi
{
public:
    // GET "system/client-config". None there (NotFoundException) reaches no callback: the
    // configuration in use stays.
    static QCoro::Task<> getConfig(SuccessCallback<Config> onSuccess, FailureCallback onFailure);
};

} // namespace vx
