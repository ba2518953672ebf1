/*
 * Computes the colours, delivery marks and scroll targets that the views draw, from nothing but
 * the arguments and the constant tables. Colours are packed ARGB values, taken apart and rebuilt
 * by shifting and masking. The gradient test and the gradient itself are separate steps: one
 * compares the primary colour with a palette, the other builds its stops from the foreground
 * colours of the scheme. An optional result without a value tells the caller to leave its own
 * colour or scroll offset as it is.
 */
#include "format/view_colors.h"

#include <algorithm>
#include <cmath>

namespace vx {

// The order is part of the theme index: findInPalettes returns these positions and
// themeIndexAfterPrimaryColor computes with them. Moving an entry changes which theme a stored
// index means.
const std::array<std::array<quint32, kColoursPerPalette>, kPaletteCount> kPalettes { {
    { 0xFFB3376C, 0xFFAD5D30, 0xFF436134, 0xFF00637B, 0xFF832737, 0xFF423880 },
    { 0xFFAD5F77, 0xFFCC8061, 0xFF486B67, 0xFF4D5A74, 0xFF714950, 0xFF825996 },
    { 0xFFB8287A, 0xFFC54B42, 0xFF3E8160, 0xFF4C70AD, 0xFF9A2E2E, 0xFF752689 },
} };
// Entries at the same position here, in kGradientSecondAccents and in the gradient palette belong
// together, so a reordering has to cover all three.
const std::array<quint32, kColoursPerPalette> kGradientFirstAccents { 0xFFDA1B6D, 0xFFDE753A,
                                                                      0xFF67A34A, 0xFF3FABC5,
                                                                      0xFFDB2F2F, 0xFF6826AA };
const std::array<quint32, kColoursPerPalette> kGradientSecondAccents { 0xFF963687, 0xFFAC204A,
                                                                       0xFF155F76, 0xFF593595,
                                                                       0xFF592E2E, 0xFF832669 };

namespace {

int channel(quint32 color, int shift)
{
    return int((color >> shift) & 0xFF);
}

} // namespace

quint32 withOpacity(quint32 color, double opacity)
{
    // NaN counts as transparent.
    const double clamped = opacity >= 0 ? std::min(opacity, 1.0) : 0.0;
    // The result is rounded, not truncated: 0.5 * 255 = 127.5 becomes 128, an alpha of 0x80.
    const auto alpha = quint32(std::lround(clamped * 255));
    return (alpha << 24) | (color & 0x00FFFFFF);
}

bool isGradientTheme(const ViewTheme &theme)
{
    // The comparison covers all 32 bits, so a gradient colour with a different alpha is not
    // recognized.
    const auto &gradient = kPalettes[kGradientPalette];
    return std::find(gradient.begin(), gradient.end(), theme.primary) != gradient.end();
}

LinearGradient getLinearGradient(const ViewTheme &theme, double opacity)
{
    return { withOpacity(theme.onSecondary, opacity),
             withOpacity(theme.onTertiary.value_or(theme.onSecondary), opacity) };
}

std::optional<quint32> retrieveMessageSubtextColor(std::optional<bool> isOwnMessage)
{
    // An unknown owner is treated like somebody else's message.
    if (isOwnMessage.value_or(false))
        return withOpacity(0xFFFFFFFF, 0.5);
    return std::nullopt;
}

quint32 getColorTranslate(quint32 start, quint32 end, double fraction)
{
    quint32 result = 0xFF000000;
    // Channels are blended one at a time so that no carry reaches a neighbour. From 0x10 to 0x20
    // at 0.25 a channel becomes 16 + 4 = 20, or 0x14. The alpha of both inputs is ignored.
    for (const int shift : { 16, 8, 0 }) {
        const int from = channel(start, shift);
        const int to = channel(end, shift);
        // std::lround rounds halves away from zero; the mask keeps the low 8 bits of what a
        // fraction outside 0..1 gives.
        const long value = std::lround(from + (to - from) * fraction);
        result |= (quint32(value) & 0xFF) << shift;
    }
    return result;
}

DeliveryMark retrieveDeliveryIcon(const ViewTheme &theme, std::optional<MessageStatus> status,
                                  std::optional<quint32> color, double iconSize)
{
    if (!status)
        return {};
    const quint32 tint = color.value_or(theme.iconColor);
    switch (*status) {
    case MessageStatus::PENDING:
        return { QStringLiteral("assets/icons/clock_16.svg"), tint, iconSize };
    case MessageStatus::SENT:
        return { QStringLiteral("assets/icons/check_20.svg"), tint, iconSize };
    case MessageStatus::RECEIVED:
        return { QStringLiteral("assets/icons/check_double_20.svg"), tint, iconSize };
    case MessageStatus::READ:
        // A given colour only says that the mark sits on a coloured bubble.
        return { QStringLiteral("assets/icons/check_double_20.svg"),
                 color ? theme.lightPrimary : theme.primary, iconSize };
    // STATIC ends in the same empty mark as a missing status. Without a default branch, the
    // compiler can warn when a new status is not handled.
    case MessageStatus::STATIC:
        break;
    }
    return {};
}

std::optional<double> speedUpScrolling(const ScrollPosition &position,
                                       const std::function<bool()> &isPaused)
{
    // An empty callback means never paused; calling it without this test would throw.
    if (isPaused && isPaused())
        return std::nullopt;
    double target = position.offset;
    switch (position.direction) {
    case ScrollDirection::idle:
        return std::nullopt;
    case ScrollDirection::towardsLarger:
        target += kScrollAcceleration;
        break;
    case ScrollDirection::towardsSmaller:
        target -= kScrollAcceleration;
        break;
    }
    // Near the end the step shrinks: offset 980 with a maximum of 1000 gives 1000, not 1020. The
    // lower bound is applied last, so it wins if the two ever cross, a case in which std::clamp
    // would be undefined.
    return std::max(position.minExtent, std::min(target, position.maxExtent));
}

} // namespace vx
