#pragma once

#include "app_context/app_context_holder.h"
#include "app_context/localization_manager.h"
#include "context/download_manager.h"
#include "context/inet_connection_observer.h"
#include "http/base/base_http_client.h"
#include "modules/service_registry.h"
#include "rtc/call_manager.h"
#include "services/notifications_bridge.h"

#include <memory>

namespace vx {

// The long-lived services as the actions (and views) reach them: each getter gives the one
// registered instance, which must be ready (ServiceRegistry::get throws otherwise).
struct GetItMixin
{
    static std::shared_ptr<AppContextHolder> contextHolder() { return get<AppContextHolder>(); }
    static std::shared_ptr<LocalizationManager> localizationManager()
    {
        return get<LocalizationManager>();
    }
    static std::shared_ptr<DownloadManager> downloadManager() { return get<DownloadManager>(); }
    static std::shared_ptr<BaseHttpClient> httpClient() { return get<BaseHttpClient>(); }
    static std::shared_ptr<NotificationsBridge> notificationsBridge()
    {
        return get<NotificationsBridge>();
    }
    static std::shared_ptr<InetConnectionObserver> connectionObserver()
    {
        return get<InetConnectionObserver>();
    }
    static std::shared_ptr<CallManager> callManager() { return get<CallManager>(); }

private:
    template<typename T> static std::shared_ptr<T> get()
    {
        return ServiceRegistry::instance().get<T>();
    }
};

} // namespace vx
