#include "redux/reducers/channel_reducers.h"

#include <algorithm>

namespace vx {

namespace {

// The given channels, then the current ones whose id is not among them.
ChannelList givenFirst(const ChannelList &given, const ChannelList &current)
{
    ChannelList result = given;
    for (const ChannelRef &channel : current) {
        if (indexOfChannel(given, channel->id) < 0)
            result.append(channel);
    }
    return result;
}

// The current channels, then each given one whose id is not yet there.
ChannelList appendNew(const ChannelList &current, const ChannelList &given)
{
    ChannelList result = current;
    for (const ChannelRef &channel : given) {
        if (indexOfChannel(result, channel->id) < 0)
            result.append(channel);
    }
    return result;
}

// Puts the post in place of the one with its id; false when there is none.
bool replacePost(PostList &list, const PostRef &post)
{
    const auto present = std::find_if(list.begin(), list.end(),
                                      [&post](const PostRef &p) { return p->id == post->id; });
    if (present == list.end())
        return false;
    *present = post;
    return true;
}

// The channel's loaded posts; an empty list is made for it when there is none.
PostList &postsOfOrNew(ChannelListState &copy, const QString &channelId)
{
    if (!copy.postsOf(channelId))
        copy.posts.append(std::pair(channelId, PostList()));
    return *copy.postsOf(channelId);
}

void selectIfSame(ChannelListState &copy, const ChannelRef &channel)
{
    if (copy.selectedChannel && (*copy.selectedChannel)->id == channel->id)
        copy.selectedChannel = channel;
}

// Replaces the found channel by `change` of it; none when the id is empty or not found.
template<typename Change>
std::optional<ChannelListState> changeChannel(const ChannelListState &slice, const QString &id,
                                              Change &&change)
{
    if (id.isEmpty())
        return std::nullopt;
    const auto found = slice.findById(id);
    if (!found)
        return std::nullopt;
    ChannelListState copy = slice;
    copy.replaceChannel(ChannelRef(change(**found)));
    return copy;
}

template<typename Change>
std::optional<ChannelListState> changeSelected(const ChannelListState &slice, Change &&change)
{
    const auto &selected = slice.selectedChannel;
    if (!selected || (*selected)->id.isEmpty() || (*selected)->unreadCount == 0)
        return std::nullopt;
    ChannelListState copy = slice;
    copy.selectedChannel = ChannelRef(change(**selected));
    return copy;
}

} // namespace

ChannelList toChannelList(const QList<ChannelState> &channels)
{
    ChannelList list;
    list.reserve(channels.size());
    for (const ChannelState &channel : channels)
        list.append(ChannelRef(channel));
    return list;
}

std::optional<AppState> ChannelsReducer::reduce()
{
    std::optional<ChannelListState> next = reduceChannelListState();
    if (!next)
        return std::nullopt;
    AppState state = this->state();
    state.channelList = std::move(*next);
    return state;
}

std::optional<ChannelListState> SetAllChannelsReducer::reduceChannelListState()
{
    ChannelListState copy = slice();
    copy.all = _channels;
    copy.channelsPageSize = int(_channels.size());
    return copy;
}

std::optional<ChannelListState> AddAllChannelReducer::reduceChannelListState()
{
    ChannelListState copy = slice();
    copy.all = appendNew(copy.all.value_or(ChannelList()), _channels);
    if (copy.channelsPageSize == 0)
        copy.channelsPageSize = int(_channels.size());
    return copy;
}

std::optional<ChannelListState> AddSubscriptionsChannelReducer::reduceChannelListState()
{
    if (_channels.isEmpty())
        return std::nullopt;
    ChannelListState copy = slice();
    copy.subscriptions = givenFirst(_channels, copy.subscriptions);
    return copy;
}

std::optional<ChannelListState> AddMyChannelReducer::reduceChannelListState()
{
    if (_channels.isEmpty())
        return std::nullopt;
    ChannelListState copy = slice();
    copy.my = givenFirst(_channels, copy.my);
    return copy;
}

std::optional<ChannelListState> AddTemporaryChannelReducer::reduceChannelListState()
{
    if (_channels.isEmpty())
        return std::nullopt;
    ChannelListState copy = slice();
    copy.temporary = appendNew(copy.temporary, _channels);
    return copy;
}

std::optional<ChannelListState> UpdateChannelsReducer::reduceChannelListState()
{
    if (_channels.isEmpty())
        return std::nullopt;
    ChannelListState copy = slice();
    for (const ChannelRef &channel : _channels) {
        selectIfSame(copy, channel);
        copy.replaceChannel(channel);
    }
    return copy;
}

std::optional<ChannelListState> LiftUpChannelReducer::reduceChannelListState()
{
    const qsizetype index = indexOfChannel(slice().subscriptions, _id);
    if (index < 0)
        return std::nullopt;
    ChannelListState copy = slice();
    copy.subscriptions.move(index, 0);
    return copy;
}

std::optional<ChannelListState> DeleteChannelsReducer::reduceChannelListState()
{
    ChannelListState copy = slice();
    copy.removeChannels(_ids);
    return copy;
}

std::optional<ChannelListState> SelectChannelReducer::reduceChannelListState()
{
    ChannelListState copy = slice();
    copy.selectedChannel = _channel;
    return copy;
}

std::optional<ChannelListState> UnselectChannelReducer::reduceChannelListState()
{
    return slice().unselectChannel();
}

std::optional<ChannelListState> IncrementChannelUnreadCountReducer::reduceChannelListState()
{
    return changeChannel(slice(), _id, [](ChannelState channel) {
        ++channel.unreadCount;
        return channel;
    });
}

std::optional<ChannelListState> DecrementChannelUnreadCountReducer::reduceChannelListState()
{
    return changeChannel(slice(), _id, [](ChannelState channel) {
        channel.unreadCount = std::max(channel.unreadCount - 1, 0);
        return channel;
    });
}

std::optional<ChannelListState> SetChannelUnreadCountReducer::reduceChannelListState()
{
    return changeChannel(slice(), _id, [this](ChannelState channel) {
        channel.unreadCount = _count;
        return channel;
    });
}

std::optional<ChannelListState> IncrementSelectedChannelUnreadCountReducer::reduceChannelListState()
{
    return changeSelected(slice(), [](ChannelState channel) {
        ++channel.unreadCount;
        return channel;
    });
}

std::optional<ChannelListState> DecrementSelectedChannelUnreadCountReducer::reduceChannelListState()
{
    return changeSelected(slice(), [](ChannelState channel) {
        channel.unreadCount = std::max(channel.unreadCount - 1, 0);
        return channel;
    });
}

AddPostsReducer::AddPostsReducer(std::optional<QString> channelId,
                                 std::optional<QList<PostState>> posts)
    : _channelId(std::move(channelId))
    , _posts(std::move(posts))
{
}

std::optional<ChannelListState> AddPostsReducer::reduceChannelListState()
{
    if (!_channelId || _channelId->isEmpty() || !_posts)
        return std::nullopt;
    ChannelListState copy = slice();
    PostList &list = postsOfOrNew(copy, *_channelId);
    for (const PostState &post : *_posts) {
        const PostRef ref(post);
        if (!replacePost(list, ref))
            list.append(ref);
    }
    return copy;
}

std::optional<ChannelListState> NewPostReducer::reduceChannelListState()
{
    if (!_channel)
        return std::nullopt;
    ChannelState counted = *_channel;
    ++counted.postsCount;
    const ChannelRef ref(std::move(counted));
    ChannelListState copy = slice();
    selectIfSame(copy, ref);
    copy.replaceChannel(ref);
    if (PostList *list = copy.postsOf(ref->id); list && !replacePost(*list, _post))
        list->prepend(_post);
    return copy;
}

std::optional<ChannelListState> DeletePostReducer::reduceChannelListState()
{
    ChannelListState copy = slice();
    const QString &channelId = _post->channelId;
    const auto found = slice().findById(channelId);
    if (found && slice().isMine(channelId)) {
        ChannelState counted = **found;
        // A count below 0 would only be a display fault.
        counted.postsCount = std::max<qint64>(counted.postsCount - 1, 0);
        const ChannelRef ref(std::move(counted));
        selectIfSame(copy, ref);
        copy.replaceChannel(ref);
    }
    postsOfOrNew(copy, channelId).removeIf([this](const PostRef &p) { return p->id == _post->id; });
    return copy;
}

std::optional<ChannelListState> UpdatePostsReducer::reduceChannelListState()
{
    ChannelListState copy = slice();
    for (const PostState &post : _posts) {
        if (PostList *list = copy.postsOf(post.channelId))
            replacePost(*list, PostRef(post));
    }
    return copy;
}

std::optional<ChannelListState> SetReactionsCacheReducer::reduceChannelListState()
{
    ChannelListState copy = slice();
    if (_liked)
        copy.likesCache = *_liked;
    if (_disliked)
        copy.dislikesCache = *_disliked;
    return copy;
}

std::optional<ChannelListState> ToggleReactionCacheReducer::reduceChannelListState()
{
    ChannelListState copy = slice();
    if (_liked)
        copy.likesCache.insert(_postId);
    else
        copy.likesCache.remove(_postId);
    if (_disliked)
        copy.dislikesCache.insert(_postId);
    else
        copy.dislikesCache.remove(_postId);
    return copy;
}

} // namespace vx
