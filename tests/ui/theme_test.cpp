/*
 * Checks how a theme is chosen by index, what colours the built themes hold, and how the shared
 * theme object switches between them. Even indices are light and odd ones dark, so a light theme
 * and its dark twin are neighbours. Index functions turn a brightness or colour choice into a new
 * index; the theme object then takes that index and serves the colours. That object is one
 * instance used by several tests here, so those tests put it back to index 0 at the end.
 */
#include "format/theme_index.h"
#include "ui/elements/theme.h"
#include "ui/elements/theme_data.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {

// Brightness changes just the lowest bit of the index, while a colour picks a new pair and keeps
// that bit. A colour found in no theme gives 36 or 37, just past the list, so the brightness
// survives there too.
TEST(ThemeIndex, ChangesOfBrightnessAndColour)
{
    struct Case
    {
        const char *name;
        int current;
        int value;
        bool systemDark;
        int index;
    };
    // The value is -1 to follow the system, 0 for light and 1 for dark; the system's setting
    // matters for -1 alone.
    const Case brightness[] = {
        { "follow a dark system from light", 12, -1, true, 13 },
        { "follow a light system from dark", 13, -1, false, 12 },
        { "light from dark", 13, 0, true, 12 },
        { "dark from light", 30, 1, false, 31 },
        { "dark stays dark", 31, 1, false, 31 },
        { "outside the list keeps its colour part", 36, 1, false, 37 },
    };
    for (const Case &c : brightness)
        EXPECT_EQ(themeIndexAfterBrightness(c.current, c.value, c.systemDark), c.index) << c.name;

    struct ColourCase
    {
        const char *name;
        int current;
        quint32 colour;
        int index;
    };
    // A palette takes 12 indices, two per colour. The third colour of palette 1 in dark is 12 + 2
    // * 2 + 1 = 17, and the fourth of palette 2 in light is 24 + 3 * 2 = 30.
    const ColourCase colours[] = {
        { "muted third colour keeps dark", 1, 0xFF486B67, 17 },
        { "gradient fourth colour, light", 0, 0xFF4C70AD, 30 },
        { "first colour from a gradient dark theme", 31, 0xFFB3376C, 1 },
        { "unknown colour, light: outside the list", 4, 0xFF123456, 36 },
        { "unknown colour, dark: outside the list", 5, 0xFF123456, 37 },
        { "back into the list from outside", 37, 0xFF832737, 9 },
    };
    for (const ColourCase &c : colours)
        EXPECT_EQ(themeIndexAfterPrimaryColor(c.current, c.colour), c.index) << c.name;
}

TEST(ThemeData, ListOrderAndGradientThemes)
{
    const std::vector<ThemeData> list = buildThemeList();
    // Stops the test on a wrong size, since the loop and the lookups below index the list
    // directly.
    ASSERT_EQ(int(list.size()), kThemeListSize);
    for (int i = 0; i < kThemeListSize; ++i) {
        EXPECT_EQ(list[i].scheme.dark, i % 2 == 1) << i;
        // Only palette 2 (indices 24 to 35) paints gradients.
        EXPECT_EQ(list[i].gradient, i >= 24) << i;
    }
    // 31 is the dark twin of 30: 24 + 3 * 2 + 1. The scheme's onSecondary and onTertiary carry the
    // two ends of the gradient, beside the theme's own accent.
    const ThemeData &darkGradient = list[31];
    EXPECT_EQ(darkGradient.primaryColor, 0xFF4C70ADu);
    EXPECT_EQ(darkGradient.scheme.onSecondary, 0xFF3FABC5u);
    EXPECT_EQ(darkGradient.scheme.onTertiary, 0xFF593595u);
    // A flat theme's "gradient" is its accent at both ends.
    EXPECT_EQ(list[17].scheme.onSecondary, 0xFF486B67u);
    EXPECT_EQ(list[17].scheme.onTertiary, 0xFF486B67u);
}

