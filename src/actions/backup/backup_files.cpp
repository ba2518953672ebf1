/*
 * Does the blocking file work of a backup and a restore. A backup copies the open database into a
 * plain file and encrypts that in blocks. A restore goes the other way: RestoreFileWriter puts the
 * decrypted bytes on disk, prepareRestoredDatabase checks, upgrades and matches them to the
 * account, and replaceDatabase renames the result over the main file, in that order. On the
 * restore side RestoreRefusedException means the file itself is turned down, plain
 * BackupFileException that it could not be read, written or moved.
 */
#include "actions/backup/backup_files.h"

#include "db/database.h"
#include "db/db_provider.h"
#include "db/migrator.h"
#include "model/dto/service_do.h"
#include "model/wire/user.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace vx::backup_files {

namespace {

constexpr qint64 kBlockSize = 1 << 20;

// The three values go into one arg() call, so a "%1" inside a file name or error text is not
// replaced again. Only the last part of the path enters the message.
[[noreturn]] void fail(const QString &what, const QFile &file)
{
    throw BackupFileException(
        QStringLiteral("%1 %2: %3")
            .arg(what, QFileInfo(file.fileName()).fileName(), file.errorString()));
}

// Truncate drops what an earlier run left under the name; the rights are set on the empty file,
// before a caller writes its first byte.
void openOwnerOnly(QFile &file)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("Cannot create"), file);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The order matters: flush hands QFile's own buffer to the system, fsync brings that to disk, and
// the handle is valid only until close. An fsync before the flush would miss the buffered bytes.
void syncAndClose(QFile &file)
{
    if (!file.flush())
        fail(QStringLiteral("Cannot write"), file);
    if (::fsync(file.handle()) != 0)
        fail(QStringLiteral("Cannot sync"), file);
    file.close();
}

// A rename changes the directory, not the file, so the directory needs its own fsync to keep the
// new name after a power loss. It is best effort: the rename has already happened, and a failure
// here is not reported.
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
    // VACUUM INTO takes a target that is missing or empty and refuses one with content. Creating
    // it empty first meets that rule and gives the copy its owner-only rights before SQLite fills
    // it.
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
    // One cipher object serves the whole file, so the blocks have to pass through it in file
    // order, each of them once.
    const std::unique_ptr<crypto::ChaCha20> cipher = VantreluxCryptoUtils::streamCipher(password);
    QByteArray block(kBlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(block.data(), block.size());
        // A negative count is a read error, zero the end. A file of 2.5 MiB gives reads of 1 MiB,
        // 1 MiB, 0.5 MiB and then 0.
        if (read < 0)
            fail(QStringLiteral("Cannot read"), in);
        if (read == 0)
            break;
        // Encrypts in place and only the bytes just read; the rest of the buffer still holds the
        // previous block after a short read.
        cipher->process(block.constData(), block.data(), read);
        writeAll(out, block.constData(), read);
    }
    syncAndClose(out);
}

// `_file` is built from the member `_path`, since the parameter has been moved from by then; this
// relies on `_path` being declared before `_file`.
RestoreFileWriter::RestoreFileWriter(QString path, const QString &password)
    : _path(std::move(path))
    , _file(_path)
    , _cipher(VantreluxCryptoUtils::streamCipher(password))
{
    open();
}

// Leaves `_cipher` null, which write() takes as the sign to store the bytes unchanged.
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
    // The flag is still false after an exception in write(), in finish() or in the caller's loop,
    // so each of these ways out removes the partial file.
    if (_finished)
        return;
    _file.close();
    QFile::remove(_path);
}

// Takes the chunk by value because it is decrypted in place. Chunks can have different sizes but
// must come in stream order.
void RestoreFileWriter::write(QByteArray chunk)
{
    if (_cipher)
        _cipher->process(chunk.constData(), chunk.data(), chunk.size());
    writeAll(_file, chunk.constData(), chunk.size());
}

