// The media, file and voice contents of a chat offscreen: collages of 1, 3 and 7 pictures, a
// video, a file, a failed download with its retry, an expired picture, an upload in progress and
// a voice message playing, in a light and a dark theme. Pictures go to screens/.
#include "chat_fixture.h"
#include "fake_audio_player.h"
#include "l10n/s.h"
#include "qml_root.h"
#include "qml_window_test.h"
#include "redux_fixture.h"
#include "screen_helpers.h"
#include "test_gateway.h"
#include "test_util.h"

#include "actions/media/media_cache_events.h"
#include "app_context/app_context_holder.h"
#include "context/download_manager.h"
#include "format/date_utils.h"
#include "http/base/base_http_client.h"
#include "modules/service_registry.h"
#include "rtc/sound_engine_audioplayers.h"
#include "system/logger.h"
#include "ui/connectors/chat_connectors.h"
#include "ui/dialogs/dialog_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// One element of the "mediaFiles" array in a message's metadata. Extra keys, such as a video's
// duration, are added by the caller.
Json mediaEntry(const QString &id, const QString &name, const char *type)
{
    return Json { { "id", id.toStdString() },
                  { "name", name.toStdString() },
                  { "mediaType", type } };
}

// Runs the chat with a real HTTP client, download manager and sound engine, set against a local
// test gateway and fake audio players. SetUp puts them into the process-wide ServiceRegistry,
// show() builds the window over a prepared state, and TearDown has to empty the registry again so
// that the next test doesn't meet this one's objects.
class ChatMediaScreenTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        // The theme is one instance for the whole process, so each test starts from index 0 and
        // TearDown puts it back.
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Now is noon of the 17th. mediaMessage() counts its minutes from the same moment, so -30
        // is a message half an hour old.
        clock.setNow(dayTime(17));
        // Both folders lie in the temporary directory, so files from one test can't be found by
        // the next. Only the downloads folder is made here; tests that write voice files make the
        // cache's audio folder themselves.
        cache = home.filePath("cache");
        downloads = home.filePath("downloads");
        QDir().mkpath(downloads);
        auto &registry = ServiceRegistry::instance();
        context = std::make_shared<AppContextHolder>(
            Version(QStringLiteral("3.2.1")), QStringLiteral("1"), QStringLiteral("vantrelux"),
            QStringLiteral("device-1"));
        context->setSystemPaths(AppDirectoriesPaths { .downloadsPath = downloads,
                                                      .databasePath = home.filePath("data"),
                                                      .cachePath = cache,
                                                      .avatarsPath = cache + "/images/avatars" });
        registry.registerSingleton<AppContextHolder>(context);
        // The gateway holds no file: a download fails with its answer.
        gateway.listen();
        // The account has to exist and the gateway has to be listening before the client is built
        // from its url and signs in with the same two ids.
        gateway.model().addAccount(QStringLiteral("user-1"), QStringLiteral("server-1"));
        http = std::make_shared<BaseHttpClient>(
            std::make_shared<Logger>(Module::HTTP, home.filePath("http.log"), 0), context,
            gateway.url());
        http->auth({}, QStringLiteral("server-1"), QStringLiteral("user-1"));
        // A failed sign-in ends SetUp here and googletest skips the test body, so no test runs
        // with a client that isn't signed in. TearDown still runs and copes with a window and
        // connector that were not made.
        ASSERT_EQ(await(http->authorization()), AuthResultType::AUTH);
        downloadManager = std::make_shared<DownloadManager>(
            http, std::make_shared<Logger>(Module::COMMON, home.filePath("common.log"), 0));
        registry.registerSingleton<DownloadManager>(downloadManager);
        // The engine is told that no call is under way, so playback isn't held back by one. Alerts
        // get an empty URL, and a denied permission does nothing.
        sounds = std::make_shared<SoundEngineAudioplayers>(
            SoundEngineAudioplayers::Setup { .players = players,
                                             .callState = [] { return CallState::FREE; },
                                             .alertSource = [](AudioAsset) { return QUrl(); },
                                             .permissionDenied =
                                                 [] {
                                                 } });
        registry.registerSingleton<SoundEngine>(sounds);
        // The players tell the store of the playback, as in the program.
        registry.registerSingleton<AppStore>(std::shared_ptr<AppStore>(&store, [](AppStore *) {}));
        // One page on the navigator makes depth 1 mean "no dialog" and depth 2 "a dialog is open";
        // openDialog() and saveAs() count on this.
        Route page;
        page.name = QStringLiteral("/splitView");
        navigator.push(page);
        DialogService::instance()->setNavigator(&navigator);
    }
    void TearDown() override
    {
        // The dialog service holds a plain pointer to a member of this fixture, so it is cleared
        // before the fixture goes. The window goes before the connector, because its QML refers to
        // the connector without owning it.
        DialogService::instance()->setNavigator(nullptr);
        window.reset();
        connector.reset();
        // The store was registered with a deleter that does nothing, so this drops the registry's
        // reference and leaves the store to the fixture that owns it.
        ServiceRegistry::instance().reset();
        Theme::instance()->start(0);
    }

    // `count` pictures of `size` in the cache, in a MEDIA message's metadata.
    Json pictures(const QString &prefix, int count, QSize size)
    {
        // Each picture gets a thumbnail file named after its id and an entry with the same id,
        // which is how the screen finds the one from the other. pictures("three", 3, ...) makes
        // three0.jpg to three2.jpg.
        Json files = Json::array();
        const QList<QColor> colors { "#3f7fbf", "#bf6f3f", "#4f9f5f", "#8f4fbf", "#bf3f5f" };
        for (int i = 0; i < count; ++i) {
            const QString id = prefix + QString::number(i);
            // The second of each three pictures is turned on its side, so a collage mixes shapes:
            // with 400 by 300, picture 1 is 300 by 400. Square sizes stay as they are.
            const QSize shape = i % 3 == 1 ? size.transposed() : size;
            // Colours repeat after five, so in a collage of seven the last two pictures have the
            // colours of the first two.
            writePicture(cache + "/images/thumb/" + id + ".jpg", shape, colors[i % colors.size()],
                         i + 1);
            files.push_back(mediaEntry(id, id + ".jpg", "IMAGE"));
        }
        return files;
    }

    MessageState mediaMessage(const QString &id, const QString &sender, int minutes, Json files,
                              MessageType type = MessageType::MEDIA, QString caption = {})
    {
        // The caption becomes the message's content, and the files go into the metadata, which is
        // JSON kept as a string. A test that wants more keys has to parse that string or build it
        // again.
        MessageState m = textMessage(id, sender, dayTime(17, minutes), caption, type);
        m.metadata = QString::fromStdString(Json { { "mediaFiles", std::move(files) } }.dump());
        return m;
    }

    // Can be called again within a test: it replaces the state, the connector and the window, so
    // the screen starts afresh from the files then on disk.
    void show(QList<MessageState> messages, QSize size)
    {
        ContactState bob = chatContact("bob", ContactType::PERSON);
        bob.alias = QStringLiteral("Bob Stone");
        AppState state;
        state.user = ownUser();
        state.common.connectionStatus = ConnectionStatus::CONNECTED;
        state.contactList = contactsWith({ bob }, bob);
        state.conversations.insert("bob", ConversationState { .messages = listOf(messages) });
        // The old window and connector go before the state is replaced, so they don't react to a
        // state meant for their successors. The new connector is made after setState() and starts
        // from the prepared state.
        window.reset();
        connector.reset();
        setState(std::move(state));
        connector = std::make_unique<ConversationConnector>(&store, actions, nullptr, std::nullopt,
                                                            nullptr, composerActions);
        QQmlComponent component(&engine);
        // The dialog frame stays hidden while routeId is undefined. Nothing in this window follows
        // the navigator by itself; openDialog() passes the route's id on.
        component.setData(
            "import QtQuick\nimport Vantrelux.Chat\nimport Vantrelux.Connectors\n"
            "import Vantrelux.Dialogs\n"
            "Window {\n id: root; visible: true\n"
            " required property ConversationConnector connector\n"
            " property var routeId\n"
            " Conversation { anchors.fill: parent; connector: root.connector }\n"
            " DialogFrame { anchors.fill: parent; visible: root.routeId !== undefined;"
            " routeId: root.routeId }\n}\n",
            QUrl(QStringLiteral("qrc:/test/ChatMedia.qml")));
        // The connector is a required property, so it has to be among the values given at
        // creation; setting it afterwards would be too late.
        window.reset(createRoot<QQuickWindow>(
            component,
            { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(connector.get()) },
              { QStringLiteral("width"), size.width() },
              { QStringLiteral("height"), size.height() } }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(300);
    }
    QList<QQuickItem *> visible(const char *name) const
    {
        // The search is made anew on each call, because delegates come and go with the state. Item
        // pointers from an earlier call shouldn't be kept across a show().
        QList<QQuickItem *> found;
        collectVisible(window->contentItem(), QString::fromLatin1(name), found);
        return found;
    }
    QStringList texts(const char *name) const
    {
        QStringList out;
        // An item without a text property adds an empty string, so the result has as many entries
        // as visible(name).
        for (QQuickItem *i : visible(name))
            out << i->property("text").toString();
        return out;
    }
    void click(QQuickItem *target) const { clickMiddle(window.get(), target); }
    void grabThemes(const QString &name) { grabLightAndDark(window.get(), name); }

    // The dialog the navigator shows on top, in the window's dialog frame.
    QQuickItem *openDialog(const char *name)
    {
        // Waits for the dialog's route, then sets its id on the window so that the frame loads it.
        // Returns null if either the route or the named item doesn't appear within three seconds,
        // so callers assert on the result.
        if (!waitFor([&] { return navigator.depth() == 2; }, 3000))
            return nullptr;
        window->setProperty("routeId", navigator.top()->id);
        QList<QQuickItem *> found;
        waitFor(
            [&] {
                found.clear();
                collectVisible(window->contentItem(), QString::fromLatin1(name), found);
                return !found.isEmpty();
            },
            3000);
        // value(0) gives null for an empty list, which is why the result of the wait above needs
        // no check of its own.
        return found.value(0);
    }
    // Types `name` into the Save-as dialog and saves; waits for the dialog to close.
    void saveAs(QQuickItem *dialog, const QString &name)
    {
        QList<QQuickItem *> inputs;
        collectVisible(dialog, QStringLiteral("dialogInput"), inputs);
        // With more than one input the keys below could end up in the wrong field, so exactly one
        // is required.
        ASSERT_EQ(inputs.size(), 1);
        inputs.first()->forceActiveFocus();
        // Selects the proposed name, so the first character typed replaces it instead of being
        // added to it.
        QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
        // Each character is sent as a Latin-1 key, so the name has to keep to that range.
        for (const QChar c : name)
            QTest::keyClick(window.get(), c.toLatin1());
        QTest::keyClick(window.get(), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return navigator.depth() == 1; }, 3000)) << "the dialog closes";
        // An invalid QVariant reaches QML as undefined, which hides the dialog frame again.
        window->setProperty("routeId", QVariant());
    }

    // Members are destroyed in reverse order. The directory stands first and is removed last,
    // after the client and loggers that use files in it have been released.
    QTemporaryDir home;
    Navigator navigator;
    gateway::TestGateway gateway;
    QString cache;
    QString downloads;
    std::shared_ptr<AppContextHolder> context;
    std::shared_ptr<BaseHttpClient> http;
    std::shared_ptr<DownloadManager> downloadManager;
    // Shared with the sound engine, so a test can set a file's duration beforehand and later reach
    // the player made for it by file name.
    std::shared_ptr<FakeAudioPlayers> players = std::make_shared<FakeAudioPlayers>();
    std::shared_ptr<SoundEngineAudioplayers> sounds;
    // Declared before the window and the connector, so the engine outlives the QML objects made
    // with it.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::shared_ptr<RecordingConversationActions> actions
        = std::make_shared<RecordingConversationActions>();
    std::shared_ptr<RecordingComposerActions> composerActions
        = std::make_shared<RecordingComposerActions>();
    std::unique_ptr<ConversationConnector> connector;
};

