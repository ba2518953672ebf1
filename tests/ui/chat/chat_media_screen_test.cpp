// The media, file and voice contents of a chat offscreen: collages of 1, 3 and 7 pictures, a
// video, a file, a failed download with its retry, an expired picture, an upload in progress and
// a voice message playing, in a light and a dark theme. Pictures go to screens/.
#include "chat_fixture.h"
#include "fake_audio_player.h"
#include "l10n/s.h"
#include "qml_window_test.h"
#include "redux_fixture.h"
#include "test_gateway.h"
#include "test_util.h"

#include "app_context/app_context_holder.h"
#include "context/download_manager.h"
#include "http/base/base_http_client.h"
#include "modules/service_registry.h"
#include "rtc/sound_engine_audioplayers.h"
#include "system/logger.h"
#include "ui/connectors/chat_connectors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_StickersPlugin)

namespace vx {
namespace {

using namespace test;

// A picture of `size` with a gradient and a number, so that items are told apart.
void writePicture(const QString &path, QSize size, QColor color, int number)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, color.darker(220));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(size.height() / 4);
    painter.setFont(font);
    if (number > 0)
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    painter.end();
    ASSERT_TRUE(image.save(path, "JPG"));
}

Json mediaEntry(const QString &id, const QString &name, const char *type)
{
    return Json { { "id", id.toStdString() },
                  { "name", name.toStdString() },
                  { "mediaType", type } };
}

// QTest's waiting checks report to QTest, not to the test runner: this one's result is asserted.
bool waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

class ChatMediaScreenTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
        clock.setNow(dayTime(17));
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
        gateway.model().addAccount(QStringLiteral("user-1"), QStringLiteral("server-1"));
        http = std::make_shared<BaseHttpClient>(
            std::make_shared<Logger>(Module::HTTP, home.filePath("http.log"), 0), context,
            gateway.url());
        http->auth({}, QStringLiteral("server-1"), QStringLiteral("user-1"));
        ASSERT_EQ(await(http->authorization()), AuthResultType::AUTH);
        downloadManager = std::make_shared<DownloadManager>(
            http, std::make_shared<Logger>(Module::COMMON, home.filePath("common.log"), 0));
        registry.registerSingleton<DownloadManager>(downloadManager);
        sounds = std::make_shared<SoundEngineAudioplayers>(
            SoundEngineAudioplayers::Setup { .players = players,
                                             .callState = [] { return CallState::FREE; },
                                             .alertSource = [](AudioAsset) { return QUrl(); },
                                             .permissionDenied =
                                                 [] {
                                                 } });
        registry.registerSingleton<SoundEngine>(sounds);
    }
    void TearDown() override
    {
        window.reset();
        connector.reset();
        ServiceRegistry::instance().reset();
        Theme::instance()->start(0);
    }

    // `count` pictures of `size` in the cache, in a MEDIA message's metadata.
    Json pictures(const QString &prefix, int count, QSize size)
    {
        Json files = Json::array();
        const QList<QColor> colors { "#3f7fbf", "#bf6f3f", "#4f9f5f", "#8f4fbf", "#bf3f5f" };
        for (int i = 0; i < count; ++i) {
            const QString id = prefix + QString::number(i);
            const QSize shape = i % 3 == 1 ? size.transposed() : size;
            writePicture(cache + "/images/thumb/" + id + ".jpg", shape, colors[i % colors.size()],
                         i + 1);
            files.push_back(mediaEntry(id, id + ".jpg", "IMAGE"));
        }
        return files;
    }

    MessageState mediaMessage(const QString &id, const QString &sender, int minutes, Json files,
                              MessageType type = MessageType::MEDIA, QString caption = {})
    {
        MessageState m = textMessage(id, sender, dayTime(17, minutes), caption, type);
        m.metadata = QString::fromStdString(Json { { "mediaFiles", std::move(files) } }.dump());
        return m;
    }

    void show(QList<MessageState> messages, QSize size)
    {
        ContactState bob = chatContact("bob", ContactType::PERSON);
        bob.alias = QStringLiteral("Bob Stone");
        AppState state;
        state.user = ownUser();
        state.common.connectionStatus = ConnectionStatus::CONNECTED;
        state.contactList = contactsWith({ bob }, bob);
        state.conversations.insert("bob", ConversationState { .messages = listOf(messages) });
        window.reset();
        connector.reset();
        setState(std::move(state));
        connector = std::make_unique<ConversationConnector>(&store, actions, nullptr, std::nullopt,
                                                            nullptr, composerActions);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vantrelux.Chat\nimport Vantrelux.Connectors\n"
                          "Window {\n id: root; visible: true\n"
                          " required property ConversationConnector connector\n"
                          " Conversation { anchors.fill: parent; connector: root.connector }\n}\n",
                          QUrl(QStringLiteral("qrc:/test/ChatMedia.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(connector.get()) },
              { QStringLiteral("width"), size.width() },
              { QStringLiteral("height"), size.height() } })));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(300);
    }
    QList<QQuickItem *> visible(const char *name) const
    {
        QList<QQuickItem *> found;
        collectVisible(window->contentItem(), QString::fromLatin1(name), found);
        return found;
    }
    QStringList texts(const char *name) const
    {
        QStringList out;
        for (QQuickItem *i : visible(name))
            out << i->property("text").toString();
        return out;
    }
    void click(QQuickItem *target) const
    {
        ASSERT_TRUE(target);
        QTest::mouseClick(
            window.get(), Qt::LeftButton, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    void grabThemes(const QString &name)
    {
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grabWindow().save(dir + "/" + name + "_light.png"));
        Theme::instance()->setThemeIndex(1);
        QTest::qWait(80);
        EXPECT_TRUE(window->grabWindow().save(dir + "/" + name + "_dark.png"));
        Theme::instance()->setThemeIndex(0);
    }

    QTemporaryDir home;
    gateway::TestGateway gateway;
    QString cache;
    QString downloads;
    std::shared_ptr<AppContextHolder> context;
    std::shared_ptr<BaseHttpClient> http;
    std::shared_ptr<DownloadManager> downloadManager;
    std::shared_ptr<FakeAudioPlayers> players = std::make_shared<FakeAudioPlayers>();
    std::shared_ptr<SoundEngineAudioplayers> sounds;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::shared_ptr<RecordingConversationActions> actions
        = std::make_shared<RecordingConversationActions>();
    std::shared_ptr<RecordingComposerActions> composerActions
        = std::make_shared<RecordingComposerActions>();
    std::unique_ptr<ConversationConnector> connector;
};

TEST_F(ChatMediaScreenTest, CollagesOfOneThreeAndSevenPictures)
{
    show({ mediaMessage("m1", "bob", -30, pictures("one", 1, { 800, 500 }), MessageType::MEDIA,
                        "The view from the top"),
           mediaMessage("m3", kOwnId, -20, pictures("three", 3, { 400, 300 })),
           mediaMessage("m7", "bob", -10, pictures("seven", 7, { 400, 400 })) },
         QSize(1000, 1500));
    EXPECT_EQ(visible("mediaCollage").size(), 3);
    EXPECT_EQ(visible("collageItem").size(), 11);
    for (QQuickItem *collage : visible("mediaCollage"))
        EXPECT_LE(collage->width(), 500);
    grabThemes(QStringLiteral("chat_media_collages"));
}

