#include "actions/channels/channel_values.h"

#include "app_context/app_context_holder.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "utils/network_file_name.h"

#include <QDir>

#include <algorithm>

namespace vx {

ChannelState channelStateOf(const ChannelResponse &response)
{
    ChannelState channel = ChannelState::fromResponse(
        response.id, response.alias, response.description, response.category, response.languageCode,
        response.type, response.avatarRefId, response.subscribersCount, response.admin,
        response.postsCount);
    if (response.createDate > 0)
        channel.createDate = QDateTime::fromMSecsSinceEpoch(response.createDate);
    return channel;
}

QList<ChannelState> channelStatesOf(const QList<ChannelResponse> &responses)
{
    QList<ChannelState> channels;
    channels.reserve(responses.size());
    for (const ChannelResponse &response : responses)
        channels.append(channelStateOf(response));
    return channels;
}

PostState postStateOf(const PostResponse &response)
{
    return PostState::fromResponse(response.id, response.channelId, response.header,
                                   response.content, response.createDate, response.media,
                                   response.metadata, response.viewsCount, response.likesCount,
                                   response.dislikesCount);
}

std::optional<QString> channelAvatarPath(const std::optional<QString> &avatarId)
{
    if (!avatarId || avatarId->isEmpty())
        return std::nullopt;
    const std::optional<QString> name = acceptedFileName(*avatarId + QStringLiteral(".jpg"));
    if (!name)
        return std::nullopt;
    return QDir(appContext()->systemPaths().avatarsPath).filePath(*name);
}

std::optional<ChannelRef> heldChannel(const ChannelListState &channels, const QString &id)
{
    for (const ChannelList *list : { &channels.subscriptions, &channels.my }) {
        if (const qsizetype i = indexOfChannel(*list, id); i >= 0)
            return list->at(i);
    }
    return channels.findById(id);
}

std::optional<PostRef> heldPost(const ChannelListState &channels, const QString &channelId,
                                const QString &postId)
{
    const PostList *posts = channels.postsOf(channelId);
    if (!posts)
        return std::nullopt;
    const auto found = std::find_if(posts->begin(), posts->end(),
                                    [&postId](const PostRef &post) { return post->id == postId; });
    if (found == posts->end())
        return std::nullopt;
    return *found;
}

void changeChannelsEntryUnread(AppStore &store, int delta)
{
    const QString id = QString::fromLatin1(ContactListState::kChannelMetaContact);
    const std::optional<ContactRef> entry = store.state().contactList.findById(id);
    if (!entry || delta == 0)
        return;
    const int count = std::max((*entry)->unreadCount, 0) + delta;
    store.dispatch(SetUnreadCountReducer({ .id = id, .count = std::max(count, 0) }));
}

FailureCallback loggedBy(const StateAccessor *action)
{
    return [action](std::exception_ptr error, const QStringList &stack) {
        action->logError(error, stack);
    };
}

} // namespace vx
