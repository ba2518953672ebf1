#pragma once

#include "model/app_enums.h"
#include "utils/exception.h"
#include "utils/parallel_task_queue.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace vx {

class BaseHttpClient;
class CancelToken;
class Logger;

// DownloadStatus (model/app_enums.h), the state of one download as the screens show it:
// running (bytes are arriving), complete (the file is in place), undefined (set by screens,
// never reported), failed, canceled, downloaded (every announced byte arrived, the file is not
// in place yet).

// "DownloadStatus." followed by the value's name.
QString toString(DownloadStatus status);

struct DownloadProgress
{
    DownloadStatus status = DownloadStatus::running;
    int percent = 0;

    bool operator==(const DownloadProgress &) const = default;
};

// What a report of `received` of `total` bytes tells: (running, the truncated percent) below the
// total, (downloaded, the percent) at or above it. A total the answer did not give (-1) or 0
// gives (running, `lastPercent`).
DownloadProgress downloadProgress(qint64 received, qint64 total, int lastPercent);

// A subscriber to a download's progress. Copies are the same subscriber: equality is identity,
// so the one that subscribed can unsubscribe. A failed download comes with its reason; every
// other report with an empty one.
class DownloadCallback
{
public:
    using Function = std::function<void(DownloadStatus status, int percent)>;
    using ReasonFunction
        = std::function<void(DownloadStatus status, int percent, const QString &reason)>;

    DownloadCallback() = default;
    DownloadCallback(Function function)
        : _function(
            function ? std::make_shared<const ReasonFunction>(
                [function = std::move(function)](DownloadStatus status, int percent,
                                                 const QString &) { function(status, percent); })
                     : nullptr)
    {
    }
    DownloadCallback(ReasonFunction function)
        : _function(function ? std::make_shared<const ReasonFunction>(std::move(function))
                             : nullptr)
    {
    }

    explicit operator bool() const { return _function != nullptr; }
    void operator()(DownloadStatus status, int percent, const QString &reason = {}) const
    {
        if (_function)
            (*_function)(status, percent, reason);
    }
    bool operator==(const DownloadCallback &) const = default;

private:
    std::shared_ptr<const ReasonFunction> _function;
};

// The background downloads of the program: gateway files written into a directory the caller
// names, and custom jobs of the callers. Each kind runs in its own queue of at most
// kParallelJobs at once; an id is busy at most once, whatever the kind.
//
// A file's body is streamed into a temporary file beside its target and renamed into place when
// every byte has arrived; a cancelled or failed download leaves no file. A failure frees the id
// and tells the subscribers (failed, last percent, the reason). A long-lived service on the event
// loop.
class DownloadManager
{
public:
    static constexpr int kParallelJobs = 5;
    // The gateway's file area ("/api/server/file/<id>").
    static inline const QString kFileArea = QStringLiteral("file");

    using CustomJob = std::function<QCoro::Task<bool>()>;

    DownloadManager(std::shared_ptr<BaseHttpClient> http, std::shared_ptr<Logger> logger);
    ~DownloadManager();
    DownloadManager(const DownloadManager &) = delete;
    DownloadManager &operator=(const DownloadManager &) = delete;

    // The registry's factory: the HTTP client and the COMMON logger.
    static QCoro::Task<std::shared_ptr<DownloadManager>> init();

    // Queues `job` unless the id is busy; the id is free again when the job has ended, however.
    // The truth value it yields is not looked at.
    void createCustomTask(QString id, CustomJob job);

    // Queues the download of file `id` into `directoryPath`/`fileName` unless the id is busy,
    // with `callback` as its first subscriber; returns once it is queued. A busy id keeps its
    // subscribers (subscribe to join them). For an id whose download completed before and whose
    // file is still in place, calls `onDownloaded` instead. A file name that the file-name
    // sanitiser would change is refused (logged, the callback told (failed, 0) with the reason).
    void createTask(QString id, QString fileName, std::function<void()> onDownloaded,
                    QString directoryPath, DownloadCallback callback);
    // Remembers the call under the id for callCachedTask, then does it. The remembered call
    // stays after a cancellation or a failure and goes when the download completes.
    void createCachedTask(QString id, QString fileName, std::function<void()> onDownloaded,
                          QString directoryPath, DownloadCallback callback);
    // Makes the remembered call of the id again; nothing when there is none.
    void callCachedTask(const QString &id);

    // Adds (once) or removes a subscriber of a queued download; nothing for any other id.
    void subscribe(const QString &id, DownloadCallback callback);
    void unsubscribe(const QString &id, const DownloadCallback &callback);

    bool isDownloadInProgress(const QString &id) const;
    // Whether the service answered a download of the id that it has no such file.
    bool isKnownMissing(const QString &id) const { return _missingIds.contains(id); }
    // Cancels a download: its subscribers are told (canceled, 0) and dropped at once. One still
    // waiting in the queue leaves it and its id is free at once; a started one's id is free when
    // the transfer has stopped.
    void cancelTask(const QString &id);
    // The last percent reported for a queued download; 0 for any other id.
    int getDownloadProgress(const QString &id) const;

private:
    struct FileSubscription
    {
        QString fileId;
        QList<DownloadCallback> callbacks;
        int progress = 0;
    };

    QCoro::Task<> runDownload(QString id, QString fileName, QString directoryPath,
                              std::shared_ptr<CancelToken> token);
    // Puts the file in place (written, or found there already). Throws what failed, and
    // RequestCancelledException once `token` is cancelled or the manager has gone.
    QCoro::Task<> downloadTo(QString id, QString fileName, QString directoryPath,
                             std::shared_ptr<CancelToken> token);
    QCoro::Task<> runCustomTask(QString id, CustomJob job);
    void onProgress(const QString &id, qint64 received, qint64 total);
    // Takes the id's subscription and tells its callbacks `progress`.
    void finishSubscription(const QString &id, DownloadProgress progress,
                            const QString &reason = {});

    std::shared_ptr<BaseHttpClient> _http;
    std::shared_ptr<Logger> _logger;
    QList<QString> _inProgressIds;
    ParallelTaskQueue _customTaskQueue { kParallelJobs };
    ParallelTaskQueue _downloadQueue { kParallelJobs };
    // From queuing until the transfer has stopped.
    QHash<QString, std::shared_ptr<CancelToken>> _cancelTokens;
    // The queue tickets of the queued downloads, to take one out that has not started.
    QHash<QString, ParallelTaskQueue::Ticket> _waitingDownloads;
    QHash<QString, FileSubscription> _subscriptions;
    QHash<QString, std::function<void()>> _cachedTasks;
    // Ids whose file was put in place.
    QSet<QString> _finishedIds;
    // Ids the service has no file of.
    QSet<QString> _missingIds;
    // Coroutines look at it after every wait: the manager may be gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace vx
