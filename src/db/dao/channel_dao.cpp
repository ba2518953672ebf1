/*
 * Reads the whole channels table into typed rows and rewrites many channels with a single batch.
 * Both run as guarded jobs, so a failure is logged and the caller gets an empty list or a normally
 * completed task.
 */
#include "db/dao/channel_dao.h"

namespace vx {

ChannelDAO::ChannelDAO(std::shared_ptr<DBProvider> provider)
    : BaseDAO(QStringLiteral("id"), QStringLiteral("channels"), std::move(provider))
{
}

QCoro::Task<std::vector<ChannelDO>> ChannelDAO::getList() const
{
    // The rows are converted inside the job, so one unreadable row is logged as "getList" and
    // makes the entire list empty.
    return guarded<std::vector<ChannelDO>>(QStringLiteral("getList"),
                                           [table = _context.table](Database &db) {
                                               return fromMaps(
                                                   db.query(sql::select(table, {}, {}, {})));
                                           },
                                           {});
}

QCoro::Task<> ChannelDAO::updateChannels(std::vector<ChannelDO> channels) const
{
    std::vector<std::pair<QString, ColumnMap>> rows;
    rows.reserve(channels.size());
    for (const ChannelDO &channel : channels) {
        rows.emplace_back(channel.id, channel.toMap());
    }
    return guardedVoid(QStringLiteral("updateChannels"),
                       [table = _context.table, rows = std::move(rows)](Database &db) {
                           std::vector<SqlStatement> statements;
                           for (const auto &[id, map] : rows) {
                               // A plain UPDATE adds no rows: a channel whose id is not in the
                               // table is passed over.
                               statements.push_back(
                                   sql::update(table, QStringLiteral("id"), id, map));
                           }
                           db.batch(statements);
                       });
}

} // namespace vx
