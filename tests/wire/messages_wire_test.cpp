/*
 * Pins the JSON shape of the message classes: which keys are written and in what order, which are
 * left out when unset, and which input is refused. Writing is checked by filling an object,
 * turning it into compact text and comparing that with the exact expected string. Reading goes
 * through tables of ReadCase entries, each with a name, the JSON text and a check to run on the
 * object read; nullptr in place of the check marks text that must be refused. The last tests
 * follow a frame into the ServerMessage it carries and look at that message's local flags.
 */
#include "model/wire/messages.h"
#include "wire_test_util.h"

namespace vx {
namespace {

using test::compactText;
using test::ReadCase;

// Two kinds of unset field are told apart here: receivers still appears, as {}, while ttl has no
// key at all until it is given a value. The metadata is itself JSON text held in a string, so its
// quotes come out escaped a second time.
TEST(CreateMessageRequestJson, WritesReceiversAsEmptyAndTtlOnlyWhenSet)
{
    CreateMessageRequest request;
    request.pendingId = QStringLiteral("p1");
    request.content = QStringLiteral("enc");
    request.metadata = QStringLiteral(R"({"client-version":"1.0"})");
    request.userTime = 1700;
    EXPECT_EQ(compactText(request),
              R"({"pendingId":"p1","receivers":{},"content":"enc",)"
              R"("metadata":"{\"client-version\":\"1.0\"}","userTime":1700})");

    request.ttl = 60;
    // Compares the JSON value rather than its text, because back() gives the last entry and so
    // shows that ttl is added after userTime.
    const Json written = json::write(request);
    EXPECT_EQ(written["ttl"], 60);
    EXPECT_EQ(written.back(), 60) << "ttl is the last key";
}

TEST(CreateMessageRequestJson, SendBodyMapsReceiversToRequests)
{
    // The keys go in as "b" then "a" and must come out in that order: the map keeps insertion
    // order and doesn't sort. Unset pendingId, content and userTime are written as null, unlike
    // ttl.
    OrderedMap<CreateMessageRequest> body;
    body.insert(QStringLiteral("b"), CreateMessageRequest { .metadata = QStringLiteral("{}") });
    body.insert(QStringLiteral("a"), CreateMessageRequest { .metadata = QStringLiteral("{}") });
    EXPECT_EQ(compactText(body),
              R"({"b":{"pendingId":null,"receivers":{},"content":null,"metadata":"{}",)"
              R"("userTime":null},"a":{"pendingId":null,"receivers":{},"content":null,)"
              R"("metadata":"{}","userTime":null}})");
}

TEST(CreateMessageRequestJson, MetadataIsRequired)
{
    // Content alone isn't a request: the reader throws instead of handing back an object with
    // empty metadata.
    EXPECT_THROW(json::fromText<CreateMessageRequest>(std::string_view(R"({"content": "x"})")),
                 JsonMappingException);
}

TEST(SendAnswerJson, CreateMessageResponses)
{
    const ReadCase<CreateMessageResponse> cases[] = {
        { "IdWins", R"({"id": "m1", "messageId": "m2", "pendingId": "p", "createDate": 5})",
          [](const CreateMessageResponse &r) {
              // Both keys are present, m1 and m2, and getId() must prefer id.
              EXPECT_EQ(r.getId(), "m1");
              EXPECT_EQ(r.pendingId, "p");
              EXPECT_EQ(r.createDate, 5);
          } },
        { "MessageIdWhenNoId", R"({"messageId": "m7"})",
          [](const CreateMessageResponse &r) {
              EXPECT_EQ(r.getId(), "m7");
          } },
        { "NullIdFallsBack", R"({"id": null, "messageId": "m7"})",
          [](const CreateMessageResponse &r) {
              // A null id counts the same as a missing one, so messageId is still used.
              EXPECT_EQ(r.getId(), "m7");
          } },
        { "Empty", "{}",
          [](const CreateMessageResponse &r) {
              // An answer with neither key is still read; it is getId() that comes back empty, so
              // callers have to test it. The next case differs: a createDate of 5.5 refuses the
              // whole answer and isn't cut down to 5.
              EXPECT_FALSE(r.getId());
              EXPECT_FALSE(r.createDate);
          } },
        { "CreateDateAsReal", R"({"id": "m1", "createDate": 5.5})", nullptr },
    };
    test::runReadCases(cases);
}

// An upload is answered with a list, and each entry has the keys of CreateMessageResponse as well
// as its own fileId and mediaFiles.
TEST(SendAnswerJson, UploadFileResponseCarriesBothKeySets)
{
    const ReadCase<QList<UploadFileResponse>> cases[] = {
        { "Full",
          R"([{"id": "m1", "pendingId": "p1", "createDate": 9, "fileId": "f1",
               "mediaFiles": [{"id": "f1", "name": "a.png", "mediaType": "IMAGE"}]}])",
          [](const QList<UploadFileResponse> &list) {
              // ASSERT leaves the lambda at once, so list[0] below isn't reached on a list of
              // another size.
              ASSERT_EQ(list.size(), 1);
              EXPECT_EQ(list[0].getId(), "m1");
              EXPECT_EQ(list[0].pendingId, "p1");
              EXPECT_EQ(list[0].fileId, "f1");
              // mediaFiles is optional and must be known to hold a value before it is
              // dereferenced.
              ASSERT_TRUE(list[0].mediaFiles);
              // The cache name joins the file's id with the extension of its name: f1 and a.png
              // give f1.png.
              EXPECT_EQ(list[0].mediaFiles->at(0).cacheName(), "f1.png");
          } },
        { "NoMedia", R"([{"messageId": "m1"}])",
          [](const QList<UploadFileResponse> &list) {
              EXPECT_EQ(list[0].getId(), "m1");
              // A missing mediaFiles stays unset and doesn't turn into an empty list. In the next
              // case a single media file with nothing but an id is enough to refuse the whole
              // list.
              EXPECT_FALSE(list[0].mediaFiles);
          } },
        { "BadMediaFile", R"([{"id": "m1", "mediaFiles": [{"id": "f1"}]}])", nullptr },
    };
    test::runReadCases(cases);
}