// Checks the number and width of the collages, then the change from placeholder to thumbnail. The
// window is 1500 high so that all three messages are on screen at once, since visible() counts
// only what shows.
TEST_F(ChatMediaScreenTest, CollagesOfOneThreeAndSevenPictures)
{
    show({ mediaMessage("m1", "bob", -30, pictures("one", 1, { 800, 500 }), MessageType::MEDIA,
                        "The view from the top"),
           mediaMessage("m3", kOwnId, -20, pictures("three", 3, { 400, 300 })),
           mediaMessage("m7", "bob", -10, pictures("seven", 7, { 400, 400 })) },
         QSize(1000, 1500));
    EXPECT_EQ(visible("mediaCollage").size(), 3);
    // 1 + 3 + 7 pictures. The same count of thumbnails below means that no item fell back to a
    // placeholder.
    EXPECT_EQ(visible("collageItem").size(), 11);
    for (QQuickItem *collage : visible("mediaCollage"))
        EXPECT_LE(collage->width(), 500);
    EXPECT_EQ(visible("collageThumbnail").size(), 11);
    grabThemes(QStringLiteral("chat_media_collages"));

    // A thumbnail that arrives after its message takes the placeholder's place.
    const Json later = pictures("late", 1, { 800, 500 });
    const QString thumbnail = cache + "/images/thumb/late0.jpg";
    // pictures() has already written the thumbnail, so it is moved away: the message names a file
    // that the cache doesn't hold yet.
    ASSERT_TRUE(QFile::rename(thumbnail, cache + "/late0.jpg"));
    show({ mediaMessage("m9", "bob", -30, later) }, QSize(1000, 800));
    EXPECT_TRUE(visible("collageThumbnail").isEmpty());
    EXPECT_EQ(visible("collagePlaceholder").size(), 1);
    // The file is back in its place before the signal names it, because the screen can load it as
    // soon as it hears the signal.
    ASSERT_TRUE(QFile::rename(cache + "/late0.jpg", thumbnail));
    Q_EMIT MediaCacheEvents::instance()->cached(thumbnail);
    EXPECT_TRUE(waitFor([&] { return visible("collageThumbnail").size() == 1; }, 3000));
}

