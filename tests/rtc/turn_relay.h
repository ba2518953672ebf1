#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vx::test {

// coturn on a free loopback port with one long-term user, relaying between loopback peers.
// Started and stopped by its pid; freeze() and thaw() stop and continue it.
class TurnRelay
{
public:
    static constexpr const char *kUser = "vx";
    static constexpr const char *kPassword = "relay-secret";

    TurnRelay() = default;
    ~TurnRelay();
    TurnRelay(const TurnRelay &) = delete;
    TurnRelay &operator=(const TurnRelay &) = delete;

    // False with the reason in error() when coturn is missing or did not come up.
    bool start();
    void stop();
    void freeze();
    void thaw();

    quint16 port() const { return _port; }
    qint64 pid() const { return _process.processId(); }
    QString url() const;
    QString error() const { return _error; }

private:
    QTemporaryDir _dir;
    QProcess _process;
    quint16 _port = 0;
    QString _error;
};

} // namespace vx::test
