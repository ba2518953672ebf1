/*
 * Checks the JSON forms of channels, posts, media uploads, reactions and FAQ entries. Written
 * values are compared as compact text, which fixes the key order and shows whether an unset field
 * becomes null or is left out. Reading goes through tables of ReadCase handed to
 * test::runReadCases: a row has a name, a JSON text and a function that inspects the value read. A
 * row with nullptr in place of that function holds input that must be refused.
 */
#include "model/wire/channels.h"
#include "model/wire/faq.h"
#include "model/wire/posts.h"
#include "wire_test_util.h"

#include <algorithm>

namespace vx {
namespace {

using test::compactText;
using test::ReadCase;

// A post without header, media, metadata or counters, so that the values the reader fills in for
// them become visible.
constexpr const char *kPost = R"({"id": "p1", "createDate": 7, "channelId": "c1",
                                  "content": "hello"})";

TEST(ChannelRequestJson, WrittenForms)
{
    // The unset description is written as null; its key is not dropped.
    CreateChannelRequest create { QStringLiteral("News"), QStringLiteral("tech"),
                                  QStringLiteral("de"), std::nullopt };
    EXPECT_EQ(compactText(create),
              R"({"alias":"News","category":"tech","languageCode":"de","description":null})");

    // Fields left unset still appear in the text as null, so the request names its full set of
    // keys even when just the alias is given.
    EditChannelRequest edit;
    edit.channelId = QStringLiteral("c1");
    edit.alias = QStringLiteral("News");
    EXPECT_EQ(compactText(edit),
              R"({"channelId":"c1","alias":"News","category":null,"languageCode":null,)"
              R"("description":null,"admin":null,"moderatorsToAdd":null,)"
              R"("moderatorsToDelete":null})");
}

TEST(ChannelFilterJson, WritesIsNotEmptyAndIgnoresItOnRead)
{
    // isNotEmpty is worked out from category and languageCode, yet it is written as a key of its
    // own beside them.
    ChannelFilter empty;
    EXPECT_EQ(compactText(empty), R"({"category":null,"languageCode":null,"isNotEmpty":false})");

    // One of the two fields is enough to make the filter count as not empty.
    ChannelFilter language;
    language.languageCode = QStringLiteral("en");
    EXPECT_TRUE(language.isNotEmpty());
    EXPECT_EQ(json::write(language)["isNotEmpty"], true);

    // The text claims true while both fields are null. The result is false because the answer
    // comes from the fields and the key has no say.
    const auto back = json::fromText<ChannelFilter>(
        std::string_view(R"({"category": null, "languageCode": null, "isNotEmpty": true})"));
    EXPECT_FALSE(back.isNotEmpty());
}

TEST(ChannelResponseJson, ChannelAnswers)
{
    // admin, createDate and postsCount are required, and leaving out one of them refuses the
    // channel. The other keys missing from the Minimal row are optional.
    const ReadCase<ChannelResponse> cases[] = {
        { "Complete",
          R"({"id": "c1", "admin": "u1", "alias": "News", "description": "d", "category": "tech",
              "languageCode": "de", "avatarRefId": "av", "createDate": 3, "moderators": ["u2"],
              "type": "PRO", "lastPostId": "p9", "subscribersCount": 12, "postsCount": 4})",
          [](const ChannelResponse &c) {
              EXPECT_EQ(c.avatarRefId, "av");
              EXPECT_EQ(c.type, ChannelType::PRO);
              EXPECT_EQ(c.moderators, QStringList { "u2" });
              EXPECT_EQ(c.subscribersCount, 12);
              EXPECT_EQ(c.postsCount, 4);
          } },
        { "Minimal", R"({"id": "c1", "admin": "u1", "alias": "N", "createDate": 3,
                         "postsCount": 0})",
          [](const ChannelResponse &c) {
              EXPECT_FALSE(c.type);
              // Missing moderators stay absent here and do not become an empty list, so code using
              // them must check before reading the list.
              EXPECT_FALSE(c.moderators);
              EXPECT_FALSE(c.languageCode);
          } },
        { "TypeOfNoValue", R"({"id": "c1", "admin": "u1", "alias": "N", "createDate": 3,
                               "postsCount": 0, "type": "BASIC"})",
          [](const ChannelResponse &c) {
              // A type name without a matching ChannelType value reads as no type, and the rest of
              // the channel is kept.
              EXPECT_FALSE(c.type);
          } },
        { "WithoutPostsCount", R"({"id": "c1", "admin": "u1", "alias": "N", "createDate": 3})",
          nullptr },
        { "WithoutCreateDate", R"({"id": "c1", "admin": "u1", "alias": "N", "postsCount": 0})",
          nullptr },
        { "WithoutAdmin", R"({"id": "c1", "alias": "N", "createDate": 3, "postsCount": 0})",
          nullptr },
    };
    test::runReadCases(cases);
}

