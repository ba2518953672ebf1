// The left panel, the black list, the group creator, the help screen and the avatar editor
// offscreen over prepared states, with their pictures in a light and a dark theme.
#include "qml_root.h"
#include "ui/connectors/find_channel_dialogs.h"
#include "ui/connectors/lists_connectors.h"
#include "ui/elements/theme.h"
#include "ui/image_editor/image_edit.h"
#include "ui/lists/group_creator_state.h"

#include "redux_fixture.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

// Builds real QML windows over a hand-made application state, counts the items a user would see by
// object name, and saves each screen as image files. Each test creates a connector or dialog state
// on its stack, hands it to show() as the QML property "subject", checks counts through visible()
// and then calls grabBoth(). The window keeps a pointer to that stack object, so the tests reset
// it before their locals go. The theme is a process-wide singleton, which is why the fixture sets
// it back around each test. The plugin imports register the statically linked QML modules that the
// snippets and their components load.
Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_CallsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ImageEditorPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ListsPlugin)

namespace vx {
namespace {

using test::person;

// Walks visual children rather than QObject children, so items made by views and loaders are
// reached too. isVisible() is the effective value: an item under a hidden parent is not counted,
// while one that is merely scrolled or clipped out of sight is. Matches are appended to found,
// which is not cleared here.
void collect(QQuickItem *root, const QString &name, QList<QQuickItem *> &found)
{
    if (root->objectName() == name && root->isVisible())
        found << root;
    for (QQuickItem *child : root->childItems())
        collect(child, name, found);
}

// Makes a read text message whose id is derived from its text, so "Photos are up" gets "m-Photos
// are up" and equal texts get equal ids. Callers that need another kind, such as the call below,
// change the type afterwards.
LastMessageState message(const QString &sender, const QString &text, qint64 at)
{
    LastMessageState last;
    last.id = QStringLiteral("m-") + text;
    last.sender = sender;
    last.content = text;
    last.type = MessageType::TEXT;
    last.status = MessageStatus::READ;
    last.createDate = QDateTime::fromMSecsSinceEpoch(at);
    return last;
}

// Chats with unread messages, typing, muted, a pinned group, an invitation and a call.
AppState preparedState()
{
    AppState state = AppState::initialState();
    state.user.serverId = QStringLiteral("me");
    state.user.alias = QStringLiteral("Me");
    // One base time is taken for all contacts, so the offsets give a fixed order: ann, team (500
    // ms earlier), bob (1 s), cleo (2 s), dan (3 s) and eve, a full day (86400000 ms) back.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ContactState ann = person("ann", "Ann Example", now);
    ann.lastMsg = message("ann", "See you at the station at eight", now);
    ann.unreadCount = 3;
    ContactState bob = person("bob", "Bob Builder", now - 1000);
    bob.lastMsg = message("bob", "…", now - 1000);
    bob.extendedStatus.type = ExtendedStatusType::TYPING_PERSON;
    ContactState cleo = person("cleo", "Cleo", now - 2000);
    cleo.lastMsg = message("me", "Thanks, that helps", now - 2000);
    cleo.options = Shared<Json>(Json { { "isMuted", true } });
    cleo.unreadCount = 1;
    ContactState team = person("team", "Weekend team", now - 500, true);
    team.type = ContactType::GROUP;
    team.info = Shared<Json>(Json { { "members", { "me", "ann", "bob" } }, { "admin", "me" } });
    team.lastMsg = message("ann", "Photos are up", now - 500);
    ContactState dan = person("dan", "Dan Invite", now - 3000);
    dan.type = ContactType::INVITE_RECEIVED;
    dan.lastMsg = message("dan", "", now - 3000);
    ContactState eve = person("eve", "Eve", now - 86400000);
    LastMessageState call = message("eve", "", now - 86400000);
    call.type = MessageType::CALL;
    call.metadata = Shared<Json>(Json { { "callType", "AUDIO" } });
    eve.lastMsg = call;
    QList<ContactRef> all;
    for (const ContactState &c : { ann, bob, cleo, team, dan, eve })
        all << ContactRef(c);
    // withAllContacts() hands back the new list, so its result has to be assigned. The two blocked
    // contacts go into a separate list below and are not part of these six.
    state.contactList = state.contactList.withAllContacts(ContactList::fromRange(all));
    ContactState blocked = person("zed", "Zed Blocked");
    blocked.type = ContactType::BLOCKED;
    blocked.personalId = QStringLiteral("ZED-1234");
    ContactState other = person("yan", "Yan");
    other.type = ContactType::BLOCKED;
    state.contactList.blocked = ContactList { ContactRef(blocked), ContactRef(other) };
    state.drafts.insert(QStringLiteral("cleo"), DraftState { QStringLiteral("Maybe tomorrow") });
    return state;
}

// Owns the engine and the current window for one test at a time. A test may call show()
// repeatedly; each call replaces the previous window.
class ListsScreenTest : public test::StoreFixture
{
protected:
    void SetUp() override
    {
        Theme::instance()->start(0);
        // The fixture's clock is set to the real time because the prepared messages are dated from
        // the real time as well.
        clock.setNow(QDateTime::currentDateTime());
        engine.addImportPath(QStringLiteral("qrc:/"));
        setState(preparedState());
    }
    void TearDown() override
    {
        // The window goes first, so no live QML reacts to the theme being restarted.
        window.reset();
        Theme::instance()->start(0);
    }
    // Wraps body in a Window with a required "subject" property, which must therefore be supplied
    // at creation. The new window is built before reset() destroys the old one, so the earlier
    // subject must still be alive during this call. A failed assertion here leaves only show(),
    // not the calling test.
    void show(const QByteArray &body, QObject *object, int width = 360, int height = 640)
    {
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Vantrelux.Lists\nimport Vantrelux.ImageEditor\n"
            "Window { id: root; width: "
                + QByteArray::number(width) + "; height: " + QByteArray::number(height)
                + "; visible: true\nrequired property QtObject subject\n" + body + "\n}\n",
            QUrl(QStringLiteral("qrc:/test/Lists.qml")));
        window.reset(test::createRoot<QQuickWindow>(
            component, { { "subject", QVariant::fromValue(object) } }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QList<QQuickItem *> visible(const char *name) const
    {
        QList<QQuickItem *> found;
        collect(window->contentItem(), QString::fromLatin1(name), found);
        return found;
    }
    // Expects theme index 0 on entry and restores it on exit, so checks after a grab run in the
    // light theme again. Files land in "screens" under the working directory, for example
    // chats_light.png and chats_dark.png. The short waits let the event loop render before each
    // grab.
    void grabBoth(const QString &name)
    {
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        QDir().mkpath(dir);
        QTest::qWait(50);
        EXPECT_TRUE(window->grabWindow().save(dir + QLatin1Char('/') + name + "_light.png"));
        Theme::instance()->setThemeIndex(1);
        QTest::qWait(50);
        EXPECT_TRUE(window->grabWindow().save(dir + QLatin1Char('/') + name + "_dark.png"));
        Theme::instance()->setThemeIndex(0);
    }

    // Declared before the window so that it is destroyed after it; QML objects must not outlive
    // their engine.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    Navigator nested;
};

TEST_F(ListsScreenTest, ChatsShowTheirTilesAndTheContactsTheirLetters)
{
    ChatsConnector chats(&store, connectContactListActions(ActionDispatch<AppStore>(&store)),
                         &nested, nullptr, nullptr);
    show("Chats { anchors.fill: parent; connector: root.subject }", &chats);
    // One tile for each of the six prepared contacts; counting zed and yan as well would give
    // eight.
    EXPECT_EQ(visible("chatTile").size(), 6);
    EXPECT_EQ(visible("tileTyping").size(), 1);
    EXPECT_EQ(visible("tileCounter").size(), 3);
    EXPECT_EQ(visible("tilePin").size(), 1);
    grabBoth("chats");

    // The same window switches from chats to contacts, and the wait lets bindings and delegates
    // catch up before counting.
    chats.selectTab(0);
    QTest::qWait(20);
    EXPECT_EQ(visible("characterSeparator").size(), 5);
    EXPECT_EQ(visible("letterIndex").size(), 1);
    grabBoth("contacts");
    window.reset();
}

TEST_F(ListsScreenTest, BlackListAndGroupCreatorAndHelp)
{
    // The second argument stands in for a confirmation step and runs the action at once, so no
    // dialog interrupts the test.
    BlackListConnector blocked(&store, connectBlackListActions(ActionDispatch<AppStore>(&store)),
                               [](std::function<void()> done) { done(); });
    // The key is the personal ID set on zed in preparedState(), not the contact's server id.
    blocked.toggle("ZED-1234");
    show("BlackList { anchors.fill: parent; connector: root.subject }", &blocked, 460, 600);
    EXPECT_EQ(visible("blockedContact").size(), 2);
    grabBoth("black_list");

    GroupCreatorConnector creator(&store);
    show("GroupCreator { width: 460; connector: root.subject }", &creator, 460, 680);
    // Four equals the number of prepared contacts left once the group and the invitation are taken
    // out: ann, bob, cleo and eve.
    EXPECT_EQ(visible("memberRow").size(), 4);
    grabBoth("group_creator");

    FaqConnector faq(
        &store,
        []() -> QCoro::Task<std::optional<QList<FAQuestion>>> {
            // The coroutine never awaits, and its lambda captures nothing, so no capture can
            // dangle once the lambda object is gone. Texts are keyed by language and match the
            // "en" passed below.
            co_return QList<FAQuestion> {
                { "1",
                  { { "en", "How do I add a contact?" } },
                  { { "en", "Open Contacts, choose Add contact and enter the ID." } },
                  1 },
                { "2",
                  { { "en", "Are my messages encrypted?" } },
                  { { "en", "Yes, end to end." } },
                  2 },
            };
        },
        "en", nullptr);
    faq.toggle(0);
    show("Faq { anchors.fill: parent; connector: root.subject }", &faq, 600, 500);
    EXPECT_EQ(visible("faqItem").size(), 2);
    // Both questions are listed, but only the one toggled at index 0 shows its answer.
    EXPECT_EQ(visible("faqAnswer").size(), 1);
    grabBoth("help");
    window.reset();
}

TEST_F(ListsScreenTest, FindChannelAndChannelDeletionDialogs)
{
    FindChannelDialogState find(FindChannelDialogState::Mode::Subscribe, {}, {}, {}, {});
    show("FindChannelDialog { width: 460; findState: root.subject }", &find, 460, 260);
    // With no text entered the button is hidden; entering a channel name brings it up.
    EXPECT_TRUE(visible("findChannelButton").isEmpty());
    find.setText(QStringLiteral("news-channel"));
    QTest::qWait(20);
    EXPECT_EQ(visible("findChannelButton").size(), 1);
    grabBoth("find_channel_dialog");

    DeleteChannelConfirmationDialogState remove(
        { .alias = QStringLiteral("Weekend news"), .onConfirm = {}, .onCancel = {} });
    show("DeleteChannelConfirmationDialog { width: 460; deleteState: root.subject }", &remove, 460,
         420);
    EXPECT_EQ(visible("deleteChannelField").size(), 1);
    EXPECT_TRUE(visible("removeButton").isEmpty());
    grabBoth("delete_channel_dialog");
    // Typing the confirmation word swaps the text field for the remove button, while cancel stays
    // available.
    remove.setText(QStringLiteral("YES"));
    QTest::qWait(20);
    EXPECT_TRUE(visible("deleteChannelField").isEmpty());
    EXPECT_EQ(visible("removeButton").size(), 1);
    EXPECT_EQ(visible("dialogCancel").size(), 1);
    grabBoth("delete_channel_dialog_confirmed");
    window.reset();
}

TEST_F(ListsScreenTest, AvatarEditorShowsItsImageAndButtons)
{
    // Declared before the editors that use its path, so the directory is removed only after they
    // are destroyed.
    QTemporaryDir dir;
    const QString file = dir.filePath("photo.png");
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(QColor(80, 140, 200));
    ASSERT_TRUE(image.save(file));
    ImageEditorParams params;
    params.file = file;
    ImageEditorState editor(ImageEditorState::Kind::Avatar, params, { dir.path(), {} });
    show("AvatarEditor { anchors.fill: parent; editorState: root.subject }", &editor, 460, 600);
    // The picture is decoded off the event loop; the frame is laid on it once it is there.
    EXPECT_TRUE(QTest::qWaitFor([this] { return visible("cropFrame").size() == 1; }, 5000));
    for (const char *button : { "editor_mirror", "editor_rotateLeft", "editor_done",
                                "editor_rotateRight", "editor_restore" })
        EXPECT_EQ(visible(button).size(), 1) << button;
    grabBoth("avatar_editor");

    // Without a file in its parameters the editor shows a message in place of the crop frame.
    ImageEditorState empty(ImageEditorState::Kind::Avatar, {}, { dir.path(), {} });
    show("AvatarEditor { anchors.fill: parent; editorState: root.subject }", &empty, 460, 600);
    EXPECT_EQ(visible("imageEditorMessage").size(), 1);
    EXPECT_EQ(visible("cropFrame").size(), 0);
    window.reset();
}

} // namespace
} // namespace vx
