/*
 * Covers how buffered server messages are read from table rows, written back and exchanged with
 * the ServerMessage used on the wire. Reading is driven by a table of rows, each with a check,
 * where a null check means that fromMap() must throw. The table cases run under a fake clock,
 * because missing dates are filled in with the current time. Separate tests cover the written
 * text, the trip through ServerMessage and equality.
 */
#include "fake_clock.h"
#include "model/dto/server_message_do.h"
#include "model/wire/messages.h"
#include "qt_printers.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <functional>

namespace vx {
namespace {

using test::kNow;

// The metadata is already in the indented layout that toMap() writes, so a written row can be
// compared with this one directly.
ColumnMap bufferRow()
{
    return ColumnMap { { "id", "m1" },
                       { "receiver", "me" },
                       { "sender", "P" },
                       { "content", "c" },
                       { "createDate", 1000 },
                       { "userTime", 900 },
                       { "type", "INVITE" },
                       { "metadata", "{\n \"k\": [\n  1\n ]\n}" },
                       { "receiveStatus", "RECEIVED" },
                       { "isConfirmed", 1 },
                       { "isProcessed", 0 } };
}

// A null value leaves the column in place, whereas bufferRowWithout() removes it.
ColumnMap bufferRowWith(const QString &column, ColumnValue value)
{
    ColumnMap row = bufferRow();
    row.set(column, std::move(value));
    return row;
}

ColumnMap bufferRowWithout(const QString &column)
{
    ColumnMap row = bufferRow();
    row.remove(column);
    return row;
}

struct ServerMessageMapCase
{
    const char *name;
    ColumnMap row;
    // Null: the read must fail.
    std::function<void(const ServerMessageDO &)> check;
};

class ServerMessageFromMap : public testing::TestWithParam<ServerMessageMapCase>
{
protected:
    // As a fixture member it lives through the whole test body, so kNow is the current time while
    // fromMap() runs. MissingDatesReadAsNow depends on this.
    test::FakeClock _clock { QDateTime::fromMSecsSinceEpoch(kNow) };
};

TEST_P(ServerMessageFromMap, ReadsOrFails)
{
    const ServerMessageMapCase &c = GetParam();
    // Leaves before the call at the end, since calling an empty std::function throws
    // std::bad_function_call.
    if (!c.check) {
        EXPECT_THROW(ServerMessageDO::fromMap(c.row), RowMappingException);
        return;
    }
    c.check(ServerMessageDO::fromMap(c.row));
}

// Rows are read more strictly than wire messages: an unknown type such as NEW_THING fails here,
// while the wire reads it as UNKNOWN. A receiveStatus of no known value fails too, and "received"
// shows that case counts. Metadata may be null, but text that is there must be a JSON object and
// not nested too deep.
const ServerMessageMapCase kServerMessageRowCases[] = {
    { "FullRow", bufferRow(),
      [](const ServerMessageDO &m) {
          EXPECT_EQ(m.id, "m1");
          EXPECT_EQ(m.receiver, "me");
          EXPECT_EQ(m.sender, "P");
          EXPECT_EQ(m.content, "c");
          EXPECT_EQ(m.createDate.toMSecsSinceEpoch(), 1000);
          EXPECT_EQ(m.userTime->toMSecsSinceEpoch(), 900);
          EXPECT_EQ(m.type, ServerMessageType::INVITE);
          EXPECT_EQ(m.metadata, Json::parse(R"({"k": [1]})"));
          EXPECT_EQ(m.receiveStatus, MessageStatus::RECEIVED);
          EXPECT_TRUE(m.isConfirmed);
          EXPECT_FALSE(m.isProcessed);
      } },
    { "CompactMetadata", bufferRowWith("metadata", R"({"k":[1]})"),
      [](const ServerMessageDO &m) {
          EXPECT_EQ(m.metadata, Json::parse(R"({"k": [1]})"));
      } },
    { "NullMetadataIsNone", bufferRowWith("metadata", nullptr),
      [](const ServerMessageDO &m) {
          EXPECT_FALSE(m.metadata);
      } },
    { "MissingDatesReadAsNow",
      [] {
          // The row is built by a lambda called on the spot, because two columns have to go.
          ColumnMap row = bufferRowWithout("createDate");
          row.remove(u"userTime");
          return row;
      }(),
      [](const ServerMessageDO &m) {
          EXPECT_EQ(m.createDate.toMSecsSinceEpoch(), kNow);
          EXPECT_EQ(m.userTime->toMSecsSinceEpoch(), kNow);
      } },
    { "FlagTextOneIsFalse", bufferRowWith("isConfirmed", "1"),
      [](const ServerMessageDO &m) {
          // The text "1" is not taken for the number 1, yet it does not fail the read either.
          EXPECT_FALSE(m.isConfirmed);
      } },
    { "ContentNullIsNone", bufferRowWith("content", nullptr),
      [](const ServerMessageDO &m) {
          EXPECT_FALSE(m.content);
      } },
    { "IdMissing", bufferRowWithout("id"), nullptr },
    { "ReceiverNotText", bufferRowWith("receiver", 3), nullptr },
    { "SenderNull", bufferRowWith("sender", nullptr), nullptr },
    { "TypeMissing", bufferRowWithout("type"), nullptr },
    { "TypeOfNoValue", bufferRowWith("type", "NEW_THING"), nullptr },
    { "StatusMissing", bufferRowWithout("receiveStatus"), nullptr },
    { "StatusOfNoValue", bufferRowWith("receiveStatus", "received"), nullptr },
    { "MetadataWithUnpairedSurrogate",
      bufferRowWith("metadata", R"({"chatAlias": "Team \ud83d", "k": [1]})"),
      [](const ServerMessageDO &m) {
          // Stops the case here if there is no metadata, as the lines below dereference it.
          ASSERT_TRUE(m.metadata);
          EXPECT_EQ(QString::fromStdString(m.metadata->at("chatAlias").get<std::string>()),
                    QStringLiteral("Team \uFFFD"));
          EXPECT_EQ(m.metadata->at("k"), Json::array({ 1 }));
      } },
    { "MetadataNestedTooDeep",
      bufferRowWith(
          "metadata",
          QStringLiteral(R"({"k": %1})").arg(QString(10000, u'[') + QString(10000, u']'))),
      nullptr },
    { "MetadataNotJson", bufferRowWith("metadata", "{oops"), nullptr },
    { "MetadataNotAnObject", bufferRowWith("metadata", "[1]"), nullptr },
};

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ServerMessageFromMap, testing::ValuesIn(kServerMessageRowCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ServerMessageRow, WritesMetadataAsIndentedText)
{
    // Starts from compact metadata, so equality with bufferRow() shows that the text is laid out
    // anew on writing.
    const ServerMessageDO row = ServerMessageDO::fromMap(bufferRowWith("metadata", R"({"k":[1]})"));
    EXPECT_EQ(row.toMap(), bufferRow());
    EXPECT_EQ(row.toMap().columns(),
              QStringList({ "id", "receiver", "sender", "content", "createDate", "userTime", "type",
                            "metadata", "receiveStatus", "isConfirmed", "isProcessed" }));
}

TEST(ServerMessageRow, RoundTripsThroughTheServerMessage)
{
    // Has no receiveStatus, content or userTime, so the row has to cope with the gaps.
    ServerMessage message = json::fromText<ServerMessage>(std::string_view(
        R"({"id": "m1", "receiver": "me", "sender": "P", "createDate": 1000,
            "type": "DELIVERED", "metadata": {"ids": ["a"]}, "isProcessed": true})"));
    const ServerMessageDO row = ServerMessageDO::fromServerMessage(message);
    EXPECT_EQ(row.receiveStatus, MessageStatus::RECEIVED) << "none becomes RECEIVED";
    EXPECT_TRUE(row.isProcessed);
    EXPECT_FALSE(row.isConfirmed);
    EXPECT_FALSE(row.userTime);
    EXPECT_TRUE(row.toMap().value(u"userTime").isNull());

    const ServerMessage back = ServerMessageDO::fromMap(row.toMap()).toServerMessage();
    // The row filled in RECEIVED for the missing status, so the source message gets the same value
    // before the comparison.
    message.receiveStatus = MessageStatus::RECEIVED;
    EXPECT_EQ(back.id, message.id);
    EXPECT_EQ(back.metadata, message.metadata);
    EXPECT_EQ(back.receiveStatus, message.receiveStatus);
    EXPECT_EQ(back.isProcessed, true);

    // A row may have no metadata at all; the server message then carries an empty object in its
    // place.
    ServerMessageDO withoutMetadata = row;
    withoutMetadata.metadata = std::nullopt;
    EXPECT_EQ(withoutMetadata.toServerMessage().metadata, Json::object());
}

TEST(ServerMessageRow, EqualByIdAlone)
{
    ServerMessageDO a = ServerMessageDO::fromMap(bufferRow());
    // Same id with other content, so equality says nothing about the remaining fields.
    ServerMessageDO b = ServerMessageDO::fromMap(bufferRowWith("content", "x"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
}

} // namespace
} // namespace vx
