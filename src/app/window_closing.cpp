#include "app/window_closing.h"

#include "actions/contacts/sync_actions.h"
#include "actions/lock/app_lock_actions.h"
#include "db/dao/service_dao.h"
#include "redux/store.h"
#include "system/common_log.h"

#include <QLibrary>
#include <QLibraryInfo>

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
        co_await _store->dispatchFuture(std::move(layout));
        if (!self || !_store)
            co_return true;
        const bool minimize
            = _store->state()
                  .settings.getValue<bool>(QStringLiteral("minimizeOnClosing"), false)
                  .value_or(false);
        // Without a tray a hidden window could never be reached again.
        if (minimize && _trayAvailable && _trayAvailable()) {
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
    closeAppIfShould();
}

void WindowCloser::closeNow()
{
    _closing = true;
    if (_window)
        _window->close();
}

SystemTrayQuery systemTrayQuery()
{
    // Qt Widgets only answers this question here; loading it with the program would map it in
    // every run, while the question comes only with a close that may hide the window.
    static const SystemTrayQuery query = []() -> SystemTrayQuery {
        const QString beside = QLibraryInfo::path(QLibraryInfo::LibrariesPath)
            + QStringLiteral("/libQt6Widgets.so.6");
        for (const QString &name : { beside, QStringLiteral("Qt6Widgets") }) {
            QLibrary widgets(name, 6);
            // QSystemTrayIcon::isSystemTrayAvailable(), a stable symbol of Qt 6's ABI.
            if (auto found = reinterpret_cast<SystemTrayQuery>(
                    widgets.resolve("_ZN15QSystemTrayIcon21isSystemTrayAvailableEv")))
                return found;
        }
        logCommon(LogLevel::error,
                  QStringLiteral("Qt Widgets could not be loaded: no tray icon is assumed"));
        return nullptr;
    }();
    return query;
}

bool systemTrayAvailable()
{
    const SystemTrayQuery query = systemTrayQuery();
    return query && query();
}

} // namespace vx
