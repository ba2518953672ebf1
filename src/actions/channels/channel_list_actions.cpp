/*
 * Keeps the channel lists in the state and in the local table in step with the service. Local rows
 * are shown first where there are any, then the service's answer is merged in, written back and
 * followed by a pass that fetches missing avatars. Each request leaves its result in an optional:
 * empty means it failed and the action stops there, while an empty list is a real answer. Channel
 * states are copied, changed and sent back through reducers, never edited in place.
 */
#include "actions/channels/channel_list_actions.h"

#include "actions/channels/channel_services.h"
#include "actions/channels/channel_values.h"
#include "actions/channels/post_loading_actions.h"
#include "context/avatar_files.h"
#include "context/download_manager.h"
#include "db/dao/channel_dao.h"
#include "db/dao/post_dao.h"
#include "http/channel_http_api.h"
#include "modules/service_registry.h"
#include "redux/reducers/channel_reducers.h"
#include "redux/row_converters.h"
#include "redux/store.h"
#include "services/services.h"
#include "system/logger.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace vx {

namespace {

// Gives complete rows converted from the state, so fields the service does not send are written
// back with the values the state holds.
std::vector<ChannelDO> rowsOf(const QList<ChannelState> &channels)
{
    std::vector<ChannelDO> rows;
    rows.reserve(std::size_t(channels.size()));
    for (const ChannelState &channel : channels)
        rows.push_back(rows::fromState(channel));
    return rows;
}

// The channel with the answer's name, description, type, avatar id and counters; a value the
// answer lacks keeps the channel's own.
ChannelState refreshedWith(ChannelState channel, const ChannelResponse &answer)
{
    // The name and the posts count are taken unconditionally; the optional fields below replace
    // the held value only when the answer carries one.
    channel.alias = answer.alias;
    if (answer.description)
        channel.description = answer.description;
    if (answer.type)
        channel.type = answer.type;
    if (answer.avatarRefId)
        channel.avatarId = answer.avatarRefId;
    if (answer.subscribersCount)
        channel.subscribersCount = answer.subscribersCount;
    channel.postsCount = answer.postsCount;
    // The date comes as milliseconds since the epoch; zero or less counts as not sent and keeps
    // the date already held.
    if (answer.createDate > 0)
        channel.createDate = QDateTime::fromMSecsSinceEpoch(answer.createDate);
    return channel;
}

// One avatar download: written to the cache, then put into the state of the store, if it is
// still there. Never fails: failures are logged under `actionName`.
QCoro::Task<bool> fetchChannelAvatar(std::weak_ptr<AppStore> store, QString channelId,
                                     QString avatarId, QString actionName)
{
    // Without a cache path there is nowhere to stream the picture, so the task ends before any
    // request.
    const std::optional<QString> path = avatarFilePath(*appContext(), avatarId);
    if (!path)
        co_return true;
    bool written = false;
    // The store is held weakly and locked only for use, so a download that is still running does
    // not keep it alive; once the store is gone the failure is dropped.
    const FailureCallback onFailure
        = [store, actionName](std::exception_ptr error, const QStringList &stack) {
              if (const std::shared_ptr<AppStore> alive = store.lock())
                  logErrorInterceptor(alive->logger(), actionName, error, stack);
          };
    const SuccessCallback<void> onSuccess = [&written] {
        written = true;
    };
    // Streamed into the cache file; the state shows the picture read back from it.
    co_await ChannelHttpApi::getAvatar(avatarId, *path, onFailure, onSuccess);
    // A failed request has already been logged by onFailure, and the state keeps the avatar it
    // had.
    if (!written)
        co_return true;
    QFile file(*path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // A file that cannot be opened and an empty one both end here, so an empty picture never
    // replaces the one in the state.
    if (bytes.isEmpty())
        co_return true;
    if (const std::shared_ptr<AppStore> alive = store.lock())
        alive->dispatch(
            SetChannelAvatarReducer({ .id = channelId, .avatarId = avatarId, .avatar = bytes }));
    co_return true;
}

} // namespace

QCoro::Task<std::optional<AppState>> LoadLocalChannelsAction::reduce()
{
    // Runs only on an empty channel list, so a later call neither reads the table nor asks the
    // service again.
    if (channelList().isNotEmpty())
        co_return std::nullopt;
    const QHash<QString, qint64> unread = co_await PostDAO().getUnreadCounts();
    const std::vector<ChannelDO> rows = co_await ChannelDAO().getList();
    const QString own = user().serverId;
    QList<ChannelState> mine;
    QList<ChannelState> followed;
    for (const ChannelDO &row : rows) {
        // A channel without an entry in the unread map gets 0, the default of value(). The row
        // then goes to the user's own channels or to the followed ones, depending on its admin.
        const ChannelState channel = ChannelState::fromModel(row, int(unread.value(row.id)));
        (row.admin == own ? mine : followed).append(channel);
    }
    store().dispatch(AddMyChannelReducer({ .channels = mine }), false);
    store().dispatch(AddSubscriptionsChannelReducer({ .channels = followed }));

    // Stays empty when the request fails. The difference from an empty list matters below: a
    // failure must not mark the user's channels as deleted, whereas an empty answer marks them
    // all.
    std::optional<QList<ChannelResponse>> answer;
    const SuccessCallback<QList<ChannelResponse>> onAnswer
        = [&answer](QList<ChannelResponse> channels) {
              answer = std::move(channels);
          };
    co_await ChannelHttpApi::getMyChannels(loggedBy(this), onAnswer);
    if (!answer)
        co_return std::nullopt;

    // Ids the service still lists; own channels outside this set are treated as deleted further
    // down.
    QSet<QString> listed;
    if (!answer->isEmpty()) {
        QList<ChannelState> answered;
        std::vector<ChannelDO> answeredRows;
        for (const ChannelResponse &response : *answer) {
            ChannelState channel = channelStateOf(response);
            // The table's count of unread posts stays: the service does not know it.
            if (const qsizetype i = indexOfChannel(channelList().my, channel.id); i >= 0)
                channel.unreadCount = channelList().my.at(i)->unreadCount;
            listed.insert(channel.id);
            answered.append(channel);
            answeredRows.push_back(ChannelDO::fromResponse(response));
        }
        store().dispatch(AddMyChannelReducer({ .channels = answered }));
        co_await ChannelDAO().insertList(answeredRows);
    }
    // Own channels missing from the answer are flagged, not removed. With A, B and C in the state
    // and A and C in the answer, B gets isDeleted in the state and in the table; one already
    // flagged is skipped, so it is not written again.
    QList<ChannelState> gone;
    for (const ChannelRef &channel : channelList().my) {
        if (listed.contains(channel->id) || channel->isDeleted.value_or(false))
            continue;
        ChannelState deleted = *channel;
        deleted.isDeleted = true;
        gone.append(deleted);
    }
    if (!gone.isEmpty()) {
        store().dispatch(UpdateChannelsReducer({ .channels = gone }));
        co_await ChannelDAO().updateChannels(rowsOf(gone));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> RefreshLocalChannelsAction::reduce()
{
    QList<ChannelState> refreshed;
    QSet<QString> ids;
    // Keeps the first entry of each id and the order of arrival, so a channel found in both lists
    // is requested once.
    const auto add = [&refreshed, &ids](const ChannelState &channel) {
        if (!ids.contains(channel.id)) {
            ids.insert(channel.id);
            refreshed.append(channel);
        }
    };
    // An empty list counts as none given: both the followed and the own channels are then
    // refreshed.
    if (subscriptions && !subscriptions->isEmpty()) {
        for (const ChannelState &channel : *subscriptions)
            add(channel);
    } else {
        for (const ChannelList *list : { &channelList().subscriptions, &channelList().my }) {
            for (const ChannelRef &channel : *list)
                add(*channel);
        }
    }
    // With nothing to refresh the caller still hears onComplete, and no request is sent.
    if (refreshed.isEmpty()) {
        call(onComplete);
        co_return std::nullopt;
    }
    QStringList requested;
    for (const ChannelState &channel : refreshed)
        requested.append(channel.id);

    std::optional<QList<ChannelResponse>> answer;
    const FailureCallback onError = [this](std::exception_ptr error, const QStringList &stack) {
        call(onFailure);
        logError(error, stack);
    };
    const SuccessCallback<QList<ChannelResponse>> onAnswer
        = [&answer](QList<ChannelResponse> channels) {
              answer = std::move(channels);
          };
    // On failure onError has already informed the caller, so the check below returns without
    // calling onComplete.
    co_await ChannelHttpApi::getChannels(requested, onError, onAnswer);
    if (!answer)
        co_return std::nullopt;

    QList<ChannelState> copies;
    for (const ChannelResponse &response : *answer) {
        const auto asked = std::find_if(
            refreshed.cbegin(), refreshed.cend(),
            [&response](const ChannelState &channel) { return channel.id == response.id; });
        // A channel that was not asked for is ignored. One that was asked for but is missing from
        // the answer stays as it is.
        if (asked == refreshed.cend())
            continue;
        // The state's entry as it is now: its unread count may have moved during the request.
        const std::optional<ChannelRef> held = heldChannel(channelList(), response.id);
        // When the channel has left the state during the request, the copy taken before it serves
        // as the base.
        copies.append(refreshedWith(held ? **held : *asked, response));
    }
    store().dispatch(UpdateChannelsReducer({ .channels = copies }), false);
    co_await ChannelDAO().updateChannels(rowsOf(copies));
    store().dispatch(UpdateChannelsAvatarsAction({ .channels = copies }));
    call(onComplete);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> LoadChannelsPageAction::reduce()
{
    // The catalogue's next page; page 0 again while no page size is known (no catalogue yet, or
    // its first page came back empty).
    const std::optional<ChannelList> &all = channelList().all;
    const int pageSize = channelList().channelsPageSize;
    // Whole pages held give the next page number, counted from 0: 40 channels at 20 a page ask for
    // page 2, and 45 ask for page 2 again. The size check also prevents a division by zero.
    const int page = all && pageSize > 0 ? int(all->size() / pageSize) : 0;

    std::optional<QList<ChannelResponse>> answer;
    const FailureCallback onError = [this](std::exception_ptr error, const QStringList &stack) {
        call(onFailure);
        logError(error, stack);
    };
    const SuccessCallback<QList<ChannelResponse>> onAnswer
        = [&answer](QList<ChannelResponse> channels) {
              answer = std::move(channels);
          };
    co_await ChannelHttpApi::getChannelsPage(page, filter, onError, onAnswer);
    if (!answer)
        co_return std::nullopt;

    const PostDAO posts;
    // The user's stored likes and dislikes are put in the cache before the new channels are added
    // to the state.
    QSet<QString> liked = co_await posts.getReactions(PostStatus::LIKED);
    QSet<QString> disliked = co_await posts.getReactions(PostStatus::DISLIKED);
    store().dispatch(
        SetReactionsCacheReducer({ .liked = std::move(liked), .disliked = std::move(disliked) }));
    const QList<ChannelState> channels = channelStatesOf(*answer);
    store().dispatch(AddAllChannelReducer({ .channels = channels }));
    store().dispatch(UpdateChannelsAvatarsAction({ .channels = channels }));
    // The page size is read again here, because pageSize was taken before this page arrived. At 20
    // a page, 12 channels mean onNoMore and 20 mean onComplete; if those 20 were the last, the
    // next load gets an empty page and reports onNoMore. Exactly one of the two is called.
    if (answer->isEmpty() || answer->size() < channelList().channelsPageSize)
        call(onNoMore);
    else
        call(onComplete);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> ReloadChannelsAction::reduce()
{
    std::optional<QList<ChannelResponse>> answer;
    const FailureCallback onError = [this](std::exception_ptr error, const QStringList &stack) {
        call(onFailure);
        logError(error, stack);
    };
    const SuccessCallback<QList<ChannelResponse>> onAnswer
        = [&answer](QList<ChannelResponse> channels) {
              answer = std::move(channels);
          };
    co_await ChannelHttpApi::getChannelsPage(0, filter, onError, onAnswer);
    if (!answer)
        co_return std::nullopt;
    const QList<ChannelState> channels = channelStatesOf(*answer);
    // Replaces the catalogue with page 0 instead of appending to it, so the next page load counts
    // from this shorter list.
    store().dispatch(SetAllChannelsReducer({ .channels = channels }));
    call(onComplete);
    store().dispatch(UpdateChannelsAvatarsAction({ .channels = channels }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> UpdateChannelsAvatarsAction::reduce()
{
    const ServiceRegistry &registry = ServiceRegistry::instance();
    // Both services are needed: one runs the downloads, the other receives the pictures. Without
    // them the channels simply keep the avatars they have.
    if (!registry.isReady<DownloadManager>() || !registry.isReady<AppStore>()) {
        logger().w(QStringLiteral("No download manager: channel avatars are not fetched"));
        co_return std::nullopt;
    }
    const std::shared_ptr<DownloadManager> downloads = registry.get<DownloadManager>();
    const std::weak_ptr<AppStore> weakStore = registry.get<AppStore>();
    for (const ChannelState &channel : channels) {
        const std::optional<QString> path = channelAvatarPath(channel.avatarId);
        // A file already in the cache is not fetched again. The task below dereferences avatarId,
        // so it depends on channelAvatarPath giving no path when the id is absent.
        if (!path || QFileInfo::exists(*path))
            continue;
        downloads->createCustomTask(
            channel.id,
            [weakStore, id = channel.id, avatarId = *channel.avatarId, actionName = name()] {
                // The coroutine takes its arguments by value, so its frame owns them and does not
                // depend on the lambda or on this action, which may both be gone while the
                // download runs.
                return fetchChannelAvatar(weakStore, id, avatarId, actionName);
            });
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> SelectChannelAction::reduce()
{
    // Reads the state afresh on each call, so the same check can be repeated after the local load;
    // a missing list and an empty one count alike.
    const auto noPostsHeld = [this] {
        const PostList *held = channelList().postsOf(channel.id);
        return !held || held->isEmpty();
    };
    const bool stored = channelList().isMine(channel.id) || channelList().isSubscribed(channel.id);
    // Own and followed channels that have posts try the local table first and ask the service only
    // if it yields nothing. Other channels without posts in the state go straight to the service,
    // and a channel whose posts are already held loads nothing.
    if (stored && channel.postsCount > 0 && noPostsHeld()) {
        LoadLocalPostsAction local { .channelId = channel.id };
        // Awaited so that the check below sees the posts just loaded; the page loads are only
        // dispatched, and the feed opens without waiting for them.
        co_await store().dispatchFuture(std::move(local));
        if (noPostsHeld())
            store().dispatch(LoadPostPagesAction({ .channel = channel }));
    } else if (noPostsHeld()) {
        store().dispatch(LoadPostPagesAction({ .channel = channel }));
    }
    store().dispatch(SelectChannelReducer({ .channel = channel }));
    // The channel is selected before the feed opens, so the screen finds it in the state. Without
    // a bound screen service the selection still takes effect.
    if (const std::shared_ptr<ChannelScreens> screens = optionalService<ChannelScreens>())
        screens->openChannelFeed();
    co_return std::nullopt;
}

} // namespace vx
