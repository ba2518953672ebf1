#pragma once

#include "mappers/json_mapper.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vx::test {

// One person of a call test: the call driver (the program's start-up, headless, with test media)
// in a HOME of its own, against a gateway, steered by the driver's commands and read from the
// JSON lines it prints. Killing and starting it again keeps the HOME, as a restart of the
// program would.
class CallPerson
{
public:
    CallPerson(QString name, QUrl gateway, bool autoAccept = false);
    ~CallPerson();
    CallPerson(const CallPerson &) = delete;
    CallPerson &operator=(const CallPerson &) = delete;

    // Starts the driver and waits until its account is connected; false on a failure or after
    // `ms`.
    bool start(int ms = 60000);
    void kill();
    bool running() const;
    void send(const QString &command);

    // Waits for the next line, from now on, that passes `test`; none after `ms` or when the
    // driver ended.
    std::optional<Json> waitForLine(const std::function<bool(const Json &)> &test, int ms);
    std::optional<Json> waitForEvent(const QString &event, int ms);
    // The call as the driver's call manager holds it now.
    std::optional<Json> status(int ms = 10000);
    // Asks for the status until it passes `test`; the last one seen.
    std::optional<Json> waitForStatus(const std::function<bool(const Json &)> &test, int ms);
    // The call records of a chat.
    std::optional<Json> records(const QString &chatId);

    // The member of that server id in a status, or none.
    static std::optional<Json> member(const Json &status, const QString &serverId);

    // What the driver printed, and the end of the program's call log, for a failure's message.
    std::string diagnostics() const;

    const QString name;
    QString serverId;

private:
    bool launch(int ms);
    void readOutput();

    QUrl _gateway;
    bool _autoAccept;
    QTemporaryDir _home;
    std::unique_ptr<QProcess> _process;
    QByteArray _pending;
    QByteArray _output;
    QList<Json> _lines;
    qsizetype _seen = 0;
};

} // namespace vx::test
