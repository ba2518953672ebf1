/*
 * Checks SoundEngineAudioplayers with fake players, a fake recorder and a fake clock, so no sound
 * device or real waiting is involved. The fixture scripts durations and positions in the players
 * and reads back their state and a shared log. Alerts use one player of their own, while each
 * voice message has a player under its id and at most one message is current. The tests follow a
 * message from allocation through play, pause, resume and stop, with the Handlers struct writing
 * down which callbacks the engine makes. Recording is tested last, with its delayed stop and a
 * refused permission.
 */
#include "fake_audio_player.h"
#include "fake_clock.h"
#include "test_util.h"

#include "rtc/sound_engine_audioplayers.h"
#include "utils/exception.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx::test {
namespace {

// Recorder without a device: its coroutines finish at once, and the tests set its public fields to
// choose the permission and to pretend that a recording runs.
class FakeRecorder : public AudioRecorder
{
public:
    QCoro::Task<bool> hasPermission() override { co_return allowed; }
    bool start(const Settings &settings) override
    {
        started = settings;
        recording = true;
        return true;
    }
    bool isRecording() const override { return recording; }
    QCoro::Task<bool> stop() override
    {
        recording = false;
        co_return true;
    }

    bool allowed = true;
    bool recording = false;
    // Empty until start is called, and a test can reset it, so it shows whether the engine reached
    // the recorder at all and with which settings.
    std::optional<Settings> started;
};

class SoundEngineTest : public ::testing::Test
{
protected:
    // The callbacks read the fixture's members at each call, so a test changes what the engine
    // sees by assigning callState, without building a new engine.
    SoundEngineTest()
    {
        recorder = std::make_shared<FakeRecorder>();
        engine = std::make_unique<SoundEngineAudioplayers>(SoundEngineAudioplayers::Setup {
            .players = players,
            .recorder = recorder,
            .callState = [this] { return callState; },
            .alertSource =
                [](AudioAsset asset) {
                    // The asset's name becomes the file name, so tests recognise an alert by its
                    // source: /sounds/FAILED gives FAILED.
                    return QUrl::fromLocalFile(QStringLiteral("/sounds/") + enumText(asset));
                },
            .permissionDenied =
                [this] {
                    ++denied;
                } });
        // The downcast holds because the engine takes its players from FakeAudioPlayers. The
        // pointer does not own the player.
        alert = static_cast<FakeAudioPlayer *>(&engine->alertPlayer());
    }

    // Writes a real file, as play fails without one. Its content is no audio; durations come from
    // the scripted table instead.
    QString file(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("voice");
        return path;
    }

    // A voice player allocated for a file of `durationMs`.
    FakeAudioPlayer *voice(const QString &id, qint64 durationMs = 10000)
    {
        // The duration has to be scripted before allocPlayer runs, because that call already
        // returns it.
        players->durations.insert(id, durationMs);
        paths.insert(id, file(id + QStringLiteral(".m4a")));
        EXPECT_EQ(await(engine->allocPlayer(paths.value(id), id)), double(durationMs));
        return players->last.at(id);
    }

    // Records callbacks as text in the order they come, with the force flag as a digit: "cancel 0"
    // is an unforced cancel, "finished 1" a forced finish. The callbacks capture the address of
    // this object, so a copy of it would not collect their calls.
    struct Handlers
    {
        QStringList calls;
        SoundEngine::CancelHandler cancel()
        {
            return [this](bool force) {
                calls << QStringLiteral("cancel %1").arg(force);
            };
        }
        SoundEngine::ResumeHandler resume()
        {
            return [this](AudioPlayer *) {
                calls << QStringLiteral("resume");
            };
        }
        SoundEngine::FinishedHandler finished()
        {
            return [this](bool force) {
                calls << QStringLiteral("finished %1").arg(force);
            };
        }
    };
    void play(const QString &id, Handlers &h, double position = 0)
    {
        engine->play(id, paths.value(id), position, h.cancel(), h.resume(), h.finished());
    }
    // Filters the log shared by the players down to the alert player's lines and cuts the 13
    // characters of its prefix: "assetsPlayer:play FAILED" becomes "play FAILED".
    QStringList alertLog() const
    {
        QStringList out;
        for (const QString &line : *players->log) {
            if (line.startsWith(QLatin1String("assetsPlayer:")))
                out << line.mid(13);
        }
        return out;
    }

