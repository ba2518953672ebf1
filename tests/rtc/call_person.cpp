/*
 * Runs the call driver as a child process in a temporary home directory and turns its standard
 * output into parsed JSON objects that a test can wait for. Commands go out as text lines on
 * standard input; readOutput cuts the answers into _lines, and the waiting methods walk that list
 * with the shared cursor _seen, so a line is offered to a test at most once. A launch kills the
 * previous process, starts a new one and waits for its "ready" event. The home directory and the
 * collected output outlive each process, so a restart finds the earlier profile and diagnostics
 * still covers the earlier runs.
 */
#include "call_person.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

namespace vx::test {

CallPerson::CallPerson(QString name, QUrl gateway, bool autoAccept)
    : name(std::move(name))
    , _gateway(std::move(gateway))
    , _autoAccept(autoAccept)
{
    // VX_KEEP_CALL_HOMES=1 keeps the HOMEs (with the call logs) of a failing test.
    if (qEnvironmentVariableIsSet("VX_KEEP_CALL_HOMES"))
        _home.setAutoRemove(false);
    for (const char *sub : { "config", "data", "cache", "runtime" })
        QDir(_home.path()).mkpath(QLatin1String(sub));
    // The XDG base directory rules want the runtime directory open to its owner alone, mode 0700.
    QFile::setPermissions(_home.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

CallPerson::~CallPerson()
{
    // The process has to end before the members go: _pending, _output and _lines are declared
    // after _process and so are destroyed first, while its output signal still writes to them.
    kill();
}

// An empty serverId marks a profile that has not been registered by this object. Each launch gets
// the whole of ms, so a first start can take about twice that.
bool CallPerson::start(int ms)
{
    // A fresh profile registers in a first run; the client configuration (the TURN servers of
    // the calls) is taken when a registered profile starts, so the person starts again.
    const bool fresh = serverId.isEmpty();
    if (!launch(ms))
        return false;
    if (!fresh)
        return true;
    send(QStringLiteral("quit"));
    if (!_process->waitForFinished(30000))
        return false;
    // launch overwrites serverId, so the first id is kept to prove that the second run found the
    // same registered profile.
    const QString registered = serverId;
    return launch(ms) && serverId == registered;
}

bool CallPerson::launch(int ms)
{
    kill();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = _home.path();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No session bus of the machine's, and none launched for it.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home + QStringLiteral("/runtime/no-bus"));
    env.insert(QStringLiteral("VANTRELUX_DOCUMENT_SERVER"), QStringLiteral("http://127.0.0.1:9"));
    _process = std::make_unique<QProcess>();
    _process->setProcessEnvironment(env);
    _process->setProcessChannelMode(QProcess::SeparateChannels);
    // The connection ends with the QProcess, so each launch connects anew.
    QObject::connect(_process.get(), &QProcess::readyReadStandardOutput, [this] { readOutput(); });
    QStringList arguments
        = { QStringLiteral("--gateway"), _gateway.toString(), QStringLiteral("--alias"), name };
    if (_autoAccept)
        arguments << QStringLiteral("--auto-accept");
    // Lines of an earlier run are skipped; otherwise its old "ready" could satisfy the wait below.
    _seen = _lines.size();
    _process->start(QStringLiteral(CALL_DRIVER), arguments);
    if (!_process->waitForStarted(30000))
        return false;
    const std::optional<Json> ready = waitForEvent(QStringLiteral("ready"), ms);
    if (!ready)
        return false;
    serverId = QString::fromStdString(ready->value("serverId", std::string()));
    return !serverId.isEmpty();
}

void CallPerson::kill()
{
    if (!_process)
        return;
    if (_process->state() != QProcess::NotRunning) {
        _process->kill();
        _process->waitForFinished(10000);
    }
    // Output still in the QProcess would be lost with it, so it is drained into _output and _lines
    // first.
    readOutput();
    _process.reset();
}

bool CallPerson::running() const
{
    return _process && _process->state() != QProcess::NotRunning;
}

void CallPerson::send(const QString &command)
{
    if (running())
        _process->write((command + QLatin1Char('\n')).toUtf8());
}

// A read can end in the middle of a line, so the unfinished tail waits in _pending. For example,
// {"a":1} with a newline and then {"b" gives one object and leaves {"b" for the next read.
void CallPerson::readOutput()
{
    if (!_process)
        return;
    const QByteArray bytes = _process->readAllStandardOutput();
    _output += bytes;
    _pending += bytes;
    qsizetype end;
    while ((end = _pending.indexOf('\n')) >= 0) {
        const QByteArray line = _pending.left(end);
        _pending.remove(0, end + 1);
        // The last argument turns parse exceptions off: text that is not JSON gives a discarded
        // value, fails is_object and is kept only in _output.
        Json parsed = Json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
        if (parsed.is_object())
            _lines.append(std::move(parsed));
    }
}

std::optional<Json> CallPerson::waitForLine(const std::function<bool(const Json &)> &test, int ms)
{
    std::optional<Json> found;
    (void)QTest::qWaitFor(
        [&] {
            readOutput();
            while (_seen < _lines.size()) {
                // The cursor moves before the test, so a matching line is used up too and the next
                // wait begins behind it.
                const Json &line = _lines[_seen++];
                if (test(line)) {
                    found = line;
                    return true;
                }
            }
            // An ended driver stops the wait early, with found still empty.
            return !running();
        },
        ms);
    return found;
}

std::optional<Json> CallPerson::waitForEvent(const QString &event, int ms)
{
    const std::string wanted = event.toStdString();
    return waitForLine(
        [&](const Json &line) { return line.value("event", std::string()) == wanted; }, ms);
}

std::optional<Json> CallPerson::status(int ms)
{
    // Lines parsed so far are skipped, so an older answer is not taken for this one. Other events
    // among them can no longer be waited for either.
    _seen = _lines.size();
    send(QStringLiteral("status"));
    return waitForEvent(QStringLiteral("status"), ms);
}

// Polls with a pause of 150 ms and returns the first status that passes, or nothing once the time
// is up or the driver has ended. Each status() has its own 10-second limit, so the last round can
// run past ms.
std::optional<Json> CallPerson::waitForStatus(const std::function<bool(const Json &)> &test, int ms)
{
    QElapsedTimer timer;
    timer.start();
    std::optional<Json> last;
    while (timer.elapsed() < ms && running()) {
        last = status();
        if (last && test(*last))
            return last;
        QTest::qWait(150);
    }
    return std::nullopt;
}

std::optional<Json> CallPerson::records(const QString &chatId)
{
    _seen = _lines.size();
    send(QStringLiteral("records ") + chatId);
    return waitForEvent(QStringLiteral("records"), 10000);
}

std::optional<Json> CallPerson::member(const Json &status, const QString &serverId)
{
    for (const Json &entry : status.value("members", Json::array())) {
        if (entry.value("id", std::string()) == serverId.toStdString())
            return entry;
    }
    return std::nullopt;
}

// Only the ends of both texts are kept, 6000 bytes of events and 12000 of the log. "(none)"
// remains when no log file is found or it can't be opened.
std::string CallPerson::diagnostics() const
{
    // The driver's events without its many status answers, and its call log.
    QByteArray events;
    for (const QByteArray &line : _output.split('\n')) {
        if (!line.contains("\"event\":\"status\""))
            events += line + '\n';
    }
    QByteArray calls = "(none)";
    QDirIterator logs(_home.path(), { QStringLiteral("*CALLS*.log") }, QDir::Files,
                      QDirIterator::Subdirectories);
    if (logs.hasNext()) {
        QFile log(logs.next());
        if (log.open(QIODevice::ReadOnly))
            calls = log.readAll().right(12000);
    }
    return (name + QStringLiteral(" (") + _home.path() + QStringLiteral("): ")).toStdString()
        + "\n--- driver events ---\n" + events.right(6000).toStdString() + "\n--- call log ---\n"
        + calls.toStdString();
}

} // namespace vx::test
