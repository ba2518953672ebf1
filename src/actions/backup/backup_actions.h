#pragma once

#include "http/base/base_http_client.h"
#include "redux/reducer.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace vx {

class SecretStore;

// Backups: the main database, copied by SQLite's online backup, encrypted with the user's
// backup password and uploaded; the service keeps one per account. Every file lies in the
// database directory (backup_files.h).

// The scheduled periods of the setting "backupSchedule"; any other value means "never".
std::optional<qint64> backupPeriodSeconds(const QString &schedule);

// The check string the service keeps with a backup: the fixed word under the password.
QCoro::Task<QString> backupCheckString(QString password);

// Makes a backup and uploads it; ends when the upload has ended. An empty password does
// nothing. A backup already running refuses at once through onFailure: the in-progress mark is
// taken before the first wait, so two dispatches in a row never both run.
struct CreateBackupAction : Action
{
    QString password;
    ProgressCallback onProgress;
    // The backup's lifetime on the service, in seconds; none: kept until replaced.
    std::optional<qint64> ttl;
    std::function<void()> onFailure;
    // The service took the backup (its answer, not the last byte sent).
    std::function<void()> onSuccess;
    QCoro::Task<std::optional<AppState>> reduce();
};

// After a sign-in: makes a backup when the schedule's period has passed since the last one
// (whole seconds), with the password kept in the credential store.
struct CreateBackupByScheduleAction : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

// Keeps (or, without a password, forgets) the schedule's password in the credential store;
// with a password it then starts a first backup without waiting for it.
struct ConfigureBackupScheduleAction : Action
{
    std::optional<QString> password;
    ProgressCallback onProgress;
    std::function<void()> onFailure;
    // The first backup was taken by the service.
    std::function<void()> onSuccess;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Reads the date of the service's backup into the user slice (the epoch when there is none).
struct LoadBackupDateAction : Action
{
    std::function<void()> onLoaded;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Deletes the service's backup; the last backup date becomes the epoch.
struct DeleteBackupAction : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
