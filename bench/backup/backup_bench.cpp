// Targets, as ratios to raw work in the same run over a database of 100,000 messages:
//   the backup's local work (the compacted copy and its encryption) within 1.5x of SQLite's
//   online backup plus the raw stream cipher over the same bytes;
//   the restore's local work (decrypting the download into a new file, its check with
//   "PRAGMA quick_check", its upgrade and account check, the swap) within 1.5x of the same
//   baseline.
// The network is left out: the upload and the download are the gateway's, not ours.

#include "actions/backup/backup_files.h"
#include "db/dao/message_dao.h"
#include "db/dao/service_dao.h"
#include "db/db_provider.h"
#include "db/migrator.h"
#include "median_reporter.h"
#include "modules/service_registry.h"
#include "system/logger.h"
#include "system/logger_factory.h"
#include "utils/crypto_primitives.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace vx {
namespace {

constexpr int kMessages = 100'000;
const QString kPassword = QStringLiteral("backup password");
const QString kServerId = QStringLiteral("bench-account");

template<typename T> T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    auto run = [](QCoro::Task<T> task, std::optional<T> *out, QEventLoop *loop) -> QCoro::Task<> {
        out->emplace(co_await std::move(task));
        loop->quit();
    };
    auto runner = run(std::move(task), &result, &loop);
    if (!result)
        loop.exec();
    return std::move(*result);
}

void awaitVoid(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    auto run = [](QCoro::Task<> task, bool *done, QEventLoop *loop) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
        loop->quit();
    };
    auto runner = run(std::move(task), &done, &loop);
    if (!done)
        loop.exec();
}

struct Env
{
    Env()
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        loggers = LoggerFactory::create(home.path());
        ServiceRegistry::instance().registerSingleton(loggers);
        provider = awaitTask(DBProvider::init());
        ServiceRegistry::instance().registerSingleton(provider);
        std::vector<MessageDO> rows;
        rows.reserve(kMessages);
        for (int i = 0; i < kMessages; ++i) {
            MessageDO message(
                QStringLiteral("chat-%1").arg(i % 500),
                QStringLiteral("Message number %1 with some ordinary text").arg(i),
                QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + i),
                QStringLiteral("00000000-0000-1000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
                QStringLiteral("{\"ttl\":0,\"client-version\":\"1.0.0\"}"), MessageStatus::SENT,
                MessageType::TEXT);
            message.sender = QStringLiteral("sender-%1").arg(i % 7);
            message.receiver = message.chatId;
            rows.push_back(std::move(message));
        }
        awaitVoid(MessageDAO().insertList(rows));
        awaitTask(ServiceDAO().updateFields(
            QStringLiteral("user"),
            Json { { "serverId", kServerId.toStdString() }, { "userId", "bench-user" } }));
        // The encrypted backup that the restores read, made once.
        dump();
        backup_files::encryptFile(file("dump.db"), file("encrypted.db"), kPassword);
        QFile encryptedFile(file("encrypted.db"));
        encryptedFile.open(QIODevice::ReadOnly);
        encrypted = encryptedFile.readAll();
    }
    QString file(const QString &name) const { return QDir(provider->directory()).filePath(name); }
    void dump()
    {
        const QString path = file("dump.db");
        std::function<void(Database &)> copy = [path](Database &db) {
            backup_files::copyDatabase(db, path);
        };
        awaitVoid(provider->run<void>(DbKind::Main, std::move(copy)));
    }

    QTemporaryDir home;
    std::shared_ptr<LoggerFactory> loggers;
    std::shared_ptr<DBProvider> provider;
    QByteArray encrypted;
};

Env &env()
{
    static Env instance;
    return instance;
}

// The baseline: SQLite's online backup of the database file into a new file over its own
// connection, then the stream cipher over that file's bytes into another file.
void BM_RawBackupAndCipher(benchmark::State &state)
{
    Env &e = env();
    const QByteArray source = QFile::encodeName(e.file("vantrelux_database.db"));
    const QByteArray target = QFile::encodeName(e.file("raw_copy.db"));
    const QByteArray key = crypto::sha256(QByteArrayLiteral("key"));
    const QByteArray nonce(12, '\0');
    for (auto _ : state) {
        QFile::remove(QString::fromLocal8Bit(target));
        sqlite3 *from = nullptr;
        sqlite3 *to = nullptr;
        sqlite3_open_v2(source.constData(), &from, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open_v2(target.constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr);
        sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
        sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        sqlite3_close_v2(to);
        sqlite3_close_v2(from);

        QFile in(QString::fromLocal8Bit(target));
        in.open(QIODevice::ReadOnly);
        QFile out(e.file("raw_encrypted.db"));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        crypto::ChaCha20 cipher(key, nonce);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 read; (read = in.read(block.data(), block.size())) > 0;) {
            cipher.process(block.constData(), block.data(), read);
            out.write(block.constData(), read);
        }
        out.flush();
        ::fsync(out.handle());
    }
}
BENCHMARK(BM_RawBackupAndCipher)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What CreateBackupAction does before its upload.
void BM_Backup(benchmark::State &state)
{
    Env &e = env();
    for (auto _ : state) {
        e.dump();
        backup_files::encryptFile(e.file("dump.db"), e.file("encrypted_backup.db"), kPassword);
        QFile::remove(e.file("dump.db"));
    }
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What RestoreFromBackupAction does with the download: decrypt it into a new file as it
// arrives (64 KiB chunks), check and ready it, swap it in (here over a scratch file, not the
// live one).
void BM_Restore(benchmark::State &state)
{
    Env &e = env();
    const Migrator migrator(mainDbConfig());
    const std::shared_ptr<Logger> logger = e.loggers->getLogger(Module::DB);
    for (auto _ : state) {
        {
            backup_files::RestoreFileWriter writer(e.file("restore.db"), kPassword);
            for (qsizetype at = 0; at < e.encrypted.size(); at += 65536)
                writer.write(e.encrypted.mid(at, 65536));
            writer.finish();
        }
        backup_files::prepareRestoredDatabase(e.file("restore.db"), kServerId, migrator, *logger);
        backup_files::replaceDatabase(e.file("restore.db"), e.file("scratch.db"));
    }
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The restore's check alone, to tell its share.
void BM_QuickCheck(benchmark::State &state)
{
    Env &e = env();
    e.dump();
    for (auto _ : state)
        backup_files::checkDatabaseFile(e.file("dump.db"), mainDbConfig().version());
}
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vx::bench::MedianReporter reporter(&vx::bench::MedianReporter::realTime);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.median("BM_RawBackupAndCipher");
    if (base > 0) {
        std::printf("backup / (online backup + cipher): %.2f (target <= 1.5)\n",
                    reporter.median("BM_Backup") / base);
        std::printf("restore / (online backup + cipher): %.2f (target <= 1.5; quick_check %.2f)\n",
                    reporter.median("BM_Restore") / base, reporter.median("BM_QuickCheck") / base);
    }
    benchmark::Shutdown();
    return 0;
}
