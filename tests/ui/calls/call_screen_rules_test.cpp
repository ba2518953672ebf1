// The call screen's rules headless: title texts, the buttons bar, the member buttons, the
// selection with its timer and throttles, and the indicator maths.
#include "call_people.h"
#include "fake_clock.h"
#include "l10n/text_lookup.h"
#include "ui/connectors/call_buttons.h"
#include "ui/connectors/call_indicators.h"
#include "ui/connectors/call_screen_connectors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vx {
namespace {

using namespace std::chrono_literals;

using test::person;

// Fills in only the status and the own-user flag. Every other field keeps the default of
// `CallMemberState`, so a test that needs more has to set it on the record.
CallMemberRef record(CallMemberStatus status, bool isMe = false)
{
    auto r = std::make_shared<CallMemberState>();
    r->status = status;
    r->isMe = isMe;
    return r;
}

// `others` leaves the user out: with 2 the state holds "m0" and "m1", while the call counts as
// three people. Each member gets its own record with the status ACTIVE, and with 0 the list stays
// empty.
CallManagerState stateWith(CallState callState, int others)
{
    CallManagerState state;
    state.callState = callState;
    for (int i = 0; i < others; ++i)
        state.members.append(person(i), record(CallMemberStatus::ACTIVE));
    return state;
}

TEST(CallDialogTitle, LinesByStateTypeAndMembers)
{
    // `others` excludes the user but the status line counts the whole call, so 2 others read "3
    // members" and 3 read "4 members". One other member gives no count. The texts are compared in
    // English, so the lookup has to return English here. The top line takes no member count; it
    // depends on the state and the type alone.
    const struct
    {
        CallState state;
        CallType type;
        int others;
        const char *top;
        const char *status;
        // True just for CALL_IN_PROGRESS, the state whose top text is empty.
        bool timer;
    } cases[] = {
        { CallState::FREE, CallType::AUDIO, 1, "End-to-end encrypted", "", false },
        { CallState::CONNECTING, CallType::AUDIO, 1, "Connecting...", "", false },
        { CallState::CONNECTING, CallType::AUDIO, 2, "Connecting...", "3 members", false },
        { CallState::DIAL, CallType::VIDEO, 1, "Outgoing video call", "End-to-end encrypted",
          false },
        { CallState::DIAL, CallType::AUDIO, 1, "Outgoing call", "End-to-end encrypted", false },
        { CallState::INCOMING_CALL, CallType::AUDIO, 1, "Incoming call", "Incoming call", false },
        { CallState::INCOMING_CALL, CallType::VIDEO, 1, "Incoming video call", "Incoming call",
          false },
        { CallState::CALL_IN_PROGRESS, CallType::AUDIO, 1, "", "", true },
        { CallState::CALL_IN_PROGRESS, CallType::VIDEO, 2, "", "3 members", true },
        { CallState::DISCONNECTED, CallType::AUDIO, 3, "Reconnecting...", "4 members", false },
        { CallState::RESTORED, CallType::AUDIO, 3, "End-to-end encrypted", "", false },
        { CallState::BUSY, CallType::AUDIO, 1, "End-to-end encrypted", "", false },
    };
    for (const auto &c : cases) {
        // The rows share the same assertions, so the trace is what tells which state and count
        // failed.
        SCOPED_TRACE(enumText(c.state).toStdString() + " " + std::to_string(c.others));
        EXPECT_EQ(CallDialogTitle::retrieveTopText(c.state, c.type), QString::fromUtf8(c.top));
        EXPECT_EQ(CallDialogTitle::retrieveStatusText(c.state, c.others),
                  QString::fromUtf8(c.status));
        EXPECT_EQ(CallDialogTitle::showsTimer(c.state), c.timer);
    }
}

// Three plural forms are chosen by the size of the whole call. The last digit decides for 21 and
// 31 (one), 22 and 24 (before five) and 25 (from five), but 11 takes the from-five form although
// it ends in 1. That row guards against a rule that looks at the last digit only.
TEST(CallDialogTitle, MemberCountTakesThePluralFormOfTheWholeCall)
{
    // Counts include the user: n − 1 other members.
    const struct
    {
        int count;
        l10n::Key word;
    } cases[] = {
        { 3, l10n::Key::membersBeforeFive },  { 4, l10n::Key::membersBeforeFive },
        { 5, l10n::Key::membersFromFive },    { 10, l10n::Key::membersFromFive },
        { 11, l10n::Key::membersFromFive },   { 20, l10n::Key::membersFromFive },
        { 21, l10n::Key::membersOne },        { 22, l10n::Key::membersBeforeFive },
        { 24, l10n::Key::membersBeforeFive }, { 25, l10n::Key::membersFromFive },
        { 31, l10n::Key::membersOne },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(callMembersWord(c.count), c.word);
        // `membersCountText` takes the others and adds the user itself, hence the minus one: a
        // count of 21 is passed as 20 and must still print 21.
        EXPECT_EQ(CallDialogTitle::membersCountText(c.count - 1),
                  QStringLiteral("%1 %2").arg(c.count).arg(l10n::text(c.word)));
    }
    // A count of one has its own key, `member`, apart from `membersOne`, which serves 21 and 31.
    EXPECT_EQ(callMembersWord(1), l10n::Key::member);
    // With nobody else or a single other member the count text is empty, which is why a one-to-one
    // call shows no number. The comparison accepts a null or an empty string, as Qt treats them as
    // equal.
    EXPECT_EQ(CallDialogTitle::membersCountText(0), QString());
    EXPECT_EQ(CallDialogTitle::membersCountText(1), QString());
}

TEST(CallButtonsBar, AcceptWidthAndAddMemberByStateAndCount)
{
    // Accepting is offered for INCOMING_CALL and RESTORED. Adding needs DIAL or CALL_IN_PROGRESS
    // and also a free place, so the rows with 8 and 9 others sit on either side of the limit.
    const struct
    {
        CallState state;
        int others;
        bool accept;
        bool add;
    } cases[] = {
        { CallState::FREE, 1, false, false },
        { CallState::CONNECTING, 1, false, false },
        { CallState::DIAL, 1, false, true },
        { CallState::INCOMING_CALL, 1, true, false },
        { CallState::CALL_IN_PROGRESS, 1, false, true },
        { CallState::CALL_IN_PROGRESS, 8, false, true },
        { CallState::CALL_IN_PROGRESS, 9, false, false },
        { CallState::DIAL, 9, false, false },
        { CallState::DISCONNECTED, 1, false, false },
        { CallState::RESTORED, 1, true, false },
        { CallState::BUSY, 1, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(enumText(c.state).toStdString() + " " + std::to_string(c.others));
        const CallButtonsBar bar = CallButtonsBar::of(stateWith(c.state, c.others));
        EXPECT_EQ(bar.isAcceptAvailable, c.accept);
        // The bar is 60 wider when it has to hold the accept button.
        EXPECT_EQ(bar.width, c.accept ? 390 : 330);
        EXPECT_EQ(bar.addMember.enabled, c.add);
        // The limit is nine others, ten people with the user: 8 others leave 1 place, 9 leave 0.
        // The number is filled in for every state, even where the add button is disabled.
        EXPECT_EQ(bar.maxNewMembers, 9 - c.others);
        // Everything else is always active.
        EXPECT_TRUE(bar.screenSharing.enabled && bar.camera.enabled && bar.microphone.enabled);
    }
}

TEST(CallButtonsBar, ControlsShowWhatIsOnWithTheBackground)
{
    // Camera type, mute and sharing keep their defaults here, so this also pins down the starting
    // look: camera crossed, microphone open, no sharing.
    CallManagerState state = stateWith(CallState::CALL_IN_PROGRESS, 1);
    CallButtonsBar bar = CallButtonsBar::of(state);
    EXPECT_EQ(bar.camera, (CallBarControl { "camera_crossed_32", false, "", true }));
    EXPECT_EQ(bar.microphone, (CallBarControl { "microphone_32", false, "", true }));
    EXPECT_EQ(bar.screenSharing,
              (CallBarControl { "screen_share_32", false, "Screen sharing", true }));
    EXPECT_EQ(bar.addMember.tooltip, "Add member to call");

    // The flag after the icon turns true for all three controls. For the microphone it marks being
    // muted, not being live, so it goes together with the crossed icon, while the camera loses its
    // crossed icon when it is on.
    state.cameraType = CameraType::FRONTAL;
    state.isMicrophoneMuted = true;
    state.isScreenSharing = true;
    // The bar is a value computed from the state, so it is built again after the state has
    // changed.
    bar = CallButtonsBar::of(state);
    EXPECT_EQ(bar.camera, (CallBarControl { "camera_32", true, "", true }));
    EXPECT_EQ(bar.microphone, (CallBarControl { "microphone_crossed_32", true, "", true }));
    EXPECT_EQ(bar.screenSharing,
              (CallBarControl { "screen_sharing_stop_32", true, "Stop screen sharing", true }));
}

TEST(MemberButtons, ByStatusOwnTileAdminAndSize)
{
    using B = MemberButton;
    // Drops icons and tooltips so that the table compares just which buttons appear and in what
    // order.
    const auto kinds = [](const QList<MemberButtonEntity> &entities) {
        QList<B> out;
        for (const MemberButtonEntity &e : entities)
            out << e.kind;
        return out;
    };
    CallMemberState active;
    active.status = CallMemberStatus::ACTIVE;
    CallMemberState me = active;
    me.isMe = true;
    CallMemberState busy;
    busy.status = CallMemberStatus::BUSY;
    // The own tile offers only maximize, even to an admin, so nobody can kick or locally mute
    // themselves. Kick is added last for an admin. A busy member gets a different pair altogether.
    const struct
    {
        const char *name;
        CallMemberState member;
        bool admin;
        QList<B> buttons;
    } cases[] = {
        { "member", active, false, { B::maximize, B::pin, B::localMute } },
        { "member for the admin", active, true, { B::maximize, B::pin, B::localMute, B::kick } },
        { "own tile", me, true, { B::maximize } },
        { "busy", busy, true, { B::callBack, B::remove } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kinds(buildButtonEntities(c.member, c.admin)), c.buttons);
    }

    // Without the third argument the icons come in the 24 size; passing true gives the 20 size.
    const QList<MemberButtonEntity> large = buildButtonEntities(active, true);
    EXPECT_EQ(large[0], (MemberButtonEntity { B::maximize, "arrow_expand_24", "Maximize" }));
    EXPECT_EQ(large[1], (MemberButtonEntity { B::pin, "pin_24", "Pin" }));
    EXPECT_EQ(large[2], (MemberButtonEntity { B::localMute, "microphone_24", "Mute locally" }));
    EXPECT_EQ(large[3], (MemberButtonEntity { B::kick, "call_end_24", "Kick member from call" }));
    // Pinned and muted members keep the same button kinds in the same places; only the icon and
    // tooltip change, to name the reverse action.
    CallMemberState toggled = active;
    toggled.isPinned = true;
    toggled.isMutedLocally = true;
    const QList<MemberButtonEntity> small = buildButtonEntities(toggled, false, true);
    EXPECT_EQ(small[0].icon, "arrow_expand_20");
    EXPECT_EQ(small[1], (MemberButtonEntity { B::pin, "pin_crossed_20", "Unpin" }));
    EXPECT_EQ(small[2],
              (MemberButtonEntity { B::localMute, "microphone_crossed_20", "Unmute locally" }));
    // Here the viewer is not an admin, yet call back and remove are still offered, the same pair
    // as in the admin row above.
    const QList<MemberButtonEntity> busyOnes = buildButtonEntities(busy, false, true);
    EXPECT_EQ(busyOnes[0], (MemberButtonEntity { B::callBack, "call_20", "Call back" }));
    EXPECT_EQ(busyOnes[1],
              (MemberButtonEntity { B::remove, "black_list_20", "Remove member from call" }));
}

TEST(MemberTile, StatusTextAndTheFirstMatchingIcon)
{
    const auto member = [](CallMemberStatus status, bool caller, bool muted, bool me) {
        CallMemberState m;
        m.status = status;
        m.isCaller = caller;
        m.isMutedLocally = muted;
        m.isMe = me;
        return m;
    };
    using S = CallMemberStatus;
    // The order of the checks matters where several match: a dialling member who is also muted
    // shows "dial", and a busy one who is muted shows "muted" rather than "busy". The level icon
    // is left for an active, unmuted member other than the user. The text is chosen separately, so
    // a muted busy member still reads "Member is busy".
    const struct
    {
        CallMemberState member;
        const char *text;
        const char *icon;
    } cases[] = {
        { member(S::DIAL, true, true, false), "", "dial" },
        { member(S::DISCONNECTED, false, false, false), "Connecting...", "dial" },
        { member(S::INCOMING_DIAL, true, true, false), "", "calling" },
        { member(S::ACTIVE, false, true, false), "", "muted" },
        { member(S::BUSY, false, true, false), "Member is busy", "muted" },
        { member(S::BUSY, false, false, false), "Member is busy", "busy" },
        { member(S::ACTIVE, false, false, true), "", "" },
        { member(S::ACTIVE, false, false, false), "", "level" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.icon);
        EXPECT_EQ(memberStatusText(c.member), QString::fromUtf8(c.text));
        EXPECT_EQ(memberStatusIcon(c.member), QString::fromUtf8(c.icon));
    }
}

class CallSelectionTest : public ::testing::Test
{
protected:
    // Declared before `selection`, so the fake clock exists when the selection is built and
    // outlives it. Time moves only through `advance`, which lets the tests stop one millisecond
    // short of a deadline.
    test::FakeClock clock;
    int redraws = 0;
    CallSelection selection { [this] {
        ++redraws;
    } };
};

TEST_F(CallSelectionTest, ATapSelectsASecondTapClearsAndTwoSecondsClearAtLast)
{
    selection.onSelectMember("a");
    EXPECT_EQ(selection.selected(), "a");
    EXPECT_TRUE(selection.isSelectionInGrid());
    selection.onSelectMember("a");
    EXPECT_EQ(selection.selected(), std::nullopt);

    // This selection is made outside the grid, so asking for the grid's selection must give
    // nothing.
    selection.onSelectMember("b", false, false);
    EXPECT_EQ(selection.selectedIn(false), "b");
    EXPECT_EQ(selection.selectedIn(true), std::nullopt);
    // One millisecond before the two-second limit the selection must still stand; the next step
    // reaches it exactly.
    clock.advance(1999ms);
    EXPECT_EQ(selection.selected(), "b");
    clock.advance(1ms);
    EXPECT_EQ(selection.selected(), std::nullopt);
    // The timer's clearing gives the selection back to the grid.
    EXPECT_TRUE(selection.isSelectionInGrid());
    // One redraw for each change: "a" selected, "a" cleared by the second tap, "b" selected, "b"
    // cleared by the timer.
    EXPECT_EQ(redraws, 4);
}

TEST_F(CallSelectionTest, HoverMovesTheSelectionAtOnceAndRestartsItsTimerAtMostEvery750Ms)
{
    selection.hover("a", true);
    EXPECT_EQ(selection.selected(), "a");
    // Movement over another member takes the buttons there at once.
    clock.advance(100ms);
    // At t = 100 the throttle must not hold back a change of member; it limits only the timer
    // restarts.
    selection.hover("b", true);
    EXPECT_EQ(selection.selected(), "b");
    // Movement over the selected member: the first restarts the timer, the next ones within
    // 750 ms are dropped.
    clock.advance(500ms);
    selection.hover("b", true); // t = 600: restarts, clears at 2600
    clock.advance(700ms);
    selection.hover("b", true); // t = 1300: within the quiet period, dropped
    // Both wrong outcomes would show here. Without the restart at 600, "b" would have cleared at
    // 2100; had the hover at 1300 counted, it would last until 3300.
    clock.advance(1299ms); // t = 2599
    EXPECT_EQ(selection.selected(), "b");
    clock.advance(1ms); // t = 2600
    EXPECT_EQ(selection.selected(), std::nullopt);
}

TEST_F(CallSelectionTest, HoverNeverClearsAndTheListKeepsItsOwnThrottle)
{
    selection.hover("a", true);
    // Two taps on the same member would clear it, whereas a repeated hover must keep it. This
    // second hover also starts the grid's quiet period.
    selection.hover("a", true);
    EXPECT_EQ(selection.selected(), "a");
    selection.hover("x", false);
    EXPECT_EQ(selection.selectedIn(false), "x");
    EXPECT_EQ(selection.selectedIn(true), std::nullopt);
    // The grid's throttle is busy; the list's one is not.
    selection.hover("x", false);
    // All hovers happened at the same instant, so the two seconds run from there and 1999 ms is
    // just inside them.
    clock.advance(1999ms);
    EXPECT_EQ(selection.selected(), "x");
}

TEST(CallIndicators, VoiceBarsRiseWithTheLevelFromOneTenth)
{
    const struct
    {
        std::optional<double> level;
        double shown;
    } cases[] = { { std::nullopt, 0.1 }, { 0.0, 0.1 }, { 0.1, 0.1 }, { 0.5, 0.5 }, { 1.0, 1.0 } };
    // Half a sine wave in steps of 30 degrees, scaled by 20 and the level. At 0.5 the fourth bar
    // is 20 * 0.5 * 1 = 10 and the second is 5. A missing level or one below 0.1 is drawn as 0.1,
    // so the bars never go flat.
    const double profile[] = { 0, 0.5, 0.8660254, 1, 0.8660254, 0.5 };
    for (const auto &c : cases) {
        const QList<double> heights = call_indicators::voiceBarHeights(c.level);
        // Stops the test on a wrong size, since the loop below indexes six heights.
        ASSERT_EQ(heights.size(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(heights[i], 20 * c.shown * profile[i], 1e-6) << i;
    }
}

TEST(CallIndicators, WavesByStatusAndLevel)
{
    using S = CallMemberStatus;
    const struct
    {
        S status;
        int waves;
        double maxRadius;
        std::optional<QRgb> colour; // at a level of 0.11
    } cases[] = {
        { S::ACTIVE, 6, 50.4, 0xFF21B490 },
        { S::DIAL, 3, 21, 0xFF5B8EDC },
        { S::BUSY, 3, 21, 0xFFDE3C5A },
        { S::DISCONNECTED, 3, 21, 0xFFE3A062 },
        { S::INCOMING_DIAL, 3, 21, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(enumText(c.status).toStdString());
        EXPECT_EQ(call_indicators::wavesAmount(c.status), c.waves);
        EXPECT_NEAR(call_indicators::maxRadius(c.status), c.maxRadius, 1e-9);
        const std::optional<QColor> colour = call_indicators::colorByStatus(c.status, 0.11);
        // Checks presence first; the guard below then avoids reading an empty colour for
        // INCOMING_DIAL, which has none at any level tested.
        EXPECT_EQ(colour.has_value(), c.colour.has_value());
        if (colour && c.colour) {
            EXPECT_EQ(colour->rgba(), *c.colour);
        }
        // The threshold is exclusive: exactly 0.1 gives no colour, while 0.11 does. A missing
        // level counts as silence.
        EXPECT_EQ(call_indicators::colorByStatus(c.status, 0.1), std::nullopt);
        EXPECT_EQ(call_indicators::colorByStatus(c.status, std::nullopt), std::nullopt);
    }
}

TEST(CallIndicators, WavesAreStaggeredAndWrapAtOne)
{
    // Each wave starts index / count ahead of the clock and drops the whole part once it passes
    // one: 2/3 + 0.5 = 7/6 becomes 1/6. Landing exactly on one, as 3/6 + 0.5 does, stays 1 instead
    // of jumping to 0.
    const struct
    {
        int index;
        int count;
        double clock;
        double progress;
    } cases[] = {
        { 0, 3, 0, 0 },     { 1, 3, 0, 1.0 / 3 },     { 2, 3, 0, 2.0 / 3 }, { 2, 3, 0.5, 1.0 / 6 },
        { 0, 6, 0.5, 0.5 }, { 5, 6, 0.25, 1.0 / 12 }, { 3, 6, 0.5, 1.0 },
    };
    for (const auto &c : cases)
        EXPECT_NEAR(call_indicators::waveProgress(c.index, c.count, c.clock), c.progress, 1e-9)
            << c.index << "/" << c.count << " at " << c.clock;
}

TEST(CallIndicators, HandsetShakesForFourteenStepsAndRests)
{
    for (int k = 0; k < call_indicators::kCallingSteps; ++k) {
        // A swing of 20 degrees either way, repeating every three steps: 0, about 17.32, about
        // -17.32. Steps 0 to 13 move and the rest of the cycle stays at 0.
        const double turn = std::sin(k * 2 * M_PI / 3) / 18 * 360;
        EXPECT_NEAR(call_indicators::callingAngle(k), k <= 13 ? turn : 0, 1e-9) << k;
    }
    // A plain number, so that the formula above is not the only check of the amplitude and the
    // unit, degrees.
    EXPECT_NEAR(call_indicators::callingAngle(1), 17.3205, 1e-3);
}

TEST(CallIndicators, DialDotsSwingAroundFive)
{
    // Offsets stay between 0 and 10 around 5. The first dot rests in every row, the second makes
    // half a swing over eight steps and the third a full one. At step 2 the second is at 5 + 5 *
    // sin(45°), about 8.54, and the third at its peak of 10; by step 8 all are back at 5.
    const struct
    {
        int step;
        double dots[3];
    } cases[] = {
        { 0, { 5, 5, 5 } },
        { 4, { 5, 10, 5 } },
        { 2, { 5, 5 + 5 * std::sin(M_PI / 4), 10 } },
        { 6, { 5, 5 + 5 * std::sin(3 * M_PI / 4), 0 } },
        { 8, { 5, 5, 5 } },
    };
    for (const auto &c : cases)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(call_indicators::dialDotOffset(c.step, i), c.dots[i], 1e-9)
                << "step " << c.step << " dot " << i;
}

} // namespace
} // namespace vx
