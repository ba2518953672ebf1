/*
 * Finds the device id in up to three steps: a keyed hash of the machine id, the id kept in the
 * data directory, or a new random one that is then stored. A later step is tried only when the one
 * before gave nothing.
 */
#include "app_context/device_id.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QUuid>

namespace vx {

namespace {

// Keys the derivation so the result is specific to this application.
constexpr char kAppKey[] = "vantrelux-desktop.device-id";

QByteArray readTrimmed(const QString &path)
{
    // A file that cannot be opened gives the same empty result as a blank one.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().trimmed();
}

} // namespace

QString readDeviceId(const QString &dataDir, const QString &machineIdPath)
{
    QByteArray machineId = readTrimmed(machineIdPath);
    // The second location is tried only for the default path; a caller's own path stands alone.
    if (machineId.isEmpty() && machineIdPath == QLatin1String("/etc/machine-id"))
        machineId = readTrimmed(QStringLiteral("/var/lib/dbus/machine-id"));
    if (!machineId.isEmpty()) {
        // SHA-256 gives 64 hex digits, of which the first 32 are kept, the length of a generated
        // id. Changing the key or the cut changes the id of existing installations.
        return QString::fromLatin1(QMessageAuthenticationCode::hash(machineId, QByteArray(kAppKey),
                                                                    QCryptographicHash::Sha256)
                                       .toHex()
                                       .left(32));
    }
    const QString stored = dataDir + QStringLiteral("/device.id");
    const QByteArray existing = readTrimmed(stored);
    if (!existing.isEmpty())
        return QString::fromLatin1(existing);
    const QString generated = QUuid::createUuid().toString(QUuid::Id128);
    QFile file(stored);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Access is narrowed to the owner before the id is written.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(generated.toLatin1());
    }
    return generated;
}

} // namespace vx
