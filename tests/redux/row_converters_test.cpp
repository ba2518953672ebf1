/*
 * Checks the conversion between in-memory states and flat rows in both directions. A state goes
 * through rows::fromContactState or rows::fromState, the row's fields are compared one by one, and
 * fromModel then turns the row back into a state. The contact test adds the missing fields that
 * are refused, the channel and post test the values a row takes for fields left unset.
 */
#include "redux/row_converters.h"
#include "redux_fixture.h"

namespace vx {
namespace {

TEST(RowConvertersTest, ContactRows)
{
    ContactState contact = test::person("s1", "Ann", 42);
    contact.options = Shared<Json>(Json { { "draft", "unsent" }, { "isMuted", true } });
    contact.info = Shared<Json>(Json { { "avatarId", "av" } });
    contact.personalId = QStringLiteral("p1");
    const ContactDO row = rows::fromContactState(contact);
    EXPECT_EQ(row.serverId, QStringLiteral("s1"));
    EXPECT_EQ(row.type, QStringLiteral("PERSON"));
    // The row keeps the colour as decimal text. This value is above 2147483647, so reading it back
    // through a signed 32-bit integer would fail; the comparison of back.color below guards that.
    EXPECT_EQ(row.color, QStringLiteral("4279312947"));
    // Of the two options set above only isMuted reaches the row; the draft is left out.
    EXPECT_EQ(row.options, QStringLiteral(R"({"isMuted":true})"));
    EXPECT_EQ(row.info, QStringLiteral(R"({"avatarId":"av"})"));
    EXPECT_EQ(row.lastActivityTime, 42);
    // The state keeps its draft.
    EXPECT_EQ(contact.getOptionsOrDefault("draft"), "unsent");
    // And back.
    const ContactState back = ContactState::fromModel(row, std::nullopt, 0);
    EXPECT_EQ(back.getOptionsOrDefault("isMuted"), true);
    EXPECT_EQ(back.color, contact.color);

    ContactState bare = ContactState::createTempContact(QStringLiteral("t"));
    const ContactDO bareRow = rows::fromContactState(bare);
    // Absent options and info give null columns, not the text of an empty object.
    EXPECT_EQ(bareRow.options, std::nullopt);
    EXPECT_EQ(bareRow.info, std::nullopt);

    // Both copies lack just one field, so the exception can only come from that field.
    ContactState untyped = contact;
    untyped.type.reset();
    EXPECT_THROW(rows::fromContactState(untyped), ArgumentError);
    ContactState uncoloured = contact;
    uncoloured.color.reset();
    EXPECT_THROW(rows::fromContactState(uncoloured), ArgumentError);
}

TEST(RowConvertersTest, ChannelAndPostRows)
{
    ChannelState channel;
    channel.id = QStringLiteral("c1");
    channel.alias = QStringLiteral("News");
    channel.postsCount = 4;
    channel.isDeleted = false;
    // With nothing set here, the colour stays null while the language code reads "en".
    EXPECT_EQ(rows::fromState(channel).color, std::nullopt);
    EXPECT_EQ(rows::fromState(channel).languageCode, QStringLiteral("en"));
    channel.color = 7;
    channel.languageCode = QStringLiteral("de");
    const ChannelDO row = rows::fromState(channel);
    EXPECT_EQ(row.color, QStringLiteral("7"));
    EXPECT_EQ(row.languageCode, QStringLiteral("de"));
    EXPECT_EQ(ChannelState::fromModel(row), channel);

    PostState post;
    post.id = QStringLiteral("p1");
    post.channelId = QStringLiteral("c1");
    post.content = QStringLiteral("hello");
    post.createDate = QDateTime::fromMSecsSinceEpoch(1234);
    post.localStatus = PostStatus::LIKED;
    MediaFile file;
    file.id = QStringLiteral("f");
    file.name = QStringLiteral("f.png");
    OrderedMap<MediaFile> media;
    media.insert(file.id, file);
    post.media = Shared<OrderedMap<MediaFile>>(media);
    const PostDO postRow = rows::fromState(post);
    // The row holds the date as milliseconds since the epoch.
    EXPECT_EQ(postRow.createDate, 1234);
    EXPECT_EQ(postRow.type, QStringLiteral("PUBLISHED"));
    EXPECT_EQ(postRow.localStatus, QStringLiteral("LIKED"));
    EXPECT_EQ(postRow.decodedMedia(), media);
    // The column is null without metadata, yet the decoded form is an empty object, so a reader
    // can look up keys without a null check.
    EXPECT_EQ(postRow.metadata(), std::nullopt);
    EXPECT_EQ(postRow.decodedMetadata(), Json::object());
    EXPECT_EQ(PostState::fromModel(postRow).media, post.media);

    post.metadata = Shared<Json>(Json { { "k", 1 } });
    EXPECT_EQ(rows::fromState(post).decodedMetadata(), Json({ { "k", 1 } }));
}

} // namespace
} // namespace vx
