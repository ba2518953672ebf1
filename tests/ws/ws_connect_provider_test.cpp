/*
 * Runs a WSConnectProvider against a local gateway whose hub records the frames it receives and
 * pushes frames back. A test usually connects first, then pushes frames, breaks the link or moves
 * fake time with advance(), and waits with settle() until the effect shows. It then compares
 * handler payloads, hub records, log lines and the joined list of statuses. takeStatuses() hands
 * out only what has gathered since its last call, so a test calls it before a step to drop older
 * entries. Handlers are added before the frames they should catch, and pumpFor() gives unwanted
 * events time to appear before a count is checked.
 */
#include "realtime_fixture.h"

#include "redux/reducers/contact_list_reducers.h"
#include "ws/stomp/stomp_frame.h"

#include <cmath>

namespace vx::test {
namespace {

// Wraps a payload in the envelope with "objectType" and "data" that both topics use. Tests that
// need "body" instead of "data", or broken JSON, build their bytes themselves.
QByteArray frameBody(const char *objectType, Json data)
{
    const Json body { { "objectType", objectType }, { "data", std::move(data) } };
    return QByteArray::fromStdString(body.dump());
}

// Gives nullopt when no contact has the id, so a comparison with a status fails for a missing
// contact instead of matching some default.
std::optional<OnlineStatusType> onlineOf(const AppStore &store, const QString &serverId)
{
    for (const ContactRef &contact : store.state().contactList.allContacts()) {
        if (contact->serverId == serverId)
            return contact->onlineStatus;
    }
    return std::nullopt;
}

using RealtimeConnection = RealtimeTest;

TEST_F(RealtimeConnection, ConnectsWithTheTokenInHeadersOnly)
{
    ASSERT_TRUE(connectNow());
    // The list ends with CONNECTED here, while a bare provider->connect() stops at
    // SYNCHRONIZATION, as TwoCallsShareOneAttempt shows.
    EXPECT_EQ(takeStatuses(), QStringLiteral("CONNECTING,SYNCHRONIZATION,CONNECTED"));
    EXPECT_TRUE(provider->isConnected());
    EXPECT_TRUE(provider->usesWebSocket());
    ASSERT_EQ(hub().connections().size(), 1);
    const auto &connection = hub().connections().first();
    EXPECT_EQ(connection.transport, QStringLiteral("/ws"));
    EXPECT_EQ(connection.handshakeAuthorization, client->accessToken().toUtf8());
    // URLs tend to end up in logs and proxies, so the token may appear in the handshake header and
    // the CONNECT frame but not in the request address.
    EXPECT_FALSE(connection.requestUrl.contains(client->accessToken()));
    const QList<gateway::StompFrame> connects = hub().received("CONNECT");
    ASSERT_EQ(connects.size(), 1);
    EXPECT_EQ(connects.first().header("Authorization"), client->accessToken().toUtf8());
    EXPECT_EQ(connects.first().header("heart-beat"), QByteArray("5000,5000"));
    EXPECT_FALSE(logContains(client->accessToken())) << "the token is never logged";

    // Both subscriptions carry an empty destination; the device one the program's version.
    const QList<gateway::StompFrame> subscribes = hub().received("SUBSCRIBE");
    ASSERT_EQ(subscribes.size(), 2);
    // header() returns an optional: an empty QByteArray means the header was sent without a value,
    // which differs from a header that is absent.
    EXPECT_EQ(subscribes[0].header("destination"), QByteArray(""));
    EXPECT_EQ(subscribes[0].header("subscribe-account-destination"), QByteArray(""));
    EXPECT_EQ(subscribes[1].header("destination"), QByteArray(""));
    EXPECT_EQ(subscribes[1].header("client-version"), context->version().version().toUtf8());
    EXPECT_FALSE(subscribes[1].header("hide-online-status"));
    // STOMP tells subscriptions of one connection apart by their id, so the two topics could not
    // be separated if the ids were equal.
    EXPECT_NE(subscribes[0].header("id"), subscribes[1].header("id"));

    // Connected: nothing new starts and no status changes.
    Pending<ConnectionResult> again(provider->connect());
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(again.get(), ConnectionResult::ALREADY_CONNECTED);
    EXPECT_TRUE(logContains(QStringLiteral("connect: already connected")));
    EXPECT_EQ(takeStatuses(), QString());
}

// The starter (the message processor factory) holds the connection, so the connection may not
// hold it back: the pair would never be freed.
TEST_F(RealtimeConnection, HoldsItsStarterWeakly)
{
    // The weak pointer is taken before the reset. It expires only if the fixture held the last
    // strong reference, so any strong copy kept by the connection would fail the test.
    const std::weak_ptr<FakeStarter> held = starter;
    starter.reset();
    EXPECT_TRUE(held.expired());
}

// The second call comes while the first is still pending. Both futures get the same result, and
// the single CONNECT frame proves that the second call joined the running attempt instead of
// opening its own.
TEST_F(RealtimeConnection, TwoCallsShareOneAttempt)
{
    Pending<ConnectionResult> first(provider->connect());
    Pending<ConnectionResult> second(provider->connect());
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(first.get(), ConnectionResult::SUCCESSED);
    EXPECT_EQ(second.get(), ConnectionResult::SUCCESSED);
    EXPECT_EQ(hub().received("CONNECT").size(), 1);
    EXPECT_EQ(takeStatuses(), QStringLiteral("CONNECTING,SYNCHRONIZATION"));
}

TEST_F(RealtimeConnection, InvisibleModeHidesTheOnlineStatus)
{
    // The setting has to be in place before connecting, because it travels as a header of the
    // device SUBSCRIBE frame.
    settings.values.insert(QStringLiteral("invisibleMode"), true);
    ASSERT_TRUE(connectNow());
    const QList<gateway::StompFrame> subscribes = hub().received("SUBSCRIBE");
    ASSERT_EQ(subscribes.size(), 2);
    // Only the device subscription, the second one, carries the flag, and its presence with an
    // empty value is the signal. The account subscription stays without it.
    EXPECT_FALSE(subscribes[0].header("hide-online-status"));
    EXPECT_EQ(subscribes[1].header("hide-online-status"), QByteArray(""));
}

TEST_F(RealtimeConnection, QueuedServerMessagesArriveLiveAndStayQueued)
{
    QList<ServerMessage> common;
    QList<ServerMessage> receipts;
    provider->addMessageHandler(ServerMessageType::COMMON,
                                [&](const ServerMessage &m) { common.append(m); });
    provider->addMessageHandler(ServerMessageType::DELIVERED,
                                [&](const ServerMessage &m) { receipts.append(m); });
    ASSERT_TRUE(connectNow());
    gateway.model().postMessage(kServerId,
                                Json { { "id", "m-1" },
                                       { "type", "COMMON" },
                                       { "sender", "server-2" },
                                       { "content", "encrypted" } });
    // Addressed to another server id, so it must not arrive here. If it did, common would hold two
    // entries instead of one.
    gateway.model().postMessage(QStringLiteral("server-2"), Json { { "type", "COMMON" } });
    ASSERT_TRUE(settle([&] { return !common.isEmpty(); }));
    // settle() returns at the first message, so this extra time lets a wrong second one or a stray
    // receipt arrive before the counts are checked.
    pumpFor(30ms);
    ASSERT_EQ(common.size(), 1);
    EXPECT_EQ(common.first().id, QStringLiteral("m-1"));
    EXPECT_TRUE(receipts.isEmpty());
    EXPECT_EQ(gateway.model().pendingMessages(kServerId).size(), 1)
        << "the offline queue keeps it until a receipt";
    EXPECT_FALSE(logContains(QStringLiteral("encrypted"))) << "no message content in the log";
}

TEST_F(RealtimeConnection, TopicsHandOnOnlyTheirOwnKinds)
{
    QList<ContactOnlineStatusMessage> online;
    QList<Json> typing;
    QList<ServerMessage> messages;
    provider->addObjectHanlder(ObjectType::CONTACT_STATUS,
                               [&](const WSConnectProvider::ObjectPayload &payload) {
                                   online.append(std::get<ContactOnlineStatusMessage>(payload));
                               });
    provider->addObjectHanlder(ObjectType::TYPING_SIGNAL,
                               [&](const WSConnectProvider::ObjectPayload &payload) {
                                   typing.append(std::get<Json>(payload));
                               });
    provider->addMessageHandler(ServerMessageType::COMMON,
                                [&](const ServerMessage &m) { messages.append(m); });
    ASSERT_TRUE(connectNow());

    const Json status { { "senderId", "server-2" }, { "status", "ONLINE" } };
    const Json message { { "id", "m-9" },
                         { "receiver", "server-1" },
                         { "type", "COMMON" },
                         { "createDate", 1700000000000 },
                         { "metadata", Json::object() } };
    // A MESSAGE on the user topic and a status on the device topic are ignored; a binary body
    // on the user topic is read byte by byte; a body that is no JSON reaches nobody.
    hub().pushToUser(kServerId, frameBody("MESSAGE", message));
    // If this were handed on, online would hold two entries, because the same status also comes
    // over the user topic below.
    hub().pushToDevice(kServerId, frameBody("CONTACT_STATUS", status));
    hub().pushToUser(kServerId, "not json");
    // The status member is missing, so the payload cannot become a ContactOnlineStatusMessage and
    // the handler is not called.
    hub().pushToUser(kServerId, frameBody("CONTACT_STATUS", Json { { "senderId", "x" } }));
    // The last argument sends the body as a binary one. It is the only well-formed status on the
    // user topic, so the single entry in online comes from here.
    hub().pushToUser(kServerId, frameBody("CONTACT_STATUS", status), true);
    hub().pushToUser(kServerId,
                     frameBody("TYPING_SIGNAL", Json { { "chatId", "c" }, { "senderId", "s" } }));
    // On the device topic a document that is no object or a message that is no object reach
    // nobody; the message may come under "body" as under "data".
    hub().pushToDevice(kServerId, "[1]");
    hub().pushToDevice(kServerId, frameBody("MESSAGE", "text"));
    Json underBody = message;
    // A separate id tells the message under "body" from the one under "data", and shows that they
    // arrive in the order they were pushed.
    underBody["id"] = "m-10";
    hub().pushToDevice(kServerId,
                       QByteArray::fromStdString(
                           Json { { "objectType", "MESSAGE" }, { "body", underBody } }.dump()));
    hub().pushToDevice(kServerId, frameBody("MESSAGE", message));
    // Both expected messages are pushed after the malformed ones, so by the time they arrive the
    // earlier device frames have been dealt with.
    ASSERT_TRUE(settle([&] { return messages.size() >= 2; }));
    pumpFor(30ms);
    ASSERT_EQ(online.size(), 1);
    EXPECT_EQ(online.first().senderId, QStringLiteral("server-2"));
    EXPECT_EQ(online.first().status, OnlineStatusType::ONLINE);
    ASSERT_EQ(typing.size(), 1);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(typing.first(), (Json { { "chatId", "c" }, { "senderId", "s" } }));
    // The MESSAGE on the user topic had the id m-9 as well, so handing it on would have made
    // three.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].id, QStringLiteral("m-10"));
    EXPECT_EQ(messages[1].id, QStringLiteral("m-9"));
    EXPECT_TRUE(provider->isConnected()) << "unreadable bodies do not end the session";
}

// Device frames read alike whether the fast reading takes them or leaves them to the full one
// (lone surrogates, negative zeros, nesting over the limit).
TEST_F(RealtimeConnection, DeviceFramesReadAlikeWhicheverReaderTakesThem)
{
    // Keyed by message id, since the frames that should be dropped leave gaps and a position in a
    // list would not name the case.
    QHash<QString, ServerMessage> messages;
    provider->addMessageHandler(ServerMessageType::COMMON,
                                [&](const ServerMessage &m) { messages.insert(m.id, m); });
    ASSERT_TRUE(connectNow());

    struct Case
    {
        // Shown by SCOPED_TRACE, so a failure inside the loop names its case.
        const char *name;
        // The frame with %1 for the message's members (its id, receiver, type and date).
        std::string frame;
        // None: nothing arrives.
        std::optional<QString> content;
    };
    // 130 nested arrays. Together with the frame, "data" and "metadata" objects around them the
    // document is 133 levels deep.
    const std::string deep = std::string(130, '[') + std::string(130, ']');
    const Case cases[] = {
        { "plain", R"({"objectType":"MESSAGE","data":{%1,"content":"abc"}})",
          QStringLiteral("abc") },
        { "a lone surrogate", R"({"objectType":"MESSAGE","data":{%1,"content":"a\ud83d"}})",
          QStringLiteral("a\uFFFD") },
        { "a negative zero", R"({"objectType":"MESSAGE","data":{%1,"metadata":{"z":-0.0}}})",
          QString() },
        { "body before data",
          R"({"objectType":"MESSAGE","body":{%1,"content":"b"},"data":{"content":"d"}})",
          QStringLiteral("b") },
        { "data for a null body",
          R"({"objectType":"MESSAGE","body":null,"data":{%1,"content":"d"}})",
          QStringLiteral("d") },
        { "a repeated member",
          R"({"objectType":"MESSAGE","data":{%1,"content":"x","content":"y"}})",
          QStringLiteral("y") },
        { "a dotted kind", R"({"objectType":"ObjectType.MESSAGE","data":{%1,"content":"k"}})",
          QStringLiteral("k") },
        { "another kind", R"({"objectType":"CONTACT_STATUS","data":{%1}})", std::nullopt },
        { "an unknown kind", R"({"objectType":"NOPE","data":{%1}})", std::nullopt },
        { "no kind", R"({"data":{%1}})", std::nullopt },
        { "nesting over the limit",
          R"({"objectType":"MESSAGE","data":{%1,"metadata":{"a":)" + deep + "}}}", std::nullopt },
        { "a date that is no integer", R"({"objectType":"MESSAGE","data":{%1,"userTime":1.5}})",
          std::nullopt },
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // The inner arg() puts the case number into the id, and the result then replaces %1 in the
        // frame. For i = 3 the message carries "id":"m3".
        const QString members
            = QStringLiteral(
                  R"("id":"m%1","receiver":"server-1","type":"COMMON","createDate":1700000000000)")
                  .arg(i);
        hub().pushToDevice(kServerId, QString::fromStdString(cases[i].frame).arg(members).toUtf8());
    }
    // A closing marker. Dropped frames give no event to wait for, so the test relies on frames
    // being handled in the order pushed: once "end" is here, a missing id means that its frame was
    // dropped.
    hub().pushToDevice(kServerId,
                       frameBody("MESSAGE",
                                 Json { { "id", "end" },
                                        { "receiver", "server-1" },
                                        { "type", "COMMON" },
                                        { "createDate", 1700000000000 } }));
    ASSERT_TRUE(settle([&] { return messages.contains(QStringLiteral("end")); }));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto found = messages.constFind(QStringLiteral("m%1").arg(i));
        // Checks both directions: an expected message must have arrived and an unwanted one must
        // not. It asserts because the lines below dereference both the iterator and the expected
        // content.
        ASSERT_EQ(found != messages.constEnd(), cases[i].content.has_value());
        if (found == messages.constEnd())
            continue;
        // A message without content compares as an empty string, which is what the negative zero
        // case expects, as it carries only metadata.
        EXPECT_EQ(found->content.value_or(QString()), *cases[i].content);
        EXPECT_EQ(found->createDate.toMSecsSinceEpoch(), 1700000000000);
    }
    // m2 is the negative zero case, third in the table, so adding a case before it means changing
    // this id. A missing "z" gives a null Json, which fails the float check.
    const Json zero = messages.value(QStringLiteral("m2")).metadata.value("z", Json());
    // -0.0 compares equal to 0.0, so only the sign bit shows whether the reader kept the sign. The
    // type check catches a reader that turned the value into an integer.
    EXPECT_TRUE(zero.is_number_float() && std::signbit(zero.get<double>())) << zero.dump();
    EXPECT_TRUE(provider->isConnected());
}

// User frames read alike whether the fast reading takes them or leaves them to the full one.
TEST_F(RealtimeConnection, UserFramesReadAlikeWhicheverReaderTakesThem)
{
    QList<Json> typing;
    provider->addObjectHanlder(ObjectType::TYPING_SIGNAL,
                               [&](const WSConnectProvider::ObjectPayload &payload) {
                                   typing.append(std::get<Json>(payload));
                               });
    ASSERT_TRUE(connectNow());

    struct Case
    {
        // Shown by SCOPED_TRACE when a check of this case fails.
        const char *name;
        // The frame with %1 for the signal's own number.
        std::string frame;
        // None: nothing arrives.
        std::optional<Json> data;
    };
    // Inside the frame and "data" objects this makes 132 levels.
    const std::string deep = std::string(130, '[') + std::string(130, ']');
    // The expected data leaves out "n", which the checking loop adds from the position. The bytes
    // EF BF BD are U+FFFD in UTF-8. In the text case "data" is a string that itself holds JSON,
    // and the handler must receive the parsed object.
    const Case cases[] = {
        { "plain", R"({"objectType":"TYPING_SIGNAL","data":{"n":%1,"chatId":"c"}})",
          Json { { "chatId", "c" } } },
        { "a lone surrogate",
          R"({"objectType":"TYPING_SIGNAL","data":{"n":%1,"chatId":"a\ud83d"}})",
          Json { { "chatId", "a\xEF\xBF\xBD" } } },
        { "a negative zero", R"({"objectType":"TYPING_SIGNAL","data":{"n":%1,"z":-0.0}})",
          Json { { "z", -0.0 } } },
        { "body before data",
          R"({"objectType":"TYPING_SIGNAL","body":{"n":%1,"chatId":"b"},"data":{"chatId":"d"}})",
          Json { { "chatId", "b" } } },
        { "data as text", R"({"objectType":"TYPING_SIGNAL","data":"{\"n\":%1,\"chatId\":\"t\"}"})",
          Json { { "chatId", "t" } } },
        { "an unknown kind", R"({"objectType":"NOPE","data":{"n":%1}})", std::nullopt },
        { "nesting over the limit",
          R"({"objectType":"TYPING_SIGNAL","data":{"n":%1,"a":)" + deep + "}}", std::nullopt },
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        hub().pushToUser(kServerId, QString::fromStdString(cases[i].frame).arg(i).toUtf8());
    // The closing marker for this test. Its -1 cannot clash with a case number, since those start
    // at 0.
    hub().pushToUser(kServerId, frameBody("TYPING_SIGNAL", Json { { "n", -1 } }));
    ASSERT_TRUE(settle([&] { return !typing.isEmpty() && typing.last().value("n", 0) == -1; }));
    // Typing signals carry no id, so "n" links each received payload to the case that sent it.
    QHash<int, Json> byNumber;
    for (const Json &data : typing)
        byNumber.insert(data.value("n", 0), data);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_EQ(byNumber.contains(i), cases[i].data.has_value());
        if (!cases[i].data)
            continue;
        Json expected = *cases[i].data;
        expected["n"] = i;
        const Json got = byNumber.value(i);
        // Equal sizes together with the key by key comparison below mean that nothing was lost and
        // nothing was added.
        EXPECT_EQ(got.size(), expected.size()) << got.dump();
        for (const auto &[key, value] : expected.items())
            EXPECT_EQ(got.value(key, Json()), value) << key;
    }
    // Number 2 is the negative zero case. The comparison above would also accept 0.0, so the sign
    // needs its own check.
    const Json zero = byNumber.value(2).value("z", Json());
    EXPECT_TRUE(zero.is_number_float() && std::signbit(zero.get<double>())) << zero.dump();
    EXPECT_TRUE(provider->isConnected());
}

