#include "ui/shell/window_move.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace vx {

namespace {

enum class MoveRequest { unsupported, sent, released };

// The EWMH move request with the given anchor (native pixels of the root window). Qt's own
// startSystemMove() anchors at the pointer of the motion event being handled, so a program
// that is behind loses the distance the pointer went meanwhile. A button already released
// gets no request: the window manager would go on moving until the next click. `pointer` is
// then where the pointer is.
MoveRequest requestMove(QWindow *window, QPoint anchor, QPoint *pointer)
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return MoveRequest::unsupported;
    static constexpr char kName[] = "_NET_WM_MOVERESIZE";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, true, sizeof kName - 1, kName), nullptr);
    const xcb_atom_t type = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    if (type == XCB_ATOM_NONE)
        return MoveRequest::unsupported;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_query_pointer_reply_t *state
        = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    const bool held = state && (state->mask & XCB_BUTTON_MASK_1);
    if (state)
        *pointer = QPoint(state->root_x, state->root_y);
    std::free(state);
    if (!held)
        return MoveRequest::released;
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
    return MoveRequest::sent;
}

} // namespace

WindowMove::WindowMove(QObject *parent)
    : QObject(parent)
{
}

void WindowMove::start(QQuickItem *area, QPointF pressedAt)
{
    QQuickWindow *window = area ? area->window() : nullptr;
    if (!window)
        return;
    const qreal ratio = window->devicePixelRatio();
    const QPoint anchor = (area->mapToGlobal(pressedAt) * ratio).toPoint();
    QPoint pointer = anchor;
    switch (requestMove(window, anchor, &pointer)) {
    case MoveRequest::unsupported:
        window->startSystemMove();
        return;
    case MoveRequest::released:
        // The whole drag is over already: the window goes where it would have gone.
        window->setPosition(window->position() + (pointer - anchor) / ratio);
        return;
    case MoveRequest::sent:
        // The window manager has the pointer now; the area would wait for a release that
        // never comes to it.
        area->ungrabMouse();
        return;
    }
}

} // namespace vx
