/*
 * Builds the list of ICE servers as key and value maps. Addresses passed in are used alone; the
 * deployment's own STUN and TURN servers serve only when none were given.
 */
#include "context/ice_servers.h"

#include "system/deployment_config.h"

namespace vx {

QList<IceServerMap> retrieveIceServers(const std::optional<IceServers> &iceServers)
{
    QList<IceServerMap> servers;
    // What counts is whether the value is present, not whether it has entries: with both lists
    // empty the result is empty too, without the deployment's servers.
    if (iceServers) {
        for (const QString &address : iceServers->stun)
            servers.append({ { QStringLiteral("url"), address } });
        for (const TurnServerLegacy &turn : iceServers->turn) {
            servers.append({ { QStringLiteral("url"), turn.url },
                             { QStringLiteral("username"), turn.user },
                             { QStringLiteral("credential"), turn.password } });
        }
        return servers;
    }
    const DeploymentConfig &deployment = DeploymentConfig::current();
    servers.append({ { QStringLiteral("url"),
                       deployment.iceServerUrl(QStringLiteral("stun"), deployment.iceStunPort) } });
    servers.append({ { QStringLiteral("url"),
                       deployment.iceServerUrl(QStringLiteral("turn"), deployment.iceTurnPort) },
                     { QStringLiteral("username"), deployment.iceUsername },
                     { QStringLiteral("credential"), deployment.iceCredential } });
    return servers;
}

} // namespace vx