// Each way the connection breaks after it was up: DISCONNECTED, the person contacts offline,
// and a new start at once that connects again.
TEST_F(RealtimeConnection, LostConnectionsRestartAtOnce)
{
    struct Case
    {
        const char *name;
        std::function<void(gateway::RealtimeHub &)> breakIt;
        // Fake time the break needs to be noticed.
        std::chrono::milliseconds noticedAfter;
    };
    // The heart-beat case needs 11 s: two of the 5 s intervals named in the CONNECT header, and
    // one second more. The other two breaks are noticed without moving the clock.
    const std::vector<Case> cases {
        { "socket dropped", [](gateway::RealtimeHub &hub) { hub.dropAll(); }, 0ms },
        { "heart-beats stop", [](gateway::RealtimeHub &hub) { hub.stallSessions(); }, 11s },
        { "an ERROR frame",
          [](gateway::RealtimeHub &hub) { hub.sendError(QStringLiteral("Boom")); }, 0ms },
    };
    // A person and a group, both online, so that the loop can show that a break sets only the
    // person to OFFLINE.
    addContact(QStringLiteral("p-1"), ContactType::PERSON, OnlineStatusType::ONLINE);
    addContact(QStringLiteral("g-1"), ContactType::GROUP, OnlineStatusType::ONLINE);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(connectNow());
        // The previous case left p-1 offline. Without setting it back to ONLINE, the OFFLINE check
        // would pass in later rounds even if the break changed nothing.
        store->dispatch(UpdateContactListOnlineStatusReducer(
            { .statuses
              = { { QStringLiteral("p-1"), StatusDO { .status = OnlineStatusType::ONLINE } } } }));
        // Drops the statuses from connecting, so that the list compared below starts at the break.
        takeStatuses();
        // Taken before the break, because the restart may follow at once.
        const int starts = starter->starts;
        c.breakIt(hub());
        advance(c.noticedAfter);
        ASSERT_TRUE(settle([&] { return starter->starts > starts; }));
        EXPECT_EQ(onlineOf(*store, QStringLiteral("p-1")), OnlineStatusType::OFFLINE);
        EXPECT_EQ(onlineOf(*store, QStringLiteral("g-1")), OnlineStatusType::ONLINE);
        ASSERT_TRUE(waitForStatus(ConnectionStatus::CONNECTED));
        EXPECT_EQ(takeStatuses(),
                  QStringLiteral("DISCONNECTED,CONNECTING,SYNCHRONIZATION,CONNECTED"));
        EXPECT_TRUE(provider->usesWebSocket());
    }
    EXPECT_TRUE(logContains(QStringLiteral("WS error: Boom")));
    EXPECT_TRUE(logContains(QStringLiteral("No heart-beat from the server")));
}

