/*
 * Plays alert sounds on one shared player and voice messages on one player per id, and starts and
 * stops microphone recording. allocPlayer has to create an id's player first: play, resume and
 * stop return at once for an id without one. play opens a session with the caller's handlers and
 * makes it the current one, pause and resume run those handlers, and a stop or the end of the file
 * closes it. While a current session exists, one-shot alerts stay silent. Coroutines that use the
 * engine after a wait first check their copy of the alive flag.
 */
#include "rtc/sound_engine_audioplayers.h"

#include "system/logger.h"
#include "utils/async_event.h"
#include "utils/clock.h"
#include "utils/exception.h"

#include <QFileInfo>

namespace vx {

// Adds to the lists instead of replacing them. play calls it on a fresh session, which therefore
// starts with exactly one handler of each kind.
void PlayerSession::open(QString id, QList<SoundEngine::CancelHandler> cancel,
                         QList<SoundEngine::ResumeHandler> resume,
                         QList<SoundEngine::FinishedHandler> finished)
{
    playerId = std::move(id);
    _cancel.append(cancel);
    _resume.append(resume);
    _finished.append(finished);
}

void PlayerSession::append(SoundEngine::ResumeHandler resume, SoundEngine::CancelHandler cancel,
                           SoundEngine::FinishedHandler finished)
{
    _resume.append(std::move(resume));
    _cancel.append(std::move(cancel));
    _finished.append(std::move(finished));
}

void PlayerSession::close(bool forceStop)
{
    // The id goes before the finished handlers run, so if one of them asks for the current
    // position or subscribes while this session is still current, it finds no playback.
    playerId.reset();
    _cancel.clear();
    _resume.clear();
    // A handler may open a new playback: it runs over a list of its own.
    const QList<SoundEngine::FinishedHandler> finished = std::exchange(_finished, {});
    for (const auto &handler : finished) {
        if (handler)
            handler(forceStop);
    }
}

void PlayerSession::resumeAllSubscriptions(AudioPlayer *player)
{
    // Runs over a copy because a handler may call subscribe, which appends to this same list. A
    // handler added that way is not called in this round.
    const auto handlers = _resume;
    for (const auto &handler : handlers) {
        if (handler)
            handler(player);
    }
}

void PlayerSession::cancelAllSubscriptions()
{
    const auto handlers = _cancel;
    for (const auto &handler : handlers) {
        if (handler)
            handler(false);
    }
}

namespace {

double whole(std::optional<qint64> ms)
{
    return ms ? static_cast<double>(*ms) : 0.0;
}

// Drops the fraction and turns anything not above zero into the start of the file: 1500.9 gives
// 1500, and -20 or NaN gives 0.
qint64 toMs(double ms)
{
    return ms > 0 ? static_cast<qint64>(ms) : 0;
}

} // namespace

SoundEngineAudioplayers::SoundEngineAudioplayers(Setup setup)
    : _setup(std::move(setup))
{
    _stopTimer = Clock::instance().createTimer(true);
    QObject::connect(_stopTimer.get(), &Timer::timeout, [this] {
        alertPlayer().stop();
        // Leaves loop mode along with the stop, since playLoopedAlert may have set it and
        // playDisconnectSound reuses whatever mode the player has.
        alertPlayer().setReleaseMode(AudioPlayer::ReleaseMode::release);
    });
}

AudioPlayer &SoundEngineAudioplayers::alertPlayer()
{
    if (!_alert) {
        _alert = _setup.players->create(QStringLiteral("assetsPlayer"), true);
        _alert->setReleaseMode(AudioPlayer::ReleaseMode::release);
        QObject::connect(_alert.get(), &AudioPlayer::failed, _alert.get(),
                         [logger = _setup.logger](const QString &error) {
                             if (logger)
                                 logger->e(QStringLiteral("Alert sound failed: ") + error);
                         });
    }
    return *_alert;
}

// Suspended allocate and startRecord calls hold copies of this flag. Once it is false they return
// without touching the members, which are gone by then.
SoundEngineAudioplayers::~SoundEngineAudioplayers()
{
    *_alive = false;
}

void SoundEngineAudioplayers::cancelPendingStop()
{
    _stopTimer->stop();
}

void SoundEngineAudioplayers::playAlertSource(AudioAsset asset, AudioPlayer::ReleaseMode mode)
{
    // A stop asked for the alert before this one must not cut this one short.
    cancelPendingStop();
    alertPlayer().setReleaseMode(mode);
    alertPlayer().play(_setup.alertSource(asset));
}

void SoundEngineAudioplayers::playAlert(AudioAsset asset)
{
    // A paused voice message counts too, because pause leaves the current session in place.
    if (_current)
        return;
    if (_setup.recorder && _setup.recorder->isRecording())
        return;
    if (_setup.callState && _setup.callState() != CallState::FREE)
        return;
    playAlertSource(asset, AudioPlayer::ReleaseMode::release);
}

// Skips the checks of playAlert, so it also sounds while the call state is not FREE, as ringing
// and dialling need.
void SoundEngineAudioplayers::playLoopedAlert(AudioAsset asset)
{
    playAlertSource(asset, AudioPlayer::ReleaseMode::loop);
}

void SoundEngineAudioplayers::stopAlert()
{
    // A sound started 300 ms after this call cancels the timer and plays on; with no new sound the
    // player stops after 500 ms.
    _stopTimer->start(kStopAlertDelay);
}

void SoundEngineAudioplayers::playDisconnectSound()
{
    if (alertPlayer().state() == AudioPlayer::State::playing)
        return;
    playAlertSource(AudioAsset::DISCONNECTED, alertPlayer().releaseMode());
}

void SoundEngineAudioplayers::playFailedSound()
{
    // The dial tone or ringtone ends now, so that the failure is heard.
    if (alertPlayer().state() == AudioPlayer::State::playing)
        alertPlayer().stop();
    playAlertSource(AudioAsset::FAILED, AudioPlayer::ReleaseMode::release);
}

AudioPlayer *SoundEngineAudioplayers::player(const QString &id) const
{
    const auto it = _players.find(id);
    return it == _players.end() ? nullptr : it->second.get();
}

std::shared_ptr<PlayerSession> SoundEngineAudioplayers::session(const QString &id) const
{
    return _sessions.value(id);
}

QCoro::Task<double> SoundEngineAudioplayers::allocPlayer(QString filePath, QString id)
{
    auto result = std::make_shared<double>(0.0);
    auto done = std::make_shared<AsyncEvent>();
    _queue.add([this, alive = _alive, filePath, id, result, done]() -> QCoro::Task<> {
        // The inner coroutine gets everything as parameters, which are copied into its frame.
        // Captures would live in the lambda object, which may be destroyed while the coroutine is
        // still suspended.
        return [](SoundEngineAudioplayers *engine, std::shared_ptr<bool> alive, QString filePath,
                  QString id, std::shared_ptr<double> result,
                  std::shared_ptr<AsyncEvent> done) -> QCoro::Task<> {
            try {
                if (*alive)
                    *result = co_await engine->allocate(filePath, id);
            } catch (...) {
            }
            // Reached after an exception as well; otherwise the caller waiting on this event would
            // never resume. The result is then still 0.
            done->complete();
        }(this, alive, filePath, id, result, done);
    });
    co_await *done;
    co_return *result;
}

QCoro::Task<double> SoundEngineAudioplayers::allocate(QString filePath, QString id)
{
    if (AudioPlayer *existing = player(id)) {
        // The file's duration, never the player's position.
        if (_durations.contains(filePath))
            co_return _durations.value(filePath);
        co_return whole(existing->duration());
    }
    std::unique_ptr<AudioPlayer> created = _setup.players->create(id, false);
    AudioPlayer *raw = created.get();
    // Stored before the load is awaited, so play and pause can find the player while its source is
    // still loading.
    _players.emplace(id, std::move(created));
    QObject::connect(raw, &AudioPlayer::completed, raw, [this, id] { completed(id); });
    QObject::connect(raw, &AudioPlayer::failed, raw,
                     [logger = _setup.logger, id](const QString &error) {
                         if (logger)
                             logger->e(QStringLiteral("Voice player %1 failed: %2").arg(id, error));
                     });
    std::shared_ptr<bool> alive = _alive;
    const bool loaded = co_await raw->setSource(QUrl::fromLocalFile(filePath));
    // The engine owns the player, so after the wait neither may be touched until the flag shows
    // that the engine still exists.
    if (!*alive)
        co_return 0.0;
    // 0 stands for both a failed load and an unknown duration. The value is kept under the file
    // path, not the id.
    const double duration = loaded ? whole(raw->duration()) : 0.0;
    _durations.insert(filePath, duration);
    co_return duration;
}

void SoundEngineAudioplayers::play(QString id, QString filePath, double position,
                                   CancelHandler onCancel, ResumeHandler onResume,
                                   FinishedHandler whenFinished)
{
    AudioPlayer *target = player(id);
    if (!target)
        return;
    // Only one voice message plays at a time. The pause also runs the old session's cancel
    // handlers, so its views learn that it stopped. It comes before the file check, so the old
    // playback is paused even when this call throws.
    if (_current && _current->playerId)
        pause(*_current->playerId);
    if (filePath.isEmpty() || !QFileInfo(filePath).isFile())
        throw StateError(QStringLiteral("No any sound resources set"));
    auto opened = std::make_shared<PlayerSession>();
    opened->open(id, { std::move(onCancel) }, { std::move(onResume) }, { std::move(whenFinished) });
    _sessions.insert(id, opened);
    _current = opened;
    target->seek(toMs(position));
    // Views get the player before it starts, so they can attach to it in time for its first
    // changes.
    opened->resumeAllSubscriptions(target);
    // setPlaybackSpeed reaches only the current player, so each start applies the shared rate
    // again for a player that missed a change.
    target->setPlaybackRate(_rate);
    target->resume();
}

void SoundEngineAudioplayers::pause(std::optional<QString> id)
{
    if (!id && _current)
        id = _current->playerId;
    if (!id)
        return;
    AudioPlayer *target = player(*id);
    if (!target)
        return;
    // The cancel handlers run before the player itself pauses.
    if (const auto stored = session(*id))
        stored->cancelAllSubscriptions();
    target->pause();
}

void SoundEngineAudioplayers::resume(QString id, double position)
{
    AudioPlayer *target = player(id);
    if (!target)
        return;
    // The same id is left out, or resuming the current playback would first send its own views a
    // pause.
    if (_current && _current->playerId && *_current->playerId != id)
        pause(*_current->playerId);
    const auto stored = session(id);
    if (!stored)
        return;
    stored->resumeAllSubscriptions(target);
    _current = stored;
    target->seek(toMs(position));
    target->setPlaybackRate(_rate);
    target->resume();
}

void SoundEngineAudioplayers::stop(QString id)
{
    AudioPlayer *target = player(id);
    if (!target)
        return;
    // Taken out of the map before its handlers run, so this session cannot be found and closed a
    // second time.
    if (const auto stored = _sessions.take(id))
        stored->close(true);
    target->stop();
    _current.reset();
}

void SoundEngineAudioplayers::completed(const QString &id)
{
    if (AudioPlayer *target = player(id))
        target->stop();
    if (const auto stored = _sessions.take(id))
        stored->close(false);
    _current.reset();
}

void SoundEngineAudioplayers::setPlaybackPosition(QString id, double position)
{
    AudioPlayer *target = player(id);
    if (!target)
        return;
    // For the current playback this goes through resume, so its views are attached again and it
    // plays from the new position even if it was paused. Another id's player only moves.
    if (isCurrentlyPlaying(id))
        resume(id, position);
    else
        target->seek(toMs(position));
}

void SoundEngineAudioplayers::setPlaybackSpeed(double rate)
{
    _rate = rate;
    if (_current && _current->playerId) {
        if (AudioPlayer *target = player(*_current->playerId))
            target->setPlaybackRate(rate);
    }
}

double SoundEngineAudioplayers::getPosition(const QString &id) const
{
    const AudioPlayer *target = player(id);
    return target ? whole(target->position()) : 0.0;
}

double SoundEngineAudioplayers::currentPosition() const
{
    if (!_current || !_current->playerId)
        return 0.0;
    return getPosition(*_current->playerId);
}

double SoundEngineAudioplayers::getCachedDuration(const QString &key) const
{
    // The key may be a file path, matched against the stored durations, or a player id, matched
    // against the players.
    if (_durations.contains(key))
        return _durations.value(key);
    const AudioPlayer *target = player(key);
    return target ? whole(target->duration()) : 0.0;
}

bool SoundEngineAudioplayers::isCurrentlyPlaying(const QString &id) const
{
    // True for a paused playback as well: it tells which session is current, not whether sound is
    // coming out.
    return _current && _current->playerId == id;
}

void SoundEngineAudioplayers::subscribe(ResumeHandler onResume, CancelHandler onCancel,
                                        FinishedHandler whenFinished)
{
    if (!_current || !_current->playerId)
        return;
    // Called before the handlers are moved into the session, since a moved-from handler could no
    // longer be called. The view thus gets the player at once instead of at the next resume.
    if (onResume)
        onResume(player(*_current->playerId));
    _current->append(std::move(onResume), std::move(onCancel), std::move(whenFinished));
}

QCoro::Task<bool> SoundEngineAudioplayers::startRecord(QString base)
{
    if (!_setup.recorder)
        co_return false;
    std::shared_ptr<bool> alive = _alive;
    const bool allowed = co_await _setup.recorder->hasPermission();
    // The permission request may outlast the engine, so the flag is checked before the setup is
    // read again.
    if (!*alive)
        co_return false;
    if (!allowed) {
        if (_setup.permissionDenied)
            _setup.permissionDenied();
        co_return false;
    }
    AudioRecorder::Settings settings;
    settings.path = base + QStringLiteral(".m4a");
    const bool started = _setup.recorder->start(settings);
    if (!started && _setup.logger)
        _setup.logger->e(QStringLiteral("Recording could not start"));
    co_return started;
}

QCoro::Task<bool> SoundEngineAudioplayers::stopRecord(QString)
{
    if (!_setup.recorder)
        co_return false;
    try {
        if (_setup.recorder->isRecording()) {
            // This copy keeps the recorder alive across the waits, and nothing after them touches
            // the engine.
            std::shared_ptr<AudioRecorder> recorder = _setup.recorder;
            const bool written = co_await recorder->stop();
            co_await sleepFor(kStopRecordDelay);
            co_return written;
        }
    } catch (...) {
        co_return false;
    }
    // With no recording running there is nothing to finish, and that counts as success.
    co_return true;
}

} // namespace vx
