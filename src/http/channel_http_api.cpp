/*
 * Maps each channel and post operation to one gateway request and hands the outcome to the
 * caller's callbacks. Simple calls go through callApi; those that need a list, a multipart form or
 * a reaction of their own to an error pass deliver a function that starts the request. The send...
 * helpers hold such reactions: a deletion accepts that the channel is gone, while reactions and
 * views are sent again after a conflict. Public methods often take onFailure before onSuccess,
 * whereas deliver and callApi take them the other way round.
 */
#include "http/channel_http_api.h"

#include "http/user_http_api.h"

namespace vx {

namespace {

using Json = nlohmann::ordered_json;

// A list answer; an answer without data is an empty list.
template<typename T>
QCoro::Task<QList<T>> requestList(HttpRequestType type, QString path,
                                  std::optional<RequestBody> body = std::nullopt)
{
    // This coroutine takes its path and body by value, because a caller's temporaries may be gone
    // by the time it resumes after the wait.
    const Json data
        = co_await httpClient()->authenticatedData(type, std::move(path), std::move(body));
    // Without this check a null payload would go to the list reader instead of counting as "no
    // entries".
    if (data.is_null())
        co_return QList<T>();
    co_return readPayload<QList<T>>(data);
}

} // namespace

// Shared by createChannel and editChannel, which differ in the HTTP method and in the request they
// serialise. The request travels as JSON text in the form field "channel", next to the optional
// picture.
QCoro::Task<> ChannelHttpApi::sendChannelForm(HttpRequestType type, QString request,
                                              std::optional<QByteArray> avatar,
                                              FailureCallback onFailure,
                                              SuccessCallback<ChannelResponse> onSuccess)
{
    MultipartUpload upload;
    upload.fields = { { QStringLiteral("channel"), std::move(request) } };
    // Without an avatar neither binaryFiles nor groupKey is set, and the form consists of the
    // "channel" field alone.
    if (avatar) {
        // Field name and file name are both "avatar".
        upload.binaryFiles = { { QStringLiteral("avatar"), std::move(*avatar) } };
        upload.groupKey = QStringLiteral("avatar");
    }
    // `upload` is captured by value: this method returns its task straight away, and its locals
    // are gone by the time the task is awaited. The other lambdas in this class capture by value
    // for the same reason.
    return deliver<ChannelResponse>(
        [type, upload] {
            return httpClient()->sendListenableMultipartRequest<ChannelResponse>(
                QStringLiteral("channel"), type, upload);
        },
        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> ChannelHttpApi::getChannel(QString channelId,
                                         SuccessCallback<ChannelInfoResponse> onSuccess,
                                         FailureCallback onFailure, NotFoundCases cases)
{
    return callApi<ChannelInfoResponse>(
        HttpRequestType::GET, ApiPath(QStringLiteral("channel/"), channelId), std::nullopt,
        std::move(onSuccess), std::move(onFailure),
        { onError<NotFoundException>(std::move(cases.onNotFound)) });
}

QCoro::Task<> ChannelHttpApi::getFilterParams(QString languageCode,
                                              SuccessCallback<ChannelFilterParams> onSuccess)
{
    // This method has no failure parameter, so an empty callback is passed on; a caller is given
    // no callback for errors.
    return callApi<ChannelFilterParams>(HttpRequestType::GET,
                                        ApiPath(QStringLiteral("channel/filter/"), languageCode),
                                        std::nullopt, std::move(onSuccess), FailureCallback());
}

QCoro::Task<> ChannelHttpApi::getChannelsPage(int pageNumber, ChannelFilter filter,
                                              FailureCallback onFailure,
                                              SuccessCallback<QList<ChannelResponse>> onSuccess)
{
    // A request class: written by the mapper, indented.
    const QString body = json::toText(filter);
    // The filter is turned into text before the lambda, so the request does not depend on the
    // filter object any more. It is sent as the body of a GET, with only the page number in the
    // path: page 2 asks for channel/page/2.
    return deliver<QList<ChannelResponse>>(
        [pageNumber, body] {
            return requestList<ChannelResponse>(
                HttpRequestType::GET, QStringLiteral("channel/page/") + QString::number(pageNumber),
                RequestBody(body));
        },
        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> ChannelHttpApi::getChannels(QStringList channelIds, FailureCallback onFailure,
                                          SuccessCallback<QList<ChannelResponse>> onSuccess)
{
    // The ids go as a JSON array in the body of the GET, so their number does not lengthen the
    // path.
    const Json body = json::write(channelIds);
    return deliver<QList<ChannelResponse>>(
        [body] {
            return requestList<ChannelResponse>(HttpRequestType::GET,
                                                QStringLiteral("channel/list"), RequestBody(body));
        },
        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> ChannelHttpApi::getMyChannels(FailureCallback onFailure,
                                            SuccessCallback<QList<ChannelResponse>> onSuccess)
{
    return deliver<QList<ChannelResponse>>(
        [] {
            return requestList<ChannelResponse>(HttpRequestType::GET, QStringLiteral("channel/my"));
        },
        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> ChannelHttpApi::getAvatar(QString avatarId, QString targetPath,
                                        FailureCallback onFailure, SuccessCallback<void> onSuccess)
{
    return deliver<void>(
        [avatarId, targetPath] {
            // Channel pictures are fetched from the same path as user pictures and share the size
            // limit of UserHttpAPI; changing that limit changes this download too.
            return httpClient()->saveFile(QStringLiteral("user/avatar"), avatarId, targetPath,
                                          { .maxBytes = UserHttpAPI::kMaxAvatarBytes });
        },
        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> ChannelHttpApi::createChannel(CreateChannelRequest request,
                                            std::optional<QByteArray> avatar,
                                            FailureCallback onFailure,
                                            SuccessCallback<ChannelResponse> onSuccess)
{
    return sendChannelForm(HttpRequestType::POST, json::toText(request), std::move(avatar),
                           std::move(onFailure), std::move(onSuccess));
}

QCoro::Task<> ChannelHttpApi::editChannel(EditChannelRequest request,
                                          std::optional<QByteArray> avatar,
                                          FailureCallback onFailure,
                                          SuccessCallback<ChannelResponse> onSuccess)
{
    return sendChannelForm(HttpRequestType::PUT, json::toText(request), std::move(avatar),
                           std::move(onFailure), std::move(onSuccess));
}

// Treats NotFoundException as success, so deleting a channel twice, or after someone else has
// deleted it, ends normally. Every other exception passes through to whoever awaits the task.
QCoro::Task<> ChannelHttpApi::sendChannelDeletion(QString channelId)
{
    try {
        co_await httpClient()->processAuthenticatedRequest<void>(
            HttpRequestType::DELETE, QStringLiteral("channel/") + encodePathSegment(channelId));
    } catch (const NotFoundException &) {
        // Already gone: what the caller asked for holds.
    }
}

QCoro::Task<> ChannelHttpApi::deleteChannel(QString channelId, FailureCallback onFailure,
                                            SuccessCallback<void> onSuccess)
{
    // The lambda only starts the coroutine. sendChannelDeletion takes the id by value and so keeps
    // its own copy while it waits.
    return deliver<void>([channelId] { return sendChannelDeletion(channelId); },
                         std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> ChannelHttpApi::subscribe(QString channelId, FailureCallback onFailure,
                                        SuccessCallback<ChannelInfoResponse> onSuccess)
{
    // The body is the bare channel id rather than a JSON object. unsubscribe uses the same path
    // and body, and only the HTTP method tells the two apart.
    return callApi<ChannelInfoResponse>(
        HttpRequestType::POST, QStringLiteral("channel/subscription"), RequestBody(channelId),
        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> ChannelHttpApi::unsubscribe(QString channelId, FailureCallback onFailure,
                                          SuccessCallback<void> onSuccess, NotFoundCases cases)
{
    // Unlike deleteChannel, a NotFoundException is not swallowed here but goes to the handler in
    // `cases`.
    return callApi<void>(HttpRequestType::DELETE, QStringLiteral("channel/subscription"),
                         RequestBody(channelId), std::move(onSuccess), std::move(onFailure),
                         { onError<NotFoundException>(std::move(cases.onNotFound)) });
}

QCoro::Task<> ChannelHttpApi::getPosts(QString channelId, int pageNumber, FailureCallback onFailure,
                                       SuccessCallback<QList<PostResponse>> onSuccess,
                                       NoMorePostsCases cases)
{
    return deliver<QList<PostResponse>>(
        [channelId, pageNumber] {
            // Channel c7 and page 2 give the path channel/posts/c7/2.
            return requestList<PostResponse>(HttpRequestType::GET,
                                             QStringLiteral("channel/posts/")
                                                 + encodePathSegment(channelId) + QLatin1Char('/')
                                                 + QString::number(pageNumber));
        },
        std::move(onSuccess), std::move(onFailure),
        { onError<NotFoundException>(std::move(cases.onNoMorePosts)) });
}

QCoro::Task<> ChannelHttpApi::getPostsStats(QStringList postIds, FailureCallback onFailure,
                                            SuccessCallback<QList<PostResponse>> onSuccess)
{
    const Json body = json::write(postIds);
    return deliver<QList<PostResponse>>(
        [body] {
            // The path has no channel id or page, unlike the one in getPosts; the posts wanted are
            // named by the JSON array in the body.
            return requestList<PostResponse>(HttpRequestType::GET, QStringLiteral("channel/posts"),
                                             RequestBody(body));
        },
        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> ChannelHttpApi::createPost(CreatePostRequest request, FailureCallback onFailure,
                                         SuccessCallback<PostResponse> onSuccess)
{
    const QString body = json::toText(request);
    return callApi<PostResponse>(HttpRequestType::POST, QStringLiteral("channel/post"),
                                 RequestBody(body), std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> ChannelHttpApi::createMediaPost(CreatePostRequest request, FailureCallback onFailure,
                                              SuccessCallback<PostContainer> onSuccess)
{
    const QString body = json::toText(request);
    // Answers with a PostContainer where createPost gives a PostResponse. uploadMediaToPost uses
    // the same path with PUT.
    return callApi<PostContainer>(HttpRequestType::POST, QStringLiteral("channel/post/media"),
                                  RequestBody(body), std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> ChannelHttpApi::uploadMediaToPost(UploadMediaRequest request, FileData file,
                                                FailureCallback onFailure,
                                                SuccessCallback<UploadMediaResponse> onSuccess)
{
    // The request goes as JSON text in the field "request". The media is given by its path in
    // `files`, not as bytes in `binaryFiles` as the avatar is.
    MultipartUpload upload;
    upload.fields = { { QStringLiteral("request"), json::toText(request) } };
    upload.files = { UploadFile { file.name, file.file } };
    // Ties the progress reports to the id of this file; `file` itself is not captured, so the id
    // has to be stored in the upload now.
    upload.progressListenerId = file.id();
    return deliver<UploadMediaResponse>(
        [upload] {
            return httpClient()->sendListenableMultipartRequest<UploadMediaResponse>(
                QStringLiteral("channel/post/media"), HttpRequestType::PUT, upload);
        },
        std::move(onSuccess), std::move(onFailure));
}

// Sends the same reaction again, without a pause, as long as the server reports a conflict. Other
// exceptions leave the loop at once.
QCoro::Task<PostResponse> ChannelHttpApi::sendReaction(PostReactionRequest request)
{
    const QString body = json::toText(request);
    // The loop has no end condition because each round returns, throws or repeats. The first send
    // is round 0, so there are at most kConflictRepeats + 1 sends; a value of 2 would allow three.
    for (int repeat = 0;; ++repeat) {
        try {
            co_return co_await httpClient()->processAuthenticatedRequest<PostResponse>(
                HttpRequestType::POST, QStringLiteral("channel/post/reaction"), RequestBody(body));
        } catch (const ConflictException &) {
            if (repeat == kConflictRepeats)
                throw;
        }
    }
}

QCoro::Task<> ChannelHttpApi::postReaction(PostReactionRequest request, FailureCallback onFailure,
                                           SuccessCallback<PostResponse> onSuccess)
{
    return deliver<PostResponse>([request] { return sendReaction(request); }, std::move(onSuccess),
                                 std::move(onFailure));
}

// Works like sendReaction, except that each repeat sends only the ids named by the conflict. If a,
// b and c are sent and the conflict carries ["b"], the next round sends just b.
QCoro::Task<QList<PostResponse>> ChannelHttpApi::sendViews(QStringList postIds)
{
    for (int repeat = 0;; ++repeat) {
        std::exception_ptr conflict;
        Json named;
        try {
            co_return co_await requestList<PostResponse>(HttpRequestType::POST,
                                                         QStringLiteral("channel/post/view"),
                                                         RequestBody(json::write(postIds)));
        } catch (const ConflictException &error) {
            if (repeat == kConflictRepeats)
                throw;
            // Both copies are needed after the handler has ended: `error` must not be used beyond
            // it, and the conflict may have to be thrown again below.
            conflict = std::current_exception();
            named = error.data();
        }
        // The conflict names the posts to send again; anything but a list of ids leaves
        // nothing to send, and the conflict itself is the failure.
        try {
            // Throws TypeError when the data is null, is no array or holds an element that is not
            // text.
            postIds = readPayload<QStringList>(named);
        } catch (const TypeError &) {
            // A plain throw would pass on the TypeError; callers are to see the ConflictException
            // instead.
            std::rethrow_exception(conflict);
        }
    }
}

QCoro::Task<> ChannelHttpApi::viewPost(QStringList postIds, FailureCallback onFailure,
                                       SuccessCallback<QList<PostResponse>> onSuccess)
{
    // The ids are copied into sendViews, which overwrites its own list between rounds; the
    // captured one stays as the caller gave it.
    return deliver<QList<PostResponse>>([postIds] { return sendViews(postIds); },
                                        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> ChannelHttpApi::deletePost(DeletePostRequest request, FailureCallback onFailure,
                                         SuccessCallback<void> onSuccess)
{
    const QString body = json::toText(request);
    // The post is named in the JSON body, not in the path. No special case is given for
    // NotFoundException, so a post that is already gone is not turned into a success here, as
    // deleteChannel does for a channel.
    return callApi<void>(HttpRequestType::DELETE, QStringLiteral("channel/post"), RequestBody(body),
                         std::move(onSuccess), std::move(onFailure));
}

} // namespace vx
