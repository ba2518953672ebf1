#include "ui/connectors/window_controls.h"

#include <QWindow>

namespace vx {

CloseOutcome closeOutcome(const SettingsState &settings, bool trayAvailable)
{
    const bool minimize
        = settings.getValue<bool>(QStringLiteral("minimizeOnClosing"), false).value_or(false);
    return minimize && trayAvailable ? CloseOutcome::hide : CloseOutcome::quit;
}

WindowControls::WindowControls(AppStore *store, std::shared_ptr<SettingsUpdater> updater,
                               ThemeSwitcher *themes, std::function<bool()> trayAvailable,
                               QObject *parent)
    : QObject(parent)
    , _store(store)
    , _updater(std::move(updater))
    , _themes(themes)
    , _trayAvailable(std::move(trayAvailable))
{
}

bool WindowControls::dark() const
{
    return _themes && _themes->themeIndex() % 2 == 1;
}

void WindowControls::toggleTheme()
{
    if (_updater)
        _updater->updateSetting(QStringLiteral("theme"), nlohmann::ordered_json(dark() ? 0 : 1));
}

bool WindowControls::close(QWindow *window)
{
    if (_closeHandler) {
        _closeHandler();
        return false;
    }
    if (!window)
        return false;
    const SettingsState settings = _store ? _store->state().settings : SettingsState {};
    // The tray is asked for only when closing would hide the window: the question loads Qt
    // Widgets and may wait on the desktop's session bus, which no plain close should.
    const bool tray
        = closeOutcome(settings, true) == CloseOutcome::hide && _trayAvailable && _trayAvailable();
    if (closeOutcome(settings, tray) == CloseOutcome::hide) {
        window->hide();
        return true;
    }
    window->close();
    return false;
}

} // namespace vx
