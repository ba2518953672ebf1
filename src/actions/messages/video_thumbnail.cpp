/*
 * Polls the service for the thumbnail of an uploaded video and lets the views repaint once the
 * file is in the cache. The work runs in a coroutine that nobody awaits, so it holds the store
 * through a QPointer and looks at it again after waits and downloads. A "notFound" answer leads to
 * another try; other outcomes end the loop.
 */
#include "actions/messages/video_thumbnail.h"

#include "app_context/app_context_holder.h"
#include "http/base/call_outcome.h"
#include "http/file_message_http_api.h"
#include "model/path_extension.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/store.h"
#include "system/caches_locator.h"
#include "system/logger.h"
#include "utils/clock.h"

#include <QPointer>

namespace vx {

namespace {

using namespace std::chrono_literals;

constexpr int kRetries = 5;

QString cacheDirectory()
{
    // The directory is looked up on each call: before the context has its system paths the
    // locator's directory serves instead.
    auto &registry = ServiceRegistry::instance();
    if (registry.isReady<AppContextHolder>()) {
        const std::shared_ptr<AppContextHolder> context = registry.get<AppContextHolder>();
        if (context->hasSystemPaths())
            return context->systemPaths().cachePath;
    }
    return CachesLocator::getCacheDirectory();
}

QCoro::Task<> fetch(QPointer<AppStore> store, QString localFile, QString mediaId)
{
    co_await sleepFor(1s);
    // The loop ends through the check against kRetries below: attempt runs from 0 to 5, so the
    // sixth "notFound" is the last.
    for (int attempt = 0;; ++attempt) {
        if (!store)
            co_return;
        // A fresh outcome for each try, so that the "notFound" of the last one can't be read as
        // this one's result.
        CallOutcome<> outcome;
        // Streamed into the thumbnail file, which is whole or absent.
        QCoro::Task<> download = FileMessageHttpAPI::downloadThumbnail(
            mediaId, videoThumbnailPath(localFile), outcome.failure(), outcome.success(),
            NotFoundCases { .onNotFound = outcome.onCase(QStringLiteral("notFound")) });
        co_await std::move(download);
        if (!store)
            co_return;
        if (outcome.failed()) {
            logErrorInterceptor(store->logger(), QStringLiteral("VideoThumbnail"), outcome.error,
                                outcome.stack);
            co_return;
        }
        if (outcome.succeeded()) {
            store->dispatch(IncrementForceRepaintCounter());
            co_return;
        }
        if (outcome.caseName.isEmpty())
            co_return;
        if (attempt >= kRetries) {
            store->logger().e(QStringLiteral("Thumbnail for ") + mediaId
                              + QStringLiteral(" not found on server in max attempts"));
            co_return;
        }
        co_await sleepFor(3s);
    }
}

} // namespace

QString videoThumbnailPath(const QString &localFile)
{
    return cacheDirectory() + QStringLiteral("/video/thumb/") + pathBaseName(localFile)
        + QStringLiteral(".jpg");
}

void fetchVideoThumbnail(AppStore *store, QString localFile, QString mediaId)
{
    // Runs on by itself.
    fetch(QPointer<AppStore>(store), std::move(localFile), std::move(mediaId));
}

} // namespace vx