TEST_F(ChatMediaScreenTest, VideoFilesAFailedDownloadAnExpiredPictureAndAnUpload)
{
    MediaFile video;
    // A video's still picture has its own folder, video/thumb, apart from the image thumbnails.
    writePicture(cache + "/video/thumb/vid.jpg", { 640, 360 }, QColor("#2f4f6f"), 0);
    Json videoFile = mediaEntry("vid", "clip.mp4", "VIDEO");
    videoFile["duration"] = 83000000;
    Json expired = pictures("gone", 1, { 400, 300 });
    MessageState expiredMessage = mediaMessage("e1", "bob", -40, expired);
    // The metadata is written again as a whole to set the flag beside the files. The thumbnail is
    // on disk, so it is the flag and not a missing file that makes the picture expired.
    expiredMessage.metadata = QString::fromStdString(
        Json { { "mediaFiles", expired }, { "isContentExpired", true } }.dump());
    MessageState upload = mediaMessage("u1", kOwnId, -5, pictures("up", 2, { 400, 300 }));
    // A pending own message with two pictures, of which "uploaded" names one, up0.jpg: the upload
    // is caught halfway.
    upload.status = MessageStatus::PENDING;
    // The metadata is parsed and written back, so the "mediaFiles" that mediaMessage() put there
    // are kept.
    Json uploadMeta = Json::parse(upload.metadata->toStdString());
    uploadMeta["uploaded"] = Json::array({ "up0.jpg" });
    upload.metadata = QString::fromStdString(uploadMeta.dump());
    show({ expiredMessage, mediaMessage("v1", "bob", -30, Json::array({ videoFile })),
           mediaMessage("f1", "bob", -20,
                        Json::array({ mediaEntry("file-1", "../../quarterly report.pdf", "FILE") }),
                        MessageType::FILE),
           mediaMessage("f2", "bob", -15,
                        Json::array({ mediaEntry("file-2", "holiday plans.odt", "FILE") }),
                        MessageType::FILE),
           upload },
         QSize(1000, 1100));
    QStringList names = texts("fileName");
    // Sorted so that the comparison doesn't depend on the order in which the items are found.
    names.sort();
    EXPECT_EQ(names, QStringList({ "holiday plans.odt", "quarterly report.pdf" }))
        << "a peer's path shows as its last component";
    EXPECT_EQ(visible("videoButton").size(), 1);
    // The second file's download fails (nothing answers): the failure and the retry show.
    const QList<QQuickItem *> badges = visible("fileBadge");
    ASSERT_EQ(badges.size(), 2);
    click(badges.last());
    // The wait is long because the client first has to ask the gateway and get its refusal; the
    // states seen are printed if the retry doesn't show.
    ASSERT_TRUE(waitFor([&] { return texts("fileState").contains(S::retryButton()); }, 20000))
        << texts("fileState").join('|').toStdString();
    grabThemes(QStringLiteral("chat_media_files"));

    // A file in place that may not be opened (its content is no document) offers "Save as".
    QFile placed(downloads + QStringLiteral("/holiday plans.odt"));
    // The file has the name the message gives, in the downloads folder, but begins like a shell
    // script. That mismatch is what leads to the dialog instead of opening it.
    ASSERT_TRUE(placed.open(QIODevice::WriteOnly));
    placed.write("#!/bin/sh\n");
    placed.close();
    // A new window with this one message, so the failed state from before is gone and the file is
    // looked for on disk again.
    show({ mediaMessage("f2", "bob", -15,
                        Json::array({ mediaEntry("file-2", "holiday plans.odt", "FILE") }),
                        MessageType::FILE) },
         QSize(1000, 600));
    click(visible("fileBadge").value(0));
    QQuickItem *dialog = openDialog("saveAsDialog");
    ASSERT_TRUE(dialog);
    QList<QQuickItem *> inputs;
    collectVisible(dialog, QStringLiteral("dialogInput"), inputs);
    ASSERT_EQ(inputs.size(), 1);
    // The dialog proposes the message's own file name, and the test saves under it unchanged, to
    // run into the file already there.
    EXPECT_EQ(inputs.first()->property("text").toString(), QStringLiteral("holiday plans.odt"));
    grabThemes(QStringLiteral("chat_media_save_as"));
    QList<QQuickItem *> buttons;
    collectVisible(dialog, QStringLiteral("saveAsButton"), buttons);
    ASSERT_EQ(buttons.size(), 1);
    click(buttons.first());
    // The name is taken, so the copy gets a number before its extension: "holiday plans (1).odt".
    ASSERT_TRUE(
        waitFor([&] { return QFileInfo::exists(downloads + "/holiday plans (1).odt"); }, 3000))
        << "the copy never replaces the file";
    EXPECT_TRUE(waitFor([&] { return navigator.depth() == 1; }, 3000)) << "the dialog closes";
}

