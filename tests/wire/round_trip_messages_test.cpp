/*
 * Supplies the filled instances for the message, contact and chat classes and runs the round-trip
 * tests of round_trip.h on them. MediaFile takes part as well, with the instance the header
 * defines. Instances that contain others call full() for the inner class, so inner classes come
 * first. Where a class has a known default, such as the DELIVERED status of a confirmation, the
 * instance uses another value.
 */
#include "model/wire/chats.h"
#include "model/wire/contacts.h"
#include "model/wire/messages.h"
#include "round_trip.h"

namespace vx {
namespace {

template<> ServerMessage full()
{
    // The two flags stay false because they aren't written: an instance with either set to true
    // could not come back equal. The times, 1000 and 900 ms, differ so that a swap shows, and 900
    // would become 0 if cut to whole seconds.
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
    // Receivers has an entry here, since an empty map is what the class starts with, and ttl is
    // set because its key is otherwise left out.
    return { .pendingId = s("p1"),
             .receivers = { { s("x"), s("y") } },
             .content = s("enc"),
             .metadata = s("{}"),
             .userTime = 1700,
             .ttl = 60 };
}
template<> CreateMessageResponse full()
{
    // Both ids are set, though getId() looks at messageId only without an id. Each must survive as
    // a field of its own.
    return { .id = s("m1"), .messageId = s("m2"), .pendingId = s("p1"), .createDate = 5 };
}
template<> UploadFileResponse full()
{
    // The base part is assigned through a reference to CreateMessageResponse, since its members
    // can't be named in a designated initializer of the derived class.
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
    // Sets both type and mediaType, so that the keys which are left out when unset are tried
    // together in one text.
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
    // containerId is written under the key messageId, so the name has to match in both directions.
    return { .fileId = s("photo"), .containerId = s("c1"), .mediaType = MediaType::VIDEO };
}
template<> ConfirmMessagesRequest full()
{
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
    // The payload is held in data, written under body and found there again on reading.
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
    // Built by the class's own create() from a map of user to data and a version, so the object
    // that function makes is what gets tested.
    return InviteRequest::create({ { s("u2"), s("data") } }, s("2.4.1"));
}
template<> MutedNotificationData full()
{
    return { .serverId = s("g1"), .type = SenderType::GROUP_CHAT };
}
template<> ChatInfoResponse full()
{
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

using MessagesClasses
    = testing::Types<MediaFile, ServerMessage, CreateMessageRequest, CreateMessageResponse,
                     UploadFileResponse, FileMessageRequestData, CreateFileMessageRequest,
                     CreateFileMessageContainerResponse, UploadFileToContainerRequest,
                     ConfirmMessagesRequest, StickerData, FrameBody, ContactInfoResponse,
                     InviteData, InviteRequest, MutedNotificationData, ChatInfoResponse,
                     ChatReportRequest>;
// A class missing from the list above isn't tested, even with an instance. One listed without an
// instance fails to build, because full() has no general definition.
INSTANTIATE_TYPED_TEST_SUITE_P(Messages, WireRoundTrip, MessagesClasses);

} // namespace
} // namespace vx
