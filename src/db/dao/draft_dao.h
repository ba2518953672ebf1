#pragma once

#include "db/crud_repository.h"
#include "model/dto/draft_do.h"

#include <vector>

namespace vx {

// The table "draft" of the temp database: one unsent text per chat.
class DraftDAO : public BaseTempDAO<DraftDO>
{
public:
    explicit DraftDAO(std::shared_ptr<DBProvider> provider = registeredDbProvider());

    QCoro::Task<std::vector<DraftDO>> getList() const;
};

} // namespace vx
