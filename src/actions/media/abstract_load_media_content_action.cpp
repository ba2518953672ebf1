/*
 * Loads thumbnails and voice files into the cache, or asks whether a FILE still exists, and hands
 * the result to the subclass's handlers. The constructors fill a table of loaders by media type;
 * each loader calls startDownload or startExistenceCheck, which start a static coroutine that
 * holds a shared pointer to the action. The action must therefore be owned by a shared_ptr before
 * a loader runs. Each coroutine collects the answer in a CallOutcome and reads it after the await,
 * and exceptions thrown by the handlers are logged.
 */
#include "actions/media/abstract_load_media_content_action.h"

#include "app_context/app_context_holder.h"
#include "context/download_manager.h"
#include "http/base/call_outcome.h"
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
    // Built on the first call and kept until the program ends, so the returned reference and
    // iterators into it stay valid.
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

// Joins cache directory, type directory and name: with the cache at "/c", a VOICE file asked for
// as a whole gives "/c/audio/" plus its cacheName. Callers get the same empty result for each
// reason of refusal.
std::optional<QString> mediaCachePath(const MediaFile &file, bool whole, bool logRefusal)
{
    const auto dir = mediaCacheDirs().constFind(file.mediaType);
    if (dir == mediaCacheDirs().constEnd() || file.id.isEmpty())
        return std::nullopt;
    const QString name = whole ? file.cacheName() : file.thumbnailCacheName();
    // Without logging, the name is accepted only if sanitising leaves it exactly as it was; a
    // changed name is refused, not used in its changed form.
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
    // The loaders are bound afresh and not copied, because each one captures the `this` of the
    // object that made it; copied ones would call the original, which may be gone.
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
    // The reference points into _actions, so it is valid only as long as this action lives.
    for (const auto &[kind, loader] : _actions) {
        if (kind == type)
            return loader;
    }
    // The type must be one of the four bound in bindLoaders; reaching this line with another is
    // undefined behaviour.
    Q_UNREACHABLE();
    return _actions.first().second;
}

void AbstractLoadMediaContentAction::startDownload(const MediaFile &file, bool whole)
{
    if (file.id.isEmpty()) {
        logger().w(QStringLiteral("%1: a media file without id is not loaded").arg(name()));
        return;
    }
    // Tested apart from the path below, which is also empty for a refused name: an unknown cache
    // directory throws, while a refused name just ends the load.
    if (!mediaCacheDirectory())
        throw StateError(QStringLiteral("The cache directory is not known yet"));
    // A refused name is logged by the sanitiser's check; such media is not cached.
    const std::optional<QString> path = mediaCachePath(file, whole, true);
    if (!path)
        return;
    const auto downloads = ServiceRegistry::instance().get<DownloadManager>();
    // Throws std::bad_weak_ptr if no shared_ptr owns the action.
    auto self = shared_from_this();
    // The lambda is no coroutine itself. It passes its captures to download, whose by-value
    // parameters live in the coroutine's own frame, so the running download does not depend on the
    // lambda.
    downloads->createCustomTask(file.id,
                                [self, id = file.id, whole, path = *path]() -> QCoro::Task<bool> {
                                    return download(self, id, whole, path);
                                });
}

QCoro::Task<bool>
AbstractLoadMediaContentAction::download(std::shared_ptr<AbstractLoadMediaContentAction> self,
                                         QString id, bool whole, QString path)
{
    // The callbacks write into this local, which stays in the coroutine frame across the await.
    CallOutcome<> outcome;
    NotFoundCases cases;
    cases.onNotFound = outcome.onCase(QStringLiteral("notFound"));
    // Streamed into the cache file, which is whole or absent.
    if (whole)
        co_await FileMessageHttpAPI::downloadFile(id, path, outcome.failure(), outcome.success(),
                                                  std::move(cases));
    else
        co_await FileMessageHttpAPI::downloadThumbnail(id, path, outcome.failure(),
                                                       outcome.success(), std::move(cases));
    try {
        // The not-found case is looked at first and ends the task as a normal result, without a
        // log entry.
        if (!outcome.caseName.isEmpty()) {
            self->onNotFoundHandler();
            co_return true;
        }
        // Rethrown so that a failed request and an exception from a handler are logged in the same
        // place below.
        if (outcome.failed())
            std::rethrow_exception(outcome.error);
        if (outcome.succeeded())
            co_await self->onSuccessHandler(path);
    } catch (...) {
        // The recorded stack belongs to the request, so an exception from a handler is logged with
        // an empty one.
        self->logError(std::current_exception(), outcome.failed() ? outcome.stack : QStringList());
    }
    // The task also returns true after a logged error, so its result does not tell whether the
    // file was stored.
    co_return true;
}

void AbstractLoadMediaContentAction::startExistenceCheck(const MediaFile &file)
{
    if (file.id.isEmpty()) {
        logger().w(QStringLiteral("%1: a media file without id is not looked up").arg(name()));
        return;
    }
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on unawaited,
    // and the shared pointer passed in keeps the action alive until it ends.
    checkExistence(shared_from_this(), file.id);
}

QCoro::Task<>
AbstractLoadMediaContentAction::checkExistence(std::shared_ptr<AbstractLoadMediaContentAction> self,
                                               QString id)
{
    CallOutcome<> outcome;
    NotFoundCases cases;
    cases.onNotFound = outcome.onCase(QStringLiteral("notFound"));
    co_await FileMessageHttpAPI::isFileExists(id, outcome.failure(), outcome.success(),
                                              std::move(cases));
    try {
        // One of the three branches runs at most, with not found ahead of success and failure.
        if (!outcome.caseName.isEmpty())
            self->onNotFoundHandler();
        else if (outcome.succeeded())
            self->onExistsHandler();
        else if (outcome.failed())
            self->logError(outcome.error, outcome.stack);
    } catch (...) {
        self->logError(std::current_exception());
    }
}

void AbstractLoadMediaContentAction::releaseLater(
    std::shared_ptr<AbstractLoadMediaContentAction> keep)
{
    // The queued call owns the reference and drops it once control is back in the event loop.
    // Without an application object there is no loop to wait for, and the reference goes when this
    // call ends.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [keep = std::move(keep)]() mutable { keep.reset(); }, Qt::QueuedConnection);
}

} // namespace vx