TEST(ChannelInfoResponseJson, LastPostIsOptionalChannelRequired)
{
    // lastPost may be missing, but one that is present must be complete: a post with just an id
    // fails the whole answer instead of being read as no post. The channel has no such freedom and
    // must be there.
    const ReadCase<ChannelInfoResponse> cases[] = {
        { "WithLastPost",
          R"({"lastPost": {"id": "p1", "createDate": 7, "channelId": "c1", "content": "x"},
              "channel": {"id": "c1", "admin": "u", "alias": "N", "createDate": 1,
                          "postsCount": 1}})",
          [](const ChannelInfoResponse &i) {
              // ASSERT leaves the function on failure, so the empty optional is not dereferenced
              // in the next check.
              ASSERT_TRUE(i.lastPost);
              EXPECT_EQ(i.lastPost->id, "p1");
              EXPECT_EQ(i.channel.id, "c1");
          } },
        { "WithoutLastPost",
          R"({"channel": {"id": "c1", "admin": "u", "alias": "N", "createDate": 1,
                          "postsCount": 1}})",
          [](const ChannelInfoResponse &i) {
              EXPECT_FALSE(i.lastPost);
          } },
        { "BadLastPost",
          R"({"lastPost": {"id": "p1"}, "channel": {"id": "c1", "admin": "u", "alias": "N",
              "createDate": 1, "postsCount": 1}})",
          nullptr },
        { "WithoutChannel", R"({"lastPost": null})", nullptr },
    };
    test::runReadCases(cases);
}

TEST(ChannelFilterParamsJson, BothMapsRequired)
{
    // Both maps must be present, and their values must be text: the number 1 as a name is refused,
    // not converted.
    const ReadCase<ChannelFilterParams> cases[] = {
        { "Complete", R"({"categories": {"tech": "Technik", "art": "Kunst"},
                          "languages": {"de": "Deutsch"}})",
          [](const ChannelFilterParams &p) {
              ASSERT_EQ(p.categories.size(), 2);
              // The map keeps the order of the JSON text. Sorted by key, "art" would come first.
              EXPECT_EQ(p.categories.begin()->first, "tech");
              EXPECT_EQ(p.languages.value(u"de"), "Deutsch");
          } },
        { "WithoutLanguages", R"({"categories": {}})", nullptr },
        { "NameNotText", R"({"categories": {"a": 1}, "languages": {}})", nullptr },
    };
    test::runReadCases(cases);
}

