#include "action_fixture.h"

#include "actions/messages/message_actions.h"
#include "actions/messages/message_page_actions.h"
#include "db/dao/message_dao.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"

namespace vx::test {
namespace {

QString idAt(int position)
{
    return QStringLiteral("m%1").arg(position, 4, 10, QLatin1Char('0'));
}

QStringList idsFrom(int first, int last)
{
    QStringList ids;
    for (int i = first; i <= last; ++i)
        ids.append(idAt(i));
    return ids;
}

// Forgets every loaded conversation, as after a restart.
struct ForgetConversationsReducer : StateReducer
{
    std::optional<AppState> reduce() const
    {
        AppState next = state();
        next.conversations = {};
        return next;
    }
};

// A chat whose stored messages m0000, m0001, ... are created 10 ms apart, read through the
// store as the chat screen reads it.
class MessagePagingTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        chat = addContact(kPerson, ContactType::PERSON, QString());
        addContact(kOtherPerson, ContactType::PERSON, QString());
    }

    static MessageDO row(const QString &chatId, const QString &id, qint64 at, bool pinned = false)
    {
        MessageDO message(chatId, QStringLiteral("text of ") + id,
                          QDateTime::fromMSecsSinceEpoch(at), id, QStringLiteral("{}"),
                          MessageStatus::READ, MessageType::TEXT);
        message.sender = chatId;
        message.receiver = kServerId;
        message.isPinned = pinned;
        return message;
    }
    void storeChat(int count, QList<int> pinned = {})
    {
        std::vector<MessageDO> rows;
        for (int i = 0; i < count; ++i) {
            rows.push_back(row(kPerson, idAt(i), 1'000'000 + 10 * i, pinned.contains(i)));
            // Another chat's messages in between, pinned too.
            if (i % 10 == 0)
                rows.push_back(
                    row(kOtherPerson, QStringLiteral("o%1").arg(i), 1'000'005 + 10 * i, true));
        }
        await(MessageDAO().insertList(rows));
    }
    const ConversationState &conversation() const
    {
        return store->state().conversations.at(kPerson);
    }
    static QStringList ids(const MessageList &list)
    {
        QStringList result;
        for (const MessageRef &m : list)
            result.append(m->id);
        return result;
    }
    MessageState storedState(int position)
    {
        return MessageState::fromModel(*await(MessageDAO().findById(idAt(position))));
    }

    ContactState chat;
};

