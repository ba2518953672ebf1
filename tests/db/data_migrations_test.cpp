/*
 * Runs the data migrations against a temporary home with a real database and real files, then
 * checks the files, rows and marks they leave behind. The marks live in the "migrations" service
 * entry as a map from step key to boolean: true means done, while false or an absent key makes the
 * step run at the next processMigrations(). Tests seed an old state, run the migrator once or
 * twice and compare what is left. The last test covers the move of a database from an older
 * location; it opens no database and so has a fixture of its own.
 */
#include "db_fixture.h"

#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "db/data_migrations.h"

#include <QFileInfo>

namespace vx::test {
namespace {

class DataMigrationsTest : public DbTest
{
protected:
    void SetUp() override
    {
        // The base set-up empties the service registry, so it has to come before open(), which
        // registers the provider there.
        DbTest::SetUp();
        open();
        // Downloads and cache are separate trees, so a check on both shows whether a step copied a
        // file, moved it or left it alone.
        _paths.downloadsPath = _home.path() + QStringLiteral("/Downloads/Vantrelux");
        _paths.databasePath = dataDir();
        _paths.cachePath = dataDir() + QStringLiteral("/cache");
        _paths.avatarsPath = _paths.cachePath + QStringLiteral("/images/avatars");
        _paths.createDirectories();
    }
    // Reads the marks from the database at each call. The result is dereferenced unchecked, so
    // something must have written the entry before.
    Json migrations()
    {
        return *await(ServiceDAO().retrieveEntityMapById(QStringLiteral("migrations")));
    }
    // Creates missing parent folders and replaces the content of an existing file. A failed open
    // ends only this helper: the test is marked as failed, but the caller carries on.
    static void touch(const QString &path, const QByteArray &content = "x")
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Each call builds a new migrator, so a second run can depend only on the stored marks and not
    // on state left in an object.
    DataMigrations migrator() { return DataMigrations(ServiceDAO(), _paths); }

