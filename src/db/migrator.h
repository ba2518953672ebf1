#pragma once

#include "db/database.h"

#include <QString>

#include <vector>

namespace vx {

// A schema upgrade that cannot run; the database is left as it was.
VX_DECLARE_EXCEPTION(MigrationException, DatabaseException)

// One script of a schema: a text of one or more statements without values, or a single
// statement with bound values.
struct MigrationScript
{
    MigrationScript(const char *sql)
        : sql(QString::fromUtf8(sql))
    {
    }
    MigrationScript(QString sql, std::vector<ColumnValue> params = {})
        : sql(std::move(sql))
        , params(std::move(params))
    {
    }
    QString sql;
    std::vector<ColumnValue> params;
};

// The scripts of one database: those that create it (version 1) and those that bring it from
// version i + 1 to i + 2.
struct MigrationConfig
{
    std::vector<MigrationScript> initializationScripts;
    std::vector<MigrationScript> migrationScripts;
    // Indexes, created (when missing) on every open after the version check. They leave the
    // tables and so the schema version alone: a file of the same version from another client or
    // a backup opens the same and gains them here.
    std::vector<MigrationScript> indexScripts;

    // The schema version these scripts end at.
    int version() const { return int(migrationScripts.size()) + 1; }
};

// The main database's scripts; built once per process (the meta contact's activity time is the
// moment of the first call).
const MigrationConfig &mainDbConfig();
const MigrationConfig &tempDbConfig();

// Runs a database's scripts. Called on the database worker, inside the version-change
// transaction.
class Migrator
{
public:
    explicit Migrator(MigrationConfig config)
        : _config(std::move(config))
    {
    }
    const MigrationConfig &config() const { return _config; }

    // A new file: every initialization script, then every migration script.
    void executeInitialization(Database &db, int version) const;
    // Scripts oldVersion - 1 up to newVersion - 2. Throws MigrationException on a wrong range
    // (oldVersion below 1 included).
    void executeMigration(Database &db, int oldVersion, int newVersion) const;
    // Every index script ("CREATE INDEX IF NOT EXISTS ...").
    void ensureIndexes(Database &db) const;

private:
    static void run(Database &db, const MigrationScript &script);
    MigrationConfig _config;
};

} // namespace vx
