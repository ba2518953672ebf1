/*
 * Connects the call manager to the rest of the program. makeCallManager collects the registered
 * services and gives the manager a factory that builds an engine with its own media and signalling
 * on each run. StoreCallHost answers the manager's questions from the store's state and turns its
 * requests into toasts, dispatched actions or the screen callbacks it was given. The media options
 * are one program-wide value, read from the environment on first use.
 */
#include "rtc/call_services.h"

#include "app_context/app_context_holder.h"
#include "context/call_permissions.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "rtc/rtc_engine.h"
#include "rtc/sound_engine.h"
#include "services/notices.h"
#include "services/services.h"
#include "system/logger_factory.h"

namespace vx {

namespace {

GstMediaOptions &mediaOptions()
{
    // Returned by reference, so setProgramMediaOptions changes the same object that
    // programMediaOptions copies from.
    static GstMediaOptions options = GstMediaOptions::fromEnvironment();
    return options;
}

} // namespace

GstMediaOptions programMediaOptions()
{
    return mediaOptions();
}

void setProgramMediaOptions(GstMediaOptions options)
{
    mediaOptions() = std::move(options);
}

StoreCallHost::StoreCallHost(std::shared_ptr<AppStore> store, CallScreens screens)
    : _store(std::move(store))
    , _screens(std::move(screens))
{
}

bool StoreCallHost::isConnected() const
{
    // Synchronization counts as connected, so a call need not wait for it to finish.
    const ConnectionStatus status = _store->state().common.connectionStatus;
    return status == ConnectionStatus::CONNECTED || status == ConnectionStatus::SYNCHRONIZATION;
}

ContactState StoreCallHost::ownContact() const
{
    return ContactState::fromUserState(_store->state().user);
}

std::optional<ContactState> StoreCallHost::findContact(const QString &serverId) const
{
    const std::optional<ContactRef> found = _store->state().contactList.findById(serverId);
    if (!found)
        return std::nullopt;
    // The first dereference opens the optional, the second the contact reference; the caller gets
    // its own copy, independent of later store changes.
    return **found;
}

QCoro::Task<bool> StoreCallHost::mayCall(CallType callType)
{
    // Held in a local until the coroutine ends, because `platform` may refer to this object across
    // the await. Without a registered platform the system one is used.
    const std::shared_ptr<PermissionPlatform> registered = optionalService<PermissionPlatform>();
    PermissionPlatform &platform = registered ? *registered : systemPermissionPlatform();
    const std::shared_ptr<AppStore> store = _store;
    // The toast holds the store itself and not this host, so it works however long the permission
    // check keeps it. The suggested duration is ignored.
    PermissionToast toast = [store](const QString &text, std::chrono::milliseconds) {
        store->showToast(text);
    };
    const bool available = co_await isCallAvailable(callType, platform, std::move(toast));
    co_return available;
}

void StoreCallHost::toast(const QString &text)
{
    _store->showToast(text);
}

void StoreCallHost::saveCallRecord(AddCallMessageAction record)
{
    _store->dispatch(std::move(record));
}

void StoreCallHost::showCallScreen()
{
    // The screen callbacks are optional; an empty one makes the request do nothing, where calling
    // it would throw.
    if (_screens.show)
        _screens.show();
}

void StoreCallHost::closeCallScreens()
{
    if (_screens.close)
        _screens.close();
}

void StoreCallHost::showCallbackRequests()
{
    _store->dispatch(ShowCallbackRequestsAction());
}

void StoreCallHost::copyToClipboard(const QString &text)
{
    if (_screens.copyToClipboard)
        _screens.copyToClipboard(text);
}

std::shared_ptr<ServerMixingCallManager> makeCallManager(CallScreens screens, GstMediaOptions media)
{
    auto &registry = ServiceRegistry::instance();
    const std::shared_ptr<AppStore> store = registry.get<AppStore>();
    const std::shared_ptr<AppContextHolder> context = registry.get<AppContextHolder>();
    const std::shared_ptr<SoundEngine> sounds = registry.get<SoundEngine>();
    const std::shared_ptr<Logger> logger = registry.get<LoggerFactory>()->getLogger(Module::CALLS);
    ServerMixingCallManager::Setup setup;
    // Copied out here because `screens` is moved into the host further down.
    auto choose = screens.chooseScreenSource;
    // The factory holds shared pointers and a copy of the media options, so it can run long after
    // this function returns, and later changes to the program's options do not reach it.
    setup.makeEngine = [store, context, logger, media, choose](CallEngineHooks hooks) {
        // Read when an engine is made and not when the manager is, so each engine gets the
        // configuration of that moment. The remote configuration must be present by then; only its
        // rtc part may be missing, which gives a default Rtc.
        const std::optional<Rtc> &rtc = store->state().common.remoteConfig->rtc;
        RtcEngine::Setup engine;
        engine.media = std::make_shared<GstMediaEngine>(media);
        if (choose) {
            // The chooser shares ownership of the media engine, so the engine whose capturer it
            // asks for still exists when it runs. It cannot refer to `engine`, a local that is
            // moved away below.
            std::shared_ptr<MediaEngine> mediaEngine = engine.media;
            // Not a coroutine itself: the chooser's task holds its own arguments.
            engine.chooseScreenSource = [choose, mediaEngine]() {
                return choose(mediaEngine->desktopCapturer());
            };
        }
        engine.signalling = std::make_shared<HttpRtcSignalling>();
        engine.logger = logger;
        // A plain pointer: the state has to outlive the engine that keeps it.
        engine.state = hooks.state;
        engine.config = rtc.value_or(Rtc {});
        engine.clientVersion = context->version().version();
        engine.selectDevice = settingsDeviceSelection(context);
        engine.stopAlert = std::move(hooks.stopAlert);
        engine.onConnectionState = std::move(hooks.onConnectionState);
        engine.onAddStream = std::move(hooks.onAddStream);
        engine.onRemoveStream = std::move(hooks.onRemoveStream);
        return std::make_unique<RtcEngine>(std::move(engine));
    };
    setup.api = std::make_shared<HttpCallApi>();
    setup.sounds = sounds;
    setup.logger = logger;
    setup.host = std::make_shared<StoreCallHost>(store, std::move(screens));
    setup.deviceId = context->deviceId();
    return std::make_shared<ServerMixingCallManager>(std::move(setup));
}

} // namespace vx