TEST_F(RealtimeConnection, HeartBeatsGoBothWays)
{
    ASSERT_TRUE(connectNow());
    takeStatuses();
    const int heard = hub().heartbeatsReceived();
    const int sent = hub().heartbeatsSent();
    advance(30s);
    // At one beat per 5 s, 30 s hold six. Asking for five leaves room for one that falls on the
    // edge.
    EXPECT_GE(hub().heartbeatsReceived() - heard, 5);
    EXPECT_GE(hub().heartbeatsSent() - sent, 5);
    EXPECT_TRUE(provider->isConnected()) << "beats from the server keep the session";
    EXPECT_EQ(takeStatuses(), QString());
}

TEST_F(RealtimeConnection, CompromisedTokenIsRefreshedBeforeTheReconnect)
{
    ASSERT_TRUE(connectNow());
    const QString oldToken = client->accessToken();
    takeStatuses();
    const int refreshes = gateway.count("POST", QStringLiteral("/api/auth/refresh"));
    hub().sendError(QStringLiteral("Token has been compromised"));
    // Waits for the second CONNECT first. Right after the error the status may still read
    // CONNECTED from the old session, and waiting for that status alone could end too early.
    ASSERT_TRUE(settle([&] { return hub().received("CONNECT").size() == 2; }));
    ASSERT_TRUE(waitForStatus(ConnectionStatus::CONNECTED));
    // Exactly one refresh: the reconnect must not reuse the old token, nor ask for a new one
    // twice.
    EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/auth/refresh")), refreshes + 1);
    EXPECT_NE(client->accessToken(), oldToken);
    const QList<gateway::StompFrame> connects = hub().received("CONNECT");
    ASSERT_EQ(connects.size(), 2);
    EXPECT_EQ(connects.last().header("Authorization"), client->accessToken().toUtf8());
    EXPECT_EQ(takeStatuses(), QStringLiteral("DISCONNECTED,CONNECTING,SYNCHRONIZATION,CONNECTED"));
}

