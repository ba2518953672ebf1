/*
 * These tests fix the JSON form of the call and SIP types in both directions. Reading is driven by
 * tables of cases handed to runReadCases: a case with a check must parse and satisfy it, and a
 * case with nullptr must throw JsonMappingException. Writing is compared as whole compact text, so
 * key names, key order and the handling of unset values all count. The last test reads answers
 * whose top level is a bare value or a list, using the same mapper.
 */
#include "model/wire/rtc.h"
#include "model/wire/sip.h"
#include "wire_test_util.h"

namespace vx {
namespace {

using test::compactText;
using test::ReadCase;

TEST(ServerCallStateJson, CallStates)
{
    const ReadCase<ServerCallState> cases[] = {
        { "RoomWithAdminAndStartOnly",
          R"({"room": {"admin": "u1", "startedAt": 1000}, "timeRemaining": 30,
              "state": "inRoom"})",
          [](const ServerCallState &s) {
              // The smallest room that is accepted here: admin and startedAt. The member lists and
              // aliases that are missing read as empty, and the missing optional fields as unset.
              EXPECT_EQ(s.room.admin, "u1");
              EXPECT_EQ(s.room.startedAt.toMSecsSinceEpoch(), 1000);
              EXPECT_TRUE(s.room.active.isEmpty());
              EXPECT_TRUE(s.room.dial.isEmpty());
              EXPECT_TRUE(s.room.disconnected.isEmpty());
              EXPECT_TRUE(s.room.aliases.isEmpty());
              EXPECT_FALSE(s.room.chatId);
              EXPECT_FALSE(s.room.callType);
              // The enum is read from its exact spelling: "inRoom" is accepted here, while
              // "IN_ROOM" further down is refused.
              EXPECT_EQ(s.state, SessionState::inRoom);
              EXPECT_FALSE(s.caller);
          } },
        { "NullLists",
          R"({"room": {"admin": "u1", "startedAt": 1, "active": null, "aliases": null},
              "timeRemaining": 1, "state": "created"})",
          [](const ServerCallState &s) {
              // An explicit null for a list or for the aliases reads the same as a missing key, so
              // neither form makes the whole state unreadable.
              EXPECT_TRUE(s.room.active.isEmpty());
              EXPECT_TRUE(s.room.aliases.isEmpty());
          } },
        { "Members",
          R"({"room": {"admin": "a", "startedAt": 1, "callType": "VIDEO", "chatId": "g",
                       "active": ["a", "b"], "dial": ["c", "a"], "disconnected": ["d", "b"],
                       "aliases": {"a": "Ann"}},
              "timeRemaining": 1, "state": "handshake", "caller": "a", "deviceId": "dev"})",
          [](const ServerCallState &s) {
              // allMembers joins the three lists without repeats. Active gives a and b, dial adds
              // c because a is already there, and disconnected adds d because b is: six entries
              // become four names.
              EXPECT_EQ(s.allMembers(), (QStringList { "a", "b", "c", "d" }));
              EXPECT_EQ(s.room.aliases.value(u"a"), "Ann");
              EXPECT_EQ(s.room.callType, CallType::VIDEO);
              // The written form carries the joined list under its own key, although the text that
              // was read had no such key.
              EXPECT_EQ(json::write(s)["allMembers"], Json::parse(R"(["a", "b", "c", "d"])"));
          } },
        { "StartedAtAsText",
          R"({"room": {"admin": "u1", "startedAt": "2024-01-01"}, "timeRemaining": 1,
              "state": "inRoom"})",
          nullptr },
        { "WithoutStartedAt", R"({"room": {"admin": "u1"}, "timeRemaining": 1, "state": "inRoom"})",
          nullptr },
        { "StateInOtherSpelling",
          R"({"room": {"admin": "u1", "startedAt": 1}, "timeRemaining": 1,
              "state": "IN_ROOM"})",
          nullptr },
        { "WithoutTimeRemaining", R"({"room": {"admin": "u1", "startedAt": 1},
                                      "state": "inRoom"})",
          nullptr },
    };
    // Four cases have no check and must throw: startedAt as a date text, startedAt missing, the
    // state in another spelling, and timeRemaining missing.
    test::runReadCases(cases);
}

