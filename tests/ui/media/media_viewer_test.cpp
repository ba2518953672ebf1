// The media viewer's state: the bar's buttons and the file's menu as tables, paging with
// wrap-around, rotation and zoom per page, the window's maximise and restore, the current
// file's download against the test gateway (progress, cancel, download again), save and share.
#include "redux_fixture.h"
#include "viewer_fixture.h"

#include "redux/reducer.h"
#include "redux/store.h"
#include "router/navigator.h"
#include "system/logger_factory.h"
#include "ui/connectors/media_grid_state.h"
#include "ui/connectors/media_viewer_items.h"

#include <QSignalSpy>

namespace vx::test {
namespace {

// The states are ranked: loading takes away all but the turning, even when data is ready; then
// ready data gives share, save and the menu; with neither, the download is offered again. Rotate
// appears whenever the file is a picture. The lists are compared in order, so the order of the
// buttons is checked too.
TEST(MediaViewerRules, BarButtonsFollowTheDownloadAndTheFile)
{
    struct Case
    {
        ViewerActionInputs inputs;
        QStringList keys;
    };
    const std::vector<Case> cases {
        { { .loading = false, .dataReady = true, .image = true },
          { "share", "rotate", "save", "more" } },
        { { .loading = false, .dataReady = true, .image = false }, { "share", "save", "more" } },
        { { .loading = true, .dataReady = false, .image = true }, { "rotate" } },
        { { .loading = true, .dataReady = true, .image = false }, {} },
        { { .loading = false, .dataReady = false, .image = true }, { "rotate", "downloadAgain" } },
        { { .loading = false, .dataReady = false, .image = false }, { "downloadAgain" } },
    };
    for (const Case &c : cases) {
        QStringList keys;
        for (const ViewerAction action : viewerActions(c.inputs))
            keys << viewerActionKey(action);
        EXPECT_EQ(keys, c.keys) << c.inputs.loading << c.inputs.dataReady << c.inputs.image;
    }
}

TEST(MediaViewerRules, OnlyAHarmlessFileIsOfferedToTheSystemsProgram)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QStringList keys;
    };
    const std::vector<Case> cases {
        { "picture.png", pictureBytes(Qt::red), { "showInGallery", "locateFile", "saveAs" } },
        { "picture.jpg",
          pictureBytes(Qt::red, "JPG"),
          { "showInGallery", "locateFile", "saveAs" } },
        // A script that calls itself a picture, a program, a desktop entry.
        { "script.png", "#!/bin/sh\nrm -rf ~\n", { "locateFile", "saveAs" } },
        { "tool.exe", "MZ\x90\x00", { "locateFile", "saveAs" } },
        { "launcher.desktop", "[Desktop Entry]\nExec=sh\n", { "locateFile", "saveAs" } },
        { "clip.mp4", "not a video at all", { "locateFile", "saveAs" } },
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        writeFile(path, c.bytes);
        QStringList keys;
        for (const FileAction action : fileActions(path))
            keys << fileActionKey(action);
        EXPECT_EQ(keys, c.keys) << c.name;
    }
    EXPECT_TRUE(fileActions(dir.filePath(QStringLiteral("missing.png"))).isEmpty());
}

