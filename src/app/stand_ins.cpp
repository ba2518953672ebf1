#include "app/stand_ins.h"

#include "app/launch_at_login.h"
#include "app/window_restore.h"
#include "db/dao/service_dao.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "services/services.h"
#include "services/theme_switcher.h"
#include "system/common_log.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWindow>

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

QCoro::Task<> reinitWindowSize(QPointer<QWindow> window)
{
    std::optional<Json> layout;
    try {
        layout = co_await ServiceDAO().retrieveEntityMapById(QStringLiteral("layout"));
    } catch (const std::exception &e) {
        logCommon(LogLevel::error,
                  QStringLiteral("The service row \"layout\" is unreadable: ")
                      + QString::fromUtf8(e.what()));
    }
    if (!window)
        co_return;
    const QSizeF size = getLayoutWinSize(layout);
    window->resize(size.toSize());
    const bool maximized = layout && layout->value("windowMaximized", false) == true;
    if (maximized) {
        if (window->visibility() == QWindow::Maximized)
            window->showNormal();
        window->showMaximized();
    } else {
        window->showNormal();
    }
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

void LoggingSettingsShell::initToastNotifications(bool) { }

void LoggingSettingsShell::resetTrayMenu() { }

QCoro::Task<> LoggingSettingsShell::setLaunchOnStartup(bool enabled)
{
    const LaunchAtLogin launch = programLaunchAtLogin();
    if (!(enabled ? launch.enable() : launch.disable()))
        logCommon(LogLevel::error, QStringLiteral("Launch at log-in could not be changed"));
    co_return;
}

void LoggingSettingsShell::showBlackList()
{
    note(QStringLiteral("No black list screen yet"));
}

void LoggingSettingsShell::showDeleteLocally()
{
    note(QStringLiteral("No local deletion dialog yet"));
}

void LoggingSettingsShell::showStickersManager()
{
    note(QStringLiteral("No sticker manager yet"));
}

void LoggingSettingsShell::showDeleteBackupConfirmation(std::optional<QDateTime>,
                                                        std::function<void(std::function<void()>)>,
                                                        std::function<void()>)
{
    note(QStringLiteral("No backup deletion dialog yet"));
}

void LoggingSettingsShell::showAudioDevices(std::function<void(AudioDeviceChoice)>,
                                            std::function<void(AudioDeviceChoice)>)
{
    note(QStringLiteral("No audio devices dialog yet"));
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
    if (tray)
        note(QStringLiteral("No tray icon yet"));
    reinitWindowSize(_window ? QPointer<QWindow>(_window()) : QPointer<QWindow>());
}

void registerStandIns()
{
    auto &registry = ServiceRegistry::instance();
    bindUnlessBound<SettingsShell, LoggingSettingsShell>(registry, QStringLiteral("SettingsShell"));
    bindUnlessBound<LifecycleDuties, LoggingLifecycleDuties>(registry,
                                                             QStringLiteral("LifecycleDuties"));
}

} // namespace vx
