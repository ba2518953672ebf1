#include "app/stand_ins.h"

#include "app/launch_at_login.h"
#include "app/settings_screens.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "services/notifications_bridge.h"
#include "services/services.h"
#include "services/theme_switcher.h"
#include "system/common_log.h"
#include "ui/connectors/audio_devices.h"
#include "ui/connectors/lists_connectors.h"
#include "ui/connectors/sticker_connectors.h"

#include <QGuiApplication>
#include <QPalette>

namespace vx {

namespace {

void note(const QString &text)
{
    logCommon(LogLevel::info, text);
}

template<typename Interface, typename Implementation>
void bindUnlessBound(ServiceRegistry &registry, const QString &name)
{
    if (!registry.isRegistered<Interface>())
        registry.registerSingleton<Interface>(std::make_shared<Implementation>(), name);
}

} // namespace

int LoggingSettingsShell::themeIndex() const
{
    const auto themes = optionalService<ThemeSwitcher>();
    return themes ? themes->themeIndex() : 0;
}

void LoggingSettingsShell::setThemeIndex(int index)
{
    if (const auto themes = optionalService<ThemeSwitcher>())
        themes->setThemeIndex(index);
}

bool LoggingSettingsShell::systemIsDark() const
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void LoggingSettingsShell::initToastNotifications(bool enabled)
{
    if (const auto bridge = optionalService<NotificationsBridge>())
        bridge->initToastNotifications(enabled);
}

void LoggingSettingsShell::resetTrayMenu()
{
    if (const auto bridge = optionalService<NotificationsBridge>())
        bridge->resetTrayMenu();
}

QCoro::Task<> LoggingSettingsShell::setLaunchOnStartup(bool enabled)
{
    const LaunchAtLogin launch = programLaunchAtLogin();
    if (!(enabled ? launch.enable() : launch.disable()))
        logCommon(LogLevel::error, QStringLiteral("Launch at log-in could not be changed"));
    co_return;
}

void LoggingSettingsShell::showBlackList()
{
    openBlackList(ServiceRegistry::instance().isReady<AppStore>()
                      ? ServiceRegistry::instance().get<AppStore>().get()
                      : nullptr);
}

void LoggingSettingsShell::showDeleteLocally()
{
    note(QStringLiteral("No local deletion dialog yet"));
}

void LoggingSettingsShell::showStickersManager()
{
    openStickersManager(optionalService<AppStore>().get());
}

void LoggingSettingsShell::showDeleteBackupConfirmation()
{
    note(QStringLiteral("No backup deletion dialog yet"));
}

void LoggingSettingsShell::showAudioDevices(std::function<void(AudioDeviceChoice)> onOutput,
                                            std::function<void(AudioDeviceChoice)> onInput)
{
    showAudioDevicesDialog(std::move(onOutput), std::move(onInput));
}

void LoggingSettingsShell::openBackupCreator(BackupCreatorParams)
{
    note(QStringLiteral("No backup screen yet"));
}

void LoggingLifecycleDuties::checkIsUpdateReady() { }

void LoggingLifecycleDuties::unfocusInputs() { }

void LoggingLifecycleDuties::focusComposer() { }

void WindowDesktopStartup::initDesktopSpecific()
{
    const auto store = optionalService<AppStore>();
    const bool tray = !store
        || store->state().settings.getValue<bool>(QStringLiteral("showTrayIcon")).value_or(true);
    if (const auto bridge = optionalService<NotificationsBridge>())
        bridge->initSysTray(tray);
    // The window's size, place and maximised state were restored once at start (restoreWindow):
    // setting the stored ones again when the main view opens would undo what the user did to the
    // window meanwhile, on the lock screen.
}

void registerStandIns()
{
    auto &registry = ServiceRegistry::instance();
    bindUnlessBound<SettingsShell, WindowSettingsShell>(registry, QStringLiteral("SettingsShell"));
    bindUnlessBound<LocalDataTeardown, AppLocalDataTeardown>(registry,
                                                             QStringLiteral("LocalDataTeardown"));
    bindUnlessBound<LifecycleDuties, LoggingLifecycleDuties>(registry,
                                                             QStringLiteral("LifecycleDuties"));
}

} // namespace vx
