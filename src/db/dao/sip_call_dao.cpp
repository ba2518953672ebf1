/*
 * Loads the call table in one guarded job, sorted from the latest date down; the job holds its own
 * copy of the table name and never touches the DAO.
 */
#include "db/dao/sip_call_dao.h"

namespace vx {

SipCallDAO::SipCallDAO(std::shared_ptr<DBProvider> provider)
    : BaseDAO(QStringLiteral("id"), QStringLiteral("sipcalls"), std::move(provider))
{
}

QCoro::Task<std::vector<SipCallDO>> SipCallDAO::getList() const
{
    return guarded<std::vector<SipCallDO>>(
        QStringLiteral("getList"),
        [table = _context.table](Database &db) {
            return fromMaps(db.query(sql::select(table, {}, {}, QStringLiteral("date DESC"))));
        },
        {});
}

} // namespace vx
