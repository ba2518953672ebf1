/*
 * Sends DELIVERED and READ_CONFIRM receipts to a connected client and checks what they change: the
 * stored message rows, the last-message line of a contact and, for reads made on another device,
 * the unread count and the notification calls. The tests write rows straight through MessageDAO
 * and set the store's last message or unread count by hand before the receipt goes in, since a
 * receipt names its messages by id. Own rows carry kServerId as sender, received rows carry it as
 * receiver, and much of what is expected turns on that difference.
 */
#include "processor_fixture.h"

#include "actions/messages/message_actions.h"
#include "redux/reducers/contact_list_reducers.h"

namespace vx::test {
namespace {

// The row helpers write through the DAO and setLast writes to the store. A test that wants the
// last-message line to follow a row has to call both with the same id.
class Receipts : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        communicate();
    }

    // An own message of the chat with that status.
    void storeOwn(const QString &id, const QString &chatId, MessageStatus status)
    {
        // An empty ServerMessage fills the fields no check here looks at; the ones set below are
        // what tells the rows apart.
        MessageDO row = MessageDO::fromServerMessage(ServerMessage {});
        row.id = id;
        row.chatId = chatId;
        row.sender = kServerId;
        // For an own message the chat is the receiver, for a person and a group alike; in
        // storeIncoming the receiver is the user.
        row.receiver = chatId;
        row.status = status;
        row.createDate = clock.now();
        await(MessageDAO().insert(row));
    }
    // A received, unread message of the chat (of a group: by `sender`).
    void storeIncoming(const QString &id, const QString &chatId, const QString &sender = {})
    {
        MessageDO row = MessageDO::fromServerMessage(ServerMessage {});
        row.id = id;
        row.chatId = chatId;
        // In a chat with one person the chat id is also the partner's id, so it doubles as the
        // sender. In a group the two differ, and the caller names the member.
        row.sender = sender.isEmpty() ? chatId : sender;
        row.receiver = kServerId;
        row.status = MessageStatus::RECEIVED;
        row.createDate = clock.now();
        await(MessageDAO().insert(row));
    }
    // An empty queue does not yet mean that the rows are written, so idle() follows before a test
    // reads them. A failed ASSERT_TRUE leaves this helper but not the test that called it, which
    // then goes on to its own checks.
    void deliver(Json message)
    {
        queue(std::move(message));
        ASSERT_TRUE(settle([&] { return queuedForMe() == 0; }));
        idle();
    }
    // The row has to exist, as the result of stored() is used at once; the tests do not ask for
    // the id "missing" here.
    MessageStatus statusOf(const QString &id) { return stored(id)->status; }
    std::optional<MessageStatus> lastStatusOf(const QString &chatId) const
    {
        // The chat has to be in the contact list. A contact without a last message gives nullopt,
        // which equals no status and so fails the comparison.
        const ContactState contact = **store->state().contactList.findById(chatId);
        return contact.lastMsg ? contact.lastMsg->status : std::nullopt;
    }
    void setLast(const QString &chatId, const QString &id, MessageStatus status)
    {
        LastMessageState last;
        last.id = id;
        last.status = status;
        store->dispatch(UpdateLastMsgReducer({ .chatId = chatId, .lastMsg = last }));
    }
};

