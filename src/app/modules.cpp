#include "app/modules.h"

#include "actions/contacts/dispatching_hooks.h"
#include "actions/contacts/selecting_chat_navigator.h"
#include "actions/media/dispatching_post_media_loader.h"
#include "app/realtime_services.h"
#include "app/window_services.h"
#include "context/app_context_holder.h"
#include "context/download_manager.h"
#include "context/inet_connection_observer.h"
#include "context/localization_manager.h"
#include "context/smiles_loader.h"
#include "db/db_provider.h"
#include "http/base/base_http_client.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "system/logger_factory.h"
#include "ws/ws_connect_provider.h"

namespace vx {

void initModules()
{
    auto &registry = ServiceRegistry::instance();
    registry.setFailureReporter([](const QString &service, const QString &error) {
        qCritical().noquote() << "Service" << service << "failed:" << error;
        if (ServiceRegistry::instance().isReady<LoggerFactory>()) {
            ServiceRegistry::instance().get<LoggerFactory>()->getLogger()->e(
                QStringLiteral("Service ") + service + QStringLiteral(" failed: ") + error);
        }
    });

    registry.registerSingletonAsync<LoggerFactory>(&LoggerFactory::init,
                                                   QStringLiteral("LoggerFactory"));
    registry.registerSingleton(std::make_shared<LocalizationManager>(),
                               QStringLiteral("LocalizationManager"));
    registry.registerSingletonAsync<DBProvider, LoggerFactory>(&DBProvider::init,
                                                               QStringLiteral("DBProvider"));
    registry.registerSingletonAsync<AppStore, LoggerFactory>(&AppStore::init,
                                                             QStringLiteral("AppStore"));
    registry.registerSingletonAsync<AppContextHolder, LoggerFactory, AppStore, DBProvider>(
        []() -> QCoro::Task<std::shared_ptr<AppContextHolder>> {
            auto &services = ServiceRegistry::instance();
            auto holder = co_await AppContextHolder::init();
            holder->setStateSource(&services.get<AppStore>()->contextStateSource());
            services.get<LoggerFactory>()
                ->getLogger(Module::COMMON)
                ->i(
                    // Only a prefix: logs never hold the whole device id.
                    QStringLiteral("Device id is ") + holder->deviceId().left(4)
                    + QStringLiteral("…"));
            co_return holder;
        },
        QStringLiteral("AppContextHolder"));
    registry.registerSingletonAsync<BaseHttpClient, LoggerFactory, AppContextHolder>(
        &BaseHttpClient::init, QStringLiteral("BaseHttpClient"));
    registry.registerSingletonAsync<DownloadManager, BaseHttpClient, AppContextHolder>(
        &DownloadManager::init, QStringLiteral("DownloadManager"));
    // Waits only for the logger, to say where connectivity comes from.
    registry.registerSingletonAsync<InetConnectionObserver, LoggerFactory>(
        &InetConnectionObserver::init, QStringLiteral("InetConnectionObserver"));
    registry.registerSingleton(std::make_shared<SmilesLoader>(), QStringLiteral("SmilesLoader"));
    registry.registerSingletonAsync<WSConnectProvider, AppStore, LoggerFactory, BaseHttpClient,
                                    AppContextHolder>(&WSConnectProvider::init,
                                                      QStringLiteral("WSConnectProvider"));
    registry.registerSingleton<NavigatorKeys>(std::make_shared<AppNavigatorKeys>(),
                                              QStringLiteral("NavigatorKeys"));
    registry.registerSingleton<ChatNavigator>(std::make_shared<SelectingChatNavigator>(),
                                              QStringLiteral("ChatNavigator"));
    registry.registerSingleton<ContactListHooks>(std::make_shared<DispatchingContactListHooks>(),
                                                 QStringLiteral("ContactListHooks"));
    registry.registerSingleton<FileSharingHooks>(std::make_shared<DispatchingFileSharingHooks>(),
                                                 QStringLiteral("FileSharingHooks"));
    registry.registerSingleton<PostMediaLoader>(std::make_shared<DispatchingPostMediaLoader>(),
                                                QStringLiteral("PostMediaLoader"));
    registerRealtimeServices();
    // Later services join here as their subsystems land: LifecycleObserver.
}

} // namespace vx
