// The window as a person meets it on a desktop with a window manager: one title bar, the
// program's own, that moves, maximises and restores the window and closes it; the edges that
// resize it; a stored geometry that fits the screen and is set once; the theme's background
// before the program has drawn; every start form by keys alone.
#include "window_e2e_fixture.h"

namespace vx::test {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6
        && std::abs(a.blue() - b.blue()) <= 6;
}

std::string text(const QRect &r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width())
        + "x" + std::to_string(r.height());
}

class DesktopEndToEnd : public WindowEndToEnd
{
protected:
    // The split view once its window has its final width: the close button at the right end.
    ScreenReport splitViewSettled()
    {
        return waitForReport(
            QStringLiteral("/splitView"),
            [this](const ScreenReport &shown) {
                return shown.items.contains(QStringLiteral("windowButton_close"))
                    && shown.items.value(QStringLiteral("windowButton_close")).x()
                    == geometry(shown.window).width() - 23;
            },
            "with its close button at the window's right end");
    }
    bool maximized(const QString &window)
    {
        return windowProperty(window, QStringLiteral("_NET_WM_STATE"))
            .contains("_NET_WM_STATE_MAXIMIZED_VERT");
    }
    // A drag with the left button from `from` (window coordinates) by the given steps, at the
    // pace of a hand.
    void drag(const ScreenReport &shown, QPoint from, const std::vector<QPoint> &steps)
    {
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), shown.window,
                  QString::number(from.x()), QString::number(from.y()), QStringLiteral("mousedown"),
                  QStringLiteral("1") });
        for (const QPoint step : steps) {
            pumpFor(200ms);
            xdotool({ QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                      QString::number(step.x()), QString::number(step.y()) });
        }
        pumpFor(200ms);
        xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") });
    }
    void doubleClick(const ScreenReport &shown, const QString &item)
    {
        const QPoint at = shown.items.value(item);
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), shown.window,
                  QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                  QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                  QStringLiteral("120"), QStringLiteral("1") });
    }
    // Waits until the named item has the keyboard focus on the shown route.
    const ScreenReport &waitForFocus(const QString &route, const QString &item)
    {
        return waitForReport(
            route, [&item](const ScreenReport &shown) { return shown.focus == item; },
            "with the focus on " + item.toStdString());
    }
};

TEST_F(DesktopEndToEnd, OneTitleBarThatMovesMaximisesAndResizesTheWindow)
{
    startDisplay();
    registerByDriver();
    startProgram();
    const ScreenReport shown = splitViewSettled();
    // Frameless: the window manager draws no frame, the program's bar is the window's top.
    EXPECT_EQ(windowProperty(shown.window, QStringLiteral("_NET_FRAME_EXTENTS")).trimmed(),
              QByteArray("_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0"));
    EXPECT_EQ(shown.items.value(QStringLiteral("titleBar")).y(), 16);

    // Dragging the bar moves the window by the pointer's whole travel, once it has moved enough
    // to tell a drag from a click.
    const QRect before = geometry(shown.window);
    drag(shown, shown.items.value(QStringLiteral("productName")) + QPoint(40, 0),
         { { 10, 0 }, { 40, 30 }, { 20, 20 } });
    const QRect moved = waitForGeometry(
        shown.window,
        [&](const QRect &now) { return now.topLeft() == before.topLeft() + QPoint(70, 50); },
        "moved by 70,50 from " + text(before));
    EXPECT_EQ(moved.size(), before.size());

    // A double click on the bar maximises, the next restores: every time.
    for (int round = 0; round < 3; ++round) {
        doubleClick(shown, QStringLiteral("productName"));
        waitForGeometry(
            shown.window,
            [&](const QRect &now) {
                return maximized(shown.window) && now.width() == kScreenWidth
                    && now.height() == kScreenHeight;
            },
            "maximised on double click " + std::to_string(round));
        const ScreenReport wide = splitViewSettled();
        EXPECT_TRUE(wide.items.contains(QStringLiteral("icon_window_restore")));
        doubleClick(wide, QStringLiteral("productName"));
        waitForGeometry(
            shown.window,
            [&](const QRect &now) { return !maximized(shown.window) && now == moved; },
            "restored to " + text(moved) + " on double click " + std::to_string(round));
    }

    // The bottom right corner resizes (inside the screen: the window manager resists an edge
    // pushed past the screen's).
    const ScreenReport restored = splitViewSettled();
    drag(restored, QPoint(moved.width() - 3, moved.height() - 3),
         { { 10, 10 }, { 50, 30 }, { 20, 20 } });
    waitForGeometry(
        shown.window,
        // The window manager may keep its own anchor inside the corner: a few pixels either way.
        [&](const QRect &now) {
            return now.topLeft() == moved.topLeft()
                && std::abs(now.width() - (moved.width() + 80)) <= 8
                && std::abs(now.height() - (moved.height() + 60)) <= 8;
        },
        "grown by about 80x60 from its bottom right corner");
    endProgram();
}

