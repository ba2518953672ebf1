#pragma once

#include <QString>

namespace vx {

// The id of this installation's device, as sent to the service. On Linux it is derived from the
// machine id with a keyed hash, so the machine id itself never leaves the machine; when no machine
// id can be read, an id is generated once and kept in `dataDir`.
QString readDeviceId(const QString &dataDir,
                     const QString &machineIdPath = QStringLiteral("/etc/machine-id"));

} // namespace vx
