/*
 * Gives QML and C++ the colours, fonts and flags of the theme in use. Theme holds the list and an
 * index, and its getters for theme data go through current() at each call, so a switch needs only
 * a new index and the changed signal. Packed colour numbers become QColor through toColor on the
 * way out. Text styles and colour roles leave as small value types that copy their part of the
 * data, so a holder of one keeps the old theme's values until it reads the property again.
 */
#pragma once

#include "services/theme_switcher.h"
#include "ui/elements/theme_data.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <vector>

// Forward declarations are enough, as the header only names pointers to the engines.
class QQmlEngine;
class QJSEngine;

namespace vx {

// Reads the number as 0xAARRGGBB and keeps the alpha byte: 0x80FF0000 is red with alpha 128. The
// QColor constructor that takes the same number would ignore the alpha and give an opaque red.
inline QColor toColor(quint32 argb)
{
    return QColor::fromRgba(argb);
}

// One text style of the type scale: `font` and `color`.
class TextStyle
{
    // A gadget has no signals, so its properties are CONSTANT: a TextStyle does not change once it
    // is built. Views get new styles by reading the theme's property again after changed.
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    Q_PROPERTY(QFont font READ font CONSTANT)
    Q_PROPERTY(QColor color READ color CONSTANT)
public:
    // QML value types have to be default constructible; this one holds default data until a real
    // style is assigned.
    TextStyle() = default;
    // Takes the data by value and moves it in, so a temporary handed over is not copied a second
    // time.
    explicit TextStyle(TextStyleData data)
        : _data(std::move(data))
    {
    }
    // Builds a new QFont from the stored data at each call, with the size rounded to whole pixels.
    QFont font() const;
    QColor color() const { return toColor(_data.color); }
    // Compares the stored data and not the fonts built from it: sizes 14.1 and 14.2 both draw at
    // 14 pixels, yet the styles are unequal.
    bool operator==(const TextStyle &other) const = default;

private:
    // The style's own copy, so it stays valid whatever the theme does later.
    TextStyleData _data;
};

// The styles of the type scale by role: `Theme.textTheme.titleMedium.font`.
class TextTheme
{
    // The properties cannot notify for the same reason as in TextStyle; a switch of theme replaces
    // the whole TextTheme.
    Q_GADGET
    QML_VALUE_TYPE(textTheme)
    Q_PROPERTY(vx::TextStyle displaySmall READ displaySmall CONSTANT)
    Q_PROPERTY(vx::TextStyle headlineMedium READ headlineMedium CONSTANT)
    Q_PROPERTY(vx::TextStyle headlineSmall READ headlineSmall CONSTANT)
    Q_PROPERTY(vx::TextStyle titleLarge READ titleLarge CONSTANT)
    Q_PROPERTY(vx::TextStyle titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(vx::TextStyle titleSmall READ titleSmall CONSTANT)
    Q_PROPERTY(vx::TextStyle bodyLarge READ bodyLarge CONSTANT)
    Q_PROPERTY(vx::TextStyle bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(vx::TextStyle bodySmall READ bodySmall CONSTANT)
    Q_PROPERTY(vx::TextStyle labelSmall READ labelSmall CONSTANT)
    Q_PROPERTY(vx::TextStyle labelLarge READ labelLarge CONSTANT)
public:
    TextTheme() = default;
    // Explicit, so theme data does not turn into a QML value by accident.
    explicit TextTheme(TextThemeData data)
        : _data(std::move(data))
    {
    }
    // This getter and those after it only name a role; style() does the lookup for them. A new
    // role needs an enumerator, a getter and a property.
    TextStyle displaySmall() const { return style(TextRole::displaySmall); }
    TextStyle headlineMedium() const { return style(TextRole::headlineMedium); }
    TextStyle headlineSmall() const { return style(TextRole::headlineSmall); }
    TextStyle titleLarge() const { return style(TextRole::titleLarge); }
    TextStyle titleMedium() const { return style(TextRole::titleMedium); }
    TextStyle titleSmall() const { return style(TextRole::titleSmall); }
    TextStyle bodyLarge() const { return style(TextRole::bodyLarge); }
    TextStyle bodyMedium() const { return style(TextRole::bodyMedium); }
    TextStyle bodySmall() const { return style(TextRole::bodySmall); }
    TextStyle labelSmall() const { return style(TextRole::labelSmall); }
    TextStyle labelLarge() const { return style(TextRole::labelLarge); }
    // Uses the enumerator's number as the index, so the order of the roles in TextRole has to
    // match the order of the entries in the data. Changing one without the other would give views
    // the wrong style with no compile error. The result is a copy made at each call.
    TextStyle style(TextRole role) const { return TextStyle(_data[static_cast<int>(role)]); }
    bool operator==(const TextTheme &other) const = default;

private:
    // A full copy of the scale, so reading a single style through Theme first copies all the
    // styles.
    TextThemeData _data;
};

// The colour-scheme roles: `Theme.colorScheme.onSurface`.
class ColorSchemeValue
{
    // A snapshot of the scheme with one getter for each colour role; the fields stay packed
    // numbers and are converted when read.
    Q_GADGET
    QML_VALUE_TYPE(colorScheme)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary READ onSecondary CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor onError READ onError CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor onBackground READ onBackground CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer CONSTANT)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer CONSTANT)
    Q_PROPERTY(QColor tertiary READ tertiary CONSTANT)
    Q_PROPERTY(QColor onTertiary READ onTertiary CONSTANT)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant CONSTANT)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface CONSTANT)
    Q_PROPERTY(QColor surfaceTint READ surfaceTint CONSTANT)
    Q_PROPERTY(QColor primaryVariant READ primaryVariant CONSTANT)
    Q_PROPERTY(QColor secondaryVariant READ secondaryVariant CONSTANT)
