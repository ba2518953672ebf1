#include "actions/channels/post_actions.h"

#include "actions/channels/channel_services.h"
#include "actions/channels/channel_values.h"
#include "db/dao/channel_dao.h"
#include "db/dao/contact_dao.h"
#include "db/dao/post_dao.h"
#include "http/channel_http_api.h"
#include "l10n/text_lookup.h"
#include "redux/reducers/channel_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/row_converters.h"
#include "redux/store.h"
#include "redux/store_ref.h"
#include "services/services.h"
#include "system/logger.h"
#include "utils/exception.h"

#include <QSet>

#include <algorithm>

namespace vx {

namespace {

// Each post once, in the given order.
QList<PostState> withoutRepeats(const QList<PostState> &posts)
{
    QList<PostState> result;
    QSet<QString> seen;
    for (const PostState &post : posts) {
        if (!seen.contains(post.id)) {
            seen.insert(post.id);
            result.append(post);
        }
    }
    return result;
}

QStringList idsOf(const QList<PostState> &posts)
{
    QStringList ids;
    for (const PostState &post : posts)
        ids.append(post.id);
    return ids;
}

// The answered counters on the held posts, unread ones turned read; rows of stored channels
// follow.
QCoro::Task<> applyCounters(StoreRef store, QList<PostState> posts, QList<PostResponse> answered)
{
    QList<PostState> updated;
    for (const PostState &post : posts) {
        const std::optional<PostRef> held
            = heldPost(store->state().channelList, post.channelId, post.id);
        const auto answer
            = std::find_if(answered.cbegin(), answered.cend(),
                           [&post](const PostResponse &r) { return r.id == post.id; });
        if (!held || answer == answered.cend())
            continue;
        PostState next = **held;
        next.viewsCount = answer->viewsCount.value_or(next.viewsCount);
        next.likesCount = answer->likesCount.value_or(next.likesCount);
        next.dislikesCount = answer->dislikesCount.value_or(next.dislikesCount);
        if (next.localStatus == PostStatus::UNREAD)
            next.localStatus = PostStatus::READ;
        updated.append(next);
    }
    store->dispatch(UpdatePostsReducer({ .posts = updated }));
    const QString channelId = posts.first().channelId;
    const ChannelListState &channels = store->state().channelList;
    if (updated.isEmpty() || !(channels.isSubscribed(channelId) || channels.isMine(channelId)))
        co_return;
    std::vector<PostDO> rows;
    for (const PostState &post : updated)
        rows.push_back(rows::fromState(post));
    co_await PostDAO().updateList(rows);
}

// Stores a created post and shows it in the channel it was written for.
QCoro::Task<> publish(StoreRef store, ChannelState captured, PostResponse response)
{
    const PostDO row = PostDO::fromResponse(response);
    co_await PostDAO().insert(row);
    // The channel as held now: its counters may have moved during the uploads.
    const std::optional<ChannelRef> held = heldChannel(store->state().channelList, captured.id);
    const ChannelState channel = held ? **held : captured;
    ColumnMap count;
    count.set(QStringLiteral("postsCount"), channel.postsCount + 1);
    co_await ChannelDAO().updateFields(channel.id, std::move(count));
    store->dispatch(NewPostReducer({ .channel = channel, .post = PostState::fromModel(row) }));
    const QString channelsEntry = QString::fromLatin1(ContactListState::kChannelMetaContact);
    co_await ContactDAO().updateActivityById(channelsEntry);
    store->dispatch(LiftUpContactReducer({ .id = channelsEntry }));
    if (const std::shared_ptr<ChannelScreens> screens = optionalService<ChannelScreens>())
        screens->closePostEditor();
}

} // namespace

QCoro::Task<std::optional<AppState>> CreatePostAction::reduce()
{
    if (common().connectionStatus != ConnectionStatus::CONNECTED) {
        call(onFailure);
        store().showNoConnection();
        co_return std::nullopt;
    }
    if (!channelList().selectedChannel) {
        call(onFailure);
        logger().w(QStringLiteral("No channel selected for a new post"));
        co_return std::nullopt;
    }
    // Taken now: the selection may change while the files go up.
    const ChannelState channel = **channelList().selectedChannel;
    bool failed = false;
    const FailureCallback fail
        = [this, &failed](std::exception_ptr error, const QStringList &stack) {
              if (failed)
                  return;
              failed = true;
              call(onFailure);
              logError(error, stack);
          };
    CreatePostRequest request;
    request.channelId = channel.id;
    request.header = header;
    request.content = content;
    request.metadata = CreatePostRequest::clientVersionMetadata(clientVersion());

    std::optional<PostResponse> finished;
    if (!files || files->isEmpty()) {
        const SuccessCallback<PostResponse> onPost = [&finished](PostResponse post) {
            finished = std::move(post);
        };
        co_await ChannelHttpApi::createPost(std::move(request), fail, onPost);
    } else {
        request.countFiles = files->size();
        std::optional<PostContainer> container;
        const SuccessCallback<PostContainer> onContainer = [&container](PostContainer reserved) {
            container = std::move(reserved);
        };
        co_await ChannelHttpApi::createMediaPost(std::move(request), fail, onContainer);
        if (!container)
            co_return std::nullopt;
        for (const FileData &file : *files) {
            UploadMediaRequest upload;
            upload.postId = container->id;
            upload.fileId = file.id();
            upload.mediaType = file.mediaType;
            std::optional<UploadMediaResponse> uploaded;
            const SuccessCallback<UploadMediaResponse> onUploaded
                = [&uploaded](UploadMediaResponse answer) {
                      uploaded = std::move(answer);
                  };
            co_await ChannelHttpApi::uploadMediaToPost(std::move(upload), file, fail, onUploaded);
            // The first failure ends the post: the files after it stay here.
            if (!uploaded)
                co_return std::nullopt;
            if (onFileUploaded)
                onFileUploaded(file);
            if (uploaded->isLast()) {
                finished = std::get<UploadLastMediaResponse>(uploaded->kind).post;
                break;
            }
        }
        if (!finished)
            fail(std::make_exception_ptr(
                     StateError(QStringLiteral("Every file went up and no post came back"))),
                 {});
    }
    if (!finished)
        co_return std::nullopt;
    co_await publish(&store(), channel, std::move(*finished));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> DeletePostAction::reduce()
{
    DeletePostRequest request { .postId = post.id, .channelId = post.channelId };
    bool deleted = false;
    const SuccessCallback<void> onDone = [&deleted] {
        deleted = true;
    };
    co_await ChannelHttpApi::deletePost(std::move(request), loggedBy(this), onDone);
    if (!deleted)
        co_return std::nullopt;
    store().dispatch(DeletePostReducer({ .post = post }));
    co_await PostDAO().remove(post.id);
    co_return std::nullopt;
}

PostStatus PostReactionAction::newStatus() const
{
    return reaction == post.localStatus ? PostStatus::READ : reaction;
}

QCoro::Task<std::optional<AppState>> PostReactionAction::reduce()
{
    if (!channelList().isSubscribed(post.channelId)) {
        store().showToast(l10n::text(l10n::Key::postReactionRestriction));
        co_return std::nullopt;
    }
    const PostStatus status = newStatus();
    PostState shown = post;
    shown.localStatus = status;
    const std::optional<PostRef> before = heldPost(channelList(), post.channelId, post.id);
    store().dispatch(UpdatePostsReducer({ .posts = { shown } }));
    // A reaction reads the post: an unread one leaves the unread counts.
    if ((before ? (*before)->localStatus : post.localStatus) == PostStatus::UNREAD) {
        if (const std::optional<ChannelRef> channel = heldChannel(channelList(), post.channelId)) {
            store().dispatch(SetChannelUnreadCountReducer(
                { .id = post.channelId, .count = std::max((*channel)->unreadCount - 1, 0) }));
            changeChannelsEntryUnread(store(), -1);
        }
    }

    // The pressed reaction is set or taken back; the other one is taken back when it was set.
    const auto part = [this, status](PostStatus kind) -> std::optional<bool> {
        if (reaction == kind)
            return status != PostStatus::READ;
        if (post.localStatus == kind)
            return false;
        return std::nullopt;
    };
    PostReactionRequest request;
    request.postId = post.id;
    request.like = part(PostStatus::LIKED);
    request.dislike = part(PostStatus::DISLIKED);
    std::optional<PostResponse> answer;
    const SuccessCallback<PostResponse> onAnswer = [&answer](PostResponse counted) {
        answer = std::move(counted);
    };
    co_await ChannelHttpApi::postReaction(std::move(request), loggedBy(this), onAnswer);
    if (!answer)
        co_return std::nullopt;
    store().dispatch(ToggleReactionCacheReducer({ .postId = post.id,
                                                  .liked = status == PostStatus::LIKED,
                                                  .disliked = status == PostStatus::DISLIKED }));
    const std::optional<PostRef> held = heldPost(channelList(), post.channelId, post.id);
    PostState counted = held ? **held : shown;
    counted.localStatus = status;
    counted.likesCount = answer->likesCount.value_or(counted.likesCount);
    counted.dislikesCount = answer->dislikesCount.value_or(counted.dislikesCount);
    store().dispatch(UpdatePostsReducer({ .posts = { counted } }));
    co_await PostDAO().update(rows::fromState(counted));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> ViewPostsAction::reduce()
{
    const QList<PostState> posts = withoutRepeats(postsToUpdate);
    if (posts.isEmpty())
        co_return std::nullopt;
    std::optional<QList<PostResponse>> answer;
    const SuccessCallback<QList<PostResponse>> onAnswer = [&answer](QList<PostResponse> seen) {
        answer = std::move(seen);
    };
    co_await ChannelHttpApi::viewPost(idsOf(posts), loggedBy(this), onAnswer);
    if (!answer)
        co_return std::nullopt;
    if (channelList().isSubscribed(channel.id)) {
        // Only the posts that were unread lower the counts; the state knows best what was read.
        int unread = 0;
        for (const PostState &post : posts) {
            const std::optional<PostRef> held = heldPost(channelList(), post.channelId, post.id);
            if ((held ? (*held)->localStatus : post.localStatus) == PostStatus::UNREAD)
                ++unread;
        }
        const QString channelId = posts.first().channelId;
        const std::optional<ChannelRef> counted = heldChannel(channelList(), channelId);
        if (unread > 0 && counted) {
            store().dispatch(SetChannelUnreadCountReducer(
                { .id = channelId, .count = std::max((*counted)->unreadCount - unread, 0) }));
            changeChannelsEntryUnread(store(), -unread);
        }
    }
    co_await applyCounters(&store(), posts, std::move(*answer));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> RefreshPostsAction::reduce()
{
    const QList<PostState> posts = withoutRepeats(postsToUpdate);
    if (posts.isEmpty())
        co_return std::nullopt;
    std::optional<QList<PostResponse>> answer;
    const SuccessCallback<QList<PostResponse>> onAnswer = [&answer](QList<PostResponse> counted) {
        answer = std::move(counted);
    };
    co_await ChannelHttpApi::getPostsStats(idsOf(posts), loggedBy(this), onAnswer);
    if (!answer)
        co_return std::nullopt;
    co_await applyCounters(&store(), posts, std::move(*answer));
    co_return std::nullopt;
}

} // namespace vx
