/*
 * Fixes the JSON forms of ServerMessage and MediaFile: what a read accepts, fills in or refuses,
 * and the text that a write produces. Single messages are read from a table in which a null check
 * stands for an expected JsonMappingException; lists, broken surrogates and deep nesting have
 * tests of their own. The MediaFile tests deal mainly with cache names, which are worked out from
 * id, name and media type and written along with the stored fields.
 */
#include "model/wire/messages.h"
#include "qt_printers.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace vx {
namespace {

struct ServerMessageCase
{
    const char *name;
    const char *json;
    // Null: the read must fail.
    std::function<void(const ServerMessage &)> check;
};

// Adds nothing to TestWithParam; it gives the suite its name and parameter type.
class ServerMessageRead : public testing::TestWithParam<ServerMessageCase>
{
};

TEST_P(ServerMessageRead, ReadsOrFails)
{
    const ServerMessageCase &c = GetParam();
    // The empty function must not be called, so a failing case ends inside this branch.
    if (!c.check) {
        EXPECT_THROW(json::fromText<ServerMessage>(std::string_view(c.json)), JsonMappingException);
        return;
    }
    c.check(json::fromText<ServerMessage>(std::string_view(c.json)));
}

// The id, receiver, createDate and type are required. A missing or null sender reads as
// "mixing-server", and missing or null metadata as an empty object. The type must be text, so 19
// or null fails, but a text that names no known type is accepted.
const ServerMessageCase kServerMessageCases[] = {
    { "Complete",
      R"({"id": "m1", "receiver": "r", "sender": "s", "content": "c", "createDate": 1000,
            "userTime": 900, "type": "CHAT_MESSAGE", "metadata": {"k": 1},
            "receiveStatus": "READ"})",
      [](const ServerMessage &m) {
          EXPECT_EQ(m.id, "m1");
          EXPECT_EQ(m.sender, "s");
          EXPECT_EQ(m.content, "c");
          EXPECT_EQ(m.createDate.toMSecsSinceEpoch(), 1000);
          EXPECT_EQ(m.userTime->toMSecsSinceEpoch(), 900);
          EXPECT_EQ(m.type, ServerMessageType::CHAT_MESSAGE);
          EXPECT_EQ(m.metadata, Json::parse(R"({"k": 1})"));
          EXPECT_EQ(m.receiveStatus, MessageStatus::READ);
      } },
    { "Minimal", R"({"id": "m1", "receiver": "r", "createDate": 1, "type": "INVITE"})",
      [](const ServerMessage &m) {
          EXPECT_EQ(m.sender, "mixing-server");
          EXPECT_FALSE(m.content);
          EXPECT_FALSE(m.userTime);
          EXPECT_EQ(m.metadata, Json::object());
          // The status stays empty on the wire object; RECEIVED is filled in when it becomes a
          // ServerMessageDO.
          EXPECT_FALSE(m.receiveStatus);
          EXPECT_FALSE(m.isConfirmed);
          EXPECT_FALSE(m.isProcessed);
      } },
    { "NullSenderAndMetadata",
      R"({"id": "m1", "receiver": "r", "sender": null, "createDate": 1, "type": "INVITE",
            "metadata": null})",
      [](const ServerMessage &m) {
          EXPECT_EQ(m.sender, "mixing-server");
          EXPECT_EQ(m.metadata, Json::object());
      } },
    { "UnknownTypeName", R"({"id": "m1", "receiver": "r", "createDate": 1, "type": "NEW_THING"})",
      [](const ServerMessage &m) {
          // An unknown name does not cost the whole message, which keeps its other fields and gets
          // the type UNKNOWN.
          EXPECT_EQ(m.type, ServerMessageType::UNKNOWN);
      } },
    { "LowerCaseTypeName", R"({"id": "m1", "receiver": "r", "createDate": 1, "type": "invite"})",
      [](const ServerMessage &m) {
          // Type names are matched with their case, so "invite" is not INVITE.
          EXPECT_EQ(m.type, ServerMessageType::UNKNOWN);
      } },
    { "LocalFlagsAreRead",
      R"({"id": "m1", "receiver": "r", "createDate": 1, "type": "INVITE", "isConfirmed": true})",
      [](const ServerMessage &m) {
          // The flag is read if present, although json::write() leaves it out.
          EXPECT_TRUE(m.isConfirmed);
          EXPECT_FALSE(m.isProcessed);
      } },
    { "StatusOfNoValueIsNone",
      R"({"id": "m1", "receiver": "r", "createDate": 1, "type": "INVITE",
            "receiveStatus": "read"})",
      [](const ServerMessage &m) {
          // Again a matter of case: "read" is not READ. An unknown status is dropped, where an
          // unknown type becomes UNKNOWN.
          EXPECT_FALSE(m.receiveStatus);
      } },
    { "MissingCreateDate", R"({"id": "m1", "receiver": "r", "type": "INVITE"})", nullptr },
    { "CreateDateAsText",
      R"({"id": "m1", "receiver": "r", "createDate": "1970-01-01", "type": "INVITE"})", nullptr },
    { "MissingType", R"({"id": "m1", "receiver": "r", "createDate": 1})", nullptr },
    { "NullType", R"({"id": "m1", "receiver": "r", "createDate": 1, "type": null})", nullptr },
    { "TypeNotText", R"({"id": "m1", "receiver": "r", "createDate": 1, "type": 19})", nullptr },
    { "MissingId", R"({"receiver": "r", "createDate": 1, "type": "INVITE"})", nullptr },
    { "MissingReceiver", R"({"id": "m1", "createDate": 1, "type": "INVITE"})", nullptr },
    { "MetadataNotAnObject",
      R"({"id": "m1", "receiver": "r", "createDate": 1, "type": "INVITE", "metadata": [1]})",
      nullptr },
};

