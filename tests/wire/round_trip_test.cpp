/*
 * Checks that the mapped classes survive a trip through JSON text. For each class a specialization
 * of full() builds an instance with its fields filled, and the type list near the end feeds those
 * classes to two typed tests: one writes and reads a single object in both text forms, the other a
 * list of two. Equality of the classes decides the result, so a field that operator== ignores
 * would not be checked. Nested instances are made by calling full() for the inner class, which
 * must therefore be specialized further up.
 */
#include "model/wire/channels.h"
#include "model/wire/chats.h"
#include "model/wire/config.h"
#include "model/wire/contacts.h"
#include "model/wire/faq.h"
#include "model/wire/messages.h"
#include "model/wire/posts.h"
#include "model/wire/rtc.h"
#include "model/wire/sip.h"
#include "model/wire/user.h"
#include "wire_test_util.h"

using namespace std::chrono_literals;

namespace vx {
namespace {

// An instance of every mapped class with every field set, unlike its defaults where a default
// exists, so that a field the table drops or misreads shows up.
template<typename T> T full();

// Shortens the instances below; it decodes at run time, so it takes any UTF-8 text and not just
// literals.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Goes through the model's own converter, so the times have the form the model itself works with.
QDateTime at(qint64 ms)
{
    return DateTimeConverter::localFromMSecs(ms);
}

// T is deduced from the return type written here, which is why no <MediaFile> follows the name.
template<> MediaFile full()
{
    // The duration of 1500 ms is one and a half seconds, so a mapper that kept whole seconds would
    // bring back 1000 ms and fail. The order is an integer and the ratio a real number, which
    // tries both kinds of Number.
    return { .id = s("f1"),
             .name = s("clip.mp4"),
             .mediaType = MediaType::VIDEO,
             .order = Number::integer(2),
             .blurHash = s("LKO2?U%2Tw=w"),
             .aspectRatio = Number::real(1.5),
             .duration = 1500ms };
}
template<> ServerMessage full()
{
    // isConfirmed and isProcessed are local flags that aren't written to JSON. They have to keep
    // the value a freshly read message has, or the comparison would fail for a reason unrelated to
    // the mapping.
    return { .id = s("m1"),
             .receiver = s("r"),
             .sender = s("s"),
             .content = s("c"),
             .createDate = at(1000),
             .userTime = at(900),
             .type = ServerMessageType::CHAT_MESSAGE,
             .metadata = Json::object({ { "k", 1 } }),
             .receiveStatus = MessageStatus::READ,
             .isConfirmed = false,
             .isProcessed = false };
}
template<> CreateMessageRequest full()
{
    // ttl needs a value here, because an unset one is not written and its key would go untested.
    return { .pendingId = s("p1"),
             .receivers = { { s("x"), s("y") } },
             .content = s("enc"),
             .metadata = s("{}"),
             .userTime = 1700,
             .ttl = 60 };
}
template<> CreateMessageResponse full()
{
    return { .id = s("m1"), .messageId = s("m2"), .pendingId = s("p1"), .createDate = 5 };
}
template<> UploadFileResponse full()
{
    // Built in two steps, since designated initializers don't reach into a base class: first the
    // CreateMessageResponse part, then the two fields added by this class.
    UploadFileResponse r;
    static_cast<CreateMessageResponse &>(r) = full<CreateMessageResponse>();
    r.fileId = s("f1");
    r.mediaFiles = QList<MediaFile> { full<MediaFile>() };
    return r;
}
template<> FileMessageRequestData full()
{
    return { .text = s("caption"), .pendingId = s("p1") };
}
template<> CreateFileMessageRequest full()
{
    // A real request describes either a single file or a container; this one fills the fields of
    // both so that each key is written once.
    return { .receivers
             = OrderedMap<FileMessageRequestData> { { s("r1"), full<FileMessageRequestData>() } },
             .fileId = s("photo"),
             .countFiles = 3,
             .ttl = 30,
             .type = ContainerType::CHAT,
             .mediaType = MediaType::VOICE,
             .metadata = Json::object({ { "client-version", "1.0" } }) };
}
template<> CreateFileMessageContainerResponse full()
{
    return { .id = s("c1") };
}
template<> UploadFileToContainerRequest full()
{
    return { .fileId = s("photo"), .containerId = s("c1"), .mediaType = MediaType::VIDEO };
}
template<> ConfirmMessagesRequest full()
{
    // READ_CONFIRM is chosen because DELIVERED is the default and would look right even if the key
    // were lost.
    return { .status = ServerMessageType::READ_CONFIRM,
             .confirmable = QStringList { s("m1") },
             .notifiable = OrderedMap<QStringList> { { s("u"), { s("m1"), s("m2") } } },
             .invisible = true };
}
template<> StickerData full()
{
    return { .id = s("s1"), .packId = s("p1") };
}
template<> FrameBody full()
{
    // Data is plain JSON here; the mapper carries it along without knowing the fields of the
    // payload.
    return { .objectType = ObjectType::CONTACT_STATUS,
             .data = Json::object({ { "senderId", "u" }, { "status", "ONLINE" } }) };
}
template<> ContactInfoResponse full()
{
    return { .serverId = s("u1"),
             .personalId = s("p1"),
             .alias = s("Ann"),
             .avatarId = s("av"),
             .lastActivity = 1700,
             .publicKey = s("pub"),
             .privateKey = s("priv") };
}
template<> InviteData full()
{
    return { .alias = s("Ann"),
             .avatarId = s("av"),
             .inviteId = s("key"),
             .syncInviteId = s("sync"),
             .personalId = s("p1") };
}
template<> InviteRequest full()
{
    // Uses the factory instead of naming the fields, so the test also covers what the factory puts
    // into the object.
    return InviteRequest::create({ { s("u2"), s("data") } }, s("2.4.1"));
}
template<> MutedNotificationData full()
{
    return { .serverId = s("g1"), .type = SenderType::GROUP_CHAT };
}
template<> ChatInfoResponse full()
{
    // Members has two entries and the other lists one each, with u2 both a member and a moderator.
    return { .id = s("g1"),
             .admin = s("u1"),
             .alias = s("Team"),
             .avatarId = s("av"),
             .createDate = 5,
             .messagesttl = 60,
             .members = { s("u1"), s("u2") },
             .moderators = { s("u2") },
             .invites = { s("u3") } };
}
template<> ChatReportRequest full()
{
    return { .chatId = s("g1"), .reason = s("spam") };
}
template<> FAQuestion full()
{
    // Important is true and the priority isn't zero, so neither can be mistaken for a value that
    // was never read.
    return { .id = s("q1"),
             .question = { { s("en"), s("Q") } },
             .answer = { { s("en"), s("A") } },
             .priority = 3,
             .important = true };
}
template<> CreateChannelRequest full()
{
    return { .alias = s("News"),
             .category = s("tech"),
             .languageCode = s("de"),
             .description = s("about") };
}
template<> EditChannelRequest full()
{
    // Each of the eight fields has its own text, so an error in one key can't be hidden by another
    // field with the same value.
    return { .channelId = s("c1"),
             .alias = s("News"),
             .category = s("tech"),
             .languageCode = s("de"),
             .description = s("about"),
             .admin = s("u9"),
             .moderatorsToAdd = QStringList { s("u2") },
             .moderatorsToDelete = QStringList { s("u3") } };
}
template<> ChannelResponse full()
{
    return { .id = s("c1"),
             .admin = s("u1"),
             .alias = s("News"),
             .description = s("about"),
             .category = s("tech"),
             .languageCode = s("de"),
             .avatarRefId = s("av"),
             .createDate = 3,
             .moderators = QStringList { s("u2") },
             .type = ChannelType::PRO,
             .lastPostId = s("p9"),
             .subscribersCount = 12,
             .postsCount = 4 };
}
template<> PostResponse full()
{
    // The file is nested twice over, as a value in a map inside the post, so the reader has to
    // recover both the key f1 and the whole object below it.
    return { .id = s("p1"),
             .createDate = 7,
             .channelId = s("c1"),
             .header = s("Title"),
             .content = s("Text"),
             .media = { { s("f1"), full<MediaFile>() } },
             .viewsCount = 3,
             .likesCount = 2,
             .dislikesCount = 1,
             .metadata = Json::object({ { "k", true } }) };
}
template<> ChannelInfoResponse full()
{
    // Two large objects side by side, built from the instances above; their ids, p1 and c1,
    // differ.
    return { .lastPost = full<PostResponse>(), .channel = full<ChannelResponse>() };
}
template<> ChannelFilter full()
{
    return { .category = s("tech"), .languageCode = s("de") };
}
template<> ChannelFilterParams full()
{
    return { .categories = { { s("tech"), s("Technik") } },
             .languages = { { s("de"), s("Deutsch") } } };
}
template<> CreatePostRequest full()
{
    // The metadata is made by the class's helper from a version, here 1.0, and must come back
    // unchanged.
    return { .channelId = s("c1"),
             .header = s("Title"),
             .content = s("Text"),
             .countFiles = 2,
             .media = OrderedMap<MediaFile> { { s("f1"), full<MediaFile>() } },
             .metadata = CreatePostRequest::clientVersionMetadata(s("1.0")) };
}
template<> PostContainer full()
{
    return { .id = s("p1") };
}
template<> UploadMediaRequest full()
{
    return { .postId = s("p1"), .fileId = s("photo"), .mediaType = MediaType::VOICE };
}
template<> IntermediateMediaResponse full()
{
    return { .fileId = s("f1"), .currentCount = 2 };
}
template<> UploadLastMediaResponse full()
{
    return { .fileId = s("f1"), .post = full<PostResponse>() };
}
template<> UploadMediaResponse full()
{
    // The reader has to recognise from the JSON alone that this is the last-media answer: both
    // upload answers have a fileId, but one goes on with post and the other with currentCount.
    return { .kind = full<UploadLastMediaResponse>() };
}
template<> PostReactionRequest full()
{
    return { .postId = s("p1"), .like = true, .dislike = false };
}
template<> DeletePostRequest full()
{
    return { .postId = s("p1"), .channelId = s("c1") };
}
template<> OwnChannelAction full()
{
    return { .postId = s("p1"), .channelId = s("c1") };
}
template<> VideoConstraints full()
{
    // Width, height and rate are three different numbers, so none can be read from a neighbour's
    // key unnoticed.
    return { .width = 1280, .height = 720, .frameRate = 30, .facingMode = s("environment") };
}
template<> TurnServer full()
{
    return { .urls = { s("turn:a:3478"), s("turns:a:5349") },
             .username = s("user"),
             .credential = s("secret") };
}
template<> PCConfiguration full()
{
    // Holds a list of servers, so this also tries a mapped class as a list entry inside another.
    return { .iceServers = QList<TurnServer> { full<TurnServer>() },
             .sdpSemantics = s("plan-b"),
             .bundlePolicy = s("max-bundle"),
             .iceTransportPolicy = s("all"),
             .rtcpMuxPolicy = s("negotiate") };
}
template<> PCConstraints full()
{
    return { .mandatory = Json::object({ { "a", 1 } }),
             .optional = { Json::object({ { "b", false } }) } };
}
template<> Rtc full()
{
    // Combines three nested objects with plain values; allowExternalLink is true so that a lost
    // key isn't taken for false.
    return { .videoConstraints = full<VideoConstraints>(),
             .pcConfiguration = full<PCConfiguration>(),
             .pcConstraints = full<PCConstraints>(),
             .callMembersLimit = 6,
             .advancedCallMembersLimit = 12,
             .allowExternalLink = true };
}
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
    // The deepest instance: Config holds Rtc, which holds PCConfiguration, which holds a list of
    // TurnServer. A mistake in the innermost class therefore makes this one fail too, so look at
    // the smaller class first.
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
    return { .dialedReceivers = { s("a") }, .compatibleReceivers = { s("a"), s("c") } };
}
template<> StartCallResponse full()
{
    // The shared member lists are copied into the base part, and the description is added
    // afterwards; the order of the two steps doesn't matter, as they touch different fields.
    StartCallResponse r;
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
    // The time has a part below one second, 234 ms, and each of the three lists names another
    // member, a, b and c.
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
    // An exact binary fraction, so the strict comparison after reading can't fail through
    // rounding.
    return { .password = s("enc"), .balance = 12.5 };
}
template<> EndCallResponse full()
{
    return { .balance = 4.25, .cost = 0.75 };
}

// Holds no state of its own; the typed tests need a class template as their fixture, and TypeParam
// stands for the class under test.
template<typename T> class WireRoundTrip : public testing::Test
{
};

using MappedClasses = testing::Types<
    MediaFile, ServerMessage, CreateMessageRequest, CreateMessageResponse, UploadFileResponse,
    FileMessageRequestData, CreateFileMessageRequest, CreateFileMessageContainerResponse,
    UploadFileToContainerRequest, ConfirmMessagesRequest, StickerData, FrameBody,
    ContactInfoResponse, InviteData, InviteRequest, MutedNotificationData, ChatInfoResponse,
    ChatReportRequest, FAQuestion, CreateChannelRequest, EditChannelRequest, ChannelResponse,
    PostResponse, ChannelInfoResponse, ChannelFilter, ChannelFilterParams, CreatePostRequest,
    PostContainer, UploadMediaRequest, IntermediateMediaResponse, UploadLastMediaResponse,
    UploadMediaResponse, PostReactionRequest, DeletePostRequest, OwnChannelAction, VideoConstraints,
    TurnServer, PCConfiguration, PCConstraints, Rtc, TurnServerLegacy, IceServers, Config,
    RegistrationRequest, RegistrationResponse, User, UpdateUserRequest, RtcSessionDescription,
    Candidate, StartCallRequest, AddMembersResponse, StartCallResponse, AddMembersRequest,
    MembersData, HandshakeData, AcceptCallRequest, RoomState, ServerCallState, TrackEventData,
    TrackEvent, GuestLinkResponse, CallbackRequest, Offer, SendOfferRequest, SipAccount,
    EndCallResponse>;
// Makes one set of tests per entry of the list. A new mapped class needs both an entry there and a
// specialization of full(); an entry alone leaves a call without a definition.
TYPED_TEST_SUITE(WireRoundTrip, MappedClasses);

TYPED_TEST(WireRoundTrip, EveryFieldSetReadsBackEqual)
{
    const TypeParam value = full<TypeParam>();
    // Guards the test itself: if the instance equalled a default one, a reader that skipped every
    // key would still pass.
    EXPECT_FALSE(value == TypeParam {}) << "the full instance must differ from the default one";
    // Both layouts must be readable; they are tried one after the other on the same value.
    for (const JsonTextForm form : { JsonTextForm::Indented, JsonTextForm::Compact }) {
        const QString text = json::toText(value, form);
        // Adds the JSON text to failures reported in this pass of the loop, since EXPECT_TRUE by
        // itself would just say that the comparison was false.
        SCOPED_TRACE(text.toStdString());
        // An exception from reading is turned into an ordinary failure with its own message, so
        // the loop goes on to the next form instead of leaving the test.
        try {
            EXPECT_TRUE(json::fromText<TypeParam>(text) == value);
        } catch (const JsonMappingException &error) {
            ADD_FAILURE() << error.message().toStdString();
        }
    }
}

TYPED_TEST(WireRoundTrip, AsListEntries)
{
    // Two equal entries show that reading a list doesn't stop after the first or merge the two: a
    // list of another length would not compare equal.
    const QList<TypeParam> list { full<TypeParam>(), full<TypeParam>() };
    EXPECT_TRUE(json::fromText<QList<TypeParam>>(json::toText(list)) == list);
}

} // namespace
} // namespace vx
