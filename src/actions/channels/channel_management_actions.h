#pragma once

#include "model/wire/channels.h"
#include "redux/reducer.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace vx {

// Creates an own channel on the service; the answered channel is stored and, with an avatar,
// joins the own channels once the avatar file is written. A failure shows "No connection to
// server".
struct CreateChannelAction : Action
{
    QString alias;
    std::optional<QString> description;
    QString category;
    QString languageCode;
    std::optional<QByteArray> avatarData;
    std::function<void()> onCreated;
    std::function<void()> onCreateFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Sends the edited name, description, category, language and (in `avatar`) a new avatar of an
// own channel. The state takes the edited channel with the avatar id the service answered, the
// one the avatar file is written under.
struct EditChannelAction : Action
{
    ChannelState channel;
    // True on success.
    std::function<void(bool)> onEdited;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Asks for a confirmation, then deletes an own channel on the service (not for one the service
// no longer has) and locally; its posts stay in the table. `onCancelled` runs once when the
// dialog is left any other way.
struct DeleteChannelAction : Action
{
    ChannelState channel;
    std::function<void()> onDeleted;
    std::function<void()> onCancelled;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Subscribes to a channel (`channelId`, else the id of `channel`), or, with `channelInfo` (a
// subscription made on another device), stores the service's answer without asking again. The
// channel is stored with its posts: those held in the state, else the service's current month;
// its unread count becomes the number of its stored unread posts, and the chats list's channels
// entry counts them too. A failure, also a channel without any post page, calls `onFailure` and
// stores nothing; `onComplete` ends every run.
struct SubscribeChannelAction : Action
{
    std::optional<QString> channelId;
    std::optional<ChannelState> channel;
    std::optional<ChannelInfoResponse> channelInfo;
    std::function<void()> onComplete;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Ends a subscription on the service (unless `alreadyUnsubscribed`) and locally: the channel
// goes, its posts stay marked read and leave the channels entry's unread count. A channel the
// service no longer has goes without a request, with its posts. `onComplete` ends every run.
struct UnsubscribeChannelAction : Action
{
    std::optional<ChannelState> channel;
    std::optional<QString> channelId;
    bool alreadyUnsubscribed = false;
    std::function<void()> onComplete;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
