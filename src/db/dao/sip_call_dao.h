#pragma once

#include "db/crud_repository.h"
#include "model/dto/sip_call_do.h"

#include <vector>

namespace vx {

// The table "sipcalls" of the main database: the telephone call history.
class SipCallDAO : public BaseDAO<SipCallDO>
{
public:
    explicit SipCallDAO(std::shared_ptr<DBProvider> provider = registeredDbProvider());

    // Every call, newest first.
    QCoro::Task<std::vector<SipCallDO>> getList() const;
};

} // namespace vx
