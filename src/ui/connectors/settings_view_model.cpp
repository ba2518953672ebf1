/*
 * Carries user settings between the store's JSON values and the QVariants that QML works with.
 * Reading goes from the view model through settingToVariant(). Writing goes through
 * variantToSetting() to the updater, whose implementation here turns it into an action for the
 * store. The connector does not touch its own view model when it writes.
 */
#include "ui/connectors/settings_view_model.h"

#include "actions/settings/settings_actions.h"

#include <QPointer>

#include <cmath>

namespace vx {

namespace {

class DispatchingSettingsUpdater : public SettingsUpdater
{
public:
    explicit DispatchingSettingsUpdater(AppStore *store)
        : _store(store)
    {
    }
    void updateSetting(const QString &key, const nlohmann::ordered_json &value) override
    {
        if (_store)
            _store->dispatch(UpdateSettingsAction({ .key = key, .value = value }));
    }

private:
    // Turns null when the store is destroyed, since shared owners may keep the updater for longer.
    QPointer<AppStore> _store;
};

} // namespace

std::shared_ptr<SettingsUpdater> dispatchingSettingsUpdater(AppStore *store)
{
    return std::make_shared<DispatchingSettingsUpdater>(store);
}

SettingsViewModel buildSettingsViewModel(const AppState &state)
{
    return { state.settings, state.user };
}

QVariant settingToVariant(const nlohmann::ordered_json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // Must come before is_number(), which also holds for integers and would turn 5 into 5.0.
    if (value.is_number_integer())
        return QVariant::fromValue(value.get<qint64>());
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return {};
}

std::optional<nlohmann::ordered_json> variantToSetting(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return nlohmann::ordered_json(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return nlohmann::ordered_json(value.toLongLong());
    case QMetaType::Double: {
        // QML hands whole numbers over as doubles; a whole number stays an integer setting.
        const double number = value.toDouble();
        // Infinity equals its own floor, hence the isfinite() test. Below 9e15, which is under
        // 2^53, the cast is exact: 3.0 is stored as 3, while 2.5 and 1e16 stay doubles.
        if (std::isfinite(number) && number == std::floor(number) && std::abs(number) < 9e15)
            return nlohmann::ordered_json(qint64(number));
        if (!std::isfinite(number))
            return std::nullopt;
        return nlohmann::ordered_json(number);
    }
    case QMetaType::QString:
        return nlohmann::ordered_json(value.toString().toStdString());
    default:
        return std::nullopt;
    }
}

SettingsConnector::SettingsConnector(AppStore *store, std::shared_ptr<SettingsUpdater> updater,
                                     QObject *parent)
    : Connector(store, parent)
    , _updater(std::move(updater))
{
    // Called from this body because virtual calls reach this class's factory() only once the base
    // is constructed.
    connectToStore();
}

QVariant SettingsConnector::value(const QString &key) const
{
    const SettingsItemState *item = viewModel().settings.item(key);
    return item ? settingToVariant(item->value) : QVariant();
}

// True means the value was handed to the updater, not that the store has taken it over.
bool SettingsConnector::change(const QString &key, const QVariant &value)
{
    const std::optional<nlohmann::ordered_json> json = variantToSetting(value);
    if (!json || !_updater)
        return false;
    _updater->updateSetting(key, *json);
    return true;
}

} // namespace vx
