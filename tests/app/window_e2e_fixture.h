#pragma once

// The real program in its own window on a virtual X server (Xvfb) with a window manager
// (openbox), against the test gateway, driven by key and mouse events as a person would
// (xdotool, through XTest). The program tells which screen shows, and which item has the keyboard
// focus, by one report line per change (VANTRELUX_REPORT_SCREENS), so nothing waits blindly.
#include "app_databases.h"
#include "db_rows.h"
#include "http_fixture.h"
#include "virtual_display.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vx::test {

// An XWD image (xwd's output for a window of a 24-bit true-colour screen) as an image; none when
// it is of another kind or cut short.
std::optional<QImage> xwdImage(const QByteArray &image);
// The colour at `at` of an XWD image; none when the image is of another kind or too small.
std::optional<QColor> xwdPixel(const QByteArray &image, QPoint at);

// A load of ten times the usual still passes; a screen that never comes fails in the end.
constexpr auto kScreenLimit = 90s;

// What the program last reported: its route, its X window and the centres of its named items.
struct ScreenReport
{
    QString route;
    QString window;
    // The named item that has the keyboard focus ("none").
    QString focus;
    // The right panel's route, where the window has one.
    QString panel;
    QHash<QString, QPoint> items;

    static std::optional<ScreenReport> parse(const QString &line)
    {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 3 || fields[0] != QLatin1String("screen")
            || !fields[2].startsWith(QLatin1String("window=")))
            return std::nullopt;
        ScreenReport report {
            .route = fields[1], .window = fields[2].mid(7), .focus = {}, .panel = {}, .items = {}
        };
        for (qsizetype i = 3; i < fields.size(); ++i) {
            if (fields[i].startsWith(QLatin1String("focus="))) {
                report.focus = fields[i].mid(6);
                continue;
            }
            if (fields[i].startsWith(QLatin1String("panel="))) {
                report.panel = fields[i].mid(6);
                continue;
            }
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

// One person at the program's window: a HOME of their own, a virtual display of their own (so
// two people's windows never cover each other) and the program on it, against a shared test
// gateway. A test drives it only through the window and reads what it shows from its reports.
class ProgramWindow
{
public:
    ProgramWindow(gateway::TestGateway &gateway, QString name)
        : _gateway(gateway)
        , name(std::move(name))
    {
        // VX_KEEP_WINDOW_HOMES=1 keeps the HOMEs (with the program's logs) for a failing run.
        if (qEnvironmentVariableIsSet("VX_KEEP_WINDOW_HOMES"))
            home.setAutoRemove(false);
        for (const char *sub : { "config", "data", "cache", "runtime", "Downloads" })
            QDir(home.path()).mkpath(QLatin1String(sub));
        QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~ProgramWindow()
    {
        if (program && program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished();
        }
    }
    ProgramWindow(const ProgramWindow &) = delete;
    ProgramWindow &operator=(const ProgramWindow &) = delete;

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
                   sessionBus.isEmpty() ? QStringLiteral("unix:path=") + home.path()
                           + QStringLiteral("/runtime/no-bus")
                                        : sessionBus);
        // No document server: the packaged texts show (nothing listens on the discard port).
        env.insert(QStringLiteral("VANTRELUX_DOCUMENT_SERVER"),
                   QStringLiteral("http://127.0.0.1:9"));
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
                       { QStringLiteral("--gateway"), _gateway.url().toString() });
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
        ADD_FAILURE() << (name.isEmpty() ? std::string() : name.toStdString() + ": ") << what
                      << "; screenshot " << screenshot().toStdString()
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
                 + "; last report: " + (report ? describe(*report) : "none"));
        }
        return *report;
    }
    // A report as a failure names it: its route, panel, focus and items.
    static std::string describe(const ScreenReport &shown)
    {
        QStringList names = shown.items.keys();
        names.sort();
        return (shown.route + QStringLiteral(" panel=") + shown.panel + QStringLiteral(" focus=")
                + shown.focus + QStringLiteral(" items=") + names.join(QLatin1Char(',')))
            .toStdString();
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

    // Waits until the shown screen, whatever its route, passes `test`.
    const ScreenReport &waitFor(const std::function<bool(const ScreenReport &)> &test,
                                const std::string &what)
    {
        const auto shown = [&] {
            readOutput();
            return report && test(*report);
        };
        pumpUntil([&] { return shown() || program->state() == QProcess::NotRunning; },
                  kScreenLimit);
        if (!shown())
            fail("never " + what + "; last report: " + (report ? describe(*report) : "none"));
        return *report;
    }
    // Waits until the window shows all of `items`, whatever its route.
    const ScreenReport &waitForItems(const QStringList &items)
    {
        return waitFor(
            [&items](const ScreenReport &shown) {
                return std::all_of(items.begin(), items.end(), [&shown](const QString &item) {
                    return shown.items.contains(item);
                });
            },
            "showed " + items.join(QLatin1Char(',')).toStdString());
    }
    // Waits for `item`, then until it stays in place for a while (an animation or a scroll has
    // ended, also on a machine slow to draw): a click at a moving item's reported centre may
    // miss it.
    const ScreenReport &waitForSettled(const QString &item)
    {
        QPoint last = waitForItems({ item }).items.value(item);
        int still = 0;
        for (int turn = 0; turn < 60; ++turn) {
            pumpFor(std::chrono::milliseconds(300));
            const QPoint now = waitForItems({ item }).items.value(item);
            still = now == last ? still + 1 : 0;
            if (still == 2)
                return *report;
            last = now;
        }
        fail(item.toStdString() + " never stood still");
    }
    void clickSettled(const QString &item) { click(waitForSettled(item), item); }
    // A secondary click at the centre of a named item.
    void rightClick(const ScreenReport &shown, const QString &item)
    {
        const QPoint at = shown.items.value(item);
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), shown.window,
                  QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                  QStringLiteral("3") });
    }
    // Turns the mouse wheel over `over` until `item` stands `margin` above the window's bottom,
    // then waits for it to stand still. The report names items that a scrolled view hides, where a
    // click reaches something else.
    const ScreenReport &scrollIntoView(const QString &item, const QString &over, int margin = 60)
    {
        return wheelUntilInPlace(item, over, QStringLiteral("5"), [&](QPoint at) {
            return at.y() < geometry(report->window).height() - margin;
        });
    }
    // The same upwards: turns the wheel back until the centre of `item` is at least `top` below
    // the window's top edge, where a view's header no longer covers it.
    const ScreenReport &scrollUpIntoView(const QString &item, const QString &over, int top)
    {
        return wheelUntilInPlace(item, over, QStringLiteral("4"),
                                 [top](QPoint at) { return at.y() >= top; });
    }
    // Wheel clicks of `button` ("4" up, "5" down) over `over` until the centre of `item` passes
    // `inPlace`; then it waits for the item to stand still.
    const ScreenReport &wheelUntilInPlace(const QString &item, const QString &over,
                                          const QString &button,
                                          const std::function<bool(QPoint)> &inPlace)
    {
        waitForItems({ item, over });
        for (int turn = 0; turn < 15; ++turn) {
            readOutput();
            if (report->items.contains(item) && inPlace(report->items.value(item)))
                return waitForSettled(item);
            const QPoint wheel = report->items.value(over);
            xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), report->window,
                      QString::number(wheel.x()), QString::number(wheel.y()),
                      QStringLiteral("click"), button });
            pumpFor(std::chrono::milliseconds(400));
        }
        fail("the view never scrolled " + item.toStdString() + " into the window");
    }
    // Tab until the named item has the keyboard focus.
    void tabTo(const QString &item)
    {
        for (int presses = 0; presses < 80; ++presses) {
            readOutput();
            if (report && report->focus == item)
                return;
            const QString before = report ? report->focus : QString();
            keys({ QStringLiteral("Tab") });
            pumpUntil(
                [&] {
                    readOutput();
                    return report && report->focus != before;
                },
                5s);
        }
        fail("Tab never reached " + item.toStdString());
    }
    // The keyboard's way of a tap on a named item: Tab to it, then Return.
    void enter(const QString &item)
    {
        tabTo(item);
        keys({ QStringLiteral("Return") });
    }
    // Picks `file` in the desktop's file chooser that the program opened over its window: waits
    // for the chooser to take the focus, types the path into its name field and accepts.
    void chooseFile(const QString &file)
    {
        const QString window = report ? report->window : QString();
        QString active;
        const bool opened = pumpUntil(
            [&] {
                active = QString::fromLatin1(
                    query(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") })
                        .trimmed());
                return !active.isEmpty() && active != window;
            },
            60s);
        if (!opened)
            fail("no file chooser took the focus");
        pumpFor(1s);
        xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), file });
        pumpFor(500ms);
        // A Return may first only take the name field's completion.
        for (int presses = 0; presses < 3; ++presses) {
            keys({ QStringLiteral("Return") });
            const bool closed = pumpUntil(
                [&] {
                    return QString::fromLatin1(query(QStringLiteral("xdotool"),
                                                     { QStringLiteral("getactivewindow") })
                                                   .trimmed())
                        != active;
                },
                3s);
            if (closed)
                return;
        }
        fail("the file chooser did not take " + file.toStdString());
    }

    // The end of the program's own log.
    QByteArray logTail() const
    {
        QFile log(home.path() + QStringLiteral("/Vantrelux/logs/linux_COMMON.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll().right(20000) : QByteArray("(none)");
    }

    QString screenshot() const
    {
        const QString path = QDir::current().absoluteFilePath(
            name.isEmpty() ? QStringLiteral("window_e2e.xwd")
                           : QStringLiteral("window_e2e_%1.xwd").arg(name));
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
    // Text typed into the window, activated first through the window manager.
    void type(const ScreenReport &shown, const QString &text)
    {
        activate(shown);
        xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text });
    }
    // Keys pressed one after the other ("Tab", "shift+Tab", "Return", "space"), as xdotool names
    // them, to the window that has the focus.
    void keys(const QStringList &names)
    {
        xdotool(
            QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120") }
            + names);
    }
    void activate(const ScreenReport &shown)
    {
        xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), shown.window });
    }

    // What an X query tool prints about the display; fails the test when it fails.
    QByteArray query(const QString &program, const QStringList &arguments)
    {
        QString error;
        const QByteArray out = display.run(program, arguments, &error);
        if (!error.isEmpty())
            fail(error.toStdString());
        return out;
    }
    // The window's place and size on the screen, as the X server has them.
    QRect geometry(const QString &window)
    {
        QHash<QByteArray, int> values;
        const QByteArray out
            = query(QStringLiteral("xdotool"),
                    { QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window });
        for (const QByteArray &line : out.split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                values.insert(line.left(eq), line.mid(eq + 1).toInt());
        }
        return { values.value("X"), values.value("Y"), values.value("WIDTH"),
                 values.value("HEIGHT") };
    }
    // Waits until the window's geometry passes `test`; fails with `what` when it never does.
    QRect waitForGeometry(const QString &window, const std::function<bool(const QRect &)> &test,
                          const std::string &what)
    {
        QRect last;
        if (!pumpUntil(
                [&] {
                    last = geometry(window);
                    return test(last);
                },
                kScreenLimit))
            fail("the window never " + what + "; it is at " + std::to_string(last.x()) + ","
                 + std::to_string(last.y()) + " " + std::to_string(last.width()) + "x"
                 + std::to_string(last.height()));
        return last;
    }
    // A property of the window as the window manager keeps it (xprop's text of it).
    QByteArray windowProperty(const QString &window, const QString &name)
    {
        return query(QStringLiteral("xprop"), { QStringLiteral("-id"), window, name });
    }
    // The colour of one pixel of the window as the X server shows it (from xwd's image).
    QColor pixel(const QString &window, QPoint at)
    {
        const QByteArray image = query(
            QStringLiteral("xwd"), { QStringLiteral("-id"), window, QStringLiteral("-silent") });
        const std::optional<QColor> colour = xwdPixel(image, at);
        if (!colour)
            fail("no pixel at " + std::to_string(at.x()) + "," + std::to_string(at.y())
                 + " in the window's image");
        return *colour;
    }

    // The window as the X server shows it now (from xwd's image).
    QImage grab(const QString &window)
    {
        const std::optional<QImage> image = xwdImage(query(
            QStringLiteral("xwd"), { QStringLiteral("-id"), window, QStringLiteral("-silent") }));
        if (!image)
            fail("no image of the window");
        return *image;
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

    // A driver program on this HOME against the gateway, on the offscreen platform; it must end
    // well and print `expected`.
    void runDriver(const QString &program, const QStringList &arguments, const char *expected)
    {
        QProcess driver;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        driver.setProcessEnvironment(env);
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.start(program,
                     QStringList { QStringLiteral("--gateway"), _gateway.url().toString() }
                         + arguments);
        if (!driver.waitForStarted(30000))
            fail("the driver did not start: " + driver.errorString().toStdString());
        const bool ended = pumpUntil([&] { return driver.state() == QProcess::NotRunning; }, 180s);
        const QByteArray out = driver.readAll();
        if (!ended || driver.exitCode() != 0 || !out.contains(expected))
            fail("the driver " + program.toStdString() + " failed:\n"
                 + out.right(20000).toStdString());
    }

    // The display and its window manager; fails the test when they do not come up.
    void startDisplay()
    {
        if (!home.isValid())
            fail("no temporary HOME");
        if (const QString failure = display.start(); !failure.isEmpty())
            fail(failure.toStdString());
    }
    // The window's geometry as the program will find it in the row "layout" at its next start.
    void writeLayout(const nlohmann::ordered_json &layout)
    {
        auto db = Database::open(mainDatabaseOf(home.path()));
        db->execute({ QStringLiteral("INSERT OR REPLACE INTO service (id, data) VALUES (?, ?)"),
                      { QStringLiteral("layout"), QString::fromStdString(layout.dump()) } });
    }

    // Registers an account on this HOME through the program's own registration, without the
    // window (the registration driver on the offscreen platform).
    // Writes the contact straight into the person's main database.
    void insertContact(const ContactDO &row) const
    {
        auto db = Database::open(mainDatabaseOf(home.path()));
        insertRow(*db, QStringLiteral("contacts"), row.toMap());
    }
    void registerByDriver() { runDriver(QStringLiteral(REGISTRATION_DRIVER), {}, "{\"serverId\""); }
    // The driver that sets the access code, on the offscreen platform.
    void setAccessCode(const QString &code)
    {
        runDriver(QStringLiteral(ACCESS_CODE_DRIVER), { QStringLiteral("--code"), code },
                  "{\"accessCode\": \"set\"}");
    }

    gateway::TestGateway &_gateway;
    // Whose window this is, in failures and screenshot names ("" for a test's only person).
    QString name;
    QTemporaryDir home;
    // A session bus the test runs for the program; none: an address where no bus listens.
    QString sessionBus;
    VirtualDisplay display { home.path() };
    std::unique_ptr<QProcess> program;
    QByteArray output;
    QByteArray pending;
    std::optional<ScreenReport> report;
    QStringList routes;
};

// The test's gateway, up before the people who use it.
struct ListeningGateway
{
    ListeningGateway() { gateway.listen(); }
    gateway::TestGateway gateway;
};

// A test with one person at their window (the fixture's own members), and as many more as it
// adds, each with their own HOME and display, against one gateway.
class WindowEndToEnd : public ::testing::Test, protected ListeningGateway, public ProgramWindow
{
protected:
    WindowEndToEnd()
        : ProgramWindow(gateway, QString())
    {
    }

    // Another person, with their own HOME and display; they live as long as the test.
    ProgramWindow &addPerson(const QString &who)
    {
        others.push_back(std::make_unique<ProgramWindow>(gateway, who));
        return *others.back();
    }

private:
    std::vector<std::unique_ptr<ProgramWindow>> others;
};

} // namespace vx::test
