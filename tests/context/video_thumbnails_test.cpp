#include "api_fixture.h"
#include "test_files.h"

#include "context/media_helpers.h"
#include "context/video_thumbnails.h"
#include "http/base/api_exceptions.h"
#include "modules/service_registry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace vx::test {
namespace {

using test::readFile;

const QString kVideoId = QStringLiteral("vid-1");
const QString kThumbnailRoute = QStringLiteral("/api/server/file/thumbnail/{id}");

class RecordingImageCache : public ImageCache
{
public:
    void precache(const QString &path) override { paths << path; }
    QStringList paths;
};

// Collects what is logged through Qt's handler (the common log before its file exists).
class MessageCapture
{
public:
    MessageCapture() { _previous = qInstallMessageHandler(&MessageCapture::handle); }
    ~MessageCapture()
    {
        qInstallMessageHandler(_previous);
        lines().clear();
    }
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        lines().append(message);
    }
    QtMessageHandler _previous;
};

class VideoThumbnailsTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        cache = home.path() + QStringLiteral("/cache");
        context->setSystemPaths({ .downloadsPath = home.path() + QStringLiteral("/downloads"),
                                  .databasePath = home.path() + QStringLiteral("/data"),
                                  .cachePath = cache,
                                  .avatarsPath = cache + QStringLiteral("/images/avatars") });
        ServiceRegistry::instance().registerSingleton<ImageCache>(images);
        gateway::GatewayModel::StoredFile file;
        file.id = kVideoId;
        file.name = QStringLiteral("clip.mp4");
        file.mediaType = QStringLiteral("VIDEO");
        file.bytes = "the video";
        file.owner = kServerId;
        gateway.model().storeFile(file);
        QObject::connect(&gateway, &gateway::TestGateway::requestReceived, &gateway,
                         [this](const QString &path) {
                             if (path.startsWith(QStringLiteral("/api/server/file/thumbnail/")))
                                 asked << clock.monotonicMs() - start;
                         });
        start = clock.monotonicMs();
    }

    // The service has the thumbnail after `misses` "not yet" answers.
    void serveThumbnail(QByteArray bytes, int misses)
    {
        auto *file = gateway.model().file(kVideoId);
        file->thumbnail = std::move(bytes);
        file->thumbnailMisses = misses;
    }

    int notFoundAnswers() const
    {
        return logCount(QStringLiteral("Thumbnail not made yet"))
            + logCount(QStringLiteral("No such thumbnail"));
    }

    // Nothing more is asked for a long time.
    void expectNoMoreRequests()
    {
        const qsizetype before = asked.size();
        for (int i = 0; i < 10; ++i) {
            clock.advance(3s);
            pumpFor(10ms);
        }
        EXPECT_EQ(asked.size(), before) << "no request after the end";
    }

    QString target() const { return cache + QStringLiteral("/video/thumb/clip.jpg"); }

    QStringList cacheFiles() const
    {
        QStringList files;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.startsWith(cache))
                files << path;
        }
        return files;
    }

    QString cache;
    QString video = QStringLiteral("/home/u/videos/clip.mp4");
    std::shared_ptr<RecordingImageCache> images = std::make_shared<RecordingImageCache>();
    QList<qint64> asked;
    qint64 start = 0;
};

