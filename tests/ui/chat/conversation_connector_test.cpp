// The conversation connector: its view model from the store (paging, defaults, what rebuilds
// the screen), the header's menu and buttons by chat type and role, the paging of the list and
// the jump to a message.
#include "chat_fixture.h"
#include "l10n/s.h"
#include "mappers/enum_table.h"
#include "redux_fixture.h"
#include "router/navigator.h"
#include "ui/connectors/chat_connectors.h"
#include "ui/connectors/profile_connectors.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// Ids count up from the oldest: m0, m1 and so on, one second apart. Even ones come from bob, odd
// ones from the user. Another prefix keeps the ids of a second chat distinct.
QList<MessageState> manyMessages(int count, const QString &prefix = QStringLiteral("m"))
{
    QList<MessageState> messages;
    for (int i = 0; i < count; ++i)
        messages << textMessage(prefix + QString::number(i), i % 2 ? kOwnId : "bob",
                                dayTime(17).addSecs(i));
    return messages;
}

// The chat is put first in the contact list and selected, and the messages are stored under its
// id. The others are listed as contacts without a conversation; a test that needs one adds it
// itself.
AppState stateWith(const ContactState &chat, QList<MessageState> messages, int pages = 1,
                   QList<ContactState> others = {})
{
    AppState state;
    state.user = ownUser();
    others.prepend(chat);
    state.contactList = contactsWith(others, chat);
    ConversationState conversation;
    conversation.messages = listOf(messages);
    conversation.pagesCount = pages;
    state.conversations.insert(chat.serverId, conversation);
    return state;
}

// Tests build a state, open a connector on it and then drive it by method calls, by new states
// dispatched to the store or by advancing the fixture's clock. Results are read from the connector
// itself and from the strings that the shared recorder collects, so loops over cases clear the
// recorder before each case.
class ConversationConnectorTest : public StoreFixture
{
protected:
    // The state goes into the store before the connector is built, so that it starts with the
    // right chat. The caller owns the result and must let it go before the fixture's store. With a
    // message given, the connector opens at that message.
    std::unique_ptr<ConversationConnector> open(AppState state,
                                                std::optional<MessageState> at = std::nullopt)
    {
        setState(std::move(state));
        auto connector = std::make_unique<ConversationConnector>(&store, actions, nullptr, at);
        connector->setAvailableWidth(1000);
        return connector;
    }

    std::shared_ptr<RecordingConversationActions> actions
        = std::make_shared<RecordingConversationActions>();
    const ContactState bob = chatContact("bob", ContactType::PERSON);
};

TEST_F(ConversationConnectorTest, ShowsTheNewestPagesOfTheChat)
{
    struct Case
    {
        int messages;
        int pages;
        int shown;
    };
    // A page is 100 messages, counted from the newest. 250 messages with 2 pages show 200; with 3
    // pages the third is only half full, so 250 are shown, and a fourth page adds nothing.
    for (const Case &c :
         { Case { 250, 1, 100 }, Case { 250, 2, 200 }, Case { 250, 3, 250 }, Case { 250, 4, 250 },
           Case { 100, 1, 100 }, Case { 30, 1, 30 }, Case { 0, 1, 0 } }) {
        SCOPED_TRACE(testing::Message() << c.messages << " x " << c.pages);
        const QList<MessageState> messages = manyMessages(c.messages);
        const ConversationViewModel model
            = conversationViewModel(stateWith(bob, messages, c.pages));
        // Fatal, because the indexes below rely on this size.
        ASSERT_EQ(model.messages.size(), c.shown);
        if (c.shown > 0) {
            // With 250 messages and 200 shown, the first one is at index 50, so the 50 oldest are
            // left out.
            EXPECT_EQ(model.messages.first()->id, messages[c.messages - c.shown].id);
            EXPECT_EQ(model.messages.at(c.shown - 1)->id, messages.last().id);
        }
    }
}

