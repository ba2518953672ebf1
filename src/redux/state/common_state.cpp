#include "redux/state/common_state.h"

namespace vx {

std::optional<double> LayoutSettingsState::number(const char *key) const
{
    const auto found = data.find(key);
    if (found == data.end() || !found->is_number())
        return std::nullopt;
    return found->get<double>();
}

LayoutSettingsState LayoutSettingsState::copy(std::optional<double> navPanel,
                                              std::optional<double> height,
                                              std::optional<double> width) const
{
    auto pick = [](std::optional<double> given, std::optional<double> stored) {
        const auto value = given ? given : stored;
        return value ? Json(*value) : Json();
    };
    LayoutSettingsState next;
    next.data["navPanelWidth"] = pick(navPanel, navPanelWidth());
    next.data["windowHeight"] = pick(height, windowHeight());
    next.data["windowWidth"] = pick(width, windowWidth());
    return next;
}

Json defaultRtcConfig()
{
    return Json {
        { "videoConstraints",
          { { "width", 640 }, { "height", 480 }, { "frameRate", 25 }, { "facingMode", "user" } } },
        { "pcConfiguration",
          { { "sdpSemantics", "unified-plan" },
            { "bundlePolicy", "balanced" },
            { "iceTransportPolicy", "relay" },
            { "rtcpMuxPolicy", "require" } } },
        { "pcConstraints",
          { { "mandatory", Json::object() },
            { "optional", Json::array({ Json { { "DtlsSrtpKeyAgreement", true } } }) } } },
        { "advancedCallMembersLimit", 10 },
    };
}

Json defaultRemoteConfig()
{
    return Json {
        { "rtc", defaultRtcConfig() },
        { "fileSizeLimitMb", 50 },
        { "intentUsers", Json::array() },
    };
}

std::optional<QString> CommonState::channelsWebViewUrl() const
{
    const auto found = remoteConfig->find("channelsWebViewUrl");
    if (found == remoteConfig->end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace vx
