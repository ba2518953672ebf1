#pragma once

#include "format/view_colors.h"

#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

namespace vx {

// The palettes (kPalettes, the gradient accents, the default primary colour) are in
// format/view_colors.h, shared with the views' colour functions.
inline constexpr int kThemeCount = 2 * kPaletteCount * kColoursPerPalette;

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