// A stored size from a screen twice as large (or another scale factor) and a place off the
// screen come up inside the screen; moving and resizing the window on the lock screen stays
// after the code, the geometry is not set a second time.
TEST_F(DesktopEndToEnd, AStoredGeometryFitsTheScreenAndIsSetOnce)
{
    startDisplay();
    registerByDriver();
    setAccessCode(QStringLiteral("2580"));
    writeLayout(Json { { "windowWidth", 2 * kScreenWidth },
                       { "windowHeight", 2 * kScreenHeight },
                       { "windowLeft", 1500 },
                       { "windowTop", 1400 },
                       { "windowMaximized", false } });
    startProgram();
    const ScreenReport lock
        = waitForScreen(QStringLiteral("/checkAccessCode"),
                        { QStringLiteral("padKeys"), QStringLiteral("titleBar") });
    const QRect fitted = waitForGeometry(
        lock.window,
        [](const QRect &now) {
            return now.width() > 0 && QRect(0, 0, kScreenWidth, kScreenHeight).contains(now);
        },
        "fitted into the screen");
    EXPECT_EQ(fitted.size(), QSize(kScreenWidth, kScreenHeight));

    // The person makes it smaller and moves it while the lock shows.
    xdotool({ QStringLiteral("windowsize"), lock.window, QStringLiteral("900"),
              QStringLiteral("700") });
    xdotool(
        { QStringLiteral("windowmove"), lock.window, QStringLiteral("120"), QStringLiteral("90") });
    const QRect chosen(120, 90, 900, 700);
    waitForGeometry(
        lock.window, [&](const QRect &now) { return now == chosen; }, "at " + text(chosen));
    type(lock, QStringLiteral("2580"));
    splitViewSettled();
    // Long enough for a second restore to show (it waits on one database read).
    pumpFor(1500ms);
    EXPECT_EQ(geometry(lock.window), chosen) << text(geometry(lock.window));
    endProgram();
}

// Before the program draws, the X server fills the window: with the theme's background, not
// black. The program is stopped, the window made larger, and the strip it uncovers looked at.
TEST_F(DesktopEndToEnd, AnUndrawnWindowShowsTheThemesBackground)
{
    startDisplay();
    startProgram();
    const ScreenReport choice
        = waitForScreen(QStringLiteral("/startupChoise"), { QStringLiteral("registerButton") });
    // The page's own background, left of its translucent panel.
    const QColor page = pixel(choice.window, QPoint(8, 60));
    const QRect drawn = geometry(choice.window);
    ::kill(static_cast<pid_t>(program->processId()), SIGSTOP);
    xdotool({ QStringLiteral("windowsize"), choice.window, QString::number(drawn.width() + 300),
              QString::number(drawn.height() + 200) });
    waitForGeometry(
        choice.window, [&](const QRect &now) { return now.width() == drawn.width() + 300; },
        "larger while the program is stopped");
    const QColor uncovered
        = pixel(choice.window, QPoint(drawn.width() + 250, drawn.height() + 150));
    ::kill(static_cast<pid_t>(program->processId()), SIGCONT);
    EXPECT_TRUE(near(uncovered, page))
        << uncovered.name().toStdString() << " where the page is " << page.name().toStdString();
    endProgram();
}

