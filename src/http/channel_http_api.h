#pragma once

#include "http/base/api_call.h"
#include "http/base/api_exceptions.h"
#include "http/base/base_http_client.h"
#include "model/dto/file_data.h"
#include "model/wire/channels.h"
#include "model/wire/posts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// Channels and their posts: finding, creating, editing and deleting channels, subscriptions,
// pages and counters of posts, publishing posts with or without media, reactions, views and
// deletions. Stateless; every call uses the registered BaseHttpClient and hands its outcome to
// the callbacks (api_call.h). Operations that expect a list give an empty one when the answer
// carries none.
class ChannelHttpApi
{
public:
    // How often a reaction or a view is sent again after conflict answers; the answer to the
    // last repeat decides, so a conflict there reaches the failure callback.
    static constexpr int kConflictRepeats = 3;

    // GET channel/{channelId}: the channel with its last post.
    static QCoro::Task<> getChannel(QString channelId,
                                    SuccessCallback<ChannelInfoResponse> onSuccess,
                                    FailureCallback onFailure = {}, NotFoundCases cases = {});

    // GET channel/filter/{languageCode}: categories and languages named in that language.
    // Failures reach nobody: the caller keeps what it had.
    static QCoro::Task<> getFilterParams(QString languageCode,
                                         SuccessCallback<ChannelFilterParams> onSuccess);

    // GET channel/page/{pageNumber} with the filter as its body.
    static QCoro::Task<> getChannelsPage(int pageNumber, ChannelFilter filter,
                                         FailureCallback onFailure,
                                         SuccessCallback<QList<ChannelResponse>> onSuccess);

    // GET "channel/list" with the JSON list of the ids as its body.
    static QCoro::Task<> getChannels(QStringList channelIds, FailureCallback onFailure,
                                     SuccessCallback<QList<ChannelResponse>> onSuccess);

    // GET "channel/my": the channels the account owns.
    static QCoro::Task<> getMyChannels(FailureCallback onFailure,
                                       SuccessCallback<QList<ChannelResponse>> onSuccess);

    // GET user/avatar/{avatarId}, streamed into `targetPath` (BaseHttpClient::saveFile); success
    // once the file is in place.
    static QCoro::Task<> getAvatar(QString avatarId, QString targetPath, FailureCallback onFailure,
                                   SuccessCallback<void> onSuccess);

    // Multipart POST "channel": the field "channel" and, with an avatar, the file part "avatar".
    static QCoro::Task<> createChannel(CreateChannelRequest request,
                                       std::optional<QByteArray> avatar, FailureCallback onFailure,
                                       SuccessCallback<ChannelResponse> onSuccess);

    // Multipart PUT "channel", laid out as createChannel.
    static QCoro::Task<> editChannel(EditChannelRequest request, std::optional<QByteArray> avatar,
                                     FailureCallback onFailure,
                                     SuccessCallback<ChannelResponse> onSuccess);

    // DELETE channel/{channelId}. A channel already gone counts as deleted.
    static QCoro::Task<> deleteChannel(QString channelId, FailureCallback onFailure,
                                       SuccessCallback<void> onSuccess);

    // POST "channel/subscription" with the bare id.
    static QCoro::Task<> subscribe(QString channelId, FailureCallback onFailure,
                                   SuccessCallback<ChannelInfoResponse> onSuccess);

    // DELETE "channel/subscription" with the bare id; not subscribed: `onNotFound`.
    static QCoro::Task<> unsubscribe(QString channelId, FailureCallback onFailure,
                                     SuccessCallback<void> onSuccess, NotFoundCases cases);

    // GET channel/posts/{channelId}/{pageNumber}. A page past the last one reaches
    // `onNoMorePosts`, or nobody when none is given.
    static QCoro::Task<> getPosts(QString channelId, int pageNumber, FailureCallback onFailure,
                                  SuccessCallback<QList<PostResponse>> onSuccess,
                                  NoMorePostsCases cases = {});

    // GET "channel/posts" with the JSON list of the ids: their current counters.
    static QCoro::Task<> getPostsStats(QStringList postIds, FailureCallback onFailure,
                                       SuccessCallback<QList<PostResponse>> onSuccess);

    // POST "channel/post": a post without files.
    static QCoro::Task<> createPost(CreatePostRequest request, FailureCallback onFailure,
                                    SuccessCallback<PostResponse> onSuccess);

    // POST "channel/post/media": reserves a post for `countFiles` files.
    static QCoro::Task<> createMediaPost(CreatePostRequest request, FailureCallback onFailure,
                                         SuccessCallback<PostContainer> onSuccess);

    // Multipart PUT "channel/post/media": the field "request" and the file part "file", its
    // progress published under the file's base name. Intermediate until the post's last file,
    // which answers the finished post.
    static QCoro::Task<> uploadMediaToPost(UploadMediaRequest request, FileData file,
                                           FailureCallback onFailure,
                                           SuccessCallback<UploadMediaResponse> onSuccess);

    // POST "channel/post/reaction"; a conflict sends the same request again.
    static QCoro::Task<> postReaction(PostReactionRequest request, FailureCallback onFailure,
                                      SuccessCallback<PostResponse> onSuccess);

    // POST "channel/post/view" with the JSON list of the ids; a conflict sends the ids it
    // names again.
    static QCoro::Task<> viewPost(QStringList postIds, FailureCallback onFailure,
                                  SuccessCallback<QList<PostResponse>> onSuccess);

    // DELETE "channel/post" with the request as its body.
    static QCoro::Task<> deletePost(DeletePostRequest request, FailureCallback onFailure,
                                    SuccessCallback<void> onSuccess);

private:
    // The multipart form of createChannel and editChannel, sent as `type` to "channel".
    static QCoro::Task<> sendChannelForm(HttpRequestType type, QString request,
                                         std::optional<QByteArray> avatar,
                                         FailureCallback onFailure,
                                         SuccessCallback<ChannelResponse> onSuccess);
    static QCoro::Task<> sendChannelDeletion(QString channelId);
    static QCoro::Task<QList<PostResponse>> sendViews(QStringList postIds);
    static QCoro::Task<PostResponse> sendReaction(PostReactionRequest request);
};

} // namespace vx
