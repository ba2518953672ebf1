#include "actions/media/abstract_load_media_content_action.h"

#include "actions/media/media_cache_events.h"
#include "app_context/app_context_holder.h"
#include "context/download_manager.h"
#include "http/file_message_http_api.h"
#include "modules/service_registry.h"
#include "system/logger.h"
#include "utils/file_name_sanitizer.h"
#include "utils/network_file_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vx {

const QHash<MediaType, QString> &mediaCacheDirs()
{
    static const QHash<MediaType, QString> dirs {
        { MediaType::IMAGE, QStringLiteral("images/thumb") },
        { MediaType::VIDEO, QStringLiteral("video/thumb") },
        { MediaType::VOICE, QStringLiteral("audio") },
    };
    return dirs;
}

std::optional<QString> mediaCacheDirectory()
{
    auto &registry = ServiceRegistry::instance();
    if (!registry.isReady<AppContextHolder>())
        return std::nullopt;
    const auto context = registry.get<AppContextHolder>();
    if (!context->hasSystemPaths())
        return std::nullopt;
    return context->systemPaths().cachePath;
}

std::optional<QString> mediaCachePath(const MediaFile &file, bool whole, bool logRefusal)
{
    const auto dir = mediaCacheDirs().constFind(file.mediaType);
    if (dir == mediaCacheDirs().constEnd() || file.id.isEmpty())
        return std::nullopt;
    const QString name = whole ? file.cacheName() : file.thumbnailCacheName();
    const std::optional<QString> accepted = logRefusal
        ? acceptedFileName(name)
        : (sanitizeFileName(name) == name ? std::optional<QString>(name) : std::nullopt);
    if (!accepted)
        return std::nullopt;
    const std::optional<QString> cache = mediaCacheDirectory();
    if (!cache)
        return std::nullopt;
    return *cache + QLatin1Char('/') + *dir + QLatin1Char('/') + *accepted;
}

AbstractLoadMediaContentAction::AbstractLoadMediaContentAction()
{
    bindLoaders();
}

AbstractLoadMediaContentAction::AbstractLoadMediaContentAction(
    const AbstractLoadMediaContentAction &other)
    : Action(other)
    , std::enable_shared_from_this<AbstractLoadMediaContentAction>(other)
{
    bindLoaders();
}

AbstractLoadMediaContentAction::~AbstractLoadMediaContentAction() = default;

void AbstractLoadMediaContentAction::bindLoaders()
{
    _actions = {
        { MediaType::IMAGE,
          [this](const MediaFile &file) {
              startDownload(file, false);
          } },
        { MediaType::VOICE,
          [this](const MediaFile &file) {
              startDownload(file, true);
          } },
        { MediaType::VIDEO,
          [this](const MediaFile &file) {
              startDownload(file, false);
          } },
        { MediaType::FILE,
          [this](const MediaFile &file) {
              startExistenceCheck(file);
          } },
    };
}

const AbstractLoadMediaContentAction::Loader &
AbstractLoadMediaContentAction::loaderOf(MediaType type) const
{
    for (const auto &[kind, loader] : _actions) {
        if (kind == type)
            return loader;
    }
    Q_UNREACHABLE();
    return _actions.first().second;
}

void AbstractLoadMediaContentAction::startDownload(const MediaFile &file, bool whole)
{
    if (file.id.isEmpty()) {
        logger().w(QStringLiteral("%1: a media file without id is not loaded").arg(name()));
        return;
    }
    if (!mediaCacheDirectory())
        throw StateError(QStringLiteral("The cache directory is not known yet"));
    // A refused name is logged by the sanitiser's check; such media is not cached.
    const std::optional<QString> path = mediaCachePath(file, whole, true);
    if (!path)
        return;
    const auto downloads = ServiceRegistry::instance().get<DownloadManager>();
    auto self = shared_from_this();
    downloads->createCustomTask(file.id,
                                [self, id = file.id, whole, path = *path]() -> QCoro::Task<bool> {
                                    return download(self, id, whole, path);
                                });
}

QCoro::Task<bool>
AbstractLoadMediaContentAction::download(std::shared_ptr<AbstractLoadMediaContentAction> self,
                                         QString id, bool whole, QString path)
{
    bool written = false;
    bool notFound = false;
    std::exception_ptr failure;
    QStringList stack;
    const FailureCallback onFailure
        = [&failure, &stack](std::exception_ptr error, const QStringList &trace) {
              failure = error;
              stack = trace;
          };
    const SuccessCallback<void> onSuccess = [&written] {
        written = true;
    };
    NotFoundCases cases;
    cases.onNotFound = [&notFound] {
        notFound = true;
    };
    // Streamed into the cache file, which is whole or absent.
    if (whole)
        co_await FileMessageHttpAPI::downloadFile(id, path, onFailure, onSuccess, std::move(cases));
    else
        co_await FileMessageHttpAPI::downloadThumbnail(id, path, onFailure, onSuccess,
                                                       std::move(cases));
    try {
        if (notFound) {
            self->onNotFoundHandler();
            co_return true;
        }
        if (failure)
            std::rethrow_exception(failure);
        if (written) {
            Q_EMIT MediaCacheEvents::instance()->cached(path);
            co_await self->onSuccessHandler(path);
        }
    } catch (...) {
        self->logError(std::current_exception(), failure ? stack : QStringList());
    }
    co_return true;
}

void AbstractLoadMediaContentAction::startExistenceCheck(const MediaFile &file)
{
    if (file.id.isEmpty()) {
        logger().w(QStringLiteral("%1: a media file without id is not looked up").arg(name()));
        return;
    }
    checkExistence(shared_from_this(), file.id);
}

QCoro::Task<>
AbstractLoadMediaContentAction::checkExistence(std::shared_ptr<AbstractLoadMediaContentAction> self,
                                               QString id)
{
    bool exists = false;
    bool notFound = false;
    std::exception_ptr failure;
    QStringList stack;
    NotFoundCases cases;
    cases.onNotFound = [&notFound] {
        notFound = true;
    };
    const FailureCallback onFailure
        = [&failure, &stack](std::exception_ptr error, const QStringList &trace) {
              failure = error;
              stack = trace;
          };
    const SuccessCallback<void> onSuccess = [&exists] {
        exists = true;
    };
    co_await FileMessageHttpAPI::isFileExists(id, onFailure, onSuccess, std::move(cases));
    try {
        if (notFound)
            self->onNotFoundHandler();
        else if (exists)
            self->onExistsHandler();
        else if (failure)
            self->logError(failure, stack);
    } catch (...) {
        self->logError(std::current_exception());
    }
}

void AbstractLoadMediaContentAction::releaseLater(
    std::shared_ptr<AbstractLoadMediaContentAction> keep)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [keep = std::move(keep)]() mutable { keep.reset(); }, Qt::QueuedConnection);
}

} // namespace vx