// Takes the parameters in two forms, a map with string keys and a std::any. In the map the media
// type is text and the picture's bytes stand under the key bytes, not imageBytes.
TEST(MediaViewerRules, ParametersOfTheMapFormAndTheCachePaths)
{
    const MediaViewerParams params = MediaViewerParams::fromVariant(
        { { QStringLiteral("initialMediaId"), QStringLiteral("b") },
          { QStringLiteral("mediaFiles"),
            QVariantList {
                QVariantMap { { QStringLiteral("id"), QStringLiteral("a") },
                              { QStringLiteral("name"), QStringLiteral("a.jpg") },
                              { QStringLiteral("mediaType"), QStringLiteral("IMAGE") } },
                QVariantMap { { QStringLiteral("id"), QStringLiteral("b") },
                              { QStringLiteral("name"), QStringLiteral("b.mov") },
                              { QStringLiteral("mediaType"), QStringLiteral("VIDEO") } } } },
          { QStringLiteral("subFolder"), QStringLiteral("avatars") },
          { QStringLiteral("bytes"), QByteArray("png") } });
    EXPECT_EQ(params.initialMediaId, QStringLiteral("b"));
    ASSERT_EQ(params.mediaFiles.size(), 2);
    EXPECT_EQ(params.mediaFiles[1].mediaType, MediaType::VIDEO);
    EXPECT_EQ(params.imageBytes, QByteArray("png"));
    EXPECT_EQ(MediaViewerParams::fromArgument(std::any(params)), params);
    // An argument of another type gives no parameters instead of throwing a bad cast.
    EXPECT_FALSE(MediaViewerParams::fromArgument(std::any(42)));

    struct Case
    {
        MediaFile file;
        QString subFolder;
        QString path;
        QString thumbnail;
    };
    // The id replaces the name and the extension is kept, letter case included: x.PNG of id a
    // becomes a.PNG. A thumbnail lies under thumb with the subfolder below it, and a video's ends
    // in jpg: v.mp4 has v.jpg.
    const std::vector<Case> cases {
        { { .id = "a", .name = "x.PNG", .mediaType = MediaType::IMAGE },
          "",
          "/c/images/a.PNG",
          "/c/images/thumb/a.PNG" },
        { { .id = "v", .name = "clip.mp4", .mediaType = MediaType::VIDEO },
          "",
          "/c/video/v.mp4",
          "/c/video/thumb/v.jpg" },
        { { .id = "me", .name = "Ann.jpg", .mediaType = MediaType::IMAGE },
          "avatars",
          "/c/images/avatars/me.jpg",
          "/c/images/thumb/avatars/me.jpg" },
        // An id or a folder that would leave the cache gives no path.
        { { .id = "../../etc/passwd", .name = "x.jpg", .mediaType = MediaType::IMAGE },
          "",
          "",
          "" },
        { { .id = "a", .name = "x.jpg", .mediaType = MediaType::IMAGE }, "../..", "", "" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mediaFilePath(QStringLiteral("/c"), c.file, c.subFolder), c.path)
            << c.file.id.toStdString();
        EXPECT_EQ(mediaThumbnailPath(QStringLiteral("/c"), c.file, c.subFolder), c.thumbnail)
            << c.file.id.toStdString();
    }
}

// Adds nothing to the fixture, but TEST_F names its suite after the class, so these tests get a
// suite of their own.
class MediaViewerTest : public ViewerFixture
{
};

TEST_F(MediaViewerTest, PagesWrapAroundByArrowsAndKeys)
{
    auto shown = viewer({ .initialMediaId = QStringLiteral("b"),
                          .mediaFiles = { image("a"), image("b"), video("c") },
                          .subFolder = {},
                          .imageBytes = {} });
    EXPECT_EQ(shown->currentIndex(), 1);
    EXPECT_EQ(shown->title(), QStringLiteral("2 of 3"));
    EXPECT_TRUE(shown->swipeEnabled());
    struct Step
    {
        std::function<void(MediaViewerConnector &)> act;
        int index;
    };
    // The steps share one viewer, so each index builds on the one before: from 1 to 2, 0, 2, 0, 2.
    // An unused key is answered with false and an index out of range, 7 of three pages, is
    // ignored; both leave the page at 2.
    const std::vector<Step> steps {
        { [](MediaViewerConnector &v) { v.next(); }, 2 },
        { [](MediaViewerConnector &v) { v.next(); }, 0 },
        { [](MediaViewerConnector &v) { v.previous(); }, 2 },
        { [](MediaViewerConnector &v) { EXPECT_TRUE(v.keyPressed(Qt::Key_Right)); }, 0 },
        { [](MediaViewerConnector &v) { EXPECT_TRUE(v.keyPressed(Qt::Key_Left)); }, 2 },
        { [](MediaViewerConnector &v) { EXPECT_FALSE(v.keyPressed(Qt::Key_Up)); }, 2 },
        { [](MediaViewerConnector &v) { v.goTo(7); }, 2 },
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].act(*shown);
        EXPECT_EQ(shown->currentIndex(), steps[i].index) << "step " << i;
    }
    EXPECT_EQ(shown->title(), QStringLiteral("3 of 3"));
    EXPECT_EQ(shown->actionKeys(), QStringList { "downloadAgain" }) << "a video is not rotated";

    // One file: its name as the title, no paging.
    auto single = viewer({ .initialMediaId = QStringLiteral("none of them"),
                           .mediaFiles = { image("a", QStringLiteral("/home/b/Holiday.png")) },
                           .subFolder = {},
                           .imageBytes = {} });
    // An initial id that matches no file opens the first one. The title is the last part of the
    // name, so a whole path shows as Holiday.png.
    EXPECT_EQ(single->currentIndex(), 0);
    EXPECT_EQ(single->title(), QStringLiteral("Holiday.png"));
    EXPECT_FALSE(single->swipeEnabled());
    EXPECT_FALSE(single->keyPressed(Qt::Key_Right));
}

