// The media grid's tiles: reloads of missing thumbnails (one queued per message), existence
// checks of files (not just sent, not checked within the hour), and media the service no longer
// holds: marked expired, the tile gone, the viewer still listing it.
#include "fake_clock.h"
#include "test_util.h"

#include "app_context/app_context_holder.h"
#include "context/contact_functions.h"
#include "context/download_manager.h"
#include "modules/service_registry.h"
#include "system/logger.h"
#include "ui/connectors/media_grid.h"
#include "ui/connectors/media_grid_state.h"
#include "utils/async_event.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vx::test {
namespace {

// Builds a read message with a single media file whose id comes from the message's, so "p" carries
// "p-file". Keys in extra land at the top level of the metadata, beside mediaFiles; a mediaFiles
// key in extra would be overwritten.
MessageState mediaMessage(const QString &id, MessageType type, const QDateTime &created,
                          Json extra = Json::object())
{
    MessageState m;
    m.id = id;
    m.chatId = QStringLiteral("chat");
    m.type = type;
    m.status = MessageStatus::READ;
    m.createDate = created;
    Json metadata = std::move(extra);
    const char *mediaType = type == MessageType::FILE ? "FILE" : "IMAGE";
    metadata["mediaFiles"] = Json::array({ Json { { "id", (id + "-file").toStdString() },
                                                  { "name", "x.jpg" },
                                                  { "mediaType", mediaType } } });
    m.metadata = QString::fromStdString(metadata.dump());
    return m;
}

// Gives each test a fake clock, an empty temporary home and a loader that never finishes by
// itself. The grid's callbacks only write into the lists below, so a test reads them to see what
// the grid asked for.
class MediaGridTest : public ::testing::Test
{
protected:
    // The clock is installed first, so that whatever is built afterwards already reads the fake
    // time. The cache path lies in the fresh temporary home, so no thumbnail exists until a test
    // writes one.
    MediaGridTest()
    {
        Clock::setInstance(&clock);
        context = std::make_shared<AppContextHolder>(
            Version(QStringLiteral("3.2.1")), QStringLiteral("1"), QStringLiteral("vantrelux"),
            QStringLiteral("device-1"));
        context->setSystemPaths(AppDirectoriesPaths { .downloadsPath = home.filePath("d"),
                                                      .databasePath = home.filePath("data"),
                                                      .cachePath = home.filePath("cache"),
                                                      .avatarsPath = home.filePath("a") });
        ServiceRegistry::instance().registerSingleton(context);
        downloads = std::make_shared<DownloadManager>(
            nullptr, std::make_shared<Logger>(Module::COMMON, home.filePath("common.log"), 0));
    }
    ~MediaGridTest() override
    {
        // Loads still waiting on the event are let go and given a turn of the event loop while the
        // fixture's members exist, since they hold a pointer to it. The clock is unset last,
        // before the member it points to is destroyed.
        release->complete();
        QCoreApplication::processEvents();
        ServiceRegistry::instance().reset();
        Clock::setInstance(nullptr);
    }

    MediaGridState::Params params(QList<MediaItem> items)
    {
        return MediaGridState::Params {
            .items = std::move(items),
            .mediaLoader = [this](MessageState message, std::function<void()>,
                                  std::function<void()> onNotFound) -> QCoro::Task<> {
                // The coroutine is a static function taking the fixture as a parameter, because
                // parameters are kept in the coroutine's frame. Captures of a lambda coroutine
                // live in the lambda object, which may be gone when the coroutine resumes.
                return load(this, std::move(message), std::move(onNotFound));
            },
            .itemRemoved = [this](const MessageState &m) { removed << m.id; },
            .messageActions = {},
            .downloads = downloads,
            .markExpired = [this](const MessageState &m) { expired << m.id; },
            .rebuild = [this] { ++rebuilds; },
        };
    }
    // Records the request, keeps the not-found callback for the test to call by hand, then waits
    // on the shared event. The load therefore counts as running for the whole test, unless the
    // test completes the event.
    static QCoro::Task<> load(MediaGridTest *test, MessageState message,
                              std::function<void()> onNotFound)
    {
        test->loads << message.id;
        test->notFound.insert(message.id, std::move(onNotFound));
        co_await *test->release;
    }

