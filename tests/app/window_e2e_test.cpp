// The real program in its own window on a virtual X server (Xvfb), against the test gateway,
// driven by key and mouse events as a person would (xdotool, through XTest). Two runs on one
// fresh HOME: the first registers through the start screens up to the split view; between the
// runs a driver sets an access code through the program's own settings action (no screen of the
// split view leads to the code screens yet); the second run shows the lock screen, refuses a
// wrong code and opens the split view on the right one. The program tells which screen shows by
// one report line per change (VANTRELUX_REPORT_SCREENS), so nothing waits blindly.
#include "http_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>

namespace vx::test {
namespace {

// A load of ten times the usual still passes; a screen that never comes fails in the end.
constexpr auto kScreenLimit = 90s;

// What the program last reported: its route, its X window and the centres of its named items.
struct ScreenReport
{
    QString route;
    QString window;
    QHash<QString, QPoint> items;

    static std::optional<ScreenReport> parse(const QString &line)
    {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 3 || fields[0] != QLatin1String("screen")
            || !fields[2].startsWith(QLatin1String("window=")))
            return std::nullopt;
        ScreenReport report { .route = fields[1], .window = fields[2].mid(7), .items = {} };
        for (qsizetype i = 3; i < fields.size(); ++i) {
            const qsizetype eq = fields[i].indexOf(QLatin1Char('='));
            const QStringList xy = fields[i].mid(eq + 1).split(QLatin1Char(','));
            if (eq <= 0 || xy.size() != 2)
                continue;
            // The first of equal names: the outermost one.
            if (!report.items.contains(fields[i].left(eq)))
                report.items.insert(fields[i].left(eq), QPoint(xy[0].toInt(), xy[1].toInt()));
        }
        return report;
    }
};

// Xvfb on a display number it picks itself, with its own authority file.
class VirtualDisplay
{
public:
    explicit VirtualDisplay(const QString &folder)
        : _authority(folder + QStringLiteral("/Xauthority"))
    {
    }
    ~VirtualDisplay()
    {
        if (_server.state() != QProcess::NotRunning) {
            _server.terminate();
            if (!_server.waitForFinished(10000)) {
                _server.kill();
                _server.waitForFinished();
            }
        }
    }

    // Empty when it is up; otherwise what went wrong.
    QString start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return QStringLiteral("Xvfb is not installed (scripts/setup installs it)");
        QByteArray cookie(16, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(cookie.data()),
                                              cookie.size() / sizeof(quint32));
        _cookie = QString::fromLatin1(cookie.toHex());
        // The server takes every cookie of the file, whatever display the entry names.
        if (QString error = addCookie(QStringLiteral(":0")); !error.isEmpty())
            return error;
        // -displayfd: it picks a free display and writes its number once it accepts clients.
        _server.setProcessChannelMode(QProcess::SeparateChannels);
        _server.start(xvfb,
                      { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-auth"),
                        _authority, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24") });
        if (!_server.waitForStarted(10000))
            return QStringLiteral("Xvfb did not start: ") + _server.errorString();
        QByteArray number;
        QDeadlineTimer deadline(60000);
        while (!number.contains('\n') && !deadline.hasExpired()
               && _server.state() == QProcess::Running) {
            _server.waitForReadyRead(200);
            number += _server.readAllStandardOutput();
        }
        if (!number.contains('\n'))
            return QStringLiteral("Xvfb gave no display: ")
                + QString::fromLocal8Bit(_server.readAllStandardError());
        _display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return addCookie(_display);
    }

    QString display() const { return _display; }
    QString authority() const { return _authority; }
    void addTo(QProcessEnvironment &env) const
    {
        env.insert(QStringLiteral("DISPLAY"), _display);
        env.insert(QStringLiteral("XAUTHORITY"), _authority);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }

private:
    QString addCookie(const QString &display) const
    {
        QProcess xauth;
        xauth.start(QStringLiteral("xauth"),
                    { QStringLiteral("-f"), _authority, QStringLiteral("add"), display,
                      QStringLiteral("MIT-MAGIC-COOKIE-1"), _cookie });
        if (!xauth.waitForFinished(30000) || xauth.exitCode() != 0)
            return QStringLiteral("xauth failed: ") + xauth.errorString()
                + QString::fromLocal8Bit(xauth.readAllStandardError());
        return {};
    }

    QString _authority;
    QString _cookie;
    QString _display;
    QProcess _server;
};

class WindowEndToEnd : public ::testing::Test
{
protected:
    WindowEndToEnd()
    {
        gateway.listen();
        for (const char *sub : { "config", "data", "cache", "runtime", "Downloads" })
            QDir(home.path()).mkpath(QLatin1String(sub));
        QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~WindowEndToEnd() override
    {
        if (program && program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished();
        }
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("XDG_DOWNLOAD_DIR"), home.path() + QStringLiteral("/Downloads"));
        // No desktop session of the machine's: its key store and settings stay out of it. A bus
        // address where no bus listens, so that D-Bus does not fork to launch one either.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + home.path() + QStringLiteral("/runtime/no-bus"));
        display.addTo(env);
        return env;
    }

    // The program on the virtual display (xcb, not offscreen), reporting its screens.
    void startProgram()
    {
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("VANTRELUX_REPORT_SCREENS"), QStringLiteral("1"));
        program = std::make_unique<QProcess>();
        program->setProcessEnvironment(env);
        program->setProcessChannelMode(QProcess::MergedChannels);
        output.clear();
        pending.clear();
        report.reset();
        routes.clear();
        program->start(QStringLiteral(VANTRELUX_BINARY),
                       { QStringLiteral("--gateway"), gateway.url().toString() });
        if (!program->waitForStarted(30000))
            fail("the program did not start: " + program->errorString().toStdString());
    }

