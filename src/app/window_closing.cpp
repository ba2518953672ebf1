/*
 * Runs a close attempt as a coroutine: it looks up the user, stores the window layout and asks
 * closeOutcome() whether to lock and hide or to go on to the real close. closeAppIfShould() acts
 * on that answer, and closeNow() raises _closing before it calls close(), so that the close event
 * this causes is let through. The closer, the window and the store can each go away while a step
 * is awaited, so they are held through guarded pointers and tested again after a wait.
 */
#include "app/window_closing.h"

#include "actions/contacts/sync_actions.h"
#include "actions/lock/app_lock_actions.h"
#include "db/dao/service_dao.h"
#include "redux/store.h"
#include "services/notifications_bridge.h"
#include "services/services.h"
#include "system/common_log.h"
#include "ui/connectors/window_controls.h"

namespace vx {

WindowCloser::WindowCloser(QWindow *window, AppStore *store, std::function<bool()> trayAvailable,
                           QObject *parent)
    : QObject(parent)
    , _window(window)
    , _store(store)
    , _trayAvailable(std::move(trayAvailable))
{
}

QCoro::Task<bool> WindowCloser::onBeforeWindowCloseHandler()
{
    // The object may be destroyed while the coroutine is suspended, so no member may be read after
    // a co_await until this pointer has been tested.
    QPointer<WindowCloser> self(this);
    try {
        const std::optional<nlohmann::ordered_json> user
            = co_await ServiceDAO().retrieveEntityMapById(QStringLiteral("user"));
        if (!self)
            co_return true;
        if (!user || !_window || !_store)
            co_return true;
        UpdateLayoutSettingsAction layout;
        if (_window->visibility() == QWindow::Maximized) {
            layout.isWindowMaximized = true;
        } else {
            layout.windowWidth = _window->width();
            layout.windowHeight = _window->height();
            layout.windowLeft = _window->x();
            layout.windowTop = _window->y();
            layout.isWindowMaximized = false;
        }
        // Awaited, not just dispatched, so that the layout action is done before the program can
        // end.
        co_await _store->dispatchFuture(std::move(layout));
        if (!self || !_store)
            co_return true;
        const SettingsState &settings = _store->state().settings;
        // The tray is asked for only when closing would hide the window.
        const bool tray = closeOutcome(settings, true) == CloseOutcome::hide && _trayAvailable
            && _trayAvailable();
        // Asked again with the tray's real state: when no tray icon is shown, `tray` is false
        // here.
        if (closeOutcome(settings, tray) == CloseOutcome::hide) {
            _store->dispatch(LockAction());
            if (_window)
                _window->hide();
            Q_EMIT hidden();
            co_return false;
        }
    } catch (const std::exception &e) {
        logCommon(LogLevel::error,
                  QStringLiteral("Storing the window layout failed; closing anyway: ")
                      + QString::fromUtf8(e.what()));
    }
    co_return true;
}

QCoro::Task<> WindowCloser::closeAppIfShould(bool force, std::function<void()> onElse)
{
    QPointer<WindowCloser> self(this);
    const bool close = co_await onBeforeWindowCloseHandler();
    if (!self)
        co_return;
    // With `force` a window that was just hidden is still closed below. onElse() may destroy this
    // object, hence the second test of `self`.
    if (!close) {
        if (onElse)
            onElse();
        if (!force || !self)
            co_return;
    }
    closeNow();
}

void WindowCloser::requestClose()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    closeAppIfShould();
}

void WindowCloser::closeNow()
{
    // Must precede close(), whose close event is judged by closingForGood().
    _closing = true;
    if (const auto bridge = optionalService<NotificationsBridge>())
        bridge->closeAllToasts();
    if (_window)
        _window->close();
}

bool trayIconVisible()
{
    const auto bridge = optionalService<NotificationsBridge>();
    return bridge && bridge->isTrayIconVisible();
}

} // namespace vx
