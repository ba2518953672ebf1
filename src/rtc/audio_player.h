#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace vx {

// One audio player of the platform: a source, seek, pause, resume, stop, rate, duration and
// position, play once or loop, and a completion event. Failures of the device or the source end
// in `failed` and silence, never in an exception.
class AudioPlayer : public QObject
{
    Q_OBJECT
public:
    enum class ReleaseMode { release, loop };
    enum class State { stopped, playing, paused, completed };

    using QObject::QObject;
    ~AudioPlayer() override = default;

    // Sets the source and completes once it is loaded (its duration known) or has failed;
    // false when it cannot be played.
    virtual QCoro::Task<bool> setSource(QUrl source) = 0;
    // Plays `source` from its start (setting it when it is another), without waiting.
    virtual void play(const QUrl &source) = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 ms) = 0;
    virtual void setPlaybackRate(double rate) = 0;
    virtual void setReleaseMode(ReleaseMode mode) = 0;
    virtual ReleaseMode releaseMode() const = 0;
    virtual State state() const = 0;
    // Whole milliseconds; none while the player cannot tell.
    virtual std::optional<qint64> duration() const = 0;
    virtual std::optional<qint64> position() const = 0;

Q_SIGNALS:
    // Played to its end (a looping player never completes).
    void completed();
    void positionChanged(qint64 ms);
    void failed(const QString &error);
};

class AudioPlayerFactory
{
public:
    virtual ~AudioPlayerFactory() = default;
    // `lowLatency` for short alerts.
    virtual std::unique_ptr<AudioPlayer> create(const QString &id, bool lowLatency) = 0;
};

// The microphone recorder of voice messages.
class AudioRecorder
{
public:
    struct Settings
    {
        QString path;
        int bitRate = 192000;
        int sampleRate = 48000;
        int channels = 2;
    };

    virtual ~AudioRecorder() = default;
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts recording AAC-LC into an .m4a file; false when it cannot start.
    virtual bool start(const Settings &settings) = 0;
    virtual bool isRecording() const = 0;
    // Completes once the file is written; false on any error.
    virtual QCoro::Task<bool> stop() = 0;
};

} // namespace vx
