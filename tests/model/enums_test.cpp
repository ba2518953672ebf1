/*
 * Pins the spelling, order and lookup of the named enums, and the rules that derive a message type
 * from files, metadata or wire text. Expected results are written out as literals, so a renamed or
 * moved enumerator fails here even when the code still compiles. The first tests go from
 * enumerators to names and back through the shared enum templates; the later ones feed small sets
 * of inputs to the message type functions.
 */
#include "model/app_enums.h"
#include "model/message_types.h"
#include "model/model_enums.h"
#include "model/wire/messages.h"
#include "model/wire_enums.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Folds the whole name list into one text, so a single comparison catches a renamed, added,
// removed or reordered enumerator. An enum without names would give an empty text.
template<NamedEnum E> std::string joinedNames()
{
    std::string joined;
    for (std::string_view name : enumNames<E>()) {
        // The separator goes before every name but the first: "GET", then "GET, PUT". The view is
        // copied into a std::string because a C string and a string_view can't be added.
        joined += (joined.empty() ? "" : ", ") + std::string(name);
    }
    return joined;
}

// One row per enum. The joined names are owned here because joinedNames returns a temporary, which
// a view would outlive; the type name only labels a failure.
struct EnumCase
{
    std::string_view type;
    std::string names;
    const char *expected;
};

// The enums that travel by name, with their values in declaration order.
TEST(Enums, NamesAndOrderAreThoseOfTheWire)
{
    // Names keep the case of their enumerators, as in "inRoom". Each row spells its enum twice,
    // and both must be the same or a failure would carry the wrong label.
    const EnumCase cases[] = {
        { EnumTraits<ChannelType>::typeName, joinedNames<ChannelType>(), "DRAFT, COMMON, PRO" },
        { EnumTraits<MessageStatus>::typeName, joinedNames<MessageStatus>(),
          "STATIC, PENDING, SENT, RECEIVED, READ" },
        { EnumTraits<MediaType>::typeName, joinedNames<MediaType>(), "IMAGE, VIDEO, FILE, VOICE" },
        { EnumTraits<ContainerType>::typeName, joinedNames<ContainerType>(), "MESSAGE, CHAT" },
        { EnumTraits<MessageType>::typeName, joinedNames<MessageType>(),
          "TEXT, FILE, IMAGE, VOICE, VIDEO, MEDIA, STICKER, EMOJI, SERVICE, QUOTE, EDIT, "
          "FORWARD, CALL, LINK_CHANNEL, LINK_CONTACT, OWN_ID" },
        { EnumTraits<AuthResultType>::typeName, joinedNames<AuthResultType>(),
          "AUTH, TOKEN_REFRESH, FAIL" },
        { EnumTraits<Service>::typeName, joinedNames<Service>(), "AUTH, SERVER, CALL_MANAGER" },
        { EnumTraits<HttpRequestType>::typeName, joinedNames<HttpRequestType>(),
          "GET, PUT, POST, DELETE" },
        { EnumTraits<PostType>::typeName, joinedNames<PostType>(), "DRAFT, PUBLISHED" },
        { EnumTraits<PostStatus>::typeName, joinedNames<PostStatus>(),
          "UNREAD, READ, LIKED, DISLIKED" },
        { EnumTraits<SenderType>::typeName, joinedNames<SenderType>(),
          "CONTACT, GROUP_CHAT, CHANNEL" },
        { EnumTraits<ExtendedStatusType>::typeName, joinedNames<ExtendedStatusType>(),
          "INFO, TYPING_PERSON, TYPING_GROUP" },
        { EnumTraits<ContactType>::typeName, joinedNames<ContactType>(),
          "INVITE_SENT, INVITE_RECEIVED, INVITE_GROUP, INVITE_GROUP_ARCHIVED, PERSON, BLOCKED, "
          "GROUP, GROUP_ARCHIVED, STATIC, META, TEMPORARY" },
        { EnumTraits<OnlineStatusType>::typeName, joinedNames<OnlineStatusType>(),
          "ONLINE, OFFLINE" },
        { EnumTraits<ItemType>::typeName, joinedNames<ItemType>(),
          "NODE, CHECK, SELECT, LINK, ACTION, SLIDE, TEXT, HEADER, SUBTITLE, RADIO, COLOR, "
          "LIST" },
        { EnumTraits<SessionState>::typeName, joinedNames<SessionState>(),
          "created, handshake, inRoom, disconnected" },
        { EnumTraits<DataChannelEventType>::typeName, joinedNames<DataChannelEventType>(),
          "onTrack, onRemoveTrack" },
        { EnumTraits<CallType>::typeName, joinedNames<CallType>(), "AUDIO, VIDEO, SCREEN_SHARE" },
        { EnumTraits<ConnectionStatus>::typeName, joinedNames<ConnectionStatus>(),
          "DISCONNECTED, CONNECTING, CONNECTED, SYNCHRONIZATION" },
        { EnumTraits<AudioPlayerStatus>::typeName, joinedNames<AudioPlayerStatus>(),
          "PLAYED, PAUSED, STOPPED" },
        { EnumTraits<AudioAsset>::typeName, joinedNames<AudioAsset>(),
          "SENT_MESSAGE, INCOME_MESSAGE, CALL_RINGTONE, CALL_DIAL, DISCONNECTED, FAILED" },
        { EnumTraits<CallState>::typeName, joinedNames<CallState>(),
          "FREE, CONNECTING, DIAL, INCOMING_CALL, CALL_IN_PROGRESS, DISCONNECTED, RESTORED, "
          "BUSY" },
        { EnumTraits<CallMemberStatus>::typeName, joinedNames<CallMemberStatus>(),
          "DIAL, ACTIVE, BUSY, DISCONNECTED, INCOMING_DIAL" },
        { EnumTraits<CallDirection>::typeName, joinedNames<CallDirection>(), "INCOMING, OUTGOING" },
        { EnumTraits<CallResult>::typeName, joinedNames<CallResult>(),
          "CALL_MISSED, CALL_REJECTED, CALL_CANCELED, BUSY" },
        { EnumTraits<CameraType>::typeName, joinedNames<CameraType>(), "NONE, FRONTAL, MAIN" },
        { EnumTraits<DownloadStatus>::typeName, joinedNames<DownloadStatus>(),
          "running, complete, undefined, failed, canceled, downloaded" },
        { EnumTraits<ToastType>::typeName, joinedNames<ToastType>(), "MESSAGE, CALL, VIDEO_CALL" },
        { EnumTraits<CommunicationState>::typeName, joinedNames<CommunicationState>(),
          "OFFLINE, CONNECTING, PROCESS_OFFLINE, SYNCHRONIZATION, ESTABLISHED" },
        { EnumTraits<MemberType>::typeName, joinedNames<MemberType>(),
          "OWNER, MODERATOR, MEMBER, INVITED, UNKNOWN_OWNER, UNKNOWN_MODERATOR, UNKNOWN_MEMBER, "
          "UNKNOWN_INVITED" },
        { EnumTraits<SmilesTabs>::typeName, joinedNames<SmilesTabs>(),
          "SMILES, EMOJI, GIFS, STICKERS" },
        { EnumTraits<InputMode>::typeName, joinedNames<InputMode>(),
          "DEFAULT, EDIT, MULTISELECT, PROCESSING, RECORDING, RECORDING_CANCELED, "
          "RECORDING_HOLD, RECORDING_PAUSED, REPLY" },
        { EnumTraits<RenderShape>::typeName, joinedNames<RenderShape>(),
          "MINE, MINE_LONG, MINE_WITH_AVATAR, FOREIGN, FOREIGN_WITH_AVATAR, FOREIGN_LONG" },
        { EnumTraits<ConnectionResult>::typeName, joinedNames<ConnectionResult>(),
          "FAILED, SUCCESSED, ALREADY_CONNECTED" },
        { EnumTraits<ObjectType>::typeName, joinedNames<ObjectType>(),
          "MESSAGE, CONTACT_STATUS, TYPING_SIGNAL" },
    };
    for (const EnumCase &c : cases) {
        // Compares characters, not pointers, as the left side is a std::string. EXPECT lets the
        // loop go on, so one run reports every enum that differs.
        EXPECT_EQ(c.names, c.expected) << c.type;
    }
}