TEST(CallMembersJson, AnswersAndHandshake)
{
    const ReadCase<AddMembersResponse> added[] = {
        { "ReceiversKey", R"({"receivers": ["a"], "compatibleReceivers": ["a", "c"]})",
          [](const AddMembersResponse &r) {
              // The JSON key is "receivers" although the field is called dialedReceivers. The next
              // case uses the field name as key and must fail, so renaming the field must not
              // change the key.
              EXPECT_EQ(r.dialedReceivers, QStringList { "a" });
              EXPECT_EQ(r.compatibleReceivers, (QStringList { "a", "c" }));
          } },
        { "FieldNameIsNotTheKey", R"({"dialedReceivers": ["a"], "compatibleReceivers": []})",
          nullptr },
    };
    test::runReadCases(added);

    const ReadCase<StartCallResponse> started[] = {
        { "Complete",
          R"({"receivers": ["a"], "compatibleReceivers": ["a"],
              "description": {"sdp": "v=0", "type": "answer"}})",
          [](const StartCallResponse &r) {
              EXPECT_EQ(r.dialedReceivers, QStringList { "a" });
              // The session description is a nested object that a start answer cannot go without:
              // the next case leaves it out and must throw.
              EXPECT_EQ(r.description.type, "answer");
          } },
        { "WithoutDescription", R"({"receivers": ["a"], "compatibleReceivers": ["a"]})", nullptr },
    };
    test::runReadCases(started);

    const ReadCase<HandshakeData> handshakes[] = {
        { "WithoutChatId", R"({"members": ["a", "b"], "callType": "AUDIO"})",
          [](const HandshakeData &h) {
              EXPECT_EQ(h.members, (QStringList { "a", "b" }));
              // chatId may be missing from a handshake. The two cases below show that members and
              // callType may not, even though an empty member list is given in one of them.
              EXPECT_FALSE(h.chatId);
              EXPECT_EQ(h.callType, CallType::AUDIO);
          } },
        { "WithoutMembers", R"({"callType": "AUDIO"})", nullptr },
        { "WithoutCallType", R"({"members": []})", nullptr },
    };
    test::runReadCases(handshakes);
}

TEST(CallRequestJson, WrittenBodies)
{
    StartCallRequest start;
    start.description = RtcSessionDescription { QStringLiteral("v=0"), QStringLiteral("offer") };
    start.receivers = QStringList { QStringLiteral("b") };
    start.callType = CallType::SCREEN_SHARE;
    start.clientVersion = QStringLiteral("2.4.1");
    // The comparison covers the entire text, so reordering the fields in the mapping would fail
    // it. The unset chatId is written as null and not left out.
    EXPECT_EQ(compactText(start),
              R"({"description":{"sdp":"v=0","type":"offer"},"receivers":["b"],)"
              R"("callType":"SCREEN_SHARE","chatId":null,"clientVersion":"2.4.1"})");

    // Even a request with nothing filled in writes its three keys, with null as their values.
    EXPECT_EQ(compactText(AcceptCallRequest {}),
              R"({"sdp":null,"type":null,"clientVersion":null})");
    // The outer braces build the struct and the inner ones its list, which gives a list holding
    // the one text "a".
    EXPECT_EQ(compactText(MembersData { { QStringLiteral("a") } }), R"({"members":["a"]})");
    EXPECT_EQ(compactText(AddMembersRequest { { QStringLiteral("a") } }), R"({"receivers":["a"]})");
    // Here the receiver is a single text and not a list, and the key is singular too.
    EXPECT_EQ(compactText(CallbackRequest { QStringLiteral("u") }), R"({"receiver":"u"})");
    EXPECT_EQ(compactText(Candidate { QStringLiteral("0"), QStringLiteral("candidate:1"), 1 }),
              R"({"sdpMid":"0","candidate":"candidate:1","sdpMLineIndex":1})");
}

