#include "actions/channels/channel_services.h"

#include "modules/service_registry.h"

namespace vx {

namespace {

template<typename T> std::shared_ptr<T> registered()
{
    const ServiceRegistry &registry = ServiceRegistry::instance();
    return registry.isReady<T>() ? registry.get<T>() : nullptr;
}

} // namespace

std::shared_ptr<ChannelScreens> channelScreens()
{
    return registered<ChannelScreens>();
}

std::shared_ptr<PostMediaLoader> postMediaLoader()
{
    return registered<PostMediaLoader>();
}

} // namespace vx
