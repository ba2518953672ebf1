#pragma once

#include "redux/reducer.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

ChannelList toChannelList(const QList<ChannelState> &channels);

// The catalogue reloaded from its first page.
struct SetAllChannelsReducer : ChannelsReducer
{
    QList<ChannelState> channels;
    std::optional<ChannelListState> reduce() const;
};

// One more catalogue page: channels not yet there are appended.
struct AddAllChannelReducer : ChannelsReducer
{
    QList<ChannelState> channels;
    std::optional<ChannelListState> reduce() const;
};

// The given channels go to the front, replacing older entries with their ids.
struct AddSubscriptionsChannelReducer : ChannelsReducer
{
    QList<ChannelState> channels;
    std::optional<ChannelListState> reduce() const;
};

struct AddMyChannelReducer : ChannelsReducer
{
    QList<ChannelState> channels;
    std::optional<ChannelListState> reduce() const;
};

// Channels not yet there are appended; present ones keep their place and fields.
struct AddTemporaryChannelReducer : ChannelsReducer
{
    QList<ChannelState> channels;
    std::optional<ChannelListState> reduce() const;
};

// Replaces the given channels in the lists (and the selected one), also while no channel is
// selected.
struct UpdateChannelsReducer : ChannelsReducer
{
    QList<ChannelState> channels;
    std::optional<ChannelListState> reduce() const;
};

struct LiftUpChannelReducer : ChannelsReducer
{
    QString id;
    std::optional<ChannelListState> reduce() const;
};

struct DeleteChannelsReducer : ChannelsReducer
{
    QStringList ids;
    std::optional<ChannelListState> reduce() const;
};

struct SelectChannelReducer : ChannelsReducer
{
    ChannelState channel;
    std::optional<ChannelListState> reduce() const;
};

struct UnselectChannelReducer : ChannelsReducer
{
    std::optional<ChannelListState> reduce() const;
};

struct IncrementChannelUnreadCountReducer : ChannelsReducer
{
    QString id;
    std::optional<ChannelListState> reduce() const;
};

// Never below 0.
struct DecrementChannelUnreadCountReducer : ChannelsReducer
{
    QString id;
    std::optional<ChannelListState> reduce() const;
};

struct SetChannelUnreadCountReducer : ChannelsReducer
{
    QString id;
    int count;
    std::optional<ChannelListState> reduce() const;
};

// The open feed's counter moves only while above 0.
struct IncrementSelectedChannelUnreadCountReducer : ChannelsReducer
{
    std::optional<ChannelListState> reduce() const;
};

struct DecrementSelectedChannelUnreadCountReducer : ChannelsReducer
{
    std::optional<ChannelListState> reduce() const;
};

// Appends posts to the channel's loaded list (created when absent); a post whose id is there
// replaces it in its place.
struct AddPostsReducer : ChannelsReducer
{
    std::optional<QString> channelId;
    std::optional<QList<PostState>> posts;
    std::optional<ChannelListState> reduce() const;
};

// The channel counts one more post; the post goes to the front of its loaded list, if loaded.
struct NewPostReducer : ChannelsReducer
{
    std::optional<ChannelState> channel;
    PostState post;
    std::optional<ChannelListState> reduce() const;
};

// An own channel counts one post less (never below 0); the post leaves its loaded list.
struct DeletePostReducer : ChannelsReducer
{
    PostState post;
    std::optional<ChannelListState> reduce() const;
};

struct UpdatePostsReducer : ChannelsReducer
{
    QList<PostState> posts;
    std::optional<ChannelListState> reduce() const;
};

struct SetReactionsCacheReducer : ChannelsReducer
{
    std::optional<QSet<QString>> liked;
    std::optional<QSet<QString>> disliked;
    std::optional<ChannelListState> reduce() const;
};

struct ToggleReactionCacheReducer : ChannelsReducer
{
    QString postId;
    bool liked;
    bool disliked;
    std::optional<ChannelListState> reduce() const;
};

// The downloaded avatar of a channel: every entry of the lists (temporary ones too) and the
// selected channel with that id and that avatar id take the bytes; nothing else of them
// changes. Nothing when none holds that avatar id.
struct SetChannelAvatarReducer : ChannelsReducer
{
    QString id;
    QString avatarId;
    QByteArray avatar;
    std::optional<ChannelListState> reduce() const;
};

} // namespace vx
