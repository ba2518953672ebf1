#pragma once

#include "redux/state_accessor.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// The base of every change of the channels slice: the subclass computes the new slice (or none
// for no change) and the base puts it into the application state. Synchronous, like the
// contact-list reducers: the change is in place when dispatch returns.
class ChannelsReducer : public Reducer
{
public:
    std::optional<AppState> reduce() final;

protected:
    virtual std::optional<ChannelListState> reduceChannelListState() = 0;
    const ChannelListState &slice() const { return channelList(); }
};

// Declares a channels reducer that carries the given members.
#define VX_CHANNELS_REDUCER(Name)                                                                  \
    class Name : public ChannelsReducer                                                            \
    {                                                                                              \
    public:

#define VX_CHANNELS_REDUCER_END                                                                    \
protected:                                                                                         \
    std::optional<ChannelListState> reduceChannelListState() override;                             \
    }                                                                                              \
    ;

ChannelList toChannelList(const QList<ChannelState> &channels);

// The catalogue reloaded from its first page.
VX_CHANNELS_REDUCER(SetAllChannelsReducer)
explicit SetAllChannelsReducer(QList<ChannelState> channels)
    : _channels(toChannelList(channels))
{
}

private:
ChannelList _channels;
VX_CHANNELS_REDUCER_END

// One more catalogue page: channels not yet there are appended.
VX_CHANNELS_REDUCER(AddAllChannelReducer)
explicit AddAllChannelReducer(QList<ChannelState> channels)
    : _channels(toChannelList(channels))
{
}

private:
ChannelList _channels;
VX_CHANNELS_REDUCER_END

// The given channels go to the front, replacing older entries with their ids.
VX_CHANNELS_REDUCER(AddSubscriptionsChannelReducer)
explicit AddSubscriptionsChannelReducer(QList<ChannelState> channels)
    : _channels(toChannelList(channels))
{
}

private:
ChannelList _channels;
VX_CHANNELS_REDUCER_END

VX_CHANNELS_REDUCER(AddMyChannelReducer)
explicit AddMyChannelReducer(QList<ChannelState> channels)
    : _channels(toChannelList(channels))
{
}

private:
ChannelList _channels;
VX_CHANNELS_REDUCER_END

// Channels not yet there are appended; present ones keep their place and fields.
VX_CHANNELS_REDUCER(AddTemporaryChannelReducer)
explicit AddTemporaryChannelReducer(QList<ChannelState> channels)
    : _channels(toChannelList(channels))
{
}

private:
ChannelList _channels;
VX_CHANNELS_REDUCER_END

// Replaces the given channels in the lists (and the selected one), also while no channel is
// selected.
VX_CHANNELS_REDUCER(UpdateChannelsReducer)
explicit UpdateChannelsReducer(QList<ChannelState> channels)
    : _channels(toChannelList(channels))
{
}

private:
ChannelList _channels;
VX_CHANNELS_REDUCER_END

VX_CHANNELS_REDUCER(LiftUpChannelReducer)
explicit LiftUpChannelReducer(QString id)
    : _id(std::move(id))
{
}

private:
QString _id;
VX_CHANNELS_REDUCER_END

VX_CHANNELS_REDUCER(DeleteChannelsReducer)
explicit DeleteChannelsReducer(QStringList ids)
    : _ids(std::move(ids))
{
}

private:
QStringList _ids;
VX_CHANNELS_REDUCER_END

VX_CHANNELS_REDUCER(SelectChannelReducer)
explicit SelectChannelReducer(ChannelState channel)
    : _channel(std::move(channel))
{
}

private:
ChannelRef _channel;
VX_CHANNELS_REDUCER_END

VX_CHANNELS_REDUCER(UnselectChannelReducer)
VX_CHANNELS_REDUCER_END

VX_CHANNELS_REDUCER(IncrementChannelUnreadCountReducer)
explicit IncrementChannelUnreadCountReducer(QString id)
    : _id(std::move(id))
{
}

private:
QString _id;
VX_CHANNELS_REDUCER_END

// Never below 0.
VX_CHANNELS_REDUCER(DecrementChannelUnreadCountReducer)
explicit DecrementChannelUnreadCountReducer(QString id)
    : _id(std::move(id))
{
}

private:
QString _id;
VX_CHANNELS_REDUCER_END

VX_CHANNELS_REDUCER(SetChannelUnreadCountReducer)
SetChannelUnreadCountReducer(QString id, int count)
    : _id(std::move(id))
    , _count(count)
{
}

private:
QString _id;
int _count;
VX_CHANNELS_REDUCER_END

// The open feed's counter moves only while above 0.
VX_CHANNELS_REDUCER(IncrementSelectedChannelUnreadCountReducer)
VX_CHANNELS_REDUCER_END

VX_CHANNELS_REDUCER(DecrementSelectedChannelUnreadCountReducer)
VX_CHANNELS_REDUCER_END

// Appends posts to the channel's loaded list (created when absent); a post whose id is there
// replaces it in its place.
VX_CHANNELS_REDUCER(AddPostsReducer)
AddPostsReducer(std::optional<QString> channelId, std::optional<QList<PostState>> posts);

private:
std::optional<QString> _channelId;
std::optional<QList<PostState>> _posts;
VX_CHANNELS_REDUCER_END

// The channel counts one more post; the post goes to the front of its loaded list, if loaded.
VX_CHANNELS_REDUCER(NewPostReducer)
NewPostReducer(std::optional<ChannelState> channel, PostState post)
    : _channel(std::move(channel))
    , _post(std::move(post))
{
}

private:
std::optional<ChannelState> _channel;
PostRef _post;
VX_CHANNELS_REDUCER_END

// An own channel counts one post less (never below 0); the post leaves its loaded list.
VX_CHANNELS_REDUCER(DeletePostReducer)
explicit DeletePostReducer(PostState post)
    : _post(std::move(post))
{
}

private:
PostRef _post;
VX_CHANNELS_REDUCER_END

VX_CHANNELS_REDUCER(UpdatePostsReducer)
explicit UpdatePostsReducer(QList<PostState> posts)
    : _posts(std::move(posts))
{
}

private:
QList<PostState> _posts;
VX_CHANNELS_REDUCER_END

VX_CHANNELS_REDUCER(SetReactionsCacheReducer)
SetReactionsCacheReducer(std::optional<QSet<QString>> liked, std::optional<QSet<QString>> disliked)
    : _liked(std::move(liked))
    , _disliked(std::move(disliked))
{
}

private:
std::optional<QSet<QString>> _liked;
std::optional<QSet<QString>> _disliked;
VX_CHANNELS_REDUCER_END

VX_CHANNELS_REDUCER(ToggleReactionCacheReducer)
ToggleReactionCacheReducer(QString postId, bool liked, bool disliked)
    : _postId(std::move(postId))
    , _liked(liked)
    , _disliked(disliked)
{
}

private:
QString _postId;
bool _liked;
bool _disliked;
VX_CHANNELS_REDUCER_END

} // namespace vx
