#pragma once

#include <QString>

namespace vx::test {

// Writes a voice note as the program records one, AAC in an .m4a file, made here with
// GStreamer: a 440 Hz tone of `seconds`. Empty when written; else why not.
QString writeVoiceRecording(const QString &path, int seconds);

} // namespace vx::test
