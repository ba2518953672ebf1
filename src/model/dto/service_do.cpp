/*
 * Maps a key-value document to and from its two columns; the data text passes through without
 * being parsed.
 */
#include "model/dto/service_do.h"

#include "model/row_mapper.h"

namespace vx {

namespace {

const auto &serviceColumns()
{
    // Built once; reading and writing share these column names.
    static const auto table = row::table<ServiceDO>("ServiceDO", row::column("id", &ServiceDO::id),
                                                    row::column("data", &ServiceDO::data));
    return table;
}

} // namespace

ServiceDO ServiceDO::fromMap(const ColumnMap &map)
{
    return serviceColumns().read(map);
}

ColumnMap ServiceDO::toMap() const
{
    return serviceColumns().write(*this);
}

} // namespace vx
