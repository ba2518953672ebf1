/*
 * Runs a pulseaudio daemon as a child process and points this process at it through PULSE_SERVER.
 * start() gives the daemon a temporary folder as its home, waits for its socket file and only then
 * publishes the address. sinkInputs() asks that same server through pactl, and the destructor ends
 * the daemon.
 */
#include "null_sink.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

namespace vx::test {

NullSink::~NullSink()
{
    // Asks politely first and kills after 5 seconds; the last wait collects the process before its
    // folder is removed.
    if (_server.state() != QProcess::NotRunning) {
        _server.terminate();
        if (!_server.waitForFinished(5000))
            _server.kill();
        _server.waitForFinished();
    }
}

QString NullSink::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty())
        return QStringLiteral("no pulseaudio (scripts/setup installs it)");
    if (!_dir.isValid())
        return QStringLiteral("no temporary folder");
    const QString socket = _dir.filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Folders of its own and no session bus keep the daemon apart from the user's settings and
    // from a sound server that already runs.
    env.insert(QStringLiteral("HOME"), _dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir.path());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    _server.setProcessEnvironment(env);
    // Error output joins the normal output, so the readAll() below can quote it when the daemon
    // does not come up.
    _server.setProcessChannelMode(QProcess::MergedChannels);
    _server.start(
        program,
        { QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
          QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
          QStringLiteral("-F"), QStringLiteral("/dev/null"),
          QStringLiteral("--load=module-null-sink sink_name=vx_null"),
          QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket });
    if (!_server.waitForStarted(10000))
        return QStringLiteral("pulseaudio did not start: ") + _server.errorString();
    // A started process does not listen yet; the socket file is the sign that it does. The loop
    // also ends when the daemon exits early, so a failed start is reported without waiting out the
    // 15 seconds.
    QDeadlineTimer deadline(15000);
    while (!QFile::exists(socket) && !deadline.hasExpired() && _server.state() == QProcess::Running)
        QThread::msleep(20);
    if (!QFile::exists(socket))
        return QStringLiteral("pulseaudio did not come up: ")
            + QString::fromUtf8(_server.readAll().right(2000));
    _address = QStringLiteral("unix:") + socket;
    qputenv("PULSE_SERVER", _address.toUtf8());
    return {};
}

QString NullSink::sinkInputs() const
{
    QProcess pactl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), _address);
    pactl.setProcessEnvironment(env);
    pactl.start(QStringLiteral("pactl"),
                { QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs") });
    pactl.waitForFinished(10000);
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

} // namespace vx::test
