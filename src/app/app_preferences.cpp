#include "app/app_preferences.h"

#include <QStandardPaths>

namespace vx {

QString AppPreferences::filePath(const QString &packageName)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1Char('/') + packageName + QStringLiteral("/preferences.conf");
}

AppPreferences::AppPreferences(const QString &packageName)
    : _settings(filePath(packageName), QSettings::IniFormat)
{
}

std::optional<QVariant> AppPreferences::value(const QString &key) const
{
    if (!_settings.contains(key))
        return std::nullopt;
    return _settings.value(key);
}

void AppPreferences::remove(const QString &key)
{
    _settings.remove(key);
    _settings.sync();
}

void AppPreferences::setValue(const QString &key, const QVariant &value)
{
    _settings.setValue(key, value);
    _settings.sync();
}

} // namespace vx
