/*
 * Applies channel and post events to the database through the DAOs and to the store through
 * reducers and actions, both for changes the own account made elsewhere and for those a channel
 * sends. Most handlers first load the channel lists, because the lookups work on the state in
 * memory, then write rows, dispatch and finally commit the message. An exception on the way leaves
 * the message uncommitted. Posts of all channels share one contact, kMetaContact, whose activity
 * and unread count are kept in step with the channels' own.
 */
#include "ws/processors/channel_processors.h"

#include "actions/channels/channel_list_actions.h"
#include "actions/channels/channel_management_actions.h"
#include "actions/channels/post_loading_actions.h"
#include "http/base/call_outcome.h"
#include "http/channel_http_api.h"
#include "http/message_http_api.h"
#include "model/dto/post_do.h"
#include "redux/reducers/channel_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "system/logger.h"
#include "utils/clock.h"

namespace vx {

namespace {

const QString kMetaContact = QString::fromLatin1(ContactListState::kChannelMetaContact);

// A post that holds only its id and channel: posts are found by id.
PostState barePost(const QString &postId, const QString &channelId)
{
    PostState post;
    post.id = postId;
    post.channelId = channelId;
    post.content = QString();
    post.createDate = Clock::instance().now();
    post.metadata = Shared<Json>(Json::object());
    return post;
}

PostResponse postOf(const ServerMessage &message)
{
    if (!message.content)
        throw FormatException(QStringLiteral("The post event has no post"));
    return json::fromText<PostResponse>(*message.content);
}

} // namespace

QCoro::Task<> ChannelEventProcessor::loadChannels()
{
    LoadLocalChannelsAction load;
    // Awaited, so that the caller looks at the channel lists only after the action has finished.
    co_await _services.store->dispatchFuture(std::move(load));
}

QCoro::Task<> ChannelEventProcessor::loadPosts(QString channelId)
{
    LoadLocalPostsAction load { .channelId = std::move(channelId) };
    co_await _services.store->dispatchFuture(std::move(load));
}

QString ChannelEventProcessor::requiredContent(const ServerMessage &message)
{
    if (!message.content || message.content->isEmpty())
        throw FormatException(QStringLiteral("The channel event names nothing"));
    return *message.content;
}

bool ChannelEventProcessor::isSelected(const QString &channelId) const
{
    const std::optional<ChannelRef> &selected = state().channelList.selectedChannel;
    return selected && (*selected)->id == channelId;
}

QCoro::Task<> ChannelPostProcessor::processOwn(ServerMessage message)
{
    co_await loadChannels();
    const PostResponse response = postOf(message);
    PostDO row = PostDO::fromResponse(response);
    // The own user wrote this post on another device, so it starts as read and no unread count
    // moves in this method.
    row.localStatus = enumText(PostStatus::READ);
    co_await _postDAO.insert(row);
    const std::optional<ChannelRef> channel = state().channelList.findById(response.channelId);
    if (!channel)
        throw StateError(QStringLiteral("The own post's channel is not known here"));
    // The new total comes from the channel as the state holds it: 7 posts there are stored as 8.
    // Only this column is written.
    ColumnMap count;
    count.set(QStringLiteral("postsCount"), (*channel)->postsCount + 1);
    co_await _channelDAO.updateFields(response.channelId, std::move(count));
    _services.store->dispatch(
        NewPostReducer({ .channel = **channel, .post = PostState::fromModel(row) }));
    co_await _contactDAO.updateActivityById(kMetaContact);
    _services.store->dispatch(LiftUpContactReducer({ .id = kMetaContact }));
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> ChannelPostProcessor::processForeign(ServerMessage message)
{
    const QString channelId = message.sender;
    co_await loadChannels();
    co_await loadPosts(channelId);
    const PostResponse response = postOf(message);
    PostDO row = PostDO::fromResponse(response);
    if (row.channelId != channelId) {
        // The channel that sent it is where it goes.
        _services.logger->w(QStringLiteral("Post ") + row.id
                            + QStringLiteral(" names another channel than its sender"));
        row.channelId = channelId;
    }
    // Status and type are set here whatever fromResponse gave them.
    row.localStatus = enumText(PostStatus::UNREAD);
    row.type = enumText(PostType::PUBLISHED);
    co_await _postDAO.insert(row);
    const ChannelList &subscriptions = state().channelList.subscriptions;
    // Only followed channels are searched, not the own ones. When the channel is missing, the row
    // inserted above stays, but no count changes and the event is committed.
    const qsizetype index = indexOfChannel(subscriptions, channelId);
    if (index < 0) {
        _services.logger->e(
            QStringLiteral("Looks like channel's subscriptions on this device is out of sync "
                           "with server"));
        co_await commitProcessing(std::move(message));
        co_return;
    }
    // The channel is copied out of the list, so the dispatches and the wait below work with the
    // same values whatever happens to the state meanwhile.
    const ChannelState channel = *subscriptions[index];
    AppStore &store = *_services.store;
    store.dispatch(NewPostReducer({ .channel = channel, .post = PostState::fromModel(row) }));
    co_await _contactDAO.updateActivityById(kMetaContact);
    store.dispatch(LiftUpContactReducer({ .id = kMetaContact }), false);
    // Unread posts are counted in three places: the shared meta contact, the channel and, when it
    // is open, the selected feed. DeleteChannelPostProcessor::processForeign takes the same three
    // back, so the two methods must change together.
    store.dispatch(IncrementUnreadCountReducer({ .id = kMetaContact }));
    // The open feed counts only its own channel's posts.
    if (isSelected(channelId))
        store.dispatch(IncrementSelectedChannelUnreadCountReducer(), false);
    store.dispatch(LiftUpChannelReducer({ .id = channelId }), false);
    store.dispatch(IncrementChannelUnreadCountReducer({ .id = channelId }));
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> DeleteChannelPostProcessor::processOwn(ServerMessage message)
{
    co_await loadChannels();
    if (!message.content)
        throw FormatException(QStringLiteral("The own post deletion names nothing"));
    // An own deletion comes as JSON with the post and channel ids, while a foreign one is the bare
    // post id with the channel as sender. No unread count is touched here.
    const OwnChannelAction deleted = json::fromText<OwnChannelAction>(*message.content);
    _services.store->dispatch(
        DeletePostReducer({ .post = barePost(deleted.postId, deleted.channelId) }));
    co_await _postDAO.remove(deleted.postId);
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> DeleteChannelPostProcessor::processForeign(ServerMessage message)
{
    const QString channelId = message.sender;
    co_await loadChannels();
    co_await loadPosts(channelId);
    const QString postId = requiredContent(message);
    // Read before anything is removed: the row tells which channel owns the post and whether it
    // was unread.
    const std::optional<PostDO> stored = co_await _postDAO.findById(postId);
    if (stored && stored->channelId != channelId) {
        // A channel deletes its own posts only.
        _services.logger->w(QStringLiteral("Deletion of post ") + postId
                            + QStringLiteral(" from another channel; dropped"));
        co_await commitProcessing(std::move(message));
        co_return;
    }
    AppStore &store = *_services.store;
    // Dispatched even when no row was found, so a post held only in the state goes too. Without a
    // row there is no unread mark to take back, and the method ends after the commit.
    store.dispatch(DeletePostReducer({ .post = barePost(postId, channelId) }));
    if (!stored) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    const bool wasUnread = stored->isUnread();
    co_await _postDAO.remove(postId);
    if (wasUnread) {
        if (isSelected(channelId))
            store.dispatch(DecrementSelectedChannelUnreadCountReducer());
        // The meta contact counts for all channels, so it loses just this one post and is held at
        // zero or above: 3 becomes 2, 0 stays 0.
        if (const std::optional<ContactState> meta = contactOf(kMetaContact))
            store.dispatch(SetUnreadCountReducer(
                { .id = kMetaContact, .count = std::max(meta->unreadCount - 1, 0) }));
        store.dispatch(DecrementChannelUnreadCountReducer({ .id = channelId }));
    }
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> DeleteChannelProcessor::processOwn(ServerMessage message)
{
    const QString channelId = requiredContent(message);
    co_await _channelDAO.remove(channelId);
    const QStringList ids { channelId };
    _services.store->dispatch(DeleteChannelsReducer({ .ids = ids }));
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> DeleteChannelProcessor::processForeign(ServerMessage message)
{
    const QString channelId = message.sender;
    co_await loadChannels();
    co_await loadPosts(channelId);
    const ChannelListState &channels = state().channelList;
    std::optional<ChannelRef> found;
    // The followed channels come first and the first hit ends the search.
    for (const ChannelList *list : { &channels.subscriptions, &channels.my }) {
        const qsizetype index = indexOfChannel(*list, channelId);
        if (index >= 0) {
            found = (*list)[index];
            break;
        }
    }
    if (found) {
        // The state entry is not edited in place: a changed copy goes through the reducer, and the
        // database gets only the flag column. For a channel in neither list the event is just
        // committed.
        ChannelState deleted = **found;
        deleted.isDeleted = true;
        const QList<ChannelState> changed { deleted };
        _services.store->dispatch(UpdateChannelsReducer({ .channels = changed }));
        ColumnMap flag;
        flag.set(QStringLiteral("isDeleted"), qint64(1));
        co_await _channelDAO.updateFields(channelId, std::move(flag));
    }
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> SubscribeChannelProcessor::processOwn(ServerMessage message)
{
    const QString channelId = requiredContent(message);
    // The request reports through callbacks tied to this object, so it has to live until the await
    // returns.
    CallOutcome<ChannelInfoResponse> outcome;
    NotFoundCases cases { .onNotFound = outcome.onCase(QStringLiteral("notFound")) };
    co_await ChannelHttpApi::getChannel(channelId, outcome.success(), outcome.failure(),
                                        std::move(cases));
    // The channel no longer exists, so there is nothing to subscribe to and the event is done.
    if (outcome.caseName == QLatin1String("notFound")) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    if (!outcome.succeeded()) {
        _services.logger->w(QStringLiteral("Get channel info error. Sending confirmation"),
                            outcome.error ? LogError(outcome.error) : LogError(), outcome.stack);
        // Other failures only confirm this one message to the server and return, without
        // commitProcessing and without a change to the channel lists.
        const QStringList ids { message.id };
        SuccessCallback<void> ignored = [] {
        };
        co_await MessageHttpAPI::sendReadMessagesConfirmation(std::move(ignored), ids);
        co_return;
    }
    co_await loadChannels();
    SubscribeChannelAction subscribe { .channelId = channelId,
                                       .channelInfo = *outcome.value,
                                       .onComplete = [] {
                                       } };
    co_await _services.store->dispatchFuture(std::move(subscribe));
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> UnsubscribeChannelProcessor::processOwn(ServerMessage message)
{
    co_await loadChannels();
    const QString channelId = requiredContent(message);
    // The other device has already made the change, which alreadyUnsubscribed passes on to the
    // action.
    UnsubscribeChannelAction unsubscribe { .channelId = channelId,
                                           .alreadyUnsubscribed = true,
                                           .onComplete = [] {
                                           } };
    co_await _services.store->dispatchFuture(std::move(unsubscribe));
    co_await commitProcessing(std::move(message));
}

} // namespace vx
