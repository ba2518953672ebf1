#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

class QWindow;

namespace vx {

inline constexpr double kMinWindowWidth = 550;
inline constexpr double kMinWindowHeight = 570;

// 550 x 570 unless the layout has both "windowWidth" and "windowHeight"; never smaller.
QSizeF getLayoutWinSize(const std::optional<nlohmann::ordered_json> &layout);

// A screen's frame in logical pixels (Qt's window coordinates, whatever the screen's scale), and
// the part of it that windows may take (without panels and docks); empty: the whole frame.
struct ScreenInfo
{
    QRectF frame;
    QRectF available;

    QRectF area() const { return available.isEmpty() ? frame : available; }
};

struct WindowPlacement
{
    QSizeF size;
    std::optional<QPointF> position; // none: where the window manager puts it
    bool maximized = false;
};

// Where and how big the window opens, from the stored layout, every screen and the screen that
// holds the window. Without screen information the position is not restored. The result fits
// the available area of the screen it lands on: a size stored at another scale factor or for a
// larger screen shrinks to it, and a window that would stick out is moved in, so that its title
// bar can always be reached.
WindowPlacement computeWindowPlacement(const std::optional<nlohmann::ordered_json> &layout,
                                       const std::vector<ScreenInfo> &screens,
                                       std::optional<ScreenInfo> current);

// Titles (and on Linux gives the logo as icon), positions, shows, sizes and maximises the window.
void restoreWindow(QWindow *window, const std::optional<nlohmann::ordered_json> &layout);

} // namespace vx
