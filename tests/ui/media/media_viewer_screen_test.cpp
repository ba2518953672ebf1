// The media viewer offscreen: three pictures paged by the side zones and the keys, turned and
// shared from the bar; a video with its controls over the poster (the offscreen renderer draws
// no video frame). Pictures of both in a light and a dark theme go to screens/.
#include "qml_root.h"
#include "qml_window_test.h"
#include "screen_helpers.h"
#include "viewer_fixture.h"

#include "fake_clock.h"
#include "router/navigator.h"
#include "test_media.h"
#include "ui/connectors/media_viewer_items.h"
#include "ui/dialogs/dialog_service.h"

#include <QPainter>
#include <QQmlComponent>
#include <QtQml/QQmlExtensionPlugin>

// The modules are static plugins: without these lines the linker may leave them out and the
// imports in show() would fail. They stand outside the namespaces because the macro declares a
// global symbol.
Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_MediaPlugin)

namespace vx::test {
namespace {

// Runs the viewer's real QML in a window: show() builds the connector and the scene around it, and
// the tests find items by name, click them, and compare what is on screen with the connector's
// state.
class MediaViewerScreenTest : public ViewerFixture
{
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // The viewer's dialogs open on the window's navigator, over the viewer.
        Route page;
        page.name = QStringLiteral("/mediaViewer");
        // This first route stands for the viewer, so a depth of 1 means no dialog is open and 2
        // means one is.
        navigator.push(page);
        DialogService::instance()->setNavigator(&navigator);
    }
    void TearDown() override
    {
        // The service is shared by the whole process and must let go of the navigator before this
        // fixture's member is destroyed. The view goes before the connector, since its bindings
        // read the connector until the end.
        DialogService::instance()->setNavigator(nullptr);
        view.reset();
        connector.reset();
        Theme::instance()->start(0);
    }
    void show(MediaViewerParams params)
    {
        connector = viewer(std::move(params));
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Vantrelux.Media\nimport Vantrelux.Connectors\n"
            "import Vantrelux.Dialogs\n"
            "Window {\n id: root; visible: true; width: 900; height: 600\n"
            " required property MediaViewerConnector connector\n"
            " property var routeId\n"
            // As in the window, only the top route takes the keys.
            " MediaViewer { anchors.fill: parent; connector: root.connector;"
            " focus: root.routeId === undefined }\n"
            " DialogFrame { anchors.fill: parent; visible: root.routeId !== undefined;"
            " focus: visible; routeId: root.routeId }\n}\n",
            QUrl(QStringLiteral("qrc:/test/MediaViewer.qml")));
        // The connector is a required property of the root, so it has to be handed over at
        // creation; set afterwards, it would come too late and the window would not be created.
        view.reset(createRoot<QQuickWindow>(
            component,
            { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(connector.get()) } }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QTest::qWait(400);
    }
    // Looks among visible items only, so null means hidden as well as absent; the tests use it to
    // check that something is not shown. With several of one name the first found counts.
    QQuickItem *item(const char *name) const
    {
        QList<QQuickItem *> found;
        collectVisible(view->contentItem(), QString::fromLatin1(name), found);
        return found.isEmpty() ? nullptr : found.first();
    }
    // A failed ASSERT ends only this helper; the calling test goes on with the view as it was.
    void click(const char *name) const
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name;
        clickMiddle(view.get(), target);
        QTest::qWait(400);
    }
    // The title must be on screen, as the item is used without a check. Once the bars are hidden,
    // the test reads currentIndex() from the connector instead.
    QString title() const { return item("viewerTitle")->property("text").toString(); }
    void grabThemes(const QString &name) { grabLightAndDark(view.get(), name); }

    QQmlEngine engine;
    Navigator navigator;
    std::unique_ptr<MediaViewerConnector> connector;
    std::unique_ptr<QQuickWindow> view;
};