TEST_F(MediaViewerTest, EachPageKeepsItsRotationAndZoomStopsSwiping)
{
    auto shown = viewer({ .initialMediaId = {},
                          .mediaFiles = { image("a"), image("b") },
                          .subFolder = {},
                          .imageBytes = {} });
    for (int turns = 1; turns <= 4; ++turns) {
        shown->rotate();
        EXPECT_EQ(shown->rotation(), turns % 4);
    }
    // The loop ended on a full turn, back at 0, so this fifth call leaves the first page at 1 for
    // the check after coming back.
    shown->rotate();
    shown->next();
    EXPECT_EQ(shown->rotation(), 0);
    shown->previous();
    EXPECT_EQ(shown->rotation(), 1) << "the first page kept its quarter turn";

    QSignalSpy changes(shown.get(), &MediaViewerConnector::changed);
    // What counts is whether the scale is above 1: 1.5 crosses it, 2.5 and 1.2 stay on the same
    // side and send nothing, 1 crosses back. The spy therefore goes from 1 to 2 and not to 4.
    shown->reportScale(1.5);
    EXPECT_FALSE(shown->swipeEnabled());
    shown->reportScale(2.5);
    shown->reportScale(1.2);
    EXPECT_EQ(changes.count(), 1) << "only crossing 1 rebuilds";
    shown->reportScale(1);
    EXPECT_TRUE(shown->swipeEnabled());
    EXPECT_EQ(changes.count(), 2);

    shown->tap();
    EXPECT_TRUE(shown->barsHidden());
    // tap(false) brings hidden bars back but does not hide them, as the repeated call shows; tap()
    // without an argument hides them.
    shown->tap(false);
    EXPECT_FALSE(shown->barsHidden());
    shown->tap(false);
    EXPECT_FALSE(shown->barsHidden());
}

TEST_F(MediaViewerTest, TheWindowIsMaximisedWhileOpenAndRestoredWhenPopped)
{
    Navigator root;
    // The test does not use the id of 0 given here but the one pushNamed() returns, which is also
    // handed to the viewer so that it can tell its own route from others.
    root.setRouteFactory([](const QString &name, std::any argument) -> std::optional<Route> {
        return Route { .id = 0,
                       .name = name,
                       .kind = PageKind::Standard,
                       .argument = std::move(argument),
                       .page = name };
    });
    root.pushNamed(QStringLiteral("/splitView"));
    // Run with the window as it was found in both states. A window that was not maximised is put
    // back by one restore call; one that was is left as it is, with no call.
    for (const bool maximizedBefore : { false, true }) {
        window->maximized = maximizedBefore;
        window->restoreCalls = 0;
        const quint64 id = root.pushNamed(QStringLiteral("/mediaViewer"));
        auto shown = viewer({ .initialMediaId = {},
                              .mediaFiles = { image("a") },
                              .subFolder = {},
                              .imageBytes = {} },
                            &root, id);
        shown->opened();
        EXPECT_TRUE(window->maximized);
        EXPECT_EQ(shown->wasMaximized(), maximizedBefore);
        root.pop();
        EXPECT_EQ(window->maximized, maximizedBefore) << maximizedBefore;
        EXPECT_EQ(window->restoreCalls, maximizedBefore ? 0 : 1);
    }
    EXPECT_EQ(composerFocused, 2);
}

