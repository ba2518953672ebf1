/*
 * Checks what ForwardAction does when messages are passed on to other chats: the requests it
 * sends, the rows it stores, the metadata it writes and where it leads the user. The fixture puts
 * a recording navigator into the service registry, collects toasts and opens a group chat that is
 * not the source of the messages. Each test then runs the action and compares the gateway's
 * request log, the stored rows or the recorded calls with exact expectations. Log, rows and
 * records build up while a test runs, so the table-driven tests clear or offset those they check
 * case by case.
 */
#include "chats_fixture.h"

#include "actions/messages/chat_navigator.h"
#include "actions/messages/forward_action.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"

namespace vx::test {
namespace {

// Stands in for the real navigation and only records it: the ids of the chats opened, in order,
// and how often the panel was closed. With one receiver the tests expect an entry in selected,
// with two an increase of closed.
class FakeNavigator : public ChatNavigator
{
public:
    QCoro::Task<> selectContact(ContactState contact) override
    {
        selected.append(contact.serverId);
        co_return;
    }
    void closeRightPanelTop() override { ++closed; }

    QStringList selected;
    int closed = 0;
};

// Adds the recorders that ForwardAction reports to and the helpers for its input and output. The
// navigator has to be registered before the action runs, which is why SetUp does it for every
// test.
class ForwardTest : public ChatsTest
{
protected:
    void SetUp() override
    {
        ChatsTest::SetUp();
        navigator = std::make_shared<FakeNavigator>();
        ServiceRegistry::instance().registerSingleton<ChatNavigator>(navigator);
        store->setToast([this](const QString &text) { toasts.append(text); });
        // Another chat is open than the one the messages come from.
        store->dispatch(SelectContactReducer({ .contact = group }));
    }

    // A photo kOther sent in their chat, held by the service as "f1".
    MessageState receivedPhoto(qint64 createdMs = 1'600'000'000'000)
    {
        gateway.model().storeFile({ QStringLiteral("f1"),
                                    QStringLiteral("p.jpg"),
                                    QStringLiteral("IMAGE"),
                                    "photo",
                                    std::nullopt,
                                    kOther,
                                    {} });
        // The "sender":"x" in this metadata is a marker: the expected forwards do not contain it,
        // so it proves that the old sender is not copied along. The default creation time
        // reappears as originDate 1600000000000.
        return MessageState::fromModel(storedRow(
            QStringLiteral("photo-1"), kOther, createdMs,
            QStringLiteral(
                R"({"mediaFiles":[{"id":"f1","name":"p.jpg","mediaType":"IMAGE"}],"sender":"x"})"),
            MessageStatus::READ, MessageType::MEDIA, kOther));
    }
    // The forwarded rows, by chat.
    MessageDO forwardedTo(const QString &chatId)
    {
        for (const MessageDO &row : storedMessages()) {
            // The type is compared as well as the chat, so an ordinary message in the same chat is
            // not taken for the forward. The first match wins, which is why tests that loop over
            // cases delete the rows in between.
            if (row.chatId == chatId && row.type == MessageType::FORWARD)
                return row;
        }
        // A missing row is recorded as a failure and a placeholder is returned, since the fatal
        // gtest assertions cannot be used in a function that returns a value. The caller's
        // comparisons then go on against the placeholder.
        ADD_FAILURE() << "no forward to " << chatId.toStdString();
        return MessageDO(chatId, std::nullopt, QDateTime(), QString(), QString(),
                         MessageStatus::STATIC, std::nullopt);
    }

