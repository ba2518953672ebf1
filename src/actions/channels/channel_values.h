#pragma once

#include "http/base/api_call.h"
#include "model/wire/channels.h"
#include "model/wire/posts.h"
#include "redux/state/channel_state.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vx {

class AppStore;
class StateAccessor;

// A channel as the service sends it (ChannelState::fromResponse), with its creation time.
ChannelState channelStateOf(const ChannelResponse &response);
QList<ChannelState> channelStatesOf(const QList<ChannelResponse> &responses);
// A post as the service sends it: published and unread.
PostState postStateOf(const PostResponse &response);

// The cached avatar of a channel: "<avatar id>.jpg" in the avatars directory. None without an
// avatar id, or when the sanitiser would change the name (logged).
std::optional<QString> channelAvatarPath(const std::optional<QString> &avatarId);

// The channel with that id as the lists hold it: the subscriptions' entry, else the own one,
// else the first found.
std::optional<ChannelRef> heldChannel(const ChannelListState &channels, const QString &id);
// The post with that id in the channel's loaded posts.
std::optional<PostRef> heldPost(const ChannelListState &channels, const QString &channelId,
                                const QString &postId);

// Moves the unread count of the chats list's channels entry by `delta`, never below 0; nothing
// while that entry is not in the list.
void changeChannelsEntryUnread(AppStore &store, int delta);

// A failure callback that logs under the action's name; the action must outlive the call.
FailureCallback loggedBy(const StateAccessor *action);

// Runs a callback that may be empty.
inline void call(const std::function<void()> &callback)
{
    if (callback)
        callback();
}

} // namespace vx
