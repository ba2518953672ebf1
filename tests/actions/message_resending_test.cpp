#include "chats_fixture.h"

#include "actions/contacts/contact_management_actions.h"
#include "actions/messages/history_actions.h"
#include "actions/messages/message_actions.h"
#include "actions/messages/text_message_actions.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/settings_reducers.h"

namespace vx::test {
namespace {

const QString kSendPath = QStringLiteral("/api/server/message/list");

// A sending that failed on the network waits in the resend queue until the connection is back;
// what happened to its row meanwhile decides what the resend does.
class MessageResendingTest : public ChatsTest
{
protected:
    // Sends a text to the person while the network is down: its row stays pending and the
    // sending waits in the queue.
    QString sendOffline(const QString &text, std::optional<qint64> ttl = std::nullopt)
    {
        gateway.fail("POST", kSendPath, Fault::drop());
        run(SendTextMessageAction(
            { .text = text, .receivers = QList<ContactState> { person }, .ttl = ttl }));
        const std::vector<MessageDO> rows = storedMessages();
        EXPECT_EQ(rows.back().status, MessageStatus::PENDING);
        return rows.back().id;
    }
    // The connection is back: the queue runs to its end.
    void reconnect()
    {
        setConnected(true);
        Pending<void> drained(resendQueue->drain());
        ASSERT_TRUE(drained.wait());
    }
    // The texts the person's queue holds, in order.
    QStringList received()
    {
        QStringList texts;
        for (const Json &message : queued(kPerson, "COMMON"))
            texts.append(VantreluxCryptoUtils::decryptMessage(
                QString::fromStdString(message["content"].get<std::string>()), personKey));
        return texts;
    }
    // Empties the person's queue, as if the person's devices had taken everything.
    void clearReceived()
    {
        QStringList ids;
        for (const Json &message : gateway.model().pendingMessages(kPerson))
            ids.append(QString::fromStdString(message["id"].get<std::string>()));
        gateway.model().removeMessages(kPerson, ids);
    }
    std::optional<LastMessageState> lastMessageOf(const QString &chatId)
    {
        const std::optional<ContactRef> chat = store->state().contactList.findById(chatId);
        return chat ? (*chat)->lastMsg : std::nullopt;
    }
};

// However the pending row went, its queued sending sends nothing and the message does not come
// back as the chat's last one.
TEST_F(MessageResendingTest, APendingMessageThatIsGoneIsNeverSentLater)
{
    const struct
    {
        const char *name;
        std::optional<qint64> ttl;
        std::function<void(const QString &)> remove;
    } cases[] = {
        { "deleted by the person", std::nullopt,
          [this](const QString &id) {
              const MessageState row = MessageState::fromModel(*await(MessageDAO().findById(id)));
              run(DeleteMessagesAction({ .messages = { row } }));
          } },
        { "its chat's history cleared", std::nullopt,
          [this](const QString &) {
              run(ClearChatHistoryAction({ .contacts = { person } }));
          } },
        { "its contact deleted", std::nullopt,
          [this](const QString &) {
              run(DeleteContactsAction({ .contacts = { person } }));
          } },
        { "expired", 60,
          [this](const QString &) {
              run(HandleMessagesWithExpirationDate());
              advance(std::chrono::seconds(61));
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        person = addContact(kPerson, ContactType::PERSON, personKey);
        await(MessageDAO().deleteAll());
        gateway.clearLog();
        setConnected(false);
        const QString id = sendOffline(QStringLiteral("regretted"), c.ttl);
        c.remove(id);
        ASSERT_FALSE(await(MessageDAO().findById(id)));
        reconnect();
        EXPECT_EQ(gateway.count("POST", kSendPath), 1) << "only the attempt that failed";
        EXPECT_TRUE(received().isEmpty());
        const std::optional<LastMessageState> last = lastMessageOf(kPerson);
        EXPECT_FALSE(last && last->content == QStringLiteral("regretted"))
            << "it does not come back";
        EXPECT_FALSE(await(MessageDAO().findById(id)));
    }
}

// The answer of a sending arrives after its pending row went: the row stays gone, the chat keeps
// the last message it has by then, and nothing sounds or shows the message again.
TEST_F(MessageResendingTest, AMessageGoneWhileOnItsWayDoesNotComeBack)
{
    const struct
    {
        const char *name;
        std::function<void(const QString &)> remove;
    } cases[] = {
        { "deleted by the person",
          [this](const QString &id) {
              const MessageState row = MessageState::fromModel(*await(MessageDAO().findById(id)));
              run(DeleteMessagesAction({ .messages = { row } }));
          } },
        { "its chat's history cleared",
          [this](const QString &) {
              run(ClearChatHistoryAction({ .contacts = { person } }));
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        gateway.clearLog();
        sounds->played.clear();
        setConnected(true);
        store->dispatch(UpdateUserSettingsItemReducer(
            { .key = QStringLiteral("enableSendingSound"), .value = true }));
        storedRow(QStringLiteral("earlier"), kPerson, 1000);
        store->dispatch(UpdateLastMsgReducer(
            { .chatId = kPerson,
              .lastMsg = LastMessageState::fromModel(storedMessages().back()) }));
        gateway.fail("POST", kSendPath, Fault::delayed(std::chrono::seconds(5)));
        Pending<void> sending(store->dispatchFuture(SendTextMessageAction(
            { .text = QStringLiteral("regretted"), .receivers = QList<ContactState> { person } })));
        ASSERT_TRUE(pumpUntil([this] { return gateway.count("POST", kSendPath) == 1; }));
        const QString pendingId = storedMessages().back().id;
        c.remove(pendingId);
        const std::optional<LastMessageState> before = lastMessageOf(kPerson);
        advance(std::chrono::seconds(5));
        ASSERT_TRUE(sending.wait());

        for (const MessageDO &row : storedMessages())
            EXPECT_NE(row.content, QStringLiteral("regretted"));
        EXPECT_EQ(lastMessageOf(kPerson), before) << "it does not come back";
        for (const QString &id : loadedIds(kPerson))
            EXPECT_TRUE(storedIds().contains(id)) << "the conversation shows only stored rows";
        EXPECT_TRUE(sounds->played.isEmpty());
    }
}

// The start-up resend of pending rows leaves a row alone while another sending owns it, and a
// queued sending reads its row again and does nothing once that row was sent.
TEST_F(MessageResendingTest, APendingRowHasOneSender)
{
    const struct
    {
        const char *name;
        std::function<void()> meanwhile;
        qsizetype copies;
    } cases[] = {
        { "the start-up resend while the sending waits in the queue",
          [this] { run(ResendPendingMessagesAction()); }, 1 },
        { "the row sent by other means",
          [this] {
              MessageDO row = storedMessages().back();
              row.status = MessageStatus::SENT;
              await(MessageDAO().update(row));
          },
          0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        clearReceived();
        setConnected(false);
        sendOffline(QStringLiteral("once"));
        c.meanwhile();
        reconnect();
        EXPECT_EQ(received().size(), c.copies);
        gateway.clearLog();
        run(ResendPendingMessagesAction());
        EXPECT_EQ(gateway.count("POST", kSendPath), 0) << "nothing is left pending";
    }
}

// The first attempt is still on the way when the start-up resend reads the pending rows.
TEST_F(MessageResendingTest, TheStartUpResendLeavesASendingOnTheWayAlone)
{
    setConnected(true);
    gateway.fail("POST", kSendPath, Fault::delayed(std::chrono::seconds(5)));
    Pending<void> sending(store->dispatchFuture(SendTextMessageAction(
        { .text = QStringLiteral("in flight"), .receivers = QList<ContactState> { person } })));
    ASSERT_TRUE(pumpUntil([this] { return gateway.count("POST", kSendPath) == 1; }));
    run(ResendPendingMessagesAction());
    advance(std::chrono::seconds(5));
    ASSERT_TRUE(sending.wait());
    EXPECT_EQ(received(), QStringList { QStringLiteral("in flight") });
    EXPECT_EQ(gateway.count("POST", kSendPath), 1);
}

// A resend goes under the key the chat holds now, and neither empties the unread count of the
// chat open by then nor moves its own chat to the top again.
TEST_F(MessageResendingTest, AResendTakesTheCurrentKeyAndLeavesTheChatsAlone)
{
    const struct
    {
        const char *name;
        std::function<void()> resend;
    } cases[] = {
        { "from the queue",
          [this] {
              reconnect();
          } },
        { "after a restart",
          [this] {
              // The queue of the run before is gone with it.
              resendQueue->cancel(storedMessages().back().id);
              setConnected(true);
              run(ResendPendingMessagesAction());
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        clearReceived();
        setConnected(false);
        store->dispatch(SelectContactReducer({ .contact = person }));
        sendOffline(QStringLiteral("under the new key"));

        const QString newKey = VantreluxCryptoUtils::generateKey();
        person = addContact(kPerson, ContactType::PERSON, newKey);
        ContactState open = **store->state().contactList.findById(kOther);
        open.unreadCount = 2;
        store->dispatch(SelectContactReducer({ .contact = open }));
        store->dispatch(LiftUpContactReducer({ .id = kOther }));
        ASSERT_EQ(store->state().contactList.chats.at(0)->serverId, kOther);

        c.resend();
        const QList<Json> copies = queued(kPerson, "COMMON");
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(
                      QString::fromStdString(copies[0]["content"].get<std::string>()), newKey),
                  QStringLiteral("under the new key"));
        EXPECT_EQ((*store->state().contactList.selectedContact)->unreadCount, 2);
        EXPECT_EQ(store->state().contactList.chats.at(0)->serverId, kOther);
        EXPECT_EQ(storedMessages().back().status, MessageStatus::SENT);
    }
}

} // namespace
} // namespace vx::test
