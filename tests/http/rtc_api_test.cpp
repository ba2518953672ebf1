// RTCHttpApi against the gateway's call manager: calls between accounts, the signals the others
// get as server messages, and the callbacks of every outcome.
#include "api_fixture.h"
#include "sample_accounts.h"

#include "http/base/update_dialogs.h"
#include "http/rtc_http_api.h"

namespace vx::test {
namespace {

// The account in use when no other client is chosen: as() returns null for it, and actAs(nullptr)
// switches back to it.
const QString kAlice = QStringLiteral("server-1");

// A short session description with a single audio section. The acceptance sends the same text, as
// these tests check how descriptions are carried and not what they negotiate.
const QString kOffer = QStringLiteral("v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
                                      "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\n");

RtcSessionDescription offer()
{
    return RtcSessionDescription { kOffer, QStringLiteral("offer") };
}

// Builds the request that start() sends. Tests build it a second time to compare its JSON with the
// body the gateway received, so the values in it must stay fixed. Without a chat id the handshake
// must carry none either.
StartCallRequest callTo(QStringList receivers, CallType type = CallType::AUDIO,
                        std::optional<QString> chatId = std::nullopt)
{
    StartCallRequest request;
    request.description = offer();
    request.receivers = std::move(receivers);
    request.callType = type;
    request.chatId = std::move(chatId);
    request.clientVersion = QStringLiteral("3.2.1");
    return request;
}

// The version is the same as in callTo(), and the fields are given by position, so their order
// must follow the request type.
AcceptCallRequest acceptance()
{
    return AcceptCallRequest { kOffer, QStringLiteral("offer"), QStringLiteral("3.2.1") };
}

// A callback's own request.
QCoro::Task<> requestFromCallback(QString path, QStringList *order)
{
    *order << QStringLiteral("notFound");
    // `path` is taken by value, so the coroutine owns it across this suspension; `order` is only a
    // pointer and must outlive the task. If the request throws, the line after it does not run and
    // "callback done" is missing from the order.
    co_await httpClient()->processAuthenticatedRequest<void>(HttpRequestType::GET, path);
    *order << QStringLiteral("callback done");
}

// Counts how often the function dialog is asked for and finishes at once, so the operation that
// opens it is not held up waiting for a user.
class FunctionDialogs : public UpdateRequiredDialogs
{
public:
    QCoro::Task<> showNotAvailableFeatureDialog() override { co_return; }
    QCoro::Task<> showNotAvailableFunctionDialog() override
    {
        ++function;
        co_return;
    }
    int function = 0;
};

// Three signed-in accounts on one gateway. The helpers below switch to an account, wait for the
// operation to end and switch back, so the code between two helper calls acts as Alice.
class RtcApiTest : public ApiTest
{
protected:
    void SetUp() override
    {
        // Must come first: the lines after it use the gateway and sign accounts in.
        ApiTest::SetUp();
        // Aliases live in the gateway's model and come back in the room's alias map, which the
        // two-person call test reads for Bob.
        gateway.model().account(kAlice)->alias = QStringLiteral("Alice");
        bob = signIn(kBob, QStringLiteral("user-2"));
        carol = signIn(kCarol, QStringLiteral("user-3"));
        gateway.model().account(kBob)->alias = QStringLiteral("Bob");
    }

    // Gives the client to act as. Null stands for the fixture's own client, which is Alice's; an
    // unknown id gives null too and would therefore act as Alice without a warning.
    BaseHttpClient *as(const QString &serverId)
    {
        if (serverId == kBob)
            return bob.get();
        if (serverId == kCarol)
            return carol.get();
        return nullptr;
    }

    // The account `from` calls `to`; the answer, or none when it failed.
    std::optional<StartCallResponse> start(const QString &from, QStringList to,
                                           CallType type = CallType::AUDIO)
    {
        // The switch has to last until await() returns, since the whole operation must run as
        // `from`.
        actAs(as(from));
        std::optional<StartCallResponse> answer;
        // Each outcome leaves its own mark in calls.log: "success", "failure:" with the class of
        // the exception, "remoteUpdate" or "locked". Only success fills `answer`, so an empty
        // result together with the log tells how the call failed.
        await(RTCHttpApi::startCall(calls.failure(), calls.value(&answer),
                                    { .onRemoteUpdate = calls.event(QStringLiteral("remoteUpdate")),
                                      .onLocked = calls.event(QStringLiteral("locked")) },
                                    callTo(std::move(to), type)));
        actAs(nullptr);
        return answer;
    }

