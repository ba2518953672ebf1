#include "db_fixture.h"

#include "db/dao/contact_dao.h"
#include "db/dao/service_dao.h"
#include "db/migrator.h"

#include <QDateTime>
#include <QFileInfo>

#include <limits>
#include <optional>

#include <map>

#include <sys/stat.h>

namespace vx::test {
namespace {

using Columns = std::vector<QString>;

const std::map<QString, Columns> kMainSchema = {
    { QStringLiteral("service"), { "id", "data" } },
    { QStringLiteral("contacts"),
      { "serverId", "alias", "type", "color", "avatar", "lastActivityTime", "options", "info",
        "lastVisitTime", "personalId" } },
    { QStringLiteral("messages"),
      { "id", "chatId", "sender", "parentId", "receiver", "content", "createDate", "type",
        "userTime", "status", "isEdited", "metadata", "expirationDate", "isPinned" } },
    { QStringLiteral("channels"),
      { "id", "alias", "description", "category", "color", "avatarId", "subscribersCount", "admin",
        "postsCount", "isDeleted", "language", "type" } },
    { QStringLiteral("posts"),
      { "id", "channelId", "header", "content", "createDate", "type", "localStatus", "viewsCount",
        "likesCount", "dislikesCount", "metadata", "media" } },
    { QStringLiteral("sipcalls"), { "id", "number", "name", "duration", "date", "cost" } },
};

const std::map<QString, Columns> kTempSchema = {
    { QStringLiteral("draft"), { "serverId", "text" } },
    { QStringLiteral("messages_buffer"),
      { "id", "content", "receiver", "sender", "createDate", "userTime", "type", "metadata",
        "receiveStatus", "isConfirmed", "isProcessed" } },
};

// Writes a file holding the schema and rows of `version` as the scripts build it.
void writeAtVersion(const QString &path, const MigrationConfig &config, int version)
{
    auto db = Database::open(path);
    for (const MigrationScript &script : config.initializationScripts) {
        db->exec(script.sql);
    }
    for (int i = 0; i < version - 1; ++i) {
        const MigrationScript &script = config.migrationScripts[std::size_t(i)];
        if (script.params.empty()) {
            db->exec(script.sql);
        } else {
            db->execute({ script.sql, script.params });
        }
    }
    db->setUserVersion(version);
}

std::map<QString, Columns> schemaOf(Database &db)
{
    std::map<QString, Columns> schema;
    for (const ColumnMap &table :
         db.query({ QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {} })) {
        const QString name = table.value(u"name").text();
        Columns columns;
        for (const ColumnMap &column :
             db.query({ QStringLiteral("PRAGMA table_info(%1)").arg(name), {} })) {
            columns.push_back(column.value(u"name").text());
        }
        schema[name] = columns;
    }
    return schema;
}

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

class StartVersionTest : public DbTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(StartVersionTest, EndsAtTheCurrentSchemaWithSeedRows)
{
    const int start = GetParam();
    QDir().mkpath(dataDir());
    if (start > 0) {
        writeAtVersion(mainPath(), mainDbConfig(), start);
    }
    auto provider = open();

    EXPECT_EQ(mainQuery(QStringLiteral("PRAGMA user_version")).front().begin()->second,
              ColumnValue(12));
    auto schema = await(provider->run<std::map<QString, Columns>>(
        DbKind::Main, [](Database &db) { return schemaOf(db); }));
    EXPECT_EQ(schema, kMainSchema);

