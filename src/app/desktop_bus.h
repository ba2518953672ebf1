#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vx {

// One notification for org.freedesktop.Notifications.
struct DesktopNotification
{
    QString appName;
    QString summary;
    // Plain text; escaped for servers that read markup.
    QString body;
    // Pairs of action key and label.
    QStringList actions;
    // A picture file; empty for none.
    QString imagePath;
    int timeoutMs = -1;
};

// A client of the desktop's notification service on a session bus: Notify (actions and the
// image hint), CloseNotification, and its ActionInvoked and NotificationClosed signals.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCallTimeoutMs = 5000;

    explicit DesktopNotifications(QDBusConnection bus, QObject *parent = nullptr);

    // Shows it; `done` gets the service's id, or none when the service failed or is absent.
    void notify(const DesktopNotification &notification,
                std::function<void(std::optional<uint>)> done);
    void close(uint id);

    // The text as the body of a notification: escaped for a service that reads markup, so that
    // it shows as it is.
    static QString bodyFor(const QString &text, bool markup);

Q_SIGNALS:
    void actionInvoked(uint id, const QString &key);
    void closed(uint id, uint reason);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &key);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection _bus;
    // Whether the service reads markup in bodies; assumed until it answers.
    bool _markup = true;
};

// The launcher's unread badge: the Unity launcher entry's Update signal on the session bus.
class LauncherEntry
{
public:
    static constexpr const char *kApplicationUri
        = "application://vantrelux-desktop_vantrelux-desktop.desktop";
    static constexpr const char *kObjectPath = "/com/canonical/unity/launcherentry/322";

    explicit LauncherEntry(QDBusConnection bus);
    // False when the signal could not be sent.
    bool update(qint64 count, bool visible);

private:
    QDBusConnection _bus;
};

} // namespace vx
