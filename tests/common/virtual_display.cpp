/*
 * Brings up a private X server with a window manager and runs tools against it. start() works in a
 * fixed order: write a cookie, launch the server, read the display number it reports, register the
 * cookie for that number, then launch the manager and poll until it answers. The display string
 * and authority path found on the way feed addTo(), through which the manager and every tool get
 * their environment, so run() is of use only once the display is known.
 */
#include "virtual_display.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

namespace vx::test {

namespace {

// Asks the process to end and gives it 10 s to clean up before killing it. A process that never
// started or has already ended is left alone.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

VirtualDisplay::VirtualDisplay(const QString &folder)
    : _folder(folder)
    , _authority(folder + QStringLiteral("/Xauthority"))
{
}

VirtualDisplay::~VirtualDisplay()
{
    // The manager is a client of the server, so it goes first; otherwise it would lose its
    // connection while still running.
    stop(_manager);
    stop(_server);
}

QString VirtualDisplay::start()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return QStringLiteral("Xvfb is not installed (scripts/setup installs it)");
    QByteArray cookie(16, '\0');
    // Fills the 16 bytes as 16 / 4 = 4 random words. Their hex form, 32 digits, is what xauth
    // takes as a key.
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
    // This tells only that the process was launched; readiness is known from the display number
    // read below.
    if (!_server.waitForStarted(10000))
        return QStringLiteral("Xvfb did not start: ") + _server.errorString();
    QByteArray number;
    QDeadlineTimer deadline(60000);
    // The number may arrive in pieces, so output is gathered until the newline that ends it. The
    // loop also leaves when the server exits, without waiting out the 60 s.
    while (!number.contains('\n') && !deadline.hasExpired()
           && _server.state() == QProcess::Running) {
        _server.waitForReadyRead(200);
        number += _server.readAllStandardOutput();
    }
    if (!number.contains('\n'))
        return QStringLiteral("Xvfb gave no display: ")
            + QString::fromLocal8Bit(_server.readAllStandardError());
    // An output of "7\n" becomes ":7".
    _display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    // Clients look up the cookie by display number, so the entry for :0 alone would not let them
    // in.
    if (QString error = addCookie(_display); !error.isEmpty())
        return error;
    return startWindowManager();
}

QString VirtualDisplay::startWindowManager()
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty())
        return QStringLiteral("openbox is not installed (scripts/setup installs it)");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    addTo(env);
    // Its own HOME: no configuration of the machine's user, no session to join.
    env.insert(QStringLiteral("HOME"), _folder);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), _folder + QStringLiteral("/wm-config"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    _manager.setProcessEnvironment(env);
    // Merged so that the failure text at the end holds the manager's error output too.
    _manager.setProcessChannelMode(QProcess::MergedChannels);
    _manager.start(openbox, { QStringLiteral("--sm-disable") });
    if (!_manager.waitForStarted(10000))
        return QStringLiteral("openbox did not start: ") + _manager.errorString();
    // Up once it names itself on the root window (EWMH).
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && _manager.state() == QProcess::Running) {
        QString error;
        const QByteArray said
            = run(QStringLiteral("xprop"),
                  { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") }, &error);
        // xprop also exits with 0 when the property is absent, so the output itself must show a
        // window id.
        if (error.isEmpty() && said.contains("window id"))
            return {};
        QThread::msleep(100);
    }
    return QStringLiteral("openbox did not come up: ") + QString::fromLocal8Bit(_manager.readAll());
}

void VirtualDisplay::addTo(QProcessEnvironment &env) const
{
    env.insert(QStringLiteral("DISPLAY"), _display);
    env.insert(QStringLiteral("XAUTHORITY"), _authority);
    // Toolkits that prefer Wayland would otherwise open their windows on the desktop of the
    // machine.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
}

QByteArray VirtualDisplay::run(const QString &program, const QStringList &arguments,
                               QString *error) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    addTo(env);
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    // The second wait is skipped when the program could not be started. A tool still running after
    // 60 s is killed by the destructor of `tool`.
    const bool ended = tool.waitForStarted(10000) && tool.waitForFinished(60000);
    if (error) {
        *error = !ended            ? program + QStringLiteral(" did not end: ") + tool.errorString()
            : tool.exitCode() != 0 ? program + QStringLiteral(" failed: ")
                + QString::fromLocal8Bit(tool.readAllStandardError())
                                   : QString();
    }
    // Output is returned after a failure as well, so callers that care must look at `error`.
    return tool.readAllStandardOutput();
}

QString VirtualDisplay::addCookie(const QString &display) const
{
    QProcess xauth;
    // With -f the entry goes into this display's own file, and the user's authority file stays
    // untouched.
    xauth.start(QStringLiteral("xauth"),
                { QStringLiteral("-f"), _authority, QStringLiteral("add"), display,
                  QStringLiteral("MIT-MAGIC-COOKIE-1"), _cookie });
    if (!xauth.waitForFinished(30000) || xauth.exitCode() != 0)
        return QStringLiteral("xauth failed: ") + xauth.errorString()
            + QString::fromLocal8Bit(xauth.readAllStandardError());
    return {};
}

} // namespace vx::test
