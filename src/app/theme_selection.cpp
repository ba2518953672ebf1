#include "app/theme_selection.h"

namespace vx {

const std::array<std::array<quint32, kColoursPerPalette>, kPaletteCount> kPalettes { {
    { 0xFFB3376C, 0xFFAD5D30, 0xFF436134, 0xFF00637B, 0xFF832737, 0xFF423880 },
    { 0xFFAD5F77, 0xFFCC8061, 0xFF486B67, 0xFF4D5A74, 0xFF714950, 0xFF825996 },
    { 0xFFB8287A, 0xFFC54B42, 0xFF3E8160, 0xFF4C70AD, 0xFF9A2E2E, 0xFF752689 },
} };
const std::array<quint32, kColoursPerPalette> kGradientFirstAccents { 0xFFDA1B6D, 0xFFDE753A,
                                                                      0xFF67A34A, 0xFF3FABC5,
                                                                      0xFFDB2F2F, 0xFF6826AA };
const std::array<quint32, kColoursPerPalette> kGradientSecondAccents { 0xFF963687, 0xFFAC204A,
                                                                       0xFF155F76, 0xFF593595,
                                                                       0xFF592E2E, 0xFF832669 };

ThemeColours themeColours(int index)
{
    const int colourIndex = (index / 2) % (kPaletteCount * kColoursPerPalette);
    const int palette = colourIndex / kColoursPerPalette;
    const int colour = colourIndex % kColoursPerPalette;
    const quint32 primary = kPalettes[palette][colour];
    const bool gradient = palette == 2;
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
