/*
 * Reads and changes the rows of the posts table, mostly for one channel at a time. Whether a post
 * has been read is kept in localStatus as enum text: getUnreadCounts counts the UNREAD rows, and
 * markAllAsRead turns them to READ, which removes the channel from the next count. The calls
 * through guarded pass zero or an empty container as fallback; getPostsWithLinks goes through
 * unguarded and has none.
 */
#include "db/dao/post_dao.h"

namespace vx {

namespace {

const QString kPostsTable = QStringLiteral("posts");

} // namespace

PostDAO::PostDAO(std::shared_ptr<DBProvider> provider)
    : BaseDAO(QStringLiteral("id"), kPostsTable, std::move(provider))
{
}

QCoro::Task<std::optional<PostDO>> PostDAO::findById(QString id) const
{
    return findRowById(std::move(id));
}

QCoro::Task<std::vector<PostDO>> PostDAO::getPostsForChannel(QString channelId) const
{
    return guarded<std::vector<PostDO>>(
        QStringLiteral("getList"),
        [channelId = std::move(channelId)](Database &db) {
            ColumnMap conditions;
            conditions.set(QStringLiteral("channelId"), channelId);
            return fromMaps(db.query(
                sql::select(kPostsTable, {}, conditions, QStringLiteral("createDate DESC"))));
        },
        {});
}

QCoro::Task<std::vector<PostDO>> PostDAO::getPostsWithLinks(QString channelId) const
{
    return unguarded<std::vector<PostDO>>([channelId = std::move(channelId)](Database &db) {
        // The patterns match anywhere in the content, so a post with a lone @ is returned too; the
        // rows are candidates for links.
        return fromMaps(db.query(
            { QStringLiteral("SELECT * FROM posts WHERE channelId = ? AND (content LIKE ? OR "
                             "content LIKE ? OR content LIKE ?) ORDER BY createDate DESC"),
              { channelId, QStringLiteral("%http%"), QStringLiteral("%www%"),
                QStringLiteral("%@%") } }));
    });
}

QCoro::Task<QSet<QString>> PostDAO::getReactions(PostStatus status) const
{
    return guarded<QSet<QString>>(
        QStringLiteral("getReactions"),
        [status](Database &db) {
            // These are ids of posts, from all channels, whose localStatus equals the given
            // status; no other column is looked at.
            QSet<QString> ids;
            for (const ColumnMap &row :
                 db.query({ QStringLiteral("SELECT id FROM posts WHERE localStatus = ?"),
                            { enumText(status) } })) {
                ids.insert(row.value(u"id").textForm());
            }
            return ids;
        },
        {});
}

QCoro::Task<QHash<QString, qint64>> PostDAO::getUnreadCounts() const
{
    return guarded<QHash<QString, qint64>>(
        QStringLiteral("getUnreadCounts"),
        [](Database &db) {
            QHash<QString, qint64> counts;
            // UNREAD is written out here, while markAllAsRead binds the text of the enum; the two
            // must stay equal. A channel with no unread post forms no group and is absent from the
            // result.
            for (const ColumnMap &row :
                 db.query({ QStringLiteral("SELECT channelId, COUNT(*) as count FROM posts WHERE "
                                           "localStatus = 'UNREAD' GROUP BY channelId"),
                            {} })) {
                counts.insert(row.value(u"channelId").textForm(), row.value(u"count").integer());
            }
            return counts;
        },
        {});
}

QCoro::Task<qint64> PostDAO::markAllAsRead(QString channelId) const
{
    return guarded<qint64>(
        QStringLiteral("markAllAsRead"),
        [channelId = std::move(channelId)](Database &db) {
            // The values follow the placeholders: new status, channel, old status. Testing the old
            // status leaves posts in any other state alone and makes the result the number of
            // posts really changed, so a second call in a row gives 0.
            return db.execute(
                { QStringLiteral("UPDATE posts SET localStatus = ? WHERE "
                                 "channelId = ? AND localStatus = ?"),
                  { enumText(PostStatus::READ), channelId, enumText(PostStatus::UNREAD) } });
        },
        0);
}

QCoro::Task<qint64> PostDAO::deleteAllByChannel(QString channelId) const
{
    return guarded<qint64>(
        QStringLiteral("deleteAllByChannel"),
        [channelId = std::move(channelId)](Database &db) {
            // Posts go whatever their localStatus; the result is the number of rows deleted, 0 for
            // a channel without posts.
            return db.execute(
                { QStringLiteral("DELETE FROM posts WHERE channelId = ?"), { channelId } });
        },
        0);
}

} // namespace vx
