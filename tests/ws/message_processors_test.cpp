#include "processor_fixture.h"

#include "actions/messages/message_actions.h"
#include "redux/reducers/contact_list_reducers.h"

namespace vx::test {
namespace {

class LiveMessages : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        settings.values.insert(QStringLiteral("enableReceivingSound"), true);
        communicate();
        gateway.clearLog();
    }

    // Queues the message (pushed live) and waits until it is handled.
    QString deliver(Json message)
    {
        const QString id = queue(std::move(message));
        EXPECT_TRUE(settle([&] { return queuedForMe() == 0; }));
        idle();
        return id;
    }

    // The receipts sent, as "STATUS confirmable=[..] notifiable=[..]".
    QStringList receipts()
    {
        QStringList seen;
        for (const GatewayRequest &request : gateway.requests("PUT", kReceiptPath)) {
            const Json body = Json::parse(request.body.constBegin(), request.body.constEnd());
            seen << QString::fromStdString(body["status"].get<std::string>() + " "
                                           + body.value("confirmable", Json::array()).dump() + " "
                                           + body.value("notifiable", Json::object()).dump());
        }
        return seen;
    }

    void select(const QString &chatId)
    {
        store->dispatch(
            SelectContactReducer({ .contact = **store->state().contactList.findById(chatId) }));
    }
    void mute(const QString &chatId)
    {
        const ContactState contact = **store->state().contactList.findById(chatId);
        store->dispatch(UpdateContactReducer({ .contact = contact.withOption("isMuted", true) }));
    }
};

struct IncomingCase
{
    const char *name;
    bool chatOpen;
    bool windowActive;
    bool muted;
    bool soundOn;
    MessageStatus status;
    const char *receipt;
    int popups;
    int unread;
    int sounds;
    int flashes;
};

TEST_F(LiveMessages, APersonMessageIsReadOrDeliveredAsTheUserCanSeeIt)
{
    const IncomingCase cases[] = {
        { "open and focused", true, true, false, true, MessageStatus::READ, "READ_CONFIRM", 0, 0, 1,
          1 },
        { "open but minimised", true, false, false, true, MessageStatus::RECEIVED, "DELIVERED", 1,
          1, 1, 1 },
        { "muted", false, false, true, true, MessageStatus::RECEIVED, "DELIVERED", 0, 1, 0, 0 },
        { "sound off", false, true, false, false, MessageStatus::RECEIVED, "DELIVERED", 0, 1, 0,
          1 },
    };
    int index = 0;
    for (const IncomingCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case in a chat of its own.
        const QString chat = QStringLiteral("person-") + QString::number(++index);
        addContact(chat, ContactType::PERSON, pairKey);
        if (c.chatOpen)
            select(chat);
        else
            store->dispatch(UnselectContactReducer());
        if (c.muted)
            mute(chat);
        context->setWindowActive(c.windowActive);
        settings.values.insert(QStringLiteral("enableReceivingSound"), c.soundOn);
        notifications->calls.clear();
        sounds->played.clear();
        gateway.clearLog();

        const QString id = deliver(common(QStringLiteral("hello"), chat));
        const std::optional<MessageDO> row = stored(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->content, QStringLiteral("hello"));
        EXPECT_EQ(row->status, c.status);
        EXPECT_EQ(row->receiver, kServerId);
        // The base's acknowledgement, then the sender's receipt.
        const QString told
            = QStringLiteral("{\"") + chat + QStringLiteral("\":[\"") + id + QStringLiteral("\"]}");
        EXPECT_EQ(receipts(),
                  (QStringList { QStringLiteral("READ_CONFIRM [\"") + id + QStringLiteral("\"] {}"),
                                 QString::fromLatin1(c.receipt) + QStringLiteral(" [] ") + told }));
        EXPECT_EQ(notifications->count(QStringLiteral("popup:") + chat), c.popups);
        EXPECT_EQ(unreadOf(chat), c.unread);
        EXPECT_EQ(sounds->played.size(), c.sounds);
        EXPECT_EQ(notifications->count(QStringLiteral("flash")), c.flashes);
        EXPECT_EQ(notifications->calls.filter(QStringLiteral("badges:")).isEmpty(), c.unread == 0);
        const ContactState contact = **store->state().contactList.findById(chat);
        ASSERT_TRUE(contact.lastMsg);
        EXPECT_EQ(contact.lastMsg->id, id);
        EXPECT_TRUE(bufferRows().empty());
    }
}