    const auto contacts
        = mainQuery(QStringLiteral("SELECT serverId, alias, type, color FROM contacts "
                                   "ORDER BY serverId"));
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0].value(u"serverId"), ColumnValue("channelMetaContact"));
    EXPECT_EQ(contacts[0].value(u"type"), ColumnValue("META"));
    EXPECT_TRUE(contacts[0].value(u"alias").isNull());
    EXPECT_EQ(contacts[1],
              (ColumnMap { { "serverId", "vantrelux" },
                           { "alias", "Vantrelux" },
                           { "type", "STATIC" },
                           { "color", "4290065516" } }));
    EXPECT_EQ(mainQuery(QStringLiteral("SELECT id, data FROM service ORDER BY id")),
              (std::vector<ColumnMap> { { { "id", "intros" }, { "data", "{}" } },
                                        { { "id", "migrations" }, { "data", "{}" } },
                                        { { "id", "stickers" }, { "data", "{}" } } }));
    EXPECT_EQ(readFile(dataDir() + QStringLiteral("/db.version")), QStringLiteral("12"));

    auto tempSchema = await(provider->run<std::map<QString, Columns>>(
        DbKind::Temp, [](Database &db) { return schemaOf(db); }));
    EXPECT_EQ(tempSchema, kTempSchema);
    EXPECT_EQ(tempQuery(QStringLiteral("PRAGMA user_version")).front().begin()->second,
              ColumnValue(2));
    // A successful upgrade leaves no copy of the old file behind.
    EXPECT_FALSE(QFileInfo::exists(mainPath() + QStringLiteral(".v%1.bak").arg(start)));
}

INSTANTIATE_TEST_SUITE_P(AllStartVersions, StartVersionTest, ::testing::Range(0, 12));

// The current schema with each column's declared type, key and default, as the file holds it.
const std::map<QString, Columns> kTypedMainSchema = {
    { QStringLiteral("service"), { "id TEXT PRIMARY KEY", "data BLOB" } },
    { QStringLiteral("contacts"),
      { "serverId TEXT PRIMARY KEY", "alias TEXT", "type TEXT", "color TEXT", "avatar BLOB",
        "lastActivityTime INTEGER", "options TEXT", "info TEXT", "lastVisitTime INTEGER",
        "personalId TEXT" } },
    { QStringLiteral("messages"),
      { "id TEXT PRIMARY KEY", "chatId TEXT", "sender TEXT", "parentId TEXT", "receiver TEXT",
        "content TEXT", "createDate INTEGER", "type TEXT", "userTime INTEGER", "status TEXT",
        "isEdited INTEGER", "metadata TEXT DEFAULT '{}'", "expirationDate INTEGER",
        "isPinned INTEGER" } },
    { QStringLiteral("channels"),
      { "id TEXT PRIMARY KEY", "alias TEXT", "description TEXT", "category TEXT", "color TEXT",
        "avatarId TEXT", "subscribersCount INTEGER", "admin TEXT", "postsCount INTEGER",
        "isDeleted INTEGER", "language TEXT", "type TEXT" } },
    { QStringLiteral("posts"),
      { "id TEXT PRIMARY KEY", "channelId TEXT", "header TEXT", "content TEXT",
        "createDate INTEGER", "type TEXT", "localStatus TEXT", "viewsCount INTEGER",
        "likesCount INTEGER", "dislikesCount INTEGER", "metadata TEXT", "media TEXT" } },
    { QStringLiteral("sipcalls"),
      { "id TEXT PRIMARY KEY", "number TEXT", "name TEXT", "duration INTEGER", "date INTEGER",
        "cost INTEGER" } },
};

const std::map<QString, Columns> kTypedTempSchema = {
    { QStringLiteral("draft"), { "serverId TEXT PRIMARY KEY", "text TEXT" } },
    { QStringLiteral("messages_buffer"),
      { "id TEXT PRIMARY KEY", "content TEXT", "receiver TEXT", "sender TEXT", "createDate INTEGER",
        "userTime INTEGER", "type TEXT", "metadata TEXT", "receiveStatus TEXT",
        "isConfirmed INTEGER", "isProcessed INTEGER" } },
};

