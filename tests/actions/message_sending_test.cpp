/*
 * Sends text messages through SendTextMessageAction and checks what comes out at each end: the
 * request on the gateway, the row in the message table and the message in the store's state. SetUp
 * gives the tests two persons, a group and a support contact, so that a test only has to choose
 * receivers and, for failures, a fault. The tests of the normal path run the action and compare
 * the three places. The failure tests also set the connection and move the fixture's clock,
 * because these two decide when the resend queue sends again. One test calls no action and goes
 * through the exceptions that qualifiesForResend() accepts or refuses.
 */
#include "action_fixture.h"

#include "actions/messages/abstract_message_action.h"
#include "actions/messages/message_metadata.h"
#include "actions/messages/text_message_actions.h"
#include "db/dao/message_dao.h"
#include "http/base/api_exceptions.h"
#include "http/base/http_errors.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/settings_reducers.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx::test {
namespace {

// Serves as contact id and as chatId of the stored rows, so a test can pick the support chat's row
// out of several by comparing with it.
const QString kSupport = QStringLiteral("support");

// Holds one contact for each kind of receiver the action treats differently. The persons and the
// group get separately generated keys, so decrypting with a chat's own key also shows that no
// other chat's key was used.
class MessageSendingTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        // A person has to exist on both sides under the same id: as an account on the gateway and,
        // below, as a contact of this client.
        gateway.model().addAccount(QStringLiteral("user-2"), kPerson);
        gateway.model().addAccount(QStringLiteral("user-3"), kOtherPerson);
        person = addContact(kPerson, ContactType::PERSON, personKey);
        other = addContact(kOtherPerson, ContactType::PERSON, otherKey);
        // The reference points into the gateway's model, so the append below changes the chat the
        // service knows. The chat must be created before the group contact is added, because the
        // contact takes its id from it.
        gateway::ChatsModel::Chat &chat = gateway.model().chats().create(kServerId, "Group");
        chat.members.append(kPerson);
        kGroup = chat.id;
        group = addContact(kGroup, ContactType::GROUP, groupKey);
        // Unlike the persons and the group, this contact has no counterpart on the gateway:
        // messages to a STATIC contact make no request.
        support = addContact(kSupport, ContactType::STATIC, QString());
    }

    // The receivers' entries of the last request to `path`.
    Json lastBody(const QString &path)
    {
        // With no request logged the result is a null Json, whose size() is 0. A size check then
        // fails with a readable message, and last() is not called on an empty list.
        const QList<GatewayRequest> seen = gateway.requests("POST", path);
        return seen.isEmpty() ? Json() : json::parse(seen.last().body);
    }

    // Not const, despite its prefix: the gateway chooses the id when SetUp creates the chat.
    QString kGroup;
    // GoogleTest builds a new fixture object for each test, so the keys are generated anew each
    // time. As member initializers they are ready before SetUp hands them to addContact().
    const QString personKey = VantreluxCryptoUtils::generateKey();
    const QString otherKey = VantreluxCryptoUtils::generateKey();
    const QString groupKey = VantreluxCryptoUtils::generateKey();
    ContactState person;
    ContactState other;
    ContactState group;
    ContactState support;
};

