#include "db/dao/server_message_dao.h"

#include "utils/clock.h"

namespace vx {

namespace {

constexpr qint64 kMaxAgeMs = 2'592'000LL * 1000;

} // namespace

ServerMessageDAO::ServerMessageDAO(std::shared_ptr<DBProvider> provider)
    : BaseTempDAO(QStringLiteral("id"), QStringLiteral("messages_buffer"), std::move(provider))
{
}

QCoro::Task<std::vector<ServerMessageDO>> ServerMessageDAO::getList() const
{
    return guarded<std::vector<ServerMessageDO>>(
        QStringLiteral("getList"),
        [context = _context](Database &db) {
            std::vector<ServerMessageDO> result;
            for (const ColumnMap &row :
                 db.query(sql::select(context.table, {}, {}, QStringLiteral("createDate ASC")))) {
                try {
                    result.push_back(ServerMessageDO::fromMap(row));
                } catch (const std::exception &) {
                    // Only the id goes into the log: the content is a message.
                    context.logger->e(QStringLiteral("Skipping unreadable buffered message id=%1")
                                          .arg(row.value(u"id").textForm()),
                                      LogError(std::current_exception()));
                }
            }
            return result;
        },
        {});
}

QCoro::Task<qint64> ServerMessageDAO::deleteIncompletableMessages() const
{
    return unguarded<qint64>([before = Clock::instance().nowMs() - kMaxAgeMs](Database &db) {
        return db.execute(
            // A row not applied yet may be the only copy left (its receipt may have reached
            // the service before the program stopped): only applied ones go.
            { QStringLiteral(
                  "DELETE FROM messages_buffer WHERE createDate < ? AND isProcessed = 1"),
              { before } });
    });
}

} // namespace vx