// Four closed sockets in one attempt change the transport, rest 3 s and start again; SockJS
// then carries the session, and four closes of it change back.
TEST_F(RealtimeConnection, SwitchesToSockJsAndBack)
{
    // Only the WebSocket path is closed, so SockJS can still get through after the switch.
    hub().setWebSocketPathClosed(true);
    starter->startCommunication();
    // Each round waits for one more closed socket and then passes the 1 s before the next try. The
    // third round's second brings the fourth socket, which makes the provider switch.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(settle([&] { return hub().connections().size() == i + 1; }));
        pumpFor(20ms);
        advance(1s);
    }
    ASSERT_TRUE(settle([&] { return logContains(QStringLiteral("Switch client to SockJs")); }));
    EXPECT_EQ(hub().connections().size(), 4);
    EXPECT_FALSE(provider->usesWebSocket());
    ASSERT_TRUE(waitForStatus(ConnectionStatus::DISCONNECTED));
    const int starts = starter->starts;
    // 2.9 s stay just short of the 3 s rest, and the next 0.2 s pass it, so the start must fall
    // between the two checks.
    advance(2900ms, 100ms);
    EXPECT_EQ(starter->starts, starts) << "the restart waits 3 s";
    advance(200ms, 100ms);
    EXPECT_EQ(starter->starts, starts + 1);
    ASSERT_TRUE(waitForStatus(ConnectionStatus::CONNECTED));
    EXPECT_EQ(hub().connections().last().transport, QStringLiteral("/sock"));
    EXPECT_EQ(hub().connections().last().handshakeAuthorization, client->accessToken().toUtf8());

    // Pushes and typing travel inside SockJS frames too.
    QList<ServerMessage> common;
    provider->addMessageHandler(ServerMessageType::COMMON,
                                [&](const ServerMessage &m) { common.append(m); });
    gateway.model().postMessage(kServerId, Json { { "type", "COMMON" } });
    ASSERT_TRUE(settle([&] { return !common.isEmpty(); }));
    advance(30s);
    EXPECT_TRUE(provider->isConnected());
    EXPECT_GE(hub().heartbeatsReceived(), 5);

    // Now SockJS fails four times in an attempt: back to the WebSocket, which works again.
    hub().setWebSocketPathClosed(false);
    // Refusing the authorization makes the SockJS tries fail while the WebSocket path is already
    // open again for the time after the switch.
    hub().setRefuseAuthorization(true);
    takeStatuses();
    hub().dropAll();
    ASSERT_TRUE(settle([&] { return status() == ConnectionStatus::CONNECTING; }));
    // At most four tries of 1 s each. The loop ends early once the transport has changed, so that
    // it does not use up the rest that follows.
    for (int i = 0; i < 4 && provider->usesWebSocket() == false; ++i) {
        pumpFor(30ms);
        advance(1s);
    }
    ASSERT_TRUE(settle([&] { return logContains(QStringLiteral("Switch client to WS")); }));
    EXPECT_TRUE(provider->usesWebSocket());
    // Lifted before the 3 s have passed, so that the first attempt back on the WebSocket is
    // accepted.
    hub().setRefuseAuthorization(false);
    advance(3s, 100ms);
    ASSERT_TRUE(waitForStatus(ConnectionStatus::CONNECTED));
    EXPECT_EQ(hub().connections().last().transport, QStringLiteral("/ws"));
}

