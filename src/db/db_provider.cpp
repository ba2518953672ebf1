#include "db/db_provider.h"

#include "modules/service_registry.h"
#include "system/caches_locator.h"
#include "system/logger_factory.h"

#include <QDir>
#include <QFile>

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

std::shared_ptr<Database> openDatabaseWithMigration(const QString &directory,
                                                    const Migrator &migrator,
                                                    const QString &baseName, Logger &logger)
{
    const int version = migrator.config().version();
    const QString path = QDir(directory).filePath(baseName + QStringLiteral(".db"));
    std::shared_ptr<Database> db = Database::open(path);
    const int current = db->userVersion();
    if (current > version) {
        // Lowering the number would let this program write into a schema it does not know.
        db->close();
        const QString message
            = QStringLiteral("Database %1 has schema version %2, newer than this program's %3")
                  .arg(baseName + QStringLiteral(".db"))
                  .arg(current)
                  .arg(version);
        logger.e(message);
        throw DatabaseVersionException(message);
    }
    if (current == version) {
        return db;
    }
    // An upgrade keeps a copy of the old file until it has committed, so a failure can be looked
    // into; the transaction itself already keeps the file as it was.
    const QString copy = path + QStringLiteral(".v%1.bak").arg(current);
    if (current > 0) {
        db->backupTo(copy);
    }
    try {
        db->transaction(
            [&] {
                if (current == 0) {
                    migrator.executeInitialization(*db, version);
                } else {
                    migrator.executeMigration(*db, current, version);
                }
                db->setUserVersion(version);
            },
            true);
    } catch (const std::exception &error) {
        db->close();
        const QString message
            = QStringLiteral("Migration of %1 from version %2 to %3 failed; the file is kept at "
                             "version %2")
                  .arg(baseName + QStringLiteral(".db"))
                  .arg(current)
                  .arg(version);
        logger.e(message, LogError(std::current_exception()));
        throw MigrationException(message + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
    if (current > 0) {
        QFile::remove(copy);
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
