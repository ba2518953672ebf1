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

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QDateTime at(qint64 ms)
{
    return DateTimeConverter::localFromMSecs(ms);
}

template<> MediaFile full()
{
    return {
        s("f1"),           s("clip.mp4"), MediaType::VIDEO, Number::integer(2), s("LKO2?U%2Tw=w"),
        Number::real(1.5), 1500ms
    };
}
template<> ServerMessage full()
{
    return { s("m1"),
             s("r"),
             s("s"),
             s("c"),
             at(1000),
             at(900),
             ServerMessageType::CHAT_MESSAGE,
             Json::object({ { "k", 1 } }),
             MessageStatus::READ,
             false,
             false };
}
template<> CreateMessageRequest full()
{
    return { s("p1"), { { s("x"), s("y") } }, s("enc"), s("{}"), 1700, 60 };
}
template<> CreateMessageResponse full()
{
    return { s("m1"), s("m2"), s("p1"), 5 };
}
template<> UploadFileResponse full()
{
    UploadFileResponse r;
    static_cast<CreateMessageResponse &>(r) = full<CreateMessageResponse>();
    r.fileId = s("f1");
    r.mediaFiles = QList<MediaFile> { full<MediaFile>() };
    return r;
}
template<> FileMessageRequestData full()
{
    return { s("caption"), s("p1") };
}
template<> CreateFileMessageRequest full()
{
    return { OrderedMap<FileMessageRequestData> { { s("r1"), full<FileMessageRequestData>() } },
             s("photo"),
             3,
             30,
             ContainerType::CHAT,
             MediaType::VOICE,
             Json::object({ { "client-version", "1.0" } }) };
}
template<> CreateFileMessageContainerResponse full()
{
    return { s("c1") };
}
template<> UploadFileToContainerRequest full()
{
    return { s("photo"), s("c1"), MediaType::VIDEO };
}
template<> ConfirmMessagesRequest full()
{
    return { ServerMessageType::READ_CONFIRM, QStringList { s("m1") },
             OrderedMap<QStringList> { { s("u"), { s("m1"), s("m2") } } }, true };
}
template<> StickerData full()
{
    return { s("s1"), s("p1") };
}
template<> FrameBody full()
{
    return { ObjectType::CONTACT_STATUS,
             Json::object({ { "senderId", "u" }, { "status", "ONLINE" } }) };
}
template<> ContactInfoResponse full()
{
    return { s("u1"), s("p1"), s("Ann"), s("av"), 1700, s("pub"), s("priv") };
}
template<> InviteData full()
{
    return { s("Ann"), s("av"), s("key"), s("sync"), s("p1") };
}
template<> InviteRequest full()
{
    return InviteRequest::create({ { s("u2"), s("data") } }, s("2.4.1"));
}
template<> MutedNotificationData full()
{
    return { s("g1"), SenderType::GROUP_CHAT };
}
template<> ChatInfoResponse full()
{
    return { s("g1"),     s("u1"),    s("Team"), s("av"), 5, 60, { s("u1"), s("u2") },
             { s("u2") }, { s("u3") } };
}
template<> ChatReportRequest full()
{
    return { s("g1"), s("spam") };
}
template<> FAQuestion full()
{
    return { s("q1"), { { s("en"), s("Q") } }, { { s("en"), s("A") } }, 3, true };
}
template<> CreateChannelRequest full()
{
    return { s("News"), s("tech"), s("de"), s("about") };
}
template<> EditChannelRequest full()
{
    return { s("c1"),
             s("News"),
             s("tech"),
             s("de"),
             s("about"),
             s("u9"),
             QStringList { s("u2") },
             QStringList { s("u3") } };
}
template<> ChannelResponse full()
{
    return { s("c1"),
             s("u1"),
             s("News"),
             s("about"),
             s("tech"),
             s("de"),
             s("av"),
             3,
             QStringList { s("u2") },
             ChannelType::PRO,
             s("p9"),
             12,
             4 };
}
template<> PostResponse full()
{
    return { s("p1"),   7,
             s("c1"),   s("Title"),
             s("Text"), { { s("f1"), full<MediaFile>() } },
             3,         2,
             1,         Json::object({ { "k", true } }) };
}
template<> ChannelInfoResponse full()
{
    return { full<PostResponse>(), full<ChannelResponse>() };
}
template<> ChannelFilter full()
{
    return { s("tech"), s("de") };
}
template<> ChannelFilterParams full()
{
    return { { { s("tech"), s("Technik") } }, { { s("de"), s("Deutsch") } } };
}
template<> CreatePostRequest full()
{
    return { s("c1"),
             s("Title"),
             s("Text"),
             2,
             OrderedMap<MediaFile> { { s("f1"), full<MediaFile>() } },
             CreatePostRequest::clientVersionMetadata(s("1.0")) };
}
template<> PostContainer full()
{
    return { s("p1") };
}
template<> UploadMediaRequest full()
{
    return { s("p1"), s("photo"), MediaType::VOICE };
}
template<> IntermediateMediaResponse full()
{
    return { s("f1"), 2 };
}
template<> UploadLastMediaResponse full()
{
    return { s("f1"), full<PostResponse>() };
}
template<> UploadMediaResponse full()
{
    return { full<UploadLastMediaResponse>() };
}
template<> PostReactionRequest full()
{
    return { s("p1"), true, false };
}
template<> DeletePostRequest full()
{
    return { s("p1"), s("c1") };
}
template<> OwnChannelAction full()
{
    return { s("p1"), s("c1") };
}
template<> VideoConstraints full()
{
    return { 1280, 720, 30, s("environment") };
}
template<> TurnServer full()
{
    return { { s("turn:a:3478"), s("turns:a:5349") }, s("user"), s("secret") };
}
template<> PCConfiguration full()
{
    return { QList<TurnServer> { full<TurnServer>() }, s("plan-b"), s("max-bundle"), s("all"),
             s("negotiate") };
}
template<> PCConstraints full()
{
    return { Json::object({ { "a", 1 } }), { Json::object({ { "b", false } }) } };
}
template<> Rtc full()
{
    return {
        full<VideoConstraints>(), full<PCConfiguration>(), full<PCConstraints>(), 6, 12, true
    };
}
template<> TurnServerLegacy full()
{
    return { s("turn:b"), s("user"), s("pass") };
}
template<> IceServers full()
{
    return { { s("stun:s") }, { full<TurnServerLegacy>() } };
}
template<> Config full()
{
    return { full<Rtc>(), full<IceServers>(), 20, s("https://example.org/c/"), { s("u1") } };
}
template<> RegistrationRequest full()
{
    return { s("Ann"), s("uuid"), s("Linux"), s("2.4.1"), s("dev"), s("PUB"), s("PRIV") };
}
template<> RegistrationResponse full()
{
    return { s("s1") };
}
template<> User full()
{
    return { s("s1"), s("u1"), s("p1"), s("av"), s("Ann"), s("PUB"), s("PRIV") };
}
template<> UpdateUserRequest full()
{
    return { s("Ann"), s("PUB"), s("PRIV") };
}
template<> RtcSessionDescription full()
{
    return { s("v=0"), s("offer") };
}
template<> Candidate full()
{
    return { s("0"), s("candidate:1"), 2 };
}
template<> StartCallRequest full()
{
    return { full<RtcSessionDescription>(), QStringList { s("b") }, CallType::VIDEO, s("g1"),
             s("2.4.1") };
}
template<> AddMembersResponse full()
{
    return { { s("a") }, { s("a"), s("c") } };
}
template<> StartCallResponse full()
{
    StartCallResponse r;
    static_cast<AddMembersResponse &>(r) = full<AddMembersResponse>();
    r.description = full<RtcSessionDescription>();
    return r;
}
template<> AddMembersRequest full()
{
    return { { s("a"), s("b") } };
}
template<> MembersData full()
{
    return { { s("a"), s("b") } };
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
    return { s("v=0"), s("offer"), s("2.4.1") };
}
template<> RoomState full()
{
    return { s("a"),     s("g1"),    CallType::VIDEO, at(1234),
             { s("a") }, { s("b") }, { s("c") },      { { s("a"), s("Ann") } } };
}
template<> ServerCallState full()
{
    return { full<RoomState>(), 30, SessionState::inRoom, s("a"), s("dev") };
}
template<> TrackEventData full()
{
    return { s("u1"), s("t1"), s("video") };
}
template<> TrackEvent full()
{
    return { DataChannelEventType::onRemoveTrack, full<TrackEventData>() };
}
template<> GuestLinkResponse full()
{
    return { s("https://l") };
}
template<> CallbackRequest full()
{
    return { s("u") };
}
template<> Offer full()
{
    return { full<RtcSessionDescription>(), CallType::VIDEO };
}
template<> SendOfferRequest full()
{
    return { s("u"), full<Offer>() };
}
template<> SipAccount full()
{
    return { s("enc"), 12.5 };
}
template<> EndCallResponse full()
{
    return { 4.25, 0.75 };
}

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
TYPED_TEST_SUITE(WireRoundTrip, MappedClasses);

TYPED_TEST(WireRoundTrip, EveryFieldSetReadsBackEqual)
{
    const TypeParam value = full<TypeParam>();
    EXPECT_FALSE(value == TypeParam {}) << "the full instance must differ from the default one";
    for (const JsonTextForm form : { JsonTextForm::Indented, JsonTextForm::Compact }) {
        const QString text = json::toText(value, form);
        SCOPED_TRACE(text.toStdString());
        try {
            EXPECT_TRUE(json::fromText<TypeParam>(text) == value);
        } catch (const JsonMappingException &error) {
            ADD_FAILURE() << error.message().toStdString();
        }
    }
}

TYPED_TEST(WireRoundTrip, AsListEntries)
{
    const QList<TypeParam> list { full<TypeParam>(), full<TypeParam>() };
    EXPECT_TRUE(json::fromText<QList<TypeParam>>(json::toText(list)) == list);
}

} // namespace
} // namespace vx
