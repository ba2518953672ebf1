/*
 * Builds the full colour and text values of the app's themes from accent colours. buildThemeList
 * walks the palettes and, for each colour, calls the light builder and then the dark one. Both
 * start from buildMainTheme, which fills what follows from the black or white base and the accent,
 * and then set the scheme roles it leaves at zero. Nothing is kept between calls. A theme carries
 * no index, so its position in the list is what tells palette and colour.
 */
#include "ui/elements/theme_data.h"

#include "format/view_colors.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

constexpr quint32 kBlack = 0xFF000000;
constexpr quint32 kWhite = 0xFFFFFFFF;
// The type scale's family; the display style's too (no second family is packaged).
const QString kFamily = QStringLiteral("Noto Sans");

quint32 at(quint32 color, double opacity)
{
    return withOpacity(color, opacity);
}

TextStyleData style(double size, int weight, quint32 color, double spacing = 0)
{
    return { kFamily, size, weight, spacing, color };
}

// Dimmed roles use fg at half opacity rather than a second colour, so one argument serves both
// themes. A role left out here would keep the TextStyleData defaults: an empty family and black
// text that ignores fg.
TextThemeData textTheme(quint32 fg)
{
    TextThemeData t;
    const auto set = [&t](TextRole role, TextStyleData s) {
        // The enum value is the array index and operator[] does not check it, so TextRole must run
        // on from 0 and kTextRoleCount must grow with it.
        t[static_cast<int>(role)] = std::move(s);
    };
    set(TextRole::displaySmall, style(40, 400, fg));
    set(TextRole::headlineMedium, style(25, 400, fg));
    set(TextRole::headlineSmall, style(20, 400, at(fg, 0.5)));
    set(TextRole::titleLarge, style(18, 400, at(fg, 0.5)));
    set(TextRole::titleMedium, style(14, 400, fg, 0.1));
    set(TextRole::titleSmall, style(14, 400, at(fg, 0.5), 0.1));
    set(TextRole::bodyLarge, style(16, 400, fg));
    set(TextRole::bodyMedium, style(16, 400, at(fg, 0.5)));
    set(TextRole::bodySmall, style(12, 400, at(fg, 0.5)));
    set(TextRole::labelSmall, style(10, 400, at(fg, 0.5), 0.1));
    // The toolkit's own label style.
    set(TextRole::labelLarge, style(14, 500, fg, 0.1));
    return t;
}

// Mostly weight 500 where textTheme uses 400. labelLarge ignores fg and stays white in both
// themes.
TextThemeData primaryTextTheme(quint32 fg)
{
    TextThemeData t;
    const auto set = [&t](TextRole role, TextStyleData s) {
        t[static_cast<int>(role)] = std::move(s);
    };
    set(TextRole::displaySmall, style(40, 400, fg));
    set(TextRole::headlineMedium, style(25, 500, fg));
    // The toolkit's own headline style.
    set(TextRole::headlineSmall, style(24, 400, fg));
    set(TextRole::titleLarge, style(18, 500, fg));
    set(TextRole::titleMedium, style(14, 500, fg));
    set(TextRole::titleSmall, style(14, 500, at(fg, 0.5)));
    set(TextRole::bodyLarge, style(16, 500, fg));
    set(TextRole::bodyMedium, style(16, 500, at(fg, 0.5)));
    set(TextRole::bodySmall, style(12, 500, fg));
    set(TextRole::labelSmall, style(10, 500, fg, 0.3));
    set(TextRole::labelLarge, style(16, 400, kWhite));
    return t;
}

} // namespace

// Works on one byte at a time so that no channel carries into its neighbour. From 0xE0 to 0xFF at
// 0.8 gives 224 + 31 * 0.8 = 248.8, rounded to 249 (0xF9).
quint32 mixColors(quint32 from, quint32 to, double fraction)
{
    quint32 result = 0;
    for (const int shift : { 24, 16, 8, 0 }) {
        const double a = (from >> shift) & 0xFF;
        const double b = (to >> shift) & 0xFF;
        // The mask wraps rather than clamps: 256 would become 0, so fraction has to stay within 0
        // to 1.
        const auto mixed = quint32(std::lround(a + (b - a) * fraction)) & 0xFF;
        result |= mixed << shift;
    }
    return result;
}

