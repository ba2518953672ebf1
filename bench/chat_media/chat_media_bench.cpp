// Target, with the software renderer: scrolling a chat of 2,000 mixed media messages (collages
// of one to four pictures, files and voice notes) from its newest row to its oldest, the 99th
// percentile of the frame times is at most 2x that of a bare ListView of plain Image and Text
// rows of the same pictures, and the event loop is never blocked for more than 50 ms. One run
// measures both.
#include "app_context/app_context_holder.h"
#include "modules/service_registry.h"
#include "quick_scroll.h"
#include "redux/reducer.h"
#include "redux/store.h"
#include "system/logger_factory.h"
#include "ui/connectors/chat_connectors.h"
#include "ui/elements/theme.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <cstdio>

// Builds a chat of pictures, files and voice notes in memory, scrolls it in a window, does the
// same with a bare list and prints the figures of both. run() writes the thumbnails, puts the
// whole conversation into the store with one dispatch and lets ConversationConnector supply the
// window from there. While mediaMessages builds the chat it also records one picture id per
// message, from which the bare list gets its rows. The thumbnails and the state must exist before
// the chat window opens, and that window is closed before the bare one is created.
Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_MediaPlugin)

namespace vx {
namespace {

using namespace bench;

constexpr int kMessages = 2000;
// Far smaller than the number of pictures in the chat, so the same thumbnails come round again in
// different messages.
constexpr int kPictures = 24;
// These ids tie the state together. kOwn is the user's serverId, while kPeer is the contact's
// serverId, the chatId of each message and the key of the conversation, so a change in one place
// alone would separate the messages from their chat.
const QString kOwn = QStringLiteral("own");
const QString kPeer = QStringLiteral("peer");

// The prepared chat put into the store.
struct ReplaceStateReducer : StateReducer
{
    // The complete next state. Nothing of the current one is kept, so user, contact and
    // conversation all have to be in it.
    AppState replacement;
    std::optional<AppState> reduce() const { return replacement; }
};

// Only the pages: the list asks for the next one as it nears its top.
class NoActions : public ConversationActions
{
public:
    // Paging goes through the store's real dispatching actions, so its cost is part of the
    // measurement, while the other calls end here.
    explicit NoActions(AppStore *store)
        : _dispatching(dispatchingConversationActions(store))
    {
    }
    void close() override { }
    void addPage(QString chatId) override { _dispatching->addPage(std::move(chatId)); }
    QCoro::Task<> loadHistoryToMessage(MessageState) override { co_return; }
    void updateDraft(QString, QString) override { }
    void toggleMute(ContactState) override { }
    // The callbacks of this and the similar calls below are dropped without being called, so a
    // caller gets no answer from them.
    void toggleBlock(ContactState, std::function<void()>) override { }
    void clearHistory(QString) override { }
    void deleteChat(ContactState) override { }
    void report(ContactState) override { }
    void deleteGroup(ContactState) override { }
    void askBlockUser(ContactState) override { }
    void askLeaveGroup(ContactState) override { }
    void acceptInvite(ContactState, std::function<void()>) override { }
    void rejectInvite(ContactState, std::function<void()>) override { }
    void startOutgoingCall(QList<ContactState>, CallType, std::optional<QString>) override { }

private:
    std::shared_ptr<ConversationActions> _dispatching;
};

// Wraps a running number into the pool: 23 gives pic23 and 24 gives pic0 again. The result serves
// as media id and, with .jpg added, as file name, so the files on disk and the messages must both
// take it from here.
QString pictureId(int i)
{
    return QStringLiteral("pic%1").arg(i % kPictures);
}

// The thumbnails of the pool, in the cache's thumbnail folder.
void writePictures(const QString &cache)
{
    const QString folder = cache + QStringLiteral("/images/thumb");
    QDir().mkpath(folder);
    for (int i = 0; i < kPictures; ++i) {
        // Landscape, portrait and square take turns, eight of each in the pool, so collages have
        // to deal with mixed shapes.
        const QSize size = i % 3 == 0 ? QSize(400, 300)
            : i % 3 == 1              ? QSize(300, 400)
                                      : QSize(400, 400);
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        // Ends the painting before the image is saved, so the number is in the pixels that are
        // written.
        painter.end();
        image.save(folder + QLatin1Char('/') + pictureId(i) + QStringLiteral(".jpg"), "JPG");
    }
}

// One element of the mediaFiles array in a message's metadata. The kind given here is separate
// from the message's own type, and the caller has to keep the two in step.
Json mediaEntry(const QString &id, const QString &name, const char *type)
{
    return Json { { "id", id.toStdString() },
                  { "name", name.toStdString() },
                  { "mediaType", type } };
}

// Messages oldest first: every fourth a file, every seventh a voice note, the others collages
// of one to four pictures.
QList<MessageRef> mediaMessages(QStringList *picturesPerRow)
{
    QList<MessageRef> messages;
    // Runs on across messages instead of starting anew in each. Message 0 gets pic0, message 1
    // gets pic1 and pic2, message 2 gets pic3 to pic5, and after the file at 3, message 4 goes on
    // with pic6.
    int next = 0;
    for (int i = 0; i < kMessages; ++i) {
        MessageState m;
        // The padding to five digits makes the order of the ids as text the same as their order in
        // time: m00009 sorts before m00010.
        m.id = QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0'));
        m.chatId = kPeer;
        m.sender = i % 2 ? kPeer : kOwn;
        m.receiver = i % 2 ? kOwn : kPeer;
        m.createDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + qint64(i) * 60'000);
        m.status = MessageStatus::READ;
        Json files = Json::array();
        // Stays empty for a file or a voice note, and ends as the id of the last picture for a
        // collage.
        QString shown;
        // The order of the tests decides when both match. Message 27 leaves 3 when divided by 4
        // and 6 when divided by 7, and becomes a file; message 6 passes only the second test and
        // becomes a voice note.
        if (i % 4 == 3) {
            m.type = MessageType::FILE;
            files.push_back(mediaEntry(QStringLiteral("file%1").arg(i),
                                       QStringLiteral("report %1.pdf").arg(i), "FILE"));
        } else if (i % 7 == 6) {
            m.type = MessageType::VOICE;
            files.push_back(mediaEntry(QStringLiteral("voice%1").arg(i),
                                       QStringLiteral("voice%1.m4a").arg(i), "VOICE"));
        } else {
            m.type = MessageType::MEDIA;
            const int count = 1 + i % 4;
            for (int k = 0; k < count; ++k) {
                const QString id = pictureId(next++);
                files.push_back(mediaEntry(id, id + QStringLiteral(".jpg"), "IMAGE"));
                shown = id;
            }
        }
        // Captions depend on the index alone, so files and voice notes can have one too: message 3
        // is a file with a caption.
        m.content = i % 3 == 0 ? QStringLiteral("Caption of message %1").arg(i) : QString();
        m.metadata = QString::fromStdString(Json { { "mediaFiles", files } }.dump());
        // Prepending turns the loop's oldest-first order round, so this list starts with the
        // newest message while the returned one starts with the oldest. Empty ids are added as
        // well, which keeps one entry per message.
        picturesPerRow->prepend(shown);
        messages << MessageRef(m);
    }
    return messages;
}

// The store, the connector and the windows are locals here, so they are destroyed before the
// application object in main.
void run()
{
    QTemporaryDir home;
    const QString cache = home.filePath(QStringLiteral("cache"));
    writePictures(cache);
    auto loggers = LoggerFactory::create(home.path());
    auto context = std::make_shared<AppContextHolder>(
        Version(QStringLiteral("3.2.1")), QStringLiteral("1"), QStringLiteral("vantrelux"),
        QStringLiteral("device-1"));
    context->setSystemPaths(AppDirectoriesPaths { .downloadsPath = home.filePath("downloads"),
                                                  .databasePath = home.filePath("data"),
                                                  .cachePath = cache,
                                                  .avatarsPath = cache + "/images/avatars" });
    ServiceRegistry::instance().registerSingleton<AppContextHolder>(context);

    AppStore store(loggers->getLogger(Module::STATE));
    QStringList picturesPerRow;
    const QList<MessageRef> messages = mediaMessages(&picturesPerRow);
    AppState state;
    state.user.serverId = kOwn;
    state.user.alias = QStringLiteral("Own");
    ContactState peer;
    peer.serverId = kPeer;
    peer.alias = QStringLiteral("Peer");
    peer.type = ContactType::PERSON;
    peer.color = 0xff336699u;
    // The connector is given no chat id, so the chat to show has to be selected in the state.
    state.contactList.selectedContact = ContactRef(peer);
    state.common.connectionStatus = ConnectionStatus::CONNECTED;
    // No database is opened in this run. The conversation therefore holds all its messages from
    // the start and is marked as having no older ones to fetch.
    state.conversations.insert(kPeer,
                               ConversationState { .messages = MessageList::fromRange(messages),
                                                   .olderInDatabase = false });
    store.dispatch(ReplaceStateReducer({ .replacement = std::move(state) }), false);

    // Declared before the window so that it outlives it, on the early return too: the QML side
    // gets only a plain pointer.
    ConversationConnector connector(&store, std::make_shared<NoActions>(&store), nullptr);
    std::unique_ptr<QQuickWindow> window = makeWindow(
        "import QtQuick\nimport Vantrelux.Chat\nimport Vantrelux.Connectors\n"
        "Window {\n id: root; width: 1000; height: 700\n"
        " required property ConversationConnector connector\n"
        " Conversation { anchors.fill: parent; connector: root.connector }\n}\n",
        { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(&connector) } });
    window->show();
    // Waiting for the first frame keeps the creation of the window and its first rows out of the
    // scroll figures, and the list is looked up only once the scene is up.
    waitForFrame(window.get());
    QQuickItem *list = findByName(window->contentItem(), QStringLiteral("messagesListView"));
    if (!list) {
        std::printf("the message list is missing\n");
        return;
    }
    const ScrollFigures chat = scrollUpwards(
        window.get(), list, [list] { return list->property("atYBeginning").toBool(); }, 40000);
    // Read after the scroll, so the pages added on the way are counted. Printed with the figures,
    // it shows how much of the chat was covered.
    const int rows = connector.messages()->count();
    // Closes the chat window, so that it draws nothing while the bare list is being measured.
    window.reset();