TEST_F(ChatMediaScreenTest, AVoiceMessagePlaying)
{
    // Times are in milliseconds and keyed by file name: 42000 shows as 00:42, and a position of
    // 15000 as 00:15.
    players->durations.insert("voice-1.m4a", 42000);
    show({ mediaMessage("a1", "bob", -10,
                        Json::array({ mediaEntry("voice-1", "voice-1.m4a", "VOICE") }),
                        MessageType::VOICE) },
         QSize(1000, 500));
    // Its file comes after the message: a loading mark until it is in the cache.
    EXPECT_EQ(visible("voiceLoading").size(), 1);
    EXPECT_TRUE(visible("voicePlayer").isEmpty());
    QDir().mkpath(cache + "/audio");
    QFile voice(cache + "/audio/voice-1.m4a");
    ASSERT_TRUE(voice.open(QIODevice::WriteOnly));
    voice.write("voice");
    // Closing writes the bytes out, so the file is complete when the signal below announces it.
    voice.close();
    Q_EMIT MediaCacheEvents::instance()->cached(voice.fileName());
    ASSERT_TRUE(
        waitFor([&] { return texts("voiceTime") == QStringList({ "00:00 / 00:42" }); }, 3000))
        << texts("voiceTime").join('|').toStdString();
    EXPECT_TRUE(visible("audioPlayerBar").isEmpty()) << "no bar while nothing plays";
    click(visible("voicePlayButton").value(0));
    // Checks that the click made a player for this file; the at() calls that follow would throw
    // without one.
    ASSERT_TRUE(players->last.count("voice-1.m4a"));
    // The fake player doesn't move forward by itself, so the test reports the position for it.
    Q_EMIT players->last.at("voice-1.m4a")->positionChanged(15000);
    ASSERT_TRUE(
        waitFor([&] { return texts("voiceTime") == QStringList({ "00:15 / 00:42" }); }, 3000))
        << texts("voiceTime").join('|').toStdString();
    EXPECT_EQ(players->last.at("voice-1.m4a")->state(), AudioPlayer::State::playing);

    // The playback is named in the state: the bar above the list follows it.
    EXPECT_EQ(store.state().common.audioId, QStringLiteral("voice-1.m4a"));
    ASSERT_TRUE(
        waitFor([&] { return texts("playerBarTime") == QStringList({ "00:15 / 00:42" }); }, 3000))
        << texts("playerBarTime").join('|').toStdString();
    // A second position shows that the bar follows the playback, and didn't just take its value
    // when it appeared.
    Q_EMIT players->last.at("voice-1.m4a")->positionChanged(21000);
    ASSERT_TRUE(
        waitFor([&] { return texts("playerBarTime") == QStringList({ "00:21 / 00:42" }); }, 3000))
        << texts("playerBarTime").join('|').toStdString();
    QQuickItem *bar = visible("audioPlayerBar").value(0);
    QQuickItem *list = visible("messagesList").value(0);
    ASSERT_TRUE(bar && list);
    EXPECT_EQ(bar->height(), 50);
    // Both edges are compared in scene coordinates, since the two items may have different
    // parents: the list's top must not lie above the bar's lower edge.
    EXPECT_GE(list->mapToScene({ 0, 0 }).y(), bar->mapToScene({ 0, bar->height() }).y())
        << "the bar stands above the list, not over it";
    // The speed steps 1x, 1.5x, 2x and back, for the engine as well.
    QStringList speeds { texts("playerBarSpeedText").value(0) };
    // Two clicks give three readings, the first taken before any click. The third step, from 2x
    // back to 1x, comes after the pictures so that they show a changed speed.
    for (int i = 0; i < 2; ++i) {
        click(visible("playerBarSpeed").value(0));
        QTest::qWait(50);
        speeds << texts("playerBarSpeedText").value(0);
    }
    EXPECT_EQ(speeds, QStringList({ "1x", "1.5x", "2x" }));
    // The label alone could change without any effect on the sound, so the engine's own rate is
    // checked too.
    EXPECT_EQ(sounds->playbackRate(), 2);
    EXPECT_TRUE(visible("voiceSpeed").isEmpty()) << "the inline player has no speed button";
    grabThemes(QStringLiteral("chat_media_voice"));
    click(visible("playerBarSpeed").value(0));
    EXPECT_EQ(sounds->playbackRate(), 1);

    // Pausing the message from its bubble keeps the bar; closing the bar stops the playback.
    click(visible("voicePlayButton").value(0));
    // The pause reaches the store by way of the player, so it is waited for before the bar is
    // checked.
    ASSERT_TRUE(waitFor(
        [&] { return store.state().common.playerState == AudioPlayerStatus::PAUSED; }, 3000));
    EXPECT_EQ(visible("audioPlayerBar").size(), 1);
    click(visible("playerBarClose").value(0));
    ASSERT_TRUE(waitFor([&] { return visible("audioPlayerBar").isEmpty(); }, 3000));
    EXPECT_EQ(store.state().common.playerState, AudioPlayerStatus::STOPPED);
    // Closing the bar has to stop the player itself as well as the state in the store.
    EXPECT_EQ(players->last.at("voice-1.m4a")->state(), AudioPlayer::State::stopped);
    EXPECT_EQ(texts("voiceTime"), QStringList({ "00:00 / 00:42" }))
        << "the inline player is back at its start";
}

