/*
 * Runs file downloads and custom jobs in two queues and tells subscribers how a file download
 * fares. A download goes from createTask through the queue into runDownload and downloadTo;
 * onProgress passes on reports meanwhile, and finishSubscription tells the outcome and drops the
 * subscribers. Both kinds of job share _inProgressIds, so an id busy with one kind is refused for
 * the other. The job coroutines hold their own copy of _alive, because the manager may be
 * destroyed while they wait.
 */
#include "context/download_manager.h"

#include "http/base/api_exceptions.h"
#include "http/base/base_http_client.h"
#include "http/base/cancel_token.h"
#include "http/base/http_errors.h"
#include "modules/service_registry.h"
#include "system/logger.h"
#include "system/logger_factory.h"
#include "utils/file_name_sanitizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <coroutine>
#include <utility>

namespace vx {

namespace {

// Resumes the coroutine from the event loop, so that no job and no report runs inside the call
// that queued it.
struct NextTurn
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        // The application object is the context of the posted call, so the coroutine resumes on
        // that object's thread and needs its event loop to be running.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

} // namespace

QString toString(DownloadStatus status)
{
    return QString::fromLatin1(EnumTraits<DownloadStatus>::typeName.data(),
                               qsizetype(EnumTraits<DownloadStatus>::typeName.size()))
        + QLatin1Char('.') + enumText(status);
}

DownloadProgress downloadProgress(qint64 received, qint64 total, int lastPercent)
{
    if (total <= 0)
        return { DownloadStatus::running, lastPercent };
    // The product is taken in 64 bits and the division truncates: 999 of 1000 bytes gives 99 and
    // running, 1000 of 1000 gives 100 and downloaded.
    const int percent = int(received * 100 / total);
    return { received < total ? DownloadStatus::running : DownloadStatus::downloaded, percent };
}

DownloadManager::DownloadManager(std::shared_ptr<BaseHttpClient> http,
                                 std::shared_ptr<Logger> logger)
    : _http(std::move(http))
    , _logger(std::move(logger))
{
}

// _alive turns false before the tokens are cancelled, so a coroutine or progress report woken by a
// cancellation returns without touching the members.
DownloadManager::~DownloadManager()
{
    *_alive = false;
    // The transfers stop and their temporary files go; nobody is told any more.
    const auto tokens = std::exchange(_cancelTokens, {});
    for (const auto &token : tokens)
        token->cancel();
}

QCoro::Task<std::shared_ptr<DownloadManager>> DownloadManager::init()
{
    auto &registry = ServiceRegistry::instance();
    co_return std::make_shared<DownloadManager>(
        registry.get<BaseHttpClient>(), registry.get<LoggerFactory>()->getLogger(Module::COMMON));
}

void DownloadManager::createCustomTask(QString id, CustomJob job)
{
    if (_inProgressIds.contains(id))
        return;
    _inProgressIds.append(id);
    _customTaskQueue.add([this, id, job = std::move(job)] { return runCustomTask(id, job); });
}

QCoro::Task<> DownloadManager::runCustomTask(QString id, CustomJob job)
{
    // These copies live in the coroutine's own frame. After a wait the members may be gone, so the
    // flag is checked before any of them is used, and the catch block logs through the local
    // logger.
    auto alive = _alive;
    auto logger = _logger;
    co_await NextTurn {};
    if (!*alive)
        co_return;
    try {
        co_await job();
    } catch (...) {
        logger->e(QStringLiteral("Custom download task failed"),
                  LogError(std::current_exception()));
    }
    if (*alive)
        _inProgressIds.removeOne(id);
}

// Checks the name, then the finished ids, then the busy ids. A refused name returns before any
// state changes, so it never makes the id busy.
void DownloadManager::createTask(QString id, QString fileName, std::function<void()> onDownloaded,
                                 QString directoryPath, DownloadCallback callback)
{
    // Two ids must never share a file: a name the sanitiser would change is not used at all.
    if (sanitizeFileName(fileName) != fileName) {
        const QString reason
            = QStringLiteral("Download refused: its file name is not a safe file name");
        _logger->w(reason);
        if (callback) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [callback, reason] { callback(DownloadStatus::failed, 0, reason); },
                Qt::QueuedConnection);
        }
        return;
    }
    if (_finishedIds.contains(id)) {
        if (QFileInfo(QDir(directoryPath).filePath(fileName)).isFile()) {
            // Runs inside this call, and the callback is told nothing in this case. A download
            // that is really queued reports its end through the callback instead.
            if (onDownloaded)
                onDownloaded();
            return;
        }
        // Removed since: fetch it again.
        _finishedIds.remove(id);
    }
    if (_inProgressIds.contains(id))
        return;
    _inProgressIds.append(id);
    FileSubscription subscription { id, {}, 0 };
    if (callback)
        subscription.callbacks.append(callback);
    // The subscription and the token are stored before the job is queued, so subscribe and
    // cancelTask work on the id as soon as this call returns.
    _subscriptions.insert(id, std::move(subscription));
    auto token = CancelToken::create();
    _cancelTokens.insert(id, token);
    // Even if the queue starts the job at once, NextTurn holds it back until this insert is done.
    // Otherwise a job that finds its file in place could end inside add, and its ticket would be
    // stored after runDownload had tried to remove it.
    _waitingDownloads.insert(id, _downloadQueue.add([this, id, fileName, directoryPath, token] {
        return runDownload(id, fileName, directoryPath, token);
    }));
}

