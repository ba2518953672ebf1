/*
 * Keeps channels and posts in hashes keyed by id, and a separate list of ids that remembers the
 * order in which channels were added. addPost stores a post, but it joins its channel's `posts`
 * only through publish: at once when no files are awaited, otherwise when a caller publishes it
 * later. The JSON forms take the last post and the post count from that list, so an unpublished
 * post does not show in them. Returned pointers and references lead into the hashes and must not
 * be kept across a later insertion or removal.
 */
#include "gateway_channels_model.h"

#include "utils/uuid.h"

namespace vx::gateway {

namespace {

Json optionalText(const std::optional<QString> &text)
{
    // An absent text becomes JSON null, while a present but empty one stays "".
    return text ? Json(text->toStdString()) : Json();
}

} // namespace

ChannelsModel::Channel &ChannelsModel::addChannel(Channel channel)
{
    if (channel.id.isEmpty())
        channel.id = uuidV1();
    // Must run before the insert below. Adding a known id again replaces the channel but keeps its
    // old place in the order.
    if (!_channels.contains(channel.id))
        _order.append(channel.id);
    // Copied out first, because the channel holding the id is moved from in the next call.
    const QString id = channel.id;
    return *_channels.insert(id, std::move(channel));
}

ChannelsModel::Channel *ChannelsModel::channel(const QString &id)
{
    auto it = _channels.find(id);
    return it == _channels.end() ? nullptr : &*it;
}

bool ChannelsModel::removeChannel(const QString &id)
{
    if (!_channels.remove(id))
        return false;
    _order.removeAll(id);
    // Matches by channelId rather than by the channel's own list, so posts still waiting for files
    // go too.
    _posts.removeIf([&](const auto &entry) { return entry.value().channelId == id; });
    return true;
}

QList<const ChannelsModel::Channel *> ChannelsModel::channels() const
{
    QList<const Channel *> all;
    all.reserve(_order.size());
    // The lookup is not checked: addChannel and removeChannel keep `_order` and `_channels` in
    // step.
    for (const QString &id : _order)
        all.append(&*_channels.constFind(id));
    return all;
}

ChannelsModel::Post &ChannelsModel::addPost(Post post)
{
    if (post.id.isEmpty())
        post.id = uuidV1();
    const QString id = post.id;
    Post &added = *_posts.insert(id, std::move(post));
    if (added.missingFiles == 0)
        publish(added);
    return added;
}

ChannelsModel::Post *ChannelsModel::post(const QString &id)
{
    auto it = _posts.find(id);
    return it == _posts.end() ? nullptr : &*it;
}

void ChannelsModel::publish(Post &post)
{
    Channel *owner = channel(post.channelId);
    // Publishing twice adds the id once, and a post whose channel is unknown stays unlisted.
    if (owner && !owner->posts.contains(post.id))
        owner->posts.append(post.id);
}

bool ChannelsModel::removePost(const QString &id)
{
    auto it = _posts.find(id);
    if (it == _posts.end())
        return false;
    // Comes before the erase, which would invalidate `it`.
    if (Channel *owner = channel(it->channelId))
        owner->posts.removeAll(id);
    _posts.erase(it);
    return true;
}

const ChannelsModel::Post *ChannelsModel::lastPost(const Channel &channel) const
{
    if (channel.posts.isEmpty())
        return nullptr;
    // Newest means published last, whatever the createDate: a post held back for its files
    // overtakes one made after it.
    auto it = _posts.constFind(channel.posts.last());
    return it == _posts.constEnd() ? nullptr : &*it;
}

Json ChannelsModel::channelJson(const Channel &channel) const
{
    Json moderators = Json::array();
    for (const QString &moderator : channel.moderators)
        moderators.push_back(moderator.toStdString());
    return Json { { "id", channel.id.toStdString() },
                  { "admin", channel.admin.toStdString() },
                  { "alias", channel.alias.toStdString() },
                  { "description", optionalText(channel.description) },
                  { "category", optionalText(channel.category) },
                  { "languageCode", optionalText(channel.languageCode) },
                  { "avatarRefId", optionalText(channel.avatarRefId) },
                  { "createDate", channel.createDate },
                  { "moderators", std::move(moderators) },
                  { "type", channel.type.toStdString() },
                  { "lastPostId",
                    channel.posts.isEmpty() ? Json() : Json(channel.posts.last().toStdString()) },
                  { "subscribersCount", channel.subscribers.size() },
                  { "postsCount", channel.posts.size() } };
}

Json ChannelsModel::infoJson(const Channel &channel) const
{
    Json info = { { "channel", channelJson(channel) } };
    if (const Post *last = lastPost(channel))
        info["lastPost"] = postJson(*last);
    return info;
}

Json ChannelsModel::postJson(const Post &post) const
{
    return Json { { "id", post.id.toStdString() },
                  { "createDate", post.createDate },
                  { "channelId", post.channelId.toStdString() },
                  { "header", optionalText(post.header) },
                  { "content", post.content.toStdString() },
                  { "media", post.media },
                  { "viewsCount", post.viewers.size() },
                  { "likesCount", post.likes.size() },
                  { "dislikesCount", post.dislikes.size() },
                  { "metadata", post.metadata } };
}

} // namespace vx::gateway