    // Reads what the program printed; keeps its last report and the routes it showed in turn.
    void readOutput()
    {
        const QByteArray bytes = program->readAll();
        output += bytes;
        pending += bytes;
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (auto parsed = ScreenReport::parse(line)) {
                if (routes.isEmpty() || routes.last() != parsed->route)
                    routes.append(parsed->route);
                report = std::move(parsed);
            }
        }
    }

    // Fails the test with what the program printed and logged and a screenshot, and ends it.
    [[noreturn]] void fail(const std::string &what)
    {
        if (program)
            readOutput();
        ADD_FAILURE() << what << "; screenshot " << screenshot().toStdString()
                      << "\n--- program output ---\n"
                      << output.right(20000).toStdString() << "\n--- its log ---\n"
                      << logTail().toStdString();
        throw std::runtime_error(what);
    }

    // Waits until the window shows `route` and its report passes `test`. On a timeout, or when
    // the program ended, the test fails with the program's output and a screenshot.
    const ScreenReport &waitForReport(const QString &route,
                                      const std::function<bool(const ScreenReport &)> &test,
                                      const std::string &what)
    {
        const auto shown = [&] {
            readOutput();
            return report && report->route == route && test(*report);
        };
        const bool timedOut = !pumpUntil(
            [&] { return shown() || program->state() == QProcess::NotRunning; }, kScreenLimit);
        if (!shown()) {
            fail("no screen " + route.toStdString() + " " + what
                 + (timedOut ? " (timed out)" : " (the program ended)")
                 + "; last report: " + (report ? report->route.toStdString() : "none"));
        }
        return *report;
    }
    // Waits until the window shows `route` with all of `items`.
    const ScreenReport &waitForScreen(const QString &route, const QStringList &items = {})
    {
        return waitForReport(
            route,
            [&items](const ScreenReport &shown) {
                return std::all_of(items.begin(), items.end(), [&shown](const QString &item) {
                    return shown.items.contains(item);
                });
            },
            "with " + items.join(QLatin1Char(',')).toStdString());
    }

    // The end of the program's own log.
    QByteArray logTail() const
    {
        QFile log(home.path() + QStringLiteral("/Vantrelux/logs/linux_COMMON.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll().right(20000) : QByteArray("(none)");
    }

    QString screenshot() const
    {
        const QString path = QDir::current().absoluteFilePath(QStringLiteral("window_e2e.xwd"));
        QProcess xwd;
        xwd.setProcessEnvironment(environment());
        xwd.start(
            QStringLiteral("xwd"),
            { QStringLiteral("-root"), QStringLiteral("-silent"), QStringLiteral("-out"), path });
        return xwd.waitForFinished(30000) && xwd.exitCode() == 0 ? path
                                                                 : QStringLiteral("(failed)");
    }

    // Runs xdotool on the display; the gateway is served while it runs.
    void xdotool(const QStringList &arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral("xdotool"), arguments);
        const std::string call = "xdotool " + arguments.join(QLatin1Char(' ')).toStdString();
        if (!pumpUntil([&] { return tool.state() == QProcess::NotRunning; }, 60s))
            fail(call + " hangs");
        if (tool.error() != QProcess::UnknownError || tool.exitCode() != 0)
            fail(call + ": " + tool.errorString().toStdString() + " "
                 + tool.readAll().toStdString());
    }
    // A left click at the centre of a named item of the shown screen.
    void click(const ScreenReport &shown, const QString &item)
    {
        if (!shown.items.contains(item))
            fail("no item " + item.toStdString() + " to click");
        const QPoint at = shown.items.value(item);
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), shown.window,
                  QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                  QStringLiteral("1") });
    }
    // Keys typed into the window (the X input focus is put on it first; no window manager).
    void type(const ScreenReport &shown, const QString &text)
    {
        xdotool({ QStringLiteral("windowfocus"), shown.window });
        xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text });
    }

    // SIGTERM ends the program cleanly.
    void endProgram()
    {
        ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
        if (!pumpUntil([&] { return program->state() == QProcess::NotRunning; }, 60s))
            fail("the program did not end on SIGTERM");
        readOutput();
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0) << output.right(20000).toStdString();
    }

    // The driver that sets the access code, on the offscreen platform.
    void setAccessCode(const QString &code)
    {
        QProcess driver;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        driver.setProcessEnvironment(env);
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.start(QStringLiteral(ACCESS_CODE_DRIVER),
                     { QStringLiteral("--gateway"), gateway.url().toString(),
                       QStringLiteral("--code"), code });
        if (!driver.waitForStarted(30000))
            fail("the access-code driver did not start: " + driver.errorString().toStdString());
        const bool ended = pumpUntil([&] { return driver.state() == QProcess::NotRunning; }, 180s);
        const QByteArray out = driver.readAll();
        if (!ended || driver.exitCode() != 0 || !out.contains("{\"accessCode\": \"set\"}"))
            fail("the access-code driver failed:\n" + out.right(20000).toStdString());
    }

    gateway::TestGateway gateway;
    QTemporaryDir home;
    VirtualDisplay display { home.path() };
    std::unique_ptr<QProcess> program;
    QByteArray output;
    QByteArray pending;
    std::optional<ScreenReport> report;
    QStringList routes;
};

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
