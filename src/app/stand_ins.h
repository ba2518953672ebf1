#pragma once

#include "actions/lifecycle/lifecycle_observer.h"
#include "actions/settings/settings_shell.h"
#include "actions/startup/startup_hooks.h"

#include <QPointer>

#include <functional>

class QWindow;

namespace vx {

// What the screens and the window shell will implement, until they exist:
// each logs what it was asked and shows nothing.

// Passes the theme to the window's theme switcher, the notifications and the tray menu to the
// notifications bridge, and sets launch at log-in; opens the black list, the sticker manager and
// the audio devices dialog (the window's shell, settings_screens.h, shows the settings' own
// dialogs and the backup screen).
class LoggingSettingsShell : public SettingsShell
{
public:
    int themeIndex() const override;
    void setThemeIndex(int index) override;
    bool systemIsDark() const override;
    void initToastNotifications(bool enabled) override;
    void resetTrayMenu() override;
    QCoro::Task<> setLaunchOnStartup(bool enabled) override;
    void showBlackList() override;
    void showDeleteLocally() override;
    void showStickersManager() override;
    void showDeleteBackupConfirmation() override;
    void showAudioDevices(std::function<void(AudioDeviceChoice)> onOutput,
                          std::function<void(AudioDeviceChoice)> onInput) override;
    void openBackupCreator(BackupCreatorParams params) override;
};

// No update check; the focus of the composer and the search field belongs to their screens.
class LoggingLifecycleDuties : public LifecycleDuties
{
public:
    void checkIsUpdateReady() override;
    void unfocusInputs() override;
    void focusComposer() override;
};

// The tray icon by "showTrayIcon"; the window's geometry was restored at start.
class WindowDesktopStartup : public DesktopStartup
{
public:
    void initDesktopSpecific() override;
};

// Registers each of the above whose interface nothing has bound yet.
void registerStandIns();

} // namespace vx