std::map<QString, Columns> typedSchemaOf(Database &db)
{
    std::map<QString, Columns> schema;
    for (const ColumnMap &table :
         db.query({ QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {} })) {
        const QString name = table.value(u"name").text();
        Columns columns;
        for (const ColumnMap &column :
             db.query({ QStringLiteral("PRAGMA table_info(%1)").arg(name), {} })) {
            QString text
                = column.value(u"name").text() + QLatin1Char(' ') + column.value(u"type").text();
            if (column.value(u"pk") != ColumnValue(0)) {
                text += QStringLiteral(" PRIMARY KEY");
            }
            if (column.value(u"notnull") != ColumnValue(0)) {
                text += QStringLiteral(" NOT NULL");
            }
            if (const ColumnValue value = column.value(u"dflt_value"); !value.isNull()) {
                text += QStringLiteral(" DEFAULT ") + value.text();
            }
            columns.push_back(text);
        }
        schema[name] = columns;
    }
    return schema;
}

// Writes the file from a hand-written SQL script of an older version (tests/db/fixtures).
int writeFixture(const QString &path, const char *fixture)
{
    QFile file(QStringLiteral(VX_DB_FIXTURES "/") + QString::fromLatin1(fixture));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no fixture " << fixture;
        return -1;
    }
    auto db = Database::open(path);
    db->exec(QString::fromUtf8(file.readAll()));
    return db->userVersion();
}

struct OldFile
{
    const char *fixture;
    int version;
};

void PrintTo(const OldFile &file, std::ostream *out)
{
    *out << file.fixture;
}

class OldFileUpgradeTest : public DbTest, public ::testing::WithParamInterface<OldFile>
{
};

