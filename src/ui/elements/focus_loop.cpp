/*
 * Filters the key presses of the window its item is in and answers Tab itself while the focus is
 * within the parent item. A change of scene moves the filter to the new window, and the filter
 * walks that window's focus chain until it meets an item of the panel. Keys it does not handle go
 * on to the window.
 */
#include "ui/elements/focus_loop.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace vx {

FocusLoop::FocusLoop(QQuickItem *parent)
    : QQuickItem(parent)
{
}

FocusLoop::~FocusLoop()
{
    watch(nullptr);
}

void FocusLoop::itemChange(ItemChange change, const ItemChangeData &value)
{
    // The window is null when the item leaves its scene, which takes the filter off the old
    // window.
    if (change == ItemSceneChange)
        watch(value.window);
    QQuickItem::itemChange(change, value);
}

void FocusLoop::watch(QQuickWindow *window)
{
    if (_window == window)
        return;
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    if (_window)
        _window->installEventFilter(this);
}

bool FocusLoop::inside(const QQuickItem *item) const
{
    const QQuickItem *panel = parentItem();
    for (; item && panel; item = item->parentItem()) {
        if (item == panel)
            return true;
    }
    return false;
}

bool FocusLoop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _window || event->type() != QEvent::KeyPress || !isVisible())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Shift+Tab may arrive as Key_Backtab or as Key_Tab with Shift held, so both count as
    // backward.
    const bool backward = key->key() == Qt::Key_Backtab
        || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if ((key->key() != Qt::Key_Tab && !backward)
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    QQuickItem *start = _window->activeFocusItem();
    if (!inside(start))
        return false;
    // The window's focus chain runs through every item and wraps around at its end: the next
    // item of it that lies inside the panel is the next one of the loop.
    QQuickItem *next = start;
    // The bound ends the walk should the chain never come back to its start.
    for (int step = 0; step < 100000; ++step) {
        next = next->nextItemInFocusChain(!backward);
        // No other item of the panel takes the focus: the key is swallowed all the same, so the
        // focus stays.
        if (!next || next == start)
            return true;
        if (inside(next)) {
            next->forceActiveFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
    }
    return true;
}

} // namespace vx
