#pragma once

#include "router/navigator.h"
#include "services/main_window.h"
#include "services/navigator_keys.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QQuickWindow;
class QWindow;

namespace vx {

class AppContextHolder;

// The window's two navigators as the actions reach them.
class AppNavigatorKeys : public NavigatorKeys
{
public:
    Navigator *root() override;
    Navigator *nested() override;
};

// The program's window as the screens maximise, restore and fill the screen with it. One for
// the process, registered once; each new window takes the place of the last.
class ProgramMainWindow : public MainWindow
{
public:
    static std::shared_ptr<ProgramMainWindow> instance();
    void setWindow(QWindow *window) { _window = window; }

    bool isMaximized() const override;
    void maximize() override;
    void restore() override;
    bool isFullScreen() const override;
    void setFullScreen(bool on) override;

private:
    QPointer<QWindow> _window;
    // What full screen replaced.
    bool _maximizedBeforeFullScreen = false;
};

// Keeps the context's "window active" in step with the main window (visible, focused, not
// minimised) and, each time the user comes to see the app again (the window gains the focus or
// the access code is entered), confirms what the open chat shows: confirmations wait while the
// window is hidden or the app is locked. Tells the lifecycle observer when the window gains or
// loses the focus. Lives as long as the window.
class WindowActivity : public QObject, public NavigatorObserver
{
public:
    WindowActivity(QQuickWindow *window, Navigator *root,
                   const std::shared_ptr<AppContextHolder> &context);
    ~WindowActivity() override;

    void didPush(const Route &, const Route *) override { update(); }
    void didPop(const Route &, const Route *) override { update(); }
    void didRemove(const Route &, const Route *) override { update(); }
    void didReplace(const Route *, const Route *) override { update(); }

private:
    void update();

    // As a QWindow: its destructor still signals visibility, when it is no QQuickWindow any more.
    QPointer<QWindow> _window;
    QPointer<Navigator> _root;
    std::weak_ptr<AppContextHolder> _context;
    bool _seen = false;
    bool _active = false;
};

} // namespace vx
