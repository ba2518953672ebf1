#pragma once

#include "db/dao/channel_dao.h"
#include "db/dao/post_dao.h"
#include "ws/processors/abstract_message_processor.h"

namespace vx {

struct ChannelState;

// The steps the channel events share. A foreign event's sender is the channel; an own one (from
// another device of the own account) names the channel in its content.
class ChannelEventProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;

protected:
    // Fills the channel lists of the state from the database when they are empty.
    QCoro::Task<> loadChannels();
    QCoro::Task<> loadPosts(QString channelId);
    // The content as plain text; throws when it is absent or empty.
    static QString requiredContent(const ServerMessage &message);
    // Whether the open feed is that channel's.
    bool isSelected(const QString &channelId) const;

    PostDAO _postDAO;
    ChannelDAO _channelDAO;
};

// CHANNEL_POST_CREATE: a post of a subscribed channel, or the own account's from elsewhere.
class ChannelPostProcessor : public ChannelEventProcessor
{
public:
    using ChannelEventProcessor::ChannelEventProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
};

// CHANNEL_POST_DELETE.
class DeleteChannelPostProcessor : public ChannelEventProcessor
{
public:
    using ChannelEventProcessor::ChannelEventProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
};

// CHANNEL_DELETE: an own channel deleted elsewhere goes; a followed one stays, marked deleted.
class DeleteChannelProcessor : public ChannelEventProcessor
{
public:
    using ChannelEventProcessor::ChannelEventProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
};

// CHANNEL_SUBSCRIBE and CHANNEL_UNSUBSCRIBE made on another device of the own account.
class SubscribeChannelProcessor : public ChannelEventProcessor
{
public:
    using ChannelEventProcessor::ChannelEventProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
};

class UnsubscribeChannelProcessor : public ChannelEventProcessor
{
public:
    using ChannelEventProcessor::ChannelEventProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
};

// CHANNEL_UPDATE_OPTIONS: committed, nothing else.
class UpdateChannelOptionsProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;
};

} // namespace vx
