#pragma once

#include "mappers/json_mapper.h"
#include "model/app_enums.h"
#include "model/wire/config.h"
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

// App-wide values.
struct CommonState
{
    ConnectionStatus connectionStatus = ConnectionStatus::DISCONNECTED;
    bool isSuspended = false;
    QString audioId;
    QString audioPath;
    AudioPlayerStatus playerState = AudioPlayerStatus::STOPPED;
    // The built-in configuration until one is loaded; always with call settings.
    Shared<Config> remoteConfig { Config::defaults() };
    LayoutSettingsState layoutSettings;
    int forceRepaintsCounter = 0;
    bool isUpdateReady = false;
    bool dismissUpdates = false;
    QString globalSearchString;

    static CommonState initialState() { return {}; }

    bool operator==(const CommonState &other) const = default;
};

} // namespace vx