// Files written by the older versions themselves, not by the scripts under test, end with the
// current schema and keep every row.
TEST_P(OldFileUpgradeTest, KeepsEveryRowAndEndsAtTheCurrentSchema)
{
    const auto [fixture, version] = GetParam();
    QDir().mkpath(dataDir());
    ASSERT_EQ(writeFixture(mainPath(), fixture), version);
    ASSERT_EQ(writeFixture(tempPath(), "temp_v1.sql"), 1);
    auto provider = open();

    EXPECT_EQ(mainQuery(QStringLiteral("PRAGMA user_version")).front().begin()->second,
              ColumnValue(12));
    EXPECT_EQ(await(provider->run<std::map<QString, Columns>>(
                  DbKind::Main, [](Database &db) { return typedSchemaOf(db); })),
              kTypedMainSchema);
    EXPECT_EQ(await(provider->run<std::map<QString, Columns>>(
                  DbKind::Temp, [](Database &db) { return typedSchemaOf(db); })),
              kTypedTempSchema);
    EXPECT_EQ(tempQuery(QStringLiteral("SELECT * FROM draft")),
              (std::vector<ColumnMap> { { { "serverId", "alice" }, { "text", "see you" } } }));

    // Columns that came after the file's version are empty.
    auto since = [version](int added, ColumnValue value) {
        return version >= added ? value : ColumnValue();
    };
    const QByteArray avatar("\x89PNG\r\n\x1a\n\0\xff", 10);
    EXPECT_EQ(mainQuery(QStringLiteral("SELECT * FROM contacts WHERE serverId = 'alice'")),
              (std::vector<ColumnMap> { { { "serverId", "alice" },
                                          { "alias", "Alice" },
                                          { "type", "PERSON" },
                                          { "color", "4280391411" },
                                          { "avatar", avatar },
                                          { "lastActivityTime", 1600000000000 },
                                          { "options", "{\"isPined\":true}" },
                                          { "info", "{\"avatarId\":\"av-1\"}" },
                                          { "lastVisitTime", since(2, 1600000000300) },
                                          { "personalId", since(11, "p-alice") } } }));
    EXPECT_EQ(mainQuery(QStringLiteral("SELECT * FROM messages")),
              (std::vector<ColumnMap> { { { "id", "m1" },
                                          { "chatId", "alice" },
                                          { "sender", "alice" },
                                          { "parentId", nullptr },
                                          { "receiver", "me" },
                                          { "content", "hello" },
                                          { "createDate", 1600000000100 },
                                          { "type", "TEXT" },
                                          { "userTime", 1600000000200 },
                                          { "status", "READ" },
                                          { "isEdited", 0 },
                                          { "metadata", "{}" },
                                          { "expirationDate", since(7, 1700000000000) },
                                          { "isPinned", since(10, 1) } } }));
    const auto user = await(ServiceDAO().retrieveEntityMapById(QStringLiteral("user")));
    ASSERT_TRUE(user);
    EXPECT_EQ((*user)["serverId"], "me");
    EXPECT_EQ((*user)["privateKey"],
              "-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----\n");
    EXPECT_EQ(mainQuery(QStringLiteral("SELECT id, data FROM service WHERE id != 'user' "
                                       "ORDER BY id")),
              (std::vector<ColumnMap> { { { "id", "intros" }, { "data", "{}" } },
                                        { { "id", "migrations" }, { "data", "{}" } },
                                        { { "id", "stickers" }, { "data", "{}" } } }));
    EXPECT_EQ(mainQuery(QStringLiteral("SELECT id, channelId, header FROM posts")).size(),
              version >= 4 ? 1u : 0u);
    EXPECT_EQ(mainQuery(QStringLiteral("SELECT id, language, type FROM channels")),
              (version >= 3 ? std::vector<ColumnMap> { { { "id", "news" },
                                                         { "language", since(6, "en") },
                                                         { "type", since(9, "PUBLIC") } } }
                            : std::vector<ColumnMap> {}));

    // One meta contact: the file's own, or the one the upgrade adds.
    const auto meta = mainQuery(QStringLiteral("SELECT type, color, lastActivityTime FROM "
                                               "contacts WHERE serverId = 'channelMetaContact'"));
    ASSERT_EQ(meta.size(), 1u);
    EXPECT_EQ(meta[0].value(u"type"), ColumnValue("META"));
    EXPECT_EQ(meta[0].value(u"color"), ColumnValue("4290065516"));
    if (version >= 5) {
        EXPECT_EQ(meta[0].value(u"lastActivityTime"), ColumnValue(1500000000000));
    } else {
        EXPECT_GT(meta[0].value(u"lastActivityTime").integer(), 1500000000000);
    }

    // The rows still read as the program's own.
    ContactDAO contacts;
    const auto alice = await(contacts.findById(QStringLiteral("alice")));
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->alias, QStringLiteral("Alice"));
    EXPECT_EQ(
        await(contacts.getAvatars({ QStringLiteral("alice") })).value(QStringLiteral("alice")),
        avatar);
    EXPECT_FALSE(dbLog().contains(QStringLiteral("DB access error")));
}

INSTANTIATE_TEST_SUITE_P(
    HandWrittenFiles, OldFileUpgradeTest,
    ::testing::Values(OldFile { "main_v1.sql", 1 }, OldFile { "main_v4.sql", 4 },
                      OldFile { "main_v7.sql", 7 }, OldFile { "main_v11.sql", 11 }),
    [](const auto &info) { return "Version" + std::to_string(info.param.version); });

TEST_F(DbTest, ANewFileHasTheTypedSchema)
{
    auto provider = open();
    EXPECT_EQ(await(provider->run<std::map<QString, Columns>>(
                  DbKind::Main, [](Database &db) { return typedSchemaOf(db); })),
              kTypedMainSchema);
    EXPECT_EQ(await(provider->run<std::map<QString, Columns>>(
                  DbKind::Temp, [](Database &db) { return typedSchemaOf(db); })),
              kTypedTempSchema);
}