    AppDirectoriesPaths _paths;
};

TEST_F(DataMigrationsTest, ANewAccountSkipsEveryStep)
{
    await(migrator().skipMigrations());
    // The expectation is built from keys(), so a step added there is covered without a change
    // here.
    Json expected = Json::object();
    for (const QString &key : DataMigrations::keys()) {
        expected[key.toStdString()] = true;
    }
    EXPECT_EQ(migrations(), expected);

    // Step "11d" would move this file into the cache. It stays in place because its mark is
    // already true.
    touch(_paths.downloadsPath + QStringLiteral("/audio/voice.m4a"));
    await(migrator().processMigrations());
    EXPECT_TRUE(QFileInfo::exists(_paths.downloadsPath + QStringLiteral("/audio/voice.m4a")));
}

TEST_F(DataMigrationsTest, PendingAndFailedStepsRunAgain)
{
    // One step is stored as done and one as failed. Keys missing here, such as "8d" and "11d",
    // count as pending and run too.
    await(ServiceDAO().updateFields(QStringLiteral("migrations"),
                                    { { "6", true }, { "10d", false } }));
    touch(_paths.downloadsPath + QStringLiteral("/images/photo.jpg"), "photo");
    touch(_paths.downloadsPath + QStringLiteral("/images/avatars/old.jpg"));
    // No "audio" folder in the downloads: step "11d" fails and stays pending.
    await(migrator().processMigrations());

    // One failing step does not spoil the run: "11d" is stored as false and logged, while "10d"
    // and "8d" still end as true.
    const Json marks = migrations();
    EXPECT_EQ(marks["10d"], true);
    EXPECT_EQ(marks["11d"], false);
    EXPECT_EQ(marks["8d"], true);
    // Photos are copied, so the bytes appear in the cache and the download remains. The avatars
    // folder, in contrast, disappears from the downloads.
    QFile copied(_paths.cachePath + QStringLiteral("/images/photo.jpg"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("photo"));
    EXPECT_TRUE(QFileInfo::exists(_paths.downloadsPath + QStringLiteral("/images/photo.jpg")));
    EXPECT_FALSE(QFileInfo::exists(_paths.downloadsPath + QStringLiteral("/images/avatars")));
    EXPECT_TRUE(dbLog().contains(QStringLiteral("Data migration 11d failed")));

    // With the folder now present the retry succeeds. The voice file is moved rather than copied,
    // hence the check that the download is gone.
    touch(_paths.downloadsPath + QStringLiteral("/audio/voice.m4a"));
    await(migrator().processMigrations());
    EXPECT_EQ(migrations()["11d"], true);
    EXPECT_TRUE(QFileInfo::exists(_paths.cachePath + QStringLiteral("/audio/voice.m4a")));
    EXPECT_FALSE(QFileInfo::exists(_paths.downloadsPath + QStringLiteral("/audio/voice.m4a")));
}

TEST_F(DataMigrationsTest, RowStepsRepairMessagesContactsAndSettings)
{
    MessageDAO messages;
    // All three rows sit in "chat" but name "me" as receiver; the run must put the chat id there.
    // IMAGE and VIDEO both become MEDIA, TEXT keeps its type.
    for (const auto &[id, type] :
         { std::pair { "i", MessageType::IMAGE }, std::pair { "v", MessageType::VIDEO },
           std::pair { "t", MessageType::TEXT } }) {
        MessageDO message(QStringLiteral("chat"), QString(), QDateTime::fromMSecsSinceEpoch(1),
                          QString::fromLatin1(id), QStringLiteral("{}"), MessageStatus::READ, type);
        message.sender = QStringLiteral("me");
        message.receiver = QStringLiteral("me");
        await(messages.insert(message));
    }
    ContactDAO contacts;
    // A null or absent avatarId is replaced by a new one and an existing id is kept. The
    // "vantrelux" contact keeps its empty object although it has no avatarId either.
    struct Avatar
    {
        const char *id;
        std::optional<QString> info;
        bool expectNewId;
    } avatars[] = {
        { "nullId", QStringLiteral("{\"avatarId\":null}"), true },
        { "noId", QStringLiteral("{\"members\":[]}"), true },
        { "hasId", QStringLiteral("{\"avatarId\":\"server\"}"), false },
        { "vantrelux", QStringLiteral("{}"), false },
    };
    for (const Avatar &a : avatars) {
        // Every contact gets the same image bytes, so the results can differ only through the id
        // and the info text.
        await(contacts.insertMap(
            { { "serverId", a.id }, { "avatar", QByteArray("img") }, { "info", *a.info } }));
    }
    await(ServiceDAO().updateFields(QStringLiteral("settings"),
                                    { { "useInAppCamera", true }, { "theme", 1 } }));
    // The avatar file null.jpg is to be deleted. The thumbnails must end in ".jpg" whether they
    // had another extension or none.
    touch(_paths.avatarsPath + QStringLiteral("/null.jpg"));
    touch(_paths.cachePath + QStringLiteral("/images/thumb/abc.png"));
    touch(_paths.cachePath + QStringLiteral("/video/thumb/abc"));

    await(migrator().processMigrations());

    EXPECT_EQ(mainQuery(QStringLiteral("SELECT id, type, receiver FROM messages ORDER BY id")),
              (std::vector<ColumnMap> {
                  { { "id", "i" }, { "type", "MEDIA" }, { "receiver", "chat" } },
                  { { "id", "t" }, { "type", "TEXT" }, { "receiver", "chat" } },
                  { { "id", "v" }, { "type", "MEDIA" }, { "receiver", "chat" } } }));
    for (const Avatar &a : avatars) {
        SCOPED_TRACE(a.id);
        const auto info = await(contacts.findById(QString::fromLatin1(a.id)))->info;
        if (a.expectNewId) {
            const Json decoded = json::parse(*info);
            ASSERT_TRUE(decoded["avatarId"].is_string());
            // The value of a new id is not known beforehand, so only its type and length are
            // checked.
            EXPECT_EQ(decoded["avatarId"].get<std::string>().size(), 36u);
        } else {
            // An untouched contact keeps its exact text, not merely equivalent JSON.
            EXPECT_EQ(info, a.info);
        }
    }
    // Comparing the whole map shows that useInAppCamera is gone and that the unrelated theme
    // survived.
    EXPECT_EQ(*await(ServiceDAO().retrieveEntityMapById(QStringLiteral("settings"))),
              (Json { { "theme", 1 } }));
    EXPECT_FALSE(QFileInfo::exists(_paths.avatarsPath + QStringLiteral("/null.jpg")));
    EXPECT_TRUE(QFileInfo::exists(_paths.cachePath + QStringLiteral("/images/thumb/abc.jpg")));
    EXPECT_TRUE(QFileInfo::exists(_paths.cachePath + QStringLiteral("/video/thumb/abc.jpg")));
}

// A thumbnail whose ".jpg" name is already taken keeps the existing file, so the step completes
// and is never run again.
TEST_F(DataMigrationsTest, LegacyThumbnailsEndAsJpgAlsoWhenTheNameIsTaken)
{
    const QString images = _paths.cachePath + QStringLiteral("/images/thumb/");
    const QString video = _paths.cachePath + QStringLiteral("/video/thumb/");
    struct File
    {
        QString path;
        QByteArray content;
    };
    // Each file has its own content, so the survivor of a name clash can be told apart. Only
    // free.png has no rival and is expected to keep its bytes under the new name.
    const File before[] = {
        { images + QStringLiteral("free.png"), "free" },
        { images + QStringLiteral("taken.png"), "png copy" },
        { images + QStringLiteral("taken.jpg"), "kept" },
        { images + QStringLiteral("bare"), "bare copy" },
        { images + QStringLiteral("bare.jpg"), "bare kept" },
        { video + QStringLiteral("clip.webp"), "webp copy" },
        { video + QStringLiteral("clip.jpg"), "clip kept" },
    };
    for (const File &file : before) {
        touch(file.path, file.content);
    }
    const File after[] = {
        { images + QStringLiteral("bare.jpg"), "bare kept" },
        { images + QStringLiteral("free.jpg"), "free" },
        { images + QStringLiteral("taken.jpg"), "kept" },
        { video + QStringLiteral("clip.jpg"), "clip kept" },
    };

    await(migrator().processMigrations());

    EXPECT_EQ(migrations()["legacyMedia"], true);
    EXPECT_FALSE(dbLog().contains(QStringLiteral("Data migration legacyMedia failed")));
    // Names are sorted within each folder and the folders are joined afterwards, so clip.jpg comes
    // last. The exact list also proves that the losing copies are deleted: seven files become
    // four.
    QStringList files = QDir(images).entryList(QDir::Files, QDir::Name);
    files += QDir(video).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList { "bare.jpg", "free.jpg", "taken.jpg", "clip.jpg" }));
    for (const File &file : after) {
        QFile read(file.path);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly)) << file.path.toStdString();
        EXPECT_EQ(read.readAll(), file.content) << file.path.toStdString();
    }
}

