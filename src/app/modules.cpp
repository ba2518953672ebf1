/*
 * Fills the service registry at start-up. Ready-made objects are handed over directly, while
 * asynchronous services give a factory and, as template arguments, the services it waits for. The
 * longest chains begin at the logger, go through the store and the database to the app context,
 * then to the HTTP client and on to the realtime connection. Interfaces are bound here to the
 * desktop's implementations, so other code can ask for the interface alone.
 */
#include "app/modules.h"
#include "actions/contacts/dispatching_hooks.h"
#include "actions/contacts/selecting_chat_navigator.h"
#include "actions/lifecycle/lifecycle_observer.h"
#include "actions/media/dispatching_post_media_loader.h"
#include "actions/startup/init_app_action.h"
#include "app/file_chooser.h"
#include "app/hot_keys.h"
#include "app/image_chooser.h"
#include "app/realtime_services.h"
#include "app/stand_ins.h"
#include "app/window_services.h"
#include "app_context/app_context_holder.h"
#include "app_context/localization_manager.h"
#include "context/download_manager.h"
#include "context/inet_connection_observer.h"
#include "context/smiles_loader.h"
#include "db/db_provider.h"
#include "db/secret_store.h"
#include "http/base/base_http_client.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "services/services.h"
#include "system/common_log.h"
#include "system/logger_factory.h"
#include "ui/connectors/navigating_channel_screens.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/shell_notices.h"
#include "ui/dialogs/toast_model.h"
#include "ui/elements/theme.h"
#include "ui/profile/profile_image_picker.h"
#include "ws/realtime_startup_hooks.h"
#include "ws/ws_connect_provider.h"