// One receipt, four outcomes: "sent" rises from SENT to RECEIVED, "read" stays READ because
// DELIVERED does not lower a status, "foreign" stays SENT, and "missing" has no row and must not
// disturb the others.
TEST_F(Receipts, DeliveredRaisesOnlySentMessagesOfTheSendersChat)
{
    storeOwn(QStringLiteral("sent"), kPeer, MessageStatus::SENT);
    storeOwn(QStringLiteral("read"), kPeer, MessageStatus::READ);
    // Another person's chat: the peer cannot speak for it.
    addContact(QStringLiteral("server-3"), ContactType::PERSON, pairKey);
    storeOwn(QStringLiteral("foreign"), QStringLiteral("server-3"), MessageStatus::SENT);
    setLast(kPeer, QStringLiteral("sent"), MessageStatus::SENT);
    deliver(receipt("DELIVERED",
                    { QStringLiteral("sent"), QStringLiteral("read"), QStringLiteral("foreign"),
                      QStringLiteral("missing") }));
    EXPECT_EQ(statusOf(QStringLiteral("sent")), MessageStatus::RECEIVED);
    EXPECT_EQ(statusOf(QStringLiteral("read")), MessageStatus::READ);
    EXPECT_EQ(statusOf(QStringLiteral("foreign")), MessageStatus::SENT);
    // No conversation loaded: the last-message line stays.
    EXPECT_EQ(lastStatusOf(kPeer), MessageStatus::SENT);
    // Ids that could not be applied leave nothing behind in the buffer either.
    EXPECT_TRUE(bufferRows().empty());
    EXPECT_GE(processorLogCount(QStringLiteral("messages of other chats; dropped")), 1);
}

