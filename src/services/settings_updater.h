#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace vx {

// Changes one user setting the way the settings screen does: the key's own pre-step first
// (which may ask the user and leave the value unstored), then the stored row and the state.
class SettingsUpdater
{
public:
    virtual ~SettingsUpdater() = default;
    virtual void updateSetting(const QString &key, const nlohmann::ordered_json &value) = 0;
};

} // namespace vx
