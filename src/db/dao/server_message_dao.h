#pragma once

#include "db/crud_repository.h"
#include "model/dto/server_message_do.h"

#include <vector>

namespace vx {

// The table "messages_buffer" of the temp database: received server messages waiting to be
// confirmed and processed.
class ServerMessageDAO : public BaseTempDAO<ServerMessageDO>
{
public:
    explicit ServerMessageDAO(std::shared_ptr<DBProvider> provider = registeredDbProvider());

    // Every buffered message, oldest first. A row that cannot be read is logged and skipped, so
    // one bad row does not hide the rest of the buffer.
    QCoro::Task<std::vector<ServerMessageDO>> getList() const;
    // Deletes applied messages created more than 30 days ago whose receipt never went; a row
    // not applied yet stays, as the service may no longer hold it. Gives how many. Failures
    // reach the caller.
    QCoro::Task<qint64> deleteIncompletableMessages() const;
};

} // namespace vx