// The metadata layouts other clients read, byte for byte.
TEST_F(MessageSendingTest, RowsCarryTheMetadataLayoutOfTheirKind)
{
    // The order of these fields matters. The expected text below lists them in the same order,
    // which is not alphabetical, and the comparison is one of whole strings.
    const Json quote = { { "quote", "what was said" },
                         { "author", "person-2" },
                         { "time", 1700 },
                         { "messageId", "m0" },
                         { "quotedMessageType", "TEXT" } };
    const Json sticker = { { "mediaType", "STICKER" } };
    // The cases show how a row's metadata is put together: first the fields the caller passed,
    // then ttl and client-version, and last the field of the kind, sender for a group or replyType
    // for a quote. A missing ttl is written as null and not left out.
    struct Case
    {
        const char *name;
        QList<ContactState> receivers;
        MessageType type;
        std::optional<Json> metadata;
        std::optional<qint64> ttl;
        const char *expected;
    } cases[] = {
        { "text to a person",
          { person },
          MessageType::TEXT,
          std::nullopt,
          std::nullopt,
          R"({"ttl":null,"client-version":"3.2.1"})" },
        { "emoji with a ttl",
          { person },
          MessageType::EMOJI,
          std::nullopt,
          60,
          R"({"ttl":60,"client-version":"3.2.1"})" },
        { "text to a group",
          { group },
          MessageType::TEXT,
          std::nullopt,
          std::nullopt,
          R"({"ttl":null,"client-version":"3.2.1","sender":"server-1"})" },
        { "quote",
          { person },
          MessageType::QUOTE,
          quote,
          std::nullopt,
          R"({"quote":"what was said","author":"person-2","time":1700,"messageId":"m0",)"
          R"("quotedMessageType":"TEXT","ttl":null,"client-version":"3.2.1","replyType":"TEXT"})" },
        { "sticker",
          { person },
          MessageType::STICKER,
          sticker,
          std::nullopt,
          R"({"mediaType":"STICKER","ttl":null,"client-version":"3.2.1"})" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the row of the case before, so that the count of 1 and rows[0] both speak of the
        // current case.
        await(MessageDAO().deleteAll());
        run(SendTextMessageAction({ .text = QStringLiteral("hi"),
                                    .receivers = c.receivers,
                                    .type = c.type,
                                    .metadata = c.metadata,
                                    .ttl = c.ttl }));
        const std::vector<MessageDO> rows = storedMessages();
        // Has to be an ASSERT: rows[0] is read next, which needs at least one row.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].metadata(), QString::fromUtf8(c.expected));
    }
}

// Follows one text to two kinds of chat. It must show as PENDING before the answer, then become
// SENT in the row and the conversation, while the request itself carries only encrypted text.
TEST_F(MessageSendingTest, APersonAndAGroupGoFromPendingToSent)
{
    QList<MessageStatus> seenStatuses;
    // Connected before the action runs, since the PENDING state is gone once the action has
    // finished. Each signal adds an entry, so a status may appear several times in a row, and the
    // test looks only at the first one.
    QObject::connect(store.get(), &AppStore::stateChanged, [&] {
        // There is no conversation until a message for this person reaches the state, hence the
        // null check; signals before that add nothing.
        const ConversationState *conversation = store->state().conversations.find(kPerson);
        if (conversation && !conversation->messages.isEmpty())
            seenStatuses.append(conversation->messages.last()->status);
    });
    run(SendTextMessageAction(
        { .text = QStringLiteral("hello"), .receivers = QList<ContactState> { person, group } }));

    // Persons and groups have separate endpoints, so one action with both kinds of receiver makes
    // one request to each.
    ASSERT_EQ(gateway.count("POST", QStringLiteral("/api/server/message/list")), 1);
    ASSERT_EQ(gateway.count("POST", QStringLiteral("/api/server/chat/message/list")), 1);
    const std::vector<MessageDO> rows = storedMessages();
    ASSERT_EQ(rows.size(), 2u);
    for (const MessageDO &row : rows) {
        EXPECT_EQ(row.status, MessageStatus::SENT) << row.chatId.toStdString();
        EXPECT_EQ(row.content, QStringLiteral("hello")) << "stored in plain text";
    }
    // The person's row took the id the service gave it.
    const QList<Json> queued = this->queued(kPerson, "COMMON");
    ASSERT_EQ(queued.size(), 1);
    const QString serverId = QString::fromStdString(queued[0]["id"].get<std::string>());
    const auto sent = std::find_if(rows.begin(), rows.end(),
                                   [](const MessageDO &row) { return row.chatId == kPerson; });
    EXPECT_EQ(sent->id, serverId);
    const ConversationState *conversation = store->state().conversations.find(kPerson);
    ASSERT_NE(conversation, nullptr);
    ASSERT_EQ(conversation->messages.size(), 1);
    EXPECT_EQ(conversation->messages.last()->id, serverId);
    EXPECT_EQ(conversation->messages.last()->status, MessageStatus::SENT);
    ASSERT_FALSE(seenStatuses.isEmpty());
    EXPECT_EQ(seenStatuses.first(), MessageStatus::PENDING);
    // The contact list refers to the last message too. The id given by the service therefore has
    // to arrive in three places: the row, the conversation and this entry.
    EXPECT_EQ(store->state().contactList.findById(kPerson).value()->lastMsg->id, serverId);

    // What travelled is the encrypted text, under each chat's own key.
    const Json personBody = lastBody(QStringLiteral("/api/server/message/list"));
    // The request body is an object keyed by the receiver's id, with that receiver's encrypted
    // content in its entry.
    const QString personContent
        = QString::fromStdString(personBody[kPerson.toStdString()]["content"].get<std::string>());
    EXPECT_NE(personContent, QStringLiteral("hello"));
    // Being different from the plain text proves little by itself; getting the text back with this
    // contact's key shows what was done to it.
    EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(personContent, personKey),
              QStringLiteral("hello"));
    const Json groupBody = lastBody(QStringLiteral("/api/server/chat/message/list"));
    // Group entries are keyed by the chat's id, not by its members, and one text under the group
    // key serves them together.
    const QString groupContent
        = QString::fromStdString(groupBody[kGroup.toStdString()]["content"].get<std::string>());
    EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(groupContent, groupKey),
              QStringLiteral("hello"));
    EXPECT_TRUE(sounds->played.isEmpty()) << "the sending sound is off by default";
}

