#pragma once

#include "db/crud_repository.h"
#include "model/dto/post_do.h"
#include "model/model_enums.h"

#include <QHash>
#include <QSet>

#include <optional>
#include <vector>

namespace vx {

// The table "posts" of the main database.
class PostDAO : public BaseDAO<PostDO>
{
public:
    explicit PostDAO(std::shared_ptr<DBProvider> provider = registeredDbProvider());

    QCoro::Task<std::optional<PostDO>> findById(QString id) const;
    // The channel's posts, newest first.
    QCoro::Task<std::vector<PostDO>> getPostsForChannel(QString channelId) const;
    // The channel's posts whose text may hold a link, newest first. Failures reach the caller.
    QCoro::Task<std::vector<PostDO>> getPostsWithLinks(QString channelId) const;
    // Ids of the posts with this local status.
    QCoro::Task<QSet<QString>> getReactions(PostStatus status) const;
    // Channel id -> number of UNREAD posts; channels without any are absent.
    QCoro::Task<QHash<QString, qint64>> getUnreadCounts() const;
    // UNREAD posts of the channel become READ; gives how many.
    QCoro::Task<qint64> markAllAsRead(QString channelId) const;
    QCoro::Task<qint64> deleteAllByChannel(QString channelId) const;
};

} // namespace vx
