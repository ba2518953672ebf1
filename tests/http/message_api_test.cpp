// MessageHttpAPI over the gateway's message service, through the registered client.
#include "api_fixture.h"
#include "sample_accounts.h"

#include "http/message_http_api.h"
#include "utils/clock.h"

namespace vx::test {
namespace {

// The metadata is JSON text held in a string, not an object. The fixed user time lets a test
// compare the queued entry with an exact number.
CreateMessageRequest textRequest(const QString &pendingId, const QString &content)
{
    CreateMessageRequest request;
    request.pendingId = pendingId;
    request.content = content;
    request.metadata = QStringLiteral(R"({"client-version":"3.2.1","ttl":0})");
    request.userTime = 1700000000000;
    return request;
}

// Keeps the list's order, so comparing the result checks the sequence of the messages as well as
// which ones came.
QStringList idsOf(const QList<ServerMessage> &messages)
{
    QStringList ids;
    for (const ServerMessage &message : messages)
        ids << message.id;
    return ids;
}

// Logs `entry` after a further request to the gateway, so that it shows only when the caller
// waited for the callback.
QCoro::Task<> logAfterRequest(Calls *calls, QString entry)
{
    const RequestBody body(Json { { "status", "DELIVERED" } });
    // The coroutine suspends here until the reply arrives. The pointer and the entry were passed
    // by value and live in its frame, but the Calls object itself has to outlive the task.
    co_await httpClient()->processAuthenticatedRequest<void>(
        HttpRequestType::PUT, QStringLiteral("message/protocol/status"), body);
    calls->log << entry;
}

// Lets a test see the message service from three sides: the list that the acting client fetches,
// the queue held in the gateway's model, and the body of the last request sent.
class MessageApiTest : public ApiTest
{
protected:
    // The caller's offline list, through the API.
    QList<ServerMessage> offline()
    {
        std::optional<QList<ServerMessage>> messages;
        // A separate record keeps this fetch out of the test's own calls, whose log is compared as
        // an exact list.
        Calls fetched;
        await(MessageHttpAPI::fetchOfflineMessages(fetched.failure(), fetched.value(&messages)));
        EXPECT_EQ(fetched.log, QStringList { QStringLiteral("success") });
        // If the fetch failed, the expectation above has already marked the test as failed, and
        // the caller goes on with an empty list instead of reading an unset optional.
        return messages.value_or(QList<ServerMessage>());
    }
    QList<Json> queueOf(const QString &serverId)
    {
        // Asks the model directly instead of sending a request, so a test can look into any
        // account's queue whichever client is acting.
        return gateway.model().pendingMessages(serverId);
    }
    Json lastBody(const QByteArray &method, const QString &path)
    {
        const auto sent = gateway.requests(method, path);
        EXPECT_FALSE(sent.isEmpty()) << path.toStdString();
        // EXPECT_FALSE does not leave the function, so the empty case needs its own branch: last()
        // may not be called on an empty list.
        return sent.isEmpty() ? Json() : sent.last().json();
    }
};

// The expected order comes from createDate, not from the order of queueing. An entry with an
// unreadable type keeps its place among the others and is not dropped.
TEST_F(MessageApiTest, OfflineMessagesComeEarliestFirst)
{
    // 10:00:05, 10:00:01 and 10:00:03 of one day, queued in that order.
    const qint64 ten = QDateTime(QDate(2026, 3, 1), QTime(10, 0)).toMSecsSinceEpoch();
    // Each id carries its second, so m5, m1, m3 in the queue should be read back as m1, m3, m5.
    const struct
    {
        const char *id;
        int second;
        const char *type;
    } queued[] = { { "m5", 5, "COMMON" }, { "m1", 1, "COMMON" }, { "m3", 3, "NOT_A_TYPE" } };
    for (const auto &[id, second, type] : queued) {
        gateway.model().postMessage(kServerId,
                                    { { "id", id },
                                      { "sender", "server-2" },
                                      { "type", type },
                                      { "content", "enc" },
                                      { "createDate", ten + second * 1000 } });
    }
    const QList<ServerMessage> messages = offline();
    EXPECT_EQ(idsOf(messages), (QStringList { "m1", "m3", "m5" }));
    // The checks below index the list, so a wrong size has to end the test here.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].sender, kBob);
    EXPECT_EQ(messages[0].type, ServerMessageType::COMMON);
    EXPECT_EQ(messages[0].createDate.toMSecsSinceEpoch(), ten + 1000);
    // The posted entry names no receiver; the value expected here is the account whose queue it
    // was put in.
    EXPECT_EQ(messages[0].receiver, kServerId);
    EXPECT_EQ(messages[1].type, ServerMessageType::UNKNOWN) << "a newer type spoils nothing";
}

// Checks that the sort by time is stable on a list of 1200 messages that starts out almost fully
// reversed.
TEST_F(MessageApiTest, ALongQueueIsReadInOrderBesideTheEventLoop)
{
    // Newest first, two of each time: the service's order holds between equal times.
    const qint64 start = QDateTime(QDate(2026, 3, 1), QTime(10, 0)).toMSecsSinceEpoch();
    constexpr int kCount = 1200;
    for (int i = 0; i < kCount; ++i) {
        // The integer division comes before the multiplication, so neighbours share a whole
        // second: m1197 and m1198 both get 3 / 2 = 1 and 2 / 2 = 1. The ends stand alone, m0 at
        // 600 seconds and m1199 at 0.
        gateway.model().postMessage(kServerId,
                                    { { "id", "m" + std::to_string(i) },
                                      { "sender", "server-2" },
                                      { "type", "COMMON" },
                                      { "content", "enc" },
                                      { "createDate", start + (kCount - i) / 2 * 1000 } });
    }
    const QList<ServerMessage> messages = offline();
    ASSERT_EQ(messages.size(), kCount);
    EXPECT_EQ(messages[0].id, QStringLiteral("m1199"));
    // m1197 and m1198 have the same time, so m1197 comes first only because it was queued first. A
    // sort that reversed equal entries would swap these two.
    EXPECT_EQ(messages[1].id, QStringLiteral("m1197"));
    EXPECT_EQ(messages[2].id, QStringLiteral("m1198"));
    EXPECT_EQ(messages.last().id, QStringLiteral("m0"));
    // This covers the whole list but accepts equal times in either order; the ids above are what
    // test the order within a pair.
    EXPECT_TRUE(std::is_sorted(messages.begin(), messages.end(),
                               [](const ServerMessage &a, const ServerMessage &b) {
                                   return a.createDate < b.createDate;
                               }));
}

TEST_F(MessageApiTest, UnpairedSurrogateInOneMessageSpoilsNoOther)
{
    // Another client cut the second message's text inside an emoji.
    gateway.fail("GET", QStringLiteral("/api/server/message"),
                 Fault::answer(GatewayReply::http(200,
                                                  R"({"status":200,"entity":{"meta":)"
                                                  R"({"status":"OK"},"data":[)"
                                                  R"({"id":"m1","receiver":"server-1",)"
                                                  R"("sender":"server-2","type":"COMMON",)"
                                                  R"("content":"one","createDate":1},)"
                                                  R"({"id":"m2","receiver":"server-1",)"
                                                  R"("sender":"server-2","type":"COMMON",)"
                                                  R"("content":"Zo\u00eb \ud83d",)"
                                                  R"("createDate":2},)"
                                                  R"({"id":"m3","receiver":"server-1",)"
                                                  R"("sender":"server-2","type":"COMMON",)"
                                                  R"("content":"three","createDate":3}]}})")));
    const QList<ServerMessage> messages = offline();
    EXPECT_EQ(idsOf(messages), (QStringList { "m1", "m2", "m3" }));
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].content, QStringLiteral("one"));
    // Here the escapes belong to C++. The complete character survives, and the lone high surrogate
    // becomes one U+FFFD replacement character, with the text before it untouched.
    EXPECT_EQ(messages[1].content, QStringLiteral("Zo\u00eb \uFFFD"));
    EXPECT_EQ(messages[2].content, QStringLiteral("three"));
}

