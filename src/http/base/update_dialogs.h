#pragma once

#include <QCoro/QCoroTask>

namespace vx {

// The dialogs that logical codes 42600 and 42601 open; the interface implements them.
class UpdateRequiredDialogs
{
public:
    virtual ~UpdateRequiredDialogs() = default;
    // "This feature is not available on your device", over the root navigator's current
    // context. Completes when the dialog has closed.
    virtual QCoro::Task<> showNotAvailableFeatureDialog() = 0;
    // "This function is not available", over the context holder's interface context.
    // Completes when the dialog has closed.
    virtual QCoro::Task<> showNotAvailableFunctionDialog() = 0;
};

} // namespace vx