TEST_F(DbTest, UpgradeRunsOnlyTheMissingScripts)
{
    QDir().mkpath(dataDir());
    writeAtVersion(mainPath(), mainDbConfig(), 7);
    {
        auto db = Database::open(mainPath());
        db->exec(QStringLiteral("INSERT INTO messages (id, chatId) VALUES ('m1', 'c1')"));
    }
    open();
    EXPECT_EQ(mainQuery(QStringLiteral("SELECT id, chatId, isPinned FROM messages")),
              (std::vector<ColumnMap> {
                  { { "id", "m1" }, { "chatId", "c1" }, { "isPinned", nullptr } } }));
}

TEST_F(DbTest, FailedUpgradeKeepsTheOldFileAndReportsTheFailure)
{
    QDir().mkpath(dataDir());
    writeAtVersion(mainPath(), mainDbConfig(), 9);
    {
        // The column that script 9 adds is already there: the upgrade fails at its second step.
        auto db = Database::open(mainPath());
        db->exec(QStringLiteral("ALTER TABLE contacts ADD COLUMN personalId TEXT"));
    }
    EXPECT_THROW(await(DBProvider::init()), MigrationException);

    auto db = Database::open(mainPath());
    EXPECT_EQ(db->userVersion(), 9);
    // Script 8 ran before the failing one and is undone with it.
    const auto columns = db->query({ QStringLiteral("PRAGMA table_info(messages)"), {} });
    for (const ColumnMap &column : columns) {
        EXPECT_NE(column.value(u"name"), ColumnValue("isPinned"));
    }
    EXPECT_TRUE(QFileInfo::exists(mainPath() + QStringLiteral(".v9.bak")));
    EXPECT_TRUE(dbLog().contains(QStringLiteral("Migration of vantrelux_database.db from "
                                                "version 9 to 12 failed")));
}

TEST_F(DbTest, NewerDatabaseIsReportedAndLeftUntouched)
{
    QDir().mkpath(dataDir());
    writeAtVersion(mainPath(), mainDbConfig(), 12);
    Database::open(mainPath())->setUserVersion(13);

    EXPECT_THROW(await(DBProvider::init()), DatabaseVersionException);
    EXPECT_EQ(Database::open(mainPath())->userVersion(), 13);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The upgrade copies in the data directory, by name.
QStringList upgradeCopies(const QString &directory)
{
    return QDir(directory).entryList({ QStringLiteral("*.bak*") }, QDir::Files, QDir::Name);
}

TEST_F(DbTest, UnknownSchemaVersionsAreRefusedWithoutWritingToTheFile)
{
    QDir().mkpath(dataDir());
    struct Case
    {
        const char *name;
        bool temp;
        int label;
    };
    const Case cases[] = {
        { "main, -1", false, -1 },
        { "main, -5", false, -5 },
        { "main, lowest", false, std::numeric_limits<int>::min() },
        { "main, 13", false, 13 },
        { "main, highest", false, std::numeric_limits<int>::max() },
        { "temp, -1", true, -1 },
        { "temp, 3", true, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &path : QDir(dataDir()).entryList(QDir::Files))
            QFile::remove(QDir(dataDir()).filePath(path));
        if (c.temp)
            writeAtVersion(mainPath(), mainDbConfig(), 12);
        const QString path = c.temp ? tempPath() : mainPath();
        {
            // Rollback-journal mode: switching it to WAL would already write to the file.
            writeAtVersion(path, c.temp ? tempDbConfig() : mainDbConfig(), c.temp ? 2 : 12);
            auto db = Database::open(path);
            db->setUserVersion(c.label);
            db->query({ QStringLiteral("PRAGMA journal_mode=DELETE"), {} });
        }
        const QByteArray before = bytesOf(path);

        try {
            await(DBProvider::init());
            ADD_FAILURE() << "opened";
        } catch (const DatabaseVersionException &e) {
            EXPECT_EQ(e.file().path, path);
            EXPECT_EQ(e.file().fileVersion, c.label);
            EXPECT_EQ(e.file().knownVersion, c.temp ? 2 : 12);
        }
        EXPECT_EQ(bytesOf(path), before) << "the file is untouched";
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
        EXPECT_EQ(upgradeCopies(dataDir()), QStringList());
    }
}

// A file SQLite cannot read as a database is refused with its name, untouched, so the start can
// say which file it is and offer to put it aside.
TEST_F(DbTest, DamagedFilesAreRefusedByName)
{
    QDir().mkpath(dataDir());
    QByteArray good;
    {
        writeAtVersion(mainPath(), mainDbConfig(), 12);
        auto db = Database::open(mainPath());
        db->query({ QStringLiteral("PRAGMA journal_mode=DELETE"), {} });
        db->close();
        good = bytesOf(mainPath());
    }
    struct Case
    {
        const char *name;
        bool temp;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "main, no database", false, QByteArray(8192, 'x') },
        { "main, no header", false, QByteArray(100, '\0') + good.mid(100) },
        { "temp, no database", true, QByteArray(100, '\x01') },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &path : QDir(dataDir()).entryList(QDir::Files))
            QFile::remove(QDir(dataDir()).filePath(path));
        if (c.temp) {
            QFile main(mainPath());
            ASSERT_TRUE(main.open(QIODevice::WriteOnly));
            main.write(good);
        }
        const QString path = c.temp ? tempPath() : mainPath();
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        try {
            await(DBProvider::init());
            ADD_FAILURE() << "opened";
        } catch (const DatabaseDamagedException &e) {
            EXPECT_EQ(e.file().path, path);
            EXPECT_TRUE(e.damagedFile());
        }
        EXPECT_EQ(bytesOf(path), c.bytes) << "the file is untouched";
    }
}

