#pragma once

#include "redux/state/channel_state.h"
#include "ui/connectors/keyed_list_model.h"

#include <QColor>
#include <QStringList>

#include <optional>

namespace vx {

// One channel tile as the lists show it.
struct ChannelRow
{
    QString id;
    QString alias;
    QString description;
    QString initials;
    QColor color;
    // Invalid: the tile's own title colour.
    QColor aliasColor;
    QString avatarPath;
    bool isDraft = false;
    // With thousands groups.
    QString subscribers;
    QString posts;
    int unread = 0;

    bool operator==(const ChannelRow &) const = default;

    // `avatarPath` is the cached avatar file when it exists, else empty.
    static ChannelRow of(const ChannelState &channel, std::optional<QColor> aliasColor);
};

struct ChannelRowTraits
{
    enum Roles {
        IdRole = Qt::UserRole + 1,
        AliasRole,
        DescriptionRole,
        InitialsRole,
        ColorRole,
        AliasColorRole,
        AvatarPathRole,
        IsDraftRole,
        SubscribersRole,
        PostsRole,
        UnreadRole,
    };
    static QString key(const ChannelRow &row) { return row.id; }
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const ChannelRow &row, int role);
    static QList<int> changedRoles(const ChannelRow &before, const ChannelRow &after)
    {
        return rolesThatDiffer<ChannelRowTraits>(before, after);
    }
};
using ChannelRowsModel = KeyedListModel<ChannelRow, ChannelRowTraits>;

// One post as the feed shows it.
struct PostRow
{
    QString id;
    QString header;
    QString content;
    QString date;
    bool liked = false;
    qint64 likes = 0;
    qint64 views = 0;
    // The thumbnails of the post's pictures and videos in the media order; a file not yet in
    // the cache is an empty text, and the feed loads the post's media while one is.
    QStringList media;
    // The post's media files as a media message's metadata ({"mediaFiles": [...]}): the collage
    // is drawn from it; empty when the post has none.
    QString mediaMetadata;

    bool operator==(const PostRow &) const = default;

    static PostRow of(const PostState &post);
};

struct PostRowTraits
{
    enum Roles {
        IdRole = Qt::UserRole + 1,
        HeaderRole,
        ContentRole,
        DateRole,
        LikedRole,
        LikesRole,
        ViewsRole,
        MediaMetadataRole,
    };
    static QString key(const PostRow &row) { return row.id; }
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const PostRow &row, int role);
    static QList<int> changedRoles(const PostRow &before, const PostRow &after)
    {
        return rolesThatDiffer<PostRowTraits>(before, after);
    }
};
using PostRowsModel = KeyedListModel<PostRow, PostRowTraits>;

} // namespace vx
