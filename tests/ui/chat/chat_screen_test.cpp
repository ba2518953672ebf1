// The conversation screen offscreen with prepared states: a person chat and a group chat with
// own and others' messages, replies, day separators, the unread divider and every delivery mark,
// in a light, a dark and a gradient theme and at the smallest window. Pictures go to screens/.
#include "chat_fixture.h"
#include "l10n/s.h"
#include "qml_root.h"
#include "qml_window_test.h"
#include "redux_fixture.h"
#include "ui/connectors/chat_connectors.h"
#include "ui/dialogs/floating_bottom_menu.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// Builds a QUOTE message. The quoted text and author travel in the metadata as copies, while
// messageId names the original, which is where a tap on the quote leads.
MessageState reply(const QString &id, const QString &sender, QDateTime at, const QString &text,
                   const QString &quotedId, const QString &quotedAuthor, const QString &quote)
{
    MessageState m = textMessage(id, sender, at, text, MessageType::QUOTE);
    m.metadata = QString::fromStdString(Json {
        { "quote", quote.toStdString() },
        { "author", quotedAuthor.toStdString() },
        { "messageId", quotedId.toStdString() },
        { "replyType", "TEXT" } }.dump());
    return m;
}

QList<MessageState> personMessages()
{
    // Oldest first over two days, the 16th and the 17th, so a day separator falls between y2 and
    // t1. The texts cover a long line that wraps, a quote with a line break, and messages with a
    // break inside and at the end.
    QList<MessageState> m {
        textMessage("y1", "bob", dayTime(16, -60), "Are we still on for tomorrow?"),
        textMessage("y2", kOwnId, dayTime(16, -58), "Yes! Ten o'clock at the station."),
        textMessage("t1", "bob", dayTime(17, -120), "Good morning"),
        textMessage("t2", "bob", dayTime(17, -119),
                    "I will be a few minutes late, the tram is running behind. Save me a seat "
                    "near the window if you can."),
        reply("t3", kOwnId, dayTime(17, -100), "No problem, see you there", "t2", "bob",
              "I will be a few minutes late,\nthe tram is running behind."),
        textMessage("t4", kOwnId, dayTime(17, -90), "Sent"),
        textMessage("t5", kOwnId, dayTime(17, -80), "Delivered"),
        textMessage("t6", kOwnId, dayTime(17, -70), "Sending"),
        textMessage("t7", "bob", dayTime(17, -60), "report.pdf", MessageType::FILE),
        textMessage("t8", "bob", dayTime(17, -50), "Here now.\nBy the door."),
        textMessage("t9", "bob", dayTime(17, -49), "Where are you?\n"),
    };
    // The indexes count from y1 at 0, so 1 is y2, 5 is t4, 6 is t5 and 7 is t6, whose texts name
    // the status they get. A message added further up shifts them all. The reply t3 keeps READ
    // from textMessage().
    m[1].status = MessageStatus::READ;
    m[5].status = MessageStatus::SENT;
    m[6].status = MessageStatus::RECEIVED;
    m[7].status = MessageStatus::PENDING;
    m[6].isEdited = true;
    m[5].isPinned = true;
    m[5].metadata = QStringLiteral("{\"ttl\":3600}");
    return m;
}

