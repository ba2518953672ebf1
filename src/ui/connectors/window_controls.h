#pragma once

#include "redux/store.h"
#include "services/settings_updater.h"
#include "services/theme_switcher.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vx {

enum class CloseOutcome { quit, hide };

// Closing the window ends the program, unless "minimizeOnClosing" is on and a tray icon can
// bring the window back: without a tray a hidden window could never be reached again.
CloseOutcome closeOutcome(const SettingsState &settings, bool trayAvailable);

// The title bar's button that reaches beyond the window: the light/dark toggle. (Its close button
// closes the window, and the window's closing decides what that means.)
class WindowControls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window's controls are made by the screen factory")
public:
    WindowControls(std::shared_ptr<SettingsUpdater> updater, ThemeSwitcher *themes,
                   QObject *parent = nullptr);

    // Whether the theme in use is a dark one.
    bool dark() const;
    // Writes "theme": 1 while the theme is light, 0 while it is dark.
    Q_INVOKABLE void toggleTheme();

private:
    std::shared_ptr<SettingsUpdater> _updater;
    ThemeSwitcher *_themes;
};

} // namespace vx
