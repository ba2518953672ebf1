// The selection's views offscreen: a message's menu by mouse and by keyboard, the selection
// toolbar with three messages, the pinned bar and list, and the forward selector, in a light and
// a dark theme. Pictures go to screens/.
#include "chat_fixture.h"
#include "l10n/s.h"
#include "qml_root.h"
#include "qml_window_test.h"
#include "redux_fixture.h"
#include "selection_fixture.h"
#include "ui/connectors/chat_connectors.h"
#include "ui/connectors/contact_selector_connectors.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

// The tests build an AppState by hand, put it in the store and mount a small QML window on a
// connector that reads that store. Synthetic mouse and key events then drive the window, and the
// results are read back from the visible items, found by name, and from action objects that only
// note their calls. The window holds a bare pointer to its connector, so it has to be destroyed
// first. The plugin lines link the static QML modules into the binary; without them the import
// statements in the test documents would not resolve.
Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ListsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_SelectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_MediaPlugin)

namespace vx {
namespace {

using namespace test;

// Stands in for the selector's actions and notes two of them as text. The other overrides are
// empty, so a confirmed selection goes nowhere. The members test does not keep its instance,
// because its result arrives through the onSelected callback.
class NoSelectorActions : public ContactSelectorActions
{
public:
    // Only the key is noted and the value is dropped. The forward test compares the whole list, so
    // a setting written during that test would make it fail.
    void updateSetting(QString key, Json) override { calls << key; }
    void forward(QList<ContactState> receivers, QList<MessageState>, bool) override
    {
        // Keeps the number of receivers, not who they are: "forward 2" shows that two contacts
        // were passed on.
        calls << "forward " + QString::number(receivers.size());
    }
    void share(std::optional<QList<FileData>>, std::optional<QString>, QList<ContactState>) override
    {
    }
    void sendLinks(QList<ContactState>, std::optional<QStringList>, std::optional<QStringList>,
                   std::function<void()>) override
    {
    }
    void openChat(ContactState) override { }
    void backToSplitView() override { }
    QStringList calls;
};

// Adds a QML engine, one window and one conversation connector to the store fixture. gtest builds
// a new fixture object for each test, so the recorders start empty.
class ChatSelectScreenTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        // The theme object is shared by the whole process, so it is started at index 0 here and
        // again in TearDown. A test that stops while dark then does not pass that on to the next
        // one.
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Message times are counted from the same dayTime(17), so their age is the same whenever
        // the test runs.
        clock.setNow(dayTime(17));
    }
    void TearDown() override
    {
        // This order must stay. Members are destroyed in reverse order of declaration, so without
        // these resets the connector would go before the window whose bindings still point to it.
        window.reset();
        connector.reset();
        Theme::instance()->start(0);
    }

    // One conversation with bob, whose first `pinned` messages are pinned. The value must lie
    // between 0 and 5, as the loop indexes the five messages with it.
    AppState chatState(int pinned = 0)
    {
        ContactState bob = chatContact("bob", ContactType::PERSON);
        bob.alias = QStringLiteral("Bob Stone");
        // Each text starts with different words, because bubbleWith finds a bubble by its
        // beginning. The tests also count on who wrote what: m2 and m5 are the user's own, and m5
        // is the newest.
        QList<MessageState> messages {
            textMessage("m1", "bob", dayTime(17, -60), "Did you get the tickets?"),
            textMessage("m2", kOwnId, dayTime(17, -58), "Yes, two for Saturday."),
            textMessage("m3", "bob", dayTime(17, -50), "Great, the train leaves at nine."),
            textMessage("m4", "bob", dayTime(17, -49), "Bring the map, please."),
            textMessage("m5", kOwnId, dayTime(17, -40), "Will do."),
        };
        QList<MessageState> pinnedMessages;
        for (int i = 0; i < pinned; ++i) {
            // The flag is set before the copy is taken, so a pinned message looks the same in both
            // lists. With pinned = 3 these are m1, m2 and m3.
            messages[i].isPinned = true;
            pinnedMessages << messages[i];
        }
        AppState state;
        state.user = ownUser();
        state.common.connectionStatus = ConnectionStatus::CONNECTED;
        state.contactList = contactsWith({ bob }, bob);
        state.conversations.insert("bob",
                                   ConversationState { .messages = listOf(messages),
                                                       .pinnedMessages = listOf(pinnedMessages) });
        return state;
    }

