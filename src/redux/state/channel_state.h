#pragma once

#include "mappers/json_mapper.h"
#include "mappers/ordered_map.h"
#include "model/model_enums.h"
#include "model/wire/messages.h"
#include "model/wire_enums.h"
#include "redux/state/shared.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

class ChannelDO;
class PostDO;

// One channel as the screens see it. Lookups go by `id`.
struct ChannelState
{
    QString id;
    std::optional<QString> alias;
    std::optional<QString> description;
    std::optional<QString> category;
    std::optional<QString> languageCode;
    std::optional<ChannelType> type;
    // ARGB.
    std::optional<quint32> color;
    std::optional<QString> avatarId;
    std::optional<QByteArray> avatar;
    std::optional<qint64> subscribersCount;
    std::optional<QString> admin;
    qint64 postsCount = 0;
    int unreadCount = 0;
    std::optional<bool> isDeleted;
    // When the channel was made; known from the service's answers only (the table keeps none).
    std::optional<QDateTime> createDate;

    static ChannelState fromModel(const ChannelDO &row, int unreadCount = 0);
    // From a channel as the service gives it; "en" without a language code, the colour seeded
    // with the id.
    static ChannelState
    fromResponse(const QString &id, std::optional<QString> alias,
                 std::optional<QString> description, std::optional<QString> category,
                 std::optional<QString> languageCode, std::optional<ChannelType> type,
                 std::optional<QString> avatarRefId, std::optional<qint64> subscribersCount,
                 std::optional<QString> admin, qint64 postsCount);

    QString collapsedAlias() const;

    bool operator==(const ChannelState &other) const = default;
};

using ChannelRef = Shared<ChannelState>;
using ChannelList = QList<ChannelRef>;

// One post of a channel. Lookups go by `id`.
struct PostState
{
    QString id;
    QString channelId;
    std::optional<QString> header;
    std::optional<QString> content;
    QDateTime createDate;
    Shared<OrderedMap<MediaFile>> media;
    PostType type = PostType::PUBLISHED;
    PostStatus localStatus = PostStatus::UNREAD;
    qint64 viewsCount = 0;
    qint64 likesCount = 0;
    qint64 dislikesCount = 0;
    std::optional<Shared<Json>> metadata;

    // Type and status names that match no value read as PUBLISHED and UNREAD.
    static PostState fromModel(const PostDO &row);
    // From a post as the service gives it: PUBLISHED, UNREAD, missing counts 0, missing media
    // an empty map.
    static PostState fromResponse(QString id, QString channelId, std::optional<QString> header,
                                  std::optional<QString> content, qint64 createDateMs,
                                  std::optional<OrderedMap<MediaFile>> media,
                                  std::optional<Json> metadata, std::optional<qint64> viewsCount,
                                  std::optional<qint64> likesCount,
                                  std::optional<qint64> dislikesCount);

    bool operator==(const PostState &other) const = default;
};

using PostRef = Shared<PostState>;
using PostList = QList<PostRef>;

// The channels slice.
struct ChannelListState
{
    // The catalogue pages loaded so far; none until the first page.
    std::optional<ChannelList> all;
    ChannelList subscriptions;
    ChannelList my;
    ChannelList temporary;
    std::optional<ChannelRef> selectedChannel;
    // Channel id -> its loaded posts in feed order, in insertion order of the channels.
    QList<std::pair<QString, PostList>> posts;
    QSet<QString> likesCache;
    QSet<QString> dislikesCache;
    int channelsPageSize = 0;

    static ChannelListState initialState() { return {}; }

    ChannelListState unselectChannel() const;
    // all (when present), subscriptions, my and temporary, in this order.
    ChannelList allChannels() const;
    bool isEmpty() const { return allChannels().isEmpty(); }
    bool isNotEmpty() const { return !isEmpty(); }
    std::optional<ChannelRef> findById(const QString &id) const;
    bool isSubscribed(const QString &id) const;
    bool isMine(const QString &id) const;
    // In all, subscriptions and my where present; temporary and the selected channel stay.
    void replaceChannel(const ChannelRef &channel);
    // From subscriptions and my only.
    void removeChannels(const QStringList &ids);

    const PostList *postsOf(const QString &channelId) const;
    PostList *postsOf(const QString &channelId);

    bool operator==(const ChannelListState &other) const = default;
};

// The index of the channel with that id, or -1.
qsizetype indexOfChannel(const ChannelList &list, const QString &id);

} // namespace vx