void RestoreFileWriter::finish()
{
    syncAndClose(_file);
    // Set last: when the sync throws, the destructor still treats the file as unfinished.
    _finished = true;
}

namespace {

[[noreturn]] void refuse(RestoreRefusal reason, const QString &message)
{
    throw RestoreRefusedException(reason, message);
}

// SQLite's header stores its numbers with the highest byte first: the bytes 0x10 0x00 give 0x10 <<
// 8 = 4096. The quint8 cast keeps bytes from 0x80 up from being extended as negative numbers.
quint32 bigEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// The file holds every page its header counts (a copy cut short still opens, and reads its
// missing pages as empty ones).
void checkHeader(QFile &file)
{
    // The explicit length keeps the closing zero byte, which is part of the 16-byte signature.
    static const QByteArray magic("SQLite format 3\0", 16);
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(magic))
        refuse(RestoreRefusal::Damaged, QStringLiteral("The restored file is no SQLite database"));
    // The field has two bytes and cannot hold 65536, so the format writes 1 for that size.
    const quint32 pageSize = bigEndian(header, 16, 2) == 1 ? 65536 : bigEndian(header, 16, 2);
    // A power of two shares no bit with its predecessor: 4096 & 4095 is 0, while 1000 & 999 is 992
    // and is refused.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        refuse(RestoreRefusal::Damaged,
               QStringLiteral("The restored database has the page size %1").arg(pageSize));
    // The count is valid while the change counter equals its "version valid for" twin.
    const quint32 pages = bigEndian(header, 28, 4);
    // With 25 pages of 4096 bytes the file needs 102400 bytes; 100000 are refused, a longer file
    // passes. The product is taken in 64 bits because it can exceed 32.
    if (pages > 0 && bigEndian(header, 24, 4) == bigEndian(header, 92, 4)
        && file.size() < qint64(pages) * pageSize) {
        refuse(RestoreRefusal::Damaged,
               QStringLiteral("The restored database is cut short: %1 of %2 bytes")
                   .arg(file.size())
                   .arg(qint64(pages) * pageSize));
    }
}

// The restored file, brought to this program's schema in its own place; the failure told as a
// refusal of the file or, for the disk's own errors, as a file that could not be written.
std::shared_ptr<Database> upgradeRestored(const QString &path, const Migrator &migrator,
                                          Logger &logger)
{
    try {
        // Handlers are tried from the top, so the general DatabaseException stands last and takes
        // what the specific ones leave.
        return upgradeDatabaseFile(path, migrator, logger);
    } catch (const DatabaseVersionException &e) {
        refuse(e.file().fileVersion < 0 ? RestoreRefusal::Unsupported : RestoreRefusal::Newer,
               e.message());
    } catch (const DatabaseDamagedException &e) {
        refuse(RestoreRefusal::Damaged, e.message());
    } catch (const DatabaseUpgradeException &e) {
        if (e.damagedFile())
            refuse(RestoreRefusal::Damaged, e.message());
        // The low eight bits of an extended SQLite code are its primary code: SQLITE_IOERR_WRITE,
        // 778, gives 10, which is SQLITE_IOERR.
        const int primary = e.code() & 0xff;
        if (primary == SQLITE_FULL || primary == SQLITE_IOERR)
            throw BackupFileException(e.message());
        refuse(RestoreRefusal::Unsupported, e.message());
    } catch (const DatabaseException &e) {
        throw BackupFileException(e.message());
    }
}

// The account the restored file holds; none when it has none or its row cannot be read.
std::optional<User> restoredAccount(Database &db)
{
    std::vector<ColumnMap> rows;
    try {
        rows = db.query(
            { QStringLiteral("SELECT * FROM service WHERE id = ?"), { QStringLiteral("user") } });
    } catch (const DatabaseException &e) {
        // The upgrade has made the table, unless the tables are another program's.
        refuse(RestoreRefusal::Unsupported, e.message());
    }
    if (rows.empty())
        return std::nullopt;
    try {
        return json::fromText<User>(ServiceDO::fromMap(rows.front()).data);
    } catch (const FormatException &) {
        // An unreadable row counts as no account, so the caller refuses the file with NoAccount.
        return std::nullopt;
    }
}

} // namespace

