#include "app/theme_selection.h"

#include "format/theme_index.h"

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
    const PalettePosition position = findInPalettes(wanted).value_or(PalettePosition {});
    const int dark = (theme && *theme != -1) ? (*theme == 0 ? 0 : 1) : (systemIsDark ? 1 : 0);
    return themeIndexOf(position, dark == 1);
}

} // namespace vx
