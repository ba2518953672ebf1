#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

namespace vx {

class AppStore;

// What closing the main window means. Before any account exists it ends the program. Otherwise
// it first stores the window's layout (only the maximised flag while maximised), then, when
// closeOutcome() says so (with "minimizeOnClosing" on and our tray icon shown), checks the lock
// and hides the window; else it ends the program.
class WindowCloser : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool closingForGood READ closingForGood CONSTANT)
public:
    WindowCloser(QWindow *window, AppStore *store, std::function<bool()> trayAvailable,
                 QObject *parent = nullptr);

    // True to go on closing. A failure on the way (an unreadable database) is logged and
    // counts as true: the user can always end the program.
    QCoro::Task<bool> onBeforeWindowCloseHandler();
    // `force` (the tray's quit entry) ends the program even when closing would only hide it;
    // `onElse` runs when it would.
    QCoro::Task<> closeAppIfShould(bool force = false, std::function<void()> onElse = {});
    // The window's close button or the window manager's close: closeAppIfShould() without
    // waiting.
    Q_INVOKABLE void requestClose();
    // Whether the window is being closed for good: its close event then goes through.
    bool closingForGood() const { return _closing; }

Q_SIGNALS:
    void hidden();

private:
    void closeNow();

    QPointer<QWindow> _window;
    QPointer<AppStore> _store;
    std::function<bool()> _trayAvailable;
    bool _closing = false;
};

// Whether our own tray icon is shown (the bound notifications bridge's): only then can a hidden
// window be brought back.
bool trayIconVisible();

} // namespace vx
