#include "app/window_services.h"

#include "actions/contacts/read_confirmation_actions.h"
#include "app/routes.h"
#include "context/app_context_holder.h"
#include "modules/service_registry.h"
#include "redux/store.h"

#include <QQuickWindow>

namespace vx {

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
    if (_root)
        _root->addObserver(this);
    // Before this the flag was true: a window that is seen at once sends nothing now.
    _seen = !context || (context->isWindowActive() && !context->isLocked());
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
    context->setWindowActive(_window->isVisible() && _window->isActive()
                             && _window->visibility() != QWindow::Minimized);
    const bool seen = context->isWindowActive() && !context->isLocked();
    const bool cameBack = seen && !_seen;
    _seen = seen;
    auto &registry = ServiceRegistry::instance();
    if (cameBack && registry.isReady<AppStore>())
        registry.get<AppStore>()->dispatch(ConfirmReadMessageAction());
}

} // namespace vx
