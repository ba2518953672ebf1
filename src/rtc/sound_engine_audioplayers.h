#pragma once

#include "rtc/audio_player.h"
#include "rtc/sound_engine.h"
#include "ws/processors/serial_task_queue.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

namespace vx {

class Logger;
class Timer;

// The handlers of one playback.
class PlayerSession
{
public:
    std::optional<QString> playerId;

    void open(QString id, QList<SoundEngine::CancelHandler> cancel,
              QList<SoundEngine::ResumeHandler> resume,
              QList<SoundEngine::FinishedHandler> finished);
    void append(SoundEngine::ResumeHandler resume, SoundEngine::CancelHandler cancel,
                SoundEngine::FinishedHandler finished);
    // Drops the cancel and resume handlers uncalled, then runs every finished handler once.
    void close(bool forceStop = false);
    void resumeAllSubscriptions(AudioPlayer *player);
    void cancelAllSubscriptions();

private:
    QList<SoundEngine::CancelHandler> _cancel;
    QList<SoundEngine::ResumeHandler> _resume;
    QList<SoundEngine::FinishedHandler> _finished;
};

// The sound engine over the platform's audio players: one alert player for the six alerts, one
// player per voice message with one current playback, and the recorder.
class SoundEngineAudioplayers : public SoundEngine
{
public:
    struct Setup
    {
        std::shared_ptr<AudioPlayerFactory> players;
        std::shared_ptr<AudioRecorder> recorder;
        std::shared_ptr<Logger> logger;
        // The call engine's state; alerts play only while it is FREE.
        std::function<CallState()> callState;
        // The files of the six alerts, in AudioAsset order.
        std::function<QUrl(AudioAsset)> alertSource;
        // Shows "Allow access to microphone in application settings".
        std::function<void()> permissionDenied;
    };

    // How long stopAlert waits before it stops the alert player.
    static constexpr std::chrono::milliseconds kStopAlertDelay { 500 };
    // How long stopRecord waits for the file to be finished.
    static constexpr std::chrono::milliseconds kStopRecordDelay { 228 };

    explicit SoundEngineAudioplayers(Setup setup);
    ~SoundEngineAudioplayers() override;

    void playAlert(AudioAsset asset) override;
    void playLoopedAlert(AudioAsset asset) override;
    void stopAlert() override;
    void playDisconnectSound() override;
    void playFailedSound() override;

    QCoro::Task<double> allocPlayer(QString filePath, QString id) override;
    void play(QString id, QString filePath, double position, CancelHandler onCancel,
              ResumeHandler onResume, FinishedHandler whenFinished) override;
    void pause(std::optional<QString> id = std::nullopt) override;
    void resume(QString id, double position) override;
    void stop(QString id = QString()) override;
    void setPlaybackPosition(QString id, double position) override;
    void setPlaybackSpeed(double rate) override;
    double playbackRate() const override { return _rate; }
    double getPosition(const QString &id) const override;
    double currentPosition() const override;
    double getCachedDuration(const QString &key) const override;
    bool isCurrentlyPlaying(const QString &id) const override;
    void subscribe(ResumeHandler onResume, CancelHandler onCancel,
                   FinishedHandler whenFinished = &SoundEngine::emptyWhenFinished) override;

    QCoro::Task<bool> startRecord(QString base) override;
    QCoro::Task<bool> stopRecord(QString base) override;

    // Made at the first alert: a program that plays none loads no media framework for it.
    AudioPlayer &alertPlayer();
    AudioPlayer *player(const QString &id) const;

private:
    void playAlertSource(AudioAsset asset, AudioPlayer::ReleaseMode mode);
    void cancelPendingStop();
    void completed(const QString &id);
    std::shared_ptr<PlayerSession> session(const QString &id) const;
    QCoro::Task<double> allocate(QString filePath, QString id);

    Setup _setup;
    std::unique_ptr<AudioPlayer> _alert;
    std::map<QString, std::unique_ptr<AudioPlayer>> _players;
    QHash<QString, double> _durations;
    QHash<QString, std::shared_ptr<PlayerSession>> _sessions;
    std::shared_ptr<PlayerSession> _current;
    double _rate = 1.0;
    SerialTaskQueue _queue;
    std::unique_ptr<Timer> _stopTimer;
    // Lets a queued allocation see that the engine is gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace vx
