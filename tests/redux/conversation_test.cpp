/*
 * Checks how conversations react when messages are added, sent, edited, pinned, deleted and paged,
 * first on the plain state types and then through reducers dispatched to a store. Most reducer
 * tests describe a case as a starting conversation, an action and a check. runCases() turns that
 * into an application state with one selected contact, and the fixture's expectChange() installs
 * it, runs the action and counts the notifications; the check then reads the store. A message may
 * sit in both the messages and the pinned messages of a conversation, so several cases look at
 * both.
 */
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux_fixture.h"

namespace vx {
namespace {

const QString kChat = QStringLiteral("chat");

// Content and chat follow from the arguments alone, so two calls with the same arguments give
// equal messages and a test can build its expected value with a second call.
MessageState message(const QString &id, MessageStatus status = MessageStatus::SENT, qint64 date = 0)
{
    MessageState m;
    m.id = id;
    m.chatId = kChat;
    m.status = status;
    m.createDate = QDateTime::fromMSecsSinceEpoch(date);
    m.content = QStringLiteral("text ") + id;
    return m;
}

QStringList idsOf(const MessageList &list)
{
    QStringList ids;
    for (const MessageRef &m : list)
        ids.append(m->id);
    return ids;
}

// The id of a message is its position, with "0" the oldest, so an expected id can be read as an
// index.
ConversationState conversationOf(int count, int pages = 1)
{
    ConversationState conversation;
    conversation.pagesCount = pages;
    for (int i = 0; i < count; ++i)
        conversation.messages.append(MessageRef(message(QString::number(i))));
    return conversation;
}

TEST(ConversationStateTest, Paging)
{
    // A page holds 100 messages. The second page is granted once there is a message to put on it:
    // 100 messages stay at 1 page, 101 reach 2.
    EXPECT_EQ(conversationOf(100).withPagesCount(2).pagesCount, 1);
    EXPECT_EQ(conversationOf(101).withPagesCount(2).pagesCount, 2);
    EXPECT_EQ(conversationOf(0).withPagesCount(1).pagesCount, 1);
    // The count is not cut down to what the messages fill: an empty conversation that has 3 pages
    // keeps them when 1 is asked for.
    EXPECT_EQ(conversationOf(0, 3).withPagesCount(1).pagesCount, 3);

    const ConversationState c = conversationOf(250);
    // Pages are counted from the newest end, so one page of 250 messages covers positions 150 to
    // 249.
    const MessageList one = c.pagedMessages();
    ASSERT_EQ(one.size(), 100);
    EXPECT_EQ(one.first()->id, QStringLiteral("150"));
    EXPECT_EQ(one.last()->id, QStringLiteral("249"));
    EXPECT_EQ(conversationOf(250, 3).pagedMessages().size(), 250);
    // More pages than the messages fill give the whole list, without reaching before its start.
    EXPECT_EQ(conversationOf(250, 9).pagedMessages(), c.messages);

    // Position 150 is the 100th from the end and still on page 1; 149 is the 101st and opens page
    // 2. Likewise 50 is the 200th, on page 2, and 49 the 201st, on page 3.
    const std::pair<int, int> pages[] = { { 150, 1 }, { 149, 2 }, { 50, 2 }, { 0, 3 }, { 49, 3 } };
    for (const auto &[position, page] : pages)
        EXPECT_EQ(c.retrievePageOfMessage(message(QString::number(position))), page) << position;
    // A full last page must not be rounded up: the oldest of 200 is on page 2.
    EXPECT_EQ(conversationOf(200).retrievePageOfMessage(message("0")), 2);
    // An absent message gives the page that a 201st message would be on, one past the last, and
    // not an error value.
    EXPECT_EQ(conversationOf(200).retrievePageOfMessage(message("absent")), 3);
}

TEST(MessageStateTest, StatusMetadataAndType)
{
    // A status may rise but not fall: READ stays when SENT arrives late, while PENDING gives way
    // to SENT.
    EXPECT_EQ(message("a", MessageStatus::READ).upgradeStatus(MessageStatus::SENT).status,
              MessageStatus::READ);
    EXPECT_EQ(message("a", MessageStatus::PENDING).upgradeStatus(MessageStatus::SENT).status,
              MessageStatus::SENT);
    // Compares the whole message, so an upgrade to the same status must leave the other fields
    // alone too.
    EXPECT_EQ(message("a", MessageStatus::PENDING).upgradeStatus(MessageStatus::PENDING),
              message("a", MessageStatus::PENDING));
    EXPECT_EQ(message("a").upgradeStatus(std::nullopt).status, MessageStatus::SENT);

    MessageState none = message("a");
    EXPECT_EQ(none.decodedMetadata(), Json::object());
    MessageState invalid = message("b");
    // Text that cannot be parsed decodes to an empty object, just as absent metadata does, so
    // callers can look up keys without testing for failure first.
    invalid.metadata = QStringLiteral("{oops");
    EXPECT_EQ(invalid.decodedMetadata(), Json::object());
    // Compares addresses: repeated calls must hand out the same decoded document, not parse the
    // text again into a new one.
    EXPECT_EQ(&invalid.decodedMetadata(), &invalid.decodedMetadata());
    // A copy with new metadata decodes its own.
    MessageState changed = invalid;
    // The source of this copy has already been decoded to an empty object. If the copy went on
    // using that result after its text changed, "k" would be missing below.
    changed.metadata = QStringLiteral(R"({"k":1})");
    EXPECT_EQ(changed.decodedMetadata(), Json({ { "k", 1 } }));

    // Local to this test and unrelated to the struct of the same name further down, which
    // describes reducer runs.
    struct ConversationReducerCase
    {
        MessageType type;
        const char *metadata;
        std::optional<MessageType> expected;
    };
    // A forward takes the type named by mediaType and stays FORWARD without one. A quote takes
    // replyType and falls back to TEXT. Other types do not look at the metadata, as the sticker
    // with a mediaType shows.
    const ConversationReducerCase cases[] = {
        { MessageType::FORWARD, R"({"mediaType":"IMAGE"})", MessageType::IMAGE },
        { MessageType::FORWARD, "{}", MessageType::FORWARD },
        { MessageType::QUOTE, "{}", MessageType::TEXT },
        { MessageType::QUOTE, R"({"replyType":"VOICE"})", MessageType::VOICE },
        { MessageType::STICKER, R"({"mediaType":"IMAGE"})", MessageType::STICKER },
    };
    for (const ConversationReducerCase &c : cases) {
        MessageState m = message("t");
        m.type = c.type;
        m.metadata = QString::fromLatin1(c.metadata);
        EXPECT_EQ(m.actualType(), c.expected) << c.metadata;
    }
}

// One run of runCases(): where it starts, what it dispatches, and what must hold afterwards.
struct ConversationReducerCase
{
    const char *name;
    // Without a value the chat has no entry among the conversations, which is different from an
    // empty conversation.
    std::optional<ConversationState> conversation;
    std::function<void(AppStore &)> act;
    // Whether the store must notify once. It may notify although the content ends up equal, so
    // true does not promise a difference; false demands both silence and an equal state.
    bool changes;
    // May be empty where the notification count and the comparison in expectChange() say enough.
    std::function<void(const AppState &)> check;
};

class ConversationReducersTest : public test::StoreFixture
{
protected:
    // Builds a fresh state for each case, so no case sees what an earlier one dispatched.
    void runCases(const QList<ConversationReducerCase> &cases)
    {
        for (const ConversationReducerCase &c : cases) {
            SCOPED_TRACE(c.name);
            AppState state = AppState::initialState();
            ContactState contact = test::person(kChat, "Chat");
            // Makes "b" the contact's last message, so the cases that delete "b" can tell whether
            // the contact list follows.
            contact.lastMsg->id = QStringLiteral("b");
            state.contactList = state.contactList.withAllContacts({ ContactRef(contact) });
            // Loading history needs a selected contact; without one it changes nothing, as the
            // last test in this group shows.
            state.contactList.selectedContact = state.contactList.allContacts().first();
            if (c.conversation)
                state.conversations.insert(kChat, *c.conversation);
            expectChange(std::move(state), c.act, c.changes);
            // Calling an empty std::function throws, so cases without a check are skipped here.
            if (c.check)
                c.check(store.state());
        }
    }
    // Needs an entry for kChat, so it suits checks of cases that leave the chat loaded.
    static const ConversationState &conv(const AppState &state)
    {
        return state.conversations.at(kChat);
    }
};

// Pinned messages are wrapped a second time, so a message passed in both lists becomes two
// objects. A reducer that changes one of them does not reach the other by itself.
ConversationState withMessages(std::initializer_list<MessageState> messages,
                               std::initializer_list<MessageState> pinned = {})
{
    ConversationState c;
    for (const MessageState &m : messages)
        c.messages.append(MessageRef(m));
    for (const MessageState &m : pinned)
        c.pinnedMessages.append(MessageRef(m));
    return c;
}

TEST_F(ConversationReducersTest, AddingAndSending)
{
    const QDateTime serverTime = QDateTime::fromMSecsSinceEpoch(99);
    // Confirms the pending message "P" under the server id "S" with the server's time. The cases
    // below differ in where "P" and an earlier copy of "S" stand.
    auto sent = [serverTime](AppStore &s) {
        s.dispatch(SentMessageReducer({ .chatId = kChat,
                                        .pendingId = QStringLiteral("P"),
                                        .serverId = QStringLiteral("S"),
                                        .createDate = serverTime }));
    };
    // A copy from the server that has already been read, to show which of the two survives.
    MessageState olderS = message("S", MessageStatus::READ);
    runCases({
        { "the first message creates the conversation", std::nullopt,
          [](AppStore &s) { s.dispatch(AddMessageReducer({ .message = message("a") })); }, true,
          [](const AppState &st) {
              EXPECT_EQ(idsOf(conv(st).messages), QStringList { "a" });
              EXPECT_EQ(conv(st).pagesCount, 1);
              EXPECT_TRUE(conv(st).pinnedMessages.isEmpty());
          } },
        { "adding a present message keeps the present one",
          withMessages({ message("a"), message("b") }),
          [](AppStore &s) {
              // The added copy has a higher status, and still nothing is taken from it and the
              // store stays silent.
              s.dispatch(AddMessageReducer({ .message = message("a", MessageStatus::READ) }));
          },
          false,
          [](const AppState &st) {
              EXPECT_EQ(idsOf(conv(st).messages), QStringList({ "a", "b" }));
              EXPECT_EQ(conv(st).messages.first()->status, MessageStatus::SENT);
          } },
        { "adding many moves present ones to the end", withMessages({ message("a"), message("b") }),
          [](AppStore &s) {
              // Unlike adding a single message, adding many replaces the present copy and moves
              // it: "a" leaves the front, returns after "b" with its new status, and "c" follows.
              // A chat that has no conversation yet gets one.
              s.dispatch(AddMessagesReducer(
                  { .messages = { { kChat, { message("a", MessageStatus::READ), message("c") } },
                                  { QStringLiteral("other"), { message("x") } } } }));
          },
          true,
          [](const AppState &st) {
              EXPECT_EQ(idsOf(conv(st).messages), QStringList({ "b", "a", "c" }));
              EXPECT_EQ(conv(st).messages.at(1)->status, MessageStatus::READ);
              EXPECT_EQ(st.conversations.at(QStringLiteral("other")).messages.size(), 1);
          } },
        { "loading keeps a present conversation", withMessages({ message("a") }),
          [](AppStore &s) {
              // The loaded "z" is dropped because the chat is already present; otherwise a late
              // load could wipe out newer messages. The store notifies all the same.
              s.dispatch(LoadMessagesReducer(
                  { .chatId = kChat, .messages = { message("z") }, .pinnedMessages = {} }));
          },
          true,
          [](const AppState &st) {
              EXPECT_EQ(idsOf(conv(st).messages), QStringList { "a" });
          } },
        { "sent in place",
          withMessages({ message("a"), message("P", MessageStatus::PENDING), message("b") }), sent,
          true,
          [serverTime](const AppState &st) {
              // The confirmed message keeps the place of the pending one and takes over the id,
              // status and creation date.
              EXPECT_EQ(idsOf(conv(st).messages), QStringList({ "a", "S", "b" }));
              EXPECT_EQ(conv(st).messages.at(1)->status, MessageStatus::SENT);
              EXPECT_EQ(conv(st).messages.at(1)->createDate, serverTime);
          } },
        { "sent with the server's copy after it",
          withMessages(
              { message("a"), message("P", MessageStatus::PENDING), message("b"), message("S") }),
          sent, true,
          [](const AppState &st) {
              // "P" becomes "S" where it stands and the later copy goes, so the id occurs once.
              EXPECT_EQ(idsOf(conv(st).messages), QStringList({ "a", "S", "b" }));
          } },
        { "sent with the server's copy before it",
          withMessages(
              { olderS, message("a"), message("P", MessageStatus::PENDING), message("b") }),
          sent, true,
          [](const AppState &st) {
              // With the server's copy in front, that copy stays and "P" is removed. Its READ
              // status must survive, which turning "P" into a SENT message would lose.
              EXPECT_EQ(idsOf(conv(st).messages), QStringList({ "S", "a", "b" }));
              EXPECT_EQ(conv(st).messages.first()->status, MessageStatus::READ);
          } },
        { "an unknown pending id gives an equal state", withMessages({ message("a") }), sent, true,
          [](const AppState &st) {
              // Nothing matches "P", so no "S" is added, yet the dispatch still notifies.
              EXPECT_EQ(idsOf(conv(st).messages), QStringList { "a" });
          } },
        { "sent to a chat not loaded", std::nullopt, sent, false, {} },
    });
}

// A second copy of a message that is already shown (a late echo of the send, a reload of the
// queue) must not take back what the conversation has learnt since.
TEST_F(ConversationReducersTest, AddingAPresentMessageKeepsIt)
{
    MessageState read = message("a", MessageStatus::READ);
    MessageState edited = message("a");
    edited.content = QStringLiteral("edited");
    edited.isEdited = true;
    struct AddCase
    {
        const char *name;
        MessageState present;
        MessageState added;
    };
    // The present message wins whether it is ahead of the added one or behind it, so there is no
    // merging of fields.
    const AddCase cases[] = {
        { "a read tick stays", read, message("a", MessageStatus::SENT) },
        { "an edit stays", edited, message("a") },
        { "a later status is not taken either", message("a", MessageStatus::SENT), read },
    };
    for (const AddCase &c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = AppState::initialState();
        state.conversations.insert(kChat, withMessages({ c.present, message("b") }));
        expectChange(
            std::move(state),
            [&c](AppStore &s) { s.dispatch(AddMessageReducer({ .message = c.added })); }, false);
        const ConversationState &conversation = conv(store.state());
        EXPECT_EQ(idsOf(conversation.messages), QStringList({ "a", "b" }));
        // Compares the full message, which also covers the content and the edited flag.
        EXPECT_EQ(*conversation.messages.first(), c.present);
    }

    // Twice into a conversation that is not loaded yet: the first creates it, the second is
    // dropped.
    setState(AppState::initialState());
    store.dispatch(AddMessageReducer({ .message = read }));
    // The dispatch that created the conversation is not under test, so the count starts again
    // before the second one.
    notifications = 0;
    store.dispatch(AddMessageReducer({ .message = message("a") }));
    EXPECT_EQ(notifications, 0);
    ASSERT_EQ(conv(store.state()).messages.size(), 1);
    EXPECT_EQ(*conv(store.state()).messages.first(), read);
}

TEST_F(ConversationReducersTest, ChangingMessages)
{
    MessageState pinned = message("a", MessageStatus::SENT, 20);
    pinned.isPinned = true;
    pinned.metadata = QStringLiteral(R"({"uploading":true,"k":1})");
    MessageState other = message("b", MessageStatus::SENT, 10);
    MessageState older = message("c", MessageStatus::SENT, 5);
    // Oldest first by date: "c" at 5, "b" at 10, "a" at 20. The checks below therefore find "a" at
    // index 2 and "c" at index 0; "a" is also the one pinned message.
    const ConversationState base = withMessages({ older, other, pinned }, { pinned });
    runCases({
        { "edit also in the pinned set", base,
          [](AppStore &s) {
              s.dispatch(EditMessageReducer(
                  { .chatId = kChat, .messageId = QStringLiteral("a"), .content = "new" }));
          },
          true,
          [](const AppState &st) {
              EXPECT_EQ(conv(st).messages.at(2)->content, QStringLiteral("new"));
              EXPECT_EQ(conv(st).messages.at(2)->isEdited, true);
              EXPECT_EQ(conv(st).pinnedMessages.first()->content, QStringLiteral("new"));
          } },
        { "edit with empty content",
          base,
          [](AppStore &s) {
              // Empty content is refused as an edit: the text stays and the message is not flagged
              // as edited.
              s.dispatch(EditMessageReducer(
                  { .chatId = kChat, .messageId = QStringLiteral("a"), .content = QString() }));
          },
          false,
          {} },
        { "delivery raises only", withMessages({ message("s"), message("r", MessageStatus::READ) }),
          [](AppStore &s) {
              // "s" rises from SENT to RECEIVED, "r" is already READ and stays, and the unknown id
              // "zz" is passed over without stopping the others.
              s.dispatch(DeliveryProtocolReducer({ .ids = { "s", "r", "zz" },
                                                   .chatId = kChat,
                                                   .status = MessageStatus::RECEIVED }));
          },
          true,
          [](const AppState &st) {
              EXPECT_EQ(conv(st).messages.at(0)->status, MessageStatus::RECEIVED);
              EXPECT_EQ(conv(st).messages.at(1)->status, MessageStatus::READ);
          } },
        { "metadata laid over", base,
          [](AppStore &s) {
              // Keys are merged, not replaced as a whole: "k" goes from 1 to 2, "n" is new and
              // "uploading" remains. The pinned copy gets the same change.
              s.dispatch(
                  UpdateMessageMetadataReducer({ .chatId = kChat,
                                                 .messageId = QStringLiteral("a"),
                                                 .metadata = Json { { "k", 2 }, { "n", 3 } } }));
          },
          true,
          [](const AppState &st) {
              EXPECT_EQ(conv(st).messages.at(2)->decodedMetadata(),
                        Json({ { "uploading", true }, { "k", 2 }, { "n", 3 } }));
              EXPECT_EQ(conv(st).pinnedMessages.first()->decodedMetadata()["n"], 3);
          } },
        { "files replace the upload marks", base,
          [](AppStore &s) {
              MediaFile file;
              file.id = QStringLiteral("f1");
              file.name = QStringLiteral("a.jpg");
              // The files go into the metadata as "mediaFiles" and the "uploading" mark is
              // removed, so the message no longer counts as being sent up. The pinned copy does
              // not receive the files.
              s.dispatch(UpdateMessageFilesReducer(
                  { .chatId = kChat, .messageId = QStringLiteral("a"), .files = { file } }));
          },
          true,
          [](const AppState &st) {
              const Json &metadata = conv(st).messages.at(2)->decodedMetadata();
              EXPECT_FALSE(metadata.contains("uploading"));
              EXPECT_FALSE(metadata.contains("uploaded"));
              EXPECT_EQ(metadata["mediaFiles"][0]["id"], "f1");
              EXPECT_FALSE(
                  conv(st).pinnedMessages.first()->decodedMetadata().contains("mediaFiles"));
          } },
        { "pins toggle and stay in date order", base,
          [](AppStore &s) {
              // Each known id flips its own pin: "a" was pinned and loses it, "c" gains it, and
              // "zz" is ignored. The flag on the message and the pinned list must agree.
              s.dispatch(UpdateMessagesPinReducer({ .chatId = kChat, .ids = { "a", "c", "zz" } }));
          },
          true,
          [](const AppState &st) {
              EXPECT_EQ(idsOf(conv(st).pinnedMessages), QStringList { "c" });
              EXPECT_FALSE(conv(st).messages.at(2)->isPinned);
              EXPECT_TRUE(conv(st).messages.at(0)->isPinned);
          } },
        { "pinning keeps creation order", base,
          [](AppStore &s) {
              // The new pins are put in by date, not appended: 5, 10, 20 gives "c", "b", "a",
              // although "a" was pinned first.
              s.dispatch(UpdateMessagesPinReducer({ .chatId = kChat, .ids = { "c", "b" } }));
          },
          true,
          [](const AppState &st) {
              EXPECT_EQ(idsOf(conv(st).pinnedMessages), QStringList({ "c", "b", "a" }));
          } },
        { "delete from both sets, last message untouched", base,
          [](AppStore &s) {
              s.dispatch(DeleteMessagesReducer({ .chatId = kChat, .ids = { "a", "b" } }));
          },
          true,
          [](const AppState &st) {
              EXPECT_EQ(idsOf(conv(st).messages), QStringList { "c" });
              EXPECT_TRUE(conv(st).pinnedMessages.isEmpty());
              // "b" is gone from the conversation, but this reducer leaves the contact's last
              // message alone; compare deleting by chats in the next test.
              EXPECT_EQ(st.contactList.chats.first()->lastMsg->id, QStringLiteral("b"));
          } },
    });
}

TEST_F(ConversationReducersTest, ClearingPagingAndDrafts)
{
    runCases({
        { "deleting the last message by chats empties the contact's",
          withMessages({ message("a"), message("b") }),
          [](AppStore &s) {
              s.dispatch(DeleteMessagesByChatsReducer({ .messages = { { kChat, { "b" } } } }));
          },
          true,
          [](const AppState &st) {
              EXPECT_EQ(idsOf(conv(st).messages), QStringList { "a" });
              // Deleting by chats resets the contact's last message to an empty one. It does not
              // fall back to "a", the newest message left.
              EXPECT_EQ(*(*st.contactList.findById(kChat))->lastMsg, LastMessageState());
          } },
        { "deleting by chats that are not loaded changes nothing",
          std::nullopt,
          [](AppStore &s) {
              // The contact's last message is "b" here too, but without a loaded conversation it
              // is kept, since the whole state must stay equal.
              s.dispatch(DeleteMessagesByChatsReducer({ .messages = { { kChat, { "b" } } } }));
          },
          false,
          {} },
        { "emptying keeps the pages; a later message is appended", conversationOf(150, 2),
          [](AppStore &s) {
              // Dispatched with false so that it sends no notification, and the one that is
              // expected comes from the message added afterwards.
              s.dispatch(DeleteMessagesByChatIdsReducer({ .chatIds = { kChat } }), false);
              EXPECT_EQ(s.state().conversations.at(kChat).pagesCount, 2);
              s.dispatch(AddMessageReducer({ .message = message("new") }));
          },
          true,
          [](const AppState &st) {
              EXPECT_EQ(idsOf(conv(st).messages), QStringList { "new" });
          } },
        { "a page more", conversationOf(150),
          [](AppStore &s) { s.dispatch(AddPageReducer({ .chatId = kChat })); }, true,
          [](const AppState &st) {
              EXPECT_EQ(conv(st).pagesCount, 2);
          } },
        { "no page past the oldest", conversationOf(150, 2),
          [](AppStore &s) { s.dispatch(AddPageReducer({ .chatId = kChat })); }, true,
          [](const AppState &st) {
              // Two pages already cover 150 messages and a third would need more than 200, so the
              // count stays while the store still notifies.
              EXPECT_EQ(conv(st).pagesCount, 2);
          } },
        { "history to the oldest message", conversationOf(250),
          [](AppStore &s) { s.dispatch(LoadHistoryToMessageReducer({ .message = message("0") })); },
          true,
          [](const AppState &st) {
              // "0" is the 250th from the end, so the pages open up to the third in one step.
              EXPECT_EQ(conv(st).pagesCount, 3);
          } },
        { "drafts", std::nullopt,
          [](AppStore &s) {
              // Text that is present but empty differs from no text at all: the first is stored,
              // the second leaves the stored text as it is. Both go in silently, so the last
              // dispatch gives the single notification.
              s.dispatch(UpdateDraftReducer({ .chatId = kChat, .text = QString() }), false);
              EXPECT_EQ(s.state().drafts.at(kChat).text, QString());
              s.dispatch(UpdateDraftReducer({ .chatId = kChat, .text = std::nullopt }), false);
              EXPECT_EQ(s.state().drafts.at(kChat).text, QString());
              // For a chat without a draft, an update without text still creates the entry, with
              // its text left unset.
              s.dispatch(
                  UpdateDraftReducer({ .chatId = QStringLiteral("other"), .text = std::nullopt }));
          },
          true,
          [](const AppState &st) {
              EXPECT_EQ(st.drafts.at(QStringLiteral("other")).text, std::nullopt);
              EXPECT_EQ(st.drafts.keys(), QStringList({ kChat, "other" }));
          } },
    });
}

TEST_F(ConversationReducersTest, HistoryWithoutSelectionChangesNothing)
{
    AppState state = AppState::initialState();
    state.conversations.insert(kChat, conversationOf(250));
    // Installing the state sends no notification, so the count is still 0 when the reducer runs.
    setState(state);
    // With a contact selected this message would open page 3, so the unchanged count comes from
    // the missing selection.
    store.dispatch(LoadHistoryToMessageReducer({ .message = message("0") }));
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(store.state().conversations.at(kChat).pagesCount, 1);
}

} // namespace
} // namespace vx
