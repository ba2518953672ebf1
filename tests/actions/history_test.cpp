/*
 * Checks what happens to stored messages over time and after a restart: expiry, clearing by age,
 * resending of pending rows, the own-id message in the support chat, and the callback request that
 * ends a call. Tests write rows straight into the message table, most with times relative to the
 * fixture's clock, and open() loads a chat into the store, so that stored rows and shown messages
 * can be compared after an action. Rows have to be written before open(), which loads what is
 * stored at that moment. What went out is read from the gateway's log, cleared first where the
 * setup itself has sent something.
 */
#include "chats_fixture.h"

#include "actions/messages/file_message_actions.h"
#include "actions/messages/history_actions.h"
#include "actions/messages/message_actions.h"
#include "actions/messages/text_message_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_history_dao.h"
#include "modules/service_registry.h"
#include "recording_services.h"
#include "redux/reducers/contact_list_reducers.h"

#include <algorithm>

namespace vx::test {
namespace {

class HistoryTest : public ChatsTest
{
protected:
    // Ages and expiry times are computed from the fixture's clock, not from the system's.
    qint64 now() const { return clock.nowMs(); }

    // Opens the chat's stored messages, its last message the newest.
    void open(const QString &chatId)
    {
        run(LoadContactMessagesAction({ .serverId = chatId }));
        const ConversationState *c = store->state().conversations.find(chatId);
        // A chat without messages keeps its last message as it was, since last() needs at least
        // one element.
        if (c && !c->messages.isEmpty())
            store->dispatch(UpdateLastMsgReducer(
                { .chatId = chatId,
                  .lastMsg = LastMessageState::fromMessageState(*c->messages.last()) }));
    }
    void setLifetime(const ContactState &contact, Json seconds)
    {
        // The contact must be stored already, as the result is dereferenced unchecked. seconds is
        // a Json so that tests can pass whole numbers, 0 and fractions such as 3600.5.
        ContactDO row = *await(ContactDAO().findById(contact.serverId));
        row.setOption(QStringLiteral("messagesLifetimeDuration"), std::move(seconds));
        await(ContactDAO().update(row, false));
    }
    // A row made `ageMs` ago, due to expire at `expiresMs`.
    MessageDO expiring(const QString &id, const QString &chatId, qint64 ageMs, qint64 expiresMs)
    {
        // storedRow() has already written the row, without an expiry. The insert below uses the
        // same id to bring the date in, and the test expects that id once, so it has to replace
        // the row, not add one.
        MessageDO row = storedRow(id, chatId, now() - ageMs);
        row.expirationDate = QDateTime::fromMSecsSinceEpoch(expiresMs);
        await(MessageDAO().insert(row));
        return row;
    }
    Json requestOf(const GatewayRequest &request)
    {
        // File messages go out in several parts with the JSON in the one named "request"; other
        // messages have the JSON as their whole body.
        if (const auto part = request.part(QStringLiteral("request")))
            return json::parse(part->data);
        return json::parse(request.body);
    }
};

// Messages whose time-to-live has run out go at once; the others each when their time comes,
// from every chat, also from one that is not open; the rest stay.
TEST_F(HistoryTest, ExpiredMessagesGoOnTime)
{
    // The ages set the order within a chat, the expiry times the order of removal. In kOther
    // "keeps too" is 500 ms old, "other10" 300 and "in20" 200, so "in20" is the last message until
    // it expires and "keeps too" follows. "in10" and "other10" expire together in two different
    // chats.
    expiring(QStringLiteral("past"), kPerson, 6000, now() - 5000);
    expiring(QStringLiteral("in10"), kPerson, 300, now() + 10000);
    expiring(QStringLiteral("other10"), kOther, 300, now() + 10000);
    expiring(QStringLiteral("in20"), kOther, 200, now() + 20000);
    storedRow(QStringLiteral("keeps"), kPerson, now() - 500);
    storedRow(QStringLiteral("keeps too"), kOther, now() - 500);
    open(kPerson);
    open(kOther);
    // With the group selected, both chats with expiring messages are loaded but neither is the
    // open one.
    store->dispatch(SelectContactReducer({ .contact = group }));

    run(HandleMessagesWithExpirationDate());
    const auto left = [this] {
        QStringList ids = storedIds();
        ids.sort();
        return ids;
    };
    const auto lastOther = [this] {
        return store->state().contactList.findById(kOther).value()->lastMsg->id.value_or(QString());
    };
    EXPECT_EQ(left(), (QStringList { "in10", "in20", "keeps", "keeps too", "other10" }));
    EXPECT_FALSE(loadedIds(kPerson).contains(QStringLiteral("past")));

    const struct
    {
        // Counted from the start of the test, not from the step before. 9900 and 10100 lie 100 ms
        // on either side of the first expiry, so a removal that comes too early fails as well as
        // one that comes too late.
        qint64 atMs;
        QStringList left;
        QStringList personShows;
        QStringList otherShows;
        // The last message of the chat that is not open: its newest remaining one.
        const char *otherLast;
    } steps[] = {
        { 9900,
          { "in10", "in20", "keeps", "keeps too", "other10" },
          { "in10", "keeps" },
          { "other10", "in20", "keeps too" },
          "in20" },
        { 10100, { "in20", "keeps", "keeps too" }, { "keeps" }, { "in20", "keeps too" }, "in20" },
        { 20100, { "keeps", "keeps too" }, { "keeps" }, { "keeps too" }, "keeps too" },
    };
    qint64 at = 0;
    for (const auto &step : steps) {
        // Moves the clock by the difference to the last step: 9900, then 200, then 10000 ms.
        advance(std::chrono::milliseconds(step.atMs - at));
        at = step.atMs;
        SCOPED_TRACE(at);
        // The rows are deleted asynchronously, so the test waits for them. It stops on a timeout,
        // because the later steps build on this one.
        ASSERT_TRUE(pumpUntil([&] { return left() == step.left; }))
            << left().join(',').toStdString();
        // The new last message is read from the rows after they are gone.
        pumpUntil([&] { return lastOther() == QString::fromUtf8(step.otherLast); });
        QStringList person = loadedIds(kPerson);
        QStringList other = loadedIds(kOther);
        // Compared as sets, since the order of the loaded messages is not the subject here.
        EXPECT_EQ(QSet<QString>(person.begin(), person.end()),
                  QSet<QString>(step.personShows.begin(), step.personShows.end()));
        EXPECT_EQ(QSet<QString>(other.begin(), other.end()),
                  QSet<QString>(step.otherShows.begin(), step.otherShows.end()));
        EXPECT_EQ(lastOther(), QString::fromUtf8(step.otherLast));
    }
    EXPECT_EQ(gateway.requests("DELETE").size(), 0) << "only locally";
}

// Chats with a message lifetime lose what is older than it; the others keep everything.
TEST_F(HistoryTest, ClearingTheHistoryOfEveryChat)
{
    // Three kinds of lifetime: a whole number, 0 for no limit, and a fraction. Rows one second to
    // either side of 86400 show the limit: 86401 s old goes, 86399 s stays. With 3600.5 the row of
    // 3601 s goes and that of 3599 s stays. The support chat is given no lifetime here and keeps
    // its row of 900000 s.
    setLifetime(person, 86400);
    setLifetime(other, 0);
    setLifetime(group, 3600.5);
    storedRow(QStringLiteral("p-old"), kPerson, now() - 86401 * 1000LL);
    storedRow(QStringLiteral("p-new"), kPerson, now() - 86399 * 1000LL);
    storedRow(QStringLiteral("o-old"), kOther, now() - 900000 * 1000LL);
    storedRow(QStringLiteral("g-old"), groupId, now() - 3601 * 1000LL);
    storedRow(QStringLiteral("g-new"), groupId, now() - 3599 * 1000LL);
    storedRow(QStringLiteral("s-old"), kSupport, now() - 900000 * 1000LL);
    open(kPerson);
    // Without a chat id the action goes through the chats and takes the lifetime from each one's
    // own options.
    run(ClearHistoryAction());
    QStringList ids = storedIds();
    ids.sort();
    EXPECT_EQ(ids, (QStringList { "g-new", "o-old", "p-new", "s-old" }));
    EXPECT_EQ(loadedIds(kPerson), QStringList { QStringLiteral("p-new") });
}

TEST_F(HistoryTest, ClearingOneChat)
{
    // duration is in seconds, against rows 200 s and 50 s old. 100 removes "old" alone, 1 removes
    // both, and 0 removes nothing instead of everything. lastGoes marks the case where no message
    // is left to show.
    const struct
    {
        const char *name;
        ContactState chat;
        qint64 duration;
        QStringList left;
        bool lastGoes;
    } cases[] = {
        { "the older ones", person, 100, { "new" }, false },
        { "all of them", other, 1, {}, true },
        { "a lifetime of 0 keeps everything", group, 0, { "new", "old" }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the ids "old", "new" and "elsewhere", so the rows of the case before
        // have to go first.
        await(MessageDAO().deleteAll());
        const QString chatId = c.chat.serverId;
        storedRow(QStringLiteral("old"), chatId, now() - 200 * 1000);
        storedRow(QStringLiteral("new"), chatId, now() - 50 * 1000);
        // As old as "old" but in another chat: it has to survive, which is the + 1 in the count of
        // rows below.
        storedRow(QStringLiteral("elsewhere"), kSupport, now() - 200 * 1000);
        open(chatId);
        store->dispatch(SetUnreadCountReducer({ .id = chatId, .count = 2 }));
        run(ClearHistoryAction({ .chatId = chatId, .duration = c.duration }));
        QStringList ids = storedIds();
        ids.removeAll(QStringLiteral("elsewhere"));
        ids.sort();
        EXPECT_EQ(ids, c.left);
        EXPECT_EQ(storedMessages().size(), size_t(c.left.size() + 1)) << "other chats keep theirs";
        QStringList shown = loadedIds(chatId);
        shown.sort();
        EXPECT_EQ(shown, c.left);
        const ContactRef chat = store->state().contactList.findById(chatId).value();
        // An absent last message and one without an id both count as gone.
        EXPECT_EQ(!chat->lastMsg || !chat->lastMsg->id, c.lastGoes);
        // Emptying the chat resets the unread count; removing a part of it leaves the 2 set above.
        EXPECT_EQ(chat->unreadCount, c.lastGoes ? 0 : 2);
    }
}

// The chat id and the lifetime are bound values, never part of the statement's text.
TEST_F(HistoryTest, TheSelectionOfOldMessagesBindsItsValues)
{
    storedRow(QStringLiteral("mine"), kPerson, now() - 200 * 1000);
    // Pasted into the statement's text, this id would close the string and add a condition that is
    // true for each row, so "mine" would be found. As a bound value it is compared as a plain id
    // and matches no chat.
    const QString hostile = QStringLiteral("x' OR '1'='1");
    const SqlStatement statement = MessageHistoryDAO::olderThanStatement({ hostile, 4321 }, now());
    EXPECT_FALSE(statement.sql.contains(hostile));
    EXPECT_FALSE(statement.sql.contains(QStringLiteral("4321")));
    EXPECT_EQ(statement.params.size(), 3u);
    const std::vector<MessageHistoryDAO::OldMessage> found
        = await(MessageHistoryDAO().getOlderThan({ { hostile, 100 } }, now()));
    EXPECT_TRUE(found.empty());
    // The same lifetime with the right chat id finds the row, so the empty result above comes from
    // the id and not from the age.
    const std::vector<MessageHistoryDAO::OldMessage> mine
        = await(MessageHistoryDAO().getOlderThan({ { kPerson, 100 } }, now()));
    EXPECT_EQ(mine, (std::vector<MessageHistoryDAO::OldMessage> { { "mine", kPerson } }));
}

// After a restart every pending row goes again with what it had: its id, its ttl on the wire,
// its caller keys; files are uploaded anew.
TEST_F(HistoryTest, PendingMessagesAreResentAfterARestart)
{
    const Json quote = { { "quote", "quoted" }, { "author", kPerson.toStdString() } };
    // send is a function because the cases run different actions. The lambdas capture the test's
    // locals by reference and are called within the test, while those still exist.
    struct Case
    {
        const char *name;
        // The first sending, failing with a refusal that is not retried in its run.
        std::function<void()> send;
        QByteArray method;
        QString path;
        // Where the resend goes, in order.
        QStringList resent;
        qint64 ttl;
        ContactState receiver;
    };
    const QList<Case> cases = {
        { "a text with a ttl",
          [&] {
              run(SendTextMessageAction({ .text = QStringLiteral("again"),
                                          .receivers = QList<ContactState> { person },
                                          .ttl = 60 }));
          },
          "POST",
          QStringLiteral("/api/server/message/list"),
          { QStringLiteral("/api/server/message/list") },
          60,
          person },
        { "a quote to a group",
          [&] {
              run(SendTextMessageAction({ .text = QStringLiteral("again"),
                                          .receivers = QList<ContactState> { group },
                                          .type = MessageType::QUOTE,
                                          .metadata = quote,
                                          .ttl = 30 }));
          },
          "POST",
          QStringLiteral("/api/server/chat/message/list"),
          { QStringLiteral("/api/server/chat/message/list") },
          30,
          group },
        { "a file with a quote",
          [&] {
              run(SendFileMessageAction({ .text = QStringLiteral("again"),
                                          .receivers = QList<ContactState> { person },
                                          .files = QList<FileData> { localFile(
                                              QStringLiteral("r.jpg"), MediaType::IMAGE, "pic") },
                                          .metadata = quote,
                                          .ttl = 45 }));
          },
          "POST",
          QStringLiteral("/api/server/file/message"),
          { QStringLiteral("/api/server/file/message") },
          45,
          person },
        { "two files",
          [&] {
              // Two files take three requests to one path when sent in full, and the first of them
              // announces countFiles 2. After the refusal the resend must go through the whole
              // sequence again, hence the path three times below.
              run(SendFileMessageAction(
                  { .receivers = QList<ContactState> { person },
                    .files = QList<FileData> { localFile(QStringLiteral("r1.jpg"), MediaType::IMAGE,
                                                         "one"),
                                               localFile(QStringLiteral("r2.jpg"), MediaType::IMAGE,
                                                         "two") },
                    .ttl = 90 }));
          },
          "POST",
          QStringLiteral("/api/server/file/multi"),
          { QStringLiteral("/api/server/file/multi"), QStringLiteral("/api/server/file/multi"),
            QStringLiteral("/api/server/file/multi") },
          90,
          person },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        gateway.clearLog();
        gateway.fail(c.method, c.path, Fault::logical(40300, QStringLiteral("not now")));
        c.send();
        std::vector<MessageDO> rows = storedMessages();
        ASSERT_EQ(rows.size(), 1u);
        // The rest of the case depends on this: a row in another state would not show that the
        // resend picks up pending messages.
        ASSERT_EQ(rows[0].status, MessageStatus::PENDING);
        const QString pendingId = rows[0].id;
        // The restart: the store's chats list no longer shows it on top.
        store->dispatch(
            UpdateLastMsgReducer({ .chatId = c.receiver.serverId, .lastMsg = LastMessageState() }));
        gateway.clearLog();

        run(ResendPendingMessagesAction());
        QStringList paths;
        for (const GatewayRequest &request : gateway.requests())
            paths.append(request.path());
        EXPECT_EQ(paths, c.resent);
        // A text goes as {receiver: request}; a file as one request with its receivers.
        const Json first = requestOf(gateway.requests().first());
        const std::string to = c.receiver.serverId.toStdString();
        const bool text = first.contains(to);
        const Json request = text ? first[to] : first;
        EXPECT_EQ(request["ttl"], c.ttl) << "the ttl travels again";
        // For a file the pending id stands in the receiver's own entry, for a text directly in the
        // request.
        EXPECT_EQ(text ? request["pendingId"] : request["receivers"][to]["pendingId"],
                  pendingId.toStdString());
        // In a text request the metadata is a string that itself holds JSON, so it is parsed a
        // second time; a file request has it as a plain object.
        const Json metadata = text
            ? json::parse(QString::fromStdString(request["metadata"].get<std::string>()))
            : request["metadata"];
        EXPECT_EQ(metadata["ttl"], c.ttl);
        if (metadata.contains("quote")) {
            // The quoted text travels encrypted with the chat's key, be it a person's or a
            // group's, while the author stays readable.
            EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(
                          QString::fromStdString(metadata["quote"].get<std::string>()),
                          keyOf(c.receiver.serverId)),
                      QStringLiteral("quoted"));
            EXPECT_EQ(metadata["author"], kPerson.toStdString());
        }
        if (c.path.endsWith(QLatin1String("multi"))) {
            EXPECT_EQ(request["countFiles"], 2) << "a new container";
        }
        // The stored row may keep such keys for its files, but they must not reach the receiver.
        EXPECT_FALSE(metadata.contains("mediaFiles"));
        EXPECT_FALSE(metadata.contains("uploading"));

        rows = storedMessages();
        ASSERT_EQ(rows.size(), 1u) << "no second row";
        EXPECT_EQ(rows[0].status, MessageStatus::SENT);
        EXPECT_EQ(store->state().contactList.findById(c.receiver.serverId).value()->lastMsg->id,
                  rows[0].id)
            << "the chat shows the sent message";
    }
}

TEST_F(HistoryTest, APendingForwardOfAPhotoAsksForAccessFirst)
{
    gateway.model().storeFile({ QStringLiteral("f1"),
                                QStringLiteral("p.jpg"),
                                QStringLiteral("IMAGE"),
                                "photo",
                                std::nullopt,
                                kOther,
                                {} });
    // The metadata is written by hand as a pending forward would have stored it. Its ttl is null,
    // and the request must then leave ttl out instead of sending null.
    const MessageDO row = storedRow(
        QStringLiteral("pending-forward"), kPerson, now() - 1000,
        QStringLiteral(R"({"forward":{"from":"person-3","originDate":5},)"
                       R"("mediaFiles":[{"id":"f1","name":"p.jpg","mediaType":"IMAGE"}],)"
                       R"("mediaType":"MEDIA","ttl":null,"client-version":"3.2.1"})"),
        MessageStatus::PENDING, MessageType::FORWARD);
    run(ResendPendingMessagesAction());
    const QList<GatewayRequest> sent = gateway.requests();
    // Exactly two requests in this order: access to f1 for person-2 first, then the forward, so
    // the receiver may already fetch the photo when the message arrives.
    ASSERT_EQ(sent.size(), 2) << everythingSent().toStdString();
    EXPECT_EQ(sent[0].path(), QStringLiteral("/api/server/file/receivers"));
    EXPECT_EQ(sent[0].body, QByteArray(R"({"fileIds":["f1"],"receivers":["person-2"]})"));
    EXPECT_EQ(sent[1].path(), QStringLiteral("/api/server/message/list"));
    const Json body = json::parse(sent[1].body)[kPerson.toStdString()];
    EXPECT_EQ(body["pendingId"], row.id.toStdString());
    EXPECT_FALSE(body.contains("ttl"));

    // The service no longer holds the photo: the forward stays pending and is not sent.
    await(MessageDAO().deleteAll());
    gateway.clearLog();
    gateway.model().removeFile(QStringLiteral("f1"));
    // The same row again, with the metadata unchanged, so the missing file is the one difference.
    // The single request is the one for access; after its refusal no message follows and the row
    // stays pending.
    storedRow(QStringLiteral("pending-forward"), kPerson, now() - 1000, row.metadata(),
              MessageStatus::PENDING, MessageType::FORWARD);
    run(ResendPendingMessagesAction());
    EXPECT_EQ(gateway.requests().size(), 1);
    EXPECT_EQ(storedMessages()[0].status, MessageStatus::PENDING);
}

TEST_F(HistoryTest, APendingRowOfAChatThatIsGoneIsDeleted)
{
    // No contact exists for this chat, so there is nobody to resend to. The second row is a sent
    // one in a known chat and shows that the cleanup takes the orphan alone.
    storedRow(QStringLiteral("orphan"), QStringLiteral("gone"), now() - 1000, QStringLiteral("{}"),
              MessageStatus::PENDING);
    storedRow(QStringLiteral("kept"), kPerson, now() - 500, QStringLiteral("{}"),
              MessageStatus::SENT);
    run(ResendPendingMessagesAction());
    // The deletion may finish after run() has returned, so the test waits for it.
    ASSERT_TRUE(
        pumpUntil([this] { return storedIds() == QStringList { QStringLiteral("kept") }; }));
    EXPECT_TRUE(gateway.requests().isEmpty()) << everythingSent().toStdString();
}

TEST_F(HistoryTest, TheOwnIdMessageFollowsTheSupportChatsFirstMessage)
{
    storedRow(QStringLiteral("welcome"), kSupport, 1'650'000'000'000, QStringLiteral("{}"),
              MessageStatus::READ, MessageType::TEXT, kSupport);
    // The support chat is not loaded beforehand, so the action itself has to bring "welcome" into
    // the store along with the new message.
    ASSERT_FALSE(store->state().conversations.contains(kSupport));
    const int unread = store->state().contactList.findById(kSupport).value()->unreadCount;
    run(CreateCopyOwnIdMessage());
    const std::vector<MessageDO> rows = storedMessages();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].type, MessageType::OWN_ID);
    EXPECT_EQ(rows[1].content, kServerId);
    // One second after the first message: 1650000000000 becomes 1650000001000, which keeps the new
    // message directly behind it.
    EXPECT_EQ(rows[1].createDate.toMSecsSinceEpoch(), 1'650'000'001'000);
    EXPECT_EQ(rows[1].status, MessageStatus::RECEIVED);
    EXPECT_EQ(loadedIds(kSupport), (QStringList { QStringLiteral("welcome"), rows[1].id }));
    EXPECT_EQ(store->state().contactList.findById(kSupport).value()->unreadCount, unread + 1);
}