// Six entries go in: two persons, a group, the support contact, an open invitation and the first
// person again. Four rows must come out: the two persons, the group and the support contact.
TEST_F(MessageSendingTest, ReceiversAreSortedByKind)
{
    // The invitation gets a properly generated key, so that its missing row can only come from its
    // type.
    const ContactState invite = addContact(QStringLiteral("inv"), ContactType::INVITE_SENT,
                                           VantreluxCryptoUtils::generateKey());
    run(SendTextMessageAction(
        { .text = QStringLiteral("all"),
          .receivers = QList<ContactState> { person, other, group, support, invite, person } }));
    // One request per kind; the person listed twice is sent once.
    const Json persons = lastBody(QStringLiteral("/api/server/message/list"));
    EXPECT_EQ(persons.size(), 2u);
    EXPECT_EQ(lastBody(QStringLiteral("/api/server/chat/message/list")).size(), 1u);
    const std::vector<MessageDO> rows = storedMessages();
    ASSERT_EQ(rows.size(), 4u) << "no row for the invitation, one per person";
    for (const MessageDO &row : rows) {
        if (row.chatId == kSupport)
            EXPECT_EQ(row.status, MessageStatus::STATIC);
        else
            EXPECT_EQ(row.status, MessageStatus::SENT);
    }
    // The size of the request body could not reveal a duplicate, because an object holds one entry
    // per id. The row count above and this single queued message do.
    EXPECT_EQ(queued(kPerson, "COMMON").size(), 1);
}

TEST_F(MessageSendingTest, WithoutReceiversTheSelectedChatGetsIt)
{
    // The action below names no receivers, so it falls back on the selected contact. The selection
    // has to be dispatched first.
    store->dispatch(SelectContactReducer({ .contact = other }));
    run(SendTextMessageAction({ .text = QStringLiteral("to the open chat") }));
    const std::vector<MessageDO> rows = storedMessages();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].chatId, kOtherPerson);
}

TEST_F(MessageSendingTest, TheSupportChatKeepsItsRowsLocally)
{
    // Drops what was logged before this point, because the check below counts POSTs to any path
    // and must see only those of this sending.
    gateway.clearLog();
    run(SendTextMessageAction(
        { .text = QStringLiteral("help"), .receivers = QList<ContactState> { support } }));
    EXPECT_EQ(gateway.requests("POST").size(), 0);
    const std::vector<MessageDO> rows = storedMessages();
    ASSERT_EQ(rows.size(), 1u);
    // STATIC is the final status here. With no request there is no answer that could turn the row
    // into SENT.
    EXPECT_EQ(rows[0].status, MessageStatus::STATIC);
    // Even without the service, the contact list has to show the text as the chat's last message.
    EXPECT_EQ(store->state().contactList.findById(kSupport).value()->lastMsg->content,
              QStringLiteral("help"));
    EXPECT_TRUE(sounds->played.isEmpty());
}

