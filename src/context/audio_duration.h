#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

class QMediaPlayer;

namespace vx {

// How long the player may take to open a file before its duration counts as unknown.
inline constexpr std::chrono::milliseconds kAudioDurationTimeout { 10000 };

// Completes once the player has loaded its source, found it invalid, failed or told a duration,
// or after `timeout` on the clock, whichever comes first.
QCoro::Task<> mediaSettled(QMediaPlayer *player, std::chrono::milliseconds timeout);

// The duration in whole milliseconds of the audio file at `path`, as an audio player of its own
// reads it; none when there is no such file, the player cannot tell, or it has not told within
// the time-out (on the clock).
QCoro::Task<std::optional<qint64>> getAudioDuration(QString path);

} // namespace vx
