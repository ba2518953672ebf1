/*
 * These tests parse server answers from JSON text and turn them into the rows the client stores,
 * checking both what is copied and what is filled in. A test reads the text into a wire type with
 * json::fromText, passes the result to the row type's fromResponse and compares field by field.
 * Fuller answers are set against sparse ones, so that the defaults for missing keys are fixed too.
 * Post rows also go through toMap and fromMap, to show that structured columns survive storage.
 */
#include "model/contact_color.h"
#include "model/dto/channel_do.h"
#include "model/dto/chat_do.h"
#include "model/dto/contact_do.h"
#include "model/dto/post_do.h"
#include "model/wire/channels.h"
#include "model/wire/chats.h"
#include "model/wire/contacts.h"
#include "model/wire/posts.h"
#include "wire_test_util.h"

#include <algorithm>

namespace vx {
namespace {

// The row holds its colour as decimal text. toUInt returns 0 on text it cannot parse, so ok is
// tested before the palette is searched; otherwise a failed parse would be judged as colour 0.
bool isContactColor(const QString &text)
{
    bool ok = false;
    const quint32 argb = text.toUInt(&ok);
    return ok
        && std::find(kContactColors.begin(), kContactColors.end(), argb) != kContactColors.end();
}

TEST(ContactRowFromResponse, TakesTheAccountAndLeavesTheRestToTheCaller)
{
    const auto response = json::fromText<ContactInfoResponse>(std::string_view(
        R"({"serverId": "u1", "personalId": "p1", "alias": "Ann", "avatarRefId": "av",
            "lastActivity": 1700, "publicKey": "pub"})"));
    const ContactDO row = ContactDO::fromResponse(response);
    EXPECT_EQ(row.serverId, "u1");
    EXPECT_EQ(row.personalId, "p1");
    EXPECT_EQ(row.alias, "Ann");
    EXPECT_EQ(row.lastActivityTime, 1700);
    // The answer carries no colour, so the exact value is left open here and membership in the
    // palette is what counts.
    EXPECT_TRUE(isContactColor(row.color)) << row.color.toStdString();
    // These fields stay unset after the conversion. The avatar is among them although the answer
    // names an avatarRefId: the reference does not fill it.
    EXPECT_FALSE(row.type);
    EXPECT_FALSE(row.options);
    EXPECT_FALSE(row.info);
    EXPECT_FALSE(row.avatar);
    EXPECT_FALSE(row.lastVisitTime);
}

TEST(ChatRecordFromResponse, GroupAnswers)
{
    const auto full = ChatDO::fromResponse(json::fromText<ChatInfoResponse>(std::string_view(
        R"({"id": "g1", "admin": "u1", "alias": "Team", "avatarRefId": "av", "createDate": 5000,
            "members": ["u1", "u2"], "moderators": ["u2"], "invites": ["u3"]})")));
    EXPECT_EQ(full.serverId, "g1");
    EXPECT_EQ(full.admin, "u1");
    EXPECT_EQ(full.alias, "Team");
    EXPECT_EQ(full.avatarRefId, "av");
    ASSERT_TRUE(full.createDate);
    // createDate travels as milliseconds since the epoch, so 5000 is five seconds after it.
    EXPECT_EQ(full.createDate->toMSecsSinceEpoch(), 5000);
    EXPECT_EQ(full.members, (QStringList { "u1", "u2" }));
    EXPECT_EQ(full.moderators, QStringList { "u2" });
    EXPECT_EQ(full.invites, QStringList { "u3" });
    // The reference goes to avatarRefId, while avatar stays unset.
    EXPECT_FALSE(full.avatar);

    // With the optional keys left out, the date and avatar reference stay unset but the member
    // list is empty, so callers can iterate over it without a check.
    const auto bare = ChatDO::fromResponse(json::fromText<ChatInfoResponse>(
        std::string_view(R"({"id": "g1", "admin": "u1", "alias": "Team"})")));
    EXPECT_FALSE(bare.createDate) << "a group answer may come without creation time";
    EXPECT_FALSE(bare.avatarRefId);
    EXPECT_TRUE(bare.members.isEmpty());
}

TEST(ChannelRowFromResponse, LanguageColourAndCounters)
{
    const char *withLanguage
        = R"({"id": "c1", "admin": "u1", "alias": "News", "description": "d", "category": "tech",
             "languageCode": "de", "avatarRefId": "av", "createDate": 3, "type": "COMMON",
             "subscribersCount": 12, "postsCount": 4})";
    const ChannelDO row
        = ChannelDO::fromResponse(json::fromText<ChannelResponse>(std::string_view(withLanguage)));
    EXPECT_EQ(row.id, "c1");
    EXPECT_EQ(row.alias, "News");
    EXPECT_EQ(row.description, "d");
    EXPECT_EQ(row.category, "tech");
    EXPECT_EQ(row.languageCode, "de");
    EXPECT_EQ(row.type, ChannelType::COMMON);
    EXPECT_EQ(row.avatarId, "av");
    EXPECT_EQ(row.subscribersCount, 12);
    EXPECT_EQ(row.admin, "u1");
    EXPECT_EQ(row.postsCount, 4);
    EXPECT_FALSE(row.isDeleted);
    // The colour is derived from the channel id despite the word random in the function's name, so
    // the expected text can be computed again from "c1".
    EXPECT_EQ(row.color, contactColorText(randomContactColor(QStringLiteral("c1"))));