// A quote is stored in plain text and travels encrypted under the chat's key.
TEST_F(MessageSendingTest, AQuoteTravelsEncrypted)
{
    const Json quote = { { "quote", "the quoted words" }, { "author", "person-2" } };
    run(SendTextMessageAction({ .text = QStringLiteral("reply"),
                                .receivers = QList<ContactState> { person, group },
                                .type = MessageType::QUOTE,
                                .metadata = quote }));
    // Both rows, the person's and the group's, must keep the quoted words readable: encryption
    // applies to what travels and must not leak back into the table.
    for (const MessageDO &row : storedMessages())
        EXPECT_EQ(row.decodedMetadata()["quote"], "the quoted words");
    // Ties each endpoint to the entry and the key that belong to it, so the loop can make the same
    // check for the person and for the group.
    struct Sent
    {
        QString path;
        QString chat;
        QString key;
    } sent[] = { { QStringLiteral("/api/server/message/list"), kPerson, personKey },
                 { QStringLiteral("/api/server/chat/message/list"), kGroup, groupKey } };
    for (const Sent &s : sent) {
        const Json body = lastBody(s.path);
        // Metadata travels as a string holding JSON inside the JSON body, so it needs a parse of
        // its own after lastBody() has parsed the body.
        const Json travelled
            = json::parse(QString::fromStdString(body[s.chat.toStdString()]["metadata"]));
        const QString encrypted = QString::fromStdString(travelled["quote"].get<std::string>());
        EXPECT_NE(encrypted, QStringLiteral("the quoted words"));
        EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(encrypted, s.key),
                  QStringLiteral("the quoted words"));
    }
}

// Nothing leaves the device in plain text: a chat without a usable key sends nothing, and the
// sending is not tried again.
TEST_F(MessageSendingTest, AChatWithoutAUsableKeySendsNothing)
{
    const struct
    {
        const char *name;
        QString key;
    } cases[] = { { "no key", QString() },
                  { "a short key", QStringLiteral("abc") },
                  { "a key of 127", QString(127, QLatin1Char('a')) } };
    // Connected on purpose: offline, a queued sending would stay quiet anyway, and the missing
    // requests would prove nothing about the key.
    setConnected(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        gateway.clearLog();
        // The id stays the same in each round; the state returned here, with the key of the case,
        // is what the action gets as receiver.
        const ContactState keyless
            = addContact(QStringLiteral("keyless"), ContactType::PERSON, c.key);
        run(SendTextMessageAction({ .text = QStringLiteral("secret words"),
                                    .receivers = QList<ContactState> { keyless } }));
        // Longer than the 3 s between two resends, so a sending that had been queued by mistake
        // would show up in the log by now.
        advance(std::chrono::seconds(10));
        EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/server/message/list")), 0);
        // Looks at the requests to all paths, not just the message endpoint, since the text must
        // not leave by some other call either.
        for (const GatewayRequest &request : gateway.requests())
            EXPECT_FALSE(request.body.contains("secret words"));
        const std::vector<MessageDO> rows = storedMessages();
        ASSERT_EQ(rows.size(), 1u);
        // The message is not thrown away. Its row stays PENDING although the queue, checked next,
        // holds nothing for it.
        EXPECT_EQ(rows[0].status, MessageStatus::PENDING);
        // Agrees with the table in FailuresThatQualifyForAResend, where
        // UnencryptableMessageException does not qualify.
        EXPECT_EQ(resendQueue->size(), 0);
    }
}

TEST_F(MessageSendingTest, TheSendingSoundPlaysOncePerAnswer)
{
    // The setting is off by default, so without this dispatch no sound would be played.
    store->dispatch(UpdateUserSettingsItemReducer(
        { .key = QStringLiteral("enableSendingSound"), .value = true }));
    run(SendTextMessageAction(
        { .text = QStringLiteral("ping"), .receivers = QList<ContactState> { person, other } }));
    // Both persons travel in one request, yet two sounds are expected: the count follows the
    // receivers and not the requests.
    EXPECT_EQ(sounds->played,
              (QList<AudioAsset> { AudioAsset::SENT_MESSAGE, AudioAsset::SENT_MESSAGE }));
}

