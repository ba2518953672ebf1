// Two runs of the program on one fresh HOME in a window on a desktop: the first registers
// through the start screens up to the split view by mouse; between the runs a driver sets an
// access code through the program's own settings action (no screen of the split view leads to
// the code screens yet); the second run shows the lock screen, refuses a wrong code and opens the
// split view on the right one.
#include "window_e2e_fixture.h"

namespace vx::test {
namespace {

TEST_F(WindowEndToEnd, RegistersThroughTheWindowThenUnlocksWithTheAccessCode)
{
    ASSERT_TRUE(home.isValid());
    const QString failure = display.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    const QString nickname = QStringLiteral("Window Tester");
    const QString code = QStringLiteral("2580");

    // First start: the splash, the start choice, registration, the agreements, the split view.
    startProgram();
    const ScreenReport choice
        = waitForScreen(QStringLiteral("/startupChoise"), { QStringLiteral("registerButton") });
    click(choice, QStringLiteral("registerButton"));
    const ScreenReport registration
        = waitForScreen(QStringLiteral("/registration"), { QStringLiteral("nicknameField") });
    // No continue button while the field is empty.
    EXPECT_FALSE(registration.items.contains(QStringLiteral("continueButton")));
    click(registration, QStringLiteral("nicknameField"));
    type(registration, nickname);
    const ScreenReport named
        = waitForScreen(QStringLiteral("/registration"), { QStringLiteral("continueButton") });
    click(named, QStringLiteral("continueButton"));
    const ScreenReport agreements
        = waitForScreen(QStringLiteral("/confirmAgreements"), { QStringLiteral("agreeBox") });
    // Registering waits for the agreements: the button takes no click before.
    EXPECT_FALSE(agreements.items.contains(QStringLiteral("registerButton")));
    click(agreements, QStringLiteral("agreeBox"));
    const ScreenReport agreed
        = waitForScreen(QStringLiteral("/confirmAgreements"), { QStringLiteral("registerButton") });
    ASSERT_TRUE(gateway.model().accountIds().isEmpty());
    click(agreed, QStringLiteral("registerButton"));
    waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("splitView") });
    // The splash may be gone before its first frame; every other screen showed in this order.
    QStringList expected { QStringLiteral("/startupChoise"), QStringLiteral("/registration"),
                           QStringLiteral("/confirmAgreements"), QStringLiteral("/splitView") };
    if (routes.value(0) == QLatin1String("/start"))
        expected.prepend(QStringLiteral("/start"));
    EXPECT_EQ(routes, expected);

    ASSERT_EQ(gateway.model().accountIds().size(), 1);
    const QString serverId = gateway.model().accountIds().first();
    EXPECT_EQ(gateway.model().account(serverId)->alias, nickname);
    endProgram();

    // Between the runs: the access code, through the program's settings action.
    setAccessCode(code);

    // Second start: locked; a wrong code is refused, the right one opens the split view.
    startProgram();
    const ScreenReport lock
        = waitForScreen(QStringLiteral("/checkAccessCode"),
                        { QStringLiteral("lockScreen"), QStringLiteral("padKeys") });
    EXPECT_FALSE(lock.items.contains(QStringLiteral("toast")));
    type(lock, QStringLiteral("1111"));
    // The refusal: the toast over the lock screen, which stays.
    waitForReport(
        QStringLiteral("/checkAccessCode"),
        [](const ScreenReport &shown) { return shown.items.contains(QStringLiteral("toast")); },
        "refusing the wrong code");
    // The right code, with a slip taken back: 2, 5, 7, Backspace, 8, 0.
    type(lock, code.left(2) + QLatin1Char('7'));
    xdotool({ QStringLiteral("key"), QStringLiteral("BackSpace") });
    type(lock, code.mid(2));
    waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("splitView") });
    endProgram();
}

} // namespace
} // namespace vx::test