// Putting the files aside moves each with its companions to a free name, so that the next open
// starts from new files and nothing of the old ones is played into them.
TEST_F(DbTest, DatabasesAreSetAsideWithTheirCompanions)
{
    QDir().mkpath(dataDir());
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(mainPath(), "main 1");
    write(mainPath() + QStringLiteral("-wal"), "wal 1");
    write(tempPath(), "temp 1");
    EXPECT_EQ(
        setDatabasesAside(dataDir()),
        (QStringList { mainPath() + QStringLiteral(".bak"), tempPath() + QStringLiteral(".bak") }));
    write(mainPath(), "main 2");
    write(mainPath() + QStringLiteral("-journal"), "journal 2");
    EXPECT_EQ(setDatabasesAside(dataDir()), QStringList { mainPath() + QStringLiteral(".2.bak") });
    EXPECT_EQ(setDatabasesAside(dataDir()), QStringList());

    const std::map<QString, QByteArray> expected = {
        { QStringLiteral("vantrelux_database.db.bak"), "main 1" },
        { QStringLiteral("vantrelux_database.db.bak-wal"), "wal 1" },
        { QStringLiteral("vantrelux_temp.db.bak"), "temp 1" },
        { QStringLiteral("vantrelux_database.db.2.bak"), "main 2" },
        { QStringLiteral("vantrelux_database.db.2.bak-journal"), "journal 2" },
    };
    std::map<QString, QByteArray> found;
    for (const QString &name : QDir(dataDir()).entryList(QDir::Files))
        found[name] = bytesOf(QDir(dataDir()).filePath(name));
    EXPECT_EQ(found, expected);

    // The next open starts from new files.
    auto provider = open();
    EXPECT_EQ(mainQuery(QStringLiteral("SELECT COUNT(*) AS n FROM contacts")).front(),
              (ColumnMap { { "n", 2 } }));
}

