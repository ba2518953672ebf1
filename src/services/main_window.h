#pragma once

namespace vx {

// The main window as the screens change it: maximised, restored, full screen. The window shell
// implements it over the program's window; tests bind a fake, so no window manager is needed.
class MainWindow
{
public:
    virtual ~MainWindow() = default;

    virtual bool isMaximized() const = 0;
    virtual void maximize() = 0;
    // Un-maximises the window.
    virtual void restore() = 0;
    virtual bool isFullScreen() const = 0;
    // Leaving full screen brings back the state the window had before it.
    virtual void setFullScreen(bool on) = 0;
};

} // namespace vx
