/*
 * Stands in for audio playback in tests: no sound is loaded and no time passes by itself. Commands
 * write a line to the log and update public fields, and the getters answer from those fields,
 * which a test may also set directly. Players made by one factory share its log, so the order of
 * requests can be checked across players.
 */
#pragma once

#include "rtc/audio_player.h"

#include <QStringList>

#include <map>

namespace vx::test {

// A player whose duration and position the test scripts; it writes what it was asked into a
// shared log ("<id>:<operation>").
class FakeAudioPlayer : public AudioPlayer
{
    Q_OBJECT
public:
    FakeAudioPlayer(QString id, std::shared_ptr<QStringList> log)
        : _id(std::move(id))
        , _log(std::move(log))
    {
    }

    QCoro::Task<bool> setSource(QUrl source) override
    {
        note(QStringLiteral("source ") + source.fileName());
        source_ = source;
        co_return loads;
    }
    void play(const QUrl &source) override
    {
        note(QStringLiteral("play ") + source.fileName());
        source_ = source;
        playing = State::playing;
    }
    void resume() override
    {
        note(QStringLiteral("resume"));
        playing = State::playing;
    }
    void pause() override
    {
        note(QStringLiteral("pause"));
        playing = State::paused;
    }
    void stop() override
    {
        note(QStringLiteral("stop"));
        playing = State::stopped;
    }
    void seek(qint64 ms) override
    {
        note(QStringLiteral("seek %1").arg(ms));
        // A seek moves the position at once; playing, pausing and stopping leave it as it was.
        scriptedPosition = ms;
    }
    void setPlaybackRate(double rate) override { note(QStringLiteral("rate %1").arg(rate)); }
    void setReleaseMode(ReleaseMode m) override
    {
        mode = m;
        note(m == ReleaseMode::loop ? QStringLiteral("loop") : QStringLiteral("once"));
    }
    ReleaseMode releaseMode() const override { return mode; }
    State state() const override { return playing; }
    std::optional<qint64> duration() const override { return scriptedDuration; }
    std::optional<qint64> position() const override { return scriptedPosition; }

    // The state changes before the signal goes out, so a directly connected slot already reads
    // State::completed. Nothing is logged, as this is an event and not a request.
    void finish()
    {
        playing = State::completed;
        Q_EMIT completed();
    }

    QUrl source_;
    bool loads = true;
    State playing = State::stopped;
    ReleaseMode mode = ReleaseMode::release;
    std::optional<qint64> scriptedDuration;
    std::optional<qint64> scriptedPosition;

private:
    void note(const QString &what) { _log->append(_id + QLatin1Char(':') + what); }

    QString _id;
    std::shared_ptr<QStringList> _log;
};

class FakeAudioPlayers : public AudioPlayerFactory
{
public:
    std::unique_ptr<AudioPlayer> create(const QString &id, bool) override
    {
        ++created[id];
        auto player = std::make_unique<FakeAudioPlayer>(id, log);
        // An id without an entry gives an empty optional. The value is copied here, so a later
        // change to durations does not reach this player.
        player->scriptedDuration = durations.value(id);
        // Not owning: the pointer is valid only while the caller keeps the returned player. A
        // second player with the same id replaces the entry.
        last[id] = player.get();
        return player;
    }

    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
    QHash<QString, std::optional<qint64>> durations;
    std::map<QString, int> created;
    std::map<QString, FakeAudioPlayer *> last;
};

} // namespace vx::test
