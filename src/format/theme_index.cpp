/*
 * Maps between palette colours and theme indexes, where the lowest bit holds the brightness and
 * the rest the colour, so either can change alone.
 */
#include "format/theme_index.h"

#include "format/view_colors.h"

namespace vx {

std::optional<PalettePosition> findInPalettes(quint32 argb)
{
    for (int p = 0; p < kPaletteCount; ++p)
        for (int c = 0; c < kColoursPerPalette; ++c)
            if (kPalettes[p][c] == argb)
                return PalettePosition { p, c };
    return std::nullopt;
}

int themeIndexAfterBrightness(int current, int value, bool systemIsDark)
{
    const int dark = value > -1 ? (value == 0 ? 0 : 1) : (systemIsDark ? 1 : 0);
    // A negative index has no meaning; the floor keeps the colour part of it anyway.
    const int darkBit = ((current % 2) + 2) % 2;
    return current - darkBit + dark;
}

int themeIndexAfterPrimaryColor(int current, quint32 argb)
{
    const int darkBit = ((current % 2) + 2) % 2;
    const std::optional<PalettePosition> position = findInPalettes(argb);
    // From index 5, which is dark, the colour 0xFFC54B42 at palette 2, position 1 gives 6 * 2 + 1
    // = 13 and the new index 27.
    const int colour = position ? kColoursPerPalette * position->palette + position->colour
                                : kPaletteCount * kColoursPerPalette;
    return 2 * colour + darkBit;
}

} // namespace vx
