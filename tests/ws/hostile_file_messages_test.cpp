// File messages from a peer whose file names and ids are hostile ("../", absolute paths,
// control characters, 300-byte names) through the real processors, the media loaders and the
// chat's file states: every message is still stored and drawn, every download lands in the
// downloads folder under its sanitised name, and nothing is written anywhere else in the HOME.
#include "processor_fixture.h"

#include "context/download_manager.h"
#include "http/base/base_http_client.h"
#include "modules/service_registry.h"
#include "system/app_directories_paths.h"
#include "ui/connectors/downloading_file_state.h"
#include "ui/connectors/media_content_connectors.h"
#include "utils/received_file_names.h"

#include <QDirIterator>

namespace vx::test {
namespace {

// Each case runs from a file stored at the gateway, through a queued message that names it, to the
// stored row and the download. The verdict comes from comparing two listings of the HOME, taken
// before and after.
class HostileFileMessagesTest : public ProcessorTest
{
protected:
    // The base SetUp() runs first, as the paths, the context and the loggers used here come from
    // it. communicate() comes last, once the folders and the download manager are in place.
    void SetUp() override
    {
        ProcessorTest::SetUp();
        cache = home.path() + QStringLiteral("/cache");
        downloads = home.path() + QStringLiteral("/Downloads");
        // All the folders lie under the HOME, so files() sees whatever is written to them. The
        // avatars are inside the cache and count as cache files.
        const AppDirectoriesPaths paths { .downloadsPath = downloads,
                                          .databasePath = home.path() + QStringLiteral("/data"),
                                          .cachePath = cache,
                                          .avatarsPath
                                          = cache + QStringLiteral("/images/avatars") };
        paths.createDirectories();
        context->setSystemPaths(paths);
        // The media loaders' and the file views' downloads.
        downloadManager = std::make_shared<DownloadManager>(
            ServiceRegistry::instance().get<BaseHttpClient>(), loggers->getLogger(Module::COMMON));
        // The fixture keeps the registered instance, so the test can ask it about running
        // downloads and hand it to DownloadingFile.
        ServiceRegistry::instance().registerSingleton(downloadManager);
        communicate();
    }

    // Every file under the HOME, relative to it.
    QStringList files() const
    {
        // Hidden files are included because a name such as ".profile" would otherwise go
        // unnoticed. The iterator promises no order, hence the sort.
        QStringList found;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(home.path()).relativeFilePath(it.next());
        found.sort();
        return found;
    }

    // The gateway's copy is named "stored" whatever the case, so the hostile name reaches the
    // client only through the message's metadata.
    void storeFile(const QString &id, const QString &type, QByteArray bytes)
    {
        gateway::GatewayModel::StoredFile file;
        file.id = id;
        file.name = QStringLiteral("stored");
        file.mediaType = type;
        file.bytes = std::move(bytes);
        file.thumbnail = QByteArray("thumbnail bytes");
        gateway.model().storeFile(std::move(file));
    }

