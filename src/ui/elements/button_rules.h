#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vx {

// What the text buttons read of the theme.
struct ButtonTheme
{
    QColor primary;
    QColor lightPrimary;
    // The primary icon theme's colour (Cancel).
    QColor primaryIcon;
    bool gradient = false;
};

// The three text buttons: `ColoredButton` (on its coloured box), `ColoredNonAccentButton`
// (outlined) and `CancelButton` (text only).
enum class TextButtonKind { accent, nonAccent, cancel };

// How a text button looks and whether it takes presses.
class TextButtonLook
{
    Q_GADGET
    QML_VALUE_TYPE(textButtonLook)
    Q_PROPERTY(bool enabled MEMBER enabled CONSTANT)
    Q_PROPERTY(bool busy MEMBER busy CONSTANT)
    Q_PROPERTY(bool pressable MEMBER pressable CONSTANT)
    Q_PROPERTY(QColor foreground MEMBER foreground CONSTANT)
    Q_PROPERTY(bool box MEMBER box CONSTANT)
    Q_PROPERTY(bool gradientBox MEMBER gradientBox CONSTANT)
    Q_PROPERTY(QColor boxColor MEMBER boxColor CONSTANT)
    Q_PROPERTY(double boxOpacity MEMBER boxOpacity CONSTANT)
    Q_PROPERTY(bool outline MEMBER outline CONSTANT)
    Q_PROPERTY(QColor outlineColor MEMBER outlineColor CONSTANT)
public:
    // A text and a press handler.
    bool enabled = false;
    // No text: the load indicator stands in for the label.
    bool busy = false;
    // A press reaches the handler: there is one and the button is not busy.
    bool pressable = false;
    QColor foreground;
    // The coloured box under an accent button (radius 24): the theme's gradient at `boxOpacity`,
    // or `boxColor` (its opacity already applied).
    bool box = false;
    bool gradientBox = false;
    QColor boxColor;
    double boxOpacity = 1;
    // The outline of the non-accent button: radius 25, 1.5 wide.
    bool outline = false;
    QColor outlineColor;

    bool operator==(const TextButtonLook &other) const = default;
};

// 1 for an enabled button, 0.2 otherwise.
double foregroundOpacity(bool enabled);
// 0.2 for a disabled button; for an enabled one 0 when its background is fully transparent, else 1.
double backgroundOpacity(bool enabled, const std::optional<QColor> &background);
TextButtonLook textButtonLook(TextButtonKind kind, const QString &text, bool hasHandler,
                              const std::optional<QColor> &background, const ButtonTheme &theme);

// The icon button's body takes the gradient in a gradient theme when its background is the
// primary colour itself.
bool toolbarButtonGradient(const std::optional<QColor> &background, const ButtonTheme &theme);

// The rules for QML: `ButtonRules.look(kind, text, hasHandler, colour, Theme.primaryColor,
// Theme.lightPrimaryColor, Theme.iconOnPrimary, Theme.gradient)` with kind 0 accent, 1 non-accent,
// 2 cancel and an undefined colour for none. The theme's values are arguments, so a binding
// follows a change of theme.
class ButtonRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ButtonRules(QObject *parent = nullptr);

    // A colour from QML: none for undefined or null.
    static std::optional<QColor> optionalColor(const QVariant &value);

    Q_INVOKABLE static vx::TextButtonLook look(int kind, const QString &text, bool hasHandler,
                                               const QVariant &background, const QColor &primary,
                                               const QColor &lightPrimary,
                                               const QColor &primaryIcon, bool gradient);
    Q_INVOKABLE static bool toolbarGradient(const QVariant &background, const QColor &primary,
                                            bool gradient);
};

} // namespace vx
