#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vx::test {

// Xvfb on a display number it picks itself, with its own authority file, and a window manager
// (openbox) on it, as a desktop has: windows get the manager's frames, focus, moves, resizes and
// maximising. Both end with the object.
class VirtualDisplay
{
public:
    explicit VirtualDisplay(const QString &folder);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Empty when the display and its window manager are up; otherwise what went wrong.
    QString start();

    QString display() const { return _display; }
    QString authority() const { return _authority; }
    // DISPLAY and XAUTHORITY of this display, no Wayland.
    void addTo(QProcessEnvironment &env) const;

    // Runs an X tool (xdotool, xprop, xwd) on this display and gives its standard output; the
    // error text in `error` when it failed or did not end within 60 s.
    QByteArray run(const QString &program, const QStringList &arguments,
                   QString *error = nullptr) const;

private:
    QString addCookie(const QString &display) const;
    QString startWindowManager();

    QString _folder;
    QString _authority;
    QString _cookie;
    QString _display;
    QProcess _server;
    QProcess _manager;
};

} // namespace vx::test
