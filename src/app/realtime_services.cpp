/*
 * Builds the realtime services and ties them to the rest of the program. Incoming realtime events
 * become store actions, and the call manager, sound engine and notifications bridge receive
 * callbacks instead of direct references to each other. Services that a factory declares as
 * dependencies are fetched with get(), while those that may be absent are looked up at each call
 * and checked for null. The registration function at the end declares which service waits for
 * which.
 */
#include "app/realtime_services.h"

#include "actions/contacts/contact_list_actions.h"
#include "actions/contacts/presence_actions.h"
#include "actions/contacts/read_confirmation_actions.h"
#include "actions/contacts/sync_actions.h"
#include "app/desktop_notifications_bridge.h"
#include "app/routes.h"
#include "app_context/app_context_holder.h"
#include "app_context/localization_manager.h"
#include "db/db_provider.h"
#include "http/base/base_http_client.h"
#include "l10n/text_lookup.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "rtc/call_services.h"
#include "rtc/qt_audio_player.h"
#include "rtc/sound_engine_audioplayers.h"
#include "services/services.h"
#include "system/logger.h"
#include "system/logger_factory.h"
#include "ui/connectors/callback_requests.h"
#include "ui/connectors/screen_share_sources.h"
#include "ws/processors/message_processor_factory.h"
#include "ws/ws_connect_provider.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

