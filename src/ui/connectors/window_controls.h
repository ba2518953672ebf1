#pragma once

#include "redux/store.h"
#include "services/settings_updater.h"
#include "services/theme_switcher.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QWindow;

namespace vx {

enum class CloseOutcome { quit, hide };

// Closing the window ends the program, unless "minimizeOnClosing" is on and a tray icon can
// bring the window back: without a tray a hidden window could never be reached again.
CloseOutcome closeOutcome(const SettingsState &settings, bool trayAvailable);

// The title bar's buttons that reach beyond the window: the light/dark toggle and closing.
class WindowControls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window's controls are made by the screen factory")
    Q_MOC_INCLUDE(<QWindow>)
public:
    WindowControls(AppStore *store, std::shared_ptr<SettingsUpdater> updater, ThemeSwitcher *themes,
                   std::function<bool()> trayAvailable, QObject *parent = nullptr);

    // Whether the theme in use is a dark one.
    bool dark() const;
    // Writes "theme": 1 while the theme is light, 0 while it is dark.
    Q_INVOKABLE void toggleTheme();
    // What the close button does; returns whether the window was only hidden. With a close
    // handler, the handler decides (and false is returned).
    Q_INVOKABLE bool close(QWindow *window);
    void setCloseHandler(std::function<void()> handler) { _closeHandler = std::move(handler); }

private:
    QPointer<AppStore> _store;
    std::shared_ptr<SettingsUpdater> _updater;
    ThemeSwitcher *_themes;
    std::function<bool()> _trayAvailable;
    std::function<void()> _closeHandler;
};

} // namespace vx
