#pragma once

#include "redux/state/settings_state.h"
#include "redux/state/user_state.h"
#include "services/settings_updater.h"
#include "ui/connectors/connector.h"

#include <QVariant>

#include <memory>

namespace vx {

// What the settings list, the media viewer and the smiles bar show of the state.
struct SettingsViewModel
{
    SettingsState settings;
    UserState user;

    bool operator==(const SettingsViewModel &other) const = default;
};

SettingsViewModel buildSettingsViewModel(const AppState &state);

// A setting's value for QML: booleans, numbers and texts as themselves, anything else as null.
QVariant settingToVariant(const nlohmann::ordered_json &value);
// The reverse, for the values a screen hands back; none for a kind a setting never holds.
std::optional<nlohmann::ordered_json> variantToSetting(const QVariant &value);

// The settings callback of the program's screens: dispatches UpdateSettingsAction with the key
// and value while the store lives.
std::shared_ptr<SettingsUpdater> dispatchingSettingsUpdater(AppStore *store);

// The connector of the screens that show and change user settings.
class SettingsConnector : public VX_CONNECTOR(SettingsViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(QString alias READ alias NOTIFY viewModelChanged)
public:
    SettingsConnector(AppStore *store, std::shared_ptr<SettingsUpdater> updater,
                      QObject *parent = nullptr);

    QString alias() const { return viewModel().user.alias; }
    // The value of a setting as the view model holds it (null when unset).
    Q_INVOKABLE QVariant value(const QString &key) const;
    // Changes a setting through the updater; a value of no setting kind is refused (false).
    Q_INVOKABLE bool change(const QString &key, const QVariant &value);

protected:
    SettingsViewModel factory(const AppState &state) const override
    {
        return buildSettingsViewModel(state);
    }

private:
    std::shared_ptr<SettingsUpdater> _updater;
};

} // namespace vx
