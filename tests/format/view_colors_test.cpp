/*
 * Checks the colour and scrolling helpers of the view: gradient detection, opacity, colour
 * interpolation, delivery marks and the lengthening of wheel steps. The colour tests work on
 * packed 0xAARRGGBB values and take their themes from one helper, whose fields differ so that a
 * wrong choice of field shows. The scrolling tests go through a helper that plays one wheel step
 * and then feeds the resulting jump back in. Expected values are exact, including the rounding at
 * one half.
 */
#include "format/view_colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vx {
namespace {

// Only the primary colour varies between tests. The other colours set here are distinct, so an
// expected value points to exactly one field.
ViewTheme themeOf(quint32 primary)
{
    ViewTheme theme;
    theme.primary = primary;
    theme.lightPrimary = 0xFFE0B0C0;
    theme.iconColor = 0xFF707070;
    theme.onSecondary = 0xFF112233;
    theme.onTertiary = 0xFF445566;
    return theme;
}

TEST(ViewColors, GradientThemeIsTheGradientPalette)
{
    // The whole 32-bit value decides: 0x804C70AD has the same RGB as the first row but another
    // alpha, and it is refused.
    const struct
    {
        quint32 primary;
        bool gradient;
    } cases[] = {
        { 0xFF4C70AD, true },
        { 0xFFB8287A, true },
        { 0xFF752689, true },
        // Standard and pastel colours, and a gradient colour that is not opaque.
        { 0xFF00637B, false },
        { 0xFFB3376C, false },
        { 0xFF825996, false },
        { 0x804C70AD, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isGradientTheme(themeOf(c.primary)), c.gradient) << std::hex << c.primary;
}

// The opacity becomes the alpha byte of both stops. With 0.5 that is 127.5, rounded to 0x80.
TEST(ViewColors, LinearGradientTakesTheForegroundsWithTheOpacity)
{
    ViewTheme theme = themeOf(0xFF4C70AD);
    EXPECT_EQ(getLinearGradient(theme), (LinearGradient { 0xFF112233, 0xFF445566 }));
    EXPECT_EQ(getLinearGradient(theme, 0.5), (LinearGradient { 0x80112233, 0x80445566 }));
    EXPECT_EQ(getLinearGradient(theme, 0), (LinearGradient { 0x00112233, 0x00445566 }));
    // The theme is not const because of this step: without a tertiary foreground the secondary one
    // has to fill both stops.
    theme.onTertiary.reset();
    EXPECT_EQ(getLinearGradient(theme), (LinearGradient { 0xFF112233, 0xFF112233 }))
        << "without a tertiary colour both stops are the secondary foreground";
}

TEST(ViewColors, OpacityIsClamped)
{
    const struct
    {
        double opacity;
        quint32 color;
    } cases[] = {
        { 1.0, 0xFF123456 },  { 0.5, 0x80123456 },
        { 0.2, 0x33123456 },  { 2.0, 0xFF123456 },
        { -1.0, 0x00123456 }, { std::numeric_limits<double>::quiet_NaN(), 0x00123456 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(withOpacity(0x7F123456, c.opacity), c.color) << c.opacity;
}

// An unknown sender is treated like somebody else's message: there is no colour of its own. For
// own messages it is white at half opacity.
TEST(ViewColors, SubtextColourOnlyForOwnMessages)
{
    EXPECT_EQ(retrieveMessageSubtextColor(true), std::optional<quint32>(0x80FFFFFF));
    EXPECT_EQ(retrieveMessageSubtextColor(false), std::nullopt);
    EXPECT_EQ(retrieveMessageSubtextColor(std::nullopt), std::nullopt);
}

// Each of red, green and blue is start + (end - start) * fraction, rounded, and the alpha is 0xFF
// whatever the inputs carry. For 0xFFFF0000 to 0xFF00FF00 at 0.25, red is 255 - 63.75 = 191.25, so
// 0xBF, and green is 63.75, so 0x40.
TEST(ViewColors, ColorTranslate)
{
    const struct
    {
        quint32 start;
        quint32 end;
        double fraction;
        quint32 result;
    } cases[] = {
        // 127.5 rounds up.
        { 0xFF000000, 0xFFFFFFFF, 0.5, 0xFF808080 },
        // The ends are made opaque.
        { 0x00102030, 0x80405060, 0.0, 0xFF102030 },
        { 0x00102030, 0x80405060, 1.0, 0xFF405060 },
        // Downwards: 10 - 2.5 = 7.5 rounds away from zero, to 8.
        { 0xFF0A0A0A, 0xFF000000, 0.25, 0xFF080808 },
        // Channels move independently.
        { 0xFFFF0000, 0xFF00FF00, 0.25, 0xFFBF4000 },
        // Beyond the ends only the low 8 bits stay: 255 + 255 = 510 -> 0xFE, -1 -> 0xFF.
        { 0xFF000000, 0xFFFF0000, 2.0, 0xFFFE0000 },
        { 0xFF020000, 0xFF000000, 1.5, 0xFFFF0000 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(getColorTranslate(c.start, c.end, c.fraction), c.result)
            << std::hex << c.start << " -> " << c.end << " at " << c.fraction;
    }
}

TEST(ViewColors, DeliveryMarks)
{
    const ViewTheme theme = themeOf(0xFF00637B);
    // Differs from the theme's colours, so a mark that carries it must have taken the colour
    // passed in.
    const quint32 bubble = 0xFF336699;
    // The status alone picks the icon. PENDING and SENT and RECEIVED use the given colour, or the
    // theme's icon colour when there is none. STATIC and a missing status give an empty mark
    // whatever colour and size were asked for.
    const struct
    {
        std::optional<MessageStatus> status;
        std::optional<quint32> color;
        double size;
        DeliveryMark mark;
    } cases[] = {
        { MessageStatus::PENDING,
          std::nullopt,
          12,
          { QStringLiteral("assets/icons/clock_16.svg"), theme.iconColor, 12 } },
        { MessageStatus::PENDING,
          bubble,
          12,
          { QStringLiteral("assets/icons/clock_16.svg"), bubble, 12 } },
        { MessageStatus::SENT,
          std::nullopt,
          16,
          { QStringLiteral("assets/icons/check_20.svg"), theme.iconColor, 16 } },
        { MessageStatus::SENT,
          bubble,
          12,
          { QStringLiteral("assets/icons/check_20.svg"), bubble, 12 } },
        { MessageStatus::RECEIVED,
          bubble,
          12,
          { QStringLiteral("assets/icons/check_double_20.svg"), bubble, 12 } },
        { MessageStatus::RECEIVED,
          std::nullopt,
          16,
          { QStringLiteral("assets/icons/check_double_20.svg"), theme.iconColor, 16 } },
        // READ never takes the given colour: on a bubble the light primary, else the primary.
        { MessageStatus::READ,
          bubble,
          12,
          { QStringLiteral("assets/icons/check_double_20.svg"), theme.lightPrimary, 12 } },
        { MessageStatus::READ,
          std::nullopt,
          16,
          { QStringLiteral("assets/icons/check_double_20.svg"), theme.primary, 16 } },
        { MessageStatus::STATIC, bubble, 12, {} },
        { std::nullopt, std::nullopt, 16, {} },
    };
    for (const auto &c : cases) {
        const DeliveryMark mark = retrieveDeliveryIcon(theme, c.status, c.color, c.size);
        // The status is dereferenced only when it is present, because the last row has none.
        EXPECT_EQ(mark, c.mark) << (c.status ? enumName(*c.status) : "none");
    }
    // Colour and size are left to their defaults here, which the table never does.
    const DeliveryMark none = retrieveDeliveryIcon(theme, MessageStatus::STATIC);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.height, 0) << "an empty mark takes no room";
    EXPECT_EQ(retrieveDeliveryIcon(theme, MessageStatus::SENT).height, 12) << "default size";
}

// One wheel step moves the position by `step`; the listener then lengthens it.
double afterWheelStep(double start, double step, double maxExtent, bool paused)
{
    ScrollPosition position;
    // The view itself stops at the ends, so the plain step is clamped before the listener sees it.
    position.offset = std::max(0.0, std::min(start + step, maxExtent));
    position.maxExtent = maxExtent;
    position.direction
        = step > 0 ? ScrollDirection::towardsLarger : ScrollDirection::towardsSmaller;
    // The listener answers with a target offset, or with nothing when the step is to stay as it
    // is.
    const auto target = speedUpScrolling(position, [paused] { return paused; });
    if (!target)
        return position.offset;
    // The jump reports an idle position, which must not move it again.
    ScrollPosition jumped = position;
    jumped.offset = *target;
    jumped.direction = ScrollDirection::idle;
    // Without this rule each jump would trigger another one and the list would run on by itself.
    EXPECT_EQ(speedUpScrolling(jumped, [] { return false; }), std::nullopt);
    return *target;
}

// A step is lengthened by 40 in its own direction and kept within the list: 500 + 100 + 40 = 640,
// and 500 - 100 - 40 = 360. Near the end 9900 + 80 + 40 = 10020 is cut to 10000, and near the
// start 120 - 100 - 40 = -20 becomes 0. While paused only the plain step remains.
TEST(ViewColors, WheelStepsAreLengthenedOnce)
{
    const struct
    {
        const char *name;
        double start;
        double step;
        double maxExtent;
        bool paused;
        double end;
    } cases[] = {
        { "long list", 500, 100, 10000, false, 640 },
        { "upwards", 500, -100, 10000, false, 360 },
        { "near the end", 9900, 80, 10000, false, 10000 },
        { "near the start", 120, -100, 10000, false, 0 },
        { "paused", 500, 100, 10000, true, 600 },
        { "paused upwards", 500, -100, 10000, true, 400 },
    };
    // Exact comparison of doubles works because the offsets are whole numbers.
    for (const auto &c : cases)
        EXPECT_EQ(afterWheelStep(c.start, c.step, c.maxExtent, c.paused), c.end) << c.name;
}

TEST(ViewColors, IdlePositionIsLeftAlone)
{
    ScrollPosition position { 300, 0, 1000, ScrollDirection::idle };
    // Records that the callback ran; the returned offset cannot show it, since an idle position
    // gives nothing in either case.
    bool asked = false;
    EXPECT_EQ(speedUpScrolling(position,
                               [&asked] {
                                   asked = true;
                                   return false;
                               }),
              std::nullopt);
    EXPECT_TRUE(asked) << "the pause is asked first";
    // The same offset with a direction is moved: 300 + 40 = 340.
    position.direction = ScrollDirection::towardsLarger;
    EXPECT_EQ(speedUpScrolling(position, nullptr), 340) << "no pause function: never paused";
}

} // namespace
} // namespace vx
