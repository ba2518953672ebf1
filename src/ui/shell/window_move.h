#pragma once

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace vx {

// Hands the move of a frameless window to the window manager from a drag on the program's own
// title bar.
class WindowMove : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit WindowMove(QObject *parent = nullptr);

    // Starts the move of `area`'s window anchored where the drag began (`pressedAt`, in the
    // area's coordinates): the grabbed point stays under the pointer, also when the program saw
    // the drag late and the pointer has gone on since. The area gives the pointer up to the
    // window manager.
    Q_INVOKABLE static void start(QQuickItem *area, QPointF pressedAt);
};

} // namespace vx