// Produces names such as Wire/ServerMessageRead.ReadsOrFails/Minimal, which can be used in a test
// filter.
INSTANTIATE_TEST_SUITE_P(Wire, ServerMessageRead, testing::ValuesIn(kServerMessageCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ServerMessageWrite, WritesAllButTheLocalFlags)
{
    // Both flags are true here, so their absence from the output cannot be explained by a rule
    // that skips false values.
    auto message = json::fromText<ServerMessage>(std::string_view(
        R"({"id": "m1", "receiver": "r", "createDate": 5, "type": "NEW_THING",
            "isConfirmed": true, "isProcessed": true})"));
    const Json written = json::write(message);
    // Empty fields are written as null and the filled-in sender and metadata appear in full. The
    // type NEW_THING is lost: it was read as UNKNOWN and is written that way.
    EXPECT_EQ(json::text(written, JsonTextForm::Compact),
              R"({"id":"m1","receiver":"r","sender":"mixing-server","content":null,"createDate":5,)"
              R"("userTime":null,"type":"UNKNOWN","metadata":{},"receiveStatus":null})");
}

TEST(ServerMessageWrite, ListFailsAsAWholeOnOneBadEntry)
{
    // The first entry is valid and the second lacks its createDate. The read throws, so the caller
    // gets no partial list.
    const char *list = R"([{"id": "a", "receiver": "r", "createDate": 1, "type": "INVITE"},
                          {"id": "b", "receiver": "r", "type": "INVITE"}])";
    EXPECT_THROW(json::fromText<QList<ServerMessage>>(std::string_view(list)),
                 JsonMappingException);
}

TEST(ServerMessageList, UnpairedSurrogateSpoilsOnlyItsOwnText)
{
    // The second message comes from a client that cut a nickname inside an emoji.
    const char *list = R"([
        {"id": "a", "receiver": "r", "createDate": 1, "type": "COMMON", "content": "one"},
        {"id": "b", "receiver": "r", "createDate": 2, "type": "CHAT_MESSAGE",
         "content": "Zo\u00eb \ud83d", "metadata": {"chatAlias": "\ude00Team"}},
        {"id": "c", "receiver": "r", "createDate": 3, "type": "COMMON",
         "content": "\ud83d\ude00"}])";
    const QList<ServerMessage> messages
        = json::fromText<QList<ServerMessage>>(std::string_view(list));
    // Stops the test if entries are missing, since the lines below index into the list.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].content, QStringLiteral("one"));
    // A high surrogate at the end of the text has no partner and becomes one U+FFFD.
    EXPECT_EQ(messages[1].content, QStringLiteral("Zo\u00eb \uFFFD"));
    // A low surrogate with no high one before it is replaced in the same way, also inside
    // metadata.
    EXPECT_EQ(QString::fromStdString(messages[1].metadata.at("chatAlias").get<std::string>()),
              QStringLiteral("\uFFFDTeam"));
    // A complete pair is a single character and must not be touched by the replacement.
    EXPECT_EQ(messages[2].content, QStringLiteral("\U0001F600"));
}

