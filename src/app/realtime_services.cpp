#include "app/realtime_services.h"

#include "actions/contacts/presence_actions.h"
#include "actions/contacts/sync_actions.h"
#include "context/app_context_holder.h"
#include "context/localization_manager.h"
#include "db/db_provider.h"
#include "http/base/base_http_client.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "services/services.h"
#include "system/logger.h"
#include "system/logger_factory.h"
#include "ws/processors/message_processor_factory.h"
#include "ws/ws_connect_provider.h"

namespace vx {

QCoro::Task<> DispatchingRealtimeStateActions::synchronize(QDateTime from, QStringList messageIds)
{
    const std::shared_ptr<AppStore> store = optionalService<AppStore>();
    if (!store)
        co_return;
    SynchronizeAction sync;
    sync.from = std::move(from);
    sync.messageIds = std::move(messageIds);
    co_await store->dispatchFuture(std::move(sync));
}

void DispatchingRealtimeStateActions::updateContactsOnlineStatus()
{
    if (const std::shared_ptr<AppStore> store = optionalService<AppStore>())
        store->dispatch(UpdateContactsOnlineStatusAction());
}

void DispatchingRealtimeStateActions::typingSignal(QString chatId, QString senderId)
{
    if (const std::shared_ptr<AppStore> store = optionalService<AppStore>())
        store->dispatch(
            TypingSignalAction({ .chatId = std::move(chatId), .senderId = std::move(senderId) }));
}

LoggingSoundEngine::LoggingSoundEngine(std::shared_ptr<Logger> logger)
    : _logger(std::move(logger))
{
}

void LoggingSoundEngine::playAlert(AudioAsset asset)
{
    _logger->d(QStringLiteral("No sound engine: alert ") + enumText(asset)
               + QStringLiteral(" not played"));
}

LoggingCallManager::LoggingCallManager(std::shared_ptr<Logger> logger)
    : _logger(std::move(logger))
{
}

void LoggingCallManager::hangup()
{
    _logger->d(QStringLiteral("No call engine: nothing to hang up"));
}

void LoggingCallManager::initCallIfExists()
{
    _logger->d(QStringLiteral("No call engine: a running call is not restored"));
}

LoggingNotificationsBridge::LoggingNotificationsBridge(std::shared_ptr<Logger> logger)
    : _logger(std::move(logger))
{
}

void LoggingNotificationsBridge::closeToasts(const QString &)
{
    _logger->d(QStringLiteral("No notifications: none to close"));
}

void LoggingNotificationsBridge::setBadgesUnread()
{
    _logger->d(QStringLiteral("No notifications: unread badge not shown"));
}

void LoggingNotificationsBridge::setBadgesRead()
{
    _logger->d(QStringLiteral("No notifications: badge not removed"));
}

void LoggingNotificationsBridge::showIncomingMessage(const MessageDO &, const ContactState &)
{
    // Neither the text nor the sender goes into the log.
    _logger->d(QStringLiteral("No notifications: incoming message not shown"));
}

void LoggingNotificationsBridge::flashTaskbar()
{
    _logger->d(QStringLiteral("No notifications: taskbar not flashed"));
}

void LoggingNotificationsBridge::setBadges(int totalUnread)
{
    _logger->d(QStringLiteral("No notifications: badge of ") + QString::number(totalUnread)
               + QStringLiteral(" not shown"));
}

void registerRealtimeServices()
{
    auto &registry = ServiceRegistry::instance();
    registry.registerSingletonAsync<SoundEngine, LoggerFactory, AppContextHolder>(
        []() -> QCoro::Task<std::shared_ptr<SoundEngine>> {
            co_return std::make_shared<LoggingSoundEngine>(
                ServiceRegistry::instance().get<LoggerFactory>()->getLogger(Module::SOUND));
        },
        QStringLiteral("SoundEngine"));
    registry.registerSingletonAsync<CallManager, AppStore, LoggerFactory, SoundEngine,
                                    AppContextHolder, LocalizationManager, BaseHttpClient>(
        []() -> QCoro::Task<std::shared_ptr<CallManager>> {
            co_return std::make_shared<LoggingCallManager>(
                ServiceRegistry::instance().get<LoggerFactory>()->getLogger(Module::CALLS));
        },
        QStringLiteral("CallManager"));
    registry.registerSingletonAsync<NotificationsBridge, LoggerFactory, AppContextHolder,
                                    LocalizationManager>(
        []() -> QCoro::Task<std::shared_ptr<NotificationsBridge>> {
            co_return std::make_shared<LoggingNotificationsBridge>(
                ServiceRegistry::instance().get<LoggerFactory>()->getLogger(Module::COMMON));
        },
        QStringLiteral("NotificationsBridge"));
    registry.registerSingleton<RealtimeStateActions>(
        std::make_shared<DispatchingRealtimeStateActions>(),
        QStringLiteral("RealtimeStateActions"));
    registry.registerSingletonAsync<MessageProcessorFactory, AppStore, DBProvider, LoggerFactory,
                                    AppContextHolder, LocalizationManager, BaseHttpClient,
                                    WSConnectProvider, SoundEngine, CallManager,
                                    NotificationsBridge, RealtimeStateActions>(
        &MessageProcessorFactory::create, QStringLiteral("MessageProcessorFactory"));
}

} // namespace vx