// "Save as..." from a voice message's menu: the name made from its time, a copy of the cached
// voice file in the downloads folder under the name typed.
TEST_F(ChatMediaScreenTest, AVoiceMessageIsSavedFromItsMenu)
{
    // Here the voice file is in the cache before the screen is built, so neither a loading mark
    // nor a cache signal is involved.
    QDir().mkpath(cache + "/audio");
    QFile voice(cache + "/audio/voice-2.m4a");
    ASSERT_TRUE(voice.open(QIODevice::WriteOnly));
    voice.write("voice bytes");
    voice.close();
    players->durations.insert("voice-2.m4a", 7000);
    // Kept in a variable because its creation date is needed again below for the name the dialog
    // should propose.
    const MessageState message = mediaMessage(
        "a2", "bob", -10, Json::array({ mediaEntry("voice-2", "voice-2.m4a", "VOICE") }),
        MessageType::VOICE);
    show({ message }, QSize(1000, 500));
    QQuickItem *bubble = visible("bubble_a2").value(0);
    ASSERT_TRUE(bubble);
    // The right click goes to the bubble's top left corner, turned into window coordinates.
    QTest::mouseClick(window.get(), Qt::RightButton, {},
                      bubble->mapToScene(QPointF(0, 0)).toPoint());
    QQuickItem *entry = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            QList<QQuickItem *> found;
            collectVisible(window->contentItem(), QStringLiteral("messageSaveAs"), found);
            // The entry is looked for again on each try and stays null until the menu has made it
            // visible.
            entry = found.value(0);
            return entry != nullptr;
        },
        3000));
    // The pointer goes to the entry, then clicks, once the menu has opened.
    QObject *menu = window->findChild<QObject *>(QStringLiteral("messageMenu"));
    ASSERT_TRUE(menu);
    // The entry's position is read after the menu reports itself opened, so the click isn't aimed
    // at a place the entry has yet to leave.
    ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }, 3000));
    const QPoint at = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint();
    QTest::mouseMove(window.get(), at);
    QTest::qWait(50);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, at);
    QQuickItem *dialog = openDialog("saveAsDialog");
    ASSERT_TRUE(dialog);
    QList<QQuickItem *> inputs;
    collectVisible(dialog, QStringLiteral("dialogInput"), inputs);
    ASSERT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs.first()->property("text").toString(), fileNameFromDate(*message.createDate));
    // The name is typed without an extension; the saved file takes .m4a, giving memo.m4a.
    saveAs(dialog, QStringLiteral("memo"));
    QFile saved(downloads + "/memo.m4a");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Comparing the bytes shows that it is a copy of the cached file and not an empty one.
    EXPECT_EQ(saved.readAll(), QByteArray("voice bytes"));
}

} // namespace
} // namespace vx
