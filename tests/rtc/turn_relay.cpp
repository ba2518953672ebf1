/*
 * Runs a turnserver process on loopback for tests. start() finds the program, picks a port,
 * launches the server and blocks until a TCP connection to that port succeeds; url() then gives
 * clients the same port for UDP. The control methods signal the one process held in _process, and
 * the destructor stops it. A failed start leaves its reason in _error.
 */
#include "turn_relay.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#include <signal.h>

namespace vx::test {

namespace {

// A port free for both UDP and TCP on 127.0.0.1.
quint16 freePort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket udp;
        if (!udp.bind(QHostAddress::LocalHost, 0))
            continue;
        const quint16 port = udp.localPort();
        // The UDP socket is still bound here, so the number is free for both protocols at the same
        // moment. Both sockets close on return, which lets turnserver bind the port.
        QTcpServer tcp;
        if (tcp.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

} // namespace

TurnRelay::~TurnRelay()
{
    stop();
}

QString TurnRelay::url() const
{
    return QStringLiteral("turn:127.0.0.1:%1?transport=udp").arg(_port);
}

bool TurnRelay::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("turnserver"));
    if (program.isEmpty()) {
        _error = QStringLiteral("turnserver is not installed (scripts/setup installs coturn)");
        return false;
    }
    _port = freePort();
    if (!_port) {
        _error = QStringLiteral("no free loopback port");
        return false;
    }
    // Relay ports of their own range, derived from the listening port, so that parallel runs
    // rarely meet.
    const int minPort = 20000 + (_port % 400) * 100;
    const QStringList args = {
        QStringLiteral("-n"),
        QStringLiteral("--listening-ip=127.0.0.1"),
        QStringLiteral("--relay-ip=127.0.0.1"),
        QStringLiteral("--listening-port=%1").arg(_port),
        QStringLiteral("--min-port=%1").arg(minPort),
        QStringLiteral("--max-port=%1").arg(minPort + 99),
        QStringLiteral("--allow-loopback-peers"),
        QStringLiteral("--lt-cred-mech"),
        QStringLiteral("--user=%1:%2").arg(kUser, kPassword),
        QStringLiteral("--realm=vantrelux.test"),
        QStringLiteral("--no-tls"),
        QStringLiteral("--no-dtls"),
        QStringLiteral("--no-cli"),
        QStringLiteral("--fingerprint"),
        QStringLiteral("--pidfile=%1").arg(_dir.filePath("turn.pid")),
        QStringLiteral("--userdb=%1").arg(_dir.filePath("turndb")),
        QStringLiteral("--log-file=%1").arg(_dir.filePath("turn.log")),
        QStringLiteral("--simple-log"),
    };
    _process.setProcessChannelMode(QProcess::MergedChannels);
    _process.setStandardOutputFile(QProcess::nullDevice());
    _process.start(program, args);
    if (!_process.waitForStarted(10000)) {
        _error = QStringLiteral("turnserver did not start: ") + _process.errorString();
        return false;
    }
    // Up once its TCP listener answers.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, _port);
        if (probe.waitForConnected(200))
            return true;
        // A server that has exited ends the wait at once instead of using up the 15 seconds.
        if (_process.state() != QProcess::Running)
            break;
        QThread::msleep(50);
    }
    _error = QStringLiteral("turnserver did not listen on port %1").arg(_port);
    // The process may still run without answering, so a failed start must not leave it behind.
    stop();
    return false;
}

void TurnRelay::stop()
{
    // Without a process processId() is 0, and kill() with 0 signals the caller's whole process
    // group.
    if (_process.state() == QProcess::NotRunning)
        return;
    // A frozen process keeps SIGTERM pending until it is continued, so SIGCONT goes first.
    const qint64 id = _process.processId();
    ::kill(pid_t(id), SIGCONT);
    ::kill(pid_t(id), SIGTERM);
    if (!_process.waitForFinished(5000)) {
        ::kill(pid_t(id), SIGKILL);
        _process.waitForFinished(5000);
    }
}

// The stopped process keeps its sockets open, so clients meet silence rather than a closed port.
void TurnRelay::freeze()
{
    ::kill(pid_t(_process.processId()), SIGSTOP);
}

void TurnRelay::thaw()
{
    ::kill(pid_t(_process.processId()), SIGCONT);
}

} // namespace vx::test