// A message with a time-to-live expires with its row and is deleted locally after the answer,
// whatever chat is open by then.
TEST_F(MessageSendingTest, ASelfDeletingMessageGoesAfterItsTtl)
{
    // Taken before the action runs. The exact comparison below works because the time comes from
    // the fixture's clock and no advance() lies in between.
    const QDateTime built = clock.now();
    run(SendTextMessageAction({ .text = QStringLiteral("soon gone"),
                                .receivers = QList<ContactState> { person },
                                .ttl = 60 }));
    std::vector<MessageDO> rows = storedMessages();
    ASSERT_EQ(rows.size(), 1u);
    // The optional is dereferenced on the next line, so a row without an expiration date has to
    // end the test here.
    ASSERT_TRUE(rows[0].expirationDate);
    // The ttl is given in seconds and the date compared in milliseconds: 60 becomes 60000.
    EXPECT_EQ(rows[0].expirationDate->toMSecsSinceEpoch(), built.toMSecsSinceEpoch() + 60000);
    // The service gets the duration itself, still in seconds, and not the computed date.
    EXPECT_EQ(json::parse(
                  lastBody(QStringLiteral("/api/server/message/list"))[kPerson.toStdString()]["ttl"]
                      .dump()),
              Json(60));

    store->dispatch(SelectContactReducer({ .contact = other }));
    // Brackets the deadline of 60 s: at 59 s the row must still be there, and two seconds later,
    // at 61 s, it must be gone.
    advance(std::chrono::seconds(59));
    EXPECT_EQ(storedMessages().size(), 1u);
    advance(std::chrono::seconds(2));
    EXPECT_TRUE(storedMessages().empty());
    // The conversation itself remains in the state and is only emptied, which is why find() can be
    // dereferenced here.
    EXPECT_TRUE(store->state().conversations.find(kPerson)->messages.isEmpty());
    EXPECT_EQ(gateway.count("DELETE", QStringLiteral("/api/server/message")), 0) << "local only";
}

