#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <vector>

// The values of one theme, as plain ARGB colours and text styles; `Theme` hands them to QML.

namespace vx {

// The colour-scheme roles the views name.
struct ColorScheme
{
    quint32 primary = 0;
    quint32 onPrimary = 0;
    quint32 secondary = 0;
    quint32 onSecondary = 0;
    quint32 error = 0;
    quint32 onError = 0;
    quint32 background = 0;
    quint32 onBackground = 0;
    quint32 surface = 0;
    quint32 onSurface = 0;
    quint32 primaryContainer = 0;
    quint32 secondaryContainer = 0;
    quint32 tertiary = 0;
    quint32 onTertiary = 0;
    quint32 surfaceVariant = 0;
    quint32 inverseSurface = 0;
    quint32 surfaceTint = 0;
    quint32 primaryVariant = 0;
    quint32 secondaryVariant = 0;
    bool dark = false;

    bool operator==(const ColorScheme &other) const = default;
};

// The roles of the type scale.
enum class TextRole {
    displaySmall,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelSmall,
    labelLarge,
};
inline constexpr int kTextRoleCount = 11;

struct TextStyleData
{
    QString family;
    double pixelSize = 14;
    int weight = 400;
    double letterSpacing = 0;
    quint32 color = 0xFF000000;

    bool operator==(const TextStyleData &other) const = default;
};

using TextThemeData = std::array<TextStyleData, kTextRoleCount>;

struct ThemeData
{
    ColorScheme scheme;
    // The accent; also the indicator and the floating button background.
    quint32 primaryColor = 0;
    quint32 darkPrimaryColor = 0;
    quint32 lightPrimaryColor = 0;
    quint32 scaffoldBackground = 0;
    quint32 dialogBackground = 0;
    quint32 dialogShadow = 0;
    double dialogRadius = 16;
    // Accent buttons: background (normal, pressed, disabled) and label (normal, disabled).
    quint32 buttonBackground = 0;
    quint32 buttonPressedBackground = 0;
    quint32 buttonDisabledBackground = 0;
    quint32 buttonText = 0;
    quint32 buttonDisabledText = 0;
    quint32 switchThumb = 0;
    quint32 switchTrack = 0;
    quint32 sliderActive = 0;
    quint32 selectionHandle = 0;
    quint32 selectionBackground = 0;
    quint32 hintText = 0;
    quint32 fieldBorderFocused = 0;
    quint32 fieldBorder = 0;
    quint32 icon = 0;
    quint32 iconOnPrimary = 0;
    quint32 divider = 0;
    quint32 disabled = 0;
    quint32 highlight = 0;
    quint32 shadow = 0;
    quint32 navigationBackground = 0;
    quint32 navigationSelected = 0;
    quint32 navigationUnselected = 0;
    quint32 snackBackground = 0;
    quint32 snackAction = 0;
    quint32 snackText = 0;
    TextThemeData textTheme;
    TextThemeData primaryTextTheme;
    // Painted in place of the accent by gradient themes, top left to bottom right.
    bool gradient = false;

    bool operator==(const ThemeData &other) const = default;
};

// Each channel (alpha included) moved `fraction` of the way from `from` to `to`, rounded.
quint32 mixColors(quint32 from, quint32 to, double fraction);

// The common part of the light and dark themes; `dark` picks the base.
ThemeData buildMainTheme(bool dark, quint32 gradientStart, quint32 gradientEnd, quint32 accent);
ThemeData buildLightTheme(quint32 gradientStart, quint32 gradientEnd, quint32 accent);
ThemeData buildDarkTheme(quint32 gradientStart, quint32 gradientEnd, quint32 accent);

// The 36 themes: light at 2 * (6 * palette + colour), dark at the next position.
std::vector<ThemeData> buildThemeList();

} // namespace vx
