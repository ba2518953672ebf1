#pragma once

#include "model/app_enums.h"
#include "ui/connectors/channel_connectors.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vx {

class AudioPlayer;
class SoundEngine;

// The three reducers of the application's player state through the registry's store; nothing
// while there is none.
AudioPlayerActions audioPlayerActionsThroughStore();

// The inline player of a voice message over the sound engine, which keeps one playback at a
// time: it follows the engine's position events, keeps the position, the time text
// ("mm:ss / mm:ss") and the status, and starts, pauses, resumes and seeks its own file. The
// engine's handlers that reach it after it has gone are ignored.
class EmbeddableAudioPlayerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString playerId READ playerId WRITE setPlayerId NOTIFY sourceChanged)
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY sourceChanged)
    Q_PROPERTY(double position READ position NOTIFY changed)
    Q_PROPERTY(double duration READ duration NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    // -1 while unset (the button is inert), else AudioPlayerStatus.
    Q_PROPERTY(int status READ statusValue NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
public:
    explicit EmbeddableAudioPlayerState(QObject *parent = nullptr);
    ~EmbeddableAudioPlayerState() override;

    // Null: the registry's. Set before the id and path.
    void setSoundEngine(std::shared_ptr<SoundEngine> engine) { _engine = std::move(engine); }
    void setActions(AudioPlayerActions actions) { _actions = std::move(actions); }

    QString playerId() const { return _playerId; }
    QString filePath() const { return _filePath; }
    void setPlayerId(const QString &id);
    void setFilePath(const QString &path);

    double position() const { return _position; }
    double duration() const { return _duration; }
    QString timeText() const { return _timeText; }
    std::optional<AudioPlayerStatus> status() const { return _status; }
    int statusValue() const { return _status ? int(*_status) : -1; }
    bool playing() const { return _status == AudioPlayerStatus::PLAYED; }
    bool ready() const { return _ready; }

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void dragStart(double value);
    Q_INVOKABLE void dragging(double value);
    Q_INVOKABLE void dragEnd(double value);

    // The engine's handlers.
    void updatePosition(double eventPosition);
    void updateTimer(double ms);
    void addPlayerSubscription(AudioPlayer *player);
    void cancelPlayerSubscription(bool forceStop = false);
    void whenFinished(bool forceStop = false);

Q_SIGNALS:
    void changed();
    void sourceChanged();

private:
    SoundEngine *engine();
    void initialise();
    QCoro::Task<> allocate(QString id, QString path);
    void initDuration(double duration);
    void setStatus(AudioPlayerStatus status);

    std::shared_ptr<SoundEngine> _engine;
    AudioPlayerActions _actions;
    QString _playerId;
    QString _filePath;
    double _position = 0;
    double _duration = 1;
    QString _timeText = QStringLiteral("00:00 / 00:00");
    std::optional<AudioPlayerStatus> _status;
    bool _ready = false;
    // The player whose position events this view follows; none when not subscribed.
    QMetaObject::Connection _positionSubscription;
    // Engine handlers hold it and find the view gone.
    std::shared_ptr<EmbeddableAudioPlayerState *> _self;
    // Bumped by each new id or path: an allocation for an older one is ignored.
    int _generation = 0;
};

} // namespace vx
