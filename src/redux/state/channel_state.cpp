/*
 * Builds channel and post states from stored rows or from response values, and finds and changes
 * channels and posts in the channel list state. That state spreads channels over an optional `all`
 * list and the lists `subscriptions`, `my` and `temporary`, and one channel may sit in several of
 * them. Lookups go through indexOfChannel and take the first match. unselectChannel returns a
 * changed copy, whereas replaceChannel and removeChannels alter the object itself, so a caller
 * that needs the old state must copy it first.
 */
#include "redux/state/channel_state.h"

#include "format/text_utils.h"
#include "model/contact_color.h"
#include "model/dto/channel_do.h"
#include "model/dto/post_do.h"

namespace vx {

// A linear search that gives the first match, or -1 when the id is not in the list.
qsizetype indexOfChannel(const ChannelList &list, const QString &id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i)->id == id)
            return i;
    }
    return -1;
}

// The unread count comes from the caller, as it is not taken from the row.
ChannelState ChannelState::fromModel(const ChannelDO &row, int unreadCount)
{
    ChannelState channel;
    channel.id = row.id;
    channel.alias = row.alias;
    channel.description = row.description;
    channel.category = row.category;
    channel.languageCode = row.languageCode;
    channel.type = row.type;
    // The colour is stored as decimal text. Text that is not a whole unsigned number, such as
    // "12x" or "-1", leaves the channel without a colour instead of giving it 0.
    if (row.color) {
        bool ok = false;
        const quint32 color = row.color->toUInt(&ok);
        if (ok)
            channel.color = color;
    }
    channel.avatarId = row.avatarId;
    channel.subscribersCount = row.subscribersCount;
    channel.admin = row.admin;
    channel.postsCount = row.postsCount;
    channel.unreadCount = unreadCount;
    channel.isDeleted = row.isDeleted;
    return channel;
}

ChannelState ChannelState::fromResponse(
    const QString &id, std::optional<QString> alias, std::optional<QString> description,
    std::optional<QString> category, std::optional<QString> languageCode,
    std::optional<ChannelType> type, std::optional<QString> avatarRefId,
    std::optional<qint64> subscribersCount, std::optional<QString> admin, qint64 postsCount)
{
    ChannelState channel;
    channel.id = id;
    channel.alias = std::move(alias);
    channel.description = std::move(description);
    channel.category = std::move(category);
    channel.languageCode = languageCode.value_or(QStringLiteral("en"));
    channel.type = type;
    // The colour is not among the response values, so one is picked here from the id. The unread
    // count is not set and keeps its default.
    channel.color = randomContactColor(id);
    channel.avatarId = std::move(avatarRefId);
    channel.subscribersCount = subscribersCount;
    channel.admin = std::move(admin);
    channel.postsCount = postsCount;
    channel.isDeleted = false;
    return channel;
}

QString ChannelState::collapsedAlias() const
{
    return getCollapsedAlias(alias.value_or(QString()));
}

PostState PostState::fromModel(const PostDO &row)
{
    PostState post;
    post.id = row.id;
    post.channelId = row.channelId;
    post.header = row.header;
    post.content = row.content;
    post.createDate = QDateTime::fromMSecsSinceEpoch(row.createDate);
    post.media = Shared<OrderedMap<MediaFile>>(row.decodedMedia());
    // A name that matches no enumerator falls back to PUBLISHED, and the local status below to
    // UNREAD. A row without the text keeps the default of the PostState.
    if (row.type)
        post.type = enumFromName<PostType>(QStringView(*row.type)).value_or(PostType::PUBLISHED);
    if (row.localStatus)
        post.localStatus
            = enumFromName<PostStatus>(QStringView(*row.localStatus)).value_or(PostStatus::UNREAD);
    post.viewsCount = row.viewsCount;
    post.likesCount = row.likesCount;
    post.dislikesCount = row.dislikesCount;
    // The stored text is tested before decoding, so a row without metadata gives a post without it
    // rather than one holding an empty value.
    if (row.metadata())
        post.metadata = Shared<Json>(row.decodedMetadata());
    return post;
}

