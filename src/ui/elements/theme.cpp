#include "ui/elements/theme.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace vx {

QFont TextStyle::font() const
{
    QFont font(_data.family);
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
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::start(int index)
{
    if (index >= 0 && index < count())
        _fallback = _themes[index];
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

QColor Theme::withOpacity(const QColor &color, double opacity) const
{
    QColor shade = color;
    shade.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return shade;
}

} // namespace vx
