#include "app/desktop_bus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <QVariantMap>

namespace vx {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , _bus(std::move(bus))
{
    _bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    _bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(onClosed(uint, uint)));
    if (!_bus.isConnected())
        return;
    const QDBusMessage capabilities = QDBusMessage::createMethodCall(
        kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(capabilities, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                const QDBusPendingReply<QStringList> reply = *finished;
                finished->deleteLater();
                if (!reply.isError())
                    _markup = reply.value().contains(QStringLiteral("body-markup"));
            });
}

QString DesktopNotifications::bodyFor(const QString &text, bool markup)
{
    return markup ? text.toHtmlEscaped() : text;
}

void DesktopNotifications::notify(const DesktopNotification &notification,
                                  std::function<void(std::optional<uint>)> done)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    if (!notification.imagePath.isEmpty())
        hints.insert(QStringLiteral("image-path"),
                     QUrl::fromLocalFile(notification.imagePath).toString());
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vantrelux-desktop"));
    call << notification.appName << uint(0) << QString() << notification.summary
         << bodyFor(notification.body, _markup) << notification.actions << hints
         << notification.timeoutMs;
    if (!_bus.isConnected()) {
        done(std::nullopt);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher *finished) {
                const QDBusPendingReply<uint> reply = *finished;
                finished->deleteLater();
                if (reply.isError())
                    done(std::nullopt);
                else
                    done(reply.value());
            });
}

void DesktopNotifications::close(uint id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("CloseNotification"));
    call << id;
    // The answer tells nothing: a notification the desktop already closed is gone either way.
    _bus.send(call);
}

void DesktopNotifications::onActionInvoked(uint id, const QString &key)
{
    Q_EMIT actionInvoked(id, key);
}

void DesktopNotifications::onClosed(uint id, uint reason)
{
    Q_EMIT closed(id, reason);
}

LauncherEntry::LauncherEntry(QDBusConnection bus)
    : _bus(std::move(bus))
{
}

bool LauncherEntry::update(qint64 count, bool visible)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kObjectPath), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), QVariant::fromValue<qint64>(count));
    properties.insert(QStringLiteral("count-visible"), visible);
    signal << QString::fromLatin1(kApplicationUri) << properties;
    return _bus.isConnected() && _bus.send(signal);
}

} // namespace vx
