// The sound engine's players over Qt Multimedia: a generated alert on a null sink of a sound
// server the test starts, and silence without any sound server.
#include "fake_clock.h"
#include "test_util.h"

#include "rtc/qt_audio_player.h"
#include "rtc/sound_engine_audioplayers.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace vx::test {
namespace {

bool pumpUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// PulseAudio with one null sink, on a socket in a folder of its own; it ends with the object.
class NullSink
{
public:
    ~NullSink()
    {
        if (_server.state() != QProcess::NotRunning) {
            _server.terminate();
            if (!_server.waitForFinished(5000))
                _server.kill();
            _server.waitForFinished();
        }
    }

    // Empty when the sink is up (and PULSE_SERVER names it); else why not.
    QString start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty())
            return QStringLiteral("no pulseaudio (scripts/setup installs it)");
        if (!_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString socket = _dir.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), _dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir.path());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        _server.setProcessEnvironment(env);
        _server.setProcessChannelMode(QProcess::MergedChannels);
        _server.start(program,
                      { QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("-F"), QStringLiteral("/dev/null"),
                        QStringLiteral("--load=module-null-sink sink_name=vx_null"),
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 "
                                       "socket=")
                            + socket });
        if (!_server.waitForStarted(10000))
            return QStringLiteral("pulseaudio did not start: ") + _server.errorString();
        QDeadlineTimer deadline(15000);
        while (!QFile::exists(socket) && !deadline.hasExpired()
               && _server.state() == QProcess::Running)
            QThread::msleep(20);
        if (!QFile::exists(socket))
            return QStringLiteral("pulseaudio did not come up: ")
                + QString::fromUtf8(_server.readAll().right(2000));
        _address = QStringLiteral("unix:") + socket;
        qputenv("PULSE_SERVER", _address.toUtf8());
        return {};
    }

    // What the server plays into the sink now (pactl's list of sink inputs).
    QString sinkInputs() const
    {
        QProcess pactl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), _address);
        pactl.setProcessEnvironment(env);
        pactl.start(
            QStringLiteral("pactl"),
            { QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs") });
        pactl.waitForFinished(10000);
        return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    }

private:
    QTemporaryDir _dir;
    QProcess _server;
    QString _address;
};

TEST(QtSound, AGeneratedAlertPlaysThroughQtMultimediaOnANullSink)
{
    NullSink sink;
    if (const QString why = sink.start(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();

    QTemporaryDir cache;
    const QUrl dial = alertSoundFile(AudioAsset::CALL_DIAL, cache.path());
    ASSERT_TRUE(dial.isLocalFile());
    QFile file(dial.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(4) == "RIFF") << "a generated WAV file";

    QtAudioPlayer player;
    ASSERT_TRUE(await(player.setSource(dial)));
    ASSERT_TRUE(player.duration());
    EXPECT_NEAR(double(*player.duration()), 4000, 50) << "the dial tone's recipe: 1 s on, 3 s off";
    player.setReleaseMode(AudioPlayer::ReleaseMode::loop);
    player.play(dial);
    EXPECT_TRUE(pumpUntil([&] { return !sink.sinkInputs().isEmpty(); }, 15000))
        << "the sound server never got the stream";
    EXPECT_TRUE(pumpUntil([&] { return player.position().value_or(0) > 0; }, 15000));
    EXPECT_EQ(player.state(), AudioPlayer::State::playing);
    player.stop();
    EXPECT_EQ(player.state(), AudioPlayer::State::stopped);

    // Played once, a short alert comes to its end.
    QtAudioPlayer once;
    bool completed = false;
    QObject::connect(&once, &AudioPlayer::completed, [&completed] { completed = true; });
    once.play(alertSoundFile(AudioAsset::SENT_MESSAGE, cache.path()));
    EXPECT_TRUE(pumpUntil([&] { return completed; }, 15000));
    EXPECT_EQ(once.state(), AudioPlayer::State::completed);
}

TEST(QtSound, WithoutASoundServerAlertsAndPlayersEndInSilence)
{
    QTemporaryDir dir;
    // A server address where nothing listens: no device at all, and nothing is started for it.
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath(QStringLiteral("none"))).toUtf8());
    SoundEngineAudioplayers engine({ .players = std::make_shared<QtAudioPlayerFactory>(),
                                     .callState = [] { return CallState::FREE; },
                                     .alertSource =
                                         [&dir](AudioAsset asset) {
                                             return alertSoundFile(asset, dir.path());
                                         } });
    engine.playAlert(AudioAsset::INCOME_MESSAGE);
    engine.playLoopedAlert(AudioAsset::CALL_RINGTONE);
    engine.playFailedSound();
    const QString voice = alertSoundFile(AudioAsset::CALL_DIAL, dir.path()).toLocalFile();
    QDeadlineTimer limit(QtAudioPlayer::kLoadTimeout.count() + 5000);
    const double duration = await(engine.allocPlayer(voice, QStringLiteral("v")));
    EXPECT_FALSE(limit.hasExpired()) << "the allocation ended within its time-out";
    EXPECT_GE(duration, 0.0);
    pumpUntil([] { return false; }, 1000);
    engine.stop(QStringLiteral("v"));
    engine.stopAlert();
}

} // namespace
} // namespace vx::test