namespace vx {

// The arguments are taken by value because a coroutine can outlive the caller's variables. They
// are then moved into the action.
QCoro::Task<> DispatchingRealtimeStateActions::synchronize(QDateTime from, QStringList messageIds)
{
    const std::shared_ptr<AppStore> store = optionalService<AppStore>();
    // Without a store the task completes at once and nothing is synchronized. A caller cannot tell
    // this from a finished run.
    if (!store)
        co_return;
    SynchronizeAction sync;
    sync.from = std::move(from);
    sync.messageIds = std::move(messageIds);
    co_await store->dispatchFuture(std::move(sync));
}

void DispatchingRealtimeStateActions::updateContactsOnlineStatus()
{
    // A signal that arrives without a store is dropped, not queued. The same holds for
    // typingSignal.
    if (const std::shared_ptr<AppStore> store = optionalService<AppStore>())
        store->dispatch(UpdateContactsOnlineStatusAction());
}

void DispatchingRealtimeStateActions::typingSignal(QString chatId, QString senderId)
{
    if (const std::shared_ptr<AppStore> store = optionalService<AppStore>())
        store->dispatch(
            TypingSignalAction({ .chatId = std::move(chatId), .senderId = std::move(senderId) }));
}

std::shared_ptr<CallManager> makeAppCallManager()
{
    CallScreens screens;
    // Only stores the callback: the navigator is touched when a call has to be shown, not while
    // the manager is being built.
    screens.show = [] {
        navigatorKey().pushNamed(QStringLiteral("/callDialog"));
    };
    screens.close = [] {
        // The expanded member view goes first, then the dialog beneath it, so the dialog is not
        // left showing for a moment in between.
        for (const QString &name :
             { QStringLiteral("/callMemberViewExpanded"), QStringLiteral("/callDialog") }) {
            // Routes are removed by id instead of popped, so another page lying on top of the call
            // stays open. A name without an open route gives no id and is skipped, which makes
            // closing twice harmless.
            if (const std::optional<quint64> id = namedRoutesObserver().routeOf(name))
                navigatorKey().removeRoute(*id);
        }
    };
    screens.copyToClipboard = [](const QString &text) {
        // Headless runs have no clipboard.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::clipboard()->setText(text);
    };
    // The capturer is passed on as a shared pointer, so it stays alive while the choice is
    // pending.
    screens.chooseScreenSource = [](std::shared_ptr<DesktopCapturer> capturer) {
        return chooseScreenSource(std::move(capturer));
    };
    return makeCallManager(std::move(screens));
}

std::shared_ptr<SoundEngine> makeSoundEngine()
{
    // The context and the logger factory must be ready here, which the dependency list in
    // registerRealtimeServices ensures.
    auto &registry = ServiceRegistry::instance();
    const std::shared_ptr<AppContextHolder> context = registry.get<AppContextHolder>();
    // Names a folder of its own inside the cache: a package called "demo" would give
    // "demo-assetsPlayer".
    const QString cacheName = context->packageName() + QStringLiteral("-assetsPlayer");
    return std::make_shared<SoundEngineAudioplayers>(SoundEngineAudioplayers::Setup {
        .players = std::make_shared<QtAudioPlayerFactory>(),
        .recorder = std::make_shared<QtAudioRecorder>(),
        .logger = registry.get<LoggerFactory>()->getLogger(Module::SOUND),
        .callState =
            [] {
                // The call manager depends on the sound engine, so the engine cannot wait for it
                // in turn: that would be a cycle. The lookup is made at each query instead, and
                // until the manager exists the state counts as FREE.
                const auto calls = optionalService<CallManager>();
                return calls ? calls->state().callState() : CallState::FREE;
            },
        // The alerts are copied out of the resources into the cache once, when first played.
        .alertSource =
            [context, cacheName](AudioAsset asset) {
                // Evaluated for each request, so system paths that the context gains later are
                // used from then on. Before that, Qt's standard cache location serves. The
                // captured shared pointer keeps the context alive as long as the engine holds this
                // callback.
                const QString cache = context->hasSystemPaths()
                    ? context->systemPaths().cachePath
                    : QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
                return alertSoundFile(asset, QDir(cache).filePath(cacheName));
            },
        .permissionDenied =
            [] {
                // The text is looked up when the refusal happens, with the localized word for the
                // microphone filled in.
                if (const auto store = optionalService<AppStore>())
                    store->showToast(l10n::text(l10n::Key::permissionDenied,
                                                { l10n::text(l10n::Key::microphone) }));
            } });
}

std::shared_ptr<NotificationsBridge> makeNotificationsBridge()
{
    // The store, context, localization and logger are fetched with get(), so each of them has to
    // stay in the bridge's dependency list below.
    auto &registry = ServiceRegistry::instance();
    return std::make_shared<DesktopNotificationsBridge>(DesktopNotificationsBridge::Setup {
        .bus = QDBusConnection::sessionBus(),
        .store = registry.get<AppStore>(),
        .context = registry.get<AppContextHolder>(),
        .localization = registry.get<LocalizationManager>(),
        .logger = registry.get<LoggerFactory>()->getLogger(Module::COMMON),
        .callState =
            [] {
                // The bridge does not declare the call manager as a dependency and may be ready
                // before it. A missing manager is reported as FREE.
                const auto calls = optionalService<CallManager>();
                return calls ? calls->state().callState() : CallState::FREE;
            },
        .confirmRead =
            [](const ContactState &chat) {
                if (const auto store = optionalService<AppStore>())
                    store->dispatch(ConfirmReadMessageAction({ .contact = chat }));
            },
        .selectChat =
            [](const ContactState &chat, const MessageState &message) {
                // The message travels with the chat, so the action knows which message the
                // selection came from as well as the conversation.
                if (const auto store = optionalService<AppStore>())
                    store->dispatch(SelectContactAction({ .contact = chat, .message = message }));
            } });
}

void registerRealtimeServices()
{
    auto &registry = ServiceRegistry::instance();
    // Wrapped in a coroutine only to fit the asynchronous registration: makeSoundEngine itself
    // runs straight through, once the logger and the context are ready.
    registry.registerSingletonAsync<SoundEngine, LoggerFactory, AppContextHolder>(
        []() -> QCoro::Task<std::shared_ptr<SoundEngine>> { co_return makeSoundEngine(); },
        QStringLiteral("SoundEngine"));
    // Waiting for the sound engine sets the order of the two: engine first, call manager second.
    registry.registerSingletonAsync<CallManager, AppStore, LoggerFactory, SoundEngine,
                                    AppContextHolder, LocalizationManager, BaseHttpClient>(
        []() -> QCoro::Task<std::shared_ptr<CallManager>> { co_return makeAppCallManager(); },
        QStringLiteral("CallManager"));
    registry.registerSingletonAsync<NotificationsBridge, LoggerFactory, AppContextHolder,
                                    LocalizationManager, AppStore>(
        []() -> QCoro::Task<std::shared_ptr<NotificationsBridge>> {
            co_return makeNotificationsBridge();
        },
        QStringLiteral("NotificationsBridge"));
    registry.registerSingleton<CallDialogs>(std::make_shared<DialogCallDialogs>(),
                                            QStringLiteral("CallDialogs"));
    // The object holds no state and finds the store at each call, so it can be registered before
    // the store is ready.
    registry.registerSingleton<RealtimeStateActions>(
        std::make_shared<DispatchingRealtimeStateActions>(),
        QStringLiteral("RealtimeStateActions"));
    // Waits for the connection provider and for the services registered above except CallDialogs,
    // so no message processor is created before the sounds, calls and notifications it may need.
    // Adding this factory to the dependencies of one of those services would close a cycle.
    registry.registerSingletonAsync<MessageProcessorFactory, AppStore, DBProvider, LoggerFactory,
                                    AppContextHolder, LocalizationManager, BaseHttpClient,
                                    WSConnectProvider, SoundEngine, CallManager,
                                    NotificationsBridge, RealtimeStateActions>(
        &MessageProcessorFactory::create, QStringLiteral("MessageProcessorFactory"));
}

} // namespace vx