TEST_F(MediaViewerScreenTest, PicturesArePagedTurnedAndShared)
{
    const QList<QColor> colors { QColor("#1e88e5"), QColor("#43a047"), QColor("#fb8c00") };
    QList<MediaFile> files;
    for (int i = 0; i < 3; ++i) {
        files << image(QStringLiteral("pic%1").arg(i), QStringLiteral("pic%1.jpg").arg(i));
        // Written straight to the cache paths, so the pages have their files and nothing needs a
        // download. The middle picture is upright, the others are wide.
        writePicture(mediaFilePath(cache, files.last(), {}),
                     i == 1 ? QSize(480, 640) : QSize(640, 480), colors[i], i + 1);
    }
    show({ .initialMediaId = QStringLiteral("pic1"),
           .mediaFiles = files,
           .subFolder = {},
           .imageBytes = {} });
    EXPECT_EQ(title(), QStringLiteral("2 of 3"));
    for (const char *name : { "viewerAction_share", "viewerAction_rotate", "viewerAction_save",
                              "viewerAction_more", "viewerPrevious", "viewerNext", "viewerImage" })
        EXPECT_TRUE(item(name)) << name;
    EXPECT_FALSE(item("viewerAction_downloadAgain"));
    EXPECT_FALSE(item("viewerDownload"));
    grabThemes(QStringLiteral("media_viewer_picture"));

    click("viewerNext");
    EXPECT_EQ(title(), QStringLiteral("3 of 3"));
    QTest::keyClick(view.get(), Qt::Key_Right);
    QTest::qWait(400);
    EXPECT_EQ(title(), QStringLiteral("1 of 3")) << "the last page is followed by the first";
    // Left from the first page wraps to the last, index 2; the sharing and saving below then
    // concern pic2.
    QTest::keyClick(view.get(), Qt::Key_Left);
    QTest::qWait(400);
    EXPECT_EQ(title(), QStringLiteral("3 of 3"));

    click("viewerAction_rotate");
    EXPECT_EQ(connector->rotation(), 1);
    EXPECT_NEAR(item("viewerImage")->rotation(), 90, 0.1);
    click("viewerAction_share");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].file, mediaFilePath(cache, files[2], {}));

    // The file's menu: the system's program for a picture, its folder, a copy under a new name.
    click("viewerAction_more");
    for (const char *name :
         { "viewerMenu_showInGallery", "viewerMenu_locateFile", "viewerMenu_saveAs" })
        EXPECT_TRUE(item(name)) << name;
    grabThemes(QStringLiteral("media_viewer_menu"));
    click("viewerMenu_saveAs");
    ASSERT_TRUE(waitFor([&] { return navigator.depth() == 2; })) << "the dialog opens";
    // The scene does not watch the navigator, so the test passes the top route on by hand. That
    // shows the DialogFrame and moves the focus from the viewer to it.
    view->setProperty("routeId", navigator.top()->id);
    ASSERT_TRUE(waitFor([&] { return item("saveAsName"); }));
    EXPECT_EQ(item("saveAsName")->property("text").toString(), QStringLiteral("pic2.jpg"));
    grabThemes(QStringLiteral("media_viewer_save_as"));
    click("saveAsButton");
    ASSERT_TRUE(waitFor([&] { return navigator.depth() == 1; })) << "the dialog closes";
    // An empty QVariant becomes undefined in QML, which hides the frame and gives the focus back
    // to the viewer; otherwise the Right key further down would not reach it.
    view->setProperty("routeId", QVariant());
    EXPECT_TRUE(QFileInfo::exists(QDir(downloads).filePath(QStringLiteral("pic2.jpg"))));

    // A tap on the picture hides the bar; the side zones still page.
    click("viewerImage");
    EXPECT_TRUE(connector->barsHidden());
    EXPECT_FALSE(item("viewerBar"));
    QTest::keyClick(view.get(), Qt::Key_Right);
    QTest::qWait(400);
    EXPECT_EQ(connector->currentIndex(), 0);
}

