#include "app/modules.h"

#include "http/base/base_http_client.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "system/app_context_holder.h"
#include "system/localization_manager.h"
#include "system/logger_factory.h"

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

    registry.registerSingletonAsync<LoggerFactory>(&LoggerFactory::init, QStringLiteral("LoggerFactory"));
    registry.registerSingleton(std::make_shared<LocalizationManager>(),
        QStringLiteral("LocalizationManager"));
    // Later services join here as their subsystems land: DBProvider, AppStore,
    // SoundEngine, CallManager, DownloadManager, WSConnectProvider,
    // MessageProcessorFactory, InetConnectionObserver, SmilesLoader, NotificationsBridge,
    // LifecycleObserver. AppContextHolder will also wait for AppStore and DBProvider.
    registry.registerSingletonAsync<AppContextHolder, LoggerFactory>(
        []() -> QCoro::Task<std::shared_ptr<AppContextHolder>> {
            auto holder = co_await AppContextHolder::init();
            ServiceRegistry::instance().get<LoggerFactory>()->getLogger(Module::COMMON)->i(
                QStringLiteral("Device id is ") + holder->deviceId());
            co_return holder;
        },
        QStringLiteral("AppContextHolder"));
    registry.registerSingletonAsync<BaseHttpClient, LoggerFactory, AppContextHolder>(
        &BaseHttpClient::init, QStringLiteral("BaseHttpClient"));
}

} // namespace vx
