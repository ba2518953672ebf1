/*
 * Connects the draft repository to its table, keyed by serverId, and reads every draft in one
 * database job, in no set order; guarded gets an empty list as its fallback.
 */
#include "db/dao/draft_dao.h"

namespace vx {

DraftDAO::DraftDAO(std::shared_ptr<DBProvider> provider)
    : BaseTempDAO(QStringLiteral("serverId"), QStringLiteral("draft"), std::move(provider))
{
}

QCoro::Task<std::vector<DraftDO>> DraftDAO::getList() const
{
    // The table name is copied into the job.
    return guarded<std::vector<DraftDO>>(QStringLiteral("getList"),
                                         [table = _context.table](Database &db) {
                                             return fromMaps(
                                                 db.query(sql::select(table, {}, {}, {})));
                                         },
                                         {});
}

} // namespace vx