TEST_F(LiveMessages, MessagesThatAreNotStored)
{
    struct Case
    {
        const char *name;
        Json message;
        QString confirmable;
    };
    Json expired = common(QStringLiteral("gone"));
    expired["metadata"]["ttl"] = 10;
    expired["createDate"] = clock.nowMs() - 11'000;
    Json stranger = common(QStringLiteral("who"), QStringLiteral("server-9"));
    const Case cases[] = {
        { "expired", expired, QString() },
        { "from a stranger", stranger, QStringLiteral("server-9") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gateway.clearLog();
        const QString id = deliver(c.message);
        EXPECT_FALSE(stored(id));
        EXPECT_EQ(queuedForMe(), 0) << "acknowledged all the same";
        EXPECT_TRUE(bufferRows().empty());
        if (!c.confirmable.isEmpty()) {
            // Not a contact: acknowledged by id, nobody told.
            EXPECT_EQ(receipts().last(),
                      QStringLiteral("DELIVERED [\"") + id + QStringLiteral("\"] {}"));
        }
    }
    EXPECT_TRUE(notifications->calls.isEmpty());
    EXPECT_EQ(unreadOf(kPeer), 0);
}

TEST_F(LiveMessages, AMessageWithATimeToLiveIsDeletedWhenItExpires)
{
    Json message = common(QStringLiteral("soon gone"));
    message["metadata"]["ttl"] = 10;
    message["createDate"] = clock.nowMs() - 9'000;
    const QString id = deliver(message);
    ASSERT_TRUE(stored(id));
    clock.advance(1000ms);
    ASSERT_TRUE(settle([&] { return !stored(id); }));
}

// The expiry's deletion runs on after the processors are gone (the realtime connection closed).
TEST_F(LiveMessages, AnExpiryThatOutlivesTheProcessorsEnds)
{
    Json message = common(QStringLiteral("soon gone"));
    message["metadata"]["ttl"] = 10;
    message["createDate"] = clock.nowMs() - 9'000;
    const QString id = deliver(message);
    ASSERT_TRUE(stored(id));
    clock.advance(1000ms);
    factory.reset();
    ASSERT_TRUE(settle([&] { return !stored(id); }));
}

TEST_F(LiveMessages, ContentTypes)
{
    struct Case
    {
        QString text;
        std::optional<MessageType> type;
    };
    const Case cases[] = {
        { QStringLiteral("plain"), MessageType::TEXT },
        { QString::fromUtf8("\xF0\x9F\x98\x80"), MessageType::EMOJI },
        { QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80"), MessageType::TEXT },
    };
    for (const Case &c : cases) {
        const QString id = deliver(common(c.text));
        ASSERT_TRUE(stored(id));
        EXPECT_EQ(stored(id)->content, c.text);
        EXPECT_EQ(stored(id)->type, c.type) << c.text.toStdString();
    }
}

TEST_F(LiveMessages, AMessageThatComesAgainIsTakenOnce)
{
    context->setWindowActive(false);
    Json message = common(QStringLiteral("twice"));
    message["id"] = "same-id";
    deliver(message);
    deliver(message);
    EXPECT_EQ(unreadOf(kPeer), 1);
    EXPECT_EQ(notifications->count(QStringLiteral("popup:") + kPeer), 1);
    EXPECT_EQ(storedMessages().size(), 1u);
}

// The notification's "Read" and "Go to chat" look the message up: it is stored before it shows.
TEST_F(LiveMessages, TheNotificationShowsAStoredMessage)
{
    context->setWindowActive(false);
    std::optional<bool> storedWhenShown;
    notifications->onPopup = [&](const MessageDO &row) {
        storedWhenShown = stored(row.id).has_value();
    };
    deliver(common(QStringLiteral("look me up")));
    EXPECT_EQ(storedWhenShown, true);
}

TEST_F(LiveMessages, AFailedReceiptLeavesTheRowProcessedButUnconfirmed)
{
    gateway.fail("PUT", kReceiptPath, Fault::status(400), 2);
    const QString id = queue(common(QStringLiteral("hello")));
    ASSERT_TRUE(settle([&] { return stored(id).has_value(); }));
    idle();
    const std::vector<ServerMessageDO> rows = bufferRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().id, id);
    EXPECT_FALSE(rows.front().isConfirmed);
    EXPECT_TRUE(rows.front().isProcessed);
    EXPECT_GE(processorLogCount(QStringLiteral("Message confirmation error")), 1);
}

TEST_F(LiveMessages, GroupAndOwnMessages)
{
    struct Case
    {
        const char *name;
        Json message;
        QString chatId;
        std::optional<QString> receiver;
        MessageStatus status;
        int unread;
        int sounds;
    };
    Json ownPerson = common(QStringLiteral("mine"), kServerId);
    ownPerson["receiver"] = kPeer.toStdString();
    const Case cases[] = {
        { "group message", groupMessage(QStringLiteral("hi all")), kGroup, kServerId,
          MessageStatus::RECEIVED, 1, 1 },
        { "own group message", groupMessage(QStringLiteral("mine"), kServerId), kGroup, kGroup,
          MessageStatus::SENT, 0, 0 },
        { "own person message", ownPerson, kPeer, kPeer, MessageStatus::SENT, 0, 0 },
    };
    context->setWindowActive(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store->dispatch(SetUnreadCountReducer({ .id = c.chatId, .count = 0 }));
        sounds->played.clear();
        const QString id = deliver(c.message);
        const std::optional<MessageDO> row = stored(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->chatId, c.chatId);
        EXPECT_EQ(row->receiver, c.receiver);
        EXPECT_EQ(row->status, c.status);
        EXPECT_EQ(unreadOf(c.chatId), c.unread);
        EXPECT_EQ(sounds->played.size(), c.sounds);
        EXPECT_TRUE(bufferRows().empty());
    }
}

TEST_F(LiveMessages, AGroupMessageSeenAtOnceIsReadButOnlyReportedDelivered)
{
    select(kGroup);
    const QString id = deliver(groupMessage(QStringLiteral("seen")));
    EXPECT_EQ(stored(id)->status, MessageStatus::READ);
    EXPECT_EQ(stored(id)->sender, kPeer);
    const QStringList sent = receipts();
    ASSERT_EQ(sent.size(), 1) << "a group message sends its own receipt only";
    EXPECT_TRUE(sent.first().startsWith(QStringLiteral("DELIVERED [] {\"group-1\"")));
}

TEST_F(LiveMessages, QuietCatchUpKeepsTheServersStatus)
{
    holdNextFetch(300ms);
    Json read = common(QStringLiteral("read"));
    read["receiveStatus"] = "READ";
    const QString readId = queue(read);
    const QString sentId = queue(common(QStringLiteral("sent")));
    Json expired = common(QStringLiteral("gone"));
    expired["metadata"]["ttl"] = 10;
    expired["createDate"] = clock.nowMs() - 11'000;
    const QString expiredId = queue(expired);
    clock.advance(300ms);
    ASSERT_TRUE(settle([&] { return status() == ConnectionStatus::CONNECTED; }));
    EXPECT_EQ(stored(readId)->status, MessageStatus::READ);
    EXPECT_EQ(stored(sentId)->status, MessageStatus::RECEIVED);
    EXPECT_FALSE(stored(expiredId));
    EXPECT_TRUE(sounds->played.isEmpty());
    EXPECT_TRUE(notifications->calls.isEmpty());
}

} // namespace
} // namespace vx::test
