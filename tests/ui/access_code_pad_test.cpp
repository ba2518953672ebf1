/*
 * Drives an AccessCodePad with digits and keys under a fake clock, and checks its entry, prompt
 * and signals. A full entry of four digits waits 700 ms; then it is either passed to the check,
 * which ends in succeeded or refused, or, in set mode, compared with a first entry, which ends in
 * codeSet or refused. The remaining tests need neither pad nor clock: they compare the static
 * layout functions of StartFrame and the drop sizes of the pad with fixed numbers.
 */
#include "fake_clock.h"
#include "ui/start/access_code_pad.h"
#include "ui/start/start_frame.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vx {

namespace {

using namespace std::chrono_literals;

class AccessCodePadTest : public ::testing::Test
{
protected:
    AccessCodePadTest()
    {
        // Notes each code it is asked about, so tests can count the checks, and accepts 1234
        // alone. The code is taken by value, so the coroutine owns its copy.
        pad.setCheck([this](QString code) -> QCoro::Task<bool> {
            checked.append(code);
            co_return code == QLatin1String("1234");
        });
        // Three different titles let prompt() show which state the pad is in.
        pad.setProperty("enterTitle", QStringLiteral("enter"));
        pad.setProperty("setUpTitle", QStringLiteral("set up"));
        pad.setProperty("repeatTitle", QStringLiteral("repeat"));
    }
    void type(const char *digits)
    {
        for (const char *d = digits; *d; ++d)
            pad.pressDigit(*d - '0');
    }

    // The order of the members matters: the clock is in place before the pad is built and outlives
    // it, and the spies can only be attached once the pad exists.
    test::FakeClock clock;
    AccessCodePad pad;
    QStringList checked;
    QSignalSpy succeeded { &pad, &AccessCodePad::succeeded };
    QSignalSpy refused { &pad, &AccessCodePad::refused };
    QSignalSpy codeSet { &pad, &AccessCodePad::codeSet };
};

} // namespace

TEST_F(AccessCodePadTest, ChecksAFullEntryAfterItsDelayAndIgnoresDigitsOnceRight)
{
    type("1234");
    EXPECT_TRUE(pad.processing());
    // One millisecond short of the delay, so that together with the 1 ms below the limit is pinned
    // to exactly 700 ms.
    clock.advance(699ms);
    EXPECT_TRUE(checked.isEmpty());
    type("5");
    EXPECT_EQ(pad.length(), 4) << "a 5th digit is ignored";
    clock.advance(1ms);
    EXPECT_EQ(checked, QStringList { QStringLiteral("1234") });
    EXPECT_EQ(succeeded.count(), 1);
    EXPECT_TRUE(pad.accepted());

    // After a success, digits and backspace must change nothing. The second that follows is longer
    // than the delay, so a check started by mistake would show up.
    type("9");
    pad.backspace();
    type("9");
    clock.advance(1s);
    EXPECT_EQ(checked.size(), 1) << "no second check after a success";
    EXPECT_EQ(succeeded.count(), 1);
}

TEST_F(AccessCodePadTest, AWrongCodeClearsTheEntryAndMayBeTriedAgainAtOnce)
{
    type("1111");
    clock.advance(700ms);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(pad.length(), 0);
    EXPECT_TRUE(pad.angles().isEmpty());
    // Typed without moving the clock: a refusal brings no waiting time.
    type("1234");
    clock.advance(700ms);
    EXPECT_EQ(succeeded.count(), 1);
}

TEST_F(AccessCodePadTest, BackspaceDuringTheWaitChecksWhatIsLeft)
{
    type("1234");
    // Taking a digit back does not stop the running wait. When it ends, the three digits left are
    // refused and cleared.
    pad.backspace();
    clock.advance(700ms);
    EXPECT_EQ(succeeded.count(), 0);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(pad.length(), 0);
}

TEST_F(AccessCodePadTest, KeysOfTheMainKeyboardAndTheKeypadType)
{
    // Qt reports keypad digits with the same key codes and a modifier.
    EXPECT_TRUE(pad.pressKey(Qt::Key_1));
    EXPECT_TRUE(pad.pressKey(Qt::Key_2));
    EXPECT_TRUE(pad.pressKey(Qt::Key_Backspace));
    // The return value tells whether the pad used the key; letters and Escape are left for others.
    EXPECT_FALSE(pad.pressKey(Qt::Key_A));
    EXPECT_FALSE(pad.pressKey(Qt::Key_Escape));
    EXPECT_EQ(pad.length(), 1);
    const QList<qreal> angles = pad.angles();
    ASSERT_EQ(angles.size(), 1);
    // Each drop is turned back by one to four whole quarter turns: an angle of -π gives 2. Which
    // of the four it is stays open, so only the range and the whole number are checked.
    const double turns = -angles[0] / (std::numbers::pi / 2);
    EXPECT_NEAR(turns, std::round(turns), 1e-9);
    EXPECT_GE(turns, 1);
    EXPECT_LE(turns, 4);
}