    // Accepts the call that is ringing for `who`. The request names no call; the gateway finds it
    // by the account that asks.
    std::optional<RtcSessionDescription> accept(const QString &who)
    {
        actAs(as(who));
        std::optional<RtcSessionDescription> answer;
        await(RTCHttpApi::acceptCall(calls.failure(), calls.value(&answer), acceptance()));
        actAs(nullptr);
        return answer;
    }

    // Empty when the account has no call, with "notFound" in the log. A state that was found logs
    // "success", so tests clear the log before they compare it exactly.
    std::optional<ServerCallState> state(const QString &who)
    {
        actAs(as(who));
        std::optional<ServerCallState> found;
        await(RTCHttpApi::getCallState(calls.failure(), calls.value(&found),
                                       { .onNotFound = calls.event(QStringLiteral("notFound")) }));
        actAs(nullptr);
        return found;
    }

    // One request for two meanings: it declines a call that is still ringing and ends one that was
    // joined.
    void hangup(const QString &who)
    {
        actAs(as(who));
        await(RTCHttpApi::hangup(calls.failure(),
                                 { .onNotFound = calls.event(QStringLiteral("notFound")) }));
        actAs(nullptr);
    }

    // A message without the field gives an empty string instead of throwing, so a missing sender
    // shows up as a failed comparison.
    static QString senderOf(const Json &message)
    {
        return QString::fromStdString(message.value("sender", std::string()));
    }
    // The content is text. For the handshake and the member signals that text is JSON again and
    // needs a second parse.
    static QString contentOf(const Json &message)
    {
        return QString::fromStdString(message.value("content", std::string()));
    }

    // These own the clients. actAs() is given the raw pointers, so they must stay alive while a
    // helper runs.
    std::unique_ptr<BaseHttpClient> bob;
    std::unique_ptr<BaseHttpClient> carol;
};

// Follows one call from dialling to its end, checking at each step the answer to the one who acts
// and the signals the other one gets.
TEST_F(RtcApiTest, CallBetweenTwoAccounts)
{
    const auto started = start(kAlice, { kBob }, CallType::VIDEO);
    ASSERT_TRUE(started) << calls.log.join(QLatin1Char(',')).toStdString();
    // Dialled and compatible receivers are separate lists. Here both hold Bob;
    // AddMembersSplitsTheAnswer covers the cases where they differ.
    EXPECT_EQ(started->dialedReceivers, QStringList { kBob });
    EXPECT_EQ(started->compatibleReceivers, QStringList { kBob });
    EXPECT_EQ(started->description.type, QStringLiteral("answer"));
    EXPECT_FALSE(started->description.sdp.value_or(QString()).isEmpty());

    // Bob's client learns of the call from a handshake sent by Alice.
    const auto handshakes = queued(kBob, "RTC_HANDSHAKE");
    // The size is asserted before the first element is read, so a missing signal ends the test
    // instead of reading past the list.
    ASSERT_EQ(handshakes.size(), 1);
    EXPECT_EQ(senderOf(handshakes[0]), kAlice);
    const auto data = json::fromText<HandshakeData>(contentOf(handshakes[0]));
    // The caller is a member too and comes first, before those who are called.
    EXPECT_EQ(data.members, (QStringList { kAlice, kBob }));
    EXPECT_EQ(data.callType, CallType::VIDEO);
    EXPECT_FALSE(data.chatId);

    const auto ringing = state(kBob);
    ASSERT_TRUE(ringing);
    EXPECT_EQ(ringing->state, SessionState::handshake);
    EXPECT_EQ(ringing->caller, kAlice);
    // Until he accepts, Bob is listed as being dialled.
    EXPECT_EQ(ringing->room.dial, QStringList { kBob });
    EXPECT_EQ(ringing->timeRemaining, 55);

    const auto joined = accept(kBob);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->type, QStringLiteral("answer"));
    const auto accepted = queued(kAlice, "RTC_ACCEPT");
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(senderOf(accepted[0]), kBob);
    // The media server offers Alice the new member's stream; she answers it.
    const auto offers = queued(kAlice, "RTC_OFFER");
    ASSERT_EQ(offers.size(), 1);
    EXPECT_TRUE(contentOf(offers[0]).contains(kBob));
    // Gets no success callback: had the gateway refused the answer, the only trace would be a
    // "failure:" entry in the log.
    await(RTCHttpApi::sendAnswer(
        RtcSessionDescription { QStringLiteral("v=0"), QStringLiteral("answer") },
        calls.failure()));