    // The same pictures, one a row under a line of text, in a bare list.
    QStandardItemModel model;
    // A collage shrinks to a single picture here, which keeps the bare row as cheap as a row with
    // a picture and a text can be. The ids come newest first, and the bottom-to-top layout starts
    // with the newest at the bottom.
    for (const QString &id : picturesPerRow) {
        auto *item = new QStandardItem(id.isEmpty() ? QStringLiteral("file or voice") : id);
        // An empty string tells the delegate to give the image no height, so a file or a voice
        // note takes up just its line of text.
        item->setData(id.isEmpty()
                          ? QString()
                          : QUrl::fromLocalFile(cache + "/images/thumb/" + id + ".jpg").toString(),
                      Qt::UserRole + 1);
        model.appendRow(item);
    }
    // The delegate receives its values through these names, so they must match its required
    // properties.
    model.setItemRoleNames({ { Qt::DisplayRole, "display" }, { Qt::UserRole + 1, "picture" } });
    std::unique_ptr<QQuickWindow> bare = makeWindow(
        "import QtQuick\nWindow {\n id: root; width: 1000; height: 700\n required property var "
        "rows\n"
        " ListView { objectName: \"bare\"; anchors.fill: parent; model: root.rows\n"
        "  verticalLayoutDirection: ListView.BottomToTop\n"
        "  delegate: Column { required property string display; required property string picture\n"
        "   Image { source: picture; width: 300; height: picture.length > 0 ? 220 : 0;"
        " asynchronous: true; fillMode: Image.PreserveAspectCrop; sourceSize.width: 300 }\n"
        "   Text { text: display; textFormat: Text.PlainText; font.pixelSize: 16 }\n"
        "  }\n }\n}\n",
        { { QStringLiteral("rows"), QVariant::fromValue<QObject *>(&model) } });
    // The model was declared before this window and is destroyed after it, so the pointer handed
    // to the QML stays valid while the window lives.
    bare->show();
    waitForFrame(bare.get());
    QQuickItem *bareList = findByName(bare->contentItem(), QStringLiteral("bare"));
    // The same helper with the same kind of stop condition and the same last argument as for the
    // chat, so the difference between the figures comes from the rows.
    const ScrollFigures baseline = scrollUpwards(
        bare.get(), bareList, [bareList] { return bareList->property("atYBeginning").toBool(); },
        40000);

    std::printf("scroll of the media chat: %d rows in %d frames, median %.2f ms, p99 %.2f ms, "
                "longest block %.1f ms\n",
                rows, chat.frames, chat.median, chat.p99, chat.longestBlock);
    std::printf("scroll of a bare list:    %d rows in %d frames, median %.2f ms, p99 %.2f ms, "
                "longest block %.1f ms\n",
                int(picturesPerRow.size()), baseline.frames, baseline.median, baseline.p99,
                baseline.longestBlock);
    printScrollTargets("media chat", chat, baseline);
    ServiceRegistry::instance().reset();
}

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    // Takes effect only if set before the first window is set up, so it stands ahead of everything
    // that run() creates.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    vx::Theme::instance()->start(0);
    vx::run();
    return 0;
}