TEST(ServerMessageNesting, DeeplyNestedMetadataIsRefused)
{
    // The brackets balance, so the text is well-formed JSON and its depth alone can make the read
    // fail.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    const std::string head = R"({"id": "m1", "receiver": "r", "createDate": 1, "type": "COMMON", )";
    struct Case
    {
        const char *name;
        std::string json;
    };
    // The depth must be caught wherever it occurs: directly in metadata, in metadata given as a
    // JSON text inside a string, and in a list after a message that reads well.
    const Case cases[] = {
        { "member of the metadata", head + R"("metadata": {"k": )" + deep + "}}" },
        { "metadata as a text", head + R"("metadata": "{\"k\": )" + deep + "}\"}" },
        { "second message of a list",
          "[" + head + R"("content": "x"},)" + head + R"("metadata": {"k": )" + deep + "}}]" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT_THROW would not look at the message, which has to show that the depth limit was
        // the reason and not some other mapping error.
        try {
            // The leading bracket marks the list case, which needs another target type.
            if (c.json.front() == '[')
                json::fromText<QList<ServerMessage>>(std::string_view(c.json));
            else
                json::fromText<ServerMessage>(std::string_view(c.json));
            // Reached when nothing was thrown. The failure is recorded and the loop goes on with
            // the next case.
            ADD_FAILURE() << "read";
        } catch (const JsonMappingException &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("nested deeper than 128 levels")))
                << e.message().toStdString();
        }
    }
}

struct MediaFileCase
{
    const char *json;
    const char *cacheName;
    const char *thumbnailCacheName;
};

// A cache name is the id plus the extension of the last path component of the name; a thumbnail
// uses the same, or .jpg for a video. A dot in a directory or at the start of a file name opens no
// extension, so "dir.old/notes" and "/tmp/.hidden" both give "f1".
TEST(MediaFileJson, DerivedCacheNames)
{
    // An extension is kept up to 16 characters and dropped whole at 17, never shortened. A space,
    // "~", ":", ";" or an accented letter in it also drops it. A video thumbnail still gets .jpg,
    // as "a.mov;rm" shows.
    const MediaFileCase cases[] = {
        { R"({"id": "f1", "name": "clip.mp4", "mediaType": "VIDEO"})", "f1.mp4", "f1.jpg" },
        { R"({"id": "f1", "name": "notes", "mediaType": "IMAGE"})", "f1", "f1" },
        { R"({"id": "f1", "name": "dir.old/notes", "mediaType": "IMAGE"})", "f1", "f1" },
        { R"({"id": "f1", "name": "/tmp/.hidden", "mediaType": "FILE"})", "f1", "f1" },
        { R"({"id": "f1", "name": "/tmp/a.b.png", "mediaType": "IMAGE"})", "f1.png", "f1.png" },
        { R"({"name": "a.png", "type": "IMAGE"})", ".png", ".png" },
        // Only a short, plain extension is kept.
        { R"({"id": "f1", "name": "a.JPEG2000", "mediaType": "IMAGE"})", "f1.JPEG2000",
          "f1.JPEG2000" },
        { R"({"id": "f1", "name": "a.abcdefghijklmnop", "mediaType": "VOICE"})",
          "f1.abcdefghijklmnop", "f1.abcdefghijklmnop" },
        { R"({"id": "f1", "name": "a.abcdefghijklmnopq", "mediaType": "VOICE"})", "f1", "f1" },
        { R"({"id": "f1", "name": "a.p g", "mediaType": "IMAGE"})", "f1", "f1" },
        { R"({"id": "f1", "name": "a.png~", "mediaType": "IMAGE"})", "f1", "f1" },
        { R"({"id": "f1", "name": "a.jpg:Zone", "mediaType": "IMAGE"})", "f1", "f1" },
        { R"({"id": "f1", "name": "a.\u00e9t\u00e9", "mediaType": "IMAGE"})", "f1", "f1" },
        { R"({"id": "f1", "name": "a.", "mediaType": "VIDEO"})", "f1", "f1.jpg" },
        { R"({"id": "f1", "name": "a.mov;rm", "mediaType": "VIDEO"})", "f1", "f1.jpg" },
    };
    for (const MediaFileCase &c : cases) {
        SCOPED_TRACE(c.json);
        const auto file = json::fromText<MediaFile>(std::string_view(c.json));
        EXPECT_EQ(file.cacheName(), c.cacheName);
        EXPECT_EQ(file.thumbnailCacheName(), c.thumbnailCacheName);
        const Json written = json::write(file);
        // The input has no cache names, so the values written here come from the methods checked
        // above.
        EXPECT_EQ(written["cacheName"], c.cacheName);
        EXPECT_EQ(written["thumbnailCacheName"], c.thumbnailCacheName);
    }
}

