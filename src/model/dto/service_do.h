#pragma once

#include "model/abstract_model.h"

#include <QString>

namespace vx {

// One named document of the key-value store (table "service"): "user", "settings", "layout",
// "config", ...
class ServiceDO : public AbstractModel
{
public:
    ServiceDO() = default;
    ServiceDO(QString id, QString data)
        : id(std::move(id))
        , data(std::move(data))
    {
    }

    // Both columns are required text.
    static ServiceDO fromMap(const ColumnMap &map);
    ColumnMap toMap() const override;
    QString getId() const override { return id; }

    QString id;
    // The document's JSON text.
    QString data;
};

} // namespace vx