TEST_F(ChatMediaScreenTest, VideoFilesAFailedDownloadAnExpiredPictureAndAnUpload)
{
    MediaFile video;
    writePicture(cache + "/video/thumb/vid.jpg", { 640, 360 }, QColor("#2f4f6f"), 0);
    Json videoFile = mediaEntry("vid", "clip.mp4", "VIDEO");
    videoFile["duration"] = 83000000;
    Json expired = pictures("gone", 1, { 400, 300 });
    MessageState expiredMessage = mediaMessage("e1", "bob", -40, expired);
    expiredMessage.metadata = QString::fromStdString(
        Json { { "mediaFiles", expired }, { "isContentExpired", true } }.dump());
    MessageState upload = mediaMessage("u1", kOwnId, -5, pictures("up", 2, { 400, 300 }));
    upload.status = MessageStatus::PENDING;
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
    names.sort();
    EXPECT_EQ(names, QStringList({ "holiday plans.odt", "quarterly report.pdf" }))
        << "a peer's path shows as its last component";
    EXPECT_EQ(visible("videoButton").size(), 1);
    // The second file's download fails (nothing answers): the failure and the retry show.
    const QList<QQuickItem *> badges = visible("fileBadge");
    ASSERT_EQ(badges.size(), 2);
    click(badges.last());
    ASSERT_TRUE(waitFor([&] { return texts("fileState").contains(S::retryButton()); }, 20000))
        << texts("fileState").join('|').toStdString();
    grabThemes(QStringLiteral("chat_media_files"));

    // A file in place that may not be opened (its content is no document) offers "Save as".
    QFile placed(downloads + QStringLiteral("/holiday plans.odt"));
    ASSERT_TRUE(placed.open(QIODevice::WriteOnly));
    placed.write("#!/bin/sh\n");
    placed.close();
    show({ mediaMessage("f2", "bob", -15,
                        Json::array({ mediaEntry("file-2", "holiday plans.odt", "FILE") }),
                        MessageType::FILE) },
         QSize(1000, 600));
    click(visible("fileBadge").value(0));
    // The dialog stands in the window's overlay.
    QQuickItem *fileContent = visible("fileContent").value(0);
    ASSERT_TRUE(fileContent);
    QObject *dialog = fileContent->findChild<QObject *>(QStringLiteral("saveAsDialog"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitFor([&] { return dialog->property("visible").toBool(); }, 3000));
    QQuickItem *popupContent = qvariant_cast<QQuickItem *>(dialog->property("contentItem"));
    ASSERT_TRUE(popupContent);
    QList<QQuickItem *> nameFields;
    QList<QQuickItem *> buttons;
    collectVisible(popupContent, QStringLiteral("saveAsName"), nameFields);
    collectVisible(popupContent, QStringLiteral("saveAsButton"), buttons);
    QQuickItem *name = nameFields.value(0);
    QQuickItem *save = buttons.value(0);
    ASSERT_TRUE(name && save);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("holiday plans.odt"));
    QTest::qWait(100);
    click(save);
    ASSERT_TRUE(
        waitFor([&] { return QFileInfo::exists(downloads + "/holiday plans (1).odt"); }, 3000))
        << "the copy never replaces the file";
}

TEST_F(ChatMediaScreenTest, AVoiceMessagePlaying)
{
    QDir().mkpath(cache + "/audio");
    QFile voice(cache + "/audio/voice-1.m4a");
    ASSERT_TRUE(voice.open(QIODevice::WriteOnly));
    voice.write("voice");
    voice.close();
    players->durations.insert("voice-1.m4a", 42000);
    show({ mediaMessage("a1", "bob", -10,
                        Json::array({ mediaEntry("voice-1", "voice-1.m4a", "VOICE") }),
                        MessageType::VOICE) },
         QSize(1000, 500));
    ASSERT_TRUE(
        waitFor([&] { return texts("voiceTime") == QStringList({ "00:00 / 00:42" }); }, 3000))
        << texts("voiceTime").join('|').toStdString();
    click(visible("voicePlayButton").value(0));
    ASSERT_TRUE(players->last.count("voice-1.m4a"));
    Q_EMIT players->last.at("voice-1.m4a")->positionChanged(15000);
    ASSERT_TRUE(
        waitFor([&] { return texts("voiceTime") == QStringList({ "00:15 / 00:42" }); }, 3000))
        << texts("voiceTime").join('|').toStdString();
    EXPECT_EQ(players->last.at("voice-1.m4a")->state(), AudioPlayer::State::playing);
    grabThemes(QStringLiteral("chat_media_voice"));
}

} // namespace
} // namespace vx
