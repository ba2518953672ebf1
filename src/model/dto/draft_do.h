#pragma once

#include "model/abstract_model.h"

#include <QString>

namespace vx {

// The unsent text of one chat (table "draft" of the temporary database).
class DraftDO : public AbstractModel
{
public:
    DraftDO() = default;
    DraftDO(QString serverId, QString text)
        : serverId(std::move(serverId))
        , text(std::move(text))
    {
    }

    // Both columns are required text.
    static DraftDO fromMap(const ColumnMap &map);
    ColumnMap toMap() const override;
    // The chat's server id, so an update by id finds the chat's row.
    QString getId() const override { return serverId; }

    QString serverId;
    QString text;
};

} // namespace vx
