#pragma once

#include <QString>

namespace vx {

// A version-1 (time-based) UUID in its usual text form. The node id is random (multicast bit
// set), never the MAC address; ids made in one process are unique and ordered by time.
QString uuidV1();

} // namespace vx
