#pragma once

// The other person of a window test as the realtime client driver: one step of it on its own
// HOME against the test's gateway, run beside the window so that the test can drive the window
// while the step waits for it. The step tells its stages on lines of their own; its answer is
// the last line, a JSON object.
#include "window_e2e_fixture.h"

#include "mappers/json_mapper.h"

namespace vx::test {

// The own server id of the account stored on a HOME (its row "user"); empty when there is none.
inline QString storedServerId(const QString &home)
{
    auto db = Database::open(mainDatabaseOf(home), true);
    const auto rows = db->query(
        { QStringLiteral("SELECT data FROM service WHERE id = ?"), { QStringLiteral("user") } });
    if (rows.empty())
        return {};
    const ColumnValue data = rows.front().value(u"data");
    if (!data.isText())
        return {};
    const Json user = Json::parse(data.text().toStdString(), nullptr, false);
    return user.is_object() ? QString::fromStdString(user.value("serverId", std::string()))
                            : QString();
}

class PeerDriver
{
public:
    PeerDriver(ProgramWindow &window, QString home, QString serverId, QString userId)
        : _window(window)
        , _home(std::move(home))
        , serverId(std::move(serverId))
        , userId(std::move(userId))
    {
    }
    ~PeerDriver() { stop(); }

    // Starts `step` towards `peer`; `key` is the pair key where the peer is a contact already.
    void start(const QString &step, const QString &peer, const QString &key = QString(),
               const QStringList &more = {})
    {
        stop();
        _lines.clear();
        _process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), _home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + _home + QStringLiteral("/no-bus"));
        _process->setProcessEnvironment(env);
        _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process->start(QStringLiteral(REALTIME_CLIENT_DRIVER),
                        QStringList { QStringLiteral("--gateway"),
                                      _window._gateway.url().toString(), QStringLiteral("--home"),
                                      _home, QStringLiteral("--server-id"), serverId,
                                      QStringLiteral("--user-id"), userId, QStringLiteral("--peer"),
                                      peer, QStringLiteral("--key"),
                                      key.isEmpty() ? QString(128, QLatin1Char('0')) : key,
                                      QStringLiteral("--step"), step }
                            + more);
        if (!_process->waitForStarted(30000))
            _window.fail("the peer's driver did not start");
    }

    // Waits for a line of the step that starts with `prefix`; gives the line.
    QString waitForLine(const QString &prefix, std::chrono::milliseconds limit = 150s)
    {
        QString found;
        const auto seen = [&] {
            read();
            for (const QString &line : std::as_const(_lines))
                if (line.startsWith(prefix)) {
                    found = line;
                    return true;
                }
            return false;
        };
        pumpUntil([&] { return seen() || _process->state() == QProcess::NotRunning; }, limit);
        if (!seen())
            _window.fail("the peer never told \"" + prefix.toStdString()
                         + "\"; it said: " + _lines.join(QLatin1Char('|')).toStdString());
        return found;
    }

    // What the step told so far, without waiting.
    const QStringList &lines()
    {
        read();
        return _lines;
    }

    // Waits for the step's end; its answer.
    Json finish(std::chrono::milliseconds limit = 180s)
    {
        if (!pumpUntil([&] { return _process->state() == QProcess::NotRunning; }, limit)) {
            stop();
            _window.fail("the peer's step did not end");
        }
        read();
        const QString last = _lines.isEmpty() ? QString() : _lines.last();
        if (_process->exitCode() != 0)
            _window.fail("the peer's step failed: " + _lines.join(QLatin1Char('|')).toStdString());
        return Json::parse(last.toStdString(), nullptr, false);
    }

    void stop()
    {
        if (_process && _process->state() != QProcess::NotRunning) {
            _process->kill();
            _process->waitForFinished();
        }
    }

private:
    void read()
    {
        _pending += _process->readAllStandardOutput();
        qsizetype end;
        while ((end = _pending.indexOf('\n')) >= 0) {
            _lines << QString::fromUtf8(_pending.left(end)).trimmed();
            _pending.remove(0, end + 1);
        }
    }

    ProgramWindow &_window;
    QString _home;
    std::unique_ptr<QProcess> _process;
    QByteArray _pending;
    QStringList _lines;

public:
    const QString serverId;
    const QString userId;
};

} // namespace vx::test