    // Compiles a QML document from memory and shows its root as the test's window. It returns void
    // because gtest's ASSERT macros leave the function with a plain return.
    void load(const QByteArray &body, const QVariantMap &properties, QSize size)
    {
        QQmlComponent component(&engine);
        // Nothing has to exist at this address. It serves as the base for relative addresses and
        // as the file name in error messages.
        component.setData(body, QUrl(QStringLiteral("qrc:/test/Select.qml")));
        ASSERT_FALSE(component.isError()) << component.errorString().toStdString();
        QVariantMap all = properties;
        // The size goes in with the initial properties, like the connector. A required property
        // has to be set at creation, or the object is not created.
        all.insert(QStringLiteral("width"), size.width());
        all.insert(QStringLiteral("height"), size.height());
        window.reset(createRoot<QQuickWindow>(component, all));
        // Mouse events and pictures need a window that is really shown, so the load waits for
        // exposure and then lets the event loop run a little longer.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(150);
    }
    // The selector in the middle of a dimmed window.
    void showSelector(ContactSelectorConnector &selector)
    {
        // A selector of 460 by 560 in a window of 600 by 620 leaves 70 pixels at the sides and 30
        // above and below, where the dimmed background shows in the pictures.
        load("import QtQuick\nimport Vantrelux.Selectors\nimport Vantrelux.Connectors\n"
             "Window {\n id: root; visible: true; color: \"#80000000\"\n"
             " required property ContactSelectorConnector connector\n"
             " ContactSelector { anchors.centerIn: parent; width: 460; height: 560;"
             " connector: root.connector }\n}\n",
             { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(&selector) } },
             QSize(600, 620));
    }
    // Replaces the window and connector of an earlier call, window first. The state is set before
    // the new connector is made, so the connector starts with the prepared conversation.
    void show(AppState state, QSize size = QSize(900, 640))
    {
        window.reset();
        connector.reset();
        setState(std::move(state));
        // Calls about the conversation end up in `actions` and those about selected messages in
        // `recorder`, so a test can check one without the other.
        connector = std::make_unique<ConversationConnector>(&store, actions, nullptr, std::nullopt,
                                                            nullptr, nullptr, recorder);
        load("import QtQuick\nimport Vantrelux.Chat\nimport Vantrelux.Connectors\n"
             "Window {\n id: root; visible: true\n"
             " required property ConversationConnector connector\n"
             " Conversation { anchors.fill: parent; connector: root.connector }\n}\n",
             { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(connector.get()) } },
             size);
        ASSERT_TRUE(window);
    }
    // The search starts at the window's content item. Popups are found as well, since the overlay
    // they live in is below it.
    QList<QQuickItem *> visible(const char *name) const
    {
        QList<QQuickItem *> found;
        collectVisible(window->contentItem(), QString::fromLatin1(name), found);
        return found;
    }
    // Gives null when no visible item has the name, so EXPECT_FALSE(item(name)) is how the tests
    // check that something is not on screen.
    QQuickItem *item(const char *name) const
    {
        const QList<QQuickItem *> found = visible(name);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Compares only the start of the text, and the first match wins. A new message in chatState
    // that begins like another one could be picked by mistake.
    QQuickItem *bubbleWith(const QString &text) const
    {
        for (QQuickItem *b : visible("messageBubble"))
            if (b->property("text").toString().startsWith(text))
                return b;
        return nullptr;
    }
    // The event goes to the window at the target's centre, not to the target itself. The centre
    // must therefore be inside the window and not covered by another item.
    void click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton) const
    {
        ASSERT_TRUE(target);
        QTest::mouseClick(
            window.get(), button, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    // The titles come in the order of the names listed here, not in the order on screen. A
    // comparison shows which entries are there, but not how they are sorted.
    QStringList menuTitles() const
    {
        // The menu's entries live in its popup, under the window's overlay.
        QStringList titles;
        QList<QQuickItem *> found;
        for (const char *name :
             { "messageReply", "messageCopy", "messageSelectText", "messageForward", "messagePin",
               "messageUnpin", "messageEdit", "messageRemove", "messageSelect" }) {
            // One list serves for all the names; emptying it keeps a hit for the previous name
            // from counting for this one.
            found.clear();
            collectVisible(window->contentItem(), QString::fromLatin1(name), found);
            if (!found.isEmpty())
                titles << QString::fromLatin1(name);
        }
        return titles;
    }
    // Writes below the current directory and replaces a picture of the same name. The pictures are
    // not compared with anything; only a failed save fails the test.
    void grab(const QString &name) const
    {
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grabWindow().save(dir + QLatin1Char('/') + name));
    }
    // Takes the same view twice and goes back to index 0, so the steps after it continue in the
    // light theme. The waits let the window repaint after each change.
    void grabThemes(const QString &name)
    {
        grab(name + QStringLiteral("_light.png"));
        Theme::instance()->setThemeIndex(1);
        QTest::qWait(50);
        grab(name + QStringLiteral("_dark.png"));
        Theme::instance()->setThemeIndex(0);
        QTest::qWait(20);
    }

    // Declared before the window, so it is destroyed after it: objects made by an engine must not
    // outlive it.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::shared_ptr<RecordingConversationActions> actions
        = std::make_shared<RecordingConversationActions>();
    // Shared with the connector, and kept here so that the test can read the calls.
    std::shared_ptr<RecordingSelectionActions> recorder
        = std::make_shared<RecordingSelectionActions>();
    std::unique_ptr<ConversationConnector> connector;
};

