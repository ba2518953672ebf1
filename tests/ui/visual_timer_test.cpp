/*
 * Checks the time texts, the running timer and the progress ring against a fake clock, so that
 * hours or single frames pass without waiting. The fake clock takes the place of the shared clock
 * while it exists, and advance() fires the frames that fall due. It is declared before the objects
 * that run by it and so outlives them. Values are read both between frames and on them, since the
 * text follows the frames.
 */
#include "fake_clock.h"
#include "ui/elements/circular_progress.h"
#include "ui/elements/visual_timer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {

namespace {

using namespace std::chrono_literals;

} // namespace

TEST(VisualTimer, TimePartsAndTimerTexts)
{
    // 61 000 ms are 61 s, and 61 modulo 60 leaves 1, padded to two digits. The flag puts the colon
    // in front.
    EXPECT_EQ(kSecondsPart.toStr(61'000, true), QStringLiteral(":01"));
    EXPECT_EQ(kSecondsPart.toStr(61'000, false), QStringLiteral("01"));
    // The modulus never gives a negative part, and the division rounds towards minus infinity.
    EXPECT_EQ(kSecondsPart.toStr(-1'000, false), QStringLiteral("59"));
    // Hours have no modulus, so the rounding shows: -1 ms divided by an hour gives -1, not 0.
    EXPECT_EQ(kHoursPart.toStr(-1, false), QStringLiteral("-1"));

    const struct
    {
        std::chrono::microseconds value;
        bool showHours;
        const char *text;
    } cases[] = {
        { 3'725'000ms, true, "1:02:05" },
        { 3'725'000ms, false, "02:05" },
        { 0ms, true, "0:00:00" },
        { 0ms, false, "00:00" },
        { 25h, true, "25:00:00" },
        { 61min, false, "01:00" },
        // Whole milliseconds: 999 999 µs is still 0 s.
        { 999'999us, false, "00:00" },
        { 1'000'000us, false, "00:01" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(timerString(c.value, c.showHours), QString::fromLatin1(c.text))
            << c.value.count() << " µs";
}

TEST(VisualTimer, LiveTimerRunsOnFromItsStartValueByTheClock)
{
    test::FakeClock clock;
    LiveTimer timer;
    timer.setInitialValue(90'000);
    QSignalSpy ticks(&timer, &LiveTimer::tick);
    EXPECT_EQ(timer.text(), QStringLiteral("01:30")) << "shown at once";
    timer.start();
    EXPECT_TRUE(timer.isRunning());
    // Frames come every 16 ms. The last one so far is at 992 ms, which makes 90 992 ms and still
    // reads 01:30.
    clock.advance(999ms);
    EXPECT_EQ(timer.text(), QStringLiteral("01:30"));
    clock.advance(17ms);
    EXPECT_EQ(timer.text(), QStringLiteral("01:31")) << "on the first frame after the second";
    // 1016 / 16 is 63 in whole frames. The last of them falls at 63 * 16 = 1008 ms, hence the tick
    // value of 91 008.
    EXPECT_EQ(ticks.size(), 1016 / 16);
    EXPECT_EQ(ticks.last().at(0).toDouble(), 91'008);

    // A new start value does not restart a running timer, and a second start does nothing.
    timer.setInitialValue(0);
    timer.start();
    // The current time is read from the clock and not from the last frame, so it is 8 ms ahead of
    // the last tick.
    EXPECT_EQ(timer.currentMs(), 91'016);

    // Paused: no frames, the time stands.
    timer.toggle();
    const qsizetype frames = ticks.size();
    clock.advance(5s);
    EXPECT_EQ(ticks.size(), frames);
    EXPECT_EQ(timer.text(), QStringLiteral("01:31"));
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(VisualTimer, RecordingTimerDriftsToTheErrorColourAndStopsAtItsMaximum)
{
    const QColor text(Qt::black);
    const QColor error(0xB0, 0x00, 0x20);
    // The colour starts to change at 60 % of the maximum: 720 s of 1200 s. At 960 s the share is
    // (960 - 720) / 480 = 0.5, which halves the red 0xB0 to 0x58 and the blue 0x20 to 0x10.
    const auto at = [&](std::chrono::milliseconds current) {
        return recordingTimerColor(text, error, current, 1200s);
    };
    EXPECT_EQ(at(0ms), text);
    EXPECT_EQ(at(719'999ms), text) << "the text colour below 60 % (12:00)";
    EXPECT_EQ(at(720s), text) << "t = 0 at the threshold";
    EXPECT_EQ(at(960s), QColor(0x58, 0x00, 0x10)) << "half way";
    EXPECT_EQ(at(1200s), error);

    test::FakeClock clock;
    LiveTimer timer;
    timer.setMaxValue(1'200'000);
    QSignalSpy reached(&timer, &LiveTimer::maxValueReached);
    timer.start();
    clock.advance(1199s);
    EXPECT_EQ(reached.size(), 0);
    // This goes to 1201 s, past the maximum, to show that the reading is held at 1200 s and does
    // not overshoot.
    clock.advance(2s);
    EXPECT_EQ(reached.size(), 1);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.text(), QStringLiteral("20:00")) << "it stands at the maximum";
    clock.advance(60s);
    EXPECT_EQ(reached.size(), 1) << "once";
    EXPECT_EQ(timer.text(), QStringLiteral("20:00"));
    EXPECT_EQ(VisualTimers::recordingColor(text, error, timer.currentMs(), 1'200'000), error);
}

TEST(CircularProgress, MovesFromTheLastPercentageToTheNewOneIn700ms)
{
    test::FakeClock clock;
    CircularProgressState ring;
    ring.setPercentage(40);
    EXPECT_EQ(ring.value(), 40) << "the first percentage shows at once";
    EXPECT_EQ(ring.text(), QStringLiteral("40%"));
    EXPECT_FALSE(ring.isAnimating());

    ring.setPercentage(60);
    EXPECT_EQ(ring.value(), 40);
    std::vector<double> shown;
    QObject::connect(&ring, &CircularProgressState::valueChanged,
                     [&] { shown.push_back(ring.value()); });
    // 352 is a multiple of the 16 ms frame, so the value can be compared without a rest. Twice
    // that, 704 ms, is the first such multiple past the 700 ms of the movement.
    clock.advance(352ms);
    EXPECT_NEAR(ring.value(), 40 + 20 * 352 / 700.0, 1e-9) << "evenly in time";
    clock.advance(352ms);
    EXPECT_EQ(ring.value(), 60);
    EXPECT_EQ(ring.text(), QStringLiteral("60%"));
    EXPECT_FALSE(ring.isAnimating());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "the number counts up";

    // An unchanged percentage shows at once; the fraction is dropped from the number.
    ring.setPercentage(60);
    EXPECT_FALSE(ring.isAnimating());
    // 99.9 must not be rounded up to "100%" before the work is done.
    ring.setPercentage(99.9);
    clock.advance(700ms);
    EXPECT_EQ(ring.text(), QStringLiteral("99%"));
}

} // namespace vx
