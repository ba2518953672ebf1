/*
 * Builds a row's default JSON text from the subclass's own toMap().
 */
#include "model/abstract_model.h"

namespace vx {

QString AbstractModel::toString() const
{
    return json::text(toJson(toMap()));
}

} // namespace vx
