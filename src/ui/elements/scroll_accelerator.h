#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vx {

// Makes a mouse wheel move a vertical list further: each wheel step from a mouse adds 40 in the
// direction of the scroll, never past the list's ends. The extra is added once the list's own
// movement has ended: moving the list during its wheel animation would stop that animation.
// Trackpads and touch screens scroll as they are. Whether it accelerates is decided when it is
// made, from the setting "enableScrollAccel" (a later change of the setting reaches the lists shown
// afterwards).
class ScrollAccelerator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    Q_PROPERTY(bool accelerate READ accelerate WRITE setAccelerate NOTIFY accelerateChanged)
    Q_PROPERTY(bool notAMouse READ notAMouse NOTIFY notAMouseChanged)
public:
    static constexpr double kStep = 40;

    explicit ScrollAccelerator(QObject *parent = nullptr);

    QQuickItem *flickable() const { return _flickable; }
    void setFlickable(QQuickItem *flickable);
    bool accelerate() const { return _accelerate; }
    void setAccelerate(bool accelerate);
    bool notAMouse() const { return _notAMouse; }

    // The position after `steps` extra steps from `contentY` (positive: towards the end),
    // within [minY, maxY].
    static double acceleratedY(double contentY, int steps, double minY, double maxY);

Q_SIGNALS:
    void flickableChanged();
    void accelerateChanged();
    void notAMouseChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    // Adds the steps of the wheel events since the last time, once the list has taken its own.
    void applyPending();

private:
    void setNotAMouse(bool value);
    void applyIfIdle();

    QPointer<QQuickItem> _flickable;
    bool _accelerate = false;
    bool _notAMouse = false;
    int _pending = 0;
    QMetaObject::Connection _movementEnded;
};

} // namespace vx