TEST_F(MessageApiTest, EmptyQueueIsAnEmptyList)
{
    // The optional tells a callback that received an empty list from one that was never called.
    std::optional<QList<ServerMessage>> messages;
    await(MessageHttpAPI::fetchOfflineMessages(calls.failure(), calls.value(&messages)));
    EXPECT_EQ(calls.log, QStringList { QStringLiteral("success") });
    ASSERT_TRUE(messages);
    EXPECT_TRUE(messages->isEmpty());
    // The gateway reports an empty queue as an error code, yet the caller sees success with no
    // messages. A count of one shows that the code did not lead to a second request.
    EXPECT_EQ(gateway.count("GET", QStringLiteral("/api/server/message")), 1)
        << "the gateway's own 40400 for an empty queue";
}

// Runs each API method against a prepared error and expects one entry in the log, the failure with
// its exception type. Refusals by the gateway, replies that do not map and a throwing callback all
// have to end the same way.
TEST_F(MessageApiTest, EveryFailureReachesTheFailureCallback)
{
    using Call = std::function<QCoro::Task<>(Calls &)>;
    struct Case
    {
        const char *name;
        QByteArray method;
        const char *path;
        // Unset when the gateway should answer by itself, as in the row where the callback is the
        // one that fails.
        std::optional<Fault> fault;
        QString expected;
        Call call;
    };
    // Accepts any arguments, so it can stand as the success callback of both fetch and send
    // although their results differ in type.
    const auto ignore = [](auto...) {
    };
    // An exception from the success callback is expected to reach the failure callback just as a
    // failed request does.
    const auto throwing = [](QList<ServerMessage>) {
        throw StateError(QStringLiteral("boom"));
    };
    // The lambdas capture by reference, which holds because the table and the loop that calls them
    // stay within this function. Each gets its Calls as an argument, so no row writes into
    // another's log.
    const Case cases[] = {
        { "fetch refused", "GET", "/api/server/message", Fault::logical(40300),
          QStringLiteral("failure:ForbiddenException"),
          [&](Calls &c) {
              return MessageHttpAPI::fetchOfflineMessages(c.failure(), ignore);
          } },
        { "fetch without a list", "GET", "/api/server/message",
          Fault::answer(GatewayReply::ok(nullptr)), QStringLiteral("failure:JsonMappingException"),
          [&](Calls &c) {
              // The reply itself is a success with null in place of the list, so the error arises
              // in mapping and not in the request.
              return MessageHttpAPI::fetchOfflineMessages(c.failure(), ignore);
          } },
        { "fetch of a long list that does not read", "GET", "/api/server/message",
          Fault::answer(GatewayReply::ok(Json(std::vector<int>(600, 7)))),
          QStringLiteral("failure:JsonMappingException"),
          [&](Calls &c) {
              // The reply holds 600 numbers, none of which can be read as a message object.
              return MessageHttpAPI::fetchOfflineMessages(c.failure(), ignore);
          } },
        { "fetch whose success callback throws on the empty list", "GET", "/api/server/message",
          std::nullopt, QStringLiteral("failure:StateError"),
          [&](Calls &c) {
              // Nothing was posted to this account, so the callback gets the empty list and throws
              // from there.
              return MessageHttpAPI::fetchOfflineMessages(c.failure(), throwing);
          } },
        { "send", "POST", "/api/server/message/list", Fault::logical(40000),
          QStringLiteral("failure:BadRequestException"),
          [&](Calls &c) {
              return MessageHttpAPI::sendTextMessage({ { kServerId, textRequest("p", "x") } },
                                                     c.failure(), ignore);
          } },
        { "delivered", "PUT", "/api/server/message/protocol/status", Fault::logical(40000),
          QStringLiteral("failure:BadRequestException"),
          [&](Calls &c) {
              return MessageHttpAPI::sendReceiveMessagesConfirmation({ "m1" }, {}, c.failure(),
                                                                     c.done());
          } },
        { "read", "PUT", "/api/server/message/protocol/status", Fault::logical(40000),
          QStringLiteral("failure:BadRequestException"),
          [&](Calls &c) {
              // The success callback comes first and the failure callback last here, while the
              // delivered call above takes failure before success.
              return MessageHttpAPI::sendReadMessagesConfirmation(c.done(), { "m1" }, {},
                                                                  c.failure());
          } },
        { "delete", "DELETE", "/api/server/message", Fault::logical(40000),
          QStringLiteral("failure:BadRequestException"),
          [&](Calls &c) {
              return MessageHttpAPI::deleteMessages(kBob, { "m1" }, c.failure(), c.done());
          } },
        { "edit", "POST", "/api/server/message", Fault::logical(40000),
          QStringLiteral("failure:BadRequestException"),
          [&](Calls &c) {
              // Edit shares its path with fetch and delete and differs only by method, which is
              // why both faults and counts are keyed by the pair.
              return MessageHttpAPI::editMessage("new", "m1", c.failure(), c.done(), kBob);
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Calls outcome;
        // A fault has to be spent by the one request it was set for: the row without a fault
        // follows three faulted rows with the same method and path.
        if (c.fault)
            gateway.fail(c.method, QString::fromUtf8(c.path), *c.fault);
        await(c.call(outcome));
        EXPECT_EQ(outcome.log, QStringList { c.expected });
        EXPECT_EQ(gateway.count(c.method, QString::fromUtf8(c.path)), 1);
        // Several rows use the same method and path, so without clearing, the second fetch row
        // would already count 2.
        gateway.clearLog();
    }
}

// Follows one send to two receivers through the request bytes, the answers given to the sender and
// the queue of each receiver.
TEST_F(MessageApiTest, SendQueuesOneMessagePerReceiver)
{
    // Both receivers are signed in before the send, because a single id unknown to the gateway
    // makes the whole request fail, as the next test shows.
    auto bob = signIn(kBob, QStringLiteral("user-2"));
    auto carol = signIn(kCarol, QStringLiteral("user-3"));
    OrderedMap<CreateMessageRequest> requests;
    // The insertion order matters: the answers are compared by index with the expected table,
    // Bob's first and Carol's second.
    requests.insert(kBob, textRequest("p2", "for bob"));
    requests.insert(kCarol, textRequest("p3", "for carol"));
    std::optional<QList<CreateMessageResponse>> answers;
    await(MessageHttpAPI::sendTextMessage(requests, calls.failure(), calls.value(&answers)));
    // Stops the test on failure, since answers would then be unset and is dereferenced below.
    ASSERT_EQ(calls.log, QStringList { QStringLiteral("success") });
    EXPECT_EQ(gateway.requests("POST", QStringLiteral("/api/server/message/list"))[0].body,
              json::toText(requests).toUtf8())
        << "the mapper's text of the map";
    ASSERT_EQ(answers->size(), 2);
    const struct
    {
        QString receiver;
        const char *pendingId;
        const char *content;
    } expected[] = { { kBob, "p2", "for bob" }, { kCarol, "p3", "for carol" } };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].pendingId);
        const CreateMessageResponse &answer = answers->at(i);
        EXPECT_EQ(answer.pendingId, QString::fromUtf8(expected[i].pendingId));
        // The id is dereferenced below to compare it with the queue, so a missing one ends the
        // test here.
        ASSERT_TRUE(answer.getId());
        EXPECT_TRUE(answer.createDate);
        const QList<Json> queue = queueOf(expected[i].receiver);
        ASSERT_EQ(queue.size(), 1);
        // The id told to the sender is the one the receiver will see, so later receipts can refer
        // to the same message.
        EXPECT_EQ(queue[0]["id"], answer.getId()->toStdString());
        EXPECT_EQ(queue[0]["sender"], kServerId.toStdString());
        EXPECT_EQ(queue[0]["type"], "COMMON");
        EXPECT_EQ(queue[0]["content"], expected[i].content);
        EXPECT_EQ(queue[0]["userTime"], 1700000000000);
        EXPECT_EQ(queue[0]["metadata"], (Json { { "client-version", "3.2.1" }, { "ttl", 0 } }))
            << "queued as an object";
    }
    EXPECT_TRUE(queueOf(kServerId).isEmpty()) << "the sender is not echoed";
}

