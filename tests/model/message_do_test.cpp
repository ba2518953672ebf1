/*
 * Checks how a message row is built from a column map, a server message or a local service text,
 * and how it's written back, compared and asked for its metadata. Tests of reading start from one
 * fully filled map and change a single column, so a failure points at that column. Tests that
 * expect the current time first set up a FakeClock at kNow; the others give their dates themselves
 * or don't look at them.
 */
#include "fake_clock.h"
#include "model/dto/message_do.h"
#include "model/wire/messages.h"
#include "qt_printers.h"
#include "test_util.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace vx {
namespace {

using test::kNow;

// Nearly all values differ from what a missing column reads as, such as VOICE against TEXT, and
// the three dates differ from each other, so a skipped or swapped column shows.
ColumnMap fullRow()
{
    return ColumnMap { { "id", "m1" },
                       { "chatId", "c1" },
                       { "sender", "s" },
                       { "receiver", "r" },
                       { "content", "hello" },
                       { "createDate", 1000 },
                       { "expirationDate", 5000 },
                       { "userTime", 900 },
                       { "type", "VOICE" },
                       { "status", "SENT" },
                       { "isPinned", 1 },
                       { "isEdited", 0 },
                       { "metadata", R"({"ttl":5})" } };
}

ColumnMap fullRowWith(const QString &column, ColumnValue value)
{
    ColumnMap row = fullRow();
    row.set(column, std::move(value));
    return row;
}

ColumnMap fullRowWithout(const QString &column)
{
    ColumnMap row = fullRow();
    row.remove(column);
    return row;
}

struct FromMapCase
{
    const char *name;
    ColumnMap row;
    // Null: the read must fail.
    std::function<void(const MessageDO &)> check;
};

class MessageFromMap : public testing::TestWithParam<FromMapCase>
{
protected:
    // Lives as long as one test, so that a row without dates reads as exactly kNow and not as the
    // real time.
    test::FakeClock _clock { QDateTime::fromMSecsSinceEpoch(kNow) };
};

TEST_P(MessageFromMap, ReadsOrFails)
{
    const FromMapCase &c = GetParam();
    // A nullptr in the table gives an empty std::function, which tests false. Returning here also
    // keeps it from being called, which would throw std::bad_function_call.
    if (!c.check) {
        EXPECT_THROW(MessageDO::fromMap(c.row), RowMappingException);
        return;
    }
    c.check(MessageDO::fromMap(c.row));
}

// Unknown text is read as a default, while a wrong storage type fails for id, sender, type and the
// dates tried here. So type "HOLOGRAM" reads as TEXT but type 2 throws. Status is more lenient:
// the number 3 is accepted and reads as STATIC.
const FromMapCase kFromMapCases[] = {
    { "FullRow", fullRow(),
      [](const MessageDO &m) {
          EXPECT_EQ(m.id, "m1");
          EXPECT_EQ(m.chatId, "c1");
          EXPECT_EQ(m.sender, "s");
          EXPECT_EQ(m.receiver, "r");
          EXPECT_EQ(m.content, "hello");
          EXPECT_EQ(m.createDate.toMSecsSinceEpoch(), 1000);
          // Equal milliseconds don't show the time zone. Comparing the time of day as well
          // requires local time, the one fromMSecsSinceEpoch gives by default.
          EXPECT_EQ(m.createDate.time(), QDateTime::fromMSecsSinceEpoch(1000).time());
          EXPECT_EQ(m.expirationDate->toMSecsSinceEpoch(), 5000);
          EXPECT_EQ(m.userTime->toMSecsSinceEpoch(), 900);
          EXPECT_EQ(m.type, MessageType::VOICE);
          EXPECT_EQ(m.status, MessageStatus::SENT);
          EXPECT_TRUE(m.isPinned);
          EXPECT_FALSE(m.isEdited);
          EXPECT_EQ(m.metadata(), R"({"ttl":5})");
      } },
    { "OnlyId", ColumnMap { { "id", "m1" } },
      [](const MessageDO &m) {
          EXPECT_EQ(m.chatId, "");
          EXPECT_FALSE(m.sender);
          EXPECT_FALSE(m.content);
          EXPECT_EQ(m.createDate.toMSecsSinceEpoch(), kNow);
          EXPECT_FALSE(m.expirationDate);
          // userTime is optional in the type but is still filled with the current time when the
          // column is missing; expirationDate isn't.
          EXPECT_EQ(m.userTime->toMSecsSinceEpoch(), kNow);
          EXPECT_EQ(m.type, MessageType::TEXT);
          EXPECT_EQ(m.status, MessageStatus::STATIC);
          EXPECT_FALSE(m.isPinned);
          EXPECT_EQ(m.metadata(), "{}");
      } },
    { "NullDatesReadAsNow", fullRowWith("createDate", nullptr),
      [](const MessageDO &m) {
          EXPECT_EQ(m.createDate.toMSecsSinceEpoch(), kNow);
      } },
    { "NullUserTimeReadsAsNow", fullRowWith("userTime", nullptr),
      [](const MessageDO &m) {
          EXPECT_EQ(m.userTime->toMSecsSinceEpoch(), kNow);
      } },
    { "NullExpirationIsNone", fullRowWith("expirationDate", nullptr),
      [](const MessageDO &m) {
          EXPECT_FALSE(m.expirationDate);
      } },
    { "TypeOfALaterVersionReadsAsText", fullRowWith("type", "HOLOGRAM"),
      [](const MessageDO &m) {
          EXPECT_EQ(m.type, MessageType::TEXT);
      } },
    { "TypeInLowerCaseReadsAsText", fullRowWith("type", "voice"),
      [](const MessageDO &m) {
          EXPECT_EQ(m.type, MessageType::TEXT);
      } },
    { "NullTypeReadsAsText", fullRowWith("type", nullptr),
      [](const MessageDO &m) {
          EXPECT_EQ(m.type, MessageType::TEXT);
      } },
    { "StatusOfNoValueReadsAsStatic", fullRowWith("status", "DELIVERED"),
      [](const MessageDO &m) {
          EXPECT_EQ(m.status, MessageStatus::STATIC);
      } },
    { "StatusIsComparedByItsTextForm", fullRowWith("status", 3),
      [](const MessageDO &m) {
          // As an ordinal, 3 would be RECEIVED. The number is compared as the text "3", which is
          // no status name, so the default is used.
          EXPECT_EQ(m.status, MessageStatus::STATIC);
      } },
    { "FlagTextOneIsFalse", fullRowWith("isPinned", "1"),
      [](const MessageDO &m) {
          // A flag is true for the integer 1; the text "1" and the integer 2 both read as false.
          EXPECT_FALSE(m.isPinned);
      } },
    { "FlagTwoIsFalse", fullRowWith("isPinned", 2),
      [](const MessageDO &m) {
          EXPECT_FALSE(m.isPinned);
      } },
    { "NullMetadataIsEmptyObject", fullRowWith("metadata", nullptr),
      [](const MessageDO &m) {
          EXPECT_EQ(m.metadata(), "{}");
      } },
    { "MetadataIsNotDecodedOnRead", fullRowWith("metadata", "not json"),
      [](const MessageDO &m) {
          // Bad JSON must not fail the read: the raw text is kept, and decodedMetadata deals with
          // it on request.
          EXPECT_EQ(m.metadata(), "not json");
      } },
    { "IdMissing", fullRowWithout("id"), nullptr },
    { "IdNotText", fullRowWith("id", 5), nullptr },
    { "DateNotInteger", fullRowWith("createDate", "1000"), nullptr },
    { "DateReal", fullRowWith("userTime", 1.5), nullptr },
    { "TypeNotText", fullRowWith("type", 2), nullptr },
    { "SenderNotText", fullRowWith("sender", QByteArray("s")), nullptr },
};

INSTANTIATE_TEST_SUITE_P(Rows, MessageFromMap, testing::ValuesIn(kFromMapCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MessageToMap, KeysInColumnOrderAndTypeOnlyWhenSet)
{
    const MessageDO message = MessageDO::fromMap(fullRow());
    EXPECT_EQ(message.toMap(), fullRow());

    MessageDO untyped = message;
    // The two missing values are treated differently: the type column is left out, so 12 of the 13
    // columns remain, while the expiration date stays as a null column.
    untyped.type = std::nullopt;
    untyped.expirationDate = std::nullopt;
    const ColumnMap map = untyped.toMap();
    EXPECT_EQ(map.columns(),
              QStringList({ "id", "chatId", "sender", "receiver", "content", "createDate",
                            "expirationDate", "userTime", "status", "isPinned", "isEdited",
                            "metadata" }));
    EXPECT_TRUE(map.value(u"expirationDate").isNull());
}

TEST(MessageToMap, TextFormIsTheIndentedJsonOfTheMap)
{
    // Both dates are given because no fake clock is set here, and a missing one would read as the
    // current time, which the literal below can't match.
    const MessageDO message = MessageDO::fromMap(ColumnMap { { "id", "m1" },
                                                             { "chatId", "c" },
                                                             { "createDate", 1 },
                                                             { "userTime", 2 },
                                                             { "type", "TEXT" },
                                                             { "status", "READ" } });
    EXPECT_EQ(message.toString(),
              "{\n \"id\": \"m1\",\n \"chatId\": \"c\",\n \"sender\": null,\n \"receiver\": null,\n"
              " \"content\": null,\n \"createDate\": 1,\n \"expirationDate\": null,\n"
              " \"userTime\": 2,\n \"type\": \"TEXT\",\n \"status\": \"READ\",\n \"isPinned\": 0,\n"
              " \"isEdited\": 0,\n \"metadata\": \"{}\"\n}");
}

// The sender is "G" for every type, which stands for the group in chat messages. receiveStatus is
// left as constructed, so that the default status can be checked.
ServerMessage serverMessage(ServerMessageType type, const char *metadata)
{
    ServerMessage m;
    m.id = QStringLiteral("id1");
    m.receiver = QStringLiteral("me");
    m.sender = QStringLiteral("G");
    m.content = QStringLiteral("payload");
    m.createDate = QDateTime::fromMSecsSinceEpoch(1000);
    m.userTime = QDateTime::fromMSecsSinceEpoch(990);
    m.type = type;
    m.metadata = Json::parse(metadata);
    return m;
}

// The chat id is the sender of the server message in each case. For the two group types the author
// comes from the metadata, and when it's missing the row has no sender rather than the group's id.
// The other two types don't use that key: COMMON with "sender": "A" still gives "G".
TEST(MessageFromServerMessage, GroupMessagesTakeTheAuthorFromTheMetadata)
{
    struct Case
    {
        ServerMessageType type;
        const char *metadata;
        std::optional<QString> sender;
    };
    const Case cases[] = {
        { ServerMessageType::CHAT_MESSAGE, R"({"sender": "A"})", QStringLiteral("A") },
        { ServerMessageType::CHAT_FILE_MESSAGE, R"({"sender": "A"})", QStringLiteral("A") },
        { ServerMessageType::CHAT_MESSAGE, R"({})", std::nullopt },
        { ServerMessageType::COMMON, R"({"sender": "A"})", QStringLiteral("G") },
        { ServerMessageType::FILE_MESSAGE, R"({})", QStringLiteral("G") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(enumName(c.type)) + " " + c.metadata);
        const MessageDO row = MessageDO::fromServerMessage(serverMessage(c.type, c.metadata));
        EXPECT_EQ(row.chatId, "G");
        EXPECT_EQ(row.sender, c.sender);
    }
}

// The order is forward, quote, file list, "mediaType", then TEXT. A "mediaFiles" key decides by
// being there: even when it's null, "mediaType" is no longer looked at, so IMAGE beside it gives
// TEXT. An empty list still counts as MEDIA, while a file without a name leads to TEXT. In the
// two-file case FILE comes from the list, although "mediaType" says IMAGE.
TEST(MessageFromServerMessage, TypeFromMetadataInOrderOfPrecedence)
{
    struct Case
    {
        const char *metadata;
        MessageType type;
    };
    const Case cases[] = {
        { R"({"quote": {}, "forward": {}})", MessageType::FORWARD },
        { R"({"mediaFiles": [{"name": "a", "mediaType": "FILE"}], "quote": {}})",
          MessageType::QUOTE },
        { R"({"mediaFiles": []})", MessageType::MEDIA },
        { R"({"mediaFiles": [{"name": "a", "mediaType": "IMAGE"},
                            {"name": "b", "type": "FILE"}], "mediaType": "IMAGE"})",
          MessageType::FILE },
        { R"({"mediaFiles": [{"name": "a", "mediaType": "VOICE"}]})", MessageType::VOICE },
        { R"({"mediaFiles": [{"mediaType": "VOICE"}]})", MessageType::TEXT },
        { R"({"mediaFiles": "[]"})", MessageType::TEXT },
        { R"({"mediaFiles": null, "mediaType": "IMAGE"})", MessageType::TEXT },
        { R"({"mediaType": "STICKER"})", MessageType::STICKER },
        { R"({"mediaType": "HOLOGRAM"})", MessageType::TEXT },
        { R"({"mediaType": 4})", MessageType::TEXT },
        { R"({"other": 1})", MessageType::TEXT },
    };
    for (const Case &c : cases) {
        const MessageDO row
            = MessageDO::fromServerMessage(serverMessage(ServerMessageType::COMMON, c.metadata));
        EXPECT_EQ(row.type, c.type) << c.metadata;
    }
}

