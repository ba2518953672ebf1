#pragma once

#include "http/base/api_call.h"
#include "http/base/api_exceptions.h"
#include "http/base/base_http_client.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace vx {

// The account's encrypted database backup on the server: upload, date, download (by the
// account's server id and the check string that was stored with it, without authorization) and
// deletion. Stateless; every call uses the registered BaseHttpClient and hands its outcome to the
// callbacks (api_call.h).
class BackupHttpApi
{
public:
    // Multipart POST "backup": the field "check-string", the field "ttl" (seconds, only when
    // given) and the file under "database". Success with the backup's creation time.
    static QCoro::Task<> createBackup(QString checkString, QString databaseFile,
                                      FailureCallback onFailure, ProgressCallback onProgress,
                                      SuccessCallback<QDateTime> onSuccess,
                                      std::optional<qint64> ttlSeconds = std::nullopt);

    // GET "backup/info": the stored backup's creation time.
    static QCoro::Task<> getBackupInfo(FailureCallback onFailure,
                                       SuccessCallback<QDateTime> onSuccess, NotFoundCases cases);

    // GET backup/database/{serverId} as a stream, with the header "check-string" and no token.
    // No backup: onNotFound; a wrong check string: onForbidden; too many wrong ones: onLocked.
    static QCoro::Task<> getBackup(QString serverId, QString checkString, FailureCallback onFailure,
                                   ProgressCallback onProgress,
                                   SuccessCallback<std::unique_ptr<DownloadStream>> onSuccess,
                                   NotFoundForbiddenLockedCases cases);

    // The same for backups of the older format, saved as it arrives into `targetPath` (0600,
    // through a temporary file renamed into place once whole, never held in memory; an existing
    // file there is replaced); a wrong check string and no backup both end in onRefused, an
    // answer without bytes in onFailure (DownloadException).
    static QCoro::Task<> getBackupLegacy(QString serverId, QString checkString, QString targetPath,
                                         FailureCallback onFailure, ProgressCallback onProgress,
                                         SuccessCallback<void> onSuccess, RefusedLockedCases cases);

    // DELETE "backup".
    static QCoro::Task<> deleteBackup(FailureCallback onFailure, SuccessCallback<void> onSuccess);
};

} // namespace vx