void checkDatabaseFile(const QString &path, int maxVersion)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read"), file);
    checkHeader(file);
    // Closed before SQLite opens the file: on POSIX, closing any descriptor of a file drops the
    // process's locks on it, SQLite's among them.
    file.close();

    sqlite3 *db = nullptr;
    // Read-write without create: a database in WAL mode needs its shared-memory file to be read;
    // nothing here changes the file's pages.
    int rc
        = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Problems are collected here instead of thrown at once, so that the statement and the handle
    // are released and the companion files removed before refuse() leaves the function.
    QString problem;
    // Stays -1 when the version cannot be read, which ends as Unsupported below.
    int version = -1;
    if (rc == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        // quick_check skips comparing indexes with their tables, which makes it faster than
        // integrity_check. A sound file gives the single row "ok"; otherwise the first row
        // describes a problem.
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
        // A failed prepare leaves the statement null, and finalizing null does nothing.
        sqlite3_finalize(statement);
        // Reached with an empty problem only when the prepare failed; a failed step has already
        // set the text above.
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
    // Needed after a failed open too, which can still hand out a handle; null is accepted.
    sqlite3_close_v2(db);
    // The check may leave the companions of the new file behind.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (!problem.isEmpty())
        refuse(RestoreRefusal::Damaged, problem);
    // With maxVersion 12, version 12 passes, 13 is Newer and -1 is Unsupported.
    if (version < 0 || version > maxVersion)
        refuse(version < 0 ? RestoreRefusal::Unsupported : RestoreRefusal::Newer,
               QStringLiteral(
                   "The restored database has schema version %1; this program reads 0 to %2")
                   .arg(version)
                   .arg(maxVersion));
}

void prepareRestoredDatabase(const QString &path, const QString &serverId, const Migrator &migrator,
                             Logger &logger)
{
    // The check comes before the upgrade, which writes to the file; the account is read after it,
    // when the tables have this program's layout.
    checkDatabaseFile(path, migrator.config().version());
    const std::shared_ptr<Database> db = upgradeRestored(path, migrator, logger);
    const std::optional<User> account = restoredAccount(*db);
    if (!account || account->serverId != serverId) {
        db->close();
        refuse(RestoreRefusal::NoAccount,
               account ? QStringLiteral("The restored database holds another account")
                       : QStringLiteral("The restored database holds no account"));
    }
    // Back to one file: the database opens it in WAL mode again.
    try {
        // Leaving WAL mode moves the pages of the "-wal" file into the database and deletes that
        // file. replaceDatabase renames a single file, so pages left in a "-wal" would not come
        // along.
        db->query({ QStringLiteral("PRAGMA journal_mode=DELETE"), {} });
    } catch (const DatabaseException &e) {
        db->close();
        throw BackupFileException(e.message());
    }
    db->close();
}

void replaceDatabase(const QString &restoredPath, const QString &databasePath)
{
    // SQLite would take an old "-wal" for the new file's own and could replay stale pages into it.
    // The main database must be closed by now, since the "-wal" of an open one can hold committed
    // pages the main file lacks.
    for (const char *suffix : { "-wal", "-shm" }) {
        if (!removeIfExists(databasePath + QLatin1String(suffix)))
            throw BackupFileException(QStringLiteral("Cannot remove the database's %1 file")
                                          .arg(QLatin1String(suffix + 1)));
    }
    // POSIX rename replaces an existing target in one step, where QFile::rename refuses one. Both
    // paths must lie on the same file system.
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
