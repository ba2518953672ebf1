/*
 * Drives the row of one voice message from the sound engine's callbacks and mirrors play, pause
 * and stop into the application's player state through _actions. A new id or path runs
 * initialise(), which has the engine allocate the player. When that coroutine resumes,
 * initDuration() takes the length and, if it is positive, sets the first status, without which
 * togglePlay(), dragStart() and dragEnd() return at once. From then on the engine's handlers move
 * the position and status. They and the coroutine reach the view through _self, which the
 * destructor nulls.
 */
#include "ui/connectors/voice_player_state.h"

#include "format/text_utils.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/store.h"
#include "rtc/audio_player.h"
#include "rtc/sound_engine.h"

#include <QPointer>

namespace vx {

namespace {

AppStore *registryStore()
{
    const ServiceRegistry &registry = ServiceRegistry::instance();
    return registry.isReady<AppStore>() ? registry.get<AppStore>().get() : nullptr;
}

} // namespace

// Each action looks the store up when it is called, so the actions can be made before the store is
// registered.
AudioPlayerActions audioPlayerActionsThroughStore()
{
    return AudioPlayerActions {
        .start =
            [](QString id, QString path) {
                if (AppStore *store = registryStore())
                    store->dispatch(StartPlayerReducer({ .audioId = id, .audioPath = path }));
            },
        .stop =
            [] {
                if (AppStore *store = registryStore())
                    store->dispatch(StopPlayerReducer {});
            },
        .pauseResume =
            [] {
                if (AppStore *store = registryStore())
                    store->dispatch(PauseResumePlayerReducer {});
            },
    };
}

EmbeddableAudioPlayerState::EmbeddableAudioPlayerState(QObject *parent)
    : QObject(parent)
    , _actions(audioPlayerActionsThroughStore())
    , _self(std::make_shared<EmbeddableAudioPlayerState *>(this))
{
}

// Handlers still held elsewhere share the cell behind _self, so it outlives the view and they read
// null from it.
EmbeddableAudioPlayerState::~EmbeddableAudioPlayerState()
{
    *_self = nullptr;
    QObject::disconnect(_positionSubscription);
}

SoundEngine *EmbeddableAudioPlayerState::engine()
{
    if (!_engine && ServiceRegistry::instance().isReady<SoundEngine>())
        _engine = ServiceRegistry::instance().get<SoundEngine>();
    return _engine.get();
}

void EmbeddableAudioPlayerState::setPlayerId(const QString &id)
{
    if (_playerId == id)
        return;
    _playerId = id;
    Q_EMIT sourceChanged();
    initialise();
}

void EmbeddableAudioPlayerState::setFilePath(const QString &path)
{
    if (_filePath == path)
        return;
    _filePath = path;
    Q_EMIT sourceChanged();
    initialise();
}

void EmbeddableAudioPlayerState::initialise()
{
    // Setting the id and then the path runs this twice; the first run stops at the empty path
    // below, and the second one allocates.
    ++_generation;
    QObject::disconnect(_positionSubscription);
    _positionSubscription = {};
    _ready = false;
    _status.reset();
    _duration = 1;
    _position = 0;
    SoundEngine *sounds = engine();
    if (_playerId.isEmpty() || _filePath.isEmpty() || !sounds) {
        Q_EMIT changed();
        return;
    }
    // The engine is asked for the position, so a row made again for the same id need not begin at
    // 0.
    _position = sounds->getPosition(_playerId);
    updateTimer(_position);
    allocate(_playerId, _filePath);
}

// The id and path are taken by value so that the coroutine keeps its own copies across the wait.
// The generation and _self are copied before it for the same reason: afterwards the view may be
// gone, and no member may be read until *self has been tested.
QCoro::Task<> EmbeddableAudioPlayerState::allocate(QString id, QString path)
{
    const int generation = _generation;
    std::shared_ptr<EmbeddableAudioPlayerState *> self = _self;
    double duration = 0;
    try {
        duration = co_await _engine->allocPlayer(path, id);
    } catch (const std::exception &) {
        // A file that cannot be the player's source shows its row with an inert button.
        duration = 0;
    }
    // The null test has to come first, as the generation is read through the same pointer.
    if (!*self || (*self)->_generation != generation)
        co_return;
    (*self)->initDuration(duration);
}

void EmbeddableAudioPlayerState::initDuration(double duration)
{
    // Ready means that the allocation has ended, not that it worked: with a length of 0 the status
    // stays unset.
    _ready = true;
    if (duration <= 0) {
        Q_EMIT changed();
        return;
    }
    _duration = duration;
    updateTimer(_position);
    // The id may already be playing when its row is made. The handlers then attach to the running
    // playback instead of starting another.
    if (_engine->isCurrentlyPlaying(_playerId)) {
        std::shared_ptr<EmbeddableAudioPlayerState *> self = _self;
        _engine->subscribe(
            [self](AudioPlayer *player) {
                if (*self)
                    (*self)->addPlayerSubscription(player);
            },
            [self](bool forceStop) {
                if (*self)
                    (*self)->cancelPlayerSubscription(forceStop);
            },
            [self](bool forceStop) {
                if (*self)
                    (*self)->whenFinished(forceStop);
            });
        setStatus(AudioPlayerStatus::PLAYED);
    } else {
        setStatus(AudioPlayerStatus::STOPPED);
    }
}

void EmbeddableAudioPlayerState::setStatus(AudioPlayerStatus status)
{
    _status = status;
    Q_EMIT changed();
}

void EmbeddableAudioPlayerState::updatePosition(double eventPosition)
{
    // Keeps the position between 0 and the duration: with a duration of 5000 an event at 5200
    // gives 5000. cancelPlayerSubscription() relies on this, as it tests for the end by equality.
    _position = std::max(0.0, std::min(eventPosition, _duration));
    updateTimer(eventPosition);
}

void EmbeddableAudioPlayerState::updateTimer(double ms)
{
    _timeText = getTime(qint64(ms)) + QStringLiteral(" / ") + getTime(qint64(_duration));
    Q_EMIT changed();
}

void EmbeddableAudioPlayerState::addPlayerSubscription(AudioPlayer *player)
{
    // Drops the former connection first, or one event would be handled twice after a second call.
    QObject::disconnect(_positionSubscription);
    if (player) {
        _positionSubscription = connect(player, &AudioPlayer::positionChanged, this,
                                        [this](qint64 ms) { updatePosition(double(ms)); });
    }
    setStatus(AudioPlayerStatus::PLAYED);
}

void EmbeddableAudioPlayerState::cancelPlayerSubscription(bool forceStop)
{
    // A paused or ended row has no connection left, so a repeated call changes nothing.
    // whenFinished() handles the stop of a paused row itself for this reason.
    if (!_positionSubscription)
        return;
    // An unforced end is a pause while the position is short of the duration: 3000 of 5000 gives
    // PAUSED, 5000 of 5000 gives STOPPED.
    if (forceStop)
        _status = AudioPlayerStatus::STOPPED;
    else
        _status = _position != _duration ? AudioPlayerStatus::PAUSED : AudioPlayerStatus::STOPPED;
    if (forceStop) {
        _position = 0;
        updateTimer(0);
    }
    QObject::disconnect(_positionSubscription);
    _positionSubscription = {};
    Q_EMIT changed();
}

void EmbeddableAudioPlayerState::whenFinished(bool forceStop)
{
    // Must come before cancelPlayerSubscription(): if the last event was at 4980 of 5000, the row
    // would otherwise be taken for paused.
    if (!forceStop)
        _position = _duration;
    if (forceStop && !_positionSubscription && _status == AudioPlayerStatus::PAUSED) {
        // A paused session that is stopped (the bar's close) has ended too: back at the start.
        _status = AudioPlayerStatus::STOPPED;
        _position = 0;
        updateTimer(0);
    }
    cancelPlayerSubscription(forceStop);
    if (!forceStop)
        updateTimer(_position);
    if (_actions.stop)
        _actions.stop();
}

void EmbeddableAudioPlayerState::togglePlay()
{
    SoundEngine *sounds = engine();
    if (!_status || !sounds)
        return;
    switch (*_status) {
    case AudioPlayerStatus::PLAYED:
        if (_actions.pauseResume)
            _actions.pauseResume();
        sounds->pause(_playerId);
        setStatus(AudioPlayerStatus::PAUSED);
        break;
    case AudioPlayerStatus::PAUSED:
        if (_actions.start)
            _actions.start(_playerId, _filePath);
        // The view's own position is passed along, so dragging a paused row decides where it
        // resumes.
        sounds->resume(_playerId, _position);
        setStatus(AudioPlayerStatus::PLAYED);
        break;
    case AudioPlayerStatus::STOPPED: {
        // A playback that ran to its end leaves the position at the duration, so the next one
        // starts over from 0.
        if (_position >= _duration) {
            _position = 0;
            updateTimer(0);
        }
        std::shared_ptr<EmbeddableAudioPlayerState *> self = _self;
        try {
            sounds->play(
                _playerId, _filePath, _position,
                [self](bool forceStop) {
                    if (*self)
                        (*self)->cancelPlayerSubscription(forceStop);
                },
                [self](AudioPlayer *player) {
                    if (*self)
                        (*self)->addPlayerSubscription(player);
                },
                [self](bool forceStop) {
                    if (*self)
                        (*self)->whenFinished(forceStop);
                });
        } catch (const std::exception &) {
            // The voice file is missing: the player stays stopped and the state is not told.
            return;
        }
        setStatus(AudioPlayerStatus::PLAYED);
        if (_actions.start)
            _actions.start(_playerId, _filePath);
        break;
    }
    }
}

void EmbeddableAudioPlayerState::dragStart(double)
{
    SoundEngine *sounds = engine();
    if (!sounds || !_status)
        return;
    if (_actions.pauseResume)
        _actions.pauseResume();
    sounds->pause();
    // A stopped row stays STOPPED through the drag, so that togglePlay() later goes through play()
    // and not resume().
    if (_status != AudioPlayerStatus::STOPPED)
        setStatus(AudioPlayerStatus::PAUSED);
}

void EmbeddableAudioPlayerState::dragging(double value)
{
    // Moves only the shown position and time; the engine hears of it in dragEnd().
    _position = value;
    updateTimer(value);
}

void EmbeddableAudioPlayerState::dragEnd(double value)
{
    SoundEngine *sounds = engine();
    if (!sounds || !_status)
        return;
    // Letting go at or past the end stops the playback instead of seeking.
    if (value >= _duration) {
        if (_actions.stop)
            _actions.stop();
        sounds->stop(_playerId);
        setStatus(AudioPlayerStatus::STOPPED);
        return;
    }
    sounds->setPlaybackPosition(_playerId, _position);
}

} // namespace vx