public:
    // Needed by the QML type system, as for the text types.
    ColorSchemeValue() = default;
    explicit ColorSchemeValue(ColorScheme data)
        : _data(data)
    {
    }
    // The getters map a field to the property of the same name and change nothing else, so a wrong
    // colour on the screen comes from the theme data or from the role the view has chosen.
    QColor primary() const { return toColor(_data.primary); }
    QColor onPrimary() const { return toColor(_data.onPrimary); }
    QColor secondary() const { return toColor(_data.secondary); }
    QColor onSecondary() const { return toColor(_data.onSecondary); }
    QColor error() const { return toColor(_data.error); }
    QColor onError() const { return toColor(_data.onError); }
    QColor background() const { return toColor(_data.background); }
    QColor onBackground() const { return toColor(_data.onBackground); }
    QColor surface() const { return toColor(_data.surface); }
    QColor onSurface() const { return toColor(_data.onSurface); }
    QColor primaryContainer() const { return toColor(_data.primaryContainer); }
    QColor secondaryContainer() const { return toColor(_data.secondaryContainer); }
    QColor tertiary() const { return toColor(_data.tertiary); }
    QColor onTertiary() const { return toColor(_data.onTertiary); }
    QColor surfaceVariant() const { return toColor(_data.surfaceVariant); }
    QColor inverseSurface() const { return toColor(_data.inverseSurface); }
    QColor surfaceTint() const { return toColor(_data.surfaceTint); }
    QColor primaryVariant() const { return toColor(_data.primaryVariant); }
    QColor secondaryVariant() const { return toColor(_data.secondaryVariant); }
    // Compares all fields of the scheme, including those without a getter here, such as dark.
    bool operator==(const ColorSchemeValue &other) const = default;

private:
    ColorScheme _data;
};