// HOME lies three levels below the temporary directory, so the older location is inside it.
class SnapMoveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString nested = _home.path() + QStringLiteral("/a/b/c");
        QDir().mkpath(nested);
        qputenv("HOME", QFile::encodeName(nested));
        // With the temporary directory as T, HOME is T/a/b/c, the data directory T/a/b/c/Vantrelux
        // and the older location T/Vantrelux.
        _dataDir = nested + QStringLiteral("/Vantrelux");
        _oldDir = _home.path() + QStringLiteral("/Vantrelux");
    }
    void writeOld(const QString &name)
    {
        QDir().mkpath(_oldDir);
        QFile file(_oldDir + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
    bool inData(const char *name) const
    {
        return QFileInfo::exists(_dataDir + QLatin1Char('/') + QString::fromLatin1(name));
    }

    TempHome _home;
    QString _dataDir;
    QString _oldDir;
};

TEST_F(SnapMoveTest, MovesOnlyForASnapInstallWithoutADatabase)
{
    writeOld(QStringLiteral("vantrelux_database.db"));
    writeOld(QStringLiteral("vantrelux_database.db-wal"));
    writeOld(QStringLiteral("db.version"));

    // The first path contains "/snap" only as the start of "/snapshots", so a plain search for
    // that text would wrongly match. It also has to run first: it leaves the old files in place
    // for the second case to move.
    struct Case
    {
        const char *executable;
        bool moves;
    } cases[]
        = { { "/usr/lib/snapshots/vantrelux", false }, { "/snap/vantrelux/12/bin/app", true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.executable);
        await(DataMigrations::moveClassicDBToSnap(QString::fromLatin1(c.executable)));
        EXPECT_EQ(inData("vantrelux_database.db"), c.moves);
        EXPECT_EQ(inData("vantrelux_database.db-wal"), c.moves);
        EXPECT_EQ(inData("db.version"), c.moves);
        // No temp database exists at the older location yet; its absence must not keep the other
        // files from moving.
        EXPECT_FALSE(inData("vantrelux_temp.db"));
    }

    // A data directory that already holds the database takes nothing.
    writeOld(QStringLiteral("vantrelux_temp.db"));
    await(DataMigrations::moveClassicDBToSnap(QStringLiteral("/snap/vantrelux/12/bin/app")));
    EXPECT_FALSE(inData("vantrelux_temp.db"));
}

} // namespace
} // namespace vx::test