TEST(PostResponseJson, PostAnswers)
{
    // Reading a post is strict about its content and channelId but fills in missing extras. Media
    // must be a map, so even an empty array is refused, and a single bad entry, here one without a
    // name, fails the whole post.
    const ReadCase<PostResponse> cases[] = {
        { "WithoutMediaAndMetadata", kPost,
          [](const PostResponse &p) {
              // Missing media becomes an empty map and missing metadata an empty object, so both
              // can be used without a check. The header and the view count stay absent instead.
              EXPECT_TRUE(p.media.isEmpty());
              EXPECT_EQ(p.metadata, Json::object());
              EXPECT_FALSE(p.header);
              EXPECT_FALSE(p.viewsCount);
          } },
        { "NullMediaAndMetadata",
          R"({"id": "p1", "createDate": 7, "channelId": "c1", "content": "x", "media": null,
              "metadata": null})",
          [](const PostResponse &p) {
              // An explicit null gives the same defaults as a missing key.
              EXPECT_TRUE(p.media.isEmpty());
              EXPECT_EQ(p.metadata, Json::object());
          } },
        { "MediaIdsFromKeys",
          R"({"id": "p1", "createDate": 7, "channelId": "c1", "content": "x",
              "media": {"f1": {"name": "a.png", "mediaType": "IMAGE"},
                        "f2": {"id": null, "name": "b.mp4", "type": "VIDEO"},
                        "f3": {"id": "own", "name": "c.ogg", "mediaType": "VOICE"}}})",
          [](const PostResponse &p) {
              ASSERT_EQ(p.media.size(), 3);
              // An entry without an id takes its map key as id, and so does f2, whose id is null.
              // f2 also shows that an entry naming its kind under "type" instead of "mediaType" is
              // read.
              EXPECT_EQ(p.media.find(u"f1")->id, "f1");
              // The cache name is the id followed by the extension of the media's name: f1 and
              // a.png give f1.png.
              EXPECT_EQ(p.media.find(u"f1")->cacheName(), "f1.png");
              EXPECT_EQ(p.media.find(u"f2")->id, "f2");
              // The thumbnail name has the extension jpg although the media itself is an mp4.
              EXPECT_EQ(p.media.find(u"f2")->thumbnailCacheName(), "f2.jpg");
              // An id of its own wins over the key, while the entry is still found under f3. Key
              // and id may therefore differ.
              EXPECT_EQ(p.media.find(u"f3")->id, "own");
          } },
        { "Counters",
          R"({"id": "p1", "createDate": 7, "channelId": "c1", "content": "x", "viewsCount": 3,
              "likesCount": 2, "dislikesCount": 1, "metadata": {"k": true}})",
          [](const PostResponse &p) {
              EXPECT_EQ(p.viewsCount, 3);
              EXPECT_EQ(p.likesCount, 2);
              EXPECT_EQ(p.dislikesCount, 1);
              EXPECT_EQ(p.metadata["k"], true);
          } },
        { "BadMediaEntry",
          R"({"id": "p1", "createDate": 7, "channelId": "c1", "content": "x",
              "media": {"f1": {"mediaType": "IMAGE"}}})",
          nullptr },
        { "MediaNotAMap",
          R"({"id": "p1", "createDate": 7, "channelId": "c1", "content": "x", "media": []})",
          nullptr },
        { "WithoutContent", R"({"id": "p1", "createDate": 7, "channelId": "c1"})", nullptr },
        { "WithoutChannelId", R"({"id": "p1", "createDate": 7, "content": "x"})", nullptr },
    };
    test::runReadCases(cases);
}

TEST(CreatePostRequestJson, PostWithoutFiles)
{
    CreatePostRequest request;
    request.channelId = QStringLiteral("c1");
    request.header = QStringLiteral("Title");
    request.content = QStringLiteral("Text");
    // The metadata is JSON kept as text, so its quotes appear escaped in the written request and
    // the receiver has to parse it a second time.
    request.metadata = CreatePostRequest::clientVersionMetadata(QStringLiteral("2.4.1"));
    EXPECT_EQ(compactText(request),
              R"({"channelId":"c1","header":"Title","content":"Text",)"
              R"("metadata":"{\"client-version\":\"2.4.1\"}"})");

    // Until it is set, countFiles is missing from the text above, unlike the unset fields of the
    // channel requests, which are written as null. Once set, it is a plain number.
    request.countFiles = 2;
    EXPECT_EQ(json::write(request)["countFiles"], 2);
    // Announcing files by their count does not add a media key to the request.
    EXPECT_FALSE(json::write(request).contains("media"));
}

TEST(UploadMediaJson, RequestAndTheAnswerChoosingItsForm)
{
    EXPECT_EQ(compactText(UploadMediaRequest { QStringLiteral("p1"), QStringLiteral("photo"),
                                               MediaType::IMAGE }),
              R"({"postId":"p1","fileId":"photo","mediaType":"IMAGE"})");

    // The answer takes one of two forms. A currentCount that is not null selects the intermediate
    // one; otherwise it is the last one and needs a post. So a null count with a post reads as
    // last, and a null count without a post fails. The intermediate form also needs its fileId,
    // and a count of 1.5 is refused, not rounded.
    const ReadCase<UploadMediaResponse> cases[] = {
        { "Intermediate", R"({"fileId": "f", "currentCount": 2})",
          [](const UploadMediaResponse &r) {
              // Must hold before the std::get below, which throws when the variant holds the other
              // form.
              ASSERT_FALSE(r.isLast());
              EXPECT_EQ(r.fileId(), "f");
              EXPECT_EQ(std::get<IntermediateMediaResponse>(r.kind).currentCount, 2);
          } },
        { "Last",
          R"({"fileId": "f", "post": {"id": "p1", "createDate": 7, "channelId": "c1",
              "content": "x"}})",
          [](const UploadMediaResponse &r) {
              ASSERT_TRUE(r.isLast());
              // fileId() works for both forms, so the form need not be known to tell which file
              // was meant.
              EXPECT_EQ(r.fileId(), "f");
              EXPECT_EQ(std::get<UploadLastMediaResponse>(r.kind).post.id, "p1");
          } },
        { "NullCountWithPostIsLast",
          R"({"fileId": "f", "currentCount": null, "post": {"id": "p1", "createDate": 7,
              "channelId": "c1", "content": "x"}})",
          [](const UploadMediaResponse &r) {
              EXPECT_TRUE(r.isLast());
          } },
        { "NullCountWithoutPost", R"({"fileId": "f", "currentCount": null})", nullptr },
        { "IntermediateWithoutFileId", R"({"currentCount": 1})", nullptr },
        { "CountAsReal", R"({"fileId": "f", "currentCount": 1.5})", nullptr },
        { "NotAnObject", "[1]", nullptr },
    };
    test::runReadCases(cases);
}