    // Declared first, so it is there before the engine is built and still there when the engine is
    // destroyed.
    FakeClock clock;
    QTemporaryDir dir;
    std::shared_ptr<FakeAudioPlayers> players = std::make_shared<FakeAudioPlayers>();
    std::shared_ptr<FakeRecorder> recorder;
    CallState callState = CallState::FREE;
    int denied = 0;
    // Declared after the members its callbacks refer to, so it is destroyed before them.
    std::unique_ptr<SoundEngineAudioplayers> engine;
    FakeAudioPlayer *alert = nullptr;
    QHash<QString, QString> paths;
};

TEST_F(SoundEngineTest, AlertsPlayOnceOnlyWhenNothingElseUsesSound)
{
    engine->playAlert(AudioAsset::INCOME_MESSAGE);
    EXPECT_EQ(alert->source_.fileName(), QStringLiteral("INCOME_MESSAGE"));
    EXPECT_EQ(alert->mode, AudioPlayer::ReleaseMode::release);

    // Each row sets up one reason for silence. The voice message comes last because the loop
    // resets the call state and the recorder but does not end a playback, which would block the
    // following rows too.
    const struct
    {
        const char *name;
        std::function<void()> arrange;
    } blocked[] = {
        { "a call that is not FREE",
          [this] {
              callState = CallState::DIAL;
          } },
        { "recording",
          [this] {
              recorder->recording = true;
          } },
        { "a voice message playing",
          [this] {
              voice(QStringLiteral("v"));
              Handlers h;
              play(QStringLiteral("v"), h);
          } },
    };
    for (const auto &b : blocked) {
        callState = CallState::FREE;
        recorder->recording = false;
        b.arrange();
        // Cleared so that an alert that plays in spite of the block shows up as a new source.
        alert->source_ = QUrl();
        engine->playAlert(AudioAsset::SENT_MESSAGE);
        EXPECT_TRUE(alert->source_.isEmpty()) << b.name;
    }
}

TEST_F(SoundEngineTest, LoopedAlertLoopsUntilTheDelayedStop)
{
    engine->playLoopedAlert(AudioAsset::CALL_RINGTONE);
    EXPECT_EQ(alert->mode, AudioPlayer::ReleaseMode::loop);
    EXPECT_EQ(alert->state(), AudioPlayer::State::playing);
    // Only schedules the stop, 500 ms ahead: at 499 ms the alert still plays, and one more
    // millisecond ends it.
    engine->stopAlert();
    clock.advance(std::chrono::milliseconds(499));
    EXPECT_EQ(alert->state(), AudioPlayer::State::playing);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(alert->state(), AudioPlayer::State::stopped);
    // Stopping also undoes the loop mode, so that a later alert does not inherit it.
    EXPECT_EQ(alert->mode, AudioPlayer::ReleaseMode::release) << "back to play-once";
}

TEST_F(SoundEngineTest, ANewAlertCancelsThePendingStop)
{
    engine->playLoopedAlert(AudioAsset::CALL_DIAL);
    engine->stopAlert();
    clock.advance(std::chrono::milliseconds(200));
    engine->playLoopedAlert(AudioAsset::CALL_RINGTONE);
    // 200 + 1000 ms is well past the 500 ms at which the first stop was due, so a stop left
    // pending would have silenced the new ringtone.
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(alert->state(), AudioPlayer::State::playing) << "the newer alert goes on";
    EXPECT_EQ(alert->source_.fileName(), QStringLiteral("CALL_RINGTONE"));
}

TEST_F(SoundEngineTest, DisconnectSoundWaitsForSilenceButTheFailedSoundIsHeardAtOnce)
{
    engine->playLoopedAlert(AudioAsset::CALL_DIAL);
    // Ignored while another alert sounds: the source stays the dial tone.
    engine->playDisconnectSound();
    EXPECT_EQ(alert->source_.fileName(), QStringLiteral("CALL_DIAL")) << "not over a ringing";

    // The dial tone still plays here, as the stop is only pending. The failed sound does not wait
    // for it but takes over the player and drops the stop.
    engine->stopAlert();
    engine->playFailedSound();
    EXPECT_EQ(alert->source_.fileName(), QStringLiteral("FAILED"));
    EXPECT_EQ(alert->mode, AudioPlayer::ReleaseMode::release);
    // The order matters: the loop is stopped and the mode set back to play-once before the new
    // source starts, or the failed sound would repeat.
    EXPECT_EQ(alertLog().mid(alertLog().size() - 3),
              (QStringList { "stop", "once", "play FAILED" }));
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(alert->state(), AudioPlayer::State::playing) << "the earlier stop was cancelled";

    // With the player silent, the disconnect sound that was refused above is now played.
    alert->stop();
    engine->playDisconnectSound();
    EXPECT_EQ(alert->source_.fileName(), QStringLiteral("DISCONNECTED"));
}

TEST_F(SoundEngineTest, AllocPlayerReturnsTheDurationOnceCreatedAndNeverThePosition)
{
    FakeAudioPlayer *player = voice(QStringLiteral("m1"), 4321);
    // A position unlike the duration, so that returning the wrong one of the two would show: 1200
    // against 4321.
    player->scriptedPosition = 1200;
    EXPECT_EQ(await(engine->allocPlayer(paths.value(QStringLiteral("m1")), QStringLiteral("m1"))),
              4321.0);
    // The second allocation for the same id reused the player.
    EXPECT_EQ(players->created.at(QStringLiteral("m1")), 1);
    // Another path for the same id: the player's duration, still not its position.
    EXPECT_EQ(await(engine->allocPlayer(file(QStringLiteral("other")), QStringLiteral("m1"))),
              4321.0);
    // The cache answers to the file path as well as to the player id, and gives 0 for a key it
    // does not know.
    EXPECT_EQ(engine->getCachedDuration(paths.value(QStringLiteral("m1"))), 4321.0);
    EXPECT_EQ(engine->getCachedDuration(QStringLiteral("m1")), 4321.0) << "by player id";
    EXPECT_EQ(engine->getCachedDuration(QStringLiteral("unknown")), 0.0);

    // A player that cannot tell its duration yields 0 and no error.
    players->durations.insert(QStringLiteral("bad"), std::nullopt);
    EXPECT_EQ(await(engine->allocPlayer(QStringLiteral("/missing"), QStringLiteral("bad"))), 0.0);
}

TEST_F(SoundEngineTest, AllocationsRunOneAfterAnother)
{
    players->durations.insert(QStringLiteral("same"), 900);
    const QString path = file(QStringLiteral("same.m4a"));
    // Both tasks are started before either is awaited. The second must wait for the first and find
    // its player; running side by side, they could create two for one id.
    auto first = engine->allocPlayer(path, QStringLiteral("same"));
    auto second = engine->allocPlayer(path, QStringLiteral("same"));
    EXPECT_EQ(await(std::move(first)), 900.0);
    EXPECT_EQ(await(std::move(second)), 900.0);
    EXPECT_EQ(players->created.at(QStringLiteral("same")), 1) << "one player for one id";
}

TEST_F(SoundEngineTest, PlayingASecondMessagePausesTheFirst)
{
    FakeAudioPlayer *first = voice(QStringLiteral("a"));
    FakeAudioPlayer *second = voice(QStringLiteral("b"));
    Handlers ha, hb;
    // Playing from 1500 seeks the player there and reports the start through the resume handler.
    play(QStringLiteral("a"), ha, 1500);
    EXPECT_EQ(ha.calls, QStringList { "resume" });
    EXPECT_EQ(first->scriptedPosition, 1500);
    EXPECT_TRUE(engine->isCurrentlyPlaying(QStringLiteral("a")));

    play(QStringLiteral("b"), hb);
    // The first message learns of the switch by an unforced cancel. It is paused, not finished, so
    // it could be resumed later.
    EXPECT_EQ(ha.calls, (QStringList { "resume", "cancel 0" }));
    EXPECT_EQ(first->state(), AudioPlayer::State::paused);
    EXPECT_EQ(second->state(), AudioPlayer::State::playing);
    EXPECT_FALSE(engine->isCurrentlyPlaying(QStringLiteral("a")));
    EXPECT_TRUE(engine->isCurrentlyPlaying(QStringLiteral("b")));
}

TEST_F(SoundEngineTest, PlayWithoutAFileFailsAfterPausingTheCurrentOne)
{
    voice(QStringLiteral("a"));
    voice(QStringLiteral("b"));
    Handlers ha, hb;
    play(QStringLiteral("a"), ha);
    // The player for b exists already, so only the missing file can make play fail.
    QFile::remove(paths.value(QStringLiteral("b")));
    try {
        play(QStringLiteral("b"), hb);
        ADD_FAILURE() << "no error";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No any sound resources set"));
    }
    // The message that was playing is paused before the file is checked, so it stays paused
    // although nothing new starts. The failed message gets no callback.
    EXPECT_EQ(ha.calls.last(), QStringLiteral("cancel 0"));
    EXPECT_TRUE(hb.calls.isEmpty());
    // No player under the id: nothing at all.
    Handlers none;
    engine->play(QStringLiteral("nobody"), QString(), 0, none.cancel(), none.resume(),
                 none.finished());
    EXPECT_TRUE(none.calls.isEmpty());
}

TEST_F(SoundEngineTest, StopAndTheEndCloseTheSessionOnce)
{
    // The flag tells the two ends apart: an explicit stop finishes with force, and reaching the
    // end finishes without it.
    const struct
    {
        const char *name;
        bool stop;
        QStringList calls;
    } cases[] = {
        { "stop", true, { "resume", "finished 1" } },
        { "played to its end", false, { "resume", "finished 0" } },
    };
    for (const auto &c : cases) {
        // The name of the case doubles as the player id, which gives each case a player of its
        // own.
        FakeAudioPlayer *player = voice(QString::fromLatin1(c.name));
        Handlers h;
        play(QString::fromLatin1(c.name), h);
        if (c.stop)
            engine->stop(QString::fromLatin1(c.name));
        else
            player->finish();
        EXPECT_EQ(h.calls, c.calls) << c.name;
        EXPECT_FALSE(engine->isCurrentlyPlaying(QString::fromLatin1(c.name))) << c.name;
        EXPECT_EQ(player->state(), AudioPlayer::State::stopped) << c.name;
        // A pause after the close reaches no handler.
        engine->pause(QString::fromLatin1(c.name));
        EXPECT_EQ(h.calls, c.calls) << c.name;
    }
}

TEST_F(SoundEngineTest, PauseKeepsTheSessionAndResumeReturnsToIt)
{
    FakeAudioPlayer *a = voice(QStringLiteral("a"));
    voice(QStringLiteral("b"));
    Handlers ha, hb;
    play(QStringLiteral("a"), ha);
    // Without an id this pauses the current message, and the session with its handlers stays open.
    engine->pause();
    EXPECT_EQ(a->state(), AudioPlayer::State::paused);
    EXPECT_TRUE(engine->isCurrentlyPlaying(QStringLiteral("a"))) << "pause keeps it current";

    play(QStringLiteral("b"), hb);
    // Resuming a pauses b first, then seeks a to 700 and calls the handlers given to its earlier
    // play; no new ones are passed.
    engine->resume(QStringLiteral("a"), 700);
    EXPECT_EQ(hb.calls.last(), QStringLiteral("cancel 0"));
    EXPECT_EQ(ha.calls.last(), QStringLiteral("resume"));
    EXPECT_TRUE(engine->isCurrentlyPlaying(QStringLiteral("a")));
    EXPECT_EQ(a->scriptedPosition, 700);
    EXPECT_EQ(a->state(), AudioPlayer::State::playing);

    // A player without a session resumes nothing, and the current one was paused already.
    voice(QStringLiteral("c"));
    // Pausing the current message comes before the look-up of the session, so a ends up paused
    // even though c does not start.
    engine->resume(QStringLiteral("c"), 0);
    EXPECT_EQ(players->last.at(QStringLiteral("c"))->state(), AudioPlayer::State::stopped);
    EXPECT_EQ(a->state(), AudioPlayer::State::paused);
}

TEST_F(SoundEngineTest, SeekingResumesOnlyTheCurrentPlayback)
{
    FakeAudioPlayer *a = voice(QStringLiteral("a"));
    FakeAudioPlayer *b = voice(QStringLiteral("b"));
    Handlers ha;
    play(QStringLiteral("a"), ha);
    engine->pause();
    // A seek in the current message also starts it again after a pause.
    engine->setPlaybackPosition(QStringLiteral("a"), 3000);
    EXPECT_EQ(a->state(), AudioPlayer::State::playing);
    EXPECT_EQ(a->scriptedPosition, 3000);
    // For a message that is not current only the position moves: b stays stopped and a stays
    // current.
    engine->setPlaybackPosition(QStringLiteral("b"), 2000);
    EXPECT_EQ(b->scriptedPosition, 2000);
    EXPECT_EQ(b->state(), AudioPlayer::State::stopped) << "only seeked";
    EXPECT_TRUE(engine->isCurrentlyPlaying(QStringLiteral("a")));
}

TEST_F(SoundEngineTest, TheRateAppliesNowOrToTheNextPlayback)
{
    voice(QStringLiteral("a"));
    // With nothing playing the rate is only remembered; the next play hands it to the player.
    engine->setPlaybackSpeed(1.5);
    EXPECT_FALSE(players->log->contains(QStringLiteral("a:rate 1.5"))) << "no current playback";
    Handlers h;
    play(QStringLiteral("a"), h);
    EXPECT_TRUE(players->log->contains(QStringLiteral("a:rate 1.5")));
    // During a playback the rate goes to the player at once.
    engine->setPlaybackSpeed(2);
    EXPECT_EQ(players->log->last(), QStringLiteral("a:rate 2"));
    EXPECT_EQ(engine->playbackRate(), 2.0);
}

TEST_F(SoundEngineTest, PositionsAndSubscribers)
{
    EXPECT_EQ(engine->getPosition(QStringLiteral("none")), 0.0);
    EXPECT_EQ(engine->currentPosition(), 0.0);
    FakeAudioPlayer *a = voice(QStringLiteral("a"));
    EXPECT_EQ(engine->getPosition(QStringLiteral("a")), 0.0) << "no position reported";

    Handlers viewer;
    // Without a current playback the subscription has no effect, not even later: the list checked
    // at the end holds a single resume, the one from the second subscribe.
    engine->subscribe(viewer.resume(), viewer.cancel(), viewer.finished());
    EXPECT_TRUE(viewer.calls.isEmpty()) << "no current playback";

    Handlers h;
    play(QStringLiteral("a"), h, 250);
    // Replaces the 250 set by play, which shows that positions are read from the player and not
    // remembered from the start.
    a->scriptedPosition = 2500;
    EXPECT_EQ(engine->getPosition(QStringLiteral("a")), 2500.0);
    EXPECT_EQ(engine->currentPosition(), 2500.0);
    // Joining a running playback calls the resume handler right away, so the viewer starts in the
    // right state. The pause and the stop then add one entry each.
    engine->subscribe(viewer.resume(), viewer.cancel(), viewer.finished());
    engine->pause();
    engine->stop(QStringLiteral("a"));
    EXPECT_EQ(viewer.calls, (QStringList { "resume", "cancel 0", "finished 1" }));
}

TEST_F(SoundEngineTest, Recording)
{
    const QString base = dir.filePath(QStringLiteral("voice"));
    EXPECT_TRUE(await(engine->startRecord(base)));
    ASSERT_TRUE(recorder->started);
    // The engine appends the extension itself, so callers pass the path without it.
    EXPECT_EQ(recorder->started->path, base + QStringLiteral(".m4a"));
    EXPECT_EQ(recorder->started->bitRate, 192000);
    EXPECT_EQ(recorder->started->sampleRate, 48000);
    EXPECT_EQ(recorder->started->channels, 2);
    auto stopping = engine->stopRecord(base);
    bool done = false;
    // The lambda captures nothing and gets the task and the flag as parameters, because parameters
    // are kept in the coroutine's frame, while captures would die with the temporary lambda as
    // soon as the coroutine suspends.
    [](QCoro::Task<bool> t, bool *done) -> QCoro::Task<> {
        EXPECT_TRUE(co_await std::move(t));
        *done = true;
    }(std::move(stopping), &done);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done) << "it waits for the file";
    // Until the clock has moved by this delay the stop stays unfinished, although the fake
    // recorder stops at once.
    clock.advance(SoundEngineAudioplayers::kStopRecordDelay);
    QCoreApplication::processEvents();
    EXPECT_TRUE(done);

    // Without permission startRecord returns false and reports the refusal once, and the recorder
    // is never started.
    recorder->allowed = false;
    recorder->started.reset();
    EXPECT_FALSE(await(engine->startRecord(base)));
    EXPECT_EQ(denied, 1);
    EXPECT_FALSE(recorder->started);
}

} // namespace
} // namespace vx::test