TEST_F(ConversationConnectorTest, Defaults)
{
    AppState state = stateWith(bob, manyMessages(5));
    ConversationState pinned;
    state.conversations.insert("bob", pinned);
    // No chat selected.
    AppState none = state;
    // Without a selected contact the model falls back to empty lists, an empty draft and the
    // default layout instead of failing.
    none.contactList.selectedContact.reset();
    ConversationViewModel model = conversationViewModel(none);
    EXPECT_TRUE(model.messages.isEmpty());
    EXPECT_TRUE(model.pinnedMessages.isEmpty());
    EXPECT_EQ(model.draft.text, QString());
    EXPECT_FALSE(model.contactList.selectedContact);
    EXPECT_EQ(model.navPanelWidth, 270);
    EXPECT_FALSE(model.isCompactMode);

    // A chat without a stored conversation shows nothing.
    AppState unloaded = stateWith(bob, manyMessages(5));
    // The contact stays selected; just its conversation is absent.
    unloaded.conversations = {};
    EXPECT_TRUE(conversationViewModel(unloaded).messages.isEmpty());

    struct Layout
    {
        std::optional<double> width;
        std::optional<double> panel;
        bool compact;
        double shownPanel;
    };
    // The limit for compact mode lies between 599 and 600, and an unknown width counts as wide. A
    // stored panel width is kept even in compact mode; 270 stands in when there is none.
    for (const Layout &l :
         { Layout { 599, 320, true, 320 }, Layout { 600, std::nullopt, false, 270 },
           Layout { std::nullopt, 200, false, 200 } }) {
        AppState s = unloaded;
        // The panel width is the first argument and the window's width the third; the order of the
        // fields in Layout is the reverse.
        s.common.layoutSettings = s.common.layoutSettings.copy(l.panel, std::nullopt, l.width);
        const ConversationViewModel m = conversationViewModel(s);
        EXPECT_EQ(m.isCompactMode, l.compact);
        EXPECT_EQ(m.navPanelWidth, l.shownPanel);
    }
}

TEST_F(ConversationConnectorTest, OnlyWhatTheScreenShowsRebuildsIt)
{
    const ContactState ann = chatContact("ann", ContactType::PERSON);
    AppState state = stateWith(bob, manyMessages(5), 1, { ann });
    // The changes below read ann's conversation with at(), so it has to exist from the start.
    state.conversations.insert("ann",
                               ConversationState { .messages = listOf(manyMessages(3, "a")) });
    auto connector = open(state);
    // Opening may publish by itself, so the count is taken relative to this value.
    const int before = connector->publications();

    struct Change
    {
        const char *name;
        std::function<void(AppState &)> apply;
        bool rebuilds;
    };
    // The changes add up, since each is applied to the state left by the one before. Three concern
    // other data and must not publish; the last three touch what is on screen and publish once
    // each.
    const Change changes[] = {
        { "another chat's draft", [](AppState &s) { s.drafts.insert("ann", { .text = "hi" }); },
          false },
        { "another chat's messages",
          [](AppState &s) {
              ConversationState c = s.conversations.at("ann");
              c.messages = listOf(manyMessages(4, "a"));
              s.conversations.insert("ann", c);
          },
          false },
        { "the channels", [](AppState &s) { s.channelList.channelsPageSize += 1; }, false },
        { "this chat's draft", [](AppState &s) { s.drafts.insert("bob", { .text = "typing" }); },
          true },
        { "this chat's messages",
          [](AppState &s) {
              ConversationState c = s.conversations.at("bob");
              // One message more than the five at the start, so the shown list really differs.
              c.messages = listOf(manyMessages(6));
              s.conversations.insert("bob", c);
          },
          true },
        { "the connection",
          [](AppState &s) { s.common.connectionStatus = ConnectionStatus::CONNECTED; }, true },
    };
    int expected = before;
    for (const Change &c : changes) {
        SCOPED_TRACE(c.name);
        AppState next = store.state();
        c.apply(next);
        setState(next);
        // Carries the same state as the line before, so the two steps together may cause one
        // publication at most.
        store.dispatch(ReplaceStateReducer({ .replacement = next }));
        // A running total: after all six changes it is three above the start, so a surplus
        // publication in one row would also upset the rows after it.
        expected += c.rebuilds ? 1 : 0;
        EXPECT_EQ(connector->publications(), expected);
    }
}

