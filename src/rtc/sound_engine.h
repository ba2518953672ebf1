#pragma once

#include "model/app_enums.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace vx {

class AudioPlayer;

// Alert sounds, voice-message playback and recording. The actions and processors play alerts
// through it; the call manager rings and dials with it. Positions and durations are
// milliseconds.
class SoundEngine
{
public:
    // Called with the player each time a playback resumes (a view re-attaches to it).
    using ResumeHandler = std::function<void(AudioPlayer *player)>;
    // Called when a playback is paused, with `forceStop` false.
    using CancelHandler = std::function<void(bool forceStop)>;
    // Called once when a playback is closed: `forceStop` true when stopped, false at its end.
    using FinishedHandler = std::function<void(bool forceStop)>;

    static void emptyWhenFinished(bool) { }

    virtual ~SoundEngine() = default;

    // Plays the alert once, unless a voice message plays, something is being recorded or a call
    // runs: then it does nothing.
    virtual void playAlert(AudioAsset asset) = 0;
    // Plays the alert in a loop until stopAlert.
    virtual void playLoopedAlert(AudioAsset asset) = 0;
    // Stops the alert player a little later (a new alert before then cancels the stop).
    virtual void stopAlert() = 0;
    // Once, unless an alert plays.
    virtual void playDisconnectSound() = 0;
    // Once, stopping whatever alert plays.
    virtual void playFailedSound() = 0;

    // The player of the id, created once; completes with the file's duration (0 when unknown).
    virtual QCoro::Task<double> allocPlayer(QString filePath, QString id) = 0;
    // Pauses the current playback, then plays the id's file from `position` as the current one.
    // Throws when there is no file at the path.
    virtual void play(QString id, QString filePath, double position, CancelHandler onCancel,
                      ResumeHandler onResume, FinishedHandler whenFinished)
        = 0;
    // The id's player; by default the current playback's.
    virtual void pause(std::optional<QString> id = std::nullopt) = 0;
    virtual void resume(QString id, double position) = 0;
    virtual void stop(QString id = QString()) = 0;
    virtual void setPlaybackPosition(QString id, double position) = 0;
    virtual void setPlaybackSpeed(double rate) = 0;
    virtual double playbackRate() const = 0;
    virtual double getPosition(const QString &id) const = 0;
    virtual double currentPosition() const = 0;
    virtual double getCachedDuration(const QString &key) const = 0;
    virtual bool isCurrentlyPlaying(const QString &id) const = 0;
    // Attaches a view to the current playback.
    virtual void subscribe(ResumeHandler onResume, CancelHandler onCancel,
                           FinishedHandler whenFinished = &SoundEngine::emptyWhenFinished)
        = 0;

    // Records the microphone into `base` + ".m4a"; false when it may not or cannot.
    virtual QCoro::Task<bool> startRecord(QString base) = 0;
    virtual QCoro::Task<bool> stopRecord(QString base) = 0;
};

} // namespace vx