    std::shared_ptr<FakeNavigator> navigator;
    QStringList toasts;
};

TEST_F(ForwardTest, APhotoGrantsAccessThenGoesAsAForward)
{
    const struct
    {
        const char *name;
        bool hideSender;
        const char *from;
    } cases[]
        = { { "with its sender", false, "person-3" }, { "with the sender hidden", true, "" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows and requests of the previous case have to go before the photo is set up, or
        // forwardedTo could return an old row and the request count would exceed three.
        await(MessageDAO().deleteAll());
        gateway.clearLog();
        const MessageState photo = receivedPhoto();
        run(ForwardAction(
            { .messages = { photo }, .receivers = { person, group }, .hideSender = c.hideSender }));

        const QList<GatewayRequest> all = gateway.requests();
        // One request grants access and two carry the message, one per receiver. The grant lists
        // the person under "receivers" and the group under "chats", and both end up as readers of
        // the file.
        ASSERT_EQ(all.size(), 3);
        EXPECT_EQ(all[0].path(), QStringLiteral("/api/server/file/receivers")) << "access first";
        EXPECT_EQ(all[0].body,
                  QByteArray(R"({"fileIds":["f1"],"receivers":["person-2"],"chats":[")")
                      + groupId.toUtf8() + "\"]}");
        EXPECT_EQ(gateway.model().file(QStringLiteral("f1"))->readers,
                  (QStringList { kPerson, groupId }));
        for (const QString &chat : { kPerson, groupId }) {
            const MessageDO row = forwardedTo(chat);
            EXPECT_EQ(row.status, MessageStatus::SENT);
            EXPECT_EQ(row.content, QStringLiteral("text of photo-1"));
            // The metadata is compared as text, so the order of keys counts too. The forward
            // record comes first and "mediaFiles" is kept from the photo. Only the group's copy
            // ends with a "sender", which is this account's own id; the person's copy has none.
            // Hiding the sender leaves "from" present but empty.
            const QString expected
                = QStringLiteral(R"({"forward":{"from":"%1","originDate":1600000000000},)"
                                 R"("mediaFiles":[{"id":"f1","name":"p.jpg","mediaType":"IMAGE"}],)"
                                 R"("files":{},"uploading":{},"mediaType":"MEDIA","ttl":null,)"
                                 R"("client-version":"3.2.1"%2})")
                      .arg(QString::fromUtf8(c.from),
                           chat == groupId ? QStringLiteral(R"(,"sender":"server-1")") : QString());
            EXPECT_EQ(row.metadata(), expected);
        }
        EXPECT_EQ(navigator->closed, 1) << "two receivers: the forward screen closes";
        // Reset here because the next case again expects exactly one close.
        navigator->closed = 0;
    }
}

// The forward record says who wrote a message: its sender, or the person of its own chat, never
// the chat open at the time; a forward of a forward keeps the first record.
TEST_F(ForwardTest, TheForwardRecord)
{
    // All three messages were created at 1000, and the first two show it as originDate. The first
    // names its own sender, server-1; the second has none, so the person of its chat, person-3, is
    // named. The third keeps "origin" and 5 although kOther sent it, keeps its STICKER media type,
    // loses its "sender", and has the path /home/me/old/s.png cut down to s.png.
    const struct
    {
        const char *name;
        QString chat;
        QString metadata;
        std::optional<QString> sender;
        MessageType type;
        const char *expected;
    } cases[] = {
        { "an own message", kOther, QStringLiteral("{}"), kServerId, MessageType::TEXT,
          R"({"forward":{"from":"server-1","originDate":1000},"files":{},"uploading":{},)"
          R"("mediaType":"TEXT","ttl":null,"client-version":"3.2.1"})" },
        { "a message without a sender of its own", kOther, QStringLiteral("{}"), std::nullopt,
          MessageType::TEXT,
          R"({"forward":{"from":"person-3","originDate":1000},"files":{},"uploading":{},)"
          R"("mediaType":"TEXT","ttl":null,"client-version":"3.2.1"})" },
        { "a forward of a forward", kOther,
          QStringLiteral(R"({"forward":{"from":"origin","originDate":5},"mediaType":"STICKER",)"
                         R"("files":{"k":"/home/me/old/s.png"},"sender":"someone"})"),
          kOther, MessageType::FORWARD,
          R"({"forward":{"from":"origin","originDate":5},"mediaType":"STICKER",)"
          R"("files":{"k":"s.png"},"uploading":{},"ttl":null,"client-version":"3.2.1"})" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        // The message is built in memory without storing a row for it, so the action has to work
        // from the state it is given.
        MessageState message;
        message.id = QStringLiteral("m1");
        message.chatId = c.chat;
        message.sender = c.sender;
        message.content = QStringLiteral("words");
        message.type = c.type;
        message.createDate = QDateTime::fromMSecsSinceEpoch(1000);
        message.metadata = c.metadata;
        message.status = MessageStatus::READ;
        run(ForwardAction({ .messages = { message }, .receivers = { person } }));
        EXPECT_EQ(forwardedTo(kPerson).metadata(), QString::fromUtf8(c.expected));
    }
    // The navigator is not reset between cases, so this one check covers all three runs.
    EXPECT_EQ(navigator->selected, (QStringList { kPerson, kPerson, kPerson }))
        << "one receiver: its chat opens";
    // None of these messages has "mediaFiles", so there is no file to grant access to. The log was
    // never cleared here, so the zero holds for every case.
    EXPECT_EQ(gateway.count("PUT", QStringLiteral("/api/server/file/receivers")), 0);
}

TEST_F(ForwardTest, MessagesGoOldestFirst)
{
    QList<MessageState> messages;
    // Listed as 3000, 1000, 2000, so neither keeping nor reversing the given order would pass.
    for (const auto &[id, at] :
         { std::pair { "late", 3000 }, std::pair { "early", 1000 }, std::pair { "middle", 2000 } })
        messages.append(MessageState::fromModel(storedRow(QString::fromUtf8(id), kOther, at,
                                                          QStringLiteral("{}"), MessageStatus::READ,
                                                          MessageType::TEXT, kOther)));
    gateway.clearLog();
    run(ForwardAction({ .messages = messages, .receivers = { person } }));
    QStringList order;
    for (const GatewayRequest &request : gateway.requests("POST")) {
        const Json body = json::parse(request.body);
        // The body is keyed by receiver id and its content is encrypted with that contact's key.
        // Decrypting each POST in turn shows which message it carried, and so the order of
        // sending.
        order.append(VantreluxCryptoUtils::decryptMessage(
            QString::fromStdString(body[kPerson.toStdString()]["content"].get<std::string>()),
            personKey));
    }
    EXPECT_EQ(order,
              (QStringList { QStringLiteral("text of early"), QStringLiteral("text of middle"),
                             QStringLiteral("text of late") }));
}

// Access is asked for once and, on errors other than "not found", again at most 5 times, 3 s
// apart; the forward does not wait for the retries, and a grant that never succeeds is shown.
TEST_F(ForwardTest, GrantingAccessRetriesAFewTimes)
{
    const QString path = QStringLiteral("/api/server/file/receivers");
    // A fault that is retried gives one attempt more than it has failures, up to six: two "busy"
    // answers make three attempts and two logged errors. The 100 failures of the last case outlast
    // all six attempts, so six errors are logged and the toast appears. "Not found" ends after one
    // attempt, with neither log entry nor toast.
    const struct
    {
        const char *name;
        Fault fault;
        int failures;
        int attempts;
        // Failures logged as errors.
        int errors;
        bool shown;
    } cases[] = {
        { "the files are gone", Fault::logical(40400, QStringLiteral("gone")), 1, 1, 0, false },
        { "busy twice", Fault::logical(50000, QStringLiteral("busy")), 2, 3, 2, false },
        { "forbidden for ever", Fault::logical(40300, QStringLiteral("no")), 100, 6, 6, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        gateway.clearLog();
        gateway.clearFaults();
        toasts.clear();
        // The log is not cleared between cases, so the entries already there are counted first and
        // only the increase is compared.
        const qsizetype logged = stateLog().count(QStringLiteral("Add file permission error"));
        gateway.fail("PUT", path, c.fault, c.failures);
        run(ForwardAction({ .messages = { receivedPhoto() }, .receivers = { person } }));
        EXPECT_EQ(gateway.count("PUT", path), 1);
        EXPECT_EQ(forwardedTo(kPerson).status, MessageStatus::SENT) << "sent without waiting";
        // The attempts are 3 s apart.
        advance(2900ms);
        // At 2.9 s the second attempt must not have been made yet; the next step reaches 3.1 s,
        // just past the 3 s gap.
        EXPECT_EQ(gateway.count("PUT", path), 1);
        advance(200ms);
        if (c.attempts > 1) {
            ASSERT_TRUE(pumpUntil([&] { return gateway.count("PUT", path) == 2; }));
        }
        // After the second attempt at most four more are due, 12 s in all. The rest of the 40 s
        // shows that no further attempt follows the last one.
        for (int second = 0; second < 40; ++second)
            advance(1s);
        EXPECT_EQ(gateway.count("PUT", path), c.attempts);
        EXPECT_EQ(stateLog().count(QStringLiteral("Add file permission error")), logged + c.errors);
        EXPECT_EQ(toasts,
                  c.shown ? QStringList { QStringLiteral("No connection to server") }
                          : QStringList());
    }
}

} // namespace
} // namespace vx::test