TEST_F(ChatSelectScreenTest, AMessageMenuByMouseAndByKeyboard)
{
    show(chatState());
    click(bubbleWith("Yes, two"), Qt::RightButton);
    QTest::qWait(100);
    // The message is the user's own text, so Edit is offered. It is not pinned, so Pin shows and
    // Unpin does not.
    EXPECT_EQ(menuTitles(),
              QStringList({ "messageReply", "messageCopy", "messageSelectText", "messageForward",
                            "messagePin", "messageEdit", "messageRemove", "messageSelect" }));
    // The menu works on the selection: opening it selects the message under the pointer.
    EXPECT_EQ(connector->selection()->count(), 1);
    grabThemes(QStringLiteral("message_menu"));
    // Escape closes it and ends its one-message selection.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::qWait(100);
    EXPECT_TRUE(menuTitles().isEmpty());
    EXPECT_EQ(connector->selection()->count(), 0);

    // Shift+F10 opens the newest message's menu at its first entry; Down and Enter pick Copy.
    QTest::keyClick(window.get(), Qt::Key_F10, Qt::ShiftModifier);
    QTest::qWait(100);
    ASSERT_FALSE(menuTitles().isEmpty());
    // The menu starts on Reply, so one step down reaches Copy.
    QTest::keyClick(window.get(), Qt::Key_Down);
    QTest::keyClick(window.get(), Qt::Key_Return);
    QTest::qWait(100);
    // The list is compared as a whole, so the menu opened by mouse and closed with Escape must
    // have left no call behind.
    EXPECT_EQ(recorder->calls, QStringList({ "copy Will do." }));
    EXPECT_TRUE(menuTitles().isEmpty());
}

