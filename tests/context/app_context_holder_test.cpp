/*
 * Exercises the application context holder piece by piece: start-up values, layout widths, typed
 * settings, questions about the navigation stack and typing timers. Apart from the start-up test,
 * each builds its own holder with fixed values and plugs in what it needs: a fake state source, a
 * navigator whose factory accepts any route name, or a clock moved by hand. The tests step through
 * one holder's states in order, so later expectations depend on earlier calls.
 */
#include "app_context/app_context_holder.h"
#include "fake_clock.h"
#include "router/navigator.h"
#include "test_util.h"
#include "utils/exception.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vx {
namespace {

// Stands in for the loaded state. An unset width and an absent key both come back as nullopt,
// which is distinct from a value that is zero or false.
struct FakeState : ContextStateSource
{
    std::optional<double> width;
    QVariantMap settings;
    std::optional<double> navPanelWidth() const override { return width; }
    std::optional<QString> channelsWebViewUrl() const override { return std::nullopt; }
    std::optional<QVariant> settingValue(const QString &key) const override
    {
        if (!settings.contains(key))
            return std::nullopt;
        return settings.value(key);
    }
};

AppContextHolder makeHolder()
{
    return AppContextHolder(Version(QStringLiteral("1.2.3")), QStringLiteral("7"),
                            QStringLiteral("vantrelux"), QStringLiteral("device"));
}

TEST(AppContextHolder, InitReadsPackageAndDevice)
{
    // Declared before init() runs, so that a home directory looked up there is the temporary one.
    test::TempHome home;
    auto holder = test::await(AppContextHolder::init());
    EXPECT_EQ(holder->packageName(), QStringLiteral("vantrelux"));
    EXPECT_FALSE(holder->deviceId().isEmpty());
    EXPECT_FALSE(holder->version().version().isEmpty());
    EXPECT_THROW(holder->systemPaths(), StateError) << "set only by the start-up sequence";
}

TEST(AppContextHolder, WidthsAndSettings)
{
    auto holder = makeHolder();
    EXPECT_EQ(holder.navPanelWidth(), 270) << "before any layout is loaded";
    holder.setRootViewWidth(700);
    // 700 - 270 leaves 430, so the lower limit applies; at 1200 the difference of 930 is used as
    // it is.
    EXPECT_EQ(holder.availableRightWidth(), 550) << "never below 550";
    holder.setRootViewWidth(1200);
    EXPECT_EQ(holder.availableRightWidth(), 930);

    FakeState state;
    state.width = 300;
    state.settings = { { QStringLiteral("lockDuration"), QStringLiteral("sixty") },
                       { QStringLiteral("enableSendingSound"), true } };
    holder.setStateSource(&state);
    // The panel width now comes from the state source: 1200 - 300.
    EXPECT_EQ(holder.availableRightWidth(), 900);
    // With a fallback argument the result is a plain value, and a failed conversion gives the
    // fallback. Without one, as below, the result is optional and a missing key gives nullopt.
    EXPECT_EQ(holder.getSetting<int>(QStringLiteral("lockDuration"), -1), -1)
        << "a text is not an integer";
    EXPECT_EQ(holder.getSetting<bool>(QStringLiteral("enableSendingSound")), true);
    EXPECT_EQ(holder.getSetting<bool>(QStringLiteral("missing")), std::nullopt);
}

TEST(AppContextHolder, NavigationQueriesReadTheRootNavigator)
{
    auto holder = makeHolder();
    // Without a navigator the answer is false, not an error.
    EXPECT_FALSE(holder.isCurrent());
    Navigator navigator;
    navigator.setRouteFactory([](const QString &name, std::any) -> std::optional<Route> {
        Route r;
        r.name = name;
        // Only "menu" becomes a popup. The route is then reported as "popup" and not under its own
        // name.
        r.kind = name == QLatin1String("menu") ? PageKind::Popup : PageKind::Standard;
        return r;
    });
    holder.setNavigator(&navigator);
    navigator.pushNamed(QStringLiteral("/splitView"));
    EXPECT_TRUE(holder.isCurrent());
    navigator.pushNamed(QStringLiteral("menu"));
    EXPECT_EQ(holder.currentRoute(), QStringLiteral("popup"));
    // The factory gives this route the Standard kind, so its kind does not mark it as a dialog.
    navigator.pushNamed(QStringLiteral("vxGeneralDialog"));
    EXPECT_TRUE(holder.isDialogOpen());
}

// Locked while the access-code screen is anywhere in the root stack, also under a dialog.
TEST(AppContextHolder, LockedWhileTheAccessCodeScreenIsInTheRootStack)
{
    auto holder = makeHolder();
    EXPECT_FALSE(holder.isLocked()) << "no navigator yet";
    EXPECT_TRUE(holder.isWindowActive()) << "no window yet";
    Navigator navigator;
    navigator.setRouteFactory([](const QString &name, std::any) -> std::optional<Route> {
        Route r;
        r.name = name;
        r.kind = name == QLatin1String("vxDialog") ? PageKind::Dialog : PageKind::Standard;
        return r;
    });
    holder.setNavigator(&navigator);
    navigator.pushNamed(QStringLiteral("/splitView"));
    EXPECT_FALSE(holder.isLocked());
    navigator.pushNamed(QStringLiteral("/checkParentControlCode"));
    EXPECT_FALSE(holder.isLocked()) << "the parental code guards settings, not the app";
    navigator.pop();
    navigator.pushNamed(QStringLiteral("/checkAccessCode"));
    EXPECT_TRUE(holder.isLocked());
    // The dialog is now the top route, so a check of the top alone would report the app as
    // unlocked.
    navigator.pushNamed(QStringLiteral("vxDialog"));
    EXPECT_TRUE(holder.isLocked());
    // Removes the dialog and the access-code screen in one call, which ends the lock.
    navigator.popUntil(QStringLiteral("/splitView"));
    EXPECT_FALSE(holder.isLocked());
}

TEST(AppContextHolder, TypingIndicatorEndsSixSecondsAfterTheLastSignal)
{
    // Set up before any timer is started, so that the timers run on this clock.
    test::FakeClock clock;
    auto holder = makeHolder();
    int ended = 0;
    holder.addTypingTimer(QStringLiteral("chat"), QStringLiteral("alice"), [&] { ++ended; });
    clock.advance(4s);
    holder.addTypingTimer(QStringLiteral("chat"), QStringLiteral("alice"), [&] { ++ended; });
    // Another sender whose ids concatenate to the same text keeps its own timer.
    holder.addTypingTimer(QStringLiteral("cha"), QStringLiteral("talice"), [] {});
    // Now at 9.9 s. The first timer would have ended at 6 s, but the signal at 4 s moved the end
    // to 10 s. Both pairs join to "chatalice"; a key made that way would have let the second
    // sender replace alice's timer, and `ended` would stay 0 below.
    clock.advance(5900ms);
    EXPECT_EQ(ended, 0);
    clock.advance(100ms);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(holder.hasTypingTimer(QStringLiteral("chat"), QStringLiteral("alice")));
    // Shows that the timer fires once and that the replaced one does not fire late.
    clock.advance(10s);
    EXPECT_EQ(ended, 1);
}

} // namespace
} // namespace vx
