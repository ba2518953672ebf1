#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace vx {

// The route argument of "/createBackup".
struct BackupCreatorParams
{
    std::optional<QString> title;
    // A schedule period; none: a one-off backup with an expiry.
    std::optional<QString> period;
    std::function<void()> onComplete;
};

// The device ids of the audio devices dialog.
struct AudioDeviceChoice
{
    QString primary;
    std::optional<QString> secondary;
};

// What the settings hooks ask of the window shell and the screens: the theme switcher, the
// platform's launch at log-in and notifications, the dialogs and the backup screen. The
// interface layer implements it.
class SettingsShell
{
public:
    virtual ~SettingsShell() = default;

    // The theme in use: 2 × colour position + 1 for dark.
    virtual int themeIndex() const = 0;
    virtual void setThemeIndex(int index) = 0;
    virtual bool systemIsDark() const = 0;

    virtual void initToastNotifications(bool enabled) = 0;
    virtual void resetTrayMenu() = 0;
    // The interface's language changed: the screens draw their texts again.
    virtual void textsChanged() { }
    virtual QCoro::Task<> setLaunchOnStartup(bool enabled) = 0;

    virtual void showBlackList() = 0;
    virtual void showDeleteLocally() = 0;
    virtual void showStickersManager() = 0;
    // The dialog loads the backup's date and deletes the backup through its own connector.
    virtual void showDeleteBackupConfirmation() = 0;
    virtual void showAudioDevices(std::function<void(AudioDeviceChoice)> onOutput,
                                  std::function<void(AudioDeviceChoice)> onInput)
        = 0;
    // Pushes "/createBackup" on the right-panel navigator.
    virtual void openBackupCreator(BackupCreatorParams params) = 0;
};

} // namespace vx