    const ChannelDO bare = ChannelDO::fromResponse(json::fromText<ChannelResponse>(
        std::string_view(R"({"id": "c1", "admin": "u1", "alias": "N", "createDate": 3,
                             "postsCount": 0, "type": "BASIC"})")));
    // A missing languageCode falls back to "en"; the "de" above shows that a given code wins over
    // this default.
    EXPECT_EQ(bare.languageCode, "en");
    // The answer does carry a type here, "BASIC", yet the row's type stays unset, unlike "COMMON"
    // above. toMap then yields a default ColumnValue for that column.
    EXPECT_FALSE(bare.type);
    EXPECT_EQ(bare.color, row.color) << "the same id always gives the same colour";
    EXPECT_EQ(bare.toMap().value(QStringLiteral("type")), ColumnValue());
}

TEST(PostRowFromResponse, PublishedReadWithZeroCountersAndDocuments)
{
    const auto response = json::fromText<PostResponse>(std::string_view(
        R"({"id": "p1", "createDate": 7, "channelId": "c1", "header": "T", "content": "x",
            "media": {"f1": {"name": "a.png", "mediaType": "IMAGE"}},
            "metadata": {"client-version": "1.0"}})"));
    const PostDO row = PostDO::fromResponse(response);
    EXPECT_EQ(row.id, "p1");
    EXPECT_EQ(row.channelId, "c1");
    EXPECT_EQ(row.header, "T");
    EXPECT_EQ(row.content, "x");
    EXPECT_EQ(row.createDate, 7);
    // Neither value is in the answer: fromResponse sets both, and a row with localStatus "READ"
    // does not count as unread.
    EXPECT_EQ(row.type, "PUBLISHED");
    EXPECT_EQ(row.localStatus, "READ");
    EXPECT_FALSE(row.isUnread());
    // The answer has no counters, and the row gets 0 for them rather than an unset value.
    EXPECT_EQ(row.viewsCount, 0);
    EXPECT_EQ(row.likesCount, 0);
    EXPECT_EQ(row.dislikesCount, 0);
    EXPECT_EQ(row.decodedMedia(), response.media);
    // The media entry has no id of its own in the JSON. Its key in the media object, "f1", becomes
    // the id of the decoded entry.
    EXPECT_EQ(row.decodedMedia().find(u"f1")->id, "f1");
    ASSERT_TRUE(row.media());
    // media() gives the column's stored text, which must be the same text the mapper writes for
    // the answer's media, while decodedMedia() gives the parsed form.
    EXPECT_EQ(*row.media(), json::toText(response.media));
    EXPECT_EQ(row.decodedMetadata(), response.metadata);

    // Takes the row through its column map and back. Media and metadata are compared in decoded
    // form, so this checks their content and not their spelling.
    const PostDO back = PostDO::fromMap(row.toMap());
    EXPECT_EQ(back.decodedMedia(), response.media);
    EXPECT_EQ(back.decodedMetadata(), response.metadata);
}

TEST(PostRowFromResponse, CountersTakenWhenPresent)
{
    const PostDO row = PostDO::fromResponse(json::fromText<PostResponse>(std::string_view(
        R"({"id": "p1", "createDate": 7, "channelId": "c1", "content": "x", "viewsCount": 3,
            "likesCount": 2, "dislikesCount": 1})")));
    EXPECT_EQ(row.viewsCount, 3);
    EXPECT_EQ(row.likesCount, 2);
    EXPECT_EQ(row.dislikesCount, 1);
    EXPECT_FALSE(row.header);
    // Missing metadata becomes an empty JSON object as text, whereas a missing header stays unset.
    EXPECT_EQ(row.metadata(), QStringLiteral("{}"));
}

} // namespace
} // namespace vx
