#pragma once

#include "gateway_types.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx::gateway {

// Channels, their subscribers and posts, post reactions and views, and their avatars' ids (the
// bytes are GatewayModel's). Dates come from vx::Clock's wall clock, so a test moves them with
// FakeClock::setNow.
class ChannelsModel
{
public:
    // Channels per page of the catalogue (channel/page/{n}).
    static constexpr int kPageSize = 20;

    struct Channel
    {
        QString id;
        // Server id of the owner.
        QString admin;
        QString alias;
        std::optional<QString> description;
        std::optional<QString> category;
        std::optional<QString> languageCode;
        std::optional<QString> avatarRefId;
        qint64 createDate = 0;
        QStringList moderators;
        QString type = QStringLiteral("COMMON");
        QStringList subscribers;
        // Published posts, oldest first.
        QStringList posts;

        bool mayEdit(const QString &serverId) const
        {
            return serverId == admin || moderators.contains(serverId);
        }
    };

    struct Post
    {
        QString id;
        QString channelId;
        QString author;
        qint64 createDate = 0;
        std::optional<QString> header;
        QString content;
        // File id to its MediaFile description, in upload order.
        Json media = Json::object();
        Json metadata = Json::object();
        // Files still awaited by a post made for media; published once it reaches 0.
        int missingFiles = 0;
        QSet<QString> viewers;
        QSet<QString> likes;
        QSet<QString> dislikes;
    };

    // --- channels
    Channel &addChannel(Channel channel);
    Channel *channel(const QString &id);
    // Removes the channel with its posts; false when there was none.
    bool removeChannel(const QString &id);
    // Every channel, oldest first.
    QList<const Channel *> channels() const;

    // --- posts
    Post &addPost(Post post);
    Post *post(const QString &id);
    // Makes a post reserved for media visible: it joins its channel's posts.
    void publish(Post &post);
    bool removePost(const QString &id);
    // The channel's newest published post, or none.
    const Post *lastPost(const Channel &channel) const;

    // --- the JSON forms the endpoints answer
    Json channelJson(const Channel &channel) const;
    // {"channel", "lastPost" (when there is one)}.
    Json infoJson(const Channel &channel) const;
    Json postJson(const Post &post) const;

private:
    QHash<QString, Channel> _channels;
    QStringList _order;
    QHash<QString, Post> _posts;
};

} // namespace vx::gateway
