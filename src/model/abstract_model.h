#pragma once

#include "model/column_map.h"

#include <QString>

namespace vx {

// What every row object offers the database layer.
class AbstractModel
{
public:
    virtual ~AbstractModel() = default;

    // The row as column name -> value; the keys are the table's column names.
    virtual ColumnMap toMap() const = 0;
    // The value of the row's key column.
    virtual QString getId() const = 0;
    // The JSON mapper's indented text of toMap().
    virtual QString toString() const;

protected:
    AbstractModel() = default;
    AbstractModel(const AbstractModel &) = default;
    AbstractModel(AbstractModel &&) = default;
    AbstractModel &operator=(const AbstractModel &) = default;
    AbstractModel &operator=(AbstractModel &&) = default;
};

} // namespace vx
