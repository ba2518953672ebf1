/*
 * Gives tests a D-Bus session bus of their own and two objects to put on it: one plays the
 * desktop's notification service, the other collects launcher updates. start() has to succeed
 * before connect(), which uses the address stored there. serve() and listen() take a bus
 * connection and keep it; from then on calls and signals arrive in the slots, and tests read the
 * public lists or send the desktop's signals themselves.
 */
#include "private_bus.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QThread>

namespace vx::test {

PrivateBus::PrivateBus() = default;

PrivateBus::~PrivateBus()
{
    // Qt holds named connections in a table of the whole process until they are disconnected by
    // name, so they are let go here, while the daemon still runs.
    for (const QString &name : _connections)
        QDBusConnection::disconnectFromBus(name);
    if (_daemon.state() != QProcess::NotRunning) {
        _daemon.terminate();
        if (!_daemon.waitForFinished(5000)) {
            _daemon.kill();
            _daemon.waitForFinished();
        }
    }
}

QString PrivateBus::start()
{
    if (!_dir.isValid())
        return QStringLiteral("no temporary folder for the bus");
    const QString socket = _dir.filePath(QStringLiteral("bus"));
    const QString config = _dir.filePath(QStringLiteral("session.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("the bus configuration cannot be written");
    file.write(
        QStringLiteral(
            R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
            .arg(socket)
            .toUtf8());
    // Closed before the daemon starts, so that the whole configuration is on disk when it is read.
    file.close();
    _daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _daemon.start(QStringLiteral("dbus-daemon"),
                  { QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile") });
    if (!_daemon.waitForStarted(10000))
        return QStringLiteral("dbus-daemon did not start: ") + _daemon.errorString();
    QDeadlineTimer deadline(10000);
    // The daemon makes the socket some time after it starts. An early exit ends the wait at once
    // instead of after 10 seconds.
    while (!QFile::exists(socket) && !deadline.hasExpired() && _daemon.state() == QProcess::Running)
        QThread::msleep(10);
    if (!QFile::exists(socket))
        return QStringLiteral("dbus-daemon made no socket");
    _address = QStringLiteral("unix:path=") + socket;
    return {};
}

QDBusConnection PrivateBus::connect(const QString &name)
{
    // connectToBus() hands back the existing connection when its name is already known in the
    // process. With the address added, "app" on two buses gives two different names and so two
    // connections.
    const QString unique = name + QLatin1Char('@') + _address;
    _connections.append(unique);
    return QDBusConnection::connectToBus(_address, unique);
}

bool StubNotifications::serve(QDBusConnection bus)
{
    _bus = bus;
    // The object comes before the service name, so a client that sees the name appear can already
    // call it. If the object is refused, the name is not requested.
    const bool served
        = _bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && _bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    if (!served)
        qWarning().noquote() << "The stand-in notification service cannot serve:"
                             << _bus.lastError().message();
    return served;
}

uint StubNotifications::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                               const QString &summary, const QString &body,
                               const QStringList &actions, const QVariantMap &hints, int timeout)
{
    notified.append({ appName, replacesId, appIcon, summary, body, actions, hints, timeout });
    // Ids start at 1, since 0 as replacesId means that nothing is replaced. The id goes into
    // `open`, which later decides whether closing it sends a signal.
    const uint id = _next++;
    open.append(id);
    return id;
}

void StubNotifications::CloseNotification(uint id)
{
    closed.append(id);
    // removeAll() returns how many it took out, so an unknown or already closed id is recorded in
    // `closed` but sends no signal. Reason 3 stands for a close asked for by a call.
    if (open.removeAll(id) > 0)
        Q_EMIT NotificationClosed(id, 3);
}

QStringList StubNotifications::GetCapabilities()
{
    return capabilities;
}

// The reference parameters are out arguments: QtDBus sends them back as the four values of the
// reply, in this order.
void StubNotifications::GetServerInformation(QString &name, QString &vendor, QString &version,
                                             QString &specVersion)
{
    name = QStringLiteral("stub");
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
}

// Does not look at `open` and leaves the notification there, so a test that wants it closed as
// well has to follow with expire() or a close call.
void StubNotifications::invoke(uint id, const QString &key)
{
    Q_EMIT ActionInvoked(id, key);
}

// Unlike CloseNotification(), this leaves `closed` alone, as no program asked for it. A second
// call for the same id sends nothing.
void StubNotifications::expire(uint id)
{
    if (open.removeAll(id) > 0)
        Q_EMIT NotificationClosed(id, 1);
}

bool LauncherSignals::listen(QDBusConnection bus)
{
    _bus = bus;
    // An empty service and path match any sender and any object, so the interface and the signal
    // name alone select. The slot's parameters have to fit the signal's, a string and a map, or it
    // is not delivered.
    return _bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                        QStringLiteral("Update"), this, SLOT(onUpdate(QString, QVariantMap)));
}

void LauncherSignals::onUpdate(const QString &uri, const QVariantMap &properties)
{
    updates.append({ uri, properties });
}

} // namespace vx::test
