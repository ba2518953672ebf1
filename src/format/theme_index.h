#pragma once

#include <QtGlobal>

#include <optional>

// The theme index: position in the list of 36 themes, dark + 2 * (6 * palette + colour).

namespace vx {

inline constexpr int kThemeListSize = 36;

struct PalettePosition
{
    int palette = 0;
    int colour = 0;

    bool operator==(const PalettePosition &other) const = default;
};

// The first palette holding `argb` and its position there; none when no palette holds it.
std::optional<PalettePosition> findInPalettes(quint32 argb);

inline int themeIndexOf(PalettePosition position, bool dark)
{
    return (dark ? 1 : 0) + 2 * (6 * position.palette + position.colour);
}

// The index after "theme" became `value` (0 light, 1 dark, -1 the system's brightness): the
// dark bit is replaced, the colour stays.
int themeIndexAfterBrightness(int current, int value, bool systemIsDark);

// The index after "primaryColor" became `argb`. A colour of no palette gives 36 or 37, outside
// the list: the switcher then shows its fallback theme until a palette colour is chosen.
int themeIndexAfterPrimaryColor(int current, quint32 argb);

} // namespace vx