TEST_F(MediaViewerTest, TheCurrentFilesDownloadShowsItsProgressAndIsCancelledAndStartedAgain)
{
    // Large enough for the transfer to be caught halfway, for the progress and for the cancelling.
    storeGenerated(QStringLiteral("big"), 8 * 1024 * 1024);
    auto shown = viewer({ .initialMediaId = {},
                          .mediaFiles = { image("big", QStringLiteral("big.bin")), image("b") },
                          .subFolder = {},
                          .imageBytes = {} });
    const QVariantMap page = shown->pages().first().toMap();
    // Plays the part of the QML page: it takes the values from the viewer's own page map and
    // reports its download back through downloadStarted. The connection is made before start(),
    // since isLoading() is checked right after it.
    auto startPage = [&] {
        auto state = std::make_unique<ImageItemState>();
        state->setDownloadManager(manager);
        state->setProperty("mediaId", page.value(QStringLiteral("id")));
        for (const char *key : { "cacheName", "filePath", "thumbnailPath", "directory" })
            state->setProperty(key, page.value(QLatin1String(key)));
        QObject::connect(state.get(), &MediaPageState::downloadStarted, shown.get(),
                         &MediaViewerConnector::pageDownloadStarted);
        state->start();
        return state;
    };
    auto first = startPage();
    EXPECT_TRUE(shown->isLoading()) << "the page's download shows at once";
    EXPECT_EQ(shown->actionKeys(), QStringList { "rotate" });
    ASSERT_TRUE(pumpUntil([&] { return shown->downloadProgress() > 0; }));
    shown->cancelDownload();
    // The viewer turns idle at once, without the event loop; the task under the id may end later,
    // hence the wait before the next download.
    EXPECT_FALSE(shown->isLoading());
    EXPECT_FALSE(shown->isDataReady());
    EXPECT_EQ(shown->actionKeys(), (QStringList { "rotate", "downloadAgain" }));
    ASSERT_TRUE(pumpUntil([&] { return !manager->isDownloadInProgress(QStringLiteral("big")); }));

    QList<int> percents;
    // Progress is noted at each change, because the wait below ends on the finished download, when
    // the values in between are gone.
    QObject::connect(shown.get(), &MediaViewerConnector::changed,
                     [&] { percents << shown->downloadProgress(); });
    // The page is not started again: the viewer has to ask for the file and follow the new
    // download by itself.
    shown->downloadAgain();
    EXPECT_TRUE(shown->isLoading()) << "the progress shows again from the restarted download";
    ASSERT_TRUE(pumpUntil([&] { return shown->downloadStatus() == DownloadStatus::complete; }));
    EXPECT_TRUE(
        std::any_of(percents.begin(), percents.end(), [](int p) { return p > 0 && p < 100; }));
    EXPECT_TRUE(shown->isDataReady());
    EXPECT_EQ(QFileInfo(shown->filePath()).size(), 8 * 1024 * 1024);
    EXPECT_EQ(shown->actionKeys(), (QStringList { "share", "rotate", "save", "more" }));
    EXPECT_EQ(fetches(QStringLiteral("big")), 2);

    // Another page follows its own file only.
    shown->next();
    EXPECT_EQ(shown->downloadStatus(), DownloadStatus::undefined);
    EXPECT_EQ(shown->actionKeys(), (QStringList { "rotate", "downloadAgain" }));
}

TEST_F(MediaViewerTest, SaveCopiesTheFileIntoDownloadsAndShareTakesOnlyAFileThatIsThere)
{
    const QByteArray bytes = pictureBytes(Qt::blue);
    auto shown = viewer({ .initialMediaId = {},
                          .mediaFiles = { image("p"), image("gone") },
                          .subFolder = {},
                          .imageBytes = {} });
    writeFile(shown->filePath(), bytes);
    // A file of the same name with other contents, so that a copy that refuses to overwrite, as
    // QFile::copy() does, would fail the test.
    writeFile(QDir(downloads).filePath(QStringLiteral("p.png")), "older");
    shown->goTo(0);
    ASSERT_TRUE(await(shown->saveToDownloadsTask()));
    QFile saved(QDir(downloads).filePath(QStringLiteral("p.png")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), bytes) << "the older file of that name is replaced";
    EXPECT_EQ(toasts, QStringList { QStringLiteral("Saved to downloads/Vantrelux") });
    shown->openShareDialog();
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].file, shown->filePath());
    EXPECT_EQ(shared[0].name, QStringLiteral("p.png"));

    // A missing file is neither saved nor shared, and the bar offers neither.
    shown->next();
    EXPECT_FALSE(await(shown->saveToDownloadsTask()));
    shown->openShareDialog();
    EXPECT_EQ(shared.size(), 1u);
    // Still the one toast of the first save: the failed one reports through its result and shows
    // nothing.
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_FALSE(shown->actionKeys().contains(QStringLiteral("share")));

    // An avatar in memory: its bytes are written to a file of their own, which is shared.
    auto avatar = viewer({ .initialMediaId = {},
                           .mediaFiles = { image("me-avatar", QStringLiteral("Ann.jpg")) },
                           .subFolder = QStringLiteral("avatars"),
                           .imageBytes = bytes });
    EXPECT_TRUE(avatar->isDataReady());
    // Bytes in memory count as ready data, yet saving copies a file and there is none here;
    // sharing makes a file first.
    EXPECT_FALSE(await(avatar->saveToDownloadsTask())) << "no file in the avatars folder";
    avatar->openShareDialog();
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_NE(shared[1].file, avatar->filePath());
    QFile written(shared[1].file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    EXPECT_TRUE(shared[1].file.startsWith(cache + QStringLiteral("/images/")));
}

