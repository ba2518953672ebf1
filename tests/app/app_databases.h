#pragma once

// Database files in a test HOME, as earlier runs (or other versions) of the program leave them.
#include "db/database.h"
#include "db/migrator.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <optional>
#include <vector>

namespace vx::test {

// The data directory of a HOME, owner-only as the program makes it.
inline QString dataDirectoryOf(const QString &home)
{
    const QString path = home + QStringLiteral("/Vantrelux");
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

inline QString mainDatabaseOf(const QString &home)
{
    return dataDirectoryOf(home) + QStringLiteral("/vantrelux_database.db");
}

// A main database as a run of the program at schema `version` leaves it, in rollback-journal
// mode (so that a lock taken on it keeps readers out, and the file stays one file).
struct MainDatabaseFile
{
    int version = 12;
    // The user version written over `version` (a newer or an invalid one).
    std::optional<int> label;
    // Adds the column that a later script adds: the upgrade from `version` fails.
    bool breakUpgrade = false;
    // Service rows (id, data) written as they are.
    std::vector<std::pair<QString, QString>> serviceRows;
    // Bytes written as the file instead of a database.
    std::optional<QByteArray> bytes;
};

inline void writeMainDatabase(const QString &home, const MainDatabaseFile &file)
{
    const QString path = mainDatabaseOf(home);
    if (file.bytes) {
        QFile raw(path);
        if (raw.open(QIODevice::WriteOnly))
            raw.write(*file.bytes);
        return;
    }
    const MigrationConfig &config = mainDbConfig();
    auto db = Database::open(path);
    for (const MigrationScript &script : config.initializationScripts)
        db->exec(script.sql);
    for (int i = 0; i < file.version - 1; ++i) {
        const MigrationScript &script = config.migrationScripts[std::size_t(i)];
        if (script.params.empty())
            db->exec(script.sql);
        else
            db->execute({ script.sql, script.params });
    }
    if (file.breakUpgrade)
        db->exec(QStringLiteral("ALTER TABLE contacts ADD COLUMN personalId TEXT"));
    for (const auto &[id, data] : file.serviceRows)
        db->execute({ QStringLiteral("INSERT OR REPLACE INTO service (id, data) VALUES (?, ?)"),
                      { id, data } });
    db->setUserVersion(file.label.value_or(file.version));
    db->query({ QStringLiteral("PRAGMA journal_mode=DELETE"), {} });
    db->close();
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace vx::test