TEST_F(Receipts, DeliveredUpdatesALoadedConversation)
{
    storeOwn(QStringLiteral("sent"), kPeer, MessageStatus::SENT);
    setLast(kPeer, QStringLiteral("sent"), MessageStatus::SENT);
    // The conversation has to be loaded before the receipt comes: with it the last-message line
    // moves to RECEIVED, without it the line stays SENT, as the test above expects.
    LoadContactMessagesAction load { .serverId = kPeer };
    run(std::move(load));
    deliver(receipt("DELIVERED", { QStringLiteral("sent") }));
    const auto &conversation = store->state().conversations.at(kPeer);
    // Without this flag the loop would also pass on a conversation that lacks the message, as no
    // status would be compared.
    bool found = false;
    for (const auto &message : conversation.messages) {
        if (message->id == QStringLiteral("sent")) {
            found = true;
            EXPECT_EQ(message->status, MessageStatus::RECEIVED);
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(lastStatusOf(kPeer), MessageStatus::RECEIVED);
}

// Starts at RECEIVED, the status a DELIVERED leaves. Unlike DELIVERED, the read receipt moves the
// last-message line although no conversation was loaded.
TEST_F(Receipts, ReadMarksTheLastMessageEvenWithoutAConversation)
{
    storeOwn(QStringLiteral("sent"), kPeer, MessageStatus::RECEIVED);
    setLast(kPeer, QStringLiteral("sent"), MessageStatus::RECEIVED);
    deliver(receipt("READ_CONFIRM", { QStringLiteral("sent") }));
    EXPECT_EQ(statusOf(QStringLiteral("sent")), MessageStatus::READ);
    EXPECT_EQ(lastStatusOf(kPeer), MessageStatus::READ);
}

TEST_F(Receipts, AGroupMemberSpeaksForTheGroupsMessagesOnly)
{
    storeOwn(QStringLiteral("in-group"), kGroup, MessageStatus::SENT);
    // The second group is a known contact as well, so its message does not stay SENT merely
    // because the chat is missing from the list.
    addContact(QStringLiteral("group-2"), ContactType::GROUP, pairKey);
    storeOwn(QStringLiteral("other-group"), QStringLiteral("group-2"), MessageStatus::SENT);
    deliver(receipt("READ_CONFIRM", { QStringLiteral("in-group"), QStringLiteral("other-group") }));
    EXPECT_EQ(statusOf(QStringLiteral("in-group")), MessageStatus::READ);
    EXPECT_EQ(statusOf(QStringLiteral("other-group")), MessageStatus::SENT);
}

// The partner's (or a member's) read receipt speaks for what the user sent; the user's own
// unread messages stay unread, live and caught up alike.
TEST_F(Receipts, AReadReceiptMarksOnlyWhatTheUserSent)
{
    for (const bool caughtUp : { false, true }) {
        SCOPED_TRACE(caughtUp ? "caught up" : "live");
        // Both rounds use the same ids; rows left READ by the live round would spoil the second.
        await(MessageDAO().deleteAll());
        storeOwn(QStringLiteral("mine"), kPeer, MessageStatus::SENT);
        storeIncoming(QStringLiteral("theirs"), kPeer);
        storeOwn(QStringLiteral("mine-in-group"), kGroup, MessageStatus::SENT);
        storeIncoming(QStringLiteral("another-member's"), kGroup, QStringLiteral("server-3"));
        // The last line is the partner's message, so it has to stay RECEIVED. Marking the line by
        // its chat instead of by its message id would show here.
        setLast(kPeer, QStringLiteral("theirs"), MessageStatus::RECEIVED);
        const Json read
            = receipt("READ_CONFIRM",
                      { QStringLiteral("mine"), QStringLiteral("theirs"),
                        QStringLiteral("mine-in-group"), QStringLiteral("another-member's") });
        if (caughtUp) {
            // The status has to leave CONNECTED before the receipt is queued. Queued earlier, it
            // could still arrive live and this round would only repeat the other one.
            hub().dropAll();
            ASSERT_TRUE(settle([&] { return status() != ConnectionStatus::CONNECTED; }));
            queue(read);
            ASSERT_TRUE(settle([&] { return status() == ConnectionStatus::CONNECTED; }));
            idle();
        } else {
            deliver(read);
        }
        EXPECT_EQ(statusOf(QStringLiteral("mine")), MessageStatus::READ);
        EXPECT_EQ(statusOf(QStringLiteral("mine-in-group")), MessageStatus::READ);
        EXPECT_EQ(statusOf(QStringLiteral("theirs")), MessageStatus::RECEIVED);
        EXPECT_EQ(statusOf(QStringLiteral("another-member's")), MessageStatus::RECEIVED);
        EXPECT_EQ(lastStatusOf(kPeer), MessageStatus::RECEIVED);
        EXPECT_TRUE(bufferRows().empty());
    }
}

TEST_F(Receipts, ReadOnAnotherDeviceClearsTheChat)
{
    struct Case
    {
        const char *name;
        QStringList ids;
        int unreadBefore;
        int unreadAfter;
        const char *badges;
    };
    // A single id takes one off the count, 2 to 1, and the badge call is "unread". Two ids clear
    // the count altogether, 3 to 0 and not to 1, and the call is "read".
    const Case cases[] = {
        { "one of two", { QStringLiteral("a") }, 2, 1, "unread" },
        { "several", { QStringLiteral("b"), QStringLiteral("c") }, 3, 0, "read" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &id : c.ids)
            storeIncoming(id, kPeer);
        // The count is set apart from the rows: the first case stores one row but counts 2, so the
        // expected 1 follows from the count and not from the rows.
        store->dispatch(SetUnreadCountReducer({ .id = kPeer, .count = c.unreadBefore }));
        notifications->calls.clear();
        // The service tells the own other devices with the chat as receiver.
        Json own = receipt("READ_CONFIRM", c.ids, kServerId);
        // Gives each round a receipt id of its own, "own-read-a" and then "own-read-b", so the
        // second cannot pass for a repeat of the first.
        own["id"] = (QStringLiteral("own-read-") + c.ids.first()).toStdString();
        own["receiver"] = kPeer.toStdString();
        own["createDate"] = clock.nowMs();
        pushLive(own);
        // The list was cleared above, so two calls are this round's badge and close; the
        // comparison below also fixes their order.
        ASSERT_TRUE(settle([&] { return notifications->calls.size() == 2; }));
        idle();
        for (const QString &id : c.ids)
            EXPECT_EQ(statusOf(id), MessageStatus::READ);
        EXPECT_EQ(unreadOf(kPeer), c.unreadAfter);
        EXPECT_EQ(
            notifications->calls,
            (QStringList { QString::fromLatin1(c.badges), QStringLiteral("close:") + kPeer }));
    }
}

} // namespace
} // namespace vx::test
