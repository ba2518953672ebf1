#include "app/theme_selection.h"

namespace vx {

ThemeColours themeColours(int index)
{
    const int colourIndex = (index / 2) % (kPaletteCount * kColoursPerPalette);
    const int palette = colourIndex / kColoursPerPalette;
    const int colour = colourIndex % kColoursPerPalette;
    const quint32 primary = kPalettes[palette][colour];
    const bool gradient = palette == kGradientPalette;
    return { gradient ? kGradientFirstAccents[colour] : primary,
             gradient ? kGradientSecondAccents[colour] : primary, primary, index % 2 == 1 };
}

int startThemeIndex(const std::optional<nlohmann::ordered_json> &settings, bool systemIsDark)
{
    quint32 wanted = kDefaultPrimaryColor;
    std::optional<int> theme;
    if (settings && settings->is_object()) {
        auto colour = settings->find("primaryColor");
        if (colour != settings->end() && colour->is_number_integer())
            wanted = static_cast<quint32>(colour->get<qint64>());
        auto brightness = settings->find("theme");
        if (brightness != settings->end() && brightness->is_number_integer())
            theme = brightness->get<int>();
    }
    int palette = 0;
    int colour = 0;
    for (int p = 0; p < kPaletteCount; ++p) {
        bool found = false;
        for (int c = 0; c < kColoursPerPalette; ++c) {
            if (kPalettes[p][c] == wanted) {
                palette = p;
                colour = c;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    const int dark = (theme && *theme != -1) ? (*theme == 0 ? 0 : 1) : (systemIsDark ? 1 : 0);
    return dark + 2 * (kColoursPerPalette * palette + colour);
}

} // namespace vx