    // Both must see the same room. The dial list is now empty, as accepting has moved Bob from
    // there to the active members.
    for (const QString &who : { kAlice, kBob }) {
        const auto room = state(who);
        ASSERT_TRUE(room) << who.toStdString();
        EXPECT_EQ(room->state, SessionState::inRoom);
        EXPECT_EQ(room->room.admin, kAlice);
        EXPECT_EQ(room->room.callType, CallType::VIDEO);
        EXPECT_EQ(room->room.active, (QStringList { kAlice, kBob }));
        EXPECT_TRUE(room->room.dial.isEmpty());
        EXPECT_EQ(room->allMembers(), (QStringList { kAlice, kBob }));
        EXPECT_EQ(room->room.aliases.value(kBob), QStringLiteral("Bob"));
        // Alice started the call, so for her no caller is given; Bob sees her as the caller.
        EXPECT_EQ(room->caller, who == kAlice ? std::nullopt : std::optional(kAlice));
    }

    hangup(kAlice);
    const auto ended = queued(kBob, "RTC_END_CALL");
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(senderOf(ended[0]), kAlice);
    // Drops the "success" entries of the steps so far, so that the log holds only the two lookups
    // that follow.
    calls.clear();
    EXPECT_FALSE(state(kBob));
    EXPECT_FALSE(state(kAlice));
    EXPECT_EQ(calls.log, (QStringList { "notFound", "notFound" })) << "the call is gone for both";
}

TEST_F(RtcApiTest, DecliningEndsATwoPersonCall)
{
    ASSERT_TRUE(start(kAlice, { kBob }));
    // Bob has not accepted, so his hangup is a refusal: Alice gets RTC_REJECT and not only the end
    // of the call.
    hangup(kBob);
    const auto rejected = queued(kAlice, "RTC_REJECT");
    ASSERT_EQ(rejected.size(), 1);
    EXPECT_EQ(senderOf(rejected[0]), kBob);
    // With Bob gone nobody is left to talk to, so the call itself ends as well.
    EXPECT_EQ(queued(kAlice, "RTC_END_CALL").size(), 1);
    calls.clear();
    EXPECT_FALSE(state(kAlice));
    EXPECT_EQ(calls.log, QStringList { "notFound" });
}

// Each row runs one operation within a live call and compares method, path and body with what the
// gateway received.
TEST_F(RtcApiTest, RequestsGoToTheCallManager)
{
    ASSERT_TRUE(start(kAlice, { kBob }));
    ASSERT_TRUE(accept(kBob));
    // Forget the requests and log entries of the setup, since the checks below count both exactly.
    gateway.clearLog();
    calls.clear();
    const Candidate candidate { QStringLiteral("0"),
                                QStringLiteral("candidate:1 1 udp 1 10.0.0.1 5000 typ host"), 0 };
    const MembersData kicked { { kBob } };
    struct Case
    {
        const char *method;
        const char *path;
        // Stored as a function, so building the table sends nothing; each request goes out when
        // the loop reaches its row. The lambdas refer to locals of this test, which must outlive
        // the loop.
        std::function<QCoro::Task<>()> call;
        // The body as the mapper writes it; empty: none.
        QString body;
    };
    // Filled by the rows for updateCall and getGuestLink and checked after the loop.
    std::optional<RtcSessionDescription> renegotiated;
    std::optional<GuestLinkResponse> link;
    const Case cases[] = {
        { "PUT", "/api/call-manager/call",
          [&] {
              return RTCHttpApi::updateCall(calls.failure(), calls.value(&renegotiated), offer());
          },
          json::toText(offer()) },
        { "POST", "/api/call-manager/answer",
          [&] { return RTCHttpApi::sendAnswer(offer(), calls.failure()); }, json::toText(offer()) },
        { "POST", "/api/call-manager/candidate",
          [&] { return RTCHttpApi::sendIceCandidate(candidate, calls.failure()); },
          json::toText(candidate) },
        { "GET",
          "/api/call-manager/link",
          [&] { return RTCHttpApi::getGuestLink(calls.failure(), calls.value(&link)); },
          {} },
        { "DELETE", "/api/call-manager/members",
          [&] { return RTCHttpApi::kickMembers(calls.failure(), calls.done(), kicked); },
          json::toText(kicked) },
        { "POST", "/api/server/rtc/v2/callback",
          [&] {
              return RTCHttpApi::sendCallbackRequest(CallbackRequest { kCarol }, calls.failure(),
                                                     calls.done());
          },
          json::toText(CallbackRequest { kCarol }) },
    };
    for (const Case &c : cases) {
        await(c.call());
        const auto sent = gateway.requests(c.method, QString::fromUtf8(c.path));
        ASSERT_EQ(sent.size(), 1) << c.method << ' ' << c.path;
        // Compared as text, so field names, their order and left-out fields must match what the
        // mapper writes. The row without a body expects an empty one.
        EXPECT_EQ(QString::fromUtf8(sent[0].body), c.body) << c.path;
    }
    // Six requests but four entries: sendAnswer and sendIceCandidate have no success callback. A
    // failure in either would add an entry and break this comparison.
    EXPECT_EQ(calls.log, QStringList(4, QStringLiteral("success")))
        << calls.log.join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(renegotiated);
    EXPECT_EQ(renegotiated->type, QStringLiteral("answer"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->link.startsWith(QStringLiteral("https://")));
    // The removed member is told of it, and the signal names him.
    const auto kicks = queued(kBob, "RTC_KICK_MEMBERS");
    ASSERT_EQ(kicks.size(), 1);
    EXPECT_EQ(json::fromText<MembersData>(contentOf(kicks[0])).members, QStringList { kBob });
    const auto callback = queued(kCarol, "RTC_CALLBACK");
    ASSERT_EQ(callback.size(), 1);
    EXPECT_EQ(senderOf(callback[0]), kAlice);

    // The start and the acceptance carry their request classes as the mapper writes them.
    gateway.clearLog();
    // Alice must leave her call first, as a caller who is still in one is answered with "locked".
    // The log was cleared before this line, so this hangup is the one DELETE counted below.
    hangup(kAlice);
    start(kAlice, { kBob });
    accept(kBob);
    // The first recorded request is read by index: start() must have sent one, and callTo() with
    // the same receiver gives the expected text.
    EXPECT_EQ(QString::fromUtf8(
                  gateway.requests("POST", QStringLiteral("/api/call-manager/call"))[0].body),
              json::toText(callTo({ kBob })));
    EXPECT_EQ(QString::fromUtf8(
                  gateway.requests("POST", QStringLiteral("/api/call-manager/accept"))[0].body),
              json::toText(acceptance()));
    EXPECT_EQ(gateway.count("DELETE", QStringLiteral("/api/call-manager/call")), 1);
    // Neither starting nor accepting a call looks up its state on its own.
    EXPECT_EQ(gateway.count("GET", QStringLiteral("/api/call-manager/call")), 0);
}

// Makes the gateway answer with an error code and checks which callback gets it, and that no other
// one runs.
TEST_F(RtcApiTest, FailuresReachTheirCallbacks)
{
    struct Case
    {
        const char *name;
        const char *method;
        const char *pattern;
        // The code inside the answer, not the HTTP status. Its first three digits follow the
        // familiar statuses: 40400 arrives as NotFoundException, 40300 as ForbiddenException,
        // 42300 as LockedException.
        qint64 code;
        // Takes the log as an argument, so that each row writes to a fresh one.
        std::function<QCoro::Task<>(Calls &)> call;
        QStringList log;
    };
    // Shared by the three startCall rows, which differ only in the code they provoke.
    const auto startCall = [](Calls &c) {
        return RTCHttpApi::startCall(
            c.failure(), [&c](StartCallResponse) { c.log << QStringLiteral("success"); },
            { .onRemoteUpdate = c.event(QStringLiteral("remoteUpdate")),
              .onLocked = c.event(QStringLiteral("locked")) },
            callTo({ kBob }));
    };
    // Success here reports two lists, so calls.value() with its single target does not fit and the
    // entry is written by hand.
    const auto addMembers = [](Calls &c) {
        return RTCHttpApi::addMembers(
            c.failure(), [&c](QStringList, QStringList) { c.log << QStringLiteral("success"); },
            { .onRemoteUpdate = c.event(QStringLiteral("remoteUpdate")),
              .onLocked = c.event(QStringLiteral("locked")) },
            AddMembersRequest { { kCarol } });
    };
    // Only logs that a description arrived. The rows that use it expect a failure or nothing, so a
    // "success" entry would fail them.
    const auto description = [](Calls &c) {
        return SuccessCallback<RtcSessionDescription>(
            [&c](RtcSessionDescription) { c.log << QStringLiteral("success"); });
    };
    // The same code ends differently depending on the operation. 42300 is "locked" for startCall
    // and addMembers, but a plain failure for getCallState, which has no such callback. 40400 is
    // "notFound" for hangup and getCallState, a failure for startCall, and leaves no entry at all
    // for updateCall, where a call that is gone is not an error.
    const Case cases[] = {
        { "startCall locked", "POST", "/api/call-manager/call", 42300, startCall, { "locked" } },
        { "startCall remote update",
          "POST",
          "/api/call-manager/call",
          42601,
          startCall,
          { "remoteUpdate" } },
        { "startCall other",
          "POST",
          "/api/call-manager/call",
          40400,
          startCall,
          { "failure:NotFoundException" } },
        { "acceptCall",
          "POST",
          "/api/call-manager/accept",
          40400,
          [=](Calls &c) {
              return RTCHttpApi::acceptCall(c.failure(), description(c), acceptance());
          },
          { "failure:NotFoundException" } },
        { "updateCall gone",
          "PUT",
          "/api/call-manager/call",
          40400,
          [=](Calls &c) { return RTCHttpApi::updateCall(c.failure(), description(c), offer()); },
          {} },
        { "updateCall other",
          "PUT",
          "/api/call-manager/call",
          40000,
          [=](Calls &c) { return RTCHttpApi::updateCall(c.failure(), description(c), offer()); },
          { "failure:BadRequestException" } },
        { "sendAnswer",
          "POST",
          "/api/call-manager/answer",
          40400,
          [](Calls &c) { return RTCHttpApi::sendAnswer(offer(), c.failure()); },
          { "failure:NotFoundException" } },
        { "sendIceCandidate",
          "POST",
          "/api/call-manager/candidate",
          40000,
          [](Calls &c) { return RTCHttpApi::sendIceCandidate(Candidate {}, c.failure()); },
          { "failure:BadRequestException" } },
        { "hangup not found",
          "DELETE",
          "/api/call-manager/call",
          40400,
          [](Calls &c) {
              return RTCHttpApi::hangup(c.failure(),
                                        { .onNotFound = c.event(QStringLiteral("notFound")) });
          },
          { "notFound" } },
        { "hangup other",
          "DELETE",
          "/api/call-manager/call",
          40300,
          [](Calls &c) {
              // Only 40400 goes to onNotFound. Any other refusal, such as 40300 here, must reach
              // the failure callback.
              return RTCHttpApi::hangup(c.failure(),
                                        { .onNotFound = c.event(QStringLiteral("notFound")) });
          },
          { "failure:ForbiddenException" } },
        { "getCallState not found",
          "GET",
          "/api/call-manager/call",
          40400,
          [](Calls &c) {
              return RTCHttpApi::getCallState(
                  c.failure(), [&c](ServerCallState) { c.log << QStringLiteral("success"); },
                  { .onNotFound = c.event(QStringLiteral("notFound")) });
          },
          { "notFound" } },
        { "getCallState other",
          "GET",
          "/api/call-manager/call",
          42300,
          [](Calls &c) {
              return RTCHttpApi::getCallState(
                  c.failure(), [&c](ServerCallState) { c.log << QStringLiteral("success"); },
                  { .onNotFound = c.event(QStringLiteral("notFound")) });
          },
          { "failure:LockedException" } },
        { "getGuestLink",
          "GET",
          "/api/call-manager/link",
          40400,
          [](Calls &c) {
              return RTCHttpApi::getGuestLink(
                  c.failure(), [&c](GuestLinkResponse) { c.log << QStringLiteral("success"); });
          },
          { "failure:NotFoundException" } },
        { "addMembers remote update",
          "POST",
          "/api/call-manager/members",
          42601,
          addMembers,
          { "remoteUpdate" } },
        { "addMembers locked",
          "POST",
          "/api/call-manager/members",
          42300,
          addMembers,
          { "locked" } },
        { "addMembers other",
          "POST",
          "/api/call-manager/members",
          40400,
          addMembers,
          { "failure:NotFoundException" } },
        { "kickMembers",
          "DELETE",
          "/api/call-manager/members",
          40300,
          [](Calls &c) {
              return RTCHttpApi::kickMembers(c.failure(), c.done(), MembersData { { kBob } });
          },
          { "failure:ForbiddenException" } },
        { "sendCallbackRequest",
          "POST",
          "/api/server/rtc/v2/callback",
          40400,
          [](Calls &c) {
              return RTCHttpApi::sendCallbackRequest(CallbackRequest { kBob }, c.failure(),
                                                     c.done());
          },
          { "failure:NotFoundException" } },
    };
    for (const Case &c : cases) {
        // A new log for each row, so an entry from one cannot hide a missing one in the next.
        Calls seen;
        // Set right before the request, because several rows use the same method and path with
        // different codes.
        gateway.fail(c.method, QString::fromUtf8(c.pattern), Fault::logical(c.code));
        await(c.call(seen));
        // The whole list is compared: an operation that ran both its special callback and the
        // failure callback would give two entries and fail.
        EXPECT_EQ(seen.log, c.log)
            << c.name << ": " << seen.log.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(RtcApiTest, RemoteUpdateOpensTheFunctionDialog)
{
    // Shared with the client, so the counter can still be read here after the dialogs were handed
    // over.
    auto dialogs = std::make_shared<FunctionDialogs>();
    client->setUpdateDialogs(dialogs);
    // Bob's app cannot take calls: the gateway answers 42601.
    gateway.model().calls().setCompatible(kBob, false);
    EXPECT_FALSE(start(kAlice, { kBob }));
    EXPECT_EQ(calls.log, QStringList { "remoteUpdate" });
    // Opening the dialog does not replace the callback: the caller gets "remoteUpdate" and the
    // user sees the dialog once.
    EXPECT_EQ(dialogs->function, 1);
    // The call was refused before it rang, so Bob hears nothing of it.
    EXPECT_TRUE(queued(kBob, "RTC_HANDSHAKE").isEmpty());
}

TEST_F(RtcApiTest, ReceiverInAnotherCallIsLocked)
{
    // Carol never accepts. Being dialled is already enough to make her busy for others.
    ASSERT_TRUE(start(kBob, { kCarol }));
    calls.clear();
    EXPECT_FALSE(start(kAlice, { kCarol }));
    EXPECT_EQ(calls.log, QStringList { "locked" });
    calls.clear();
    // The check covers the caller as well: Alice is free, but Bob still has his call to Carol.
    EXPECT_FALSE(start(kBob, { kAlice })) << "the caller is in a call";
    EXPECT_EQ(calls.log, QStringList { "locked" });
    // A refused call must leave no handshake with the one who would have been called.
    EXPECT_TRUE(queued(kAlice, "RTC_HANDSHAKE").isEmpty());
}

// The success callback gets two lists worked out from the request and the answer. The first holds
// compatible accounts that were not dialled, the second requested accounts found in neither list
// of the answer. With a and b requested, a dialled, and a and c compatible, the first is c and the
// second is b. Repeated names are reported once, as the last row shows for b and c.
TEST_F(RtcApiTest, AddMembersSplitsTheAnswer)
{
    struct Case
    {
        QStringList requested;
        Json receivers;
        Json compatible;
        QStringList notDialled;
        QStringList incompatible;
    };
    const Case cases[] = {
        { { "a", "b" }, Json::array({ "a" }), Json::array({ "a", "c" }), { "c" }, { "b" } },
        { { "a", "b", "b" }, Json::array({ "a", "b" }), Json::array({ "a", "b" }), {}, {} },
        { { "a", "b", "b" }, Json::array(), Json::array({ "c", "c" }), { "c" }, { "a", "b" } },
    };
    for (const Case &c : cases) {
        // The fault carries a successful answer, which gives the test full control over both lists
        // without any call being open.
        gateway.fail("POST", QStringLiteral("/api/call-manager/members"),
                     Fault::answer(GatewayReply::ok(Json {
                         { "receivers", c.receivers }, { "compatibleReceivers", c.compatible } })));
        // Optional, because the second row expects two empty lists: a callback that never ran must
        // not look like that result.
        std::optional<std::pair<QStringList, QStringList>> got;
        await(RTCHttpApi::addMembers(
            calls.failure(),
            [&](QStringList first, QStringList second) { got.emplace(first, second); },
            { .onRemoteUpdate = calls.event(QStringLiteral("remoteUpdate")),
              .onLocked = calls.event(QStringLiteral("locked")) },
            AddMembersRequest { c.requested }));
        ASSERT_TRUE(got) << calls.log.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(got->first, c.notDialled) << c.requested.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(got->second, c.incompatible) << c.requested.join(QLatin1Char(',')).toStdString();
    }
}

// The same operation against the real rules of the gateway, followed by the removal of a member
// from the running call.
TEST_F(RtcApiTest, AddedMembersAreDialledAndAnnounced)
{
    auto dave = signIn(kDave, QStringLiteral("user-4"));
    ASSERT_TRUE(start(kAlice, { kBob }));
    ASSERT_TRUE(accept(kBob));
    // Must be set before members are added, as it decides that Dave cannot be dialled.
    gateway.model().calls().setCompatible(kDave, false);
    std::optional<std::pair<QStringList, QStringList>> got;
    await(RTCHttpApi::addMembers(
        calls.failure(), [&](QStringList first, QStringList second) { got.emplace(first, second); },
        { .onRemoteUpdate = calls.event(QStringLiteral("remoteUpdate")),
          .onLocked = calls.event(QStringLiteral("locked")) },
        AddMembersRequest { { kCarol, kDave, QStringLiteral("nobody") } }));
    ASSERT_TRUE(got) << calls.log.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(got->first.isEmpty());
    // An account that does not exist is reported like one whose app cannot take calls; neither
    // stops Carol from being dialled.
    EXPECT_EQ(got->second, (QStringList { kDave, QStringLiteral("nobody") }));
    const auto handshakes = queued(kCarol, "RTC_HANDSHAKE");
    ASSERT_EQ(handshakes.size(), 1);
    // The newcomer gets everyone in the call and herself, but not the two who could not be
    // reached.
    EXPECT_EQ(json::fromText<HandshakeData>(contentOf(handshakes[0])).members,
              (QStringList { kAlice, kBob, kCarol }));
    // Those already in the call get a different signal, which names only the new member.
    const auto added = queued(kBob, "RTC_ADD_MEMBERS");
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(json::fromText<MembersData>(contentOf(added[0])).members, QStringList { kCarol });
    const auto room = state(kCarol);
    ASSERT_TRUE(room);
    // Bob has joined, so only Carol is still being dialled.
    EXPECT_EQ(room->room.dial, QStringList { kCarol });

    // Only the caller removes members; the removed one learns it and is out of the call.
    calls.clear();
    // Bob is in the call but did not start it, so his attempt must be refused.
    actAs(bob.get());
    await(RTCHttpApi::kickMembers(calls.failure(), calls.done(), MembersData { { kCarol } }));
    actAs(nullptr);
    EXPECT_EQ(calls.log, QStringList { "failure:ForbiddenException" });
    calls.clear();
    // The same request, now sent as Alice, who started the call.
    await(RTCHttpApi::kickMembers(calls.failure(), calls.done(), MembersData { { kCarol } }));
    EXPECT_EQ(calls.log, QStringList { "success" });
    // Both the removed member and the one who stays are told.
    EXPECT_EQ(queued(kCarol, "RTC_KICK_MEMBERS").size(), 1);
    EXPECT_EQ(queued(kBob, "RTC_KICK_MEMBERS").size(), 1);
    calls.clear();
    // For Carol the call no longer exists, although it goes on for the others.
    EXPECT_FALSE(state(kCarol));
    const auto after = state(kBob);
    ASSERT_TRUE(after);
    // The room still remembers her as disconnected, and allMembers() includes such members, so it
    // still lists three.
    EXPECT_EQ(after->room.disconnected, QStringList { kCarol });
    EXPECT_EQ(after->allMembers(), (QStringList { kAlice, kBob, kCarol }));
}

// Three operations without a call, each with its own outcome: updateCall stays silent, hangup
// reports "notFound", and sendIceCandidate, which has no such callback, reports a failure.
TEST_F(RtcApiTest, WithoutACallThereIsNothingToRenegotiateOrEnd)
{
    await(RTCHttpApi::updateCall(
        calls.failure(), [&](RtcSessionDescription) { calls.log << QStringLiteral("success"); },
        offer()));
    EXPECT_TRUE(calls.log.isEmpty()) << "a call that is gone is no failure";
    hangup(kAlice);
    EXPECT_EQ(calls.log, QStringList { "notFound" });
    calls.clear();
    await(RTCHttpApi::sendIceCandidate(Candidate { QStringLiteral("0"), QStringLiteral("c"), 0 },
                                       calls.failure()));
    EXPECT_EQ(calls.log, QStringList { "failure:NotFoundException" });
}

// No call is open in this test, so each hangup runs onNotFound, which here is a coroutine that
// sends a request of its own.
TEST_F(RtcApiTest, AwaitedCallbacksEndBeforeTheCall)
{
    // Coroutine callbacks that talk to the gateway themselves: the operation waits for them.
    struct Case
    {
        const char *path;
        QStringList order;
        QStringList log;
    };
    // The first path exists, so the callback runs to its end before hangup returns. The second
    // fails inside the callback: "callback done" is missing, and the exception is passed to the
    // failure callback of the hangup.
    const Case cases[] = {
        { "faq/questions", { "notFound", "callback done", "returned" }, {} },
        { "nothing/here", { "notFound", "returned" }, { "failure:GeneralServerErrorException" } },
    };
    for (const Case &c : cases) {
        calls.clear();
        QStringList order;
        const QString path = QString::fromUtf8(c.path);
        // The callback captures `path` by copy and `order` by reference, which is valid because
        // await() returns only after the operation has ended.
        await(RTCHttpApi::hangup(calls.failure(), { .onNotFound = [&order, path] {
                                     return requestFromCallback(path, &order);
                                 } }));
        // Written after the wait. If hangup did not wait for its callback, this entry could come
        // before "callback done".
        order << QStringLiteral("returned");
        EXPECT_EQ(order, c.order) << c.path;
        EXPECT_EQ(calls.log, c.log)
            << "what an awaited callback throws reaches the failure callback";
    }
}

TEST_F(RtcApiTest, RoomWithoutMemberListsReadsThemAsEmpty)
{
    // The answer leaves out the member lists and the aliases. Reading it must give empty
    // containers and not fail on the missing fields.
    gateway.fail("GET", QStringLiteral("/api/call-manager/call"),
                 Fault::answer(GatewayReply::ok(
                     Json { { "room", { { "admin", kBob.toStdString() }, { "startedAt", 1000 } } },
                            { "timeRemaining", 30 },
                            { "state", "created" } })));
    const auto found = state(kAlice);
    ASSERT_TRUE(found) << calls.log.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(found->room.active.isEmpty());
    EXPECT_TRUE(found->room.dial.isEmpty());
    EXPECT_TRUE(found->room.disconnected.isEmpty());
    EXPECT_TRUE(found->room.aliases.isEmpty());
    // The room names Bob as its admin, yet he is not listed: allMembers() is built from the member
    // lists alone.
    EXPECT_TRUE(found->allMembers().isEmpty());
    EXPECT_EQ(found->state, SessionState::created);
}

} // namespace
} // namespace vx::test