TEST_F(DbTest, FailedUpgradeTakesOneOwnerOnlyCopyAcrossStarts)
{
    QDir().mkpath(dataDir());
    writeAtVersion(mainPath(), mainDbConfig(), 9);
    {
        auto db = Database::open(mainPath());
        db->exec(QStringLiteral("ALTER TABLE contacts ADD COLUMN personalId TEXT"));
        db->exec(QStringLiteral("INSERT INTO service (id, data) VALUES ('user', '{\"k\":1}')"));
    }
    // A copy left by an upgrade from another version goes.
    QFile::copy(mainPath(), mainPath() + QStringLiteral(".v7.bak"));
    const QString copy = mainPath() + QStringLiteral(".v9.bak");
    QDateTime taken;
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        try {
            await(DBProvider::init());
            ADD_FAILURE() << "opened";
        } catch (const DatabaseUpgradeException &e) {
            EXPECT_EQ(e.file().path, mainPath());
            EXPECT_EQ(e.file().copyPath, copy);
            EXPECT_EQ(e.file().fileVersion, 9);
            EXPECT_FALSE(e.file().reason.isEmpty());
        }
        EXPECT_EQ(upgradeCopies(dataDir()), QStringList { QFileInfo(copy).fileName() });
        EXPECT_EQ(modeOf(copy), 0600);
        if (start == 1) {
            // Marks the copy, to see that later starts leave it as it is.
            taken = QDateTime::fromSecsSinceEpoch(1000000000);
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(taken, QFileDevice::FileModificationTime));
        }
        EXPECT_EQ(QFileInfo(copy).lastModified().toSecsSinceEpoch(), taken.toSecsSinceEpoch())
            << "taken at the first start only";
    }
    auto db = Database::open(copy, true);
    EXPECT_EQ(db->userVersion(), 9);
    EXPECT_EQ(db->query({ QStringLiteral("SELECT data FROM service WHERE id = 'user'"), {} }),
              (std::vector<ColumnMap> { { { "data", "{\"k\":1}" } } }));
}