TEST(MessageFromServerMessage, CopiesTheMessageAndItsMetadata)
{
    ServerMessage message = serverMessage(ServerMessageType::COMMON, R"({"b": 1, "a": [true]})");
    MessageDO row = MessageDO::fromServerMessage(message);
    EXPECT_EQ(row.id, "id1");
    EXPECT_EQ(row.receiver, "me");
    EXPECT_EQ(row.content, "payload");
    EXPECT_EQ(row.createDate, message.createDate);
    EXPECT_EQ(row.userTime, message.userTime);
    EXPECT_EQ(row.status, MessageStatus::RECEIVED);
    EXPECT_FALSE(row.isPinned);
    EXPECT_FALSE(row.isEdited);
    EXPECT_FALSE(row.expirationDate);
    EXPECT_EQ(row.metadata(), R"({"b":1,"a":[true]})");
    EXPECT_EQ(row.decodedMetadata(), message.metadata);

    // Once receiveStatus is set, it replaces the RECEIVED that was used above for a message
    // without one.
    message.receiveStatus = MessageStatus::READ;
    EXPECT_EQ(MessageDO::fromServerMessage(message).status, MessageStatus::READ);
}

TEST(MessageMetadata, DecodedOnceAndEmptyWhenUnreadable)
{
    const struct
    {
        std::string text;
        const char *decoded;
    } cases[] = {
        { R"({"a": 1})", R"({"a":1})" },
        { "\n{\n \"a\": 1\n}", R"({"a":1})" },
        { "not json", "{}" },
        { "[1, 2]", "{}" },
        { "", "{}" },
        // A quote cut inside an emoji keeps the rest of the metadata.
        { R"({"quote": {"content": "hi \ud83d"}, "ttl": 5})",
          "{\"quote\":{\"content\":\"hi \xef\xbf\xbd\"},\"ttl\":5}" },
        { std::string(10000, '[') + std::string(10000, ']'), "{}" },
        { R"({"a": )" + std::string(10000, '[') + std::string(10000, ']') + "}", "{}" },
    };
    for (const auto &c : cases) {
        MessageDO message(QStringLiteral("c"), std::nullopt, QDateTime(), QStringLiteral("m"),
                          QString::fromStdString(c.text), MessageStatus::SENT, MessageType::TEXT);
        EXPECT_EQ(message.decodedMetadata().dump(), c.decoded) << c.text.substr(0, 40);
        // Equal addresses show that both calls return the same stored object.
        EXPECT_EQ(&message.decodedMetadata(), &message.decodedMetadata());
    }
}

