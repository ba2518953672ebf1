#include "db/db_provider.h"

#include "modules/service_registry.h"
#include "system/caches_locator.h"
#include "system/logger_factory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace vx {

namespace {

void writeVersionFile(const QString &directory, int version)
{
    QDir().mkpath(directory);
    QFile file(QDir(directory).filePath(QString::fromLatin1(DBProvider::kVersionFile)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QByteArray::number(version)) < 0) {
        throw DatabaseException(
            QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
    }
}

// The user version of an existing file, read without writing to it; none when there is no file
// or it cannot be read so (the read-write open then decides).
std::optional<int> probeVersion(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    try {
        return Database::open(path, true)->userVersion();
    } catch (const DatabaseException &) {
        return std::nullopt;
    }
}

// Removes the upgrade copies of one database (with SQLite's companion files), all but `keep`.
void removeCopiesExcept(const QString &directory, const QString &baseName, const QString &keep)
{
    const QDir dir(directory);
    const QStringList names = dir.entryList({ baseName + QStringLiteral(".db.v*.bak*") },
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (path != keep) {
            QFile::remove(path);
        }
    }
}

void closeBoth(const std::shared_ptr<Database> &main, const std::shared_ptr<Database> &temp)
{
    if (main) {
        main->close();
    }
    if (temp) {
        temp->close();
    }
}

} // namespace

QString upgradeCopyPath(const QString &directory, const QString &baseName, int version)
{
    return QDir(directory).filePath(baseName + QStringLiteral(".db.v%1.bak").arg(version));
}

namespace {

// The first free name for a file set aside, its companions' names free as well.
QString asideName(const QString &path)
{
    for (int n = 1;; ++n) {
        const QString name
            = n == 1 ? path + QStringLiteral(".bak") : path + QStringLiteral(".%1.bak").arg(n);
        if (!QFileInfo::exists(name) && !QFileInfo::exists(name + QStringLiteral("-wal"))
            && !QFileInfo::exists(name + QStringLiteral("-journal"))) {
            return name;
        }
    }
}

} // namespace

QStringList setDatabasesAside(const QString &directory)
{
    QStringList moved;
    for (const char *base : { DBProvider::kMainName, DBProvider::kTempName }) {
        const QString path
            = QDir(directory).filePath(QString::fromLatin1(base) + QStringLiteral(".db"));
        if (!QFileInfo::exists(path)) {
            continue;
        }
        const QString aside = asideName(path);
        // The companions go first: a journal or a WAL left beside a new file would be played
        // into it.
        std::vector<std::pair<QString, QString>> done;
        const auto move = [&done](const QString &from, const QString &to) {
            if (QFile::rename(from, to)) {
                done.emplace_back(from, to);
                return;
            }
            for (auto it = done.rbegin(); it != done.rend(); ++it) {
                QFile::rename(it->second, it->first);
            }
            throw DatabaseException(QStringLiteral("Cannot move %1 aside").arg(from));
        };
        for (const char *suffix : { "-wal", "-shm", "-journal" }) {
            if (QFileInfo::exists(path + QLatin1String(suffix))) {
                move(path + QLatin1String(suffix), aside + QLatin1String(suffix));
            }
        }
        move(path, aside);
        moved << aside;
    }
    return moved;
}

void removeUpgradeCopies(const QString &directory)
{
    for (const char *name : { DBProvider::kMainName, DBProvider::kTempName }) {
        removeCopiesExcept(directory, QString::fromLatin1(name), {});
    }
}

namespace {

// A missing index makes queries slower, never wrong: a file that cannot take one still opens.
std::shared_ptr<Database> withIndexes(std::shared_ptr<Database> db, const Migrator &migrator,
                                      const QString &fileName, Logger &logger)
{
    try {
        migrator.ensureIndexes(*db);
    } catch (const std::exception &) {
        logger.w(QStringLiteral("Indexes of %1 could not be created").arg(fileName),
                 LogError(std::current_exception()));
    }
    return db;
}

} // namespace

namespace {

[[noreturn]] void refuseVersion(const QString &path, int current, int version, Logger &logger)
{
    const QString fileName = QFileInfo(path).fileName();
    // Lowering the number would let this program write into a schema it does not know, and a
    // number below 0 names no schema at all.
    const QString message = current < 0
        ? QStringLiteral("Database %1 has the invalid schema version %2").arg(fileName).arg(current)
        : QStringLiteral("Database %1 has schema version %2, newer than this program's %3")
              .arg(fileName)
              .arg(current)
              .arg(version);
    logger.e(message);
    throw DatabaseVersionException(message, { path, current, version, {}, {} });
}

// Opens the file and reads its schema version; one SQLite cannot read as a database is refused
// with its name, anything else (a lock held too long, a folder without rights) passes as it is.
std::pair<std::shared_ptr<Database>, int> openAtVersion(const QString &path, int version,
                                                        Logger &logger)
{
    std::shared_ptr<Database> db;
    try {
        db = Database::open(path);
        const int current = db->userVersion();
        if (current < 0 || current > version) {
            db->close();
            refuseVersion(path, current, version, logger);
        }
        return { std::move(db), current };
    } catch (const DatabaseVersionException &) {
        throw;
    } catch (const DatabaseException &error) {
        if (db)
            db->close();
        if (!error.damagedFile())
            throw;
        const QString message = QStringLiteral("Database %1 is damaged or no database")
                                    .arg(QFileInfo(path).fileName());
        logger.e(message, LogError(std::current_exception()));
        throw DatabaseDamagedException(message + QStringLiteral(": ") + error.message(),
                                       error.code(), { path, 0, version, {}, error.message() });
    }
}

// Creates or upgrades the file from `current` inside one exclusive transaction; a failure rolls
// it all back and closes the file. `copy`: the copy kept of the old file, named in the failure.
void migrate(Database &db, const Migrator &migrator, int current, const QString &copy,
             Logger &logger)
{
    const int version = migrator.config().version();
    try {
        db.transaction(
            [&] {
                if (current == 0) {
                    migrator.executeInitialization(db, version);
                } else {
                    migrator.executeMigration(db, current, version);
                }
                db.setUserVersion(version);
            },
            true);
    } catch (const std::exception &error) {
        const QString path = db.path();
        db.close();
        const QString message
            = QStringLiteral("Migration of %1 from version %2 to %3 failed; the file is kept at "
                             "version %2")
                  .arg(QFileInfo(path).fileName())
                  .arg(current)
                  .arg(version);
        logger.e(message, LogError(std::current_exception()));
        const auto *database = dynamic_cast<const DatabaseException *>(&error);
        const QString reason = QString::fromUtf8(error.what());
        throw DatabaseUpgradeException(message + QStringLiteral(": ") + reason,
                                       { path, current, version, copy, reason },
                                       database ? database->code() : 0);
    }
}

} // namespace

std::shared_ptr<Database> openDatabaseWithMigration(const QString &directory,
                                                    const Migrator &migrator,
                                                    const QString &baseName, Logger &logger)
{
    const int version = migrator.config().version();
    const QString path = QDir(directory).filePath(baseName + QStringLiteral(".db"));
    if (const std::optional<int> probed = probeVersion(path);
        probed && (*probed < 0 || *probed > version)) {
        refuseVersion(path, *probed, version, logger);
    }
    auto [db, current] = openAtVersion(path, version, logger);
    const QString fileName = QFileInfo(path).fileName();
    if (current == version) {
        // A copy left from an upgrade that has since succeeded.
        removeCopiesExcept(directory, baseName, {});
        return withIndexes(std::move(db), migrator, fileName, logger);
    }
    // An upgrade keeps a copy of the old file until it has committed, so a failure can be looked
    // into; the transaction itself already keeps the file as it was. A failed upgrade changes
    // nothing, so the copy of an earlier failed start from this version is still the file's.
    const QString copy = upgradeCopyPath(directory, baseName, current);
    if (current > 0) {
        removeCopiesExcept(directory, baseName, copy);
        if (!QFileInfo::exists(copy)) {
            db->backupTo(copy);
        }
    }
    migrate(*db, migrator, current, current > 0 ? copy : QString(), logger);
    if (current > 0) {
        removeCopiesExcept(directory, baseName, {});
    }
    return withIndexes(std::move(db), migrator, fileName, logger);
}

std::shared_ptr<Database> upgradeDatabaseFile(const QString &path, const Migrator &migrator,
                                              Logger &logger)
{
    auto [db, current] = openAtVersion(path, migrator.config().version(), logger);
    if (current != migrator.config().version()) {
        migrate(*db, migrator, current, {}, logger);
    }
    return db;
}

DBProvider::DBProvider(std::shared_ptr<Logger> logger)
    : _worker(std::make_unique<DbWorker>())
    , _logger(std::move(logger))
    , _mainMigrator(std::make_shared<Migrator>(mainDbConfig()))
{
}

DBProvider::~DBProvider()
{
    // The connections are closed on the worker, behind every job still queued there.
    _worker->post(
        [main = std::move(_mainDb), temp = std::move(_tempDb)] { closeBoth(main, temp); });
    _worker.reset();
}

QCoro::Task<std::shared_ptr<DBProvider>> DBProvider::init()
{
    auto factory = co_await ServiceRegistry::instance().ready<LoggerFactory>();
    std::shared_ptr<DBProvider> provider(new DBProvider(factory->getLogger(Module::DB)));
    co_await provider->openAll();
    co_return provider;
}

QCoro::Task<QString> DBProvider::retrieveDirectory()
{
    co_return CachesLocator::findOrCreateAppData();
}

QCoro::Task<> DBProvider::openAll()
{
    const QString directory = co_await retrieveDirectory();
    auto logger = _logger;
    auto mainMigrator = _mainMigrator;
    auto temp = std::make_shared<const Migrator>(tempDbConfig());
    using Pair = std::pair<std::shared_ptr<Database>, std::shared_ptr<Database>>;
    std::function<Pair()> job = [directory, logger, mainMigrator, temp] {
        auto main = openDatabaseWithMigration(directory, *mainMigrator,
                                              QString::fromLatin1(kMainName), *logger);
        writeVersionFile(directory, mainMigrator->config().version());
        auto tempDb
            = openDatabaseWithMigration(directory, *temp, QString::fromLatin1(kTempName), *logger);
        return std::pair(main, tempDb);
    };
    auto opened = co_await _worker->run<Pair>(std::move(job));
    _directory = directory;
    _mainDb = std::move(opened.first);
    _tempDb = std::move(opened.second);
}

QCoro::Task<> DBProvider::reinitDb()
{
    co_await closeDb();
    // The restored or wiped data replaces what the copies hold.
    const QString directory = co_await retrieveDirectory();
    std::function<void()> job = [directory] {
        removeUpgradeCopies(directory);
    };
    co_await _worker->run<void>(std::move(job));
    co_await openAll();
}

QCoro::Task<> DBProvider::closeDb()
{
    auto main = _mainDb;
    auto temp = _tempDb;
    std::function<void()> job = [main, temp] {
        closeBoth(main, temp);
    };
    co_await _worker->run<void>(std::move(job));
}

} // namespace vx