    QString cache;
    QString downloads;
    std::shared_ptr<DownloadManager> downloadManager;
};

TEST_F(HostileFileMessagesTest, NamesAndIdsNeverLeaveTheProgramsFolders)
{
    // Taken after SetUp(), so files made by the setup do not count as new.
    const QStringList before = files();
    // 300 characters and ".txt" make 304, more than the 255 bytes that common file systems allow
    // for one name.
    const QString longName = QString(300, QLatin1Char('x')) + QStringLiteral(".txt");
    // Names and ids are tried apart: the five FILE entries pair plain ids with hostile names, and
    // the next two pair hostile ids with plain names. The voice note has a plain id, so its cache
    // file can show that the loaders work.
    const struct
    {
        QString id;
        QString name;
        const char *type;
    } media[] = {
        { QStringLiteral("f-dots"), QStringLiteral("../../../../.profile"), "FILE" },
        { QStringLiteral("f-abs"), QStringLiteral("/etc/cron.d/job"), "FILE" },
        { QStringLiteral("f-ctl"), QStringLiteral("a\r\nb\x1b[2J.txt"), "FILE" },
        { QStringLiteral("f-long"), longName, "FILE" },
        { QStringLiteral("f-win"), QStringLiteral("..\\..\\AppData\\run.bat"), "FILE" },
        // Ids name cache files: hostile ones name none.
        { QStringLiteral("../../escape"), QStringLiteral("picture.jpg"), "IMAGE" },
        { QStringLiteral("/tmp/abs"), QStringLiteral("clip.mp4"), "VIDEO" },
        { QStringLiteral("v-ok"), QStringLiteral("../voice.m4a"), "VOICE" },
    };
    // ids[i] belongs to media[i]; the checks below rely on the two keeping the same order.
    QStringList ids;
    for (const auto &m : media) {
        storeFile(m.id, QString::fromLatin1(m.type), "content of " + m.id.toUtf8());
        Json message = common(QStringLiteral("a file"));
        message["type"] = "FILE_MESSAGE";
        message["metadata"]["mediaFiles"] = Json::array({ Json { { "id", m.id.toStdString() },
                                                                 { "name", m.name.toStdString() },
                                                                 { "mediaType", m.type } } });
        const QString id = queue(std::move(message));
        ids << id;
    }
    // An empty queue does not mean that the downloads have ended, so two more waits follow.
    ASSERT_TRUE(settle([&] { return queuedForMe() == 0; }));
    idle();
    const std::shared_ptr<DownloadManager> downloadsOf = downloadManager;
    // The media loaders ran: the harmless voice note is in the cache.
    EXPECT_TRUE(settle([&] {
        return QFileInfo::exists(cache + QStringLiteral("/audio/v-ok.m4a"));
    })) << files().join(QLatin1Char('\n')).toStdString();
    // A download still running could write its file after the final listing, so all of them must
    // have ended first.
    EXPECT_TRUE(settle([&] {
        return std::none_of(std::begin(media), std::end(media),
                            [&](const auto &m) { return downloadsOf->isDownloadInProgress(m.id); });
    }));
    QStringList expectedDownloads;
    for (int i = 0; i < int(ids.size()); ++i) {
        SCOPED_TRACE(media[i].name.toStdString());
        const std::optional<MessageDO> row = stored(ids[i]);
        // The row is dereferenced below, so a missing one has to stop the test.
        ASSERT_TRUE(row) << "the message is stored";
        MessageMediaContent content;
        content.setDownloadsDirectory(downloads);
        content.setMetadata(row->metadata());
        ASSERT_EQ(content.files().size(), 1) << "its file is still listed";
        const QVariantMap file = content.files().first().toMap();
        EXPECT_FALSE(file.value("name").toString().contains(QLatin1Char('/')));
        EXPECT_TRUE(file.value("ownPath").toString().isEmpty());
        // Only FILE entries are downloaded by a tap here, which makes five expected downloads.
        if (QString::fromLatin1(media[i].type) != QLatin1String("FILE"))
            continue;
        DownloadingFile state;
        state.setDownloadManager(downloadsOf);
        state.setDirectory(downloads);
        state.setFileId(file.value("fileId").toString());
        // The raw name from the message is passed, not the one already processed by
        // MessageMediaContent, so DownloadingFile has to deal with the hostile text itself.
        state.setName(media[i].name);
        state.tap();
        // Failure ends the wait too, so a failed download is reported with its reason instead of
        // as a timeout.
        ASSERT_TRUE(settle([&] {
            return state.status() == DownloadStatus::complete
                || state.status() == DownloadStatus::failed;
        }));
        EXPECT_EQ(state.status(), DownloadStatus::complete) << state.failure().toStdString();
        // The expected name comes from receivedFileName() itself, so this checks that the download
        // uses that name, not what the function makes of it.
        expectedDownloads << QStringLiteral("Downloads/") + receivedFileName(media[i].name);
    }

    // What is new in the HOME: the downloads, the cache's files of the harmless ids, logs and
    // the databases' companions.
    QStringList added;
    // Logs are skipped by suffix, but databases by ".db" anywhere in the path, which also covers
    // companions with something after it, such as "x.db-wal".
    for (const QString &path : files())
        if (!before.contains(path) && !path.endsWith(QLatin1String(".log"))
            && !path.contains(QLatin1String(".db")))
            added << path;
    QStringList outside;
    for (const QString &path : added)
        if (!path.startsWith(QLatin1String("Downloads/"))
            && !path.startsWith(QLatin1String("cache/")))
            outside << path;
    EXPECT_TRUE(outside.isEmpty()) << outside.join(QLatin1Char('\n')).toStdString();
    for (const QString &path : added) {
        if (path.startsWith(QLatin1String("cache/"))) {
            // These are the tails of the ids "../../escape" and "/tmp/abs", so even a flattened
            // form of them in the cache fails. The id "f-abs" would match as well if its file were
            // cached.
            EXPECT_FALSE(path.contains(QLatin1String("escape"))
                         || path.contains(QLatin1String("abs")))
                << path.toStdString();
        }
    }
    QStringList inDownloads;
    for (const QString &path : added)
        if (path.startsWith(QLatin1String("Downloads/")))
            inDownloads << path;
    // files() is sorted and the filtering keeps its order, so the expected names, gathered in
    // table order, are sorted to match. Equality then also catches a missing download or a
    // leftover file.
    expectedDownloads.sort();
    EXPECT_EQ(inDownloads, expectedDownloads);
}

} // namespace
} // namespace vx::test
