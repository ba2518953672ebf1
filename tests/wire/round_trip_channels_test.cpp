/*
 * Supplies the filled instances for the FAQ, channel and post classes and hands them to the
 * round-trip tests of round_trip.h. PostResponse and ChannelResponse are built first and then
 * reused inside the answers that contain them, which fixes their order. The media file inside the
 * posts comes from the shared header.
 */
#include "model/wire/channels.h"
#include "model/wire/faq.h"
#include "model/wire/posts.h"
#include "round_trip.h"

namespace vx {
namespace {

template<> FAQuestion full()
{
    // Question and answer are maps from language code to text; the same key with different texts
    // shows which map a value came from.
    return { .id = s("q1"),
             .question = { { s("en"), s("Q") } },
             .answer = { { s("en"), s("A") } },
             .priority = 3,
             .important = true };
}
template<> CreateChannelRequest full()
{
    return { .alias = s("News"),
             .category = s("tech"),
             .languageCode = s("de"),
             .description = s("about") };
}
template<> EditChannelRequest full()
{
    // The admin, the added moderator and the deleted one are three different users, u9, u2 and u3,
    // so mixing up the fields can't go unnoticed.
    return { .channelId = s("c1"),
             .alias = s("News"),
             .category = s("tech"),
             .languageCode = s("de"),
             .description = s("about"),
             .admin = s("u9"),
             .moderatorsToAdd = QStringList { s("u2") },
             .moderatorsToDelete = QStringList { s("u3") } };
}
template<> ChannelResponse full()
{
    // The date and the two counts are all different, 3, 12 and 4, since equal numbers would hide a
    // swap.
    return { .id = s("c1"),
             .admin = s("u1"),
             .alias = s("News"),
             .description = s("about"),
             .category = s("tech"),
             .languageCode = s("de"),
             .avatarRefId = s("av"),
             .createDate = 3,
             .moderators = QStringList { s("u2") },
             .type = ChannelType::PRO,
             .lastPostId = s("p9"),
             .subscribersCount = 12,
             .postsCount = 4 };
}
template<> PostResponse full()
{
    // The media map is keyed by f1, which is also the id of the file stored under it. The numbers
    // 7, 3, 2 and 1 differ for the same reason as in the channel.
    return { .id = s("p1"),
             .createDate = 7,
             .channelId = s("c1"),
             .header = s("Title"),
             .content = s("Text"),
             .media = { { s("f1"), full<MediaFile>() } },
             .viewsCount = 3,
             .likesCount = 2,
             .dislikesCount = 1,
             .metadata = Json::object({ { "k", true } }) };
}
template<> ChannelInfoResponse full()
{
    return { .lastPost = full<PostResponse>(), .channel = full<ChannelResponse>() };
}
template<> ChannelFilter full()
{
    return { .category = s("tech"), .languageCode = s("de") };
}
template<> ChannelFilterParams full()
{
    // Maps from a code to its display name, one entry each.
    return { .categories = { { s("tech"), s("Technik") } },
             .languages = { { s("de"), s("Deutsch") } } };
}
template<> CreatePostRequest full()
{
    // countFiles is 2 while media holds one file; the comparison looks at each field by itself and
    // doesn't relate them. The metadata comes from the class's own helper, so its result is put
    // through the mapper too.
    return { .channelId = s("c1"),
             .header = s("Title"),
             .content = s("Text"),
             .countFiles = 2,
             .media = OrderedMap<MediaFile> { { s("f1"), full<MediaFile>() } },
             .metadata = CreatePostRequest::clientVersionMetadata(s("1.0")) };
}
template<> PostContainer full()
{
    return { .id = s("p1") };
}
template<> UploadMediaRequest full()
{
    return { .postId = s("p1"), .fileId = s("photo"), .mediaType = MediaType::VOICE };
}
template<> IntermediateMediaResponse full()
{
    return { .fileId = s("f1"), .currentCount = 2 };
}
template<> UploadLastMediaResponse full()
{
    return { .fileId = s("f1"), .post = full<PostResponse>() };
}
template<> UploadMediaResponse full()
{
    // Only the last-media answer is tried inside the wrapper; IntermediateMediaResponse is in the
    // list below just as a class of its own.
    return { .kind = full<UploadLastMediaResponse>() };
}
template<> PostReactionRequest full()
{
    // Opposite values, so that exchanging the two flags changes the result.
    return { .postId = s("p1"), .like = true, .dislike = false };
}
template<> DeletePostRequest full()
{
    return { .postId = s("p1"), .channelId = s("c1") };
}
template<> OwnChannelAction full()
{
    return { .postId = s("p1"), .channelId = s("c1") };
}

using ChannelsClasses
    = testing::Types<FAQuestion, CreateChannelRequest, EditChannelRequest, ChannelResponse,
                     PostResponse, ChannelInfoResponse, ChannelFilter, ChannelFilterParams,
                     CreatePostRequest, PostContainer, UploadMediaRequest,
                     IntermediateMediaResponse, UploadLastMediaResponse, UploadMediaResponse,
                     PostReactionRequest, DeletePostRequest, OwnChannelAction>;
// MediaFile isn't in this list although posts carry it: here it is covered as a nested value.
INSTANTIATE_TYPED_TEST_SUITE_P(Channels, WireRoundTrip, ChannelsClasses);

} // namespace
} // namespace vx