TEST(ThemeData, LightAndDarkColours)
{
    const quint32 accent = 0xFFB3376C;
    const ThemeData light = buildLightTheme(accent, accent, accent);
    const ThemeData dark = buildDarkTheme(accent, accent, accent);
    struct Case
    {
        const char *name;
        quint32 light;
        quint32 dark;
        quint32 expectedLight;
        quint32 expectedDark;
    };
    // Opacities land in the alpha byte, rounded: 40 % of 255 is 102 (0x66), 30 % is 76.5 and
    // becomes 0x4D. Blends go channel by channel: the red of the light background is 255 - 5 % of
    // (255 - 179) = 251.2, so 0xFB.
    const Case cases[] = {
        // White 5 % toward the accent; 0xFF303030 10 % toward it.
        { "background", light.scheme.background, dark.scheme.background, 0xFFFBF5F8, 0xFF3D3136 },
        { "scaffold background", light.scaffoldBackground, dark.scaffoldBackground, 0xFFF9F9F9,
          0xFF040404 },
        { "dialog background", light.dialogBackground, dark.dialogBackground, 0xFFE0E0E0,
          0xFF151515 },
        { "on-surface", light.scheme.onSurface, dark.scheme.onSurface, 0xFF000000, 0xFFFFFFFF },
        { "on-error", light.scheme.onError, dark.scheme.onError, 0xFFFFFFFF, 0xFF000000 },
        { "icons at 40 %", light.icon, dark.icon, 0x66000000, 0x66FFFFFF },
        { "switch track at 20 %", light.switchTrack, dark.switchTrack, 0x33000000, 0x33FFFFFF },
        { "secondary-variant", light.scheme.secondaryVariant, dark.scheme.secondaryVariant,
          0xFF018786, 0xFF03DAC6 },
        { "inverse surface: accent at 30 %", light.scheme.inverseSurface,
          dark.scheme.inverseSurface, 0x4DB3376C, 0x4DB3376C },
        // The accent 30 % toward white, at 50 %.
        { "selection", light.selectionBackground, dark.selectionBackground, 0x80CA7398,
          0x80CA7398 },
        { "body-medium text", light.textTheme[int(TextRole::bodyMedium)].color,
          dark.textTheme[int(TextRole::bodyMedium)].color, 0x80000000, 0x80FFFFFF },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.light, c.expectedLight) << c.name << " (light)";
        EXPECT_EQ(c.dark, c.expectedDark) << c.name << " (dark)";
    }
    EXPECT_EQ(light.primaryTextTheme[int(TextRole::headlineMedium)].weight, 500);
    EXPECT_EQ(light.textTheme[int(TextRole::titleMedium)].letterSpacing, 0.1);
    EXPECT_EQ(light.primaryTextTheme[int(TextRole::labelLarge)].color, 0xFFFFFFFFu);
}

// An index past the list is kept as it is, so that the brightness bit can still be read from it,
// but the colours shown are those of the theme given to start().
TEST(ThemeSwitcher, IndexOutsideTheListShowsTheStartTheme)
{
    Theme &theme = *Theme::instance();
    theme.start(13);
    // Attached after start(), so the count at the end covers the setThemeIndex() calls alone.
    QSignalSpy changed(&theme, &Theme::changed);
    // 13 is dark and the colour is in no theme, hence 37.
    theme.setThemeIndex(themeIndexAfterPrimaryColor(theme.themeIndex(), 0xFF010203));
    EXPECT_EQ(theme.themeIndex(), 37);
    EXPECT_EQ(theme.current(), buildThemeList()[13]);
    EXPECT_EQ(theme.primaryColor(), QColor::fromRgba(0xFFAD5F77u).toRgb());
    theme.setThemeIndex(30);
    EXPECT_TRUE(theme.gradient());
    EXPECT_FALSE(theme.dark());
    EXPECT_EQ(theme.gradientStart(), QColor::fromRgba(0xFF3FABC5));
    theme.setThemeIndex(30);
    // The two signals come from the changes to 37 and to 30.
    EXPECT_EQ(changed.count(), 2) << "setting the same index again notifies nobody";
    theme.start(0);
}

// Colours the theme tables leave open stand out by at least 4.5:1 in every theme: the tick on
// the accent-filled agree box, and the frame of a dark theme's toast against the surfaces a
// toast lies over.
TEST(ThemeContrast, TickAndDarkToastFrameStandOut)
{
    // Blends a translucent colour onto an opaque one and returns an opaque result, because the
    // contrast has to be measured on the colour that is finally seen. Black at 50 % over white
    // gives 0.5 in each channel.
    const auto over = [](const QColor &top, const QColor &below) {
        const double a = top.alphaF();
        return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a),
                                top.greenF() * a + below.greenF() * (1 - a),
                                top.blueF() * a + below.blueF() * (1 - a));
    };
    Theme *theme = Theme::instance();
    for (int index = 0; index < theme->count(); ++index) {
        theme->setThemeIndex(index);
        EXPECT_GE(Theme::contrastRatio(over(theme->checkMark(), theme->primaryColor()),
                                       theme->primaryColor()),
                  4.5)
            << "tick, theme " << index;
        if (!theme->dark())
            continue;
        // The toast may lie over the bare page, the scheme's background on that page, a dialog, or
        // the background at 80 % opacity. Translucent ones are flattened onto the page first, and
        // the frame is then blended onto the result.
        const QColor page = theme->scaffoldBackground();
        for (const QColor &surface :
             { page, over(theme->colorScheme().background(), page), theme->dialogBackground(),
               over(theme->withOpacity(theme->colorScheme().background(), 0.8), page) })
            EXPECT_GE(Theme::contrastRatio(over(theme->toastFrame(), surface), surface), 4.5)
                << "toast frame on " << surface.name().toStdString() << ", theme " << index;
    }
    theme->start(0);
    // The largest possible ratio: (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_DOUBLE_EQ(Theme::contrastRatio(Qt::black, Qt::white), 21);
}

} // namespace vx