// Shows the conversation over a prepared state, with recording doubles for its actions. A tap
// therefore leaves a line in actions->calls but doesn't change the state, and tests check the log
// rather than a later screen.
class ChatScreenTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Noon of the 17th, so the prepared messages fall on the current day and the day before.
        clock.setNow(dayTime(17));
    }
    void TearDown() override
    {
        // The window's QML refers to the connector without owning it, so the window has to go
        // first.
        window.reset();
        connector.reset();
        Theme::instance()->start(0);
    }

    void show(AppState state, QSize size = QSize(1000, 700))
    {
        // The previous window and connector are gone before the state changes, and the new
        // connector is made after it, so each view sees just the state it was made for.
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
                          QUrl(QStringLiteral("qrc:/test/Chat.qml")));
        // The connector is a required property and has to be given at creation, together with the
        // size.
        window.reset(createRoot<QQuickWindow>(
            component,
            { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(connector.get()) },
              { QStringLiteral("width"), size.width() },
              { QStringLiteral("height"), size.height() } }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The list places itself once its rows have settled.
        QTest::qWait(150);
    }
    QList<QQuickItem *> visible(const char *name) const
    {
        QList<QQuickItem *> found;
        collectVisible(window->contentItem(), QString::fromLatin1(name), found);
        return found;
    }
    QQuickItem *item(const char *name) const
    {
        const QList<QQuickItem *> found = visible(name);
        // Null stands for "not on screen", so EXPECT_FALSE(item(...)) is how the tests state that
        // something is absent.
        return found.isEmpty() ? nullptr : found.first();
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
        // Lets a test pass item(...) straight in: a missing item is reported as a failure here
        // instead of being dereferenced below.
        ASSERT_TRUE(target);
        // The middle is worked out in the item's own coordinates and then mapped: a button of 100
        // by 40 is hit at (50, 20) from its corner, wherever it stands in the window.
        QTest::mouseClick(
            window.get(), Qt::LeftButton, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    void grab(const QString &name) const
    {
        // The folder is made under the current working directory, so the pictures land where the
        // test is run from.
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grabWindow().save(dir + QLatin1Char('/') + name));
    }
    void grabThemes(const QString &name)
    {
        // Taken without setting a theme, so index 0 has to be active on entry; the last line
        // restores it. Indexes 1 and 31 give the dark and gradient pictures, each after a short
        // wait for the window to redraw.
        grab(name + QStringLiteral("_light.png"));
        Theme::instance()->setThemeIndex(1);
        QTest::qWait(50);
        grab(name + QStringLiteral("_dark.png"));
        Theme::instance()->setThemeIndex(31);
        QTest::qWait(50);
        grab(name + QStringLiteral("_gradient.png"));
        Theme::instance()->setThemeIndex(0);
    }

    AppState personState(int unread = 2)
    {
        ContactState bob = chatContact("bob", ContactType::PERSON);
        bob.alias = QStringLiteral("Bob Stone");
        // Two unread messages bring the "new messages" divider into the list. Tests that look at
        // something else pass 0.
        bob.unreadCount = unread;
        bob.onlineStatus = OnlineStatusType::ONLINE;
        AppState state;
        state.user = ownUser();
        state.common.connectionStatus = ConnectionStatus::CONNECTED;
        state.contactList = contactsWith({ bob }, bob);
        // The key has to be the selected contact's id, or the screen would have no messages to
        // show.
        state.conversations.insert("bob",
                                   ConversationState { .messages = listOf(personMessages()) });
        return state;
    }

    QQmlEngine engine;
    // Declared after the engine and so destroyed before it; the window's QML objects need the
    // engine for as long as they live.
    std::unique_ptr<QQuickWindow> window;
    std::shared_ptr<RecordingConversationActions> actions
        = std::make_shared<RecordingConversationActions>();
    std::shared_ptr<RecordingComposerActions> composerActions
        = std::make_shared<RecordingComposerActions>();
    std::unique_ptr<ConversationConnector> connector;
};

TEST_F(ChatScreenTest, APersonChat)
{
    show(personState());
    EXPECT_EQ(texts("conversationName"), QStringList({ "Bob Stone" }));
    EXPECT_TRUE(item("callButton"));
    EXPECT_TRUE(item("composer"));
    EXPECT_FALSE(item("invitationBar"));
    // The newest rows are on screen, the newest at the bottom.
    const QStringList shown = texts("serviceText");
    EXPECT_TRUE(shown.contains(S::newMessages())) << shown.join('|').toStdString();
    QList<QQuickItem *> bubbles = visible("messageBubble");
    // A lower bound and not the full eleven, because just the rows that fit the window are
    // visible.
    ASSERT_GE(bubbles.size(), 5);
    // The lowest bubble is found by its place on screen, since the order of the search results
    // needn't be the order of the rows.
    QQuickItem *newest = nullptr;
    for (QQuickItem *b : bubbles)
        if (!newest || b->mapToScene({ 0, 0 }).y() > newest->mapToScene({ 0, 0 }).y())
            newest = b;
    // A prefix is enough here, since the message itself ends in a line break.
    EXPECT_TRUE(newest->property("text").toString().startsWith("Where are you?"));
    // Each bubble holds its text, the lines after a line break included.
    for (QQuickItem *bubble : bubbles) {
        QQuickItem *text = bubble->findChild<QQuickItem *>(QStringLiteral("linkifyText"));
        ASSERT_TRUE(text);
        // The text's lower edge is mapped into the bubble, so any offset between the two counts.
        // One pixel is allowed for rounding.
        const double bottom = text->mapToItem(bubble, { 0, text->height() }).y();
        EXPECT_LE(bottom, bubble->height() + 1)
            << bubble->property("text").toString().toStdString();
    }
    // Own bubbles are the primary colour, the read one shows the light primary double check.
    const QStringList replies = texts("replyText");
    // The quote was given with a line break after the comma and is expected on one line, with a
    // space in its place.
    EXPECT_TRUE(replies.contains("I will be a few minutes late, the tram is running behind."))
        << replies.join('|').toStdString();
    grabThemes(QStringLiteral("conversation_person"));
}

