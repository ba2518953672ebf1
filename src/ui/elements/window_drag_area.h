#pragma once

#include <QPoint>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vx {

// Where the window may place itself (X11 and the like), a drag moves it by the pointer's travel
// since the press, from the events' own screen positions: nothing depends on the window manager
// taking the pointer in time, so a quick drag or a busy event loop still lands where the pointer
// went. Where only the system may move windows (Wayland), the drag hands the move to it. The move
// starts once the pointer has travelled a few pixels, so a click, and a double click, stay the
// area's.
class WindowDragArea : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit WindowDragArea(QQuickItem *parent = nullptr);

    // How far (in pixels, along both axes together) the pointer travels before the window moves.
    static constexpr int kThreshold = 4;

Q_SIGNALS:
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    enum class Drag { none, pressed, moving, system };

    Drag _drag = Drag::none;
    QPoint _pressedAt;
    QPoint _windowAt;
};

} // namespace vx
