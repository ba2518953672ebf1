#pragma once

#include "model/wire/config.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace vx {

// One ICE server for the telephony user agent: "url", and for TURN "username" and "credential".
using IceServerMap = QMap<QString, QString>;

// The ICE servers of the configuration, STUN addresses first, then the TURN entries, each in
// order; without an entry, the deployment's built-in STUN and TURN servers.
QList<IceServerMap> retrieveIceServers(const std::optional<IceServers> &iceServers);

} // namespace vx