void DownloadManager::createCachedTask(QString id, QString fileName,
                                       std::function<void()> onDownloaded, QString directoryPath,
                                       DownloadCallback callback)
{
    // A name createTask would refuse is not remembered, since repeating the call could only be
    // refused again.
    if (sanitizeFileName(fileName) == fileName) {
        _cachedTasks.insert(id, [this, id, fileName, onDownloaded, directoryPath, callback] {
            createTask(id, fileName, onDownloaded, directoryPath, callback);
        });
    }
    createTask(std::move(id), std::move(fileName), std::move(onDownloaded),
               std::move(directoryPath), std::move(callback));
}

void DownloadManager::callCachedTask(const QString &id)
{
    const auto it = _cachedTasks.constFind(id);
    if (it == _cachedTasks.constEnd())
        return;
    // Works on a copy: the job may call onDownloaded, which may change _cachedTasks and destroy
    // the stored function while it runs.
    const std::function<void()> job = *it;
    job();
}

QCoro::Task<> DownloadManager::runDownload(QString id, QString fileName, QString directoryPath,
                                           std::shared_ptr<CancelToken> token)
{
    auto alive = _alive;
    auto logger = _logger;
    co_await NextTurn {};
    if (!*alive)
        co_return;
    // The exception is kept rather than handled in the catch block, so success and failure share
    // the clean-up that follows.
    std::exception_ptr failure;
    try {
        // A cancellation may have come while the job waited for its turn; then no transfer is
        // started.
        if (!token->isCancelled())
            co_await downloadTo(id, fileName, directoryPath, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // The id is free before anybody hears of the outcome, so a subscriber may start it again.
    _waitingDownloads.remove(id);
    _inProgressIds.removeOne(id);
    // After cancelTask the entry is already taken and value gives null, so this removes only the
    // token this run was started with.
    if (_cancelTokens.value(id) == token)
        _cancelTokens.remove(id);
    // This holds even when the transfer itself succeeded: a cancelled id does not get into
    // _finishedIds.
    if (token->isCancelled())
        co_return; // cancelTask has told the subscribers
    if (failure) {
        // Rethrown only to sort it by type. NotFoundException marks the id as missing; any other
        // type is swallowed here and reported below like the rest.
        try {
            std::rethrow_exception(failure);
        } catch (const NotFoundException &) {
            _missingIds.insert(id);
        } catch (...) {
        }
        const LogError error(failure);
        logger->e(QStringLiteral("File download failed"), error);
        // Read before finishSubscription erases the entry. A download that fails after reporting
        // 40 is told as (failed, 40).
        const int lastPercent = _subscriptions.value(id).progress;
        finishSubscription(id, { DownloadStatus::failed, lastPercent }, error.text());
        co_return;
    }
    // Recorded before the subscribers are told, so a callback that calls createTask for this id
    // again already finds it finished.
    _finishedIds.insert(id);
    _cachedTasks.remove(id);
    finishSubscription(id, { DownloadStatus::complete, 100 });
}

QCoro::Task<> DownloadManager::downloadTo(QString id, QString fileName, QString directoryPath,
                                          std::shared_ptr<CancelToken> token)
{
    auto alive = _alive;
    const QString target = QDir(directoryPath).filePath(fileName);
    // A file already at the target counts as the finished download: no request is made, and
    // runDownload reports complete.
    if (QFileInfo::exists(target))
        co_return;
    DownloadOptions options;
    options.cancelToken = token;
    options.onProgress = [this, alive, id](qint64 received, qint64 total) {
        if (*alive)
            onProgress(id, received, total);
    };
    // The local copy keeps the client alive until the transfer has ended, even if the manager goes
    // first.
    auto http = _http;
    co_await http->saveFile(kFileArea, id, target, std::move(options));
}

void DownloadManager::onProgress(const QString &id, qint64 received, qint64 total)
{
    const auto it = _subscriptions.find(id);
    if (it == _subscriptions.end())
        return;
    const DownloadProgress progress = downloadProgress(received, total, it->progress);
    it->progress = progress.percent;
    // Iterates over a copy, because a callback may subscribe, unsubscribe or cancel and so change
    // or erase the entry. The percent is stored first, so getDownloadProgress called from a
    // callback gives the new value.
    const QList<DownloadCallback> callbacks = it->callbacks;
    for (const DownloadCallback &callback : callbacks)
        callback(progress.status, progress.percent);
}

void DownloadManager::finishSubscription(const QString &id, DownloadProgress progress,
                                         const QString &reason)
{
    const auto it = _subscriptions.find(id);
    if (it == _subscriptions.end())
        return;
    const QList<DownloadCallback> callbacks = it->callbacks;
    // Erased before the callbacks run, so one that starts the id again gets a fresh subscription
    // that this call does not remove.
    _subscriptions.erase(it);
    for (const DownloadCallback &callback : callbacks)
        callback(progress.status, progress.percent, reason);
}

void DownloadManager::subscribe(const QString &id, DownloadCallback callback)
{
    const auto it = _subscriptions.find(id);
    if (it == _subscriptions.end() || !callback || it->callbacks.contains(callback))
        return;
    it->callbacks.append(std::move(callback));
}

void DownloadManager::unsubscribe(const QString &id, const DownloadCallback &callback)
{
    const auto it = _subscriptions.find(id);
    if (it != _subscriptions.end())
        it->callbacks.removeAll(callback);
}

bool DownloadManager::isDownloadInProgress(const QString &id) const
{
    return _inProgressIds.contains(id);
}

void DownloadManager::cancelTask(const QString &id)
{
    // Taking the token out makes a second cancellation return below, so the subscribers hear of it
    // once.
    const std::shared_ptr<CancelToken> token = _cancelTokens.take(id);
    if (!token)
        return;
    token->cancel();
    // Not started yet: no job will free the id.
    const auto waiting = _waitingDownloads.find(id);
    if (waiting != _waitingDownloads.end()) {
        // When remove succeeds the job will never run, so the id is freed here. When it has
        // already started, runDownload frees the id, and until then createTask for it does
        // nothing.
        if (_downloadQueue.remove(*waiting))
            _inProgressIds.removeOne(id);
        _waitingDownloads.erase(waiting);
    }
    finishSubscription(id, { DownloadStatus::canceled, 0 });
}

int DownloadManager::getDownloadProgress(const QString &id) const
{
    const auto it = _subscriptions.constFind(id);
    return it == _subscriptions.constEnd() ? 0 : it->progress;
}

} // namespace vx