TEST_F(MediaViewerScreenTest, ADownloadShowsItsRingAndIsCancelledAndStartedAgain)
{
    storeGenerated(QStringLiteral("big"), 4 * 1024 * 1024);
    // The first answer stops halfway and stays open.
    gateway.fail("GET", QStringLiteral("/api/server/file/{id}"), gateway::Fault::stall());
    const MediaFile big = image(QStringLiteral("big"), QStringLiteral("big.jpg"));
    writePicture(mediaThumbnailPath(cache, big, {}), QSize(400, 300), QColor("#00897b"), 9);
    show({ .initialMediaId = {},
           .mediaFiles = { big, image(QStringLiteral("other")) },
           .subFolder = {},
           .imageBytes = {} });
    ASSERT_TRUE(waitFor([&] { return connector->downloadProgress() >= 50; }));
    QTest::qWait(100);
    EXPECT_TRUE(item("viewerDownload"));
    EXPECT_EQ(item("viewerPercents")->property("text").toString(),
              QStringLiteral("%1%").arg(connector->downloadProgress()));
    EXPECT_EQ(connector->actionKeys(), QStringList { "rotate" });
    grabThemes(QStringLiteral("media_viewer_download"));

    click("viewerCancelDownload");
    EXPECT_FALSE(item("viewerDownload"));
    ASSERT_TRUE(item("viewerAction_downloadAgain"));
    EXPECT_FALSE(item("viewerAction_share"));
    // The ring goes at once, but the manager may still be ending the task under this id. Waiting
    // for it makes the next click start a second request.
    ASSERT_TRUE(waitFor([&] { return !manager->isDownloadInProgress(QStringLiteral("big")); }));
    click("viewerAction_downloadAgain");
    ASSERT_TRUE(waitFor([&] { return connector->isDataReady(); }));
    QTest::qWait(100);
    EXPECT_EQ(fetches(QStringLiteral("big")), 2);
    // The bytes are no picture: the thumbnail stays, and the menu offers no system's program.
    EXPECT_FALSE(item("imageUnsupported"));
    EXPECT_TRUE(item("viewerImage"));
    EXPECT_TRUE(item("viewerAction_share"));
    EXPECT_EQ(connector->fileActionKeys(), (QStringList { "locateFile", "saveAs" }));
}

TEST_F(MediaViewerScreenTest, AVideoShowsItsControlsOverThePoster)
{
    // The controls are timed by this clock, so the real waits below cannot make them vanish; they
    // go when the test advances it.
    FakeClock clock;
    const MediaFile clip = video(QStringLiteral("clip"));
    ASSERT_TRUE(writeTestVideo(mediaFilePath(cache, clip, {})));
    writePicture(mediaThumbnailPath(cache, clip, {}), QSize(640, 360), QColor("#8e24aa"), 7);
    show({ .initialMediaId = {}, .mediaFiles = { clip }, .subFolder = {}, .imageBytes = {} });
    EXPECT_EQ(title(), QStringLiteral("clip.mp4"));
    QQuickItem *page = item("videoItem");
    ASSERT_TRUE(page);
    // The page keeps its state object in a QML property; through it the test steers the player
    // directly, without aiming at the picture.
    auto *video = qobject_cast<VideoItemState *>(page->property("pageState").value<QObject *>());
    ASSERT_TRUE(video);
    ASSERT_TRUE(waitFor([&] { return video->playing(); })) << "the video plays";
    EXPECT_TRUE(item("videoFrame"));
    EXPECT_FALSE(item("videoControls")) << "hidden until the pointer moves";
    // Paused before the seek, so the position stays at 1200 ms: shown as 00:01 against a clip of
    // three seconds.
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_FALSE(video->playing()) << "Space pauses";
    video->seek(1200);
    video->pointerMoved();
    QTest::qWait(200);
    for (const char *name : { "videoControls", "videoPosition", "videoPlayPause", "videoTime",
                              "videoMute", "videoFullScreen" })
        EXPECT_TRUE(item(name)) << name;
    EXPECT_FALSE(item("videoVolume")) << "muted: no volume slider";
    EXPECT_EQ(item("videoTime")->property("text").toString(), QStringLiteral("00:01/00:03"));
    grabThemes(QStringLiteral("media_viewer_video"));

    click("videoMute");
    EXPECT_FALSE(video->muted());
    EXPECT_TRUE(item("videoVolume"));
    // The click travels from the page through the connector to the settings callback, where the
    // pair is recorded.
    ASSERT_EQ(settings->changes.size(), 1u);
    EXPECT_EQ(settings->changes[0].first, QStringLiteral("_enableVideoSound"));
    EXPECT_EQ(settings->changes[0].second, true);
    click("videoFullScreen");
    EXPECT_TRUE(window->fullScreen);
    // The clock has stood still since pointerMoved(), so one full step is enough even if the
    // clicks started the time anew.
    clock.advance(VideoItemState::kControlsShownFor);
    QTest::qWait(50);
    EXPECT_FALSE(item("videoControls"));
}

} // namespace
} // namespace vx::test
