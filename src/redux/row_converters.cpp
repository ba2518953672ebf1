/*
 * Turns contact, channel and post states into the rows that are stored, writing enums and colours
 * as text and filling some absent values with defaults. The conversions only read the state; a
 * channel's unread count is not carried into its row.
 */
#include "redux/row_converters.h"

#include "model/contact_color.h"
#include "utils/exception.h"

namespace vx::rows {

ContactDO fromContactState(const ContactState &contact)
{
    // Both checks come before the row is built, because type and colour are dereferenced below
    // without a further test.
    if (!contact.type)
        throw ArgumentError(QStringLiteral("contact state without type"));
    if (!contact.color)
        throw ArgumentError(QStringLiteral("contact state without colour"));
    ContactDO row;
    row.serverId = contact.serverId;
    row.personalId = contact.personalId;
    row.alias = contact.alias;
    row.avatar = contact.avatar;
    row.lastActivityTime = contact.lastActivityTime;
    row.lastVisitTime = contact.lastVisitTime;
    row.type = enumText(*contact.type);
    row.color = contactColorText(*contact.color);
    if (contact.options) {
        // A copy, so that erasing "draft" leaves the contact's own options intact. Erasing by key
        // makes sense for an object only; other JSON goes into the row as it is.
        Json options = **contact.options;
        if (options.is_object())
            options.erase("draft");
        row.setOptions(options);
    }
    if (contact.info)
        row.setInfo(**contact.info);
    return row;
}

ChannelDO fromState(const ChannelState &channel)
{
    ChannelDO row;
    row.id = channel.id;
    row.alias = channel.alias.value_or(QString());
    row.description = channel.description;
    row.category = channel.category;
    // The same default language as in ChannelState::fromResponse.
    row.languageCode = channel.languageCode.value_or(QStringLiteral("en"));
    row.type = channel.type;
    if (channel.color)
        row.color = contactColorText(*channel.color);
    row.avatarId = channel.avatarId;
    row.subscribersCount = channel.subscribersCount;
    row.admin = channel.admin;
    row.postsCount = channel.postsCount;
    row.isDeleted = channel.isDeleted.value_or(false);
    return row;
}

PostDO fromState(const PostState &post)
{
    PostDO row;
    row.id = post.id;
    row.channelId = post.channelId;
    row.header = post.header;
    row.content = post.content.value_or(QString());
    row.createDate = post.createDate.toMSecsSinceEpoch();
    row.type = enumText(post.type);
    row.localStatus = enumText(post.localStatus);
    row.viewsCount = post.viewsCount;
    row.likesCount = post.likesCount;
    row.dislikesCount = post.dislikesCount;
    row.setMedia(*post.media);
    // Absent metadata is passed on as an explicit none, which PostState::fromModel reads back as
    // no metadata.
    if (post.metadata)
        row.setMetadata(**post.metadata);
    else
        row.setMetadata(std::optional<QString>());
    return row;
}

} // namespace vx::rows