// Bob is valid and stands first in the map, so his empty queue shows that the request is refused
// as a whole and not delivered up to the first bad receiver.
TEST_F(MessageApiTest, UnknownReceiverSendsNothing)
{
    auto bob = signIn(kBob, QStringLiteral("user-2"));
    OrderedMap<CreateMessageRequest> requests;
    requests.insert(kBob, textRequest("p2", "x"));
    requests.insert(QStringLiteral("nobody"), textRequest("p9", "x"));
    await(MessageHttpAPI::sendTextMessage(requests, calls.failure(), [](auto) {}));
    EXPECT_EQ(calls.log, QStringList { QStringLiteral("failure:NotFoundException") });
    EXPECT_TRUE(queueOf(kBob).isEmpty());
}

TEST_F(MessageApiTest, BlockedSenderReachesNobody)
{
    auto bob = signIn(kBob, QStringLiteral("user-2"));
    // The account that blocks comes first and the blocked sender second.
    gateway.model().contacts().block(kBob, kServerId);
    std::optional<QList<CreateMessageResponse>> answers;
    await(MessageHttpAPI::sendTextMessage({ { kBob, textRequest("p1", "x") } }, calls.failure(),
                                          calls.value(&answers)));
    // Edit and delete go through the same block as the send, and the single look at Bob's queue at
    // the end covers all three.
    await(MessageHttpAPI::editMessage("y", "m1", calls.failure(), calls.done(), kBob));
    await(MessageHttpAPI::deleteMessages(kBob, { "m1" }, calls.failure(), calls.done()));
    EXPECT_EQ(calls.log, (QStringList { "success", "success", "success" }))
        << "the sender is not told";
    ASSERT_TRUE(answers && answers->size() == 1);
    // The sender even gets a message id, so the answer looks like that of a delivered message.
    EXPECT_TRUE(answers->at(0).getId());
    EXPECT_TRUE(queueOf(kBob).isEmpty());
}