TEST_F(ChatScreenTest, AGroupChatNamesItsSenders)
{
    // Three members, the own id included, which is the 3 expected in the status line.
    const QStringList members { kOwnId, "ann", "cy" };
    ContactState group = chatContact("g", ContactType::GROUP, members);
    group.alias = QStringLiteral("Hiking club");
    ContactState ann = chatContact("ann", ContactType::PERSON);
    ann.alias = QStringLiteral("Ann Lee");
    ann.color = 0xffc2185bu;
    ContactState cy = chatContact("cy", ContactType::PERSON);
    cy.alias = QStringLiteral("Cy");
    cy.color = 0xff2e7d32u;
    AppState state;
    state.user = ownUser();
    state.common.connectionStatus = ConnectionStatus::CONNECTED;
    // The group is the open chat. The two persons are in the list so that a sender's id can be
    // turned into an alias and a colour.
    state.contactList = contactsWith({ group, ann, cy }, group);
    QList<MessageState> m {
        textMessage("a1", "ann", dayTime(16, 10), "Who is in for Saturday?"),
        textMessage("a2", "ann", dayTime(16, 11), "Weather looks fine."),
        textMessage("c1", "cy", dayTime(17, -30), "Me!"),
        reply("o1", kOwnId, dayTime(17, -20), "Count me in too", "a1", "ann",
              "Who is in for Saturday?"),
        textMessage("a3", "ann", dayTime(17, -10), "Great, three of us then."),
    };
    // Index 3 is o1, the one own message in this chat.
    m[3].status = MessageStatus::RECEIVED;
    state.conversations.insert("g", ConversationState { .messages = listOf(m) });
    show(state);
    const QStringList aliases = texts("senderAlias");
    // Messages carry just the sender's id, "ann", so finding "Ann Lee" shows that the name came
    // from the contact list.
    EXPECT_TRUE(aliases.contains("Ann Lee")) << aliases.join('|').toStdString();
    EXPECT_TRUE(aliases.contains("Cy"));
    EXPECT_EQ(texts("conversationStatus"), QStringList({ S::groupChatMembersAmount() + ": 3" }));
    grabThemes(QStringLiteral("conversation_group"));
}

TEST_F(ChatScreenTest, AtTheSmallestWindow)
{
    // The right panel of the smallest window: the window less the default list panel.
    show(personState(), QSize(480, 570));
    // Without a bubble on screen the loop below would pass without checking anything.
    ASSERT_TRUE(item("messageBubble"));
    for (QQuickItem *bubble : visible("messageBubble")) {
        // The right edge in scene coordinates, so the indent of own messages counts; it must stay
        // within the window's 480.
        const double right = bubble->mapToScene({ bubble->width(), 0 }).x();
        EXPECT_LE(right, 480) << bubble->property("text").toString().toStdString();
    }
    grab(QStringLiteral("conversation_minimum.png"));
}

TEST_F(ChatScreenTest, ATapOnAQuoteJumpsToTheQuotedMessage)
{
    QList<MessageState> m;
    // Sixty messages a minute apart, from 10:20 to 11:19, with the reply after them at 11:50. That
    // is far more than fits in 700 pixels, so message 3 starts well above the visible part.
    for (int i = 0; i < 60; ++i)
        m << textMessage(QStringLiteral("m%1").arg(i), i % 2 ? kOwnId : "bob", dayTime(17, i - 100),
                         QStringLiteral("message %1").arg(i));
    m << reply("r", kOwnId, dayTime(17, -10), "About that", "m3", "bob", "message 3");
    AppState state = personState(0);
    // Takes the place of the messages that personState() put under the same key.
    state.conversations.insert("bob", ConversationState { .messages = listOf(m) });
    show(state);
    click(item("replyFrame"));
    // The double loads nothing, but the quoted message is already in the state, so the jump can
    // still be carried out.
    EXPECT_TRUE(actions->calls.contains("loadHistory m3"))
        << actions->calls.join('|').toStdString();
    // Delays that run on the fixture's clock pass only when it is moved forward; the real wait
    // after it lets the list scroll and lay itself out.
    clock.advance(std::chrono::milliseconds(150));
    QTest::qWait(100);
    bool found = false;
    for (QQuickItem *bubble : visible("messageBubble")) {
        // The whole text is compared, since "message 3" is also the beginning of "message 30" to
        // "message 39".
        if (bubble->property("text").toString() != QStringLiteral("message 3"))
            continue;
        const QPointF at = bubble->mapToScene({ 0, 0 });
        // The bubble counts as reached when its top edge lies within the window's height.
        found = at.y() >= 0 && at.y() < window->height();
    }
    EXPECT_TRUE(found);
}

