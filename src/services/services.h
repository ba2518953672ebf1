#pragma once

#include "modules/service_registry.h"

#include <memory>

namespace vx {

// The registered service of type T when it is ready, else null: the services of this folder
// are bound by the layers above, and a headless run may have none of them.
template<typename T> std::shared_ptr<T> optionalService()
{
    auto &registry = ServiceRegistry::instance();
    return registry.isReady<T>() ? registry.get<T>() : nullptr;
}

} // namespace vx