TEST_F(RealtimeConnection, AnAttemptThatHangsEndsAfterFiveSecondsAndSwitches)
{
    hub().setStalled(true);
    // The starter still counts its starts but opens no connection, so the statuses end at
    // DISCONNECTED and the restart shows only in the count.
    starter->connects = false;
    Pending<ConnectionResult> attempt(provider->connect());
    ASSERT_TRUE(settle([&] { return hub().connections().size() == 1; }));
    // Checks at 4.9 s and 5.1 s enclose the 5 s limit.
    advance(4900ms, 100ms);
    EXPECT_FALSE(attempt.done());
    advance(200ms, 100ms);
    ASSERT_TRUE(attempt.wait());
    EXPECT_EQ(attempt.get(), ConnectionResult::FAILED);
    EXPECT_TRUE(logContains(QStringLiteral("onTimeout connector future")));
    // A single hang is enough to switch, whereas closed sockets need four in one attempt.
    EXPECT_FALSE(provider->usesWebSocket()) << "a hang counts against the transport";
    EXPECT_EQ(takeStatuses(), QStringLiteral("CONNECTING,DISCONNECTED"));
    EXPECT_TRUE(settle([&] { return starter->starts == 1; })) << "and starts again at once";
}

// The program's end: a hanging attempt ends at once as FAILED, and nothing connects or starts
// again afterwards.
TEST_F(RealtimeConnection, ClosingEndsTheAttemptAndStartsNoOther)
{
    hub().setStalled(true);
    starter->connects = false;
    Pending<ConnectionResult> attempt(provider->connect());
    ASSERT_TRUE(settle([&] { return hub().connections().size() == 1; }));
    // Called while the attempt hangs. The clock is not moved, so the FAILED result comes from
    // closing and not from the 5 s limit.
    provider->closeWaits();
    ASSERT_TRUE(attempt.wait());
    EXPECT_EQ(attempt.get(), ConnectionResult::FAILED);
    Pending<ConnectionResult> later(provider->connect());
    ASSERT_TRUE(later.wait());
    EXPECT_EQ(later.get(), ConnectionResult::FAILED);
    provider->retryAfterFailedAuthorization(false);
    // Longer than the longest retry delay, 60 s plus 20 %, which is 72 s, so a retry that was
    // still scheduled would show up in starts.
    advance(120s, 5s);
    EXPECT_EQ(starter->starts, 0);
    // Still only the socket of the first attempt: the later connect() failed without opening
    // another.
    EXPECT_EQ(hub().connections().size(), 1);
    EXPECT_FALSE(provider->isConnected());
}

