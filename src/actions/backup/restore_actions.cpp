/*
 * Fetches the account's backup and installs it as the main database. The first action decrypts a
 * stream while writing it; when the service answers "forbidden" it hands over to the legacy
 * action, which saves the whole download and then decrypts it in pieces. Both ways meet in
 * installOrRemove, which prepares the file while the database stays in use and closes it only for
 * the swap. Each reduce gathers callbacks and exceptions in a CallOutcome, looks at the named case
 * first and at the error after it, and ends a success with startAfterRestore.
 */
#include "actions/backup/restore_actions.h"

#include "actions/backup/backup_actions.h"
#include "actions/backup/backup_files.h"
#include "db/db_provider.h"
#include "db/migrator.h"
#include "http/backup_http_api.h"
#include "http/base/call_outcome.h"
#include "http/base/http_errors.h"
#include "l10n/text_lookup.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "services/services.h"
#include "system/logger.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QDir>
#include <QFile>

namespace vx {

namespace {

QString mainDatabasePath(const DBProvider &provider)
{
    return QDir(provider.directory()).filePath(QString::fromLatin1(DBProvider::kMainName) + ".db");
}

QString restorePath(const DBProvider &provider)
{
    return QDir(provider.directory()).filePath(backup_files::kRestoreName);
}

// Readies the written file in its own place while the database goes on as it was (the check,
// the upgrade, the account), then swaps it in while both databases are closed. When the swap
// fails the old files are opened again as they were.
QCoro::Task<> installRestoredDatabase(std::shared_ptr<DBProvider> provider, QString restored,
                                      QString serverId)
{
    // Runs on the database worker, so it holds copies of the path and the account id instead of
    // references into this coroutine.
    std::function<void()> prepare = [restored, serverId, logger = provider->logger()] {
        const Migrator migrator(mainDbConfig());
        backup_files::prepareRestoredDatabase(restored, serverId, migrator, *logger);
    };
    // An exception at this await leaves before closeDb, so a refused file does not interrupt the
    // running database.
    co_await provider->worker().run<void>(std::move(prepare));
    co_await provider->closeDb();
    // C++ allows no co_await inside a catch handler. The exception is therefore kept, the
    // databases are opened again, and only then is it thrown on.
    std::exception_ptr failure;
    try {
        backup_files::replaceDatabase(restored, mainDatabasePath(*provider));
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike: it opens the new file when the rename went through and
    // the old one otherwise.
    co_await provider->reinitDb();
    if (failure)
        std::rethrow_exception(failure);
}

// Installs the restored file; whatever the outcome, nothing of it stays beside the database.
QCoro::Task<> installOrRemove(std::shared_ptr<DBProvider> provider, QString restored,
                              QString serverId)
{
    std::exception_ptr failure;
    try {
        co_await installRestoredDatabase(provider, restored, serverId);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a successful swap the database no longer has this name, so the empty suffix finds
    // nothing. After a failure it removes the restored file, the others what SQLite may have left
    // beside it.
    for (const char *suffix : { "", "-wal", "-shm", "-journal" })
        QFile::remove(restored + QLatin1String(suffix));
    if (failure)
        std::rethrow_exception(failure);
}

// The parameters are taken by value so that they live in the coroutine's frame while it waits for
// chunks.
QCoro::Task<> restoreFromStream(std::unique_ptr<DownloadStream> stream, QString password,
                                QString serverId)
{
    const std::shared_ptr<DBProvider> provider = ServiceRegistry::instance().get<DBProvider>();
    const QString restored = restorePath(*provider);
    {
        // The enclosing block ends the writer's life before the install starts. When next() or
        // write() throws, its destructor removes the partial file.
        backup_files::RestoreFileWriter writer(restored, password);
        qint64 received = 0;
        while (std::optional<QByteArray> chunk = co_await stream->next()) {
            received += chunk->size();
            writer.write(std::move(*chunk));
        }
        // A negative total means the length is unknown, and the check is skipped. With a total of
        // 5000 and 4200 bytes received it throws, before finish(), so the short file is removed
        // and never installed.
        if (stream->total() >= 0 && received != stream->total())
            throw HttpException(
                QStringLiteral("The download of the backup broke off after %1 of %2 bytes")
                    .arg(received)
                    .arg(stream->total()));
        writer.finish();
    }
    co_await installOrRemove(provider, restored, serverId);
}

// The downloaded backup of the older format is decrypted block by block from its file, never
// held whole; the download is removed whatever the outcome.
QCoro::Task<> restoreFromDownload(QString downloaded, QString password, QString serverId)
{
    // A multiple of the cipher's 64-byte block, so that every piece starts at one.
    constexpr qint64 kPiece = 1 << 20;
    const std::shared_ptr<DBProvider> provider = ServiceRegistry::instance().get<DBProvider>();
    const QString restored = restorePath(*provider);
    std::exception_ptr failure;
    try {
        QFile in(downloaded);
        if (!in.open(QIODevice::ReadOnly))
            throw BackupFileException(QStringLiteral("Cannot read the downloaded backup: ")
                                      + in.errorString());
        backup_files::RestoreFileWriter writer(restored);
        // The offset tells the cipher where a piece starts in the whole file: 0, 1048576, 2097152
        // and so on. This holds because each read but the last fills a whole piece.
        for (qint64 offset = 0;; offset += kPiece) {
            const QByteArray piece = in.read(kPiece);
            // An empty piece means the end or a read error; the check of in.error() after the loop
            // tells them apart before the file is finished.
            if (piece.isEmpty())
                break;
            writer.write(VantreluxCryptoUtils::decryptBytes(piece, password, offset));
        }
        if (in.error() != QFileDevice::NoError)
            throw BackupFileException(QStringLiteral("Cannot read the downloaded backup: ")
                                      + in.errorString());
        writer.finish();
    } catch (...) {
        failure = std::current_exception();
    }
    // Both files are closed here, as `in` and the writer lived in the try block. Removing the
    // download before the install frees its space for the upgrade.
    QFile::remove(downloaded);
    if (failure)
        std::rethrow_exception(failure);
    co_await installOrRemove(provider, restored, serverId);
}

l10n::Key refusalText(RestoreRefusal reason)
{
    // Without a default label the compiler can point out a reason added later that has no text
    // here. NoAccount leaves the switch for the return below.
    switch (reason) {
    case RestoreRefusal::Damaged:
        return l10n::Key::restoreDamaged;
    case RestoreRefusal::Unsupported:
        return l10n::Key::restoreUnsupported;
    case RestoreRefusal::Newer:
        return l10n::Key::restoreNewerVersion;
    case RestoreRefusal::NoAccount:
        break;
    }
    return l10n::Key::restoreNoAccount;
}

// A file that could not be written or was refused is told as it is, not as a lost connection;
// the details (SQLite's own words among them) go to the log only.
void reportFailure(const StateAccessor &action, const std::exception_ptr &error,
                   const QStringList &stack)
{
    // Throwing the stored exception again is how its type is found. The refusal handler has to
    // precede the one for BackupFileException, its base class, or each refusal would be shown as a
    // write error.
    try {
        std::rethrow_exception(error);
    } catch (const RestoreRefusedException &e) {
        action.store().showToast(l10n::text(refusalText(e.reason())));
        action.logError(error, stack);
    } catch (const BackupFileException &) {
        action.store().showToast(l10n::text(l10n::Key::restoreWriteError));
        action.logError(error, stack);
    } catch (...) {
        action.handleError(error, stack);
    }
}

// The case an answer of the backup API ended in, by its callback's name.
enum class Outcome { None, Forbidden, NotFound, Locked, Refused };

// These words must equal the ones the reduce methods pass to onCase. An empty or unknown name
// becomes None, which leaves the result to the error and the `restored` flag.
Outcome outcomeOf(const QString &caseName)
{
    if (caseName == QLatin1String("forbidden"))
        return Outcome::Forbidden;
    if (caseName == QLatin1String("notFound"))
        return Outcome::NotFound;
    if (caseName == QLatin1String("locked"))
        return Outcome::Locked;
    if (caseName == QLatin1String("refused"))
        return Outcome::Refused;
    return Outcome::None;
}

void startAfterRestore(StateAccessor &action)
{
    action.logger().i(QStringLiteral("Backup restored"));
    // With no PostRestoreStart bound, the restore ends with the log line alone.
    if (const auto start = optionalService<PostRestoreStart>())
        start->startAfterRestore();
}

} // namespace

QCoro::Task<std::optional<AppState>> RestoreFromBackupAction::reduce()
{
    // The API reports through callbacks; this object collects the value, the error or the name of
    // the case, so that the code after the await can decide in one place.
    CallOutcome<std::unique_ptr<DownloadStream>> answer;
    bool restored = false;
    try {
        const QString check = co_await backupCheckString(password);
        NotFoundForbiddenLockedCases cases;
        cases.onNotFound = answer.onCase(QStringLiteral("notFound"));
        cases.onForbidden = answer.onCase(QStringLiteral("forbidden"));
        cases.onLocked = answer.onCase(QStringLiteral("locked"));
        co_await BackupHttpApi::getBackup(serverId, check, answer.failure(), onProgress,
                                          answer.success(), std::move(cases));
        // The stream pointer is checked too, since a success can carry a null one.
        if (answer.succeeded() && *answer.value && !answer.failed()) {
            co_await restoreFromStream(std::move(*answer.value), password, serverId);
            restored = true;
        }
    } catch (...) {
        // Also takes what restoreFromStream throws, so a broken download, a full disk and a
        // refused file all arrive in the same field. Toasts and callbacks wait until after the
        // handler, as the legacy dispatch needs a co_await.
        answer.error = std::current_exception();
        answer.stack = {};
    }
    std::exception_ptr failure = answer.error;
    const QStringList &failureStack = answer.stack;
    const Outcome outcome = outcomeOf(answer.caseName);
    switch (outcome) {
    case Outcome::Forbidden: {
        // onFailure goes along to the legacy action, which calls it for its own failures. This
        // action returns without calling it, so the caller hears of a failure once.
        RestoreFromBackupActionLegacy legacy { .serverId = serverId,
                                               .password = password,
                                               .onProgress = onProgress,
                                               .onFailure = onFailure };
        co_await store().dispatchFuture(std::move(legacy));
        co_return std::nullopt;
    }
    case Outcome::NotFound:
        store().showToast(l10n::text(l10n::Key::restoreError));
        if (onFailure)
            onFailure();
        co_return std::nullopt;
    case Outcome::Locked:
        store().showToast(l10n::text(l10n::Key::restoreAttemptsExceeded));
        if (onFailure)
            onFailure();
        co_return std::nullopt;
    // None covers success as well as errors without a named case. Refused is not registered by
    // this action and is listed to keep the switch complete.
    case Outcome::None:
    case Outcome::Refused:
        break;
    }
    if (!restored) {
        if (onFailure)
            onFailure();
        // Without an exception, for instance after a null stream, there would be nothing to throw
        // again in reportFailure, and rethrowing a null exception_ptr is undefined.
        if (!failure)
            failure = std::make_exception_ptr(StateError(QStringLiteral("No backup arrived")));
        reportFailure(*this, failure, failureStack);
        co_return std::nullopt;
    }
    startAfterRestore(*this);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> RestoreFromBackupActionLegacy::reduce()
{
    CallOutcome<> download;
    bool restored = false;
    const std::shared_ptr<DBProvider> provider = ServiceRegistry::instance().get<DBProvider>();
    // Lies beside the restore file under its own name, because the decrypted copy is written to
    // the restore path while this one is being read.
    const QString downloadPath = restorePath(*provider) + QStringLiteral(".download");
    try {
        const QString check = VantreluxCryptoUtils::encryptStringLegacy(password);
        RefusedLockedCases cases;
        cases.onRefused = download.onCase(QStringLiteral("refused"));
        cases.onLocked = download.onCase(QStringLiteral("locked"));
        co_await BackupHttpApi::getBackupLegacy(serverId, check, downloadPath, download.failure(),
                                                onProgress, download.success(), std::move(cases));
        // Decryption starts only once the whole download is reported as a success without an
        // error.
        if (download.succeeded() && !download.failed()) {
            co_await restoreFromDownload(downloadPath, password, serverId);
            restored = true;
        }
    } catch (...) {
        download.error = std::current_exception();
        download.stack = {};
    }
    std::exception_ptr failure = download.error;
    const QStringList &failureStack = download.stack;
    const Outcome outcome = outcomeOf(download.caseName);
    // restoreFromDownload removes the file itself; this covers a download that ended before it was
    // called. Removing a missing file only returns false.
    QFile::remove(downloadPath);
    // A named case has its own text and is not logged as an error, so it returns before
    // reportFailure.
    if (outcome == Outcome::Refused || outcome == Outcome::Locked) {
        store().showToast(outcome == Outcome::Refused
                              ? l10n::text(l10n::Key::restoreError)
                              : l10n::text(l10n::Key::restoreAttemptsExceeded));
        if (onFailure)
            onFailure();
        co_return std::nullopt;
    }
    if (!restored) {
        if (onFailure)
            onFailure();
        if (!failure)
            failure = std::make_exception_ptr(StateError(QStringLiteral("No backup arrived")));
        reportFailure(*this, failure, failureStack);
        co_return std::nullopt;
    }
    startAfterRestore(*this);
    co_return std::nullopt;
}

} // namespace vx