TEST_F(MessagePagingTest, OpeningReadsTheNewestPageAndEveryPinnedMessage)
{
    const struct
    {
        const char *name;
        int stored;
        QStringList window;
        QStringList pinned;
        bool older;
    } cases[] = {
        { "a long chat", 250, idsFrom(150, 249), { idAt(5), idAt(120), idAt(249) }, true },
        { "one page exactly", 100, idsFrom(0, 99), { idAt(5) }, false },
        { "a short chat", 40, idsFrom(0, 39), { idAt(5) }, false },
        { "an empty chat", 0, {}, {}, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        store->dispatch(ForgetConversationsReducer());
        storeChat(c.stored, { 5, 120, 249 });
        run(LoadContactMessagesAction({ .serverId = kPerson }));
        EXPECT_EQ(ids(conversation().messages), c.window);
        EXPECT_EQ(ids(conversation().pagedMessages()), c.window);
        EXPECT_EQ(ids(conversation().pinnedMessages), c.pinned);
        EXPECT_EQ(conversation().pagesCount, 1);
        EXPECT_EQ(conversation().olderInDatabase, c.older);
    }
}

TEST_F(MessagePagingTest, PagesLoadAsTheListNearsItsEnd)
{
    storeChat(250);
    run(LoadContactMessagesAction({ .serverId = kPerson }));
    run(AddPageAction({ .chatId = kPerson }));
    EXPECT_EQ(ids(conversation().messages), idsFrom(50, 249));
    EXPECT_EQ(conversation().pagesCount, 2);
    EXPECT_TRUE(conversation().olderInDatabase);
    run(AddPageAction({ .chatId = kPerson }));
    EXPECT_EQ(ids(conversation().messages), idsFrom(0, 249));
    EXPECT_EQ(ids(conversation().pagedMessages()), idsFrom(0, 249));
    EXPECT_EQ(conversation().pagesCount, 3);
    EXPECT_FALSE(conversation().olderInDatabase);
    // Past the first message nothing is read and nothing changes.
    run(AddPageAction({ .chatId = kPerson }));
    EXPECT_EQ(conversation().messages.size(), 250);
    EXPECT_EQ(conversation().pagesCount, 3);
}

// A message that arrives while the chat is open stays at the end; the next page fills up to
// whole pages from the database.
TEST_F(MessagePagingTest, APageAfterANewMessageFillsUpToWholePages)
{
    storeChat(250);
    run(LoadContactMessagesAction({ .serverId = kPerson }));
    run(AddMessageAction({ .message = row(kPerson, QStringLiteral("new"), 9'000'000) }));
    EXPECT_EQ(conversation().messages.size(), 101);
    run(AddPageAction({ .chatId = kPerson }));
    QStringList expected = idsFrom(51, 249);
    expected.append(QStringLiteral("new"));
    EXPECT_EQ(ids(conversation().messages), expected);
    EXPECT_EQ(conversation().pagesCount, 2);
}

// A chat whose conversation was made by its first added message (never opened) still pages
// back through everything stored before that message.
TEST_F(MessagePagingTest, AChatMadeByItsFirstAddedMessagePagesBack)
{
    storeChat(250);
    store->dispatch(AddMessageReducer(
        { .message = MessageState::fromModel(row(kPerson, QStringLiteral("new"), 9'000'000)) }));
    EXPECT_EQ(ids(conversation().messages), QStringList { "new" });
    EXPECT_TRUE(conversation().olderInDatabase);
    run(AddPageAction({ .chatId = kPerson }));
    QStringList expected = idsFrom(51, 249);
    expected.append(QStringLiteral("new"));
    EXPECT_EQ(ids(conversation().messages), expected);
    EXPECT_EQ(conversation().pagesCount, 2);
    EXPECT_TRUE(conversation().olderInDatabase);
}

// Two page requests at once (the list fires twice) read the same rows; the window keeps one
// copy of each and shows one page more.
TEST_F(MessagePagingTest, TwoPageRequestsAtOnceAddOnePage)
{
    storeChat(250);
    run(LoadContactMessagesAction({ .serverId = kPerson }));
    Pending<void> first(store->dispatchFuture(AddPageAction({ .chatId = kPerson })));
    Pending<void> second(store->dispatchFuture(AddPageAction({ .chatId = kPerson })));
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(ids(conversation().messages), idsFrom(50, 249));
    EXPECT_EQ(conversation().pagesCount, 2);
}

// Jumping to a message older than the window reads the messages from it up to the window, so the
// page that shows it is loaded; the next page goes on from there.
TEST_F(MessagePagingTest, JumpingToAnOlderMessageReadsItsPages)
{
    const struct
    {
        const char *name;
        int target;
        int window;
        int pages;
    } cases[] = {
        { "the first message", 0, 250, 3 },
        { "one in the middle", 120, 130, 2 },
        { "one already loaded", 200, 100, 1 },
        { "one just before the window", 149, 101, 2 },
    };
    storeChat(250);
    store->dispatch(SelectContactReducer({ .contact = chat }));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store->dispatch(ForgetConversationsReducer());
        run(LoadContactMessagesAction({ .serverId = kPerson }));
        MessageState target;
        target.id = idAt(c.target);
        target.chatId = kPerson;
        run(LoadHistoryToMessageAction({ .message = target }));
        EXPECT_EQ(ids(conversation().messages), idsFrom(250 - c.window, 249));
        EXPECT_EQ(conversation().pagesCount, c.pages);
        EXPECT_TRUE(ids(conversation().pagedMessages()).contains(idAt(c.target)));
    }
    // On from the middle: the rest of the chat.
    store->dispatch(ForgetConversationsReducer());
    run(LoadContactMessagesAction({ .serverId = kPerson }));
    run(LoadHistoryToMessageAction({ .message = storedState(120) }));
    run(AddPageAction({ .chatId = kPerson }));
    EXPECT_EQ(ids(conversation().messages), idsFrom(0, 249));
    EXPECT_EQ(conversation().pagesCount, 3);
    EXPECT_FALSE(conversation().olderInDatabase);

    // A message of another chat reads nothing and shows no page.
    store->dispatch(ForgetConversationsReducer());
    run(LoadContactMessagesAction({ .serverId = kPerson }));
    MessageState foreign;
    foreign.id = QStringLiteral("o10");
    foreign.chatId = kPerson;
    run(LoadHistoryToMessageAction({ .message = foreign }));
    EXPECT_EQ(conversation().messages.size(), 100);
    EXPECT_EQ(conversation().pagesCount, 1);
}

