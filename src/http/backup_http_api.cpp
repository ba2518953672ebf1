/*
 * Describes each backup request and passes it, with the caller's callbacks, to the shared helpers
 * that run it and report the outcome. The public methods are not coroutines themselves: they
 * prepare their data, return the helper's task and are finished before that task has to be. For
 * this reason the request lambdas own copies of what they use instead of referring to parameters
 * or locals. Upload and date query share one answer format, a timestamp that is converted to local
 * time before it reaches the success callback. Downloads prove access with the check string in a
 * header, while the upload sends it as a form field.
 */
#include "http/backup_http_api.h"

#include <QFile>

namespace vx {

namespace {

const QString kDatabaseArea = QStringLiteral("backup/database");

HttpHeaders checkHeader(const QString &checkString)
{
    return { { QByteArrayLiteral("check-string"), checkString.toUtf8() } };
}

// The gateway dates a backup in epoch milliseconds.
QCoro::Task<QDateTime> uploadBackup(MultipartUpload upload)
{
    // The upload is a by-value parameter and so lives in the coroutine frame, which leaves it free
    // to be moved into the request.
    const qint64 createdMs = co_await httpClient()->sendListenableMultipartRequest<qint64>(
        QStringLiteral("backup"), HttpRequestType::POST, std::move(upload));
    co_return DateTimeConverter::localFromMSecs(createdMs);
}

QCoro::Task<QDateTime> backupDate()
{
    const qint64 createdMs = co_await httpClient()->processAuthenticatedRequest<qint64>(
        HttpRequestType::GET, QStringLiteral("backup/info"));
    co_return DateTimeConverter::localFromMSecs(createdMs);
}

} // namespace

QCoro::Task<> BackupHttpApi::createBackup(QString checkString, QString databaseFile,
                                          FailureCallback onFailure, ProgressCallback onProgress,
                                          SuccessCallback<QDateTime> onSuccess,
                                          std::optional<qint64> ttlSeconds)
{
    MultipartUpload upload;
    upload.fields = { { QStringLiteral("check-string"), checkString } };
    // Without a lifetime the field is left out entirely, which the server can tell apart from a
    // lifetime of 0.
    if (ttlSeconds)
        upload.fields.append({ QStringLiteral("ttl"), QString::number(*ttlSeconds) });
    upload.files = { UploadFile { QStringLiteral("database"), databaseFile } };
    upload.groupKey = QStringLiteral("database");
    upload.onProgress = std::move(onProgress);
    // The upload must be complete before this point, because the lambda captures a copy and later
    // changes to the local would not reach the request. The lambda passes on a further copy and
    // keeps its own intact.
    return deliver<QDateTime>([upload] { return uploadBackup(upload); }, std::move(onSuccess),
                              std::move(onFailure));
}

QCoro::Task<> BackupHttpApi::getBackupInfo(FailureCallback onFailure,
                                           SuccessCallback<QDateTime> onSuccess,
                                           NotFoundCases cases)
{
    // A missing backup has its own callback here, so callers can treat it as a normal state and
    // not as a failure.
    return deliver<QDateTime>([] { return backupDate(); }, std::move(onSuccess),
                              std::move(onFailure),
                              { onError<NotFoundException>(std::move(cases.onNotFound)) });
}

QCoro::Task<> BackupHttpApi::getBackup(QString serverId, QString checkString,
                                       FailureCallback onFailure, ProgressCallback onProgress,
                                       SuccessCallback<std::unique_ptr<DownloadStream>> onSuccess,
                                       NotFoundForbiddenLockedCases cases)
{
    // The progress callback is copied into the lambda, since the request may still report progress
    // after this method has returned.
    return deliver<std::unique_ptr<DownloadStream>>(
        [serverId, checkString, onProgress] {
            return httpClient()->downloadFileAsStream(kDatabaseArea, serverId,
                                                      checkHeader(checkString), onProgress);
        },
        std::move(onSuccess), std::move(onFailure),
        { onError<NotFoundException>(std::move(cases.onNotFound)),
          onError<ForbiddenException>(std::move(cases.onForbidden)),
          onError<LockedException>(std::move(cases.onLocked)) });
}

QCoro::Task<> BackupHttpApi::getBackupLegacy(QString serverId, QString checkString,
                                             QString targetPath, FailureCallback onFailure,
                                             ProgressCallback onProgress,
                                             SuccessCallback<void> onSuccess,
                                             RefusedLockedCases cases)
{
    DownloadOptions options;
    // This has to be set explicitly, as the download is identified by the server id and check
    // string alone.
    options.authenticated = false;
    options.headers = checkHeader(checkString);
    options.onProgress = std::move(onProgress);
    // A file left at the target (an earlier run that broke off) would count as this download.
    QFile::remove(targetPath);
    // The removal above happens during the call itself, not within the task, so an earlier file is
    // gone even when the request then fails. Below, onRefused is copied and not moved because two
    // handlers need it: moving it into the first would leave the second without a dependable
    // callback.
    return deliver<void>(
        [serverId, targetPath, options] {
            return httpClient()->saveFile(kDatabaseArea, serverId, targetPath, options);
        },
        std::move(onSuccess), std::move(onFailure),
        { onError<NotFoundException>(cases.onRefused), onError<ForbiddenException>(cases.onRefused),
          onError<LockedException>(std::move(cases.onLocked)) });
}

QCoro::Task<> BackupHttpApi::deleteBackup(FailureCallback onFailure,
                                          SuccessCallback<void> onSuccess)
{
    // The request carries no body and its success callback receives no value.
    return callApi<void>(HttpRequestType::DELETE, QStringLiteral("backup"), std::nullopt,
                         std::move(onSuccess), std::move(onFailure));
}

} // namespace vx
