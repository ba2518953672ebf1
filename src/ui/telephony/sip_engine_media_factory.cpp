/*
 * Builds the media session of one call by turning the ICE servers into the JSON configuration that
 * the engine session takes. Each call gets its own engine.
 */
#include "ui/telephony/sip_engine_media_factory.h"

#include "context/ice_servers.h"
#include "rtc/gst/gst_media_engine.h"
#include "sip/sip_engine_media.h"

namespace vx {

std::unique_ptr<sip::SipMediaSession> makeEngineMediaSession(const std::optional<IceServers> &ice)
{
    const GstMediaOptions options = GstMediaOptions::fromEnvironment();
    // Null tells the caller that no media can be made; the dial screen then reports the booked
    // call as ended.
    if (!GstMediaEngine::ensureInitialized())
        return nullptr;
    Json servers = Json::array();
    for (const auto &server : retrieveIceServers(ice)) {
        Json entry = { { "urls", server.value(QStringLiteral("url")).toStdString() } };
        // A server without a user name, as is usual for STUN, gets neither key.
        if (server.contains(QStringLiteral("username"))) {
            entry["username"] = server.value(QStringLiteral("username")).toStdString();
            entry["credential"] = server.value(QStringLiteral("credential")).toStdString();
        }
        servers.push_back(entry);
    }
    Json configuration = { { "iceServers", servers } };
    return std::make_unique<sip::EngineMediaSession>(std::make_shared<GstMediaEngine>(options),
                                                     configuration);
}

} // namespace vx
