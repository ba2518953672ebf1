#pragma once

#include "mappers/json_mapper.h"
#include "model/app_enums.h"
#include "redux/state/shared.h"

#include <QString>

#include <optional>

namespace vx {

// The window layout: "navPanelWidth", "windowHeight", "windowWidth", each a number or missing.
struct LayoutSettingsState
{
    Json data = Json::object();

    std::optional<double> navPanelWidth() const { return number("navPanelWidth"); }
    std::optional<double> windowHeight() const { return number("windowHeight"); }
    std::optional<double> windowWidth() const { return number("windowWidth"); }
    // A new map of the three keys, each given value taking the place of the stored one.
    LayoutSettingsState copy(std::optional<double> navPanelWidth,
                             std::optional<double> windowHeight,
                             std::optional<double> windowWidth) const;

    bool operator==(const LayoutSettingsState &other) const = default;

private:
    std::optional<double> number(const char *key) const;
};

// The remote client configuration as its JSON object. The typed configuration of the server API
// takes its place once it is there; until then the keys are read where needed.
Json defaultRemoteConfig();
// The built-in call settings, used when a fetched configuration has none.
Json defaultRtcConfig();

// App-wide values.
struct CommonState
{
    ConnectionStatus connectionStatus = ConnectionStatus::DISCONNECTED;
    bool isSuspended = false;
    QString audioId;
    QString audioPath;
    AudioPlayerStatus playerState = AudioPlayerStatus::STOPPED;
    Shared<Json> remoteConfig { defaultRemoteConfig() };
    LayoutSettingsState layoutSettings;
    int forceRepaintsCounter = 0;
    bool isUpdateReady = false;
    bool dismissUpdates = false;
    QString globalSearchString;

    static CommonState initialState() { return {}; }
    std::optional<QString> channelsWebViewUrl() const;

    bool operator==(const CommonState &other) const = default;
};

} // namespace vx