TEST_F(MessageSendingTest, FailuresThatQualifyForAResend)
{
    // The errors are held as exception_ptr because qualifiesForResend() takes one, which lets
    // unrelated exception types share a table. The flag matters for HttpTimeoutException, where
    // true qualifies and false does not, while a SocketException qualifies with either value.
    // After a stalled answer the service may already have the message, so sending again could
    // produce a second copy.
    const struct
    {
        const char *name;
        std::exception_ptr error;
        bool qualifies;
    } cases[] = {
        { "connection refused",
          std::make_exception_ptr(SocketException(QStringLiteral("refused"), true)), true },
        { "connection reset",
          std::make_exception_ptr(SocketException(QStringLiteral("reset"), false)), true },
        { "TLS handshake",
          std::make_exception_ptr(SocketException(QStringLiteral("handshake"), true)), true },
        { "no connection in time",
          std::make_exception_ptr(HttpTimeoutException(QStringLiteral("connect"), true)), true },
        { "protocol error", std::make_exception_ptr(HttpProtocolException(QStringLiteral("bad"))),
          true },
        { "not authorized", std::make_exception_ptr(NotAuthorizedException()), true },
        { "general server error",
          std::make_exception_ptr(GeneralServerErrorException(QStringLiteral("500"))), true },
        { "a stalled answer",
          std::make_exception_ptr(HttpTimeoutException(QStringLiteral("stall"), false)), false },
        { "bad request", std::make_exception_ptr(BadRequestException(QStringLiteral("no"))),
          false },
        { "forbidden", std::make_exception_ptr(ForbiddenException(QStringLiteral("no"))), false },
        { "no key", std::make_exception_ptr(UnencryptableMessageException(QStringLiteral("k"))),
          false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(qualifiesForResend(c.error), c.qualifies) << c.name;
}

// The first failure queues the sending at the end; while connected it goes again at once; the
// next four retry 3 s apart from the front; the sixth failure gives up.
TEST_F(MessageSendingTest, ANetworkFailureIsSentAtMostSixTimes)
{
    // The immediate first resend depends on this; AResendWaitsForTheConnection shows the queue
    // holding back without it.
    setConnected(true);
    const QString path = QStringLiteral("/api/server/message/list");
    // Far more faults than the six attempts expected, so that the client's own limit ends the
    // series and not a request that gets through.
    gateway.fail("POST", path, Fault::drop(), 100);
    // Each failure is logged once it is handled; the clock moves only after that.
    const auto failures = [this] {
        return int(stateLog().count(QStringLiteral("Error in SendPersonTextMessageAction")));
    };
    run(SendTextMessageAction(
        { .text = QStringLiteral("again"), .receivers = QList<ContactState> { person } }));
    // Two failures are the original sending and the resend that follows without any advance of the
    // clock.
    ASSERT_TRUE(pumpUntil([&] { return failures() >= 2; }));
    EXPECT_EQ(gateway.count("POST", path), 2) << "the first resend goes at once";
    // In round 3 the clock moves 2.9 s with the count still at 2, then 0.2 s more, which passes
    // the 3 s mark and brings the third request. Each wait has to start at the failure before it:
    // after three rounds of 3.1 s, round 6 checks at 12.2 s, when a fixed 3 s rhythm would already
    // have fired at 12 s.
    for (int attempt = 3; attempt <= 6; ++attempt) {
        advance(std::chrono::milliseconds(2900));
        EXPECT_EQ(gateway.count("POST", path), attempt - 1) << "not before 3 s";
        advance(std::chrono::milliseconds(200));
        ASSERT_TRUE(pumpUntil([&] { return failures() >= attempt; })) << attempt;
        EXPECT_EQ(gateway.count("POST", path), attempt);
    }
    // Ten times the waiting time, to show that no seventh attempt follows.
    advance(std::chrono::seconds(30));
    EXPECT_EQ(gateway.count("POST", path), 6);
    EXPECT_EQ(resendQueue->size(), 0);
    // Six requests are one sending and five resends, and only the resends write this line.
    EXPECT_EQ(int(stateLog().count(QStringLiteral("Try to resend message"))), 5);
    const std::vector<MessageDO> rows = storedMessages();
    ASSERT_EQ(rows.size(), 1u) << "a resend never stores a second row";
    // Giving up leaves the row PENDING; nothing here marks it as failed.
    EXPECT_EQ(rows[0].status, MessageStatus::PENDING);
}

TEST_F(MessageSendingTest, AResendWaitsForTheConnection)
{
    const QString path = QStringLiteral("/api/server/message/list");
    // A single fault: the first request is dropped and the resend gets through.
    gateway.fail("POST", path, Fault::drop());
    run(SendTextMessageAction(
        { .text = QStringLiteral("later"), .receivers = QList<ContactState> { person } }));
    // The action has ended by now with its sending waiting in the queue, so run() does not wait
    // for the resend.
    EXPECT_EQ(resendQueue->size(), 1);
    // Lets the event loop work for a moment, so that a resend started too early would have the
    // chance to appear in the count.
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(gateway.count("POST", path), 1);

    setConnected(true);
    // The queue is drained only after the connection is back; waiting for the future makes the
    // checks below run after the resend has been answered.
    Pending<void> drained(resendQueue->drain());
    ASSERT_TRUE(drained.wait());
    EXPECT_EQ(gateway.count("POST", path), 2);
    const std::vector<MessageDO> rows = storedMessages();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, MessageStatus::SENT);
    EXPECT_EQ(queued(kPerson, "COMMON").size(), 1) << "exactly one copy";
}

TEST_F(MessageSendingTest, ErrorsOtherThanTheNetworkAreNotRetried)
{
    setConnected(true);
    // These faults are answers of the service, not broken connections. The request did arrive, and
    // the same request is not sent again.
    const struct
    {
        const char *name;
        Fault fault;
    } cases[] = { { "bad request", Fault::logical(40000, QStringLiteral("no")) },
                  { "forbidden", Fault::logical(40300, QStringLiteral("no")) } };
    const QString path = QStringLiteral("/api/server/message/list");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gateway.clearLog();
        gateway.fail("POST", path, c.fault);
        run(SendTextMessageAction(
            { .text = QStringLiteral("once"), .receivers = QList<ContactState> { person } }));
        // Covers the whole retry schedule, whose four waits of 3 s make 12 s. Since only one
        // request is set to fail, a retry would succeed and raise the count to 2.
        advance(std::chrono::seconds(20));
        EXPECT_EQ(gateway.count("POST", path), 1);
        EXPECT_EQ(resendQueue->size(), 0);
    }
}

// Authorization and server trouble retry like the network.
TEST_F(MessageSendingTest, ServerTroubleIsRetried)
{
    setConnected(true);
    const QString path = QStringLiteral("/api/server/message/list");
    gateway.fail("POST", path, Fault::logical(50000, QStringLiteral("busy")));
    run(SendTextMessageAction(
        { .text = QStringLiteral("retry"), .receivers = QList<ContactState> { person } }));
    // run() returns after the failed first attempt, so the success has to be awaited separately.
    // The contact is looked up again in each round to see the current state.
    ASSERT_TRUE(pumpUntil([this] {
        const ContactRef chat = store->state().contactList.findById(kPerson).value();
        return chat->lastMsg && chat->lastMsg->status == MessageStatus::SENT;
    }));
    EXPECT_EQ(gateway.count("POST", path), 2);
    const std::vector<MessageDO> rows = storedMessages();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, MessageStatus::SENT);
}

} // namespace
} // namespace vx::test
