/*
 * Exercises the state objects behind a profile page: the message tabs with their media grid, the
 * conversion of a lifetime given in seconds, and the list of avatar files. In the tab tests a real
 * ProfileTabs asks loaders that only store the callback they receive; the test selects a tab,
 * answers a stored callback with messages and then reads the rows of that tab's model. The fixture
 * registers a context with temporary paths in the shared service registry, and expected thumbnail
 * paths are built from the same cache directory.
 */
#include "actions/messages/message_metadata.h"
#include "app_context/app_context_holder.h"
#include "fake_clock.h"
#include "modules/service_registry.h"
#include "system/version.h"
#include "ui/connectors/media_grid.h"
#include "ui/connectors/profile_frame.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {

namespace {

// Text and date follow fixed patterns, so a test varies just id, type, metadata and status. The
// JSON is dumped to a string because MessageState keeps its metadata as text; the default gives
// "{}", which still parses, and not an empty string.
MessageState message(const QString &id, MessageType type, Json metadata = Json::object(),
                     MessageStatus status = MessageStatus::SENT)
{
    MessageState m;
    m.id = id;
    m.chatId = QStringLiteral("bob");
    m.type = type;
    m.status = status;
    m.content = QStringLiteral("text of ") + id;
    m.createDate = QDateTime::fromMSecsSinceEpoch(1'600'000'000'000);
    m.metadata = QString::fromStdString(metadata.dump());
    return m;
}

Json mediaFile(const char *id, const char *name, const char *type)
{
    return Json { { "id", id }, { "name", name }, { "mediaType", type } };
}

// Loaders that keep their callbacks for the test to answer.
struct RecordingSources
{
    // The array index is the tab index passed to select(): 0 media, 1 voices, 2 files, 3 links.
    // Within a list the callbacks stand in the order of the requests, so calls[1][2] answers the
    // third load of the voices tab.
    std::array<QList<std::function<void(ProfileTabs::Messages)>>, 4> calls;
    QList<QString> reloads;
    // Grows together with reloads, so notFound[i] belongs to the message whose id is reloads[i].
    QList<std::function<void()>> notFound;
    QStringList marked;

    // The returned functions capture this object by pointer, so it has to stay in place for as
    // long as the tabs may call them. The fixture ensures that by declaring recorded before tabs.
    ProfileTabs::Sources sources()
    {
        auto loader = [this](int i) {
            return [this, i](std::function<void(ProfileTabs::Messages)> f) {
                calls[i].append(std::move(f));
            };
        };
        return { .loadMediaMessages = loader(0),
                 .loadVoiceMessages = loader(1),
                 .loadFileMessages = loader(2),
                 .loadMessagesWithLinks = loader(3),
                 .reloadMediaCache =
                     [this](MessageState m, std::function<void()>, std::function<void()> nf) {
                         reloads.append(m.id);
                         notFound.append(std::move(nf));
                     },
                 .markContentExpired =
                     [this](MessageState m) {
                         marked.append(m.id);
                     } };
    }
};

class ProfileTabsTest : public ::testing::Test
{
protected:
    ProfileTabsTest()
    {
        // The registry is one instance for the whole process, so whatever an earlier test
        // registered is cleared before this context goes in.
        registry.reset();
        context->setSystemPaths({ .downloadsPath = dir.filePath(QStringLiteral("downloads")),
                                  .databasePath = dir.path(),
                                  .cachePath = dir.filePath(QStringLiteral("cache")),
                                  .avatarsPath = dir.filePath(QStringLiteral("avatars")) });
        registry.registerSingleton(context);
        tabs.setSources(recorded.sources());
        // The testers are attached while the pages are still empty, so they follow each later
        // insertion and reset. In Fatal mode a model that breaks the item model contract aborts
        // the run at that moment, even if no expectation looks at it.
        for (ProfileTabModel *page : { tabs.media(), tabs.voices(), tabs.files(), tabs.links() })
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                page, QAbstractItemModelTester::FailureReportingMode::Fatal));
    }
    ~ProfileTabsTest() override { registry.reset(); }

    QString cache(const QString &path) const
    {
        return dir.filePath(QStringLiteral("cache/") + path);
    }

    ServiceRegistry &registry = ServiceRegistry::instance();
    QTemporaryDir dir;
    std::shared_ptr<AppContextHolder> context
        = std::make_shared<AppContextHolder>(Version(QStringLiteral("1.0.0")), QStringLiteral("1"),
                                             QStringLiteral("vantrelux"), QStringLiteral("device"));
    // The file test takes its "now" from here and dates its messages relative to it, so ages do
    // not depend on the wall clock.
    test::FakeClock clock;
    RecordingSources recorded;
    ProfileTabs tabs;
    // Declared after tabs and therefore destroyed first, while the models it watches still exist.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

} // namespace

