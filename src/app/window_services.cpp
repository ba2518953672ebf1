/*
 * Connects the program's window and navigators with the code that reaches them through interfaces,
 * and reports the window's activity. In WindowActivity, window signals and navigator notifications
 * all end in update(), which works out the state afresh, stores it in the context and acts only
 * when it differs from _active or _seen. Repeated or overlapping notifications are therefore
 * harmless.
 */
#include "app/window_services.h"

#include "actions/contacts/read_confirmation_actions.h"
#include "actions/lifecycle/lifecycle_observer.h"
#include "app/routes.h"
#include "app_context/app_context_holder.h"
#include "modules/service_registry.h"
#include "redux/store.h"

#include <QQuickWindow>

namespace vx {

std::shared_ptr<ProgramMainWindow> ProgramMainWindow::instance()
{
    // Created at the first call. Until setWindow() is called the queries answer false and the
    // commands do nothing.
    static const std::shared_ptr<ProgramMainWindow> window = std::make_shared<ProgramMainWindow>();
    return window;
}

bool ProgramMainWindow::isMaximized() const
{
    return _window && _window->visibility() == QWindow::Maximized;
}

void ProgramMainWindow::maximize()
{
    if (_window)
        _window->showMaximized();
}

void ProgramMainWindow::restore()
{
    if (_window)
        _window->showNormal();
}

bool ProgramMainWindow::isFullScreen() const
{
    return _window && _window->visibility() == QWindow::FullScreen;
}

void ProgramMainWindow::setFullScreen(bool on)
{
    // The early return also protects the remembered state: entering full screen twice would
    // otherwise record "not maximised", because a full-screen window does not report Maximized.
    if (!_window || on == isFullScreen())
        return;
    if (on) {
        // Has to be read before showFullScreen() changes the visibility.
        _maximizedBeforeFullScreen = isMaximized();
        _window->showFullScreen();
    } else if (_maximizedBeforeFullScreen) {
        _window->showMaximized();
    } else {
        _window->showNormal();
    }
}

Navigator *AppNavigatorKeys::root()
{
    return &navigatorKey();
}

Navigator *AppNavigatorKeys::nested()
{
    return &nestedNavigatorKey();
}

WindowActivity::WindowActivity(QQuickWindow *window, Navigator *root,
                               const std::shared_ptr<AppContextHolder> &context)
    : QObject(window)
    , _window(window)
    , _root(root)
    , _context(context)
{
    connect(window, &QWindow::activeChanged, this, &WindowActivity::update);
    connect(window, &QWindow::visibilityChanged, this, &WindowActivity::update);
    // Route changes matter because the lock state is read from the navigator's routes.
    if (_root)
        _root->addObserver(this);
    // Before this the flag was true: a window that is seen at once sends nothing now.
    _seen = !context || (context->isWindowActive() && !context->isLocked());
    // Taken before update() overwrites the context's flag. If that flag is true and the window is
    // not active yet, the first update() reports Detached.
    _active = context && context->isWindowActive();
    update();
}

WindowActivity::~WindowActivity()
{
    if (_root)
        _root->removeObserver(this);
}

void WindowActivity::update()
{
    const std::shared_ptr<AppContextHolder> context = _context.lock();
    if (!context || !_window)
        return;
    const bool active = _window->isVisible() && _window->isActive()
        && _window->visibility() != QWindow::Minimized;
    // Must come before `seen` is worked out, which reads this flag back from the context.
    context->setWindowActive(active);
    auto &registry = ServiceRegistry::instance();
    // Focus or restore resumes the app, focus loss or minimising suspends it.
    if (active != _active) {
        _active = active;
        if (registry.isReady<LifecycleObserver>())
            registry.get<LifecycleObserver>()->didChangeAppLifecycleState(
                active ? LifecycleState::Resumed : LifecycleState::Detached);
    }
    const bool seen = context->isWindowActive() && !context->isLocked();
    const bool cameBack = seen && !_seen;
    // Stored before the dispatch, so an update() caused by the action does not count as another
    // return. Entering the access code in a focused window turns this from false to true and
    // confirms once.
    _seen = seen;
    if (cameBack && registry.isReady<AppStore>())
        registry.get<AppStore>()->dispatch(ConfirmReadMessageAction());
}

} // namespace vx