TEST(MediaFileJson, CacheNamesFitTheFileNameLimit)
{
    // With its dot this is 17 bytes, the longest extension that is kept.
    const QString extension = QStringLiteral(".abcdefghijklmnop");
    // The ids are 238, 239, 200 and 4000 characters long. 238 + 17 is exactly 255, while 239 + 17
    // is one too many. The 200 accented letters take two bytes each in UTF-8, so they come to 400
    // bytes.
    const QString ids[] = {
        QString(255 - extension.size(), QLatin1Char('a')), // fits with its extension
        QString(256 - extension.size(), QLatin1Char('a')), // one byte over
        QString(200, QChar(0x00e9)), // over in UTF-8 only
        QString(4000, QLatin1Char('z')),
    };
    for (const QString &id : ids) {
        MediaFile file;
        file.id = id;
        file.name = QStringLiteral("a") + extension;
        file.mediaType = MediaType::VIDEO;
        // The two names are judged apart: the id of 239 characters is too long with the 17 bytes
        // of the extension, but fits with the 4 of ".jpg".
        const std::pair<QString, QString> names[]
            = { { file.cacheName(), extension },
                { file.thumbnailCacheName(), QStringLiteral(".jpg") } };
        for (const auto &[name, suffix] : names) {
            // The limit counts UTF-8 bytes, not the UTF-16 units that QString::size() gives.
            const bool fits = (id + suffix).toUtf8().size() <= 255;
            // An id that is too long is replaced as a whole by its SHA-256 in hex. That is 64
            // characters, so with the longest suffix the name has 64 + 17 = 81 bytes.
            const QString hashed = QString::fromLatin1(
                QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex());
            EXPECT_EQ(name, (fits ? id : hashed) + suffix) << id.size();
            EXPECT_LE(name.toUtf8().size(), 255) << id.size();
        }
    }
}

TEST(MediaFileJson, ReadsTheAliasAndWritesTheKey)
{
    const auto file
        = json::fromText<MediaFile>(std::string_view(R"({"name": "a.png", "type": "IMAGE"})"));
    EXPECT_EQ(file.id, "");
    EXPECT_EQ(file.mediaType, MediaType::IMAGE);
    const Json written = json::write(file);
    EXPECT_EQ(written["mediaType"], "IMAGE");
    // The alias "type" is understood on reading, but the written object uses mediaType alone.
    EXPECT_FALSE(written.contains("type"));

    // With both members present, mediaType wins over the alias.
    const auto both = json::fromText<MediaFile>(
        std::string_view(R"({"name": "a", "mediaType": "VOICE", "type": "IMAGE"})"));
    EXPECT_EQ(both.mediaType, MediaType::VOICE);
}

TEST(MediaFileJson, RequiredAndTypedMembers)
{
    // Name and media type are required, while a missing id is accepted elsewhere. An unknown media
    // type fails, unlike the type of a ServerMessage. A duration must be a whole number, and order
    // must not be text.
    const char *failing[] = {
        R"({"mediaType": "IMAGE"})",
        R"({"name": "a"})",
        R"({"name": "a", "mediaType": "PICTURE"})",
        R"({"name": "a", "mediaType": "IMAGE", "duration": 1.5})",
        R"({"name": "a", "mediaType": "IMAGE", "order": "first"})",
    };
    for (const char *text : failing) {
        EXPECT_THROW(json::fromText<MediaFile>(std::string_view(text)), JsonMappingException)
            << text;
    }
}

TEST(MediaFileJson, WritesEveryFieldAndRoundTrips)
{
    MediaFile file;
    file.id = QStringLiteral("f1");
    file.name = QStringLiteral("voice.m4a");
    file.mediaType = MediaType::VOICE;
    file.order = Number::integer(2);
    file.aspectRatio = Number::real(1.5);
    file.duration = 1500ms;
    // The duration is written in microseconds, so 1500 ms becomes 1500000. The empty blurHash
    // appears as null, and the comparison also fixes member order and indent.
    EXPECT_EQ(
        json::toText(file),
        "{\n \"id\": \"f1\",\n \"name\": \"voice.m4a\",\n \"mediaType\": \"VOICE\",\n"
        " \"order\": 2,\n \"blurHash\": null,\n \"aspectRatio\": 1.5,\n \"duration\": 1500000,\n"
        " \"cacheName\": \"f1.m4a\",\n \"thumbnailCacheName\": \"f1.m4a\"\n}");
    // The text holds the derived cache names as well, so the read must accept them. Both layouts
    // have to give back an equal file.
    EXPECT_EQ(json::fromText<MediaFile>(json::toText(file)), file);
    EXPECT_EQ(json::fromText<MediaFile>(json::toText(file, JsonTextForm::Compact)), file);
}

} // namespace
} // namespace vx
