#include "app/window_background.h"

#include "ui/elements/theme.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace vx {

namespace {

void setBackground(QWindow *window, const QColor &color)
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    // The main window's visual is the screen's 24-bit true-colour one: the pixel is its RGB.
    const quint32 pixel
        = quint32(color.red()) << 16 | quint32(color.green()) << 8 | quint32(color.blue());
    xcb_change_window_attributes(x11->connection(), xcb_window_t(window->winId()),
                                 XCB_CW_BACK_PIXEL, &pixel);
    xcb_flush(x11->connection());
}

} // namespace

void followThemeBackground(QQuickWindow *window)
{
    if (!window || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return;
    const QPointer<QQuickWindow> target(window);
    const auto apply = [target] {
        if (target)
            setBackground(target, Theme::instance()->scaffoldBackground());
    };
    apply();
    QObject::connect(Theme::instance(), &Theme::changed, window, apply);
}

} // namespace vx