TEST_F(ChatSelectScreenTest, HoverShowsEditOfAnOwnTextAndReplyOfAnother)
{
    show(chatState());
    struct Case
    {
        const char *bubble;
        const char *icon;
        bool editing;
    };
    for (const Case &c :
         { Case { "Yes, two", "edit_24", true }, Case { "Great", "reply_message_24", false } }) {
        SCOPED_TRACE(c.bubble);
        QQuickItem *bubble = bubbleWith(c.bubble);
        ASSERT_TRUE(bubble);
        QTest::mouseMove(window.get(), bubble->mapToScene(QPointF(10, 10)).toPoint());
        QTest::qWait(100);
        // 100 ms have passed since the pointer came in. The next wait brings it to 400 ms, well
        // past the delay of 250 ms.
        EXPECT_FALSE(item("hoverAction")) << "not before 250 ms";
        QTest::qWait(300);
        QQuickItem *action = item("hoverAction");
        ASSERT_TRUE(action);
        EXPECT_EQ(action->property("asset").toString(), c.icon);
        click(action);
        QTest::qWait(50);
        EXPECT_EQ(connector->composer()->editing(), c.editing);
        // True in both cases, so `editing` is what tells an edit from a reply.
        EXPECT_TRUE(connector->composer()->replying()) << "a reply or edit target is set";
        // Clears the target and moves the pointer off the bubble, so that the second case starts
        // without a target and has to wait for its own hover delay.
        connector->composer()->cancelReplyOrEdit();
        QTest::mouseMove(window.get(), QPoint(450, 20));
        QTest::qWait(50);
    }
}

TEST_F(ChatSelectScreenTest, TheSelectionToolbarWithThreeMessages)
{
    show(chatState());
    EXPECT_FALSE(item("selectionToolbar"));
    // A double click starts select mode; clicks add more.
    QTest::mouseDClick(window.get(), Qt::LeftButton, {},
                       bubbleWith("Did you")->mapToScene(QPointF(20, 10)).toPoint());
    QTest::qWait(50);
    // In select mode a plain left click adds the message to the selection, with no modifier key.
    click(bubbleWith("Great"));
    click(bubbleWith("Bring"));
    QTest::qWait(100);
    ASSERT_EQ(connector->selection()->count(), 3);
    ASSERT_TRUE(item("selectionToolbar"));
    // The cancel button carries the number of selected messages as its text.
    EXPECT_EQ(item("cancelSelection")->property("text").toString(), "3");
    EXPECT_EQ(visible("rowSelected").size(), 3);
    EXPECT_EQ(connector->selection()->toolbarEntries().size(), 4) << "Copy Forward Pin Remove";
    grabThemes(QStringLiteral("selection_toolbar"));
    // The buttons are named after the number of their action, so the name is built from the enum
    // value and follows it if the enum is reordered.
    click(item("selectionAction" + QByteArray::number(int(MessageAction::Forward))));
    // The ids come in the order of the conversation; m2 was not clicked and is missing. Forwarding
    // also ends select mode, which the next check shows.
    EXPECT_EQ(recorder->calls, QStringList({ "forward m1,m3,m4" }));
    QTest::qWait(50);
    EXPECT_FALSE(item("selectionToolbar"));
    // Escape ends select mode.
    connector->selection()->toggle("m2");
    QTest::qWait(50);
    // Toggling a message through the connector brings up the toolbar too, and one message is
    // enough.
    ASSERT_TRUE(item("selectionToolbar"));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_FALSE(item("selectionToolbar"));
    EXPECT_EQ(connector->selection()->count(), 0);
}

TEST_F(ChatSelectScreenTest, ThePinnedBarAndList)
{
    show(chatState(3));
    ASSERT_TRUE(item("pinnedBar"));
    EXPECT_EQ(item("pinnedTitle")->property("text").toString(), S::pinnedMessageInList("3"));
    // The bar starts with the newest pinned message, which is m3 out of m1 to m3.
    EXPECT_EQ(item("pinnedText")->property("text").toString(), "Great, the train leaves at nine.");
    grabThemes(QStringLiteral("pinned_bar"));
    click(item("pinnedBar"));
    QTest::qWait(50);
    // One click does two things: it asks for the history around the message that was shown, m3,
    // and moves the bar on to the next older one, m2.
    EXPECT_EQ(item("pinnedText")->property("text").toString(), "Yes, two for Saturday.");
    EXPECT_TRUE(actions->calls.contains("loadHistory m3"))
        << actions->calls.join('|').toStdString();

    click(item("pinnedListButton"));
    QTest::qWait(100);
    ASSERT_TRUE(item("pinnedList"));
    EXPECT_EQ(visible("pinnedRow").size(), 3);
    grabThemes(QStringLiteral("pinned_list"));
    // Unpin from a row's menu: the newest (first) row is m3.
    click(visible("pinnedBubble").first(), Qt::RightButton);
    QTest::qWait(100);
    click(item("pinnedAction" + QByteArray::number(int(MessageAction::Unpin))));
    // Unpinning is noted under the same word as pinning, so the id is what this line checks.
    EXPECT_EQ(recorder->calls, QStringList({ "pin m3" }));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_FALSE(item("pinnedList"));
}

