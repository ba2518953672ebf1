#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace vx {

// How long the player may take to open a file before its duration counts as unknown.
inline constexpr std::chrono::milliseconds kAudioDurationTimeout { 10000 };

// The duration in whole milliseconds of the audio file at `path`, as an audio player of its own
// reads it; none when there is no such file, the player cannot tell, or it has not told within
// the time-out (on the clock).
QCoro::Task<std::optional<qint64>> getAudioDuration(QString path);

} // namespace vx