TEST(FileMessageJson, SingleFileAndContainerRequests)
{
    // For a single file, type is unset and its key is missing, whereas the unset countFiles and
    // ttl are written as null.
    CreateFileMessageRequest single;
    single.receivers = OrderedMap<FileMessageRequestData> {
        { QStringLiteral("r1"), { QStringLiteral("caption"), QStringLiteral("p1") } }
    };
    single.fileId = QStringLiteral("photo");
    single.mediaType = MediaType::IMAGE;
    single.metadata = Json::object({ { "client-version", "1.0" } });
    EXPECT_EQ(compactText(single),
              R"({"receivers":{"r1":{"text":"caption","pendingId":"p1"}},"fileId":"photo",)"
              R"("countFiles":null,"ttl":null,"mediaType":"IMAGE",)"
              R"("metadata":{"client-version":"1.0"}})");

    // The container is the mirror image: type is written and mediaType has no key, while fileId
    // and metadata are written as null. The empty entry for "g" still writes both of its keys.
    CreateFileMessageRequest container;
    container.receivers = OrderedMap<FileMessageRequestData> { { QStringLiteral("g"), {} } };
    container.countFiles = 3;
    container.ttl = 30;
    container.type = ContainerType::CHAT;
    EXPECT_EQ(compactText(container),
              R"({"receivers":{"g":{"text":null,"pendingId":null}},"fileId":null,)"
              R"("countFiles":3,"ttl":30,"type":"CHAT","metadata":null})");
}

TEST(FileMessageJson, ContainerAnswerAndUpload)
{
    // The container's id is required, and null is refused just like a missing key. An unknown key
    // such as "other" does no harm.
    const ReadCase<CreateFileMessageContainerResponse> answers[] = {
        { "WithId", R"({"id": "c1", "other": 1})",
          [](const CreateFileMessageContainerResponse &r) {
              EXPECT_EQ(r.id, "c1");
          } },
        { "WithoutId", "{}", nullptr },
        { "NullId", R"({"id": null})", nullptr },
    };
    test::runReadCases(answers);

    // The second value is the container's id, which travels under the key messageId.
    UploadFileToContainerRequest upload { QStringLiteral("clip"), QStringLiteral("c1"),
                                          MediaType::VIDEO };
    EXPECT_EQ(compactText(upload), R"({"fileId":"clip","messageId":"c1","mediaType":"VIDEO"})");
    // A reset fileId is written as null; its key doesn't disappear.
    upload.fileId.reset();
    upload.mediaType = MediaType::FILE;
    EXPECT_EQ(compactText(upload), R"({"fileId":null,"messageId":"c1","mediaType":"FILE"})");
    EXPECT_THROW(
        json::fromText<UploadFileToContainerRequest>(std::string_view(R"({"messageId": "c1"})")),
        JsonMappingException);
}

TEST(ConfirmMessagesJson, ReadReceiptBody)
{
    // Notifiable maps a user to a list of message ids, here s1 to [m1], next to the flat
    // confirmable list.
    ConfirmMessagesRequest request;
    request.status = ServerMessageType::READ_CONFIRM;
    request.confirmable = QStringList { QStringLiteral("m1"), QStringLiteral("m2") };
    request.notifiable
        = OrderedMap<QStringList> { { QStringLiteral("s1"), { QStringLiteral("m1") } } };
    request.invisible = true;
    EXPECT_EQ(compactText(request),
              R"({"status":"READ_CONFIRM","confirmable":["m1","m2"],"notifiable":{"s1":["m1"]},)"
              R"("invisible":true})");

    // Status isn't set here, so the text shows its default, DELIVERED. Lists that were never set
    // are written as null, not as [].
    ConfirmMessagesRequest delivered;
    delivered.invisible = false;
    EXPECT_EQ(compactText(delivered),
              R"({"status":"DELIVERED","confirmable":null,"notifiable":null,"invisible":false})");
}

