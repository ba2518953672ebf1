/*
 * Turns reports about the window's state into one suspend or one resume sequence, made of
 * dispatches to the store and calls to the optional duties. Reports enter through
 * didChangeAppLifecycleState, which picks the path, and _suspended keeps a repeated loss of focus
 * from running the suspend steps again. The away timer ties both sides together: suspend arms it,
 * resume destroys it, and its callback reads the store's isSuspended before it sends the offline
 * status.
 */
#include "actions/lifecycle/lifecycle_observer.h"

#include "actions/contacts/read_confirmation_actions.h"
#include "actions/lock/app_lock_actions.h"
#include "actions/messages/history_actions.h"
#include "context/contact_functions.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "services/app_activity.h"
#include "system/logger.h"
#include "system/logger_factory.h"

namespace vx {

LifecycleObserver::LifecycleObserver(std::shared_ptr<AppStore> store,
                                     std::shared_ptr<AppActivity> activity,
                                     std::shared_ptr<LifecycleDuties> duties)
    : _store(std::move(store))
    , _activity(std::move(activity))
    , _duties(std::move(duties))
{
}

LifecycleObserver::~LifecycleObserver() = default;

void LifecycleObserver::didChangeAppLifecycleState(LifecycleState state)
{
    if (state == LifecycleState::Resumed) {
        resume();
        return;
    }
    if (_activity && _activity->isWindowActive()) {
        // A stale report while the window has the focus: come back.
        if (_store->state().common.isSuspended)
            sendOwnStatus(false);
        resume();
        return;
    }
    // Inactive, Paused and Detached all get here. Inactive followed by Detached suspends once;
    // without the guard the second report would replace the away timer and start its 30 s anew.
    if (_suspended)
        return;
    suspend();
    _suspended = true;
}

void LifecycleObserver::suspend()
{
    _store->dispatch(SetSuspendingStatusReducer({ .isSuspended = true }));
    _store->dispatch(LockAction({ .suspend = true }));
    if (!_activity || !_activity->isWindowActive())
        _store->dispatch(ResetSelectedContactUnreadCountReducer {});
    _awayTimer = Clock::instance().createTimer(true);
    connect(_awayTimer.get(), &Timer::timeout, this, [this] {
        if (_store->state().common.isSuspended)
            sendOwnStatus(true);
    });
    _awayTimer->start(kAwayDelay);
    if (_duties)
        _duties->unfocusInputs();
}

void LifecycleObserver::resume()
{
    _store->dispatch(SetSuspendingStatusReducer({ .isSuspended = false }));
    if (_store->state().common.connectionStatus == ConnectionStatus::CONNECTED)
        _store->dispatch(ConfirmReadMessageAction {});
    // Reopens the guard, so the next loss of focus runs the suspend steps again.
    _suspended = false;
    if (!_store->state().user.serverId.isEmpty()) {
        _store->dispatch(ClearHistoryAction {});
        _store->dispatch(LockAction({ .resume = true }));
    }
    if (_duties)
        _duties->checkIsUpdateReady();
    // Destroying the timer cancels a pending offline report: after 10 s away it has not fired and
    // now never will.
    _awayTimer.reset();
    sendOwnStatus(false);
    if (_duties)
        _duties->focusComposer();
}

void LifecycleObserver::sendOwnStatus(bool offline)
{
    // The error handler holds the store and not the observer, so an error that arrives late does
    // not touch this object; the store has to outlive the request.
    AppStore *store = _store.get();
    const auto onError = [store](std::exception_ptr error, const QStringList &stack) {
        std::shared_ptr<Logger> logger = ServiceRegistry::instance().isReady<LoggerFactory>()
            ? ServiceRegistry::instance().get<LoggerFactory>()->getLogger(Module::WS)
            : nullptr;
        logErrorInterceptor(logger ? *logger : store->logger(), QStringLiteral("LifecycleObserver"),
                            error, stack);
    };
    switchSelfOnlineStatus(onError, offline, _store->state());
}

} // namespace vx
