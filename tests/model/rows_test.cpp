/*
 * Checks how table rows become typed objects and go back again, along with an online status read
 * from JSON and a file value that derives names from its path. Row tests typically start from a
 * complete ColumnMap, drop or change a column through without() or with(), then call fromMap() and
 * look at the fields or expect RowMappingException. Where toMap() is compared with the row that
 * went in, a column lost or altered on the way fails the test. The builders return fresh maps, so
 * the tests share no rows.
 */
#include "model/dto/channel_do.h"
#include "model/dto/draft_do.h"
#include "model/dto/file_data.h"
#include "model/dto/post_do.h"
#include "model/dto/service_do.h"
#include "model/dto/sip_call_do.h"
#include "model/dto/status_do.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace std::chrono_literals;

namespace vx {
namespace {

// Works on a copy of the map, so calls can be nested to drop several columns.
ColumnMap without(ColumnMap map, const char *column)
{
    map.remove(QString::fromLatin1(column));
    return map;
}

// Passing nullptr keeps the column in the map with a null value, which is a different case from
// dropping it through without().
ColumnMap with(ColumnMap map, const char *column, ColumnValue value)
{
    map.set(QString::fromLatin1(column), std::move(value));
    return map;
}

// The value kinds matter here: color is a number held as text, the counts are integers and
// isDeleted is 0 or 1.
ColumnMap channelRow()
{
    return ColumnMap { { "id", "ch1" },           { "alias", "News" },  { "description", "d" },
                       { "category", "cat" },     { "language", "de" }, { "type", "PRO" },
                       { "color", "4288190800" }, { "avatarId", "av" }, { "subscribersCount", 12 },
                       { "admin", "u1" },         { "postsCount", 3 },  { "isDeleted", 0 } };
}

TEST(ChannelRow, ReadsAndWritesEveryColumn)
{
    const ChannelDO channel = ChannelDO::fromMap(channelRow());
    EXPECT_EQ(channel.id, "ch1");
    EXPECT_EQ(channel.languageCode, "de");
    EXPECT_EQ(channel.type, ChannelType::PRO);
    EXPECT_EQ(channel.subscribersCount, 12);
    EXPECT_EQ(channel.postsCount, 3);
    EXPECT_FALSE(channel.isDeleted);
    // Also covers the columns not looked at above, such as color, admin and avatarId.
    EXPECT_EQ(channel.toMap(), channelRow());
}

TEST(ChannelRow, FallBacksAndFailures)
{
    // A missing language and a null one both fall back to "en".
    EXPECT_EQ(ChannelDO::fromMap(without(channelRow(), "language")).languageCode, "en");
    EXPECT_EQ(ChannelDO::fromMap(with(channelRow(), "language", nullptr)).languageCode, "en");
    // An unknown type name gives no type and does not fail the read, just like a missing column.
    EXPECT_FALSE(ChannelDO::fromMap(with(channelRow(), "type", "VIP")).type);
    EXPECT_FALSE(ChannelDO::fromMap(without(channelRow(), "type")).type);
    EXPECT_TRUE(ChannelDO::fromMap(with(channelRow(), "isDeleted", 1)).isDeleted);

    ChannelDO untyped = ChannelDO::fromMap(channelRow());
    untyped.type = std::nullopt;
    const ColumnMap map = untyped.toMap();
    // Tells a type written as null from a column that toMap() left out.
    ASSERT_TRUE(map.contains(u"type"));
    EXPECT_TRUE(map.value(u"type").isNull());

    // Values are not converted between kinds: the text "3" is no count, 1.5 is not cut to 1 and
    // the number 2 is no type name. A type therefore fails on the wrong kind of value, but not on
    // an unknown name.
    for (const ColumnMap &bad :
         { without(channelRow(), "id"), without(channelRow(), "alias"),
           without(channelRow(), "postsCount"), with(channelRow(), "postsCount", "3"),
           with(channelRow(), "subscribersCount", 1.5), with(channelRow(), "type", 2) }) {
        EXPECT_THROW(ChannelDO::fromMap(bad), RowMappingException);
    }
}

// The media object is keyed by file id, and its entry has no id of its own. Its text is not in the
// indented layout that setMedia() writes, so toMap() can equal this row only if the text is kept
// as it was read.
ColumnMap postRow()
{
    return ColumnMap { { "id", "p1" },
                       { "channelId", "ch1" },
                       { "header", "H" },
                       { "content", "text" },
                       { "createDate", 1000 },
                       { "type", "PUBLISHED" },
                       { "localStatus", "UNREAD" },
                       { "viewsCount", 4 },
                       { "likesCount", 2 },
                       { "dislikesCount", 1 },
                       { "media", R"({"f1": {"name": "a.png", "mediaType": "IMAGE"}})" },
                       { "metadata", R"({"k": 1})" } };
}

TEST(PostRow, DecodesItsDocuments)
{
    const PostDO post = PostDO::fromMap(postRow());
    EXPECT_EQ(post.createDate, 1000);
    EXPECT_TRUE(post.isUnread());
    ASSERT_EQ(post.decodedMedia().size(), 1);
    EXPECT_EQ(post.decodedMedia().value(u"f1").name, "a.png");
    EXPECT_EQ(post.decodedMetadata(), Json::parse(R"({"k": 1})"));
    EXPECT_EQ(post.toMap(), postRow());
    EXPECT_FALSE(PostDO::fromMap(with(postRow(), "localStatus", "READ")).isUnread());
}

TEST(PostRow, UnreadableDocumentsDecodeAsEmptyAndKeepTheirText)
{
    // Two kinds of damage: media does not parse at all, while metadata is valid JSON but an array
    // where an object is needed. Neither makes fromMap() throw.
    const PostDO broken
        = PostDO::fromMap(with(with(postRow(), "media", "not json"), "metadata", "[1]"));
    EXPECT_TRUE(broken.decodedMedia().isEmpty());
    EXPECT_EQ(broken.media(), "not json");
    EXPECT_EQ(broken.decodedMetadata(), Json::object());
    EXPECT_EQ(broken.metadata(), "[1]");

    // The JSON parses here, but the entry lacks the name that a MediaFile requires, so decoding
    // still ends in an empty map.
    const PostDO missingName
        = PostDO::fromMap(with(postRow(), "media", R"({"f1": {"mediaType": "IMAGE"}})"));
    EXPECT_TRUE(missingName.decodedMedia().isEmpty());

    const PostDO none = PostDO::fromMap(without(without(postRow(), "media"), "metadata"));
    EXPECT_FALSE(none.media());
    EXPECT_TRUE(none.decodedMedia().isEmpty());
    // A missing document is written back as a null column.
    EXPECT_TRUE(none.toMap().value(u"media").isNull());
}

TEST(PostRow, SettingTheDecodedMediaWritesTheMapperText)
{
    PostDO post = PostDO::fromMap(postRow());
    post.setMedia(OrderedMap<MediaFile> { { QStringLiteral("f2"),
                                            MediaFile { .id = QStringLiteral("f2"),
                                                        .name = QStringLiteral("v.mp4"),
                                                        .mediaType = MediaType::VIDEO } } });
    // Compares just the start of the text, which is enough to fix the indent of one space per
    // level and the id as first member of the entry.
    EXPECT_TRUE(post.media()->startsWith("{\n \"f2\": {\n  \"id\": \"f2\""));
    // Reading the written row again shows that the new text and the decoded value agree.
    EXPECT_EQ(PostDO::fromMap(post.toMap()).decodedMedia(), post.decodedMedia());
}

TEST(PostRow, RequiredColumns)
{
    for (const char *column : { "id", "channelId", "content", "createDate", "viewsCount",
                                "likesCount", "dislikesCount" }) {
        EXPECT_THROW(PostDO::fromMap(without(postRow(), column)), RowMappingException) << column;
    }
    // The media column may be missing, but a number in it is still refused.
    EXPECT_THROW(PostDO::fromMap(with(postRow(), "media", 5)), RowMappingException);
}

// Storing loses precision twice: the duration drops its part below a second, and the cost is
// rounded to hundredths with halves going away from zero. So 119900 ms is stored as 119, and a
// cost of 0.125 becomes 12.5, is stored as 13 and reads back as 0.13.
TEST(SipCallRow, DurationInWholeSecondsAndCostInHundredths)
{
    struct Case
    {
        std::chrono::milliseconds duration;
        std::optional<double> cost;
        qint64 storedDuration;
        std::optional<qint64> storedCost;
        std::optional<double> readCost;
    };
    // 0.125 is exact in binary, so the rows with 0.125 and -0.125 hit a true half and show the
    // rounding on both sides of zero.
    const Case cases[] = {
        { 119900ms, 0.125, 119, 13, 0.13 },
        { 60000ms, 0.124, 60, 12, 0.12 },
        { 999ms, 2.0, 0, 200, 2.0 },
        { 1000ms, -0.125, 1, -13, -0.13 },
        { 0ms, std::nullopt, 0, std::nullopt, std::nullopt },
    };
    for (const Case &c : cases) {
        SipCallDO call;
        call.id = QStringLiteral("id1");
        call.number = QStringLiteral("+100");
        call.duration = c.duration;
        call.date = QDateTime::fromMSecsSinceEpoch(5000);
        call.cost = c.cost;
        const ColumnMap map = call.toMap();
        // The list fixes the column order too, and it holds name although this call has none.
        EXPECT_EQ(map.columns(),
                  QStringList({ "id", "number", "name", "duration", "date", "cost" }));
        EXPECT_EQ(map.value(u"duration"), ColumnValue(c.storedDuration));
        EXPECT_EQ(map.value(u"date"), ColumnValue(5000));
        // No cost must be stored as null and not as 0, which would read back as a real price.
        EXPECT_EQ(map.value(u"cost"), c.storedCost ? ColumnValue(*c.storedCost) : ColumnValue());
        const SipCallDO back = SipCallDO::fromMap(map);
        EXPECT_EQ(back.duration, std::chrono::seconds(c.storedDuration));
        EXPECT_EQ(back.cost, c.readCost);
        EXPECT_EQ(back.date, call.date);
    }
}

TEST(SipCallRow, StoredDurationBeyondMillisecondsIsClamped)
{
    using Limits = std::numeric_limits<qint64>;
    // The read turns seconds into milliseconds, and the product must fit into 64 bits. The largest
    // count that does is 9223372036854775; one more would overflow, so it reads as this limit.
    constexpr qint64 kLongest = Limits::max() / 1000;
    // Integer division cuts toward zero, so this value times 1000 is still not below the minimum.
    constexpr qint64 kShortest = Limits::min() / 1000;
    struct Case
    {
        qint64 stored;
        std::chrono::milliseconds read;
    };
    // The cases sit on and just past both limits. The expected seconds are converted to
    // milliseconds as well, so they must stay within the limits themselves.
    const Case cases[] = {
        { 3, 3s },
        { -3, -3s },
        { kLongest, std::chrono::seconds(kLongest) },
        { kLongest + 1, std::chrono::seconds(kLongest) },
        { Limits::max(), std::chrono::seconds(kLongest) },
        { kShortest, std::chrono::seconds(kShortest) },
        { kShortest - 1, std::chrono::seconds(kShortest) },
        { Limits::min(), std::chrono::seconds(kShortest) },
    };
    for (const Case &c : cases) {
        const ColumnMap row {
            { "id", "i" }, { "number", "n" }, { "duration", c.stored }, { "date", 1 }
        };
        EXPECT_EQ(SipCallDO::fromMap(row).duration, c.read) << c.stored;
    }
}

TEST(SipCallRow, RequiredColumnsAndIdentity)
{
    // Leaves out name and cost, which are optional.
    const ColumnMap row { { "id", "i" }, { "number", "n" }, { "duration", 3 }, { "date", 1 } };
    EXPECT_FALSE(SipCallDO::fromMap(row).name);
    for (const char *column : { "id", "number", "duration", "date" }) {
        EXPECT_THROW(SipCallDO::fromMap(without(row, column)), RowMappingException) << column;
    }
    EXPECT_THROW(SipCallDO::fromMap(with(row, "duration", 1.5)), RowMappingException);
    SipCallDO a = SipCallDO::fromMap(row);
    // Differs from a in the number and still counts as equal, so operator== cannot stand in for
    // comparing the fields. Equal values need equal hashes to work as keys in QHash or QSet.
    SipCallDO b = SipCallDO::fromMap(with(row, "number", "other"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
}

TEST(KeyValueRows, DraftAndServiceRows)
{
    const DraftDO draft = DraftDO::fromMap(ColumnMap { { "serverId", "chat" }, { "text", "hi" } });
    EXPECT_EQ(draft.getId(), "chat");
    EXPECT_EQ(draft.toMap(), (ColumnMap { { "serverId", "chat" }, { "text", "hi" } }));
    EXPECT_THROW(DraftDO::fromMap(ColumnMap { { "serverId", "chat" } }), RowMappingException);

    const ServiceDO service = ServiceDO::fromMap(ColumnMap { { "id", "user" }, { "data", "{}" } });
    EXPECT_EQ(service.getId(), "user");
    EXPECT_EQ(service.toMap(), (ColumnMap { { "id", "user" }, { "data", "{}" } }));
    // Null in a required column fails like a missing one, and below a numeric id is not turned
    // into text.
    EXPECT_THROW(ServiceDO::fromMap(ColumnMap { { "id", "user" }, { "data", nullptr } }),
                 RowMappingException);
    EXPECT_THROW(ServiceDO::fromMap(ColumnMap { { "id", 1 }, { "data", "{}" } }),
                 RowMappingException);
}

TEST(StatusFrames, SenderAndStatusAreRequired)
{
    // The member "extra" is not part of the message and must not make the read fail.
    const auto message = ContactOnlineStatusMessage::fromMap(
        Json::parse(R"({"senderId": "u1", "status": "ONLINE", "extra": 1})"));
    EXPECT_EQ(message.senderId, "u1");
    EXPECT_EQ(message.status, OnlineStatusType::ONLINE);
    // Unlike the type of a channel, a status name that is not known is an error here.
    for (const char *bad :
         { R"({"status": "ONLINE"})", R"({"senderId": "u1"})",
           R"({"senderId": "u1", "status": "AWAY"})", R"({"senderId": "u1", "status": null})" }) {
        EXPECT_THROW(ContactOnlineStatusMessage::fromMap(Json::parse(bad)), JsonMappingException)
            << bad;
    }
}

// The thumbnail lies in a "thumb" directory beside the file and takes its base name from the path,
// as the id does. Its extension comes from the name, or is jpg for a video: "shown.jpeg" at
// /d/x1.tmp gives /d/thumb/x1.jpeg and the id x1.
TEST(PickedFiles, ThumbnailAndIdFollowTheFileName)
{
    struct Case
    {
        const char *name;
        const char *file;
        MediaType type;
        const char *thumbnail;
        const char *id;
    };
    const Case cases[] = {
        { "clip.mov", "/d/clip.mov", MediaType::VIDEO, "/d/thumb/clip.jpg", "clip" },
        { "a.png", "/d/a.png", MediaType::IMAGE, "/d/thumb/a.png", "a" },
        { "picture", "/d/picture", MediaType::IMAGE, "/d/thumb/picture", "picture" },
        { "shown.jpeg", "/d/x1.tmp", MediaType::IMAGE, "/d/thumb/x1.jpeg", "x1" },
    };
    for (const Case &c : cases) {
        const FileData file(QString::fromLatin1(c.name), QString::fromLatin1(c.file), c.type);
        EXPECT_EQ(file.thumbnail(), c.thumbnail) << c.name;
        EXPECT_EQ(file.id(), c.id) << c.name;
    }
}

TEST(PickedFiles, BytesAreReadOnceAndAFailedReadIsRetried)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    const FileData file(QStringLiteral("f.bin"), path, MediaType::FILE);
    // The file does not exist yet. This failure must not be remembered, or the read after writing
    // could not return the bytes.
    EXPECT_THROW(file.data(), FileReadException);

    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("first");
    // Closing flushes the bytes to disk for the read below and lets the same QFile be opened
    // again.
    out.close();
    EXPECT_EQ(file.data(), "first");

    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write("second");
    out.close();
    EXPECT_EQ(file.data(), "first") << "kept from the first read";
}

} // namespace
} // namespace vx
