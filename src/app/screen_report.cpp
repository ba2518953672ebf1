#include "app/screen_report.h"

#include "router/navigator.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>
#include <cstdio>

namespace vx {

namespace {

void appendItems(const QQuickItem *item, QString &line)
{
    if (!item->isVisible() || !item->isEnabled() || item->opacity() <= 0)
        return;
    if (const QString name = item->objectName(); !name.isEmpty()) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        line += QStringLiteral(" %1=%2,%3")
                    .arg(name)
                    .arg(std::lround(centre.x()))
                    .arg(std::lround(centre.y()));
    }
    for (const QQuickItem *child : item->childItems())
        appendItems(child, line);
}

// The named item that holds the keyboard focus: the focused item or its nearest named
// ancestor.
QString focusName(const QQuickWindow *window)
{
    for (const QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem()) {
        if (!item->objectName().isEmpty())
            return item->objectName();
    }
    return QStringLiteral("none");
}

} // namespace

QString screenReportLine(QQuickWindow *window, const QString &route, const QString &panelRoute)
{
    QString line = QStringLiteral("screen %1 window=%2 focus=%3")
                       .arg(route)
                       .arg(window->winId())
                       .arg(focusName(window));
    if (!panelRoute.isEmpty())
        line += QStringLiteral(" panel=") + panelRoute;
    appendItems(window->contentItem(), line);
    return line;
}

void reportScreens(QQuickWindow *window, const Navigator *navigator, const Navigator *panel)
{
    QPointer<const Navigator> source(navigator);
    QPointer<const Navigator> right(panel);
    auto last = std::make_shared<QString>();
    // A focus change that draws nothing (an item without a focus ring) still gets its report.
    QObject::connect(window, &QQuickWindow::activeFocusItemChanged, window,
                     [window] { window->update(); });
    // Run where the scene is handed to the renderer: laid out, and with the window's thread
    // waiting (so the items may be read from the render thread).
    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [window, source, right, last] {
            const QString line
                = screenReportLine(window, source ? source->currentRoute() : QString(),
                                   right ? right->currentRoute() : QString());
            if (line == *last)
                return;
            *last = line;
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        },
        Qt::DirectConnection);
}

} // namespace vx
