/*
 * Makes the thumbnail of a video, either through a platform frame extractor or by asking the
 * server until it has one. The public functions work out the target path and then start the
 * coroutines native or poll; native falls back to poll when no frame was written. Either way the
 * finished file is put in the image cache. thumbnailVideo starts this without waiting, and
 * logFailure is where its errors end.
 */
#include "context/video_thumbnails.h"

#include "app_context/app_context_holder.h"
#include "context/media_helpers.h"
#include "http/base/call_outcome.h"
#include "http/file_message_http_api.h"
#include "system/common_log.h"
#include "system/private_files.h"
#include "utils/clock.h"
#include "utils/network_file_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx {

namespace {

// Takes everything by value, as the coroutine outlives the call that started it. `attempt` counts
// from 0, so a caller that passes a higher one gets fewer tries.
QCoro::Task<> poll(std::optional<QString> target, QString file, QString id, Callback<> onDone,
                   int attempt, std::chrono::milliseconds delay)
{
    if (!target)
        throw VideoThumbnailException(QStringLiteral("No thumbnail name for the video ") + file);
    // The given delay applies to the first round only; `continue` runs the step that sets the
    // retry delay. With the defaults the waits add up to 1, 4, 7 and so on to 19 s, plus the time
    // of the requests.
    for (;; ++attempt, delay = kVideoThumbnailRetryDelay) {
        co_await sleepFor(delay);
        // Made anew each round, so a "notFound" from the last answer cannot count for this one.
        CallOutcome<> outcome;
        NotFoundCases cases;
        cases.onNotFound = outcome.onCase(QStringLiteral("notFound"));
        // Streamed into the thumbnail file, which is whole or absent; an empty answer fails.
        co_await FileMessageHttpAPI::downloadThumbnail(id, *target, outcome.failure(),
                                                       outcome.success(), std::move(cases));
        if (outcome.failed()) {
            try {
                // Rethrown to sort the stored exception by its type; those that are no
                // DownloadException leave the coroutine directly.
                std::rethrow_exception(outcome.error);
            } catch (const DownloadException &e) {
                // An answer without bytes is the thumbnail's own failure; others pass as they are.
                if (e.message() == QLatin1String("File data is empty"))
                    throw VideoThumbnailException(QStringLiteral("Thumbnail for ") + id
                                                  + QStringLiteral(" is empty"));
                throw;
            }
        }
        // The only case registered is "notFound", so any case name here means the server has no
        // thumbnail yet.
        if (!outcome.caseName.isEmpty()) {
            // Attempt 6 is the last of 7, and its failure ends the loop without another wait.
            if (attempt >= kVideoThumbnailAttempts - 1)
                throw VideoThumbnailException(QStringLiteral("Thumbnail for ") + id
                                              + QStringLiteral(" not found on server in max "
                                                               "attempts"));
            continue;
        }
        precacheImage(*target);
        // Runs last, when the file is already written and handed to the cache.
        co_await onDone();
        co_return;
    }
}

QCoro::Task<> native(std::optional<QString> target, QString file, QString id,
                     VideoFrameExtractor extractor)
{
    // Carries the result out of the try block, since a coroutine cannot co_await inside a catch
    // handler and the fallback has to wait for the server.
    bool written = false;
    if (target && extractor) {
        try {
            // The directory is made first, for the extractor to write into.
            makePrivatePath(QFileInfo(*target).absolutePath());
            written = co_await extractor(file, *target);
        } catch (const std::exception &e) {
            logCommon(LogLevel::warning,
                      QStringLiteral("No video frame from ") + file + QStringLiteral(": ")
                          + QString::fromUtf8(e.what()));
        }
    }
    if (written) {
        // The extractor creates the file itself, so the private mode is set afterwards.
        QFile::setPermissions(*target, kPrivateFileMode);
        precacheImage(*target);
        co_return;
    }
    // Reached without an extractor, after a failed one or without a target; in the last case poll
    // throws at once. The strings are moved only here because the extraction and its log line
    // still needed them.
    QCoro::Task<> fromServer = poll(std::move(target), std::move(file), std::move(id), Callback<>(),
                                    0, kVideoThumbnailFirstDelay);
    co_await std::move(fromServer);
}

// Nobody awaits the started task, so an exception not caught here would go unnoticed.
QCoro::Task<> logFailure(QCoro::Task<> task, QString id)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        logCommon(LogLevel::error,
                  QStringLiteral("No thumbnail for the video ") + id + QStringLiteral(": ")
                      + QString::fromUtf8(e.what()));
    }
}

} // namespace

std::optional<QString> videoThumbnailPath(const AppContextHolder &context, const QString &videoFile)
{
    // Only the last extension is replaced: "12.mp4" gives "12.jpg" and "a.b.mp4" gives "a.b.jpg".
    const auto name
        = acceptedFileName(QFileInfo(videoFile).completeBaseName() + QStringLiteral(".jpg"));
    if (!name)
        return std::nullopt;
    return QDir(context.systemPaths().cachePath).filePath(QStringLiteral("video/thumb/") + *name);
}

VideoFrameExtractor platformVideoFrameExtractor()
{
    // An empty function tests false in native, which then goes straight to the server.
    return {};
}

void thumbnailVideo(const AppContextHolder &context, QString file, QString id)
{
#ifdef Q_OS_LINUX
    // `id` is copied here, not moved, because logFailure needs it below.
    QCoro::Task<> task = thumbnailVideoFromServer(context, std::move(file), id);
#else
    QCoro::Task<> task = thumbnailVideoNative(context, std::move(file), id);
#endif
    // Runs on by itself; nobody waits for it.
    logFailure(std::move(task), std::move(id));
}

// Not a coroutine itself: the context is used only before native starts, so the running task holds
// no reference to it.
QCoro::Task<> thumbnailVideoNative(const AppContextHolder &context, QString file, QString id,
                                   VideoFrameExtractor extractor)
{
    std::optional<QString> target = videoThumbnailPath(context, file);
    return native(std::move(target), std::move(file), std::move(id), std::move(extractor));
}

QCoro::Task<> thumbnailVideoFromServer(const AppContextHolder &context, QString file, QString id,
                                       Callback<> onDone, int attempt,
                                       std::chrono::milliseconds delay)
{
    // Worked out before `file` is moved into the task, and outside the coroutine for the same
    // reason as in thumbnailVideoNative.
    std::optional<QString> target = videoThumbnailPath(context, file);
    return poll(std::move(target), std::move(file), std::move(id), std::move(onDone), attempt,
                delay);
}

} // namespace vx
