/*
 * Reads and writes a chat's unsent text as a two-column row, with one column table, built on first
 * use, serving both directions.
 */
#include "model/dto/draft_do.h"

#include "model/row_mapper.h"

namespace vx {

namespace {

const auto &draftColumns()
{
    static const auto table
        = row::table<DraftDO>("DraftDO", row::column("serverId", &DraftDO::serverId),
                              row::column("text", &DraftDO::text));
    return table;
}

} // namespace

DraftDO DraftDO::fromMap(const ColumnMap &map)
{
    return draftColumns().read(map);
}

ColumnMap DraftDO::toMap() const
{
    return draftColumns().write(*this);
}

} // namespace vx
