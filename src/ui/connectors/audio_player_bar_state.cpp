/*
 * Steers one voice message through the sound engine and mirrors its playback for the bar. Setting
 * an id or a path leads to attach, which starts an allocation; once that ends, initDuration
 * subscribes to the engine, whose callbacks then move position and status. Play, pause and drags
 * go the other way, and the engine hears of them only once a status exists. The coroutine and the
 * engine's callbacks share a cell that points at this object, and a generation number drops
 * allocations that a later attach has overtaken.
 */
#include "ui/connectors/audio_player_bar_state.h"

#include "format/text_utils.h"
#include "modules/service_registry.h"
#include "rtc/audio_player.h"
#include "rtc/sound_engine.h"
#include "ui/connectors/voice_player_state.h"

#include <cmath>

namespace vx {

AudioPlayerBarState::AudioPlayerBarState(QObject *parent)
    : QObject(parent)
    , _actions(audioPlayerActionsThroughStore())
    , _self(std::make_shared<AudioPlayerBarState *>(this))
{
}

// The engine's callbacks and a suspended allocate hold copies of the shared cell; nulling it is
// how they learn that this object is gone.
AudioPlayerBarState::~AudioPlayerBarState()
{
    *_self = nullptr;
    QObject::disconnect(_positionSubscription);
}

SoundEngine *AudioPlayerBarState::engine()
{
    // Looked up on first need and then kept. The result is null while the service is not ready, so
    // callers check it.
    if (!_engine && ServiceRegistry::instance().isReady<SoundEngine>())
        _engine = ServiceRegistry::instance().get<SoundEngine>();
    return _engine.get();
}

QString AudioPlayerBarState::speedText() const
{
    // A rate of 2 equals its floor and gives "2x"; 1.5 does not and gives "1.5x".
    return (std::floor(_speed) == _speed ? QString::number(int(_speed)) : QString::number(_speed))
        + QLatin1Char('x');
}

void AudioPlayerBarState::setPlayerId(const QString &id)
{
    if (_playerId == id)
        return;
    _playerId = id;
    attach();
}

void AudioPlayerBarState::setFilePath(const QString &path)
{
    if (_filePath == path)
        return;
    _filePath = path;
    // A path that comes after its id: the allocation is made again with it.
    if (!_playerId.isEmpty())
        attach();
}

void AudioPlayerBarState::attach()
{
    const QString id = _playerId;
    // Makes an allocation still under way stale, also when the id is now empty and no new one
    // starts.
    ++_generation;
    QObject::disconnect(_positionSubscription);
    _positionSubscription = {};
    _ready = false;
    Q_EMIT sourceChanged();
    SoundEngine *sounds = engine();
    if (!sounds || id.isEmpty())
        return;
    _speed = sounds->playbackRate();
    allocate(id, _filePath);
}

QCoro::Task<> AudioPlayerBarState::allocate(QString id, QString path)
{
    const int generation = _generation;
    // This object may be deleted during the await, so what follows it reaches members only through
    // this copy of the cell.
    std::shared_ptr<AudioPlayerBarState *> self = _self;
    double duration = 0;
    try {
        duration = co_await _engine->allocPlayer(path, id);
    } catch (const std::exception &) {
        // A failed allocation still readies the bar: initDuration turns the 0 into a duration of
        // 1.
        duration = 0;
    }
    // The cell is tested first, since the generation can only be read from a living object.
    if (!*self || (*self)->_generation != generation)
        co_return;
    (*self)->initDuration(duration);
}

void AudioPlayerBarState::initDuration(double duration)
{
    _ready = true;
    _duration = duration > 0 ? duration : 1;
    _position = _engine->currentPosition();
    updateTimer(_position);
    std::shared_ptr<AudioPlayerBarState *> self = _self;
    // The bar follows whatever playback is active; its end is the embeddable player's to tell.
    _engine->subscribe(
        [self](AudioPlayer *player) {
            if (*self)
                (*self)->addPlayerSubscription(player);
        },
        [self](bool forceStop) {
            if (*self)
                (*self)->cancelPlayerSubscription(forceStop);
        });
    if (!_status)
        _status = AudioPlayerStatus::PLAYED;
    Q_EMIT changed();
}

void AudioPlayerBarState::updateTimer(double ms)
{
    _timeText = getTime(qint64(ms)) + QStringLiteral(" / ") + getTime(qint64(_duration));
    Q_EMIT changed();
}

void AudioPlayerBarState::updatePosition(double eventPosition)
{
    // An event at 5200 in a message of 5000 gives 5000, so the equality test in
    // cancelPlayerSubscription recognises the end.
    _position = std::max(0.0, std::min(eventPosition, _duration));
    updateTimer(eventPosition);
}

void AudioPlayerBarState::addPlayerSubscription(AudioPlayer *player)
{
    // The old connection goes first, so that only one player moves the position.
    QObject::disconnect(_positionSubscription);
    if (player) {
        _positionSubscription = connect(player, &AudioPlayer::positionChanged, this,
                                        [this](qint64 ms) { updatePosition(double(ms)); });
    }
    _status = AudioPlayerStatus::PLAYED;
    Q_EMIT changed();
}

void AudioPlayerBarState::cancelPlayerSubscription(bool forceStop)
{
    // No live connection means there is nothing to end, so a repeated call leaves the status
    // alone.
    if (!_positionSubscription)
        return;
    _status = forceStop || _position == _duration ? AudioPlayerStatus::STOPPED
                                                  : AudioPlayerStatus::PAUSED;
    if (forceStop) {
        _position = 0;
        updateTimer(0);
    }
    QObject::disconnect(_positionSubscription);
    _positionSubscription = {};
    Q_EMIT changed();
}

void AudioPlayerBarState::togglePlay()
{
    SoundEngine *sounds = engine();
    if (!sounds || !_status)
        return;
    if (_status == AudioPlayerStatus::PLAYED) {
        sounds->pause(_playerId);
        _status = AudioPlayerStatus::PAUSED;
    } else if (_status == AudioPlayerStatus::PAUSED) {
        sounds->resume(_playerId, _position);
        _status = AudioPlayerStatus::PLAYED;
    }
    Q_EMIT changed();
}

void AudioPlayerBarState::changeSpeed()
{
    // Steps of 0.5 are exact in a double, so 1.5 + 0.5 compares equal to 2 and the next press
    // wraps to 1.
    _speed = _speed == 2 ? 1 : _speed + 0.5;
    if (SoundEngine *sounds = engine())
        sounds->setPlaybackSpeed(_speed);
    Q_EMIT changed();
}

void AudioPlayerBarState::close()
{
    if (SoundEngine *sounds = engine())
        sounds->stop(_playerId);
    if (_actions.stop)
        _actions.stop();
}

void AudioPlayerBarState::dragStart(double)
{
    SoundEngine *sounds = engine();
    if (!sounds || !_status)
        return;
    sounds->pause(_playerId);
    // A stopped message stays stopped while it is dragged.
    if (_status != AudioPlayerStatus::STOPPED) {
        _status = AudioPlayerStatus::PAUSED;
        Q_EMIT changed();
    }
}

void AudioPlayerBarState::dragging(double value)
{
    // Moves only the bar; the engine gets the position in dragEnd.
    _position = value;
    updateTimer(value);
}

void AudioPlayerBarState::dragEnd(double value)
{
    SoundEngine *sounds = engine();
    if (!sounds || !_status)
        return;
    if (value >= _duration) {
        sounds->stop(_playerId);
        _status = AudioPlayerStatus::STOPPED;
        Q_EMIT changed();
        return;
    }
    // Seeks to the position the last dragging call left, so that call has to come before this one.
    sounds->setPlaybackPosition(_playerId, _position);
}

} // namespace vx
