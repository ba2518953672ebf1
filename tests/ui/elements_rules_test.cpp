/*
 * Checks the plain rules behind the UI elements, with no window and no QML engine. The button
 * cases feed text, handler, background and theme to textButtonLook and compare the returned look
 * field by field. The image tests drive one ScalableImageState per test through gestures made of
 * start, update and end; the scale and offset left by one gesture carry into the next. Their
 * numbers follow from a view of 800 x 600.
 */
#include "ui/elements/button_rules.h"
#include "ui/elements/link_buttons.h"
#include "ui/elements/rounded_box.h"
#include "ui/elements/scalable_image.h"
#include "ui/elements/text_input_value_notifier.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {

namespace {

// The themes differ in their primary and in the last flag: with it set, a button whose background
// is unset or equal to the primary gets a gradient box.
const ButtonTheme kPlain { QColor(0xB3, 0x37, 0x6C), QColor(Qt::white), QColor(Qt::black), false };
const ButtonTheme kGradient { QColor(0x6A, 0x5A, 0xCD), QColor(Qt::white), QColor(Qt::black),
                              true };

QColor at(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

TEST(ButtonRules, EnablementBusyLookAndBox)
{
    const std::optional<QColor> none;
    const QColor transparent = QColor::fromRgba(0);
    const QColor green(Qt::green);
    const struct
    {
        const char *name;
        QString text;
        bool handler;
        std::optional<QColor> background;
        ButtonTheme theme;
        // Empty text with a handler means busy; a missing handler means disabled but not busy.
        // Neither is pressable.
        bool enabled, busy, pressable, gradientBox;
        // The alpha already includes the 20 %: 0.2 * 255 = 51 = 0x33, as written out in the
        // transparent, disabled row.
        QColor boxColor;
        double boxOpacity;
        QColor foreground;
    } cases[] = {
        { "text and handler", "OK", true, none, kPlain, true, false, true, false, kPlain.primary, 1,
          kPlain.lightPrimary },
        // Busy: the load indicator on a box at 20 %, and no press reaches the handler.
        { "busy", "", true, none, kPlain, false, true, false, false, at(kPlain.primary, 0.2), 0.2,
          at(kPlain.lightPrimary, 0.2) },
        { "no handler", "OK", false, none, kPlain, false, false, false, false,
          at(kPlain.primary, 0.2), 0.2, at(kPlain.lightPrimary, 0.2) },
        // A fully transparent background: invisible when enabled, black at 20 % when not.
        { "transparent, enabled", "OK", true, transparent, kPlain, true, false, true, false,
          QColor::fromRgba(0), 0, kPlain.lightPrimary },
        { "transparent, disabled", "OK", false, transparent, kPlain, false, false, false, false,
          QColor::fromRgba(0x33000000), 0.2, at(kPlain.lightPrimary, 0.2) },
        { "gradient theme, no colour", "OK", true, none, kGradient, true, false, true, true,
          kGradient.primary, 1, kGradient.lightPrimary },
        { "gradient theme, the primary colour", "OK", true, kGradient.primary, kGradient, true,
          false, true, true, kGradient.primary, 1, kGradient.lightPrimary },
        { "gradient theme, another colour", "OK", true, green, kGradient, true, false, true, false,
          green, 1, kGradient.lightPrimary },
        { "plain theme, the primary colour", "OK", true, kPlain.primary, kPlain, true, false, true,
          false, kPlain.primary, 1, kPlain.lightPrimary },
    };
    for (const auto &c : cases) {
        const TextButtonLook look
            = textButtonLook(TextButtonKind::accent, c.text, c.handler, c.background, c.theme);
        EXPECT_EQ(look.enabled, c.enabled) << c.name;
        EXPECT_EQ(look.busy, c.busy) << c.name;
        EXPECT_EQ(look.pressable, c.pressable) << c.name;
        EXPECT_TRUE(look.box) << c.name;
        EXPECT_EQ(look.gradientBox, c.gradientBox) << c.name;
        // Compares packed 8-bit channels, because QColor's own equality also looks at the colour
        // spec and 16-bit components, where colours that look equal can differ.
        EXPECT_EQ(look.boxColor.rgba(), c.boxColor.rgba()) << c.name;
        EXPECT_DOUBLE_EQ(look.boxOpacity, c.boxOpacity) << c.name;
        EXPECT_EQ(look.foreground.rgba(), c.foreground.rgba()) << c.name;
    }
}

TEST(ButtonRules, VariantsChangeOnlyTheStyle)
{
    for (const bool handler : { true, false }) {
        const TextButtonLook outlined
            = textButtonLook(TextButtonKind::nonAccent, "Got it", handler, std::nullopt, kPlain);
        EXPECT_FALSE(outlined.box);
        EXPECT_TRUE(outlined.outline);
        EXPECT_EQ(outlined.outlineColor, kPlain.primary);
        EXPECT_EQ(outlined.foreground, kPlain.primary) << "full opacity in every state";
        EXPECT_EQ(outlined.enabled, handler);

        const TextButtonLook cancel
            = textButtonLook(TextButtonKind::cancel, "Cancel", handler, std::nullopt, kPlain);
        EXPECT_FALSE(cancel.box);
        EXPECT_FALSE(cancel.outline);
        EXPECT_EQ(cancel.foreground, kPlain.primaryIcon);
    }
    EXPECT_FALSE(textButtonLook(TextButtonKind::cancel, "", true, std::nullopt, kPlain).pressable);

    EXPECT_TRUE(toolbarButtonGradient(kGradient.primary, kGradient));
    EXPECT_FALSE(toolbarButtonGradient(std::nullopt, kGradient)) << "no background, no fill";
    EXPECT_FALSE(toolbarButtonGradient(QColor(Qt::green), kGradient));
    EXPECT_FALSE(toolbarButtonGradient(kPlain.primary, kPlain));
    // From QML: undefined and null are no colour, a colour name is one.
    EXPECT_FALSE(ButtonRules::optionalColor(QVariant()));
    EXPECT_FALSE(ButtonRules::optionalColor(QVariant::fromValue(nullptr)));
    // A fully transparent colour is still a colour: the optional is filled, unlike for undefined
    // and null.
    EXPECT_EQ(ButtonRules::optionalColor(QStringLiteral("#00000000"))->rgba(), 0u);
}

// Only changes between blank and non-blank reach the listeners.
TEST(TextInputValueNotifier, TakesOnlyChangesBetweenBlankAndNonBlank)
{
    TextInputValueNotifier notifier;
    QSignalSpy told(&notifier, &TextInputValueNotifier::valueChanged);
    notifier.setValue(QStringLiteral("a"));
    EXPECT_EQ(told.size(), 1);
    // Dropped altogether, not merely untold: value() stays at "a" and so can lag behind the typed
    // text. It answers for blankness, not for the text itself.
    notifier.setValue(QStringLiteral("ab"));
    EXPECT_EQ(notifier.value(), QStringLiteral("a"));
    EXPECT_EQ(told.size(), 1);
    notifier.setValue(QString());
    EXPECT_EQ(told.size(), 2);
    // Blank to a different blank still passes, so a text is dropped only when old and new are
    // equal or both non-blank.
    notifier.setValue(QStringLiteral(" "));
    EXPECT_EQ(notifier.value(), QStringLiteral(" "));
    EXPECT_EQ(told.size(), 3) << "between two blank texts";
    notifier.setValue(QStringLiteral(" "));
    EXPECT_EQ(told.size(), 3) << "the same text";
    EXPECT_TRUE(notifier.isBlank());
}

// Window and view share one size, so the expectations cannot tell which of the two a formula uses.
// The image has the same 4:3 shape and shows at 1600 x 1200 for scale 2.
class ScalableImageTest : public ::testing::Test
{
protected:
    ScalableImageTest()
    {
        state.setWindowSize(QSizeF(800, 600));
        state.setViewSize(QSizeF(800, 600));
        // Fits the view exactly at scale 1.
        state.setImageSize(QSizeF(1600, 1200));
    }
    void pinch(QPointF at, double factor)
    {
        state.scaleStart(at);
        state.scaleUpdate(at, factor);
        state.scaleEnd();
    }

    ScalableImageState state;
};

TEST_F(ScalableImageTest, PinchesStopAtOneAndThree)
{
    QSignalSpy told(&state, &ScalableImageState::scaleChangedBy);
    pinch(QPointF(400, 300), 10);
    EXPECT_EQ(state.scale(), 3);
    EXPECT_EQ(told.last().at(0).toDouble(), 3);
    pinch(QPointF(400, 300), 0.01);
    EXPECT_EQ(state.scale(), 1);
    // The factor is rounded to 3 decimals and applies to the scale at the gesture's start.
    pinch(QPointF(400, 300), 1.23456);
    EXPECT_DOUBLE_EQ(state.scale(), 1.235);
    // The rounded scale is the next base: 1.235 * 2 = 2.47, where the raw factor would have led to
    // 2.46912.
    pinch(QPointF(400, 300), 2);
    EXPECT_DOUBLE_EQ(state.scale(), 2.47);
}

TEST_F(ScalableImageTest, PansOnlyWithinTheOverflow)
{
    // At scale 1 the image fits the view: it cannot be moved.
    state.scaleStart(QPointF(100, 100));
    state.scaleUpdate(QPointF(300, 200), 1);
    EXPECT_EQ(state.offset(), QPointF());

    // At scale 2 it overflows by 800 x 600: the offset stays within ±400 x ±300.
    pinch(QPointF(400, 300), 2);
    const QPointF before = state.offset();
    // Under the half turn (100, 100) becomes (700, 500) and (150, 120) becomes (650, 480). The
    // offset moves against that difference of (-50, -20), so by (50, 20).
    state.scaleStart(QPointF(100, 100));
    state.scaleUpdate(QPointF(150, 120), 1);
    // Quarter turns 0 turn the pointer by half a turn: the offset follows the pointer.
    EXPECT_EQ(state.offset() - before, QPointF(50, 20));
    state.scaleUpdate(QPointF(5000, 5000), 1);
    EXPECT_EQ(state.offset(), QPointF(400, 300));
    state.scaleEnd();

    // Quarter turns 2 leave the pointer as it is: the offset moves against it.
    state.setQuarterTurns(2);
    // The offset starts at the limit (400, 300) left by the pan before. The move of (50, 20) is
    // taken off: 400 - 50 = 350 and 300 - 20 = 280.
    state.scaleStart(QPointF(100, 100));
    state.scaleUpdate(QPointF(150, 120), 1);
    EXPECT_EQ(state.offset(), QPointF(350, 280));
}

TEST_F(ScalableImageTest, RotatedPointerPositions)
{
    // With W = 800 and H = 600, (10, 20) maps to (H - 20, 10) for 1, (20, W - 10) for -1 and (W -
    // 10, H - 20) for 0. Turns are not reduced modulo 4: 3 gives the result of 0, not that of -1.
    const struct
    {
        int turns;
        QPointF expected;
    } cases[] = { { 2, { 10, 20 } },
                  { 1, { 580, 10 } },
                  { -1, { 20, 790 } },
                  { 0, { 790, 580 } },
                  { 3, { 790, 580 } } };
    for (const auto &c : cases) {
        state.setQuarterTurns(c.turns);
        EXPECT_EQ(state.rotatedOffset(QPointF(10, 20)), c.expected) << c.turns;
    }
}

TEST_F(ScalableImageTest, DoubleTapToggleAndWheel)
{
    QSignalSpy told(&state, &ScalableImageState::scaleChangedBy);
    state.doubleTap();
    EXPECT_EQ(state.scale(), 3);
    state.doubleTap();
    EXPECT_EQ(state.scale(), 1);
    EXPECT_EQ(state.offset(), QPointF());
    EXPECT_EQ(told.size(), 2);

    // After a double tap to 3 the next pinch starts from base 1.
    state.doubleTap();
    // The double tap leaves the pinch base alone, so the result is 1 * 2 = 2 and not 3 * 2 cut to
    // 3.
    pinch(QPointF(400, 300), 2);
    EXPECT_EQ(state.scale(), 2);

    // One wheel step of -H/10 zooms in by 1; the wheel does not call back.
    pinch(QPointF(400, 300), 0.5);
    // The wheel adds to the current scale, so the numbers below need a start at exactly 1: 1 + 60
    // / 60 = 2, then 2 + 100 is cut to 3.
    ASSERT_EQ(state.scale(), 1);
    const qsizetype calls = told.size();
    state.wheel(-60);
    EXPECT_DOUBLE_EQ(state.scale(), 2);
    state.wheel(-6000);
    EXPECT_EQ(state.scale(), 3);
    EXPECT_EQ(told.size(), calls);
}

TEST_F(ScalableImageTest, NothingMovesBeforeTheImageHasLoaded)
{
    state.setImageSize(QSizeF());
    state.scaleStart(QPointF(400, 300));
    state.scaleUpdate(QPointF(400, 300), 2);
    EXPECT_EQ(state.scale(), 1);
}

TEST(LinkButtons, ChoiceListHeight)
{
    // The results fit 32 plus 40 per choice, capped at 60 % of the height: 32 + 3 * 40 = 152,
    // while 30 choices would need 1232 and stop at 0.6 * 800 = 480. An empty list keeps the 32.
    EXPECT_EQ(LinkButtons::choiceListHeight(3, 800), 152);
    EXPECT_EQ(LinkButtons::choiceListHeight(30, 800), 480);
    EXPECT_EQ(LinkButtons::choiceListHeight(0, 800), 32);
}

TEST(RoundedBox, EachCornerItsOwnRadius)
{
    const QRectF box(0, 0, 100, 60);
    const QPainterPath path = roundedRectPath(box, { 30, 0, 10, 0 });
    EXPECT_EQ(path.boundingRect(), box);
    EXPECT_FALSE(path.contains(QPointF(2, 2))) << "the round top-left corner";
    EXPECT_TRUE(path.contains(QPointF(99, 1))) << "the square top-right corner";
    EXPECT_FALSE(path.contains(QPointF(99.5, 59.5))) << "the round bottom-right corner";
    EXPECT_TRUE(path.contains(QPointF(0.5, 59.5))) << "the square bottom-left corner";
    // Radii too large for a side are scaled down together: a circle, not a crossed outline.
    const QPainterPath pill = roundedRectPath(QRectF(0, 0, 40, 40), { 40, 40, 40, 40 });
    // 40 + 40 is twice the side, so each radius is halved to 20. From the centre (20, 20) the
    // point (3, 3) is about 24 away and outside, while (20, 1) is 19 away and inside.
    EXPECT_TRUE(pill.contains(QPointF(20, 20)));
    EXPECT_FALSE(pill.contains(QPointF(3, 3)));
    EXPECT_TRUE(pill.contains(QPointF(20, 1)));
    EXPECT_TRUE(roundedRectPath(QRectF(), { 4, 4, 4, 4 }).isEmpty());
}

} // namespace vx
