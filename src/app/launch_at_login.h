#pragma once

#include <QString>

namespace vx {

// Starting the program when the user logs in, as an XDG autostart entry
// ("$XDG_CONFIG_HOME/autostart/<package>.desktop", by default under ~/.config).
class LaunchAtLogin
{
public:
    // Setting up enables nothing.
    LaunchAtLogin(QString appName, QString packageName, QString executablePath);

    // Writes the entry (replacing an older one, so a moved executable is found); false when it
    // could not be written.
    bool enable() const;
    // Removes the entry; true when there is none afterwards.
    bool disable() const;
    bool isEnabled() const;

    QString entryPath() const;

private:
    QString _appName;
    QString _packageName;
    QString _executablePath;
};

// The program's own entry: its name and the running executable's resolved path.
LaunchAtLogin programLaunchAtLogin();

} // namespace vx