// The theme in use, for every view: the 36 themes, the index of the one shown and the fallback
// shown for an index outside the list. One instance for the process; QML sees it as `Theme`.
class Theme : public QObject, public ThemeSwitcher
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int index READ themeIndex WRITE setThemeIndex NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    // Gradient themes paint the gradient where others paint the accent.
    Q_PROPERTY(bool gradient READ gradient NOTIFY changed)
    Q_PROPERTY(QColor gradientStart READ gradientStart NOTIFY changed)
    Q_PROPERTY(QColor gradientEnd READ gradientEnd NOTIFY changed)
    Q_PROPERTY(vx::ColorSchemeValue colorScheme READ colorScheme NOTIFY changed)
    Q_PROPERTY(vx::TextTheme textTheme READ textTheme NOTIFY changed)
    Q_PROPERTY(vx::TextTheme primaryTextTheme READ primaryTextTheme NOTIFY changed)
    Q_PROPERTY(double dialogRadius READ dialogRadius CONSTANT)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY changed)
    Q_PROPERTY(QColor darkPrimaryColor READ darkPrimaryColor NOTIFY changed)
    Q_PROPERTY(QColor lightPrimaryColor READ lightPrimaryColor NOTIFY changed)
    Q_PROPERTY(QColor scaffoldBackground READ scaffoldBackground NOTIFY changed)
    Q_PROPERTY(QColor dialogBackground READ dialogBackground NOTIFY changed)
    Q_PROPERTY(QColor dialogShadow READ dialogShadow NOTIFY changed)
    Q_PROPERTY(QColor buttonBackground READ buttonBackground NOTIFY changed)
    Q_PROPERTY(QColor buttonPressedBackground READ buttonPressedBackground NOTIFY changed)
    Q_PROPERTY(QColor buttonDisabledBackground READ buttonDisabledBackground NOTIFY changed)
    Q_PROPERTY(QColor buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QColor buttonDisabledText READ buttonDisabledText NOTIFY changed)
    Q_PROPERTY(QColor switchThumb READ switchThumb NOTIFY changed)
    Q_PROPERTY(QColor switchTrack READ switchTrack NOTIFY changed)
    Q_PROPERTY(QColor sliderActive READ sliderActive NOTIFY changed)
    Q_PROPERTY(QColor selectionHandle READ selectionHandle NOTIFY changed)
    Q_PROPERTY(QColor selectionBackground READ selectionBackground NOTIFY changed)
    Q_PROPERTY(QColor hintText READ hintText NOTIFY changed)
    Q_PROPERTY(QColor fieldBorderFocused READ fieldBorderFocused NOTIFY changed)
    Q_PROPERTY(QColor fieldBorder READ fieldBorder NOTIFY changed)
    Q_PROPERTY(QColor icon READ icon NOTIFY changed)
    Q_PROPERTY(QColor iconOnPrimary READ iconOnPrimary NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    Q_PROPERTY(QColor disabled READ disabled NOTIFY changed)
    Q_PROPERTY(QColor highlight READ highlight NOTIFY changed)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
    Q_PROPERTY(QColor navigationBackground READ navigationBackground NOTIFY changed)
    Q_PROPERTY(QColor navigationSelected READ navigationSelected NOTIFY changed)
    Q_PROPERTY(QColor navigationUnselected READ navigationUnselected NOTIFY changed)
    Q_PROPERTY(QColor snackBackground READ snackBackground NOTIFY changed)
    Q_PROPERTY(QColor snackAction READ snackAction NOTIFY changed)
    Q_PROPERTY(QColor snackText READ snackText NOTIFY changed)
    // Colours the theme tables leave open, chosen for a contrast of at least 4.5:1 against what
    // they sit on: the tick on the accent-filled box, the frame of a toast in a dark theme (none
    // in a light one), and the keyboard focus ring on the page.
    Q_PROPERTY(QColor checkMark READ checkMark NOTIFY changed)
    Q_PROPERTY(QColor toastFrame READ toastFrame NOTIFY changed)
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY changed)
public:
    // The object made by instance() is never deleted, so the destructor does not run for it.
    ~Theme() override;

    // The process-wide theme, made on first use.
    static Theme *instance();
    // QML's singleton factory: the process-wide theme, owned by C++.
    static Theme *create(QQmlEngine *, QJSEngine *);

    // Shows the theme at `index` and keeps it as the fallback.
    void start(int index);

    // Returns the index that was asked for, which may lie outside the list; it does not tell
    // whether the fallback is being shown.
    int themeIndex() const override { return _index; }
    // Does nothing for the index already set. Any other value is stored and announced, in range or
    // not, and the fallback stays as it was.
    void setThemeIndex(int index) override;

    // The reference points into _themes or to _fallback. start() may overwrite _fallback, so
    // callers should read what they need and not keep the reference across a switch.
    const ThemeData &current() const;
    // Converted to int so that the range tests compare signed numbers; against an unsigned size,
    // an index of -1 would turn into a huge value.
    int count() const { return int(_themes.size()); }

    // Comes from the flag in the scheme and is not worked out from the colours; toastFrame depends
    // on it.
    bool dark() const { return current().scheme.dark; }
    bool gradient() const { return current().gradient; }
    // The gradient has no fields of its own: it starts at the scheme's onSecondary and ends at its
    // onTertiary. Changing either role in a theme's data therefore changes the gradient too.
    QColor gradientStart() const { return toColor(current().scheme.onSecondary); }
    QColor gradientEnd() const { return toColor(current().scheme.onTertiary); }
    // Copies the scheme at each read, so a C++ caller that needs several roles does better to keep
    // one copy for the task.
    ColorSchemeValue colorScheme() const { return ColorSchemeValue(current().scheme); }
    TextTheme textTheme() const { return TextTheme(current().textTheme); }
    // A second scale, held apart from textTheme in the data, so a change to one does not reach the
    // other.
    TextTheme primaryTextTheme() const { return TextTheme(current().primaryTextTheme); }
    double dialogRadius() const { return current().dialogRadius; }
    // This getter and the plain ones below convert one field of the current theme; a colour that
    // needs a rule of its own, such as checkMark, stands at the end of the group.
    QColor primaryColor() const { return toColor(current().primaryColor); }
    QColor darkPrimaryColor() const { return toColor(current().darkPrimaryColor); }
    QColor lightPrimaryColor() const { return toColor(current().lightPrimaryColor); }
    QColor scaffoldBackground() const { return toColor(current().scaffoldBackground); }
    QColor dialogBackground() const { return toColor(current().dialogBackground); }
    QColor dialogShadow() const { return toColor(current().dialogShadow); }
    QColor buttonBackground() const { return toColor(current().buttonBackground); }
    QColor buttonPressedBackground() const { return toColor(current().buttonPressedBackground); }
    QColor buttonDisabledBackground() const { return toColor(current().buttonDisabledBackground); }
    QColor buttonText() const { return toColor(current().buttonText); }
    QColor buttonDisabledText() const { return toColor(current().buttonDisabledText); }
    QColor switchThumb() const { return toColor(current().switchThumb); }
    QColor switchTrack() const { return toColor(current().switchTrack); }
    QColor sliderActive() const { return toColor(current().sliderActive); }
    QColor selectionHandle() const { return toColor(current().selectionHandle); }
    QColor selectionBackground() const { return toColor(current().selectionBackground); }
    QColor hintText() const { return toColor(current().hintText); }
    QColor fieldBorderFocused() const { return toColor(current().fieldBorderFocused); }
    QColor fieldBorder() const { return toColor(current().fieldBorder); }
    QColor icon() const { return toColor(current().icon); }
    QColor iconOnPrimary() const { return toColor(current().iconOnPrimary); }
    QColor divider() const { return toColor(current().divider); }
    QColor disabled() const { return toColor(current().disabled); }
    QColor highlight() const { return toColor(current().highlight); }
    QColor shadow() const { return toColor(current().shadow); }
    QColor navigationBackground() const { return toColor(current().navigationBackground); }
    QColor navigationSelected() const { return toColor(current().navigationSelected); }
    QColor navigationUnselected() const { return toColor(current().navigationUnselected); }
    QColor snackBackground() const { return toColor(current().snackBackground); }
    QColor snackAction() const { return toColor(current().snackAction); }
    QColor snackText() const { return toColor(current().snackText); }
    // Worked out from the accent and not stored, so it follows each theme. The hardest background
    // has a luminance of about 0.18, where black and white both reach about 4.6:1; an opaque
    // accent thus gets at least 4.5:1.
    QColor checkMark() const { return onColor(primaryColor()); }
    QColor toastFrame() const;
    // Borrows the scheme's onSurface role, so its contrast depends on the theme data and is not
    // computed here.
    QColor focusRing() const { return colorScheme().onSurface(); }

    // The WCAG contrast ratio of two opaque colours, 1 to 21.
    static double contrastRatio(const QColor &a, const QColor &b);
    // Black or white, whichever stands out more on `background`.
    static QColor onColor(const QColor &background);

    // `color` at `opacity` (0 to 1), for views that need a shade of a theme colour.
    Q_INVOKABLE QColor withOpacity(const QColor &color, double opacity) const;

Q_SIGNALS:
    // One signal for all the properties that can change, so a single emit makes QML read each
    // bound one again. It must come after _index and _fallback are set, because bindings read them
    // while it is being emitted.
    void changed();

private:
    // Only through instance(): QML would make a second theme of a public default constructor.
    Theme();

    // Must be declared before _fallback: members are initialised in this order, and _fallback
    // copies the first entry. The list must not be empty for the same reason.
    std::vector<ThemeData> _themes;
    // A copy and not an index, so there is a theme to show whatever _index holds.
    ThemeData _fallback;
    // Starts at the first theme, the same one _fallback begins with, so views can read the theme
    // before start() is called.
    int _index = 0;
};

} // namespace vx
