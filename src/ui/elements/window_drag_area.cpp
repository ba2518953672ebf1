/*
 * Turns a left-button drag into a move of the item's window. A press records where the pointer and
 * the window stood, later moves are measured against that record, and a release or double click
 * ends the drag.
 */
#include "window_drag_area.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>

namespace vx {

namespace {

// Wayland gives a client no say over its window's place.
bool windowPlacesItself()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

WindowDragArea::WindowDragArea(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

void WindowDragArea::mousePressEvent(QMouseEvent *event)
{
    QQuickWindow *w = window();
    if (!w || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    _drag = Drag::pressed;
    _pressedAt = event->globalPosition().toPoint();
    _windowAt = w->position();
    event->accept();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent *event)
{
    QQuickWindow *w = window();
    if (!w || _drag == Drag::none || _drag == Drag::system || w->visibility() == QWindow::Maximized
        || w->visibility() == QWindow::FullScreen)
        return;
    const QPoint travel = event->globalPosition().toPoint() - _pressedAt;
    if (_drag == Drag::pressed) {
        // Both axes are added: a travel of (2, -1) counts 3 and stays a click, while (2, 2) counts
        // 4 and starts the move.
        if (travel.manhattanLength() < kThreshold)
            return;
        if (!windowPlacesItself()) {
            _drag = Drag::system;
            w->startSystemMove();
            return;
        }
        _drag = Drag::moving;
    }
    // The travel is counted from the press, so it goes onto the window's place at the press; added
    // to the current place, it would count earlier steps again.
    w->setPosition(_windowAt + travel);
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent *event)
{
    _drag = Drag::none;
    event->accept();
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    _drag = Drag::none;
    event->accept();
    Q_EMIT doubleClicked();
}

} // namespace vx