TEST_F(ChatSelectScreenTest, TheForwardSelector)
{
    AppState state = chatState();
    // Three of the four contacts qualify: bob, ann and team. The group "old" has only bob as a
    // member, so it must not be offered.
    state.contactList = contactsWith({ chatContact("bob", ContactType::PERSON),
                                       chatContact("ann", ContactType::PERSON),
                                       chatContact("team", ContactType::GROUP, { kOwnId, "bob" }),
                                       chatContact("old", ContactType::GROUP, { "bob" }) },
                                     std::nullopt);
    setState(state);
    ContactSelectorConnector::Params params;
    params.kind = ContactSelectorConnector::Kind::Forward;
    params.messages = { textMessage("m1", "bob", dayTime(17)) };
    auto selectorActions = std::make_shared<NoSelectorActions>();
    // A local object, while the window belongs to the fixture and lives until TearDown. The window
    // therefore has to be reset before the test returns.
    ContactSelectorConnector selector(&store, selectorActions, params);
    showSelector(selector);
    EXPECT_EQ(visible("selectorRow").size(), 3) << "persons and the groups the user is in";
    EXPECT_TRUE(item("hideSenderBox"));
    selector.toggle("ann");
    selector.toggle("team");
    QTest::qWait(50);
    grabThemes(QStringLiteral("forward_selector"));
    click(item("selectorConfirm"));
    EXPECT_EQ(selectorActions->calls, QStringList({ "forward 2" }));
    // The view goes before its connector.
    window.reset();
}

TEST_F(ChatSelectScreenTest, TheMembersSelectorOfACallWithItsGuestLink)
{
    AppState state = chatState();
    // Of these, bob is already in the call and team is a group, which leaves ann and cid as rows.
    state.contactList = contactsWith({ chatContact("bob", ContactType::PERSON),
                                       chatContact("ann", ContactType::PERSON),
                                       chatContact("cid", ContactType::PERSON),
                                       chatContact("team", ContactType::GROUP, { kOwnId, "bob" }) },
                                     std::nullopt);
    setState(state);
    ContactSelectorConnector::Params params;
    params.kind = ContactSelectorConnector::Kind::Members;
    params.members.presentIds = { "bob" };
    params.members.maxCount = 8;
    QStringList added;
    // The callbacks hold references to `added` and `copies`. Both are declared before the
    // selector, so they are still there when it is destroyed.
    params.members.onSelected = [&added](QList<ContactState> chosen) {
        for (const ContactState &c : chosen)
            added << c.serverId;
    };
    int copies = 0;
    // Reports the copy as done at once, which is what switches the button's text to "Link copied".
    params.members.copyGuestLink = [&copies](std::function<void()> copied) {
        ++copies;
        copied();
    };
    ContactSelectorConnector selector(&store, std::make_shared<NoSelectorActions>(), params);
    showSelector(selector);
    EXPECT_EQ(visible("selectorRow").size(), 2) << "persons not in the call";
    QQuickItem *link = item("guestLinkButton");
    ASSERT_TRUE(link);
    EXPECT_EQ(item("guestLinkText")->property("text").toString(), "Copy link");
    selector.toggle("cid");
    QTest::qWait(50);
    grabThemes(QStringLiteral("members_selector"));
    // The second click falls while the button still says that the link was copied, and it must not
    // ask for another copy.
    click(link);
    click(link);
    QTest::qWait(50);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(item("guestLinkText")->property("text").toString(), "Link copied");
    grabThemes(QStringLiteral("members_selector_copied"));
    click(item("selectorConfirm"));
    EXPECT_EQ(added, QStringList({ "cid" }));
    window.reset();
}

} // namespace
} // namespace vx
