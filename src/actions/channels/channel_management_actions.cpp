#include "actions/channels/channel_management_actions.h"

#include "actions/channels/channel_services.h"
#include "actions/channels/channel_values.h"
#include "context/avatar_files.h"
#include "db/dao/channel_dao.h"
#include "db/dao/post_dao.h"
#include "http/base/call_outcome.h"
#include "http/channel_http_api.h"
#include "redux/reducers/channel_reducers.h"
#include "redux/row_converters.h"
#include "redux/store.h"
#include "services/services.h"
#include "system/logger.h"

namespace vx {

namespace {

std::vector<PostDO> postRowsOf(const QList<PostState> &posts)
{
    std::vector<PostDO> rows;
    rows.reserve(std::size_t(posts.size()));
    for (const PostState &post : posts)
        rows.push_back(rows::fromState(post));
    return rows;
}

std::optional<QString> idOf(const std::optional<QString> &channelId,
                            const std::optional<ChannelState> &channel)
{
    if (channelId && !channelId->isEmpty())
        return channelId;
    if (channel && !channel->id.isEmpty())
        return channel->id;
    return std::nullopt;
}

// Which way a confirmation dialog was left first.
enum class Decision { Open, Confirmed, Cancelled };

} // namespace

QCoro::Task<std::optional<AppState>> CreateChannelAction::reduce()
{
    CreateChannelRequest request { .alias = alias,
                                   .category = category,
                                   .languageCode = languageCode,
                                   .description = description };
    CallOutcome<ChannelResponse> answer;
    const FailureCallback onError = [this](std::exception_ptr error, const QStringList &stack) {
        call(onCreateFailure);
        handleError(error, stack);
    };
    co_await ChannelHttpApi::createChannel(std::move(request), avatarData, onError,
                                           answer.success());
    if (!answer.succeeded())
        co_return std::nullopt;
    const ChannelResponse &created = *answer.value;
    call(onCreated);
    const ChannelDO row = ChannelDO::fromResponse(created);
    co_await ChannelDAO().insert(row);
    ChannelState channel = ChannelState::fromModel(row);
    if (created.createDate > 0)
        channel.createDate = QDateTime::fromMSecsSinceEpoch(created.createDate);
    if (avatarData) {
        if (created.avatarRefId)
            avatarAsImage(*appContext(), *created.avatarRefId, *avatarData);
        channel.avatar = avatarData;
    }
    store().dispatch(AddMyChannelReducer({ .channels = { channel } }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> EditChannelAction::reduce()
{
    EditChannelRequest request;
    request.channelId = channel.id;
    request.alias = channel.alias.value_or(QString());
    request.category = channel.category;
    request.languageCode = channel.languageCode;
    request.description = channel.description;
    CallOutcome<ChannelResponse> outcome;
    const FailureCallback onError = [this](std::exception_ptr error, const QStringList &stack) {
        if (onEdited)
            onEdited(false);
        handleError(error, stack);
    };
    co_await ChannelHttpApi::editChannel(std::move(request), channel.avatar, onError,
                                         outcome.success());
    if (!outcome.succeeded())
        co_return std::nullopt;
    const ChannelResponse &answer = *outcome.value;
    co_await ChannelDAO().update(ChannelDO::fromResponse(answer));
    // A new picture gets a new id on the service: the state names the file written for it.
    ChannelState edited = channel;
    if (answer.avatarRefId)
        edited.avatarId = answer.avatarRefId;
    if (channel.avatar && answer.avatarRefId)
        avatarAsImage(*appContext(), *answer.avatarRefId, *channel.avatar);
    store().dispatch(UpdateChannelsReducer({ .channels = { edited } }));
    if (onEdited)
        onEdited(true);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> DeleteChannelAction::reduce()
{
    // The first way out counts: a button runs its procedure and then closes the dialog too.
    const auto decision = std::make_shared<Decision>(Decision::Open);
    DeleteChannelConfirmationDialog dialog;
    dialog.alias = channel.alias.value_or(QString());
    dialog.onConfirm = [decision] {
        if (*decision == Decision::Open)
            *decision = Decision::Confirmed;
    };
    dialog.onCancel = [decision, cancelled = onCancelled] {
        if (*decision == Decision::Open) {
            *decision = Decision::Cancelled;
            call(cancelled);
        }
    };
    std::optional<bool> closedWith;
    if (const std::shared_ptr<ChannelScreens> screens = optionalService<ChannelScreens>())
        closedWith = co_await screens->showDeleteChannelConfirmation(std::move(dialog));
    else
        logger().w(QStringLiteral("No screens to confirm the deletion of a channel"));
    if (*decision == Decision::Open) {
        *decision = closedWith == true ? Decision::Confirmed : Decision::Cancelled;
        if (*decision == Decision::Cancelled)
            call(onCancelled);
    }
    if (*decision != Decision::Confirmed)
        co_return std::nullopt;

    if (!channel.isDeleted.value_or(false)) {
        CallOutcome<> deleted;
        const FailureCallback onError = [this](std::exception_ptr error, const QStringList &stack) {
            handleError(error, stack);
        };
        // The service counts a channel it does not know as deleted.
        co_await ChannelHttpApi::deleteChannel(channel.id, onError, deleted.success());
        if (!deleted.succeeded())
            co_return std::nullopt;
    }
    co_await ChannelDAO().remove(channel.id);
    store().dispatch(DeleteChannelsReducer({ .ids = { channel.id } }));
    call(onDeleted);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> SubscribeChannelAction::reduce()
{
    const std::optional<QString> id = idOf(channelId, channel);
    if (!id)
        co_return std::nullopt;
    const FailureCallback fail = [this](std::exception_ptr error, const QStringList &stack) {
        call(onFailure);
        logError(error, stack);
        call(onComplete);
    };

    std::optional<ChannelInfoResponse> info = channelInfo;
    if (!info) {
        const SuccessCallback<ChannelInfoResponse> onAnswer = [&info](ChannelInfoResponse answer) {
            info = std::move(answer);
        };
        co_await ChannelHttpApi::subscribe(*id, fail, onAnswer);
        if (!info)
            co_return std::nullopt;
    }

    QList<PostState> posts;
    if (const PostList *held = channelList().postsOf(*id); held && !held->isEmpty()) {
        for (const PostRef &post : *held)
            posts.append(*post);
    } else {
        std::optional<QList<PostResponse>> page;
        bool noPosts = false;
        const SuccessCallback<QList<PostResponse>> onPage = [&page](QList<PostResponse> answer) {
            page = std::move(answer);
        };
        NoMorePostsCases cases { .onNoMorePosts = [&noPosts] {
            noPosts = true;
        } };
        co_await ChannelHttpApi::getPosts(*id, 0, fail, onPage, std::move(cases));
        if (noPosts) {
            fail(std::make_exception_ptr(
                     NotFoundException(QStringLiteral("No post page for a new subscription"))),
                 {});
            co_return std::nullopt;
        }
        if (!page)
            co_return std::nullopt;
        for (const PostResponse &response : *page)
            posts.append(postStateOf(response));
        store().dispatch(AddPostsReducer({ .channelId = *id, .posts = posts }));
    }

    co_await ChannelDAO().insert(ChannelDO::fromResponse(info->channel));
    const PostDAO postRows;
    co_await postRows.insertList(postRowsOf(posts), false);
    // The stored unread posts count as they will after a restart.
    const QHash<QString, qint64> unread = co_await postRows.getUnreadCounts();
    const int previous
        = channelList().isSubscribed(*id) ? (*heldChannel(channelList(), *id))->unreadCount : 0;
    ChannelState subscribed = channelStateOf(info->channel);
    subscribed.unreadCount = int(unread.value(*id));
    store().dispatch(AddSubscriptionsChannelReducer({ .channels = { subscribed } }));
    changeChannelsEntryUnread(store(), subscribed.unreadCount - previous);
    call(onComplete);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> UnsubscribeChannelAction::reduce()
{
    const std::optional<QString> id = idOf(channelId, channel);
    if (!id)
        co_return std::nullopt;
    if (channel && channel->isDeleted.value_or(false) && !alreadyUnsubscribed) {
        // The service has no such channel any more: nothing to ask, and its posts go too.
        store().dispatch(DeleteChannelsReducer({ .ids = { *id } }));
        co_await ChannelDAO().remove(*id);
        const PostDAO posts;
        const QHash<QString, qint64> unread = co_await posts.getUnreadCounts();
        co_await posts.deleteAllByChannel(*id);
        changeChannelsEntryUnread(store(), -int(unread.value(*id)));
        call(onComplete);
        co_return std::nullopt;
    }
    if (!alreadyUnsubscribed) {
        bool ended = false;
        const FailureCallback onError = [this](std::exception_ptr error, const QStringList &stack) {
            logError(error, stack);
            call(onComplete);
        };
        const auto done = [&ended] {
            ended = true;
        };
        // Not subscribed (any more) counts as done.
        NotFoundCases cases { .onNotFound = done };
        co_await ChannelHttpApi::unsubscribe(*id, onError, done, std::move(cases));
        if (!ended)
            co_return std::nullopt;
    }
    store().dispatch(DeleteChannelsReducer({ .ids = { *id } }));
    co_await ChannelDAO().remove(*id);
    const qint64 marked = co_await PostDAO().markAllAsRead(*id);
    changeChannelsEntryUnread(store(), -int(marked));
    call(onComplete);
    co_return std::nullopt;
}

} // namespace vx
