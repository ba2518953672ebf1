#pragma once

#include <QString>

namespace vx::test {

// Writes a voice note as the program records one, AAC in an .m4a file, made here with
// GStreamer: a 440 Hz tone of `seconds`. Empty when written; else why not.
QString writeVoiceRecording(const QString &path, int seconds);

// Writes an MP4 (H.264) of `seconds` of GStreamer's noise pattern, `width` × `height` at 15
// frames a second: every frame differs from the one before. False when the pipeline failed.
bool writeTestVideo(const QString &path, int seconds = 3, int width = 320, int height = 240);

} // namespace vx::test