PostState PostState::fromResponse(QString id, QString channelId, std::optional<QString> header,
                                  std::optional<QString> content, qint64 createDateMs,
                                  std::optional<OrderedMap<MediaFile>> media,
                                  std::optional<Json> metadata, std::optional<qint64> viewsCount,
                                  std::optional<qint64> likesCount,
                                  std::optional<qint64> dislikesCount)
{
    PostState post;
    post.id = std::move(id);
    post.channelId = std::move(channelId);
    post.header = std::move(header);
    post.content = std::move(content);
    post.createDate = QDateTime::fromMSecsSinceEpoch(createDateMs);
    post.media = Shared<OrderedMap<MediaFile>>(media.value_or(OrderedMap<MediaFile>()));
    if (metadata)
        post.metadata = Shared<Json>(std::move(*metadata));
    // A post from a response starts as published and unread, and absent counts become 0.
    post.type = PostType::PUBLISHED;
    post.localStatus = PostStatus::UNREAD;
    post.viewsCount = viewsCount.value_or(0);
    post.likesCount = likesCount.value_or(0);
    post.dislikesCount = dislikesCount.value_or(0);
    return post;
}

ChannelListState ChannelListState::unselectChannel() const
{
    ChannelListState next = *this;
    next.selectedChannel.reset();
    return next;
}

// The lists are joined without removing duplicates, so a channel that is in `all` and in
// `subscriptions` appears twice. The order is the one findById searches in.
ChannelList ChannelListState::allChannels() const
{
    ChannelList channels;
    if (all)
        channels += *all;
    channels += subscriptions;
    channels += my;
    channels += temporary;
    return channels;
}

std::optional<ChannelRef> ChannelListState::findById(const QString &id) const
{
    // An absent `all` becomes a null pointer and is skipped. A channel held by several lists is
    // returned from the earliest one here.
    for (const ChannelList *list : { all ? &*all : nullptr, &subscriptions, &my, &temporary }) {
        if (!list)
            continue;
        if (const qsizetype i = indexOfChannel(*list, id); i >= 0)
            return list->at(i);
    }
    return std::nullopt;
}

bool ChannelListState::isSubscribed(const QString &id) const
{
    return indexOfChannel(subscriptions, id) >= 0;
}

bool ChannelListState::isMine(const QString &id) const
{
    return indexOfChannel(my, id) >= 0;
}

void ChannelListState::replaceChannel(const ChannelRef &channel)
{
    // The channel is replaced in each of these lists that holds it, so they do not show different
    // versions. It is not added to a list that lacks it.
    for (ChannelList *list : { all ? &*all : nullptr, &subscriptions, &my }) {
        if (!list)
            continue;
        if (const qsizetype i = indexOfChannel(*list, channel->id); i >= 0)
            list->replace(i, channel);
    }
}

void ChannelListState::removeChannels(const QStringList &ids)
{
    auto listed = [&ids](const ChannelRef &channel) {
        return ids.contains(channel->id);
    };
    // Only these two lists lose the channels; an entry in `all` stays and can still be found by
    // findById.
    subscriptions.removeIf(listed);
    my.removeIf(listed);
}

// Null means that there is no entry for the channel, which differs from an entry with an empty
// list. The pointer leads into `posts` and must not be kept across changes to it.
const PostList *ChannelListState::postsOf(const QString &channelId) const
{
    for (const auto &[id, list] : posts) {
        if (id == channelId)
            return &list;
    }
    return nullptr;
}

// Changes made through this pointer go straight into this object's `posts`.
PostList *ChannelListState::postsOf(const QString &channelId)
{
    for (auto &[id, list] : posts) {
        if (id == channelId)
            return &list;
    }
    return nullptr;
}

} // namespace vx