TEST_F(AccessCodePadTest, SetModeNeedsTwoEqualEntries)
{
    pad.setSetMode(true);
    EXPECT_EQ(pad.prompt(), QStringLiteral("set up"));
    type("4321");
    // The first entry is taken as soon as its fourth digit is typed, with no wait. length() then
    // counts the second entry only, while angles() still holds the drops of the first.
    EXPECT_TRUE(pad.secondAttempt());
    EXPECT_EQ(pad.prompt(), QStringLiteral("repeat"));
    EXPECT_EQ(pad.length(), 0);
    EXPECT_EQ(pad.angles().size(), 4) << "the first entry's drops stay";

    // Backspace on an empty second entry brings the first back, less its last digit.
    pad.backspace();
    EXPECT_FALSE(pad.secondAttempt());
    EXPECT_EQ(pad.prompt(), QStringLiteral("set up"));
    EXPECT_EQ(pad.length(), 3);
    // Completes 432 to 4321 again, which starts a new second attempt. 4329 then differs in its
    // last digit and is refused after the usual delay.
    type("1");
    type("4329");
    clock.advance(700ms);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_FALSE(pad.secondAttempt()) << "both entries are cleared";
    EXPECT_EQ(pad.length(), 0);

    type("5555");
    type("5555");
    clock.advance(700ms);
    ASSERT_EQ(codeSet.count(), 1);
    EXPECT_EQ(codeSet[0][0].toString(), QStringLiteral("5555"));
    EXPECT_TRUE(checked.isEmpty()) << "setting never checks";
}

TEST(StartFrame, MeasuresOfTheFrame)
{
    // A tenth of the height, 57 of 570, but no less than 10: a height of 90 would give 9. Without
    // the flag the result for 900 is 60.
    EXPECT_DOUBLE_EQ(StartFrame::substrateTop(570, true), 57);
    EXPECT_DOUBLE_EQ(StartFrame::substrateTop(90, true), 10);
    EXPECT_DOUBLE_EQ(StartFrame::substrateTop(900, false), 60);
    // 12% of the height with the same lower limit: 50 would give 6.
    EXPECT_DOUBLE_EQ(StartFrame::logoRowTop(570), 68.4);
    EXPECT_DOUBLE_EQ(StartFrame::logoRowTop(50), 10);
    EXPECT_DOUBLE_EQ(StartFrame::footerHeight(979, 110), 110);
    EXPECT_NEAR(StartFrame::footerHeight(1200, 110), 192.4, 0.05);
    EXPECT_NEAR(StartFrame::substrateWidth(550), 468.18, 0.01);
    EXPECT_DOUBLE_EQ(StartFrame::substrateWidth(1000), 800);
    // The share changes between these two heights: 570 still gets 10%, 571 already 12%.
    EXPECT_DOUBLE_EQ(StartFrame::pictureTop(570), 57);
    EXPECT_NEAR(StartFrame::pictureTop(571), 68.52, 1e-9);
    // 700 less 270 would leave 430, but the width does not drop below 550.
    EXPECT_DOUBLE_EQ(StartFrame::availableRightWidth(700, 270), 550);
    EXPECT_DOUBLE_EQ(StartFrame::availableRightWidth(1270, 270), 1000);
    // The content column is 360 px wide.
    EXPECT_DOUBLE_EQ(800 - 2 * StartFrame::contentPadding(800), 360);
}

// The drops' side over the 600 ms of a full entry: a wrong one swells and then shrinks to 8, a
// right one grows to 32 in its last quarter.
TEST(AccessCodeDrops, SizeOverTheAnimation)
{
    struct Case
    {
        bool filled;
        bool processing;
        bool success;
        double v;
        double size;
    };
    // A drop that is not filled stays at 16, and a filled one at rest at 28, whatever v is. A
    // wrong one grows by 12 times v, so 0.5 gives 34 and 0.84 gives 38.08; at 0.85 it drops to 32
    // and from there shrinks to 8. A right one is still 28 at 0.75.
    const Case cases[] = {
        { false, false, false, 0, 16 },  { false, true, false, 0.5, 16 },
        { true, false, false, 0.5, 28 }, { true, true, false, 0, 28 },
        { true, true, false, 0.5, 34 },  { true, true, false, 0.84, 38.08 },
        { true, true, false, 0.85, 32 }, { true, true, false, 1, 8 },
        { true, true, true, 0.75, 28 },  { true, true, true, 1, 32 },
    };
    for (const Case &c : cases)
        EXPECT_NEAR(AccessCodePad::dropSize(c.filled, c.processing, c.success, c.v), c.size, 1e-9)
            << c.filled << c.processing << c.success << " at " << c.v;
}

} // namespace vx