TEST_F(DbTest, RestoreOrWipeRemovesTheUpgradeCopies)
{
    struct Case
    {
        const char *name;
        // The main file that the restore (or the wipe) leaves; none: no file.
        std::optional<int> restoredVersion;
        bool restoredFailsItsUpgrade;
    };
    const Case cases[] = {
        { "wiped", std::nullopt, false },
        { "restored at the current version", 12, false },
        { "restored from the copy's version, failing its upgrade", 9, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto provider = open();
        // Copies an earlier failed upgrade left, holding the old data.
        for (const QString &path :
             { mainPath() + QStringLiteral(".v9.bak"), tempPath() + QStringLiteral(".v1.bak") }) {
            QFile::remove(path);
            ASSERT_TRUE(QFile::copy(tempPath(), path));
        }
        await(provider->closeDb());
        for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
            QFile::remove(mainPath() + suffix);
        if (c.restoredVersion) {
            writeAtVersion(mainPath(), mainDbConfig(), *c.restoredVersion);
            auto db = Database::open(mainPath());
            db->exec(QStringLiteral("INSERT INTO service (id, data) VALUES ('user', 'restored')"));
            if (c.restoredFailsItsUpgrade)
                db->exec(QStringLiteral("ALTER TABLE contacts ADD COLUMN personalId TEXT"));
        }

        if (c.restoredFailsItsUpgrade) {
            EXPECT_THROW(await(provider->reinitDb()), DatabaseUpgradeException);
            // The only copy is the restored file's.
            ASSERT_EQ(upgradeCopies(dataDir()),
                      QStringList { QStringLiteral("vantrelux_database.db.v9.bak") });
            auto copy = Database::open(mainPath() + QStringLiteral(".v9.bak"), true);
            EXPECT_EQ(
                copy->query({ QStringLiteral("SELECT data FROM service WHERE id = 'user'"), {} }),
                (std::vector<ColumnMap> { { { "data", "restored" } } }));
        } else {
            await(provider->reinitDb());
            EXPECT_EQ(upgradeCopies(dataDir()), QStringList());
        }
        ServiceRegistry::instance().reset();
        _provider.reset();
        ServiceRegistry::instance().registerSingleton(_loggers);
        for (const QString &path : QDir(dataDir()).entryList(QDir::Files))
            QFile::remove(QDir(dataDir()).filePath(path));
    }
}

TEST_F(DbTest, TempDatabaseGainsTheBufferOnlyWhenMissing)
{
    QDir().mkpath(dataDir());
    struct Case
    {
        const char *name;
        bool bufferPresent;
    } cases[] = { { "without buffer", false }, { "with buffer", true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(tempPath());
        {
            auto db = Database::open(tempPath());
            db->exec(tempDbConfig().initializationScripts.front().sql);
            if (c.bufferPresent) {
                db->exec(QStringLiteral("CREATE TABLE messages_buffer (id TEXT PRIMARY KEY, "
                                        "legacy TEXT)"));
                db->exec(QStringLiteral("INSERT INTO messages_buffer VALUES ('a', 'b')"));
            }
            db->setUserVersion(1);
        }
        auto provider = open();
        const auto rows = tempQuery(QStringLiteral("SELECT * FROM messages_buffer"));
        EXPECT_EQ(rows.size(), c.bufferPresent ? 1u : 0u);
        EXPECT_EQ(tempQuery(QStringLiteral("PRAGMA user_version")).front().begin()->second,
                  ColumnValue(2));
        ServiceRegistry::instance().reset();
        _provider.reset();
        ServiceRegistry::instance().registerSingleton(_loggers);
    }
}

TEST_F(DbTest, FilesAreOwnerOnlyAndTheVersionFileIsRewritten)
{
    auto provider = open();
    for (const QString &path : { mainPath(), tempPath(), mainPath() + QStringLiteral("-wal") }) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(modeOf(path), 0600);
    }
    EXPECT_EQ(modeOf(dataDir()), 0700);
    EXPECT_EQ(mainQuery(QStringLiteral("PRAGMA journal_mode")).front().begin()->second,
              ColumnValue("wal"));

    QFile::remove(dataDir() + QStringLiteral("/db.version"));
    await(provider->reinitDb());
    EXPECT_EQ(readFile(dataDir() + QStringLiteral("/db.version")), QStringLiteral("12"));
}

TEST_F(DbTest, ReinitReopensInPlaceAndClosedHandlesFail)
{
    auto provider = open();
    await(provider->closeDb());
    EXPECT_THROW(mainQuery(QStringLiteral("SELECT 1")), DatabaseException);
    EXPECT_THROW(tempQuery(QStringLiteral("SELECT 1")), DatabaseException);

    await(provider->reinitDb());
    EXPECT_EQ(mainQuery(QStringLiteral("SELECT COUNT(*) AS n FROM contacts")).front(),
              (ColumnMap { { "n", 2 } }));
}

TEST(MigratorTest, RejectsWrongVersionRanges)
{
    Migrator migrator(mainDbConfig());
    auto db = Database::open(QDir::temp().filePath(QStringLiteral("vx_migrator_test.db")));
    struct Case
    {
        int from;
        int to;
        const char *message;
    } cases[] = {
        { 12, 12, "The newVersion(12) should always be greater than the oldVersion(12)." },
        { 5, 13, "New version (13) requires exact 12 migrations." },
        { 0, 12, "The oldVersion(0) should be at least 1." },
        { -1, 12, "The oldVersion(-1) should be at least 1." },
        { -5, 12, "The oldVersion(-5) should be at least 1." },
        { std::numeric_limits<int>::min(), 12,
          "The oldVersion(-2147483648) should be at least 1." },
    };
    for (const Case &c : cases) {
        try {
            migrator.executeMigration(*db, c.from, c.to);
            ADD_FAILURE() << "no failure for " << c.from << " -> " << c.to;
        } catch (const MigrationException &error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("Migration fails with \n") + QString::fromUtf8(c.message));
        }
    }
    db->close();
    QFile::remove(db->path());
}

} // namespace
} // namespace vx::test