TEST(StickerDataJson, ReadsFromTheMessageText)
{
    // Both ids are required, and text that isn't JSON at all must be refused as well.
    const ReadCase<StickerData> cases[] = {
        { "Complete", R"({"id": "s1", "packId": "p1"})",
          [](const StickerData &s) {
              EXPECT_EQ(s.id, "s1");
              EXPECT_EQ(s.packId, "p1");
          } },
        { "WithoutPackId", R"({"id": "s1"})", nullptr },
        { "NotJson", "sticker", nullptr },
    };
    test::runReadCases(cases);
    EXPECT_EQ(compactText(StickerData { QStringLiteral("s1"), QStringLiteral("p1") }),
              R"({"id":"s1","packId":"p1"})");
}

// A frame's payload may arrive under body or data. Body wins when both are there, and a null body
// counts as missing. Without either, with a list as payload, or with a missing, null or unknown
// objectType, the frame is refused.
TEST(FrameBodyJson, ReadsBodyFallsBackToDataFails)
{
    const ReadCase<FrameBody> cases[] = {
        { "TypingSignal",
          R"({"objectType": "TYPING_SIGNAL", "body": {"chatId": "c", "senderId": "s"}})",
          [](const FrameBody &f) {
              EXPECT_EQ(f.objectType, ObjectType::TYPING_SIGNAL);
              EXPECT_EQ(f.data, Json::parse(R"({"chatId": "c", "senderId": "s"})"));
          } },
        { "DataWhenNoBody", R"({"objectType": "CONTACT_STATUS", "data": {"status": "ONLINE"}})",
          [](const FrameBody &f) {
              EXPECT_EQ(f.data["status"], "ONLINE");
          } },
        { "BodyWins", R"({"objectType": "MESSAGE", "body": {"id": 1}, "data": {"id": 2}})",
          [](const FrameBody &f) {
              EXPECT_EQ(f.data["id"], 1);
          } },
        { "NullBodyTakesData", R"({"objectType": "MESSAGE", "body": null, "data": {"id": 2}})",
          [](const FrameBody &f) {
              EXPECT_EQ(f.data["id"], 2);
          } },
        { "MissingObjectType", R"({"body": {}})", nullptr },
        { "NullObjectType", R"({"objectType": null, "body": {}})", nullptr },
        { "UnknownObjectType", R"({"objectType": "PRESENCE", "body": {}})", nullptr },
        { "MissingBody", R"({"objectType": "MESSAGE"})", nullptr },
        { "BodyIsAList", R"({"objectType": "MESSAGE", "body": [1, 2]})", nullptr },
    };
    test::runReadCases(cases);
}

TEST(FrameBodyJson, WritesOnlyObjectTypeAndBody)
{
    // Read from data but written as body: writing uses one key whatever the input used.
    const auto frame = json::fromText<FrameBody>(std::string_view(
        R"({"objectType": "TYPING_SIGNAL", "data": {"chatId": "c", "senderId": "s"}})"));
    EXPECT_EQ(compactText(frame),
              R"({"objectType":"TYPING_SIGNAL","body":{"chatId":"c","senderId":"s"}})");
}

TEST(FrameBodyJson, CarriesAServerMessage)
{
    const auto frame = json::fromText<FrameBody>(std::string_view(
        R"({"objectType": "MESSAGE", "body": {"id": "m1", "receiver": "r", "createDate": 3,
            "type": "CHAT_MESSAGE"}})"));
    // Reading takes two steps: the frame keeps its payload as plain JSON, and the caller reads
    // that into the class that fits objectType.
    const auto message = json::read<ServerMessage>(frame.data);
    EXPECT_EQ(message.id, "m1");
    // The body names no sender, so the default takes its place.
    EXPECT_EQ(message.sender, "mixing-server");
}

TEST(ServerMessageFlags, BuildersSetOneFlagAndKeepTheRest)
{
    const auto message = json::fromText<ServerMessage>(std::string_view(
        R"({"id": "m1", "receiver": "r", "createDate": 3, "type": "CHAT_MESSAGE"})"));
    // The builders return a changed copy, so message keeps both flags false and can serve as the
    // base of expected below.
    const ServerMessage confirmed = message.buildConfirmed();
    EXPECT_TRUE(confirmed.isConfirmed);
    EXPECT_FALSE(confirmed.isProcessed);
    const ServerMessage processed = confirmed.buildProcessed();
    EXPECT_TRUE(processed.isConfirmed);
    EXPECT_TRUE(processed.isProcessed);
    ServerMessage expected = message;
    expected.isConfirmed = expected.isProcessed = true;
    EXPECT_EQ(processed, expected);
    // The flags are local state: setting them must not change what is written.
    EXPECT_EQ(json::write(processed), json::write(message));
}

} // namespace
} // namespace vx
