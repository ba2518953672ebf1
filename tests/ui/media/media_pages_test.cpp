// The viewer's pages: a picture from bytes, its file or its thumbnail, an animated thumbnail
// taken as the file, a picture that cannot be shown; a video that downloads and plays (muted as
// the setting says), its sound switch, its controls on the fake clock, and a video the player
// cannot open, downloaded once more and then offered outside.
#include "viewer_fixture.h"

#include "fake_clock.h"
#include "test_video.h"
#include "ui/connectors/media_viewer_items.h"

#include <QSignalSpy>

namespace vx::test {
namespace {

// Both halves take their form from the duration alone: 61'000 of 3'600'000 prints 00:01:01, with
// an hour part the position does not need. Milliseconds are cut off, not rounded, so 59'999 stays
// 00:59, and a position below zero, such as -20, prints as 00:00.
TEST(VideoTimeText, MinutesAndSecondsUnderAnHourElseHoursToo)
{
    struct Case
    {
        qint64 position;
        qint64 duration;
        const char *text;
    };
    const std::vector<Case> cases {
        { 0, 0, "00:00/00:00" },
        { 5'400, 65'000, "00:05/01:05" },
        { 59'999, 3'599'999, "00:59/59:59" },
        { 61'000, 3'600'000, "00:01:01/01:00:00" },
        { 3'725'000, 7'200'000, "01:02:05/02:00:00" },
        { -20, 1'000, "00:00/00:01" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(videoTimeText(c.position, c.duration), QLatin1String(c.text)) << c.text;
}

class MediaPagesTest : public ViewerFixture
{
protected:
    // Fills a page state through its properties by name, as QML would. setProperty() with a name
    // the class does not declare makes a dynamic property, so a renamed property shows up as
    // failing tests and not as a build error. start() is left to the caller, who may first set
    // more properties, write files or attach spies.
    template<typename State> std::unique_ptr<State> page(const MediaFile &file)
    {
        auto state = std::make_unique<State>();
        state->setDownloadManager(manager);
        const QString folder = mediaTypeFolder(file.mediaType);
        state->setProperty("mediaId", file.id);
        state->setProperty("cacheName", file.cacheName());
        state->setProperty("filePath", mediaFilePath(cache, file, {}));
        state->setProperty("thumbnailPath", mediaThumbnailPath(cache, file, {}));
        state->setProperty("directory", QDir(cache).filePath(folder));
        return state;
    }
    // The clip is made once per path under home and then reused. EXPECT_TRUE is used since
    // ASSERT_TRUE needs a function that returns void; after a failure the path is still returned.
    QString videoFile(const QString &name)
    {
        const QString path = home.filePath(name);
        if (!QFileInfo::exists(path)) {
            EXPECT_TRUE(writeTestVideo(path)) << "GStreamer made no test video";
        }
        return path;
    }
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(MediaPagesTest, APictureShowsItsBytesItsFileOrItsThumbnailWhileItDownloads)
{
    using View = ImageItemState::View;
    auto bytes = page<ImageItemState>(image("avatar"));
    bytes->setProperty("hasBytes", true);
    bytes->start();
    EXPECT_EQ(bytes->view(), View::Bytes);

    store(QStringLiteral("pic"), pictureBytes(Qt::red));
    auto picture = page<ImageItemState>(image("pic"));
    // The thumbnail is in place before start(), so the page has something to show until the file
    // arrives.
    writeFile(mediaThumbnailPath(cache, image("pic"), {}), pictureBytes(Qt::darkRed));
    QSignalSpy started(picture.get(), &MediaPageState::downloadStarted);
    picture->start();
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(picture->view(), View::Thumbnail);
    ASSERT_TRUE(pumpUntil([&] { return picture->view() == View::File; }));
    EXPECT_EQ(fetches(QStringLiteral("pic")), 1);
    EXPECT_EQ(bytes->view(), View::Bytes);
    EXPECT_EQ(fetches(QStringLiteral("avatar")), 0) << "bytes are never downloaded";

    // An animated thumbnail is the whole animation: it becomes the file, nothing is fetched.
    const MediaFile gif = image("anim", QStringLiteral("anim.gif"));
    static const char kOnePixelGif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00"
                                       "\x00!\xf9\x04\x00\x00\x00\x00\x00,\x00\x00\x00\x00"
                                       "\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";
    // The length is given because the data holds zero bytes, where a conversion from a plain C
    // string would stop; the minus one leaves out the literal's own closing zero.
    writeFile(mediaThumbnailPath(cache, gif, {}),
              QByteArray(kOnePixelGif, sizeof(kOnePixelGif) - 1));
    auto animated = page<ImageItemState>(gif);
    QSignalSpy shown(animated.get(), &ImageItemState::barsShown);
    animated->start();
    EXPECT_TRUE(animated->animated());
    EXPECT_EQ(shown.count(), 1);
    // The file was not there before start(), so equal contents show that the thumbnail was copied
    // to the file's path; the view stays on the thumbnail all the same.
    EXPECT_EQ(readAll(mediaFilePath(cache, gif, {})), readAll(mediaThumbnailPath(cache, gif, {})));
    EXPECT_EQ(animated->view(), View::Thumbnail);
    EXPECT_EQ(fetches(QStringLiteral("anim")), 0);

    // A picture that is there but cannot be shown; one still missing is no such picture.
    const MediaFile heic = image("h", QStringLiteral("h.heic"));
    writeFile(mediaFilePath(cache, heic, {}), "ftypheic not a picture we read");
    // Neither state is started: view() already answers from what lies on the disk. A file that
    // cannot be read as a picture gives Unsupported, no file and no thumbnail gives Empty.
    EXPECT_EQ(page<ImageItemState>(heic)->view(), View::Unsupported);
    EXPECT_EQ(page<ImageItemState>(image("nothing"))->view(), View::Empty);
}

TEST_F(MediaPagesTest, AFileTheServiceNoLongerHasShowsItsThumbnailOrThePageOfRemovedMedia)
{
    using View = ImageItemState::View;
    auto gone = page<ImageItemState>(image("gone"));
    gone->start();
    ASSERT_TRUE(pumpUntil([&] { return gone->notFound(); }));
    EXPECT_EQ(gone->view(), View::NotFound);
    EXPECT_EQ(fetches(QStringLiteral("gone")), 1);

    // Known to be missing: no second request; a thumbnail is still shown.
    writeFile(mediaThumbnailPath(cache, image("gone"), {}), pictureBytes(Qt::gray));
    // A new state object knows nothing of the first page, so the answer about the id has to be
    // kept outside the pages. notFound() is true as soon as start() returns, and a thumbnail, when
    // there is one, goes before the page of removed media.
    auto again = page<ImageItemState>(image("gone"));
    again->start();
    EXPECT_TRUE(again->notFound());
    EXPECT_EQ(again->view(), View::Thumbnail);
    EXPECT_EQ(fetches(QStringLiteral("gone")), 1);

    // A failure of another kind is no removal.
    store(QStringLiteral("flaky"), pictureBytes(Qt::white));
    // The picture is stored, so what stands in its way is the injected status 500. Were that taken
    // for a removal, notFound() would be true and the media would be shown as gone for good.
    gateway.fail("GET", QStringLiteral("/api/server/file/{id}"), gateway::Fault::status(500), 10);
    auto flaky = page<ImageItemState>(image("flaky"));
    flaky->start();
    ASSERT_TRUE(pumpUntil([&] { return !manager->isDownloadInProgress(QStringLiteral("flaky")); }));
    EXPECT_FALSE(flaky->notFound());
    EXPECT_EQ(flaky->view(), View::Empty);
}

TEST_F(MediaPagesTest, APageWaitsForAnotherTaskOfItsIdThenFetchesTheFile)
{
    // The chat queues the thumbnail's download under the media id.
    store(QStringLiteral("held"), pictureBytes(Qt::cyan));
    // This task holds the id for 400 ms and reports success without writing a file. The page must
    // therefore not take its end for its own download, but fetch the file afterwards.
    manager->createCustomTask(QStringLiteral("held"), []() -> QCoro::Task<bool> {
        co_await sleepFor(400ms);
        co_return true;
    });
    auto viewerState = viewer({ .initialMediaId = {},
                                .mediaFiles = { image("held") },
                                .subFolder = {},
                                .imageBytes = {} });
    auto picture = page<ImageItemState>(image("held"));
    QObject::connect(picture.get(), &MediaPageState::downloadStarted, viewerState.get(),
                     &MediaViewerConnector::pageDownloadStarted);
    picture->start();
    EXPECT_EQ(fetches(QStringLiteral("held")), 0);
    ASSERT_TRUE(pumpUntil([&] { return picture->view() == ImageItemState::View::File; }))
        << "the file is fetched once the id is free";
    EXPECT_EQ(fetches(QStringLiteral("held")), 1);
    ASSERT_TRUE(pumpUntil([&] { return !viewerState->isLoading(); }));
    EXPECT_TRUE(viewerState->isDataReady());
}

TEST_F(MediaPagesTest, AVideoDownloadsThenPlaysMutedAndItsSoundSwitchIsStored)
{
    store(QStringLiteral("clip"), readAll(videoFile(QStringLiteral("clip.mp4"))));
    auto clip = page<VideoItemState>(video("clip"));
    clip->setMainWindow(window);
    clip->setProperty("soundOn", false);
    clip->start();
    EXPECT_EQ(clip->view(), VideoItemState::View::Thumbnail) << "waiting for the download";
    ASSERT_TRUE(pumpUntil([&] { return clip->playing(); })) << "the downloaded video plays";
    EXPECT_EQ(clip->view(), VideoItemState::View::Player);
    EXPECT_TRUE(clip->muted());
    EXPECT_EQ(clip->volume(), 0);
    EXPECT_GT(clip->duration(), 2000);
    const qint64 first = clip->position();
    // playing() alone could be true with the clip standing still; 300 ms of progress shows that it
    // moves.
    ASSERT_TRUE(pumpUntil([&] { return clip->position() > first + 300; }));

    // At the end, play starts from the beginning.
    clip->seek(clip->duration());
    ASSERT_TRUE(pumpUntil([&] { return !clip->playing(); }));
    clip->playPause(false);
    EXPECT_FALSE(clip->playing()) << "pausing a paused video does nothing";
    clip->playPause();
    ASSERT_TRUE(pumpUntil([&] { return clip->playing(); }));
    // The seek had left the position at the end. Being more than 500 ms short of it, under 2500
    // for a clip of 3000, shows that play began anew and did not resume there.
    EXPECT_LT(clip->position(), clip->duration() - 500);

    // Sound on (last: there is no sound server here to play it to).
    QSignalSpy stored(clip.get(), &VideoItemState::settingChanged);
    clip->toggleMute();
    EXPECT_FALSE(clip->muted());
    EXPECT_EQ(clip->volume(), 1);
    ASSERT_EQ(stored.count(), 1);
    EXPECT_EQ(stored[0][0].toString(), QStringLiteral("_enableVideoSound"));
    EXPECT_EQ(stored[0][1], QVariant(true));

    // With the sound on, the next video starts with it.
    auto loud = page<VideoItemState>(video("clip"));
    // Set before start(), which opens the cached file and its player before it returns; hence no
    // pumping before the checks.
    loud->setProperty("soundOn", true);
    loud->start();
    EXPECT_TRUE(loud->hasPlayer()) << "the file in the cache is opened at once";
    EXPECT_FALSE(loud->muted());
    EXPECT_EQ(loud->volume(), 1);
    EXPECT_EQ(fetches(QStringLiteral("clip")), 1);
}

TEST_F(MediaPagesTest, AVideoThePlayerCannotOpenIsDownloadedOnceMoreThenOfferedOutside)
{
    QByteArray junk(64 * 1024, '\x5a');
    store(QStringLiteral("broken"), junk);
    auto broken = page<VideoItemState>(video("broken"));
    broken->start();
    ASSERT_TRUE(pumpUntil([&] { return broken->unplayable(); }));
    EXPECT_EQ(broken->redownloads(), VideoItemState::kMaxRedownloads);
    EXPECT_EQ(broken->view(), VideoItemState::View::External);
    // No endless loop: give it time to try again, it does not.
    const QDateTime until = QDateTime::currentDateTime().addMSecs(1500);
    // Used as a timed wait: the condition turns true after 1500 ms, well inside the 3 s limit, and
    // the event loop runs meanwhile so that a further download could start.
    pumpUntil([&] { return QDateTime::currentDateTime() > until; }, 3s);
    EXPECT_EQ(fetches(QStringLiteral("broken")), 2);
    EXPECT_TRUE(broken->fileExists()) << "kept, to be saved";
    EXPECT_FALSE(broken->harmless()) << "not a video: offered as a copy only";

    // "openVideoExternal": no player; a real video is offered to the system's player.
    writeFile(mediaFilePath(cache, video("ext"), {}), readAll(videoFile(QStringLiteral("e.mp4"))));
    auto external = page<VideoItemState>(video("ext"));
    external->setProperty("openExternal", true);
    external->start();
    EXPECT_FALSE(external->hasPlayer());
    EXPECT_EQ(external->view(), VideoItemState::View::External);
    EXPECT_TRUE(external->harmless());
}

TEST_F(MediaPagesTest, ControlsHideAfterTheirTimeAndADoubleTapSwitchesFullScreen)
{
    FakeClock clock;
    // The page is never started: controls and taps work without a player. The clock is declared
    // first, so it outlives the page that is timed by it.
    auto clip = page<VideoItemState>(video("c"));
    clip->setMainWindow(window);
    clip->pointerMoved();
    EXPECT_TRUE(clip->controlsShown());
    clock.advance(VideoItemState::kControlsShownFor - 1ms);
    EXPECT_TRUE(clip->controlsShown());
    clip->pointerMoved();
    // Nearly twice the time has passed since the first movement, so the controls are still up only
    // if the second one restarted the count; the next 1 ms completes it.
    clock.advance(VideoItemState::kControlsShownFor - 1ms);
    EXPECT_TRUE(clip->controlsShown()) << "each movement shows them anew";
    clock.advance(1ms);
    EXPECT_FALSE(clip->controlsShown());

    clip->tapped();
    clock.advance(VideoItemState::kDoubleTap - 1ms);
    clip->tapped();
    EXPECT_TRUE(window->fullScreen);
    // This tap follows the double tap at once and must open a new pair; counted together with the
    // tap before, it would switch back. The next comes exactly kDoubleTap later, which is already
    // too late, while 1 ms less was in time.
    clip->tapped();
    clock.advance(VideoItemState::kDoubleTap);
    clip->tapped();
    EXPECT_TRUE(window->fullScreen) << "two taps far apart do not switch";
    clip->toggleFullScreen();
    EXPECT_FALSE(window->fullScreen);
}

} // namespace
} // namespace vx::test
