#pragma once

#include "actions/lock/preferences.h"

#include <QSettings>

namespace vx {

// The preferences store: an INI file in the user's configuration directory
// ("<package>/preferences.conf").
class AppPreferences : public Preferences
{
public:
    explicit AppPreferences(const QString &packageName);
    // Where the store of that package is kept (the user's configuration directory now).
    static QString filePath(const QString &packageName);

    std::optional<QVariant> value(const QString &key) const override;
    void remove(const QString &key) override;
    void setValue(const QString &key, const QVariant &value) override;

private:
    QSettings _settings;
};

} // namespace vx
