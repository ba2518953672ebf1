#pragma once

#include "http/base/api_call.h"
#include "utils/exception.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace vx {

class AppContextHolder;

VX_DECLARE_EXCEPTION(VideoThumbnailException, Exception)

// The thumbnail of a video file ".../<N>.<ext>" is "<cache>/video/thumb/<N>.jpg", made on this
// machine or fetched from the server by the video's file id.

// The server is asked at most this many times: after 1 s, then every 3 s.
inline constexpr int kVideoThumbnailAttempts = 7;
inline constexpr std::chrono::milliseconds kVideoThumbnailFirstDelay { 1000 };
inline constexpr std::chrono::milliseconds kVideoThumbnailRetryDelay { 3000 };

// The thumbnail path of the video at `videoFile`; none (logged) when the sanitiser would change
// its name.
std::optional<QString> videoThumbnailPath(const AppContextHolder &context,
                                          const QString &videoFile);

// The platform's facility that writes a frame of the video to `target` as a JPEG of quality 100,
// fitted into 400 × 400 pixels: true when it wrote it.
using VideoFrameExtractor = std::function<QCoro::Task<bool>(QString video, QString target)>;
// This platform's facility; none on Linux, where the server makes every video thumbnail.
VideoFrameExtractor platformVideoFrameExtractor();

// Starts making the thumbnail (from the server on Linux, on this machine elsewhere) and returns
// at once; a failure is only logged.
void thumbnailVideo(const AppContextHolder &context, QString file, QString id);

// The thumbnail made by `extractor` and cached; when there is no extractor or it fails, fetched
// with thumbnailVideoFromServer instead.
QCoro::Task<> thumbnailVideoNative(const AppContextHolder &context, QString file, QString id,
                                   VideoFrameExtractor extractor = platformVideoFrameExtractor());

// Waits `delay` on the clock, then fetches the thumbnail of the file id; while the server has
// none yet it asks again every 3 s, up to the attempt number 6. The bytes are written (whole or
// not at all) and cached, then `onDone` runs. Fails with VideoThumbnailException "Thumbnail for
// <id> not found on server in max attempts", or when the server sends no bytes, and with the
// error of any other failed fetch; nothing is written then.
QCoro::Task<> thumbnailVideoFromServer(const AppContextHolder &context, QString file, QString id,
                                       Callback<> onDone = {}, int attempt = 0,
                                       std::chrono::milliseconds delay = kVideoThumbnailFirstDelay);

} // namespace vx