namespace vx {

void initModules()
{
    auto &registry = ServiceRegistry::instance();
    // The reporter is set before the first registration, so that a failure of any service below
    // can reach it.
    registry.setFailureReporter([](const QString &service, const QString &error) {
        // Standard error output comes first because the logger may not be ready, for instance when
        // LoggerFactory is the service that failed. The log line is added only when it is.
        qCritical().noquote() << "Service" << service << "failed:" << error;
        if (ServiceRegistry::instance().isReady<LoggerFactory>()) {
            ServiceRegistry::instance().get<LoggerFactory>()->getLogger()->e(
                QStringLiteral("Service ") + service + QStringLiteral(" failed: ") + error);
        }
    });

    // The root of the asynchronous services: it waits for nothing, and the other factories
    // registered in this function name it directly or through one of their dependencies.
    registry.registerSingletonAsync<LoggerFactory>(&LoggerFactory::init,
                                                   QStringLiteral("LoggerFactory"));
    registry.registerSingleton(std::make_shared<LocalizationManager>(),
                               QStringLiteral("LocalizationManager"));
    // The theme lives as long as the process; the registry only hands it out.
    registry.registerSingleton(
        std::shared_ptr<ThemeSwitcher>(Theme::instance(), [](ThemeSwitcher *) {}),
        QStringLiteral("ThemeSwitcher"));
    // Shares only the logger with the store, so neither the database nor the store has to wait for
    // the other.
    registry.registerSingletonAsync<DBProvider, LoggerFactory>(&DBProvider::init,
                                                               QStringLiteral("DBProvider"));
    registry.registerSingletonAsync<AppStore, LoggerFactory>(
        []() -> QCoro::Task<std::shared_ptr<AppStore>> {
            // The toast callback is attached before the store is returned, so whoever receives the
            // store from the registry finds it already able to show messages.
            std::shared_ptr<AppStore> store = co_await AppStore::init();
            // What the actions toast (a wrong code, no connection) shows in the window.
            store->setToast([](const QString &text) { ToastModel::instance()->toast(text); });
            co_return store;
        },
        QStringLiteral("AppStore"));
    // All three dependencies have to be ready first. The factory body itself reads the store and
    // the logger with get(), so those two cannot be dropped from the list without changing the
    // body.
    registry.registerSingletonAsync<AppContextHolder, LoggerFactory, AppStore, DBProvider>(
        []() -> QCoro::Task<std::shared_ptr<AppContextHolder>> {
            auto &services = ServiceRegistry::instance();
            auto holder = co_await AppContextHolder::init();
            // The context receives a pointer to an object the store hands out by reference, not a
            // copy of its state. The store therefore has to outlive the use of this pointer.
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
    // The context is a dependency here, so the HTTP client never starts before the state source
    // above has been set.
    registry.registerSingletonAsync<BaseHttpClient, LoggerFactory, AppContextHolder>(
        &BaseHttpClient::init, QStringLiteral("BaseHttpClient"));
    registry.registerSingletonAsync<DownloadManager, BaseHttpClient, AppContextHolder>(
        &DownloadManager::init, QStringLiteral("DownloadManager"));
    // Waits only for the logger, to say where connectivity comes from.
    registry.registerSingletonAsync<InetConnectionObserver, LoggerFactory>(
        &InetConnectionObserver::init, QStringLiteral("InetConnectionObserver"));
    // Constructed on the spot, as with the other registerSingleton calls that use make_shared: the
    // constructor runs inside initModules and cannot count on an asynchronous service being ready.
    registry.registerSingleton(std::make_shared<SmilesLoader>(), QStringLiteral("SmilesLoader"));
    // Comes after the HTTP client and the context. The start-up hooks, the message processor
    // factory and the lifecycle observer wait for it in turn.
    registry.registerSingletonAsync<WSConnectProvider, AppStore, LoggerFactory, BaseHttpClient,
                                    AppContextHolder>(&WSConnectProvider::init,
                                                      QStringLiteral("WSConnectProvider"));
    // The explicit template argument makes the interface the lookup key. Without it the object
    // would be registered under its concrete class, and a request for NavigatorKeys would not find
    // it.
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
    // The registry shares the function's static object. If nothing has asked for it yet, this call
    // creates it and so attaches its observer to the root navigator, which has to happen before
    // the main view opens, or the keys would not be registered on that opening.
    registry.registerSingleton<HotKeys>(windowHotKeys(), QStringLiteral("HotKeys"));
    // Uses the same toast model as the store's callback and the same dialog service as the update
    // dialogs below, so messages from different sources meet in one place.
    registry.registerSingleton<UiNotices>(
        std::make_shared<ShellNotices>(
            ToastModel::instance(), DialogService::instance(),
            [](const QString &line) { logCommon(LogLevel::info, line); }),
        QStringLiteral("UiNotices"));
    // The dialogs of the logical codes 42600 and 42601; the server client takes them when it is
    // made.
    registry.registerSingleton<UpdateRequiredDialogs>(
        std::make_shared<ShellUpdateDialogs>(DialogService::instance()),
        QStringLiteral("UpdateRequiredDialogs"));
    // The profiles' pictures: the desktop's file chooser, then the image editors.
    registry.registerSingleton<ImageChooser>(std::make_shared<DesktopImageChooser>(),
                                             QStringLiteral("ImageChooser"));
    registry.registerSingleton<ProfileImagePicker>(std::make_shared<EditorImagePicker>(),
                                                   QStringLiteral("ProfileImagePicker"));
    // The backup and telephony passwords: the desktop's credential store, never a file.
    registry.registerSingleton<SecretStore>(std::make_shared<KeychainSecretStore>(),
                                            QStringLiteral("SecretStore"));
    // The composer's attachments: the desktop's file chooser.
    registry.registerSingleton<FileChooser>(std::make_shared<DesktopFileChooser>(),
                                            QStringLiteral("FileChooser"));
    // Placed after the connection provider, which the message processor factory depends on, and
    // before the lifecycle observer, which names the call manager and the notifications bridge.
    registerRealtimeServices();
    // The start-up's realtime steps, and the start-up again after a restore.
    registry.registerSingletonAsync<StartupHooks, WSConnectProvider>(
        &RealtimeStartupHooks::create, QStringLiteral("StartupHooks"));
    // Needs no dependency list, since the object is complete as soon as it is constructed.
    registry.registerSingleton<PostRestoreStart>(std::make_shared<InitAppPostRestoreStart>(),
                                                 QStringLiteral("PostRestoreStart"));
    registry.registerSingleton<ChannelScreens>(std::make_shared<NavigatingChannelScreens>(),
                                               QStringLiteral("ChannelScreens"));
    // Last: whatever a screen or a later layer has not bound yet.
    registerStandIns();
    // The list is longer than what the body fetches. The HTTP client, the connection, the call
    // manager and the notifications bridge are named so that the observer is created only once
    // they are ready.
    registry.registerSingletonAsync<LifecycleObserver, AppStore, AppContextHolder, BaseHttpClient,
                                    WSConnectProvider, CallManager, NotificationsBridge>(
        []() -> QCoro::Task<std::shared_ptr<LifecycleObserver>> {
            auto &services = ServiceRegistry::instance();
            // LifecycleDuties is not among the dependencies, so it is looked up as optional, once,
            // when the observer is made. A later registration would not reach this observer.
            co_return std::make_shared<LifecycleObserver>(services.get<AppStore>(),
                                                          services.get<AppContextHolder>(),
                                                          optionalService<LifecycleDuties>());
        },
        QStringLiteral("LifecycleObserver"));
}

} // namespace vx
