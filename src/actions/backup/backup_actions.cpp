/*
 * Creates, schedules, dates and deletes the account's backup on the service. A backup runs in a
 * fixed order: copy the main database, encrypt the copy, upload it with a check string made from
 * the same password, then turn the outcome into state, a toast and callbacks. The schedule and its
 * configuration both go through CreateBackupAction, whose backupInProgress flag keeps two runs
 * from overlapping. The last backup date in the state is what the schedule measures from, and the
 * epoch there stands for no backup.
 */
#include "actions/backup/backup_actions.h"

#include "actions/backup/backup_files.h"
#include "db/db_provider.h"
#include "db/secret_store.h"
#include "db/service_secrets.h"
#include "http/backup_http_api.h"
#include "http/base/call_outcome.h"
#include "l10n/text_lookup.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/store.h"
#include "redux/store_ref.h"
#include "services/services.h"
#include "system/logger.h"
#include "utils/clock.h"
#include "utils/value_utils.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

namespace vx {

namespace {

// Copies the main database, compacted, by SQLite's own "VACUUM INTO" on the database worker (a
// consistent copy of the open database, never its file's bytes), then encrypts the copy off
// the event loop. "dump.db" never outlives this call.
QCoro::Task<> writeEncryptedBackup(std::shared_ptr<DBProvider> provider, QString dumpPath,
                                   QString encryptedPath, QString password)
{
    // The exception is held back until the unencrypted copy is deleted, so the cleanup runs
    // whichever step fails; the rethrow then passes it to CreateBackupAction.
    std::exception_ptr failure;
    try {
        // Captures the path by value because it runs on the database worker, while the coroutine
        // still needs its own for the later steps.
        std::function<void(Database &)> copy = [dumpPath](Database &db) {
            // Owner-only from the start: the copy holds the account's private key.
            backup_files::copyDatabase(db, dumpPath);
        };
        // Awaited before the encryption starts, since encryptFile reads the finished copy.
        co_await provider->run<void>(DbKind::Main, std::move(copy));
        co_await QtConcurrent::run(&backup_files::encryptFile, dumpPath, encryptedPath, password);
    } catch (...) {
        failure = std::current_exception();
    }
    QFile::remove(dumpPath);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

// A month counts as 30 days: 30 * 86400 = 2592000. Any other text, the empty one included, gives
// nullopt, which CreateBackupByScheduleAction takes as no backup wanted.
std::optional<qint64> backupPeriodSeconds(const QString &schedule)
{
    if (schedule == QLatin1String("day"))
        return 86400;
    if (schedule == QLatin1String("week"))
        return 604800;
    if (schedule == QLatin1String("month"))
        return 2592000;
    return std::nullopt;
}

// Encrypts a constant word under the password, so the string carries nothing of the database.
// CreateBackupAction sends it along with the encrypted file.
QCoro::Task<QString> backupCheckString(QString password)
{
    co_return co_await VantreluxCryptoUtils::encryptString(
        QString::fromLatin1(VantreluxCryptoUtils::backupCheckWord), password);
}

QCoro::Task<std::optional<AppState>> CreateBackupAction::reduce()
{
    // An empty password ends the action silently: no toast, and neither callback runs.
    if (password.isEmpty())
        co_return std::nullopt;
    // The flag belongs to the backup already running, so the second request reports onFailure but
    // must not clear it.
    if (user().backupInProgress) {
        logger().w(QStringLiteral("A backup is already running"));
        callIf(onFailure);
        co_return std::nullopt;
    }
    // Taken before the first wait: a second dispatch sees it.
    store().dispatch(SetBackupInProgressReducer({ .inProgress = true }));
    logger().i(QStringLiteral("Start creating backup"));

    CallOutcome<QDateTime> created;
    QString encryptedPath;
    // Thrown errors are put into `created`, where the upload's reported errors go too, so one path
    // below handles both. An exception that escaped here would leave backupInProgress set, and
    // every later backup would be turned away.
    try {
        const std::shared_ptr<DBProvider> provider = ServiceRegistry::instance().get<DBProvider>();
        const QDir directory(provider->directory());
        encryptedPath = directory.filePath(backup_files::kEncryptedName);
        co_await writeEncryptedBackup(provider, directory.filePath(backup_files::kDumpName),
                                      encryptedPath, password);
        const QString check = co_await backupCheckString(password);
        co_await BackupHttpApi::createBackup(check, encryptedPath, created.failure(), onProgress,
                                             created.success(), ttl);
    } catch (...) {
        created.error = std::current_exception();
        created.stack = {};
    }
    std::exception_ptr failure = created.error;
    const QStringList failureStack = created.stack;

    // A value alone is not enough: if something threw after the success callback, the error is set
    // as well and the run counts as failed.
    if (created.succeeded() && !failure) {
        store().showToast(l10n::text(l10n::Key::backupCreateSuccess));
        QFile::remove(encryptedPath);
        store().dispatch(SetLastBackupDateReducer({ .date = *created.value }));
        store().dispatch(SetBackupInProgressReducer({ .inProgress = false }));
        logger().i(QStringLiteral("Backup successfully created"));
        // Called once the flag is down, so a callback that starts another backup is not refused.
        callIf(onSuccess);
        co_return std::nullopt;
    }
    // The call ended with neither a value nor an error; one is made here so that logError has
    // something to report.
    if (!failure)
        failure = std::make_exception_ptr(StateError(QStringLiteral("The upload gave no date")));
    callIf(onFailure);
    // The text follows the connection status at this moment, not the error: any failure while not
    // connected shows the no-connection text.
    store().showToast(common().connectionStatus == ConnectionStatus::CONNECTED
                          ? l10n::text(l10n::Key::backupCreateError)
                          : l10n::text(l10n::Key::noConnection));
    store().dispatch(SetBackupInProgressReducer({ .inProgress = false }));
    logError(failure, failureStack);
    co_return std::nullopt;
}

namespace {

QCoro::Task<> createScheduledBackup(StoreRef store)
{
    const std::shared_ptr<SecretStore> secrets = ServiceRegistry::instance().get<SecretStore>();
    // A scheduled run has nobody to ask, so it depends on the password that
    // ConfigureBackupScheduleAction stored. Without one it ends quietly.
    const std::optional<QString> password
        = co_await service_secrets::readBackupPassword(ServiceDAO(), secrets);
    if (!password || password->isEmpty())
        co_return;
    // No callbacks are set; the run shows itself only through the toasts and the state.
    CreateBackupAction create { .password = *password };
    co_await store->dispatchFuture(std::move(create));
}

bool periodPassed(const QDateTime &last, qint64 periodSeconds)
{
    // A last date in the future gives a negative time and is not due. The epoch gives the whole
    // time since 1970, which exceeds every period.
    const qint64 elapsedMs = Clock::instance().now().toMSecsSinceEpoch() - last.toMSecsSinceEpoch();
    // Whole seconds: 86400.9 s is not yet past a day.
    return elapsedMs / 1000 > periodSeconds;
}

} // namespace

QCoro::Task<std::optional<AppState>> CreateBackupByScheduleAction::reduce()
{
    const std::optional<QString> schedule
        = settings().getValue<QString>(QStringLiteral("backupSchedule"));
    const std::optional<qint64> period = schedule ? backupPeriodSeconds(*schedule) : std::nullopt;
    if (!period)
        co_return std::nullopt;
    std::optional<QDateTime> last = user().lastBackupDate;
    // The service is asked only while the state has no date. The epoch counts as a date, so after
    // LoadBackupDateAction found no backup this request is skipped and a backup is due at once.
    if (!last) {
        CallOutcome<QDateTime> info;
        NotFoundCases cases;
        // Recording the case by name separates "no backup yet" from a failed request: the first
        // starts a backup, the second is logged and starts none.
        cases.onNotFound = info.onCase(QStringLiteral("notFound"));
        co_await BackupHttpApi::getBackupInfo(info.failure(), info.success(), std::move(cases));
        if (info.failed()) {
            logError(info.error, info.stack);
            co_return std::nullopt;
        }
        // With no earlier backup there is nothing to measure from, so the first one is made
        // without looking at the period.
        if (!info.caseName.isEmpty()) {
            co_await createScheduledBackup(&store());
            co_return std::nullopt;
        }
        if (!info.succeeded())
            co_return std::nullopt;
        last = *info.value;
        // Kept in the state, so that the next check needs no request.
        store().dispatch(SetLastBackupDateReducer({ .date = last }));
    }
    if (periodPassed(*last, *period))
        co_await createScheduledBackup(&store());
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> ConfigureBackupScheduleAction::reduce()
{
    // The store may be missing. That is turned into an exception inside the try, so a missing
    // store and a failed write share one failure path.
    const std::shared_ptr<SecretStore> secrets = optionalService<SecretStore>();
    // An absent or empty password means that the stored one is to be removed.
    const bool keep = password && !password->isEmpty();
    std::exception_ptr failure;
    try {
        if (!secrets)
            throw SecretStoreException(QStringLiteral("No credential store"));
        if (keep)
            co_await secrets->write(service_secrets::kBackupPasswordEntry, *password);
        else
            co_await secrets->remove(service_secrets::kBackupPasswordEntry);
    } catch (...) {
        failure = std::current_exception();
    }
    // A schedule whose password could not be kept would never back up: the page hears of it.
    if (failure) {
        callIf(onFailure);
        // The toast speaks of a failed backup, so it is shown only when a password was to be kept;
        // a failed removal is just logged and reported through onFailure.
        if (keep)
            store().showToast(l10n::text(l10n::Key::backupCreateError));
        logError(failure, {});
        co_return std::nullopt;
    }
    // Reached only after the password was written, so later scheduled runs can read the same one.
    if (keep) {
        // Not awaited: the screen follows the upload through onProgress.
        store().dispatch(CreateBackupAction({ .password = *password,
                                              .onProgress = onProgress,
                                              .onFailure = onFailure,
                                              .onSuccess = onSuccess }));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> LoadBackupDateAction::reduce()
{
    CallOutcome<QDateTime> outcome;
    NotFoundCases cases;
    cases.onNotFound = outcome.onCase(QStringLiteral("notFound"));
    co_await BackupHttpApi::getBackupInfo(outcome.failure(), outcome.success(), std::move(cases));
    // No backup reads as the epoch.
    std::optional<QDateTime> date = outcome.value;
    // Not found is a real answer here: it sets a date and so leads to onLoaded, not to onFailure.
    if (!outcome.caseName.isEmpty())
        date = QDateTime::fromMSecsSinceEpoch(0);
    if (date) {
        store().dispatch(SetLastBackupDateReducer({ .date = date }));
        callIf(onLoaded);
    } else if (outcome.failed()) {
        // The date in the state stays as it was, and the failure is reported only through the
        // callback.
        callIf(onFailure);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> DeleteBackupAction::reduce()
{
    CallOutcome<> outcome;
    co_await BackupHttpApi::deleteBackup(outcome.failure(), outcome.success());
    // The date changes only after the service confirmed, so a failed deletion keeps the one
    // already known.
    if (outcome.succeeded()) {
        store().dispatch(SetLastBackupDateReducer({ .date = QDateTime::fromMSecsSinceEpoch(0) }));
        store().showToast(l10n::text(l10n::Key::backupDeleteSuccess));
    } else if (outcome.failed()) {
        handleError(outcome.error, outcome.stack);
    }
    co_return std::nullopt;
}

} // namespace vx
