// The inline voice player over the real sound engine with scripted platform players: play,
// pause, resume, seek, the end of a file, one playback at a time, and a missing file.
#include "fake_audio_player.h"
#include "test_util.h"

#include "rtc/sound_engine_audioplayers.h"
#include "ui/connectors/audio_player_bar_state.h"
#include "ui/connectors/voice_player_state.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace vx::test {
namespace {

// Runs the real engine over fake platform players. A test drives a fake by emitting its signals or
// calling finish(), then checks the view, the fake's own state and the recorded actions.
class VoicePlayerTest : public ::testing::Test
{
protected:
    VoicePlayerTest()
    {
        // The call state is always FREE, so no call gets in the way of playback, and the alert
        // source gives no sound.
        engine = std::make_shared<SoundEngineAudioplayers>(
            SoundEngineAudioplayers::Setup { .players = players,
                                             .callState = [] { return CallState::FREE; },
                                             .alertSource = [](AudioAsset) { return QUrl(); },
                                             .permissionDenied =
                                                 [] {
                                                 } });
    }

    // The file only has to exist. Its five bytes are not audio; the length a player reports is
    // scripted in view().
    QString file(const QString &id)
    {
        const QString path = dir.filePath(id);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("voice");
        return path;
    }

    // A player view of a file of `durationMs`, once its allocation has ended.
    std::unique_ptr<EmbeddableAudioPlayerState> view(const QString &id, qint64 durationMs,
                                                     bool withFile = true)
    {
        // Registered before the view is created, so the scripted length is in place whenever a
        // player is asked for it.
        players->durations.insert(id, durationMs);
        auto state = std::make_unique<EmbeddableAudioPlayerState>();
        state->setSoundEngine(engine);
        state->setActions(
            AudioPlayerActions { .start = [this](QString i, QString) { actions << "start " + i; },
                                 .stop = [this] { actions << "stop"; },
                                 .pauseResume =
                                     [this] {
                                         actions << "pauseResume";
                                     } });
        state->setPlayerId(id);
        state->setFilePath(withFile ? file(id) : dir.filePath("missing-" + id));
        // Allocation ends through the event loop, so events have to be processed here. The number
        // of rounds is limited: a view that never gets ready is returned as it is instead of
        // hanging the test, and callers check ready() where it matters.
        for (int i = 0; i < 50 && !state->ready(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return state;
    }

    FakeAudioPlayer *player(const QString &id) { return players->last.at(id); }

    QTemporaryDir dir;
    std::shared_ptr<FakeAudioPlayers> players = std::make_shared<FakeAudioPlayers>();
    std::shared_ptr<SoundEngineAudioplayers> engine;
    QStringList actions;
};

TEST_F(VoicePlayerTest, PlaysPausesResumesAndFollowsThePosition)
{
    auto voice = view(QStringLiteral("a.m4a"), 65000);
    ASSERT_TRUE(voice->ready());
    EXPECT_EQ(voice->status(), AudioPlayerStatus::STOPPED);
    // 65000 ms is 65 s, shown as 01:05.
    EXPECT_EQ(voice->timeText(), QStringLiteral("00:00 / 01:05"));

    voice->togglePlay();
    EXPECT_EQ(voice->status(), AudioPlayerStatus::PLAYED);
    EXPECT_EQ(actions, QStringList { "start a.m4a" });
    Q_EMIT player(QStringLiteral("a.m4a"))->positionChanged(12000);
    EXPECT_DOUBLE_EQ(voice->position(), 12000);
    EXPECT_EQ(voice->timeText(), QStringLiteral("00:12 / 01:05"));
    // Beyond the duration: the handle stays at the end, the text shows the event.
    Q_EMIT player(QStringLiteral("a.m4a"))->positionChanged(70000);
    EXPECT_DOUBLE_EQ(voice->position(), 65000);
    EXPECT_EQ(voice->timeText(), QStringLiteral("01:10 / 01:05"));
    // Goes back inside the duration, so that the pause and resume below don't start from a
    // position past the end.
    Q_EMIT player(QStringLiteral("a.m4a"))->positionChanged(20000);

    voice->togglePlay();
    EXPECT_EQ(voice->status(), AudioPlayerStatus::PAUSED);
    // Checking the fake as well shows that the pause reached the player and not only the view's
    // status.
    EXPECT_EQ(player(QStringLiteral("a.m4a"))->state(), AudioPlayer::State::paused);
    voice->togglePlay();
    EXPECT_EQ(voice->status(), AudioPlayerStatus::PLAYED);
    EXPECT_EQ(player(QStringLiteral("a.m4a"))->state(), AudioPlayer::State::playing);

    // Seeking inside the playback goes on from there; to the end stops.
    voice->dragStart(20000);
    EXPECT_EQ(voice->status(), AudioPlayerStatus::PAUSED);
    voice->dragging(30000);
    EXPECT_EQ(voice->timeText(), QStringLiteral("00:30 / 01:05"));
    voice->dragEnd(30000);
    EXPECT_EQ(player(QStringLiteral("a.m4a"))->scriptedPosition, 30000);
    voice->dragStart(30000);
    voice->dragging(65000);
    voice->dragEnd(65000);
    EXPECT_EQ(voice->status(), AudioPlayerStatus::STOPPED);
    EXPECT_EQ(actions.last(), QStringLiteral("stop"));
}

TEST_F(VoicePlayerTest, TheEndOfTheFileStopsAtTheEndAndPlayAgainStartsFromZero)
{
    auto voice = view(QStringLiteral("b.m4a"), 4000);
    voice->togglePlay();
    Q_EMIT player(QStringLiteral("b.m4a"))->positionChanged(3900);
    player(QStringLiteral("b.m4a"))->finish();
    // Delivers whatever the end of the file has queued before the status is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(voice->status(), AudioPlayerStatus::STOPPED);
    // The last event said 3900, but a finished file leaves the handle at its full length of 4000.
    EXPECT_DOUBLE_EQ(voice->position(), 4000);
    EXPECT_EQ(actions.last(), QStringLiteral("stop"));
    voice->togglePlay();
    EXPECT_EQ(voice->status(), AudioPlayerStatus::PLAYED);
    // Playing again starts at 0, although the handle stood at the end. The player itself has to be
    // moved back too, not only the view.
    EXPECT_DOUBLE_EQ(voice->position(), 0);
    EXPECT_EQ(player(QStringLiteral("b.m4a"))->scriptedPosition, 0);
}

TEST_F(VoicePlayerTest, StartingAnotherMessagePausesTheFirst)
{
    auto first = view(QStringLiteral("one.m4a"), 10000);
    auto second = view(QStringLiteral("two.m4a"), 10000);
    first->togglePlay();
    Q_EMIT player(QStringLiteral("one.m4a"))->positionChanged(3000);
    second->togglePlay();
    // The first message is paused, not stopped, so it can be resumed further down.
    EXPECT_EQ(first->status(), AudioPlayerStatus::PAUSED);
    EXPECT_EQ(second->status(), AudioPlayerStatus::PLAYED);
    // Stopping through the engine (the bar's close) puts the view back to 0.
    engine->stop(QStringLiteral("two.m4a"));
    EXPECT_EQ(second->status(), AudioPlayerStatus::STOPPED);
    EXPECT_DOUBLE_EQ(second->position(), 0);
    // A view that has gone is not called back.
    first->togglePlay();
    // Destroyed while it is playing. The events after this still come from its player and must not
    // reach the deleted view. There is no expectation to check; the test passes if nothing
    // crashes.
    first.reset();
    Q_EMIT player(QStringLiteral("one.m4a"))->positionChanged(4000);
    player(QStringLiteral("one.m4a"))->finish();
    QCoreApplication::processEvents();
}

TEST_F(VoicePlayerTest, UnreadableOrMissingFilesLeaveAnInertButton)
{
    // A duration of 0 stands for a file that can't be read. The view becomes ready but has no
    // status, shown as -1, and a tap changes nothing and reports nothing.
    auto zero = view(QStringLiteral("z.m4a"), 0);
    EXPECT_TRUE(zero->ready());
    EXPECT_EQ(zero->statusValue(), -1);
    EXPECT_DOUBLE_EQ(zero->duration(), 1) << "the slider's range is never empty";
    zero->togglePlay();
    EXPECT_EQ(zero->statusValue(), -1);
    EXPECT_TRUE(actions.isEmpty());

    // Allocated, then its file went: play keeps it stopped and tells nobody.
    auto gone = view(QStringLiteral("g.m4a"), 5000);
    ASSERT_EQ(gone->status(), AudioPlayerStatus::STOPPED);
    // Here the file disappears only after allocation, so the view does have a status. The empty
    // action list shows that no "start" was reported.
    QFile::remove(gone->filePath());
    gone->togglePlay();
    EXPECT_EQ(gone->status(), AudioPlayerStatus::STOPPED);
    EXPECT_TRUE(actions.isEmpty());
}

// The bar follows the active playback; its speed steps and its close reach every player.
TEST_F(VoicePlayerTest, TheBarStepsItsSpeedAndItsCloseStopsTheInlinePlayer)
{
    auto voice = view(QStringLiteral("c.m4a"), 30000);
    voice->togglePlay();
    // The position is set in the player as well as sent as an event. The bar is created only after
    // the event, and still has to open at 00:09.
    player(QStringLiteral("c.m4a"))->scriptedPosition = 9000;
    Q_EMIT player(QStringLiteral("c.m4a"))->positionChanged(9000);

    AudioPlayerBarState bar;
    bar.setSoundEngine(engine);
    bar.setActions(AudioPlayerActions {
        .start = {}, .stop = [this] { actions << "bar stop"; }, .pauseResume = {} });
    // The same path and id as the inline player, so both show one playback.
    bar.setFilePath(voice->filePath());
    bar.setPlayerId(QStringLiteral("c.m4a"));
    for (int i = 0; i < 50 && !bar.ready(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(bar.ready());
    EXPECT_EQ(bar.timeText(), QStringLiteral("00:09 / 00:30"));

    QStringList steps;
    for (int i = 0; i < 4; ++i) {
        steps << bar.speedText();
        bar.changeSpeed();
    }
    // Each text is read before the speed is changed. The four reads give 1x, 1.5x, 2x and 1x after
    // wrapping, and the fourth change then leaves the engine at 1.5.
    EXPECT_EQ(steps, QStringList({ "1x", "1.5x", "2x", "1x" }));
    EXPECT_DOUBLE_EQ(engine->playbackRate(), 1.5);

    // Pausing through the bar pauses the inline player too.
    bar.togglePlay();
    EXPECT_EQ(bar.status(), AudioPlayerStatus::PAUSED);
    EXPECT_EQ(voice->status(), AudioPlayerStatus::PAUSED);
    bar.togglePlay();
    EXPECT_EQ(voice->status(), AudioPlayerStatus::PLAYED);

    bar.close();
    EXPECT_EQ(voice->status(), AudioPlayerStatus::STOPPED);
    // Unlike the end of a file, which leaves the handle at the full length, a close puts it back
    // to the start.
    EXPECT_DOUBLE_EQ(voice->position(), 0) << "closing the bar puts the message back to 0";
    EXPECT_EQ(actions.last(), QStringLiteral("bar stop"));

    // Closed while the message is paused: its session is over as well.
    voice->togglePlay();
    Q_EMIT player(QStringLiteral("c.m4a"))->positionChanged(12000);
    voice->togglePlay();
    ASSERT_EQ(voice->status(), AudioPlayerStatus::PAUSED);
    bar.close();
    EXPECT_EQ(voice->status(), AudioPlayerStatus::STOPPED);
    EXPECT_DOUBLE_EQ(voice->position(), 0);
    EXPECT_EQ(voice->timeText(), QStringLiteral("00:00 / 00:30"));
    EXPECT_FALSE(engine->isCurrentlyPlaying(QStringLiteral("c.m4a")));
}

} // namespace
} // namespace vx::test
