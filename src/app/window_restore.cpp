/*
 * Turns the stored layout into a size, an optional position and a maximised flag, and applies them
 * to the window. computeWindowPlacement() works only on the rectangles it is given, while
 * restoreWindow() collects these from the live screens and carries out the result. The size is
 * fitted first to the window's present screen and again to the screen the restored corner falls
 * on. Fields that are missing or not numeric lead to the minimum size or to no position, not to an
 * error.
 */
#include "app/window_restore.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace vx {

namespace {

std::optional<double> number(const nlohmann::ordered_json &doc, const char *key)
{
    // A value of another type, such as the text "800", counts as missing, so callers test one
    // condition only.
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

// The size, no larger than the area (an area smaller than the window's minimum still leaves
// the minimum, which the window keeps).
QSizeF fitted(QSizeF size, const QRectF &area)
{
    // Without a usable area there is nothing to fit to, and the size stays as it is.
    if (area.isEmpty())
        return size;
    // On an area 1280 wide, 1600 becomes max(1280, 550) = 1280; on one 500 wide it becomes
    // max(500, 550) = 550. The inner min keeps a size already below the minimum from being
    // enlarged.
    return {
        std::max(std::min(size.width(), area.width()), std::min(kMinWindowWidth, size.width())),
        std::max(std::min(size.height(), area.height()), std::min(kMinWindowHeight, size.height()))
    };
}

} // namespace

QSizeF getLayoutWinSize(const std::optional<nlohmann::ordered_json> &layout)
{
    if (!layout || !layout->is_object())
        return { kMinWindowWidth, kMinWindowHeight };
    const auto width = number(*layout, "windowWidth");
    const auto height = number(*layout, "windowHeight");
    // The two go together: a width without a height is dropped as well.
    if (!width || !height)
        return { kMinWindowWidth, kMinWindowHeight };
    return { std::max(*width, kMinWindowWidth), std::max(*height, kMinWindowHeight) };
}

WindowPlacement computeWindowPlacement(const std::optional<nlohmann::ordered_json> &layout,
                                       const std::vector<ScreenInfo> &screens,
                                       std::optional<ScreenInfo> current)
{
    WindowPlacement placement;
    placement.size = getLayoutWinSize(layout);
    if (current)
        placement.size = fitted(placement.size, current->area());
    // The early returns here and below give the fitted size only: position stays unset and
    // maximized stays false.
    if (!layout || !layout->is_object())
        return placement;
    const auto left = number(*layout, "windowLeft");
    const auto top = number(*layout, "windowTop");
    if (!left || !top || screens.empty() || !current)
        return placement;
    double totalWidth = 0;
    for (const ScreenInfo &screen : screens)
        totalWidth += screen.frame.width();
    // Stored in logical pixels, as Qt places windows: no scale factor applies.
    double x = std::max(*left, 0.0);
    double y = std::max(*top, 0.0);
    // With two screens 1920 wide the total is 3840, so a stored x of 4000 becomes 4000 - 1920 =
    // 2080.
    if (x > totalWidth)
        x -= current->frame.width();
    if (y > current->frame.height())
        y -= current->frame.height();
    // The screen whose area holds the window's top left corner, else the window's screen.
    QRectF area = current->area();
    for (const ScreenInfo &screen : screens) {
        if (screen.area().contains(QPointF(x, y))) {
            area = screen.area();
            break;
        }
    }
    // The first fit knew only the current screen. This one can shrink the size further but never
    // restores what the first took away.
    placement.size = fitted(placement.size, area);
    // The left and top edges stay on the area even when the window is larger than it.
    x = std::max(area.left(), std::min(x, area.right() - placement.size.width()));
    // On an area from 0 to 1040, a window 800 high stored at y = 700 moves to min(700, 240) = 240.
    // At a height of 1200 the inner value is -160, and the outer max brings it back to 0.
    y = std::max(area.top(), std::min(y, area.bottom() - placement.size.height()));
    placement.position = QPointF(x, y);
    auto maximized = layout->find("windowMaximized");
    placement.maximized
        = maximized != layout->end() && maximized->is_boolean() && maximized->get<bool>();
    return placement;
}

void restoreWindow(QWindow *window, const std::optional<nlohmann::ordered_json> &layout)
{
    window->setTitle(QStringLiteral("Vantrelux"));
#ifdef Q_OS_LINUX
    window->setIcon(QIcon(QStringLiteral(":/Vantrelux/Elements/logo.svg")));
#endif
    std::vector<ScreenInfo> screens;
    for (QScreen *screen : QGuiApplication::screens())
        screens.push_back({ screen->geometry(), screen->availableGeometry() });
    std::optional<ScreenInfo> current;
    // A window without a screen leaves `current` empty, so its size is not fitted and its position
    // not restored.
    if (QScreen *screen = window->screen())
        current = ScreenInfo { screen->geometry(), screen->availableGeometry() };
    const WindowPlacement placement = computeWindowPlacement(layout, screens, current);
    if (placement.position)
        window->setPosition(placement.position->toPoint());
    window->show();
    window->setMinimumSize(
        QSize(static_cast<int>(kMinWindowWidth), static_cast<int>(kMinWindowHeight)));
    // The plain size is applied before the maximised state, since a later resize would act on a
    // maximised window.
    window->resize(placement.size.toSize());
    if (placement.maximized)
        window->showMaximized();
    else
        window->showNormal();
}

} // namespace vx