TEST_F(MessageApiTest, ReceiptBodies)
{
    struct Case
    {
        const char *name;
        bool read;
        // Has three states: unset leaves the setting out altogether, which the first row expects
        // to count as visible.
        std::optional<bool> invisibleMode;
        const char *status;
        bool invisible;
    };
    const Case cases[] = {
        { "delivered, no setting", false, std::nullopt, "DELIVERED", false },
        { "delivered while invisible", false, true, "DELIVERED", true },
        { "read while visible", true, false, "READ_CONFIRM", false },
        { "read while invisible", true, true, "READ_CONFIRM", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the value left by the previous row, so that an unset mode is really absent.
        settings.values.clear();
        if (c.invisibleMode)
            settings.values.insert(QStringLiteral("invisibleMode"), *c.invisibleMode);
        Calls outcome;
        // The ids differ between the two lists, m1 to notify about and m2 only to confirm, so
        // mixing up the arguments would show in the body.
        const OrderedMap<QStringList> notifiable { { kBob, { "m1" } } };
        if (c.read)
            await(MessageHttpAPI::sendReadMessagesConfirmation(outcome.done(), { "m2" }, notifiable,
                                                               outcome.failure()));
        else
            await(MessageHttpAPI::sendReceiveMessagesConfirmation(
                { "m2" }, notifiable, outcome.failure(), outcome.done()));
        EXPECT_EQ(outcome.log, QStringList { QStringLiteral("success") });
        const auto sent
            = gateway.requests("PUT", QStringLiteral("/api/server/message/protocol/status"));
        ASSERT_EQ(sent.size(), 1);
        // Json is the ordered variant, whose objects compare in key order, so this fixes the
        // sequence of the fields as well as their values.
        EXPECT_EQ(sent[0].json(),
                  (Json { { "status", c.status },
                          { "confirmable", { "m2" } },
                          { "notifiable", { { "server-2", { "m1" } } } },
                          { "invisible", c.invisible } }));
        // Parsing drops whitespace, so the comparison above cannot see the layout; this looks at
        // the raw bytes for a line break and an indent of one space.
        EXPECT_TRUE(sent[0].body.contains("\n \"status\"")) << "the mapper's indented text";
        gateway.clearLog();
    }
}

// With only a success callback given, the lists are still sent, as an empty array and an empty
// object, and not left out or set to null.
TEST_F(MessageApiTest, ReadReceiptDefaultsToEmptyLists)
{
    await(MessageHttpAPI::sendReadMessagesConfirmation(calls.done()));
    EXPECT_EQ(calls.log, QStringList { QStringLiteral("success") });
    const Json body = lastBody("PUT", QStringLiteral("/api/server/message/protocol/status"));
    EXPECT_EQ(body["confirmable"], Json::array());
    EXPECT_EQ(body["notifiable"], Json::object());
}

// Checks the exact bytes of both requests and then what the gateway makes of them in Bob's queue.
TEST_F(MessageApiTest, DeleteAndEditTellTheReceiver)
{
    auto bob = signIn(kBob, QStringLiteral("user-2"));
    await(MessageHttpAPI::deleteMessages(kBob, { "m1", "m2" }, calls.failure(), calls.done()));
    await(MessageHttpAPI::editMessage(QStringLiteral("new text"), QStringLiteral("m3"),
                                      calls.failure(), calls.done(), kBob));
    EXPECT_EQ(calls.log, (QStringList { "success", "success" }));

    EXPECT_EQ(gateway.requests("DELETE", QStringLiteral("/api/server/message"))[0].body,
              QByteArray(R"({"messageIds":["m1","m2"],"receiver":"server-2"})"));
    // The time is read after the call, so the bytes match only if the clock has not moved since
    // the request was built. The metadata is JSON text inside a JSON string, hence its escaped
    // quotes.
    const QByteArray edit = R"({"receiver":"server-2","content":"new text","userTime":)"
        + QByteArray::number(Clock::instance().nowMs())
        + R"(,"type":"MESSAGE_EDIT","metadata":"{\"id\":\"m3\",\"client-version\":\"3.2.1\"}"})";
    EXPECT_EQ(gateway.requests("POST", QStringLiteral("/api/server/message"))[0].body, edit);

    const QList<Json> queue = queueOf(kBob);
    ASSERT_EQ(queue.size(), 2);
    EXPECT_EQ(queue[0]["type"], "MESSAGE_DELETE");
    EXPECT_EQ(queue[0]["sender"], "server-1");
    // The ids arrive as the text of a JSON array inside a string, not as an array.
    EXPECT_EQ(queue[0]["content"], R"(["m1","m2"])");
    EXPECT_EQ(queue[1]["type"], "MESSAGE_EDIT");
    EXPECT_EQ(queue[1]["content"], "new text");
    // What was sent as a string is queued as an object, the same treatment the metadata of a text
    // message gets.
    EXPECT_EQ(queue[1]["metadata"], (Json { { "id", "m3" }, { "client-version", "3.2.1" } }));
}

