/*
 * Supplies the filled instances for the configuration, user, call and SIP classes and runs the
 * shared round-trip tests of round_trip.h on them. Each specialization of full() is chosen by its
 * return type, and the type list at the end decides which classes are tested. Larger instances are
 * built from smaller ones, so a specialization has to stand above the first one that calls it; a
 * later one would be ill-formed. Values within an instance mostly differ from one another, so that
 * two swapped fields show up as a failed comparison.
 */
#include "model/wire/config.h"
#include "model/wire/rtc.h"
#include "model/wire/sip.h"
#include "model/wire/user.h"
#include "round_trip.h"

namespace vx {
namespace {

template<> VideoConstraints full()
{
    return { .width = 1280, .height = 720, .frameRate = 30, .facingMode = s("environment") };
}
// Two URLs, so that a lost entry or a changed order in the list is noticed.
template<> TurnServer full()
{
    return { .urls = { s("turn:a:3478"), s("turns:a:5349") },
             .username = s("user"),
             .credential = s("secret") };
}
template<> PCConfiguration full()
{
    return { .iceServers = QList<TurnServer> { full<TurnServer>() },
             .sdpSemantics = s("plan-b"),
             .bundlePolicy = s("max-bundle"),
             .iceTransportPolicy = s("all"),
             .rtcpMuxPolicy = s("negotiate") };
}
// Both fields hold free-form JSON, one a single object and the other a list of objects. The number
// 1 and the boolean false must keep their kinds on the way through text.
template<> PCConstraints full()
{
    return { .mandatory = Json::object({ { "a", 1 } }),
             .optional = { Json::object({ { "b", false } }) } };
}
template<> Rtc full()
{
    // The two member limits differ, 6 and 12, so reading one into the other's place fails the
    // comparison.
    return { .videoConstraints = full<VideoConstraints>(),
             .pcConfiguration = full<PCConfiguration>(),
             .pcConstraints = full<PCConstraints>(),
             .callMembersLimit = 6,
             .advancedCallMembersLimit = 12,
             .allowExternalLink = true };
}
// Unlike TurnServer, this has a single url and names its login fields user and password, so the
// two can't share an instance.
template<> TurnServerLegacy full()
{
    return { .url = s("turn:b"), .user = s("user"), .password = s("pass") };
}
template<> IceServers full()
{
    return { .stun = { s("stun:s") }, .turn = { full<TurnServerLegacy>() } };
}
template<> Config full()
{
    return { .rtc = full<Rtc>(),
             .iceServers = full<IceServers>(),
             .fileSizeLimitMb = 20,
             .channelsWebViewUrl = s("https://example.org/c/"),
             .intentUsers = { s("u1") } };
}
template<> RegistrationRequest full()
{
    return { .alias = s("Ann"),
             .userId = s("uuid"),
             .platform = s("Linux"),
             .version = s("2.4.1"),
             .deviceId = s("dev"),
             .publicKey = s("PUB"),
             .privateKey = s("PRIV") };
}
template<> RegistrationResponse full()
{
    return { .serverId = s("s1") };
}
template<> User full()
{
    return { .serverId = s("s1"),
             .userId = s("u1"),
             .personalId = s("p1"),
             .avatarRefId = s("av"),
             .alias = s("Ann"),
             .publicKey = s("PUB"),
             .privateKey = s("PRIV") };
}
template<> UpdateUserRequest full()
{
    return { .alias = s("Ann"), .publicKey = s("PUB"), .privateKey = s("PRIV") };
}
template<> RtcSessionDescription full()
{
    return { .sdp = s("v=0"), .type = s("offer") };
}
template<> Candidate full()
{
    // The index is 2 and not 0, so a dropped key can't pass as a zero.
    return { .sdpMid = s("0"), .candidate = s("candidate:1"), .sdpMLineIndex = 2 };
}
template<> StartCallRequest full()
{
    return { .description = full<RtcSessionDescription>(),
             .receivers = QStringList { s("b") },
             .callType = CallType::VIDEO,
             .chatId = s("g1"),
             .clientVersion = s("2.4.1") };
}
template<> AddMembersResponse full()
{
    // The lists overlap but aren't equal, [a] against [a, c], so swapping them is noticed.
    return { .dialedReceivers = { s("a") }, .compatibleReceivers = { s("a"), s("c") } };
}
template<> StartCallResponse full()
{
    StartCallResponse r;
    // A designated initializer can't name members of a base class, so the AddMembersResponse part
    // is assigned through a reference to the base, and the class's own field follows.
    static_cast<AddMembersResponse &>(r) = full<AddMembersResponse>();
    r.description = full<RtcSessionDescription>();
    return r;
}
template<> AddMembersRequest full()
{
    return { .receivers = { s("a"), s("b") } };
}
template<> MembersData full()
{
    return { .members = { s("a"), s("b") } };
}
template<> HandshakeData full()
{
    // Filled by assignment after default construction, so a field added to the class has to be
    // added here by hand too.
    HandshakeData h;
    h.members = { s("a") };
    h.chatId = s("g1");
    h.callType = CallType::SCREEN_SHARE;
    return h;
}
template<> AcceptCallRequest full()
{
    return { .sdp = s("v=0"), .type = s("offer"), .clientVersion = s("2.4.1") };
}
template<> RoomState full()
{
    // The three member lists hold different people, so none can stand in for another. The start
    // time of 1234 ms isn't a whole second: a converter that cut it to 1000 would fail the
    // comparison.
    return { .admin = s("a"),
             .chatId = s("g1"),
             .callType = CallType::VIDEO,
             .startedAt = at(1234),
             .active = { s("a") },
             .dial = { s("b") },
             .disconnected = { s("c") },
             .aliases = { { s("a"), s("Ann") } } };
}
template<> ServerCallState full()
{
    return { .room = full<RoomState>(),
             .timeRemaining = 30,
             .state = SessionState::inRoom,
             .caller = s("a"),
             .deviceId = s("dev") };
}
template<> TrackEventData full()
{
    return { .streamId = s("u1"), .trackId = s("t1"), .trackKind = s("video") };
}
template<> TrackEvent full()
{
    return { .type = DataChannelEventType::onRemoveTrack, .data = full<TrackEventData>() };
}
template<> GuestLinkResponse full()
{
    return { .link = s("https://l") };
}
template<> CallbackRequest full()
{
    return { .receiver = s("u") };
}
template<> Offer full()
{
    return { .description = full<RtcSessionDescription>(), .callType = CallType::VIDEO };
}
template<> SendOfferRequest full()
{
    return { .receiver = s("u"), .offer = full<Offer>() };
}
template<> SipAccount full()
{
    // 12.5 has an exact binary form, so comparing with == after the trip through text needs no
    // tolerance.
    return { .password = s("enc"), .balance = 12.5 };
}
template<> EndCallResponse full()
{
    // 4.25 and 0.75 are exact in binary as well, and differ so that balance and cost can't be
    // swapped unnoticed.
    return { .balance = 4.25, .cost = 0.75 };
}

using CallsClasses
    = testing::Types<VideoConstraints, TurnServer, PCConfiguration, PCConstraints, Rtc,
                     TurnServerLegacy, IceServers, Config, RegistrationRequest,
                     RegistrationResponse, User, UpdateUserRequest, RtcSessionDescription,
                     Candidate, StartCallRequest, AddMembersResponse, StartCallResponse,
                     AddMembersRequest, MembersData, HandshakeData, AcceptCallRequest, RoomState,
                     ServerCallState, TrackEventData, TrackEvent, GuestLinkResponse,
                     CallbackRequest, Offer, SendOfferRequest, SipAccount, EndCallResponse>;
// A class is tested only if it stands in the list above; a specialization alone does nothing. The
// prefix Calls becomes part of the test names and keeps them apart from other instantiations of
// the same suite.
INSTANTIATE_TYPED_TEST_SUITE_P(Calls, WireRoundTrip, CallsClasses);

} // namespace
} // namespace vx
