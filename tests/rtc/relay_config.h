#pragma once

#include "gateway_service_model.h"
#include "turn_relay.h"

namespace vx::test {

// The service's client configuration with calls relayed only through `relay`; the test gateway's
// media server relays through the same TURN server.
inline Json relayOnlyConfig(const TurnRelay &relay)
{
    Json config = gateway::ServiceModel::defaultConfig();
    Json &pc = config["rtc"]["pcConfiguration"];
    pc["iceServers"] = Json::array({ Json { { "urls", Json::array({ relay.url().toStdString() }) },
                                            { "username", TurnRelay::kUser },
                                            { "credential", TurnRelay::kPassword } } });
    pc["iceTransportPolicy"] = "relay";
    return config;
}

} // namespace vx::test
