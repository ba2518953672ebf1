#pragma once

#include "db/database.h"
#include "db/db_worker.h"
#include "db/migrator.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace vx {

class Logger;

// A database file this program cannot use, and where it lies.
struct DatabaseFileFailure
{
    QString path;
    // The file's schema version and the one this program writes.
    int fileVersion = 0;
    int knownVersion = 0;
    // The copy of the file taken before a failed upgrade; empty when there is none.
    QString copyPath;
    // What stopped the upgrade, as SQLite or the scripts put it.
    QString reason;
};

// The file holds a schema version this program does not know (newer than its own, or below 0);
// it is left untouched.
class DatabaseVersionException : public DatabaseException
{
public:
    DatabaseVersionException(QString message, DatabaseFileFailure file)
        : DatabaseException(std::move(message))
        , _file(std::move(file))
    {
    }
    QString typeName() const override { return QStringLiteral("DatabaseVersionException"); }
    const DatabaseFileFailure &file() const { return _file; }

private:
    DatabaseFileFailure _file;
};

// SQLite finds that the file is no database or that its pages are damaged; it is left untouched.
class DatabaseDamagedException : public DatabaseException
{
public:
    DatabaseDamagedException(QString message, int code, DatabaseFileFailure file)
        : DatabaseException(std::move(message), code)
        , _file(std::move(file))
    {
    }
    QString typeName() const override { return QStringLiteral("DatabaseDamagedException"); }
    const DatabaseFileFailure &file() const { return _file; }

private:
    DatabaseFileFailure _file;
};

// An upgrade of the file failed; the file is kept at its old version. The code is SQLite's for
// the statement that failed (0 when a script refused the versions).
class DatabaseUpgradeException : public MigrationException
{
public:
    DatabaseUpgradeException(QString message, DatabaseFileFailure file, int code = 0)
        : MigrationException(std::move(message), code)
        , _file(std::move(file))
    {
    }
    QString typeName() const override { return QStringLiteral("DatabaseUpgradeException"); }
    const DatabaseFileFailure &file() const { return _file; }

private:
    DatabaseFileFailure _file;
};

enum class DbKind { Main, Temp };

// Owns the two databases ("vantrelux_database.db", "vantrelux_temp.db") and the worker thread
// that runs them. The handles are read and replaced on the event loop only; the connections
// themselves are used on the worker only.
class DBProvider
{
public:
    static constexpr const char *kMainName = "vantrelux_database";
    static constexpr const char *kTempName = "vantrelux_temp";
    static constexpr const char *kVersionFile = "db.version";

    // The registry's factory: opens, creating or upgrading, both databases in the data
    // directory. Fails with DatabaseException (MigrationException, DatabaseVersionException)
    // or LocatorException; an upgrade that fails leaves the file as it was.
    static QCoro::Task<std::shared_ptr<DBProvider>> init();
    // The data directory (CachesLocator::findOrCreateAppData).
    static QCoro::Task<QString> retrieveDirectory();

    ~DBProvider();
    DBProvider(const DBProvider &) = delete;
    DBProvider &operator=(const DBProvider &) = delete;

    // Closes both databases, removes the copies kept from failed upgrades (they hold the old
    // private key) and opens both again from the data directory (after a restore or a wipe).
    QCoro::Task<> reinitDb();
    // Closes the main database, then the temp database.
    QCoro::Task<> closeDb();

    std::shared_ptr<Database> mainDb() const { return _mainDb; }
    std::shared_ptr<Database> tempDb() const { return _tempDb; }
    std::shared_ptr<Database> database(DbKind kind) const
    {
        return kind == DbKind::Main ? _mainDb : _tempDb;
    }
    DbWorker &worker() { return *_worker; }
    const std::shared_ptr<Logger> &logger() const { return _logger; }
    const QString &directory() const { return _directory; }

    // Runs a job on a database on the worker; its failure reaches the caller.
    template<typename R> QCoro::Task<R> run(DbKind kind, std::function<R(Database &)> job)
    {
        std::function<R()> bound = [db = database(kind), job = std::move(job)]() -> R {
            return job(*db);
        };
        co_return co_await _worker->run<R>(std::move(bound));
    }

private:
    DBProvider(std::shared_ptr<Logger> logger);
    QCoro::Task<> openAll();

    std::unique_ptr<DbWorker> _worker;
    std::shared_ptr<Logger> _logger;
    std::shared_ptr<const Migrator> _mainMigrator;
    std::shared_ptr<Database> _mainDb;
    std::shared_ptr<Database> _tempDb;
    QString _directory;
};

// Opens one database by its migrator's scripts (worker thread only): creates a new file,
// upgrades an older one inside one exclusive transaction after copying it aside, refuses one of
// an unknown version (newer, or below 0) and one that is damaged or no database without writing
// to it. Exposed for tests.
std::shared_ptr<Database> openDatabaseWithMigration(const QString &directory,
                                                    const Migrator &migrator,
                                                    const QString &baseName, Logger &logger);

// Brings the database file at `path`, which nothing else uses (a restored backup before it
// takes the database's place), to the migrator's version as opening the database would, but
// keeps no copy: a failed upgrade leaves the file as it was. Throws DatabaseVersionException,
// DatabaseDamagedException or DatabaseUpgradeException. Worker thread only; gives the open file.
std::shared_ptr<Database> upgradeDatabaseFile(const QString &path, const Migrator &migrator,
                                              Logger &logger);

// Moves both database files of `directory`, each with SQLite's companion files, aside as
// "<name>.db.bak" (or "<name>.db.<n>.bak" from 2 up where that is taken), so that the next open
// starts with new files while the old ones stay to be looked into. Gives the new paths of the
// files that were there; throws DatabaseException when one could not be moved (what was moved
// of that file is moved back).
QStringList setDatabasesAside(const QString &directory);

// The owner-only copy of "<baseName>.db" at `version` that an upgrade takes first and keeps
// when it fails.
QString upgradeCopyPath(const QString &directory, const QString &baseName, int version);
// Removes the upgrade copies of both databases in `directory`.
void removeUpgradeCopies(const QString &directory);

} // namespace vx
