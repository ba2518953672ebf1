#pragma once

#include "model/app_enums.h"
#include "rtc/audio_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>

#include <memory>

class QMediaCaptureSession;
class QMediaRecorder;
class QAudioInput;

namespace vx {

// An audio player over Qt Multimedia: a QMediaPlayer with its own QAudioOutput on the default
// device.
class QtAudioPlayer : public AudioPlayer
{
    Q_OBJECT
public:
    // How long a source may take to load before it counts as failed.
    static constexpr std::chrono::milliseconds kLoadTimeout { 10000 };

    explicit QtAudioPlayer(QObject *parent = nullptr);
    ~QtAudioPlayer() override;

    QCoro::Task<bool> setSource(QUrl source) override;
    void play(const QUrl &source) override;
    void resume() override;
    void pause() override;
    void stop() override;
    void seek(qint64 ms) override;
    void setPlaybackRate(double rate) override;
    void setReleaseMode(ReleaseMode mode) override;
    ReleaseMode releaseMode() const override { return _mode; }
    State state() const override;
    std::optional<qint64> duration() const override;
    std::optional<qint64> position() const override;

private:
    std::unique_ptr<QAudioOutput> _output;
    std::unique_ptr<QMediaPlayer> _player;
    ReleaseMode _mode = ReleaseMode::release;
    bool _ended = false;
};

class QtAudioPlayerFactory : public AudioPlayerFactory
{
public:
    std::unique_ptr<AudioPlayer> create(const QString &id, bool lowLatency) override;
};

// Records the default microphone with Qt Multimedia into an MPEG-4 file with AAC.
class QtAudioRecorder : public AudioRecorder
{
public:
    QtAudioRecorder();
    ~QtAudioRecorder() override;

    // Linux asks no permission of a program.
    QCoro::Task<bool> hasPermission() override;
    bool start(const Settings &settings) override;
    bool isRecording() const override;
    QCoro::Task<bool> stop() override;

private:
    std::unique_ptr<QMediaCaptureSession> _session;
    std::unique_ptr<QAudioInput> _input;
    std::unique_ptr<QMediaRecorder> _recorder;
};

// The packaged sound of an alert as a file in `cacheDirectory` (copied there from the program's
// resources once), for players that read files only; an empty URL when it cannot be written.
QUrl alertSoundFile(AudioAsset asset, const QString &cacheDirectory);

} // namespace vx