// Checks the length and eight spread positions instead of the full list. Adding or removing an
// enumerator changes the count, and a move shifts the samples it passes.
TEST(Enums, ServerMessageTypesByOrdinal)
{
    const auto names = enumNames<ServerMessageType>();
    // Must stop the test on failure: the samples index up to 49, which is past the end of a
    // shorter list.
    ASSERT_EQ(names.size(), 50u);
    const std::pair<std::size_t, std::string_view> samples[]
        = { { 0, "CHANNEL_DELETE" }, { 12, "CHAT_FILE_MESSAGE" }, { 19, "CHAT_MESSAGE" },
            { 26, "DELIVERED" },     { 34, "READ_CONFIRM" },      { 44, "RTC_CALLBACK" },
            { 46, "UNKNOWN" },       { 49, "UPDATE_TID" } };
    for (const auto &[ordinal, name] : samples) {
        EXPECT_EQ(names[ordinal], name) << ordinal;
        // The way back: "DELIVERED" is at position 26 in the list and its enumerator must also
        // convert to 26, so list order and numeric values agree.
        EXPECT_EQ(std::size_t(*enumFromName<ServerMessageType>(name)), ordinal);
    }
}

// Lookup takes no near matches: another case, a trailing space or another naming style gives no
// value rather than the closest enumerator.
TEST(Enums, NamesAreCaseSensitiveAndWhole)
{
    EXPECT_FALSE(enumFromName<MessageType>(std::string_view("text")));
    EXPECT_FALSE(enumFromName<ContactType>(std::string_view("PERSON ")));
    EXPECT_FALSE(enumFromName<SessionState>(std::string_view("IN_ROOM")));
    EXPECT_EQ(enumText(SessionState::inRoom), "inRoom");
    EXPECT_EQ(enumText(ConnectionResult::SUCCESSED), "SUCCESSED");
    // The mapper reads the name after the last dot; rows compare whole texts.
    EXPECT_EQ(enumFromWireName<ServerMessageType>("ServerMessageType.DELIVERED"),
              ServerMessageType::DELIVERED);
    EXPECT_FALSE(enumFromName<ServerMessageType>(std::string_view("ServerMessageType.DELIVERED")));
}