// Not complete by itself: ten scheme roles, surface and background among them, stay 0 (fully
// transparent) until buildLightTheme or buildDarkTheme sets them. dialogRadius keeps its default.
ThemeData buildMainTheme(bool dark, quint32 gradientStart, quint32 gradientEnd, quint32 accent)
{
    // The dark theme mirrors black and white and has its own grey.
    const quint32 fg = dark ? kWhite : kBlack;
    const quint32 bg = dark ? kBlack : kWhite;
    const quint32 grey = dark ? 0xFF151515 : 0xFFE0E0E0;

    ThemeData t;
    t.primaryColor = accent;
    t.darkPrimaryColor = kBlack;
    t.lightPrimaryColor = kWhite;
    t.scaffoldBackground = mixColors(grey, bg, 0.8);
    t.dialogBackground = grey;
    t.dialogShadow = at(kBlack, 0.9);
    t.buttonBackground = accent;
    t.buttonPressedBackground = at(accent, 0.8);
    t.buttonDisabledBackground = at(accent, 0.2);
    t.buttonText = kWhite;
    t.buttonDisabledText = at(kWhite, 0.2);
    t.switchThumb = accent;
    t.switchTrack = at(fg, 0.2);
    t.sliderActive = accent;
    t.selectionHandle = accent;
    // Mixed before the opacity is applied, because mixColors moves alpha too and would pull a
    // translucent accent back towards opaque.
    t.selectionBackground = at(mixColors(accent, kWhite, 0.3), 0.5);
    t.hintText = at(fg, 0.5);
    t.fieldBorderFocused = at(fg, 0.2);
    t.fieldBorder = at(fg, 0.5);
    t.icon = at(fg, 0.4);
    t.iconOnPrimary = fg;
    t.divider = at(fg, 0.1);
    t.disabled = at(fg, 0.2);
    t.highlight = at(fg, 0.1);
    // Shadows stay dark in both themes.
    t.shadow = at(kBlack, 0.25);
    t.navigationBackground = grey;
    t.navigationSelected = fg;
    t.navigationUnselected = at(fg, 0.4);
    t.snackBackground = bg;
    t.snackAction = accent;
    t.snackText = at(fg, 0.5);
    t.textTheme = textTheme(fg);
    t.primaryTextTheme = primaryTextTheme(fg);

    ColorScheme &s = t.scheme;
    s.primary = at(kBlack, 0.5);
    s.onPrimary = at(kBlack, 0.4);
    s.secondary = at(kWhite, 0.5);
    // The gradient's ends travel in onSecondary and onTertiary; outside the gradient palette,
    // buildThemeList passes the accent as both.
    s.onSecondary = gradientStart;
    s.error = 0xFFDE3C5A;
    s.tertiary = 0xFF808080;
    s.onTertiary = gradientEnd;
    s.inverseSurface = at(accent, 0.3);
    s.primaryVariant = 0xFF3700B3;
    s.dark = dark;

    const auto &gradient = kPalettes[kGradientPalette];
    // Decided by the accent's value alone, so an accent equal to one in the gradient palette sets
    // the flag whichever palette it came from.
    t.gradient = std::find(gradient.begin(), gradient.end(), accent) != gradient.end();
    return t;
}

ThemeData buildLightTheme(quint32 gradientStart, quint32 gradientEnd, quint32 accent)
{
    ThemeData t = buildMainTheme(false, gradientStart, gradientEnd, accent);
    ColorScheme &s = t.scheme;
    s.onError = kWhite;
    s.background = mixColors(kWhite, accent, 0.05);
    s.onBackground = 0x0C000000;
    s.surface = at(kWhite, 0.4);
    s.onSurface = kBlack;
    s.primaryContainer = kWhite;
    s.secondaryContainer = kBlack;
    s.surfaceVariant = at(kWhite, 0.5);
    s.surfaceTint = at(kWhite, 0.6);
    s.secondaryVariant = 0xFF018786;
    return t;
}

// Has to set the same ten roles as buildLightTheme; one missing here would stay transparent in
// dark themes only.
ThemeData buildDarkTheme(quint32 gradientStart, quint32 gradientEnd, quint32 accent)
{
    ThemeData t = buildMainTheme(true, gradientStart, gradientEnd, accent);
    ColorScheme &s = t.scheme;
    s.onError = kBlack;
    s.background = mixColors(0xFF303030, accent, 0.1);
    s.onBackground = 0x33000000;
    s.surface = at(kBlack, 0.4);
    s.onSurface = kWhite;
    s.primaryContainer = kBlack;
    s.secondaryContainer = kWhite;
    s.surfaceVariant = at(kBlack, 0.5);
    s.surfaceTint = at(kBlack, 0.6);
    s.secondaryVariant = 0xFF03DAC6;
    return t;
}

std::vector<ThemeData> buildThemeList()
{
    std::vector<ThemeData> list;
    list.reserve(2 * kPaletteCount * kColoursPerPalette);
    for (int p = 0; p < kPaletteCount; ++p) {
        for (int k = 0; k < kColoursPerPalette; ++k) {
            const quint32 accent = kPalettes[p][k];
            const bool gradient = p == kGradientPalette;
            const quint32 start = gradient ? kGradientFirstAccents[k] : accent;
            const quint32 end = gradient ? kGradientSecondAccents[k] : accent;
            // Light goes before dark and no colour is skipped: palette 1, colour 2 lands at 2 * (6
            // * 1 + 2) = 16 and 17. Another order would shift the indexes.
            list.push_back(buildLightTheme(start, end, accent));
            list.push_back(buildDarkTheme(start, end, accent));
        }
    }
    return list;
}

} // namespace vx