TEST(LifetimeTest, SecondsBecomeDaysHoursAndSteps)
{
    struct Case
    {
        std::optional<qint64> seconds;
        LifetimePeriod period;
        // What lifetimeSeconds() makes of the period again. It differs from the input where the
        // conversion loses something: 90061 comes back as 90000, and -5 as 0.
        qint64 readBack;
        const char *row;
    };
    const Case cases[] = {
        { std::nullopt, { 0, 0, 0 }, 0, "Never" },
        { 0, { 0, 0, 0 }, 0, "Never" },
        { -5, { 0, 0, 0 }, 0, "Never" },
        // The 61 seconds beyond the hour are dropped.
        { 90061, { 1, 1, 0 }, 90000, "1 d. 1 h." },
        // Steps are kept but not shown.
        { 600, { 0, 0, 2 }, 600, "0 d. 0 h." },
        { 2 * 86400 + 5 * 3600, { 2, 5, 0 }, 2 * 86400 + 5 * 3600, "2 d. 5 h." },
        { 86400, { 1, 0, 0 }, 86400, "1 d. 0 h." },
    };
    // Goes through both directions and the shown text for each row. In the row for 600 seconds two
    // steps stand for the whole value, so a step there is worth 300 seconds. A missing value
    // prints as -1 in a failure message.
    for (const Case &c : cases) {
        const LifetimePeriod period = lifetimeFromSeconds(c.seconds);
        EXPECT_EQ(period, c.period) << c.seconds.value_or(-1);
        EXPECT_EQ(lifetimeSeconds(period), c.readBack);
        EXPECT_EQ(lifetimeRowValue(period), QString::fromUtf8(c.row));
    }
}

TEST(CarouselItemsTest, KeepsOneAvatarAndDeletesWhatItDrops)
{
    QTemporaryDir dir;
    // Writes the name as content, so the file is not empty. The local QFile closes when the lambda
    // returns, so the data is on disk before the carousel looks at the directory.
    auto file = [&dir](const char *name) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(name);
        return path;
    };
    CarouselItems empty;
    // getItems() appends an empty slot to the entries, so it has one element here although size()
    // is 0. Code that counts avatars has to use size().
    EXPECT_EQ(empty.getItems().size(), 1);
    EXPECT_FALSE(empty.getItems().first().has_value());
    EXPECT_FALSE(empty.isCorrectId(0));
    EXPECT_FALSE(empty.isCorrectId(-1));
    EXPECT_FALSE(empty.getItemById(0));
    // Removing an index that does not exist must leave the list as it is.
    empty.removeItemById(0);
    EXPECT_EQ(empty.size(), 0);

    const QString first = file("avatar1000.jpg");
    // Newer than the first by the number in its name and by the order of creation, so the test
    // holds whichever of the two decides.
    const QString second = file("avatar2000.jpg");
    // The directory keeps the newest file only.
    CarouselItems items = CarouselItems::fromDirectory(dir.path());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.getItemById(0)->path, second);
    EXPECT_FALSE(QFile::exists(first));

    const QString third = file("avatar3000.jpg");
    // Adding replaces the one entry instead of appending to it, and the file of the replaced entry
    // is deleted from disk as well.
    items.addItem({ third, "new" });
    EXPECT_EQ(items.size(), 1);
    EXPECT_EQ(items.getItemById(0)->path, third);
    EXPECT_FALSE(QFile::exists(second));
    // The empty slot is no entry.
    EXPECT_FALSE(items.getItemById(1));
    EXPECT_FALSE(items.getItems().last().has_value());

    // The file is gone before its entry is removed, so the removal has to cope with a missing file
    // and still drop the entry.
    QFile::remove(third);
    items.removeItemById(0);
    EXPECT_EQ(items.size(), 0);
}

TEST_F(ProfileTabsTest, ATabLoadsOnceUnlessItLoadedNothing)
{
    tabs.select(1);
    tabs.select(1);
    ASSERT_EQ(recorded.calls[1].size(), 2); // nothing answered yet: no rows
    // A null answer makes the tab loaded but leaves it without rows. Since rows decide whether to
    // ask again, the next select() sends a third request.
    recorded.calls[1][0](std::nullopt);
    EXPECT_TRUE(tabs.voices()->loaded());
    EXPECT_EQ(tabs.voices()->count(), 0);
    tabs.select(1);
    ASSERT_EQ(recorded.calls[1].size(), 3);
    // Answers the third request; the second stays open. With one row present, the following
    // select() must not load again.
    recorded.calls[1][2](QList<MessageState> { message(QStringLiteral("v1"), MessageType::VOICE) });
    EXPECT_EQ(tabs.voices()->count(), 1);
    tabs.select(1);
    EXPECT_EQ(recorded.calls[1].size(), 3);
    EXPECT_TRUE(recorded.calls[0].isEmpty());

    // A cleared history empties every page at once, loaded; the next selection loads again.
    tabs.emptyAll();
    EXPECT_TRUE(tabs.voices()->loaded());
    EXPECT_EQ(tabs.voices()->count(), 0);
    tabs.select(1);
    EXPECT_EQ(recorded.calls[1].size(), 4);
}

