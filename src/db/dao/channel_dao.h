#pragma once

#include "db/crud_repository.h"
#include "model/dto/channel_do.h"

#include <vector>

namespace vx {

// The table "channels" of the main database.
class ChannelDAO : public BaseDAO<ChannelDO>
{
public:
    explicit ChannelDAO(std::shared_ptr<DBProvider> provider = registeredDbProvider());

    QCoro::Task<std::vector<ChannelDO>> getList() const;
    // Rewrites every listed channel's row, in one transaction.
    QCoro::Task<> updateChannels(std::vector<ChannelDO> channels) const;
};

} // namespace vx