// Walks every message type, so a newly added one must answer false until it's listed here. IMAGE
// and VIDEO are false as well, although MediaType has values of those names.
TEST(MessageTypes, OnlyGroupedKindsCarryAttachments)
{
    for (const MessageType type : enumValues<MessageType>()) {
        const bool expected
            = type == MessageType::MEDIA || type == MessageType::FILE || type == MessageType::VOICE;
        EXPECT_EQ(isWithAttach(type), expected) << enumName(type);
    }
}

// The strongest file decides: a FILE wins over a VOICE, a VOICE over an IMAGE, and what remains is
// MEDIA, which is also the answer for no files.
TEST(MessageTypes, AttachmentTypeOfFiles)
{
    const auto files = [](std::initializer_list<MediaType> types) {
        QList<MediaFile> list;
        for (const MediaType type : types) {
            list.append(MediaFile { .name = QStringLiteral("n"), .mediaType = type });
        }
        return list;
    };
    EXPECT_EQ(retrieveMessageTypeByFiles(files({})), MessageType::MEDIA);
    EXPECT_EQ(retrieveMessageTypeByFiles(files({ MediaType::IMAGE, MediaType::VIDEO })),
              MessageType::MEDIA);
    EXPECT_EQ(retrieveMessageTypeByFiles(files({ MediaType::VOICE, MediaType::IMAGE })),
              MessageType::VOICE);
    // The voice comes first but the result is FILE, so the type isn't simply taken from the first
    // entry.
    EXPECT_EQ(retrieveMessageTypeByFiles(files({ MediaType::VOICE, MediaType::FILE })),
              MessageType::FILE);
}

// A forward takes its type from "mediaType" and stays FORWARD when that key is absent or null,
// while a name that can't be read, such as "image" in lower case, gives no type at all. A quote
// uses "replyType" and falls back to TEXT. An IMAGE keeps its own type even with both keys
// present, and no type stays no type.
TEST(MessageTypes, ActualTypeLooksThroughForwardsAndQuotes)
{
    struct Case
    {
        std::optional<MessageType> type;
        const char *metadata;
        std::optional<MessageType> expected;
    };
    const Case cases[] = {
        { MessageType::FORWARD, R"({"mediaType": "IMAGE"})", MessageType::IMAGE },
        { MessageType::FORWARD, R"({})", MessageType::FORWARD },
        { MessageType::FORWARD, R"({"mediaType": null})", MessageType::FORWARD },
        { MessageType::FORWARD, R"({"mediaType": "image"})", std::nullopt },
        { MessageType::QUOTE, R"({})", MessageType::TEXT },
        { MessageType::QUOTE, R"({"replyType": "VOICE"})", MessageType::VOICE },
        { MessageType::IMAGE, R"({"replyType": "VOICE", "mediaType": "FILE"})",
          MessageType::IMAGE },
        { std::nullopt, R"({})", std::nullopt },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(actualMessageType(c.type, Json::parse(c.metadata)), c.expected) << c.metadata;
    }
}

// Unlike enumFromWireName, the converter doesn't cut at the last dot, so the prefixed name becomes
// UNKNOWN. Unreadable text is tolerated this way, but a JSON number isn't text and throws.
TEST(MessageTypes, ConverterReadsExactNamesAndFallsBackToUnknown)
{
    EXPECT_EQ(MessageTypeConverter::fromJson(Json("CHAT_MESSAGE")),
              ServerMessageType::CHAT_MESSAGE);
    EXPECT_EQ(MessageTypeConverter::fromJson(Json("chat_message")), ServerMessageType::UNKNOWN);
    EXPECT_EQ(MessageTypeConverter::fromJson(Json("ServerMessageType.CHAT_MESSAGE")),
              ServerMessageType::UNKNOWN);
    EXPECT_EQ(MessageTypeConverter::toJson(ServerMessageType::UPDATE_TID), "UPDATE_TID");
    EXPECT_THROW(MessageTypeConverter::fromJson(Json(3)), JsonMappingException);
}

} // namespace
} // namespace vx
