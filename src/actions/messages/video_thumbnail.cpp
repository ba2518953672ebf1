#include "actions/messages/video_thumbnail.h"

#include "context/app_context_holder.h"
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
    for (int attempt = 0;; ++attempt) {
        if (!store)
            co_return;
        bool written = false;
        bool missing = false;
        std::exception_ptr failure;
        QStringList stack;
        SuccessCallback<void> got = [&written] {
            written = true;
        };
        FailureCallback failed = [&failure, &stack](std::exception_ptr e, const QStringList &s) {
            failure = std::move(e);
            stack = s;
        };
        CaseCallback notYet = [&missing] {
            missing = true;
        };
        // Streamed into the thumbnail file, which is whole or absent.
        QCoro::Task<> download = FileMessageHttpAPI::downloadThumbnail(
            mediaId, videoThumbnailPath(localFile), std::move(failed), std::move(got),
            NotFoundCases { .onNotFound = notYet });
        co_await std::move(download);
        if (!store)
            co_return;
        if (failure) {
            logErrorInterceptor(store->logger(), QStringLiteral("VideoThumbnail"), failure, stack);
            co_return;
        }
        if (written) {
            store->dispatch(IncrementForceRepaintCounter());
            co_return;
        }
        if (!missing)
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