TEST(PostActionJson, ReactionsDeletionsAndDeletedPosts)
{
    // false and unset are different states: like is written as false, while the untouched dislike
    // becomes null.
    PostReactionRequest takeBackLike { QStringLiteral("p1"), false, std::nullopt };
    EXPECT_EQ(compactText(takeBackLike), R"({"postId":"p1","like":false,"dislike":null})");
    EXPECT_EQ(compactText(DeletePostRequest { QStringLiteral("p1"), QStringLiteral("c1") }),
              R"({"postId":"p1","channelId":"c1"})");

    // Both ids are required to read this value.
    const ReadCase<OwnChannelAction> cases[] = {
        { "Complete", R"({"postId": "p1", "channelId": "c1"})",
          [](const OwnChannelAction &a) {
              EXPECT_EQ(a.postId, "p1");
              EXPECT_EQ(a.channelId, "c1");
          } },
        { "WithoutChannelId", R"({"postId": "p1"})", nullptr },
    };
    test::runReadCases(cases);
}

TEST(FAQuestionJson, EntriesTextsAndOrder)
{
    // A fault in one entry refuses the whole list: one entry without "important" is enough, and a
    // priority of 1.5 is not cut down to 1.
    const ReadCase<QList<FAQuestion>> cases[] = {
        { "SortedAndWithFallback",
          R"([{"id": "a", "question": {"en": "Qa", "de": "Fa"}, "answer": {"en": "Aa"},
               "priority": 3, "important": false},
              {"id": "b", "question": {"en": "Qb"}, "answer": {"en": "Ab"}, "priority": 1,
               "important": true},
              {"id": "c", "question": {"de": "Fc"}, "answer": {}, "priority": 2,
               "important": false}])",
          [](const QList<FAQuestion> &entries) {
              QList<FAQuestion> sorted = entries;
              // Sorting uses the entries' own comparison, which puts lower priorities first: 3, 1,
              // 2 for a, b, c becomes b, c, a. A stable sort keeps entries that compare equal in
              // the order they were read.
              std::stable_sort(sorted.begin(), sorted.end());
              ASSERT_EQ(sorted.size(), 3);
              EXPECT_EQ(sorted[0].id, "b");
              EXPECT_EQ(sorted[1].id, "c");
              EXPECT_EQ(sorted[2].id, "a");
              EXPECT_EQ(entries[0].getQuestionText(QStringLiteral("de")), "Fa");
              // There is no "fr" text, so the English one is used. The answer two lines below
              // falls back in the same way for "de".
              EXPECT_EQ(entries[0].getQuestionText(QStringLiteral("fr")), "Qa");
              EXPECT_EQ(entries[0].getAnswerText(QStringLiteral("de")), "Aa");
              // This entry has neither "fr" nor "en". The result is empty text; the German "Fc" is
              // not offered in its place.
              EXPECT_EQ(entries[2].getQuestionText(QStringLiteral("fr")), "");
          } },
        { "OneWithoutImportant",
          R"([{"id": "a", "question": {}, "answer": {}, "priority": 1, "important": true},
              {"id": "b", "question": {}, "answer": {}, "priority": 2}])",
          nullptr },
        { "PriorityAsReal",
          R"([{"id": "a", "question": {}, "answer": {}, "priority": 1.5, "important": true}])",
          nullptr },
    };
    test::runReadCases(cases);
}

} // namespace
} // namespace vx