TEST_F(RealtimeConnection, FailedAuthorizationRetriesWithGrowingJitteredDelays)
{
    starter->connects = false;
    // Each delay lies within ±20 % of 1, 2, 4 … 60 s.
    const std::vector<std::chrono::milliseconds> nominal { 1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s };
    for (const auto delay : nominal) {
        const int starts = starter->starts;
        provider->retryAfterFailedAuthorization(false);
        // One percent of the delay, so the clock moves finely enough for short delays and without
        // too many steps for long ones.
        const std::chrono::milliseconds step(delay.count() / 100);
        // 79 % lies just below the earliest start at 80 %, and the 42 % added below reach 121 %,
        // just past the latest at 120 %. For 1 s nothing may start by 790 ms, and one start must
        // have come by 1210 ms.
        advance(std::chrono::milliseconds(delay.count() * 79 / 100), step);
        EXPECT_EQ(starter->starts, starts) << delay.count();
        advance(std::chrono::milliseconds(delay.count() * 42 / 100), step);
        EXPECT_EQ(starter->starts, starts + 1) << delay.count();
    }
    // Refused credentials: no retry at all.
    const int starts = starter->starts;
    provider->retryAfterFailedAuthorization(true);
    // Again longer than the 72 s that a jittered delay can reach, so silence means that no retry
    // was scheduled.
    advance(120s, 5s);
    EXPECT_EQ(starter->starts, starts);
}

