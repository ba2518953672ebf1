/*
 * Decides whether closing the window hides it or quits, and switches the stored theme between
 * light and dark.
 */
#include "ui/connectors/window_controls.h"

namespace vx {

CloseOutcome closeOutcome(const SettingsState &settings, bool trayAvailable)
{
    const bool minimize
        = settings.getValue<bool>(QStringLiteral("minimizeOnClosing"), false).value_or(false);
    return minimize && trayAvailable ? CloseOutcome::hide : CloseOutcome::quit;
}

WindowControls::WindowControls(std::shared_ptr<SettingsUpdater> updater, ThemeSwitcher *themes,
                               QObject *parent)
    : QObject(parent)
    , _updater(std::move(updater))
    , _themes(themes)
{
}

bool WindowControls::dark() const
{
    // Odd theme indexes are dark: 1 and 3 are, 0 and 2 are not. Without a switcher the theme
    // counts as light.
    return _themes && _themes->themeIndex() % 2 == 1;
}

void WindowControls::toggleTheme()
{
    if (_updater)
        _updater->updateSetting(QStringLiteral("theme"), nlohmann::ordered_json(dark() ? 0 : 1));
}

} // namespace vx