// Closing ends the program every time: by the title bar's close button and by the window
// manager's close, one after the other, on a signed-in profile. A process that has not ended
// 10 s after the close fails the run (how long it takes is bench/window's).
TEST_F(DesktopEndToEnd, ClosingEndsTheProgramTwentyTimes)
{
    startDisplay();
    registerByDriver();
    for (int run = 0; run < 20; ++run) {
        startProgram();
        const ScreenReport shown = splitViewSettled();
        const bool byButton = run % 2 == 0;
        if (byButton) {
            click(shown, QStringLiteral("windowButton_close"));
        } else {
            activate(shown);
            keys({ QStringLiteral("alt+F4") });
        }
        const bool ended = pumpUntil([&] { return program->state() == QProcess::NotRunning; }, 10s);
        if (!ended)
            fail("close " + std::to_string(run + 1)
                 + (byButton ? " by the close button" : " by the window manager")
                 + ": the program still runs 10 s later");
        readOutput();
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << run;
        EXPECT_EQ(program->exitCode(), 0) << run;
    }
}

// From the start choice through registration to the split view by keys alone: Tab and
// Shift+Tab in reading order, Enter for the form's default button or the focused one, Space for
// the box, Escape to go back; then the right panel's Tab loop. Each step is a key and where the
// focus is then; an empty focus waits for the route alone.
TEST_F(DesktopEndToEnd, RegistersByKeysAlone)
{
    struct Step
    {
        const char *key;
        const char *route;
        const char *focus;
    };
    const auto walk = [this](std::initializer_list<Step> steps) {
        for (const Step &step : steps) {
            keys({ QString::fromLatin1(step.key) });
            if (*step.focus)
                waitForFocus(QString::fromLatin1(step.route), QString::fromLatin1(step.focus));
            else
                waitForScreen(QString::fromLatin1(step.route));
        }
    };
    startDisplay();
    startProgram();
    activate(waitForScreen(QStringLiteral("/startupChoise")));
    walk({
        { "Tab", "/startupChoise", "restoreButton" },
        // The restore form: the id first, Tab to the password, Escape back.
        { "Return", "/restore", "idField" },
        { "Tab", "/restore", "passwordField" },
        { "shift+Tab", "/restore", "idField" },
        // Back on the choice, the focus is where it was.
        { "Escape", "/startupChoise", "restoreButton" },
        { "Tab", "/startupChoise", "registerButton" },
        { "space", "/registration", "nicknameField" },
    });
    xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"),
              QStringLiteral("Key Person") });
    waitForScreen(QStringLiteral("/registration"), { QStringLiteral("continueButton") });
    walk({
        { "Return", "/confirmAgreements", "" },
        // The agreements: the two links, the box; a link opens its text, with a scroll bar.
        { "Tab", "/confirmAgreements", "termsLink" },
        { "Tab", "/confirmAgreements", "licenceLink" },
        { "Return", "/agreement", "" },
    });
    waitForScreen(QStringLiteral("/agreement"),
                  { QStringLiteral("documentText"), QStringLiteral("scrollBar") });
    walk({
        { "Escape", "/confirmAgreements", "licenceLink" },
        { "Tab", "/confirmAgreements", "agreeBox" },
        { "space", "/confirmAgreements", "agreeBox" },
        { "shift+Tab", "/confirmAgreements", "licenceLink" },
        // Enter is the focused link's, not the form's; on the agreement page it closes.
        { "Return", "/agreement", "" },
        { "Return", "/confirmAgreements", "licenceLink" },
        { "Tab", "/confirmAgreements", "agreeBox" },
        { "Tab", "/confirmAgreements", "registerButton" },
    });
    ASSERT_TRUE(gateway.model().accountIds().isEmpty());
    keys({ QStringLiteral("Return") });
    waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("welcomeDialog") });
    ASSERT_EQ(gateway.model().accountIds().size(), 1);
    EXPECT_EQ(gateway.model().account(gateway.model().accountIds().first())->alias,
              QStringLiteral("Key Person"));

    // The right panel's loop: its last item leads back to its first, both ways.
    walk({
        { "Tab", "/splitView", "shareButton" },
        { "Tab", "/splitView", "closeButton" },
        { "Tab", "/splitView", "shareButton" },
        { "shift+Tab", "/splitView", "closeButton" },
    });
    keys({ QStringLiteral("Return") });
    // The idle screen stays without its dialog. (Whether its status chip shows depends on the
    // realtime connection, which may be up by now or not.)
    waitForReport(
        QStringLiteral("/splitView"),
        [](const ScreenReport &shown) {
            return shown.panel == QStringLiteral("/idleScreen")
                && shown.items.contains(QStringLiteral("idleScreen"))
                && !shown.items.contains(QStringLiteral("welcomeDialog"));
        },
        "with the welcome dialog closed by Enter");
    endProgram();
}

} // namespace
} // namespace vx::test
