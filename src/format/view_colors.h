#pragma once

#include "model/wire_enums.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <optional>

// Colours of the views (32-bit ARGB), the delivery marks of messages and the wheel-scroll step.
// Pure functions: the screens draw what they describe.

namespace vx {

// The three palettes of six primary colours, in order: standard, pastel, gradient.
inline constexpr int kPaletteCount = 3;
inline constexpr int kColoursPerPalette = 6;
inline constexpr int kGradientPalette = 2;
extern const std::array<std::array<quint32, kColoursPerPalette>, kPaletteCount> kPalettes;
// Start and end of each colour of the gradient palette.
extern const std::array<quint32, kColoursPerPalette> kGradientFirstAccents;
extern const std::array<quint32, kColoursPerPalette> kGradientSecondAccents;
inline constexpr quint32 kDefaultPrimaryColor = 0xFFB3376C;

// What the colour functions read of the theme in force.
struct ViewTheme
{
    quint32 primary = kDefaultPrimaryColor;
    quint32 lightPrimary = kDefaultPrimaryColor;
    quint32 iconColor = 0xFF000000;
    // The colour scheme's foreground on its secondary and tertiary colours; a scheme without a
    // tertiary colour uses the secondary one's.
    quint32 onSecondary = 0xFFFFFFFF;
    std::optional<quint32> onTertiary;

    bool operator==(const ViewTheme &other) const = default;
};

// A linear gradient from the top-left corner (stop 0) to the bottom-right corner (stop 1).
struct LinearGradient
{
    quint32 start;
    quint32 end;

    bool operator==(const LinearGradient &other) const = default;
};

// The colour with its alpha replaced by `opacity` (0 transparent to 1 opaque, clamped).
quint32 withOpacity(quint32 color, double opacity);

// True when the theme's primary colour is one of the gradient palette.
bool isGradientTheme(const ViewTheme &theme);
// The fill of gradient themes; callers use plain colours when isGradientTheme is false.
LinearGradient getLinearGradient(const ViewTheme &theme, double opacity = 1.0);

// The small texts of own messages are white at 50 %; others keep their style's colour (none).
std::optional<quint32> retrieveMessageSubtextColor(std::optional<bool> isOwnMessage);

// Each of red, green and blue moved by `fraction` from start to end, rounded half away from zero
// and kept to its low 8 bits; always opaque.
quint32 getColorTranslate(quint32 start, quint32 end, double fraction);

// The delivery mark of a message: an SVG asset drawn `height` high in `tint`; an empty mark
// (no asset, height 0) takes no room.
struct DeliveryMark
{
    QString asset;
    std::optional<quint32> tint;
    double height = 0;

    bool isEmpty() const { return asset.isEmpty(); }
    bool operator==(const DeliveryMark &other) const = default;
};

// `color` is the bubble's colour when the mark sits on one; READ then takes the theme's light
// primary colour, never `color` itself.
DeliveryMark retrieveDeliveryIcon(const ViewTheme &theme, std::optional<MessageStatus> status,
                                  std::optional<quint32> color = std::nullopt,
                                  double iconSize = 12);

// What a scroll position reports: where it is, its extent and which way the user scrolls.
enum class ScrollDirection { idle, towardsLarger, towardsSmaller };

struct ScrollPosition
{
    double offset = 0;
    double minExtent = 0;
    double maxExtent = 0;
    ScrollDirection direction = ScrollDirection::idle;
};

// Logical pixels added to each wheel step.
inline constexpr double kScrollAcceleration = 40;

// The offset to jump to (without animation) when the position reports a change: 40 further in
// the user's direction, kept within the extent; none while paused or when the user is not
// scrolling. The jump itself reports an idle position, so each step is lengthened once.
std::optional<double> speedUpScrolling(const ScrollPosition &position,
                                       const std::function<bool()> &isPaused);

} // namespace vx
