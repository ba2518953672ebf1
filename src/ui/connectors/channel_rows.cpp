/*
 * Turns channel and post states into flat rows of ready texts, colours and file paths, and hands
 * their fields to QML by role. The of() functions format the values and look for the cached files
 * once, when a row is made, so data() only picks a field. A file that reaches the cache later
 * therefore shows after the row is made again. A new role needs an entry in the enum, in
 * roleNames() and in data(), and QML binds to the names exactly as spelled here.
 */
#include "ui/connectors/channel_rows.h"

#include "actions/channels/channel_values.h"
#include "actions/media/abstract_load_media_content_action.h"
#include "actions/media/post_media_content_action.h"
#include "format/date_utils.h"
#include "format/text_utils.h"

#include <QFileInfo>

namespace vx {

ChannelRow ChannelRow::of(const ChannelState &channel, std::optional<QColor> aliasColor)
{
    ChannelRow row;
    row.id = channel.id;
    row.alias = channel.alias.value_or(QString());
    row.description = channel.description.value_or(QString());
    row.initials = channel.collapsedAlias();
    // The number is read as 0xAARRGGBB, so the fallback is opaque, with red 0x5b, green 0x8e and
    // blue 0xdc. fromRgba() keeps the alpha byte, which the QColor constructor for a plain number
    // would ignore.
    row.color = QColor::fromRgba(channel.color.value_or(0xff5b8edcu));
    row.aliasColor = aliasColor.value_or(QColor());
    // A path can be known before its file is there, so both are tested.
    if (const auto path = channelAvatarPath(channel.avatarId); path && QFileInfo::exists(*path))
        row.avatarPath = *path;
    row.isDraft = channel.type == ChannelType::DRAFT;
    row.subscribers = numberToSeparatedString(channel.subscribersCount.value_or(0));
    row.posts = numberToSeparatedString(channel.postsCount);
    row.unread = channel.unreadCount;
    return row;
}

QHash<int, QByteArray> ChannelRowTraits::roleNames()
{
    return { { IdRole, "channelId" },
             { AliasRole, "alias" },
             { DescriptionRole, "description" },
             { InitialsRole, "initials" },
             { ColorRole, "channelColor" },
             { AliasColorRole, "aliasColor" },
             { AvatarPathRole, "avatarPath" },
             { IsDraftRole, "isDraft" },
             { SubscribersRole, "subscribers" },
             { PostsRole, "posts" },
             { UnreadRole, "unread" } };
}

// A role outside the enum, such as Qt::DisplayRole, gives an invalid QVariant, which QML sees as
// undefined.
QVariant ChannelRowTraits::data(const ChannelRow &row, int role)
{
    switch (role) {
    case IdRole:
        return row.id;
    case AliasRole:
        return row.alias;
    case DescriptionRole:
        return row.description;
    case InitialsRole:
        return row.initials;
    case ColorRole:
        return row.color;
    case AliasColorRole:
        return row.aliasColor;
    case AvatarPathRole:
        return row.avatarPath;
    case IsDraftRole:
        return row.isDraft;
    case SubscribersRole:
        return row.subscribers;
    case PostsRole:
        return row.posts;
    case UnreadRole:
        return row.unread;
    default:
        return {};
    }
}

PostRow PostRow::of(const PostState &post)
{
    PostRow row;
    row.id = post.id;
    row.header = post.header.value_or(QString());
    row.content = post.content.value_or(QString());
    row.date = messagesDateFormat(post.createDate);
    row.liked = post.localStatus == PostStatus::LIKED;
    row.likes = post.likesCount;
    row.views = post.viewsCount;
    Json files = Json::array();
    // `media` and `files` grow together, so an index means the same file in both. A picture, a
    // file of another type and a video give two entries in each; an uncached picture still takes
    // its place.
    for (const MediaFile &file : getPostMedia(post)) {
        if (file.mediaType != MediaType::IMAGE && file.mediaType != MediaType::VIDEO)
            continue;
        const auto path = mediaCachePath(file, false, false);
        row.media << (path && QFileInfo::exists(*path) ? *path : QString());
        files.push_back(json::write(file));
    }
    // The wrapping object is made only for a filled list, so that a test for an empty text is
    // enough to find a post without a collage.
    if (!files.empty())
        row.mediaMetadata = QString::fromStdString(Json { { "mediaFiles", files } }.dump());
    return row;
}

// The row's `media` has no role: through the roles a delegate gets the files from the metadata
// alone.
QHash<int, QByteArray> PostRowTraits::roleNames()
{
    return { { IdRole, "postId" },       { HeaderRole, "header" },
             { ContentRole, "content" }, { DateRole, "date" },
             { LikedRole, "liked" },     { LikesRole, "likes" },
             { ViewsRole, "views" },     { MediaMetadataRole, "mediaMetadata" } };
}

QVariant PostRowTraits::data(const PostRow &row, int role)
{
    switch (role) {
    case IdRole:
        return row.id;
    case HeaderRole:
        return row.header;
    case ContentRole:
        return row.content;
    case DateRole:
        return row.date;
    case LikedRole:
        return row.liked;
    case LikesRole:
        return row.likes;
    case ViewsRole:
        return row.views;
    case MediaMetadataRole:
        return row.mediaMetadata;
    default:
        return {};
    }
}

} // namespace vx