TEST(MessageMetadata, PutMetadataKeepsTextAndMapInStep)
{
    MessageDO message(QStringLiteral("c"), std::nullopt, QDateTime(), QStringLiteral("m"),
                      QStringLiteral("{}"), MessageStatus::SENT, MessageType::TEXT);
    EXPECT_EQ(message.putMetadata(QStringLiteral("inviter"), QStringLiteral("ann")),
              R"({"inviter":"ann"})");
    const Json *decoded = &message.decodedMetadata();
    EXPECT_EQ(*decoded, Json::parse(R"({"inviter": "ann"})"));
    EXPECT_EQ(&message.decodedMetadata(), decoded) << "not decoded again";

    // Setting new text has to drop the decoded map. If the earlier one were still used, the put
    // would give only {"inviter":"bob"} and lose z and a. The replaced key also keeps its place
    // between them.
    message.setMetadata(QStringLiteral(R"({"z": 1, "inviter": "x", "a": 2})"));
    EXPECT_EQ(message.putMetadata(QStringLiteral("inviter"), QStringLiteral("bob")),
              R"({"z":1,"inviter":"bob","a":2})");

    message.setMetadata(QStringLiteral("garbage"));
    EXPECT_EQ(message.putMetadata(QStringLiteral("k"), QStringLiteral("v")), R"({"k":"v"})");
    EXPECT_EQ(message.metadata(), R"({"k":"v"})");
}

