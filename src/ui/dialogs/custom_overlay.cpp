/*
 * Keeps the state of a single overlay for QML to draw: show() and hide() set the flag, content and
 * context together and then emit one signal for all three.
 */
#include "ui/dialogs/custom_overlay.h"

#include <QQmlEngine>

namespace vx {

CustomOverlay::CustomOverlay(QObject *parent)
    : QObject(parent)
{
}

CustomOverlay *CustomOverlay::instance()
{
    static CustomOverlay *overlay = new CustomOverlay(nullptr);
    return overlay;
}

CustomOverlay *CustomOverlay::create(QQmlEngine *, QJSEngine *)
{
    CustomOverlay *overlay = instance();
    // Otherwise the QML engine would own the object and delete it while instance() still returns
    // it.
    QQmlEngine::setObjectOwnership(overlay, QQmlEngine::CppOwnership);
    return overlay;
}

void CustomOverlay::show(QQmlComponent *content, QObject *context)
{
    if (_shown)
        return;
    _content = content;
    _context = context;
    _shown = true;
    Q_EMIT shownChanged();
}

void CustomOverlay::hide()
{
    if (!_shown)
        return;
    _content.clear();
    _context.clear();
    _shown = false;
    Q_EMIT shownChanged();
}

} // namespace vx
