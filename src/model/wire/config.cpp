/*
 * Supplies the client configuration: the JSON mapping of each struct, the default values and the
 * object forms used for calls. Defaults come from constants in the mappings and from the current
 * DeploymentConfig, which provides the fallback TURN server and the channel link base. The toMap
 * methods go through the mapper; PCConfiguration alone adds to the result, so its map can name a
 * server that the struct does not hold.
 */
#include "model/wire/config.h"

#include "mappers/json_field_table.h"
#include "system/deployment_config.h"

#include <algorithm>

namespace vx {

namespace {

// Shared by the PCConstraints mapping and defaultOptional, so that constraints read without the
// key and constraints made in code agree on [{"DtlsSrtpKeyAgreement": true}].
Json defaultOptionalJson()
{
    return Json::array({ Json::object({ { "DtlsSrtpKeyAgreement", true } }) });
}

// Handed to the mapping as a function, since this default is looked up in the current deployment
// and is not a constant.
Json channelLinkBaseJson()
{
    return json::write(Config::defaultChannelsWebViewUrl());
}

} // namespace

Json VideoConstraints::toMap() const
{
    return json::write(*this);
}

Json TurnServer::toMap() const
{
    return json::write(*this);
}

TurnServer TurnServer::fallback()
{
    const DeploymentConfig &deployment = DeploymentConfig::current();
    // Filled by position: username and credential are both QString members, so swapping them would
    // still compile.
    return TurnServer { { deployment.turnUrl },
                        deployment.turnUsername,
                        deployment.turnCredential };
}

Json PCConfiguration::toMap() const
{
    Json map = json::write(*this);
    // Relayed candidates need a TURN server: without a usable one of its own (none listed, an
    // empty list, only STUN or empty addresses) the fallback server is added.
    const auto isTurn = [](const QString &url) {
        // Case-sensitive match on the start of the address: "turns:host" counts, "stun:host" does
        // not.
        return url.startsWith(QLatin1String("turn:")) || url.startsWith(QLatin1String("turns:"));
    };
    // One TURN address in any server is enough. No list and an empty list both give false.
    const bool usable = iceServers
        && std::any_of(iceServers->begin(), iceServers->end(), [&](const TurnServer &server) {
                            return std::any_of(server.urls.begin(), server.urls.end(), isTurn);
                        });
    if (!usable) {
        // Servers already listed are kept and the fallback goes last, so a single STUN server
        // yields two entries. With no list the mapping leaves the key out, and the fallback
        // becomes the only entry. The struct itself stays unchanged.
        Json servers = map.contains("iceServers") && map["iceServers"].is_array()
            ? map["iceServers"]
            : Json::array();
        servers.push_back(TurnServer::fallback().toMap());
        map["iceServers"] = std::move(servers);
    }
    return map;
}

QList<Json> PCConstraints::defaultOptional()
{
    return json::read<QList<Json>>(defaultOptionalJson());
}

Json PCConstraints::toMap() const
{
    return json::write(*this);
}

QString Config::defaultChannelsWebViewUrl()
{
    return DeploymentConfig::current().channelLinkBase.toString();
}

Config Config::defaults()
{
    Config config;
    config.rtc = Rtc {};
    return config;
}

Config Config::withDefaultRtc() const
{
    Config copy = *this;
    // All or nothing: call settings that are present are kept as they are, not merged with the
    // defaults.
    if (!copy.rtc) {
        copy.rtc = Rtc {};
    }
    return copy;
}

// The constants here and in the mappings below repeat the member initializers of the header, such
// as 640 by 480. Change both together, or a struct read without a key would differ from one made
// in code.
VX_JSON_MAPPING(VideoConstraints, json::field("width", &VideoConstraints::width).withDefault(640),
                json::field("height", &VideoConstraints::height).withDefault(480),
                json::field("frameRate", &VideoConstraints::frameRate).withDefault(25),
                json::field("facingMode", &VideoConstraints::facingMode).withDefault("user"))

VX_JSON_MAPPING(TurnServer, json::field("urls", &TurnServer::urls),
                json::field("username", &TurnServer::username),
                json::field("credential", &TurnServer::credential))

VX_JSON_MAPPING(
    PCConfiguration, json::field("iceServers", &PCConfiguration::iceServers).omitWhenNull(),
    json::field("sdpSemantics", &PCConfiguration::sdpSemantics).withDefault("unified-plan"),
    json::field("bundlePolicy", &PCConfiguration::bundlePolicy).withDefault("balanced"),
    json::field("iceTransportPolicy", &PCConfiguration::iceTransportPolicy).withDefault("relay"),
    json::field("rtcpMuxPolicy", &PCConfiguration::rtcpMuxPolicy).withDefault("require"))

VX_JSON_MAPPING(
    PCConstraints, json::field("mandatory", &PCConstraints::mandatory).withDefault(Json::object()),
    json::field("optional", &PCConstraints::optional).withDefault(defaultOptionalJson()))

VX_JSON_MAPPING(
    Rtc, json::field("videoConstraints", &Rtc::videoConstraints),
    json::field("pcConfiguration", &Rtc::pcConfiguration),
    json::field("pcConstraints", &Rtc::pcConstraints),
    json::field("callMembersLimit", &Rtc::callMembersLimit).withDefault(4),
    json::field("advancedCallMembersLimit", &Rtc::advancedCallMembersLimit).withDefault(10),
    json::field("allowExternalLink", &Rtc::allowExternalLink).withDefault(false),
    json::derived("getCallMembersLimit", &Rtc::getCallMembersLimit),
    json::derived("isExternalLinkAvailable", &Rtc::isExternalLinkAvailable))

VX_JSON_MAPPING(TurnServerLegacy, json::field("url", &TurnServerLegacy::url),
                json::field("user", &TurnServerLegacy::user),
                json::field("password", &TurnServerLegacy::password))

VX_JSON_MAPPING(IceServers, json::field("stun", &IceServers::stun).withDefault(Json::array()),
                json::field("turn", &IceServers::turn).withDefault(Json::array()))

VX_JSON_MAPPING(Config, json::field("rtc", &Config::rtc),
                json::field("iceServers", &Config::iceServers),
                json::field("fileSizeLimitMb", &Config::fileSizeLimitMb).withDefault(50),
                json::field("channelsWebViewUrl", &Config::channelsWebViewUrl)
                    .withDefaultFrom(&channelLinkBaseJson),
                json::field("intentUsers", &Config::intentUsers).withDefault(Json::array()))

} // namespace vx
