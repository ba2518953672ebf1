/*
 * Puts the microphones, speakers and cameras Qt reports into one list and picks from it the
 * devices chosen in the settings. The settings hold ids as text, and `mediaDeviceId` makes that
 * text for listing and lookup alike, so an id picked from the list can later be turned back into a
 * Qt device. The selection functions work on the list they are given, whereas the lookups by id
 * ask Qt again.
 */
#include "context/media_devices.h"

#include "app_context/app_context_holder.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>

#include <algorithm>

namespace vx {

namespace {

// Without a match the result is a default-constructed device, which Qt treats as null, so callers
// have to test `isNull`.
template<typename Device> Device byId(const QList<Device> &devices, const QString &deviceId)
{
    for (const Device &device : devices) {
        if (mediaDeviceId(device) == deviceId)
            return device;
    }
    return Device();
}

// The device id kept under `key`; an empty or missing one is none.
std::optional<QString> setting(const AppContextHolder &context, const char *key)
{
    // Turning an empty id into none keeps it from being compared with the listed ids at all.
    const QString id = context.getSetting<QString>(QString::fromLatin1(key), QString()).value();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

} // namespace

// The default flag belongs to a kind, not to the whole list: a microphone, a speaker and a camera
// can each be marked as default.
QList<MediaDeviceInfo> QtMediaDeviceLister::devices() const
{
    QList<MediaDeviceInfo> listed;
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        listed.append({ mediaDeviceId(device), MediaDeviceKind::audioinput, device.description(),
                        device.isDefault() });
    }
    for (const QAudioDevice &device : QMediaDevices::audioOutputs()) {
        listed.append({ mediaDeviceId(device), MediaDeviceKind::audiooutput, device.description(),
                        device.isDefault() });
    }
    for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
        listed.append({ mediaDeviceId(device), MediaDeviceKind::videoinput, device.description(),
                        device.isDefault() });
    }
    return listed;
}

// Qt gives the id as bytes. Changing this conversion would make ids already stored in the settings
// stop matching.
QString mediaDeviceId(const QAudioDevice &device)
{
    return QString::fromUtf8(device.id());
}

QString mediaDeviceId(const QCameraDevice &device)
{
    return QString::fromUtf8(device.id());
}

QAudioDevice audioInputById(const QString &deviceId)
{
    return byId(QMediaDevices::audioInputs(), deviceId);
}

QAudioDevice audioOutputById(const QString &deviceId)
{
    return byId(QMediaDevices::audioOutputs(), deviceId);
}

// Looks among the cameras present now, so one unplugged since the list was made gives a null
// device.
QCameraDevice cameraById(const QString &deviceId)
{
    return byId(QMediaDevices::videoInputs(), deviceId);
}

// The devices chosen in the settings play no part here: one audio input of whatever name is
// enough.
bool isMicAvailable(const MediaDeviceLister &lister)
{
    const QList<MediaDeviceInfo> devices = lister.devices();
    return std::any_of(devices.begin(), devices.end(), [](const MediaDeviceInfo &device) {
        return device.kind == MediaDeviceKind::audioinput;
    });
}

// The kind has to match as well as the id: an id listed only as an audio output does not count as
// an available input.
bool isDeviceAvailable(const QString &deviceId, MediaDeviceKind kind,
                       const QList<MediaDeviceInfo> &devices)
{
    return std::any_of(devices.begin(), devices.end(), [&](const MediaDeviceInfo &device) {
        return device.kind == kind && device.deviceId == deviceId;
    });
}

// With primary "usb" and secondary "builtin" and only "builtin" listed, the result is "builtin".
// When neither is listed the result is none, and the system's default device is not put in its
// place; that is left to the caller.
std::optional<QString> selectAvailableDevice(const QList<MediaDeviceInfo> &devices,
                                             MediaDeviceKind kind,
                                             const std::optional<QString> &primary,
                                             const std::optional<QString> &secondary)
{
    if (primary && isDeviceAvailable(*primary, kind, devices))
        return primary;
    if (secondary && isDeviceAvailable(*secondary, kind, devices))
        return secondary;
    return std::nullopt;
}

// Cameras have a single setting, so there is no second choice to fall back on.
std::optional<QString> selectAvailableVideoIn(const AppContextHolder &context,
                                              const QList<MediaDeviceInfo> &devices)
{
    return selectAvailableDevice(devices, MediaDeviceKind::videoinput,
                                 setting(context, "_videoInput"));
}

// A primary that is not set is skipped like one that is unplugged, so the secondary works on its
// own.
std::optional<QString> selectAvailableAudioIn(const AppContextHolder &context,
                                              const QList<MediaDeviceInfo> &devices)
{
    return selectAvailableDevice(devices, MediaDeviceKind::audioinput,
                                 setting(context, "_audioInputPrimary"),
                                 setting(context, "_audioInputSecondary"));
}

// Follows the same order as the input, but matches audio outputs only.
std::optional<QString> selectAvailableAudioOut(const AppContextHolder &context,
                                               const QList<MediaDeviceInfo> &devices)
{
    return selectAvailableDevice(devices, MediaDeviceKind::audiooutput,
                                 setting(context, "_audioOutputPrimary"),
                                 setting(context, "_audioOutputSecondary"));
}

} // namespace vx
