/*
 * Checks how the start-up theme is chosen from optional stored settings and the desktop's dark
 * mode, and which colours a theme index gives. The first test runs a table of cases through
 * startThemeIndex; the second asks themeColours for both ends of the range, so together they pin
 * one numbering.
 */
#include "app/theme_selection.h"

#include <gtest/gtest.h>

namespace vx {

TEST(ThemeSelection, StartIndexFromSettingsAndSystem)
{
    using J = nlohmann::ordered_json;
    struct Case
    {
        const char *name;
        std::optional<J> settings;
        bool systemDark;
        int index;
    };
    // Each colour has two neighbouring indexes, the even one light and the odd one dark: 19 is 2 *
    // 9 + 1, the tenth colour in dark. A stored theme of 0 or 1 wins over systemDark; -1 or no
    // settings falls back to it.
    const Case cases[] = {
        { "pastel colour, dark", J { { "primaryColor", 0xFF4D5A74 }, { "theme", 1 } }, false, 19 },
        { "no settings, dark desktop", std::nullopt, true, 1 },
        { "no settings, light desktop", std::nullopt, false, 0 },
        { "theme -1 follows the system", J { { "theme", -1 } }, true, 1 },
        { "unknown colour is the default", J { { "primaryColor", 0xFF000000 }, { "theme", 0 } },
          true, 0 },
        { "last gradient colour, dark", J { { "primaryColor", 0xFF752689 }, { "theme", 1 } }, false,
          35 },
        { "explicit light beats dark desktop", J { { "primaryColor", 0xFFAD5D30 }, { "theme", 0 } },
          true, 2 },
        { "colour of wrong type is ignored", J { { "primaryColor", "red" } }, false, 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(startThemeIndex(c.settings, c.systemDark), c.index) << c.name;
}

TEST(ThemeSelection, ThemeColoursFollowTheIndex)
{
    const ThemeColours first = themeColours(0);
    EXPECT_EQ(first.primary, 0xFFB3376Cu);
    EXPECT_FALSE(first.dark);
    EXPECT_EQ(first.firstAccent, first.primary);
    const ThemeColours last = themeColours(kThemeCount - 1);
    EXPECT_EQ(last.primary, 0xFF752689u);
    EXPECT_TRUE(last.dark);
    EXPECT_EQ(last.firstAccent, 0xFF6826AAu);
    EXPECT_EQ(last.secondAccent, 0xFF832669u);
}

} // namespace vx
