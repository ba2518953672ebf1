#pragma once

#include <QString>

namespace vx::test {

// Writes an MP4 (H.264) of `seconds` of GStreamer's noise pattern, `width` × `height` at 15
// frames a second: every frame differs from the one before. False when the pipeline failed.
bool writeTestVideo(const QString &path, int seconds = 3, int width = 320, int height = 240);

} // namespace vx::test
