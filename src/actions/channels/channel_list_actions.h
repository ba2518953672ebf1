#pragma once

#include "model/wire/channels.h"
#include "redux/reducer.h"

#include <QList>

#include <functional>
#include <optional>

namespace vx {

// Fills the own and subscribed channels from the table, once per run (only while the channels
// slice holds no channel at all), then brings the own ones in line with the service: the
// channels it lists replace the stored ones, and every own channel it no longer lists is marked
// deleted (the feed shows it so).
struct LoadLocalChannelsAction : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

// Refreshes the names, descriptions, types, avatar ids and counters of channels from the
// service: the given ones, or without any the subscriptions followed by the own channels. Each
// answered channel is updated in the state and its row, then its avatar is fetched when missing.
struct RefreshLocalChannelsAction : Action
{
    std::optional<QList<ChannelState>> subscriptions;
    std::function<void()> onComplete;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Loads the next page of the channel catalogue under the filter and the reactions stored for
// posts. A page shorter than the page size, or an empty one, reports `onNoMore`.
struct LoadChannelsPageAction : Action
{
    ChannelFilter filter;
    std::function<void()> onComplete;
    std::function<void()> onFailure;
    std::function<void()> onNoMore;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Replaces the catalogue by its first page under the filter.
struct ReloadChannelsAction : Action
{
    ChannelFilter filter;
    std::function<void()> onComplete;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Fetches the avatars of the channels whose cached avatar file is missing, through the download
// queue (one download per channel at a time); each one fetched is written to the cache and put
// into the state. Returns without waiting for the downloads.
struct UpdateChannelsAvatarsAction : Action
{
    QList<ChannelState> channels;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Opens a channel's feed: loads its posts when none are held (from the table for an own or
// subscribed channel that has posts, else from the service), selects it and shows the feed.
struct SelectChannelAction : Action
{
    ChannelState channel;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
