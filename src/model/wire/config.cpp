#include "model/wire/config.h"

#include "mappers/json_field_table.h"
#include "system/deployment_config.h"

namespace vx {

namespace {

Json defaultOptionalJson()
{
    return Json::array({ Json::object({ { "DtlsSrtpKeyAgreement", true } }) });
}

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
    return TurnServer { { deployment.turnUrl },
                        deployment.turnUsername,
                        deployment.turnCredential };
}

Json PCConfiguration::toMap() const
{
    Json map = json::write(*this);
    if (!map.contains("iceServers")) {
        map["iceServers"] = Json::array({ TurnServer::fallback().toMap() });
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
    if (!copy.rtc) {
        copy.rtc = Rtc {};
    }
    return copy;
}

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
