#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vx::test {

// A PulseAudio sound server with one null sink, on a socket in a folder of its own, for programs
// that play sound on a machine without a sound card. It ends with the object.
class NullSink
{
public:
    NullSink() = default;
    ~NullSink();
    NullSink(const NullSink &) = delete;
    NullSink &operator=(const NullSink &) = delete;

    // Empty when the sink is up, and PULSE_SERVER of this process names it (programs started
    // from here inherit it); else why not.
    QString start();
    // The server's address ("unix:<socket>").
    QString address() const { return _address; }
    // What the server plays into the sink now (pactl's list of sink inputs).
    QString sinkInputs() const;

private:
    QTemporaryDir _dir;
    QProcess _server;
    QString _address;
};

} // namespace vx::test
