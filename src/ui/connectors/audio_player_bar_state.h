#pragma once

#include "model/app_enums.h"
#include "ui/connectors/channel_connectors.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vx {

class AudioPlayer;
class SoundEngine;

// The bar above a conversation while a voice message plays or is paused: it steers the message
// the application state names, attaching to whatever playback is active, with a speed button
// (1x → 1.5x → 2x → 1x, for every later playback too) and a close button that stops it.
class AudioPlayerBarState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString playerId READ playerId WRITE setPlayerId NOTIFY sourceChanged)
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY sourceChanged)
    Q_PROPERTY(double position READ position NOTIFY changed)
    Q_PROPERTY(double duration READ duration NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(int status READ statusValue NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
public:
    explicit AudioPlayerBarState(QObject *parent = nullptr);
    ~AudioPlayerBarState() override;

    void setSoundEngine(std::shared_ptr<SoundEngine> engine) { _engine = std::move(engine); }
    void setActions(AudioPlayerActions actions) { _actions = std::move(actions); }

    QString playerId() const { return _playerId; }
    QString filePath() const { return _filePath; }
    // Another id (or another file of it) attaches anew; the same id does nothing.
    void setPlayerId(const QString &id);
    void setFilePath(const QString &path);
    double position() const { return _position; }
    double duration() const { return _duration; }
    QString timeText() const { return _timeText; }
    std::optional<AudioPlayerStatus> status() const { return _status; }
    int statusValue() const { return _status ? int(*_status) : -1; }
    double speed() const { return _speed; }
    // The rate and an x: whole rates without decimals ("1x", "2x"), others with them ("1.5x").
    QString speedText() const;
    bool ready() const { return _ready; }

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void changeSpeed();
    Q_INVOKABLE void close();
    Q_INVOKABLE void dragStart(double value);
    Q_INVOKABLE void dragging(double value);
    Q_INVOKABLE void dragEnd(double value);

Q_SIGNALS:
    void changed();
    void sourceChanged();

private:
    SoundEngine *engine();
    // Ends the position subscription and allocates the player of the id and path.
    void attach();
    QCoro::Task<> allocate(QString id, QString path);
    void initDuration(double duration);
    void updateTimer(double ms);
    void updatePosition(double eventPosition);
    void addPlayerSubscription(AudioPlayer *player);
    void cancelPlayerSubscription(bool forceStop);

    std::shared_ptr<SoundEngine> _engine;
    AudioPlayerActions _actions;
    QString _playerId;
    QString _filePath;
    double _position = 0;
    double _duration = 1;
    double _speed = 1;
    QString _timeText = QStringLiteral("00:00 / 00:00");
    std::optional<AudioPlayerStatus> _status;
    bool _ready = false;
    QMetaObject::Connection _positionSubscription;
    std::shared_ptr<AudioPlayerBarState *> _self;
    int _generation = 0;
};

} // namespace vx