TEST_F(RealtimeConnection, TypingSignalsAreThrottledPerRecipientSet)
{
    // A second client on the same gateway, which shows what a recipient gets and not only what was
    // sent.
    Peer b = makePeer(QStringLiteral("server-2"), QStringLiteral("user-2"));
    QList<Json> typingAtB;
    b.provider->addObjectHanlder(ObjectType::TYPING_SIGNAL,
                                 [&](const WSConnectProvider::ObjectPayload &payload) {
                                     typingAtB.append(std::get<Json>(payload));
                                 });
    b.starter->startCommunication();
    // B must be connected before the first signal goes out, or there would be no session to
    // receive it.
    ASSERT_TRUE(settle(
        [&] { return b.store->state().common.connectionStatus == ConnectionStatus::CONNECTED; }));

    ContactState person;
    person.serverId = QStringLiteral("server-2");
    person.type = ContactType::PERSON;
    ContactState group;
    group.serverId = QStringLiteral("group-1");
    group.type = ContactType::GROUP;
    // The own id, server-1, is among the members, so the group has two recipients: server-2 and
    // server-3.
    group = group.withInfo(Json { { "members", { "server-1", "server-2", "server-3" } } });

    // Disconnected: nothing goes out.
    provider->sendTypingSignal(person);
    ASSERT_TRUE(connectNow());
    pumpFor(30ms);
    // The signal sent before connecting was dropped, not kept for later.
    EXPECT_TRUE(hub().received("SEND").isEmpty());
    // The first signal opens a window of 5 s; another to the same recipients inside it is
    // dropped.
    provider->sendTypingSignal(person);
    provider->sendTypingSignal(person);
    ASSERT_TRUE(settle([&] { return typingAtB.size() == 1; }));
    // In a personal chat the recipient knows the chat by the sender's id, so chatId equals
    // senderId. For a group, below, it is the group's id.
    EXPECT_EQ(typingAtB.first(), (Json { { "chatId", "server-1" }, { "senderId", "server-1" } }));
    // A new member set forces a send inside the window: one frame per member but the own one.
    provider->sendTypingSignal(group);
    // One frame for the person and two for the group make three.
    ASSERT_TRUE(settle([&] { return hub().received("SEND").size() == 3; }));
    ASSERT_TRUE(settle([&] { return typingAtB.size() == 2; }));
    EXPECT_EQ(typingAtB.last(), (Json { { "chatId", "group-1" }, { "senderId", "server-1" } }));
    provider->sendTypingSignal(group);
    pumpFor(50ms);
    EXPECT_EQ(hub().received("SEND").size(), 3);
    // After the window the same set sends again.
    advance(5s);
    provider->sendTypingSignal(group);
    // Two more for the group's recipients make five.
    ASSERT_TRUE(settle([&] { return hub().received("SEND").size() == 5; }));
    const QList<gateway::StompFrame> sends = hub().received("SEND");
    QStringList destinations;
    for (const gateway::StompFrame &send : sends) {
        EXPECT_EQ(send.header("typing-signal"), QByteArray(""));
        EXPECT_EQ(send.header("content-type"), QByteArray("text/plain"));
        destinations << QString::fromUtf8(send.header("destination").value_or(QByteArray()));
    }
    // Sorted because the order of the frames within a group is not part of the check. server-2
    // appears three times, once for the person and twice for the group, and server-3 twice.
    destinations.sort();
    EXPECT_EQ(destinations,
              (QStringList { QStringLiteral("/topic/server-2"), QStringLiteral("/topic/server-2"),
                             QStringLiteral("/topic/server-2"), QStringLiteral("/topic/server-3"),
                             QStringLiteral("/topic/server-3") }));
    // Other kinds of chat send nothing.
    ContactState invite;
    invite.serverId = QStringLiteral("server-4");
    invite.type = ContactType::INVITE_SENT;
    // Lets the window of the last signal run out, so that the unchanged count is due to the
    // contact's type and not to throttling.
    advance(5s);
    provider->sendTypingSignal(invite);
    pumpFor(50ms);
    EXPECT_EQ(hub().received("SEND").size(), 5);
}

} // namespace
} // namespace vx::test