// A support chat longer than the first page: the chat's first message counts, not the oldest
// loaded one.
TEST_F(HistoryTest, TheOwnIdMessageFollowsTheFirstMessageBeyondTheLoadedPages)
{
    // The messages are 60 s apart, from m-0 at 1650000000000 to m-149 at 1650008940000. The own-id
    // message belongs 1 s after m-0 and so before m-1 at 1650000060000. Counting from the oldest
    // loaded message instead would put it behind a later one.
    for (int i = 0; i < 150; ++i)
        storedRow(QStringLiteral("m-%1").arg(i), kSupport, 1'650'000'000'000 + i * 60'000LL,
                  QStringLiteral("{}"), MessageStatus::READ, MessageType::TEXT, kSupport);
    run(CreateCopyOwnIdMessage());
    const std::vector<MessageDO> rows = storedMessages();
    ASSERT_EQ(rows.size(), 151u);
    // Searched by type, as its date puts it between m-0 and m-1 and not at the end.
    const auto own = std::find_if(rows.begin(), rows.end(), [](const MessageDO &row) {
        return row.type == MessageType::OWN_ID;
    });
    ASSERT_NE(own, rows.end());
    EXPECT_EQ(own->createDate.toMSecsSinceEpoch(), 1'650'000'001'000);
}

