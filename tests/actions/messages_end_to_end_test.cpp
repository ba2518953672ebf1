#include "action_fixture.h"

#include "actions/messages/history_actions.h"
#include "actions/messages/message_actions.h"
#include "actions/messages/text_message_actions.h"
#include "http/base/api_exceptions.h"
#include "http/base/base_http_client.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx::test {
namespace {

// Two accounts on one gateway: this client sends as the fixture's account; the other account
// reads its own queue with its own authorized client, as the receiving program would.
class MessagesEndToEndTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        receiver = signIn(kReceiver, QStringLiteral("user-b"));
        // The pair key both sides hold after an invitation.
        contact = addContact(kReceiver, ContactType::PERSON, pairKey);
    }

    // The receiver's queue, as GET message gives it (the service answers "not found" for an
    // empty one).
    QList<ServerMessage> receiverQueue()
    {
        try {
            return await(receiver->processAuthenticatedRequest<QList<ServerMessage>>(
                HttpRequestType::GET, QStringLiteral("message")));
        } catch (const NotFoundException &) {
            return {};
        }
    }

    const QString kReceiver = QStringLiteral("server-b");
    const QString pairKey = VantreluxCryptoUtils::generateKey();
    std::unique_ptr<BaseHttpClient> receiver;
    ContactState contact;
};

TEST_F(MessagesEndToEndTest, TheReceiverGetsTextQuoteAndStickerEncryptedUnderThePairKey)
{
    const Json quote = { { "quote", "earlier words" },
                         { "author", kReceiver.toStdString() },
                         { "time", 1700 },
                         { "messageId", "m0" },
                         { "quotedMessageType", "TEXT" } };
    const QString sticker = QStringLiteral(R"({"id":"s1","packId":"p1"})");
    const struct
    {
        MessageType type;
        QString text;
        std::optional<Json> metadata;
    } sent[] = {
        { MessageType::TEXT, QStringLiteral("hello there"), std::nullopt },
        { MessageType::QUOTE, QStringLiteral("as you said"), quote },
        { MessageType::STICKER, sticker, Json { { "mediaType", "STICKER" } } },
    };
    for (const auto &s : sent)
        run(SendTextMessageAction({ .text = s.text,
                                    .receivers = QList<ContactState> { contact },
                                    .type = s.type,
                                    .metadata = s.metadata }));

    const QList<ServerMessage> queue = receiverQueue();
    ASSERT_EQ(queue.size(), 3);
    for (qsizetype i = 0; i < queue.size(); ++i) {
        SCOPED_TRACE(i);
        const ServerMessage &message = queue[i];
        EXPECT_EQ(message.sender, kServerId);
        ASSERT_TRUE(message.content);
        EXPECT_NE(*message.content, sent[i].text) << "never in plain text";
        EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(*message.content, pairKey), sent[i].text);
    }
    // The quote travels encrypted too; the rest of the metadata as written.
    const Json quoted = queue[1].metadata;
    const QString encryptedQuote = QString::fromStdString(quoted["quote"].get<std::string>());
    EXPECT_NE(encryptedQuote, QStringLiteral("earlier words"));
    EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(encryptedQuote, pairKey),
              QStringLiteral("earlier words"));
    EXPECT_EQ(quoted["replyType"], "TEXT");
    EXPECT_EQ(queue[2].metadata["mediaType"], "STICKER");
    for (const ServerMessage &message : queue)
        EXPECT_EQ(message.metadata["client-version"], "3.2.1");
}

// A POST dropped on the way leaves exactly one copy on the service once the resend went.
TEST_F(MessagesEndToEndTest, ADroppedSendingArrivesOnceAfterTheResend)
{
    const QString path = QStringLiteral("/api/server/message/list");
    gateway.fail("POST", path, Fault::drop());
    run(SendTextMessageAction(
        { .text = QStringLiteral("eventually"), .receivers = QList<ContactState> { contact } }));
    EXPECT_TRUE(receiverQueue().isEmpty());
    EXPECT_EQ(resendQueue->size(), 1);

    setConnected(true);
    Pending<void> drained(resendQueue->drain());
    ASSERT_TRUE(drained.wait());
    const QList<ServerMessage> queue = receiverQueue();
    ASSERT_EQ(queue.size(), 1);
    EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(queue[0].content.value_or(QString()), pairKey),
              QStringLiteral("eventually"));
    const std::vector<MessageDO> rows = storedMessages();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, queue[0].id) << "the row took the id the service gave the one copy";
    EXPECT_EQ(rows[0].status, MessageStatus::SENT);
}

// The sender is offline while it writes three messages and deletes the second; back online,
// the start-up resend and the queue both run, and the receiver gets the two others once each.
TEST_F(MessagesEndToEndTest, MessagesWrittenOfflineArriveOnceExceptTheDeletedOne)
{
    setConnected(false);
    gateway.fail("POST", QStringLiteral("/api/server/message/list"), Fault::drop(), 3);
    for (const char *text : { "first", "second", "third" })
        run(SendTextMessageAction(
            { .text = QString::fromLatin1(text), .receivers = QList<ContactState> { contact } }));
    std::vector<MessageDO> rows = storedMessages();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(resendQueue->size(), 3);
    run(DeleteMessagesAction({ .messages = { MessageState::fromModel(rows[1]) } }));
    EXPECT_TRUE(receiverQueue().isEmpty());

    setConnected(true);
    run(ResendPendingMessagesAction());
    Pending<void> drained(resendQueue->drain());
    ASSERT_TRUE(drained.wait());

    QStringList texts;
    for (const ServerMessage &message : receiverQueue())
        texts.append(
            VantreluxCryptoUtils::decryptMessage(message.content.value_or(QString()), pairKey));
    EXPECT_EQ(texts, (QStringList { QStringLiteral("first"), QStringLiteral("third") }));
    rows = storedMessages();
    ASSERT_EQ(rows.size(), 2u);
    for (const MessageDO &row : rows)
        EXPECT_EQ(row.status, MessageStatus::SENT);
}

} // namespace
} // namespace vx::test