TEST(CallReadJson, CandidatesLinksAndTrackEvents)
{
    const ReadCase<Candidate> candidates[] = {
        { "Complete", R"({"sdpMid": "0", "candidate": "c", "sdpMLineIndex": 0})",
          [](const Candidate &c) {
              // Index 0 is a proper value and must not be confused with a missing one: leaving the
              // key out makes the read fail in the next case.
              EXPECT_EQ(c.sdpMLineIndex, 0);
          } },
        { "WithoutIndex", R"({"sdpMid": "0", "candidate": "c"})", nullptr },
    };
    test::runReadCases(candidates);

    const ReadCase<GuestLinkResponse> links[] = {
        { "Link", R"({"link": "https://l"})",
          [](const GuestLinkResponse &l) {
              EXPECT_EQ(l.link, "https://l");
          } },
        { "Empty", "{}", nullptr },
    };
    test::runReadCases(links);

    const ReadCase<TrackEvent> events[] = {
        { "OnTrack",
          R"({"type": "onTrack", "data": {"streamId": "u1", "trackId": "t1",
                                          "trackKind": "video"}})",
          [](const TrackEvent &e) {
              EXPECT_EQ(e.type, DataChannelEventType::onTrack);
              EXPECT_EQ(e.data.streamId, "u1");
              EXPECT_EQ(e.data.trackKind, "video");
              // toString joins the three parts in a fixed order with their names, so a change of
              // its wording shows up here.
              EXPECT_EQ(e.data.toString(), "streamId: u1, trackId: t1, trackKind: video");
          } },
        { "DataAsText", R"({"type": "onRemoveTrack", "data": "{\"trackId\": \"t1\"}"})",
          [](const TrackEvent &e) {
              // In this event data is a text that itself holds a JSON object, and it has to be
              // parsed a second time to reach trackId. The object also lacks streamId and
              // trackKind, so those may be missing.
              EXPECT_EQ(e.type, DataChannelEventType::onRemoveTrack);
              EXPECT_EQ(e.data.trackId, "t1");
          } },
        { "WithoutData", R"({"type": "onTrack"})", nullptr },
        { "NullData", R"({"type": "onTrack", "data": null})", nullptr },
        { "TypeInOtherCase", R"({"type": "ONTRACK", "data": {}})", nullptr },
    };
    // Accepting data in two forms does not make it optional: an event whose data is missing or
    // null must still throw.
    test::runReadCases(events);
}

TEST(SipJson, AccountAndCharge)
{
    const ReadCase<SipAccount> accounts[] = {
        { "Complete", R"({"encryptedPassword": "enc", "balance": 12.5})",
          [](const SipAccount &a) {
              // The JSON key is "encryptedPassword". The same value under the field's own name,
              // "password", is refused by a later case.
              EXPECT_EQ(a.password, "enc");
              EXPECT_EQ(a.balance, 12.5);
          } },
        { "IntegerBalance", R"({"encryptedPassword": "enc", "balance": 3})",
          [](const SipAccount &a) {
              // A balance written without a fraction is still accepted for the floating-point
              // field, so 3 reads as 3.0.
              EXPECT_EQ(a.balance, 3.0);
          } },
        { "PasswordUnderFieldName", R"({"password": "enc", "balance": 1.0})", nullptr },
        { "WithoutBalance", R"({"encryptedPassword": "enc"})", nullptr },
    };
    test::runReadCases(accounts);

    const ReadCase<EndCallResponse> charges[] = {
        { "BalanceOnly", R"({"balance": 4.25})",
          [](const EndCallResponse &r) {
              EXPECT_EQ(r.balance, 4.25);
              // The cost may be missing and then stays unset, which keeps it distinct from a cost
              // of 0. The balance is required, as the last case shows.
              EXPECT_FALSE(r.cost);
          } },
        { "WithCost", R"({"balance": 4.25, "cost": 0.75})",
          [](const EndCallResponse &r) {
              EXPECT_EQ(r.cost, 0.75);
          } },
        { "WithoutBalance", R"({"cost": 1.0})", nullptr },
    };
    test::runReadCases(charges);
}

// Answers that are no object of a table: the balance, a telephone call's id, a backup's time,
// the invitation answers.
TEST(BareValueAnswers, ReadThroughTheMapper)
{
    EXPECT_EQ(json::fromText<double>(std::string_view("12.5")), 12.5);
    // A whole number is accepted where a double is asked for. The reverse does not hold: 1.5 read
    // as qint64 throws below instead of being cut to 1.
    EXPECT_EQ(json::fromText<double>(std::string_view("12")), 12.0);
    EXPECT_EQ(json::fromText<qint64>(std::string_view("1700000000000")), 1700000000000);
    // A bare number read as QDateTime counts milliseconds since the epoch, so 1700 means 1.7
    // seconds after it.
    EXPECT_EQ(json::fromText<QDateTime>(std::string_view("1700")).toMSecsSinceEpoch(), 1700);
    EXPECT_EQ(json::fromText<QStringList>(std::string_view(R"(["a", "b"])")),
              (QStringList { "a", "b" }));
    EXPECT_THROW(json::fromText<qint64>(std::string_view("1.5")), JsonMappingException);
    // A plain double has no way to express null, so the read throws. Callers that expect null must
    // ask for an optional, as in the last line of this test.
    EXPECT_THROW(json::fromText<double>(std::string_view("null")), JsonMappingException);
    // An object is not taken for a list, even though its one value is a number that could be
    // collected.
    EXPECT_THROW(json::fromText<QStringList>(std::string_view(R"({"a": 1})")),
                 JsonMappingException);
    EXPECT_FALSE(json::fromText<std::optional<double>>(std::string_view("null")));
}

} // namespace
} // namespace vx