TEST_F(MediaViewerTest, TheMenuOpensOnlyAHarmlessFileOutside)
{
    auto shown = viewer({ .initialMediaId = {},
                          .mediaFiles = { image("p"), image("s") },
                          .subFolder = {},
                          .imageBytes = {} });
    // filePath() follows the page shown, so the test has to turn to each page before writing its
    // file.
    writeFile(shown->filePath(), pictureBytes(Qt::green));
    shown->goTo(1);
    writeFile(shown->filePath(), "#!/bin/sh\necho hi\n");
    shown->goTo(0);
    EXPECT_EQ(shown->fileActionKeys(), (QStringList { "showInGallery", "locateFile", "saveAs" }));
    shown->runFileAction(QStringLiteral("showInGallery"));
    EXPECT_EQ(opened, QList<QUrl> { QUrl::fromLocalFile(shown->filePath()) });

    shown->goTo(1);
    EXPECT_EQ(shown->fileActionKeys(), (QStringList { "locateFile", "saveAs" }));
    QSignalSpy saveAs(shown.get(), &MediaViewerConnector::saveAsRequested);
    // The action is not in this file's menu, and calling it by its key must not get round that;
    // openExternally() is tried directly for the same reason. The list of opened addresses keeps
    // its one entry from the picture.
    shown->runFileAction(QStringLiteral("showInGallery"));
    EXPECT_FALSE(shown->openExternally(shown->filePath()));
    EXPECT_EQ(opened.size(), 1) << "the script is not handed to the system";
    shown->runFileAction(QStringLiteral("saveAs"));
    EXPECT_EQ(saveAs.count(), 1);
    shown->runFileAction(QStringLiteral("locateFile"));
    // Opens the folder that holds the file, not the file, so this is offered for a script too.
    EXPECT_EQ(opened.last(), QUrl::fromLocalFile(QFileInfo(shown->filePath()).absolutePath()));
}

TEST_F(MediaViewerTest, TheVideoSoundFollowsTheStoresSettingsAndIsChangedThroughTheCallback)
{
    QTemporaryDir logs;
    const auto loggers = std::make_shared<LoggerFactory>(logs.path());
    // This viewer is built on a real store instead of through viewer(). The store is declared
    // before it and so outlives it, as the viewer reads its settings and hears of its changes.
    AppStore store(loggers->getLogger(Module::STATE));
    MediaViewerConnector shown(
        &store,
        { .initialMediaId = {}, .mediaFiles = { video("v") }, .subFolder = {}, .imageBytes = {} },
        nullptr, 0, dependencies());
    EXPECT_FALSE(shown.videoSound());
    EXPECT_FALSE(shown.openVideoExternal());
    QSignalSpy rebuilt(&shown, &ConnectorBase::viewModelChanged);
    // A copy is changed and put back whole through the reducer. The key goes in twice, once to
    // find the item and once inside it.
    AppState state = store.state();
    state.settings.data.append(
        { QStringLiteral("_enableVideoSound"),
          SettingsItemState { .key = QStringLiteral("_enableVideoSound"), .value = true } });
    store.dispatch(ReplaceStateReducer({ .replacement = state }));
    // dispatch() has already brought the viewer up to date when it returns, so no event loop is
    // needed.
    EXPECT_TRUE(shown.videoSound());
    EXPECT_EQ(rebuilt.count(), 1);
    // Another slice changing does not rebuild the viewer.
    state.common.globalSearchString = QStringLiteral("cats");
    // The same copy is sent again with the setting still in it, so the search text is the one
    // difference the viewer could react to.
    store.dispatch(ReplaceStateReducer({ .replacement = state }));
    EXPECT_EQ(rebuilt.count(), 1);

    shown.changeSetting(QStringLiteral("_enableVideoSound"), false);
    ASSERT_EQ(settings->changes.size(), 1u);
    EXPECT_EQ(settings->changes[0].first, QStringLiteral("_enableVideoSound"));
    EXPECT_EQ(settings->changes[0].second, false);
}

} // namespace
} // namespace vx::test
