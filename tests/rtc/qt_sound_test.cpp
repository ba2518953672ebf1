// The sound engine's players over Qt Multimedia: a generated alert on a null sink of a sound
// server the test starts, and silence without any sound server.
#include "fake_clock.h"
#include "null_sink.h"
#include "test_media.h"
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

// Runs the event loop in slices of at most 20 ms until the condition holds or the time is up. The
// condition is checked once more at the end, so a change made by the last slice still counts.
bool pumpUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(QtSound, AGeneratedAlertPlaysThroughQtMultimediaOnANullSink)
{
    NullSink sink;
    // An empty text means the sound server runs; otherwise it is the reason shown for the skipped
    // test.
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
    // Looping keeps the 4 s tone from ending during the two waits below, which may take up to 15 s
    // each.
    player.setReleaseMode(AudioPlayer::ReleaseMode::loop);
    player.play(dial);
    // Two separate steps are awaited: the sound server lists the stream, then the player's
    // position leaves zero.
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
    // No release mode is set on this player, so the sound runs to its end and emits completed.
    once.play(alertSoundFile(AudioAsset::SENT_MESSAGE, cache.path()));
    EXPECT_TRUE(pumpUntil([&] { return completed; }, 15000));
    EXPECT_EQ(once.state(), AudioPlayer::State::completed);
}

// A voice note as the program records them (AAC in .m4a) through the engine's players: its
// length is read, it plays on the sink and its position moves.
TEST(QtSound, AnAacVoiceNotePlaysWithItsLengthAndAMovingPosition)
{
    NullSink sink;
    if (const QString why = sink.start(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    const QString voice = dir.filePath(QStringLiteral("note.m4a"));
    // Empty on success, otherwise the reason why no recording could be made.
    const QString made = writeVoiceRecording(voice, 3);
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();

    // The alert source gives an empty URL because no alert is played in this test.
    SoundEngineAudioplayers engine({ .players = std::make_shared<QtAudioPlayerFactory>(),
                                     .callState = [] { return CallState::FREE; },
                                     .alertSource =
                                         [](AudioAsset) {
                                             return QUrl();
                                         } });
    const double duration = await(engine.allocPlayer(voice, QStringLiteral("note.m4a")));
    // Accepts 2850 to 3150 ms: AAC is coded in whole frames with padding, so a 3 s recording is
    // not exactly 3000 ms long.
    EXPECT_NEAR(duration, 3000, 150);
    qint64 last = 0;
    engine.play(
        QStringLiteral("note.m4a"), voice, 0, [](bool) {},
        [&last](AudioPlayer *player) {
            // Connected in the callback that hands over the player, so position changes are seen
            // from the start of playback. The maximum is kept, so a reset to zero at the end
            // cannot undo the progress.
            QObject::connect(player, &AudioPlayer::positionChanged,
                             [&last](qint64 ms) { last = std::max(last, ms); });
        },
        [](bool) {});
    EXPECT_TRUE(pumpUntil([&] { return last > 500; }, 15000)) << "position " << last;
    EXPECT_FALSE(sink.sinkInputs().isEmpty()) << "the sound server got the stream";
    // `last` is destroyed before `engine`, so playback is ended here and not left to the engine's
    // destructor.
    engine.stop(QStringLiteral("note.m4a"));
}

TEST(QtSound, WithoutASoundServerAlertsAndPlayersEndInSilence)
{
    QTemporaryDir dir;
    // A server address where nothing listens: no device at all, and nothing is started for it.
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath(QStringLiteral("none"))).toUtf8());
    // Made after PULSE_SERVER is set, so that its players look for the sound server at the dead
    // address.
    SoundEngineAudioplayers engine({ .players = std::make_shared<QtAudioPlayerFactory>(),
                                     .callState = [] { return CallState::FREE; },
                                     .alertSource =
                                         [&dir](AudioAsset asset) {
                                             return alertSoundFile(asset, dir.path());
                                         } });
    // Nothing is checked after these three calls; they have to return without a device and leave
    // the engine usable for the allocation below.
    engine.playAlert(AudioAsset::INCOME_MESSAGE);
    engine.playLoopedAlert(AudioAsset::CALL_RINGTONE);
    engine.playFailedSound();
    // The dial tone's WAV file serves as the voice note, so this test needs no AAC encoder.
    const QString voice = alertSoundFile(AudioAsset::CALL_DIAL, dir.path()).toLocalFile();
    // Started before the allocation, with 5 s to spare over the player's own load time-out.
    QDeadlineTimer limit(QtAudioPlayer::kLoadTimeout.count() + 5000);
    const double duration = await(engine.allocPlayer(voice, QStringLiteral("v")));
    EXPECT_FALSE(limit.hasExpired()) << "the allocation ended within its time-out";
    // Zero is accepted, since the length may stay unknown without a device.
    EXPECT_GE(duration, 0.0);
    // The condition is never true, so this runs the event loop for a full second and lets late
    // events of the failed players arrive before the stop calls.
    pumpUntil([] { return false; }, 1000);
    engine.stop(QStringLiteral("v"));
    engine.stopAlert();
}

} // namespace
} // namespace vx::test
