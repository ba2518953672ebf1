/*
 * Decides how text buttons and the icon button look from their text, handler, background and theme
 * colours. For a text button the state flags are worked out first, alike for the three kinds, and
 * then the parts its kind draws are filled in; the others keep their defaults. The QML methods
 * convert their arguments and keep no state, so a result depends on the arguments alone.
 */
#include "ui/elements/button_rules.h"

#include <algorithm>

namespace vx {

namespace {

QColor withAlpha(QColor color, double opacity)
{
    // Replaces the colour's own alpha rather than multiplying it.
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

double foregroundOpacity(bool enabled)
{
    return enabled ? 1 : 0.2;
}

double backgroundOpacity(bool enabled, const std::optional<QColor> &background)
{
    if (!enabled)
        return 0.2;
    // The result later replaces the background's alpha, so without the 0 a `transparent`
    // background would be painted as solid black.
    return background && background->rgba() == 0 ? 0 : 1;
}

TextButtonLook textButtonLook(TextButtonKind kind, const QString &text, bool hasHandler,
                              const std::optional<QColor> &background, const ButtonTheme &theme)
{
    TextButtonLook look;
    look.enabled = !text.isEmpty() && hasHandler;
    look.busy = text.isEmpty();
    // A busy button takes no presses: the work it started is still running.
    look.pressable = hasHandler && !look.busy;
    switch (kind) {
    case TextButtonKind::accent: {
        look.foreground = withAlpha(theme.lightPrimary, foregroundOpacity(look.enabled));
        look.box = true;
        look.boxOpacity = backgroundOpacity(look.enabled, background);
        // Compares ARGB values, so the primary colour passed explicitly gets the gradient just as
        // no background does.
        look.gradientBox
            = theme.gradient && (!background || background->rgba() == theme.primary.rgba());
        look.boxColor = withAlpha(background.value_or(theme.primary), look.boxOpacity);
        break;
    }
    case TextButtonKind::nonAccent:
        look.foreground = theme.primary;
        look.outline = true;
        look.outlineColor = theme.primary;
        break;
    case TextButtonKind::cancel:
        look.foreground = theme.primaryIcon;
        break;
    }
    return look;
}

bool toolbarButtonGradient(const std::optional<QColor> &background, const ButtonTheme &theme)
{
    // Unlike the accent button, no background means no gradient here.
    return theme.gradient && background && background->rgba() == theme.primary.rgba();
}

ButtonRules::ButtonRules(QObject *parent)
    : QObject(parent)
{
}

std::optional<QColor> ButtonRules::optionalColor(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QString)
        return QColor(value.toString());
    return value.value<QColor>();
}

TextButtonLook ButtonRules::look(int kind, const QString &text, bool hasHandler,
                                 const QVariant &background, const QColor &primary,
                                 const QColor &lightPrimary, const QColor &primaryIcon,
                                 bool gradient)
{
    // The clamp keeps the cast within the declared kinds: -1 becomes accent and 7 becomes cancel.
    return textButtonLook(static_cast<TextButtonKind>(std::clamp(kind, 0, 2)), text, hasHandler,
                          optionalColor(background),
                          { primary, lightPrimary, primaryIcon, gradient });
}

bool ButtonRules::toolbarGradient(const QVariant &background, const QColor &primary, bool gradient)
{
    return toolbarButtonGradient(optionalColor(background), { primary, {}, {}, gradient });
}

} // namespace vx
