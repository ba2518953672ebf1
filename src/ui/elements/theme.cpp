/*
 * Chooses one entry of the theme list and derives colours from it. start and setThemeIndex store
 * an index and emit changed, and current turns the index into data whenever it is asked. Only
 * start moves the fallback, so a later index outside the list brings back the theme of the last
 * valid start, or the first theme.
 */
#include "ui/elements/theme.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace vx {

QFont TextStyle::font() const
{
    QFont font(_data.family);
    // A font's pixel size must be above zero; a size of 0.3 rounds to 0 and is raised to 1.
    font.setPixelSize(qMax(1, qRound(_data.pixelSize)));
    font.setWeight(QFont::Weight(_data.weight));
    if (_data.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, _data.letterSpacing);
    return font;
}

Theme::Theme()
    : _themes(buildThemeList())
    , _fallback(_themes.front())
{
}

Theme::~Theme() = default;

Theme *Theme::instance()
{
    // Lives until the process ends: views may read it while the engine goes down.
    static Theme *theme = new Theme;
    return theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    Theme *theme = instance();
    // Without this the QML engine could delete an object that C++ code still uses.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::start(int index)
{
    if (index >= 0 && index < count())
        _fallback = _themes[index];
    // Stored even when outside the list; current then shows the fallback.
    _index = index;
    Q_EMIT changed();
}

void Theme::setThemeIndex(int index)
{
    if (index == _index)
        return;
    _index = index;
    Q_EMIT changed();
}

const ThemeData &Theme::current() const
{
    return _index >= 0 && _index < count() ? _themes[_index] : _fallback;
}

namespace {

double relativeLuminance(const QColor &color)
{
    // Undoes the sRGB transfer curve, as luminance adds up only in linear light. Alpha plays no
    // part.
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

} // namespace

double Theme::contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // White on black gives 1.05 / 0.05 = 21; equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Theme::onColor(const QColor &background)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

QColor Theme::toastFrame() const
{
    // A dark toast (black at 50 %) vanishes on the dark backgrounds; a light grey frame keeps
    // its edge. The light theme's toast stands out by itself.
    return dark() ? QColor(0xBD, 0xBD, 0xBD) : QColor(Qt::transparent);
}

QColor Theme::withOpacity(const QColor &color, double opacity) const
{
    QColor shade = color;
    // Replaces the colour's own alpha; it does not multiply the two.
    shade.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return shade;
}

} // namespace vx
