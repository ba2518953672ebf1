/*
 * Puts a code screen in front of the program and runs protected work once the code is passed.
 * LockAction works the timer of the shared AppLock, runs its continuation or calls lock(), which
 * wraps the continuation in a HandleSecuredAction. AbstractHandleSecuredAction::reduce then
 * decides: with no code in use the work runs at once, otherwise the route opens with the work as
 * its callback. PushNamedSecuredAction goes the same way, its work being the opening of a route.
 */
#include "actions/lock/app_lock_actions.h"

#include "actions/lock/hot_keys.h"
#include "actions/lock/preferences.h"
#include "app_context/app_context_holder.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "redux/store_ref.h"
#include "router/navigator.h"
#include "services/navigator_keys.h"
#include "services/services.h"
#include "system/logger.h"

namespace vx {

namespace {

const QString kLastActivity = QStringLiteral("lastActivity");
const QString kCheckAccessCode = QStringLiteral("/checkAccessCode");

// Null when the navigator keys are not registered, so callers test the result before they use it.
Navigator *rootNavigator()
{
    const std::shared_ptr<NavigatorKeys> keys = optionalService<NavigatorKeys>();
    return keys ? keys->root() : nullptr;
}

// The context holder's route wins over the navigator's. With neither, the result is empty, which
// differs from the code screen's route, so a forced lock goes ahead.
QString currentRoute()
{
    if (const auto context = optionalService<AppContextHolder>())
        return context->currentRoute();
    const Navigator *navigator = rootNavigator();
    return navigator ? navigator->currentRoute() : QString();
}

void setHotKeys(bool on)
{
    const std::shared_ptr<HotKeys> hotKeys = optionalService<HotKeys>();
    if (!hotKeys)
        return;
    if (on)
        hotKeys->registerHotkeys();
    else
        hotKeys->unregisterHotKeys();
}

// A code is in use when its hash is stored and its switch is on.
bool codeInUse(const SettingsState &settings, const QString &code, const QString &use)
{
    // A missing setting counts as an empty code or as a switch that is off: a stored hash without
    // a switch value gives false.
    return !settings.getValue<QString>(code).value_or(QString()).isEmpty()
        && settings.getValue<bool>(use).value_or(false);
}

// Shows the access-code screen in front of everything; passing it lifts the lock, registers the
// hot keys again (they would stay off otherwise) and runs the continuation.
void lock(AppStore &store, bool replace, std::function<void()> continuation)
{
    // Comes before the dispatch, which may run onSuccess at once when no code is in use; in the
    // reverse order the hot keys would end up off.
    setHotKeys(false);
    const std::shared_ptr<AppLock> appLock = AppLock::instance();
    SecuredWork work;
    work.replace = replace;
    work.mayLeave = false;
    work.onSuccess = [appLock, continuation] {
        appLock->setLocked(false);
        if (const auto preferences = optionalService<Preferences>())
            preferences->remove(kLastActivity);
        setHotKeys(true);
        if (continuation)
            continuation();
    };
    HandleSecuredAction secured(std::move(work));
    // Asked before the action is moved into the dispatch. Without a code in use no screen will
    // stand in front, so the lock is not marked.
    appLock->setLocked(secured._hasAccessCode(store.state().settings));
    store.dispatch(std::move(secured));
}

} // namespace

AppLock::~AppLock() = default;

void AppLock::arm(std::chrono::milliseconds after, std::function<void()> onTimeout)
{
    disarm();
    _timer = Clock::instance().createTimer(true);
    QObject::connect(_timer.get(), &Timer::timeout, _timer.get(),
                     [this, onTimeout = std::move(onTimeout)] {
                         // Forgets the timer first: the lock may arm a new one.
                         std::unique_ptr<Timer> fired = std::move(_timer);
                         // This runs inside the timer's own signal, and the connection owns the
                         // running lambda with onTimeout in it. Deleting the timer here would
                         // destroy both in mid-call, so the deletion waits for the event loop.
                         fired.release()->deleteLater();
                         onTimeout();
                     });
    _timer->start(after);
}

void AppLock::disarm()
{
    if (_timer) {
        _timer->stop();
        _timer.reset();
    }
}

std::shared_ptr<AppLock> AppLock::instance()
{
    auto &registry = ServiceRegistry::instance();
    if (!registry.isRegistered<AppLock>())
        registry.registerSingleton(std::make_shared<AppLock>(), QStringLiteral("AppLock"));
    return registry.get<AppLock>();
}

QCoro::Task<std::optional<AppState>> LockAction::reduce()
{
    // The time of last activity is only ever removed: nothing records it, so it never locks.
    if (const auto preferences = optionalService<Preferences>()) {
        const std::optional<QVariant> last = preferences->value(kLastActivity);
        if (last && last->typeId() != QMetaType::LongLong && last->typeId() != QMetaType::Int)
            preferences->remove(kLastActivity);
    }
    const qint64 lockDuration
        = settings().getValue<qint64>(QStringLiteral("lockDuration"), -1).value_or(-1);
    const std::shared_ptr<AppLock> appLock = AppLock::instance();
    // Resume is tested first, so it wins if both flags are set; it leaves the continuation unrun.
    if (resume) {
        appLock->disarm();
        co_return std::nullopt;
    }
    if (suspend) {
        // A value of 60 arms the timer for 60 s and 0 for no delay at all; -1, also the fallback
        // for a missing setting, leaves the timer as it is.
        if (lockDuration >= 0) {
            // The timer can fire after this action is gone, so the lambda gets copies of its
            // fields and a store reference that is tested before use.
            const StoreRef target = store();
            const bool replaceRoutes = replace;
            const std::function<void()> then = continuation;
            appLock->arm(std::chrono::seconds(lockDuration), [target, replaceRoutes, then] {
                if (AppStore *alive = target.lock())
                    lock(*alive, replaceRoutes, then);
            });
        }
        co_return std::nullopt;
    }
    // When the code screen is already showing, a forced check does not open a second one; the
    // continuation runs instead.
    if (!force || currentRoute() == kCheckAccessCode) {
        if (continuation)
            continuation();
        co_return std::nullopt;
    }
    lock(store(), replace, continuation);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> AbstractHandleSecuredAction::reduce()
{
    if (!_hasAccessCode(settings())) {
        if (_work.onSuccess)
            _work.onSuccess();
        co_return std::nullopt;
    }
    Navigator *navigator = rootNavigator();
    if (!navigator) {
        // Nothing can ask for the code, so the work does not run.
        logger().w(QStringLiteral("No navigator for ") + routeName());
        co_return std::nullopt;
    }
    CheckAccessConnectorParams params;
    params.onSuccess = _work.onSuccess;
    // Replacing removes the other routes, which leaves nothing to go back to, so mayLeave is
    // ignored here.
    if (_work.replace) {
        params.canLeave = false;
        navigator->pushNamedAndRemoveAll(routeName(), params);
    } else {
        params.canLeave = _work.mayLeave;
        navigator->pushNamed(routeName(), params);
    }
    co_return std::nullopt;
}

bool HandleSecuredAction::_hasAccessCode(const SettingsState &settings) const
{
    return codeInUse(settings, QStringLiteral("accessCode"), QStringLiteral("useAccessCode"));
}

bool HandleParentSecuredAction::_hasAccessCode(const SettingsState &settings) const
{
    return codeInUse(settings, QStringLiteral("parentControlCode"),
                     QStringLiteral("useParentControlCode"));
}

QCoro::Task<std::optional<AppState>> PushNamedSecuredAction::reduce()
{
    SecuredWork work;
    work.replace = false;
    work.mayLeave = true;
    // The name and arguments are copied because the code may be entered long after this action has
    // ended; the navigator is looked up again at that time.
    work.onSuccess = [name = routeName, arguments = arguments] {
        if (Navigator *navigator = rootNavigator())
            navigator->pushNamed(name, arguments);
    };
    store().dispatch(HandleSecuredAction(std::move(work)));
    co_return std::nullopt;
}

} // namespace vx