// Follows one message all the way: the sender posts it, Bob fetches and confirms it, and the
// sender fetches the receipt and clears it in turn.
TEST_F(MessageApiTest, DeliveredMessageLeavesTheQueueAndTellsTheSender)
{
    auto bob = signIn(kBob, QStringLiteral("user-2"));
    std::optional<QList<CreateMessageResponse>> sent;
    await(MessageHttpAPI::sendTextMessage({ { kBob, textRequest("p1", "hello") } }, calls.failure(),
                                          calls.value(&sent)));
    ASSERT_TRUE(sent && sent->size() == 1);
    // This id was assigned on sending and is not the pending id p1; the fetched message and the
    // receipt are both matched against it.
    const QString id = *sent->at(0).getId();

    // From here on the API calls are made as Bob; passing nullptr below returns to the sender's
    // client.
    actAs(bob.get());
    QList<ServerMessage> received = offline();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].id, id);
    EXPECT_EQ(received[0].sender, kServerId);
    EXPECT_EQ(received[0].content, QStringLiteral("hello"));
    EXPECT_EQ(received[0].receiveStatus, MessageStatus::SENT);
    // The first list is empty and the id stands under its sender in the map. That one entry both
    // takes the message off Bob's queue and tells the sender.
    await(MessageHttpAPI::sendReceiveMessagesConfirmation({}, { { kServerId, { id } } },
                                                          calls.failure(), calls.done()));
    EXPECT_TRUE(offline().isEmpty()) << "confirmed, so no longer offline";

    actAs(nullptr);
    const QList<ServerMessage> receipts = offline();
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].type, ServerMessageType::DELIVERED);
    EXPECT_EQ(receipts[0].sender, kBob);
    // The receipt names the delivered message in its content as a JSON array of one id; the
    // receipt has an id of its own.
    EXPECT_EQ(receipts[0].content, QStringLiteral("[\"%1\"]").arg(id));
    // The receipt is acknowledged like any other server message.
    await(MessageHttpAPI::sendReadMessagesConfirmation(calls.done(), { receipts[0].id }));
    EXPECT_TRUE(offline().isEmpty());
    EXPECT_FALSE(calls.log.contains(QStringLiteral("failure:NotFoundException")));
}