TEST_F(ChatScreenTest, ABlockedPersonHasNoComposerButTheUnblockBar)
{
    AppState state = personState(0);
    // The same id with the type BLOCKED, so the messages under "bob" still belong to the open chat
    // and only the kind of contact differs.
    ContactState blocked = chatContact("bob", ContactType::BLOCKED);
    state.contactList = contactsWith({ blocked }, blocked);
    show(state);
    EXPECT_FALSE(item("composer"));
    EXPECT_FALSE(item("callButton"));
    EXPECT_FALSE(item("rejectButton"));
    click(item("unblockButton"));
    EXPECT_TRUE(actions->calls.contains("toggleBlock bob"))
        << actions->calls.join('|').toStdString();
}

TEST_F(ChatScreenTest, TheChatMenuListsTheChatsEntries)
{
    show(personState(0));
    click(item("chatMenu"));
    QTest::qWait(50);
    // An exact comparison, so an entry that is added, dropped or moved makes the test fail.
    EXPECT_EQ(texts("menuRowTitle"),
              QStringList({ S::muteButton(), S::clearHistory(), S::blockUserButton() }));
    grab(QStringLiteral("conversation_menu_light.png"));

    // By keyboard: the menu takes the focus and opens on Enter; Escape closes it and gives the
    // focus back.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QQuickItem *menu = item("chatMenu");
    ASSERT_TRUE(menu);
    // The Tab reason makes Qt treat this as focus from the keyboard, as if the user had tabbed to
    // the button.
    menu->forceActiveFocus(Qt::TabFocusReason);
    QTest::qWait(50);
    ASSERT_TRUE(menu->hasActiveFocus());
    QTest::keyClick(window.get(), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(texts("menuRowTitle").size(), 3);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_TRUE(texts("menuRowTitle").isEmpty());
    // If the focus were lost on closing, a keyboard user would have to start again, and the
    // Shift+Tab steps below would begin somewhere else.
    EXPECT_TRUE(menu->hasActiveFocus());

    // The header's buttons are in the Tab chain before the menu, each with its ring: Return on
    // the video button starts a video call.
    QTest::keyClick(window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    // Two steps back from the menu reach the video button, so one other stop lies between them. A
    // button added there changes the count.
    QTest::keyClick(window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    QQuickItem *video = item("videoCallButton");
    ASSERT_TRUE(video);
    ASSERT_TRUE(video->hasActiveFocus()) << window->activeFocusItem()->objectName().toStdString();
    QQuickItem *ring = video->findChild<QQuickItem *>(QStringLiteral("focusRing"));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    grab(QStringLiteral("conversation_header_focus_light.png"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    // The dash stands for no chat id: a call to a person names the contact alone.
    EXPECT_TRUE(actions->calls.contains(QStringLiteral("call bob VIDEO -")))
        << actions->calls.join('|').toStdString();
}

// The floating bottom menu on screen: header in capitals, the entries, Cancel.
TEST_F(ChatScreenTest, TheFloatingBottomMenu)
{
    // The menu is shown in a window of its own, without a conversation or connector. Its handlers
    // are empty because the test taps Cancel and none of the entries.
    FloatingBottomMenuModel model(FloatingBottomMenuParams {
        .headerText = S::deleteAfter(),
        .buttons = { ButtonEntity { .title = QStringLiteral("1 hour"),
                                    .tapHandler =
                                        [] {
                                        } },
                     ButtonEntity { .title = QStringLiteral("12 hours"),
                                    .tapHandler =
                                        [] {
                                        } },
                     ButtonEntity { .title = QStringLiteral("1 day"), .tapHandler = [] {
                                   } } } });
    QQmlComponent component(&engine);
    // A menu is a popup and starts closed, so the window opens it as soon as it is complete.
    component.setData("import QtQuick\nimport Vantrelux.Dialogs\n"
                      "Window {\n id: root; visible: true; width: 500; height: 500\n"
                      " required property FloatingBottomMenuModel model\n"
                      " FloatingBottomMenu { id: menu; model: root.model }\n"
                      " Component.onCompleted: menu.open()\n}\n",
                      QUrl(QStringLiteral("qrc:/test/Menu.qml")));
    window.reset(createRoot<QQuickWindow>(
        component, { { QStringLiteral("model"), QVariant::fromValue<QObject *>(&model) } }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(300);
    ASSERT_TRUE(item("floatingMenuContent"));
    EXPECT_EQ(visible("floatingMenuEntry").size(), 3);
    EXPECT_TRUE(item("floatingMenuCancel"));
    grab(QStringLiteral("floating_bottom_menu_light.png"));
    click(item("floatingMenuCancel"));
    // As with the jump to a quote, the fixture's clock is moved on first, and then real time is
    // given for the menu to close.
    clock.advance(std::chrono::milliseconds(150));
    QTest::qWait(300);
    EXPECT_FALSE(item("floatingMenuContent"));
}

} // namespace
} // namespace vx
