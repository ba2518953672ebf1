#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

namespace vx::test {

// A session bus of the test's own: dbus-daemon with its own configuration, listening on a socket
// in a temporary folder; it ends with the object.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Empty when the bus is up; otherwise what went wrong.
    QString start();
    QString address() const { return _address; }
    // A new connection of its own to the bus, under `name` (of this bus alone); the bus closes
    // it when it ends.
    QDBusConnection connect(const QString &name);

private:
    QStringList _connections;
    QTemporaryDir _dir;
    QProcess _daemon;
    QString _address;
};

// A stand-in for the desktop's notification service on a bus: it keeps what it was asked and
// answers as a desktop would (ids counting from 1).
class StubNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Request
    {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    // Owns the service name on `bus`; false when it cannot.
    bool serve(QDBusConnection bus);

    // As the desktop does when the user presses a button or clicks the notification.
    void invoke(uint id, const QString &key);
    // As the desktop does when it closes one by itself (reason 1: expired).
    void expire(uint id);

    QList<Request> notified;
    QList<uint> closed;
    // The ids shown and not yet closed.
    QList<uint> open;
    QStringList capabilities { QStringLiteral("actions"), QStringLiteral("body"),
                               QStringLiteral("body-markup") };

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    void GetServerInformation(QString &name, QString &vendor, QString &version,
                              QString &specVersion);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &key);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection _bus { QString() };
    uint _next = 1;
};

// Keeps the launcher entry's Update signals seen on a bus.
class LauncherSignals : public QObject
{
    Q_OBJECT
public:
    bool listen(QDBusConnection bus);

    struct Update
    {
        QString uri;
        QVariantMap properties;
    };
    QList<Update> updates;

public Q_SLOTS:
    void onUpdate(const QString &uri, const QVariantMap &properties);

private:
    QDBusConnection _bus { QString() };
};

} // namespace vx::test
