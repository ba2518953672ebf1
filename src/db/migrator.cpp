/*
 * Holds the schemas of the main and the temp database as ordered SQL scripts and runs them against
 * an open connection. A new file gets the initialization scripts and then every migration script,
 * while an older file gets only the migration scripts past its version, so both end with the same
 * tables. The caller wraps either path in one exclusive transaction and sets the user version
 * there, so no script may begin or commit a transaction itself. Index scripts stand apart from the
 * version and run after that, on a file that is already current as well.
 */
#include "db/migrator.h"

#include "utils/clock.h"

namespace vx {

namespace {

MigrationConfig buildMainConfig()
{
    MigrationConfig config;
    // Base schema, version 1. An edit here reaches new files only; a change for existing files has
    // to be a migration script.
    config.initializationScripts = {
        "CREATE TABLE service (id TEXT PRIMARY KEY, data BLOB)",
        "CREATE TABLE contacts (serverId TEXT PRIMARY KEY, alias TEXT, type TEXT, color TEXT, "
        "avatar BLOB, lastActivityTime INTEGER, options TEXT, info TEXT)",
        "CREATE TABLE messages (id TEXT PRIMARY KEY, chatId TEXT, sender TEXT, parentId TEXT, "
        "receiver TEXT, content TEXT, createDate INTEGER, type TEXT, userTime INTEGER, "
        "status TEXT, isEdited INTEGER, metadata TEXT DEFAULT '{}')",
        "INSERT INTO contacts (serverId, alias, type, color) "
        "VALUES ('vantrelux', 'Vantrelux', 'STATIC', '4290065516');"
        "INSERT INTO service (id, data) VALUES ('migrations', '{}');"
        "INSERT INTO service (id, data) VALUES ('stickers', '{}');"
        "INSERT INTO service (id, data) VALUES ('intros', '{}');",
    };
    // The position of a script is its version step: index 0 lifts version 1 to 2, and the last of
    // these 11 lifts 11 to 12. New steps go at the end, since inserting or reordering would make
    // existing files skip or repeat one. The time bound for the META contact is read when this
    // list is built, not when the script runs.
    config.migrationScripts = {
        "ALTER TABLE contacts ADD COLUMN lastVisitTime INTEGER",
        "CREATE TABLE channels (id TEXT PRIMARY KEY, alias TEXT, description TEXT, "
        "category TEXT, color TEXT, avatarId TEXT, subscribersCount INTEGER, admin TEXT, "
        "postsCount INTEGER, isDeleted INTEGER)",
        "CREATE TABLE posts (id TEXT PRIMARY KEY, channelId TEXT, header TEXT, content TEXT, "
        "createDate INTEGER, type TEXT, localStatus TEXT, viewsCount INTEGER, "
        "likesCount INTEGER, dislikesCount INTEGER, metadata TEXT)",
        MigrationScript(QStringLiteral("INSERT INTO contacts (serverId, type, color, "
                                       "lastActivityTime) VALUES (?, ?, ?, ?)"),
                        { QStringLiteral("channelMetaContact"), QStringLiteral("META"),
                          QStringLiteral("4290065516"), Clock::instance().nowMs() }),
        "ALTER TABLE channels ADD COLUMN language TEXT",
        "ALTER TABLE messages ADD COLUMN expirationDate INTEGER",
        "ALTER TABLE posts ADD COLUMN media TEXT",
        "ALTER TABLE channels ADD COLUMN type TEXT",
        "ALTER TABLE messages ADD COLUMN isPinned INTEGER",
        "ALTER TABLE contacts ADD COLUMN personalId TEXT",
        "CREATE TABLE sipcalls (id TEXT PRIMARY KEY, number TEXT, name TEXT, duration INTEGER, "
        "date INTEGER, cost INTEGER)",
    };
    // A chat opens with its newest page and pages back from there; both, and the pinned
    // messages, are index ranges of the chat instead of scans of every message. The start-up
    // counts the unread messages and looks for the self-deleting ones: both read small partial
    // indexes instead of every message.
    config.indexScripts = {
        "CREATE INDEX IF NOT EXISTS messages_chat_date ON messages (chatId, createDate, id)",
        "CREATE INDEX IF NOT EXISTS messages_chat_pinned ON messages (chatId, createDate, id) "
        "WHERE isPinned = 1",
        "CREATE INDEX IF NOT EXISTS messages_unread ON messages (chatId) "
        "WHERE status = 'RECEIVED'",
        "CREATE INDEX IF NOT EXISTS messages_expiring ON messages (expirationDate) "
        "WHERE expirationDate IS NOT NULL",
    };
    return config;
}

MigrationConfig buildTempConfig()
{
    MigrationConfig config;
    config.initializationScripts = {
        "CREATE TABLE draft (serverId TEXT PRIMARY KEY, text TEXT)",
    };
    // One step, so an upgrade ends at version 2.
    config.migrationScripts = {
        "CREATE TABLE IF NOT EXISTS messages_buffer (id TEXT PRIMARY KEY, content TEXT, "
        "receiver TEXT, sender TEXT, createDate INTEGER, userTime INTEGER, type TEXT, "
        "metadata TEXT, receiveStatus TEXT, isConfirmed INTEGER, isProcessed INTEGER)",
    };
    return config;
}

} // namespace

const MigrationConfig &mainDbConfig()
{
    // Built on the first call and kept until the program ends, so the reference stays valid.
    static const MigrationConfig config = buildMainConfig();
    return config;
}

const MigrationConfig &tempDbConfig()
{
    static const MigrationConfig config = buildTempConfig();
    return config;
}

void Migrator::run(Database &db, const MigrationScript &script)
{
    // A script without values may hold several statements separated by semicolons, as the last
    // initialization script does; one with values is a single statement.
    if (script.params.empty()) {
        db.exec(script.sql);
    } else {
        db.execute({ script.sql, script.params });
    }
}

void Migrator::executeInitialization(Database &db, int /*version*/) const
{
    for (const MigrationScript &script : _config.initializationScripts) {
        run(db, script);
    }
    for (const MigrationScript &script : _config.migrationScripts) {
        run(db, script);
    }
}

void Migrator::ensureIndexes(Database &db) const
{
    // Runs on each normal open, hence IF NOT EXISTS in the scripts. A changed definition under an
    // old name would therefore not reach files that already have that index. The first failure
    // skips the remaining scripts.
    for (const MigrationScript &script : _config.indexScripts) {
        run(db, script);
    }
}

void Migrator::executeMigration(Database &db, int oldVersion, int newVersion) const
{
    // Version 0 is a new file (executeInitialization); below it the scripts are not indexable.
    if (oldVersion < 1) {
        throw MigrationException(
            QStringLiteral("Migration fails with \nThe oldVersion(%1) should be at least 1.")
                .arg(oldVersion));
    }
    if (oldVersion >= newVersion) {
        throw MigrationException(
            QStringLiteral("Migration fails with \nThe newVersion(%1) should always be greater "
                           "than the oldVersion(%2).")
                .arg(newVersion)
                .arg(oldVersion));
    }
    // Checked before any script runs, as the loop below indexes the list by version: 11 scripts
    // fit only new version 12.
    if (int(_config.migrationScripts.size()) != newVersion - 1) {
        throw MigrationException(
            QStringLiteral("Migration fails with \nNew version (%1) requires exact %2 migrations.")
                .arg(newVersion)
                .arg(newVersion - 1));
    }
    // From version 10 to 12, i takes 9 and 10: personalId is added, then sipcalls is created.
    for (int i = oldVersion - 1; i <= newVersion - 2; ++i) {
        run(db, _config.migrationScripts[std::size_t(i)]);
    }
}

} // namespace vx
