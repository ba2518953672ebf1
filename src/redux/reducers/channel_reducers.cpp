/*
 * Computes the next value of the channel slice when channels, posts, unread counts, reactions or
 * avatars change. A reducer copies the slice, changes the copy and returns it, or returns none
 * where its checks find nothing to do. Channels and posts sit in the lists as refs; a change
 * builds a new value and puts its ref in place of the one with the same id. The selected channel
 * is a field of its own beside the lists, so reducers that bring in a whole channel refresh it
 * through selectIfSame too.
 */
#include "redux/reducers/channel_reducers.h"

#include <algorithm>

namespace vx {

namespace {

// The given channels, then the current ones whose id is not among them.
ChannelList givenFirst(const ChannelList &given, const ChannelList &current)
{
    // The given version wins where both have an id: given [2', 3] and current [1, 2] make [2', 3,
    // 1].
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
        // Searches the growing result, so a repeat within `given` is dropped too, and the current
        // version wins: [1, 2] with [2', 3, 3] makes [1, 2, 3].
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
    // Looked up again to reach a list just appended. Don't hold the reference while copy.posts
    // grows, as that may move the lists.
    return *copy.postsOf(channelId);
}

// Brings the selection up to date when it has the channel's id; another selection, or none, stays
// as it is.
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
    // `change` takes its ChannelState by value, so it edits a copy and the channel held by the
    // present slice stays untouched.
    copy.replaceChannel(ChannelRef(change(**found)));
    return copy;
}

// Changes the selectedChannel field alone and leaves the lists as they are; with no selection, or
// one with an empty id, it gives none.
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

std::optional<ChannelListState> SetAllChannelsReducer::reduce() const
{
    const ChannelList given = toChannelList(channels);
    ChannelListState copy = slice();
    copy.all = given;
    // An empty answer leaves an empty list rather than none and a page size of 0, which lets the
    // next AddAllChannelReducer set the size.
    copy.channelsPageSize = int(given.size());
    return copy;
}

std::optional<ChannelListState> AddAllChannelReducer::reduce() const
{
    const ChannelList given = toChannelList(channels);
    ChannelListState copy = slice();
    copy.all = appendNew(copy.all.value_or(ChannelList()), given);
    // The first non-empty page fixes the size: pages of 20 and then 7 channels leave it at 20.
    if (copy.channelsPageSize == 0)
        copy.channelsPageSize = int(given.size());
    return copy;
}

std::optional<ChannelListState> AddSubscriptionsChannelReducer::reduce() const
{
    const ChannelList given = toChannelList(channels);
    if (given.isEmpty())
        return std::nullopt;
    ChannelListState copy = slice();
    copy.subscriptions = givenFirst(given, copy.subscriptions);
    return copy;
}

std::optional<ChannelListState> AddMyChannelReducer::reduce() const
{
    const ChannelList given = toChannelList(channels);
    if (given.isEmpty())
        return std::nullopt;
    ChannelListState copy = slice();
    copy.my = givenFirst(given, copy.my);
    return copy;
}

std::optional<ChannelListState> AddTemporaryChannelReducer::reduce() const
{
    const ChannelList given = toChannelList(channels);
    if (given.isEmpty())
        return std::nullopt;
    ChannelListState copy = slice();
    // A channel already held keeps its place and its present value; the given one is ignored.
    copy.temporary = appendNew(copy.temporary, given);
    return copy;
}

std::optional<ChannelListState> UpdateChannelsReducer::reduce() const
{
    const ChannelList given = toChannelList(channels);
    if (given.isEmpty())
        return std::nullopt;
    ChannelListState copy = slice();
    for (const ChannelRef &channel : given) {
        // When an id is given twice, the later channel ends up selected.
        selectIfSame(copy, channel);
        copy.replaceChannel(channel);
    }
    return copy;
}

std::optional<ChannelListState> LiftUpChannelReducer::reduce() const
{
    const qsizetype index = indexOfChannel(slice().subscriptions, id);
    if (index < 0)
        return std::nullopt;
    ChannelListState copy = slice();
    // The others keep their order: lifting c in [a, b, c] gives [c, a, b].
    copy.subscriptions.move(index, 0);
    return copy;
}

std::optional<ChannelListState> DeleteChannelsReducer::reduce() const
{
    ChannelListState copy = slice();
    copy.removeChannels(ids);
    return copy;
}

std::optional<ChannelListState> SelectChannelReducer::reduce() const
{
    ChannelListState copy = slice();
    copy.selectedChannel = channel;
    return copy;
}

std::optional<ChannelListState> UnselectChannelReducer::reduce() const
{
    return slice().unselectChannel();
}

std::optional<ChannelListState> IncrementChannelUnreadCountReducer::reduce() const
{
    return changeChannel(slice(), id, [](ChannelState channel) {
        ++channel.unreadCount;
        return channel;
    });
}

std::optional<ChannelListState> DecrementChannelUnreadCountReducer::reduce() const
{
    return changeChannel(slice(), id, [](ChannelState channel) {
        // Held at 0, so one decrement too many doesn't make the count negative.
        channel.unreadCount = std::max(channel.unreadCount - 1, 0);
        return channel;
    });
}

std::optional<ChannelListState> SetChannelUnreadCountReducer::reduce() const
{
    return changeChannel(slice(), id, [this](ChannelState channel) {
        channel.unreadCount = count;
        return channel;
    });
}

std::optional<ChannelListState> IncrementSelectedChannelUnreadCountReducer::reduce() const
{
    return changeSelected(slice(), [](ChannelState channel) {
        ++channel.unreadCount;
        return channel;
    });
}

std::optional<ChannelListState> DecrementSelectedChannelUnreadCountReducer::reduce() const
{
    return changeSelected(slice(), [](ChannelState channel) {
        channel.unreadCount = std::max(channel.unreadCount - 1, 0);
        return channel;
    });
}

std::optional<ChannelListState> AddPostsReducer::reduce() const
{
    if (!channelId || channelId->isEmpty() || !posts)
        return std::nullopt;
    ChannelListState copy = slice();
    // Done before the loop, so even an empty `posts` leaves a list for the channel. From then on
    // the channel counts as loaded, and NewPostReducer adds to it.
    PostList &list = postsOfOrNew(copy, *channelId);
    for (const PostState &post : *posts) {
        const PostRef ref(post);
        // A known post is renewed where it stands and an unknown one goes to the end: [p5, p4]
        // with [p4', p3] becomes [p5, p4', p3].
        if (!replacePost(list, ref))
            list.append(ref);
    }
    return copy;
}

std::optional<ChannelListState> NewPostReducer::reduce() const
{
    if (!channel)
        return std::nullopt;
    ChannelState counted = *channel;
    // Counts up from the channel passed in, not from the one in the slice, so it must carry the
    // count from before this post: 4 becomes 5.
    ++counted.postsCount;
    const ChannelRef ref(std::move(counted));
    ChannelListState copy = slice();
    selectIfSame(copy, ref);
    copy.replaceChannel(ref);
    const PostRef postRef(post);
    // A channel whose posts aren't loaded gets no list here, as one holding just this post would
    // pass for its loaded posts. A post already present is replaced in place; a new one goes to
    // the front.
    if (PostList *list = copy.postsOf(ref->id); list && !replacePost(*list, postRef))
        list->prepend(postRef);
    return copy;
}

std::optional<ChannelListState> DeletePostReducer::reduce() const
{
    ChannelListState copy = slice();
    const QString &channelId = post.channelId;
    const auto found = slice().findById(channelId);
    // Only an own channel has its count lowered here; the post leaves the loaded list in either
    // case.
    if (found && slice().isMine(channelId)) {
        ChannelState counted = **found;
        // A count below 0 would only be a display fault.
        counted.postsCount = std::max<qint64>(counted.postsCount - 1, 0);
        const ChannelRef ref(std::move(counted));
        selectIfSame(copy, ref);
        copy.replaceChannel(ref);
    }
    // An id that isn't there removes nothing, though a channel without a list gets an empty one.
    postsOfOrNew(copy, channelId).removeIf([this](const PostRef &p) { return p->id == post.id; });
    return copy;
}

std::optional<ChannelListState> UpdatePostsReducer::reduce() const
{
    ChannelListState copy = slice();
    for (const PostState &post : posts) {
        // Posts of channels without a loaded list, and posts not in that list, are passed over,
        // not added.
        if (PostList *list = copy.postsOf(post.channelId))
            replacePost(*list, PostRef(post));
    }
    return copy;
}

std::optional<ChannelListState> SetReactionsCacheReducer::reduce() const
{
    ChannelListState copy = slice();
    // A given set replaces the whole cache; an absent one leaves its cache alone.
    if (liked)
        copy.likesCache = *liked;
    if (disliked)
        copy.dislikesCache = *disliked;
    return copy;
}

std::optional<ChannelListState> ToggleReactionCacheReducer::reduce() const
{
    ChannelListState copy = slice();
    // Sets membership by the flags instead of flipping it. With `liked` true and `disliked` false,
    // a post that was disliked moves from one cache to the other.
    if (liked)
        copy.likesCache.insert(postId);
    else
        copy.likesCache.remove(postId);
    if (disliked)
        copy.dislikesCache.insert(postId);
    else
        copy.dislikesCache.remove(postId);
    return copy;
}

std::optional<ChannelListState> SetChannelAvatarReducer::reduce() const
{
    ChannelListState copy = slice();
    bool changed = false;
    const auto withAvatar = [this, &changed](ChannelRef &channel) {
        // The avatarId must still match: a picture for "a1" is dropped once the channel has moved
        // on to "a2". An equal picture is skipped as well, so that `changed` stays false.
        if (channel->id != id || channel->avatarId != avatarId || channel->avatar == avatar)
            return;
        ChannelState next = *channel;
        next.avatar = avatar;
        channel = ChannelRef(std::move(next));
        changed = true;
    };
    // The same channel can stand in several lists, so all four are searched; `all` may be none and
    // then yields a null pointer.
    for (ChannelList *list :
         { copy.all ? &*copy.all : nullptr, &copy.subscriptions, &copy.my, &copy.temporary }) {
        if (!list)
            continue;
        for (ChannelRef &channel : *list)
            withAvatar(channel);
    }
    if (copy.selectedChannel)
        withAvatar(*copy.selectedChannel);
    // None tells the store that nothing changed, though a copy was made.
    if (!changed)
        return std::nullopt;
    return copy;
}

} // namespace vx