TEST_F(ProfileTabsTest, MediaItemsPointAtTheirThumbnails)
{
    Json quote = { { "quotedMessageType", "MEDIA" },
                   { "quotedMediaFiles", Json::array({ mediaFile("q1", "old.png", "IMAGE") }) } };
    Json media = { { "mediaFiles",
                     Json::array({ mediaFile("i1", "cat.png", "IMAGE"),
                                   mediaFile("v1", "clip.mp4", "VIDEO") }) } };
    Json hostile = { { "mediaFiles", Json::array({ mediaFile("../x", "a.png", "IMAGE") }) } };
    tabs.select(0);
    ASSERT_EQ(recorded.calls[0].size(), 1);
    // Four messages give four items: m1 has two files, m2 contributes the file of the message it
    // quotes, m3 is plain text and adds nothing, and m4 has one.
    recorded.calls[0][0](
        QList<MessageState> { message(QStringLiteral("m1"), MessageType::MEDIA, media),
                              message(QStringLiteral("m2"), MessageType::QUOTE, quote),
                              message(QStringLiteral("m3"), MessageType::TEXT),
                              message(QStringLiteral("m4"), MessageType::MEDIA, hostile) });
    const QList<ProfileTabModel::Item> &items = tabs.media()->items();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].thumbnail, cache(QStringLiteral("images/thumb/i1.png")));
    // A video's thumbnail is a ".jpg" whatever the video's extension.
    EXPECT_EQ(items[1].thumbnail, cache(QStringLiteral("video/thumb/v1.jpg")));
    EXPECT_EQ(items[2].message.id, QStringLiteral("m2"));
    EXPECT_EQ(items[2].thumbnail, cache(QStringLiteral("images/thumb/q1.png")));
    // An id from a peer that is no plain file name names no file.
    EXPECT_EQ(items[3].thumbnail, QString());

    // The grid shows a tile for each, and a tap opens the viewer on all of them.
    QAbstractItemModelTester tiles(
        qobject_cast<QAbstractItemModel *>(tabs.mediaGrid()->tilesObject()),
        QAbstractItemModelTester::FailureReportingMode::Fatal);
    QStringList ids;
    // The tiles keep the media id as received, even "../x", which has no thumbnail path.
    for (const MediaGridTile &tile : tabs.mediaGrid()->model().rows())
        ids << tile.mediaId;
    EXPECT_EQ(ids, (QStringList { "i1", "v1", "q1", "../x" }));
    QVariantMap opened;
    tabs.mediaGrid()->setViewerOpener([&opened](QVariantMap params) { opened = params; });
    // The argument is the position of the tile. The viewer gets all four files plus the id to
    // start with, so the user can page from there.
    tabs.mediaGrid()->open(3);
    EXPECT_EQ(opened.value("initialMediaId").toString(), QStringLiteral("../x"));
    EXPECT_EQ(opened.value("mediaFiles").toList().size(), 4);
    tabs.emptyAll();
    EXPECT_EQ(tabs.mediaGrid()->count(), 0);
}

TEST_F(ProfileTabsTest, ShownFilesAreCheckedOnlyWhenDue)
{
    const qint64 now = clock.nowMs();
    // Sets the creation date back from now by the given milliseconds, which lets each message be
    // older or younger than the limits under test.
    auto file = [now](const char *id, qint64 createdAgoMs, MessageStatus status, Json metadata) {
        MessageState m = message(QLatin1String(id), MessageType::FILE, std::move(metadata), status);
        m.createDate = QDateTime::fromMSecsSinceEpoch(now - createdAgoMs);
        return m;
    };
    tabs.select(2);
    recorded.calls[2][0](
        QList<MessageState> { file("pending", 60'000, MessageStatus::PENDING, Json::object()),
                              file("fresh", 500, MessageStatus::SENT, Json::object()),
                              file("never", 60'000, MessageStatus::SENT, Json::object()),
                              file("recent", 60'000, MessageStatus::SENT,
                                   Json { { metadata::kLastExistenceCheck, now - 60'000 } }),
                              file("old", 60'000, MessageStatus::SENT,
                                   Json { { metadata::kLastExistenceCheck, now - 3'700'000 } }) });
    // Only "never" and "old" are due. "pending" is not sent yet, "fresh" is half a second old,
    // "recent" was checked a minute ago, while the last check of "old" lies 3,700 seconds back.
    // Showing "never" twice asks twice, as no check time has been noted in its metadata.
    for (const char *id : { "pending", "fresh", "never", "recent", "old", "never" })
        tabs.itemShown(2, QLatin1String(id), 0.5);
    tabs.itemShown(2, QStringLiteral("old"), 0); // not visible
    EXPECT_EQ(
        recorded.reloads,
        (QStringList { QStringLiteral("never"), QStringLiteral("old"), QStringLiteral("never") }));

    // The service no longer has it: marked once, out of the page.
    recorded.notFound[0]();
    // Entries 0 and 2 both belong to "never", so the second answer reports a message that is
    // already marked and must change nothing. Of five rows four remain.
    recorded.notFound[2]();
    EXPECT_EQ(recorded.marked, QStringList { QStringLiteral("never") });
    EXPECT_EQ(tabs.files()->count(), 4);
}

} // namespace vx
