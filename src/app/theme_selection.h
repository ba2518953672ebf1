#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

namespace vx {

// The three palettes of six primary colours (ARGB), in order: standard, pastel, gradient.
inline constexpr int kPaletteCount = 3;
inline constexpr int kColoursPerPalette = 6;
inline constexpr int kThemeCount = 2 * kPaletteCount * kColoursPerPalette;
extern const std::array<std::array<quint32, kColoursPerPalette>, kPaletteCount> kPalettes;
// Start and end of each gradient colour.
extern const std::array<quint32, kColoursPerPalette> kGradientFirstAccents;
extern const std::array<quint32, kColoursPerPalette> kGradientSecondAccents;
inline constexpr quint32 kDefaultPrimaryColor = 0xFFB3376C;

// The colours a theme is built from: first accent, second accent, primary colour.
struct ThemeColours
{
    quint32 firstAccent;
    quint32 secondAccent;
    quint32 primary;
    bool dark;
};

// The theme at `index` (0..35): index = dark + 2 * (6 * palette + colour).
ThemeColours themeColours(int index);

// The start theme from the settings document: "primaryColor" picks the colour (one in no palette
// counts as the default), "theme" 0/1 picks light/dark, absent or -1 follows the system.
int startThemeIndex(const std::optional<nlohmann::ordered_json> &settings, bool systemIsDark);

} // namespace vx
