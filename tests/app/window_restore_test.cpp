/*
 * Checks computeWindowPlacement against a table of saved layouts, each paired with a set of
 * screens and the current one. Every row is independent: the loop at the end passes its layout and
 * screens to the function and compares the size, position and maximised flag that come back. Read
 * together, the rows fix how the results depend on each other: the size is settled first, and the
 * position is then limited so that a window of that size fits the screen.
 */
#include "app/window_restore.h"

#include <gtest/gtest.h>

namespace vx {

TEST(WindowRestore, PlacementFromLayout)
{
    using J = nlohmann::ordered_json;
    // The second screen starts where the first ends, at x 1920, and is lower, so a test can tell
    // which of the two limited a window.
    const std::vector<ScreenInfo> twoScreens { { QRectF(0, 0, 1920, 1080) },
                                               { QRectF(1920, 0, 1280, 1024) } };
    const ScreenInfo first { QRectF(0, 0, 1920, 1080) };
    // A screen of scale 2 seen in logical pixels.
    const ScreenInfo scaled { QRectF(0, 0, 1000, 800) };
    // The same with a panel of 40 along its top.
    const ScreenInfo panel { QRectF(0, 0, 1000, 800), QRectF(0, 40, 1000, 760) };
    struct Case
    {
        const char *name;
        // A list of key and value pairs becomes a JSON object, even with one pair; nullopt stands
        // for no saved layout at all.
        std::optional<J> layout;
        std::vector<ScreenInfo> screens;
        // Not always the screen that limits the window: in the row sticking out of the second
        // screen this is the first one, yet the stored left of 3000 selects the second. Its right
        // edge is 3200 and its bottom 1024, so an 800 by 600 window ends up at 3200 - 800 = 2400
        // and 1024 - 600 = 424.
        std::optional<ScreenInfo> current;
        QSizeF size;
        // nullopt means no position is given: the layout lacks one of the two coordinates, or
        // there are no screens to place the window on.
        std::optional<QPointF> position;
        bool maximized;
    };
    const Case cases[] = {
        { "no layout", std::nullopt, twoScreens, first, { 550, 570 }, std::nullopt, false },
        { "size only, clamped",
          J { { "windowWidth", 400 }, { "windowHeight", 900 } },
          twoScreens,
          first,
          { 550, 900 },
          std::nullopt,
          false },
        { "one size key",
          J { { "windowWidth", 800 } },
          twoScreens,
          first,
          { 550, 570 },
          std::nullopt,
          false },
        { "maximised ignored without position",
          J { { "windowMaximized", true } },
          twoScreens,
          first,
          { 550, 570 },
          std::nullopt,
          false },
        { "only left",
          J { { "windowLeft", 10 } },
          twoScreens,
          first,
          { 550, 570 },
          std::nullopt,
          false },
        { "full layout",
          J { { "windowWidth", 800.5 },
              { "windowHeight", 600 },
              { "windowLeft", 100 },
              { "windowTop", 50 },
              { "windowMaximized", true } },
          twoScreens,
          first,
          { 800.5, 600 },
          QPointF(100, 50),
          true },
        { "negative position counts as 0",
          J { { "windowLeft", -30 }, { "windowTop", -1 } },
          twoScreens,
          first,
          { 550, 570 },
          QPointF(0, 0),
          false },
        { "beyond all screens and below the screen: moved onto it",
          J { { "windowLeft", 8000 }, { "windowTop", 2000 } },
          { scaled },
          scaled,
          { 550, 570 },
          QPointF(450, 230),
          false },
        { "a size stored at twice the scale fits the available area",
          J { { "windowWidth", 2000 },
              { "windowHeight", 1600 },
              { "windowLeft", 0 },
              { "windowTop", 0 } },
          { panel },
          panel,
          { 1000, 760 },
          QPointF(0, 40),
          false },
        { "too large without a position",
          J { { "windowWidth", 2000 }, { "windowHeight", 1600 } },
          { panel },
          panel,
          { 1000, 760 },
          std::nullopt,
          false },
        { "sticking out of the second screen: moved in",
          J { { "windowWidth", 800 },
              { "windowHeight", 600 },
              { "windowLeft", 3000 },
              { "windowTop", 900 } },
          twoScreens,
          first,
          { 800, 600 },
          QPointF(2400, 424),
          false },
        { "logical pixels are kept on a scaled screen",
          J { { "windowLeft", 300 }, { "windowTop", 200 } },
          { scaled },
          scaled,
          { 550, 570 },
          QPointF(300, 200),
          false },
        { "no screens",
          J { { "windowLeft", 5 }, { "windowTop", 5 } },
          {},
          std::nullopt,
          { 550, 570 },
          std::nullopt,
          false },
        { "maximised must be true",
          J { { "windowLeft", 5 }, { "windowTop", 5 }, { "windowMaximized", 1 } },
          twoScreens,
          first,
          { 550, 570 },
          QPointF(5, 5),
          false },
    };
    for (const Case &c : cases) {
        const WindowPlacement p = computeWindowPlacement(c.layout, c.screens, c.current);
        // EXPECT rather than ASSERT, so one failing row doesn't hide the others; the name tells
        // which row it was.
        EXPECT_EQ(p.size, c.size) << c.name;
        EXPECT_EQ(p.position, c.position) << c.name;
        EXPECT_EQ(p.maximized, c.maximized) << c.name;
    }
}

} // namespace vx