TEST_F(ConversationConnectorTest, TheMenuAndButtonsFollowTheChatTypeAndRole)
{
    using I = ChatMenuItem;
    // The user's own id is missing from this list, which is what makes the user a former member.
    const QStringList former { "m1", "m2" };
    struct Case
    {
        const char *name;
        ContactState chat;
        // The inner lists are the menu's sections, in the order shown.
        QList<QList<ChatMenuItem>> menu;
        bool call;
        bool composer;
        QString profile;
    };
    // Group rows differ by who is in the group and how large it is. The user's id as fourth
    // argument makes them the admin, which turns Leave into RemoveGroup. Report appears at 30
    // members and not at 29. Without a remote config, 5 members can be called and 29 cannot. A
    // former member keeps the call button but loses the composer, and a blocked person loses both.
    // The types without a menu still have a composer.
    const Case cases[] = {
        { "person",
          chatContact("p", ContactType::PERSON),
          { { I::Mute }, { I::ClearHistory, I::BlockUser } },
          true,
          true,
          "/contactProfile" },
        { "muted person",
          chatContact("p", ContactType::PERSON, {}, {}, true),
          { { I::Unmute }, { I::ClearHistory, I::BlockUser } },
          true,
          true,
          "/contactProfile" },
        { "blocked person",
          chatContact("p", ContactType::BLOCKED),
          { { I::ClearHistory, I::UnblockUser } },
          false,
          false,
          "/contactProfile" },
        { "group member",
          chatContact("g", ContactType::GROUP, membersOf(5)),
          { { I::Mute }, { I::ClearHistory, I::Leave } },
          true,
          true,
          "/groupProfile" },
        { "group admin",
          chatContact("g", ContactType::GROUP, membersOf(5), kOwnId),
          { { I::Mute }, { I::ClearHistory, I::RemoveGroup } },
          true,
          true,
          "/groupProfile" },
        // Callable by its size: whether a call starts is the call engine's decision.
        { "former member",
          chatContact("g", ContactType::GROUP, former),
          { { I::ClearHistory } },
          true,
          false,
          "/groupProfile" },
        { "29 members",
          chatContact("g", ContactType::GROUP, membersOf(29)),
          { { I::Mute }, { I::ClearHistory, I::Leave } },
          false,
          true,
          "/groupProfile" },
        { "30 members",
          chatContact("g", ContactType::GROUP, membersOf(30)),
          { { I::Mute }, { I::Report, I::ClearHistory, I::Leave } },
          false,
          true,
          "/groupProfile" },
        { "archived group",
          chatContact("g", ContactType::GROUP_ARCHIVED, membersOf(3)),
          { { I::Mute }, { I::ClearHistory, I::Leave } },
          false,
          true,
          "/groupProfile" },
        { "group invitation",
          chatContact("g", ContactType::INVITE_GROUP, membersOf(3)),
          {},
          false,
          true,
          "/groupProfile" },
        { "static", chatContact("s", ContactType::STATIC), {}, false, true, "" },
        { "meta", chatContact("s", ContactType::META), {}, false, true, "" },
        { "invitation sent", chatContact("s", ContactType::INVITE_SENT), {}, false, true, "" },
        { "invitation received",
          chatContact("s", ContactType::INVITE_RECEIVED),
          {},
          false,
          true,
          "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto connector = open(stateWith(c.chat, {}));
        EXPECT_EQ(connector->menu(), c.menu);
        EXPECT_EQ(connector->callAvailable(), c.call);
        EXPECT_EQ(connector->canSend(), c.composer);
        EXPECT_EQ(profileRouteOf(c.chat), c.profile);
        // An empty route means that the header does not open a profile.
        EXPECT_EQ(connector->opensProfile(), !c.profile.isEmpty());
    }
    // The names end in different numbers, 20 and 24, so one cannot be formed from the other.
    EXPECT_EQ(chatMenuEntry(I::Unmute).icon, "speaker_20");
    EXPECT_EQ(chatMenuEntry(I::Mute).icon, "speaker_crossed_24");
}

TEST_F(ConversationConnectorTest, MenuEntriesAskOrRun)
{
    struct Case
    {
        const char *name;
        ContactState chat;
        ChatMenuItem item;
        bool asks;
        QString call;
    };
    // Mute and unmute lead to the same toggle, but just muting asks first. ClearHistory depends on
    // membership: for a person it clears, for a group whose members do not include the user it
    // deletes the chat.
    const Case cases[] = {
        { "mute", chatContact("p", ContactType::PERSON), ChatMenuItem::Mute, true, "toggleMute p" },
        { "unmute", chatContact("p", ContactType::PERSON, {}, {}, true), ChatMenuItem::Unmute,
          false, "toggleMute p" },
        { "clear", chatContact("p", ContactType::PERSON), ChatMenuItem::ClearHistory, true,
          "clearHistory p" },
        { "clear a left group", chatContact("g", ContactType::GROUP, { "m1", "m2" }),
          ChatMenuItem::ClearHistory, true, "delete g" },
        { "unblock", chatContact("p", ContactType::BLOCKED), ChatMenuItem::UnblockUser, false,
          "toggleBlock p" },
        { "report", chatContact("g", ContactType::GROUP, membersOf(30)), ChatMenuItem::Report,
          false, "report g" },
        { "remove", chatContact("g", ContactType::GROUP, membersOf(3), kOwnId),
          ChatMenuItem::RemoveGroup, true, "deleteGroup g" },
        // Their own dialogs ask.
        { "block", chatContact("p", ContactType::PERSON), ChatMenuItem::BlockUser, false,
          "askBlock p" },
        { "leave", chatContact("g", ContactType::GROUP, membersOf(3)), ChatMenuItem::Leave, false,
          "askLeave g" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all rows; without this the comparison below would see earlier
        // calls too.
        actions->calls.clear();
        auto connector = open(stateWith(c.chat, {}));
        EXPECT_EQ(connector->menuItemAsks(int(c.item)), c.asks);
        // An entry that asks must have a title for its question, and one that does not ask must
        // have none.
        EXPECT_EQ(connector->confirmationTitle(int(c.item)).isEmpty(), !c.asks);
        // Runs the action at once, even for an entry that asks. Putting the question first is up
        // to the caller, who learns of it from menuItemAsks().
        connector->runMenuItem(int(c.item));
        EXPECT_EQ(actions->calls, QStringList({ c.call }));
    }
    auto group = open(stateWith(chatContact("g", ContactType::GROUP, membersOf(3), kOwnId), {}));
    // The title carries the chat's name, not its id.
    EXPECT_EQ(group->confirmationTitle(int(ChatMenuItem::RemoveGroup)),
              S::confirmDeleteGroup(QStringLiteral("Chat g")));
}

TEST_F(ConversationConnectorTest, CallsGoToTheOtherMembers)
{
    struct Case
    {
        const char *name;
        ContactState chat;
        int limit;
        QStringList calls;
    };
    // The limit counts the user as well: 3 members at a limit of 3 are allowed and m1 and m2 are
    // called, while 4 members are too many and nobody is called. A group without other members
    // starts nothing. The last field of the recorded call is the group's id, or "-" for a person.
    const Case cases[] = {
        { "person", chatContact("p", ContactType::PERSON), 10, { "call p AUDIO -" } },
        { "group at the limit",
          chatContact("g", ContactType::GROUP, membersOf(3)),
          3,
          { "call m1,m2 AUDIO g" } },
        { "group over the limit", chatContact("g", ContactType::GROUP, membersOf(4)), 3, {} },
        { "only the user", chatContact("g", ContactType::GROUP, { kOwnId }), 10, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        actions->calls.clear();
        AppState state = stateWith(c.chat, {});
        // The rtc part has to be filled in before the limit can be written to it.
        Config config = Config::defaults().withDefaultRtc();
        config.rtc->advancedCallMembersLimit = c.limit;
        state.common.remoteConfig = config;
        // Opened after the config is in the state, so that the limit applies to this connector.
        auto connector = open(state);
        // False asks for a call without video, recorded as AUDIO.
        connector->startCall(false);
        EXPECT_EQ(actions->calls, c.calls);
    }
}

TEST_F(ConversationConnectorTest, AsksForOnePageMorePerGrowthNearTheTop)
{
    // Exactly one full page of messages.
    auto connector = open(stateWith(bob, manyMessages(100)));
    const int rows = connector->messages()->count();
    // Rows include more than messages, such as the day's heading, so positions below are counted
    // from the end and not from 100.
    ASSERT_GT(rows, 100);
    // Row 0 is the newest, so a high last row means that the user is near the oldest loaded
    // message. Ending at rows - 31 is still too far away to ask for more.
    connector->reportVisibleRows(0, rows - 31);
    EXPECT_TRUE(actions->calls.isEmpty());
    connector->reportVisibleRows(0, rows - 29);
    // Nearer still, but the list has not grown since the last request, so it is not repeated.
    connector->reportVisibleRows(0, rows - 1);
    EXPECT_EQ(actions->calls, QStringList({ "addPage bob" }));

    // The recorder does not load anything, so the test supplies the second page itself.
    setState(stateWith(bob, manyMessages(200), 2));
    store.dispatch(ReplaceStateReducer({ .replacement = store.state() }));
    ASSERT_GT(connector->messages()->count(), rows);
    // The row that was the last is now far from the new end, about a hundred rows, so nothing is
    // asked.
    connector->reportVisibleRows(0, rows - 1);
    EXPECT_EQ(actions->calls.size(), 1);
    // The growth has made a new request possible, and this position is close to the new end.
    connector->reportVisibleRows(0, connector->messages()->count() - 2);
    EXPECT_EQ(actions->calls.size(), 2);
}

TEST_F(ConversationConnectorTest, OpensAtTheDividerOrWhereTheUserLeftTheChat)
{
    ContactState unread = bob;
    // With the newest message at row 0, the three unread ones take rows 0 to 2 and the divider
    // follows at row 3.
    unread.unreadCount = 3;
    const ContactState ann = chatContact("ann", ContactType::PERSON);
    AppState state = stateWith(unread, manyMessages(10), 1, { ann });
    state.conversations.insert("ann",
                               ConversationState { .messages = listOf(manyMessages(50, "a")) });
    auto connector = open(state);
    const int divider = connector->messages()->dividerRow();
    EXPECT_EQ(divider, 3);
    EXPECT_EQ(connector->initialRow(), divider);
    EXPECT_TRUE(connector->initialRowCentred());

    // The divider stays once the messages are read.
    AppState read = store.state();
    // This contact has no unread messages, unlike the one the chat was opened with. The divider
    // keeps its place because the chat has not been left.
    read.contactList.selectedContact = ContactRef(bob);
    store.dispatch(ReplaceStateReducer({ .replacement = read }));
    EXPECT_EQ(connector->messages()->dividerRow(), divider);

    // Ann's chat, left at row 20; back to it later.
    AppState toAnn = store.state();
    toAnn.contactList.selectedContact = ContactRef(ann);
    store.dispatch(ReplaceStateReducer({ .replacement = toAnn }));
    // Nothing unread and no remembered place, so the chat starts at its newest message.
    EXPECT_EQ(connector->initialRow(), 0);
    // Reported while ann's chat is selected, so row 20 is remembered for her and not for bob.
    connector->reportVisibleRows(20, 30);
    AppState toBob = store.state();
    toBob.contactList.selectedContact = ContactRef(bob);
    store.dispatch(ReplaceStateReducer({ .replacement = toBob }));
    // Leaving the chat ended the divider's life; on the return there is nothing unread to mark.
    EXPECT_EQ(connector->messages()->dividerRow(), -1);
    store.dispatch(ReplaceStateReducer({ .replacement = toAnn }));
    EXPECT_EQ(connector->initialRow(), 20);
    // A remembered place is restored as it was; centring is for the divider.
    EXPECT_FALSE(connector->initialRowCentred());
}

TEST_F(ConversationConnectorTest, AJumpLoadsTheHistoryWaitsAndLandsOnTheMessage)
{
    QString toast;
    store.setToast([&toast](const QString &text) { toast = text; });
    auto connector = open(stateWith(bob, manyMessages(50)));
    // The spy has to be connected before the jump is started, or its signal would be missed.
    QSignalSpy jumps(connector.get(), &ConversationConnector::jumpRequested);
    // The message may lie outside the loaded pages, so history is requested first and the row is
    // looked up after a wait.
    connector->goToMessageId("m10");
    EXPECT_EQ(actions->calls, QStringList({ "loadHistory m10" }));
    // The wait is 150 milliseconds on the fixture's clock; 149 must not be enough. No real time
    // passes.
    clock.advance(std::chrono::milliseconds(149));
    EXPECT_EQ(jumps.size(), 0);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(jumps.size(), 1);
    const int row = jumps[0][0].toInt();
    // Looked up by id, as the row number depends on the other rows in the list.
    EXPECT_EQ(connector->messages()->entryIdAt(row), "m10");
    // The second argument is the place in the view where the row should come to rest, 0.5 being
    // the middle.
    EXPECT_DOUBLE_EQ(jumps[0][1].toDouble(), 0.5);

    connector->goToMessageId("gone");
    clock.advance(std::chrono::milliseconds(150));
    // Still the one signal from before: a message that is not there after the wait leads to a
    // toast and no scrolling.
    EXPECT_EQ(jumps.size(), 1);
    EXPECT_EQ(toast, S::messageNotFound());

    // Opened at a message: it goes there near the bottom.
    auto at = open(stateWith(bob, manyMessages(50)), textMessage("m3", "bob", dayTime(17)));
    // Connecting after construction is early enough, because the opening jump also waits for the
    // clock.
    QSignalSpy atJumps(at.get(), &ConversationConnector::jumpRequested);
    clock.advance(std::chrono::milliseconds(150));
    ASSERT_EQ(atJumps.size(), 1);
    EXPECT_DOUBLE_EQ(atJumps[0][1].toDouble(), 0.1);
}

// The header's search opens the chat's message search, whose choice is shown in this chat.
TEST_F(ConversationConnectorTest, TheSearchNamesTheChatAndItsChoiceJumpsHere)
{
    setState(stateWith(bob, manyMessages(50)));
    // Declared before the connector, which keeps a pointer to it, so that it is destroyed later.
    Navigator nested;
    // Accepts whatever name is pushed and keeps the argument, so that the test can read back what
    // the connector passed on.
    nested.setRouteFactory([](const QString &name, std::any argument) -> std::optional<Route> {
        Route route;
        route.name = name;
        route.page = name;
        route.argument = std::move(argument);
        return route;
    });
    ConversationConnector connector(&store, actions, &nested);
    connector.openSearch();
    ASSERT_EQ(nested.currentRoute(), QStringLiteral("/messagesSearch"));
    // The pointer form of any_cast gives null for another type instead of throwing. The result
    // points into the route on top, so it is valid as long as that route stays.
    const auto *params = std::any_cast<MessagesSearchParams>(&nested.top()->argument);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->chatId, QStringLiteral("bob"));
    // Plays the part of the search screen. The choice takes the same path as goToMessageId(),
    // which starts with loading the history.
    params->onMessageSelected(textMessage("m10", "bob", dayTime(17)));
    EXPECT_EQ(actions->calls, QStringList({ "loadHistory m10" }));
}

} // namespace
} // namespace vx
