#include "ui/shell/window_move.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace vx {

namespace {

// Where the pointer is and whether its first button is held; none off X11.
struct Pointer
{
    QPoint at;
    bool held = false;
};

std::optional<Pointer> queryPointer(xcb_connection_t *connection, const xcb_screen_t *screen)
{
    xcb_query_pointer_reply_t *reply
        = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (!reply)
        return std::nullopt;
    const Pointer pointer { QPoint(reply->root_x, reply->root_y),
                            (reply->mask & XCB_BUTTON_MASK_1) != 0 };
    std::free(reply);
    return pointer;
}

// The EWMH move request, anchored at `anchor` (native pixels of the root window).
void requestMove(xcb_connection_t *connection, const xcb_screen_t *screen, xcb_atom_t type,
                 QWindow *window, QPoint anchor)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = type;
    message.data.data32[0] = quint32(anchor.x());
    message.data.data32[1] = quint32(anchor.y());
    message.data.data32[2] = 8; // _NET_WM_MOVERESIZE_MOVE
    message.data.data32[3] = XCB_BUTTON_INDEX_1;
    message.data.data32[4] = 1; // a normal application
    // The window manager can only grab the pointer once the press's implicit grab is ours no
    // more.
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    xcb_send_event(connection, false, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

} // namespace

WindowMove::WindowMove(QObject *parent)
    : QObject(parent)
{
}

// Qt's own startSystemMove() anchors at the pointer of the motion event being handled: a
// program that is behind loses the way the pointer went meanwhile, and a window manager that
// sees no motion after it took over does not move the window at all. So the window first
// catches up with the pointer by itself, then the window manager moves it on from there.
void WindowMove::start(QQuickItem *area, QPointF pressedAt)
{
    QQuickWindow *window = area ? area->window() : nullptr;
    if (!window)
        return;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    static constexpr char kName[] = "_NET_WM_MOVERESIZE";
    xcb_intern_atom_reply_t *atom = connection
        ? xcb_intern_atom_reply(connection,
                                xcb_intern_atom(connection, true, sizeof kName - 1, kName), nullptr)
        : nullptr;
    const xcb_atom_t type = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    const xcb_screen_t *screen
        = connection ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data : nullptr;
    const std::optional<Pointer> pointer
        = screen && type != XCB_ATOM_NONE ? queryPointer(connection, screen) : std::nullopt;
    if (!pointer) {
        window->startSystemMove();
        return;
    }
    const qreal ratio = window->devicePixelRatio();
    const QPoint pressed = (area->mapToGlobal(pressedAt) * ratio).toPoint();
    if (pointer->at != pressed)
        window->setPosition(window->position() + (pointer->at - pressed) / ratio);
    // A button already released gets no request: the window manager would go on moving the
    // window until the next click.
    if (!pointer->held)
        return;
    requestMove(connection, screen, type, window, pointer->at);
    // The window manager has the pointer now; the area would wait for a release that never
    // comes to it.
    area->ungrabMouse();
}

} // namespace vx