    FakeClock clock { QDateTime::fromMSecsSinceEpoch(1'800'000'000'000) };
    QTemporaryDir home;
    std::shared_ptr<AppContextHolder> context;
    std::shared_ptr<DownloadManager> downloads;
    std::shared_ptr<AsyncEvent> release = std::make_shared<AsyncEvent>();
    QStringList loads;
    // Keyed by message id, so a second load of the same message would replace the callback kept
    // from the first.
    QHash<QString, std::function<void()>> notFound;
    QStringList removed;
    QStringList expired;
    int rebuilds = 0;
};

TEST_F(MediaGridTest, AMissingThumbnailIsReloadedOncePerMessage)
{
    const MessageState picture = mediaMessage("p", MessageType::MEDIA, clock.now().addSecs(-60));
    MediaGridState grid(params({ MediaItem { .message = picture } }));
    // The cache is empty, so the picture has no thumbnail to show and taps are refused.
    EXPECT_FALSE(MediaGridState::reactsToTaps(picture)) << "ignores taps until reloaded";
    grid.handleVisibilityChanges(picture, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(loads.isEmpty()) << "a hidden tile loads nothing";
    grid.handleVisibilityChanges(picture, 0.5);
    QCoreApplication::processEvents();
    // The load started by 0.5 is still waiting on the event here, so becoming fully visible and
    // then mostly hidden must not queue another for "p".
    grid.handleVisibilityChanges(picture, 1);
    grid.handleVisibilityChanges(picture, 0.2);
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, QStringList { "p" }) << "in and out while queued adds no task";
}

TEST_F(MediaGridTest, FilesAreCheckedWhenNotJustSentAndNotWithinTheHour)
{
    const QDateTime now = clock.now();
    MessageState pending = mediaMessage("pending", MessageType::FILE, now.addSecs(-60));
    pending.status = MessageStatus::PENDING;
    // Each case isolates one reason. "new" is already read, so only its age of 500 ms holds the
    // check back; "pending" is 60 s old, so only its status does. A last check 600 s ago lies
    // within the hour, while 3700 s is 100 s past it.
    const struct
    {
        MessageState message;
        bool checked;
    } cases[] = {
        { mediaMessage("new", MessageType::FILE, now.addMSecs(-500)), false },
        { pending, false },
        { mediaMessage("old", MessageType::FILE, now.addSecs(-60)), true },
        { mediaMessage("recent", MessageType::FILE, now.addSecs(-60),
                       { { "lastExistenceCheck", now.addSecs(-600).toMSecsSinceEpoch() } }),
          false },
        { mediaMessage("stale", MessageType::FILE, now.addSecs(-60),
                       { { "lastExistenceCheck", now.addSecs(-3700).toMSecsSinceEpoch() } }),
          true },
        { mediaMessage("gone", MessageType::FILE, now.addSecs(-60),
                       { { "isContentExpired", true } }),
          false },
    };
    for (const auto &c : cases) {
        loads.clear();
        // A new grid for each case keeps queued or running loads of the previous one from
        // influencing the result.
        MediaGridState grid(params({ MediaItem { .message = c.message } }));
        grid.handleVisibilityChanges(c.message, 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(!loads.isEmpty(), c.checked) << c.message.id.toStdString();
    }
    // The age limit lies somewhere above 0 s and below 2 s; the "new" case above also places 500
    // ms under it.
    EXPECT_FALSE(MediaGridState::isNotJustSent(mediaMessage("x", MessageType::FILE, now), now));
    EXPECT_TRUE(
        MediaGridState::isNotJustSent(mediaMessage("x", MessageType::FILE, now.addSecs(-2)), now));
}

TEST_F(MediaGridTest, MediaNotFoundIsMarkedExpiredAndItsTileGoes)
{
    const MessageState one = mediaMessage("one", MessageType::FILE, clock.now().addSecs(-60));
    const MessageState two = mediaMessage("two", MessageType::FILE, clock.now().addSecs(-60));
    MediaGridState grid(params(
        { MediaItem { .mediaFile = { .id = "one-file", .name = "x.jpg" }, .message = one },
          MediaItem { .mediaFile = { .id = "two-file", .name = "y.jpg" }, .message = two } }));
    grid.handleVisibilityChanges(one, 1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(notFound.contains("one"));
    // The second call reports the same loss again. It must change nothing, which the single
    // entries in expired and removed and the one rebuild confirm below.
    notFound.value("one")();
    notFound.value("one")();
    EXPECT_EQ(grid.shownItems().size(), 1);
    EXPECT_EQ(grid.shownItems().first().message.id, QStringLiteral("two"));
    EXPECT_EQ(expired, QStringList { "one" }) << "marked once";
    EXPECT_EQ(removed, QStringList { "one" });
    EXPECT_EQ(rebuilds, 1);
    // The argument is the id of the media to open, and the list comes from all items given to the
    // grid, not from shownItems(), which is down to one.
    const QVariantList files = grid.viewerParams("two-file").value("mediaFiles").toList();
    EXPECT_EQ(files.size(), 2) << "the viewer still lists the hidden item";

    // A callback that comes after the grid has gone is dropped.
    const MessageState three = mediaMessage("three", MessageType::FILE, clock.now().addSecs(-60));
    {
        // The inner scope destroys the grid while its callback lives on in notFound, so the
        // callback has to notice that its grid is gone before touching it.
        MediaGridState gone(params({ MediaItem { .message = three } }));
        gone.handleVisibilityChanges(three, 1);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(notFound.contains("three"));
    notFound.value("three")();
    EXPECT_EQ(expired, QStringList { "one" });
}

// The tiles of the grid's view: a thumbnail once cached, a video's length or its play badge,
// taps only while nothing needs reloading, and tiles that go by row changes.
TEST_F(MediaGridTest, TheTilesFollowTheCacheAndATapOpensTheViewerOnEveryItem)
{
    // Unlike mediaMessage, this sets the file id apart from the message id, because the cache is
    // looked up by file id while loads and removals go by message id. The duration is stored in
    // microseconds: 125 s becomes 125000000.
    const auto message = [this](const char *id, const char *fileId, MediaType type,
                                std::optional<std::chrono::microseconds> duration) {
        MessageState m
            = mediaMessage(QString::fromLatin1(id), MessageType::MEDIA, clock.now().addSecs(-60));
        Json file { { "id", fileId },
                    { "name", type == MediaType::VIDEO ? "clip.mp4" : "pic.png" },
                    { "mediaType", type == MediaType::VIDEO ? "VIDEO" : "IMAGE" } };
        if (duration)
            file["duration"] = duration->count();
        m.metadata
            = QString::fromStdString(Json { { "mediaFiles", Json::array({ file }) } }.dump());
        return m;
    };
    // Writes a one-byte file, which is enough because the tiles only need the thumbnail to exist.
    // The name is the media id with an extension, not the name in the metadata.
    const auto cache = [this](const QString &folder, const QString &name) {
        QDir().mkpath(home.filePath(QStringLiteral("cache/") + folder));
        QFile file(home.filePath(QStringLiteral("cache/") + folder + QLatin1Char('/') + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    };
    cache(QStringLiteral("images/thumb"), QStringLiteral("pic1.png"));
    QList<MediaItem> items;
    for (const MessageState &m :
         { message("m1", "pic1", MediaType::IMAGE, std::nullopt),
           message("m2", "vid1", MediaType::VIDEO, std::chrono::seconds(125)),
           message("m3", "vid2", MediaType::VIDEO, std::nullopt) })
        items << mediaItemOf(retrieveMediaFilesFromMessage(m)->first(), m);

    QList<QVariantMap> opened;
    MediaGridTiles grid({ .mediaLoader = params({}).mediaLoader,
                          .itemRemoved = [this](const MessageState &m) { removed << m.id; },
                          .downloads = downloads,
                          .markExpired = [this](const MessageState &m) { expired << m.id; },
                          .openViewer =
                              [&opened](QVariantMap p) {
                                  opened << p;
                              } });
    // The tester is attached before setItems, so the insertion of rows is checked as well as their
    // later change and removal; a signal that breaks the model's rules aborts the test.
    QAbstractItemModelTester tester(qobject_cast<QAbstractItemModel *>(grid.tilesObject()),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid.setItems(items);
    // Flattens each row into id, thumbnail, kind and tap state. For vid1, 125 s reads as 02:05,
    // and with no cached thumbnail it gives "vid1 - 02:05 waits"; a video of unknown length shows
    // "play" instead.
    const auto tiles = [&grid] {
        QStringList shown;
        for (const MediaGridTile &tile : grid.model().rows())
            shown << QStringLiteral("%1 %2 %3 %4")
                         .arg(tile.mediaId, tile.thumbnail.isEmpty() ? "-" : "cached",
                              tile.video ? (tile.duration.isEmpty() ? "play" : tile.duration)
                                         : "still",
                              tile.tappable ? "taps" : "waits");
        return shown;
    };
    EXPECT_EQ(
        tiles(),
        (QStringList { "pic1 cached still taps", "vid1 - 02:05 waits", "vid2 - play waits" }));

    grid.open(1);
    EXPECT_TRUE(opened.isEmpty()) << "a tile waiting for its media ignores taps";
    grid.open(0);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].value("initialMediaId").toString(), QStringLiteral("pic1"));
    EXPECT_EQ(opened[0].value("mediaFiles").toList().size(), 3);

    // The reload wrote a thumbnail: the tile shows it and takes taps.
    cache(QStringLiteral("video/thumb"), QStringLiteral("vid1.jpg"));
    // The helper only wrote to disk, so the grid has to be told to look at the cache again. A
    // video's thumbnail is a .jpg in its own folder, although the clip is an .mp4.
    grid.refresh();
    EXPECT_EQ(tiles()[1], QStringLiteral("vid1 cached 02:05 taps"));

    // The service no longer holds the other video: its tile goes, marked once.
    grid.tileShown(2, 1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(notFound.contains("m3"));
    notFound.value("m3")();
    EXPECT_EQ(grid.count(), 2);
    EXPECT_EQ(expired, QStringList { "m3" });
    EXPECT_EQ(removed, QStringList { "m3" });
    // Row 1 is still vid1, which takes taps since the refresh, so the viewer opens with three
    // files although two tiles are left.
    grid.open(1);
    EXPECT_EQ(opened.last().value("mediaFiles").toList().size(), 3)
        << "the viewer still lists the gone item";
}

} // namespace
} // namespace vx::test