// Pins and edits of messages older than the window reach the pinned set, which holds every
// pinned message of the chat.
TEST_F(MessagePagingTest, PinnedMessagesOlderThanTheWindowStayCurrent)
{
    storeChat(250, { 200 });
    run(LoadContactMessagesAction({ .serverId = kPerson }));
    run(TogglePinMessagesAction({ .messages = { storedState(10), storedState(220) } }));
    EXPECT_EQ(ids(conversation().pinnedMessages), (QStringList { idAt(10), idAt(200), idAt(220) }));
    EXPECT_TRUE(conversation().pinnedMessages.first()->isPinned);
    EXPECT_TRUE(await(MessageDAO().findById(idAt(10)))->isPinned);
    EXPECT_EQ(conversation().messages.size(), 100);

    store->dispatch(EditMessageReducer(
        { .chatId = kPerson, .messageId = idAt(10), .content = QStringLiteral("better words") }));
    EXPECT_EQ(conversation().pinnedMessages.first()->content, QStringLiteral("better words"));
    EXPECT_EQ(conversation().messages.size(), 100);

    run(TogglePinMessagesAction({ .messages = { storedState(10) } }));
    EXPECT_EQ(ids(conversation().pinnedMessages), (QStringList { idAt(200), idAt(220) }));
    EXPECT_FALSE(await(MessageDAO().findById(idAt(10)))->isPinned);
}

// What a page read brings is put in front of the window only when it is new and older than the
// window's first message (a read that raced with another one).
TEST_F(MessagePagingTest, OlderMessagesGoInFrontOnlyWhenNewAndOlder)
{
    const auto state = [](int position) {
        return MessageState::fromModel(row(kPerson, idAt(position), 1'000'000 + 10 * position));
    };
    QList<MessageState> window;
    for (int i = 100; i < 200; ++i)
        window.append(state(i));
    store->dispatch(LoadMessagesReducer({ .chatId = kPerson, .messages = window }));
    store->dispatch(AddPageReducer({ .chatId = kPerson,
                                     .olderMessages = { state(98), state(99), state(150) },
                                     .olderInDatabase = false }));
    QStringList expected = idsFrom(98, 199);
    EXPECT_EQ(ids(conversation().messages), expected);
    EXPECT_EQ(conversation().pagesCount, 2);
    EXPECT_FALSE(conversation().olderInDatabase);
    // The same page once more: nothing new, and no page past the oldest.
    store->dispatch(
        AddPageReducer({ .chatId = kPerson, .olderMessages = { state(98), state(99) } }));
    EXPECT_EQ(ids(conversation().messages), expected);
    EXPECT_EQ(conversation().pagesCount, 2);
}

} // namespace
} // namespace vx::test