TEST(MessageServiceLine, IsALocalReadServiceMessage)
{
    test::FakeClock clock { QDateTime::fromMSecsSinceEpoch(kNow) };
    const MessageDO plain
        = MessageDO::createServiceMessage(QStringLiteral("c"), QStringLiteral("joined"));
    EXPECT_EQ(plain.chatId, "c");
    EXPECT_EQ(plain.content, "joined");
    EXPECT_EQ(plain.type, MessageType::SERVICE);
    EXPECT_EQ(plain.status, MessageStatus::READ);
    EXPECT_EQ(plain.metadata(), "{}");
    EXPECT_EQ(plain.createDate.toMSecsSinceEpoch(), kNow);
    EXPECT_EQ(plain.userTime->toMSecsSinceEpoch(), kNow);
    EXPECT_FALSE(plain.sender);
    EXPECT_FALSE(plain.receiver);
    EXPECT_FALSE(plain.expirationDate);
    // 36 characters means the form with hyphens but no braces. Groups of 8 and 4 digits with a
    // hyphen after each take indexes 0 to 13, so index 14 is the first digit of the third group,
    // which holds the UUID version.
    EXPECT_EQ(plain.id.size(), 36);
    EXPECT_EQ(plain.id[14], u'1') << "a version-1 UUID";

    // An explicit date sets createDate only; userTime still comes from the clock. The width is
    // written to the metadata when false, while the default leaves it at {}.
    const MessageDO wide = MessageDO::createServiceMessage(
        QStringLiteral("c"), QStringLiteral("x"), QDateTime::fromMSecsSinceEpoch(5), false);
    EXPECT_EQ(wide.metadata(), R"({"fullWidth":false})");
    EXPECT_EQ(wide.createDate.toMSecsSinceEpoch(), 5);
    EXPECT_EQ(wide.userTime->toMSecsSinceEpoch(), kNow);
    EXPECT_NE(wide.id, plain.id);
}

TEST(MessageIdentity, EqualAndHashedByIdAlone)
{
    MessageDO a = MessageDO::fromMap(fullRow());
    MessageDO b = MessageDO::fromMap(fullRowWith("content", "other"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Changed before the set is built: the hash depends on the id, so changing it inside a set
    // would make the entry unfindable.
    b.id = QStringLiteral("m2");
    EXPECT_NE(a, b);
    // The first and third entries share the id m1 and collapse into one, leaving m1 and m2.
    const QSet<MessageDO> set { a, b, MessageDO::fromMap(fullRow()) };
    EXPECT_EQ(set.size(), 2);
}

TEST(MessageActualType, ForwardsShowWhatTheyCarry)
{
    MessageDO message = MessageDO::fromMap(fullRowWith("type", "FORWARD"));
    message.setMetadata(QStringLiteral(R"({"mediaType": "IMAGE"})"));
    EXPECT_EQ(message.actualType(), MessageType::IMAGE);
    // The type follows the current metadata, so the IMAGE found before must not be remembered.
    message.setMetadata(QStringLiteral("{}"));
    EXPECT_EQ(message.actualType(), MessageType::FORWARD);
}

} // namespace
} // namespace vx
