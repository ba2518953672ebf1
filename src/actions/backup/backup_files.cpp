#include "actions/backup/backup_files.h"

#include "db/database.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace vx::backup_files {

namespace {

constexpr qint64 kBlockSize = 1 << 20;

[[noreturn]] void fail(const QString &what, const QFile &file)
{
    throw BackupFileException(
        QStringLiteral("%1 %2: %3")
            .arg(what, QFileInfo(file.fileName()).fileName(), file.errorString()));
}

void openOwnerOnly(QFile &file)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("Cannot create"), file);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void syncAndClose(QFile &file)
{
    if (!file.flush())
        fail(QStringLiteral("Cannot write"), file);
    if (::fsync(file.handle()) != 0)
        fail(QStringLiteral("Cannot sync"), file);
    file.close();
}

void syncDirectory(const QString &directory)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void writeAll(QFile &file, const char *data, qint64 size)
{
    if (file.write(data, size) != size)
        fail(QStringLiteral("Cannot write"), file);
}

} // namespace

void createOwnerOnly(const QString &path)
{
    QFile file(path);
    openOwnerOnly(file);
    file.close();
}

void copyDatabase(Database &db, const QString &dumpPath)
{
    createOwnerOnly(dumpPath);
    db.execute(SqlStatement { QStringLiteral("VACUUM INTO ?"), { ColumnValue(dumpPath) } });
}

void encryptFile(const QString &plainPath, const QString &encryptedPath, const QString &password)
{
    QFile in(plainPath);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read"), in);
    QFile out(encryptedPath);
    openOwnerOnly(out);
    const std::unique_ptr<crypto::ChaCha20> cipher = VantreluxCryptoUtils::streamCipher(password);
    QByteArray block(kBlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(block.data(), block.size());
        if (read < 0)
            fail(QStringLiteral("Cannot read"), in);
        if (read == 0)
            break;
        cipher->process(block.constData(), block.data(), read);
        writeAll(out, block.constData(), read);
    }
    syncAndClose(out);
}

RestoreFileWriter::RestoreFileWriter(QString path, const QString &password)
    : _path(std::move(path))
    , _file(_path)
    , _cipher(VantreluxCryptoUtils::streamCipher(password))
{
    open();
}

RestoreFileWriter::RestoreFileWriter(QString path)
    : _path(std::move(path))
    , _file(_path)
{
    open();
}

void RestoreFileWriter::open()
{
    openOwnerOnly(_file);
}

RestoreFileWriter::~RestoreFileWriter()
{
    if (_finished)
        return;
    _file.close();
    QFile::remove(_path);
}

void RestoreFileWriter::write(QByteArray chunk)
{
    if (_cipher)
        _cipher->process(chunk.constData(), chunk.data(), chunk.size());
    writeAll(_file, chunk.constData(), chunk.size());
}

void RestoreFileWriter::finish()
{
    syncAndClose(_file);
    _finished = true;
}

void checkDatabaseFile(const QString &path, int maxVersion)
{
    static const QByteArray header("SQLite format 3\0", 16);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read"), file);
    if (file.read(header.size()) != header)
        throw BackupFileException(QStringLiteral("The restored file is no SQLite database"));
    file.close();

    sqlite3 *db = nullptr;
    // Read-write without create: a database in WAL mode needs its shared-memory file to be read;
    // nothing here changes the file's pages.
    int rc
        = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    QString problem;
    int version = -1;
    if (rc == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            const auto *answer = rc == SQLITE_ROW
                ? reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))
                : nullptr;
            if (!answer || qstrcmp(answer, "ok") != 0)
                problem = QStringLiteral("The restored database is damaged: ")
                    + (answer ? QString::fromUtf8(answer).left(200)
                              : QString::fromUtf8(sqlite3_errmsg(db)));
        }
        sqlite3_finalize(statement);
        if (problem.isEmpty() && rc != SQLITE_ROW)
            problem = QStringLiteral("The restored database cannot be read: ")
                + QString::fromUtf8(sqlite3_errmsg(db));
        if (problem.isEmpty()
            && sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr)
                == SQLITE_OK) {
            if (sqlite3_step(statement) == SQLITE_ROW)
                version = sqlite3_column_int(statement, 0);
            sqlite3_finalize(statement);
        }
    } else {
        problem = QStringLiteral("The restored database cannot be opened: ")
            + QString::fromUtf8(sqlite3_errstr(rc));
    }
    sqlite3_close_v2(db);
    // The check may leave the companions of the new file behind.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (!problem.isEmpty())
        throw BackupFileException(problem);
    if (version < 0 || version > maxVersion)
        throw BackupFileException(
            QStringLiteral(
                "The restored database has schema version %1; this program reads 0 to %2")
                .arg(version)
                .arg(maxVersion));
}

void replaceDatabase(const QString &restoredPath, const QString &databasePath)
{
    for (const char *suffix : { "-wal", "-shm" }) {
        if (!removeIfExists(databasePath + QLatin1String(suffix)))
            throw BackupFileException(QStringLiteral("Cannot remove the database's %1 file")
                                          .arg(QLatin1String(suffix + 1)));
    }
    if (::rename(QFile::encodeName(restoredPath).constData(),
                 QFile::encodeName(databasePath).constData())
        != 0) {
        throw BackupFileException(QStringLiteral("Cannot move the restored database in place: %1")
                                      .arg(QString::fromLocal8Bit(strerror(errno))));
    }
    syncDirectory(QFileInfo(databasePath).absolutePath());
}

bool removeIfExists(const QString &path)
{
    return !QFileInfo::exists(path) || QFile::remove(path);
}

} // namespace vx::backup_files
