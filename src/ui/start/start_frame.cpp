/*
 * Computes each measure from its arguments alone, with lower limits that keep most of them usable
 * in small windows.
 */
#include "ui/start/start_frame.h"

#include <algorithm>

namespace vx {

double StartFrame::availableRightWidth(double windowWidth, double panelWidth)
{
    return std::max(550.0, windowWidth - panelWidth);
}

double StartFrame::substrateTop(double height, bool hasHeader)
{
    return hasHeader ? std::max(height * 0.1, 10.0) : 60.0;
}

double StartFrame::substrateWidth(double rightWidth)
{
    // The minimum is about 468.2, so it applies to right panels narrower than about 585.
    return std::max(rightWidth * 0.8, 515 / 1.1);
}

double StartFrame::footerHeight(double rightWidth, double pictureHeight)
{
    return rightWidth > 979 ? rightWidth * 157 / 979 : pictureHeight;
}

double StartFrame::contentPadding(double windowWidth)
{
    // At 1000 the padding is 320 on each side, leaving 360.
    return (windowWidth - 460) / 2 + 50;
}

double StartFrame::logoRowTop(double height)
{
    return std::max(height * 0.12, 10.0);
}

double StartFrame::pictureTop(double height)
{
    return height > 570 ? height * 0.12 : height * 0.1;
}

} // namespace vx