TEST_F(VideoThumbnailsTest, PollAfterOneSecondThenEveryThree)
{
    struct Case
    {
        const char *name;
        int misses; // -1: the service never has it
        int attempt;
        std::chrono::milliseconds delay;
        QList<qint64> requests;
        bool found;
    };
    const QList<qint64> all { 1000, 4000, 7000, 10000, 13000, 16000, 19000 };
    const Case cases[] = {
        { "there at once", 0, 0, 1s, { 1000 }, true },
        { "there at the third request", 2, 0, 1s, { 1000, 4000, 7000 }, true },
        { "there at the last request", 6, 0, 1s, all, true },
        { "one request too late", 7, 0, 1s, all, false },
        { "never there", -1, 0, 1s, all, false },
        { "taken up at attempt 5 with 3 s", -1, 5, 3s, { 3000, 6000 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        images->paths.clear();
        gateway.clearLog();
        QFile::remove(target());
        start = clock.monotonicMs();
        const int answersBefore = notFoundAnswers();
        gateway.model().file(kVideoId)->thumbnail.reset();
        if (c.misses >= 0)
            serveThumbnail("jpeg bytes", c.misses);

        int done = 0;
        Pending<void> task(thumbnailVideoFromServer(
            *context, video, kVideoId, [&done] { ++done; }, c.attempt, c.delay));
        // The log holds the answers of earlier cases too.
        const auto ended = [&task] {
            return task.done();
        };
        for (qsizetype i = 0; i < c.requests.size(); ++i) {
            const qint64 now = clock.monotonicMs() - start;
            clock.advance(std::chrono::milliseconds(c.requests[i] - 1 - now));
            pumpFor(20ms);
            ASSERT_EQ(asked.size(), i) << "a request before " << c.requests[i] << " ms";
            clock.advance(1ms);
            ASSERT_TRUE(pumpUntil([&] { return asked.size() == i + 1; }))
                << "no request at " << c.requests[i] << " ms";
            ASSERT_TRUE(
                pumpUntil([&] { return ended() || notFoundAnswers() - answersBefore == i + 1; }));
        }
        ASSERT_TRUE(task.wait());
        expectNoMoreRequests();
        if (c.found) {
            EXPECT_NO_THROW(task.get());
            EXPECT_EQ(done, 1);
            EXPECT_EQ(readFile(target()), "jpeg bytes");
            EXPECT_EQ(images->paths, QStringList { target() });
        } else {
            EXPECT_EQ(typeOf(task.error()), QStringLiteral("VideoThumbnailException"));
            EXPECT_EQ(messageOf(task.error()),
                      QStringLiteral("Thumbnail for vid-1 not found on server in max attempts"));
            EXPECT_EQ(done, 0);
            EXPECT_FALSE(QFile::exists(target()));
            EXPECT_TRUE(images->paths.isEmpty());
        }
    }
}

TEST_F(VideoThumbnailsTest, OtherFailuresEndAtOnce)
{
    struct Case
    {
        const char *name;
        Fault fault;
        QString error;
    };
    const Case cases[] = {
        { "HTTP error", Fault::status(403), QStringLiteral("HttpStatusException") },
        { "refused", Fault::logical(40300, QStringLiteral("Not yours")),
          QStringLiteral("ForbiddenException") },
        { "empty answer", Fault::answer(GatewayReply::file(QStringLiteral("t.jpg"), {})),
          QStringLiteral("VideoThumbnailException") },
    };
    serveThumbnail("jpeg bytes", 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        start = clock.monotonicMs();
        gateway.fail("GET", kThumbnailRoute, c.fault);
        int done = 0;
        Pending<void> task(
            thumbnailVideoFromServer(*context, video, kVideoId, [&done] { ++done; }));
        clock.advance(1s);
        ASSERT_TRUE(task.wait());
        EXPECT_EQ(typeOf(task.error()), c.error);
        EXPECT_EQ(asked, QList<qint64> { 1000 });
        expectNoMoreRequests();
        EXPECT_EQ(done, 0);
        EXPECT_TRUE(cacheFiles().isEmpty()) << "nothing written";
    }
}

TEST_F(VideoThumbnailsTest, RefusedNamesAskNothing)
{
    serveThumbnail("jpeg bytes", 0);
    const QString names[] = {
        QStringLiteral("line\nbreak.mp4"), QStringLiteral(" leading.mp4"),
        QStringLiteral("C:clip.mp4"),      QString::fromUtf16(u"nul\0.mp4", 8),
        QStringLiteral("\x7f.mp4"),        QStringLiteral("..\\..\\evil.mp4"),
        QStringLiteral("a\\b.mp4"),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        MessageCapture log;
        const QString file = QStringLiteral("/home/u/videos/") + name;
        EXPECT_EQ(videoThumbnailPath(*context, file), std::nullopt);
        Pending<void> task(thumbnailVideoFromServer(*context, file, kVideoId));
        ASSERT_TRUE(task.wait());
        EXPECT_EQ(typeOf(task.error()), QStringLiteral("VideoThumbnailException"));
        EXPECT_TRUE(MessageCapture::lines().join('\n').contains(QStringLiteral("Refused")));
    }
    expectNoMoreRequests();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(cacheFiles().isEmpty());
    // Names that are kept stay in the thumbnail folder.
    const std::pair<QString, QString> kept[] = {
        { QStringLiteral("/v/my clip.v2.mp4"), QStringLiteral("my clip.v2.jpg") },
        { QStringLiteral("/v/..mp4"), QStringLiteral("..jpg") },
        { QStringLiteral("/v/.mp4"), QStringLiteral(".jpg") },
        { QStringLiteral("/v/../../etc/clip.mp4"), QStringLiteral("clip.jpg") },
    };
    for (const auto &[file, name] : kept) {
        const auto path = videoThumbnailPath(*context, file);
        ASSERT_TRUE(path) << file.toStdString();
        EXPECT_EQ(*path, cache + QStringLiteral("/video/thumb/") + name);
        EXPECT_EQ(QDir::cleanPath(*path), *path) << "nothing to climb out with";
    }
}

TEST_F(VideoThumbnailsTest, NativeFrameElseTheServer)
{
    struct Case
    {
        const char *name;
        VideoFrameExtractor extractor;
        bool fromServer;
    };
    const auto writing = [](QString, QString target) -> QCoro::Task<bool> {
        QFile file(target);
        co_return file.open(QIODevice::WriteOnly) && file.write("native frame") > 0;
    };
    const auto failing = [](QString, QString) -> QCoro::Task<bool> {
        co_return false;
    };
    const auto throwing = [](QString, QString) -> QCoro::Task<bool> {
        throw std::runtime_error("no decoder");
        co_return true;
    };
    const Case cases[] = {
        { "the frame", writing, false },
        { "no facility", {}, true },
        { "the facility fails", failing, true },
        { "the facility throws", throwing, true },
    };
    serveThumbnail("server bytes", 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        images->paths.clear();
        QFile::remove(target());
        start = clock.monotonicMs();
        Pending<void> task(thumbnailVideoNative(*context, video, kVideoId, c.extractor));
        clock.advance(1s);
        ASSERT_TRUE(task.wait());
        EXPECT_NO_THROW(task.get());
        EXPECT_EQ(asked, c.fromServer ? QList<qint64> { 1000 } : QList<qint64> {});
        EXPECT_EQ(readFile(target()), c.fromServer ? "server bytes" : "native frame");
        EXPECT_EQ(images->paths, QStringList { target() });
    }
}

TEST_F(VideoThumbnailsTest, StartedWithoutWaitingAndFailureOnlyLogged)
{
    MessageCapture log;
    thumbnailVideo(*context, video, kVideoId);
    EXPECT_TRUE(asked.isEmpty()) << "returns before asking";
    for (int i = 0; i < 7; ++i) {
        clock.advance(i == 0 ? 1s : 3s);
        ASSERT_TRUE(pumpUntil([&] { return notFoundAnswers() == i + 1; }));
    }
    ASSERT_TRUE(pumpUntil([] {
        return MessageCapture::lines().join('\n').contains(
            QStringLiteral("Thumbnail for vid-1 not found on server in max attempts"));
    }));
    EXPECT_EQ(asked, (QList<qint64> { 1000, 4000, 7000, 10000, 13000, 16000, 19000 }));
}

} // namespace
} // namespace vx::test