TEST_F(HistoryTest, ACallbackRequestEndsTheCall)
{
    auto calls = std::make_shared<RecordingCallManager>();
    // Registered before the action runs, so that the action finds the recorder; calls is kept as a
    // second owner to read the count afterwards.
    ServiceRegistry::instance().registerSingleton<CallManager>(calls);
    const QString path = QStringLiteral("/api/server/rtc/v2/callback");
    run(SendCallbackRequestAction({ .contact = person }));
    ASSERT_EQ(gateway.count("POST", path), 1);
    EXPECT_EQ(json::parse(gateway.requests("POST", path)[0].body)["receiver"],
              kPerson.toStdString());
    EXPECT_EQ(calls->count(QStringLiteral("hangup")), 1);

    gateway.fail("POST", path, Fault::logical(40300, QStringLiteral("no")));
    run(SendCallbackRequestAction({ .contact = person }));
    // The recorder adds up over both runs, so an unchanged 1 means the refused request caused no
    // second hangup.
    EXPECT_EQ(calls->count(QStringLiteral("hangup")), 1)
        << "the call goes on when the request failed";
    // The refusal ends inside the action and is left as a log entry, not as an exception in the
    // test.
    EXPECT_TRUE(stateLog().contains(QStringLiteral("Error in SendCallbackRequestAction")));
}

} // namespace
} // namespace vx::test