// Bob's message leaves his queue in both modes; the setting decides only whether a receipt goes
// back to the sender.
TEST_F(MessageApiTest, ReadReceiptTellsTheSenderUnlessInvisible)
{
    auto bob = signIn(kBob, QStringLiteral("user-2"));
    for (const bool invisible : { false, true }) {
        SCOPED_TRACE(invisible ? "invisible" : "visible");
        settings.values.insert(QStringLiteral("invisibleMode"), invisible);
        // Placed straight into Bob's queue, again as m1 in the second pass, which works because
        // the first pass has taken the earlier one out.
        gateway.model().postMessage(kBob, { { "id", "m1" }, { "sender", "server-1" } });
        actAs(bob.get());
        await(MessageHttpAPI::sendReadMessagesConfirmation(calls.done(), {},
                                                           { { kServerId, { "m1" } } }));
        EXPECT_TRUE(queueOf(kBob).isEmpty());
        actAs(nullptr);
        const QList<Json> told = queueOf(kServerId);
        if (invisible) {
            EXPECT_TRUE(told.isEmpty());
        } else {
            ASSERT_EQ(told.size(), 1);
            EXPECT_EQ(told[0]["type"], "READ_CONFIRM");
            EXPECT_EQ(told[0]["sender"], "server-2");
            // Removes the receipt of the visible pass; left in the queue, it would make the
            // invisible pass find a message where it expects none. Its id is read from the entry
            // because the test did not choose it.
            gateway.model().removeMessages(
                kServerId, { QString::fromStdString(told[0]["id"].get<std::string>()) });
        }
    }
}

// The callbacks here return tasks that finish only after another request, so each entry is in the
// log in time only if the API awaits what its callback returns.
TEST_F(MessageApiTest, AwaitsCoroutineCallbacks)
{
    gateway.fail("GET", QStringLiteral("/api/server/message"), Fault::logical(40300));
    await(MessageHttpAPI::fetchOfflineMessages(
        [this](std::exception_ptr, QStringList) {
            // The fault was set for GET, so the PUT made by this callback goes through.
            return logAfterRequest(&calls, QStringLiteral("failure handled"));
        },
        [](QList<ServerMessage>) {}));
    await(MessageHttpAPI::sendReceiveMessagesConfirmation(
        { "m1" }, {}, {}, [this] { return logAfterRequest(&calls, QStringLiteral("confirmed")); }));
    // The order also shows that the first callback ended before the second call began.
    EXPECT_EQ(calls.log, (QStringList { "failure handled", "confirmed" }));
}

} // namespace
} // namespace vx::test
