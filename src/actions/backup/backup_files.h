#pragma once

#include "utils/exception.h"

#include <QFile>
#include <QString>

#include <memory>

namespace vx {

namespace crypto {
class ChaCha20;
}
class Database;
class Logger;
class Migrator;

// A backup or restore file could not be made, read, checked or put in place. The message names
// the file and the cause (never a password).
VX_DECLARE_EXCEPTION(BackupFileException, Exception)

// Why a restored database cannot take the main database's place.
enum class RestoreRefusal {
    // No SQLite database, or one whose pages are damaged or missing.
    Damaged,
    // A database whose tables this program cannot upgrade, or of an invalid schema version.
    Unsupported,
    // A schema version newer than this program's.
    Newer,
    // No row "user" of the account being restored.
    NoAccount,
};

// The restored file is refused for `reason`; the message tells the details, for the log.
class RestoreRefusedException : public BackupFileException
{
public:
    RestoreRefusedException(RestoreRefusal reason, QString message)
        : BackupFileException(std::move(message))
        , _reason(reason)
    {
    }
    QString typeName() const override { return QStringLiteral("RestoreRefusedException"); }
    RestoreRefusal reason() const { return _reason; }

private:
    RestoreRefusal _reason;
};

// The files of a backup and a restore, all in the database directory. Blocking file work: the
// backup side runs off the event loop; the restore side writes the download as it arrives.
namespace backup_files {

// The plain copy of the main database while it is encrypted.
inline const QString kDumpName = QStringLiteral("dump.db");
// The encrypted copy, kept until its upload has succeeded.
inline const QString kEncryptedName = QStringLiteral("encrypted_backup.db");
// A restored database before it replaces the main one.
inline const QString kRestoreName = QStringLiteral("vantrelux_database.db.restore");

// Copies the open database, compacted, into the new owner-only file `dumpPath` with SQLite's
// own "VACUUM INTO": a consistent copy, never the open file's bytes. On the database worker.
void copyDatabase(Database &db, const QString &dumpPath);

// Creates `path` as an empty owner-only file, replacing what was there.
void createOwnerOnly(const QString &path);

// Encrypts the file `plainPath` into `encryptedPath` (owner-only, created or emptied) with the
// backup stream cipher of the password, in blocks, and syncs it to disk.
void encryptFile(const QString &plainPath, const QString &encryptedPath, const QString &password);

// Writes a decrypted restore into a new owner-only file, block by block. Nothing of it stays on
// disk unless finish() succeeded: the destructor removes an unfinished file.
class RestoreFileWriter
{
public:
    // Opens `path` for writing (emptied first); the password's cipher decrypts what is written.
    RestoreFileWriter(QString path, const QString &password);
    // Bytes that are written as they are (the older format is decrypted before).
    explicit RestoreFileWriter(QString path);
    ~RestoreFileWriter();
    RestoreFileWriter(const RestoreFileWriter &) = delete;
    RestoreFileWriter &operator=(const RestoreFileWriter &) = delete;

    void write(QByteArray chunk);
    // Flushes, syncs and closes the file.
    void finish();
    const QString &path() const { return _path; }

private:
    void open();

    QString _path;
    QFile _file;
    std::unique_ptr<crypto::ChaCha20> _cipher;
    bool _finished = false;
};

// Checks that `path` is an SQLite database this program can open: the SQLite header, every page
// the header counts, "PRAGMA quick_check" answering "ok" and a schema version from 0 to
// `maxVersion`. Throws RestoreRefusedException naming what is wrong; the file is only read.
void checkDatabaseFile(const QString &path, int maxVersion);

// Makes the restored file `path` ready to take the main database's place, on the database
// worker: checks it (checkDatabaseFile), upgrades it in its own place as the start would, and
// reads its row "user", which has to be the account `serverId`. The file ends as one file (no
// "-wal" beside it). Throws RestoreRefusedException, or BackupFileException when the disk fails;
// the file is then of no use.
void prepareRestoredDatabase(const QString &path, const QString &serverId, const Migrator &migrator,
                             Logger &logger);

// Puts the checked file `restoredPath` in place of the main database `databasePath`, which is
// closed: removes the main database's "-wal" and "-shm" files, renames the new file over it in
// one step and syncs the directory.
void replaceDatabase(const QString &restoredPath, const QString &databasePath);

// Removes the file when it exists; false when it exists and could not be removed.
bool removeIfExists(const QString &path);

} // namespace backup_files

} // namespace vx
