/*
 * Watches one item's events and moves its contentY an extra distance after mouse-wheel scrolling.
 * eventFilter counts wheel steps in _pending and leaves the events to the item; applyPending, run
 * by the item's movementEnded signal or through applyIfIdle when nothing moves, spends the whole
 * count in one jump. The same filter keeps notAMouse in line with the latest pointer event, and a
 * wheel event that does not come from a plain mouse adds no steps.
 */
#include "ui/elements/scroll_accelerator.h"

#include "app_context/app_context_holder.h"
#include "services/services.h"

#include <QInputDevice>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace vx {

ScrollAccelerator::ScrollAccelerator(QObject *parent)
    : QObject(parent)
{
    if (const auto context = optionalService<AppContextHolder>())
        _accelerate
            = context->getSetting<bool>(QStringLiteral("enableScrollAccel")).value_or(false);
}

void ScrollAccelerator::setFlickable(QQuickItem *flickable)
{
    if (_flickable == flickable)
        return;
    if (_flickable) {
        // The old item must stop reporting here, or its wheel events and movementEnded would still
        // reach this object.
        _flickable->removeEventFilter(this);
        disconnect(_movementEnded);
    }
    _flickable = flickable;
    // Steps counted for the old item must not move the new one.
    _pending = 0;
    if (_flickable) {
        _flickable->installEventFilter(this);
        // The signal is looked up by name because the property accepts any QQuickItem; an item
        // without movementEnded gets no connection and relies on applyIfIdle alone.
        const int signal = _flickable->metaObject()->indexOfSignal("movementEnded()");
        const int slot = metaObject()->indexOfMethod("applyPending()");
        if (signal >= 0 && slot >= 0)
            _movementEnded = connect(_flickable, _flickable->metaObject()->method(signal), this,
                                     metaObject()->method(slot));
    }
    Q_EMIT flickableChanged();
}

void ScrollAccelerator::setAccelerate(bool accelerate)
{
    if (_accelerate == accelerate)
        return;
    _accelerate = accelerate;
    Q_EMIT accelerateChanged();
}

void ScrollAccelerator::setNotAMouse(bool value)
{
    if (_notAMouse == value)
        return;
    _notAMouse = value;
    Q_EMIT notAMouseChanged();
}

double ScrollAccelerator::acceleratedY(double contentY, int steps, double minY, double maxY)
{
    if (steps == 0)
        return contentY;
    // The inner max covers content shorter than the view, where maxY falls below minY and
    // std::clamp would be undefined. With contentY 580, one step and a range of 0 to 600, 620 is
    // cut to 600.
    return std::clamp(contentY + steps * kStep, minY, std::max(minY, maxY));
}

void ScrollAccelerator::applyIfIdle()
{
    if (_flickable && !_flickable->property("moving").toBool())
        applyPending();
}

void ScrollAccelerator::applyPending()
{
    if (!_flickable || _pending == 0)
        return;
    const int steps = _pending;
    // Cleared before contentY is written, so a call caused by that write finds nothing left to
    // add.
    _pending = 0;
    const double originY = _flickable->property("originY").toDouble();
    const double minY = originY - _flickable->property("topMargin").toDouble();
    const double maxY = originY + _flickable->property("contentHeight").toDouble()
        - _flickable->height() + _flickable->property("bottomMargin").toDouble();
    const double y = _flickable->property("contentY").toDouble();
    _flickable->setProperty("contentY", acceleratedY(y, steps, minY, maxY));
}

bool ScrollAccelerator::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::NativeGesture:
        setNotAMouse(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::HoverMove: {
        const auto *pointer = static_cast<QPointerEvent *>(event);
        const auto type
            = pointer->device() ? pointer->device()->type() : QInputDevice::DeviceType::Mouse;
        setNotAMouse(type == QInputDevice::DeviceType::TouchScreen
                     || type == QInputDevice::DeviceType::TouchPad);
        break;
    }
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const auto type
            = wheel->device() ? wheel->device()->type() : QInputDevice::DeviceType::Mouse;
        // A trackpad scrolls in phases; a wheel step has none.
        setNotAMouse(type != QInputDevice::DeviceType::Mouse
                     || wheel->phase() != Qt::NoScrollPhase);
        // Tested after setNotAMouse, so this very event decides whether it counts.
        if (!_accelerate || _notAMouse || watched != _flickable)
            break;
        const int delta = wheel->angleDelta().y();
        if (delta == 0)
            break;
        // One step per event, whatever the size of delta; a negative delta scrolls towards the
        // end, hence +1. Opposite steps cancel out.
        _pending += delta < 0 ? 1 : -1;
        // A list that does not move (at its end) never reports the end of a movement.
        QTimer::singleShot(0, this, &ScrollAccelerator::applyIfIdle);
        break;
    }
    default:
        break;
    }
    // Returning false lets the item handle the event as usual; the extra distance comes on top of
    // its own scrolling.
    return false;
}

} // namespace vx
